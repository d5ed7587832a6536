// The commands of the menus and keys on real document windows in the real
// frame under Wine and Xvfb, with pages from nginx and a scripted server on
// 127.0.0.1: reload, home and the home page dialog, the link commands, the
// program's own pages, view source through a recording program, full screen,
// the menu bar and the program's shortcut keys.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/FrameCommands.h"
#include "app/FrameWindow.h"
#include "app/MessageLoop.h"
#include "core/AppGlobals.h"
#include "core/CoarseClock.h"
#include "core/CommandLine.h"
#include "core/Preferences.h"
#include "documents/Document.h"
#include "documents/DocumentList.h"
#include "net/Base64.h"
#include "net/UrlRecord.h"
#include "net/UrlRegistry.h"
#include "resources/BrowsingIds.h"
#include "resources/CoreIds.h"
#include "tests/app/TestFrame.h"
#include "tests/support/LocalServer.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WindowTools.h"
#include "windows/AuthenticationDialog.h"
#include "windows/BrowsingCommands.h"
#include "windows/OpenUrl.h"
#include "windows/WindowCommands.h"
#include "core/CommandDispatcher.h"
#include "windows/HotlistHook.h"
#include "windows/WindowList.h"

using namespace testing_support;

namespace {

// An HTTP/1.0 reply of a page with the given title.
std::string Reply(const std::string& statusAndHeaders, const std::string& title) {
    const std::string body = "<html><head><title>" + title + "</title></head><p>" + title + "</p></html>";
    return "HTTP/1.0 " + statusAndHeaders + "Content-Type: text/html\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

class WindowCommands : public FrameTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FrameTest::SetUp());
        RegisterBrowsingCommands();
    }

    HWND Showing(const std::string& url) {
        HWND view = NewWindow();
        if (!view || !OpenTypedUrl(view, url.c_str(), nullptr, true, 0) || !WaitFor(view, url)) return nullptr;
        return view;
    }
    void Command(int id, HWND to = nullptr) {
        SendMessageA(to ? to : frame_, WM_COMMAND, id, 0);
        PumpFor(std::chrono::milliseconds(50));
    }
    std::string IniValue(const char* section, const char* key) {
        char text[400] = "";
        GetPrivateProfileStringA(section, key, "(none)", text, sizeof text, ini_.c_str());
        return text;
    }
};

// Another program about to take the system's palette: the frame takes ours
// again and the document windows repaint; a change of our own repaints
// nothing.
TEST_F(WindowCommands, AnotherProgramsPaletteRepaintsTheDocumentWindows) {
    HWND view = NewWindow();
    ASSERT_NE(view, nullptr);
    PumpFor(std::chrono::milliseconds(100));
    HWND other = CreateTestWindow();
    struct Case {
        HWND changer;
        bool repaints;
    } cases[] = {{view, false}, {frame_, false}, {other, true}};
    for (const Case& c : cases) {
        ValidateRect(view, nullptr);
        RECT r;
        ASSERT_FALSE(GetUpdateRect(view, &r, FALSE));
        EXPECT_EQ(SendMessageA(frame_, WM_PALETTEISCHANGING, reinterpret_cast<WPARAM>(c.changer), 0), 0);
        EXPECT_EQ(GetUpdateRect(view, &r, FALSE) != FALSE, c.repaints) << (c.changer == other ? "other" : "ours");
    }
    DestroyWindow(other);
}

// --- reload --------------------------------------------------------------------------

TEST_F(WindowCommands, ReloadAsksTheServerAgainForTheWholeDocument) {
    ScriptedServer server({{ScriptStep::Expect, "\r\n\r\n"},
                           {ScriptStep::Send, Reply("200 OK\r\nLast-Modified: Mon, 07 Dec 2026 10:00:00 GMT\r\n", "Again")},
                           {ScriptStep::Close, ""}});
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/again.html";
    HWND view = Showing(url);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(server.Connections(), 1);
    struct Step {
        int command;
        int connections;
    } steps[] = {{CMD_RELOAD, 2}, {CMD_DOC_RELOAD, 3}, {CMD_RELOAD_ALL, 4}};
    for (const Step& s : steps) {
        Command(s.command);
        EXPECT_TRUE(PumpUntil([&] { return server.Connections() >= s.connections; })) << s.command;
        EXPECT_TRUE(WaitFor(view, url)) << s.command;
    }
    const std::string received = server.Received();
    EXPECT_EQ(received.find("If-Modified-Since"), std::string::npos) << "a reload takes no copy:\n" << received;
    EXPECT_EQ(g_windowList->GetDocumentList(view)->GetCount(), 1) << "a reload adds no history";
    // A fresh window has nothing to reload.
    HWND fresh = NewWindow();
    g_windowList->SetActiveWindow(fresh);
    EXPECT_EQ(ReloadWindow(fresh), 0);
    Command(CMD_RELOAD);
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(server.Connections(), 4);
    EXPECT_TRUE(g_boxTexts.empty()) << (g_boxTexts.empty() ? "" : g_boxTexts.front());
}

// --- home ------------------------------------------------------------------------------

TEST_F(WindowCommands, WithoutAHomePageTheUserIsTold) {
    HWND view = NewWindow();
    ASSERT_NE(view, nullptr);
    Command(CMD_HOME);
    ASSERT_EQ(g_boxTexts.size(), 1u);
    EXPECT_NE(g_boxTexts[0].find("No home page defined"), std::string::npos) << g_boxTexts[0];
    EXPECT_EQ(Shown(view), "");
}

class HomeCommands : public WindowCommands {
protected:
    std::string MoreIni() const override { return "HOME URL=" + Url("/other.html") + "\r\n"; }
};

