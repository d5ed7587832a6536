// The real program under Wine: started as a child process, its frame window
// found by class, its menus and title read, closed, and its exit checked;
// the single instance, kiosk mode, the problem-solving dialog after a killed
// run, and a build without its language strings.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/ProgramRun.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WindowTools.h"

using namespace testing_support;

namespace {

// Wine starts a program in a second or two, longer on a busy machine.
constexpr std::chrono::seconds kPatience{30};

HWND FindProcessWindow(DWORD pid, const char* className, const char* title = nullptr) {
    return FindWindowOfProcess(pid, className, title);
}

std::string ChildTexts(HWND dialog) {
    std::string all;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        // The text the window system holds, read without a message: the
        // other process may be busy starting up and answer none before its
        // splash is gone.
        wchar_t text[512] = L"";
        InternalGetWindowText(c, text, 512);
        char narrow[1024] = "";
        WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
        all += narrow;
        all += '\n';
    }
    return all;
}

// One run of the program (or of a variant build).
class ProgramRun : public testing_support::ProgramRun {
public:
    explicit ProgramRun(const std::string& arguments, const char* exe = ZINTU_EXE)
        : testing_support::ProgramRun(arguments, exe) {}
};

int IniInt(const std::string& ini, const char* section, const char* key) {
    return static_cast<int>(GetPrivateProfileIntA(section, key, -1, ini.c_str()));
}

std::string IniText(const std::string& ini, const char* section, const char* key) {
    char value[64] = "";
    GetPrivateProfileStringA(section, key, "", value, sizeof value, ini.c_str());
    return value;
}

HWND MdiClientOf(HWND frame) {
    for (HWND c = GetWindow(frame, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char name[32] = "";
        GetClassNameA(c, name, sizeof name);
        if (!lstrcmpiA(name, "MDIClient")) return c;
    }
    return nullptr;
}

class Startup : public ::testing::Test {
protected:
    void WriteIni(const std::string& text) {
        WriteWholeFile(ini_, "[USER PREFS]\r\nSHOW SPLASH SCREEN=0\r\nSHOW EXIT DIALOG=0\r\n" + text);
    }
    ScratchDir dir_;
    std::string ini_ = dir_.File("my.ini");
};

TEST_F(Startup, OneInstanceShowsTheFrameAndEndsCleanlyOnClose) {
    WriteIni("[INSTALL]\r\nHELLO=yes\r\n");
    ProgramRun first(ini_);
    ASSERT_TRUE(first.Started());
    HWND frame = first.WaitForWindow("BLDZINTU");
    ASSERT_NE(frame, nullptr) << "no frame window";
    // Found while it may still be in creation: shown means start-up made it.
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(frame) != FALSE; }, kPatience));
    EXPECT_EQ(WindowTitle(frame), "Zintu");
    EXPECT_NE(MdiClientOf(frame), nullptr);
    LONG style = GetWindowLongA(frame, GWL_STYLE);
    EXPECT_EQ(style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX),
              WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    // The menu lives in the program's process; from here we see that the
    // frame has one and that its bar takes room above the client area.
    EXPECT_NE(GetMenu(frame), nullptr);
    RECT outer, inner;
    GetWindowRect(frame, &outer);
    GetClientRect(frame, &inner);
    MapWindowPoints(frame, nullptr, reinterpret_cast<POINT*>(&inner), 2);
    EXPECT_GE(inner.top - outer.top, GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU));

    // The ini file named on the command line is the one in use.
    EXPECT_TRUE(PumpUntil([&] { return IniText(ini_, "INSTALL", "HELLO") == "NO"; }, kPatience));
    EXPECT_EQ(IniInt(ini_, "STATE", "RUN"), 1);

    ProgramRun second(ini_);
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.WaitForExit(), 0);
    EXPECT_FALSE(first.Ended());
    EXPECT_TRUE(IsWindow(frame));

    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(first.WaitForExit(), 0);
    EXPECT_EQ(IniInt(ini_, "STATE", "RUN"), 0);
    // Closing keeps the frame's place for the next start (SAVE WINDOWS is 1
    // by default).
    EXPECT_GT(IniInt(ini_, "WINDOW", "RIGHT"), IniInt(ini_, "WINDOW", "LEFT"));
    EXPECT_GT(IniInt(ini_, "WINDOW", "BOTTOM"), IniInt(ini_, "WINDOW", "TOP"));
    EXPECT_NE(IniInt(ini_, "WINDOW", "SHOWCMD"), -1);
}

