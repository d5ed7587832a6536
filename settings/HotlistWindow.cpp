#include "settings/HotlistWindow.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include <windowsx.h>

#include "core/AppGlobals.h"
#include "core/DialogRuntime.h"
#include "core/MessageBoxes.h"
#include "core/TreeControl.h"
#include "core/WindowBase.h"
#include "resources/CoreIds.h"
#include "resources/HotlistIds.h"
#include "settings/Hotlist.h"
#include "settings/HotlistItemDialog.h"

namespace {

const char kClassName[] = "HOTLIST_DOCKED_OR_MDI";
const char kFormTemplate[] = "HL_MAINCLIENT";
// Sort states of a column header, in the order a click cycles them.
enum class HeaderState { Ascending, Descending, UserOrder };

HWND g_window = nullptr, g_form = nullptr, g_folders = nullptr, g_entries = nullptr;
bool g_registered = false;
int g_splitter = -1;  // the folder tree's height; -1 until placed

Hotlist* TheHotlist() {
    return GetHotlist();
}

HotlistItem* ItemOf(HWND tree, int row) {
    return reinterpret_cast<HotlistItem*>(GetTreeItemData(tree, row));
}

// Column 0 stands for the title, 1 for the visit time, 2 for the creation
// time; the user's own order shows on the Title column.
int ColumnOfKey(uint32_t key) {
    if (key & kSortByVisited) return 1;
    if (key & kSortByCreated) return 2;
    return 0;
}

uint32_t KeyOfColumn(int column) {
    return column == 1 ? kSortByVisited : column == 2 ? kSortByCreated : kSortByTitle;
}

void ShowSortState() {
    Hotlist* hotlist = TheHotlist();
    if (!hotlist || !g_entries) return;
    const HotlistFolder& root = hotlist->Root();
    const bool user = !(root.sortKey & (kSortByTitle | kSortByVisited | kSortByCreated));
    const int sorted = user ? 0 : ColumnOfKey(root.sortKey);
    const char* picture = user ? "HL_SORTN" : root.ascending ? "HL_SORTA" : "HL_SORTD";
    for (int c = 0; c < 3; ++c) {
        HBITMAP bitmap = c == sorted ? LoadBitmapA(g_instance, picture) : nullptr;
        SetTreeColumnAttribute(g_entries, c, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bitmap)), 1);
    }
}

