// Works a popup menu (a context menu) from another thread, since the menu
// runs its own loop: waits for it to open, reads it, takes a picture, then
// presses keys in it, which choose or close it.
#pragma once
#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/WindowTools.h"

namespace testing_support {

struct MenuSeen {
    UINT firstId = 0;
    int items = 0;
    std::vector<std::string> labels;  // the items' texts, in order
    std::vector<bool> greyed;         // and whether each is greyed
    bool leftOpen = false;            // the keys did not close it
};

class MenuWatcher {
public:
    // shot: the picture of the window taken while the menu is open, saved
    // under that name (none when empty).
    MenuWatcher(HWND window, std::string shot, std::vector<WORD> keys)
        : thread_([this, window, shot = std::move(shot), keys = std::move(keys)] {
              Watch(window, shot, keys);
          }) {}
    ~MenuWatcher() { Finish(); }
    MenuWatcher(const MenuWatcher&) = delete;
    MenuWatcher& operator=(const MenuWatcher&) = delete;
    // Waits until the keys were pressed; what the menu held.
    // The caller's thread keeps pumping meanwhile: the click that opens the
    // menu may still wait in its queue (a loaded machine), and a thread
    // blocked here would open the menu only after the keys went, and then
    // wait in its loop for ever.
    MenuSeen Finish() {
        while (!done_) PumpFor(std::chrono::milliseconds(20));
        if (thread_.joinable()) thread_.join();
        return seen_;
    }

private:
    void Watch(HWND window, const std::string& shot, const std::vector<WORD>& keys) {
        Work(window, shot, keys);
        done_ = true;
    }
    void Work(HWND window, const std::string& shot, const std::vector<WORD>& keys) {
        bool opened = false;
        for (int i = 0; i < 300 && !opened; ++i) {
            HWND popup = FindWindowA("#32768", nullptr);
            if (popup && IsWindowVisible(popup)) {
                auto menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
                seen_.items = GetMenuItemCount(menu);
                seen_.firstId = GetMenuItemID(menu, 0);
                for (int i = 0; i < seen_.items; ++i) {
                    char label[256] = "";
                    GetMenuStringA(menu, static_cast<UINT>(i), label, sizeof label, MF_BYPOSITION);
                    seen_.labels.push_back(label);
                    seen_.greyed.push_back((GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) &
                                            (MF_GRAYED | MF_DISABLED)) != 0);
                }
                Sleep(300);
                if (!shot.empty()) CheckWindowScreenshot(window, shot);
                opened = true;
                break;
            }
            Sleep(50);
        }
        // Keys for a menu that never opened would reach the page instead.
        if (!opened) return;
        for (WORD key : keys) {
            INPUT in[2] = {};
            in[0].type = in[1].type = INPUT_KEYBOARD;
            in[0].ki.wVk = in[1].ki.wVk = key;
            in[1].ki.dwFlags = KEYEVENTF_KEYUP;
            SendInput(2, in, sizeof in[0]);
            Sleep(150);
        }
        // A menu the keys left open is closed, so that a run never hangs in
        // its loop; the test sees it as still open.
        for (int i = 0; i < 20; ++i) {
            HWND popup = FindWindowA("#32768", nullptr);
            if (!popup || !IsWindowVisible(popup)) return;
            Sleep(100);
        }
        seen_.leftOpen = true;
        if (HWND popup = FindWindowA("#32768", nullptr)) PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
        Sleep(200);
        if (HWND popup = FindWindowA("#32768", nullptr)) PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    }

    MenuSeen seen_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace testing_support