TEST_F(HomeCommands, HomeOpensTheWindowsOwnOrTheProgramsHomePage) {
    HWND view = Showing(Url("/text.html"));
    ASSERT_NE(view, nullptr);
    Command(CMD_HOME);
    ASSERT_TRUE(WaitFor(view, Url("/other.html")));
    EXPECT_EQ(g_windowList->Count(), 1) << "in the active window";
    // Shown already: without force nothing happens; with force it loads.
    EXPECT_EQ(GoHome(view, false, false), nullptr);
    EXPECT_EQ(GoHome(view, true, false), view);
    ASSERT_TRUE(WaitFor(view, Url("/other.html")));
    // The window's own home page comes first.
    g_windowList->SetWindowHomeUrl(view, Url("/chain1.html").c_str());
    Command(CMD_DOC_HOME);
    ASSERT_TRUE(WaitFor(view, Url("/chain1.html")));
    // With no document window a new one opens.
    SendMessageA(g_mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(GetParent(view)), 0);
    PumpFor(std::chrono::milliseconds(100));
    ASSERT_EQ(g_windowList->Count(), 0);
    Command(CMD_HOME);
    ASSERT_EQ(g_windowList->Count(), 1);
    EXPECT_TRUE(WaitFor(g_windowList->GetActiveWindow(), Url("/other.html")));
    EXPECT_TRUE(g_boxTexts.empty()) << (g_boxTexts.empty() ? "" : g_boxTexts.front());
}

// [SPECIAL] GO HOME TIME OUT: once the time-out has passed since the last
// return, the active window leaves its page for its home page, and the
// next return waits for the next time-out.
class HomeTimeOut : public HomeCommands {
protected:
    // The test's ticks alone drive the time-out: the frame's own timer would
    // set the clock back to the real time every ninth tick.
    void SetUp() override {
        HomeCommands::SetUp();
        KillTimer(frame_, FrameTimerId);
    }
    std::string MoreIni() const override {
        return HomeCommands::MoreIni() + "[SPECIAL]\r\nGO HOME TIME OUT=30\r\n";
    }
    // One tick of the frame's timer with the preferences clock at the time.
    void TickAt(uint32_t now) {
        SetCoarseClock(now);
        SendMessageA(frame_, WM_TIMER, FrameTimerId, 0);
    }
};

TEST_F(HomeTimeOut, AnUnattendedWindowGoesBackToItsHomePage) {
    HWND other = Showing(Url("/chain1.html"));
    HWND view = Showing(Url("/text.html"));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(other, nullptr);
    g_windowList->SetActiveWindow(view);
    const uint32_t start = frameWindow_.LastGoHomeTime();
    TickAt(start + 30);
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(Shown(view), Url("/text.html")) << "gone home before the time-out";
    TickAt(start + 31);
    EXPECT_TRUE(WaitFor(view, Url("/other.html"))) << Shown(view);
    EXPECT_EQ(Shown(other), Url("/chain1.html")) << "only the active window goes home";

    // Away again: the next return counts from the last one.
    ASSERT_TRUE(OpenTypedUrl(view, Url("/text.html").c_str(), nullptr, true, 0));
    ASSERT_TRUE(WaitFor(view, Url("/text.html")));
    TickAt(start + 31 + 30);
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(Shown(view), Url("/text.html"));
    // The window's own home page comes first.
    g_windowList->SetWindowHomeUrl(view, Url("/chain3.html").c_str());
    TickAt(start + 31 + 31);
    EXPECT_TRUE(WaitFor(view, Url("/chain3.html"))) << Shown(view);
    EXPECT_TRUE(g_boxTexts.empty()) << (g_boxTexts.empty() ? "" : g_boxTexts.front());
}

TEST_F(HomeCommands, TheHomePageDialogSetsBothHomePages) {
    HWND view = Showing(Url("/chain2.html"));
    ASSERT_NE(view, nullptr);
    g_windowList->SetActiveWindow(view);
    std::string globalShown, windowShown;
    {
        DialogDriver driver("Set Home Page", [&](HWND dialog) {
            char text[400] = "";
            GetDlgItemTextA(dialog, IDC_HOME_GLOBAL, text, sizeof text);
            globalShown = text;
            GetDlgItemTextA(dialog, IDC_HOME_WINDOW, text, sizeof text);
            windowShown = text;
            CheckWindowScreenshot(dialog, "home-page-dialog");
            // The window's own: the page it shows; the program's: typed.
            SendMessageA(GetDlgItem(dialog, IDC_HOME_USE_ACTIVE_WINDOW), BM_CLICK, 0, 0);
            SetDlgItemTextA(dialog, IDC_HOME_GLOBAL, Url("/chain3.html").c_str());
        }, IDOK);
        Command(CMD_SET_HOME);
        EXPECT_TRUE(driver.Found());
    }
    EXPECT_EQ(globalShown, Url("/other.html"));
    EXPECT_EQ(windowShown, "");
    EXPECT_EQ(std::string(g_windowList->GetWindowHomeUrl(view)), Url("/chain2.html"));
    EXPECT_EQ(std::string(g_preferences->GetHomeUrl()), Url("/chain3.html"));
    EXPECT_EQ(IniValue("USER PREFS", "HOME URL"), Url("/chain3.html")) << "written at once";
    // Cancel keeps everything; empty fields on OK remove both home pages.
    {
        DialogDriver driver("Set Home Page", [&](HWND dialog) {
            SetDlgItemTextA(dialog, IDC_HOME_GLOBAL, "");
            SetDlgItemTextA(dialog, IDC_HOME_WINDOW, "");
        }, IDCANCEL);
        Command(CMD_SET_HOME);
    }
    EXPECT_EQ(std::string(g_windowList->GetWindowHomeUrl(view)), Url("/chain2.html"));
    {
        DialogDriver driver("Set Home Page", [&](HWND dialog) {
            SetDlgItemTextA(dialog, IDC_HOME_GLOBAL, "");
            SetDlgItemTextA(dialog, IDC_HOME_WINDOW, "");
        }, IDOK);
        Command(CMD_SET_HOME);
    }
    EXPECT_EQ(g_windowList->GetWindowHomeUrl(view), nullptr);
    EXPECT_EQ(std::string(g_preferences->GetHomeUrl()), "");
    EXPECT_EQ(IniValue("USER PREFS", "HOME URL"), "");
}

// --- links and the program's own pages ------------------------------------------------

