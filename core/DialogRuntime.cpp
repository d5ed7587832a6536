/*
 * Gives window and dialog procedures a shared front step, lays out child dialogs as edge bars and
 * client panels, and holds the small helpers those windows use. WindowProcFront and
 * DialogProcFront answer TRUE when they have dealt with a message and leave the answer in *result;
 * otherwise the caller's own handling runs. Context help is a mode kept in g_helpMode:
 * HandleHelpKeys and the menu-idle step enter it on Shift+F1, and the next command, Escape or
 * activation ends it, with pages shown through the opener set by SetHelpPageOpener. Panels report
 * their kind in answer to g_toolbarMessage, which is how layout, focus and replacement find them.
 * Modeless dialogs registered here receive their keyboard messages through
 * RegisteredDialogMessage.
 */
#include "core/DialogRuntime.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/AppGlobals.h"
#include "core/HelpContexts.h"
#include "core/Preferences.h"
#include "resources/CoreIds.h"

namespace {

// Property names under which a control's own font and a window's own brush are kept; the Release
// functions delete the object and remove the property.
const char kFontProperty[] = "BLDCTRLPROPHFONT";
const char kBrushProperty[] = "BLDPROPHBRUSH";
constexpr COLORREF kLightGrey = RGB(192, 192, 192);

bool g_helpMode = false;
HelpPageOpener g_helpOpener = nullptr;
// Dialogs in registration order, with no duplicates; RegisteredDialogMessage tries each in this
// order.
std::vector<HWND> g_modelessDialogs;

// GetKeyState is negative while the key is down, as of the message being handled.
bool KeyDown(int key) {
    return GetKeyState(key) < 0;
}

// Uses the program's cursor resource named HELP, or the system help cursor when there is none.
HCURSOR HelpCursor() {
    HCURSOR c = LoadCursorA(g_instance, "HELP");
    return c ? c : LoadCursor(nullptr, IDC_HELP);
}

void EnterHelpMode() {
    g_helpMode = true;
    SetCursor(HelpCursor());
}

void LeaveHelpMode(HWND window) {
    g_helpMode = false;
    // Leaving restores the window class's cursor, or the arrow when there is no window or its
    // class has no cursor.
    HCURSOR cursor = window ? reinterpret_cast<HCURSOR>(GetClassLongPtrA(window, GCLP_HCURSOR)) : nullptr;
    SetCursor(cursor ? cursor : LoadCursor(nullptr, IDC_ARROW));
}

// Shift+F1 enters help mode only when the active window has a menu bar.
bool ActiveWindowHasMenu() {
    HWND active = GetActiveWindow();
    return active && GetMenu(active);
}

bool IsColourMessage(UINT message) {
    // Covers every WM_CTLCOLOR message, from the message box's to the static control's.
    return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}

// The shared context-help step of windows and dialogs.
BOOL HelpFront(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int helpContext, bool dialog,
               LRESULT* result) {
    // For the registered help message, a window with its own context opens that page; otherwise
    // FALSE lets the procedure handle the message itself.
    if (g_helpMessage && message == g_helpMessage) {
        if (helpContext) {
            OpenHelpTopic(window, 1, helpContext);
            return TRUE;
        }
        if (wParam && g_frameWindow && window != g_frameWindow) {
            // A document frame without its own page asks the frame.
            *result = SendMessageA(g_frameWindow, message, wParam, lParam);
            return TRUE;
        }
        return FALSE;
    }
    switch (message) {
        case WM_HELP:
            // F1 in a modal dialog, whose own loop the program's does not see.
            if (!helpContext) return FALSE;
            OpenHelpTopic(window, 1, helpContext);
            *result = TRUE;
            // A dialog procedure's answer is read from DWLP_MSGRESULT, so dialogs also store TRUE
            // there, while windows answer through *result.
            if (dialog) SetWindowLongPtrA(window, DWLP_MSGRESULT, TRUE);
            return TRUE;
        case WM_KEYDOWN:
            if (g_helpMode && wParam == VK_ESCAPE) {
                LeaveHelpMode(window);
                return TRUE;
            }
            return FALSE;
        case WM_COMMAND: {
            // A command in help mode is not carried out: it ends the mode and shows help for the
            // command instead. If Escape is held, the command passes through as usual.
            if (!g_helpMode || KeyDown(VK_ESCAPE)) return FALSE;
            LeaveHelpMode(window);
            int code = HIWORD(wParam);
            // lParam 0 with code 0 or 1 means a menu item or an accelerator, which is mapped to a
            // help context. A control's command instead asks the window for its own page.
            if (lParam == 0 && (code == 0 || code == 1)) {
                int context = MapCommandHelp(window, LOWORD(wParam));
                if (context) OpenHelpTopic(window, 1, context);
            } else if (g_helpMessage) {
                PostMessageA(window, g_helpMessage, 0, 0);
            }
            return TRUE;
        }
        case WM_SETCURSOR:
            // While help mode lasts, every window that passes through here shows the help cursor
            // instead of its own.
            if (!g_helpMode) return FALSE;
            SetCursor(HelpCursor());
            *result = TRUE;
            if (dialog) SetWindowLongPtrA(window, DWLP_MSGRESULT, TRUE);
            return TRUE;
        case WM_ACTIVATE:
            // Any activation change ends help mode but is still passed on, so the window activates
            // normally.
            g_helpMode = false;
            return FALSE;
        case WM_ENTERIDLE:
            if (wParam == MSGF_MENU && KeyDown(VK_F1)) {
                if (KeyDown(VK_SHIFT)) {
                    if (ActiveWindowHasMenu()) EnterHelpMode();
                } else {
                    // Enter picks the highlighted item, which then arrives as a
                    // command in help mode and opens its page.
                    g_helpMode = true;
                    SendMessageA(reinterpret_cast<HWND>(lParam), WM_KEYDOWN, VK_RETURN, 0);
                }
            } else if (wParam == MSGF_DIALOGBOX && g_helpMode && KeyDown(VK_ESCAPE)) {
                LeaveHelpMode(window);
            }
            return FALSE;
        default:
            return FALSE;
    }
}

HBRUSH PanelBrush(HWND window) {
    return static_cast<HBRUSH>(GetPropA(window, kBrushProperty));
}

// The style of a dialog template (plain or extended) in a writable copy.
DWORD* TemplateStyle(void* copy) {
    auto* words = static_cast<WORD*>(copy);
    // An extended template (DLGTEMPLATEEX) starts with version 1 and signature 0xFFFF, followed by
    // the help id and the extended style, so its style is the DWORD at byte 12; a plain
    // DLGTEMPLATE starts with its style.
    if (words[0] == 1 && words[1] == 0xFFFF) return reinterpret_cast<DWORD*>(static_cast<BYTE*>(copy) + 12);
    return static_cast<DWORD*>(copy);
}

HWND ChildOfKind(HWND parent, int kind) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (QueryPanelKind(c) == kind) return c;
    return nullptr;
}

