// The window set on the real frame under Wine and Xvfb, with pages from
// nginx on 127.0.0.1: the windows of one run, with their histories, come
// back in the next; files that are no window set, or are cut, open nothing
// and say so.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/GlobalObjects.h"
#include "core/Session.h"
#include "documents/DocumentList.h"
#include "resources/CoreIds.h"
#include "tests/app/TestFrame.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WindowTools.h"
#include "windows/HistoryList.h"
#include "windows/OpenUrl.h"
#include "windows/WindowCommands.h"
#include "windows/WindowList.h"
#include "windows/WindowSetFile.h"
#include "windows/WindowSets.h"

using namespace testing_support;

namespace {

// The text searched for among the recorded message boxes; a match anywhere inside a box counts.
const char kCorrupt[] = "The window settings file is corrupt or not a Zintu windows settings file.";

class WindowSets : public FrameTest {
protected:
    // The keeper is installed before the frame starts and removed only after it ends, so both the
    // frame's start and its close run with it in place.
    void SetUp() override {
        InstallWindowSetKeeper();
        ASSERT_NO_FATAL_FAILURE(FrameTest::SetUp());
    }
    void TearDown() override {
        FrameTest::TearDown();
        RemoveWindowSetKeeper();
    }

    // Returns null when the view is null, the address cannot be opened or the page never arrives,
    // so calls can nest: Open(Open(NewWindow(), a), b) gives null if either step fails.
    HWND Open(HWND view, const std::string& path) {
        const std::string url = Url(path);
        if (!view || !OpenTypedUrl(view, url.c_str(), nullptr, true, 0) || !WaitFor(view, url))
            return nullptr;
        return view;
    }
    static int HistoryCount(HWND view) { return g_windowList->GetDocumentList(view)->GetCount(); }
    // The index counts from 1, as the expected positions below show: a window back on the first of
    // two pages is at 1.
    static int HistoryIndex(HWND view) { return g_windowList->GetDocumentList(view)->GetCurrentIndex(); }
    // Walks the window list from its first window onward; the restore test expects this order to
    // match the order in which the windows were saved.
    static std::vector<HWND> Windows() {
        std::vector<HWND> views;
        for (HWND v = g_windowList->NextWindowId(true); v; v = g_windowList->NextWindowId(false))
            views.push_back(v);
        return views;
    }
    bool SawCorruptBox() const {
        for (const std::string& text : g_boxTexts)
            if (text.find(kCorrupt) != std::string::npos) return true;
        return false;
    }
    // The file the frame writes its window set to when it closes, read back by the first test.
    std::string Storage() const { return UserFolder() + "\\zintu.win"; }

    // Holds the frame of the second run, started after the first frame has ended.
    FrameWindow second_;
};

TEST_F(WindowSets, WindowsAndHistoriesComeBackAfterARestart) {
    // Window a gets page.html, then other.html, then goes back, so its history holds two entries
    // with the first one current.
    HWND a = Open(Open(NewWindow(), "/page.html"), "/other.html");
    ASSERT_NE(a, nullptr);
    (void)g_windowList->Navigate(a, false);
    ASSERT_TRUE(WaitFor(a, Url("/page.html")));
    HWND b = Open(NewWindow(), "/text.html");
    ASSERT_NE(b, nullptr);
    // c is opened last and is the active window when the frame closes.
    HWND c = Open(Open(NewWindow(), "/chain1.html"), "/chain2.html");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(g_windowList->GetActiveWindow(), c);

    // Closing the frame saves the set (SAVE WINDOWS is on by default).
    EndTestFrame(frame_);
    frame_ = nullptr;
    const std::string file = ReadWholeFile(Storage());
    ASSERT_GE(file.size(), 4u);
    // 0x03F6 is 1014, and 0x0003 counts the three windows a, b and c.
    EXPECT_EQ(file.substr(0, 4), std::string("\x03\xF6\x00\x03", 4)) << "version 1014, three windows";

    frame_ = StartTestFrame(second_, ini_, BaseIni(), RecordBoxText);
    ASSERT_NE(frame_, nullptr);
    // Pages arrive while messages are pumped, so the check waits, up to 20 seconds, until each
    // window shows its page and is idle.
    RestoreSavedSession(frame_, false);
    std::vector<HWND> views;
    struct Want {
        const char* shown;
        int count, index;
    } want[] = {{"/page.html", 2, 1}, {"/text.html", 1, 1}, {"/chain2.html", 2, 2}};
    ASSERT_TRUE(PumpUntil(
        [&] {
            views = Windows();
            if (views.size() != 3) return false;
            for (size_t i = 0; i < 3; ++i)
                if (Shown(views[i]) != Url(want[i].shown) || !Idle(views[i])) return false;
            return true;
        },
        std::chrono::seconds(20)))
        << "windows: " << Windows().size();
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(HistoryCount(views[i]), want[i].count) << want[i].shown;
        EXPECT_EQ(HistoryIndex(views[i]), want[i].index) << want[i].shown;
    }
    // The window that was active at closing is active again.
    EXPECT_EQ(g_windowList->GetActiveWindow(), views[2]);
    // No box at all: a whole file of the current version raises no corrupt message.
    EXPECT_TRUE(g_boxTexts.empty());
    // The first window goes forward to the page it had left.
    (void)g_windowList->Navigate(views[0], true);
    EXPECT_TRUE(WaitFor(views[0], Url("/other.html")));
}

