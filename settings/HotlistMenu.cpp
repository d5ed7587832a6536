/*
 * Keeps the hotlist in a pop-up of the frame's menu bar, with all state held in the single
 * MenuState g_menu. InsertHotlistMenu adds an empty pop-up. Each time the frame reports that
 * pop-up opening, HotlistMenuOpening has Rebuild empty it and Build fill it recursively from the
 * hotlist tree, recording every sub-menu in g_menu.built. Owner-drawn items carry their
 * HotlistItem pointer as item data, which MeasureHotlistMenuItem and DrawHotlistMenuItem read
 * back, and HotlistMenuCommand turns a chosen id into opening an entry or running a folder
 * command. The open flag limits measuring and commands to the time the hotlist's pop-up is the one
 * open, and RemoveHotlistMenu resets everything.
 */
#include "settings/HotlistMenu.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "core/AppGlobals.h"
#include "layout/BitmapStrip.h"
#include "settings/Hotlist.h"
#include "settings/HotlistWindow.h"

namespace {

// Folder commands: the folder's command id plus these.
enum FolderCommand : uint32_t {
    kOpenAll = 1,
    kMakeActive = 2,
    kAddCurrent = 3,
    kNewFolder = 4,
    kSaveItems = 7,
    kAddFile = 8,
    kImportFavorites = 9,
    kOpenFile = 10,
    kMoreItems = 11,
};

// Items a menu holds before the entries begin counting against the screen.
constexpr int kCountedBefore = 8;
// The text starts this far in; the pictures sit in front of it.
constexpr int kTextLeft = 40;
constexpr int kPictureLeft = 14;
constexpr int kOverlayLeft = 2;
// Room kept right of the text.
constexpr int kRightRoom = 56;

// Strip cells.
enum Cell { kPageCell = 0, kFolderCell = 1, kOpenFolderCell = 2, kActiveCell = 3, kHoldsActiveCell = 4, kChosenPageCell = 5 };

// One instance, g_menu, shared by every function here; ItemOf trusts item data only from popup or
// a menu in built.
struct MenuState {
    HMENU popup = nullptr;   // the "&Lists" pop-up of the frame's bar
    HWND frame = nullptr;
    bool open = false;       // the last pop-up opened was the hotlist's
    std::set<HMENU> built;   // the sub-menus of the current build
    // The sub-menu of the active folder, unless that folder is the root; DrawHotlistMenuItem
    // prefixes its first item with "Active Folder - ".
    HMENU activeMenu = nullptr;
    // Made on first draw by Strip and released in RemoveHotlistMenu.
    std::unique_ptr<BitmapStrip> strip;
};

MenuState g_menu;

// Returns a new font the caller must delete, or null when the metrics cannot be read; callers then
// measure and draw with the DC's current font.
HFONT MenuFont() {
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return nullptr;
    return CreateFontIndirectA(&metrics.lfMenuFont);
}

int TextWidth(HDC dc, const std::string& text) {
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

void Empty(HMENU menu) {
    // Deleting a sub-menu's item destroys the sub-menu with it.
    while (GetMenuItemCount(menu) > 0) DeleteMenu(menu, 0, MF_BYPOSITION);
}

// A name as a plain menu item: '&' would be taken for a mnemonic.
std::string PlainText(const HotlistItem& item) {
    std::string name = item.Name();
    // An address with no name is shown by its URL; a folder with no name stays empty.
    if (name.empty() && item.IsUrl()) name = static_cast<const HotlistUrl&>(item).Url();
    std::string out;
    for (char c : name) {
        out += c;
        // Doubling keeps the ampersand literal, so "A&B" becomes "A&&B" and no letter is
        // underlined.
        if (c == '&') out += '&';
    }
    return out;
}

// Fills menu with the folder's commands (when shown) and then its items, recursing into
// sub-folders, each of which gets a new pop-up with the same limit.
void Build(HMENU menu, HotlistFolder& folder, Hotlist& hotlist, int limit) {
    const HotlistMenuSettings& settings = hotlist.MenuSettings();
    const uint32_t id = folder.CommandId();
    // The commands change the hotlist, so they are left out entirely while saving is disabled.
    if (settings.showCommands && !hotlist.SaveDisabled()) {
        AppendMenuA(menu, MF_STRING, id + kAddCurrent, "Add Current Document Here...");
        AppendMenuA(menu, MF_STRING, id + kMakeActive, "Set as Active Folder");
        AppendMenuA(menu, MF_STRING, id + kOpenAll, "Open All Folder Items");
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    }
    if (folder.active && &folder != &hotlist.Root()) g_menu.activeMenu = menu;
    // The counter starts at kCountedBefore rather than 0, so a menu holds at most limit -
    // kCountedBefore items; with a 1080-pixel screen and 20-pixel menu rows, limit is 54 and 46
    // items are listed before "More Items...". The command items are not counted.
    int counter = kCountedBefore;
    for (HotlistItem* item = folder.FirstItem(); item; item = item->NextItem()) {
        if (counter >= limit) {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            AppendMenuA(menu, MF_STRING, id + kMoreItems, "More Items...");
            break;
        }
        ++counter;
        const std::string text = PlainText(*item);
        const UINT look = settings.ownerDraw ? MF_OWNERDRAW : MF_STRING;
        // Owner-drawn items take the HotlistItem pointer as their item data; plain items take the
        // escaped text, which AppendMenuA copies, so text may end with this loop pass.
        const char* data = settings.ownerDraw ? reinterpret_cast<const char*>(item) : text.c_str();
        if (item->IsUrl()) {
            AppendMenuA(menu, look, item->CommandId(), data);
            continue;
        }
        HMENU sub = CreatePopupMenu();
        // A failed CreatePopupMenu skips that folder rather than stopping the build.
        if (!sub) continue;
        // Recorded before recursing so the sub-menu is known to ItemOf and HotlistMenuOpening
        // while it is filled.
        g_menu.built.insert(sub);
        Build(sub, static_cast<HotlistFolder&>(*item), hotlist, limit);
        AppendMenuA(menu, look | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), data);
    }
}

// Empty destroys the old sub-menus with their items, so built and activeMenu are cleared before
// Build records the new ones.
void Rebuild() {
    Empty(g_menu.popup);
    g_menu.built.clear();
    g_menu.activeMenu = nullptr;
    Hotlist* hotlist = GetHotlist();
    if (!hotlist) return;
    // The menu row height is kept at least 1 so the division below cannot be by zero.
    const int height = std::max(GetSystemMetrics(SM_CYMENU), 1);
    const int limit = GetSystemMetrics(SM_CYSCREEN) / height;
    Build(g_menu.popup, hotlist->Root(), *hotlist, limit);
}

// The item of a menu entry: the entry, when the menu is the hotlist's.
HotlistItem* ItemOf(ULONG_PTR data, HMENU menu) {
    // Item data from any other menu belongs to someone else and is never cast.
    if (!data || (menu != g_menu.popup && !g_menu.built.count(menu))) return nullptr;
    return reinterpret_cast<HotlistItem*>(data);
}

BitmapStrip* Strip() {
    if (!g_menu.strip) {
        HINSTANCE instance = g_instance ? g_instance : GetModuleHandleA(nullptr);
        // Created on first use and kept until RemoveHotlistMenu resets it.
        g_menu.strip = std::make_unique<BitmapStrip>(instance, "HotList", 8, false);
    }
    return g_menu.strip.get();
}

// Cut from the end until it fits, the last three kept characters becoming
// "..." (at least three are kept).
std::string Fitted(HDC dc, std::string text, int width) {
    // Example: "Bookmarks" too wide loses its last character, "Bookmark" is tried as "Bookm...",
    // then "Bookmar" as "Book...", and so on; once three characters are left the result is "...".
    if (TextWidth(dc, text) <= width) return text;
    while (text.size() > 3) {
        text.pop_back();
        std::string shown = text.substr(0, text.size() - 3) + "...";
        if (TextWidth(dc, shown) <= width) return shown;
    }
    return "...";
}

// Used by "More Items...": makes the folder the active one and opens the hotlist window when it is
// closed, so the whole folder can be seen there.
void OpenWindowOn(HotlistFolder& folder) {
    Hotlist* hotlist = GetHotlist();
    if (!hotlist) return;
    hotlist->SetActiveFolder(&folder);
    if (!HotlistWindowHandle()) ToggleHotlistWindow();
}

HWND Owner() {
    // Dialogs started from the menu belong to the frame the menu was inserted into, else to the
    // main frame.
    return g_menu.frame ? g_menu.frame : g_frameWindow;
}

// n is the chosen id minus the folder's own command id, so for example the folder's id plus
// kMakeActive makes it the active folder.
void FolderCommand(Hotlist& hotlist, HotlistFolder& folder, uint32_t n) {
    // Commands that only open or save items leave the tree as it was, so they skip the window
    // refresh.
    bool refresh = true;
    switch (n) {
        case kOpenAll:
            (void)OpenHotlistItem(folder, false, nullptr, true);
            refresh = false;
            break;
        case kMakeActive: hotlist.SetActiveFolder(&folder); break;
        case kAddCurrent: (void)hotlist.AddWindowDocument(nullptr, &folder); break;
        case kNewFolder:
            (void)hotlist.EditNewItem(&folder, std::make_unique<HotlistFolder>("New Folder"), Owner());
            break;
        case kSaveItems:
            (void)hotlist.SaveItemsAs(folder, nullptr, Owner());
            refresh = false;
            break;
        case kAddFile:
            if (hotlist.AddFile(folder, nullptr, Owner())) hotlist.SaveTold(Owner());
            break;
        case kImportFavorites:
            if (hotlist.InsertFavorites(folder, Owner())) hotlist.SaveTold(Owner());
            break;
        case kOpenFile: (void)hotlist.OpenHotlistFile(nullptr, false, true, Owner()); break;
        case kMoreItems: OpenWindowOn(folder); break;
        // An offset with no command does nothing and refreshes nothing.
        default: refresh = false; break;
    }
    if (refresh) RefreshHotlistWindow();
}

}  // namespace