TEST_F(WindowCommands, LinkCommandsOpenTheLinkOfTheLastContextMenu) {
    HWND view = Showing(Url("/chain1.html"));
    ASSERT_NE(view, nullptr);
    // Without a link under the last menu nothing happens.
    g_windowList->SetContextUrl(UrlHandle());
    Command(CMD_LINK_GET, view);
    Command(CMD_LINK_GET_NEW, view);
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(g_windowList->Count(), 1);
    EXPECT_EQ(Shown(view), Url("/chain1.html"));
    // The menus send their commands to the view they were opened on.
    g_windowList->SetContextUrl(UrlRegistry::Instance()->FindWithFragment(Url("/chain2.html").c_str()));
    Command(CMD_LINK_GET, view);
    ASSERT_TRUE(WaitFor(view, Url("/chain2.html")));
    EXPECT_EQ(g_windowList->GetDocumentList(view)->GetCount(), 2);
    g_windowList->SetContextUrl(UrlRegistry::Instance()->FindWithFragment(Url("/chain3.html").c_str()));
    Command(CMD_IMGLINK_GET_NEW, view);
    ASSERT_EQ(g_windowList->Count(), 2);
    HWND fresh = g_windowList->GetActiveWindow();
    ASSERT_NE(fresh, view);
    EXPECT_TRUE(WaitFor(fresh, Url("/chain3.html")));
    EXPECT_EQ(Shown(view), Url("/chain2.html")) << "the first window keeps its page";
    EXPECT_TRUE(g_boxTexts.empty()) << (g_boxTexts.empty() ? "" : g_boxTexts.front());
}

class SpecialPages : public WindowCommands {
protected:
    std::string MoreIni() const override { return "[FIXED URLS]\r\nSEARCH=" + Url("/text.html") + "\r\n"; }
};

TEST_F(SpecialPages, TheProgramsPagesOpenInWindowsOfTheirOwnWithoutABottomBar) {
    struct Case {
        int command;
        const char* address;
        int kind;
    } cases[] = {{CMD_SHOW_CACHE, "zintu:cache", 2},
                 {CMD_SHOW_PLUGINS, "zintu:plugins", 3},
                 {CMD_SHOW_HISTORY, "zintu:history", 4}};
    int windows = 0;
    for (const Case& c : cases) {
        Command(c.command);
        ASSERT_EQ(g_windowList->Count(), ++windows) << c.address;
        HWND view = g_windowList->GetActiveWindow();
        EXPECT_TRUE(WaitFor(view, c.address)) << c.address << ": " << Shown(view);
        EXPECT_EQ(g_windowList->GetSpecialKind(view), c.kind) << c.address;
        EXPECT_EQ(g_windowList->GetBottomToolbar(view), nullptr) << c.address;
    }
    CheckWindowScreenshot(frame_, "special-pages");
    Command(CMD_NEW_SEARCH_WINDOW);
    ASSERT_EQ(g_windowList->Count(), ++windows);
    EXPECT_TRUE(WaitFor(g_windowList->GetActiveWindow(), Url("/text.html")));
    EXPECT_TRUE(g_boxTexts.empty()) << (g_boxTexts.empty() ? "" : g_boxTexts.front());
}

// The maker's pages each open in a new window named for the maker, even
// with a free window at hand; the requests go out through the proxy, which
// stands in for the maker's server.
class MakerPages : public WindowCommands {
protected:
    std::string MoreIni() const override {
        return "[PROXY]\r\nUSE HTTP=1\r\nHTTP SERVER=127.0.0.1:" + std::to_string(proxy_.Port()) + "\r\n";
    }
    ScriptedServer proxy_{{{ScriptStep::Expect, "\r\n\r\n"},
                           {ScriptStep::Send, Reply("200 OK\r\n", "Maker")},
                           {ScriptStep::Close, ""}}};
};

TEST_F(MakerPages, EachOpensItsPageInANewWindowNamedForTheMaker) {
    HWND idle = NewWindow();
    ASSERT_NE(idle, nullptr);
    const struct {
        int command;
        const char* address;
    } pages[] = {{CMD_MAKER_HOME_PAGE, "http://www.zintu.example/"},
                 {CMD_MAKER_SUPPORT_PAGE, "http://www.zintu.example/support.html"},
                 {CMD_MAKER_NEWS_PAGE, "http://www.zintu.example/news.html"}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.address);
        EXPECT_TRUE(IsDispatchedCommand(page.command));
        const int before = g_windowList->Count();
        SendMessageA(frame_, WM_COMMAND, page.command, 0);
        ASSERT_EQ(g_windowList->Count(), before + 1);
        HWND view = g_windowList->GetActiveWindow();
        ASSERT_NE(view, idle);
        char caption[100] = "";
        GetWindowTextA(GetParent(view), caption, sizeof caption);
        EXPECT_STREQ(caption, "Zintu");
        const UrlHandle url = g_windowList->GetWindowUrl(view);
        EXPECT_STREQ(url.GetName() ? url.GetName() : "", page.address);
        const std::string line = std::string("GET ") + page.address + " HTTP/1.0";
        EXPECT_TRUE(PumpUntil([&] { return proxy_.Received().find(line) != std::string::npos; },
                              std::chrono::seconds(15)))
            << proxy_.Received();
        EXPECT_TRUE(WaitFor(view, page.address)) << Shown(view);
    }
    EXPECT_EQ(Shown(idle), "") << "the free window is left alone";
}

