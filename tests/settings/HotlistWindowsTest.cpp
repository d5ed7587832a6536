// The hotlist in real document windows under Wine and Xvfb, with pages from
// an nginx on 127.0.0.1 that logs every request: Ctrl+T and the menus'
// hotlist commands open "Item Properties" on a new entry, OK keeps it (in
// the file at once), Cancel keeps nothing; a link's entry is named by the
// link's text; a nickname typed in the address field opens its entry, and
// a loaded page marks its entries visited.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "app/FrameWindow.h"
#include "app/MessageLoop.h"
#include "core/AppGlobals.h"
#include "core/MessageBoxes.h"
#include "documents/Document.h"
#include "documents/DocumentList.h"
#include "documents/FrameTree.h"
#include "documents/HtmlDocument.h"
#include "resources/BrowsingIds.h"
#include "resources/CoreIds.h"
#include "resources/HotlistIds.h"
#include "core/TreeControl.h"
#include "settings/Hotlist.h"
#include "settings/HotlistFiles.h"
#include "settings/HotlistMenu.h"
#include "settings/HotlistWindow.h"
#include "tests/app/TestFrame.h"
#include "tests/support/LocalServer.h"
#include "tests/support/MenuWatcher.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WindowTools.h"
#include "windows/BrowsingCommands.h"
#include "windows/OpenUrl.h"
#include "windows/WindowList.h"

using namespace testing_support;

namespace {

// What "Item Properties" showed when it opened.
struct EditorSeen {
    bool found = false;
    std::string name, url, parent;
};

std::string FieldText(HWND dialog, int id) {
    char text[4096] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// RunLoopUntil's condition and time limit, for its timer.
const std::function<bool()>* g_until = nullptr;
std::chrono::steady_clock::time_point g_untilEnd;

void CALLBACK CheckUntil(HWND, UINT, UINT_PTR timer, DWORD) {
    if (!g_until || (*g_until)() || std::chrono::steady_clock::now() >= g_untilEnd) {
        KillTimer(nullptr, timer);
        PostQuitMessage(0);
    }
}

// Runs the program's message loop until the condition holds (looked at
// every 50 ms) or the time is up; the time ends a dialog still open, so
// that a run never waits for ever.
void RunLoopUntil(const std::function<bool()>& done, int millis) {
    if (done()) return;
    g_until = &done;
    g_untilEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, CheckUntil);
    (void)RunMessageLoop();
    KillTimer(nullptr, timer);
    g_until = nullptr;
}

std::vector<std::string> Entries(const HotlistFolder& folder) {
    std::vector<std::string> out;
    for (const HotlistItem* item = folder.FirstItem(); item; item = item->NextItem()) {
        out.push_back(item->Name() + " <" + (item->IsUrl() ? static_cast<const HotlistUrl*>(item)->Url() : "") +
                      "> " + item->ShortName());
    }
    return out;
}

class HotlistWindows : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        ASSERT_NE(frame_, nullptr);
        RegisterBrowsingCommands();
        // The frame's keys, as the program's start-up loads them.
        g_accelerators = LoadAcceleratorsA(g_instance, MAKEINTRESOURCEA(ACCEL_FRAME));
        ASSERT_NE(GetHotlist(), nullptr);
    }
    void TearDown() override {
        FrameTest::TearDown();
        if (g_accelerators) DestroyAcceleratorTable(g_accelerators);
        g_accelerators = nullptr;
    }
    std::string MoreIni() const override { return "HOT LIST FILE VER2=" + hotlistFile_ + "\r\n"; }

    // Runs the action while "Item Properties" is worked from another
    // thread: its fields are read, the nickname typed, then the button
    // pressed.
    EditorSeen Edit(const std::function<void()>& action, int button, const std::string& nickname = "",
                    const std::string& shot = "") {
        EditorSeen seen;
        {
            DialogDriver driver("Item Properties", [&](HWND dialog) {
                seen.name = FieldText(dialog, IDC_HL_NAME);
                seen.url = FieldText(dialog, IDC_HL_URL);
                seen.parent = FieldText(dialog, IDC_HL_PARENT);
                if (!shot.empty()) CheckWindowScreenshot(dialog, shot);
                SetDlgItemTextA(dialog, IDC_HL_NICKNAME, nickname.c_str());
            }, button);
            action();
            // The program's own loop, so that a key still waiting reaches
            // the frame's accelerators, until the editor came and went. A
            // fixed time ended the loop, and the editor with it, while a
            // loaded machine had not yet opened it or the driver was still
            // at work in it.
            RunLoopUntil([&] { return driver.Found() && !FindWindowByClass("#32770", "Item Properties"); }, 60000);
            seen.found = driver.Found();
        }
        return seen;
    }
    std::string hotlistFile_ = dir_.File("hot.adr");
};

// Up from the last item of the page menu (Background, Frame, Display, then
// Add document to Hot List), and of the link menu.
const std::vector<WORD> kPageMenuAddDocument = {VK_UP, VK_UP, VK_UP, VK_UP, VK_RETURN};
const std::vector<WORD> kLinkMenuAddLink = {VK_UP, VK_UP, VK_UP, VK_UP, VK_RETURN};
// The Frame submenu's third item, Add to Hot List.
const std::vector<WORD> kFrameMenuAddFrame = {VK_UP, VK_UP, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN};