void FillEntries(HotlistFolder* folder) {
    SendMessageA(g_entries, WM_SETREDRAW, FALSE, 0);
    TreeDeleteAllItems(g_entries);
    if (folder) {
        for (HotlistItem* item = folder->FirstItem(); item; item = item->NextItem()) {
            const std::string cells = item->Name() + "\t " + HotlistDisplayTime(item->visited) + "\t " +
                                      HotlistDisplayTime(item->created);
            TreeInsertItem(g_entries, 0, cells.c_str(), reinterpret_cast<LPARAM>(item), 0);
        }
    }
    SendMessageA(g_entries, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(g_entries, nullptr, TRUE);
}

void AddFolderRows(HotlistFolder& folder, int level, int* activeRow) {
    for (HotlistItem* item = folder.FirstItem(); item; item = item->NextItem()) {
        if (!item->IsFolder()) continue;
        auto& sub = static_cast<HotlistFolder&>(*item);
        const int row = TreeInsertItem(g_folders, level, sub.Name().c_str(), reinterpret_cast<LPARAM>(&sub), 0);
        if (sub.active) *activeRow = row;
        AddFolderRows(sub, level + 1, activeRow);
    }
}

// The folder tree: the root as "Hotlist", then every folder depth-first;
// folders not marked expanded are shown closed; the caret on the active one.
void FillFolders() {
    Hotlist* hotlist = TheHotlist();
    if (!hotlist || !g_folders) return;
    SendMessageA(g_folders, WM_SETREDRAW, FALSE, 0);
    TreeDeleteAllItems(g_folders);
    int activeRow = TreeInsertItem(g_folders, 0, "Hotlist", reinterpret_cast<LPARAM>(&hotlist->Root()), 0);
    AddFolderRows(hotlist->Root(), 1, &activeRow);
    const int rows = static_cast<int>(SendTree(g_folders, ZT_GETCOUNT, 0, 0));
    for (int row = rows - 1; row > 0; --row) {
        auto* folder = static_cast<HotlistFolder*>(ItemOf(g_folders, row));
        if (folder && !folder->expanded) SendTree(g_folders, ZT_EXPAND, static_cast<WPARAM>(row), 0);
    }
    SendTree(g_folders, ZT_SETCURRENT, static_cast<WPARAM>(activeRow), 0);
    SendMessageA(g_folders, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(g_folders, nullptr, TRUE);
    FillEntries(&hotlist->ActiveFolder());
}

HotlistFolder* CaretFolder() {
    const int row = static_cast<int>(SendTree(g_folders, ZT_GETCURRENT, 0, 0));
    HotlistItem* item = ItemOf(g_folders, row);
    return item && item->IsFolder() ? static_cast<HotlistFolder*>(item) : nullptr;
}

void Save(HWND owner) {
    Hotlist* hotlist = TheHotlist();
    if (hotlist && !hotlist->Save() && !hotlist->SaveDisabled() && !hotlist->Path().empty()) {
        const std::string text = "The hotlist could not be written to\n\n\"" + hotlist->Path() + "\"";
        (void)ShowTextBox(owner, text.c_str(), "Hotlist Write Error", MB_OK | MB_ICONSTOP);
    }
}

// The selected entries of the list, or the caret's folder of the folder
// tree (never the root), last first so that deleting them keeps the others.
std::vector<HotlistItem*> SelectedItems(HWND tree) {
    std::vector<HotlistItem*> items;
    std::unique_ptr<int32_t[]> rows = GetSelectedTreeItems(tree);
    if (!rows) return items;
    Hotlist* hotlist = TheHotlist();
    for (int i = 0; rows[i] != -1; ++i) {
        HotlistItem* item = ItemOf(tree, rows[i]);
        if (item && (!hotlist || item != &hotlist->Root())) items.insert(items.begin(), item);
    }
    return items;
}

void DeleteSelected(HWND tree) {
    Hotlist* hotlist = TheHotlist();
    if (!hotlist || hotlist->SaveDisabled()) return;
    std::vector<HotlistItem*> items = SelectedItems(tree);
    if (items.empty()) return;
    if ((items.size() > 1 || tree == g_folders) &&
        ShowTextBox(g_window, "Delete all selected items?", "Warning", MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
        return;
    for (HotlistItem* item : items) {
        // The active folder may go with its parent: the root takes over.
        for (HotlistFolder* f = &hotlist->ActiveFolder(); f; f = f->ParentFolder()) {
            if (f == item) {
                hotlist->SetActiveFolder(nullptr);
                break;
            }
        }
        if (item->IsFolder()) static_cast<HotlistFolder*>(item)->Clear();
        item->Detach();
        delete item;
    }
    Save(g_window);
    FillFolders();
}

void OpenSelected() {
    for (HotlistItem* item : SelectedItems(g_entries)) {
        if (item->IsUrl()) (void)OpenHotlistItem(*item, false, nullptr, true);
    }
}

// A header click: the sorted column cycles ascending, descending, user
// order; another column becomes the sorted one, ascending.
void SortByColumn(int column) {
    Hotlist* hotlist = TheHotlist();
    if (!hotlist) return;
    const HotlistFolder& root = hotlist->Root();
    const bool user = !(root.sortKey & (kSortByTitle | kSortByVisited | kSortByCreated));
    HeaderState state = HeaderState::Ascending;
    if (!user && ColumnOfKey(root.sortKey) == column) state = root.ascending ? HeaderState::Descending : HeaderState::UserOrder;
    else if (user && column == 0) state = HeaderState::Ascending;
    if (state == HeaderState::UserOrder) {
        hotlist->SetSortOrder(kSortByOrder, true);
    } else {
        hotlist->SetSortOrder(KeyOfColumn(column), state == HeaderState::Ascending);
    }
    ShowSortState();
    FillFolders();
}

void SetUpColumns() {
    ZtColumn columns[3] = {};
    const char* titles[3] = {"  Title", "  Last Visited", "  Created "};
    // The time columns are as wide as a date in the window's font.
    HDC dc = GetDC(g_entries);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const std::string sample = "   " + HotlistDisplayTime(TheHotlist() ? TheHotlist()->Root().created : 1);
    SIZE size = {};
    GetTextExtentPoint32A(dc, sample.c_str(), static_cast<int>(sample.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(g_entries, dc);
    const int widths[3] = {150, size.cx, size.cx};
    for (int i = 0; i < 3; ++i) {
        columns[i].width = widths[i];
        lstrcpynA(columns[i].title, titles[i], sizeof columns[i].title);
    }
    SendTree(g_entries, ZT_SETCOLUMNS, 3, reinterpret_cast<LPARAM>(columns));
    ShowSortState();
}


// The folder a command works in: the folder tree's caret folder.
HotlistFolder* TargetFolder() {
    HotlistFolder* folder = CaretFolder();
    return folder ? folder : TheHotlist() ? &TheHotlist()->Root() : nullptr;
}

// The tree that had the focus last, for commands from the menu.
HWND g_lastTree = nullptr;

void CopySelected(HWND tree, bool cut) {
    Hotlist* hotlist = TheHotlist();
    if (!hotlist) return;
    std::vector<HotlistItem*> items = SelectedItems(tree);
    if (items.empty()) return;
    hotlist->ClearClipboard();
    // SelectedItems lists them last first; the clipboard keeps their order.
    for (auto it = items.rbegin(); it != items.rend(); ++it) hotlist->CopyToClipboard(**it);
    if (!cut || hotlist->SaveDisabled()) return;
    for (HotlistItem* item : items) {
        for (HotlistFolder* f = &hotlist->ActiveFolder(); f; f = f->ParentFolder()) {
            if (f == item) {
                hotlist->SetActiveFolder(nullptr);
                break;
            }
        }
        item->Detach();
        delete item;
    }
    Save(g_window);
    FillFolders();
}

// A copy of every clipboard entry, in order, at the end of the folder.
void Paste() {
    Hotlist* hotlist = TheHotlist();
    HotlistFolder* folder = TargetFolder();
    if (!hotlist || !folder || hotlist->SaveDisabled() || !hotlist->Clipboard().FirstItem()) return;
    for (HotlistItem* item = hotlist->Clipboard().FirstItem(); item; item = item->NextItem()) {
        if (item->IsUrl()) folder->AppendItem(*new HotlistUrl(static_cast<const HotlistUrl&>(*item)));
        else folder->AppendItem(*new HotlistFolder(static_cast<const HotlistFolder&>(*item)));
    }
    folder->Renumber(0, false);
    Save(g_window);
    FillFolders();
}

void Properties() {
    Hotlist* hotlist = TheHotlist();
    if (!hotlist) return;
    std::vector<HotlistItem*> items = SelectedItems(g_lastTree ? g_lastTree : g_entries);
    if (items.empty()) return;
    HotlistItem* item = items.back();
    HotlistFolder* parent = item->ParentFolder();
    if (!parent || !EditHotlistItem(g_window, *item, *parent, hotlist->SaveDisabled())) return;
    parent->Sort(false);
    Save(g_window);
    FillFolders();
}

void NewEntry(bool folder) {
    Hotlist* hotlist = TheHotlist();
    HotlistFolder* into = TargetFolder();
    if (!hotlist || !into) return;
    std::unique_ptr<HotlistItem> item;
    if (folder) item = std::make_unique<HotlistFolder>("New Folder");
    else item = std::make_unique<HotlistUrl>();
    if (hotlist->EditNewItem(into, std::move(item), g_window)) FillFolders();
}

bool WindowCommand(int id) {
    Hotlist* hotlist = TheHotlist();
    if (!hotlist) return false;
    HWND tree = g_lastTree ? g_lastTree : g_entries;
    switch (id) {
        case CMD_HL_GET: OpenSelected(); return true;
        case CMD_HL_CUT: CopySelected(tree, true); return true;
        case CMD_HL_COPY: CopySelected(tree, false); return true;
        case CMD_HL_PASTE: Paste(); return true;
        case CMD_HL_DELETE: DeleteSelected(tree); return true;
        case CMD_HL_SELECT_ALL: SendTree(g_entries, ZT_SELECT, 1, -1); return true;
        case CMD_HL_PROPERTIES: Properties(); return true;
        case CMD_HL_NEW_FOLDER: NewEntry(true); return true;
        case CMD_HL_NEW_ITEM: NewEntry(false); return true;
        case CMD_HL_ADD_CURRENT:
            if (hotlist->AddWindowDocument(nullptr)) FillFolders();
            return true;
        case CMD_HL_SET_ACTIVE:
            if (HotlistFolder* folder = CaretFolder()) hotlist->SetActiveFolder(folder);
            return true;
        case CMD_HL_NEW_FILE:
        case CMD_HL_OPEN_FILE:
            if (hotlist->OpenHotlistFile(nullptr, id == CMD_HL_NEW_FILE, true, g_window)) FillFolders();
            return true;
        case CMD_HL_SAVE_NOW: Save(g_window); return true;
        case CMD_HL_SAVE_AS: (void)hotlist->SaveHotlistAs(nullptr, g_window); return true;
        case CMD_HL_SAVE_SELECTED: {
            HotlistFolder chosen;
            std::vector<HotlistItem*> items = SelectedItems(tree);
            for (auto it = items.rbegin(); it != items.rend(); ++it) {
                if ((*it)->IsUrl()) chosen.AppendItem(*new HotlistUrl(static_cast<const HotlistUrl&>(**it)));
                else chosen.AppendItem(*new HotlistFolder(static_cast<const HotlistFolder&>(**it)));
            }
            if (chosen.FirstItem()) (void)hotlist->SaveItemsAs(chosen, nullptr, g_window);
            return true;
        }
        case CMD_HL_INSERT_FILE:
            if (HotlistFolder* folder = TargetFolder(); folder && hotlist->AddFile(*folder, nullptr, g_window)) {
                Save(g_window);
                FillFolders();
            }
            return true;
        default: return false;
    }
}

void ShowItemMenu(HWND form, int x, int y) {
    Hotlist* hotlist = TheHotlist();
    HMENU menu = LoadMenuA(g_instance, MAKEINTRESOURCEA(IDM_HOTLIST_WINDOW));
    if (!menu || !hotlist) return;
    HMENU items = GetSubMenu(menu, 0);
    if (!hotlist->Clipboard().FirstItem()) EnableMenuItem(items, CMD_HL_PASTE, MF_BYCOMMAND | MF_GRAYED);
    TrackPopupMenu(items, TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, 0, form, nullptr);
    DestroyMenu(menu);
}

// Dragging entries of the list onto a folder: moved, or copied while Alt
// is held.
bool g_dragging = false;

// The folder under the screen point: a row of the folder tree, or a folder
// row of the list; null elsewhere.
HotlistFolder* DropFolder(POINT screen) {
    for (HWND tree : {g_folders, g_entries}) {
        RECT r;
        GetWindowRect(tree, &r);
        if (!PtInRect(&r, screen)) continue;
        POINT p = screen;
        ScreenToClient(tree, &p);
        const int row = static_cast<int>(SendTree(tree, ZT_HITTEST, 0, MAKELPARAM(p.x, p.y)));
        SendTree(tree, ZT_SETDROPTARGET, static_cast<WPARAM>(row), 0);
        HotlistItem* item = ItemOf(tree, row);
        return item && item->IsFolder() ? static_cast<HotlistFolder*>(item) : nullptr;
    }
    return nullptr;
}

void EndDrag(bool drop) {
    if (!g_dragging) return;
    g_dragging = false;
    POINT screen;
    GetCursorPos(&screen);
    HotlistFolder* target = drop ? DropFolder(screen) : nullptr;
    for (HWND tree : {g_folders, g_entries}) SendTree(tree, ZT_SETDROPTARGET, static_cast<WPARAM>(-1), 0);
    if (GetCapture() == g_form) ReleaseCapture();
    Hotlist* hotlist = TheHotlist();
    if (!target || !hotlist || hotlist->SaveDisabled()) return;
    const bool copy = GetKeyState(VK_MENU) < 0;
    std::vector<HotlistItem*> items = SelectedItems(g_entries);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        HotlistItem* item = *it;
        // A folder never goes into itself or below itself.
        bool inside = false;
        for (HotlistFolder* f = target; f; f = f->ParentFolder()) inside = inside || f == item;
        if (inside || (!copy && item->ParentFolder() == target)) continue;
        if (copy) {
            if (item->IsUrl()) target->AppendItem(*new HotlistUrl(static_cast<const HotlistUrl&>(*item)));
            else target->AppendItem(*new HotlistFolder(static_cast<const HotlistFolder&>(*item)));
        } else {
            target->AppendItem(*item);
        }
    }
    target->Renumber(0, false);
    target->Sort(false);
    Save(g_window);
    FillFolders();
}

class HotlistForm : public DialogBase {
public:
    HotlistForm() : DialogBase(HELP_HOTLIST) {}

protected:
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        LRESULT result;
        if (DialogProcFront(Handle(), message, wParam, lParam, PanelClient, 0, &result)) return result;
        switch (message) {
            case WM_INITDIALOG: return TRUE;
            case WM_SIZE: Layout(LOWORD(lParam), HIWORD(lParam)); return TRUE;
            case WM_COMMAND:
                if (!lParam && HIWORD(wParam) == 0 && WindowCommand(LOWORD(wParam))) return TRUE;
                return OnTreeNotice(LOWORD(wParam), HIWORD(wParam));
            case WM_CONTEXTMENU: OnContextMenu(reinterpret_cast<HWND>(wParam), lParam); return TRUE;
            case WM_MOUSEMOVE:
                if (g_dragging) {
                    POINT screen;
                    GetCursorPos(&screen);
                    SetCursor(LoadCursor(nullptr, DropFolder(screen) ? IDC_ARROW : IDC_NO));
                }
                return TRUE;
            case WM_LBUTTONUP: EndDrag(true); return TRUE;
            case WM_CANCELMODE:
            case WM_CAPTURECHANGED:
                if (reinterpret_cast<HWND>(lParam) != g_form) EndDrag(false);
                return FALSE;
            default: return FALSE;
        }
    }

private:
    void Layout(int width, int height) {
        if (g_splitter < 0) g_splitter = height / 3;
        const int top = std::min(g_splitter, std::max(height - 54, 0));
        MoveWindow(g_folders, 0, 0, width, top, TRUE);
        MoveWindow(g_entries, 0, top + 4, width, std::max(height - top - 4, 0), TRUE);
    }

    void OnContextMenu(HWND from, LPARAM at) {
        // The tree's inner view asks through the control.
        for (HWND tree : {g_folders, g_entries}) {
            if (from == tree || GetParent(from) == tree) g_lastTree = tree;
        }
        POINT p = {GET_X_LPARAM(at), GET_Y_LPARAM(at)};
        if (p.x == -1 && p.y == -1) {
            RECT r;
            GetWindowRect(g_lastTree ? g_lastTree : g_entries, &r);
            p = {r.left + 10, r.top + 10};
        }
        ShowItemMenu(Handle(), p.x, p.y);
    }

    INT_PTR OnTreeNotice(int id, int code) {
        if (id == IDC_HL_ENTRY_LIST && code == ZTN_BEGINDRAG) {
            g_dragging = true;
            SetCapture(Handle());
            return TRUE;
        }
        if ((id == IDC_HL_ENTRY_LIST || id == IDC_HL_FOLDER_TREE) && (code == ZTN_SELCHANGE || code == ZTN_CURRENTCHANGE))
            g_lastTree = GetDlgItem(Handle(), id);
        if (id == IDC_HL_FOLDER_TREE && code == ZTN_CURRENTCHANGE) {
            HotlistFolder* folder = CaretFolder();
            if (folder && TheHotlist()) TheHotlist()->SetActiveFolder(folder);
            FillEntries(folder);
            return TRUE;
        }
        if (id == IDC_HL_FOLDER_TREE && code == ZTN_EXPANDED) {
            // The open state goes with the file.
            const int rows = static_cast<int>(SendTree(g_folders, ZT_GETCOUNT, 0, 0));
            for (int row = 1; row < rows; ++row) {
                if (auto* folder = static_cast<HotlistFolder*>(ItemOf(g_folders, row)))
                    folder->expanded = SendTree(g_folders, ZT_ISEXPANDED, static_cast<WPARAM>(row), 0) != 0;
            }
            return TRUE;
        }
        if (id == IDC_HL_ENTRY_LIST && code == ZTN_OPEN) {
            OpenSelected();
            return TRUE;
        }
        if (id == IDC_HL_ENTRY_LIST && code == ZTN_HEADERCLICK) {
            SortByColumn(static_cast<int>(SendTree(g_entries, ZT_GETCLICKEDCOLUMN, 0, 0)));
            return TRUE;
        }
        return FALSE;
    }
};

// Delete in either tree deletes; the rest goes on to the control.
WNDPROC g_folderProc = nullptr, g_entryProc = nullptr;

LRESULT CALLBACK TreeKeys(HWND tree, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC previous = tree == g_folders ? g_folderProc : g_entryProc;
    if (message == WM_KEYDOWN && wParam == VK_DELETE) {
        DeleteSelected(tree);
        return 1;
    }
    return CallWindowProcA(previous, tree, message, wParam, lParam);
}

class HotlistFrame : public WindowBase {
protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        LRESULT result = 0;
        if (WindowProcFront(Handle(), message, wParam, lParam, 0, &result)) return result;
        switch (message) {
            case WM_SIZE:
                if (wParam != SIZE_MINIMIZED && g_form) MoveWindow(g_form, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
                break;
            case WM_SETFOCUS:
                if (g_entries) SetFocus(g_entries);
                return 0;
            case WM_DESTROY: OnDestroy(); break;
            default: break;
        }
        return DefaultHandling(message, wParam, lParam);
    }
    LRESULT DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam) override {
        return DefMDIChildProcA(Handle(), message, wParam, lParam);
    }
    void OnFinalMessage() override { delete this; }

private:
    void OnDestroy() {
        if (g_folderProc) SetWindowLongPtrA(g_folders, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_folderProc));
        if (g_entryProc) SetWindowLongPtrA(g_entries, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_entryProc));
        g_folderProc = g_entryProc = nullptr;
        if (g_frameWindow) CheckMenuItem(GetMenu(g_frameWindow), CMD_HOTLIST, MF_BYCOMMAND | MF_UNCHECKED);
        g_window = g_form = g_folders = g_entries = g_lastTree = nullptr;
        g_dragging = false;
    }
};

bool RegisterHotlistWindowClass(HINSTANCE instance) {
    if (g_registered) return true;
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    g_registered = WindowBase::RegisterWindowClass(wc) != 0;
    return g_registered;
}

bool SetUpForm() {
    auto* form = new HotlistForm();
    g_form = form->CreatePanel(kFormTemplate, g_window, PanelClient);
    if (!g_form || !RegisterModelessDialog(g_form)) {
        if (!g_form) delete form;
        else DestroyWindow(g_form);
        g_form = nullptr;
        ShowStringMessage(g_window, IDS_CANNOT_CREATE_DIALOG, kFormTemplate, MB_ICONHAND);
        return false;
    }
    g_folders = GetDlgItem(g_form, IDC_HL_FOLDER_TREE);
    g_entries = GetDlgItem(g_form, IDC_HL_ENTRY_LIST);
    for (HWND tree : {g_folders, g_entries}) {
        HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
        SendTree(tree, ZT_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    // Both replaced or neither.
    WNDPROC folderProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(g_folders, GWLP_WNDPROC));
    WNDPROC entryProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(g_entries, GWLP_WNDPROC));
    if (folderProc && entryProc) {
        g_folderProc = folderProc;
        g_entryProc = entryProc;
        SetWindowLongPtrA(g_folders, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TreeKeys));
        SetWindowLongPtrA(g_entries, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TreeKeys));
    }
    SetUpColumns();
    RECT client;
    GetClientRect(g_window, &client);
    MoveWindow(g_form, 0, 0, client.right, client.bottom, TRUE);
    ShowWindow(g_form, SW_SHOW);
    FillFolders();
    return true;
}

