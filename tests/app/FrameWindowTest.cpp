// The frame window made in this process: its global objects, internal
// messages, timers and the message loop's filters, with real windows.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/FrameWindow.h"
#include "app/MessageLoop.h"
#include "core/AppGlobals.h"
#include "core/CoarseClock.h"
#include "core/CommandDispatcher.h"
#include "core/CommandLine.h"
#include "core/DelayedMessageQueue.h"
#include "core/InternalMessages.h"
#include "core/MessageBoxes.h"
#include "core/MessageHandler.h"
#include "core/Preferences.h"
#include "layout/DisplayPalette.h"
#include "layout/FontTable.h"
#include "resources/CoreIds.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WindowTools.h"

using namespace testing_support;

namespace {

// Keeps the id of every message delivered to it, in arrival order, so a test can see which
// internal messages a registration received and which it did not.
struct Recorder : MessageCallback {
    std::vector<uint32_t> seen;
    void OnMessage(uint32_t message, uint32_t, uint32_t) override { seen.push_back(message); }
};

// Each test gets a fresh scratch ini, preferences loaded from it and message boxes before the
// frame is created, so the frame's creation finds these globals already set; the frame is the last
// thing made.
class Frame : public ::testing::Test {
protected:
    void SetUp() override {
        g_instance = GetModuleHandleA(nullptr);
        RegisterPanelMessages();
        // Static, so the window classes are registered once per process; a second registration of
        // the same class name would fail and break every later test.
        static bool registered = RegisterWindowClasses(g_instance) != 0;
        ASSERT_TRUE(registered);
        // HELLO=Yes feeds the greeting test, RUN=1 lets destruction be seen writing 0, GO HOME
        // TIME OUT=60 drives the return-home test, and the H1 font, normal colour and form-button
        // face are read back through the font table.
        WriteWholeFile(ini_,
                       "[INSTALL]\r\nHELLO=Yes\r\n[STATE]\r\nRUN=1\r\n[SPECIAL]\r\nGO HOME TIME OUT=60\r\n"
                       "[FONT.H1]\r\nHEIGHT=-40\r\nWEIGHT=800\r\nFACENAME=Tahoma\r\n"
                       "[COLOR.NORMAL]\r\nRED=128\r\nGREEN=0\r\nBLUE=0\r\n"
                       "[FONT.FORM.BUTTON]\r\nFACENAME=Arial\r\n");
        g_preferences = new Preferences(ini_.c_str());
        g_preferences->LoadAll();
        ASSERT_TRUE(CreateMessageBoxes());
        // Set after LoadAll and before Create, so the frame records 1000 as its start time, the
        // value the return-home test begins from.
        SetCoarseClock(1000);  // the preferences set it from the system clock
        frame_ = frameWindow_.Create(g_instance);
        ASSERT_NE(frame_, nullptr);
    }
    // Destroys the frame only if the test left it alive, then drops any WM_QUIT that destruction
    // posted, so a stale quit cannot end a later test's message loop early.
    void TearDown() override {
        if (IsWindow(frame_)) DestroyWindow(frame_);
        MSG m;
        while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
    ScratchDir dir_;
    std::string ini_ = dir_.File("frame.ini");
    FrameWindow frameWindow_;
    HWND frame_ = nullptr;
};

TEST_F(Frame, CreationMakesTheGlobalsAndDestructionFreesThemInOrder) {
    EXPECT_EQ(g_frameWindow, frame_);
    EXPECT_EQ(WindowTitle(frame_), "Zintu");
    ASSERT_NE(g_mdiClient, nullptr);
    EXPECT_EQ(GetParent(g_mdiClient), frame_);
    ASSERT_NE(g_mainHandler, nullptr);
    EXPECT_EQ(g_mainHandler->Window(), frame_);
    EXPECT_NE(g_delayedMessages, nullptr);
    // The display palette, and the font table with the installed faces and
    // the text styles of the settings.
    EXPECT_NE(g_displayPalette, nullptr);
    ASSERT_NE(g_fontTable, nullptr);
    // The first slot after the generic faces must be marked as an installed face.
    EXPECT_EQ(FontFaceFlags(FontTable::kGenericCount), kFaceInstalled) << "installed faces follow the generic ones";
    ASSERT_NE(g_fontTable->ForElement(268).Font(), nullptr);
    EXPECT_EQ(g_fontTable->ForElement(268).Font()->height, -40);
    EXPECT_EQ(g_fontTable->ForElement(268).Font()->weight, 800);
    EXPECT_STREQ(g_fontTable->ForElement(268).Font()->faceName, "Tahoma");
    // The special slots: 0-1 form text, 2-3 form buttons; the colours of
    // the styles and of [LINK].
    for (int slot : {0, 1}) {
        ASSERT_NE(g_fontTable->ForSpecial(slot).Font(), nullptr) << slot;
        EXPECT_STREQ(g_fontTable->ForSpecial(slot).Font()->faceName, "Courier New") << slot;
    }
    for (int slot : {2, 3}) {
        ASSERT_NE(g_fontTable->ForSpecial(slot).Font(), nullptr) << slot;
        EXPECT_STREQ(g_fontTable->ForSpecial(slot).Font()->faceName, "Arial") << slot;
    }
    // The normal colour RED=128, GREEN=0, BLUE=0 from the ini reads back as 0x000080, because the
    // table holds colours with red in the low byte.
    EXPECT_EQ(g_fontTable->ForElement(0).Color(), 0x000080);
    EXPECT_EQ(g_fontTable->Default().Color(), 0x000080);
    EXPECT_EQ(g_fontTable->ForElement(256).Color(), 0xFF0000) << "links in [LINK]'s blue";
    EXPECT_EQ(g_fontTable->ForElement(257).Numbers().values[4], 18) << "P";
    // The MDI window list sits in the "Window" menu, the second-to-last one.
    char title[32] = "";
    HMENU menu = GetMenu(frame_);
    GetMenuStringA(menu, GetMenuItemCount(menu) - 2, title, sizeof title, MF_BYPOSITION);
    EXPECT_STREQ(title, "&Window");
    EXPECT_EQ(frameWindow_.WindowMenu(), GetSubMenu(menu, GetMenuItemCount(menu) - 2));

    // Destruction frees the globals, writes RUN=0 to the ini and posts WM_QUIT, all checked below.
    DestroyWindow(frame_);
    EXPECT_EQ(g_mainHandler, nullptr);
    EXPECT_EQ(g_delayedMessages, nullptr);
    EXPECT_EQ(g_messageBoxes, nullptr);
    EXPECT_EQ(g_preferences, nullptr);
    EXPECT_EQ(g_fontTable, nullptr);
    EXPECT_EQ(g_displayPalette, nullptr);
    EXPECT_EQ(GetPrivateProfileIntA("STATE", "RUN", -1, ini_.c_str()), 0);
    MSG quit;
    EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(Frame, InternalMessagesReachTheMainHandlersRegistrations) {
    Recorder recorder;
    ASSERT_TRUE(g_mainHandler->Register(&recorder, 0x8200, 0));
    SendMessageA(frame_, 0x8200, 0, 0);
    // 0x7FFF lies below the registered 0x8200, so the recorder must not see it.
    SendMessageA(frame_, 0x7FFF, 0, 0);  // not an internal message: the default handling
    EXPECT_EQ(recorder.seen, (std::vector<uint32_t>{0x8200}));

    // Delayed messages arrive through timer 123.
    g_delayedMessages->Add(frame_, 0x8200, 0, 0, 30);
    // The delayed copy arrives only while the pump dispatches the timer, so the second entry shows
    // the timer path worked.
    EXPECT_TRUE(PumpUntil([&] { return recorder.seen.size() == 2; }));
    // Unregistered before the recorder, a local, goes out of scope; otherwise the main handler
    // would keep a pointer to a dead object.
    g_mainHandler->UnregisterAll(&recorder);
}

TEST_F(Frame, TheReturnHomeCountsFromStartUpAndTheClockMovesEveryNinthTick) {
    EXPECT_EQ(frameWindow_.LastGoHomeTime(), 1000u) << "the first tick must not send the window home";
    auto tickAt = [&](uint32_t now) {
        SetCoarseClock(now);
        SendMessageA(frame_, WM_TIMER, FrameTimerId, 0);
    };
    // Worked numbers with the 60 timeout from the ini: 1030 is 30 after the start at 1000, too
    // soon, so nothing changes; 1061 is 61 after, so the window is sent home and the time becomes
    // 1061.
    tickAt(1030);
    EXPECT_EQ(frameWindow_.LastGoHomeTime(), 1000u);
    tickAt(1061);
    EXPECT_EQ(frameWindow_.LastGoHomeTime(), 1061u);

    // Nine ticks read the system time into the clock once.
    int refreshed = 0;
    // Each tick first sets the clock to 5; only a tick that reads the system time replaces that 5,
    // so exactly one of the nine reads differs.
    for (int i = 0; i < 9; ++i) {
        tickAt(5);
        if (CoarseClockNow() != 5) ++refreshed;
    }
    EXPECT_EQ(refreshed, 1);
}

// The first startup message rewrites HELLO to NO; after HELLO is set to "later", a second message
// must leave it alone.
TEST_F(Frame, StartupFinishedGreetsOnlyOnce) {
    SendMessageA(frame_, kMsgStartupFinished, 0, 0);
    char hello[16] = "";
    GetPrivateProfileStringA("INSTALL", "HELLO", "", hello, sizeof hello, ini_.c_str());
    EXPECT_STREQ(hello, "NO");
    WritePrivateProfileStringA("INSTALL", "HELLO", "later", ini_.c_str());
    SendMessageA(frame_, kMsgStartupFinished, 0, 0);
    GetPrivateProfileStringA("INSTALL", "HELLO", "", hello, sizeof hello, ini_.c_str());
    EXPECT_STREQ(hello, "later");
}

TEST_F(Frame, MinimisingShowsTheProgramNameAndRestoringTheTitle) {
    SetWindowTextA(frame_, "Zintu - [A page]");
    // A nonzero high word of WM_ACTIVATE's wParam means minimised: the title drops the child's
    // part and shows only the program name.
    SendMessageA(frame_, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
    EXPECT_EQ(WindowTitle(frame_), "Zintu");
    SendMessageA(frame_, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
    EXPECT_EQ(WindowTitle(frame_), "Zintu");  // the part from " - [" belongs to the child
}

LRESULT DoNothing(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

TEST_F(Frame, AMenuGreysTheCommandsThatNoSubsystemCarriesOut) {
    // CMD_NEW gets a handler, so it stays enabled; CMD_PRINT_MARGINS has none, so the popup greys
    // it.
    RegisterCommand(CMD_NEW, DoNothing);
    HMENU file = GetSubMenu(GetMenu(frame_), 0);
    ASSERT_NE(file, nullptr);
    SendMessageA(frame_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    auto grey = [&](UINT id) { return (GetMenuState(file, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
    EXPECT_FALSE(grey(CMD_NEW));
    EXPECT_TRUE(grey(CMD_PRINT_MARGINS));
    // Given all the same (a dialog button), nothing pretends to carry it out.
    EXPECT_EQ(CommandDispatcher(frame_, WM_COMMAND, CMD_PRINT_MARGINS, 0), 0);
    // The registry of commands outlives the test, so it is emptied here.
    ClearCommands();
}

// These are globals because the window procedure below is a captureless lambda, turned into a
// plain function pointer.
HWND g_b = nullptr;
HWND g_left = nullptr, g_leftFor = nullptr;

// Trace: the move posted to a makes it post WM_APP+1. That handler posts a null message, a move to
// g_b and WM_APP+2. Seeing the mouse go from a to g_b, the loop sends a kMsgMouseLeft with g_b in
// wParam. WM_APP+2 then posts quit code 7, which RunMessageLoop returns.
TEST_F(Frame, TheLoopKeepsTheCodeOfAQuitItDrainsAndTellsWhereTheMouseWent) {
    SetCursorPos(1000, 750);  // no real mouse moves over the windows below
    HWND a = CreateTestWindow([](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        switch (m) {
            case kMsgMouseLeft:
                g_left = w;
                g_leftFor = reinterpret_cast<HWND>(wp);
                return 0;
            case WM_MOUSEMOVE:
                PostMessageA(w, WM_APP + 1, 0, 0);
                return 0;
            case WM_APP + 1:
                // The loop takes one more waiting message after each one it
                // dispatches, without the mouse-move step: give it a null one.
                PostMessageA(w, WM_NULL, 0, 0);
                PostMessageA(g_b, WM_MOUSEMOVE, 0, 0);
                PostMessageA(w, WM_APP + 2, 0, 0);
                return 0;
            case WM_APP + 2:
                PostQuitMessage(7);
                return 0;
            default:
                return DefWindowProcA(w, m, wp, lp);
        }
    });
    g_b = CreateTestWindow();
    PumpFor(std::chrono::milliseconds(50));  // nothing else waiting before the first move
    PostMessageA(a, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(RunMessageLoop(), 7);
    EXPECT_EQ(g_left, a);
    EXPECT_EQ(g_leftFor, g_b);
    EXPECT_EQ(g_lastMouseWindow, g_b);
    DestroyWindow(a);
    DestroyWindow(g_b);
}

// Negative positions count from the end of the menu bar: -2 is the second-to-last popup and 0 the
// first, while -1 on the frame menu gives null. A bar with a single popup still yields that popup
// for -2.
TEST(FrameMenus, WindowMenuPositions) {
    HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(MENU_FRAME));
    int count = GetMenuItemCount(menu);
    EXPECT_EQ(FindWindowMenu(menu, -1), nullptr);
    EXPECT_EQ(FindWindowMenu(menu, -2), GetSubMenu(menu, count - 2));
    EXPECT_EQ(FindWindowMenu(menu, 0), GetSubMenu(menu, 0));
    HMENU single = CreateMenu();
    HMENU only = CreatePopupMenu();
    AppendMenuA(single, MF_POPUP, reinterpret_cast<UINT_PTR>(only), "&Only");
    EXPECT_EQ(FindWindowMenu(single, -2), only);
    DestroyMenu(single);
    DestroyMenu(menu);
}

// For each case the style starts as WS_CAPTION. PrepareFrameStyle must produce all of
// WS_OVERLAPPEDWINDOW except the bits the kiosk switches remove, and those bits must be clear.
TEST(FrameStyle, KioskSwitchesRemoveTheSystemMenuAndTheBoxes) {
    struct Case {
        int noSysMenu, noMinMax;
        DWORD absent;
    } cases[] = {
        {0, 0, 0},
        {1, 0, WS_SYSMENU},
        {0, 1, WS_MINIMIZEBOX | WS_MAXIMIZEBOX},
        {1, 1, WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX},
    };
    for (const auto& c : cases) {
        KioskNoSysMenu = c.noSysMenu;
        KioskNoMinMaxButtons = c.noMinMax;
        DWORD style = WS_CAPTION;
        PrepareFrameStyle(&style);
        EXPECT_EQ(style | c.absent, static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
        EXPECT_EQ(style & c.absent, 0u);
    }
    // The switches are process globals, so they are reset for the tests that follow.
    KioskNoSysMenu = KioskNoMinMaxButtons = 0;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Installed after gtest's initialisation and before any test runs.
    InstallScreenshotOnFailure();
    return RUN_ALL_TESTS();
}