TEST_F(HotlistWindows, CtrlTAndThePageMenuAddTheShownPageOnOkOnly) {
    HWND view = Showing("/one.html");
    ASSERT_NE(view, nullptr);
    HotlistFolder& root = GetHotlist()->Root();

    // Ctrl+T from the keyboard: the page's title and address; OK keeps it
    // with the nickname typed, in the file at once.
    EditorSeen seen = Edit([] { SendKeyPress('T', {VK_CONTROL}); }, IDOK, "uno", "item-properties");
    EXPECT_TRUE(seen.found);
    EXPECT_EQ(seen.name, "One");
    EXPECT_EQ(seen.url, Url("/one.html"));
    EXPECT_EQ(seen.parent, "ROOT");
    EXPECT_EQ(Entries(root), std::vector<std::string>{"One <" + Url("/one.html") + "> uno"});
    const std::string file = ReadWholeFile(hotlistFile_);
    EXPECT_EQ(file.rfind("Zintu Hotlist version 2.0\r\n\r\n#URL\r\n\tNAME=One\r\n\tURL=" + Url("/one.html") + "\r\n", 0),
              0u) << file;
    EXPECT_NE(file.find("\tSHORT NAME=uno\r\n"), std::string::npos) << file;

    // The page menu's Add document to Hot List: Cancel keeps nothing, and
    // the file is not written.
    RECT client;
    GetClientRect(view, &client);
    const POINT blank = {client.right / 2, client.bottom - 20};
    seen = Edit([&] { Menu(view, blank, kPageMenuAddDocument, "page-menu"); }, IDCANCEL, "annulled");
    EXPECT_TRUE(seen.found);
    EXPECT_EQ(seen.name, "One");
    EXPECT_EQ(Entries(root).size(), 1u);
    EXPECT_EQ(ReadWholeFile(hotlistFile_), file);

    // A nickname with a dot is refused; the editor stays until one without.
    {
        DialogDriver driver("Item Properties", [&](HWND dialog) {
            SetDlgItemTextA(dialog, IDC_HL_NICKNAME, "with.dot");
            SendMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
            if (IsWindow(dialog)) SetDlgItemTextA(dialog, IDC_HL_NICKNAME, "fixed");
        }, IDOK);
        Menu(view, blank, kPageMenuAddDocument);
        PumpUntil([&] { return driver.Found(); }, std::chrono::seconds(30));
        PumpFor(std::chrono::milliseconds(300));
        EXPECT_TRUE(driver.Found());
    }
    ASSERT_FALSE(g_boxTexts.empty());
    EXPECT_NE(g_boxTexts.back().find("A nickname cannot contain"), std::string::npos);
    ASSERT_EQ(Entries(root).size(), 2u);
    EXPECT_EQ(root.LastChild() ? static_cast<HotlistItem*>(root.LastChild())->ShortName() : "", "fixed");

    // A new hotlist of the file (the next run) has both entries and finds
    // them by nickname.
    Hotlist again(hotlistFile_.c_str());
    EXPECT_EQ(Entries(again.Root()), Entries(root));
    HotlistItem* found = again.FindUrl("UNO");
    ASSERT_NE(found, nullptr);
    ASSERT_TRUE(found->IsUrl());
    EXPECT_EQ(static_cast<HotlistUrl*>(found)->Url(), Url("/one.html"));
}

TEST_F(HotlistWindows, LinkAndFrameEntriesAndTypedNicknames) {
    HWND view = Showing("/set.html");
    ASSERT_NE(view, nullptr);
    auto* set = static_cast<HtmlDocument*>(CurrentDocument(view));
    ASSERT_TRUE(set->HasFrames());
    FrameNode* menu = FindFrameByName(*set->FrameRoot(), "menu");
    FrameNode* main = FindFrameByName(*set->FrameRoot(), "main");
    ASSERT_TRUE(PumpUntil([&] {
        return menu->CurrentDocument() && menu->CurrentDocument()->IsFormatted() && main->CurrentDocument() &&
               main->CurrentDocument()->IsFormatted() && Idle(view);
    }, std::chrono::seconds(15)));
    HWND menuPane = menu->FrameWindow(), mainPane = main->FrameWindow();
    HotlistFolder& root = GetHotlist()->Root();

    // The link menu: the link's text names the link's address.
    const POINT link = LinkPoint(menuPane, menu->CurrentDocument());
    ASSERT_GE(link.x, 0);
    const int twos = Requests("/two.html");
    EditorSeen seen = Edit([&] { Menu(menuPane, link, kLinkMenuAddLink, "link-menu"); }, IDOK, "deux");
    EXPECT_TRUE(seen.found);
    EXPECT_EQ(seen.name, "Page two");
    EXPECT_EQ(seen.url, Url("/two.html"));
    EXPECT_EQ(Requests("/two.html"), twos) << "adding a link loads nothing";

    // The Frame submenu: the document of the frame under the menu.
    RECT client;
    GetClientRect(mainPane, &client);
    seen = Edit([&] { Menu(mainPane, {client.right / 2, client.bottom - 20}, kFrameMenuAddFrame); }, IDOK);
    EXPECT_TRUE(seen.found);
    EXPECT_EQ(seen.name, "One");
    EXPECT_EQ(seen.url, Url("/one.html"));
    // Sorted by title, as the root is.
    EXPECT_EQ(Entries(root), (std::vector<std::string>{"One <" + Url("/one.html") + "> ",
                                                      "Page two <" + Url("/two.html") + "> deux"}));
    HotlistItem* two = GetHotlist()->FindUrl("deux");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->visited, 0u);

    // The nickname typed in the address field opens the entry's page, which
    // marks the entry visited; the file is left alone until the next edit,
    // which keeps the visit too.
    const std::string edited = ReadWholeFile(hotlistFile_);
    g_windowList->ShowBottomToolbar(view, true);
    PumpFor(std::chrono::milliseconds(200));
    HWND combo = GetDlgItem(g_windowList->GetBottomToolbar(view), IDC_BAR_HISTORY);
    HWND edit = GetWindow(combo, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    RECT r;
    GetClientRect(edit, &r);
    SendMouseTo(edit, {r.right / 2, r.bottom / 2});
    SendMouseButton(MOUSEEVENTF_LEFTDOWN);
    SendMouseButton(MOUSEEVENTF_LEFTUP);
    SetWindowTextA(edit, "  deux ");
    SendKeyPress(VK_RETURN);
    RunLoopFor(300);
    EXPECT_TRUE(WaitFor(view, Url("/two.html"))) << Shown(view);
    EXPECT_EQ(Requests("/two.html"), twos + 1);
    EXPECT_NE(two->visited, 0u);
    EXPECT_EQ(ReadWholeFile(hotlistFile_), edited) << "a visit rewrote the hotlist file";
    seen = Edit(
        [&] {
            // The loop's end closes the editor should the driver miss it.
            const UINT_PTR timer = SetTimer(nullptr, 0, 15000, EndMessageLoop);
            (void)GetHotlist()->AddWindowDocument(view);
            KillTimer(nullptr, timer);
        },
        IDOK);
    EXPECT_TRUE(seen.found);
    const std::string file = ReadWholeFile(hotlistFile_);
    EXPECT_NE(file.find("\tSHORT NAME=deux"), std::string::npos) << file;
    EXPECT_EQ(file.find("\tVISITED=0 (?)\r\n\tORDER=-1\r\n\tSHORT NAME=deux"), std::string::npos) << file;
    // A word that is no nickname is an address as before.
    EXPECT_EQ(GetHotlist()->FindUrl("one"), nullptr);
}

