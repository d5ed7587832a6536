/*
 * Moves hotlist data between disk and folders. Reads take the whole file while others may not
 * write it, telling a missing file from an unreadable one; writes go to a sibling ".new" file that
 * is flushed, closed and moved over the old one. LoadHotlistFile parses into a local folder, falls
 * back to the bookmark importer when not strict, and moves entries to the target only on success.
 * The favourites import walks a directory of shortcut files, and the installer's imports consume
 * [INSTALL] keys into a folder appended to the root.
 */
#include "settings/HotlistFiles.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/Win32Utilities.h"
#include "html/BookmarkImport.h"
#include "html/DocumentContent.h"
#include "settings/HotlistFile.h"

namespace {

// Folders and entries made where the bookmark page's lists put them.
class HotlistBookmarkSink : public BookmarkSink {
public:
    // Each folder and entry is allocated and appended to a parent from an earlier call, or the
    // folder given to BuildHotlistFromBookmarks; made counts folders and entries alike.
    void* AddFolder(void* parent, const char* name) override {
        auto* folder = new HotlistFolder(name ? name : "");
        static_cast<HotlistFolder*>(parent)->AppendItem(*folder);
        ++made;
        return folder;
    }
    void* AddUrl(void* parent, const char* name, const char* url) override {
        auto* entry = new HotlistUrl(name ? name : "", url ? url : "");
        static_cast<HotlistFolder*>(parent)->AppendItem(*entry);
        ++made;
        return entry;
    }
    void SetDescription(void* item, const char* text) override {
        static_cast<HotlistItem*>(item)->SetDescription(text ? text : "");
    }
    int made = 0;
};

// The bookmark page into the folder; the number of entries made, -1 when
// the file cannot be opened.
int ImportBookmarks(HotlistFolder& folder, const std::string& path) {
    // -1 only for a file that cannot be opened, so a page with nothing in it yields 0.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return -1;
    DocumentContent content;
    content.ParseStream(file);
    std::fclose(file);
    HotlistBookmarkSink sink;
    (void)BuildHotlistFromBookmarks(content, sink, &folder);
    folder.Renumber(0, true);
    return sink.made;
}

// Each item is detached before it joins the other folder; the loop ends once the source has no
// first item.
void MoveEntries(HotlistFolder& from, HotlistFolder& to) {
    while (HotlistItem* item = from.FirstItem()) {
        item->Detach();
        item->AppendToParent(to);
    }
}

// Cuts at the last dot only: "a.b.url" gives "a.b", a name without a dot stays whole and ".url"
// gives an empty name.
std::string WithoutExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool ImportFavoritesInto(HotlistFolder& folder, const std::string& directory, int depth) {
    WIN32_FIND_DATAA found;
    // The pattern matches every name, so "." and ".." appear and are skipped below.
    HANDLE find = FindFirstFileA((directory + "\\*.*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return false;
    do {
        const std::string file = found.cFileName;
        const std::string path = directory + "\\" + file;
        const std::string name = WithoutExtension(file);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Links of the file system could make a folder its own
            // descendant: the depth stops such a walk.
            if (file == "." || file == ".." || depth > 32) continue;
            auto* sub = new HotlistFolder(name);
            folder.AppendItem(*sub);
            (void)ImportFavoritesInto(*sub, path, depth + 1);
            continue;
        }
        // The shortcut's URL key in its [InternetShortcut] section; a file without one, or with an
        // empty name, adds nothing.
        char url[260] = "";
        GetPrivateProfileStringA("InternetShortcut", "URL", "", url, sizeof url, path.c_str());
        if (*url && !name.empty()) folder.AppendItem(*new HotlistUrl(name, url));
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return true;
}

// The key's value, deleted from the ini file once read.
std::string TakeInstallKey(const char* key, const std::string& iniPath) {
    // A null value makes WritePrivateProfileStringA delete the key, so each installer request is
    // read once.
    char value[300] = "";
    GetPrivateProfileStringA("INSTALL", key, "", value, sizeof value, iniPath.c_str());
    WritePrivateProfileStringA("INSTALL", key, nullptr, iniPath.c_str());
    return value;
}

}  // namespace

FileRead ReadWholeHotlistFile(const std::string& path, std::string* text) {
    // Others may read while it is open but not write, so the text cannot change halfway through.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Only a missing file or directory counts as Missing; anything else, such as denied
        // access, is Failed, which the constructor turns into a Retry prompt.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileRead::Missing : FileRead::Failed;
    }
    text->clear();
    char buffer[16384];
    bool ok = true;
    for (;;) {
        DWORD got = 0;
        ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != 0;
        // A zero-byte read is the end of the file; a read error answers Failed even after some
        // data arrived.
        if (!ok || !got) break;
        text->append(buffer, got);
    }
    CloseHandle(file);
    return ok ? FileRead::Read : FileRead::Failed;
}

bool ReplaceWholeFile(const std::string& path, const std::string& text) {
    // The fresh file is written, flushed and closed before the move, each step's failure folded
    // into ok; on any failure the fresh file is deleted and the old one stays as it was.
    const std::string fresh = path + ".new";
    HANDLE file = CreateFileA(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0 &&
              written == text.size();
    ok = FlushFileBuffers(file) != 0 && ok;
    ok = CloseHandle(file) != 0 && ok;
    if (ok && MoveFileExA(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFileA(fresh.c_str());
    return false;
}

bool WriteHotlistFile(const HotlistFolder& folder, const HotlistFolder* activeFolder, const std::string& path) {
    return !path.empty() && ReplaceWholeFile(path, WriteHotlistText(folder, activeFolder));
}

bool ImportBookmarkFile(HotlistFolder& folder, const std::string& path) {
    return ImportBookmarks(folder, path) >= 0;
}

bool ImportFavorites(HotlistFolder& folder, const std::string& directory) {
    if (directory.empty() || !ImportFavoritesInto(folder, directory, 0)) return false;
    folder.Sort(true);
    return true;
}

bool LoadHotlistFile(HotlistFolder& into, const std::string& path, HotlistFolder** activeFolder, bool strict) {
    if (activeFolder) *activeFolder = nullptr;
    std::string text;
    if (ReadWholeHotlistFile(path, &text) != FileRead::Read) return false;
    HotlistFolder loaded;
    // The header is compared in place, so a file shorter than it simply does not match.
    const bool current = text.compare(0, std::strlen(kHotlistHeader), kHotlistHeader) == 0;
    bool ok = (current || !strict) && LoadHotlistText(text, loaded, activeFolder, nullptr);
    // A page with no bookmark in it is no hotlist of any kind.
    if (!ok && !strict) ok = ImportBookmarks(loaded, path) > 0;
    if (!ok) {
        loaded.Clear();
        return false;
    }
    MoveEntries(loaded, into);
    return true;
}

// Each key is read and deleted even when its import then fails, and the folder for that request is
// added empty; nothing reaches the root when neither key was set.
bool RunInstallImports(HotlistFolder& root, const std::string& iniPath) {
    if (iniPath.empty()) return false;
    auto imported = std::make_unique<HotlistFolder>("Auto Imported Items");
    const std::string bookmarks = TakeInstallKey("INSTALL_NS3IMPORT", iniPath);
    if (!bookmarks.empty()) {
        auto* folder = new HotlistFolder("Netscape Bookmarks");
        (void)ImportBookmarkFile(*folder, bookmarks);
        imported->AppendItem(*folder);
    }
    if (!TakeInstallKey("INSTALL_IE32IMPORT", iniPath).empty()) {
        auto* folder = new HotlistFolder("Internet Explorer Favorites");
        std::string favorites;
        if (GetFavoritesFolder(&favorites)) (void)ImportFavorites(*folder, favorites);
        imported->AppendItem(*folder);
    }
    if (!imported->FirstItem()) return false;
    root.AppendItem(*imported.release());
    return true;
}