// The frame takes the place it had, and the addresses typed in one run are
// offered in the next.
TEST_F(Startup, TheFramesPlaceAndTheTypedAddressesLastAcrossRuns) {
    std::string user = dir_.File("user");
    CreateDirectoryA(user.c_str(), nullptr);
    const std::string typed = "2\r\nhttp://older.example/\r\nhttp://newer.example/\r\n";
    WriteWholeFile(user + "\\zintu.dir", typed);
    WriteIni("ZINTU DIRECTORY=" + user + "\r\n[WINDOW]\r\nLEFT=30\r\nTOP=40\r\nRIGHT=530\r\nBOTTOM=440\r\nSHOWCMD=1\r\n");
    ProgramRun run(ini_);
    ASSERT_TRUE(run.Started());
    HWND frame = run.WaitForWindow("BLDZINTU");
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(frame) != FALSE; }, kPatience));
    RECT r{};
    EXPECT_TRUE(PumpUntil([&] { return GetWindowRect(frame, &r) && r.left == 30 && r.top == 40; }, kPatience))
        << r.left << "," << r.top;
    EXPECT_EQ(r.right, 530);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.WaitForExit(), 0);
    std::string saved = ReadWholeFile(user + "\\zintu.dir");
    EXPECT_NE(saved.find("http://older.example/"), std::string::npos) << saved;
    EXPECT_LT(saved.find("http://older.example/"), saved.find("http://newer.example/")) << saved;
}

// The splash is decided before every setting is read: the file's value
// counts, not the default.
TEST_F(Startup, TheSplashFollowsItsSetting) {
    for (int shown : {1, 0}) {
        SCOPED_TRACE(shown);
        WriteWholeFile(ini_, "[USER PREFS]\r\nSHOW EXIT DIALOG=0\r\nSHOW SPLASH SCREEN=" + std::to_string(shown) + "\r\n");
        ProgramRun run(ini_);
        ASSERT_TRUE(run.Started());
        bool splashSeen = false;
        HWND frame = nullptr;
        // Watched from the start until the frame has finished starting (the
        // splash closes then).
        PumpUntil(
            [&] {
                if (HWND box = FindProcessWindow(run.Pid(), "#32770"))
                    splashSeen |= ChildTexts(box).find("Starting, please wait") != std::string::npos;
                frame = FindProcessWindow(run.Pid(), "BLDZINTU");
                return (frame && IsWindowVisible(frame) && splashSeen == (shown == 1)) || run.Ended();
            },
            kPatience);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(splashSeen, shown == 1);
        PostMessageA(frame, WM_CLOSE, 0, 0);
        EXPECT_EQ(run.WaitForExit(), 0);
    }
}

TEST_F(Startup, KioskModeStartsFullScreenWithoutSystemMenuNorMinMaxBoxesAndStaysSo) {
    WriteIni("[WINDOW]\r\nLEFT=30\r\nTOP=40\r\nRIGHT=530\r\nBOTTOM=440\r\n");
    ProgramRun run("/k " + ini_);
    HWND frame = run.WaitForWindow("BLDZINTU");
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(frame) != FALSE; }, kPatience));
    LONG style = GetWindowLongA(frame, GWL_STYLE);
    EXPECT_EQ(style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    // The client area is the whole screen: caption, menu and border lie
    // beyond its edges.
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    auto clientOnScreen = [&] {
        RECT inner{};
        GetClientRect(frame, &inner);
        MapWindowPoints(frame, nullptr, reinterpret_cast<POINT*>(&inner), 2);
        return inner;
    };
    RECT inner{};
    EXPECT_TRUE(PumpUntil([&] { return EqualRect(&(inner = clientOnScreen()), &screen) != FALSE; }, kPatience))
        << inner.left << "," << inner.top << "," << inner.right << "," << inner.bottom;
    PumpFor(std::chrono::milliseconds(500));
    CheckWindowScreenshot(frame, "kiosk_full_screen");
    // Drawn all over, not only where the window was before.
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = CaptureClientArea(frame, width, height);
    ASSERT_EQ(width, screen.right);
    int black = 0;
    for (int y = height * 3 / 4; y < height; ++y)
        for (int x = width * 3 / 4; x < width; ++x) black += pixels[static_cast<size_t>(y) * width + x] == 0;
    EXPECT_LT(black, width * height / 32) << "the corner far from the old place is drawn";
    // The user may not leave it.
    SendMessageA(frame, WM_COMMAND, 10995, 0);
    PumpFor(std::chrono::milliseconds(300));
    inner = clientOnScreen();
    EXPECT_TRUE(EqualRect(&inner, &screen));
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.WaitForExit(), 0);
}

