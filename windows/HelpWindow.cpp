/*
 * Builds the help viewer: a top-level window of its own class holding a dialog tool bar and one
 * document view made through ZN_OpenWin, so help pages load through the ordinary window list.
 * ShowHelpPage, the bar's buttons and the registered help commands all reach the single global
 * HelpViewer. On first use it makes the window, copies the pages the program carries into the help
 * folder when they are absent, and loads the page's path into the view. Every resize lays the
 * window out: the bar takes the height its wrapped controls need, and the view fills the rest with
 * its size written back to the window list. Closing the window stores its rectangle in the
 * preferences and clears the viewer's handles, so the next page makes a new window.
 */
#include "windows/HelpWindow.h"

#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <new>

#include "core/AppGlobals.h"
#include "core/BarDrawing.h"
#include "core/CommandDispatcher.h"
#include "core/DialogRuntime.h"
#include "core/HelpContexts.h"
#include "core/Preferences.h"
#include "documents/Document.h"
#include "resources/CoreIds.h"
#include "resources/HelpIds.h"
#include "windows/DocumentFrame.h"
#include "windows/DocumentView.h"
#include "windows/EmbeddingExports.h"
#include "windows/Navigation.h"
#include "windows/WindowList.h"
#include "windows/ZoomField.h"

// The one viewer that the help commands and ShowHelpPage use; it is null before CreateHelpViewer,
// after DestroyHelpViewer, or when its allocation failed.
HelpViewer* g_helpViewer = nullptr;

