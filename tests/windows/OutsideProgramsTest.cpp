// Addresses that end outside the program (telnet, the mail program, refused
// schemes) and the timed message box, with real preferences, real boxes and
// a recording program standing in for the outside programs.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <memory>
#include <string>

#include "core/ExternalPrograms.h"
#include "core/MessageBoxes.h"
#include "core/Preferences.h"
#include "net/UrlHandle.h"
#include "net/UrlRecord.h"
#include "tests/support/LocalServer.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WindowTools.h"
#include "windows/OutsideUrls.h"
#include "windows/TimedMessageBox.h"

using namespace testing_support;

namespace {

using Clock = std::chrono::steady_clock;

class BrowsingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateMessageBoxes());
        // Hands ShowMessageBox in as the box function for the program's boxes. TearDown takes it
        // out again with nullptr before the boxes are destroyed.
        SetTimedMessageBox(ShowMessageBox);
        // A recorder of our own, so that no other test's record is read.
        recorder_ = CopyProgramInto(ZINTU_RECORD_ARGS_EXE, dir_.Path());
        ASSERT_FALSE(recorder_.empty());
        // The recorder writes the command line it was started with into this file. Tests delete it
        // before a start, so a line left from an earlier start is not read as new.
        record_ = dir_.File("recorded-args.txt");
    }
    // g_preferences is cleared here because the fixture's prefs_ is destroyed after TearDown. A
    // global left pointing at it would point at a freed object in the next test.
    void TearDown() override {
        SetTimedMessageBox(nullptr);
        DestroyMessageBoxes();
        g_preferences = nullptr;
    }

    void LoadPrefs(const std::string& ini) {
        std::string path = dir_.File("zintu.ini");
        // Every file begins with a [USER PREFS] section that puts the user folder inside the
        // scratch folder. The caller's sections follow it, with the \r\n line ends of an ini file.
        WriteWholeFile(path, "[USER PREFS]\r\nZINTU DIRECTORY=" + dir_.File("user") + "\r\n" + ini);
        prefs_ = std::make_unique<Preferences>(path.c_str());
        prefs_->LoadAll();
        // The global is set only after LoadAll, so code that reads it sees loaded values. A second
        // call, as in the FORCE CD test, replaces the earlier preferences, and the global follows
        // the new ones.
        g_preferences = prefs_.get();
    }

    // Opens the URL by its road; answers the text of the box it showed
    // (pressed at once), empty when none showed. A box titled with the URL
    // when no title is given.
    std::string Open(const char* address, const char* boxTitle = nullptr) {
        UrlHandle url(address, true);
        DialogPresser presser(boxTitle ? boxTitle : url.GetName(), IDOK);
        // A host the URL parser itself refuses gets the program's own box.
        std::unique_ptr<DialogPresser> plain;
        // With no title given, both the URL-titled box and the "Zintu" box are watched, since
        // which of them shows depends on where the address is refused.
        if (!boxTitle) plain = std::make_unique<DialogPresser>("Zintu", IDOK);
        // The road is chosen from facts of the parsed URL and then followed. Even a refused
        // address is expected to return true; the refusal shows only as a box.
        EXPECT_TRUE(FollowOutsideRoad(nullptr, ChooseUrlRoad(UrlRoadFactsOf(url)), url)) << address;
        // The pause gives a box time to appear and the presser time to press it before its text is
        // read.
        PumpFor(std::chrono::milliseconds(300));
        // Usually at most one box shows, so the joined text is that box's text or empty.
        return presser.SeenText() + (plain ? plain->SeenText() : std::string());
    }

    std::string Recorded() {
        std::string line;
        // Pumps messages until the recorder has written its line, for at most 20 seconds. If
        // nothing is written in time, the answer is empty and the test's find then fails.
        PumpUntil([&] { return !(line = ReadWholeFile(record_)).empty(); }, std::chrono::seconds(20));
        return line;
    }

    ScratchDir dir_;
    std::unique_ptr<Preferences> prefs_;
    std::string recorder_, record_;
};

