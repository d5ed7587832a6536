// The real program (or a helper program) under Wine as a child process of a
// window test: started with its command line, its windows found by class,
// its exit waited for; killed if it is still running when the object goes.
#pragma once
#include <windows.h>

#include <chrono>
#include <string>

#include "tests/support/WindowTools.h"

namespace testing_support {

// A Unix path as a Windows program names it (the Unix tree is drive Z:);
// a path that names its drive already stays as it is.
inline std::string WindowsPath(std::string unixPath) {
    if (unixPath.size() > 2 && unixPath[1] == ':') return unixPath;
    for (char& c : unixPath)
        if (c == '/') c = '\\';
    return "Z:" + unixPath;
}

class ProgramRun {
public:
    ProgramRun(const std::string& arguments, const char* exe) {
        std::string line = "\"" + WindowsPath(exe) + "\" " + arguments;
        STARTUPINFOA si{};
        si.cb = sizeof si;
        started_ = CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_);
    }
    ~ProgramRun() {
        if (!started_) return;
        if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 99);
        WaitForSingleObject(pi_.hProcess, 10000);
        CloseHandle(pi_.hProcess);
        CloseHandle(pi_.hThread);
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
    bool Started() const { return started_; }
    DWORD Pid() const { return pi_.dwProcessId; }
    HWND WaitForWindow(const char* className, const char* title = nullptr, int seconds = 30) {
        HWND found = nullptr;
        PumpUntil([&] { return (found = FindWindowOfProcess(Pid(), className, title)) != nullptr || Ended(); },
                  std::chrono::seconds(seconds));
        return found;
    }
    bool Ended() const { return WaitForSingleObject(pi_.hProcess, 0) == WAIT_OBJECT_0; }
    // The exit code, or -1 when it did not end in time.
    long WaitForExit(int seconds = 30) {
        if (!PumpUntil([&] { return Ended(); }, std::chrono::seconds(seconds))) return -1;
        DWORD code = 0;
        GetExitCodeProcess(pi_.hProcess, &code);
        return static_cast<long>(code);
    }
    void Kill() {
        TerminateProcess(pi_.hProcess, 9);
        WaitForSingleObject(pi_.hProcess, 10000);
    }

private:
    PROCESS_INFORMATION pi_{};
    bool started_ = false;
};

}  // namespace testing_support