// Shift+F2 asks for a nickname: one that no entry has is told and the
// prompt stays for another; the nickname of an entry opens that entry in
// the active window as soon as it is typed.
TEST_F(HotlistWindows, ShiftF2OpensTheEntryOfATypedNickname) {
    HWND view = Showing("/one.html");
    ASSERT_NE(view, nullptr);
    auto* entry = new HotlistUrl("Page two", Url("/two.html"));
    entry->SetShortName("deux");
    GetHotlist()->Root().AppendItem(*entry);

    bool stayed = false;
    {
        DialogDriver driver(
            "AskNickname",
            [&](HWND dialog) {
                SetDlgItemTextA(dialog, IDC_NICKNAME, "nope");
                PressDialogButton(dialog, IDOK);
                Sleep(700);
                stayed = IsWindowVisible(dialog) != 0;
            },
            IDCANCEL);
        SendKeyPress(VK_F2, {VK_SHIFT});
        RunLoopFor(6000);
        EXPECT_TRUE(driver.Found());
    }
    EXPECT_TRUE(stayed) << "the prompt ended on a nickname that opened nothing";
    ASSERT_EQ(g_boxTexts.size(), 1u);
    EXPECT_NE(g_boxTexts[0].find("nope"), std::string::npos) << g_boxTexts[0];
    EXPECT_NE(g_boxTexts[0].find("No hot list entry has this nickname."), std::string::npos) << g_boxTexts[0];
    EXPECT_EQ(Shown(view), Url("/one.html"));

    const int twos = Requests("/two.html");
    {
        DialogDriver driver("AskNickname",
                            [&](HWND dialog) { SetDlgItemTextA(dialog, IDC_NICKNAME, "deux"); });
        SendKeyPress(VK_F2, {VK_SHIFT});
        RunLoopFor(4000);
        EXPECT_TRUE(driver.Found());
    }
    EXPECT_TRUE(WaitFor(view, Url("/two.html"))) << Shown(view);
    EXPECT_EQ(Requests("/two.html"), twos + 1);
    EXPECT_EQ(g_windowList->Count(), 1) << "in the active window";
}

// A hotlist file that cannot be read is told at start-up; the hotlist then
// keeps what is added for the run and never overwrites the file, which the
// user may still mend.
class DamagedHotlist : public HotlistWindows {
protected:
    void SetUp() override {
        WriteWholeFile(hotlistFile_, kDamaged);
        HotlistWindows::SetUp();
    }
    const std::string kDamaged = "Zintu Hotlist version 2.0\r\n\r\n#URL\r\n\tNAME=Kept\r\n\r\n#QUESTION\r\n-\r\n";
};

TEST_F(DamagedHotlist, IsToldAtStartAndNeverOverwritten) {
    ASSERT_EQ(g_boxTexts.size(), 1u);
    EXPECT_EQ(g_boxTexts[0].rfind("Could not open hotlist file:\n\n\"" + hotlistFile_ + "\"", 0), 0u) << g_boxTexts[0];
    EXPECT_EQ(GetHotlist()->Path(), "");
    EXPECT_EQ(GetHotlist()->Root().FirstChild(), nullptr) << "nothing of a damaged file is taken";
    HWND view = Showing("/one.html");
    ASSERT_NE(view, nullptr);
    EditorSeen seen = Edit([&] { SendMessageA(frame_, WM_COMMAND, CMD_ADD_ACTIVE_TO_HOTLIST, 0); }, IDOK);
    EXPECT_TRUE(seen.found);
    EXPECT_EQ(Entries(GetHotlist()->Root()), std::vector<std::string>{"One <" + Url("/one.html") + "> "});
    EXPECT_EQ(ReadWholeFile(hotlistFile_), kDamaged);
    EXPECT_EQ(g_boxTexts.size(), 1u) << "a hotlist without a file is no failure to write";
}

// The real message box: Retry reads the file again (and asks again while
// it stays unreadable), Cancel keeps an empty hotlist that never writes
// over the file.
TEST_F(DamagedHotlist, RetryAsksAgainAndCancelLeavesTheFileAlone) {
    SetTimedMessageBox(nullptr);
    std::vector<std::string> seen;
    std::vector<bool> buttons;
    std::atomic<bool> stop{false};
    std::thread answer([&] {
        for (int answered = 0; answered < 2 && !stop;) {
            HWND box = FindWindowByClass("#32770", "Hotlist Read Error");
            if (box && IsWindowVisible(box)) {
                Sleep(300);
                if (answered == 0) CheckWindowScreenshot(box, "hotlist-read-error");
                seen.push_back(StaticTexts(box));
                buttons.push_back(GetDlgItem(box, IDRETRY) && GetDlgItem(box, IDCANCEL) && !GetDlgItem(box, IDOK));
                PostMessageA(box, WM_COMMAND, answered == 0 ? IDRETRY : IDCANCEL, 0);
                ++answered;
                for (int i = 0; i < 500 && IsWindow(box); ++i) Sleep(20);
            }
            Sleep(20);
        }
    });
    {
        Hotlist again(hotlistFile_.c_str());
        stop = true;
        EXPECT_EQ(again.Path(), "");
        again.Root().AppendItem(*new HotlistUrl("Added", Url("/one.html")));
        EXPECT_FALSE(again.Save());
    }
    stop = true;
    answer.join();
    ASSERT_EQ(seen.size(), 2u) << "Retry asks again while the file stays unreadable";
    EXPECT_NE(seen[0].find("Could not open hotlist file:"), std::string::npos) << seen[0];
    EXPECT_NE(seen[0].find(hotlistFile_), std::string::npos) << seen[0];
    EXPECT_EQ(buttons, (std::vector<bool>{true, true})) << "Retry and Cancel only";
    EXPECT_EQ(ReadWholeFile(hotlistFile_), kDamaged);
}

// The hotlist window on a fixture file: Ctrl+F2 shows the folders, a
// click on a folder lists its entries, a double click opens an entry's
// page, Delete removes an entry (from the file at once), and a click on
// the Title header sorts the whole hotlist the other way.
class HotlistWindowOfFile : public HotlistWindows {
protected:
    void SetUp() override {
        WriteWholeFile(hotlistFile_,
                       "Zintu Hotlist version 2.0\r\n\r\n"
                       "#FOLDER\r\n\tNAME=Pages\r\n\tCREATED=1700000000 (x)\r\n\tVISITED=0 (?)\r\n\tORDER=0\r\n"
                       "\tEXPANDED=YES\r\n\r\n"
                       "#URL\r\n\tNAME=One\r\n\tURL=" + Url("/one.html") + "\r\n\tCREATED=1700000000 (x)\r\n"
                       "\tVISITED=0 (?)\r\n\tORDER=0\r\n\r\n"
                       "#URL\r\n\tNAME=Two\r\n\tURL=" + Url("/two.html") + "\r\n\tCREATED=1700000100 (x)\r\n"
                       "\tVISITED=1700000200 (x)\r\n\tORDER=1\r\n\r\n"
                       "-\r\n"
                       "#FOLDER\r\n\tNAME=Empty\r\n\tCREATED=1700000000 (x)\r\n\tVISITED=0 (?)\r\n\tORDER=1\r\n\r\n"
                       "-\r\n-\r\n");
        HotlistWindows::SetUp();
    }

