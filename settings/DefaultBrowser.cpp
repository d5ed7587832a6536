/*
 * Holds thirteen association rows that the dialog, the backup steps and the registry writes all
 * share: ReadAssociations fills each row's registered and wanted flags from HKEY_CLASSES_ROOT, the
 * dialog's OK copies its check boxes into wanted, and ApplyAssociations writes the changes.
 * BackUpOrRestoreAssociations must run before any association is written, because it saves and
 * deletes the keys being replaced and records in g_backupFailed the rows whose keys could not be
 * saved, which ApplyAssociations then leaves alone. The uninstall path calls ReadAssociations and
 * then a restore, which puts back the saved trees of the rows that point here.
 */
#include "settings/DefaultBrowser.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "core/AppGlobals.h"
#include "core/CommandDispatcher.h"
#include "core/DialogRuntime.h"
#include "core/DirectoryPath.h"
#include "core/Preferences.h"
#include "core/WindowBase.h"
#include "core/Win32Utilities.h"
#include "resources/CoreIds.h"
#include "settings/RegistryBackup.h"

namespace {

constexpr int kHelpContext = 20128;
constexpr UINT kMsgOpened = 0x9000;

// registered and wanted start false until ReadAssociations fills them; the file types share the
// two ProgIDs that ApplyAssociations creates.
AssociationRow g_rows[kAssociationRows] = {
    {0, 11050, ".htm", "Zintu.HTML", "f_htm", false, false},
    {0, 10963, ".html", "Zintu.HTML", "f_html", false, false},
    {0, 11051, ".jpg", "Zintu.Image", "f_jpg", false, false},
    {0, 10964, ".jpeg", "Zintu.Image", "f_jpeg", false, false},
    {0, 10965, ".gif", "Zintu.Image", "f_gif", false, false},
    {0, 10966, ".bmp", "Zintu.Image", "f_bmp", false, false},
    {0, 10967, ".xbm", "Zintu.Image", "f_xmb", false, false},
    {1, 10969, nullptr, "http", "p_http", false, false},
    {1, 10970, nullptr, "https", "p_https", false, false},
    {1, 10971, nullptr, "news", "p_news", false, false},
    {1, 10972, nullptr, "ftp", "p_ftp", false, false},
    {1, 10973, nullptr, "gopher", "p_gopher", false, false},
    {1, 10974, nullptr, "wais", "p_wais", false, false},
};

// The default value of a key of HKEY_CLASSES_ROOT, at most size - 1 bytes,
// always terminated; empty when there is none.
std::string ReadClassesText(const std::string& subkey, DWORD size) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subkey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
    // The buffer holds one more zero byte than the query may write, so the value ends in a
    // terminator even when the stored text lacks one; strlen then trims at the first zero.
    std::string value(size + 1, '\0');
    DWORD length = size;
    DWORD type = 0;
    const LONG status =
        RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(&value[0]), &length);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
    value.resize(std::strlen(value.c_str()));
    return value;
}

// Whether the command (one leading quote skipped) begins with the program.
bool NamesProgram(const std::string& command, const std::string& program) {
    // Compares the first program.size() characters case-insensitively, so a command
    // "\"C:\\Z\\z.exe\" /nowin /e" names the program "C:\\Z\\z.exe". An empty program never
    // matches, so no row reads as registered when the module path could not be read.
    const char* text = command.c_str();
    if (*text == '"') ++text;
    const size_t n = program.size();
    if (n == 0 || std::strlen(text) < n) return false;
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, text, static_cast<int>(n), program.c_str(),
                          static_cast<int>(n)) == CSTR_EQUAL;
}

std::string RegisteredCommand() {
    char line[MAX_PATH + 32];
    // A module path holds fewer than MAX_PATH characters, and the quotes and " /nowin /e" fit in
    // the 32 extra bytes.
    std::snprintf(line, sizeof line, "\"%s\" /nowin /e", AssociatedProgramPath().c_str());
    return line;
}

// The command, the shell's DDE open and its service under the key.
void WriteOpenVerb(const std::string& key, const std::string& command) {
    (void)SetRegistryKeyText(HKEY_CLASSES_ROOT, (key + "\\shell\\open\\command").c_str(), command.c_str());
    (void)SetRegistryKeyText(HKEY_CLASSES_ROOT, (key + "\\shell\\open\\ddeexec").c_str(), "\"%1\"");
    (void)SetRegistryKeyText(HKEY_CLASSES_ROOT, (key + "\\shell\\open\\ddeexec\\Application").c_str(), "Zintu");
    (void)SetRegistryKeyText(HKEY_CLASSES_ROOT, (key + "\\shell\\open\\ddeexec\\Topic").c_str(), "WWW_OpenURL");
}

