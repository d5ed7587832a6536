// Stands in for a viewer program: records its command line in
// "recorded-args.txt" and the folder it was started in in
// "recorded-cwd.txt" beside itself, then ends. With the environment's
// ZINTU_RECORD_ARGS_WINDOW set it first shows a window of that title for as
// long as it takes to be seen (ending when it is closed, or after 30 s).
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

bool WriteBeside(const char* self, const char* name, const char* text) {
    char path[MAX_PATH];
    std::strcpy(path, self);
    char* slash = std::strrchr(path, '\\');
    if (slash == nullptr || std::strlen(path) + std::strlen(name) >= sizeof path) return false;
    std::strcpy(slash + 1, name);
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return false;
    std::fputs(text, f);
    std::fclose(f);
    return true;
}

void ShowWindowFor(const char* title) {
    HWND window = CreateWindowExA(0, "STATIC", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window) return;
    const DWORD end = GetTickCount() + 30000;
    MSG m;
    while (IsWindow(window) && GetTickCount() < end) {
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
}

}  // namespace

int main() {
    char self[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    if (n == 0 || n >= sizeof self) return 1;
    char folder[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof folder, folder);
    (void)WriteBeside(self, "recorded-cwd.txt", folder);
    if (!WriteBeside(self, "recorded-args.txt", GetCommandLineA())) return 1;
    char title[100] = "";
    if (GetEnvironmentVariableA("ZINTU_RECORD_ARGS_WINDOW", title, sizeof title) > 0) ShowWindowFor(title);
    return 0;
}