SIZE WindowSizeOf(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return {r.right - r.left, r.bottom - r.top};
}

// Draws a black frame, then, one pixel in, white top and left edges with dark grey bottom and
// right edges; pressed draws grey top and left edges with a light-grey line just inside them
// instead.
void DrawEdges(HDC dc, RECT r, bool pressed) {
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    FrameRect(dc, &r, black);
    InflateRect(&r, -1, -1);
    COLORREF topLeft = pressed ? RGB(127, 127, 127) : RGB(255, 255, 255);
    COLORREF bottomRight = pressed ? kLightGrey : RGB(127, 127, 127);
    HPEN light = CreatePen(PS_SOLID, 1, topLeft);
    HPEN dark = CreatePen(PS_SOLID, 1, bottomRight);
    HGDIOBJ old = SelectObject(dc, light);
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);
    LineTo(dc, r.left, r.top);
    LineTo(dc, r.right, r.top);
    SelectObject(dc, dark);
    if (pressed) {
        // The pressed look: a light-grey inner line inside the dark edge.
        MoveToEx(dc, r.left + 1, r.bottom - 1, nullptr);
        LineTo(dc, r.left + 1, r.top + 1);
        LineTo(dc, r.right, r.top + 1);
    } else {
        MoveToEx(dc, r.left, r.bottom - 1, nullptr);
        LineTo(dc, r.right - 1, r.bottom - 1);
        LineTo(dc, r.right - 1, r.top - 1);
    }
    SelectObject(dc, old);
    DeleteObject(light);
    DeleteObject(dark);
}