    static std::vector<std::string> Rows(HWND tree) {
        std::vector<std::string> rows;
        const int count = static_cast<int>(SendTree(tree, ZT_GETCOUNT, 0, 0));
        for (int row = 0; row < count; ++row) {
            auto* item = reinterpret_cast<HotlistItem*>(GetTreeItemData(tree, row));
            rows.push_back(item ? std::string(static_cast<size_t>(SendTree(tree, ZT_GETLEVEL, row, 0)), ' ') +
                                      item->Name()
                                : "?");
        }
        return rows;
    }

    // A page shown in a restored window, then Ctrl+F2's hotlist window with
    // the "Pages" folder chosen, its two entries listed.
    void OpenPagesFolder(HWND& view, HWND& folders, HWND& entries) {
        view = Showing("/two.html");
        ASSERT_NE(view, nullptr);
        SendMessageA(g_mdiClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(GetParent(view)), 0);
        SendKeyPress(VK_F2, {VK_CONTROL});
        RunLoopUntil([] { return HotlistEntryList() != nullptr; }, 20000);
        folders = HotlistFolderTree();
        entries = HotlistEntryList();
        ASSERT_NE(entries, nullptr);
        ClickRow(folders, 2);
        ASSERT_EQ(Rows(entries), (std::vector<std::string>{"One", "Two"}));
    }

    // Presses (twice for a double click) and releases on the row.
    static void ClickRow(HWND tree, int row, int times = 1) {
        RECT r = {};
        ASSERT_TRUE(SendTree(tree, ZT_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r)));
        SendMouseTo(tree, {r.left + 40, (r.top + r.bottom) / 2});
        // Pressed and released in one go: the tree waits for the release
        // inside its handling of the press.
        INPUT click[4] = {};
        for (int i = 0; i < 4; ++i) {
            click[i].type = INPUT_MOUSE;
            click[i].mi.dwFlags = i % 2 ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN;
        }
        SendInput(2 * times, click, sizeof(INPUT));
        PumpFor(std::chrono::milliseconds(300));
    }

    static POINT ScreenPoint(HWND window, POINT p) {
        ClientToScreen(window, &p);
        return p;
    }
    static INPUT MouseInput(DWORD flags, POINT screen = {0, 0}) {
        INPUT in = {};
        in.type = INPUT_MOUSE;
        in.mi.dwFlags = flags;
        if (flags & MOUSEEVENTF_ABSOLUTE) {
            in.mi.dx = static_cast<LONG>(screen.x * 65535.0 / (GetSystemMetrics(SM_CXSCREEN) - 1));
            in.mi.dy = static_cast<LONG>(screen.y * 65535.0 / (GetSystemMetrics(SM_CYSCREEN) - 1));
        }
        return in;
    }
    static POINT RowPoint(HWND tree, int row) {
        RECT r = {};
        SendTree(tree, ZT_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
        return {r.left + 40, (r.top + r.bottom) / 2};
    }

    // The right button on the point of the tree, then the keys in its menu.
    MenuSeen ItemMenu(HWND tree, POINT at, std::vector<WORD> keys) {
        SendMouseTo(tree, at);
        MenuWatcher watcher(frame_, "", std::move(keys));
        INPUT click[2] = {MouseInput(MOUSEEVENTF_RIGHTDOWN), MouseInput(MOUSEEVENTF_RIGHTUP)};
        SendInput(2, click, sizeof(INPUT));
        const MenuSeen seen = watcher.Finish();
        PumpFor(std::chrono::milliseconds(200));
        return seen;
    }

    // Presses on the row, moves away (the tree then starts the drag) and
    // releases on the other tree's row.
    static void Drag(HWND from, int row, HWND to, int toRow) {
        const POINT start = RowPoint(from, row);
        SendMouseTo(from, start);
        INPUT press[2] = {MouseInput(MOUSEEVENTF_LEFTDOWN),
                          MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE,
                                     ScreenPoint(from, {start.x + 20, start.y + 20}))};
        SendInput(2, press, sizeof(INPUT));
        PumpFor(std::chrono::milliseconds(200));
        SendMouseTo(to, RowPoint(to, toRow));
        SendMouseButton(MOUSEEVENTF_LEFTUP);
        PumpFor(std::chrono::milliseconds(200));
    }
};