using OutsidePrograms = BrowsingFixture;

TEST_F(OutsidePrograms, TelnetGetsTheQuotedHostWithoutItsPort) {
    LoadPrefs("[ADV USER PREFS]\r\nTELNET APP=" + recorder_ + "\r\n");
    // With or without a port, the recorded argument is the same quoted "host".
    for (const char* address : {"telnet://host", "telnet://host:23/"}) {
        DeleteFileA(record_.c_str());
        EXPECT_EQ(Open(address, "Zintu"), "") << address;
        std::string line = Recorded();
        EXPECT_NE(line.find("record_args.exe \"host\""), std::string::npos) << line;
    }
}

TEST_F(OutsidePrograms, HostileHostsAndMailAddressesStartNothing) {
    LoadPrefs("[ADV USER PREFS]\r\nTELNET APP=" + recorder_ + "\r\n[MAIL]\r\nEXTERNAL APPLICATION=" + recorder_ +
              "\r\n");
    DeleteFileA(record_.c_str());
    // A host beginning with a dash, or holding an &, is refused before any program starts.
    for (const char* address : {"telnet://-oProxyCommand=calc/", "telnet://a&calc/"}) {
        std::string seen = Open(address);
        EXPECT_NE(seen.find("cannot be handed to another program"), std::string::npos) << address << ": " << seen;
    }
    // An encoded blank in the host makes the URL parser itself refuse the address, so the text
    // comes from the plain "Zintu" box.
    EXPECT_NE(Open("telnet://a%20-e%20x/").find("No host name specified"), std::string::npos);
    PumpFor(std::chrono::milliseconds(500));
    // The record file never existing is the proof that none of the refused addresses started the
    // recorder.
    EXPECT_EQ(GetFileAttributesA(record_.c_str()), INVALID_FILE_ATTRIBUTES)
        << "nothing was started: " << ReadWholeFile(record_);
    // A mail address reaches the mail program whole, as one quoted
    // argument; quotes and blanks of a page's address arrive encoded.
    EXPECT_EQ(Open("mailto:a@b", "Zintu"), "");
    EXPECT_NE(Recorded().find("record_args.exe \"mailto:a@b\""), std::string::npos);
    DeleteFileA(record_.c_str());
    EXPECT_EQ(Open("mailto:a@b\" -x \"c", "Zintu"), "");
    // The quote and the blanks arrive as %22 and %20, so the address stays one argument.
    EXPECT_NE(Recorded().find("record_args.exe \"mailto:a@b%22%20-x%20%22c\""), std::string::npos);
}

TEST_F(OutsidePrograms, MissingProgramsHostsAndProxiesAreTold) {
    LoadPrefs("");
    EXPECT_NE(Open("telnet://host", "Zintu").find("No telnet application specified"), std::string::npos);
    EXPECT_NE(Open("tn3270://host", "Zintu").find("No TN3270 application specified"), std::string::npos);
    EXPECT_NE(Open("telnet://", "Zintu").find("No host name specified"), std::string::npos);
    // The server is ready to answer a gopher request. A count of zero connections later shows the
    // proxy box came before any request was made.
    ScriptedServer server({{ScriptStep::Send, "0Nothing here\r\n.\r\n"}, {ScriptStep::Close, ""}});
    std::string gopher = "gopher://127.0.0.1:" + std::to_string(server.Port()) + "/";
    EXPECT_NE(Open(gopher.c_str()).find("requires the use of a PROXY server"), std::string::npos);
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(server.Connections(), 0) << "the server saw no request";
    EXPECT_NE(Open("bogus://x").find("unknown or unsupported"), std::string::npos);
}

// --- programs started by a command line or through the shell ----------------------

// The folder a recorder ran in, as it wrote it down.
std::string Lowered(std::string text) {
    // Case is folded and trailing backslashes are dropped, so "C:\Dir\" and "c:\dir" compare
    // equal.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (!text.empty() && text.back() == '\\') text.pop_back();
    return text;
}

