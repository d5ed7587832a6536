/*
 * Runs the program's open and save dialogs with filters and titles from the string table. The
 * start folder comes from the preferences, and after a successful choice the chosen file's folder
 * is written back there for next time. The open dialog writes into one static buffer that its
 * answer points at, and ChosenFiles turns that answer into full paths. AskSaveFileForAddress
 * proposes a name and a custom filter derived from an address, then hands them to
 * ShowSaveFileDialog.
 */
#include "core/FileDialogs.h"

#include <algorithm>
#include <cderr.h>
#include <commdlg.h>
#include <cstring>
#include <vector>

#include "core/MessageBoxes.h"
#include "core/Preferences.h"
#include "core/SaveFileNames.h"
#include "core/TextRoutines.h"

namespace {

// Character limits for the string-table texts; the buffers below are sized from them.
constexpr int kLongestFilter = 255;
constexpr int kLongestTitle = 49;
// Size of the custom filter buffer, including its two ending NULs.
constexpr size_t kLongestCustomFilter = 40;
// Room for many names chosen at once, each up to a full path.
constexpr DWORD kChosenFilesSize = 32768;

// Shared by every open dialog: ShowOpenFileDialog answers a pointer into it, so each call
// overwrites the previous answer.
char g_chosen[kChosenFilesSize];

// The string-table filter with each '|' made a NUL (the list's own ends).
std::string LoadFilter(UINT id) {
    char text[kLongestFilter + 2] = "";
    int n = LoadStringResource(id, text, kLongestFilter + 1);
    // A negative length from the loader counts as no text.
    std::string filter(text, static_cast<size_t>(std::max(n, 0)));
    std::replace(filter.begin(), filter.end(), '|', '\0');
    // Two more NULs end the list even when the text has no trailing '|'; for example "Text|*.txt|"
    // becomes "Text", NUL, "*.txt", NUL, NUL, NUL.
    filter.append(2, '\0');
    return filter;
}

std::string LoadTitle(UINT id) {
    char text[kLongestTitle + 1] = "";
    LoadStringResource(id, text, sizeof text);
    return text;
}

// A missing or empty setting gives null, which leaves the choice of start folder to the system.
const char* StartFolder(PrefText setting) {
    const char* folder = g_preferences ? g_preferences->Get(setting) : nullptr;
    return folder && *folder ? folder : nullptr;
}

}  // namespace

const char* ShowOpenFileDialog(HWND owner, UINT titleId, UINT filterId, bool allowMultiple) {
    std::string filter = LoadFilter(filterId);
    std::string title = LoadTitle(titleId);
    // Clearing the buffer means the dialog proposes no name, and ChosenFiles never reads names
    // left over from an earlier call.
    std::memset(g_chosen, 0, sizeof g_chosen);
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = g_chosen;
    dialog.nMaxFile = kChosenFilesSize;
    dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
    dialog.lpstrInitialDir = StartFolder(PrefText::OpenDir);
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    // With OFN_EXPLORER, a multiple choice comes back as NUL-separated names instead of
    // space-separated ones.
    if (allowMultiple) dialog.Flags |= OFN_ALLOWMULTISELECT | OFN_EXPLORER;
    if (!GetOpenFileNameA(&dialog)) return nullptr;
    std::vector<std::string> files = ChosenFiles(g_chosen);
    if (g_preferences && !files.empty()) g_preferences->SetOpenDirFromFile(files.front().c_str());
    return g_chosen;
}

std::vector<std::string> ChosenFiles(const char* answer) {
    std::vector<std::string> files;
    if (!answer || !*answer) return files;
    std::string first = answer;
    const char* name = answer + first.size() + 1;
    // A second NUL right after the first string means the answer is a single full path. This
    // depends on the buffer being zeroed before the dialog.
    if (!*name) {
        files.push_back(first);
        return files;
    }
    // The folder, then the names in it.
    std::string folder = first;
    // A root folder such as "C:\" already ends in a backslash and is not given a second one;
    // "C:\docs" with "a.htm" gives "C:\docs\a.htm".
    if (folder.back() != '\\') folder += '\\';
    // Each name takes two characters at least.
    std::vector<const char*> names(kChosenFilesSize / 2);
    const int count = ListNulSeparated(name, names.data(), static_cast<int>(names.size()));
    for (int i = 0; i < count; ++i) files.push_back(folder + names[static_cast<size_t>(i)]);
    return files;
}

int ShowSaveFileDialog(HWND owner, UINT titleId, UINT filterId, char* name, const std::string& customFilter) {
    std::string filter = LoadFilter(filterId);
    std::string title = LoadTitle(titleId);
    char custom[kLongestCustomFilter] = {};
    // Copying at most size minus 2 characters keeps the last two bytes zero, so the custom filter
    // always ends in a double NUL.
    std::memcpy(custom, customFilter.data(), std::min(customFilter.size(), sizeof custom - 2));
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    if (!customFilter.empty()) {
        dialog.lpstrCustomFilter = custom;
        dialog.nMaxCustFilter = sizeof custom;
    }
    dialog.lpstrFile = name;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
    dialog.lpstrInitialDir = StartFolder(PrefText::SaveDir);
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    BOOL chosen = GetSaveFileNameA(&dialog);
    // The second showing starts with an empty name, so the proposed name cannot make it fail the
    // same way.
    if (!chosen && CommDlgExtendedError() == FNERR_INVALIDFILENAME) {
        name[0] = '\0';
        chosen = GetSaveFileNameA(&dialog);
    }
    if (!chosen) return 0;
    if (g_preferences) g_preferences->SetSaveDirFromFile(name);
    return 1;
}

int AskSaveFileForAddress(HWND owner, UINT filterId, const char* address, char* name) {
    // A null address counts as empty; lstrcpynA cuts the proposed name to fit MAX_PATH with its
    // NUL.
    ProposedFile proposed = SplitFileNameFromUrl(address ? address : "");
    lstrcpynA(name, proposed.name.c_str(), MAX_PATH);
    return ShowSaveFileDialog(owner, 0, filterId, name, proposed.filter);
}