void CoverWithCheckerboard(HDC dc, const RECT& r) {
    // Sets every other pixel of each row light grey, shifting the pattern by one on alternate
    // rows.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left + ((y - r.top) & 1); x < r.right; x += 2) SetPixel(dc, x, y, kLightGrey);
}

}  // namespace

bool InHelpMode() {
    return g_helpMode;
}

void SetHelpPageOpener(HelpPageOpener opener) {
    g_helpOpener = opener;
}

BOOL WindowProcFront(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int helpContext,
                     LRESULT* result) {
    *result = 0;
    // Windows clear *result and go straight to the help step, skipping the dialog-only panel-kind
    // and grey-colour steps.
    return HelpFront(window, message, wParam, lParam, helpContext, false, result);
}

BOOL DialogProcFront(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, int panelKind, int helpContext,
                     LRESULT* result, int colourFlags) {
    *result = 0;
    // A panel answers the kind query by writing its kind into the LONG that lParam points to,
    // which is what QueryPanelKind reads.
    if (g_toolbarMessage && message == g_toolbarMessage) {
        if (lParam) *reinterpret_cast<LONG*>(lParam) = panelKind;
        *result = TRUE;
        return TRUE;
    }
    // ControlColor answers null for edit fields and lists, and FALSE then lets the dialog manager
    // give them their system colours.
    if ((colourFlags & DialogGreyControls) && IsColourMessage(message)) {
        HBRUSH brush = ControlColor(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam));
        if (!brush) return FALSE;
        *result = reinterpret_cast<LRESULT>(brush);
        return TRUE;
    }
    return HelpFront(dialog, message, wParam, lParam, helpContext, true, result);
}

