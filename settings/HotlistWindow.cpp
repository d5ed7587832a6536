/*
 * Shows the hotlist in a window that is either docked at the frame's left edge or floating as an
 * MDI child. A HotlistFrame window holds a HotlistForm dialog panel with the folder tree above a
 * SplitterBar and the entry list below it. The window and control handles, the settings read from
 * and written to the ini section, and the drag state all live in file globals that OnDestroy
 * clears. FillFolders rebuilds both trees from the hotlist, and changes made through
 * WindowCommand, the tree key handler or a drag mostly end with Save and then FillFolders, so no
 * row keeps a pointer to a deleted item. OpenHotlistWindow registers the classes, makes the window
 * and then runs SetUpForm, which sets up fonts, columns and layout before the trees are filled.
 */
#include "settings/HotlistWindow.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include <windowsx.h>

#include "core/AppGlobals.h"
#include "core/DialogRuntime.h"
#include "core/MessageBoxes.h"
#include "core/TreeControl.h"
#include "core/WindowBase.h"
#include "layout/BitmapStrip.h"
#include "resources/CoreIds.h"
#include "resources/HotlistIds.h"
#include "settings/Hotlist.h"
#include "settings/HotlistItemDialog.h"
#include "core/Preferences.h"
#include "documents/Document.h"
#include "net/UrlHandle.h"
#include "windows/WindowList.h"

namespace {

const char kClassName[] = "HOTLIST_DOCKED_OR_MDI";
const char kFormTemplate[] = "HL_MAINCLIENT";
// Sort states of a column header, in the order a click cycles them.
enum class HeaderState { Ascending, Descending, UserOrder };

const char kSplitterClass[] = "HL_VERTSPLITTERCLASS";
const char kSection[] = "HOTLISTWINDOW";
// The splitter bars' thickness, and the least height of the entry list.
constexpr int kBar = 4;
constexpr int kLeastListHeight = 50;
constexpr int kLeastDockedWidth = 50;

// The outer window, its form, the two trees and the splitter bar; OnDestroy sets them all back to
// null, and code that can run without a window checks them.
HWND g_window = nullptr, g_form = nullptr, g_folders = nullptr, g_entries = nullptr, g_splitterBar = nullptr;
bool g_registered = false;
// While the form is being made, the docked window answers no panel kind
// (so that the form stays inside it) and neither form keeps its size.
bool g_makingForm = false;

HotlistWindowSettings g_settings;

// Only the floating window is an MDI child with WS_EX_MDICHILD, so a window without it is the
// docked one; with no window the answer is false.
bool Docked() {
    return g_window && !(GetWindowLongA(g_window, GWL_EXSTYLE) & WS_EX_MDICHILD);
}

Hotlist* TheHotlist() {
    return GetHotlist();
}

// Each row's data is the HotlistItem pointer stored by FillEntries or AddFolderRows.
HotlistItem* ItemOf(HWND tree, int row) {
    return reinterpret_cast<HotlistItem*>(GetTreeItemData(tree, row));
}

// Column 0 stands for the title, 1 for the visit time, 2 for the creation
// time; the user's own order shows on the Title column.
int ColumnOfKey(uint32_t key) {
    // The visited bit is tested first, so a key with both time bits maps to column 1.
    if (key & kSortByVisited) return 1;
    if (key & kSortByCreated) return 2;
    return 0;
}

uint32_t KeyOfColumn(int column) {
    return column == 1 ? kSortByVisited : column == 2 ? kSortByCreated : kSortByTitle;
}

// Puts the sort picture on one column header and clears the others; with no title, visited or
// created bit set, the order is the user's and the "none" picture goes on the Title column.
void ShowSortState() {
    Hotlist* hotlist = TheHotlist();
    if (!hotlist || !g_entries) return;
    const HotlistFolder& root = hotlist->Root();
    const bool user = !(root.sortKey & (kSortByTitle | kSortByVisited | kSortByCreated));
    const int sorted = user ? 0 : ColumnOfKey(root.sortKey);
    const char* picture = user ? "HL_SORTN" : root.ascending ? "HL_SORTA" : "HL_SORTD";
    for (int c = 0; c < 3; ++c) {
        // Columns other than the sorted one get a null bitmap, which takes their picture away.
        HBITMAP bitmap = c == sorted ? LoadBitmapA(g_instance, picture) : nullptr;
        SetTreeColumnAttribute(g_entries, c, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bitmap)), 1);
    }
}

// The rows' pictures, from the hotlist's strip: an address, a folder.
enum RowPicture { kPagePicture, kFolderPicture, kRowPictures };
HBITMAP g_rowPictures[kRowPictures] = {};

uint32_t PictureOf(const HotlistItem& item) {
    return static_cast<uint32_t>(
        reinterpret_cast<uintptr_t>(g_rowPictures[item.IsFolder() ? kFolderPicture : kPagePicture]));
}

// Builds both row bitmaps from cells 0 and 1 of the "HotList" strip on the window colour; if the
// strip cannot be built the pictures stay null and rows show none.
void MakeRowPictures() {
    BitmapStrip strip(g_instance ? g_instance : GetModuleHandleA(nullptr), "HotList", 8, false);
    if (!strip.Build()) return;
    const COLORREF back = GetSysColor(COLOR_WINDOW);
    g_rowPictures[kPagePicture] = strip.MakeCellBitmap(0, BitmapStrip::kOverColour, back);
    g_rowPictures[kFolderPicture] = strip.MakeCellBitmap(1, BitmapStrip::kOverColour, back);
}

void FreeRowPictures() {
    for (HBITMAP& picture : g_rowPictures) {
        if (picture) DeleteObject(picture);
        picture = nullptr;
    }
}