void OpenHotlistWindow() {
    HINSTANCE instance = g_instance ? g_instance : GetModuleHandleA(nullptr);
    if (!RegisterHotlistWindowClass(instance) || !g_mdiClient || !TheHotlist()) return;
    auto* frame = new HotlistFrame();
    MDICREATESTRUCTA create{};
    create.szClass = kClassName;
    create.szTitle = "Hotlist";
    create.hOwner = instance;
    create.x = 75;
    create.y = 50;
    create.cx = 538 - 75;
    create.cy = 505 - 50;
    create.style = 0x54C80000;
    create.lParam = reinterpret_cast<LPARAM>(frame);
    g_window = reinterpret_cast<HWND>(SendMessageA(g_mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
    if (!g_window) {
        delete frame;
        ShowStringMessage(GetActiveWindow(), IDS_CANNOT_CREATE_WINDOW, "HL_MDI", MB_ICONINFORMATION);
        return;
    }
    if (!SetUpForm()) return;
    if (g_frameWindow) CheckMenuItem(GetMenu(g_frameWindow), CMD_HOTLIST, MF_BYCOMMAND | MF_CHECKED);
}

}  // namespace

void ToggleHotlistWindow() {
    if (g_window && IsWindow(g_window)) {
        SendMessageA(g_mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(g_window), 0);
        return;
    }
    OpenHotlistWindow();
}

HWND HotlistWindowHandle() {
    return g_window;
}

HWND HotlistFolderTree() {
    return g_folders;
}

HWND HotlistEntryList() {
    return g_entries;
}

void RefreshHotlistWindow() {
    if (g_window) FillFolders();
}