LRESULT DefaultWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The frame needs DefFrameProc with the MDI client, and MDI children need DefMDIChildProc;
    // every other window gets DefWindowProcA.
    if (window == g_frameWindow) return DefFrameProcA(window, g_mdiClient, message, wParam, lParam);
    if (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_MDICHILD)
        return DefMDIChildProcA(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

int QueryPanelKind(HWND window) {
    LONG kind = 0;
    // Windows that do not answer the message leave kind at 0, as does every window while the
    // message is not registered.
    if (g_toolbarMessage && window)
        SendMessageA(window, g_toolbarMessage, 0, reinterpret_cast<LPARAM>(&kind));
    return kind;
}

HWND CreatePanelFromTemplate(const char* templateName, HWND parent, UINT message, DLGPROC procedure,
                             LPARAM parameter, int kind, bool parentIsFrame) {
    // parentIsFrame overrides the given parent.
    if (parentIsFrame) parent = g_frameWindow;
    if (!parent || !IsWindow(parent)) return nullptr;
    // On a frame with an MDI client the documents take the client area, so no client panel is made
    // there.
    if (kind == PanelClient && parent == g_frameWindow && g_mdiClient) return nullptr;
    // A panel asked to host a panel hands it to the window it belongs to.
    while (QueryPanelKind(parent) != PanelNone && GetParent(parent)) parent = GetParent(parent);

    HRSRC found = FindResourceA(g_instance, templateName, MAKEINTRESOURCEA(5) /* RT_DIALOG */);
    HGLOBAL loaded = found ? LoadResource(g_instance, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    DWORD size = found ? SizeofResource(g_instance, found) : 0;
    if (!bytes || !size) return nullptr;
    // Resource memory is read-only, so the template is copied into movable global memory where its
    // style can be rewritten.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    void* copy = block ? GlobalLock(block) : nullptr;
    if (!copy) {
        if (block) GlobalFree(block);
        return nullptr;
    }
    memcpy(copy, bytes, size);
    // The old panel goes only once the new one's template is at hand.
    if (HWND old = ChildOfKind(parent, kind)) DestroyWindow(old);
    DWORD* style = TemplateStyle(copy);
    // Client panels and bars keep different parts of the template's style, and both become child
    // windows that clip their siblings.
    if (kind == PanelClient)
        *style = (*style & 0x1A33FF7D) | WS_CHILD | WS_CLIPSIBLINGS;
    else
        *style = (*style & ~0xA1000002u) | WS_CHILD | WS_CLIPSIBLINGS;
    HWND panel = CreateDialogIndirectParamA(g_instance, static_cast<LPCDLGTEMPLATEA>(copy), parent, procedure,
                                            parameter);
    // The copy is freed as soon as the dialog exists, because the template is read only during
    // creation.
    GlobalUnlock(block);
    GlobalFree(block);
    if (!panel) return nullptr;
    // A client panel sizes its host around itself and takes the focus. An edge bar opened by a
    // command makes the client panel refit, and posts WM_SIZE with the current client size so the
    // host lays out its children again.
    if (kind == PanelClient) {
        FitWindowToPanel(parent, panel);
        SetFocus(panel);
    } else if (message == WM_COMMAND && kind >= PanelTopBar && kind <= PanelRight) {
        if (HWND client = ChildOfKind(parent, PanelClient)) FitWindowToPanel(parent, client);
        RECT r;
        GetClientRect(parent, &r);
        PostMessageA(parent, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
    }
    return panel;
}

PanelMargins MeasurePanels(HWND window) {
    PanelMargins m;
    // When several children share a kind, the last one in z-order decides that margin; children of
    // other kinds add nothing.
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        SIZE s = WindowSizeOf(c);
        switch (QueryPanelKind(c)) {
            case PanelTopBar:
                m.top = s.cy;
                break;
            case PanelBottomBar:
                m.bottom = s.cy;
                break;
            case PanelLeft:
                m.left = s.cx;
                break;
            case PanelRight:
                m.right = s.cx;
                break;
            default:
                break;
        }
    }
    return m;
}

int LayoutChildPanels(HWND window, UINT, WPARAM sizeType, int width, int height, bool full) {
    // Minimised and other size types are ignored and answer 0; the message parameter is unused.
    if (sizeType != SIZE_RESTORED && sizeType != SIZE_MAXIMIZED) return 0;
    PanelMargins m = MeasurePanels(window);
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        SIZE s = WindowSizeOf(c);
        RECT to;
        switch (QueryPanelKind(c)) {
            // With full, the top and bottom bars span the whole width and the side panels fit
            // between them; otherwise the side panels run the full height and the bars fit between
            // them. For example, with width 600, a 100-pixel left panel and full off, the top bar
            // runs from 100 to 600.
            case PanelTopBar:
                to = full ? RECT{0, 0, width, s.cy} : RECT{m.left, 0, width - m.right, s.cy};
                break;
            case PanelBottomBar:
                to = full ? RECT{0, height - s.cy, width, height}
                          : RECT{m.left, height - s.cy, width - m.right, height};
                break;
            case PanelLeft:
                to = full ? RECT{0, m.top, s.cx, height - m.bottom} : RECT{0, 0, s.cx, height};
                break;
            case PanelRight:
                to = full ? RECT{width - s.cx, m.top, width, height - m.bottom}
                          : RECT{width - s.cx, 0, width, height};
                break;
            case PanelClient:
                // The client panel takes what the four margins leave and is moved without a
                // repaint, unlike the bars, which are invalidated.
                MoveWindow(c, m.left, m.top, width - m.left - m.right, height - m.top - m.bottom, FALSE);
                continue;
            default:
                continue;
        }
        MoveWindow(c, to.left, to.top, to.right - to.left, to.bottom - to.top, FALSE);
        InvalidateRect(c, nullptr, TRUE);
    }
    // On the frame, the MDI client fills that same area and is repainted at once.
    if (window == g_frameWindow && g_mdiClient)
        MoveWindow(g_mdiClient, m.left, m.top, width - m.left - m.right, height - m.top - m.bottom, TRUE);
    return 1;
}

void FitWindowToPanel(HWND window, HWND panel) {
    PanelMargins m = MeasurePanels(window);
    SIZE p = WindowSizeOf(panel);
    // The wanted client area is the panel plus the four margins; AdjustWindowRectEx turns it into
    // the outer size, counting the caption, borders and menu bar.
    RECT want{0, 0, m.left + p.cx + m.right, m.top + p.cy + m.bottom};
    AdjustWindowRectEx(&want, GetWindowLongA(window, GWL_STYLE), GetMenu(window) != nullptr,
                       GetWindowLongA(window, GWL_EXSTYLE));
    int w = want.right - want.left, h = want.bottom - want.top;
    RECT now;
    GetWindowRect(window, &now);
    POINT at{now.left, now.top};
    RECT area;
    HWND parent = GetParent(window);
    if (parent && (GetWindowLongA(window, GWL_STYLE) & WS_CHILD)) {
        ScreenToClient(parent, &at);
        GetClientRect(parent, &area);
    } else {
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    }
    // Keep the window on its parent: move it back when it would leave it.
    at.x = std::max<LONG>(area.left, std::min<LONG>(at.x, area.right - w));
    at.y = std::max<LONG>(area.top, std::min<LONG>(at.y, area.bottom - h));
    SetWindowPos(window, nullptr, at.x, at.y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    // The panel is then placed just inside the left and top margins.
    MoveWindow(panel, m.left, m.top, p.cx, p.cy, TRUE);
}

void FocusClientPanel(HWND window) {
    if (HWND c = ChildOfKind(window, PanelClient)) SetFocus(c);
}

void FocusActivePanel(HWND window) {
    HWND active = GetActiveWindow();
    // Focus is moved only when this window or the frame is active, so a panel never takes the
    // focus from another top-level window.
    if (active && active != window && active != g_frameWindow) return;
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        int kind = QueryPanelKind(c);
        // Each panel whose kind lies from PanelTopBar to PanelClient gets the focus in turn, so
        // the last such child in z-order keeps it.
        if (kind >= PanelTopBar && kind <= PanelClient) SetFocus(c);
    }
}

BOOL SetControlFont(HWND dialog, int controlId, int height, int width, int escapement, int orientation,
                    int weight, DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                    DWORD outPrecision, DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily,
                    const char* face) {
    HWND control = GetDlgItem(dialog, controlId);
    if (!control) return FALSE;
    // The new font is made before the old one is released, so on failure the control keeps its
    // font; from then on the property owns the font until ReleaseControlFont deletes it.
    HFONT font = CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                             charSet, outPrecision, clipPrecision, quality, pitchAndFamily, face);
    if (!font) return FALSE;
    ReleaseControlFont(dialog, controlId);
    SetPropA(control, kFontProperty, font);
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    return TRUE;
}

