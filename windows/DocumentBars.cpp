/*
 * Builds the two dialog-based bars of a document window: the bottom bar, with its buttons, the
 * history and zoom combo boxes and the progress fields, and the news bar, with its buttons and
 * sort and filter fields. For each layout pass a bar measures its font and the button preferences
 * into BarMetrics, gets positions from the layout functions, moves every control in one deferred
 * batch, and, when its height changed, resizes itself and asks the host to place its bars again.
 * Clicks, list choices and owner-drawn items all go to the DocumentBarHost. The free functions
 * reach a bar's object from its window handle and do nothing for a handle of another class.
 */
#include "windows/DocumentBars.h"

#include <algorithm>
#include <string>

#include "core/AppGlobals.h"
#include "core/Preferences.h"
#include "resources/BrowsingIds.h"
#include "windows/BarPainting.h"
#include "windows/BarPanel.h"
#include "windows/DocumentBarHost.h"
#include "windows/DocumentBarLayout.h"
#include "windows/ZoomField.h"

// Set true when the zoom combo gets focus and false when the history combo does; Enter in any
// bottom bar reads it to decide between applying a zoom and opening an address.
bool g_zoomFieldHasFocus = false;

namespace {

const char kBottomTemplate[] = "BOTTOMTOOLBARFULL";
const char kNewsTemplate[] = "TOPTOOLBAR4";
constexpr int kLongestAddress = 500;

// The buffer holds longest characters plus the terminator. GetDlgItemTextA returns the count
// copied (0 on failure), so the string is cut to exactly that text.
std::string ControlText(HWND dialog, int id, int longest) {
    std::string text(static_cast<size_t>(longest) + 1, '\0');
    int n = GetDlgItemTextA(dialog, id, &text[0], longest + 1);
    text.resize(static_cast<size_t>(std::max(n, 0)));
    return text;
}

// Measure uses strings of repeated digits to size fields meant for that many digits in the bar's
// font.
int TextWidth(HDC dc, const char* text) {
    SIZE size{};
    GetTextExtentPoint32A(dc, text, lstrlenA(text), &size);
    return size.cx;
}

// The text of an entry of a combo box's list.
std::string EntryText(HWND combo, LRESULT index) {
    // The length excludes the terminator, hence the extra byte; CB_ERR for a bad index gives an
    // empty string.
    LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR || length < 0) return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    length = SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(length == CB_ERR || length < 0 ? 0 : static_cast<size_t>(length));
    return text;
}

// The edit part of a drop-down combo box.
HWND ComboEdit(HWND combo) {
    // A null combo yields null rather than asking for a child.
    return combo ? GetWindow(combo, GW_CHILD) : nullptr;
}

// Base of both bars: a subclass supplies the layout function, whether it uses small buttons, and
// the field whose height sets the control height.
class DocumentBar : public BarPanel {
public:
    DocumentBar(DocumentBarHost& host, int kind) : BarPanel(kind), host_(host) {}

