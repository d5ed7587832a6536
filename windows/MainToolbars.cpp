/*
 * Builds and lays out the frame's two panels: a top bar holding buttons plus an optional status
 * and clock field, and a separate bottom status bar. The create functions replace any existing
 * panel through MakeBar and store its handle in g_topBar or g_statusBar, which MainBar::OnGone
 * clears when that panel is destroyed. LayoutMainToolbars walks the button groups by toolbar type
 * and per-button flags, wraps rows, places the status and clock fields and then resizes the bar,
 * whose WM_SIZE reaches TopToolbar::OnSize and asks the frame to lay out again. The menu commands
 * change a setting for the run, rebuild both bars and move the check marks, while
 * SyncMainToolbarButtons greys buttons after the menu.
 */
#include "windows/MainToolbars.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/AppGlobals.h"
#include "core/BarDrawing.h"
#include "core/CommandDispatcher.h"
#include "core/CommandLine.h"
#include "core/DialogRuntime.h"
#include "core/MessageBoxes.h"
#include "core/Preferences.h"
#include "core/StartupSettings.h"
#include "core/TextRoutines.h"
#include "core/WindowBase.h"
#include "documents/Document.h"
#include "documents/DocumentList.h"
#include "resources/BrowsingIds.h"
#include "resources/CoreIds.h"
#include "resources/ToolbarIds.h"
#include "windows/BarPainting.h"
#include "windows/BarPanel.h"
#include "windows/LinkHint.h"
#include "windows/WindowCommands.h"
#include "windows/WindowList.h"

namespace {

const char kTopTemplate[] = "TOPTOOLBAR";
const char kStatusTemplate[] = "BOTTOMTOOLBAR2";
HWND g_topBar = nullptr;
HWND g_statusBar = nullptr;
// Last clock text painted; TickMainToolbars invalidates the clock fields only when ClockText
// differs from it.
std::string g_lastClock;

// A missing preferences object counts as every flag set, so before preferences exist all buttons
// and the clock are shown.
bool Flag(PrefInt setting) {
    return !g_preferences || g_preferences->Get(setting) != 0;
}

bool ClockShown() {
    return Flag(PrefInt::ShowClock);
}

// Measures text in the UI font the bars use, restoring the DC's previous font before releasing it;
// the status and clock fields are sized from a sample time text.
SIZE TextSize(HWND window, const char* text) {
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, UiFont());
    SIZE size{};
    GetTextExtentPoint32A(dc, text, lstrlenA(text), &size);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return size;
}

// The buttons of the bar in their groups; 0 is a gap.
struct BarSlot {
    int id;
    // For a gap entry the flag is never read; only whether its group is shown matters.
    PrefInt flag;
};
constexpr BarSlot kFullGroup[] = {
    {IDC_TOP_NEW, PrefInt::ShowNewButton},       {IDC_TOP_OPEN, PrefInt::ShowOpenButton},
    {IDC_TOP_SAVE, PrefInt::ShowSaveButton},     {0, PrefInt::ShowNewButton},
    {IDC_TOP_PRINT, PrefInt::ShowPrintButton},   {IDC_TOP_COPY, PrefInt::ShowCopyButton},
    {IDC_TOP_SEARCH, PrefInt::ShowSearchButton}, {0, PrefInt::ShowNewButton}};
constexpr BarSlot kBrowseGroup[] = {
    {IDC_TOP_PREVIOUS, PrefInt::ShowPrevButton},  {IDC_TOP_RELOAD, PrefInt::ShowReloadButton},
    {IDC_TOP_NEXT, PrefInt::ShowNextButton},      {0, PrefInt::ShowNewButton},
    {IDC_TOP_HOME, PrefInt::ShowHomeButton},      {IDC_TOP_OPEN_URL, PrefInt::ShowOpenUrlButton},
    {IDC_TOP_HOTLIST, PrefInt::ShowHotListButton}};
