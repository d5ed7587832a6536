// Hotlist files on disk: reading and writing them whole, the loader that
// tries the hotlist formats and then another browser's bookmark page, the
// import of a favourites folder, and the imports asked for by the
// installer. Every load fills a folder of its own first, so that a file
// that cannot be read changes nothing.
#pragma once
#include <string>

#include "settings/HotlistItem.h"

enum class FileRead { Read, Missing, Failed };

// The whole file, read while others may not write it.
FileRead ReadWholeHotlistFile(const std::string& path, std::string* text);
// Writes a fresh file beside the old one and puts it in its place, so that
// a write cut short (or one onto the file being read) leaves a whole file.
[[nodiscard]] bool ReplaceWholeFile(const std::string& path, const std::string& text);
// The folder's entries as a hotlist file; false when it could not be written.
[[nodiscard]] bool WriteHotlistFile(const HotlistFolder& folder, const HotlistFolder* activeFolder,
                                    const std::string& path);

// Another browser's bookmark page: folders and entries, with their
// descriptions, appended to the folder and numbered in order. False when
// the file cannot be opened.
bool ImportBookmarkFile(HotlistFolder& folder, const std::string& path);
// The shortcut files of a favourites folder and its sub-folders, as folders
// and entries named by the file names; the folder is sorted afterwards.
// False when the folder cannot be listed.
bool ImportFavorites(HotlistFolder& folder, const std::string& directory);

// Reads a hotlist file (only of the current format when strict, else also
// of the older one or a bookmark page with at least one entry) and moves
// its entries to the end of the folder; *activeFolder (when given) is the
// folder the file marks active. False, with the folder unchanged, when
// the file cannot be read in any of them.
[[nodiscard]] bool LoadHotlistFile(HotlistFolder& into, const std::string& path, HotlistFolder** activeFolder,
                                   bool strict);

// The imports the installer asked for in [INSTALL] of the ini file (each
// key deleted once read), into a folder "Auto Imported Items" appended to
// the root. Whether anything was imported.
bool RunInstallImports(HotlistFolder& root, const std::string& iniPath);
