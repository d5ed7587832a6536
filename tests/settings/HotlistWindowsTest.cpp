// The hotlist in real document windows under Wine and Xvfb, with pages from
// an nginx on 127.0.0.1 that logs every request: Ctrl+T and the menus'
// hotlist commands open "Item Properties" on a new entry, OK keeps it (in
// the file at once), Cancel keeps nothing; a link's entry is named by the
// link's text; a nickname typed in the address field opens its entry, and
// a loaded page marks its entries visited.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/FrameWindow.h"
#include "app/MessageLoop.h"
#include "core/AppGlobals.h"
#include "documents/Document.h"
#include "documents/DocumentList.h"
#include "documents/FrameTree.h"
#include "documents/HtmlDocument.h"
#include "resources/BrowsingIds.h"
#include "resources/CoreIds.h"
#include "resources/HotlistIds.h"
#include "core/TreeControl.h"
#include "settings/Hotlist.h"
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
            // The editor may open late on a loaded machine; one left open
            // after the driver went would wait for ever.
            PumpUntil([&] { return driver.Found(); }, std::chrono::seconds(30));
            PumpFor(std::chrono::milliseconds(300));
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
    EditorSeen seen = Edit([] { SendKeyPress('T', {VK_CONTROL}); RunLoopFor(2500); }, IDOK, "uno", "item-properties");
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
}

}  // namespace