// Shows the folder's direct items as flat rows of three tab-separated cells, for example "News\t
// \t " plus the creation date for an entry never visited; a null folder just empties the list.
void FillEntries(HotlistFolder* folder) {
    // Redraw is off while the rows are replaced so the list is painted once, after the
    // InvalidateRect below.
    SendMessageA(g_entries, WM_SETREDRAW, FALSE, 0);
    TreeDeleteAllItems(g_entries);
    if (folder) {
        for (HotlistItem* item = folder->FirstItem(); item; item = item->NextItem()) {
            const std::string cells = item->Name() + "\t " + HotlistDisplayTime(item->visited) + "\t " +
                                      HotlistDisplayTime(item->created);
            TreeInsertItem(g_entries, 0, cells.c_str(), reinterpret_cast<LPARAM>(item), PictureOf(*item));
        }
    }
    SendMessageA(g_entries, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(g_entries, nullptr, TRUE);
}

// Adds only sub-folders, depth-first, each at the tree level of its depth; activeRow ends up on
// the last active folder met, else stays on the row it came in with.
void AddFolderRows(HotlistFolder& folder, int level, int* activeRow) {
    for (HotlistItem* item = folder.FirstItem(); item; item = item->NextItem()) {
        if (!item->IsFolder()) continue;
        auto& sub = static_cast<HotlistFolder&>(*item);
        const int row =
            TreeInsertItem(g_folders, level, sub.Name().c_str(), reinterpret_cast<LPARAM>(&sub), PictureOf(sub));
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
    int activeRow =
        TreeInsertItem(g_folders, 0, "Hotlist", reinterpret_cast<LPARAM>(&hotlist->Root()), PictureOf(hotlist->Root()));
    AddFolderRows(hotlist->Root(), 1, &activeRow);
    const int rows = static_cast<int>(SendTree(g_folders, ZT_GETCOUNT, 0, 0));
    // Rows are visited from the bottom up and the root row 0 is skipped; working upward means
    // whatever the tree does to rows below a collapsed one never touches a row still to be
    // visited.
    for (int row = rows - 1; row > 0; --row) {
        auto* folder = static_cast<HotlistFolder*>(ItemOf(g_folders, row));
        if (folder && !folder->expanded) SendTree(g_folders, ZT_EXPAND, static_cast<WPARAM>(row), 0);
    }
    SendTree(g_folders, ZT_SETCURRENT, static_cast<WPARAM>(activeRow), 0);
    SendMessageA(g_folders, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(g_folders, nullptr, TRUE);
    // The entry list shows the active folder, the same one the caret was put on.
    FillEntries(&hotlist->ActiveFolder());
}

// Null when there is no caret row or its item is not a folder.
HotlistFolder* CaretFolder() {
    const int row = static_cast<int>(SendTree(g_folders, ZT_GETCURRENT, 0, 0));
    HotlistItem* item = ItemOf(g_folders, row);
    return item && item->IsFolder() ? static_cast<HotlistFolder*>(item) : nullptr;
}

void Save(HWND owner) {
    if (Hotlist* hotlist = TheHotlist()) hotlist->SaveTold(owner);
}

// The selected entries of the list, or the caret's folder of the folder
// tree (never the root), last first so that deleting them keeps the others.
std::vector<HotlistItem*> SelectedItems(HWND tree) {
    std::vector<HotlistItem*> items;
    // The array ends with -1; a null array means nothing is selected.
    std::unique_ptr<int32_t[]> rows = GetSelectedTreeItems(tree);
    if (!rows) return items;
    Hotlist* hotlist = TheHotlist();
    for (int i = 0; rows[i] != -1; ++i) {
        HotlistItem* item = ItemOf(tree, rows[i]);
        // Inserting at the front reverses the row order; the root is never included, so it cannot
        // be deleted, cut or edited through this list.
        if (item && (!hotlist || item != &hotlist->Root())) items.insert(items.begin(), item);
    }
    return items;
}

// Nothing is deleted while saving is disabled; a single entry from the list goes without asking,
// while several items or any folder-tree row need the user's OK.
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
        // A folder's contents are cleared before it is unlinked and deleted.
        if (item->IsFolder()) static_cast<HotlistFolder*>(item)->Clear();
        item->Detach();
        delete item;
    }
    // The rows still point at the deleted items, so FillFolders must rebuild both trees before
    // they are used again.
    Save(g_window);
    FillFolders();
}

// Opens only addresses, folders are skipped, and because SelectedItems lists rows last first they
// open in reverse row order.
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
    // Example: sorted by Title ascending, a click on column 0 gives descending and another gives
    // the user order; a click on column 1 then sorts by visit time ascending.
    if (!user && ColumnOfKey(root.sortKey) == column) state = root.ascending ? HeaderState::Descending : HeaderState::UserOrder;
    else if (user && column == 0) state = HeaderState::Ascending;
    if (state == HeaderState::UserOrder) {
        // kSortByOrder is taken to have none of the three column bits, which is how ShowSortState
        // and this function recognise the user order.
        hotlist->SetSortOrder(kSortByOrder, true);
    } else {
        hotlist->SetSortOrder(KeyOfColumn(column), state == HeaderState::Ascending);
    }
    ShowSortState();
    FillFolders();
}

// Owned here: LoadCustomFont deletes the previous one before making the next.
HFONT g_customFont = nullptr;