constexpr BarSlot kWindowGroup[] = {{IDC_TOP_TILE, PrefInt::ShowTileButton},
                                    {IDC_TOP_CASCADE, PrefInt::ShowCascadeButton}};
// Menu labels longer than this are cut to this many characters and get "..." appended.
constexpr size_t kLongestMenuLabel = 60;
// Buttons the bar holds but never shows here.
constexpr int kNeverShown[] = {IDC_TOP_SCHOOL, IDC_TOP_MIME, IDC_TOP_SPARE};

// The command each button stands for.
int CommandOfButton(int id) {
    // Save sends Save As, and the home-like buttons share CMD_HOME; New and Hotlist send their own
    // ID when the dispatcher handles it, otherwise a fallback command. SyncMainToolbarButtons uses
    // the same mapping, so a button greys with the menu item of the command it would send.
    switch (id) {
        case IDC_TOP_SAVE:
            return CMD_SAVE_AS;
        case IDC_TOP_SEARCH:
            return CMD_FIND;
        case IDC_TOP_RELOAD:
            return CMD_RELOAD;
        case IDC_TOP_HOME:
        case IDC_TOP_SCHOOL:
        case IDC_TOP_MIME:
            return CMD_HOME;
        case IDC_TOP_NEW:
            return IsDispatchedCommand(id) ? id : CMD_NEW_DOCUMENT_WINDOW;
        case IDC_TOP_HOTLIST:
            return IsDispatchedCommand(id) ? id : CMD_HOTLIST;
        default:
            return id;
    }
}

// Fills only the invalid rectangle with the UI background brush; since WM_ERASEBKGND is swallowed
// below, the background is painted once here rather than erased first.
void PaintBarBackground(HWND bar) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(bar, &ps);
    FillRect(dc, &ps.rcPaint, UiBackgroundBrush());
    EndPaint(bar, &ps);
}

