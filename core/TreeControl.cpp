/*
 * Wraps a tree control DLL loaded at run time. LoadTreeControlLibrary resolves five exports into
 * one global table and registers the window class; every other function reaches a tree only
 * through SendTree or the resolved insert and delete exports. Alive gates all of them, so nothing
 * is called before a successful load, after a failed one, or on a destroyed window. The column
 * helpers copy the tree's column table into a vector, edit the copy and send the whole table back.
 * The selection helpers answer differently for trees with and without the multi-select style.
 */
#include "core/TreeControl.h"

#include <vector>

namespace {

// All pointers are null until a load succeeds. A failed load resets the whole struct, so a partial
// set of pointers never remains.
struct TreeLibrary {
    HMODULE module = nullptr;
    ZtRegisterApp registerApp = nullptr;
    ZtRegisterApp unregisterApp = nullptr;
    ZtWndProc wndProc = nullptr;
    ZtInsertItem insertItem = nullptr;
    ZtDeleteAllItems deleteAll = nullptr;
};

TreeLibrary g_library;
// Kept apart from the module handle, so a load after an unload registers the class again without
// reloading the DLL.
bool g_registered = false;

template <class Fn>
bool Find(Fn& fn, const char* name) {
    // Casting through void* turns GetProcAddress's generic function pointer into the typed one.
    // Answers false when the export is missing.
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(g_library.module, name)));
    return fn != nullptr;
}

bool Alive(HWND tree) {
    // wndProc doubles as the sign that the library is loaded, because it is reset together with
    // the rest on a failed load.
    return g_library.wndProc && tree && IsWindow(tree);
}

// The column table as the tree holds it; empty when it has none.
std::vector<ZtColumn> Columns(HWND tree) {
    ZtColumn* table = nullptr;
    // The result is the column count and lParam receives a pointer to the table; the entries are
    // copied into the vector. A count of zero or less, or a null pointer, gives an empty vector.
    const LRESULT count = SendTree(tree, ZT_GETCOLUMNS, 0, reinterpret_cast<LPARAM>(&table));
    if (count <= 0 || !table) return {};
    return std::vector<ZtColumn>(table, table + count);
}

}  // namespace

bool LoadTreeControlLibrary(HINSTANCE instance) {
    // The DLL is already in memory, so only the class registration is repeated, if it is missing.
    if (g_library.module) {
        if (!g_registered) g_registered = g_library.registerApp(instance) != 0;
        return g_registered;
    }
    g_library.module = LoadLibraryA("ZnTree32.dll");
    if (!g_library.module) return false;
    TreeLibrary& l = g_library;
    // The && chain stops at the first missing export.
    const bool all = Find(l.registerApp, "SftTree_RegisterApp2") && Find(l.unregisterApp, "SftTree_UnregisterApp2") &&
                     Find(l.wndProc, "SftTree_WndProc") && Find(l.insertItem, "SftTreeEx_InsertItem_DLL") &&
                     Find(l.deleteAll, "SftTreeEx_DeleteAllItems_DLL");
    // A zero from registerApp also counts as failure. The module is freed and the state cleared,
    // so the next call loads the DLL again from scratch.
    if (!all || !l.registerApp(instance)) {
        FreeLibrary(l.module);
        g_library = TreeLibrary();
        return false;
    }
    g_registered = true;
    return true;
}

// The library stays loaded: tree windows of the frame's children may
// outlive the global objects by a few messages.
void UnloadTreeControlLibrary(HINSTANCE instance) {
    if (g_library.module && g_registered) g_library.unregisterApp(instance);
    // Clearing the flag makes TreeControlLibraryLoaded answer false, while SendTree keeps working
    // for tree windows that still exist.
    g_registered = false;
}

bool TreeControlLibraryLoaded() {
    return g_library.module != nullptr && g_registered;
}

LRESULT SendTree(HWND tree, UINT message, WPARAM wParam, LPARAM lParam) {
    return Alive(tree) ? g_library.wndProc(tree, message, wParam, lParam) : 0;
}