TEST_F(HotlistWindowOfFile, ShowsListsOpensDeletesAndSorts) {
    HWND view = Showing("/two.html");
    ASSERT_NE(view, nullptr);
    SendMessageA(g_mdiClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(GetParent(view)), 0);
    SendKeyPress(VK_F2, {VK_CONTROL});
    RunLoopFor(1000);
    ASSERT_NE(HotlistWindowHandle(), nullptr) << (g_boxTexts.empty() ? "" : g_boxTexts.back());
    HWND folders = HotlistFolderTree(), entries = HotlistEntryList();
    ASSERT_NE(folders, nullptr);
    ASSERT_NE(entries, nullptr);
    // The root shows as "Hotlist"; folders only, sorted by title.
    std::vector<std::string> rows = Rows(folders);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], " Empty");
    EXPECT_EQ(rows[2], " Pages");
    EXPECT_EQ(GetTreeColumnWidth(entries, 0), 150) << "the Title column starts 150 wide";
    EXPECT_EQ(GetTreeColumnWidth(entries, 1), GetTreeColumnWidth(entries, 2)) << "both time columns fit a date";

    ClickRow(folders, 2);
    EXPECT_EQ(&GetHotlist()->ActiveFolder(), reinterpret_cast<HotlistItem*>(GetTreeItemData(folders, 2)));
    EXPECT_EQ(Rows(entries), (std::vector<std::string>{"One", "Two"}));
    CheckWindowScreenshot(HotlistWindowHandle(), "hotlist-window");

    const int ones = Requests("/one.html");
    ClickRow(entries, 0, 2);
    EXPECT_TRUE(WaitFor(view, Url("/one.html"))) << Shown(view);
    EXPECT_EQ(Requests("/one.html"), ones + 1);

    // Delete on the selected entry: gone from the list and the file. (A
    // click sooner would make a double click of the last one.)
    PumpFor(std::chrono::milliseconds(GetDoubleClickTime() + 100));
    // The page's window came to the front; the user brings the hotlist back.
    SendMessageA(g_mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(HotlistWindowHandle()), 0);
    PumpFor(std::chrono::milliseconds(100));
    ClickRow(entries, 1);
    SetFocus(entries);
    SendKeyPress(VK_DELETE);
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(Rows(entries), std::vector<std::string>{"One"});
    const std::string file = ReadWholeFile(hotlistFile_);
    EXPECT_EQ(file.find("NAME=Two"), std::string::npos) << file;
    EXPECT_NE(file.find("NAME=One"), std::string::npos) << file;

    // Copy from the entries' menu, Paste into the folder Empty: a copy, in
    // the file at once.
    SendMessageA(g_mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(HotlistWindowHandle()), 0);
    ClickRow(entries, 0);
    MenuSeen seen = ItemMenu(entries, RowPoint(entries, 0), {'C'});
    EXPECT_EQ(seen.firstId, static_cast<UINT>(CMD_HL_GET));
    ClickRow(folders, 1);
    EXPECT_TRUE(Rows(entries).empty());
    RECT list;
    GetClientRect(entries, &list);
    ItemMenu(entries, {list.right / 2, list.bottom - 10}, {'P'});
    EXPECT_EQ(Rows(entries), std::vector<std::string>{"One"});
    std::string pasted = ReadWholeFile(hotlistFile_);
    EXPECT_NE(pasted.find("NAME=One"), pasted.rfind("NAME=One")) << pasted;

    // A drag of Pages' One onto Empty in the folder tree moves it there.
    ClickRow(folders, 2);
    ASSERT_EQ(Rows(entries), std::vector<std::string>{"One"});
    Drag(entries, 0, folders, 1);
    EXPECT_TRUE(Rows(entries).empty()) << "the entry left Pages";
    {
        Hotlist onDisk(hotlistFile_.c_str());
        std::vector<std::string> inFolders;
        for (const HotlistItem* f = onDisk.Root().FirstItem(); f; f = f->NextItem())
            inFolders.push_back(f->Name() + ":" + std::to_string(f->ChildCount()));
        EXPECT_EQ(inFolders, (std::vector<std::string>{"Empty:2", "Pages:0"}));
    }

    // The Title header: ascending becomes descending, folders last.
    RECT header = {};
    GetWindowRect(GetWindow(entries, GW_CHILD), &header);
    SendMouseTo(entries, {40, (header.bottom - header.top) / 2});
    SendMouseButton(MOUSEEVENTF_LEFTDOWN);
    SendMouseButton(MOUSEEVENTF_LEFTUP);
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(GetHotlist()->Root().ascending);
    EXPECT_EQ(GetHotlist()->Root().sortKey, static_cast<uint32_t>(kSortByTitle));
    rows = Rows(folders);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], " Pages");

    SendKeyPress(VK_F2, {VK_CONTROL});
    RunLoopFor(1000);
    EXPECT_EQ(HotlistWindowHandle(), nullptr);

    // The next run (the hotlist made anew from the file and the ini file)
    // keeps the order chosen.
    DestroyHotlist();
    CreateHotlist(hotlistFile_.c_str());
    EXPECT_FALSE(GetHotlist()->Root().ascending);
    SendKeyPress(VK_F2, {VK_CONTROL});
    RunLoopUntil([] { return HotlistFolderTree() != nullptr; }, 20000);
    ASSERT_NE(HotlistFolderTree(), nullptr);
    rows = Rows(HotlistFolderTree());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], " Pages");
    EXPECT_EQ(rows[2], " Empty");
}

// Dragged in the list onto another entry, an entry goes in front of it:
// the title order shown becomes the user's own order once the user agrees;
// dragged onto the page's window, it opens there.
TEST_F(HotlistWindowOfFile, DragsReorderAndOpenInAWindow) {
    HWND view = nullptr, folders = nullptr, entries = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenPagesFolder(view, folders, entries));

    // (The press selects the entry; a click first would make it a double click.)
    Drag(entries, 1, entries, 0);
    ASSERT_FALSE(g_boxTexts.empty());
    EXPECT_EQ(g_boxTexts.back().rfind("User defined item order is not possible while the list is sorted.", 0), 0u);
    EXPECT_EQ(GetHotlist()->Root().sortKey, static_cast<uint32_t>(kSortByOrder));
    EXPECT_EQ(Rows(entries), (std::vector<std::string>{"Two", "One"}));
    const std::string file = ReadWholeFile(hotlistFile_);
    EXPECT_LT(file.find("NAME=Two"), file.find("NAME=One")) << file;

    // A point of the page's window that the hotlist window leaves free.
    RECT client;
    GetClientRect(view, &client);
    POINT free = {-1, -1};
    for (LONG y = 10; y < client.bottom && free.x < 0; y += 20) {
        for (LONG x = 10; x < client.right && free.x < 0; x += 20) {
            POINT screen = {x, y};
            ClientToScreen(view, &screen);
            HWND w = WindowFromPoint(screen);
            if (w == view || IsChild(view, w)) free = {x, y};
        }
    }
    ASSERT_GE(free.x, 0) << "the hotlist window covers the page";
    const int ones = Requests("/one.html");
    PumpFor(std::chrono::milliseconds(GetDoubleClickTime() + 100));
    const POINT start = RowPoint(entries, 1);
    SendMouseTo(entries, start);
    INPUT press[2] = {MouseInput(MOUSEEVENTF_LEFTDOWN),
                      MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE,
                                 ScreenPoint(entries, {start.x + 20, start.y + 20}))};
    SendInput(2, press, sizeof(INPUT));
    PumpFor(std::chrono::milliseconds(200));
    SendMouseTo(view, free);
    SendMouseButton(MOUSEEVENTF_LEFTUP);
    EXPECT_TRUE(WaitFor(view, Url("/one.html"))) << Shown(view);
    EXPECT_EQ(Requests("/one.html"), ones + 1);
    EXPECT_EQ(Rows(entries), (std::vector<std::string>{"Two", "One"})) << "an opened entry stays where it was";
}

