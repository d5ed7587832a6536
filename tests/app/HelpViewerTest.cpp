// The help viewer on the program's frame: Help > Contents opens the help
// window at its stored place with its tool bar and the contents page, its
// buttons move between pages, its place is kept when it closes, and F1 in
// a dialog opens that dialog's page.
#include <gtest/gtest.h>

#include "app/FrameCommands.h"
#include "core/CommandDispatcher.h"
#include "core/DialogRuntime.h"
#include "core/HelpContexts.h"
#include "resources/CoreIds.h"
#include "resources/HelpIds.h"
#include "tests/app/TestFrame.h"
#include "windows/HelpWindow.h"
#include "windows/OpenUrlDialog.h"

using namespace testing_support;

namespace {

class HelpViewerTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        SetHelpPageOpener(ShowHelpPage);
        RegisterHelpCommands();
    }
    void TearDown() override {
        SetHelpPageOpener(nullptr);
        FrameTest::TearDown();
    }
    static HWND HelpWindow() { return g_helpViewer ? g_helpViewer->Window() : nullptr; }
    static HWND HelpView() { return g_helpViewer ? g_helpViewer->View() : nullptr; }
    // Runs until the help view shows the page (its file name at the end of
    // the address, which names local files in capitals).
    static bool ShowsPage(const std::string& page) {
        return PumpUntil([&] {
            HWND view = HelpView();
            if (!view) return false;
            std::string shown = Shown(view);
            return shown.size() >= page.size() && !lstrcmpiA(shown.c_str() + shown.size() - page.size(), page.c_str()) &&
                   Idle(view) && CurrentDocument(view);
        });
    }
    static std::string ControlText(HWND bar, int id) {
        char text[64] = "";
        GetDlgItemTextA(bar, id, text, sizeof text);
        return text;
    }
};