TEST_F(WindowCommands, AboutShowsTheProgramsAboutText) {
    Command(CMD_ABOUT);
    ASSERT_EQ(g_windowList->Count(), 1);
    HWND view = g_windowList->GetActiveWindow();
    ASSERT_TRUE(WaitFor(view, "zintu:about")) << Shown(view);
    ASSERT_TRUE(WaitShown(view));
    Document* d = CurrentDocument(view);
    d->SelectAll();
    std::string text(static_cast<size_t>(d->GetSelectionSize()) + 1, '\0');
    (void)d->CopySelection(&text[0], static_cast<int32_t>(text.size()));
    for (const char* part : {"Zintu 3.50 - beta7", "Zintu system information:", "Settings File", "Cache Directory",
                             "This product includes software developed by:"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
    d->ClearSelection();
    SendMessageA(g_mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(GetParent(view)), 0);
    PumpFor(std::chrono::milliseconds(300));
    CheckWindowScreenshot(frame_, "about");
    EXPECT_TRUE(g_boxTexts.empty()) << (g_boxTexts.empty() ? "" : g_boxTexts.front());
}

// Documents are checked with the server each time they are opened, except
// when chosen on the cache page, which shows what the cache holds.
class CachePage : public WindowCommands {
protected:
    std::string MoreIni() const override { return "[DISK CACHE]\r\nDOCS MODIFICATION=1\r\n"; }
};

TEST_F(CachePage, ALinkOfTheCachePageShowsTheKeptCopyWithoutAskingTheServer) {
    ScriptedServer server(
        {{ScriptStep::Expect, "\r\n\r\n"},
         {ScriptStep::Send, Reply("200 OK\r\nLast-Modified: Mon, 07 Dec 2026 10:00:00 GMT\r\n", "Kept")},
         {ScriptStep::Close, ""}});
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/kept.html";
    ASSERT_NE(Showing(url), nullptr);
    ASSERT_EQ(server.Connections(), 1);
    Command(CMD_SHOW_CACHE);
    HWND cache = g_windowList->GetActiveWindow();
    ASSERT_TRUE(WaitFor(cache, "zintu:cache"));
    SendMessageA(g_mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(GetParent(cache)), 0);
    SetForegroundWindow(frame_);
    PumpFor(std::chrono::milliseconds(300));
    const POINT link = LinkPoint(cache, CurrentDocument(cache));
    ASSERT_GE(link.x, 0) << "the page is listed";
    SendMouseTo(cache, link);
    SendMouseButton(MOUSEEVENTF_LEFTDOWN);
    SendMouseButton(MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(WaitFor(cache, url));
    PumpFor(std::chrono::milliseconds(500));
    EXPECT_EQ(server.Connections(), 1) << "shown as kept";
    const char* title = CurrentDocument(cache)->GetTitle();
    EXPECT_EQ(std::string(title ? title : "").rfind("Kept", 0), 0u) << "the kept page";
    // Opened any other way, the same document is checked again.
    ASSERT_NE(Showing(url), nullptr);
    EXPECT_EQ(server.Connections(), 2);
    EXPECT_TRUE(g_boxTexts.empty()) << (g_boxTexts.empty() ? "" : g_boxTexts.front());
}

// --- view source -----------------------------------------------------------------------

// The user's folder, where the page's file is kept, and the viewer's
// folder both have blanks in their names.
class ViewSource : public WindowCommands {
protected:
    void SetUp() override {
        const std::string folder = dir_.File("source viewer");
        CreateDirectoryA(folder.c_str(), nullptr);
        recorder_ = CopyProgramInto(ZINTU_RECORD_ARGS_EXE, folder);
        ASSERT_FALSE(recorder_.empty());
        WindowCommands::SetUp();
    }
    std::string UserFolder() const override { return dir_.File("user folder"); }
    std::string MoreIni() const override { return "SOURCE VIEWER=" + Viewer() + "\r\n"; }
    virtual std::string Viewer() const { return recorder_; }
    std::string recorder_;
};

TEST_F(ViewSource, TheSourceViewerOfThePreferencesGetsTheDocumentsFile) {
    HWND view = Showing(Url("/chain1.html"));
    ASSERT_NE(view, nullptr);
    const std::string record = dir_.File("source viewer\\recorded-args.txt");
    for (int command : {CMD_SOURCE, CMD_VIEW_SOURCE, CMD_FRAME_SOURCE}) {
        DeleteFileA(record.c_str());
        Command(command);
        std::string line;
        ASSERT_TRUE(PumpUntil([&] { return !(line = ReadWholeFile(record)).empty(); }, std::chrono::seconds(20)))
            << command;
        // The program, then the file that holds the page's text as one
        // quoted argument.
        size_t after = line.find("record_args.exe");
        ASSERT_NE(after, std::string::npos) << line;
        after += 15;
        if (line[after] == '"') ++after;  // the program's own quote
        const std::string argument = line.substr(line.find_first_not_of(' ', after));
        ASSERT_GE(argument.size(), 2u) << line;
        EXPECT_EQ(argument.front(), '"') << line;
        EXPECT_EQ(argument.back(), '"') << line;
        const std::string file = argument.substr(1, argument.size() - 2);
        EXPECT_EQ(file.rfind(UserFolder(), 0), 0u) << "kept in the user's folder: " << line;
        EXPECT_NE(ReadWholeFile(file).find("<title>Chain one</title>"), std::string::npos) << command << ": " << line;
    }
    EXPECT_TRUE(g_boxTexts.empty());
}

class MissingSourceViewer : public ViewSource {
protected:
    std::string Viewer() const override { return dir_.File("source viewer\\missing.exe"); }
};

TEST_F(MissingSourceViewer, TheUserIsToldThatTheViewerCouldNotRun) {
    HWND view = Showing(Url("/chain1.html"));
    ASSERT_NE(view, nullptr);
    Command(CMD_SOURCE);
    ASSERT_TRUE(PumpUntil([&] { return !g_boxTexts.empty(); }, std::chrono::seconds(10)));
    // The error box names the program (cut to 50 characters and "...")
    // above the reason.
    const std::string viewer = Viewer();
    const std::string named = viewer.size() > 53 ? viewer.substr(0, 50) + "..." : viewer;
    EXPECT_EQ(g_boxTexts.front(), named + "\r\n\r\nFile not found.");
}

// --- the frame's commands: clipboard, select all, find, new window, images ---------

class FrameCommands : public WindowCommands {
protected:
    void SetUp() override {
        WindowCommands::SetUp();
        RegisterFrameCommands();
    }
    // A window with its bottom bar showing the page.
    HWND ShowingWithBar(const char* path) {
        HWND view = Showing(Url(path));
        if (view) g_windowList->ShowBottomToolbar(view, true);
        SetForegroundWindow(frame_);
        PumpFor(std::chrono::milliseconds(100));
        return view;
    }
};

TEST_F(FrameCommands, CopyAndSelectAllTakeThePageOrTheFieldWithTheFocus) {
    HWND view = ShowingWithBar("/chain1.html");
    ASSERT_NE(view, nullptr);
    DocumentWindow* w = g_windowList->FindWindowById(view);
    SetFocus(w->Frame());
    ClearClipboard();
    Command(CMD_COPY);
    EXPECT_EQ(ClipboardText(), "") << "nothing selected, nothing copied";
    Command(CMD_SELECT_ALL);
    Command(CMD_COPY);
    const std::string page = ClipboardText();
    EXPECT_NE(page.find("Onward to chain two"), std::string::npos) << page;
    EXPECT_NE(page.find("Page one of a chain of three linked pages."), std::string::npos) << page;
    // The address field has the focus: it copies its own text, though the
    // page still has its selection.
    HWND edit = GetWindow(GetDlgItem(w->BottomToolbar(), IDC_BAR_HISTORY), GW_CHILD);
    SetWindowTextA(edit, "typed in the field");
    SetFocus(edit);
    Command(CMD_SELECT_ALL);
    PumpFor(std::chrono::milliseconds(100));
    Command(CMD_COPY);
    EXPECT_EQ(ClipboardText(), "typed in the field");
    // The addresses of the document and of the link under the last menu.
    Command(CMD_COPY_DOCUMENT_ADDRESS);
    EXPECT_EQ(ClipboardText(), Url("/chain1.html"));
    g_windowList->SetContextUrl(UrlRegistry::Instance()->FindWithFragment(Url("/chain2.html#part").c_str()));
    Command(CMD_COPY_LINK_ADDRESS);
    EXPECT_EQ(ClipboardText(), Url("/chain2.html#part"));
}

TEST_F(FrameCommands, SelectAllReachesTheEndOfALongText) {
    // Longer than the 32767 characters an old end position would stop at.
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 200,
                                100, frame_, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);
    SendMessageA(edit, EM_SETLIMITTEXT, 100000, 0);
    SetWindowTextA(edit, std::string(40000, 'x').c_str());
    SetFocus(edit);
    Command(CMD_SELECT_ALL);
    PumpFor(std::chrono::milliseconds(100));
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 40000u);
    DestroyWindow(edit);
}

TEST_F(FrameCommands, FindSelectsAndScrollsToEachMatchAndTellsWhenThereIsNone) {
    HWND view = ShowingWithBar("/page.html");
    ASSERT_NE(view, nullptr);
    SendMessageA(g_mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(GetParent(view)), 0);
    PumpFor(std::chrono::milliseconds(200));
    Document* d = CurrentDocument(view);
    ASSERT_EQ(d->ScrollY(), 0);
    HWND find = nullptr;
    Command(CMD_FIND);
    ASSERT_TRUE(PumpUntil([&] { return (find = FindWindowA(nullptr, "Find")) != nullptr; }));
    Command(CMD_FIND);
    EXPECT_EQ(FindWindowA(nullptr, "Find"), find) << "one find dialog";
    auto findNext = [&](const char* text) {
        SetDlgItemTextA(find, 0x480, text);
        SendMessageA(find, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(find, IDOK)));
        PumpFor(std::chrono::milliseconds(200));
    };
    ClearClipboard();
    findNext("needle");
    SetFocus(g_windowList->FindWindowById(view)->Frame());
    Command(CMD_COPY);
    EXPECT_EQ(ClipboardText(), "needle") << "the match is selected";
    // The second match lies below what the window shows: it scrolls there.
    const int32_t shownBottom = d->ScrollY() + d->Height();
    findNext("needle");
    EXPECT_GT(d->ScrollY(), 0) << "shown " << d->Height() << " of " << d->GetContentHeight();
    EXPECT_LT(d->ScrollY(), shownBottom);
    Command(CMD_COPY);
    EXPECT_EQ(ClipboardText(), "needle");
    EXPECT_TRUE(g_boxTexts.empty()) << (g_boxTexts.empty() ? "" : g_boxTexts.front());
    findNext("zebra");
    ASSERT_EQ(g_boxTexts.size(), 1u);
    EXPECT_EQ(g_boxTexts[0], "Search string not found");
    SendMessageA(find, WM_COMMAND, IDCANCEL, 0);
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(IsWindow(find));
}

