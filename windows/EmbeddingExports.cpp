/*
 * Implements the exported calls over the window list. ZN_OpenWin makes a bare view of the
 * document-window class under the caller's window, then records its number, load state and
 * placement in the list. ZN_Get and ZN_Stop pass the view to the same open and stop paths the
 * program's own windows use, and ZN_CloseWin sends it a plain WM_CLOSE.
 */
#include "windows/EmbeddingExports.h"

#include "core/AppGlobals.h"
#include "core/DialogRuntime.h"
#include "core/Preferences.h"
#include "resources/CoreIds.h"
#include "windows/Navigation.h"
#include "windows/OpenUrl.h"
#include "windows/WindowList.h"

HWND WINAPI ZN_OpenWin(HWND parent, int x, int y, int width, int height, int id) {
    HINSTANCE instance = g_instance ? g_instance : GetModuleHandleA(nullptr);
    HWND view = CreateWindowExA(WS_EX_NOPARENTNOTIFY, "ZUV_MDICHILD", "", WS_CHILD | WS_HSCROLL | WS_VSCROLL, x, y,
                                width, height, parent, nullptr, instance, nullptr);
    if (!view) {
        ShowStringMessage(GetActiveWindow(), IDS_CANNOT_CREATE_WINDOW, nullptr, MB_ICONINFORMATION);
        return nullptr;
    }
    // A zero id sets no window number here.
    if (g_windowList && id) g_windowList->SetWindowNumber(view, id);
    // An empty range hides the scroll bars that the view's style gives it, when the preference
    // turns them off.
    if (g_preferences && !g_preferences->Get(PrefInt::ShowScrollbars)) {
        SetScrollRange(view, SB_VERT, 0, 0, TRUE);
        SetScrollRange(view, SB_HORZ, 0, 0, TRUE);
    }
    ShowWindow(view, SW_SHOW);
    if (!g_windowList) return view;
    g_windowList->SetLoadState(view, kWindowIdle);
    POINT place{x, y};
    // The recorded placement treats x and y as screen coordinates and converts them to the client
    // coordinates of the parent's own parent; with no such window they stay as given.
    if (HWND outer = parent ? GetParent(parent) : nullptr) ScreenToClient(outer, &place);
    g_windowList->SetWindowPlacementById(view, SW_SHOWNORMAL, place.x, place.y, width, height);
    return view;
}

LRESULT WINAPI ZN_CloseWin(HWND view) {
    return SendMessageA(view, WM_CLOSE, 0, 0);
}

void WINAPI ZN_Get(HWND view, const char* url) {
    if (url && *url) (void)OpenTypedUrl(view, url, url, false, 0);
}

int WINAPI ZN_Stop(HWND view) {
    return StopWindowLoad(view, true);
}