namespace {

constexpr const char* kHelpClass = "ZUV_HelpWin";
constexpr const char* kToolbarTemplate = "HELPTOOLBAR";
// The help window's own page: the help menu's.
constexpr int kHelpWindowContext = 20046;
// The window number of the help view, and its kind in the window list.
constexpr int kHelpViewNumber = 100;
constexpr int kHelpViewKind = 5;

struct PageResource {
    const char* file;
    const char* resource;
};

// Each page the program carries, by its file name and the RCDATA resource that holds its bytes;
// InstallHelpPages writes only those missing from the folder.
constexpr PageResource kPageResources[] = {
    {"index.htm", "HELPPAGE_INDEX"},     {"alfaindx.htm", "HELPPAGE_ALFAINDX"}, {"keys.htm", "HELPPAGE_KEYS"},
    {"menus.htm", "HELPPAGE_MENUS"},     {"dialogs.htm", "HELPPAGE_DIALOGS"},   {"prefmenu.htm", "HELPPAGE_PREFMENU"},
    {"mail.htm", "HELPPAGE_MAIL"},
};

HINSTANCE Instance() {
    return g_instance ? g_instance : GetModuleHandleA(nullptr);
}

HWND HelpView() {
    return g_helpViewer ? g_helpViewer->View() : nullptr;
}

// The bar is found among the window's children by its panel kind rather than kept in a field, so a
// window without one gives null and the view then starts at the top.
HWND HelpToolbar(HWND window) {
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (QueryPanelKind(c) == PanelTopBar) return c;
    return nullptr;
}

// The tool bar across the top at its own height, the view below it; the
// document takes the view's new size.
void LayoutHelpWindow(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    int barHeight = 0;
    if (HWND bar = HelpToolbar(window)) {
        RECT r{};
        GetWindowRect(bar, &r);
        barHeight = r.bottom - r.top;
        SetWindowPos(bar, nullptr, 0, 0, client.right, barHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    HWND view = HelpView();
    // The view is laid out only while it is this window's child. The window list gets the same
    // rectangle in the window's client coordinates, with show state 0, before the pending size is
    // applied and KeepInsideContent runs on the view.
    if (!view || GetParent(view) != window || !g_windowList) return;
    // A window shorter than the bar gives the view a height of 0, never a negative one.
    int height = std::max<int>(client.bottom - barHeight, 0);
    SetWindowPos(view, nullptr, 0, barHeight, client.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
    g_windowList->SetWindowPlacementById(view, 0, 0, barHeight, client.right, height);
    g_windowList->ApplyPendingSize(view);
    KeepInsideContent(view);
}

// The text's width in pixels in the control's own font, or 0 when no device context is had; the
// previous font is selected back before the context is released.
int TextWidth(HWND control, const char* text) {
    HDC dc = GetDC(control);
    if (!dc) return 0;
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(strlen(text)), &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return size.cx;
}

// Buttons left to right (wrapping at the right edge), a gap before the
// page buttons, then the zoom field; the bar takes the height they need.
void LayoutHelpToolbar(HWND bar) {
    // Heights below 22 are raised to 22; without preferences, buttons are 24 by 22.
    int buttonWidth = g_preferences ? g_preferences->GetButtonWidth() : 24;
    int buttonHeight = g_preferences ? std::max(g_preferences->GetButtonHeight(), 22) : 22;
    RECT r{};
    GetWindowRect(bar, &r);
    // Rows wrap 6 pixels inside the bar's width, but never at less than 200, so a very narrow bar
    // still lays out 200-pixel rows.
    int rowRight = std::max<int>(r.right - r.left - 6, 200);
    int x = 2, y = 2, rows = 1;
    auto place = [&](int id) {
        HWND control = GetDlgItem(bar, id);
        if (!control) return;
        char text[32] = "";
        GetWindowTextA(control, text, sizeof text);
        // A button is as wide as the preference or its caption plus 12, whichever is larger: with
        // a width of 24, a caption 40 pixels wide gives 52.
        int width = std::max(buttonWidth, TextWidth(control, text) + 12);
        // When the first call, made with a last argument of true, answers true, the control moves
        // to the left of a new row, buttonHeight + 2 lower, and is placed again with false.
        if (PlaceToolbarControl(control, &x, y, width, buttonHeight, rowRight, true, true)) {
            ++rows;
            y += buttonHeight + 2;
            x = 2;
            PlaceToolbarControl(control, &x, y, width, buttonHeight, rowRight, true, false);
        }
    };
    for (int id : {CMD_HELP_PRINT, CMD_HELP_COPY, CMD_HELP_SEARCH, IDC_HELP_BACK_BUTTON, IDC_HELP_FORWARD_BUTTON})
        place(id);
    // Four extra pixels separate the page buttons from the navigation buttons.
    x += 4;
    for (int id : {IDC_HELP_CONTENTS_BUTTON, IDC_HELP_INDEX_BUTTON, IDC_HELP_KEYS_BUTTON}) place(id);
    if (HWND zoom = GetDlgItem(bar, IDC_HELP_ZOOM)) {
        if (HFONT font = UiFont()) SendMessageA(zoom, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // Room for "1000%" and the arrow, inside the field's sunken edges.
        int width = TextWidth(zoom, "2222222222") / 2 + 4 + GetSystemMetrics(SM_CXVSCROLL) +
                    4 * GetSystemMetrics(SM_CXEDGE);
        // The zoom field wraps the same way as the buttons. Its height of 300 is the combo box's
        // size including its drop-down list, not the height that is shown.
        if (x + width > rowRight) {
            ++rows;
            y += buttonHeight + 2;
            x = 2;
        }
        SetWindowPos(zoom, nullptr, x, y, width, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Each row takes buttonHeight + 2, plus 2 at the bottom: two rows of 22-pixel buttons need 2 *
    // 24 + 2 = 50.
    int needed = rows * (buttonHeight + 2) + 2;
    // Only a changed height resizes the bar and lays out the window again, so the view moves to
    // sit below a bar that grew or shrank.
    if (needed != r.bottom - r.top) {
        SetWindowPos(bar, nullptr, 0, 0, r.right - r.left, needed, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (HWND window = GetParent(bar)) LayoutHelpWindow(window);
    }
}

void ApplyScale(int scale) {
    HWND view = HelpView();
    // Scales of 0 or less are ignored; the view is invalidated without erasing, so that it
    // repaints at the new scale.
    if (!view || scale <= 0 || !g_windowList) return;
    g_windowList->SetScale(view, scale);
    InvalidateRect(view, nullptr, FALSE);
}

// Refills the list from the shared zoom entries and shows the view's current scale, or 100 with no
// view; it also puts back the text when a typed value is rejected.
void FillZoomField(HWND bar) {
    HWND zoom = GetDlgItem(bar, IDC_HELP_ZOOM);
    if (!zoom) return;
    SendMessageA(zoom, CB_SETEXTENDEDUI, TRUE, 0);
    SendMessageA(zoom, CB_RESETCONTENT, 0, 0);
    for (const char* entry : kZoomListEntries) SendMessageA(zoom, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    int scale = HelpView() && g_windowList ? g_windowList->GetScale(HelpView()) : 100;
    SetWindowTextA(zoom, ZoomFieldText(scale).c_str());
}

void OnToolbarCommand(HWND bar, WPARAM wParam, LPARAM lParam) {
    int id = LOWORD(wParam);
    HWND view = HelpView();
    switch (id) {
        case IDC_HELP_ZOOM:
            // Only a confirmed pick applies, and the index is checked against the entries before
            // one is read.
            if (HIWORD(wParam) == CBN_SELENDOK) {
                LRESULT chosen = SendDlgItemMessageA(bar, IDC_HELP_ZOOM, CB_GETCURSEL, 0, 0);
                if (chosen >= 0 && chosen < static_cast<LRESULT>(std::size(kZoomListEntries)))
                    ApplyScale(ScaleFromZoomEntry(kZoomListEntries[chosen]));
            }
            return;
        // IDOK reads the typed text; a value that ScaleFromTypedZoom turns into 0 or less restores
        // the field instead of changing the scale.
        case IDOK: {
            char typed[16] = "";
            GetDlgItemTextA(bar, IDC_HELP_ZOOM, typed, sizeof typed);
            int scale = ScaleFromTypedZoom(typed);
            if (scale > 0) ApplyScale(scale);
            else FillZoomField(bar);
            return;
        }
        case IDC_HELP_FORWARD_BUTTON:
            if (view) (void)NavigateNext(view);
            return;
        case IDC_HELP_BACK_BUTTON:
            if (view) (void)NavigatePrevious(view);
            return;
        case IDC_HELP_CONTENTS_BUTTON: ShowHelpPage(bar, "index.htm"); return;
        case IDC_HELP_INDEX_BUTTON: ShowHelpPage(bar, "alfaindx.htm"); return;
        case IDC_HELP_KEYS_BUTTON: ShowHelpPage(bar, "keys.htm"); return;
        default:
            // Print, copy and search are the help window's commands.
            (void)CommandDispatcher(GetParent(bar), WM_COMMAND, wParam, lParam);
            return;
    }
}

INT_PTR CALLBACK HelpToolbarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // DialogProcFront may answer a message first with its own result; only the messages it leaves
    // are handled below.
    if (DialogProcFront(bar, message, wParam, lParam, PanelTopBar, kHelpWindowContext, &result)) return result;
    switch (message) {
        case WM_INITDIALOG:
            FillZoomField(bar);
            return TRUE;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(bar, &ps);
            if (dc) FillRect(dc, &ps.rcPaint, UiBackgroundBrush());
            EndPaint(bar, &ps);
            return TRUE;
        }
        case WM_SIZE:
            LayoutHelpToolbar(bar);
            return TRUE;
        case WM_COMMAND:
            OnToolbarCommand(bar, wParam, lParam);
            return TRUE;
        // WM_NCDESTROY is the bar's last message, so it leaves the modeless list here; FALSE lets
        // the default handling go on.
        case WM_NCDESTROY:
            UnregisterModelessDialog(bar);
            return FALSE;
        default:
            return FALSE;
    }
}

HWND CreateHelpToolbar(HWND window) {
    // WM_INITDIALOG only fills the zoom field, so the bar is laid out once here. A bar that cannot
    // be made is reported with the template's name, and the window goes on without one.
    HWND bar = CreatePanelFromTemplate(kToolbarTemplate, window, WM_CREATE, HelpToolbarProc, 0, PanelTopBar);
    if (!bar) {
        ShowStringMessage(GetActiveWindow(), IDS_CANNOT_CREATE_DIALOG, kToolbarTemplate, MB_ICONHAND);
        return nullptr;
    }
    RegisterModelessDialog(bar);
    ShowWindow(bar, SW_SHOW);
    LayoutHelpToolbar(bar);
    return bar;
}

// Near the top-level window of the given one, at its client point (10, 10).
HWND CreateHelpWindow(HWND origin) {
    // Climbs through child windows to the first that is not a child or has no parent.
    HWND top = origin;
    while (top && (GetWindowLongA(top, GWL_STYLE) & WS_CHILD) && GetParent(top)) top = GetParent(top);
    POINT at{10, 10};
    if (top) ClientToScreen(top, &at);
    // Only the position is set here; the size stays the system's default until Create moves the
    // window to the saved rectangle.
    HWND window = CreateWindowExA(0, kHelpClass, "HelpWin", WS_OVERLAPPEDWINDOW, at.x, at.y, CW_USEDEFAULT,
                                  CW_USEDEFAULT, nullptr, nullptr, Instance(), nullptr);
    if (!window) {
        ShowStringMessage(GetActiveWindow(), IDS_CANNOT_CREATE_WINDOW, "HelpWin", MB_ICONINFORMATION);
        return nullptr;
    }
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    return window;
}

LRESULT CALLBACK HelpWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (WindowProcFront(window, message, wParam, lParam, kHelpWindowContext, &result)) return result;
    HWND view = HelpView();
    // The find dialog's message number is registered once, on the first message that reaches this
    // procedure.
    static const UINT findMessage = RegisterWindowMessageA(FINDMSGSTRINGA);
    if (message == findMessage) {
        // The frame keeps the find dialog and its flags; the search runs in
        // the help view.
        if (view && g_windowList) g_windowList->SetActiveWindow(view);
        return g_frameWindow ? SendMessageA(g_frameWindow, message, wParam, lParam) : 0;
    }
    switch (message) {
        case WM_CREATE:
            (void)CreateHelpToolbar(window);
            return 0;
        case WM_DESTROY:
            // Only the viewer's own window clears the viewer, so a window the viewer no longer
            // holds leaves the current handles alone.
            if (g_helpViewer && g_helpViewer->Window() == window) g_helpViewer->OnClose();
            return 0;
        case WM_MOVE:
            if (GetActiveWindow() == window) FocusActivePanel(window);
            return 0;
        case WM_SIZE:
            // Child panels are laid out first; the bar and the view are skipped while the window
            // is minimized.
            LayoutChildPanels(window, message, wParam, LOWORD(lParam), HIWORD(lParam), true);
            if (wParam != SIZE_MINIMIZED) LayoutHelpWindow(window);
            return 0;
        case WM_SETFOCUS:
            if (view && g_windowList) {
                g_windowList->SetActiveWindow(view);
                SetFocus(view);
            }
            return 0;
        case WM_KEYDOWN:
            // Keys go to the view; without one they fall through to DefWindowProcA, as do commands
            // the dispatcher leaves.
            if (view) return OnViewKeyDown(view, wParam, lParam);
            break;
        case WM_COMMAND:
            if (CommandDispatcher(window, message, wParam, lParam)) return 0;
            break;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The help window's commands act on the help view: it becomes the active
// document window first.
LRESULT ActOnHelpView(HWND window, int command, LPARAM lParam = 0) {
    HWND view = HelpView();
    if (!view || !g_windowList) return 0;
    g_windowList->SetActiveWindow(view);
    // wParam carries the bare command with a notification of 0; lParam passes through.
    return CommandDispatcher(window, WM_COMMAND, command, lParam);
}

LRESULT CmdHelpContents(HWND window, UINT, WPARAM, LPARAM) {
    OpenHelpTopic(window, 3, 0);
    return 0;
}
LRESULT CmdHelpKeyboard(HWND window, UINT, WPARAM, LPARAM) {
    OpenHelpTopic(window, 1, 20076);
    return 0;
}
// Forward and back answer 0 when there is no view.
LRESULT CmdHelpForward(HWND, UINT, WPARAM, LPARAM) {
    return HelpView() ? NavigateNext(HelpView()) : 0;
}
LRESULT CmdHelpBack(HWND, UINT, WPARAM, LPARAM) {
    return HelpView() ? NavigatePrevious(HelpView()) : 0;
}
LRESULT CmdHelpHome(HWND window, UINT, WPARAM, LPARAM) {
    ShowHelpPage(window, "index.htm");
    return 0;
}
LRESULT CmdHelpKeys(HWND window, UINT, WPARAM, LPARAM) {
    ShowHelpPage(window, "keys.htm");
    return 0;
}
LRESULT CmdHelpIndex(HWND window, UINT, WPARAM, LPARAM) {
    ShowHelpPage(window, "alfaindx.htm");
    return 0;
}
LRESULT CmdHelpPrint(HWND window, UINT, WPARAM, LPARAM) {
    return ActOnHelpView(window, CMD_PRINT);
}
LRESULT CmdHelpCopy(HWND window, UINT, WPARAM, LPARAM) {
    return ActOnHelpView(window, CMD_COPY);
}
LRESULT CmdHelpSearch(HWND window, UINT, WPARAM, LPARAM) {
    // The find dialog then belongs to the help window.
    return ActOnHelpView(window, CMD_FIND, 1);
}
LRESULT CmdHelpExit(HWND, UINT, WPARAM, LPARAM) {
    // Posted rather than sent, so the window closes after this command has returned.
    if (g_helpViewer && g_helpViewer->Window()) PostMessageA(g_helpViewer->Window(), WM_CLOSE, 0, 0);
    return 0;
}

}  // namespace

HelpViewer::HelpViewer(std::string folder) : folder_(std::move(folder)) {}

// Without preferences the window takes 18, 86 and 530 by 388. The view is made at zero size,
// numbered 100 and given kind 5 in the list. When the view fails, this returns false with the
// window still made, and the next ShowPage destroys it before trying again.
bool HelpViewer::Create(HWND origin) {
    window_ = CreateHelpWindow(origin);
    if (!window_) return false;
    view_ = ZN_OpenWin(window_, 0, 0, 0, 0, kHelpViewNumber);
    if (view_ && g_windowList) g_windowList->SetSpecialKind(view_, kHelpViewKind);
    int x = 18, y = 86, width = 530, height = 388;
    if (g_preferences) {
        x = g_preferences->Get(PrefInt::HelpWindowX);
        y = g_preferences->Get(PrefInt::HelpWindowY);
        width = g_preferences->Get(PrefInt::HelpWindowWidth);
        height = g_preferences->Get(PrefInt::HelpWindowHeight);
    }
    // Moving lays the bar and the view out.
    MoveWindow(window_, x, y, width, height, TRUE);
    LayoutHelpWindow(window_);
    return view_ != nullptr;
}

void HelpViewer::ShowPage(HWND origin, const char* page) {
    // A null or empty page does nothing, not even raise the window.
    if (!page || !*page) return;
    if (!view_ && window_) DestroyWindow(window_);
    if (!view_ && !Create(origin)) return;
    // A minimized window is restored; otherwise it is only brought to the top of the z-order.
    if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
    else SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // A folder without the pages gets those the program carries.
    (void)InstallHelpPages(folder_);
    const std::string path = HelpPagePath(folder_, page);
    (void)ZN_Stop(view_);
    ZN_Get(view_, path.c_str());
}

void HelpViewer::OnClose() {
    // A minimized window's rectangle is not saved, so the preferences keep the last normal one.
    if (window_ && !IsIconic(window_) && g_preferences) {
        RECT r{};
        GetWindowRect(window_, &r);
        g_preferences->Set(PrefInt::HelpWindowX, r.left);
        g_preferences->Set(PrefInt::HelpWindowY, r.top);
        g_preferences->Set(PrefInt::HelpWindowWidth, r.right - r.left);
        g_preferences->Set(PrefInt::HelpWindowHeight, r.bottom - r.top);
    }
    window_ = nullptr;
    view_ = nullptr;
}

void HelpViewer::Close() {
    // A viewer whose window is gone or was never made does nothing.
    if (window_ && IsWindow(window_)) SendMessageA(window_, WM_CLOSE, 0, 0);
}

void CreateHelpViewer() {
    const char* folder = g_preferences ? g_preferences->Get(PrefText::HelpDirectory) : nullptr;
    // With nothrow, a failed allocation leaves g_helpViewer null, and every caller then does
    // nothing. A missing directory preference gives an empty folder, which InstallHelpPages
    // refuses.
    g_helpViewer = new (std::nothrow) HelpViewer(folder ? folder : "");
}

void DestroyHelpViewer() {
    // The window is closed while g_helpViewer still points at the viewer, so its destroy handling
    // can still find it.
    if (g_helpViewer) g_helpViewer->Close();
    delete g_helpViewer;
    g_helpViewer = nullptr;
}

void ShowHelpPage(HWND window, const char* page) {
    if (g_helpViewer) g_helpViewer->ShowPage(window, page);
}

ATOM RegisterHelpWindowClass(HINSTANCE instance) {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = HelpWindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, "ZHELP");
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszMenuName = MAKEINTRESOURCEA(MENU_HELP_VIEWER);
    wc.lpszClassName = kHelpClass;
    return RegisterClassA(&wc);
}

void RegisterHelpCommands() {
    // Print, copy and search reach the view through ActOnHelpView; the page commands load fixed
    // files.
    static const CommandBinding bindings[] = {
        {CMD_HELP_CONTENTS, CmdHelpContents}, {CMD_HELP_KEYBOARD, CmdHelpKeyboard},
        {CMD_HELP_FORWARD, CmdHelpForward},   {CMD_HELP_BACK, CmdHelpBack},
        {CMD_HELP_HOME, CmdHelpHome},         {CMD_HELP_KEYS, CmdHelpKeys},
        {CMD_HELP_INDEX, CmdHelpIndex},       {CMD_HELP_PRINT, CmdHelpPrint},
        {CMD_HELP_COPY, CmdHelpCopy},         {CMD_HELP_SEARCH, CmdHelpSearch},
        {CMD_HELP_EXIT, CmdHelpExit},
    };
    RegisterCommands(bindings);
}

bool InstallHelpPages(const std::string& folder) {
    // Returns true only when every page already existed or was written; an empty folder writes
    // nothing and returns false.
    if (folder.empty()) return false;
    // A folder that already exists makes this call fail, which is ignored; a folder that really
    // cannot be made shows up as failed writes.
    CreateDirectoryA(folder.c_str(), nullptr);
    bool all = true;
    for (const PageResource& page : kPageResources) {
        const std::string path = HelpPagePath(folder, page.file);
        // Existing files are never overwritten, so pages already in the folder are kept.
        if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
        HRSRC found = FindResourceA(Instance(), page.resource, MAKEINTRESOURCEA(10) /* RT_RCDATA */);
        HGLOBAL loaded = found ? LoadResource(Instance(), found) : nullptr;
        const void* bytes = loaded ? LockResource(loaded) : nullptr;
        DWORD size = found ? SizeofResource(Instance(), found) : 0;
        // A resource the program does not hold marks the result false, and the rest are still
        // written.
        if (!bytes) {
            all = false;
            continue;
        }
        FILE* file = std::fopen(path.c_str(), "wb");
        bool written = file && std::fwrite(bytes, 1, size, file) == size;
        // A failed close counts as a failed write, since buffered bytes may not have reached the
        // file.
        if (file && std::fclose(file) != 0) written = false;
        if (!written) {
            // A page cut short is worse than none: the next showing tries again.
            std::remove(path.c_str());
            all = false;
        }
    }
    return all;
}