TEST_F(FrameCommands, NewWindowsStartIdle) {
    for (int command : {CMD_NEW, CMD_NEW_DOCUMENT_WINDOW}) Command(command);
    ASSERT_EQ(g_windowList->Count(), 2);
    for (HWND view = g_windowList->NextWindowId(true); view; view = g_windowList->NextWindowId(false))
        EXPECT_EQ(g_windowList->GetLoadState(view), kWindowIdle);
    EXPECT_TRUE(g_boxTexts.empty());
}

// --- the locked document dialog --------------------------------------------------------

// A locked proxy: the dialog's caption is the proxy of the address's
// scheme, as the settings name it.
class LockedProxies : public WindowCommands {
protected:
    std::string MoreIni() const override {
        return "[PROXY]\r\nUSE HTTP=1\r\nHTTP SERVER=127.0.0.1:" + std::to_string(http_.Port()) +
               "\r\nUSE FTP=1\r\nFTP SERVER=127.0.0.1:" + std::to_string(ftp_.Port()) + "\r\n";
    }
    static std::vector<ScriptStep> Refusal() {
        return {{ScriptStep::Expect, "\r\n\r\n"},
                {ScriptStep::Send,
                 Reply("407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"p\"\r\n", "Refused")},
                {ScriptStep::Close, ""}};
    }
    ScriptedServer http_{Refusal()};
    ScriptedServer ftp_{Refusal()};
};

TEST_F(LockedProxies, TheDialogIsCaptionedWithTheProxyOfTheAddresssScheme) {
    const struct {
        const char* url;
        const ScriptedServer& proxy;
    } cases[] = {{"http://www.zintu.example/page.html", http_}, {"ftp://ftp.zintu.example/file.txt", ftp_}};
    for (const auto& c : cases) {
        const std::string caption = "127.0.0.1:" + std::to_string(c.proxy.Port());
        HWND view = NewWindow();
        ASSERT_NE(view, nullptr);
        std::string prompt;
        DialogDriver driver(caption.c_str(), [&](HWND dialog) {
            prompt = StaticTexts(dialog);
            PressDialogButton(dialog, IDCANCEL);
        });
        ASSERT_TRUE(OpenTypedUrl(view, c.url, nullptr, true, 0));
        EXPECT_TRUE(PumpUntil([&] { return !prompt.empty() && Idle(view); }, std::chrono::seconds(30))) << c.url;
        EXPECT_TRUE(driver.Found()) << c.url;
        EXPECT_NE(prompt.find("The proxy server is locked"), std::string::npos) << c.url << ": " << prompt;
    }
}