TEST_F(HelpViewerTest, ContentsOpensTheHelpWindowWithItsBarAndPagesAndKeepsItsPlace) {
    ASSERT_TRUE(CommandDispatcher(frame_, WM_COMMAND, CMD_HELP_CONTENTS, 0));
    HWND window = HelpWindow();
    ASSERT_NE(window, nullptr);
    char name[32] = "";
    GetClassNameA(window, name, sizeof name);
    EXPECT_STREQ(name, "ZUV_HelpWin");
    ASSERT_TRUE(ShowsPage("index.htm")) << Shown(HelpView()) << (g_boxTexts.empty() ? "" : g_boxTexts[0]);
    // The page's title is the window's caption.
    EXPECT_TRUE(PumpUntil([&] { return WindowTitle(window).find("Zintu Help Contents") != std::string::npos; }))
        << WindowTitle(window);
    // The pages the program carries are in the help folder now.
    const std::string folder = g_preferences->Get(PrefText::HelpDirectory);
    for (const char* page : {"index.htm", "alfaindx.htm", "keys.htm", "dialogs.htm", "menus.htm", "prefmenu.htm"})
        EXPECT_NE(GetFileAttributesA(HelpPagePath(folder, page).c_str()), INVALID_FILE_ATTRIBUTES) << page;

    // At the stored place (the defaults 18, 86, 530 x 388), with its menu.
    RECT r{};
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, 18);
    EXPECT_EQ(r.top, 86);
    EXPECT_EQ(r.right - r.left, 530);
    EXPECT_EQ(r.bottom - r.top, 388);
    HMENU menu = GetMenu(window);
    ASSERT_NE(menu, nullptr);
    char item[64] = "";
    GetMenuStringA(menu, CMD_HELP_INDEX, item, sizeof item, MF_BYCOMMAND);
    EXPECT_STREQ(item, "&Alphabetical Index");

    // The bar across the top with its buttons and the zoom field; the view
    // fills the rest.
    HWND bar = GetWindow(window, GW_CHILD);
    while (bar && QueryPanelKind(bar) != PanelTopBar) bar = GetWindow(bar, GW_HWNDNEXT);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(ControlText(bar, CMD_HELP_PRINT), "Print");
    EXPECT_EQ(ControlText(bar, IDC_HELP_BACK_BUTTON), "Back");
    EXPECT_EQ(ControlText(bar, IDC_HELP_INDEX_BUTTON), "Index");
    EXPECT_EQ(ControlText(bar, IDC_HELP_ZOOM), "100%");
    EXPECT_EQ(SendDlgItemMessageA(bar, IDC_HELP_ZOOM, CB_GETCOUNT, 0, 0), 21);
    RECT client{}, barRect{}, viewRect{};
    GetClientRect(window, &client);
    GetWindowRect(bar, &barRect);
    GetWindowRect(HelpView(), &viewRect);
    EXPECT_EQ(barRect.right - barRect.left, client.right);
    EXPECT_EQ(viewRect.top, barRect.bottom);
    EXPECT_EQ(viewRect.bottom - viewRect.top, client.bottom - (barRect.bottom - barRect.top));
    PumpFor(std::chrono::milliseconds(200));
    CheckWindowScreenshot(window, "help-contents");
    // The page's heading is drawn in the view: dark text on its background.
    int width = 0, height = 0;
    std::vector<uint32_t> pixels = CaptureClientArea(HelpView(), width, height);
    size_t dark = 0;
    for (uint32_t p : pixels)
        if (((p >> 16) & 0xFF) < 80 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80) ++dark;
    EXPECT_GT(dark, 50u) << "no text drawn in the help view";

    // The bar's buttons: the index, then back to the contents.
    PressDialogButton(bar, IDC_HELP_INDEX_BUTTON);
    EXPECT_TRUE(ShowsPage("alfaindx.htm")) << Shown(HelpView());
    PressDialogButton(bar, IDC_HELP_BACK_BUTTON);
    EXPECT_TRUE(ShowsPage("index.htm")) << Shown(HelpView());
    // Ctrl+B's command: the keyboard page in the same window.
    ASSERT_TRUE(CommandDispatcher(frame_, WM_COMMAND, CMD_HELP_KEYBOARD, 0));
    EXPECT_EQ(HelpWindow(), window);
    EXPECT_TRUE(ShowsPage("keys.htm")) << Shown(HelpView());

    // Closing keeps the place; closing while minimised does not.
    MoveWindow(window, 40, 60, 600, 420, TRUE);
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(HelpWindow(), nullptr);
    EXPECT_FALSE(IsWindow(window));
    const std::string ini = g_preferences->IniPath();
    EXPECT_EQ(GetPrivateProfileIntA("HELP WINDOW", "X", -1, ini.c_str()), 40);
    EXPECT_EQ(GetPrivateProfileIntA("HELP WINDOW", "WIDTH", -1, ini.c_str()), 600);
    ShowHelpPage(frame_, "index.htm");
    ASSERT_NE(HelpWindow(), nullptr);
    GetWindowRect(HelpWindow(), &r);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.bottom - r.top, 420);
    ShowWindow(HelpWindow(), SW_MINIMIZE);
    SendMessageA(HelpWindow(), WM_CLOSE, 0, 0);
    EXPECT_EQ(GetPrivateProfileIntA("HELP WINDOW", "X", -1, ini.c_str()), 40);
}

TEST_F(HelpViewerTest, F1InADialogOpensThatDialogsPage) {
    bool helpShown = false;
    DialogDriver driver("Open Remote", [&](HWND dialog) {
        SetForegroundWindow(dialog);
        SendKeyPress(VK_F1);
        for (int i = 0; i < 500 && !helpShown; ++i) {
            helpShown = FindWindowByClass("ZUV_HelpWin") != nullptr;
            Sleep(20);
        }
    }, IDCANCEL);
    EXPECT_EQ(OpenUrlDialog(frame_), IDCANCEL);
    EXPECT_TRUE(driver.Found());
    EXPECT_TRUE(helpShown);
    EXPECT_TRUE(ShowsPage("dialogs.htm")) << Shown(HelpView());
}

