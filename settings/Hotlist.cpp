/*
 * Keeps the program's one hotlist: a tree of folders under root_, the folder marked active, a
 * clipboard folder of copies, the hotlist file's path and the ini path. Construction reads the
 * file, offering Retry or Cancel while it exists but cannot be read, then runs the installer's
 * imports, reads the menu settings and sorts the tree; destruction writes the menu settings back.
 * Edits made through EditNewItem are saved at once. CreateHotlist and DestroyHotlist own the
 * global instance and install or remove the hook through which document windows resolve nicknames,
 * mark visits and focus the hotlist window.
 */
#include "settings/Hotlist.h"

#include <algorithm>
#include <string>

#include "core/AppGlobals.h"
#include "core/FileDialogs.h"
#include "core/MessageBoxes.h"
#include "core/Preferences.h"
#include "core/Win32Utilities.h"
#include "documents/Document.h"
#include "net/UrlHandle.h"
#include "settings/HotlistCommands.h"
#include "settings/HotlistFile.h"
#include "settings/HotlistFiles.h"
#include "settings/HotlistItemDialog.h"
#include "settings/HotlistMenu.h"
#include "settings/PreferenceDialogs.h"
#include "settings/HotlistWindow.h"
#include "resources/HotlistIds.h"
#include "windows/HotlistHook.h"
#include "windows/OpenUrl.h"
#include "windows/TypedAddress.h"
#include "windows/WindowList.h"