// Posts rather than sends a WM_SIZE with the frame's current client size, so the frame rearranges
// its children after the current sizing message is handled. Without a frame or client rectangle
// nothing is posted.
void TellFrameToLayOut(HWND bar) {
    HWND frame = GetParent(bar);
    RECT r;
    if (!frame || !GetClientRect(frame, &r)) return;
    PostMessageA(frame, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
}

// What the two bars share beside the bar panel's own: painting, the hover
// hints, and the global that names the bar while it is there.
class MainBar : public BarPanel {
public:
    MainBar(int kind, HWND* global) : BarPanel(kind), global_(global) {}

protected:
    INT_PTR OnDrawItem(const DRAWITEMSTRUCT* item) override {
        return DrawBarItem(item, BarItemContext()) ? TRUE : FALSE;
    }
    // WM_SETCURSOR passes the control under the cursor to the hover hint and returns FALSE so the
    // default cursor handling still runs.
    INT_PTR OnOtherMessage(UINT message, WPARAM wParam, LPARAM) override {
        switch (message) {
            case WM_PAINT:
                PaintBarBackground(Handle());
                return TRUE;
            case WM_ERASEBKGND:
                return TRUE;
            case WM_SETCURSOR:
                HandleToolbarHover(Handle(), reinterpret_cast<HWND>(wParam));
                return FALSE;
            default:
                return FALSE;
        }
    }
    // Clears the global only while it still names this bar, so destroying an older bar cannot null
    // the handle of a newer one.
    void OnGone() override {
        if (*global_ == Handle()) *global_ = nullptr;
    }

private:
    HWND* global_;
};

// The pages before (or after) the active window's current one, nearest
// first, in a menu under the button; the one chosen is shown.
void ShowHistoryMenu(HWND button, bool forward) {
    // Index counts list entries from 1 against GetCurrentIndex, and each item's ID is that index,
    // so the choice goes straight to GoToHistoryIndex. Example: current 3 of 5 lists 2 then 1
    // going back, 4 then 5 going forward.
    HWND view = g_windowList ? g_windowList->GetActiveWindow() : nullptr;
    DocumentList* list = view ? g_windowList->GetDocumentList(view) : nullptr;
    if (!list || !button) return;
    const int current = list->GetCurrentIndex();
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    std::vector<std::string> labels;
    int index = 1, items = 0;
    for (ListNode* n = list->FirstEntry(); n; n = n->Next(), ++index) {
        if (forward ? index <= current : index >= current) continue;
        Document* d = static_cast<HistoryEntry*>(n)->document;
        const char* title = d ? d->GetTitle() : nullptr;
        const char* address = d ? d->GetUrl().GetName() : nullptr;
        // A title keeps the blanks its text had around it.
        std::string label = title && *title ? title : address ? address : "";
        // TrimInPlace works on the buffer; resizing to strlen drops whatever follows the
        // terminator it leaves.
        TrimInPlace(label.data());
        label.resize(std::strlen(label.c_str()));
        if (label.empty() && address) label = address;
        // An entry with neither title nor address gives no item, but index still advances so later
        // IDs stay right.
        if (label.empty()) continue;
        // After cutting, each '&' is doubled and the search resumes two places on: "A&B" becomes
        // "A&&B".
        if (label.size() > kLongestMenuLabel) label = label.substr(0, kLongestMenuLabel) + "...";
        // '&' would mark a key in the menu.
        for (size_t at = label.find('&'); at != std::string::npos; at = label.find('&', at + 2))
            label.insert(at, 1, '&');
        const UINT flags = MF_STRING;
        if (forward) {
            AppendMenuA(menu, flags, static_cast<UINT_PTR>(index), label.c_str());
        } else {
            // Nearest first: each earlier page goes to the top.
            InsertMenuA(menu, 0, MF_BYPOSITION | flags, static_cast<UINT_PTR>(index), label.c_str());
        }
        ++items;
    }
    RECT r;
    GetWindowRect(button, &r);
    // TPM_RETURNCMD makes the call return the chosen ID, or 0 when the menu is dismissed; with no
    // items no menu appears and chosen stays 0.
    const int chosen = items ? TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_LEFTBUTTON, r.left, r.bottom,
                                                GetParent(button), nullptr)
                             : 0;
    DestroyMenu(menu);
    // The popup ran its own message loop, in which the window may have closed, so it is checked
    // again before navigating.
    if (chosen > 0 && g_windowList->IsDocumentWindow(view))
        (void)g_windowList->GoToHistoryIndex(view, chosen);
}

class TopToolbar : public MainBar {
public:
    TopToolbar() : MainBar(PanelTopBar, &g_topBar) {}

protected:
    INT_PTR OnInitDialog() override { return TRUE; }
    void OnSize() override {
        RECT r;
        GetWindowRect(Handle(), &r);
        const SIZE now{r.right - r.left, r.bottom - r.top};
        // Laying out resizes the bar, which comes back here; comparing with the last laid-out size
        // ends that loop once the height settles. laidOut_ starts at -1 by -1, so the first size
        // always lays out.
        if (now.cx == laidOut_.cx && now.cy == laidOut_.cy) return;
        laidOut_ = now;
        LayoutMainToolbars(Handle());
        // The MDI client goes below the bar as it is now.
        TellFrameToLayOut(Handle());
    }

private:
    SIZE laidOut_{-1, -1};
    // Status and clock fields are left alone. A double click on Previous or Next opens the history
    // menu instead of navigating; plain clicks of the three buttons named below run their actions
    // here, and every other click goes to the frame as the command CommandOfButton names.
    INT_PTR OnCommand(UINT, WPARAM wParam, LPARAM) override {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (id == IDC_STATUS_FIELD || id == IDC_CLOCK_FIELD) return FALSE;
        if (code == BN_DOUBLECLICKED && (id == IDC_TOP_PREVIOUS || id == IDC_TOP_NEXT)) {
            ShowHistoryMenu(GetDlgItem(Handle(), id), id == IDC_TOP_NEXT);
            return TRUE;
        }
        if (code != BN_CLICKED) return FALSE;
        switch (id) {
            case IDC_TOP_SCHOOL:
                OpenHomeInReusableWindow();
                return TRUE;
            case IDC_TOP_MIME:
                (void)CmdHomeButton();
                return TRUE;
            case IDC_TOP_SPARE:
                OpenSpecialUrl();
                return TRUE;
            default:
                break;
        }
        HWND frame = GetParent(Handle());
        CommandDispatcher(frame, WM_COMMAND, MAKEWPARAM(CommandOfButton(id), 0), 0);
        return TRUE;
    }
};