TEST_F(OutsidePrograms, AProgramOpenedThroughTheShellStartsInItsFolderAndComesToTheFront) {
    LoadPrefs("");
    const std::string cwd = dir_.File("recorded-cwd.txt");
    const std::string other = dir_.File("elsewhere");
    CreateDirectoryA(other.c_str(), nullptr);
    // What covered the screen before; the program's window goes above it.
    HWND before = CreateWindowExA(0, "STATIC", "Covering", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400, 300,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(before, nullptr);
    // The test waits for a window with this exact title, so this value and the title passed to
    // FindWindowA must stay the same. The variable is cleared after the loop.
    SetEnvironmentVariableA("ZINTU_RECORD_ARGS_WINDOW", "Started viewer");
    struct Case {
        const char* name;
        std::string folder;  // given to the shell
        std::string expected;
    } cases[] = {{"no folder: the program's own", "", dir_.Path()},
                 {"a folder given, trimmed", "  " + other + " ", other}};
    for (const Case& c : cases) {
        DeleteFileA(cwd.c_str());
        // ShellOpenFile answers 1 when the program started; the failure test expects 0.
        EXPECT_EQ(ShellOpenFile(nullptr, "open", recorder_.c_str(), nullptr,
                                c.folder.empty() ? nullptr : c.folder.c_str(), SW_SHOWNORMAL),
                  1)
            << c.name;
        HWND started = nullptr;
        EXPECT_TRUE(PumpUntil([&] { return (started = FindWindowA(nullptr, "Started viewer")) != nullptr; },
                              std::chrono::seconds(20)))
            << c.name;
        std::string folder;
        EXPECT_TRUE(PumpUntil([&] { return !(folder = ReadWholeFile(cwd)).empty(); }, std::chrono::seconds(20)));
        EXPECT_EQ(Lowered(folder), Lowered(c.expected)) << c.name;
        // Without a window there is nothing to check the order of, but the folder check above has
        // already run.
        if (!started) continue;
        // In front of what was there, and not left always on top.
        bool above = false;
        // GW_HWNDPREV walks toward the top of the z-order, so finding the started window on this
        // walk means it lies above the covering window.
        for (HWND w = GetWindow(before, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) above |= w == started;
        EXPECT_TRUE(above) << c.name;
        EXPECT_FALSE(GetWindowLongA(started, GWL_EXSTYLE) & WS_EX_TOPMOST) << c.name;
        // The window is closed and awaited, so the next case's FindWindowA cannot find this one.
        PostMessageA(started, WM_CLOSE, 0, 0);
        EXPECT_TRUE(PumpUntil([&] { return !IsWindow(started); }, std::chrono::seconds(20)));
    }
    SetEnvironmentVariableA("ZINTU_RECORD_ARGS_WINDOW", nullptr);
    DestroyWindow(before);
}

// Failures name what could not be started above the reason; with FORCE CD a
// program given with a drive runs from the CD's drive.
TEST_F(OutsidePrograms, FailuresNameTheProgramAndForceCdTakesTheCdDrive) {
    LoadPrefs("[SYSTEM]\r\nFORCE CD=1\r\n");
    const char cd = g_preferences->GetCdDriveLetter();
    // The missing program's drive is Q, or R when the CD drive is Q, so that the message naming
    // the CD drive proves FORCE CD rewrote the drive.
    const std::string missing = std::string(1, cd == 'Q' ? 'R' : 'Q') + ":\\nowhere\\viewer.exe";
    const std::string onCd = std::string(1, cd) + ":\\nowhere\\viewer.exe";
    {
        DialogPresser told("Zintu", IDOK);
        EXPECT_EQ(RunProgramWithArgument(missing.c_str(), "page.html", SW_SHOWNORMAL), 0);
        EXPECT_TRUE(PumpUntil([&] { return told.Presses() == 1; }, std::chrono::seconds(10)));
        // find returning 0 means the text begins with the program's path on the CD drive; the
        // reason follows it.
        EXPECT_EQ(told.SeenText().find(onCd), 0u) << told.SeenText();
        EXPECT_NE(told.SeenText().find("not found."), std::string::npos) << told.SeenText();
    }
    // Without FORCE CD, a document opened through the shell is tried as given.
    LoadPrefs("");
    const std::string file = dir_.File("no such page.html");
    DialogPresser told("Zintu", IDOK);
    EXPECT_EQ(ShellOpenFile(nullptr, "open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL), 0);
    EXPECT_TRUE(PumpUntil([&] { return told.Presses() == 1; }, std::chrono::seconds(10)));
    EXPECT_NE(told.SeenText().find("File not found."), std::string::npos) << told.SeenText();
    // Only the first 20 characters of the path are required at the start of the text.
    EXPECT_EQ(told.SeenText().find(file.substr(0, 20)), 0u) << told.SeenText();
}

using TimedMessageBox = BrowsingFixture;

TEST_F(TimedMessageBox, AnInformationBoxClosesItselfAfterTheTimeOut) {
    // BOX TIME OUT=2 gives a two-second time-out. The lower bound of 1800 ms below leaves room for
    // timer slack.
    LoadPrefs("[SPECIAL]\r\nBOX TIME OUT=2\r\n");
    std::string seen;
    DialogDriver driver("Page information", [&](HWND box) {
        seen = StaticTexts(box);
        CheckWindowScreenshot(box, "timed-message-box");
    });
    auto start = Clock::now();
    int result = ShowMessageBox(nullptr, "The page is loaded.", "Page information", MB_OK | MB_ICONINFORMATION);
    auto took = Clock::now() - start;
    // IDOK comes back though nothing pressed the box: the time-out closed it.
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(driver.Found());
    EXPECT_NE(seen.find("The page is loaded."), std::string::npos) << seen;
    EXPECT_GE(took, std::chrono::milliseconds(1800));
    EXPECT_LT(took, std::chrono::seconds(10));
    // The error boxes of the program take the same road.
    start = Clock::now();
    // The error box is expected to wait out the same time-out, so it shows through the same
    // function.
    g_messageBoxes->ShowError(nullptr, 20076, "Timed", nullptr);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1800));
}

TEST_F(TimedMessageBox, QuestionsWaitForTheUser) {
    LoadPrefs("[SPECIAL]\r\nBOX TIME OUT=2\r\n");
    bool stillThere = false;
    DialogDriver driver("Zintu", [&](HWND box) {
        // The driver sleeps past the two-second time-out and then checks the box is still up. The
        // IDNO passed to it below is the answer expected back.
        Sleep(3500);
        stillThere = IsWindow(box) && IsWindowVisible(box);
    }, IDNO);
    int result = ShowMessageBox(nullptr, "Close all windows?", "Zintu", MB_YESNO | MB_ICONQUESTION);
    EXPECT_TRUE(stillThere) << "the question did not answer itself";
    EXPECT_EQ(result, IDNO);
}

TEST_F(TimedMessageBox, WithoutATimeOutBoxesAreTheSystemsOwn) {
    LoadPrefs("");
    // A zero time-out never times out, and an OK/Cancel box does not either. An OK box with an
    // icon and MB_TASKMODAL does, with a time-out of 5.
    EXPECT_FALSE(BoxTimesOut(MB_OK, 0));
    EXPECT_FALSE(BoxTimesOut(MB_OKCANCEL, 5));
    EXPECT_TRUE(BoxTimesOut(MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL, 5));
    DialogPresser presser("Plain", IDOK);
    auto start = Clock::now();
    // With no time-out the box stays until pressed, so exactly one press is expected.
    EXPECT_EQ(ShowMessageBox(nullptr, "Plain box", "Plain", MB_OK), IDOK);
    EXPECT_EQ(presser.Presses(), 1);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Installed before the tests run, so every failing test can leave a screenshot.
    InstallScreenshotOnFailure();
    return RUN_ALL_TESTS();
}