// The trees' font: the custom one when chosen, else the program's
// interface font, else the system's.
HFONT WindowFont() {
    if (g_settings.customFont && g_customFont) return g_customFont;
    if (g_settings.useUiFont && g_preferences && g_preferences->GetUiFont()) return g_preferences->GetUiFont();
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// The font is made only when the custom font is chosen and preferences hold one under
// kStyleHotlistTree; otherwise it stays null and WindowFont falls back.
void LoadCustomFont() {
    if (g_customFont) DeleteObject(g_customFont);
    g_customFont = nullptr;
    LOGFONTA font{};
    if (g_settings.customFont && g_preferences && g_preferences->ReadFont(kStyleHotlistTree, &font))
        g_customFont = CreateFontIndirectA(&font);
}

// The width of the two time columns: a date in the window's font.
int g_timeWidth = 0;

// The user changed a column's width: the time columns stay as wide as a
// date, what was taken from or given to them goes to the Title column,
// whose width is kept for the form (docked or floating).
void ColumnSized() {
    int title = GetTreeColumnWidth(g_entries, 0);
    // Only the first time column found changed is corrected; for example with g_timeWidth 120 and
    // column 1 dragged to 150, it goes back to 120 and the Title column grows by 30.
    for (int column : {1, 2}) {
        const int width = GetTreeColumnWidth(g_entries, column);
        // A negative width means the column could not be read, so it is left alone.
        if (width < 0 || width == g_timeWidth) continue;
        (void)SetTreeColumnWidth(g_entries, column, g_timeWidth);
        title += width - g_timeWidth;
        (void)SetTreeColumnWidth(g_entries, 0, title);
        break;
    }
    if (title < 0) return;
    (Docked() ? g_settings.cxNameDocked : g_settings.cxNameFloating) = title;
}

void SetUpColumns() {
    ZtColumn columns[3] = {};
    const char* titles[3] = {"  Title", "  Last Visited", "  Created "};
    // The time columns are as wide as a date in the window's font.
    HDC dc = GetDC(g_entries);
    HGDIOBJ old = SelectObject(dc, WindowFont());
    // Time 1 is measured when there is no hotlist, since time 0 would format as "" and give a zero
    // width; the three blanks add a margin.
    const std::string sample = "   " + HotlistDisplayTime(TheHotlist() ? TheHotlist()->Root().created : 1);
    SIZE size = {};
    GetTextExtentPoint32A(dc, sample.c_str(), static_cast<int>(sample.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(g_entries, dc);
    g_timeWidth = size.cx;
    const int widths[3] = {Docked() ? g_settings.cxNameDocked : g_settings.cxNameFloating, size.cx, size.cx};
    for (int i = 0; i < 3; ++i) {
        columns[i].width = widths[i];
        // lstrcpynA cuts a title to the field's size and always ends it with a null.
        lstrcpynA(columns[i].title, titles[i], sizeof columns[i].title);
    }
    SendTree(g_entries, ZT_SETCOLUMNS, 3, reinterpret_cast<LPARAM>(columns));
    // Redoing the columns loses their header pictures, so the sort state is shown again.
    ShowSortState();
}


// The folder a command works in: the folder tree's caret folder.
HotlistFolder* TargetFolder() {
    HotlistFolder* folder = CaretFolder();
    // Falls back to the root when the caret is not on a folder, and to null only without a
    // hotlist.
    return folder ? folder : TheHotlist() ? &TheHotlist()->Root() : nullptr;
}

// The tree that had the focus last, for commands from the menu.
HWND g_lastTree = nullptr;

void CopySelected(HWND tree, bool cut) {
    Hotlist* hotlist = TheHotlist();
    if (!hotlist) return;
    std::vector<HotlistItem*> items = SelectedItems(tree);
    if (items.empty()) return;
    // The clipboard is emptied first, so it holds only this selection.
    hotlist->ClearClipboard();
    // SelectedItems lists them last first; the clipboard keeps their order.
    for (auto it = items.rbegin(); it != items.rend(); ++it) hotlist->CopyToClipboard(**it);
    // Cutting while saving is disabled acts as a copy: the originals stay.
    if (!cut || hotlist->SaveDisabled()) return;
    for (HotlistItem* item : items) {
        // When the active folder is a cut item or lies inside one, the root becomes the active
        // folder before the item is deleted.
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
        // Each clipboard item is copied with its own type's copy constructor, so the clipboard
        // keeps its items and can be pasted again.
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
    // The last tree that had the focus decides what the properties are for; the entry list is used
    // when none has yet.
    HWND tree = g_lastTree ? g_lastTree : g_entries;
    // The root in the folder tree stands for the hotlist's file.
    if (tree == g_folders && ItemOf(g_folders, static_cast<int>(SendTree(g_folders, ZT_GETCURRENT, 0, 0))) ==
                                 &hotlist->Root()) {
        ShowHotlistFileProperties(g_window, hotlist->Path());
        return;
    }
    std::vector<HotlistItem*> items = SelectedItems(tree);
    if (items.empty()) return;
    // SelectedItems lists rows last first, so back() is the first selected row.
    HotlistItem* item = items.back();
    HotlistFolder* parent = item->ParentFolder();
    // The parent is passed for display; when saving is disabled the dialog opens with OK greyed,
    // so it returns false and nothing is saved.
    if (!parent || !EditHotlistItem(g_window, *item, *parent, hotlist->SaveDisabled())) return;
    // A renamed entry may belong elsewhere in a sorted folder, so the parent is sorted before
    // saving and refilling.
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
    // The window is refilled only when EditNewItem reports success.
    if (hotlist->EditNewItem(into, std::move(item), g_window)) FillFolders();
}

// A command for the window itself, posted to it.
const UINT kWindowCommand = WM_APP + 0x48;


// Gives both trees the font WindowFont now picks, then redoes the columns because the date width
// depends on that font.
void ApplyFonts() {
    for (HWND tree : {g_folders, g_entries}) {
        if (tree) SendTree(tree, ZT_SETFONT, reinterpret_cast<WPARAM>(WindowFont()), TRUE);
    }
    if (g_entries) SetUpColumns();
}

// Collects the window and menu settings into a HotlistPreferences, runs the dialog, and on OK
// writes them back and reloads and applies the font; Cancel changes nothing.
void EditPreferences() {
    Hotlist* hotlist = TheHotlist();
    if (!hotlist) return;
    HotlistPreferences p;
    p.customFont = g_settings.customFont;
    if (g_preferences) (void)g_preferences->ReadFont(kStyleHotlistTree, &p.font);
    p.treeMenuChars = g_settings.treeMenuChars;
    p.ownerDraw = hotlist->MenuSettings().ownerDraw;
    p.showCommands = hotlist->MenuSettings().showCommands;
    p.maxWidthRatio = hotlist->MenuSettings().maxWidthRatio;
    if (!EditHotlistPreferences(g_window ? g_window : g_frameWindow, p)) return;
    g_settings.customFont = p.customFont;
    // The font is stored only when a custom font with a face name was chosen, so an empty LOGFONT
    // never replaces a kept one.
    if (p.customFont && g_preferences && p.font.lfFaceName[0]) g_preferences->WriteFont(kStyleHotlistTree, p.font);
    g_settings.treeMenuChars = p.treeMenuChars;
    hotlist->MenuSettings().ownerDraw = p.ownerDraw;
    hotlist->MenuSettings().showCommands = p.showCommands;
    hotlist->MenuSettings().maxWidthRatio = p.maxWidthRatio;
    LoadCustomFont();
    ApplyFonts();
}

// Every open document window as an entry of the folder, sorted after.
void AddOpenWindows(HotlistFolder& folder) {
    if (!g_windowList) return;
    for (HWND view = g_windowList->NextWindowId(true); view; view = g_windowList->NextWindowId(false)) {
        DocumentWindow* w = g_windowList->FindWindowById(view);
        Document* d = w ? w->CurrentDocument() : nullptr;
        const char* address = d ? d->GetUrl().GetName() : nullptr;
        const char* title = d ? d->GetTitle() : nullptr;
        // The document's title is used as the name when it is not empty, else its address, else an
        // empty name.
        auto* entry = new HotlistUrl(title && *title ? title : address ? address : "", address ? address : "");
        entry->visited = HotlistNow();
        folder.AppendItem(*entry);
    }
    folder.Sort(false);
}

// Carries out a hotlist command and returns true, or returns false for any other id so the caller
// can go on with it.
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
        // The chosen items are copied, in row order, into a temporary folder, and only that folder
        // is passed to SaveItemsAs.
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
        case CMD_HL_INSERT_FAVORITES:
            if (HotlistFolder* folder = TargetFolder(); folder && hotlist->InsertFavorites(*folder, g_window)) {
                Save(g_window);
                FillFolders();
            }
            return true;
        case CMD_HL_ADD_ALL:
            if (HotlistFolder* folder = TargetFolder()) {
                AddOpenWindows(*folder);
                Save(g_window);
                FillFolders();
            }
            return true;
        // The window's own menu: posted, since the window it acts on may be
        // the one whose menu is giving the command.
        case CMD_HL_DOCKING:
        case CMD_HL_CLOSE:
            PostMessageA(g_window, kWindowCommand, static_cast<WPARAM>(id), 0);
            return true;
        // Only the stored setting is flipped here; ShowItemMenu and ShowWindowMenu read it for
        // their check marks.
        case CMD_HL_STAY_ON_TOP: g_settings.stayOnTop = !g_settings.stayOnTop; return true;
        case CMD_HL_PREFERENCES: EditPreferences(); return true;
        default: return false;
    }
}

// Builds the context menu from the resource's first sub-menu and appends the second, "&View", to
// it; the whole loaded menu is destroyed once TrackPopupMenu returns.
void ShowItemMenu(HWND form, int x, int y) {
    Hotlist* hotlist = TheHotlist();
    HMENU menu = LoadMenuA(g_instance, MAKEINTRESOURCEA(IDM_HOTLIST_WINDOW));
    if (!menu || !hotlist) return;
    HMENU items = GetSubMenu(menu, 0);
    if (!hotlist->Clipboard().FirstItem()) EnableMenuItem(items, CMD_HL_PASTE, MF_BYCOMMAND | MF_GRAYED);
    // Nothing to add without a document.
    DocumentWindow* active = g_windowList ? g_windowList->FindWindowById(g_windowList->GetActiveWindow()) : nullptr;
    if (!active || !active->CurrentDocument()) {
        EnableMenuItem(items, CMD_HL_ADD_CURRENT, MF_BYCOMMAND | MF_GRAYED);
        EnableMenuItem(items, CMD_HL_ADD_ALL, MF_BYCOMMAND | MF_GRAYED);
    }
    // The caret's folder is the active one already.
    DeleteMenu(items, CMD_HL_SET_ACTIVE, MF_BYCOMMAND);
    // Select All applies to the entry list only, so it is removed when the folder tree had the
    // focus.
    if (g_lastTree == g_folders) DeleteMenu(items, CMD_HL_SELECT_ALL, MF_BYCOMMAND);
    // Nothing that changes the hotlist while it may not be saved.
    if (hotlist->SaveDisabled()) {
        // Items from position 1 on are deleted one by one, at most 13, and the loop stops while
        // one item is left.
        for (int i = 0; i < 13 && GetMenuItemCount(items) > 1; ++i) DeleteMenu(items, 1, MF_BYPOSITION);
    }
    // The window's own items under "&View".
    HMENU view = GetSubMenu(menu, 1);
    CheckMenuItem(view, CMD_HL_DOCKING, MF_BYCOMMAND | (Docked() ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(view, CMD_HL_STAY_ON_TOP, MF_BYCOMMAND | (g_settings.stayOnTop ? MF_CHECKED : MF_UNCHECKED));
    // A docked window stands beside the MDI client, so the stay-on-top choice is greyed there.
    if (Docked()) EnableMenuItem(view, CMD_HL_STAY_ON_TOP, MF_BYCOMMAND | MF_GRAYED);
    // Detaching "&View" from the loaded menu before appending it to items keeps it under one
    // parent, so DestroyMenu of the loaded menu destroys it once, through items.
    RemoveMenu(menu, 1, MF_BYPOSITION);
    AppendMenuA(items, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(items, MF_POPUP, reinterpret_cast<UINT_PTR>(view), "&View");
    // The chosen command reaches the form as WM_COMMAND, where WindowCommand handles it.
    TrackPopupMenu(items, TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, 0, form, nullptr);
    DestroyMenu(menu);
}

// Dragging entries of the list: onto a folder they move (copied while Alt
// is held), onto an entry of the list they go in front of it, onto a
// document window (or the MDI client) they open.
bool g_dragging = false;

// The result of a drop test; Takes is false when the point is over nothing that accepts entries.
struct DropPlace {
    HotlistFolder* folder = nullptr;  // the folder they go into
    HotlistItem* before = nullptr;    // the entry they go in front of
    HWND view = nullptr;              // the document window they open in
    bool newWindow = false;           // dropped on the MDI client
    bool Takes() const { return folder || view || newWindow; }
};

// What is under the screen point; a row of a tree is marked as the target.
DropPlace DropAt(POINT screen) {
    DropPlace place;
    // A point over either tree ends the search there, even when no row is under it, so a drop on a
    // tree's empty space does nothing.
    for (HWND tree : {g_folders, g_entries}) {
        RECT r;
        GetWindowRect(tree, &r);
        if (!PtInRect(&r, screen)) continue;
        POINT p = screen;
        ScreenToClient(tree, &p);
        const int row = static_cast<int>(SendTree(tree, ZT_HITTEST, 0, MAKELPARAM(p.x, p.y)));
        // The row under the pointer is marked as drop target on every test; EndDrag removes the
        // marks in both trees.
        SendTree(tree, ZT_SETDROPTARGET, static_cast<WPARAM>(row), 0);
        HotlistItem* item = ItemOf(tree, row);
        if (item && item->IsFolder()) {
            place.folder = static_cast<HotlistFolder*>(item);
        } else if (item && tree == g_entries) {
            place.before = item;
            place.folder = item->ParentFolder();
        }
        return place;
    }
    HWND w = WindowFromPoint(screen);
    if (w && w == g_mdiClient) {
        place.newWindow = true;
        return place;
    }
    // The window under the pointer and its parents are climbed until a document window is found,
    // so a drop on any child of a document window opens there.
    for (; w && g_windowList; w = GetParent(w)) {
        if (g_windowList->IsDocumentWindow(w)) {
            place.view = w;
            break;
        }
    }
    return place;
}

// Dropped on a window: the first opens there (in a new window on the MDI
// client), the others each in a new window.
void OpenDropped(const std::vector<HotlistItem*>& lastFirst, const DropPlace& place) {
    bool first = true;
    for (auto it = lastFirst.rbegin(); it != lastFirst.rend(); ++it) {
        (void)OpenHotlistItem(**it, !(first && place.view), first ? place.view : nullptr, false);
        first = false;
    }
}

// A drop in front of an entry needs the user's own order: the order shown
// becomes it, when the user agrees.
bool UseShownOrder(Hotlist& hotlist) {
    const HotlistFolder& root = hotlist.Root();
    // Already in user order: nothing to ask.
    if (!(root.sortKey & (kSortByTitle | kSortByVisited | kSortByCreated))) return true;
    if (ShowTextBox(g_window,
                    "User defined item order is not possible while the list is sorted.\nDo you want to use the "
                    "current sorted order as your user defined order?",
                    "Overwrite User Defined Item Order?", MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
        return false;
    hotlist.Root().Renumber(0, true);
    hotlist.SetSortOrder(kSortByOrder, true);
    ShowSortState();
    return true;
}

// Ends an entry drag; drop is false when the drag is cancelled, and only then is nothing tested
// under the pointer.
void EndDrag(bool drop) {
    if (!g_dragging) return;
    // The flag is cleared before ReleaseCapture, whose WM_CAPTURECHANGED calls EndDrag(false)
    // again; that second call then returns at once.
    g_dragging = false;
    POINT screen;
    GetCursorPos(&screen);
    const DropPlace place = drop ? DropAt(screen) : DropPlace{};
    for (HWND tree : {g_folders, g_entries}) SendTree(tree, ZT_SETDROPTARGET, static_cast<WPARAM>(-1), 0);
    if (GetCapture() == g_form) ReleaseCapture();
    Hotlist* hotlist = TheHotlist();
    std::vector<HotlistItem*> items = SelectedItems(g_entries);
    if (!hotlist || items.empty()) return;
    if (place.view || place.newWindow) {
        OpenDropped(items, place);
        return;
    }
    HotlistFolder* target = place.folder;
    // Moving and copying both change the hotlist, so neither is done while saving is disabled.
    if (!target || hotlist->SaveDisabled()) return;
    // On one of the dragged entries themselves: nowhere to go.
    if (place.before && std::find(items.begin(), items.end(), place.before) != items.end()) return;
    if (place.before && !UseShownOrder(*hotlist)) return;
    // The Alt key, read as VK_MENU, makes the drag copy instead of move.
    const bool copy = GetKeyState(VK_MENU) < 0;
    // Items are walked in row order, so several entries dropped in front of X keep their order: A
    // then B give A, B, X.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        HotlistItem* item = *it;
        // A folder never goes into itself or below itself.
        bool inside = false;
        // The target and each of its parents are compared with the item, so a folder is skipped
        // when the target is the folder itself or lies inside it.
        for (HotlistFolder* f = target; f; f = f->ParentFolder()) inside = inside || f == item;
        // A move into the folder the item is already in, without a place in front of an entry,
        // would change nothing, so it is skipped.
        if (inside || (!copy && !place.before && item->ParentFolder() == target)) continue;
        HotlistItem* moved = item;
        if (copy) {
            if (item->IsUrl()) moved = new HotlistUrl(static_cast<const HotlistUrl&>(*item));
            else moved = new HotlistFolder(static_cast<const HotlistFolder&>(*item));
        }
        if (place.before) {
            // A moved entry is unlinked before being put in front of another; a copy is new and
            // has no place to leave.
            if (!copy) moved->Detach();
            moved->InsertBeforeSibling(*place.before);
        } else {
            target->AppendItem(*moved);
        }
    }
    // The target is renumbered and sorted once, after all items are placed.
    target->Renumber(0, false);
    target->Sort(false);
    Save(g_window);
    FillFolders();
}

// An inverted bar marks where a dragged splitter would go.
void InvertBar(HWND window, const RECT& bar) {
    // When no DC is available with these options, a plain GetDC of the window is used.
    HDC dc = GetDCEx(window, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS | DCX_LOCKWINDOWUPDATE);
    if (!dc) dc = GetDC(window);
    // DSTINVERT undoes itself, so drawing the same bar twice erases it; ShowBar and the edge drag
    // rely on this.
    PatBlt(dc, bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top, DSTINVERT);
    ReleaseDC(window, dc);
}

void LayOutForm();

// The bar between the two trees: dragged, it moves the border between
// them (the entry list keeps at least 50 pixels).
class SplitterBar : public WindowBase {
public:
    HWND CreateFor(HWND form) {
        return CreateWindowFor(0, kSplitterClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, kBar, form, nullptr,
                               g_instance ? g_instance : GetModuleHandleA(nullptr));
    }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_SETCURSOR: SetCursor(LoadCursor(nullptr, IDC_SIZENS)); return TRUE;
            case WM_LBUTTONDOWN:
                SetCapture(Handle());
                dragging_ = true;
                // at_ starts at the bar's top in form coordinates, and pressedAt_ is where in the
                // bar it was grabbed.
                at_ = TopInForm();
                pressedAt_ = GET_Y_LPARAM(lParam);
                ShowBar();
                return 0;
            case WM_MOUSEMOVE:
                if (dragging_) {
                    ShowBar();
                    // The bar window stays put while dragging, so the pointer's y is relative to
                    // its old top; with the top at 100, grabbed at 2 and the pointer at 30, at_ is
                    // 128, then limited.
                    at_ = Limited(TopInForm() + GET_Y_LPARAM(lParam) - pressedAt_);
                    ShowBar();
                }
                return 0;
            case WM_LBUTTONUP:
                if (dragging_) {
                    End();
                    // The new place is stored and LayOutForm moves both trees and the bar to it.
                    g_settings.ySplitter = at_;
                    LayOutForm();
                }
                return 0;
            case WM_CANCELMODE:
            case WM_CAPTURECHANGED:
                // A lost capture erases the bar without storing a new place, and the message still
                // goes to DefWindowProcA.
                if (dragging_) End();
                break;
            default: break;
        }
        return DefWindowProcA(Handle(), message, wParam, lParam);
    }
    // The object deletes itself when its window is gone; SetUpForm does not keep the pointer.
    void OnFinalMessage() override { delete this; }

private:
    int TopInForm() const {
        RECT r;
        GetWindowRect(Handle(), &r);
        POINT p = {r.left, r.top};
        ScreenToClient(g_form, &p);
        return p.y;
    }
    // Keeps the bar between 0 and the form's height less the bar and kLeastListHeight; a 400-pixel
    // form allows 0 to 346.
    static int Limited(int y) {
        RECT form;
        GetClientRect(g_form, &form);
        return std::max(0, std::min(y, static_cast<int>(form.bottom) - kBar - kLeastListHeight));
    }
    void ShowBar() const {
        RECT form;
        GetClientRect(g_form, &form);
        InvertBar(g_form, RECT{0, at_, form.right, at_ + kBar});
    }
    void End() {
        ShowBar();
        dragging_ = false;
        if (GetCapture() == Handle()) ReleaseCapture();
    }
    bool dragging_ = false;
    int at_ = 0;
    int pressedAt_ = 0;  // where in the bar it was taken
};

// The folder tree above the bar, the entry list below it.
void LayOutForm() {
    if (!g_form) return;
    RECT r;
    GetClientRect(g_form, &r);
    const int width = r.right, height = r.bottom;
    // A ySplitter of -1, the default when none is stored, puts the bar a third of the way down; a
    // 300-pixel form gives 100.
    if (g_settings.ySplitter < 0) g_settings.ySplitter = height / 3;
    // The same limit as SplitterBar::Limited, so the entry list keeps at least kLeastListHeight
    // pixels.
    const int top = std::max(0, std::min(g_settings.ySplitter, height - kBar - kLeastListHeight));
    MoveWindow(g_folders, 0, 0, width, top, TRUE);
    if (g_splitterBar) MoveWindow(g_splitterBar, 0, top, width, kBar, TRUE);
    // The entry list takes what is left below the bar, never a negative height.
    MoveWindow(g_entries, 0, top + kBar, width, std::max(height - top - kBar, 0), TRUE);
}

// Shows only the resource's second sub-menu, the window's own commands, for clicks on the form's
// empty area or the bar.
void ShowWindowMenu(HWND form, int x, int y) {
    HMENU menu = LoadMenuA(g_instance, MAKEINTRESOURCEA(IDM_HOTLIST_WINDOW));
    if (!menu) return;
    HMENU popup = GetSubMenu(menu, 1);
    CheckMenuItem(popup, CMD_HL_DOCKING, MF_BYCOMMAND | (Docked() ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(popup, CMD_HL_STAY_ON_TOP, MF_BYCOMMAND | (g_settings.stayOnTop ? MF_CHECKED : MF_UNCHECKED));
    if (Docked()) EnableMenuItem(popup, CMD_HL_STAY_ON_TOP, MF_BYCOMMAND | MF_GRAYED);
    TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, 0, form, nullptr);
    DestroyMenu(menu);
}

class HotlistForm : public DialogBase {
public:
    HotlistForm() : DialogBase(HELP_HOTLIST) {}

protected:
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        LRESULT result;
        // The shared dialog handling gets first turn; when it reports the message handled, its
        // result is returned and the cases below never see it.
        if (DialogProcFront(Handle(), message, wParam, lParam, PanelClient, 0, &result)) return result;
        switch (message) {
            case WM_INITDIALOG: return TRUE;
            case WM_SIZE: LayOutForm(); return TRUE;
            case WM_COMMAND:
                // Menu commands come with lParam 0 and code 0; anything else, or an id
                // WindowCommand does not know, is treated as a tree notice.
                if (!lParam && HIWORD(wParam) == 0 && WindowCommand(LOWORD(wParam))) return TRUE;
                return OnTreeNotice(LOWORD(wParam), HIWORD(wParam));
            case WM_CONTEXTMENU: OnContextMenu(reinterpret_cast<HWND>(wParam), lParam); return TRUE;
            case WM_MOUSEMOVE:
                if (g_dragging) {
                    POINT screen;
                    GetCursorPos(&screen);
                    // While dragging, the cursor tells whether the place under it would take the
                    // drop.
                    SetCursor(LoadCursor(nullptr, DropAt(screen).Takes() ? IDC_ARROW : IDC_NO));
                }
                return TRUE;
            case WM_LBUTTONUP: EndDrag(true); return TRUE;
            case WM_CANCELMODE:
            case WM_CAPTURECHANGED:
                // Capture moving to any other window cancels the drag; a capture change in the
                // form's favour is ignored.
                if (reinterpret_cast<HWND>(lParam) != g_form) EndDrag(false);
                return FALSE;
            default: return FALSE;
        }
    }

private:
    void OnContextMenu(HWND from, LPARAM at) {
        POINT p = {GET_X_LPARAM(at), GET_Y_LPARAM(at)};
        // The form's own area (and the bar) has the window's menu.
        if (from == Handle() || from == g_splitterBar) {
            // A context menu from the keyboard comes with -1,-1 in place of a point, so the menu
            // is put 10 pixels into the form.
            if (p.x == -1 && p.y == -1) {
                p = {10, 10};
                ClientToScreen(Handle(), &p);
            }
            ShowWindowMenu(Handle(), p.x, p.y);
            return;
        }
        // The tree's inner view asks through the control.
        for (HWND tree : {g_folders, g_entries}) {
            // The notice may come from a tree's inner child, so a window whose parent is a tree
            // counts as that tree.
            if (from == tree || GetParent(from) == tree) g_lastTree = tree;
        }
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
            // The form takes the mouse capture so that moves and the button release during the
            // drag reach it, even over other windows.
            SetCapture(Handle());
            return TRUE;
        }
        if ((id == IDC_HL_ENTRY_LIST || id == IDC_HL_FOLDER_TREE) && (code == ZTN_SELCHANGE || code == ZTN_CURRENTCHANGE))
            g_lastTree = GetDlgItem(Handle(), id);
        if (id == IDC_HL_FOLDER_TREE && code == ZTN_CURRENTCHANGE) {
            HotlistFolder* folder = CaretFolder();
            // Moving the caret in the folder tree makes that folder the active one and shows its
            // entries below.
            if (folder && TheHotlist()) TheHotlist()->SetActiveFolder(folder);
            FillEntries(folder);
            return TRUE;
        }
        if (id == IDC_HL_FOLDER_TREE && code == ZTN_EXPANDED) {
            // The open state goes with the file.
            const int rows = static_cast<int>(SendTree(g_folders, ZT_GETCOUNT, 0, 0));
            // All folder rows but the root have their expanded state copied into their folders,
            // which FillFolders reads back.
            for (int row = 1; row < rows; ++row) {
                if (auto* folder = static_cast<HotlistFolder*>(ItemOf(g_folders, row)))
                    folder->expanded = SendTree(g_folders, ZT_ISEXPANDED, static_cast<WPARAM>(row), 0) != 0;
            }
            return TRUE;
        }
        // ZTN_OPEN from the entry list opens every selected address.
        if (id == IDC_HL_ENTRY_LIST && code == ZTN_OPEN) {
            OpenSelected();
            return TRUE;
        }
        if (id == IDC_HL_ENTRY_LIST && code == ZTN_HEADERCLICK) {
            SortByColumn(static_cast<int>(SendTree(g_entries, ZT_GETCLICKEDCOLUMN, 0, 0)));
            return TRUE;
        }
        if (id == IDC_HL_ENTRY_LIST && code == ZTN_COLUMNSIZED) {
            ColumnSized();
            return TRUE;
        }
        return FALSE;
    }
};

// Delete in either tree deletes; the rest goes on to the control.
WNDPROC g_folderProc = nullptr, g_entryProc = nullptr;

// The context menu from the keyboard: at the caret row, 10 pixels in.
void MenuAtCaret(HWND tree) {
    // The menu then acts on this tree, as when the context menu is opened with the mouse.
    g_lastTree = tree;
    RECT r = {};
    const int row = static_cast<int>(SendTree(tree, ZT_GETCURRENT, 0, 0));
    // With no caret row, or no rectangle for it, the menu goes 10 pixels into the tree's client
    // area.
    if (row < 0 || !SendTree(tree, ZT_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r)))
        GetClientRect(tree, &r);
    POINT p = {r.left + 10, r.top + 10};
    ClientToScreen(tree, &p);
    ShowItemMenu(g_form, p.x, p.y);
}

// Backspace: the folder tree's caret goes up to the parent folder.
void CaretToParent() {
    const int row = static_cast<int>(SendTree(g_folders, ZT_GETCURRENT, 0, 0));
    const int parent = row < 0 ? -1 : static_cast<int>(SendTree(g_folders, ZT_GETPARENT, static_cast<WPARAM>(row), 0));
    if (parent < 0) return;
    // Only the folder tree's caret moves; a caret on the root, which has no parent, stays where it
    // is.
    SelectTreeItem(g_folders, parent);
    NotifyParentSelectionChanged(g_folders);
}

// A typed character: the caret goes to the next row after it (wrapping
// round once) that is in view and whose name begins with it, letters
// compared in upper case, a row without a name beginning with a blank.
// With menu-style selection, the one row that begins with it is acted on
// as by Enter and the entry list takes the keys.
void TypeToRow(HWND tree, char typed) {
    Hotlist* hotlist = TheHotlist();
    const int count = static_cast<int>(SendTree(tree, ZT_GETCOUNT, 0, 0));
    if (!hotlist || count <= 0) return;
    const int caret = static_cast<int>(SendTree(tree, ZT_GETCURRENT, 0, 0));
    const int wanted = toupper(static_cast<unsigned char>(typed));
    auto begins = [&](int row) {
        HotlistItem* item = ItemOf(tree, row);
        // The root shows as "Hotlist".
        const std::string name = item == &hotlist->Root() ? "Hotlist" : item ? item->Name() : "";
        return toupper(static_cast<unsigned char>(name.empty() ? ' ' : name[0])) == wanted;
    };
    int found = -1, matches = 0;
    // The search starts after the caret and wraps: with 5 rows and the caret on row 3 it tries
    // rows 4, 0, 1, 2 and 3, so the caret's own row comes last; with no caret (-1) it tries rows 0
    // to 4.
    for (int i = 1; i <= count; ++i) {
        const int row = (caret + i + count) % count;
        RECT r;
        // A row whose rectangle cannot be had is skipped; the comment above takes such rows as out
        // of view.
        if (!SendTree(tree, ZT_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r)) || !begins(row))
            continue;
        if (found < 0) found = row;
        ++matches;
    }
    if (found < 0) return;
    SelectTreeItem(tree, found);
    SendTree(tree, ZT_SETCURRENT, static_cast<WPARAM>(found), 0);
    NotifyParentSelectionChanged(tree);
    // The Enter-like action needs menu-style selection and exactly one matching row; otherwise
    // only the caret moves.
    if (matches != 1 || !g_settings.treeMenuChars) return;
    if (tree == g_entries) OpenSelected();
    SetFocus(g_entries);
}

// Replaces the window procedure of both trees, telling them apart by handle; a key it takes
// returns 1, and everything else goes to the tree's own procedure.
LRESULT CALLBACK TreeKeys(HWND tree, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC previous = tree == g_folders ? g_folderProc : g_entryProc;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    if (message == WM_KEYDOWN) {
        switch (wParam) {
            case VK_DELETE: DeleteSelected(tree); return 1;
            case VK_BACK: CaretToParent(); return 1;
            case 'M':
                if (!control) break;
                MenuAtCaret(tree);
                return 1;
            default: break;
        }
    }
    if (message == WM_SYSKEYDOWN) {
        // Alt+Enter: the properties; Alt+1 to Alt+3: a column's header.
        if (wParam == VK_RETURN) {
            g_lastTree = tree;
            Properties();
            return 1;
        }
        if (wParam >= '1' && wParam <= '3') {
            SortByColumn(static_cast<int>(wParam - '1'));
            return 1;
        }
    }
    // The characters of the keys taken above are no typing.
    if (message == WM_CHAR && (wParam == '\b' || (control && wParam == 0x0D))) return 1;
    // Only printable ASCII typed without Ctrl is taken as a row search; control characters and
    // characters above 0x7E go to the tree.
    if (message == WM_CHAR && wParam >= ' ' && wParam < 0x7F && !control) {
        TypeToRow(tree, static_cast<char>(wParam));
        return 1;
    }
    return CallWindowProcA(previous, tree, message, wParam, lParam);
}

// Lays the frame out again: the MDI client beside the docked window.
void RelayFrame() {
    if (!g_frameWindow) return;
    RECT r;
    GetClientRect(g_frameWindow, &r);
    // A WM_SIZE with the frame's current size makes the frame lay out its children again, fitting
    // the MDI client beside the docked window.
    SendMessageA(g_frameWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
}

// The docked window's right edge: dragged, it sets the docked width.
int g_edgeAt = -1;
int g_edgeGrip = 0;  // where in the edge it was taken

class HotlistFrame : public WindowBase {
public:
    // The docked form: a child of the frame.
    HWND CreateFor(HWND frame, int width, int height, int top, HINSTANCE instance) {
        return CreateWindowFor(WS_EX_ACCEPTFILES, kClassName, "Hotlist",
                               WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VISIBLE, 0, top, width, height,
                               frame, nullptr, instance);
    }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        LRESULT result = 0;
        // Docked, it stands at the frame's left like a bar.
        if (g_toolbarMessage && message == g_toolbarMessage) {
            const bool docked = !(GetWindowLongA(Handle(), GWL_EXSTYLE) & WS_EX_MDICHILD);
            // The frame asks with this message where the window stands; while the form is being
            // made the answer is none, so the form stays inside the window.
            if (lParam) *reinterpret_cast<LONG*>(lParam) = docked && !g_makingForm ? PanelLeft : PanelNone;
            return TRUE;
        }
        if (WindowProcFront(Handle(), message, wParam, lParam, 0, &result)) return result;
        switch (message) {
            case WM_SIZE:
                if (wParam != SIZE_MINIMIZED && g_form) {
                    // Docked, the form is kBar pixels narrower than the window, leaving the
                    // right-hand strip free as the grip that OnEdge tests.
                    const int grip = Docked() ? kBar : 0;
                    MoveWindow(g_form, 0, 0, std::max(LOWORD(lParam) - grip, 0), HIWORD(lParam), TRUE);
                }
                KeepRect();
                break;
            case WM_MOVE: KeepRect(); break;
            case WM_SETFOCUS:
                // The focus passes to the tree used last, else the folder tree.
                if (HWND tree = g_lastTree ? g_lastTree : g_folders) SetFocus(tree);
                return 0;
            case WM_CLOSE:
                g_settings.visible = false;
                // visible is cleared first, so a window closed by the user stays closed next time
                // the settings are read.
                CloseHotlistWindow();
                return 0;
            case WM_COMMAND:
                if (!lParam && HIWORD(wParam) == 0 && WindowCommand(LOWORD(wParam))) return 0;
                break;
            case WM_MDIACTIVATE:
                if (g_frameWindow) DrawMenuBar(g_frameWindow);
                break;
            case kWindowCommand:
                // Changing the docking destroys this window, which is why the command arrives
                // posted rather than from inside the menu.
                if (wParam == CMD_HL_DOCKING) SetHotlistWindowDocked(!Docked());
                else if (wParam == CMD_HL_CLOSE) PostMessageA(Handle(), WM_CLOSE, 0, 0);
                return 0;
            case WM_SETCURSOR:
                if (Docked() && OnEdge(MessagePoint())) {
                    SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
                    return TRUE;
                }
                break;
            case WM_LBUTTONDOWN:
                if (Docked() && OnEdge({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}))
                    StartEdgeDrag(GET_X_LPARAM(lParam));
                return 0;
            case WM_MOUSEMOVE:
                if (g_edgeAt >= 0) MoveEdge(GET_X_LPARAM(lParam));
                return 0;
            case WM_LBUTTONUP:
                if (g_edgeAt >= 0) EndEdgeDrag(true);
                return 0;
            case WM_CANCELMODE:
            case WM_CAPTURECHANGED:
                if (g_edgeAt >= 0) EndEdgeDrag(false);
                break;
            case WM_DESTROY: OnDestroy(); break;
            default: break;
        }
        return DefaultHandling(message, wParam, lParam);
    }
    LRESULT DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam) override {
        return DefaultWindowProc(Handle(), message, wParam, lParam);
    }
    void OnFinalMessage() override { delete this; }

private:
    // Moving or sizing the floating window keeps its place for next time.
    void KeepRect() const {
        // Only the floating window's normal place is kept: not while the form is being made, nor
        // when minimised or maximised.
        if (g_makingForm || !g_mdiClient || Docked() || IsIconic(Handle()) || IsZoomed(Handle())) return;
        RECT r;
        GetWindowRect(Handle(), &r);
        // The rectangle is kept in MDI client coordinates, the ones MakeFloating uses to place the
        // window.
        MapWindowPoints(nullptr, g_mdiClient, reinterpret_cast<POINT*>(&r), 2);
        g_settings.rectMDI = r;
    }
    // Where the message's pointer was, in the window.
    POINT MessagePoint() const {
        const DWORD at = GetMessagePos();
        POINT p = {GET_X_LPARAM(at), GET_Y_LPARAM(at)};
        ScreenToClient(Handle(), &p);
        return p;
    }
    bool OnEdge(POINT p) const {
        RECT r;
        GetClientRect(Handle(), &r);
        // The edge is the last kBar pixels of the client width, the strip the form leaves free.
        return p.x >= r.right - kBar && p.x <= r.right;
    }
    // The bar is drawn on the frame, across the MDI client as well.
    static RECT EdgeBar(int x) {
        RECT client;
        GetWindowRect(g_window, &client);
        POINT top = {0, client.top}, bottom = {0, client.bottom};
        ScreenToClient(g_frameWindow, &top);
        ScreenToClient(g_frameWindow, &bottom);
        return RECT{x, top.y, x + kBar, bottom.y};
    }
    // x: the pointer in the window, which stands at the frame's left edge.
    void StartEdgeDrag(int x) {
        RECT r;
        GetClientRect(Handle(), &r);
        g_edgeAt = r.right - kBar;
        g_edgeGrip = x - g_edgeAt;
        SetCapture(Handle());
        InvertBar(g_frameWindow, EdgeBar(g_edgeAt));
    }
    void MoveEdge(int x) {
        POINT p = {x, 0};
        MapWindowPoints(Handle(), g_frameWindow, &p, 1);
        RECT frame;
        GetClientRect(g_frameWindow, &frame);
        InvertBar(g_frameWindow, EdgeBar(g_edgeAt));
        // The bar stays between kLeastDockedWidth - kBar, so the window is never narrower than 50
        // pixels, and 10 pixels plus the bar short of the frame's right; a frame 800 wide allows
        // at most 786.
        g_edgeAt = std::max(kLeastDockedWidth - kBar, std::min<int>(p.x - g_edgeGrip, frame.right - 10 - kBar));
        InvertBar(g_frameWindow, EdgeBar(g_edgeAt));
    }
    void EndEdgeDrag(bool keep) {
        // The position is saved before g_edgeAt is reset, since the reset marks the drag as over.
        const int at = g_edgeAt;
        InvertBar(g_frameWindow, EdgeBar(g_edgeAt));
        g_edgeAt = -1;
        if (GetCapture() == Handle()) ReleaseCapture();
        if (!keep) return;
        // The bar's left side plus its width gives the new docked width, and RelayFrame fits the
        // MDI client to it.
        g_settings.cxDocked = at + kBar;
        RECT r;
        GetWindowRect(Handle(), &r);
        SetWindowPos(Handle(), nullptr, 0, 0, g_settings.cxDocked, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
        RelayFrame();
    }
    void OnDestroy() {
        // The trees' own procedures are put back before the trees are destroyed, so no message
        // reaches TreeKeys after the globals are cleared.
        if (g_folderProc) SetWindowLongPtrA(g_folders, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_folderProc));
        if (g_entryProc) SetWindowLongPtrA(g_entries, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_entryProc));
        g_folderProc = g_entryProc = nullptr;
        FreeRowPictures();
        // The hotlist command in the frame's menu loses its check mark once the window is gone.
        if (g_frameWindow) CheckMenuItem(GetMenu(g_frameWindow), CMD_HOTLIST, MF_BYCOMMAND | MF_UNCHECKED);
        g_window = g_form = g_folders = g_entries = g_lastTree = g_splitterBar = nullptr;
        g_dragging = false;
        g_edgeAt = -1;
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
    WNDCLASSA bar{};
    bar.hInstance = instance;
    bar.hCursor = LoadCursor(nullptr, IDC_SIZENS);
    bar.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    bar.lpszClassName = kSplitterClass;
    // Both classes must register for the flag to be set; otherwise the next OpenHotlistWindow
    // tries again.
    g_registered = WindowBase::RegisterWindowClass(wc) != 0 && WindowBase::RegisterWindowClass(bar) != 0;
    return g_registered;
}