// A file type's backup and removal act on its extension key, and a protocol's on the protocol's
// own key.
const char* KeyOf(const AssociationRow& row) {
    return row.kind == 0 ? row.extension : row.keyName;
}

// What BackUpOrRestoreAssociations found: rows whose export failed are kept
// as they are, and a failed restore is reported to the uninstaller.
bool g_backupFailed[kAssociationRows];
bool g_restoreFailed;

class DefaultBrowserDialog : public DialogBase {
public:
    DefaultBrowserDialog() : DialogBase(kHelpContext) {}

protected:
    INT_PTR OnInitDialog() override {
        HWND d = Handle();
        // The registry is read again each time the dialog opens, so the boxes show what is
        // registered now.
        ReadAssociations();
        for (const AssociationRow& row : g_rows)
            CheckDlgButton(d, row.control, row.wanted ? BST_CHECKED : BST_UNCHECKED);
        CenterWindow(d, GetWindow(d, GW_OWNER));
        PostMessageA(d, kMsgOpened, 0, 0);
        return TRUE;
    }
    INT_PTR OnCommand(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (LOWORD(wParam)) {
            case IDOK:
                for (AssociationRow& row : g_rows) {
                    HWND box = GetDlgItem(Handle(), row.control);
                    // A missing check box counts as unticked.
                    row.wanted = box && SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
                }
                ApplyAssociations();
                EndDialog(Handle(), 1);
                return TRUE;
            case IDCANCEL:
                EndDialog(Handle(), 2);
                return TRUE;
            case IDC_HELP_BUTTON:
                OpenHelpTopic(Handle(), 1, kHelpContext);
                return TRUE;
            default:
                return FALSE;
        }
    }
    // Answers TRUE only for the message posted at the end of OnInitDialog.
    INT_PTR OnOtherMessage(UINT message, WPARAM, LPARAM) override { return message == kMsgOpened; }
};

LRESULT CmdDefaultBrowser(HWND window, UINT, WPARAM, LPARAM) {
    (void)ShowDefaultBrowserDialog(g_frameWindow ? g_frameWindow : window);
    return 0;
}

}  // namespace

AssociationRow* AssociationRows() {
    return g_rows;
}

std::string AssociatedProgramPath() {
    char path[MAX_PATH] = "";
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A result equal to the buffer's size means the path was cut short, so it is treated as a
    // failure.
    if (length == 0 || length >= sizeof path) return {};
    return path;
}