// File > Open of a ".win" file minimises the windows shown and opens the
// set's windows with their pages.
TEST_F(WindowSets, FileOpenOfAWindowSetOpensItsWindows) {
    HWND shown = Open(NewWindow(), "/text.html");
    ASSERT_NE(shown, nullptr);
    // Numbers 5 and 6 let the new windows be found by number once they are restored.
    std::vector<WindowSetRecord> set(2);
    for (size_t i = 0; i < set.size(); ++i) {
        set[i].number = static_cast<uint32_t>(i + 5);
        set[i].width = 400;
        set[i].height = 300;
        set[i].historyPosition = 1;
        set[i].history.resize(1);
        set[i].history[0].url = Url(i == 0 ? "/page.html" : "/other.html");
        set[i].history[0].kind = 6;
    }
    // The file name has an upper-case extension, and the test expects it still to be opened as a
    // window set.
    const std::string path = dir_.File("two.WIN");
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(WriteWindowSet(f, set));
    fclose(f);
    // Drives the Open dialog when it appears: each of the two control ids that exists in it gets
    // the path, then OK is pressed.
    DialogDriver driver(
        "Open",
        [&](HWND d) {
            for (int id : {0x47c, 0x480})
                if (HWND field = GetDlgItem(d, id)) SetWindowTextA(field, path.c_str());
        },
        IDOK);
    // Sends File > Open to the frame; the driver above answers the modal dialog while it is open.
    SendMessageA(frame_, WM_COMMAND, CMD_OPEN_FILE, 0);
    ASSERT_TRUE(PumpUntil(
        [&] {
            HWND a = g_windowList->IdForNumber(5), b = g_windowList->IdForNumber(6);
            return a && b && Shown(a) == Url("/page.html") && Shown(b) == Url("/other.html") && Idle(a) &&
                   Idle(b);
        },
        std::chrono::seconds(20)))
        << "found " << driver.Found() << ", windows " << g_windowList->Count() << ", boxes "
        << g_boxTexts.size() << (g_boxTexts.empty() ? "" : g_boxTexts[0])
        << ", 5: " << Shown(g_windowList->IdForNumber(5));
    EXPECT_TRUE(driver.Found());
    // The window shown before, plus the set's two.
    EXPECT_EQ(g_windowList->Count(), 3);
    // The frame of the window shown before is minimised, not closed.
    EXPECT_TRUE(IsIconic(GetParent(shown)));
    EXPECT_TRUE(g_boxTexts.empty());
}

TEST_F(WindowSets, TwentyFiveWindowsRestoreTwenty) {
    std::vector<WindowSetRecord> many(25);
    for (size_t i = 0; i < many.size(); ++i) {
        many[i].number = static_cast<uint32_t>(i + 1);
        many[i].width = 300;
        many[i].height = 200;
    }
    const std::string path = dir_.File("many.win");
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(WriteWindowSet(f, many));
    fclose(f);
    RestoreWindowSetFile(path.c_str(), false);
    // Only the first twenty of the 25 records open, numbers 1 to 20, as the two lookups below
    // check.
    EXPECT_EQ(g_windowList->Count(), 20);
    EXPECT_NE(g_windowList->FindByNumber(20), nullptr);
    EXPECT_EQ(g_windowList->FindByNumber(21), nullptr);
}

