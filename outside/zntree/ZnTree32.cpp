// ZnTree32.DLL over the common controls: a "ZireroTreeControl" window holds
// a header (when it has columns) and a tree view below it. The tree view
// shows the first cell of each row; the other cells are painted after each
// row, at the header's column edges. Selection of several rows is kept
// here, since the tree view has only its caret.
#include "outside/zntree/ZnTree32.h"

#include <commctrl.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The module handle, recorded on process attach. Registration and both child windows created in
// OnCreate use it as their instance.
HINSTANCE g_module = nullptr;
// Counts register calls not yet matched by an unregister call. The class is registered on the
// first call and unregistered only when the count falls back to zero.
int g_registrations = 0;

// One row as kept beside the tree view. The handle is its tree-view item, and parent is the index
// of its parent row in Tree::rows (-1 at the top). The cells are its TAB-split text, of which the
// tree view shows only cells[0]. The selected mark is one the tree view itself knows nothing
// about.
struct Row {
    HTREEITEM handle = nullptr;
    int parent = -1;
    int level = 0;
    LPARAM data = 0;
    std::vector<std::string> cells;
    bool selected = false;
    uint32_t picture = 0;
    uint16_t flags = 0;
};

// Per-window state. OnCreate allocates it and stores it in the window's extra bytes, and
// WM_NCDESTROY frees it. A row's index is its position in rows and is also each tree-view item's
// lParam, so RowOf can map an item back to its row.
struct Tree {
    HWND window = nullptr;
    HWND header = nullptr;
    HWND view = nullptr;
    // The tree view's procedure from before subclassing; ViewProc hands it every message it does
    // not answer itself.
    WNDPROC viewProc = nullptr;
    std::vector<Row> rows;
    std::vector<ZtColumn> columns;
    std::vector<ZtColumn> handedOut;  // the copy ZT_GETCOLUMNS gives away
    HFONT font = nullptr;
    HIMAGELIST pictures = nullptr;
    // Maps a bitmap handle to its slot in pictures, so each bitmap is added to the image list
    // once.
    std::map<uint32_t, int> pictureIndex;
    // The header item of the last click, answered by ZT_GETCLICKEDCOLUMN.
    int clickedColumn = 0;
    // The row a Shift click extends from; -1 when there is none.
    int anchor = -1;
    int pressed = -1;  // the row pressed, while a drag may begin
    POINT pressAt = {0, 0};
    // Also read by OnNotify, so a caret move caused by inserting or deleting items does not reset
    // the marks.
    bool filling = false;  // no notifications while rows are added
    // Read from the window style on every call, so changing ZT_MULTISELECT on a live window
    // switches between caret-only selection and the rows' own marks.
    bool Multi() const { return (GetWindowLongPtrA(window, GWL_STYLE) & ZT_MULTISELECT) != 0; }
};

// Reads the pointer at extra-byte offset 0 (cbWndExtra is one LONG_PTR). It is null before
// OnCreate stores it and after WM_NCDESTROY clears it.
Tree* TreeOf(HWND window) {
    return reinterpret_cast<Tree*>(GetWindowLongPtrA(window, 0));
}

// Sends WM_COMMAND with the control id in the low word and the code in the high word, and the
// control's window as lParam. Nothing is sent while filling or when the control has no parent.
void Notify(Tree& t, int code) {
    if (t.filling) return;
    HWND parent = GetParent(t.window);
    if (parent)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(t.window), code),
                     reinterpret_cast<LPARAM>(t.window));
}

// The item's lParam is the row index Insert stored. A null item or a failed query gives -1.
int RowOf(Tree& t, HTREEITEM item) {
    if (!item) return -1;
    TVITEMA tv = {};
    tv.mask = TVIF_PARAM;
    tv.hItem = item;
    if (!SendMessageA(t.view, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv))) return -1;
    return static_cast<int>(tv.lParam);
}

// The cast to size_t turns -1 and other negatives into huge values, so one comparison rejects them
// along with rows past the end.
bool Valid(const Tree& t, WPARAM row) {
    return static_cast<size_t>(row) < t.rows.size();
}

// The caret item's row; with no caret the null handle makes RowOf give -1.
int Current(Tree& t) {
    return RowOf(t, reinterpret_cast<HTREEITEM>(SendMessageA(t.view, TVM_GETNEXTITEM, TVGN_CARET, 0)));
}

