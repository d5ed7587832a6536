#include "windows/LinkHint.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/AppGlobals.h"
#include "core/BarDrawing.h"
#include "core/CommandDispatcher.h"
#include "core/DialogRuntime.h"
#include "core/MessageBoxes.h"
#include "core/Preferences.h"
#include "core/WindowBase.h"
#include "resources/CoreIds.h"
#include "resources/ToolbarIds.h"
#include "windows/WindowList.h"

namespace {

const char kHintTemplate[] = "INFODIALOG";
// The longest link text the hint shows, and the longest help text.
constexpr size_t kHintTextLimit = 399;
constexpr size_t kHelpTextLimit = 79;
HWND g_hint = nullptr;
// Ticks of the frame's 100 ms timer since the hint logic started waiting:
// the first counts to the hint's delay, the second a little further and
// tells a hint that is hidden for a while from one just hidden.
constexpr int kHintDelayTicks = 10;
int g_showTicks = kHintDelayTicks;
int g_hideTicks = kHintDelayTicks + 1;
// A button hint waiting for the delay.
int g_pendingKind = 0, g_pendingId = 0;
std::string g_pendingText;
HWND g_lastHovered = nullptr;

class HintDialog : public DialogBase {
public:
    HintDialog() : DialogBase(0, 0) {}

protected:
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        LRESULT result;
        if (DialogProcFront(Handle(), message, wParam, lParam, PanelNone, 0, &result, 0)) return result;
        switch (message) {
            case WM_INITDIALOG:
                SetControlFont(Handle(), IDC_HINT_TEXT, -11, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 34, "Helv");
                // The hint never takes the focus from the window it helps.
                return FALSE;
            case WM_COMMAND:
                // A menu command or an accelerator: as the frame would.
                if (lParam != 0) return FALSE;
                return CommandDispatcher(g_frameWindow ? g_frameWindow : Handle(), message, wParam, lParam)
                           ? TRUE
                           : FALSE;
            case WM_CTLCOLORMSGBOX:
            case WM_CTLCOLOREDIT:
            case WM_CTLCOLORLISTBOX:
            case WM_CTLCOLORBTN:
            case WM_CTLCOLORDLG:
            case WM_CTLCOLORSCROLLBAR:
            case WM_CTLCOLORSTATIC:
                if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) != IDC_HINT_TEXT) return FALSE;
                SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
                SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
                return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
            case WM_ERASEBKGND: {
                RECT r;
                GetClientRect(Handle(), &r);
                FillRect(reinterpret_cast<HDC>(wParam), &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
                // A shadow line inside the border sets the hint off the page.
                FrameRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_3DSHADOW));
                SetWindowLongPtrA(Handle(), DWLP_MSGRESULT, 1);
                return TRUE;
            }
            case WM_NCHITTEST:
                SetWindowLongPtrA(Handle(), DWLP_MSGRESULT, HTTRANSPARENT);
                return TRUE;
            case WM_DESTROY:
                ReleaseControlFont(Handle(), IDC_HINT_TEXT);
                return FALSE;
            case WM_NCDESTROY:
                if (g_hint == Handle()) g_hint = nullptr;
                return FALSE;
            default:
                return FALSE;
        }
    }
    void OnFinalMessage() override { delete this; }
};

// The hint window made quietly (it shows only when a hint is placed).
HWND HintWindow() {
    if (g_hint && IsWindow(g_hint)) return g_hint;
    auto* dialog = new HintDialog();
    HINSTANCE instance = g_instance ? g_instance : GetModuleHandleA(nullptr);
    g_hint = dialog->CreateModeless(instance, kHintTemplate, g_frameWindow);
    if (!g_hint) {
        delete dialog;
        return nullptr;
    }
    // Above the frame, never taking the activation.
    SetWindowLongPtrA(
        g_hint, GWL_EXSTYLE,
        GetWindowLongPtrA(g_hint, GWL_EXSTYLE) | WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE);
    return g_hint;
}

// Whether the hint at r should move to the pointer at p: it has gone more
// than 10 pixels beyond the hint or 80 away from it.
bool PointerWentAway(const RECT& r, POINT p) {
    const bool outside = p.x < r.left - 10 || p.x > r.right + 10 || p.y < r.top - 10 || p.y > r.bottom + 10;
    return outside || std::abs(p.x - r.left) > 80 || std::abs(p.y - r.top) > 80;
}