// The list's menu, worked with the keys: Select All, then the File
// sub-menu's "Save Selected Items As..." writes the chosen entries to a
// file of their own; "Insert File" adds a bookmark page to the folder under
// the caret with its nesting and descriptions, kept in the hotlist's file.
TEST_F(HotlistWindowOfFile, SaveSelectedItemsAndInsertABookmarkPage) {
    HWND view = nullptr, folders = nullptr, entries = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenPagesFolder(view, folders, entries));
    RECT list;
    GetClientRect(entries, &list);
    const POINT empty = {list.right / 2, list.bottom - 10};

    // Menu-style selection: typing the first letter of the one entry that
    // has it opens that entry, as Enter would.
    HotlistWindowPrefs().treeMenuChars = true;
    ClickRow(entries, 1);
    const int ones = Requests("/one.html");
    SendKeyPress('O');
    RunLoopUntil([&] { return Requests("/one.html") > ones; }, 20000);
    EXPECT_TRUE(WaitFor(view, Url("/one.html"))) << Shown(view);
    SendMessageA(g_mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(HotlistWindowHandle()), 0);
    PumpFor(std::chrono::milliseconds(GetDoubleClickTime() + 100));

    // Down past the separator to Select All (the ninth row).
    ItemMenu(entries, empty, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
    EXPECT_EQ(SendTree(entries, ZT_GETSELCOUNT, 0, 0), 2);

    // "&File" is ten rows down; its fifth row is "Save Selected &Items As...".
    const std::vector<WORD> toFile = {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN,
                                      VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT};
    const std::string saved = dir_.File("chosen.adr");
    {
        DialogDriver driver("Save Selected Items", [&](HWND d) { (void)TypeFileName(d, saved); }, IDOK);
        std::vector<WORD> keys = toFile;
        keys.insert(keys.end(), {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
        ItemMenu(entries, empty, keys);
        RunLoopUntil([&] { return driver.Found() && !ReadWholeFile(saved).empty(); }, 30000);
        EXPECT_TRUE(driver.Found());
    }
    {
        HotlistFolder chosen;
        ASSERT_TRUE(LoadHotlistFile(chosen, saved, nullptr, true)) << ReadWholeFile(saved);
        EXPECT_EQ(Entries(chosen), (std::vector<std::string>{"One <" + Url("/one.html") + "> ",
                                                            "Two <" + Url("/two.html") + "> "}));
    }

    // Insert File (past the separator, the seventh row) into Empty.
    ClickRow(folders, 1);
    ASSERT_TRUE(Rows(entries).empty());
    {
        DialogDriver driver("Add File to Hotlist",
                            [&](HWND d) { (void)TypeFileName(d, SourcePath("tests/settings/data/bookmarks.html")); },
                            IDOK);
        std::vector<WORD> keys = toFile;
        keys.insert(keys.end(), {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
        ItemMenu(entries, empty, keys);
        RunLoopUntil([&] { return driver.Found() && !FindWindowByClass("#32770", "Add File to Hotlist"); }, 30000);
        EXPECT_TRUE(driver.Found());
    }
    const std::vector<std::string> rows = Rows(folders);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "   Weekly"), rows.end()) << "News' own folder, a level deeper";
    EXPECT_EQ(Rows(entries), (std::vector<std::string>{"Bookmarks", "News", "Top Site"}));
    // Folders show the folder picture, addresses the page's.
    auto picture = [&](int row) {
        ZtItemAttr attr = {};
        attr.index = row;
        attr.mask = ZT_ATTR_PICTURE;
        SendTree(entries, ZT_GETITEMATTR, 0, reinterpret_cast<LPARAM>(&attr));
        return attr.picture;
    };
    EXPECT_NE(picture(0), 0u);
    EXPECT_EQ(picture(0), picture(1));
    EXPECT_NE(picture(2), 0u);
    EXPECT_NE(picture(2), picture(0));
    const std::string file = ReadWholeFile(hotlistFile_);
    EXPECT_NE(file.find("\tNAME=The Weekly\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\tDESCRIPTION=Every morning. before work\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\tDESCRIPTION=Papers to read\r\n"), std::string::npos) << file;
}

// The window's own menu (the right button on the bar between the trees)
// docks it at the frame's left, beside the MDI client; its edge and the bar
// are dragged with the mouse; the preferences and the file's properties
// open from the menus; dock, widths and bar are there again next run.
TEST_F(HotlistWindowOfFile, DocksSplitsAndKeepsItsSettings) {
    HWND view = Showing("/two.html");
    ASSERT_NE(view, nullptr);
    SendMessageA(g_mdiClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(GetParent(view)), 0);
    SendKeyPress(VK_F2, {VK_CONTROL});
    RunLoopUntil([] { return HotlistSplitter() != nullptr; }, 20000);
    ASSERT_NE(HotlistSplitter(), nullptr);
    EXPECT_TRUE(GetWindowLongA(HotlistWindowHandle(), GWL_EXSTYLE) & WS_EX_MDICHILD) << "it floats at first";

    RECT bar;
    GetClientRect(HotlistSplitter(), &bar);
    MenuSeen seen = ItemMenu(HotlistSplitter(), {bar.right / 2, 2}, {VK_DOWN, VK_RETURN});
    EXPECT_EQ(seen.firstId, static_cast<UINT>(CMD_HL_DOCKING));
    ASSERT_TRUE(PumpUntil([] {
        HWND w = HotlistWindowHandle();
        return w && !(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_MDICHILD) && HotlistSplitter();
    }, std::chrono::seconds(10)));
    HWND docked = HotlistWindowHandle();
    EXPECT_EQ(GetParent(docked), frame_);
    RECT window, client;
    auto inFrame = [&](HWND w) {
        RECT r;
        GetWindowRect(w, &r);
        MapWindowPoints(nullptr, frame_, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    window = inFrame(docked);
    client = inFrame(g_mdiClient);
    const int width = HotlistWindowPrefs().cxDocked;
    EXPECT_EQ(window.left, 0);
    EXPECT_EQ(window.right - window.left, width);
    EXPECT_EQ(client.left, width) << "the MDI client stands beside it";
    CheckWindowScreenshot(frame_, "hotlist-docked");

    // The right edge dragged 60 pixels to the right.
    RECT inside;
    GetClientRect(docked, &inside);
    const POINT edge = {inside.right - 2, inside.bottom / 2};
    SendMouseTo(docked, edge);
    INPUT press[2] = {MouseInput(MOUSEEVENTF_LEFTDOWN),
                      MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, ScreenPoint(docked, {edge.x + 30, edge.y}))};
    SendInput(2, press, sizeof(INPUT));
    PumpFor(std::chrono::milliseconds(200));
    SendMouseTo(docked, {edge.x + 60, edge.y});
    SendMouseButton(MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(PumpUntil([&] { return HotlistWindowPrefs().cxDocked != width; }, std::chrono::seconds(10)));
    EXPECT_EQ(HotlistWindowPrefs().cxDocked, width + 60);
    EXPECT_EQ(inFrame(g_mdiClient).left, width + 60);

    // The bar between the trees dragged 40 pixels down.
    HWND folders = HotlistFolderTree();
    RECT tree;
    GetClientRect(folders, &tree);
    const int treeHeight = inFrame(folders).bottom - inFrame(folders).top;
    GetClientRect(HotlistSplitter(), &bar);
    const POINT grip = {bar.right / 2, 2};
    SendMouseTo(HotlistSplitter(), grip);
    INPUT down[2] = {MouseInput(MOUSEEVENTF_LEFTDOWN),
                     MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE,
                                ScreenPoint(HotlistSplitter(), {grip.x, grip.y + 20}))};
    SendInput(2, down, sizeof(INPUT));
    PumpFor(std::chrono::milliseconds(200));
    const POINT below = ScreenPoint(HotlistSplitter(), {grip.x, grip.y + 40});
    POINT inDocked = below;
    ScreenToClient(docked, &inDocked);
    SendMouseTo(docked, inDocked);
    SendMouseButton(MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(PumpUntil([&] { return inFrame(folders).bottom - inFrame(folders).top != treeHeight; },
                          std::chrono::seconds(10)));
    EXPECT_EQ(inFrame(folders).bottom - inFrame(folders).top, treeHeight + 40);

    // "HotList Preferences" from the window's menu: plain menus, and a
    // width beyond the limit taken as 90 percent.
    {
        DialogDriver driver("HotList Preferences", [&](HWND dialog) {
            CheckWindowScreenshot(dialog, "hotlist-preferences");
            SendDlgItemMessageA(dialog, IDC_HL_PLAIN_MENUS, BM_CLICK, 0, 0);
            SetDlgItemTextA(dialog, IDC_HL_MENU_WIDTH, "95");
        }, IDOK);
        GetClientRect(HotlistSplitter(), &bar);
        ItemMenu(HotlistSplitter(), {bar.right / 2, 2}, {'P'});
        RunLoopUntil([&] { return driver.Found() && !FindWindowByClass("#32770", "HotList Preferences"); }, 60000);
        EXPECT_TRUE(driver.Found());
    }
    EXPECT_FALSE(GetHotlist()->MenuSettings().ownerDraw);
    EXPECT_EQ(GetHotlist()->MenuSettings().maxWidthRatio, 90);

    // "HotList Properties" on the root row ("Hotlist") shows the file.
    ClickRow(folders, 0);
    std::string shownFile;
    {
        DialogDriver driver("HotList Properties", [&](HWND dialog) {
            shownFile = FieldText(dialog, IDC_HL_FILE_NAME);
            CheckWindowScreenshot(dialog, "hotlist-file-properties");
        }, IDOK);
        ItemMenu(folders, RowPoint(folders, 0), {'R'});
        RunLoopUntil([&] { return driver.Found() && !FindWindowByClass("#32770", "HotList Properties"); }, 60000);
        EXPECT_TRUE(driver.Found());
    }
    EXPECT_EQ(shownFile, hotlistFile_);

    // The next run shows it docked again, as wide and as split.
    const int kept = HotlistWindowPrefs().cxDocked, split = HotlistWindowPrefs().ySplitter;
    DestroyHotlist();
    char value[32] = "";
    GetPrivateProfileStringA("HOTLISTWINDOW", "isDocked", "", value, sizeof value, ini_.c_str());
    EXPECT_STREQ(value, "1");
    GetPrivateProfileStringA("HOTLISTWINDOW", "fUseMenuOwnerDraw", "", value, sizeof value, ini_.c_str());
    EXPECT_STREQ(value, "0");
    HotlistWindowPrefs() = HotlistWindowSettings{};
    CreateHotlist(hotlistFile_.c_str());
    EXPECT_EQ(HotlistWindowPrefs().cxDocked, kept);
    EXPECT_EQ(HotlistWindowPrefs().ySplitter, split);
    EXPECT_TRUE(HotlistWindowPrefs().isDocked);
    EXPECT_FALSE(GetHotlist()->MenuSettings().ownerDraw);
    SendKeyPress(VK_F2, {VK_CONTROL});
    RunLoopUntil([] { return HotlistSplitter() != nullptr; }, 20000);
    ASSERT_NE(HotlistSplitter(), nullptr);
    EXPECT_EQ(GetParent(HotlistWindowHandle()), frame_);
    EXPECT_EQ(inFrame(HotlistWindowHandle()).right - inFrame(HotlistWindowHandle()).left, kept);
}

}  // namespace

// The "&Lists" menu of the frame's bar on a hotlist with a folder of more
// entries than the screen holds: its menu lists as many as fit and ends in
// "More Items...", which shows the window on that folder; an entry of
// another folder, chosen with the keys, opens its page.
class HotlistMenus : public HotlistWindows {
protected:
    void SetUp() override {
        std::string file = "Zintu Hotlist version 2.0\r\n\r\n#FOLDER\r\n\tNAME=Big\r\n\tORDER=0\r\n\r\n";
        for (int i = 0; i < kBig; ++i) {
            char name[32];
            snprintf(name, sizeof name, "Entry %03d", i);
            file += "#URL\r\n\tNAME=" + std::string(name) + "\r\n\tURL=" + Url("/one.html") + "\r\n\tORDER=" +
                    std::to_string(i) + "\r\n\r\n";
        }
        file += "-\r\n#FOLDER\r\n\tNAME=Small\r\n\tORDER=1\r\n\r\n"
                "#URL\r\n\tNAME=A & B\r\n\tURL=" + Url("/two.html") + "\r\n\tORDER=0\r\n\r\n-\r\n-\r\n";
        WriteWholeFile(hotlistFile_, file);
        HotlistWindows::SetUp();
    }

    // The pop-up menus on screen, the top one last.
    static BOOL CALLBACK AddPopup(HWND w, LPARAM out) {
        char name[16] = "";
        GetClassNameA(w, name, sizeof name);
        if (!strcmp(name, "#32768") && IsWindowVisible(w)) reinterpret_cast<std::vector<HWND>*>(out)->push_back(w);
        return TRUE;
    }
    static std::vector<HWND> Popups() {
        std::vector<HWND> found;
        EnumWindows(AddPopup, reinterpret_cast<LPARAM>(&found));
        return found;
    }
    static HMENU MenuOf(HWND popup) { return reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0)); }
    static std::string ItemText(HMENU menu, int at) {
        char text[256] = "";
        GetMenuStringA(menu, static_cast<UINT>(at), text, sizeof text, MF_BYPOSITION);
        return text;
    }

    // What a folder's sub-menu held.
    struct SubMenuSeen {
        bool opened = false;
        int items = 0;
        std::vector<std::string> texts;  // the plain items' texts, "" for the others
        std::vector<UINT> types;
    };

    // Clicks "&Lists" in the bar; from another thread, the keys go down to
    // the folder's row, open its menu, which is read and pictured, then
    // the last keys choose in it.
    SubMenuSeen OpenFolderMenu(int folderRow, const std::vector<WORD>& keys, const std::string& shot) {
        HMENU bar = GetMenu(frame_);
        int lists = -1;
        for (int i = 0; i < GetMenuItemCount(bar); ++i) {
            if (ItemText(bar, i) == "&Lists") lists = i;
        }
        EXPECT_GE(lists, 0) << "no &Lists in the bar";
        SubMenuSeen seen;
        if (lists < 0) return seen;
        RECT item = {};
        GetMenuItemRect(frame_, bar, static_cast<UINT>(lists), &item);
        POINT at = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
        ScreenToClient(frame_, &at);
        SendMouseTo(frame_, at);
        std::atomic<bool> done{false};
        std::thread watcher([&] {
            auto press = [](WORD key) {
                INPUT in[2] = {};
                in[0].type = in[1].type = INPUT_KEYBOARD;
                in[0].ki.wVk = in[1].ki.wVk = key;
                in[1].ki.dwFlags = KEYEVENTF_KEYUP;
                SendInput(2, in, sizeof in[0]);
                Sleep(150);
            };
            for (int i = 0; i < 600 && Popups().empty(); ++i) Sleep(50);
            if (Popups().empty()) {
                done = true;
                return;
            }
            Sleep(300);
            for (int i = 0; i <= folderRow; ++i) press(VK_DOWN);
            press(VK_RIGHT);
            for (int i = 0; i < 600 && Popups().size() < 2; ++i) Sleep(50);
            std::vector<HWND> popups = Popups();
            if (popups.size() >= 2) {
                HMENU root = GetSubMenu(GetMenu(frame_), lists);
                for (HWND p : popups) {
                    HMENU menu = MenuOf(p);
                    if (menu == root) continue;
                    seen.opened = true;
                    seen.items = GetMenuItemCount(menu);
                    for (int i = 0; i < seen.items; ++i) {
                        MENUITEMINFOA info{};
                        info.cbSize = sizeof info;
                        info.fMask = MIIM_FTYPE;
                        GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
                        seen.types.push_back(info.fType);
                        seen.texts.push_back(info.fType & (MFT_OWNERDRAW | MFT_SEPARATOR) ? "" : ItemText(menu, i));
                    }
                    Sleep(300);
                    if (!shot.empty()) CheckWindowScreenshot(p, shot);
                }
            }
            for (WORD key : keys) press(key);
            // A menu the keys left open is closed.
            for (int i = 0; i < 40 && !Popups().empty(); ++i) Sleep(100);
            for (int i = 0; i < 4 && !Popups().empty(); ++i) {
                PostMessageA(Popups().back(), WM_KEYDOWN, VK_ESCAPE, 0);
                Sleep(200);
            }
            done = true;
        });
        INPUT click[2] = {};
        click[0].type = click[1].type = INPUT_MOUSE;
        click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(2, click, sizeof(INPUT));
        RunLoopUntil([&] { return done.load() && Popups().empty(); }, 60000);
        watcher.join();
        PumpFor(std::chrono::milliseconds(200));
        return seen;
    }
    static constexpr int kBig = 120;
};

TEST_F(HotlistMenus, AFolderLargerThanTheScreenEndsInMoreItems) {
    HWND view = Showing("/one.html");
    ASSERT_NE(view, nullptr);
    const int limit = GetSystemMetrics(SM_CYSCREEN) / GetSystemMetrics(SM_CYMENU);
    ASSERT_LT(limit - 8, kBig) << "the screen holds the whole folder";

    // The root's menu: its three commands and a separator, then Big and
    // Small (folders by title); Big is the fourth row down.
    SubMenuSeen big = OpenFolderMenu(3, {VK_UP, VK_RETURN}, "hotlist-menu");
    ASSERT_TRUE(big.opened);
    // Three commands and a separator, as many entries as fit, a separator
    // and "More Items...".
    ASSERT_EQ(big.items, 4 + (limit - 8) + 2);
    EXPECT_EQ(big.texts[0], "Add Current Document Here...");
    EXPECT_EQ(big.texts[1], "Set as Active Folder");
    EXPECT_EQ(big.texts[2], "Open All Folder Items");
    EXPECT_TRUE(big.types[3] & MFT_SEPARATOR);
    EXPECT_TRUE(big.types[4] & MFT_OWNERDRAW) << "entries are drawn by the program";
    EXPECT_TRUE(big.types[big.items - 2] & MFT_SEPARATOR);
    EXPECT_EQ(big.texts[big.items - 1], "More Items...");

    // "More Items..." (Up from the first item) showed the window on Big,
    // with all of its entries.
    ASSERT_TRUE(PumpUntil([] { return HotlistWindowHandle() != nullptr; }, std::chrono::seconds(10)));
    HotlistItem* active = &GetHotlist()->ActiveFolder();
    EXPECT_EQ(active->Name(), "Big");
    HWND folders = HotlistFolderTree(), entries = HotlistEntryList();
    EXPECT_EQ(GetTreeItemData(folders, static_cast<int>(SendTree(folders, ZT_GETCURRENT, 0, 0))),
              reinterpret_cast<LPARAM>(active));
    EXPECT_EQ(SendTree(entries, ZT_GETCOUNT, 0, 0), kBig);

    // Plain menus for a screen reader: the entry's name as its text, "&"
    // kept as it is; its command opens the page in the active window.
    GetHotlist()->MenuSettings().ownerDraw = false;
    SendMessageA(g_mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(GetParent(view)), 0);
    const int twos = Requests("/two.html");
    SubMenuSeen small = OpenFolderMenu(4, {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, "");
    ASSERT_TRUE(small.opened);
    ASSERT_EQ(small.items, 5);
    EXPECT_EQ(small.texts[4], "A && B");
    EXPECT_TRUE(WaitFor(view, Url("/two.html"))) << Shown(view);
    EXPECT_EQ(Requests("/two.html"), twos + 1);
}