BOOL ReleaseControlFont(HWND dialog, int controlId) {
    HWND control = GetDlgItem(dialog, controlId);
    HFONT font = control ? static_cast<HFONT>(GetPropA(control, kFontProperty)) : nullptr;
    if (!font) return FALSE;
    // The control is told to drop the font before it is deleted, so it never draws with a deleted
    // object.
    SendMessageA(control, WM_SETFONT, 0, FALSE);
    DeleteObject(font);
    RemovePropA(control, kFontProperty);
    return TRUE;
}

BOOL ReleaseWindowBrush(HWND window) {
    HBRUSH brush = PanelBrush(window);
    if (!brush) return FALSE;
    DeleteObject(brush);
    RemovePropA(window, kBrushProperty);
    return TRUE;
}

HBRUSH LightGreyBrush() {
    // A shared stock brush that is never deleted; the static only saves repeating the lookup.
    static HBRUSH brush = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    return brush;
}

HBRUSH ControlColor(HWND control, HDC dc) {
    char name[32] = "";
    // Class names longer than the buffer are cut short and then match none of these names.
    GetClassNameA(control, name, sizeof name);
    // The dialog itself (class "#32770") is painted like its static texts.
    if (!lstrcmpiA(name, "BUTTON") || !lstrcmpiA(name, "STATIC") || !lstrcmpiA(name, "SCROLLBAR") ||
        !lstrcmpiA(name, "#32770")) {
        SetBkColor(dc, kLightGrey);
        return LightGreyBrush();
    }
    return nullptr;  // edit fields and lists keep the system colours
}

HBRUSH StockOrPanelBrush(HWND window, int stockObject) {
    // An invalid stock object number yields null from GetStockObject, and the window's property
    // brush is used instead.
    if (HGDIOBJ stock = GetStockObject(stockObject)) return static_cast<HBRUSH>(stock);
    return PanelBrush(window);
}