// Does nothing without a menu bar or when a pop-up was already inserted, so a second call cannot
// add a second "&Lists".
void InsertHotlistMenu(HWND frame) {
    HMENU bar = frame ? GetMenu(frame) : nullptr;
    if (!bar || g_menu.popup) return;
    g_menu.popup = CreatePopupMenu();
    g_menu.frame = frame;
    // A maximised document window puts its own menu first.
    BOOL maximised = FALSE;
    // WM_MDIGETACTIVE writes the active child's maximised state through lParam.
    if (g_mdiClient) SendMessageA(g_mdiClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximised));
    // A maximised MDI child's menu shifts the bar's positions by one, hence position 5 instead of
    // 4.
    InsertMenuA(bar, maximised ? 5 : 4, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(g_menu.popup), "&Lists");
    DrawMenuBar(frame);
}

void RemoveHotlistMenu(HWND frame) {
    HMENU bar = frame && IsWindow(frame) ? GetMenu(frame) : nullptr;
    if (bar && g_menu.popup) {
        // The bar is searched for the pop-up's handle rather than using a stored position;
        // DeleteMenu destroys the pop-up with its sub-menus.
        for (int i = GetMenuItemCount(bar) - 1; i >= 0; --i) {
            if (GetSubMenu(bar, i) == g_menu.popup) {
                DeleteMenu(bar, static_cast<UINT>(i), MF_BYPOSITION);
                DrawMenuBar(frame);
                break;
            }
        }
    }
    // Without a bar the menu went with the frame's.
    g_menu.popup = nullptr;
    g_menu.frame = nullptr;
    g_menu.open = false;
    g_menu.built.clear();
    g_menu.activeMenu = nullptr;
    g_menu.strip.reset();
}