// Search in the help window opens the find dialog above that window; what
// it finds is selected in the help page, and Copy takes it.
TEST_F(HelpViewerTest, SearchFindsTextOfTheHelpPageFromADialogAboveTheHelpWindow) {
    RegisterFrameCommands();
    ShowHelpPage(frame_, "keys.htm");
    ASSERT_TRUE(ShowsPage("keys.htm")) << Shown(HelpView());
    HWND window = HelpWindow();
    SendMessageA(window, WM_COMMAND, CMD_HELP_SEARCH, 0);
    HWND find = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (find = FindWindowA(nullptr, "Find")) != nullptr; }));
    EXPECT_EQ(GetWindow(find, GW_OWNER), window);
    ClearClipboard();
    SetDlgItemTextA(find, 0x480, "hotlist entry");
    SendMessageA(find, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(find, IDOK)));
    PumpFor(std::chrono::milliseconds(200));
    // Back in the page, as a click there would do.
    SetFocus(window);
    SendMessageA(window, WM_COMMAND, CMD_HELP_COPY, 0);
    EXPECT_TRUE(PumpUntil([] { return ClipboardText() == "hotlist entry"; })) << ClipboardText();
    EXPECT_TRUE(g_boxTexts.empty()) << (g_boxTexts.empty() ? "" : g_boxTexts.front());
    SendMessageA(find, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(find); }));
}

// A window of ours embeds a view through the exported functions, found by
// name as another program finds them.
TEST_F(HelpViewerTest, AnEmbeddedViewShowsAServedPageInItsHostStopsAndCloses) {
    HMODULE program = GetModuleHandleA(nullptr);
    using OpenWin = HWND(WINAPI*)(HWND, int, int, int, int, int);
    using Get = void(WINAPI*)(HWND, const char*);
    using Stop = int(WINAPI*)(HWND);
    using CloseWin = LRESULT(WINAPI*)(HWND);
    auto openWin = reinterpret_cast<OpenWin>(GetProcAddress(program, "ZN_OpenWin"));
    auto get = reinterpret_cast<Get>(GetProcAddress(program, "ZN_Get"));
    auto stop = reinterpret_cast<Stop>(GetProcAddress(program, "ZN_Stop"));
    auto closeWin = reinterpret_cast<CloseWin>(GetProcAddress(program, "ZN_CloseWin"));
    ASSERT_TRUE(openWin && get && stop && closeWin) << "the ZN_ functions are not exported";

    HWND host = CreateTestWindow(nullptr, "embedding host");
    ASSERT_NE(host, nullptr);
    SetWindowLongA(host, GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    MoveWindow(host, 300, 100, 420, 320, TRUE);
    ShowWindow(host, SW_SHOW);
    HWND view = openWin(host, 10, 10, 380, 260, 7);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(GetParent(view), host);
    char name[32] = "";
    GetClassNameA(view, name, sizeof name);
    EXPECT_STREQ(name, "ZUV_MDICHILD");
    EXPECT_TRUE(IsWindowVisible(view));
    EXPECT_TRUE(g_windowList->IsDocumentWindow(view));
    EXPECT_EQ(g_windowList->GetWindowNumber(view), 7);
    RECT r{};
    GetWindowRect(view, &r);
    MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right - r.left, 380);

    get(view, Url("/dde.html").c_str());
    ASSERT_TRUE(WaitFor(view, Url("/dde.html"))) << Shown(view);
    EXPECT_EQ(Requests("/dde.html"), 1);
    PumpFor(std::chrono::milliseconds(200));
    CheckWindowScreenshot(host, "embedded-view");
    // Nothing loads: stopping changes nothing.
    stop(view);
    EXPECT_EQ(Shown(view), Url("/dde.html"));
    EXPECT_TRUE(IsWindow(view));
    closeWin(view);
    EXPECT_FALSE(IsWindow(view));
    EXPECT_FALSE(g_windowList->IsDocumentWindow(view));
    DestroyWindow(host);
}

}  // namespace