// The picture value is a bitmap handle held in 32 bits. The image list is created at the first
// picture, with that bitmap's width and height, and is then given to the tree view. A zero value,
// or a handle GetObjectA cannot read, gives -1 and is not cached.
int PictureIndex(Tree& t, uint32_t picture) {
    if (!picture) return -1;
    auto found = t.pictureIndex.find(picture);
    if (found != t.pictureIndex.end()) return found->second;
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(picture));
    BITMAP info = {};
    if (!GetObjectA(bitmap, sizeof info, &info)) return -1;
    if (!t.pictures) {
        t.pictures = ImageList_Create(info.bmWidth, info.bmHeight, ILC_COLOR24, 4, 4);
        SendMessageA(t.view, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(t.pictures));
    }
    const int index = ImageList_Add(t.pictures, bitmap, nullptr);
    t.pictureIndex[picture] = index;
    return index;
}

// Normal and selected images are set alike, so the picture does not change when the caret reaches
// the row. With no usable picture, I_IMAGENONE leaves no image gap.
void ShowPicture(Tree& t, Row& row) {
    TVITEMA tv = {};
    tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    tv.hItem = row.handle;
    tv.iImage = tv.iSelectedImage = PictureIndex(t, row.picture);
    if (tv.iImage < 0) tv.iImage = tv.iSelectedImage = I_IMAGENONE;
    SendMessageA(t.view, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
}

// The tree view takes the row in the rectangle it fills.
bool ItemRect(HWND view, HTREEITEM item, bool textOnly, RECT* r) {
    // On input TVM_GETITEMRECT reads the item handle from the first bytes of the RECT, then
    // overwrites it with the rectangle. textOnly asks for the text's bounds rather than the whole
    // line. The result is false when the item is not visible.
    memcpy(r, &item, sizeof item);
    return SendMessageA(view, TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(r)) != 0;
}

// Zero when there is no header or it is hidden, which is the case with no columns. The view lies
// this far below the control's top, so the control's and the view's client coordinates differ by
// it.
int HeaderHeight(Tree& t) {
    if (!t.header || !IsWindowVisible(t.header)) return 0;
    RECT r;
    GetWindowRect(t.header, &r);
    return r.bottom - r.top;
}

// HDM_LAYOUT makes the header report its own height and position inside the client area, and the
// view fills what is left. With no columns the view starts at 0. Its height is clamped to 0 when
// the client area is shorter than the header.
void Layout(Tree& t) {
    RECT client;
    GetClientRect(t.window, &client);
    int top = 0;
    if (t.header && !t.columns.empty()) {
        RECT area = client;
        WINDOWPOS pos = {};
        HDLAYOUT layout = {&area, &pos};
        SendMessageA(t.header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
        SetWindowPos(t.header, nullptr, pos.x, pos.y, pos.cx, pos.cy, SWP_NOZORDER | SWP_SHOWWINDOW);
        top = pos.cy;
    } else if (t.header) {
        ShowWindow(t.header, SW_HIDE);
    }
    MoveWindow(t.view, 0, top, client.right, client.bottom > top ? client.bottom - top : 0, TRUE);
}

// Rebuilds every header item from columns. It deletes item 0 until none remain, then inserts each
// column at its own position. Negative widths are stored back as 0, so painting never uses a
// negative width.
void ApplyColumns(Tree& t) {
    while (SendMessageA(t.header, HDM_GETITEMCOUNT, 0, 0) > 0) SendMessageA(t.header, HDM_DELETEITEM, 0, 0);
    for (size_t i = 0; i < t.columns.size(); ++i) {
        ZtColumn& c = t.columns[i];
        if (c.width < 0) c.width = 0;
        // ZtColumn's 22-byte title need not end in a zero. The zeroed buffer one byte longer
        // terminates even a full 22-character title.
        char title[sizeof c.title + 1] = {};
        memcpy(title, c.title, sizeof c.title);
        HDITEMA item = {};
        item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
        item.cxy = c.width;
        item.pszText = title;
        item.fmt = HDF_LEFT | HDF_STRING;
        if (c.picture) {
            item.mask |= HDI_BITMAP;
            item.hbm = reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(c.picture));
            // Only bit 0 of pictureFlags is read; it puts the bitmap right of the title.
            item.fmt |= HDF_BITMAP | ((c.pictureFlags & 1) ? HDF_BITMAP_ON_RIGHT : 0);
        }
        SendMessageA(t.header, HDM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
    }
    // Layout runs because the header shows or hides as columns become non-empty or empty. The view
    // is repainted because the cell edges moved.
    Layout(t);
    InvalidateRect(t.view, nullptr, TRUE);
}

// The cells after the first, at the header's column edges.
void PaintCells(Tree& t, HDC dc, const NMTVCUSTOMDRAW& draw) {
    // lItemlParam is the row index Insert stored. With fewer than two columns there is nothing to
    // add to the tree view's own text.
    const int index = static_cast<int>(draw.nmcd.lItemlParam);
    if (!Valid(t, index) || t.columns.size() < 2) return;
    const Row& row = t.rows[index];
    RECT line;
    if (!ItemRect(t.view, reinterpret_cast<HTREEITEM>(draw.nmcd.dwItemSpec), false, &line)) return;
    // Cells begin at column 0's width less the horizontal scroll, so they move with the tree. With
    // widths 120, 80, 60 and scroll 10, cell 1 spans 110..190 and cell 2 spans 190..250.
    const int scroll = GetScrollPos(t.view, SB_HORZ);
    int x = t.columns[0].width - scroll;
    // Only in multi-select mode do the marks colour the cells; in single mode the cells keep
    // window colours even on the caret row.
    const bool marked = row.selected && t.Multi();
    SetBkColor(dc, GetSysColor(marked ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(marked ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    // The cells in the rows' font, which the device context of this stage
    // does not hold.
    HGDIOBJ old = SelectObject(dc, t.font ? t.font : GetStockObject(DEFAULT_GUI_FONT));
    for (size_t c = 1; c < t.columns.size(); ++c) {
        RECT cell = {x, line.top, x + t.columns[c].width, line.bottom};
        // A row with fewer cells than columns gets empty text. ETO_OPAQUE still fills that cell's
        // background, clearing whatever was there.
        const std::string& text = c < row.cells.size() ? row.cells[c] : std::string();
        // The text is inset 2 pixels right and 1 down, and ETO_CLIPPED keeps long text inside its
        // column.
        ExtTextOutA(dc, cell.left + 2, cell.top + 1, ETO_OPAQUE | ETO_CLIPPED, &cell, text.c_str(),
                    static_cast<UINT>(text.size()), nullptr);
        x = cell.right;
    }
    SelectObject(dc, old);
}

// Prepaint asks for a notification per item. Each item's prepaint then asks for a post-paint,
// where PaintCells adds the remaining columns after the tree view drew the first.
LRESULT OnCustomDraw(Tree& t, NMTVCUSTOMDRAW& draw) {
    switch (draw.nmcd.dwDrawStage) {
        case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT: {
            const int index = static_cast<int>(draw.nmcd.lItemlParam);
            // In multi mode the colours follow the row's mark. Clearing CDIS_SELECTED stops the
            // tree view from highlighting the caret row on its own, so an unmarked caret row looks
            // unmarked.
            if (t.Multi() && Valid(t, index)) {
                const bool marked = t.rows[index].selected;
                draw.clrText = GetSysColor(marked ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
                draw.clrTextBk = GetSysColor(marked ? COLOR_HIGHLIGHT : COLOR_WINDOW);
                draw.nmcd.uItemState &= ~CDIS_SELECTED;
            }
            return CDRF_NOTIFYPOSTPAINT;
        }
        case CDDS_ITEMPOSTPAINT: PaintCells(t, draw.nmcd.hdc, draw); return CDRF_DODEFAULT;
        default: return CDRF_DODEFAULT;
    }
}

// Clears every mark, marks index when it is valid, and makes it the anchor. An anchor of -1
// disables Shift extension until the next click.
void SelectOnly(Tree& t, int index) {
    for (Row& r : t.rows) r.selected = false;
    if (Valid(t, index)) t.rows[index].selected = true;
    t.anchor = index;
    InvalidateRect(t.view, nullptr, FALSE);
}

// A click in a tree of several selected rows: Ctrl adds or takes away the
// row, Shift takes the rows from the last clicked one, a plain click only it.
void ClickRow(Tree& t, int index, bool control, bool shift) {
    // Shift keeps the anchor where it is, so successive Shift clicks extend from the same row.
    // With anchor 3, Shift on 7 marks 3..7; Shift on 1 then marks only 1..3. Ctrl toggles the row
    // and moves the anchor to it.
    if (!Valid(t, index)) return;
    if (shift && Valid(t, t.anchor)) {
        const int from = t.anchor < index ? t.anchor : index, to = t.anchor < index ? index : t.anchor;
        for (Row& r : t.rows) r.selected = false;
        for (int i = from; i <= to; ++i) t.rows[i].selected = true;
    } else if (control) {
        t.rows[index].selected = !t.rows[index].selected;
        t.anchor = index;
    } else {
        SelectOnly(t, index);
    }
    InvalidateRect(t.view, nullptr, FALSE);
    Notify(t, ZTN_SELCHANGE);
}

// The point is in the view's coordinates. Only presses on the item, right of it, or on its indent
// count; a press on a button or on empty space gives -1.
int HitTest(Tree& t, POINT inView) {
    TVHITTESTINFO hit = {};
    hit.pt = inView;
    HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageA(t.view, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (!item || !(hit.flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT))) return -1;
    return RowOf(t, item);
}

// A press in a tree of several selected rows is handled here whole (the
// tree view's own would wait for the release in a loop of its own): it
// chooses the rows, makes the row current, and a move of a few pixels with
// the button held begins a drag of the selected rows. A press on a row's
// button goes on to the tree view. True when handled.
bool Press(Tree& t, UINT message, WPARAM wParam, LPARAM lParam) {
    TVHITTESTINFO hit = {};
    // The casts to short keep coordinates left of or above the view negative.
    hit.pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageA(t.view, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    const int index = item && (hit.flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT)) ? RowOf(t, item) : -1;
    // A press on an expand button returns false, so the tree view's own procedure opens or closes
    // the row.
    if (hit.flags & TVHT_ONITEMBUTTON) return false;
    // Focus is taken even for a press on empty space, since the press never reaches the tree view.
    SetFocus(t.view);
    if (index < 0) return true;
    const bool control = (wParam & MK_CONTROL) || GetKeyState(VK_CONTROL) < 0;
    const bool shift = (wParam & MK_SHIFT) || GetKeyState(VK_SHIFT) < 0;
    // A plain press on a selected row keeps the selection for a drag.
    if (!(t.rows[index].selected && !control && !shift)) ClickRow(t, index, control, shift);
    // The caret moves after the marks are set. The resulting TVN_SELCHANGED does not carry
    // TVC_BYKEYBOARD, so OnNotify leaves the marks as chosen.
    SendMessageA(t.view, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    // A double click only opens; it starts no drag watch.
    if (message == WM_LBUTTONDBLCLK) {
        Notify(t, ZTN_OPEN);
        return true;
    }
    // The row and point are kept, and the view captures the mouse, so moves and the release arrive
    // here even outside the view.
    t.pressed = index;
    t.pressAt = hit.pt;
    SetCapture(t.view);
    return true;
}

// Subclass procedure of the tree view; the tree's state is found through its parent, the control
// window.
LRESULT CALLBACK ViewProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam) {
    Tree* t = TreeOf(GetParent(view));
    if (!t) return DefWindowProcA(view, message, wParam, lParam);
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // In single mode presses go to the tree view, which starts its own drags through
            // TVN_BEGINDRAG.
            if (t->Multi() && Press(*t, message, wParam, lParam)) return 0;
            break;
        case WM_MOUSEMOVE:
            if (t->pressed >= 0 && GetCapture() == view) {
                const POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
                // A drag starts once either axis moves more than the system drag distance. With a
                // 4-pixel distance and a press at (10,20), a move to (14,20) keeps watching and
                // (15,20) begins.
                if (abs(p.x - t->pressAt.x) > GetSystemMetrics(SM_CXDRAG) ||
                    abs(p.y - t->pressAt.y) > GetSystemMetrics(SM_CYDRAG)) {
                    // pressed is cleared before ReleaseCapture. The WM_CAPTURECHANGED that this
                    // sends then skips the watch branch below.
                    t->pressed = -1;
                    ReleaseCapture();
                    Notify(*t, ZTN_BEGINDRAG);
                }
                // While watching, moves are not passed to the tree view.
                return 0;
            }
            break;
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            // A release or a capture loss ends the watch without a drag. The release is not passed
            // on, since the tree view never saw the press.
            if (t->pressed >= 0) {
                t->pressed = -1;
                if (GetCapture() == view) ReleaseCapture();
                return 0;
            }
            break;
        case WM_KEYDOWN:
        case WM_CHAR:
        case WM_SYSKEYDOWN:
            // Those who subclass the control see its keys first; an answer
            // of 1 means the key was taken.
            if (message == WM_KEYDOWN && wParam == VK_RETURN) {
                // Enter opens the current row and reaches neither the outer window's procedure nor
                // the tree view.
                Notify(*t, ZTN_OPEN);
                return 0;
            }
            // Calls whatever procedure the outer window has now. Its own SftTree_WndProc answers 0
            // for these keys, so only a procedure put over it can take a key.
            if (CallWindowProcA(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(t->window, GWLP_WNDPROC)), t->window,
                                message, wParam, lParam) == 1)
                return 0;
            break;
        // Asks for every key, so a dialog holding the control hands it Enter and arrows instead of
        // using them for its own buttons and focus moves.
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
        default: break;
    }
    // Whatever was not answered above goes to the tree view's original procedure.
    return CallWindowProcA(t->viewProc, view, message, wParam, lParam);
}

// WM_NOTIFY from the two children. Both ANSI and wide codes are accepted, since only fields that
// sit alike in both forms are read.
LRESULT OnNotify(Tree& t, NMHDR& header) {
    if (header.hwndFrom == t.view) {
        switch (header.code) {
            case NM_CUSTOMDRAW: return OnCustomDraw(t, reinterpret_cast<NMTVCUSTOMDRAW&>(header));
            case TVN_SELCHANGEDA:
            case TVN_SELCHANGEDW: {
                // Only action and itemNew.hItem are read, which lie at the same place in the ANSI
                // and wide forms.
                const auto& change = reinterpret_cast<NMTREEVIEWA&>(header);
                const int index = RowOf(t, change.itemNew.hItem);
                // Clicks chose their rows already; a caret the tree view
                // moved itself (on taking the focus) chooses nothing.
                const bool keep = GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_SHIFT) < 0;
                // A keyboard caret move without Ctrl or Shift makes the new row the only mark,
                // while Ctrl or Shift leaves the marks alone. Mouse presses in multi mode were
                // handled by Press.
                if (t.Multi() && change.action == TVC_BYKEYBOARD && !keep && !t.filling) SelectOnly(t, index);
                // Both notifications follow every caret change, whatever the mode.
                Notify(t, ZTN_CURRENTCHANGE);
                Notify(t, ZTN_SELCHANGE);
                return 0;
            }
            case TVN_ITEMEXPANDEDA:
            case TVN_ITEMEXPANDEDW: Notify(t, ZTN_EXPANDED); return 0;
            case TVN_BEGINDRAGA:
            case TVN_BEGINDRAGW: {
                // The tree view raises this only for presses it saw, that is in single mode.
                // Dragging an unmarked row first makes it the caret and only mark; a marked row
                // keeps the whole selection.
                const int index = RowOf(t, reinterpret_cast<NMTREEVIEWA&>(header).itemNew.hItem);
                if (Valid(t, index) && !t.rows[index].selected) {
                    SendMessageA(t.view, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(t.rows[index].handle));
                    SelectOnly(t, index);
                }
                Notify(t, ZTN_BEGINDRAG);
                return 0;
            }
            case NM_DBLCLK: Notify(t, ZTN_OPEN); return 0;
            default: return 0;
        }
    }
    if (header.hwndFrom == t.header) {
        auto& h = reinterpret_cast<NMHEADERA&>(header);
        switch (header.code) {
            case HDN_ITEMCLICKA:
            case HDN_ITEMCLICKW:
                // ApplyColumns inserted the items in order, so the header index equals the
                // position in columns.
                t.clickedColumn = h.iItem;
                Notify(t, ZTN_HEADERCLICK);
                return 0;
            case HDN_ENDTRACKA:
            case HDN_ENDTRACKW:
                // The width is taken only when tracking ends. columns then matches the header, and
                // the cells repaint at the new edges.
                if (h.pitem && (h.pitem->mask & HDI_WIDTH) && static_cast<size_t>(h.iItem) < t.columns.size()) {
                    t.columns[h.iItem].width = h.pitem->cxy;
                    InvalidateRect(t.view, nullptr, TRUE);
                    Notify(t, ZTN_COLUMNSIZED);
                }
                return 0;
            default: return 0;
        }
    }
    return 0;
}

// The state is stored before the children exist, so messages sent during their creation find it.
// The header is created without WS_VISIBLE; Layout shows it once there are columns. Returning -1
// fails the creation, and WM_NCDESTROY then frees the Tree.
LRESULT OnCreate(HWND window) {
    auto* t = new Tree;
    t->window = window;
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(t));
    t->header = CreateWindowExA(0, WC_HEADERA, "", WS_CHILD | HDS_BUTTONS | HDS_HORZ, 0, 0, 0, 0, window, nullptr,
                                g_module, nullptr);
    t->view = CreateWindowExA(0, WC_TREEVIEWA, "",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES |
                                  TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                              0, 0, 0, 0, window, nullptr, g_module, nullptr);
    if (!t->view) return -1;
    // The old procedure is kept for ViewProc to forward to.
    t->viewProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(t->view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ViewProc)));
    Layout(*t);
    return 0;
}