TEST_F(Startup, AfterAKilledRunTheProblemDialogComesBeforeTheFrame) {
    WriteIni("SHOW PROBLEM DIALOG=1\r\n");
    {
        ProgramRun crashed(ini_);
        ASSERT_NE(crashed.WaitForWindow("BLDZINTU"), nullptr);
        ASSERT_TRUE(PumpUntil([&] { return IniInt(ini_, "STATE", "RUN") == 1; }, kPatience));
        crashed.Kill();
    }
    EXPECT_EQ(IniInt(ini_, "STATE", "RUN"), 1);

    ProgramRun next(ini_);
    HWND dialog = next.WaitForWindow("#32770", "Problem Solving");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(FindProcessWindow(next.Pid(), "BLDZINTU"), nullptr) << "the frame came first";
    // Found as soon as it exists: its controls follow.
    EXPECT_TRUE(PumpUntil([&] { return ChildTexts(dialog).find("Synchronous DNS") != std::string::npos; },
                          kPatience));
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(10362, BN_CLICKED), 0);
    HWND frame = next.WaitForWindow("BLDZINTU");
    ASSERT_NE(frame, nullptr);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(next.WaitForExit(), 0);

    // With the setting off, a killed run is not mentioned.
    WriteIni("SHOW PROBLEM DIALOG=0\r\n[STATE]\r\nRUN=1\r\n");
    ProgramRun quiet(ini_);
    frame = quiet.WaitForWindow("BLDZINTU");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(FindProcessWindow(quiet.Pid(), "#32770", "Problem Solving"), nullptr);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(quiet.WaitForExit(), 0);
}

// Start-up opens a document window of its own (the program's page here)
// unless "/nowin" asked for none or, after an unclean end, the problem-
// solving dialog chose not to load documents.
TEST_F(Startup, StartUpOpensAPageUnlessTheUserChoseNone) {
    struct Case {
        const char* name;
        std::string ini, arguments;
        bool noDocumentsChosen;
        bool window;
    } cases[] = {
        {"plain start", "", ini_, false, true},
        {"/nowin", "", "/nowin " + ini_, false, false},
        {"problem dialog, load nothing", "SHOW PROBLEM DIALOG=1\r\n[STATE]\r\nRUN=1\r\n", ini_, true, false},
        {"problem dialog, load as usual", "SHOW PROBLEM DIALOG=1\r\n[STATE]\r\nRUN=1\r\n", ini_, false, true},
    };
    const std::string user = dir_.File("user");
    CreateDirectoryA(user.c_str(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteIni("ZINTU DIRECTORY=" + user + "\r\n" + c.ini);
        ProgramRun run(c.arguments);
        ASSERT_TRUE(run.Started());
        if (!c.ini.empty()) {
            HWND dialog = run.WaitForWindow("#32770", "Problem Solving");
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(PumpUntil([&] { return ChildTexts(dialog).find("Do Not Load") != std::string::npos; },
                                  kPatience));
            if (c.noDocumentsChosen) {
                DWORD_PTR done = 0;
                SendMessageTimeoutA(GetDlgItem(dialog, 10649), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &done);
            }
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(10362, BN_CLICKED), 0);
        }
        HWND frame = run.WaitForWindow("BLDZINTU");
        ASSERT_NE(frame, nullptr);
        HWND client = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return (client = MdiClientOf(frame)) != nullptr; }, kPatience));
        const bool opened = PumpUntil([&] { return GetWindow(client, GW_CHILD) != nullptr; },
                                      std::chrono::seconds(c.window ? 30 : 3));
        EXPECT_EQ(opened, c.window);
        PostMessageA(frame, WM_CLOSE, 0, 0);
        EXPECT_EQ(run.WaitForExit(), 0);
    }
}

// The uninstall switch ends at once without a frame; with no association
// of this program to undo, there is nothing that failed.
TEST_F(Startup, TheUninstallSwitchEndsAtOnceWithoutAFrame) {
    ProgramRun run("/U_n_i_n_s_t_a_l_l");
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.WaitForExit(), 0);
    EXPECT_EQ(FindProcessWindow(run.Pid(), "BLDZINTU"), nullptr);
}

TEST_F(Startup, WithoutItsLanguageStringsTheProgramSaysSoAndEnds) {
    WriteIni("");
    ProgramRun run(ini_, ZINTU_WITHOUT_LANGUAGE_EXE);
    HWND box = run.WaitForWindow("#32770", "Zintu");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(PumpUntil(
        [&] {
            return ChildTexts(box).find("Could not load language. Out of resource memory.") !=
                   std::string::npos;
        },
        kPatience))
        << ChildTexts(box);
    EXPECT_EQ(FindProcessWindow(run.Pid(), "BLDZINTU"), nullptr);
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(run.WaitForExit(), 0);
    EXPECT_EQ(FindProcessWindow(run.Pid(), "BLDZINTU"), nullptr);
    EXPECT_EQ(IniInt(ini_, "STATE", "RUN"), 0);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    InstallScreenshotOnFailure();
    return RUN_ALL_TESTS();
}