namespace {

const char kReadErrorCaption[] = "Hotlist Read Error";
// Ini section holding both the menu settings and the root's sort order, read by ReadMenuSettings
// and written by WriteMenuSettings.
const char kMenuSection[] = "HOTLISTWINDOW";

bool ShiftHeld() {
    // GetKeyState sets the high bit while the key is down; the low bit only tracks the toggle
    // state, so the mask ignores it.
    return (GetKeyState(VK_SHIFT) & 0x8000) != 0;
}

// Null, with nothing opened, when the entry has no address or there is no window list; with
// newWindow the given target is ignored for a freshly opened window, and with neither a new window
// nor a target the active window loads it.
HWND OpenUrlEntry(const HotlistUrl& entry, bool newWindow, HWND target) {
    if (entry.Url().empty() || !g_windowList) return nullptr;
    if (newWindow) {
        int tile = 1;
        target = g_windowList->OpenNewWindow(&tile);
        if (!target) return nullptr;
    } else if (!target) {
        target = g_windowList->GetActiveWindow();
    }
    // The address as it was kept, never taken for a nickname again (an
    // entry whose address is a single word would open itself for ever).
    return OpenAddress(target, entry.Url().c_str(), nullptr, true, 0);
}

// The document windows reach the hotlist through this.
class HotlistWindows : public HotlistHook {
public:
    // False only when there is no hotlist or no entry has the nickname; on true, *loading holds
    // whatever OpenHotlistItem returned, which may be null, and Shift held opens a new window.
    bool OpenNickname(HWND window, const std::string& word, HWND* loading) override {
        Hotlist* hotlist = GetHotlist();
        HotlistItem* item = hotlist ? hotlist->FindUrl(word) : nullptr;
        if (!item) return false;
        *loading = OpenHotlistItem(*item, false, window, true);
        return true;
    }
    void MarkVisited(const char* url) override {
        // Only edits write the file; the visit goes with the next of them.
        if (Hotlist* hotlist = GetHotlist()) (void)hotlist->MarkVisited(url);
    }
    // The window is toggled only when it is absent, which shows it; if there is still no live
    // window afterwards nothing gets focus. An MDI child is first activated through the MDI
    // client.
    void FocusWindow() override {
        HWND window = HotlistWindowHandle();
        if (!window || !IsWindow(window)) ToggleHotlistWindow();
        window = HotlistWindowHandle();
        if (!window || !IsWindow(window)) return;
        if (g_mdiClient && (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_MDICHILD))
            SendMessageA(g_mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
        // The folder tree takes the keys, as after a click in it.
        if (HWND tree = HotlistFolderTree(); tree && IsWindow(tree)) SetFocus(tree);
        else SetFocus(window);
    }
};

// Holds no state of its own and reaches the hotlist through GetHotlist on each call; CreateHotlist
// installs it and DestroyHotlist withdraws it.
HotlistWindows g_hotlistWindows;
std::unique_ptr<Hotlist> g_hotlist;

}  // namespace

// root_ is made before anything else, so active_ always points at a folder, which SetActiveFolder
// relies on when it clears the old mark. Saving is disabled only for a file that exists and is not
// writable, so a missing file can still be created by the first save.
Hotlist::Hotlist(const char* path, const char* iniPath)
    : root_(std::make_unique<HotlistFolder>("ROOT")), path_(path ? path : ""), iniPath_(iniPath ? iniPath : "") {
    active_ = root_.get();
    active_->SetActive(true);
    saveDisabled_ = !path_.empty() && FileExists(path_.c_str()) && !IsFileWritable(path_.c_str());
    // Read answers true for no path or a missing file, so this only asks again when the file
    // exists but could not be read or parsed; each Retry reads it afresh.
    while (!Read()) {
        const std::string text = "Could not open hotlist file:\n\n\"" + path_ +
                                 "\"\n\nThe file might be in use by another application or \nremoved from location "
                                 "above.  Changes to the hotlist\nwill not be preserved until a valid hotlist file "
                                 "is selected";
        if (ShowTextBox(nullptr, text.c_str(), kReadErrorCaption, MB_RETRYCANCEL | MB_ICONSTOP) != IDRETRY) {
            // Nothing may overwrite the file the user may still mend.
            path_.clear();
            break;
        }
    }
    // The folder Read marked active is set again once the imports and the sort are done.
    HotlistFolder* marked = active_;
    // Saved only when the installer's imports added something, so the imported folders reach the
    // file; Save itself refuses with saving disabled or with the path forgotten after Cancel.
    if (RunInstallImports(*root_, iniPath_)) (void)Save();
    ReadMenuSettings();
    // The root takes the sort order read from the ini file (HotlistMenuSettings' defaults without
    // one) and the tree is sorted by it.
    root_->sortKey = menu_.sortBy;
    root_->ascending = menu_.sortAscending;
    root_->Sort(true);
    SetActiveFolder(marked);
}

Hotlist::~Hotlist() {
    // Only the ini settings are written here; the hotlist file itself is not saved by the
    // destructor.
    WriteMenuSettings();
}

bool Hotlist::Read() {
    if (path_.empty()) return true;
    std::string text;
    const FileRead read = ReadWholeHotlistFile(path_, &text);
    if (read == FileRead::Missing) return true;
    HotlistFolder* marked = nullptr;
    // LoadHotlistFile reads the file again itself and leaves root_ unchanged on failure; the first
    // read only tells a missing file from an unreadable one. Loading is not strict here, so older
    // formats and bookmark pages are accepted.
    if (read == FileRead::Failed || !LoadHotlistFile(*root_, path_, &marked, false)) return false;
    SetActiveFolder(marked);
    return true;
}

void Hotlist::ReadMenuSettings() {
    if (iniPath_.empty()) return;
    const char* ini = iniPath_.c_str();
    auto number = [ini](const char* key, int fallback) {
        return static_cast<int>(GetPrivateProfileIntA(kMenuSection, key, fallback, ini));
    };
    // The key is a bit set and is taken when it shares any bit with the known orders; a stored 0
    // leaves kSortByTitle in place.
    const uint32_t key = static_cast<uint32_t>(number("sortBy", kSortByTitle));
    // A key of no known order would leave the tree as it happens to be.
    if (key & (kSortByTitle | kSortByCreated | kSortByVisited | kSortByOrder)) menu_.sortBy = key;
    menu_.sortAscending = number("sortAsc", 1) != 0;
    menu_.ownerDraw = number("fUseMenuOwnerDraw", 1) != 0;
    menu_.showCommands = number("ShowCommandsInHotListMenu", 1) != 0;
    // Stored ratios are pulled into 10..90: 5 becomes 10 and 150 becomes 90.
    menu_.maxWidthRatio = std::clamp(number("MaxHotListMenuWidthRatio", 25), 10, 90);
}

void Hotlist::WriteMenuSettings() const {
    // A hotlist file that may not be written also leaves the ini settings untouched.
    if (iniPath_.empty() || saveDisabled_) return;
    const char* ini = iniPath_.c_str();
    auto write = [ini](const char* key, long value) {
        WritePrivateProfileStringA(kMenuSection, key, std::to_string(value).c_str(), ini);
    };
    // The sort order is taken from the root, which is what Sort uses; the bools are written as 0
    // or 1.
    write("sortBy", static_cast<long>(root_->sortKey));
    write("sortAsc", root_->ascending);
    write("fUseMenuOwnerDraw", menu_.ownerDraw);
    write("ShowCommandsInHotListMenu", menu_.showCommands);
    write("MaxHotListMenuWidthRatio", menu_.maxWidthRatio);
}

void Hotlist::CopyToClipboard(const HotlistItem& item) {
    // Each call appends a newly allocated copy made by the item type's copy constructor; an item
    // that is neither URL nor folder adds nothing.
    if (item.IsUrl()) clipboard_->AppendItem(*new HotlistUrl(static_cast<const HotlistUrl&>(item)));
    else if (item.IsFolder()) clipboard_->AppendItem(*new HotlistFolder(static_cast<const HotlistFolder&>(item)));
}

void Hotlist::SetSortOrder(uint32_t key, bool ascending) {
    root_->sortKey = menu_.sortBy = key;
    root_->ascending = menu_.sortAscending = ascending;
    root_->Sort(true);
}

// The file is loaded into a local folder first, so a failed load changes nothing. With a target
// the path and active folder stay; without one the old tree is cleared and the file's entries,
// active mark and path take over.
bool Hotlist::ReplaceHotlist(const std::string& path, HotlistFolder* target, bool strict) {
    HotlistFolder loaded;
    HotlistFolder* marked = nullptr;
    if (!LoadHotlistFile(loaded, path, &marked, strict)) return false;
    if (target) {
        while (HotlistItem* item = loaded.FirstItem()) target->AppendItem(*item);
        return true;
    }
    // The mark goes back to the root before Clear, so active_ never points into removed entries.
    SetActiveFolder(nullptr);
    root_->Clear();
    while (HotlistItem* item = loaded.FirstItem()) root_->AppendItem(*item);
    root_->Sort(true);
    SetActiveFolder(marked);
    // Only path_ changes; OpenHotlistFile follows with UsePath for saveDisabled_ and the
    // preference.
    path_ = path;
    return true;
}

// No empty-path case here, unlike the constructor: the new file's own state decides saving, and
// the path is stored as the preference for later runs.
void Hotlist::UsePath(const std::string& path) {
    path_ = path;
    // The new file decides whether saving is possible.
    saveDisabled_ = FileExists(path_.c_str()) && !IsFileWritable(path_.c_str());
    if (g_preferences) (void)g_preferences->Set(PrefText::HotListFile, path_.c_str());
}

void Hotlist::TellWriteFailed(HWND owner, const std::string& path) const {
    const std::string text = "The hotlist could not be written to\n\n\"" + path + "\"";
    (void)ShowTextBox(owner, text.c_str(), "Hotlist Write Error", MB_OK | MB_ICONSTOP);
}

// Opening reads strictly, so only the current format is accepted. Creating never reads the file:
// it points the hotlist at it, empties the tree and writes it at once, telling a failed write but
// still answering true.
bool Hotlist::OpenHotlistFile(const char* path, bool create, bool saveFirst, HWND owner) {
    if (saveFirst) (void)Save();
    std::string chosen = path ? path : "";
    if (chosen.empty()) {
        const char* answer =
            ShowOpenFileDialog(owner, create ? IDS_HL_CREATE_TITLE : IDS_HL_OPEN_TITLE, IDS_HL_FILE_FILTER, false);
        if (!answer) return false;
        chosen = answer;
    }
    if (!create && !ReplaceHotlist(chosen, nullptr, true)) {
        (void)ShowTextBox(owner, "Hotlist file could not be read", kReadErrorCaption, MB_OK | MB_ICONSTOP);
        return false;
    }
    UsePath(chosen);
    if (create) {
        SetActiveFolder(nullptr);
        root_->Clear();
        if (!Save() && !saveDisabled_) TellWriteFailed(owner, path_);
    }
    return true;
}

bool Hotlist::SaveHotlistAs(const char* path, HWND owner) {
    // The filter below keeps its embedded null characters only because its length, 13, is given:
    // "*.adr", a null, "*.adr" and two nulls.
    char chosen[MAX_PATH] = "";
    if (path) lstrcpynA(chosen, path, sizeof chosen);
    else if (!ShowSaveFileDialog(owner, IDS_HL_SAVE_TITLE, IDS_HL_FILE_FILTER, chosen, std::string("*.adr\0*.adr\0\0", 13)))
        return false;
    // Written whole before the hotlist moves to it: a failure keeps the old
    // file as the hotlist's.
    if (!WriteHotlistFile(*root_, active_, chosen)) {
        TellWriteFailed(owner, chosen);
        return false;
    }
    UsePath(chosen);
    return true;
}

bool Hotlist::SaveItemsAs(const HotlistFolder& items, const char* path, HWND owner) {
    char chosen[MAX_PATH] = "";
    if (path) lstrcpynA(chosen, path, sizeof chosen);
    else if (!ShowSaveFileDialog(owner, IDS_HL_SAVE_SELECTED_TITLE, IDS_HL_FILE_FILTER, chosen,
                                 std::string("*.adr\0*.adr\0\0", 13)))
        return false;
    // Written with no active folder, so the file marks none.
    if (WriteHotlistFile(items, nullptr, chosen)) return true;
    TellWriteFailed(owner, chosen);
    return false;
}

bool Hotlist::AddFile(HotlistFolder& folder, const char* path, HWND owner) {
    std::string chosen = path ? path : "";
    if (chosen.empty()) {
        const char* answer = ShowOpenFileDialog(owner, IDS_HL_ADD_FILE_TITLE, IDS_HL_ADD_FILE_FILTER, false);
        if (!answer) return false;
        chosen = answer;
    }
    // Adding is not strict, so older formats and bookmark pages are accepted; the folder is sorted
    // again to place the appended entries.
    if (ReplaceHotlist(chosen, &folder, false)) {
        folder.Sort(true);
        return true;
    }
    (void)ShowTextBox(owner, "Hotlist file could not be read", kReadErrorCaption, MB_OK | MB_ICONSTOP);
    return false;
}

// A null folder falls back to the root, so active_ is never null after this.
void Hotlist::SetActiveFolder(HotlistFolder* folder) {
    active_->SetActive(false);
    active_ = folder ? folder : root_.get();
    active_->SetActive(true);
}

bool Hotlist::Save() {
    if (saveDisabled_ || path_.empty()) return false;
    return WriteHotlistFile(*root_, active_, path_);
}

void Hotlist::SaveTold(HWND owner) {
    // Only a real write failure is shown; a hotlist with saving disabled or no path stays silent.
    if (!Save() && !saveDisabled_ && !path_.empty()) TellWriteFailed(owner, path_);
}

HotlistItem* Hotlist::FindUrl(const std::string& text) {
    return FindByShortName(*root_, text);
}

bool Hotlist::MarkVisited(const char* url) {
    // A null url marks nothing, and the trees are refreshed only when an entry changed.
    const bool any = url && MarkUrlVisited(*root_, url);
    if (any) RefreshHotlistTrees(1);
    return any;
}

// The unique_ptr keeps ownership until the editor accepts, so a cancelled edit frees the item on
// return; only on OK is it released to the folder.
int Hotlist::EditNewItem(HotlistFolder* folder, std::unique_ptr<HotlistItem> item, HWND owner) {
    if (!item) return 0;
    HotlistFolder& into = folder ? *folder : *active_;
    if (!EditHotlistItem(owner, *item, into, saveDisabled_)) return 0;
    into.AppendItem(*item.release());
    into.Sort(false);
    // Kept for this run whatever the file took.
    SaveTold(owner);
    return 1;
}

// 0 without an editor when there is no window list, no window for the handle, no document or no
// address. A title that trims to nothing gives way to the address, and the entry is stamped
// visited now. The frame window owns the editor when it exists, else the document window's frame.
int Hotlist::AddWindowDocument(HWND view, HotlistFolder* folder) {
    if (!g_windowList) return 0;
    if (!view) view = g_windowList->GetActiveWindow();
    DocumentWindow* w = g_windowList->FindWindowById(view);
    Document* d = w ? w->CurrentDocument() : nullptr;
    const char* address = d ? d->GetUrl().GetName() : nullptr;
    if (!address) return 0;
    const std::string title = TrimTypedText(d->GetTitle() ? d->GetTitle() : "");
    auto item = std::make_unique<HotlistUrl>(title.empty() ? address : title, address);
    item->visited = HotlistNow();
    return EditNewItem(folder, std::move(item), g_frameWindow ? g_frameWindow : w->Frame());
}

// Without the system's favourites folder to start from, no browse is offered and nothing is
// imported; a cancelled browse answers false with no message.
bool Hotlist::InsertFavorites(HotlistFolder& folder, HWND owner) {
    std::string start;
    if (!GetFavoritesFolder(&start)) return false;
    char chosen[MAX_PATH] = "";
    if (!BrowseForFolder(owner, "Please select the \"Internet Explorer favorites\" folder to import", start.c_str(),
                         chosen))
        return false;
    if (ImportFavorites(folder, chosen)) return true;
    (void)ShowTextBox(owner, "The favorites folder could not be read", kReadErrorCaption, MB_OK | MB_ICONSTOP);
    return false;
}

Hotlist* GetHotlist() {
    return g_hotlist.get();
}

// Without preferences no ini path is passed, so neither the installer's imports nor the menu
// settings are read or written. The hotlist is made before the hook, commands and menu that reach
// it.
void CreateHotlist(const char* path) {
    const char* ini = g_preferences ? g_preferences->IniPath() : nullptr;
    g_hotlist = std::make_unique<Hotlist>(path, ini);
    LoadHotlistWindowSettings(ini);
    SetHotlistHook(&g_hotlistWindows);
    RegisterHotlistCommands();
    if (g_frameWindow) InsertHotlistMenu(g_frameWindow);
}

void DestroyHotlist() {
    // Whether the window is shown goes with the rest of its settings; its
    // rows point into the tree.
    SaveHotlistWindowSettings(g_preferences ? g_preferences->IniPath() : nullptr);
    CloseHotlistWindow();
    // The menu's items point into the tree too.
    RemoveHotlistMenu(g_frameWindow);
    SetHotlistHook(nullptr);
    // Reset last, once the window, menu and hook no longer refer to it; its destructor writes the
    // menu settings.
    g_hotlist.reset();
}

// For a folder only its direct URL children open, each in a new window with newWindow, else each
// in the active window, since the target is not passed on; nested folders are skipped. The item's
// visited time is set even when nothing opened.
HWND OpenHotlistItem(HotlistItem& item, bool newWindow, HWND target, bool askShift) {
    if (askShift && !newWindow) newWindow = ShiftHeld();
    if (item.IsUrl()) return OpenUrlEntry(static_cast<HotlistUrl&>(item), newWindow, target);
    HWND last = nullptr;
    for (HotlistItem* child = item.FirstItem(); child; child = child->NextItem()) {
        if (child->IsUrl()) {
            if (HWND opened = OpenUrlEntry(static_cast<HotlistUrl&>(*child), newWindow, nullptr)) last = opened;
        }
    }
    item.visited = HotlistNow();
    return last;
}

void RefreshHotlistTrees(int) {
    RefreshHotlistWindow();
}