    void Layout() {
        HWND bar = Handle();
        if (!bar) return;
        BarMetrics m = Measure();
        BarLayout layout = Arrange(m);
        if (layout.controls.empty()) return;
        // If DeferWindowPos fails it returns null, and the remaining controls are then skipped and
        // nothing is ended.
        HDWP moves = BeginDeferWindowPos(static_cast<int>(layout.controls.size()));
        for (const auto& c : layout.controls) {
            HWND control = GetDlgItem(bar, c.id);
            if (!control) continue;
            UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (c.shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
            // Hidden controls only get the hide flag; their position and size stay as they were.
            if (!c.shown) flags |= SWP_NOMOVE | SWP_NOSIZE;
            if (moves) moves = DeferWindowPos(moves, control, nullptr, c.x, c.y, c.width, c.height, flags);
        }
        if (moves) EndDeferWindowPos(moves);
        RECT client, outer;
        GetClientRect(bar, &client);
        // The bar is resized only when its client height differs from the layout's, so a pass with
        // an unchanged height ends here. The outer height adds the frame: outer 40 and client 36
        // give a border of 4, so a layout height of 60 makes the bar 64 tall.
        if (client.bottom != layout.height) {
            GetWindowRect(bar, &outer);
            int border = (outer.bottom - outer.top) - client.bottom;
            SetWindowPos(bar, nullptr, 0, 0, outer.right - outer.left, layout.height + border,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            // The host places the bars and the view again because this bar's height changed.
            host_.LayoutBars();
        }
    }

protected:
    virtual BarLayout Arrange(const BarMetrics& m) const = 0;
    virtual bool SmallButtons() const = 0;
    virtual int FieldControl() const = 0;  // a field whose height is the control height

    void OnSize() override { Layout(); }

    DocumentBarHost& host_;

private:
    BarMetrics Measure() const {
        BarMetrics m;
        RECT r;
        GetClientRect(Handle(), &r);
        m.barWidth = r.right;
        bool small = SmallButtons();
        // Without preferences, or with small buttons, buttons are 22 by 20.
        m.buttonWidth = g_preferences && !small ? g_preferences->GetButtonWidth() : 22;
        m.buttonHeight = g_preferences && !small ? g_preferences->GetButtonHeight() : 20;
        m.progressStyle = g_preferences ? g_preferences->Get(PrefInt::ToolbarType) : 0;
        m.smallButtons = small;
        m.arrowWidth = GetSystemMetrics(SM_CXVSCROLL);
        HWND field = GetDlgItem(Handle(), FieldControl());
        RECT fr{};
        if (field) GetWindowRect(field, &fr);
        HDC dc = GetDC(Handle());
        HGDIOBJ old = SelectObject(dc, BarFont());
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        // A field as tall as its text and the edit's frame, or as the
        // closed combo box where there is one.
        m.controlHeight = std::max<int>(tm.tmHeight + 8, std::min<int>(fr.bottom - fr.top, tm.tmHeight + 12));
        m.digits5 = TextWidth(dc, "22222");
        m.digits7 = TextWidth(dc, "2222222");
        m.digits8 = TextWidth(dc, "22222222");
        m.digits10 = TextWidth(dc, "2222222222");
        // The old font is put back before the DC is released.
        SelectObject(dc, old);
        ReleaseDC(Handle(), dc);
        return m;
    }
};

class BottomBar : public DocumentBar {
public:
    explicit BottomBar(DocumentBarHost& host) : DocumentBar(host, PanelBottomBar) {}

    void ShowScale() {
        SetDlgItemTextA(Handle(), IDC_BAR_ZOOM, ZoomFieldText(host_.Scale()).c_str());
    }
    // Invalidated without erasing, so each item is repainted through OnDrawItem with the host's
    // current figures.
    void Refresh() {
        for (int id : kBottomBarPainted) InvalidateRect(GetDlgItem(Handle(), id), nullptr, FALSE);
        InvalidateRect(GetDlgItem(Handle(), IDC_BAR_IMAGE_MODE), nullptr, FALSE);
    }

protected:
    BarLayout Arrange(const BarMetrics& m) const override { return LayoutBottomWindowBar(m); }
    bool SmallButtons() const override {
        return g_preferences && g_preferences->Get(PrefInt::SmallProgressButtons) != 0;
    }
    int FieldControl() const override { return IDC_BAR_ZOOM; }

    INT_PTR OnInitDialog() override {
        HWND bar = Handle();
        // A null insert-after handle without SWP_NOZORDER moves the bar to the top of the z-order,
        // with position and size untouched.
        SetWindowPos(bar, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW | SWP_NOACTIVATE);
        for (int id : {IDC_BAR_ZOOM, IDC_BAR_HISTORY}) {
            HWND combo = GetDlgItem(bar, id);
            SendMessageA(combo, WM_SETFONT, reinterpret_cast<WPARAM>(BarFont()), FALSE);
            SendMessageA(ComboEdit(combo), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(3, 3));
            // The extended UI makes the down arrow open the list.
            SendMessageA(combo, CB_SETEXTENDEDUI, TRUE, 0);
        }
        HWND zoom = GetDlgItem(bar, IDC_BAR_ZOOM);
        SendMessageA(zoom, CB_RESETCONTENT, 0, 0);
        // The zoom list is filled in the order of kZoomListEntries, so ApplyChosenZoom can map a
        // list index straight back to an entry.
        for (const char* entry : kZoomListEntries)
            SendMessageA(zoom, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
        // Returning TRUE lets the dialog set its default focus.
        ShowScale();
        return TRUE;
    }

    INT_PTR OnDrawItem(const DRAWITEMSTRUCT* item) override {
        if (!item) return FALSE;
        if (item->CtlID == IDC_BAR_IMAGE_MODE) {
            DrawImageModeButton(item, host_.ImagesOff(), host_.ImagesRestricted(), SmallButtons());
            return TRUE;
        }
        // The other painted items are drawn from the host's state; any control not named here goes
        // to the 3D button drawing.
        if (IsBottomBarPainted(static_cast<int>(item->CtlID))) {
            BarItemContext context;
            context.smallButtons = SmallButtons();
            context.host = &host_;
            DrawBarItem(item, context);
            return TRUE;
        }
        return HandleDraw3dButton(item);
    }

    INT_PTR OnCommand(UINT, WPARAM wParam, LPARAM) override {
        int id = LOWORD(wParam);
        int code = HIWORD(wParam);
        switch (id) {
            case IDOK:
                // IDOK and IDCANCEL are acted on only with notification 0, as sent for Enter and
                // Escape.
                if (code != 0) return FALSE;
                if (g_zoomFieldHasFocus) {
                    ApplyTypedZoom();
                } else {
                    AddressEnter();
                }
                return TRUE;
            case IDCANCEL:
                if (code != 0) return FALSE;
                SendDlgItemMessageA(Handle(), IDC_BAR_HISTORY, CB_SHOWDROPDOWN, FALSE, 0);
                return TRUE;
            case IDC_BAR_HISTORY:
                if (code == CBN_SETFOCUS) g_zoomFieldHasFocus = false;
                if (code == CBN_SELENDOK) AddressSelect();
                return TRUE;
            case IDC_BAR_ZOOM:
                if (code == CBN_SETFOCUS) g_zoomFieldHasFocus = true;
                if (code == CBN_SELENDOK) ApplyChosenZoom();
                return TRUE;
            case IDC_BAR_STOP:
                // Buttons act only on a click (code 0), and the return tells whether the command
                // was handled.
                if (code == 0) host_.StopLoading();
                return code == 0;
            case IDC_BAR_IMAGES:
                if (code == 0) host_.CycleImageMode();
                return code == 0;
            case IDC_BAR_DOCUMENT_MODE:
                if (code == 0) host_.ToggleDocumentMode();
                return code == 0;
            default:
                return FALSE;
        }
    }

private:
    static constexpr int kBottomBarPainted[] = {
        IDC_BAR_STOP,  IDC_BAR_IMAGES,        IDC_BAR_PROGRESS_TEXT, IDC_BAR_PERCENT, IDC_BAR_FIGURES,
        IDC_BAR_BYTES, IDC_BAR_DOCUMENT_MODE, IDC_BAR_SECURITY,      IDC_BAR_SPEED,   IDC_BAR_TIME};
    static bool IsBottomBarPainted(int id) {
        return std::find(std::begin(kBottomBarPainted), std::end(kBottomBarPainted), id) !=
               std::end(kBottomBarPainted);
    }

    // Enter in the zoom field: the typed scale, bounded and rounded, is
    // written back and applied; text that is no number shows the scale
    // again.
    void ApplyTypedZoom() {
        // At most 15 characters are read; a negative result means the text was no number.
        int scale = ScaleFromTypedZoom(ControlText(Handle(), IDC_BAR_ZOOM, 15));
        HWND zoom = GetDlgItem(Handle(), IDC_BAR_ZOOM);
        SendMessageA(zoom, CB_SHOWDROPDOWN, FALSE, 0);
        if (scale < 0) {
            ShowScale();
            return;
        }
        SetWindowTextA(zoom, ZoomFieldText(scale).c_str());
        host_.SetScale(scale);
    }

    void ApplyChosenZoom() {
        HWND zoom = GetDlgItem(Handle(), IDC_BAR_ZOOM);
        LRESULT chosen = SendMessageA(zoom, CB_GETCURSEL, 0, 0);
        // An index outside the entry table, including CB_ERR when nothing is selected, is ignored;
        // only a positive scale is applied.
        if (chosen < 0 || chosen >= static_cast<LRESULT>(std::size(kZoomListEntries))) return;
        int scale = ScaleFromZoomEntry(kZoomListEntries[chosen]);
        if (scale > 0) host_.SetScale(scale);
    }

    void AddressEnter() {
        HWND history = GetDlgItem(Handle(), IDC_BAR_HISTORY);
        std::string text = ControlText(Handle(), IDC_BAR_HISTORY, kLongestAddress);
        // An empty address field does nothing.
        if (text.empty()) return;
        LRESULT chosen = SendMessageA(history, CB_GETCURSEL, 0, 0);
        // The list keeps the entry of the page shown (and the system's combo
        // selects an entry the typed text begins) while the edit holds a new
        // address: an entry counts as chosen only while the edit shows it.
        if (chosen >= 0 && EntryText(history, chosen) == text) {
            SendMessageA(history, CB_SHOWDROPDOWN, FALSE, 0);
            // Focus moves to the bar's parent window before the chosen entry is shown.
            SetFocus(GetParent(Handle()));
            ShowChosenEntry(chosen);
            return;
        }
        host_.OpenTypedAddress(text);
    }

    // The list closed on a choice: a click on an entry, or Enter while it
    // was dropped down (the combo takes that Enter for itself), which means
    // the address typed in the field when the field no longer shows the
    // entry.
    void AddressSelect() { AddressEnter(); }

    // The list shows the newest entry first.
    void ShowChosenEntry(LRESULT chosen) {
        LRESULT count = SendDlgItemMessageA(Handle(), IDC_BAR_HISTORY, CB_GETCOUNT, 0, 0);
        // The host counts 1 as the oldest: with 5 entries, index 0 (the newest) gives 5 and index
        // 4 gives 1. The count test skips an index past the list's end.
        if (count > chosen) host_.ShowHistoryEntry(static_cast<int>(count - chosen));
    }
};

// Definition of the static array outside the class, needed before C++17 because std::begin and
// std::end take it by reference.
constexpr int BottomBar::kBottomBarPainted[];

class NewsBar : public DocumentBar {
public:
    explicit NewsBar(DocumentBarHost& host) : DocumentBar(host, PanelTopBar) {}

protected:
    // Which buttons and fields show depends on the host's current bar mode.
    BarLayout Arrange(const BarMetrics& m) const override { return LayoutTopWindowBar(host_.BarMode(), m); }
    bool SmallButtons() const override {
        return g_preferences && g_preferences->Get(PrefInt::SmallNewsButtons) != 0;
    }
    int FieldControl() const override { return IDC_NEWS_FILTER; }

    INT_PTR OnInitDialog() override {
        for (int id : {IDC_NEWS_SORT, IDC_NEWS_FILTER})
            SendDlgItemMessageA(Handle(), id, WM_SETFONT, reinterpret_cast<WPARAM>(BarFont()), FALSE);
        return TRUE;
    }

    INT_PTR OnDrawItem(const DRAWITEMSTRUCT* item) override {
        if (item && item->CtlType == ODT_BUTTON) {
            BarItemContext context;
            context.smallButtons = SmallButtons();
            context.host = &host_;
            // A button that DrawBarItem does not draw falls back to the 3D button drawing.
            if (DrawBarItem(item, context)) return TRUE;
        }
        return HandleDraw3dButton(item);
    }

    INT_PTR OnCommand(UINT, WPARAM wParam, LPARAM lParam) override {
        int id = LOWORD(wParam);
        int code = HIWORD(wParam);
        // A click counts only with code 0 and a control handle in lParam, which menu and
        // accelerator commands lack; the sort list and filter field are left out because code 0
        // means something else for them.
        bool fromButton = code == 0 && lParam != 0 && id != IDC_NEWS_SORT && id != IDC_NEWS_FILTER;
        if (fromButton || (id == IDC_NEWS_SORT && code == CBN_SELENDOK) ||
            (id == IDC_NEWS_FILTER && code == EN_UPDATE)) {
            host_.NewsBarCommand(id, code);
            return TRUE;
        }
        return FALSE;
    }
};

// Null when the handle has no object or is not a document bar.
DocumentBar* BarOf(HWND bar) {
    return dynamic_cast<DocumentBar*>(DialogBase::FromHandle(bar));
}

}  // namespace

HWND CreateBottomToolbar(HWND frame, DocumentBarHost& host) {
    return MakeBarPanel<BottomBar>(kBottomTemplate, frame, host);
}

HWND CreateNewsToolbar(HWND frame, DocumentBarHost& host) {
    HWND bar = MakeBarPanel<NewsBar>(kNewsTemplate, frame, host);
    if (bar) {
        // The news bar is laid out at once, so its height follows the host's mode before it is
        // first shown.
        LayoutDocumentBar(bar);
        SetWindowPos(bar, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return bar;
}

void LayoutDocumentBar(HWND bar) {
    if (DocumentBar* object = BarOf(bar)) object->Layout();
}

void RefreshBottomToolbar(HWND bar) {
    // Handles that are not a bottom bar are ignored; the same holds for ShowScaleInBottomToolbar.
    if (auto* object = dynamic_cast<BottomBar*>(DialogBase::FromHandle(bar))) object->Refresh();
}

void ShowScaleInBottomToolbar(HWND bar) {
    if (auto* object = dynamic_cast<BottomBar*>(DialogBase::FromHandle(bar))) object->ShowScale();
}