// Called as each pop-up opens; only the hotlist's own pop-up triggers a rebuild, so the tree is
// read again every time the user opens "&Lists".
bool HotlistMenuOpening(HMENU popup) {
    if (!g_menu.popup) return false;
    if (popup == g_menu.popup) {
        g_menu.open = true;
        Rebuild();
        return true;
    }
    if (g_menu.built.count(popup)) {
        g_menu.open = true;
        return true;
    }
    // Any other pop-up closes the hotlist's session: its items are removed so no stale HotlistItem
    // pointers stay in menus, and open is cleared so commands and measuring stop.
    g_menu.open = false;
    Empty(g_menu.popup);
    g_menu.built.clear();
    g_menu.activeMenu = nullptr;
    return false;
}

bool MeasureHotlistMenuItem(MEASUREITEMSTRUCT& measure) {
    // Measuring is refused unless the hotlist's pop-up is the open one, since the item data is
    // cast to a HotlistItem below.
    if (measure.CtlType != ODT_MENU || !g_menu.open || !measure.itemData) return false;
    // The item's menu is not told here: the data is ours while the
    // hotlist's menu is the one open.
    const auto* item = reinterpret_cast<const HotlistItem*>(measure.itemData);
    Hotlist* hotlist = GetHotlist();
    // Without a hotlist the width share falls back to 25 percent, the preferences' default.
    const int ratio = hotlist ? hotlist->MenuSettings().maxWidthRatio : 25;
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HFONT font = MenuFont();
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    // The width is the name's width plus three "X" widths plus kTextLeft for the pictures.
    const int width = TextWidth(dc, item->Name()) + TextWidth(dc, "XXX") + kTextLeft;
    if (old) SelectObject(dc, old);
    if (font) DeleteObject(font);
    DeleteDC(dc);
    // Capped at a share of the screen: at 1920 pixels and ratio 25 no item is wider than 480, and
    // DrawHotlistMenuItem cuts the text to fit.
    measure.itemWidth = static_cast<UINT>(std::min(GetSystemMetrics(SM_CXSCREEN) * ratio / 100, width));
    measure.itemHeight = static_cast<UINT>(GetSystemMetrics(SM_CYMENU));
    return true;
}