class StatusBar : public MainBar {
public:
    StatusBar() : MainBar(PanelBottomBar, &g_statusBar) {}

protected:
    // Field height is the text height plus 6, the bar 6 taller than that and one pixel wider than
    // the frame's client area.
    INT_PTR OnInitDialog() override {
        HWND bar = Handle();
        const SIZE clock = TextSize(bar, "22:22:22");
        const SIZE digits = TextSize(bar, "2222");
        const int height = clock.cy + 6;
        SetWindowPos(GetDlgItem(bar, IDC_STATUS_FIELD), nullptr, 3, 2, digits.cx + 6, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(GetDlgItem(bar, IDC_CLOCK_FIELD), nullptr, 0, 2, clock.cx + 6, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        RECT parent{};
        GetClientRect(GetParent(bar), &parent);
        SetWindowPos(bar, nullptr, 0, 0, parent.right + 1, height + 6,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RegisterStatusWindow(GetDlgItem(bar, IDC_STATUS_FIELD));
        return TRUE;
    }
    // The status field takes the width left after the clock and 12 pixels of margins, with the
    // clock 9 pixels after it. Example: client 600 and clock 60 wide give a status field 528 wide
    // from x 3 and the clock at 540, ending at 600. That room stays reserved when the clock is
    // hidden.
    void OnSize() override {
        HWND bar = Handle();
        RECT r, clock;
        GetClientRect(bar, &r);
        HWND clockField = GetDlgItem(bar, IDC_CLOCK_FIELD);
        HWND status = GetDlgItem(bar, IDC_STATUS_FIELD);
        GetWindowRect(clockField, &clock);
        const int clockWidth = clock.right - clock.left, height = clock.bottom - clock.top;
        const int width = std::max(0, static_cast<int>(r.right) - clockWidth - 12);
        SetWindowPos(status, nullptr, 3, 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        if (ClockShown()) {
            SetWindowPos(clockField, nullptr, 3 + width + 9, 2, clockWidth, height,
                         SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        } else {
            ShowWindow(clockField, SW_HIDE);
        }
    }
};

// An existing bar of the kind is replaced.
template <typename Bar>
HWND MakeBar(const char* templateName, HWND frame, HWND* global) {
    // Destroying the old bar first lets its OnGone clear the global before the new handle is
    // stored.
    if (*global && IsWindow(*global)) DestroyWindow(*global);
    *global = MakeBarPanel<Bar>(templateName, frame);
    return *global;
}

}  // namespace

HWND CreateTopToolbar(HWND frame) {
    // With buttons off and no status line there is no top bar at all.
    if (ToolbarType() == 0 && StatusLineMode() == 0) {
        if (g_topBar && IsWindow(g_topBar)) DestroyWindow(g_topBar);
        g_topBar = nullptr;
        return nullptr;
    }
    HWND bar = MakeBar<TopToolbar>(kTopTemplate, frame, &g_topBar);
    if (bar) LayoutMainToolbars(bar);
    SyncMainToolbarButtons();
    CheckBarMenuItems(GetMenu(frame));
    return g_topBar;
}

HWND CreateMainStatusBar(HWND frame) {
    // Only placement 2 has a bottom bar; any other mode removes it.
    if (StatusLineMode() != 2) {
        if (g_statusBar && IsWindow(g_statusBar)) DestroyWindow(g_statusBar);
        g_statusBar = nullptr;
        return nullptr;
    }
    return MakeBar<StatusBar>(kStatusTemplate, frame, &g_statusBar);
}

HWND MainTopToolbar() {
    return g_topBar;
}

HWND MainStatusBar() {
    return g_statusBar;
}

void LayoutMainToolbars(HWND bar) {
    if (!bar || !IsWindow(bar)) return;
    const int type = ToolbarType();
    const int status = StatusLineMode();
    if (type == 0 && status == 0) {
        // Nothing to show: the bar takes no room.
        ShowWindow(bar, SW_HIDE);
        RECT outer;
        GetWindowRect(bar, &outer);
        if (outer.bottom != outer.top)
            SetWindowPos(bar, nullptr, 0, 0, outer.right - outer.left, 0,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    // Button size falls back to 26 by 22 without preferences.
    const int buttonWidth = g_preferences ? g_preferences->GetButtonWidth() : 26;
    const int buttonHeight = g_preferences ? g_preferences->GetButtonHeight() : 22;
    const SIZE clockText = TextSize(bar, "22:22:22");
    const int fieldHeight = clockText.cy + 6;
    RECT client;
    GetClientRect(bar, &client);
    const int barWidth = std::max(static_cast<int>(client.right), 0);
    // Rows wrap at no less than 300 pixels, even on a narrower bar.
    const int usable = std::max(barWidth - 3, 300);
    int x = 2, y = 2;
    bool rowHasButtons = false, anyButton = false;
    // A hidden control is only hidden; a shown one goes to PlaceToolbarControl with x by pointer.
    // A true return is taken as a row break: y moves down a button height and the new row starts
    // empty.
    auto place = [&](int id, bool show) {
        HWND control = GetDlgItem(bar, id);
        if (!show) {
            if (control) ShowWindow(control, SW_HIDE);
            return;
        }
        rowHasButtons = anyButton = true;
        if (PlaceToolbarControl(control, &x, y, buttonWidth, buttonHeight, usable, true, true)) {
            y += buttonHeight;
            rowHasButtons = false;
        }
    };
    // Gaps are 4 pixels and never start a row.
    auto gap = [&] {
        if (x != 2) x += 4;
    };
    auto group = [&](const BarSlot* slots, size_t count, bool shown) {
        for (size_t i = 0; i < count; ++i) {
            if (slots[i].id == 0) {
                if (shown) gap();
            } else {
                place(slots[i].id, shown && Flag(slots[i].flag));
            }
        }
    };
    // Type 2 walks all three groups shown, type 1 only the browsing group, type 0 none; groups of
    // a hidden type are still walked so their buttons get hidden.
    group(kFullGroup, std::size(kFullGroup), type == 2);
    group(kBrowseGroup, std::size(kBrowseGroup), type == 1 || type == 2);
    if (type == 2) gap();
    group(kWindowGroup, std::size(kWindowGroup), type == 2);
    if (type != 0) gap();
    for (int id : kNeverShown) place(id, false);
    // Without buttons the content ends at 2. If x is back at 2 the last placement broke the row
    // and y is already below it; otherwise the current row's height is added.
    int bottom = anyButton ? (x == 2 ? y : y + buttonHeight) : 2;
    HWND statusField = GetDlgItem(bar, IDC_STATUS_FIELD);
    HWND clockField = GetDlgItem(bar, IDC_CLOCK_FIELD);
    // Status line on this bar: the field joins the last button row when it has buttons and at
    // least 200 pixels remain, else takes a row of its own. Example: bar 800, clock 60 wide (62
    // with its gap), x 500 gives 800-500-4-62 = 234 and stays; x 600 gives 134, so it moves to a
    // new row 734 wide.
    if (status == 1) {
        const bool clock = ClockShown();
        const int clockWidth = clockText.cx + 6;
        const int clockRoom = clock ? clockWidth + 2 : 0;
        int width = barWidth - x - 4 - clockRoom;
        // On a shared row the field is centred vertically against the button height.
        int fieldY = y + (buttonHeight - fieldHeight) / 2;
        if (!rowHasButtons || x == 2) {
            // A row of its own: the buttons (if any) ended a row.
            fieldY = anyButton ? bottom + 2 : 2;
            x = 2;
            width = std::max(barWidth - 4 - clockRoom, 0);
            bottom = fieldY + fieldHeight;
        } else if (width < 200) {
            x = 2;
            fieldY = bottom + 2;
            width = std::max(barWidth - 4 - clockRoom, 0);
            bottom = fieldY + fieldHeight;
        }
        SetWindowPos(statusField, nullptr, x, fieldY, std::max(width, 0), fieldHeight,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        if (clock)
            SetWindowPos(clockField, nullptr, x + std::max(width, 0) + 2, fieldY, clockWidth, fieldHeight,
                         SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        else
            ShowWindow(clockField, SW_HIDE);
        RegisterStatusWindow(statusField);
    } else {
        ShowWindow(statusField, SW_HIDE);
        ShowWindow(clockField, SW_HIDE);
    }
    // A 2-pixel margin goes under the content; the bar is resized only when its height differs, so
    // repeated layouts cause no further WM_SIZE.
    const int height = bottom + 2;
    RECT outer;
    GetWindowRect(bar, &outer);
    if (outer.bottom - outer.top != height)
        SetWindowPos(bar, nullptr, 0, 0, outer.right - outer.left, height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void RebuildMainToolbars(HWND frame) {
    if (!frame) return;
    CreateTopToolbar(frame);
    CreateMainStatusBar(frame);
    SyncMainToolbarButtons();
    RECT r;
    GetClientRect(frame, &r);
    // Sent, not posted, so the frame has laid out its children by the time this returns.
    SendMessageA(frame, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
}

// Walks the top bar's child controls against the frame menu: a button is enabled unless the item
// of its mapped command is greyed or disabled, and EnableWindow runs only on a change.
void SyncMainToolbarButtons() {
    HWND frame = g_topBar ? GetParent(g_topBar) : nullptr;
    HMENU menu = frame ? GetMenu(frame) : nullptr;
    if (!menu) return;
    for (HWND c = GetWindow(g_topBar, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(c);
        if (id == IDC_STATUS_FIELD || id == IDC_CLOCK_FIELD) continue;
        // GetMenuState returns -1 when the menu has no such item.
        const UINT state = GetMenuState(menu, static_cast<UINT>(CommandOfButton(id)), MF_BYCOMMAND);
        // A command the menu does not hold stays usable.
        const bool usable = state == static_cast<UINT>(-1) || !(state & (MF_GRAYED | MF_DISABLED));
        if ((IsWindowEnabled(c) != FALSE) != usable) EnableWindow(c, usable ? TRUE : FALSE);
    }
}

// Each group gets exactly one checked item from the current settings; any status mode other than 0
// and 1 checks the bottom item.
void CheckBarMenuItems(HMENU menu) {
    if (!menu) return;
    const int type = ToolbarType(), status = StatusLineMode();
    const int styleChosen = type == 0   ? CMD_BUTTON_BAR_OFF
                            : type == 1 ? CMD_BUTTON_BAR_SIMPLE
                                        : CMD_BUTTON_BAR_FULL;
    for (int id : {CMD_BUTTON_BAR_OFF, CMD_BUTTON_BAR_SIMPLE, CMD_BUTTON_BAR_FULL})
        CheckMenuItem(menu, static_cast<UINT>(id),
                      MF_BYCOMMAND | (id == styleChosen ? MF_CHECKED : MF_UNCHECKED));
    const int statusChosen = status == 1 ? CMD_STATUS_TOP : status ? CMD_STATUS_BOTTOM : CMD_STATUS_OFF;
    for (int id : {CMD_STATUS_TOP, CMD_STATUS_OFF, CMD_STATUS_BOTTOM})
        CheckMenuItem(menu, static_cast<UINT>(id),
                      MF_BYCOMMAND | (id == statusChosen ? MF_CHECKED : MF_UNCHECKED));
}

namespace {

// Does nothing before preferences and the frame exist; the value holds for this run only.
void ApplyBarSetting(PrefInt setting, int value) {
    if (!g_preferences || !g_frameWindow) return;
    g_preferences->SetForThisRun(setting, value);
    RebuildMainToolbars(g_frameWindow);
    // The document windows' bars draw their progress by the bar style.
    if (g_windowList) g_windowList->RefreshAllToolbars();
    CheckBarMenuItems(GetMenu(g_frameWindow));
    DrawMenuBar(g_frameWindow);
}

// One handler per value, so each menu command binds to a fixed style or placement.
template <int kType>
LRESULT CmdButtonBarStyle(HWND, UINT, WPARAM, LPARAM) {
    SetButtonBarStyle(kType);
    return 0;
}

template <int kMode>
LRESULT CmdStatusLine(HWND, UINT, WPARAM, LPARAM) {
    SetStatusLinePlacement(kMode);
    return 0;
}

// The active window's own button bar, on when it is off and off when on.
LRESULT CmdToggleLocalButtonBar(HWND, UINT, WPARAM, LPARAM) {
    HWND view = g_windowList ? g_windowList->GetActiveWindow() : nullptr;
    DocumentWindow* w = view ? g_windowList->FindWindowById(view) : nullptr;
    if (w) w->SetShowWindowToolbars(!w->ShowWindowToolbars());
    return 0;
}

}  // namespace

void SetButtonBarStyle(int type) {
    if (KioskNoChangeButtons) return;
    ApplyBarSetting(PrefInt::ToolbarType, type);
}

void SetStatusLinePlacement(int mode) {
    ApplyBarSetting(PrefInt::StatusLine, mode);
}

void RegisterMainToolbarCommands() {
    static const CommandBinding bindings[] = {
        {CMD_BUTTON_BAR_OFF, CmdButtonBarStyle<0>},
        {CMD_BUTTON_BAR_SIMPLE, CmdButtonBarStyle<1>},
        {CMD_BUTTON_BAR_FULL, CmdButtonBarStyle<2>},
        {CMD_STATUS_TOP, CmdStatusLine<1>},
        {CMD_STATUS_OFF, CmdStatusLine<0>},
        {CMD_STATUS_BOTTOM, CmdStatusLine<2>},
        {CMD_LOCAL_BUTTON_BAR, CmdToggleLocalButtonBar},
    };
    RegisterCommands(bindings);
}

void RepaintStatusLine() {
    const int status = StatusLineMode();
    // The status field sits on the top bar in mode 1 and the bottom bar in mode 2; mode 0 has
    // none. Invalidating without erasing leaves the redraw to the field's own painting.
    HWND bar = status == 1 ? g_topBar : status == 2 ? g_statusBar : nullptr;
    if (bar && IsWindow(bar)) InvalidateRect(GetDlgItem(bar, IDC_STATUS_FIELD), nullptr, FALSE);
}

void TickMainToolbars() {
    if (!ClockShown()) return;
    const std::string now = ClockText();
    // The fields are repainted once per change of text, not on every tick.
    if (now == g_lastClock) return;
    g_lastClock = now;
    for (HWND bar : {g_topBar, g_statusBar}) {
        if (bar && IsWindow(bar)) InvalidateRect(GetDlgItem(bar, IDC_CLOCK_FIELD), nullptr, FALSE);
    }
}