bool SetUpForm() {
    auto* form = new HotlistForm();
    // The form is a panel from the HL_MAINCLIENT template filling the outer window.
    g_form = form->CreatePanel(kFormTemplate, g_window, PanelClient);
    if (!g_form || !RegisterModelessDialog(g_form)) {
        // The form object is deleted here only when no window was made; once a window exists,
        // destroying that window is the cleanup.
        if (!g_form) delete form;
        else DestroyWindow(g_form);
        g_form = nullptr;
        ShowStringMessage(g_window, IDS_CANNOT_CREATE_DIALOG, kFormTemplate, MB_ICONHAND);
        return false;
    }
    g_folders = GetDlgItem(g_form, IDC_HL_FOLDER_TREE);
    g_entries = GetDlgItem(g_form, IDC_HL_ENTRY_LIST);
    MakeRowPictures();
    auto* bar = new SplitterBar();
    g_splitterBar = bar->CreateFor(g_form);
    if (!g_splitterBar) delete bar;
    LoadCustomFont();
    for (HWND tree : {g_folders, g_entries}) SendTree(tree, ZT_SETFONT, reinterpret_cast<WPARAM>(WindowFont()), TRUE);
    // Both replaced or neither.
    WNDPROC folderProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(g_folders, GWLP_WNDPROC));
    WNDPROC entryProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(g_entries, GWLP_WNDPROC));
    // Subclassing happens only when both procedures can be read, so the two trees always handle
    // keys the same way.
    if (folderProc && entryProc) {
        g_folderProc = folderProc;
        g_entryProc = entryProc;
        SetWindowLongPtrA(g_folders, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TreeKeys));
        SetWindowLongPtrA(g_entries, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TreeKeys));
    }
    // The columns are set after the font, since the date width is measured in it.
    SetUpColumns();
    RECT client;
    GetClientRect(g_window, &client);
    // The same kBar grip on the right as in HotlistFrame's WM_SIZE.
    MoveWindow(g_form, 0, 0, client.right - (Docked() ? kBar : 0), client.bottom, TRUE);
    LayOutForm();
    ShowWindow(g_form, SW_SHOW);
    // Filling comes last, once the trees, columns and layout are in place.
    FillFolders();
    return true;
}