bool DrawHotlistMenuItem(const DRAWITEMSTRUCT& draw) {
    if (draw.CtlType != ODT_MENU) return false;
    // For menu items the DRAWITEMSTRUCT's hwndItem field holds the menu handle, which ItemOf
    // checks against the hotlist's menus.
    HMENU menu = reinterpret_cast<HMENU>(draw.hwndItem);
    HotlistItem* item = ItemOf(draw.itemData, menu);
    if (!item) return false;
    const bool selected = (draw.itemState & ODS_SELECTED) != 0;
    const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_MENU);
    HDC dc = draw.hDC;
    const RECT r = draw.rcItem;
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(dc, &r, brush);
    DeleteObject(brush);

    std::string text = item->Name();
    MENUITEMINFOA first{};
    first.cbSize = sizeof first;
    first.fMask = MIIM_DATA;
    // The prefix goes only on the item at position 0 of the active folder's menu, found by
    // comparing that position's item data with the item being drawn.
    if (menu == g_menu.activeMenu && GetMenuItemInfoA(menu, 0, TRUE, &first) && first.dwItemData == draw.itemData)
        text = "Active Folder - " + text;
    HFONT font = MenuFont();
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    // kRightRoom pixels are kept free right of the text; Fitted cuts the text to what is left of
    // the item's width.
    text = Fitted(dc, text, (r.right - r.left) - kRightRoom);
    const COLORREF oldText = SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    const COLORREF oldBack = SetBkColor(dc, back);
    const int oldMode = SetBkMode(dc, OPAQUE);
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    // The text starts kTextLeft in, leaving room for the pictures, and is centred vertically in
    // the item.
    TextOutA(dc, r.left + kTextLeft, r.top + ((r.bottom - r.top) - size.cy) / 2, text.c_str(),
             static_cast<int>(text.size()));
    SetBkMode(dc, oldMode);
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
    if (oldFont) SelectObject(dc, oldFont);
    if (font) DeleteObject(font);

    if (BitmapStrip* strip = Strip()) {
        const int y = (r.top + r.bottom) / 2;
        // Over the filled background, so that the overlay shows beside the
        // folder drawn after it.
        const unsigned flags = BitmapStrip::kCentreY | BitmapStrip::kOverTarget;
        if (item->IsFolder()) {
            const auto* folder = static_cast<const HotlistFolder*>(item);
            // The overlay for the active folder, or for a folder that holds it, goes at
            // kOverlayLeft, left of the folder picture.
            if (folder->active || folder->containsActive)
                strip->DrawCell(dc, folder->active ? kActiveCell : kHoldsActiveCell, r.left + kOverlayLeft, y, flags,
                                back);
            // A selected folder shows the open-folder cell, an unselected one the closed cell.
            strip->DrawCell(dc, selected ? kOpenFolderCell : kFolderCell, r.left + kPictureLeft, y, flags, back);
        } else {
            strip->DrawCell(dc, selected ? kChosenPageCell : kPageCell, r.left + kPictureLeft, y, flags, back);
        }
    }
    return true;
}

bool HotlistMenuCommand(UINT id) {
    Hotlist* hotlist = GetHotlist();
    // Ids are looked up only while the hotlist's pop-up is the last one opened, so the same
    // numbers in other menus are left to their owners.
    if (!g_menu.open || !hotlist) return false;
    HotlistItem* item = FindByCommandId(hotlist->Root(), id);
    if (!item) return false;
    if (item->IsUrl()) {
        (void)OpenHotlistItem(*item, false, nullptr, true);
        return true;
    }
    // Any item that is not an address is treated as a folder here.
    FolderCommand(*hotlist, static_cast<HotlistFolder&>(*item), id - item->CommandId());
    return true;
}
