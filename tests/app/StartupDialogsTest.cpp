// The splash, problem-solving, progress and prompt dialogs, shown for real.
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>

#include "app/StartupDialogs.h"
#include "core/AppGlobals.h"
#include "core/DialogRuntime.h"
#include "core/ListNode.h"
#include "core/Preferences.h"
#include "core/ProgressDialog.h"
#include "core/StartupSettings.h"
#include "resources/CoreIds.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WindowTools.h"

using namespace testing_support;

// The progress test points g_progressList at a local NodeList and sets it back to null before that
// list goes out of scope. While it is null, OpenProgressDialog opens nothing.
extern NodeList* g_progressList;

namespace {

// Before every test, g_instance is set to this executable's handle and the panel messages are
// registered. Tests that need preferences create g_preferences themselves and delete it when they
// finish.
class CoreDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        g_instance = GetModuleHandleA(nullptr);
        RegisterPanelMessages();
    }
};

TEST_F(CoreDialogs, SplashShowsTheVersionOnTopAndClosesOnRequest) {
    // The first call creates the splash; a second call returns that same window rather than making
    // another.
    HWND splash = ShowSplashWindow(1);
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(ShowSplashWindow(1), splash) << "made once";
    EXPECT_TRUE(IsWindowVisible(splash));
    EXPECT_TRUE(GetWindowLongA(splash, GWL_EXSTYLE) & WS_EX_TOPMOST);
    char version[64] = "";
    GetDlgItemTextA(splash, IDC_SPLASH_VERSION, version, sizeof version);
    EXPECT_STREQ(version, "Zintu 3.50 - beta7");
    LOGFONTA font{};
    GetObjectA(reinterpret_cast<HFONT>(SendDlgItemMessageA(splash, IDC_SPLASH_VERSION, WM_GETFONT, 0, 0)),
               sizeof font, &font);
    EXPECT_EQ(font.lfWeight, FW_BOLD);

    // Sending this message destroys the splash and clears SplashWindow(). After that,
    // ShowSplashWindow(0) returns null instead of creating a new one.
    SendMessageA(splash, 0x9007, 0, 0);
    EXPECT_FALSE(IsWindow(splash));
    EXPECT_EQ(SplashWindow(), nullptr);
    EXPECT_EQ(ShowSplashWindow(0), nullptr);
}

TEST_F(CoreDialogs, ProblemSolvingChoicesHoldForThisRunOnly) {
    ScratchDir dir;
    std::string ini = dir.File("problem.ini");
    const std::string text = "[PERFORMANCE]\r\nSYNCHRONOUS DNS LOOKUP=1\r\n";
    WriteWholeFile(ini, text);
    g_preferences = new Preferences(ini.c_str());
    g_preferences->LoadAll();
    // dnsTicked is read before the clicks, so it shows that the dialog starts from the ini's
    // SYNCHRONOUS DNS LOOKUP=1.
    bool dnsTicked = false;
    {
        DialogDriver driver(
            "Problem Solving",
            [&](HWND d) {
                dnsTicked = IsDlgButtonChecked(d, IDC_SYNC_DNS) == BST_CHECKED;
                SendDlgItemMessageA(d, IDC_FEW_CONNECTIONS, BM_CLICK, 0, 0);
                SendDlgItemMessageA(d, IDC_SMALL_NETWORK_BUFFER, BM_CLICK, 0, 0);
                SendDlgItemMessageA(d, IDC_NO_DOCUMENTS_AT_START, BM_CLICK, 0, 0);
                // Clicking the ticked box unticks it, so after OK the lookup preference reads 0;
                // the three clicks before it tick boxes that start clear.
                SendDlgItemMessageA(d, IDC_SYNC_DNS, BM_CLICK, 0, 0);
            },
            IDC_STARTAGAIN_OK);
        // The driver presses IDC_STARTAGAIN_OK, which makes the dialog return 1; the cancel button
        // in the second block makes it return 2.
        EXPECT_EQ(ShowProblemSolvingDialog(nullptr), 1);
    }
    EXPECT_TRUE(dnsTicked);
    // Few connections sets both the per-server and the total limit to 4, and the small buffer sets
    // the buffer size to 1.
    EXPECT_EQ(g_preferences->Get(PrefInt::MaxConnectionsServer), 4);
    EXPECT_EQ(g_preferences->Get(PrefInt::MaxConnectionsTotal), 4);
    EXPECT_EQ(g_preferences->Get(PrefInt::NetworkBufferSize), 1);
    EXPECT_EQ(g_preferences->Get(PrefInt::SynchronousDnsLookup), 0);
    EXPECT_FALSE(LoadDocumentsAtStartup());
    // The ini file still lacks NETWORK BUFFER SIZE and keeps SYNCHRONOUS DNS LOOKUP=1, so the
    // choices live only in the loaded preferences.
    EXPECT_EQ(GetPrivateProfileIntA("PERFORMANCE", "NETWORK BUFFER SIZE", -1, ini.c_str()), -1)
        << "nothing is written";
    EXPECT_EQ(GetPrivateProfileIntA("PERFORMANCE", "SYNCHRONOUS DNS LOOKUP", -1, ini.c_str()), 1);

    {
        DialogDriver driver(
            "Problem Solving", [](HWND) {}, IDC_STARTAGAIN_CANCEL);
        EXPECT_EQ(ShowProblemSolvingDialog(nullptr), 2);
    }
    // Deleting and nulling the global keeps the next test from reading this scratch file's
    // preferences.
    delete g_preferences;
    g_preferences = nullptr;
}