// Floating: an MDI child at the kept place, kept inside the MDI client.
HWND MakeFloating(HINSTANCE instance, HotlistFrame* frame) {
    // The 640 x 480 rectangle is used only if the MDI client's size cannot be read.
    RECT client = {0, 0, 640, 480};
    GetClientRect(g_mdiClient, &client);
    RECT r = g_settings.rectMDI;
    // The kept place is pulled back into the MDI client: at least 50 pixels of width and the top
    // within the client. With a client 400 wide, the default 75,50,538,505 keeps its left but its
    // right becomes 475.
    r.left = std::min<LONG>(r.left, client.right - 50);
    r.top = std::max<LONG>(0, std::min<LONG>(r.top, client.bottom - 30));
    r.right = std::min<LONG>(r.right, r.left + client.right);
    r.right = std::max<LONG>(r.right, r.left + 30);
    MDICREATESTRUCTA create{};
    create.szClass = kClassName;
    create.szTitle = "Hotlist";
    create.hOwner = instance;
    create.x = r.left;
    create.y = r.top;
    create.cx = r.right - r.left;
    create.cy = r.bottom - r.top;
    create.style = 0x54C80000;
    // The frame object goes with the creation data, where the window base can pick it up.
    create.lParam = reinterpret_cast<LPARAM>(frame);
    return reinterpret_cast<HWND>(SendMessageA(g_mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
}

// Docked: a child of the frame at its left edge, beside the MDI client.
HWND MakeDocked(HINSTANCE instance, HotlistFrame* frame) {
    RECT client;
    GetClientRect(g_frameWindow, &client);
    // A frame too narrow for the kept width gets a narrower window.
    if (g_settings.cxDocked > client.right - 10) g_settings.cxDocked = std::max<int>(client.right - 10, kLeastDockedWidth);
    const PanelMargins m = MeasurePanels(g_frameWindow);
    // The docked window sits below the panels along the top and ends above those along the bottom.
    return frame->CreateFor(g_frameWindow, g_settings.cxDocked, client.bottom - m.top - m.bottom, m.top, instance);
}

void OpenHotlistWindow() {
    HINSTANCE instance = g_instance ? g_instance : GetModuleHandleA(nullptr);
    // Without the classes, an MDI client or a hotlist, no window is made and nothing is shown.
    if (!RegisterHotlistWindowClass(instance) || !g_mdiClient || !TheHotlist()) return;
    auto* frame = new HotlistFrame();
    g_window = g_settings.isDocked ? MakeDocked(instance, frame) : MakeFloating(instance, frame);
    if (!g_window) {
        delete frame;
        ShowStringMessage(GetActiveWindow(), IDS_CANNOT_CREATE_WINDOW, "HL_MDI", MB_ICONINFORMATION);
        return;
    }
    g_settings.visible = true;
    // The form fits its window to itself; the window keeps its own place.
    RECT made;
    GetWindowRect(g_window, &made);
    // The window's place is taken in its parent's coordinates before the form is made and put back
    // afterwards, unless the window is maximised.
    MapWindowPoints(nullptr, GetParent(g_window), reinterpret_cast<POINT*>(&made), 2);
    // g_makingForm stays true for the whole of SetUpForm, stopping KeepRect and making the window
    // answer no panel side.
    g_makingForm = true;
    const bool formed = SetUpForm();
    if (g_window && !IsZoomed(g_window))
        SetWindowPos(g_window, nullptr, made.left, made.top, made.right - made.left, made.bottom - made.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    g_makingForm = false;
    if (!formed) return;
    // A docked window takes room from the MDI client, so the frame is laid out again.
    if (Docked()) RelayFrame();
    if (g_frameWindow) CheckMenuItem(GetMenu(g_frameWindow), CMD_HOTLIST, MF_BYCOMMAND | MF_CHECKED);
}

}  // namespace

void CloseHotlistWindow() {
    if (!g_window || !IsWindow(g_window)) return;
    // A docked window is a plain child and is destroyed directly, and the frame is laid out again;
    // a floating one must be destroyed through its MDI client.
    if (Docked()) {
        DestroyWindow(g_window);
        RelayFrame();
    } else {
        SendMessageA(g_mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(g_window), 0);
    }
}

void ToggleHotlistWindow() {
    if (g_window && IsWindow(g_window)) {
        g_settings.visible = false;
        CloseHotlistWindow();
        return;
    }
    OpenHotlistWindow();
}

void SetHotlistWindowDocked(bool docked) {
    // A window that is not shown only has its setting changed; a shown one is closed and reopened
    // in the new mode.
    const bool shown = g_window && IsWindow(g_window);
    if (shown) CloseHotlistWindow();
    g_settings.isDocked = docked;
    if (shown) OpenHotlistWindow();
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

HWND HotlistSplitter() {
    return g_splitterBar;
}

void RefreshHotlistWindow() {
    if (g_window) FillFolders();
}

HotlistWindowSettings& HotlistWindowPrefs() {
    return g_settings;
}

void LoadHotlistWindowSettings(const char* ini) {
    HotlistWindowSettings& s = g_settings;
    const int screen = GetSystemMetrics(SM_CXSCREEN);
    // The default docked width is a quarter of the screen width held to 25..512: 1920 gives 480,
    // 3000 gives 512.
    s.cxDocked = std::clamp(screen / 4, 25, 512);
    // Without an ini file only the widths get defaults, the docked Title column 50 pixels narrower
    // than the window but at least 25.
    if (!ini || !*ini) {
        s.cxNameDocked = std::max(s.cxDocked - 50, 25);
        return;
    }
    auto number = [ini](const char* key, int fallback) {
        return static_cast<int>(GetPrivateProfileIntA(kSection, key, fallback, ini));
    };
    s.isDocked = number("isDocked", 0) != 0;
    s.cxDocked = number("cxDocked", s.cxDocked);
    s.stayOnTop = number("stayOnTop", 1) != 0;
    s.visible = number("visible", 1) != 0;
    s.cxNameFloating = number("cxNameFloating", 150);
    s.cxNameDocked = number("cxNameDocked", std::max(s.cxDocked - 50, 25));
    s.treeMenuChars = number("fTreeMenuChars", 0) != 0;
    s.customFont = number("fUseCustomFontInHotListWindow", 0) != 0;
    s.ySplitter = number("ySplitter", -1);
    s.useUiFont = number("useZintuUIFont", 1) != 0;
    char rect[64] = "";
    GetPrivateProfileStringA(kSection, "rectMDI", "75,50,538,505", rect, sizeof rect, ini);
    RECT r = {75, 50, 538, 505};
    // The stored rectangle replaces the kept one only when all four numbers can be read.
    if (sscanf(rect, "%ld,%ld,%ld,%ld", &r.left, &r.top, &r.right, &r.bottom) == 4) s.rectMDI = r;
}

void SaveHotlistWindowSettings(const char* ini) {
    Hotlist* hotlist = GetHotlist();
    // Nothing is written while the hotlist may not be saved or when no ini file is named.
    if (!ini || !*ini || (hotlist && hotlist->SaveDisabled())) return;
    const HotlistWindowSettings& s = g_settings;
    auto write = [ini](const char* key, long value) {
        WritePrivateProfileStringA(kSection, key, std::to_string(value).c_str(), ini);
    };
    // Flags are written through the long lambda, so they are stored as 0 or 1.
    write("isDocked", s.isDocked);
    write("cxDocked", s.cxDocked);
    write("stayOnTop", s.stayOnTop);
    write("visible", s.visible);
    write("cxNameFloating", s.cxNameFloating);
    write("cxNameDocked", s.cxNameDocked);
    write("fTreeMenuChars", s.treeMenuChars);
    write("fUseCustomFontInHotListWindow", s.customFont);
    write("ySplitter", s.ySplitter);
    char rect[64];
    snprintf(rect, sizeof rect, "%ld,%ld,%ld,%ld", static_cast<long>(s.rectMDI.left), static_cast<long>(s.rectMDI.top),
             static_cast<long>(s.rectMDI.right), static_cast<long>(s.rectMDI.bottom));
    WritePrivateProfileStringA(kSection, "rectMDI", rect, ini);
}