TEST_F(WindowSets, AFileThatIsNoWholeSetOpensNothingAndSaysSo) {
    // A one-window set whose single entry is a page; its bytes are the base of the damaged copies
    // below.
    std::vector<WindowSetRecord> one(1);
    one[0].history.resize(1);
    one[0].history[0].url = Url("/page.html");
    const std::string whole = dir_.File("whole.win");
    FILE* f = fopen(whole.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(WriteWindowSet(f, one));
    fclose(f);
    const std::string bytes = ReadWholeFile(whole);
    // Three unusable files: the whole set with version bytes 03 F7 (1015) in place of 1014, the
    // set less its last three bytes, and a page that is no window set.
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"another version", std::string("\x03\xF7\x00\x01", 4) + bytes.substr(4)},
        {"cut in its history", bytes.substr(0, bytes.size() - 3)},
        {"not a set at all", "<html>a page</html>"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so each corrupt box is credited to its own file.
        g_boxTexts.clear();
        const std::string path = dir_.File("bad.win");
        WriteWholeFile(path, c.content);
        RestoreWindowSetFile(path.c_str(), false);
        // Gives the message box time to be shown and recorded.
        PumpFor(std::chrono::milliseconds(100));
        // Nothing is opened, not even the records before the fault.
        EXPECT_EQ(g_windowList->Count(), 0) << c.name;
        EXPECT_TRUE(SawCorruptBox()) << c.name;
    }
}

// A form's answer restored from a set is not posted by being shown; a
// reload asks first and posts the kept data again only on OK.
TEST_F(WindowSets, ARestoredFormAnswerIsPostedAgainOnlyWhenTheUserAgreesToReload) {
    std::vector<WindowSetRecord> one(1);
    one[0].width = 400;
    one[0].height = 300;
    one[0].historyPosition = 1;
    one[0].history.resize(1);
    one[0].history[0].url = Url("/posted.html");
    one[0].history[0].posted = true;
    one[0].history[0].postData = "q=kept+data";
    one[0].history[0].kind = 6;
    const std::string path = dir_.File("posted.win");
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(WriteWindowSet(f, one));
    fclose(f);
    // Counts occurrences of the kept data in the server's post log, so each post adds one.
    auto posts = [] {
        const std::string log = ServerFileFromEnv("NGINX", "posted.log");
        int n = 0;
        for (size_t at = log.find("q=kept+data"); at != std::string::npos;
             at = log.find("q=kept+data", at + 1))
            ++n;
        return n;
    };
    RestoreWindowSetFile(path.c_str(), false);
    ASSERT_EQ(g_windowList->Count(), 1);
    HWND view = g_windowList->NextWindowId(true);
    // Time for the restored page to be shown; a post made by showing it would be logged by then.
    PumpFor(std::chrono::milliseconds(1500));
    EXPECT_EQ(posts(), 0) << "shown, not posted";
    {
        // Cancels the next dialog with the given title, so ReloadWindow returns 0 and nothing is
        // sent.
        DialogPresser no("Zintu", IDCANCEL);
        g_windowList->RequestReload(view);
        EXPECT_EQ(ReloadWindow(view), 0);
        EXPECT_EQ(no.Presses(), 1);
        EXPECT_NE(no.SeenText().find("Send the form's data to the server again?"), std::string::npos)
            << no.SeenText();
    }
    PumpFor(std::chrono::milliseconds(1000));
    EXPECT_EQ(posts(), 0) << "declined";
    {
        // This time OK is pressed: ReloadWindow returns 1 and the kept data goes out.
        DialogPresser yes("Zintu", IDOK);
        g_windowList->RequestReload(view);
        EXPECT_EQ(ReloadWindow(view), 1);
        EXPECT_EQ(yes.Presses(), 1);
    }
    EXPECT_TRUE(PumpUntil([&] { return posts() == 1; }, std::chrono::seconds(10)));
    EXPECT_TRUE(WaitFor(view, Url("/posted.html")));
    // A further wait, so that a second post of the same data would be counted.
    PumpFor(std::chrono::milliseconds(500));
    EXPECT_EQ(posts(), 1) << "posted once";
}