// Puts the text into the hint, sizes it to the text (its extent in the
// control's font and 2 pixels each way) and shows it below the pointer.
void PlaceHint(const std::string& text, bool followPointer) {
    HWND hint = HintWindow();
    if (!hint) return;
    HWND control = GetDlgItem(hint, IDC_HINT_TEXT);
    SetWindowTextA(hint, text.c_str());
    SetWindowTextA(control, text.c_str());
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    SIZE extent = {};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    RECT frame{0, 0, extent.cx + 6, extent.cy + 6};
    AdjustWindowRectEx(&frame, GetWindowLongA(hint, GWL_STYLE), FALSE, GetWindowLongA(hint, GWL_EXSTYLE));
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    POINT p = {};
    GetCursorPos(&p);
    RECT now = {};
    GetWindowRect(hint, &now);
    int x = p.x, y = p.y + 20;
    if (IsWindowVisible(hint) && !followPointer && !PointerWentAway(now, p)) {
        x = now.left;
        y = now.top;
    }
    // Inside the screen: 5 pixels from its right edge, above the pointer
    // when it would pass the bottom.
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    if (x + width > screenWidth - 5) x = screenWidth - 5 - width;
    if (x < 0) x = 0;
    if (y + height > screenHeight) y -= 60;
    MoveWindow(control, 3, 3, extent.cx, extent.cy, FALSE);
    SetWindowPos(hint, HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(hint, nullptr, TRUE);
}

void StartWaiting() {
    g_showTicks = 0;
    g_hideTicks = 0;
}

void HideHintWindow() {
    if (g_hint && IsWindow(g_hint)) ShowWindow(g_hint, SW_HIDE);
}

}  // namespace

HWND OpenHintWindow(HWND owner) {
    if (g_hint && IsWindow(g_hint)) {
        SetFocus(g_hint);
        return g_hint;
    }
    auto* dialog = new HintDialog();
    HINSTANCE instance = g_instance ? g_instance : GetModuleHandleA(nullptr);
    g_hint = dialog->CreateModeless(instance, kHintTemplate, owner);
    if (!g_hint) {
        delete dialog;
        ShowStringMessage(owner, IDS_CANNOT_CREATE_DIALOG, kHintTemplate, MB_ICONHAND);
        return nullptr;
    }
    ShowWindow(g_hint, SW_SHOW);
    return g_hint;
}

void UpdateLinkHint(bool immediately) {
    const char* link = g_windowList ? g_windowList->GetLinkText() : nullptr;
    if (!link || !*link) {
        HideLinkHint();
        return;
    }
    PlaceHint(std::string(link, strnlen(link, kHintTextLimit)), immediately);
}

void HideLinkHint() {
    g_showTicks = kHintDelayTicks;
    g_pendingKind = 0;
    HideHintWindow();
}

void ShowHint(int kind, int id, bool immediately, const char* given) {
    std::string text;
    if (kind == kHintControlHelp) {
        char help[kHelpTextLimit + 1] = "";
        LoadStringResource(static_cast<UINT>(id), help, sizeof help);
        text = help;
    } else if (kind == kHintText && given) {
        text.assign(given, strnlen(given, kHelpTextLimit));
    }
    if (text.empty()) {
        HideHintWindow();
        g_pendingKind = 0;
        if (g_windowList) {
            g_windowList->SetLinkText("");
            g_windowList->SetStatusText(nullptr, "");
            g_windowList->SetStatusWindow(g_frameWindow);
        }
        g_showTicks = kHintDelayTicks;
        g_hideTicks = 0;
        return;
    }
    if (g_windowList) {
        g_windowList->SetLinkText(text.c_str());
        g_windowList->SetStatusText(nullptr, text.c_str());
    }
    const bool hidden = !g_hint || !IsWindowVisible(g_hint);
    if (g_showTicks < kHintDelayTicks || (hidden && !immediately && g_hideTicks > kHintDelayTicks)) {
        // Shown once the pointer rests.
        g_pendingKind = kind;
        g_pendingId = id;
        g_pendingText = text;
        StartWaiting();
        return;
    }
    g_pendingKind = 0;
    // A hint over another program's window would be out of place.
    if (g_frameWindow && GetActiveWindow() != g_frameWindow) return;
    PlaceHint(text, true);
}

void HandleToolbarHover(HWND dialog, HWND control) {
    if (control == g_lastHovered) return;
    g_lastHovered = control;
    char name[16] = "";
    if (control) GetClassNameA(control, name, sizeof name);
    const bool barControl = control && control != dialog && (GetWindowLongA(control, GWL_STYLE) & WS_CHILD) &&
                            lstrcmpA(name, "#32770") != 0;
    SetHoverControl(barControl ? control : nullptr);
    if (!barControl) {
        ShowHint(kHintHide, 0, false, nullptr);
        return;
    }
    if (g_windowList) g_windowList->SetStatusWindow(control);
    if (g_preferences && g_preferences->Get(PrefInt::PopupButtonHelp))
        ShowHint(kHintControlHelp, GetDlgCtrlID(control), false, nullptr);
}

void RestartLinkHintDelay() {
    g_pendingKind = 0;
    StartWaiting();
}

void AdvanceLinkHintDelay(HWND frame) {
    if (g_hideTicks <= kHintDelayTicks) ++g_hideTicks;
    if (g_showTicks >= kHintDelayTicks || ++g_showTicks < kHintDelayTicks) return;
    // A hint over another program's window would be out of place.
    if (frame && GetActiveWindow() != frame) return;
    if (g_pendingKind) {
        const int kind = g_pendingKind;
        g_pendingKind = 0;
        ShowHint(kind, g_pendingId, true, g_pendingText.c_str());
        return;
    }
    if (!g_preferences || !g_preferences->Get(PrefInt::PopupLinkAddress)) return;
    const char* link = g_windowList ? g_windowList->GetLinkText() : nullptr;
    if (link && *link) UpdateLinkHint(false);
}

HWND LinkHintWindow() {
    return g_hint;
}
