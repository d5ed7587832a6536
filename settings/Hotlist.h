// The one hotlist of the program: the tree of saved addresses, the file it
// lives in, and the folder new entries go to. Made at start-up after the
// preferences, destroyed at shut-down. Every change is written to the file
// at once (through a fresh file that replaces the old one whole), so that
// an entry the user added survives a crash.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "settings/HotlistItem.h"

// The hotlist menu's settings, kept in [HOTLISTWINDOW] with the root's sort
// order: read when the hotlist is made, written when it goes.
struct HotlistMenuSettings {
    uint32_t sortBy = kSortByTitle;
    bool sortAscending = true;
    bool ownerDraw = true;
    bool showCommands = true;
    int maxWidthRatio = 25;  // percent of the screen width, 10..90
};

class Hotlist {
public:
    // Reads the file (an absent one is an empty hotlist, made at the first
    // save). A file that cannot be read asks Retry or Cancel; Cancel keeps
    // an empty hotlist and forgets the path, so that nothing overwrites the
    // file until the user chooses one. A file that exists and cannot be
    // written disables saving.
    // With an ini file, the installer's imports run and the menu settings
    // and sort order are read from it (and written back at the end).
    explicit Hotlist(const char* path, const char* iniPath = nullptr);
    ~Hotlist();
    Hotlist(const Hotlist&) = delete;
    Hotlist& operator=(const Hotlist&) = delete;

    HotlistFolder& Root() { return *root_; }
    const std::string& Path() const { return path_; }
    bool SaveDisabled() const { return saveDisabled_; }

    HotlistMenuSettings& MenuSettings() { return menu_; }
    // Sorts the whole tree by the key and direction, kept for the next run.
    void SetSortOrder(uint32_t key, bool ascending);

    // Loads the file into a folder of its own; with a target its entries
    // are appended there, else they replace the whole hotlist, whose file
    // becomes the path. False, with nothing changed, when it cannot be read.
    [[nodiscard]] bool ReplaceHotlist(const std::string& path, HotlistFolder* target, bool strict);
    // Open Hotlist File / Create New Hotlist: the current file saved first
    // with saveFirst; no path asks for one. Opening reads only the current
    // format and tells a file it cannot read; creating empties the hotlist
    // and writes it at once. The file becomes the preference's.
    bool OpenHotlistFile(const char* path, bool create, bool saveFirst, HWND owner);
    // Writes the whole hotlist to the file (asked for when null) and keeps
    // it there from now on. False when cancelled or not written (told).
    bool SaveHotlistAs(const char* path, HWND owner);
    // The folder's entries to a file of their own (asked for when null),
    // with "Save Selected Items". False when cancelled or not written (told).
    bool SaveItemsAs(const HotlistFolder& items, const char* path, HWND owner);
    // Adds a hotlist file or bookmark page to the folder (asked for when
    // null); told when it cannot be read.
    bool AddFile(HotlistFolder& folder, const char* path, HWND owner);

    // Copies of cut or copied entries, for Paste.
    HotlistFolder& Clipboard() { return *clipboard_; }
    void CopyToClipboard(const HotlistItem& item);
    void ClearClipboard() { clipboard_->Clear(); }

    HotlistFolder& ActiveFolder() { return *active_; }
    // Null means the root.
    void SetActiveFolder(HotlistFolder* folder);

    // Writes the whole tree; false when saving is disabled, there is no
    // path, or the file could not be written whole (the old file then
    // stays as it was).
    [[nodiscard]] bool Save();
    // Save, telling the user when the file could not be written (a hotlist
    // that may not be saved, or has no file, is no failure).
    void SaveTold(HWND owner);

    // The entry whose nickname is the text (letter case aside), or null.
    HotlistItem* FindUrl(const std::string& text);
    // Marks every entry of the address visited; whether any was.
    bool MarkVisited(const char* url);

    // Runs the item editor on a new entry; on OK the entry goes to the end
    // of the folder (the active one when null), the folder is sorted and the
    // hotlist saved, and the answer is 1. Anything else deletes the entry
    // and answers 0.
    int EditNewItem(HotlistFolder* folder, std::unique_ptr<HotlistItem> item, HWND owner);
    // An entry for the document the window shows (its title, else its
    // address), given to EditNewItem for the folder (the active one when
    // null). 0 when the window shows none.
    int AddWindowDocument(HWND view, HotlistFolder* folder = nullptr);
    // Imports a favourites folder the user picks (starting at the system's
    // own) into the folder; false when cancelled or unreadable (told).
    bool InsertFavorites(HotlistFolder& folder, HWND owner);

private:
    bool Read();
    void ReadMenuSettings();
    void WriteMenuSettings() const;
    void UsePath(const std::string& path);
    void TellWriteFailed(HWND owner, const std::string& path) const;

    std::unique_ptr<HotlistFolder> root_;
    HotlistFolder* active_ = nullptr;
    std::unique_ptr<HotlistFolder> clipboard_ = std::make_unique<HotlistFolder>("CLIPBOARD");
    std::string path_;
    std::string iniPath_;
    bool saveDisabled_ = false;
    HotlistMenuSettings menu_;
};

// The program's hotlist, or null before start-up made it.
Hotlist* GetHotlist();
// Makes the hotlist of the file, installs the document windows' hook into it
// and registers its commands; DestroyHotlist undoes it.
void CreateHotlist(const char* path);
void DestroyHotlist();

// Opens an entry: a URL entry its address, a folder every URL entry in it.
// With newWindow (or askShift and Shift held) in a new document window,
// else in the target window (the active one when null). The window that
// loads (the last one for a folder), or null.
HWND OpenHotlistItem(HotlistItem& item, bool newWindow, HWND target, bool askShift);

// Fills the hotlist window's trees anew, when it is shown.
void RefreshHotlistTrees(int flag);