// Saving with the settings of the user interface keeps the bars as this
// run has them; a plain save leaves the settings alone.
TEST_F(WindowSets, SavingWithTheInterfaceSettingsKeepsTheBarsOfThisRun) {
    // -1 marks a key absent from the ini file.
    auto ini = [&](const char* key) {
        return static_cast<int>(GetPrivateProfileIntA("USER PREFS", key, -1, ini_.c_str()));
    };
    // Set for this run only, so only a save that writes the interface settings puts them in the
    // ini file.
    g_preferences->SetForThisRun(PrefInt::StatusLine, 2);
    g_preferences->SetForThisRun(PrefInt::ToolbarType, 1);
    ASSERT_EQ(SaveWindowSetFile(dir_.File("plain.win").c_str(), false), 1);
    EXPECT_EQ(ini("STATUS LINE"), -1);
    EXPECT_EQ(ini("TOOLBAR TYPE"), -1);
    ASSERT_EQ(SaveWindowSetFile(dir_.File("ui.win").c_str(), true), 1);
    EXPECT_EQ(ini("STATUS LINE"), 2);
    EXPECT_EQ(ini("TOOLBAR TYPE"), 1);
    // The menu key follows whether the frame has a menu now, and the button type follows the
    // current preference.
    EXPECT_EQ(ini("SHOW MENU"), GetMenu(frame_) ? 1 : 0);
    EXPECT_EQ(ini("BUTTON TYPE"), g_preferences->Get(PrefInt::ButtonType));
}

// The global history keeps the last visit of each page, at most the
// setting's number of them, and comes back with the next run.
class GlobalHistory : public WindowSets {
protected:
    // Limits the global history to three pages, so the fourth distinct page pushes one out.
    std::string MoreIni() const override { return "MAX GLOBAL HISTORY LINES=3\r\n"; }
    static std::vector<std::string> NewestFirst() {
        std::vector<std::string> urls;
        for (const GlobalHistoryEntry& e : g_historyList->NewestFirst()) urls.push_back(e.url);
        return urls;
    }
    // Where the text stands on the shown page (top), or -1.
    static long TextTop(HWND view, const char* text) {
        Document* d = CurrentDocument(view);
        RECT at{};
        if (!d || !d->FindText(text, static_cast<int32_t>(strlen(text)), true, true, false, false, &at))
            return -1;
        // The top edge of the found text, used below to compare positions on the page.
        return at.top;
    }
};

TEST_F(GlobalHistory, KeepsTheLastVisitsInOrderAcrossARestart) {
    ASSERT_NE(g_historyList, nullptr);
    HWND view = NewWindow();
    // Revisiting page.html moves it to the front instead of adding a second entry.
    for (const char* path : {"/page.html", "/other.html", "/page.html"})
        ASSERT_NE(Open(view, path), nullptr) << path;
    EXPECT_EQ(NewestFirst(), (std::vector<std::string>{Url("/page.html"), Url("/other.html")}));
    for (const char* path : {"/text.html", "/chain1.html"}) ASSERT_NE(Open(view, path), nullptr) << path;
    // At the limit the oldest visit goes.
    const std::vector<std::string> kept{Url("/chain1.html"), Url("/text.html"), Url("/page.html")};
    EXPECT_EQ(NewestFirst(), kept);

    EndTestFrame(frame_);
    frame_ = StartTestFrame(second_, ini_, BaseIni(), RecordBoxText);
    ASSERT_NE(frame_, nullptr);
    RestoreSavedSession(frame_, false);
    // Only the one window comes back; waiting until it is idle lets its visit be recorded before
    // the list is checked.
    ASSERT_TRUE(
        PumpUntil([] { return g_windowList->Count() == 1 && Idle(Windows()[0]); }, std::chrono::seconds(20)));
    // The restored window's page is visited again: it stays the newest.
    EXPECT_EQ(NewestFirst(), kept);

    HWND page = NewWindow();
    ASSERT_TRUE(OpenTypedUrl(page, "zintu:history", nullptr, true, 0));
    ASSERT_TRUE(WaitShown(page));
    // The test expects "Chain one" above "Words" (newest first) and no "Other", whose page was
    // pushed out.
    const long chain = TextTop(page, "Chain one"), words = TextTop(page, "Words");
    EXPECT_GE(chain, 0);
    EXPECT_GT(words, chain) << "newest first";
    EXPECT_EQ(TextTop(page, "Other"), -1);
}

}  // namespace