std::string AssociationBackupFolder() {
    std::string base = AssociatedProgramPath();
    // For example, "C:\\Z\\zintu.exe" gives "C:\\Z\\UnInst\\DfltBrws\\32". Trailing slashes are
    // stripped from the user directory so that the separator is not doubled.
    const size_t slash = base.find_last_of("\\/");
    base = slash == std::string::npos ? std::string() : base.substr(0, slash);
    if (IsNetworkDrivePath(base.c_str()) && g_preferences) {
        base = g_preferences->GetUserDirectory();
        while (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
    }
    if (base.empty()) return {};
    char folder[MAX_PATH * 2];
    std::snprintf(folder, sizeof folder, "%s\\%s\\%s", base.c_str(), "UnInst\\DfltBrws", "32");
    return folder;
}

void ReadAssociations() {
    const std::string program = AssociatedProgramPath();
    for (AssociationRow& row : g_rows) {
        row.registered = false;
        if (row.kind == 0) {
            // A file type points here when its extension's default value names a ProgID whose open
            // command starts with this program's path.
            const std::string progId = ReadClassesText(row.extension, 260);
            if (!progId.empty())
                row.registered = NamesProgram(ReadClassesText(progId + "\\shell\\open\\command", 520), program);
        } else {
            row.registered =
                NamesProgram(ReadClassesText(std::string(row.keyName) + "\\shell\\open\\command", 520), program);
        }
        // wanted starts equal to registered, so a row whose box is left alone causes no change.
        row.wanted = row.registered;
    }
}

void BackUpOrRestoreAssociations(bool undo) {
    // The flags describe only this run.
    for (bool& failed : g_backupFailed) failed = false;
    g_restoreFailed = false;
    const std::string folder = AssociationBackupFolder();
    if (folder.empty() || !CreateDirectoryPath(folder.c_str())) {
        // Without its backups no association is changed.
        for (bool& failed : g_backupFailed) failed = true;
        if (undo) g_restoreFailed = true;
        return;
    }
    for (int i = 0; i < kAssociationRows; ++i) {
        const AssociationRow& row = g_rows[i];
        const char* key = KeyOf(row);
        const std::string file = folder + "\\" + row.backupFile;
        if (!undo) {
            // Only rows whose box was changed are touched.
            if (row.wanted == row.registered) continue;
            if (row.wanted) {
                // What the association replaces goes only once it is saved.
                const bool existed = [&] {
                    HKEY k = nullptr;
                    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
                    RegCloseKey(k);
                    return true;
                }();
                if (!existed) {
                    // Nothing to save: an old backup would bring back what
                    // was there before an earlier registration.
                    DeleteFileA(file.c_str());
                    continue;
                }
                // On a zero result the old tree is removed, so the new association is written into
                // an empty key. On any other result the partial file is deleted and the row is
                // marked failed.
                if (ExportRegistryTree(("HKEY_CLASSES_ROOT\\" + std::string(key)).c_str(), file.c_str()) == 0) {
                    (void)DeleteRegistryTree(HKEY_CLASSES_ROOT, key);
                } else {
                    DeleteFileA(file.c_str());
                    g_backupFailed[i] = true;
                }
            } else {
                (void)DeleteRegistryTree(HKEY_CLASSES_ROOT, key);
                // The backup stays until it has been written back.
                if (FileExists(file.c_str()) && ImportRegistryTree(file.c_str()) == 0) DeleteFileA(file.c_str());
            }
        } else if (row.registered) {
            (void)DeleteRegistryTree(HKEY_CLASSES_ROOT, key);
            if (FileExists(file.c_str()) && ImportRegistryTree(file.c_str()) != 0) g_restoreFailed = true;
        }
    }
}

void ApplyAssociations() {
    // Must come first, so that replaced keys are saved and removed before they are overwritten.
    BackUpOrRestoreAssociations(false);
    const std::string command = RegisteredCommand();
    // Both ProgIDs are rewritten on every apply, even when no row is ticked.
    for (const auto& kind : {std::make_pair("Zintu.HTML", "HTML Document"), std::make_pair("Zintu.Image", "Image")}) {
        (void)SetRegistryKeyText(HKEY_CLASSES_ROOT, kind.first, kind.second);
        WriteOpenVerb(kind.first, command);
    }
    for (int i = 0; i < kAssociationRows; ++i) {
        const AssociationRow& row = g_rows[i];
        // A row whose old association could not be saved keeps it.
        if (!row.wanted || (g_backupFailed[i] && !row.registered)) continue;
        if (row.kind == 0) {
            (void)SetRegistryKeyText(HKEY_CLASSES_ROOT, row.extension, row.keyName);
            continue;
        }
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_CLASSES_ROOT, row.keyName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            continue;
        const BYTE flags[4] = {2, 0, 0, 0};
        RegSetValueExA(key, "EditFlags", 0, REG_BINARY, flags, sizeof flags);
        // The length 1 writes only the terminating zero, so the value is an empty string.
        RegSetValueExA(key, "URL Protocol", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
        RegCloseKey(key);
        WriteOpenVerb(row.keyName, command);
    }
    RegFlushKey(HKEY_CLASSES_ROOT);
}

int UndoDefaultBrowser() {
    // AssociationBackupFolder reads g_preferences when the program lies on a network drive, so the
    // uninstaller, which may run without loaded settings, loads them temporarily.
    std::unique_ptr<Preferences> temporary;
    if (!g_preferences) {
        temporary = std::make_unique<Preferences>("zintu.ini");
        temporary->LoadAll();
        g_preferences = temporary.get();
    }
    ReadAssociations();
    BackUpOrRestoreAssociations(true);
    RegFlushKey(HKEY_CLASSES_ROOT);
    // The global pointer is cleared before the temporary object is destroyed, so it never points
    // at freed settings.
    if (temporary) g_preferences = nullptr;
    return g_restoreFailed ? 1 : 0;
}

INT_PTR ShowDefaultBrowserDialog(HWND owner) {
    // Falls back to the executable's own module when no instance handle was stored.
    HINSTANCE instance = g_instance ? g_instance : GetModuleHandleA(nullptr);
    DefaultBrowserDialog dialog;
    return dialog.RunModal(instance, "DEFAULTBROWSER", owner);
}

void RegisterDefaultBrowserCommand() {
    RegisterCommand(CMD_DEFAULT_BROWSER, CmdDefaultBrowser);
}