TEST_F(WindowCommands, ALockedDocumentAsksAndSendsWhatIsTypedUpToTheFieldLimits) {
    ScriptedServer server({{ScriptStep::Expect, "\r\n\r\n"},
                           {ScriptStep::Send,
                            Reply("401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"zone\"\r\n", "Refused")},
                           {ScriptStep::Close, ""}});
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/locked.html";
    HWND view = NewWindow();
    ASSERT_NE(view, nullptr);
    std::string firstPrompt, secondPrompt;
    auto type = [](HWND edit, char c, int n) {
        for (int i = 0; i < n; ++i) SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(c), 1);
    };
    // One driver for both dialogs: the second opens as soon as the server
    // refuses what the first sent.
    DialogDriver driver(url.c_str(), [&](HWND dialog) {
        firstPrompt = StaticTexts(dialog);
        CheckWindowScreenshot(dialog, "authenticate-dialog");
        // Typed past the limits: the fields stop at 100 and 30.
        type(GetDlgItem(dialog, IDC_AUTH_USER), 'u', 150);
        type(GetDlgItem(dialog, IDC_AUTH_PASSWORD), 'p', 40);
        PressDialogButton(dialog, IDOK);
        for (int i = 0; i < 200; ++i) {
            HWND again = FindWindowA(nullptr, url.c_str());
            if (again && again != dialog && IsWindowVisible(again)) {
                Sleep(200);
                secondPrompt = StaticTexts(again);
                PressDialogButton(again, IDCANCEL);
                return;
            }
            Sleep(50);
        }
    });
    ASSERT_TRUE(OpenTypedUrl(view, url.c_str(), nullptr, true, 0));
    EXPECT_TRUE(PumpUntil([&] { return !secondPrompt.empty() && g_windowList->GetLoadState(view) == kWindowIdle; },
                          std::chrono::seconds(30)));
    EXPECT_TRUE(driver.Found());
    EXPECT_NE(firstPrompt.find("The document is locked"), std::string::npos) << firstPrompt;
    // Refused again, the server's document is asked for again.
    EXPECT_TRUE(secondPrompt.find("Please enter user name and password") != std::string::npos ||
                secondPrompt.find("Please re-enter user name and password") != std::string::npos)
        << secondPrompt;
    // What was sent: exactly the 100 and 30 characters the fields showed.
    const std::string received = server.Received();
    const std::string sent = "Authorization: Basic " + Base64Encode(std::string(100, 'u') + ":" + std::string(30, 'p'));
    EXPECT_NE(received.find(sent + "\r\n"), std::string::npos) << received;
    // Cancelled: the window is idle and shows the server's refusal.
    EXPECT_EQ(g_windowList->GetLoadState(view), kWindowIdle);
    EXPECT_EQ(g_windowList->GetLoginUserName(view) ? std::string(g_windowList->GetLoginUserName(view)) : "", "");
    EXPECT_TRUE(PumpUntil([&] { return Shown(view) == url; }));
    EXPECT_TRUE(g_boxTexts.empty()) << (g_boxTexts.empty() ? "" : g_boxTexts.front());
}

TEST_F(WindowCommands, AnFtpServerThatRefusesAnonymousLoginsAsksForTheUserUntilItTakesHim) {
    // The server takes only "zintu" with "secret".
    const std::string url = "ftp://127.0.0.1:" + std::to_string(ServerPortFromEnv("FTPLOGIN")) + "/pub/";
    HWND view = NewWindow();
    ASSERT_NE(view, nullptr);
    struct Seen {
        std::string prompt, user;
    };
    // Filled by the driver's thread, read here once the count says so.
    Seen asked[2];
    std::atomic<int> askedCount{0};
    auto type = [](HWND edit, const std::string& text) {
        for (char c : text) SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 1);
    };
    auto answer = [&](HWND dialog, const std::string& user, const std::string& password) {
        char field[128] = "";
        GetDlgItemTextA(dialog, IDC_AUTH_USER, field, sizeof field);
        const int n = askedCount.load();
        if (n < 2) asked[n] = {StaticTexts(dialog), field};
        askedCount.store(n + 1);
        SetDlgItemTextA(dialog, IDC_AUTH_USER, "");
        type(GetDlgItem(dialog, IDC_AUTH_USER), user);
        type(GetDlgItem(dialog, IDC_AUTH_PASSWORD), password);
        PressDialogButton(dialog, IDOK);
    };
    // One driver for both dialogs: the second opens once the server has
    // refused the wrong password.
    DialogDriver driver(url.c_str(), [&](HWND dialog) {
        answer(dialog, "zintu", "wrong");
        // The second may reuse the first one's handle once that is gone.
        bool gone = false;
        for (int i = 0; i < 1800; ++i) {
            HWND again = FindWindowA(nullptr, url.c_str());
            if (!again || !IsWindowVisible(again)) {
                gone = true;
            } else if ((again != dialog || gone) && GetDlgItem(again, IDC_AUTH_PASSWORD)) {
                Sleep(200);
                answer(again, "zintu", "secret");
                return;
            }
            Sleep(50);
        }
    });
    ASSERT_TRUE(OpenTypedUrl(view, url.c_str(), nullptr, true, 0));
    ASSERT_TRUE(PumpUntil([&] { return askedCount.load() == 2 && Shown(view) == url && Idle(view); },
                          std::chrono::seconds(90)))
        << askedCount.load() << " asked; shown " << Shown(view) << (Idle(view) ? ", idle" : ", busy")
        << (g_boxTexts.empty() ? "" : "; told " + g_boxTexts.front());
    EXPECT_TRUE(driver.Found());
    // First the plain question, then the refusal told, with the user kept.
    EXPECT_NE(asked[0].prompt.find("The document is locked. Please enter user name and password to unlock"),
              std::string::npos)
        << asked[0].prompt;
    EXPECT_EQ(asked[0].user, "");
    EXPECT_NE(asked[1].prompt.find("Incorrect authentification. Please re-enter user name and password"),
              std::string::npos)
        << asked[1].prompt;
    EXPECT_EQ(asked[1].user, "zintu");
    // Logged in, the window lists the folder; its links log in as the
    // same user.
    UrlHandle shown = CurrentDocument(view)->GetUrl();
    std::string page(static_cast<size_t>(shown->GetLoadedBytes()), '\0');
    page.resize(static_cast<size_t>(std::max(0, shown->ReadLocalData(0, shown->GetLoadedBytes(), page.data()))));
    EXPECT_NE(page.find("<A HREF=\"file.txt\">file.txt</A>"), std::string::npos) << page;
    EXPECT_EQ(page.find("<HEAD><BASE href=\"ftp://zintu@127.0.0.1:" +
                        std::to_string(ServerPortFromEnv("FTPLOGIN")) + "/pub/\">"),
              0u)
        << page;
    EXPECT_TRUE(g_boxTexts.empty()) << (g_boxTexts.empty() ? "" : g_boxTexts.front());
}