int MdiClientCommand(HWND, UINT message) {
    if (!g_mdiClient) return 0;
    // WM_MDIGETACTIVE here stands for closing the active document: the active child, if any, is
    // destroyed. Any other message is sent to the client with zero parameters.
    if (message == WM_MDIGETACTIVE) {
        HWND child = reinterpret_cast<HWND>(SendMessageA(g_mdiClient, WM_MDIGETACTIVE, 0, 0));
        if (child) SendMessageA(g_mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
        return 1;
    }
    SendMessageA(g_mdiClient, message, 0, 0);
    return 1;
}

int ShowStringMessage(HWND owner, UINT stringId, const char* appended, UINT style) {
    char text[201] = "";
    // stringId 0 skips loading, so only the appended text is shown. LoadStringA is limited to 200
    // characters, so the 201-byte buffer keeps its terminator.
    if (stringId != 0 && LoadStringA(g_instance, stringId, text, 200) <= 0) {
        MessageBoxA(owner, "Cannot load string.", "Zintu", MB_ICONHAND | MB_SYSTEMMODAL);
        return 0;
    }
    std::string whole = text;
    // The appended text, with its space, is dropped entirely when the whole would not fit in 200
    // characters: a 190-character string with 15 characters appended shows only the string.
    if (appended && whole.size() + 1 + strlen(appended) < 201) whole += std::string(" ") + appended;
    // Answers the MessageBoxA result, or 0 when the string could not be loaded.
    return MessageBoxA(owner, whole.c_str(), "Zintu", style);
}

void ReportDialogFailure(const char* templateName) {
    ShowStringMessage(GetActiveWindow(), IDS_CANNOT_CREATE_DIALOG, templateName, MB_ICONHAND);
}

void OpenHelpTopic(HWND window, int kind, int helpContext) {
    // Kind 3 opens the contents page and kind 1 the page of the context; every other kind is
    // ignored, and without an opener neither page is shown.
    if (kind == 3) {
        if (g_helpOpener) g_helpOpener(window, "index.htm");
        return;
    }
    if (kind != 1) return;
    const char* page = HelpPageOfContext(helpContext);
    if (page) {
        if (g_helpOpener) g_helpOpener(window, page);
        return;
    }
    // The start-up notes are a text file beside the program, shown in the
    // user's text viewer.
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    // The module path is cut after its last backslash, which leaves the program folder with a
    // trailing backslash.
    if (char* slash = strrchr(path, '\\')) slash[1] = '\0';
    const char* viewer = g_preferences ? g_preferences->Get(PrefText::SourceViewer) : nullptr;
    if (!viewer || !*viewer) viewer = "notepad.exe";
    std::string command = std::string(viewer) + " \"" + path + "startup.txt\"";
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    WinExec(command.c_str(), SW_SHOWNORMAL);
    SetCursor(old);
}

int MapCommandHelp(HWND window, int commandId) {
    int context = HelpContextOfCommand(commandId);
    // Answers 0 for a command without a help context, and then posts the help message so that the
    // window shows its own page.
    if (!context && g_helpMessage) PostMessageA(window, g_helpMessage, 0, 0);
    return context;
}

void HandleHelpKeys(const MSG& msg) {
    // Only F1 key-down messages are looked at: Shift+F1 alone enters help mode, and F1 with Ctrl
    // or Alt does nothing.
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_F1) return;
    bool shift = KeyDown(VK_SHIFT), ctrl = KeyDown(VK_CONTROL), alt = KeyDown(VK_MENU);
    if (shift && !ctrl && !alt) {
        if (ActiveWindowHasMenu()) EnterHelpMode();
        return;
    }
    if (shift || ctrl || alt) return;
    g_helpMode = false;
    HWND active = GetActiveWindow();
    if (!active || !g_helpMessage) return;
    // Plain F1 on the frame goes to the active document with wParam 1; if that document has no
    // page of its own, HelpFront forwards the message to the frame.
    if (active == g_frameWindow && g_mdiClient) {
        HWND child = reinterpret_cast<HWND>(SendMessageA(g_mdiClient, WM_MDIGETACTIVE, 0, 0));
        if (child) {
            PostMessageA(child, g_helpMessage, 1, 0);
            return;
        }
    }
    PostMessageA(active, g_helpMessage, 0, 0);
}