TreeControl::~TreeControl() {
    // Destroying the wrapper also destroys the tree window it holds, if that window still exists.
    Destroy();
}

HWND TreeControl::Attach(HWND dialog, int controlId) {
    // dialog_ is kept even when the control is not found and null is returned.
    dialog_ = dialog;
    window_ = GetDlgItem(dialog, controlId);
    if (!window_) return nullptr;
    HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
    // The font goes both to the library's handler and, as a normal WM_SETFONT, to the window
    // itself.
    SendTree(window_, ZT_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    SendMessageA(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    return window_;
}

void TreeControl::Destroy() {
    // Once window_ is null, further calls do nothing.
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    window_ = nullptr;
}

void TreeControl::SetAllItemsAttribute(uint32_t value) {
    // Row -1 addresses every row in one request.
    ZtItemAttr a = {-1, ZT_ATTR_PICTURE, value, 0, 0};
    SendTree(window_, ZT_SETITEMATTR, 0, reinterpret_cast<LPARAM>(&a));
}

void TreeControl::SetItemAttribute(int item, uint32_t value, uint16_t value16) {
    if (item < 0) return;
    ZtItemAttr a = {item, ZT_ATTR_PICTURE, 0, 0, 0};
    // The row's current attributes are read first, so fields outside the picture keep their
    // values. A row the tree cannot answer for is left unchanged.
    if (!SendTree(window_, ZT_GETITEMATTR, 0, reinterpret_cast<LPARAM>(&a))) return;
    a.mask = ZT_ATTR_PICTURE;
    a.picture = value;
    a.flags = value16;
    SendTree(window_, ZT_SETITEMATTR, 0, reinterpret_cast<LPARAM>(&a));
}

void SelectTreeItem(HWND tree, int item) {
    // In a multi-select tree, the whole selection is cleared (row -1) before the one row is
    // selected. Otherwise only the current row moves.
    if (item == -1 || !Alive(tree)) return;
    if (IsMultiSelectTree(tree)) {
        SendTree(tree, ZT_SELECT, 0, -1);
        SendTree(tree, ZT_SELECT, 1, item);
    } else {
        SendTree(tree, ZT_SETCURRENT, static_cast<WPARAM>(item), 0);
    }
}

int SetTreeColumnWidth(HWND tree, int column, int width) {
    std::vector<ZtColumn> table = Columns(tree);
    // An out-of-range column changes nothing but still answers the count. For example, width -5 on
    // column 1 of three columns stores 0 and answers 3.
    if (column >= 0 && static_cast<size_t>(column) < table.size()) {
        table[column].width = width < 0 ? 0 : width;
        SendTree(tree, ZT_SETCOLUMNS, table.size(), reinterpret_cast<LPARAM>(table.data()));
    }
    return static_cast<int>(table.size());
}

int SetTreeColumnAttribute(HWND tree, int column, uint32_t value, uint16_t value16) {
    std::vector<ZtColumn> table = Columns(tree);
    if (column >= 0 && static_cast<size_t>(column) < table.size()) {
        table[column].picture = value;
        table[column].pictureFlags = value16;
        SendTree(tree, ZT_SETCOLUMNS, table.size(), reinterpret_cast<LPARAM>(table.data()));
    }
    return static_cast<int>(table.size());
}

int GetTreeColumnWidth(HWND tree, int column) {
    std::vector<ZtColumn> table = Columns(tree);
    // Also -1 when the tree is gone or has no columns, since the vector is then empty.
    if (column < 0 || static_cast<size_t>(column) >= table.size()) return -1;
    return table[column].width;
}

bool IsMultiSelectTree(HWND tree) {
    return Alive(tree) && (GetWindowLongPtrA(tree, GWL_STYLE) & ZT_MULTISELECT) != 0;
}

// A multi-select tree answers its selection count; any other tree answers 1 or 0 according to
// whether a row is current.
int HasTreeSelection(HWND tree) {
    if (!Alive(tree)) return 0;
    if (IsMultiSelectTree(tree)) return static_cast<int>(SendTree(tree, ZT_GETSELCOUNT, 0, 0));
    return SendTree(tree, ZT_GETCURRENT, 0, 0) != -1 ? 1 : 0;
}

int IsTreeItemSelected(HWND tree, int item) {
    if (!Alive(tree) || item == -1) return 0;
    if (IsMultiSelectTree(tree)) return SendTree(tree, ZT_ISSELECTED, static_cast<WPARAM>(item), 0) ? 1 : 0;
    const LRESULT current = SendTree(tree, ZT_GETCURRENT, 0, 0);
    // -1 only in a single-selection tree with no current row, so callers can tell "none current"
    // from "another row".
    if (current == -1) return -1;
    return current == item ? 1 : 0;
}

std::unique_ptr<int32_t[]> GetSelectedTreeItems(HWND tree) {
    if (!Alive(tree)) return nullptr;
    if (!IsMultiSelectTree(tree)) {
        // A single-selection tree always gives two entries: the current row, which may itself be
        // -1, then the -1 terminator.
        auto items = std::make_unique<int32_t[]>(2);
        items[0] = static_cast<int32_t>(SendTree(tree, ZT_GETCURRENT, 0, 0));
        items[1] = -1;
        return items;
    }
    const LRESULT count = SendTree(tree, ZT_GETSELCOUNT, 0, 0);
    // One slot more than the count, for the terminator; with no selection the array is a lone -1.
    auto items = std::make_unique<int32_t[]>(count > 0 ? count + 1 : 1);
    LRESULT written = 0;
    if (count > 0) {
        written = SendTree(tree, ZT_GETSELECTION, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(items.get()));
        if (written < 0) return nullptr;
    }
    // The terminator goes after what the tree actually wrote, which may be fewer rows than the
    // count.
    items[written] = -1;
    return items;
}

int IsTreeAncestor(HWND tree, int ancestor, int item) {
    if (ancestor == -1 || item == -1 || !Alive(tree)) return 0;
    // Climbs from the item's parent until the tree answers -1, so an item is never reported as its
    // own ancestor.
    for (LRESULT up = SendTree(tree, ZT_GETPARENT, static_cast<WPARAM>(item), 0); up != -1;
         up = SendTree(tree, ZT_GETPARENT, static_cast<WPARAM>(up), 0)) {
        if (up == ancestor) return 1;
    }
    return 0;
}

LPARAM GetTreeItemData(HWND tree, int item) {
    if (item < 0 || !Alive(tree)) return 0;
    const LRESULT data = SendTree(tree, ZT_GETITEMDATA, static_cast<WPARAM>(item), 0);
    // The tree's -1 becomes 0, so stored data of -1 cannot be told from no data.
    return data == -1 ? 0 : data;
}

void SendControlNotification(HWND control, int code) {
    if (!control) return;
    // Goes to the parent, as if the control itself had sent a WM_COMMAND notification.
    SendMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
                 reinterpret_cast<LPARAM>(control));
}

void SendControlCommand(HWND control, int code) {
    if (!control) return;
    // Goes to the control itself, unlike SendControlNotification.
    SendMessageA(control, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}

void NotifyParentSelectionChanged(HWND control) {
    // Current-row change first, then selection change.
    SendControlNotification(control, ZTN_CURRENTCHANGE);
    SendControlNotification(control, ZTN_SELCHANGE);
}

bool TreeDeleteAllItems(HWND tree) {
    return Alive(tree) && g_library.deleteAll(tree);
}

int TreeInsertItem(HWND tree, int level, const char* cells, LPARAM data, uint32_t picture) {
    // -1 when the tree or the library is missing.
    return Alive(tree) ? g_library.insertItem(tree, level, cells, data, picture) : -1;
}
