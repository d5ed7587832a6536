#include "core/ExternalPrograms.h"

#include <shellapi.h>
#include <strings.h>

#include <cctype>
#include <string>

#include "core/MessageBoxes.h"
#include "core/Preferences.h"
#include "core/ProgramCommandLine.h"
#include "resources/ViewerIds.h"

namespace {

// How long a started program gets to show its first window before we stop
// looking for it to bring it forward.
constexpr DWORD kStartedWindowWaitMs = 3000;

std::string Trimmed(const char* text) {
    std::string s = text ? text : "";
    size_t first = 0;
    while (first < s.size() && std::isspace(static_cast<unsigned char>(s[first]))) ++first;
    size_t last = s.size();
    while (last > first && std::isspace(static_cast<unsigned char>(s[last - 1]))) --last;
    return s.substr(first, last - first);
}

bool ForceCd() {
    return g_preferences && g_preferences->Get(PrefInt::ForceCd) != 0;
}

// The program runs from a CD: a drive-qualified path names the CD's drive.
void PutOnCdDrive(std::string& path) {
    if (ForceCd() && path.size() > 1 && path[1] == ':') path[0] = g_preferences->GetCdDriveLetter();
}

// The failure's text by the string table, with what could not be started
// above it.
void ShowFailure(HWND owner, UINT id, const char* what) {
    if (g_messageBoxes) {
        g_messageBoxes->ShowError(owner, id, nullptr, what);
        return;
    }
    char text[256] = "";
    LoadStringA(GetModuleHandleA(nullptr), id, text, sizeof text);
    MessageBoxA(owner, text, what, MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
}

UINT RunErrorOffset(UINT result) {
    switch (result) {
        case 0: return 0;
        case ERROR_FILE_NOT_FOUND: return 1;
        case ERROR_PATH_NOT_FOUND: return 2;
        case 8: return 3;
        case 20: return 4;
        case 21: return 5;
        default: return 6;
    }
}

// A failure of the extended call, as the shell's own result codes.
UINT ShellCodeOfError(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND: return SE_ERR_FNF;
        case ERROR_PATH_NOT_FOUND: return SE_ERR_PNF;
        case ERROR_NO_ASSOCIATION: return SE_ERR_NOASSOC;
        case ERROR_NOT_ENOUGH_MEMORY: case ERROR_OUTOFMEMORY: return SE_ERR_OOM;
        default: return 32;
    }
}

UINT ShellErrorOffset(UINT result) {
    if (result == SE_ERR_NOASSOC) return 6;
    UINT offset = RunErrorOffset(result);
    return offset == 6 ? 7 : offset;
}

struct StartedWindowSearch {
    DWORD process;
    HWND found;
};

BOOL CALLBACK FindStartedWindow(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<StartedWindowSearch*>(lParam);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != search->process || !IsWindowVisible(window) || GetWindow(window, GW_OWNER)) return TRUE;
    search->found = window;
    return FALSE;
}

// The shell's answer is no instance handle of the started program (only a
// success code), so its window is found by its process: once it waits for
// input, its first shown top-level window comes to the front without
// taking the keyboard.
void RaiseStartedWindow(HANDLE process) {
    if (!process) return;
    (void)WaitForInputIdle(process, kStartedWindowWaitMs);
    StartedWindowSearch search{GetProcessId(process), nullptr};
    if (search.process) EnumWindows(FindStartedWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found) {
        const UINT keep = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE;
        SetWindowPos(search.found, HWND_TOPMOST, 0, 0, 0, 0, keep);
        SetWindowPos(search.found, HWND_NOTOPMOST, 0, 0, 0, 0, keep);
    }
}

}  // namespace

int RunProgramWithArgument(const char* program, const char* argument, int show, bool alwaysQuote) {
    if (program == nullptr || *program == '\0') return 0;
    std::string command = program;
    if (command.size() > 3) PutOnCdDrive(command);
    std::string line = ComposeProgramCommandLine(command, argument ? argument : "", alwaysQuote);
    UINT result = WinExec(line.c_str(), static_cast<UINT>(show));
    if (result > 31) return 1;
    ShowFailure(nullptr, IDS_RUN_APP_FIRST + RunErrorOffset(result), command.c_str());
    return 0;
}

namespace {

std::string StartingFolder(const char* file, const char* folder) {
    std::string start = Trimmed(folder);
    if (start.empty()) {
        // A program runs from its own folder, where it finds its files.
        const std::string name = Trimmed(file);
        const size_t slash = name.rfind('\\');
        if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".exe") == 0 && slash != std::string::npos)
            start = name.substr(0, slash);
    }
    if (!start.empty()) PutOnCdDrive(start);
    return start;
}

}  // namespace

int ShellOpenFile(HWND owner, const char* verb, const char* file, const char* parameters, const char* folder,
                  int show) {
    const std::string start = StartingFolder(file, folder);
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    info.lpVerb = verb;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.lpDirectory = start.empty() ? nullptr : start.c_str();
    info.nShow = show;
    const bool started = ShellExecuteExA(&info) != FALSE;
    auto code = static_cast<UINT>(reinterpret_cast<UINT_PTR>(info.hInstApp));
    if (!started && (code == 0 || code > 32)) code = ShellCodeOfError(GetLastError());
    if (!started || code <= 32) {
        ShowFailure(owner, IDS_REGISTERED_APP_FIRST + ShellErrorOffset(code), file);
        if (info.hProcess) CloseHandle(info.hProcess);
        return 0;
    }
    RaiseStartedWindow(info.hProcess);
    if (info.hProcess) CloseHandle(info.hProcess);
    return 1;
}
