/*
 * Sends Media Control Interface commands through a sender that can be replaced, and shows the play
 * error. A hidden "static" window, whose procedure becomes mciNotifyWndProc, receives device
 * notifications. Each MM_MCINOTIFY closes its device, and a successful end on an AVIVIDEO device
 * first repaints the video's window. The document windows set the media-ended handler, and
 * NotifyMediaEnded calls it.
 */
#include "layout/InlineMedia.h"

#include <digitalv.h>

#include "core/MessageBoxes.h"

namespace {

MciSendProc g_send = nullptr;
HWND g_notifyWindow = nullptr;
MediaEndedHandler g_mediaEnded = nullptr;

}  // namespace

void SetMciSender(MciSendProc send) { g_send = send; }

MCIERROR SendMci(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR params) {
    // With no sender set, commands go to mciSendCommandA.
    return g_send ? g_send(device, message, flags, params) : mciSendCommandA(device, message, flags, params);
}

void ShowMediaPlayError(HWND window) {
    if (g_messageBoxes) g_messageBoxes->ShowError(window, kMediaPlayError, nullptr, nullptr);
}

HWND CreateMciNotifyWindow() {
    g_notifyWindow = CreateWindowExA(0, "static", "", 0, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleA(nullptr),
                                     nullptr);
    // The "static" class procedure is swapped after creation so that this window answers
    // MM_MCINOTIFY.
    if (g_notifyWindow)
        SetWindowLongPtrA(g_notifyWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(mciNotifyWndProc));
    return g_notifyWindow;
}

void DestroyMciNotifyWindow() {
    // Skips a window that is already destroyed; the handle is cleared either way.
    if (g_notifyWindow && IsWindow(g_notifyWindow)) DestroyWindow(g_notifyWindow);
    g_notifyWindow = nullptr;
}

HWND MciNotifyWindow() { return g_notifyWindow; }

extern "C" LRESULT CALLBACK mciNotifyWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != MM_MCINOTIFY) return DefWindowProcA(window, message, wParam, lParam);
    // The device ID is in the low word of lParam.
    const MCIDEVICEID device = LOWORD(lParam);
    if (wParam == MCI_NOTIFY_SUCCESSFUL) {
        char name[20] = "";
        MCI_SYSINFO_PARMSA info = {};
        info.lpstrReturn = name;
        info.dwRetSize = sizeof name;
        if (SendMci(device, MCI_SYSINFO, MCI_SYSINFO_INSTALLNAME, reinterpret_cast<DWORD_PTR>(&info)) == 0 &&
            lstrcmpiA(name, "AVIVIDEO") == 0) {
            // The last picture of a video is wiped from its window.
            MCI_STATUS_PARMS status = {};
            status.dwItem = MCI_DGV_STATUS_HWND;
            if (SendMci(device, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status)) == 0) {
                HWND shown = reinterpret_cast<HWND>(status.dwReturn);
                if (IsWindow(shown)) InvalidateRect(shown, nullptr, TRUE);
            }
        }
    }
    (void)SendMci(device, MCI_CLOSE, 0, 0);
    return 0;
}

void SetMediaEndedHandler(MediaEndedHandler handler) { g_mediaEnded = handler; }

void NotifyMediaEnded(HWND deviceWindow) {
    if (g_mediaEnded && deviceWindow) g_mediaEnded(deviceWindow);
}
