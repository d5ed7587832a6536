// The registry backup file on Wine's registry, and the default-browser
// registration done by the real program through its dialog and undone by
// its uninstall start, each checked with `reg query` from another process.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "settings/RegistryBackup.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WindowTools.h"

using namespace testing_support;

namespace {

constexpr std::chrono::seconds kPatience{30};
constexpr char kTestKey[] = "Software\\ZintuRegistryBackupTest";
constexpr char kTestPath[] = "HKEY_CURRENT_USER\\Software\\ZintuRegistryBackupTest";

struct Reg {
    long code = -1;
    std::string output;
};

// `reg` with the arguments, in a process of its own.
Reg RunReg(const std::string& arguments) {
    Reg result;
    // The pipe's handles are inheritable so the child can take the write end as its stdout and
    // stderr; the next steps then keep the read end in this process only.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return result;
    // The read end is made non-inheritable so `reg.exe` does not hold a copy of it.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    // When the pipe or the process cannot be made, `code` stays -1, so a caller can tell "reg
    // never ran" from any exit code `reg` gives.
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    // CreateProcessA may write into its command line, so it gets the buffer of a non-const string
    // rather than a literal.
    std::string line = "reg.exe " + arguments;
    const BOOL started =
        CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
    // This copy of the write end is closed before reading. Otherwise ReadFile would never see
    // end-of-file, because this process would still hold a writer.
    CloseHandle(writeEnd);
    if (started) {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) result.output.append(buffer, got);
        WaitForSingleObject(pi.hProcess, 60000);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        result.code = static_cast<long>(code);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    CloseHandle(readEnd);
    return result;
}

std::string Lower(std::string text) {
    // The cast to unsigned char keeps tolower defined for bytes above 0x7F. Commands and paths are
    // compared lowercased because `reg` may print a path's letters in a case other than the
    // program wrote.
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

void SetText(HKEY key, const char* name, const char* text) {
    // The byte count includes the terminating NUL. A null `name` sets the key's default value.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(strlen(text) + 1));
}

HKEY MakeKey(HKEY parent, const char* path) {
    HKEY key = nullptr;
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    // On failure the test goes on with a null key.
    EXPECT_EQ(RegCreateKeyExA(parent, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS)
        << path;
    return key;
}

// A subtree with every kind of value, nested keys and an empty key.
void MakeTestTree() {
    HKEY top = MakeKey(HKEY_CURRENT_USER, kTestKey);
    SetText(top, nullptr, "the default text");
    SetText(top, "Name", "a string value");
    const DWORD number = 0x12345678;
    RegSetValueExA(top, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    const BYTE bytes[] = {0, 1, 2, 0xFE, 0xFF, 0};
    RegSetValueExA(top, "Bytes", 0, REG_BINARY, bytes, sizeof bytes);
    RegCloseKey(top);
    HKEY inner = MakeKey(HKEY_CURRENT_USER, "Software\\ZintuRegistryBackupTest\\shell\\open\\command");
    SetText(inner, nullptr, "\"C:\\Program Files\\Other\\other.exe\" \"%1\"");
    RegCloseKey(inner);
    // This key is created and closed at once, giving a key with no values and no subkeys.
    RegCloseKey(MakeKey(HKEY_CURRENT_USER, "Software\\ZintuRegistryBackupTest\\empty"));
}

std::string QueryTree() {
    // `/s` lists the whole subtree, so the text can be compared before and after a round trip.
    return RunReg(std::string("query ") + kTestPath + " /s").output;
}

class RegistryBackupTest : public ::testing::Test {
protected:
    // Any leftover from an earlier run is removed, and the error for a missing key is ignored.
    void SetUp() override { (void)DeleteRegistryTree(HKEY_CURRENT_USER, kTestKey); }
    void TearDown() override { (void)DeleteRegistryTree(HKEY_CURRENT_USER, kTestKey); }
    ScratchDir dir_;
    // `dir_` is declared before `file_`, so it exists when `file_` is built from it.
    std::string file_ = dir_.File("backup");
};

TEST_F(RegistryBackupTest, ASubtreeSurvivesExportDeleteAndImportUnchanged) {
    MakeTestTree();
    const std::string before = QueryTree();
    ASSERT_NE(before.find("a string value"), std::string::npos) << before;
    ASSERT_NE(before.find("0x12345678"), std::string::npos) << before;
    ASSERT_NE(before.find("\\empty"), std::string::npos) << before;

    ASSERT_EQ(ExportRegistryTree(kTestPath, file_.c_str()), 0);
    const std::string bytes = ReadWholeFile(file_);
    // 116 bytes is the header that each record follows: the text, zero padding up to offset 100,
    // the version at 100 to 103, and 12 more bytes up to offset 116.
    ASSERT_GE(bytes.size(), 116u);
    const char text[] = "ZINTU-REGISTRY-FILE\nDO-NOT-EDIT\n\n";
    // `sizeof text` is 34, the 33 characters plus their NUL, so the NUL is checked as part of the
    // header.
    EXPECT_EQ(bytes.substr(0, sizeof text), std::string(text, sizeof text));
    EXPECT_EQ(bytes.substr(sizeof text, 100 - sizeof text), std::string(100 - sizeof text, '\0'));
    EXPECT_EQ(bytes.substr(100, 4), std::string("\1\0\0\0", 4)) << "version 1";
    // The first record is the top key with its four values (the default
    // text among them).
    const std::string first = std::string("\nKEY\0", 5) + std::string("\4\0\0\0", 4);
    // A record starts with the 5-byte marker and a 4-byte little-endian value count. The top key
    // holds four values: the default, Name, Number and Bytes.
    EXPECT_EQ(bytes.substr(116, 9), first);

    ASSERT_EQ(DeleteRegistryTree(HKEY_CURRENT_USER, kTestKey), 0);
    // `reg query` exits non-zero for a missing key, which shows the delete took the whole tree.
    EXPECT_NE(RunReg(std::string("query ") + kTestPath).code, 0) << "still there";

    ASSERT_EQ(ImportRegistryTree(file_.c_str()), 0);
    // The listing matches in full, so value types, data, nested keys and the empty key all came
    // back.
    EXPECT_EQ(QueryTree(), before);
}

TEST_F(RegistryBackupTest, AnEmptyKeyGivesTheHeaderAndOneRecord) {
    RegCloseKey(MakeKey(HKEY_CURRENT_USER, kTestKey));
    ASSERT_EQ(ExportRegistryTree(kTestPath, file_.c_str()), 0);
    const std::string bytes = ReadWholeFile(file_);
    const std::string path = std::string(kTestPath) + std::string("\0\0", 2);
    // The path here is 50 characters plus two NULs, 52 in all, so the file is 116 + 13 + 52 = 181
    // bytes. The 13 bytes are the 9-byte record start and a 4-byte path length.
    EXPECT_EQ(bytes.size(), 116u + 13u + path.size());
    // The value count is zero, and the path length is written little-endian, so 52 is one byte
    // followed by three zeros.
    EXPECT_EQ(bytes.substr(116), std::string("\nKEY\0\0\0\0\0", 9) + char(path.size()) + std::string(3, '\0') + path);
}

// A damaged file changes nothing in the registry; one cut short keeps the
// keys read before the cut.
TEST_F(RegistryBackupTest, ADamagedFileIsRefusedAndLeavesTheRegistryAsItWas) {
    MakeTestTree();
    ASSERT_EQ(ExportRegistryTree(kTestPath, file_.c_str()), 0);
    const std::string good = ReadWholeFile(file_);
    ASSERT_EQ(DeleteRegistryTree(HKEY_CURRENT_USER, kTestKey), 0);

    struct Case {
        const char* what;
        size_t at;
        char byte;
    } cases[] = {
        {"one letter of the header text", 3, 'x'},
        {"a byte of the header's zero padding", 60, '!'},
        {"the version", 100, 2},
        {"a path buffer beyond any key path", 106, 0x7F},
        {"a data buffer beyond reason", 115, 0x40},
    };
    // Each case damages one byte of a fresh copy of the good file. Every case must give the same
    // error and leave the key absent, so nothing is written before the damage is found.
    for (const Case& c : cases) {
        std::string bad = good;
        bad[c.at] = c.byte;
        WriteWholeFile(file_, bad);
        EXPECT_EQ(ImportRegistryTree(file_.c_str()), 1392) << c.what;
        EXPECT_NE(RunReg(std::string("query ") + kTestPath).code, 0) << c.what << ": the registry changed";
    }
    // A file one byte short of the 116-byte header is refused with the same error as a damaged
    // one.
    std::string shortHeader = good.substr(0, 115);
    WriteWholeFile(file_, shortHeader);
    EXPECT_EQ(ImportRegistryTree(file_.c_str()), 1392);

    // Cut inside the last key's path: the keys before it are back.
    const size_t last = good.rfind(std::string("\nKEY\0", 5));
    ASSERT_NE(last, std::string::npos);
    // The 9 bytes of the record start, 4 of the path length and 3 bytes into the path put the cut
    // inside the last key's path.
    WriteWholeFile(file_, good.substr(0, last + 9 + 4 + 3));
    // The cut file returns -1, unlike the damaged ones, yet the keys read before the cut stay
    // written.
    EXPECT_EQ(ImportRegistryTree(file_.c_str()), -1);
    const Reg top = RunReg(std::string("query ") + kTestPath);
    EXPECT_EQ(top.code, 0);
    EXPECT_NE(top.output.find("a string value"), std::string::npos) << top.output;

    EXPECT_EQ(ImportRegistryTree(dir_.File("missing").c_str()), -1);
    // An empty file name gives its own code, distinct from that of a file that is not there.
    EXPECT_EQ(ImportRegistryTree(""), 87);
}

TEST_F(RegistryBackupTest, BadNamesAndMissingKeysGiveTheirErrors) {
    EXPECT_EQ(ExportRegistryTree("", file_.c_str()), 123);
    EXPECT_EQ(ExportRegistryTree(kTestPath, ""), 123);
    EXPECT_EQ(ExportRegistryTree("HKEY_NOWHERE\\Software", file_.c_str()), 123);
    // A root name that only begins like a known one is refused, so matching the root is exact.
    EXPECT_EQ(ExportRegistryTree("HKEY_CURRENT_USERS\\Software", file_.c_str()), 123);
    // A well-formed name of a key that does not exist gives the not-found error rather than an
    // empty file.
    EXPECT_EQ(ExportRegistryTree(kTestPath, file_.c_str()), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DeleteRegistryTree(HKEY_CURRENT_USER, ""), 1010);
    // Empty and null subkeys are both refused with the same code.
    EXPECT_EQ(DeleteRegistryTree(HKEY_CURRENT_USER, nullptr), 1010);
    EXPECT_EQ(DeleteRegistryTree(HKEY_CURRENT_USER, kTestKey), ERROR_FILE_NOT_FOUND);

    // The key's default text, made with the key and set again over it.
    const std::string sub = std::string(kTestKey) + "\\made\\here";
    // Unlike the other calls, SetRegistryKeyText returns 1 on success, and it creates the missing
    // parents `made` and `here`.
    EXPECT_EQ(SetRegistryKeyText(HKEY_CURRENT_USER, sub.c_str(), "first"), 1);
    EXPECT_EQ(SetRegistryKeyText(HKEY_CURRENT_USER, sub.c_str(), "second"), 1);
    const Reg made = RunReg(std::string("query ") + kTestPath + "\\made\\here /ve");
    EXPECT_NE(made.output.find("second"), std::string::npos) << made.output;
    EXPECT_EQ(made.output.find("first"), std::string::npos) << made.output;
}

// ---- The program's registration -------------------------------------------

// The keys the registration changes, saved before the test and put back
// after it, so that a failure leaves the window slot's prefix as it was.
class DefaultBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* key : {".htm", "http"}) {
            // `key + 1` drops the first character, so the backups are named "htm" and "ttp".
            const std::string file = saved_.File(key + 1);
            // A failed export, for example of a key that is absent, leaves no file. TearDown then
            // only deletes that key.
            if (ExportRegistryTree(("HKEY_CLASSES_ROOT\\" + std::string(key)).c_str(), file.c_str()) != 0)
                DeleteFileA(file.c_str());
        }
        // Another program's association, with a subkey of its own.
        (void)DeleteRegistryTree(HKEY_CLASSES_ROOT, ".htm");
        // The fake association is written after the backups are taken, so TearDown restores the
        // real one and not this one.
        HKEY htm = MakeKey(HKEY_CLASSES_ROOT, ".htm");
        SetText(htm, nullptr, "OtherProgram.htm");
        SetText(htm, "Content Type", "text/html");
        RegCloseKey(htm);
        HKEY extra = MakeKey(HKEY_CLASSES_ROOT, ".htm\\OpenWithList\\other.exe");
        RegCloseKey(extra);
        // The copy lives in `dir_`, and Backup looks for the program's backup files under that
        // folder.
        program_ = CopyProgramInto(ZINTU_EXE, dir_.Path());
        ASSERT_FALSE(program_.empty());
        // The splash, problem and exit dialogs are turned off so that no other window stands in
        // the test's way.
        WriteWholeFile(ini_,
                       "[USER PREFS]\r\nSHOW SPLASH SCREEN=0\r\nSHOW PROBLEM DIALOG=0\r\nSHOW EXIT DIALOG=0\r\n");
    }
    void TearDown() override {
        for (const char* key : {".htm", "http"}) {
            (void)DeleteRegistryTree(HKEY_CLASSES_ROOT, key);
            const std::string file = saved_.File(key + 1);
            // Restoring only follows the delete above, so an import never merges into keys the
            // test changed.
            if (GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES) (void)ImportRegistryTree(file.c_str());
        }
        (void)DeleteRegistryTree(HKEY_CLASSES_ROOT, "Zintu.HTML");
        (void)DeleteRegistryTree(HKEY_CLASSES_ROOT, "Zintu.Image");
    }

    // Opens the dialog through the frame's command, as the program's other
    // windows reach it; answers the dialog.
    HWND OpenDialog(ProgramRun& run) {
        HWND frame = run.WaitForWindow("BLDZINTU");
        if (!frame) return nullptr;
        // The command is posted, not sent, because the dialog is modal and a sent message would
        // block the test until it closed.
        PostMessageA(frame, WM_COMMAND, MAKEWPARAM(10975, 0), 0);
        HWND dialog = run.WaitForWindow("#32770", "Zintu as Default Browser");
        // Shown once it has been filled.
        if (dialog && !PumpUntil([&] { return IsWindowVisible(dialog) != FALSE; }, kPatience)) return nullptr;
        return dialog;
    }
    static bool Ticked(HWND dialog, int id) {
        return SendMessageA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    // BM_CLICK is posted, so the tick changes later in the program's thread. Callers therefore
    // pump until Ticked shows it.
    static void Click(HWND dialog, int id) { PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
    void Close(ProgramRun& run) {
        PostMessageA(run.WaitForWindow("BLDZINTU"), WM_CLOSE, 0, 0);
        EXPECT_EQ(run.WaitForExit(), 0);
    }
    // Backups are looked for relative to the copied program's folder.
    std::string Backup(const char* name) const { return dir_.File(std::string("UnInst\\DfltBrws\\32\\") + name); }

    ScratchDir saved_, dir_;
    // `ini_` is built from `dir_`, which is declared earlier and so is constructed first.
    std::string program_, ini_ = dir_.File("zintu.ini");
};

TEST_F(DefaultBrowserTest, TickingHtmSavesTheOldAssociationAndTheUninstallStartBringsItBack) {
    // The http tree is captured before the dialog so the uninstall start can be checked to restore
    // it byte for byte.
    const std::string httpBefore = RunReg("query HKEY_CLASSES_ROOT\\http /s").output;
    {
        ProgramRun run("/nowin " + ini_, program_.c_str());
        HWND dialog = OpenDialog(run);
        ASSERT_NE(dialog, nullptr);
        const std::string texts = StaticTexts(dialog);
        EXPECT_NE(texts.find("Please select the protocols and file types that this instance of Zintu should "
                             "handle when invoked from another application"),
                  std::string::npos)
            << texts;
        const struct {
            int id;
            const char* text;
        } boxes[] = {{11050, "*.htm"},  {10963, "*.html"}, {11051, "*.jpg"}, {10964, "*.jpeg"}, {10965, "*.gif"},
                     {10966, "*.bmp"},  {10967, "*.xbm"},  {10969, "http"},  {10970, "https"},  {10971, "news"},
                     {10972, "ftp"},    {10973, "Gopher"}, {10974, "WAIS"},  {10962, "&File Types"},
                     {10968, "&Protocols"}, {1, "&OK"}, {2, "&Cancel"}, {10094, "&Help"}};
        for (const auto& box : boxes) {
            char text[64] = "";
            GetDlgItemTextA(dialog, box.id, text, sizeof text);
            EXPECT_STREQ(text, box.text) << box.id;
        }
        // All three boxes start unticked because `.htm` points to another program's class.
        for (int id : {11050, 10963, 10969}) EXPECT_FALSE(Ticked(dialog, id)) << id << " points elsewhere";
        CheckWindowScreenshot(dialog, "default_browser_dialog");

        Click(dialog, 11050);
        Click(dialog, 10969);
        ASSERT_TRUE(PumpUntil([&] { return Ticked(dialog, 11050) && Ticked(dialog, 10969); }, kPatience));
        PressDialogButton(dialog, IDOK);
        // The dialog closes only after OK's handler has written the registry, so the checks below
        // see its result.
        ASSERT_TRUE(PumpUntil([&] { return !IsWindow(dialog); }, kPatience));

        // The old association is in its backup file, whose header says what
        // it is.
        const std::string saved = ReadWholeFile(Backup("f_htm"));
        // The backup file is 34 bytes of header text and its NUL, as in ExportRegistryTree's
        // output.
        EXPECT_EQ(saved.substr(0, 34), std::string("ZINTU-REGISTRY-FILE\nDO-NOT-EDIT\n\n\0", 34));
        EXPECT_NE(saved.find("OtherProgram.htm"), std::string::npos);
        // `f_html` does not exist because `*.html` was left unticked, so only ticked items are
        // backed up.
        EXPECT_EQ(GetFileAttributesA(Backup("f_html").c_str()), INVALID_FILE_ATTRIBUTES) << "not ticked";

        const std::string command = "\"" + program_ + "\" /nowin /e";
        const Reg htm = RunReg("query HKEY_CLASSES_ROOT\\.htm /ve");
        EXPECT_NE(htm.output.find("Zintu.HTML"), std::string::npos) << htm.output;
        const Reg open = RunReg("query HKEY_CLASSES_ROOT\\Zintu.HTML\\shell\\open\\command /ve");
        EXPECT_NE(Lower(open.output).find(Lower(command)), std::string::npos) << open.output;
        const Reg dde = RunReg("query HKEY_CLASSES_ROOT\\Zintu.HTML\\shell\\open\\ddeexec /s");
        EXPECT_NE(dde.output.find("WWW_OpenURL"), std::string::npos) << dde.output;
        EXPECT_NE(dde.output.find("\"%1\""), std::string::npos) << dde.output;
        // Exit code 1 shows the old `.htm` subtree was replaced rather than merged into.
        EXPECT_EQ(RunReg("query HKEY_CLASSES_ROOT\\.htm\\OpenWithList").code, 1) << "the old subtree went";
        const Reg http = RunReg("query HKEY_CLASSES_ROOT\\http /s");
        EXPECT_NE(http.output.find("02000000"), std::string::npos) << http.output;
        EXPECT_NE(http.output.find("URL Protocol"), std::string::npos) << http.output;
        EXPECT_NE(Lower(http.output).find(Lower(command)), std::string::npos) << http.output;

        // Opened again, the dialog finds both pointing at this program.
        dialog = OpenDialog(run);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(Ticked(dialog, 11050));
        EXPECT_TRUE(Ticked(dialog, 10969));
        EXPECT_FALSE(Ticked(dialog, 10963));
        PressDialogButton(dialog, IDCANCEL);
        ASSERT_TRUE(PumpUntil([&] { return !IsWindow(dialog); }, kPatience));
        Close(run);
    }

    ProgramRun undo("/U_n_i_n_s_t_a_l_l", program_.c_str());
    ASSERT_TRUE(undo.Started());
    EXPECT_EQ(undo.WaitForExit(), 0);
    // The uninstall start exits without making a main window.
    EXPECT_EQ(FindWindowOfProcess(undo.Pid(), "BLDZINTU"), nullptr);
    const Reg htm = RunReg("query HKEY_CLASSES_ROOT\\.htm /s");
    EXPECT_NE(htm.output.find("OtherProgram.htm"), std::string::npos) << htm.output;
    EXPECT_NE(htm.output.find("text/html"), std::string::npos) << htm.output;
    EXPECT_EQ(RunReg("query HKEY_CLASSES_ROOT\\.htm\\OpenWithList\\other.exe").code, 0);
    // The http tree matches its first listing exactly, including any values the registration
    // added.
    EXPECT_EQ(RunReg("query HKEY_CLASSES_ROOT\\http /s").output, httpBefore);
    // The uninstaller may run again: the backups stay.
    EXPECT_NE(GetFileAttributesA(Backup("f_htm").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(DefaultBrowserTest, UntickingPutsTheSavedAssociationBackAndDropsItsBackup) {
    ProgramRun run("/nowin " + ini_, program_.c_str());
    HWND dialog = OpenDialog(run);
    ASSERT_NE(dialog, nullptr);
    Click(dialog, 11050);
    ASSERT_TRUE(PumpUntil([&] { return Ticked(dialog, 11050); }, kPatience));
    PressDialogButton(dialog, IDOK);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(dialog); }, kPatience));
    // A tick with OK leaves a backup file before the untick is tried.
    ASSERT_NE(GetFileAttributesA(Backup("f_htm").c_str()), INVALID_FILE_ATTRIBUTES);

    dialog = OpenDialog(run);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Ticked(dialog, 11050));
    Click(dialog, 11050);
    ASSERT_TRUE(PumpUntil([&] { return !Ticked(dialog, 11050); }, kPatience));
    PressDialogButton(dialog, IDOK);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(dialog); }, kPatience));
    const Reg htm = RunReg("query HKEY_CLASSES_ROOT\\.htm /s");
    EXPECT_NE(htm.output.find("OtherProgram.htm"), std::string::npos) << htm.output;
    EXPECT_EQ(htm.output.find("Zintu.HTML"), std::string::npos) << htm.output;
    // Unticking restores from the backup and then deletes it. A later uninstall start therefore
    // has nothing left to restore.
    EXPECT_EQ(GetFileAttributesA(Backup("f_htm").c_str()), INVALID_FILE_ATTRIBUTES);
    Close(run);

    // Nothing points here any more: the uninstall start restores nothing
    // and leaves the association alone.
    ProgramRun undo("/U_n_i_n_s_t_a_l_l", program_.c_str());
    EXPECT_EQ(undo.WaitForExit(), 0);
    EXPECT_NE(RunReg("query HKEY_CLASSES_ROOT\\.htm /ve").output.find("OtherProgram.htm"), std::string::npos);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The hook is installed before the tests run, so a failing check in any test can save a
    // screenshot.
    InstallScreenshotOnFailure();
    return RUN_ALL_TESTS();
}