// The start-up notes open in the user's text viewer, with the file's path
// quoted (the program folder may hold spaces).
TEST_F(CoreDialogs, StartupNotesOpenInTheUsersViewer) {
    ScratchDir dir;
    std::string ini = dir.File("viewer.ini");
    // The recorder writes its command line beside itself: a copy of this
    // test's own.
    std::string viewer = CopyProgramInto(ZINTU_RECORD_ARGS_EXE, dir.Path());
    ASSERT_FALSE(viewer.empty());
    std::string record = dir.File("recorded-args.txt");
    WriteWholeFile(ini, "[USER PREFS]\r\nSOURCE VIEWER=" + viewer + "\r\n");
    g_preferences = new Preferences(ini.c_str());
    g_preferences->LoadAll();
    // With SOURCE VIEWER set, opening this topic launches that program. The wait below allows up
    // to 20 seconds for the recorder's file to appear.
    OpenHelpTopic(nullptr, 1, 20094);
    std::string line;
    EXPECT_TRUE(PumpUntil([&] { return !(line = ReadWholeFile(record)).empty(); }, std::chrono::seconds(20)));
    EXPECT_NE(line.find("record_args"), std::string::npos) << line;
    // The path must end in startup.txt followed by a closing quote, and notepad must not appear,
    // so the configured viewer ran rather than a default one.
    EXPECT_NE(line.find("startup.txt\""), std::string::npos) << line;
    EXPECT_EQ(line.find("notepad"), std::string::npos) << line;
    delete g_preferences;
    g_preferences = nullptr;
}