// --- the frame: full screen, the menu bar, keys ---------------------------------------

TEST_F(WindowCommands, FullScreenCoversTheScreenWithTheClientAreaAndComesBack) {
    RECT before;
    GetWindowRect(frame_, &before);
    HMENU menu = GetMenu(frame_);
    // A document window may then grow taller by its caption (maximised, its
    // caption goes above the frame's client area).
    HWND view = NewWindow();
    ASSERT_NE(view, nullptr);
    auto trackHeight = [&] {
        MINMAXINFO info{};
        SendMessageA(GetParent(view), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        return info.ptMaxTrackSize.y;
    };
    const LONG normalHeight = trackHeight();
    Command(CMD_FULL_SCREEN);
    EXPECT_TRUE(IsFullScreen());
    EXPECT_EQ(trackHeight(), normalHeight + GetSystemMetrics(SM_CYCAPTION));
    RECT client;
    GetClientRect(frame_, &client);
    POINT origin{0, 0};
    ClientToScreen(frame_, &origin);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
    EXPECT_EQ(client.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(client.bottom, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_TRUE(GetMenuState(menu, CMD_FULL_SCREEN, MF_BYCOMMAND) & MF_CHECKED);
    Command(CMD_FULL_SCREEN);
    EXPECT_FALSE(IsFullScreen());
    EXPECT_EQ(trackHeight(), normalHeight);
    RECT after;
    GetWindowRect(frame_, &after);
    EXPECT_TRUE(EqualRect(&before, &after));
    EXPECT_FALSE(GetMenuState(menu, CMD_FULL_SCREEN, MF_BYCOMMAND) & MF_CHECKED);
}

// Real keys through the system's queue and the program's own message loop,
// which offers them to the keyboard hook before anything else sees them.
// The loop runs until the key has done what the test waits for, or, for a
// key that must do nothing, a short while.
std::function<bool()> g_keyDone;
DWORD g_keyDeadline = 0;
void CALLBACK CheckLoop(HWND, UINT, UINT_PTR, DWORD) {
    if ((g_keyDone && g_keyDone()) || static_cast<int32_t>(GetTickCount() - g_keyDeadline) >= 0) PostQuitMessage(0);
}

class ShortcutKeys : public WindowCommands {
protected:
    static void Keys(const std::vector<WORD>& held, WORD key, std::function<bool()> done = nullptr) {
        SendKeyPress(key, held);
        g_keyDeadline = GetTickCount() + (done ? 20000 : 400);
        g_keyDone = std::move(done);
        UINT_PTR timer = SetTimer(nullptr, 0, 50, CheckLoop);
        (void)RunMessageLoop();
        // The loop may have ended before its time (the frame closed).
        KillTimer(nullptr, timer);
        g_keyDone = nullptr;
    }
};

TEST_F(ShortcutKeys, FunctionKeysReachTheActiveWindowAndTheFrame) {
    HWND view = NewWindow();
    ASSERT_NE(view, nullptr);
    g_windowList->ShowBottomToolbar(view, true);
    SetForegroundWindow(frame_);
    PumpFor(std::chrono::milliseconds(200));
    HMENU menu = GetMenu(frame_);
    ASSERT_NE(menu, nullptr);
    // Ctrl+F11 hides and shows the menu bar.
    Keys({VK_CONTROL}, VK_F11, [&] { return GetMenu(frame_) == nullptr; });
    EXPECT_EQ(GetMenu(frame_), nullptr);
    CheckWindowScreenshot(frame_, "frame-without-menu");
    Keys({VK_CONTROL}, VK_F11, [&] { return GetMenu(frame_) == menu; });
    EXPECT_EQ(GetMenu(frame_), menu);
    // F8 puts the focus into the address field, F9 back on the window.
    HWND field = GetDlgItem(g_windowList->GetBottomToolbar(view), IDC_BAR_HISTORY);
    Keys({}, VK_F8, [&] { return GetFocus() == field || IsChild(field, GetFocus()); });
    EXPECT_TRUE(GetFocus() == field || IsChild(field, GetFocus()));
    Keys({}, VK_F9, [&] { return GetFocus() == g_windowList->FindWindowById(view)->Frame(); });
    EXPECT_EQ(GetFocus(), g_windowList->FindWindowById(view)->Frame());
    // Ctrl+F8 and Ctrl+F7: the bottom bar and the scroll bars.
    Keys({VK_CONTROL}, VK_F8, [&] { return g_windowList->GetBottomToolbar(view) == nullptr; });
    EXPECT_EQ(g_windowList->GetBottomToolbar(view), nullptr);
    Keys({VK_CONTROL}, VK_F8, [&] { return g_windowList->GetBottomToolbar(view) != nullptr; });
    EXPECT_NE(g_windowList->GetBottomToolbar(view), nullptr);
    const bool scrollBars = g_windowList->GetShowScrollBars(view);
    Keys({VK_CONTROL}, VK_F7, [&] { return g_windowList->GetShowScrollBars(view) != scrollBars; });
    EXPECT_NE(g_windowList->GetShowScrollBars(view), scrollBars);
    // F7 gives the keyboard to the hotlist window and Shift+F7 shows or hides
    // it as the menu's command does.
    struct HotlistKeys : HotlistHook {
        int focused = 0;
        bool OpenNickname(HWND, const std::string&, HWND*) override { return false; }
        void MarkVisited(const char*) override {}
        void FocusWindow() override { ++focused; }
    } hotlist;
    HotlistHook* before = GetHotlistHook();
    SetHotlistHook(&hotlist);
    static int toggled = 0;
    static const CommandBinding toggle[] = {{CMD_HOTLIST, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
                                                 ++toggled;
                                                 return 0;
                                             }}};
    RegisterCommands(toggle);
    Keys({}, VK_F7, [&] { return hotlist.focused >= 1; });
    Keys({VK_SHIFT}, VK_F7, [&] { return toggled >= 1; });
    SetHotlistHook(before);
    RegisterCommand(CMD_HOTLIST, nullptr);
    EXPECT_EQ(hotlist.focused, 1);
    EXPECT_EQ(toggled, 1);
    // Plain F2 is the accelerators' (not taken here); Shift+F2 asks for a
    // nickname.
    MSG plain{frame_, WM_KEYDOWN, VK_F2, 0, 0, {}};
    EXPECT_FALSE(HandleShortcutKey(plain));
    bool asked = false;
    {
        DialogDriver driver("AskNickname", [&](HWND) { asked = true; }, IDCANCEL);
        Keys({VK_SHIFT}, VK_F2);
        PumpUntil([&] { return asked; }, std::chrono::seconds(20));
    }
    EXPECT_TRUE(asked);
    // Ctrl+Shift+F9 closes the program.
    Keys({VK_CONTROL, VK_SHIFT}, VK_F9, [&] { return !IsWindow(frame_); });
    EXPECT_FALSE(IsWindow(frame_));
}

// Keys that reach the frame itself go to the active document window; with
// none open, Ctrl+Home opens the home page. (The frame passes the keyboard
// on to its MDI client whenever it gets it, so its keys are posted to it
// here as the system would deliver them.)
class FrameKeys : public ShortcutKeys {
protected:
    std::string MoreIni() const override { return "HOME URL=" + Url("/chain1.html") + "\r\n"; }
    // The key posted to the frame, with the modifier held on the keyboard,
    // through the program's loop until done.
    void FrameKey(WORD key, WORD held, std::function<bool()> done) {
        auto press = [](WORD k, bool down) {
            INPUT in{};
            in.type = INPUT_KEYBOARD;
            in.ki.wVk = k;
            in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
            SendInput(1, &in, sizeof in);
        };
        if (held) {
            press(held, true);
            PumpFor(std::chrono::milliseconds(100));
        }
        PostMessageA(frame_, WM_KEYDOWN, key, 1);
        g_keyDeadline = GetTickCount() + 20000;
        g_keyDone = std::move(done);
        UINT_PTR timer = SetTimer(nullptr, 0, 50, CheckLoop);
        (void)RunMessageLoop();
        KillTimer(nullptr, timer);
        g_keyDone = nullptr;
        if (held) press(held, false);
        PumpFor(std::chrono::milliseconds(100));
    }
};

TEST_F(FrameKeys, GoToTheActiveWindowOrWithoutOneCtrlHomeGoesHome) {
    std::string body;
    for (int i = 0; i < 200; ++i) body += "<p>Line " + std::to_string(i) + " of a tall page.</p>";
    const std::string page = dir_.File("tall.html");
    WriteWholeFile(page, "<html><head><title>Tall</title></head><body>" + body + "</body></html>");
    HWND view = NewWindow();
    ASSERT_NE(view, nullptr);
    SendMessageA(g_mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(GetParent(view)), 0);
    ASSERT_TRUE(OpenLocalFileAsUrl(view, page.c_str()) && WaitShown(view));
    Document* d = CurrentDocument(view);
    ASSERT_EQ(d->ScrollY(), 0);
    SetForegroundWindow(frame_);
    PumpFor(std::chrono::milliseconds(100));
    FrameKey(VK_NEXT, 0, [&] { return d->ScrollY() > 0; });
    EXPECT_GT(d->ScrollY(), 0) << "Page Down reached the window";
    SendMessageA(g_mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(GetParent(view)), 0);
    ASSERT_TRUE(PumpUntil([&] { return g_windowList->Count() == 0; }));
    FrameKey(VK_HOME, VK_CONTROL, [&] { return g_windowList->Count() == 1; });
    ASSERT_EQ(g_windowList->Count(), 1);
    EXPECT_TRUE(WaitFor(g_windowList->GetActiveWindow(), Url("/chain1.html")));
    EXPECT_TRUE(g_boxTexts.empty()) << (g_boxTexts.empty() ? "" : g_boxTexts.front());
}

// Started with /NoChangeMenu: neither Ctrl+F11 nor the View menu's command
// takes the menu bar away.
class LockedMenu : public ShortcutKeys {
protected:
    void SetUp() override {
        KioskNoChangeMenu = 1;
        ShortcutKeys::SetUp();
    }
    void TearDown() override {
        ShortcutKeys::TearDown();
        KioskNoChangeMenu = 0;
    }
};

TEST_F(LockedMenu, TheMenuBarStaysWhateverTheUserAsks) {
    SetForegroundWindow(frame_);
    PumpFor(std::chrono::milliseconds(100));
    HMENU menu = GetMenu(frame_);
    ASSERT_NE(menu, nullptr);
    Keys({VK_CONTROL}, VK_F11);
    EXPECT_EQ(GetMenu(frame_), menu) << "Ctrl+F11";
    Command(CMD_TOGGLE_MENU);
    EXPECT_EQ(GetMenu(frame_), menu) << "the menu command";
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    InstallScreenshotOnFailure();
    return RUN_ALL_TESTS();
}