// filling silences the notifications the tree view raises while deleting the caret. The image list
// and pictureIndex are kept, so bitmaps stay cached across refills.
void DeleteAll(Tree& t) {
    t.filling = true;
    SendMessageA(t.view, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    t.filling = false;
    t.rows.clear();
    t.anchor = -1;
}

// The level is clamped to 0..last row's level + 1: after a level-1 row, 5 becomes 2 and -3 becomes
// 0. The parent is the nearest earlier row of smaller level. After levels 0, 1, 2, a new level-1
// row gets row 0 as parent.
int Insert(Tree& t, int level, const char* cells, LPARAM data, uint32_t picture) {
    Row row;
    const int last = t.rows.empty() ? -1 : t.rows.back().level;
    row.level = level < 0 ? 0 : level > last + 1 ? last + 1 : level;
    for (int i = static_cast<int>(t.rows.size()) - 1; i >= 0; --i) {
        if (t.rows[i].level < row.level) {
            row.parent = i;
            break;
        }
    }
    // "a\tb\t" gives the three cells "a", "b" and "". A null or empty string gives one empty cell,
    // so cells[0] always exists.
    std::string text = cells ? cells : "";
    for (size_t start = 0;;) {
        const size_t tab = text.find('\t', start);
        row.cells.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    row.data = data;
    row.picture = picture;
    // The index is stored as lParam before the push. The row is pushed only after the tree view
    // accepted the item, so item lParams and positions in rows stay equal.
    const int index = static_cast<int>(t.rows.size());
    TVINSERTSTRUCTA insert = {};
    insert.hParent = row.parent >= 0 ? t.rows[row.parent].handle : TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<char*>(row.cells[0].c_str());
    insert.item.lParam = index;
    insert.item.iImage = insert.item.iSelectedImage = I_IMAGENONE;
    t.filling = true;
    row.handle = reinterpret_cast<HTREEITEM>(SendMessageA(t.view, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
    t.filling = false;
    if (!row.handle) return -1;
    t.rows.push_back(std::move(row));
    // The picture is set only once the item handle exists.
    if (picture) ShowPicture(t, t.rows.back());
    // Rows come in open, as their parents are.
    if (t.rows.back().parent >= 0)
        SendMessageA(t.view, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(t.rows[t.rows.back().parent].handle));
    return index;
}

// Row -1 sets every mark and leaves the caret. In single mode, selecting also moves the caret,
// since ZT_ISSELECTED and GetSelection read the caret there. Deselecting in single mode leaves the
// caret.
LRESULT Select(Tree& t, WPARAM on, LPARAM row) {
    const int index = static_cast<int>(row);
    if (index == -1) {
        for (Row& r : t.rows) r.selected = on != 0;
    } else if (Valid(t, index)) {
        t.rows[index].selected = on != 0;
        if (!t.Multi() && on) SendMessageA(t.view, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(t.rows[index].handle));
    } else {
        return 0;
    }
    InvalidateRect(t.view, nullptr, FALSE);
    return 1;
}

LRESULT SelectionCount(Tree& t) {
    // In single mode the count is 1 when a caret row exists, else 0.
    if (!t.Multi()) return Current(t) >= 0 ? 1 : 0;
    LRESULT n = 0;
    for (const Row& r : t.rows) n += r.selected;
    return n;
}

// Writes at most count indices, in ascending row order. A null buffer gives -1.
LRESULT GetSelection(Tree& t, WPARAM count, LPARAM out) {
    auto* indices = reinterpret_cast<int32_t*>(out);
    if (!indices) return -1;
    LRESULT n = 0;
    for (size_t i = 0; i < t.rows.size() && static_cast<WPARAM>(n) < count; ++i) {
        const bool on = t.Multi() ? t.rows[i].selected : static_cast<int>(i) == Current(t);
        if (on) indices[n++] = static_cast<int32_t>(i);
    }
    return n;
}

// Get needs a valid index. Set acts only when mask holds ZT_ATTR_PICTURE, and then sets flags too.
// Index -1 reaches every row; any other invalid index changes nothing yet answers 1.
LRESULT ItemAttribute(Tree& t, UINT message, LPARAM lParam) {
    auto* a = reinterpret_cast<ZtItemAttr*>(lParam);
    if (!a) return 0;
    if (message == ZT_GETITEMATTR) {
        if (!Valid(t, a->index)) return 0;
        a->picture = t.rows[a->index].picture;
        a->flags = t.rows[a->index].flags;
        return 1;
    }
    if (!(a->mask & ZT_ATTR_PICTURE)) return 1;
    for (size_t i = 0; i < t.rows.size(); ++i) {
        if (a->index != -1 && static_cast<int>(i) != a->index) continue;
        t.rows[i].picture = a->picture;
        t.rows[i].flags = a->flags;
        ShowPicture(t, t.rows[i]);
    }
    return 1;
}

// Without out it answers the rectangle's left in view coordinates, which equal the control's
// horizontally. With out, the rectangle is moved down by the header height into the control's
// coordinates. With a 20-pixel header, a top of 0 becomes 20.
LRESULT RowRect(Tree& t, WPARAM row, LPARAM out, bool textOnly) {
    RECT r;
    if (!Valid(t, row)) return -1;
    if (!ItemRect(t.view, t.rows[row].handle, textOnly, &r)) return -1;
    const int top = HeaderHeight(t);
    if (out) {
        OffsetRect(&r, 0, top);
        *reinterpret_cast<RECT*>(out) = r;
        return 1;
    }
    return r.left;
}

LRESULT Request(Tree& t, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case ZT_GETCURRENT: return Current(t);
        case ZT_SETCURRENT:
            if (!Valid(t, wParam)) return 0;
            // The caret moves, then the row is scrolled into view. In multi mode the marks stay,
            // since the notification is not TVC_BYKEYBOARD.
            SendMessageA(t.view, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(t.rows[wParam].handle));
            SendMessageA(t.view, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(t.rows[wParam].handle));
            return 1;
        case ZT_GETITEMDATA: return Valid(t, wParam) ? t.rows[wParam].data : -1;
        case ZT_GETCOUNT: return static_cast<LRESULT>(t.rows.size());
        case ZT_EXPAND:
            if (!Valid(t, wParam)) return 0;
            return SendMessageA(t.view, TVM_EXPAND, lParam ? TVE_EXPAND : TVE_COLLAPSE,
                                reinterpret_cast<LPARAM>(t.rows[wParam].handle));
        case ZT_ISEXPANDED:
            if (!Valid(t, wParam)) return 0;
            return (SendMessageA(t.view, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(t.rows[wParam].handle),
                                 TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
        case ZT_ISSELECTED:
            if (!Valid(t, wParam)) return 0;
            return t.Multi() ? t.rows[wParam].selected : static_cast<int>(wParam) == Current(t);
        case ZT_SELECT: return Select(t, wParam, lParam);
        case ZT_GETSELCOUNT: return SelectionCount(t);
        case ZT_GETSELECTION: return GetSelection(t, wParam, lParam);
        case ZT_HITTEST: {
            POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            // The caller's point is in the control's coordinates; subtracting the header height
            // gives the view's.
            p.y -= HeaderHeight(t);
            return HitTest(t, p);
        }
        case ZT_SETDROPTARGET:
            // An invalid row such as -1 clears the drop highlight.
            SendMessageA(t.view, TVM_SELECTITEM, TVGN_DROPHILITE,
                         Valid(t, wParam) ? reinterpret_cast<LPARAM>(t.rows[wParam].handle) : 0);
            return 1;
        case ZT_GETITEMLEFT: return RowRect(t, wParam, 0, true);
        // Folded to 1 or 0, so RowRect's -1 failure answers 0.
        case ZT_GETITEMRECT: return RowRect(t, wParam, lParam, false) == 1;
        case ZT_GETCLICKEDCOLUMN: return t.clickedColumn;
        case ZT_GETPARENT: return Valid(t, wParam) ? t.rows[wParam].parent : -1;
        case ZT_GETLEVEL: return Valid(t, wParam) ? t.rows[wParam].level : -1;
        case ZT_SETFONT:
            // The font handle is kept, neither copied nor destroyed, and PaintCells selects it.
            // Layout runs because the header's height follows its font.
            t.font = reinterpret_cast<HFONT>(wParam);
            SendMessageA(t.view, WM_SETFONT, wParam, lParam);
            SendMessageA(t.header, WM_SETFONT, wParam, lParam);
            Layout(t);
            return 1;
        case ZT_SETITEMATTR:
        case ZT_GETITEMATTR: return ItemAttribute(t, message, lParam);
        case ZT_GETCOLUMNS:
            // The copy is refreshed at each call. The pointer given out points into handedOut and
            // holds until the next ZT_GETCOLUMNS. Changes through it do not reach columns.
            t.handedOut = t.columns;
            if (lParam) *reinterpret_cast<ZtColumn**>(lParam) = t.handedOut.empty() ? nullptr : t.handedOut.data();
            return static_cast<LRESULT>(t.columns.size());
        case ZT_SETCOLUMNS: {
            const auto* table = reinterpret_cast<const ZtColumn*>(lParam);
            // A null table with count 0 clears every column, which hides the header.
            if (!table && wParam) return 0;
            t.columns.assign(table, table + wParam);
            ApplyColumns(t);
            return 1;
        }
        default: return 0;
    }
}

}  // namespace

extern "C" {

// WM_CREATE is handled before the lookup, since no state exists yet. Every number from
// ZT_GETCURRENT through ZT_SETCOLUMNS goes to Request; numbers in that range without a case answer
// 0.
LRESULT CALLBACK SftTree_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) return OnCreate(window);
    Tree* t = TreeOf(window);
    if (!t) return DefWindowProcA(window, message, wParam, lParam);
    if (message >= ZT_GETCURRENT && message <= ZT_SETCOLUMNS) return Request(*t, message, wParam, lParam);
    switch (message) {
        case WM_SIZE: Layout(*t); return 0;
        case WM_SETFOCUS: SetFocus(t->view); return 0;
        case WM_SETFONT: return Request(*t, ZT_SETFONT, wParam, lParam);
        case WM_GETFONT: return reinterpret_cast<LRESULT>(t->font);
        // Only the view gets WM_SETREDRAW; the header keeps painting.
        case WM_SETREDRAW: SendMessageA(t->view, WM_SETREDRAW, wParam, 0); return 0;
        case WM_NOTIFY: return OnNotify(*t, *reinterpret_cast<NMHDR*>(lParam));
        case WM_ENABLE: EnableWindow(t->view, static_cast<BOOL>(wParam)); return 0;
        case WM_KEYDOWN:
        case WM_CHAR:
        // These arrive only through ViewProc's forwarding. Answering 0 means not taken, so the
        // tree view still gets the key.
        case WM_SYSKEYDOWN: return 0;  // the tree's own keys, none taken here
        case WM_NCDESTROY:
            // The pointer is cleared first, so any later message finds null and goes to
            // DefWindowProcA. The image list holds its own copies of the bitmaps, so the caller's
            // bitmaps are not destroyed here.
            SetWindowLongPtrA(window, 0, 0);
            if (t->pictures) ImageList_Destroy(t->pictures);
            delete t;
            return DefWindowProcA(window, message, wParam, lParam);
        default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

BOOL WINAPI SftTree_RegisterApp2(HINSTANCE) {
    // Only the first call registers; later ones just count. On failure the count is undone, so the
    // next call tries again, and a class that already exists counts as success. The class is
    // registered under this module, whatever instance is passed.
    if (g_registrations++) return TRUE;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSA c = {};
    // Global, so that dialogs of the program find it by name.
    c.style = CS_GLOBALCLASS | CS_DBLCLKS;
    c.lpfnWndProc = SftTree_WndProc;
    // Room for one pointer at offset 0, read by TreeOf.
    c.cbWndExtra = sizeof(LONG_PTR);
    c.hInstance = g_module;
    c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c.lpszClassName = ZT_CLASS_NAME;
    if (RegisterClassA(&c) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) return TRUE;
    --g_registrations;
    return FALSE;
}

BOOL WINAPI SftTree_UnregisterApp2(HINSTANCE) {
    // An unmatched call answers FALSE. Only the call that brings the count to zero unregisters the
    // class.
    if (g_registrations <= 0) return FALSE;
    if (--g_registrations) return TRUE;
    return UnregisterClassA(ZT_CLASS_NAME, g_module);
}

int WINAPI SftTreeEx_InsertItem_DLL(HWND tree, int level, const char* cells, LPARAM data, uint32_t picture) {
    // A handle that is no window gives -1 here, and FALSE in DeleteAllItems.
    Tree* t = IsWindow(tree) ? TreeOf(tree) : nullptr;
    return t ? Insert(*t, level, cells, data, picture) : -1;
}

BOOL WINAPI SftTreeEx_DeleteAllItems_DLL(HWND tree) {
    Tree* t = IsWindow(tree) ? TreeOf(tree) : nullptr;
    if (!t) return FALSE;
    DeleteAll(*t);
    return TRUE;
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_module = module;
    return TRUE;
}

}  // extern "C"