TEST_F(CoreDialogs, OneProgressWindowServesEveryEntry) {
    ScratchDir dir;
    std::string ini = dir.File("colours.ini");
    // This section gives RGB(200, 10, 20), the colour the pixel check below expects inside the
    // moving block.
    WriteWholeFile(ini, "[COLOR.UIPROGRESS]\r\nRED=200\r\nGREEN=10\r\nBLUE=20\r\n");
    g_preferences = new Preferences(ini.c_str());
    g_preferences->LoadAll();
    const COLORREF progressColour = RGB(200, 10, 20);
    NodeList list;
    g_progressList = &list;
    HWND window = OpenProgressDialog(nullptr, "Saving", "Saving the page", 0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(WindowTitle(window), "Saving");
    char text[64] = "";
    GetDlgItemTextA(window, IDC_PROGRESS_TEXT, text, sizeof text);
    EXPECT_STREQ(text, "Saving the page");
    // A second open while the window exists returns that window unchanged: the title stays the
    // first entry's.
    EXPECT_EQ(OpenProgressDialog(nullptr, "Other", "other", 1), window);
    EXPECT_EQ(WindowTitle(window), "Saving");

    ProgressDialog::SetBarState(window, 37);
    EXPECT_EQ(ProgressDialog::GetBarState(window), 37u);
    // The window answers with the first entry's style (opened with 0), not the second's (opened
    // with 1).
    EXPECT_EQ(ProgressDialog::IsPercentStyle(window), 0) << "the first entry answers";
    EXPECT_EQ(ProgressDialog::IsCancelled(window), 0);
    // A null window reads as bar state 0 rather than failing.
    EXPECT_EQ(ProgressDialog::GetBarState(nullptr), 0u);
    PumpFor(std::chrono::milliseconds(50));  // paints the bar
    // Without percent style 37 puts the moving block at 85% of the width,
    // painted in the user's progress colour.
    HWND bar = GetDlgItem(window, IDC_PROGRESS_BAR);
    RECT inside;
    GetClientRect(bar, &inside);
    InvalidateRect(bar, nullptr, TRUE);
    UpdateWindow(bar);
    HDC dc = GetDC(bar);
    // BarExtent places value 37 without percent style at 180 to 190 of a bar spanning 10 to 210,
    // which is 85% to 90% of its width. Sampling at 87% lands inside that block.
    COLORREF block = GetPixel(dc, inside.right * 87 / 100, inside.bottom / 2);
    ReleaseDC(bar, dc);
    EXPECT_EQ(block, progressColour);

    // Cancel marks the dialog cancelled, destroys the window and clears ProgressWindow().
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(ProgressDialog::IsCancelled(window), 1);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(ProgressWindow(), nullptr);

    // The entries outlive the window, so they are unlinked and deleted here before the local list
    // is destroyed.
    while (ListNode* n = list.First()) {
        n->Remove();
        delete n;
    }
    g_progressList = nullptr;
    EXPECT_EQ(OpenProgressDialog(nullptr, "x", "y", 1), nullptr) << "no list, no dialog";
    delete g_preferences;
    g_preferences = nullptr;
}

// With the bar starting at 10 and 200 wide, percent style fills from the left edge to that
// percentage, capped at 100 (150 and 255 both reach 210). Without percent style, a 10-pixel block
// moves along the bar: 0 gives 10 to 20 and 19 gives 200 to 210.
TEST(ProgressBar, FillsWithinTheBar) {
    struct Case {
        unsigned value;
        bool percent;
        int from, to;
    } cases[] = {
        {0, true, 10, 10},    {50, true, 10, 110},   {100, true, 10, 210}, {150, true, 10, 210},
        {255, true, 10, 210}, {37, false, 180, 190}, {0, false, 10, 20},   {19, false, 200, 210},
    };
    for (const auto& c : cases) {
        int from = -1, to = -1;
        ProgressDialog::BarExtent(10, 200, c.value, c.percent, &from, &to);
        EXPECT_EQ(from, c.from) << c.value << " " << c.percent;
        EXPECT_EQ(to, c.to) << c.value << " " << c.percent;
    }
}

// AskText fills the answer field from the buffer and returns 1 on OK, copying the answer back. On
// cancel it returns 2 and leaves the buffer as it was.
TEST_F(CoreDialogs, TextPromptShowsThePromptAndKeepsTheAnswer) {
    char buffer[32] = "first answer";
    std::string seenPrompt, seenAnswer;
    {
        DialogDriver driver(
            "Script Generated Prompt",
            [&](HWND d) {
                char t[64] = "";
                GetDlgItemTextA(d, IDC_PROMPT_TEXT, t, sizeof t);
                seenPrompt = t;
                GetDlgItemTextA(d, IDC_PROMPT_ANSWER, t, sizeof t);
                seenAnswer = t;
                SetDlgItemTextA(d, IDC_PROMPT_ANSWER, "typed by the user, longer than the buffer");
            },
            IDOK);
        EXPECT_EQ(AskText(nullptr, "Your name?", buffer, sizeof buffer), 1);
    }
    EXPECT_EQ(seenPrompt, "Your name?");
    EXPECT_EQ(seenAnswer, "first answer");
    // A 32-byte buffer holds 31 characters plus the terminator, so the longer typed answer is cut
    // after "than ".
    EXPECT_STREQ(buffer, "typed by the user, longer than ");  // cut to the buffer

    char one[1] = {'\0'};
    {
        DialogDriver driver(
            "Script Generated Prompt", [](HWND d) { SetDlgItemTextA(d, IDC_PROMPT_ANSWER, "x"); }, IDOK);
        // A one-byte buffer has room only for the terminator, so the typed "x" is dropped while OK
        // still returns 1.
        EXPECT_EQ(AskText(nullptr, "Size one", one, 1), 1);
    }
    EXPECT_EQ(one[0], '\0');
    {
        DialogDriver driver(
            "Script Generated Prompt", [](HWND d) { SetDlgItemTextA(d, IDC_PROMPT_ANSWER, "no"); }, IDCANCEL);
        EXPECT_EQ(AskText(nullptr, "Cancel me", buffer, sizeof buffer), 2);
    }
    EXPECT_STREQ(buffer, "typed by the user, longer than ");
    {
        DialogDriver driver(
            "AskNickname", [](HWND) {}, IDCANCEL);
        // Even with a null second argument the nickname dialog appears, and cancelling it returns
        // 2.
        EXPECT_EQ(AskNickname(nullptr, nullptr), 2);
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The screenshot hook is installed after gtest has taken its flags and before any test runs.
    InstallScreenshotOnFailure();
    return RUN_ALL_TESTS();
}