BOOL RegisterModelessDialog(HWND dialog) {
    if (!dialog) return FALSE;
    // Registering the same dialog twice keeps one entry and still answers TRUE.
    if (std::find(g_modelessDialogs.begin(), g_modelessDialogs.end(), dialog) == g_modelessDialogs.end())
        g_modelessDialogs.push_back(dialog);
    return TRUE;
}

BOOL UnregisterModelessDialog(HWND dialog) {
    auto it = std::find(g_modelessDialogs.begin(), g_modelessDialogs.end(), dialog);
    // FALSE when the dialog was not registered.
    if (it == g_modelessDialogs.end()) return FALSE;
    g_modelessDialogs.erase(it);
    return TRUE;
}

BOOL RegisteredDialogMessage(MSG* message) {
    // A copy: a dialog may unregister itself while handling the message.
    std::vector<HWND> dialogs = g_modelessDialogs;
    for (HWND d : dialogs)
        if (IsWindow(d) && IsDialogMessageA(d, message)) return TRUE;
    return FALSE;
}

// The bitmap is loaded and deleted on every call, and copied unscaled, clipped to width and
// height; the last parameter is unused. A missing bitmap is reported by its name.
BOOL BlitBitmap(HDC dc, const char* bitmapName, int x, int y, int width, int height, DWORD rop, int) {
    HBITMAP bitmap = LoadBitmapA(g_instance, bitmapName);
    if (!bitmap) {
        ShowStringMessage(nullptr, 4004, bitmapName, MB_ICONINFORMATION);
        return FALSE;
    }
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(dc, x, y, width, height, memory, 0, 0, rop);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    return TRUE;
}

BOOL DrawButton3D(const DRAWITEMSTRUCT* item, const char* normal, const char* disabled, const char* pressed,
                  const char* focused, int flags) {
    if (!item || item->CtlType != ODT_BUTTON) return FALSE;
    if (!(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT | ODA_FOCUS))) return FALSE;
    bool isPressed = item->itemState & ODS_SELECTED;
    bool isDisabled = item->itemState & ODS_DISABLED;
    const char* image = normal;
    // The image is chosen in the order focus, pressed, disabled, each only when its name is given;
    // a pressed, focused button that has a focus image shows the focus image.
    if ((item->itemState & ODS_FOCUS) && focused)
        image = focused;
    else if (isPressed && pressed)
        image = pressed;
    else if (isDisabled && disabled)
        image = disabled;
    HDC dc = item->hDC;
    RECT r = item->rcItem;
    FillRect(dc, &r, LightGreyBrush());
    if (image) {
        // Pressed images move one pixel down and right. Bitmaps are clipped to the rectangle less
        // that inset on each side.
        int offset = isPressed ? 4 : 3;
        if (flags & Button3DIconImages) {
            if (HICON icon = LoadIconA(g_instance, image))
                DrawIcon(dc, r.left + offset, r.top + offset, icon);
        } else {
            BlitBitmap(dc, image, r.left + offset, r.top + offset, r.right - r.left - 2 * offset,
                       r.bottom - r.top - 2 * offset, SRCCOPY, 0);
        }
    }
    // The checkerboard goes over the image, and the edges are drawn after it, so the frame is
    // never greyed.
    if (isDisabled) CoverWithCheckerboard(dc, r);
    DrawEdges(dc, r, isPressed);
    return TRUE;
}

BOOL HandleDraw3dButton(const DRAWITEMSTRUCT* item) {
    char text[16] = "";
    if (!item || item->CtlType != ODT_BUTTON) return FALSE;
    GetWindowTextA(item->hwndItem, text, sizeof text);
    // Only buttons whose text is the WMP3DBUTTON marker are drawn here, and with no images, so
    // they get just the grey face and the edges.
    if (strcmp(text, "WMP3DBUTTON") != 0) return FALSE;
    return DrawButton3D(item, nullptr, nullptr, nullptr, nullptr, 0);
}
