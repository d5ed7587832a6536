// Documents loaded in real document windows (the frame, its window list and
// the viewer table from a real ini file) go where the viewer table says: a
// GIF that nginx sends as "application/octet-stream" is shown while server
// types are not trusted and asks the user while they are; the "Unknown
// type" dialog's answers act on its own window; an action-3 type runs the
// program with the cache file; an action-1 type is saved where the user
// says in the system's save dialog, and so is a shown page by File > Save
// As; OK in "Associate" reaches a window whose document is still arriving.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "app/FrameWindow.h"
#include "app/SettingsHandOver.h"
#include "documents/Document.h"
#include "documents/DocumentList.h"
#include "net/UrlRecord.h"
#include "resources/CoreIds.h"
#include "resources/ViewerIds.h"
#include "settings/ViewerDialogs.h"
#include "settings/ViewerDispatch.h"
#include "settings/ViewerTable.h"
#include "tests/app/TestFrame.h"
#include "tests/support/LocalServer.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WindowTools.h"
#include "windows/OpenUrl.h"
#include "windows/WindowList.h"

using namespace testing_support;

namespace {

// Stands in for the frame's message box and answers OK at once, so no modal box stops a test.
int NoBox(HWND, const char*, const char*, UINT) {
    return IDOK;
}

class ViewerWindowTest : public ::testing::Test {
protected:
    // The frame on an ini file of the given [USER PREFS] lines and further
    // sections.
    void Start(const std::string& userPrefs, const std::string& sections = "") {
        InstallSettingsHandOver();
        // The fixed [USER PREFS] lines come first, then the caller's lines, then any further
        // sections. A caller therefore passes whole sections with their headers, and each line
        // ends in "\r\n". PLUGIN PATH names a folder in the scratch directory that nothing here
        // creates.
        frame_ = StartTestFrame(frameWindow_, ini_,
                                "[USER PREFS]\r\nSHOW PROGRESS DIALOG=0\r\nPLUGIN PATH=" + dir_.File("none") +
                                    "\r\nZINTU DIRECTORY=" + dir_.File("user") + "\r\n" + userPrefs + sections,
                                NoBox);
        ASSERT_NE(frame_, nullptr);
    }
    void TearDown() override { EndTestFrame(frame_); }
    std::string Address(const char* path) {
        // The port comes from the environment through ServerPortFromEnv("NGINX"), so these tests
        // need that server running.
        return "http://127.0.0.1:" + std::to_string(ServerPortFromEnv("NGINX")) + path;
    }
    // Starts the load in a new window and returns without waiting for it.
    HWND Open(const char* path) {
        int tile = 1;
        HWND window = g_windowList->OpenNewWindow(&tile);
        EXPECT_NE(window, nullptr);
        EXPECT_NE(OpenTypedUrl(window, Address(path).c_str(), nullptr, false, 0), nullptr);
        return window;
    }
    // The address of the window's shown document ("" for none).
    std::string Shown(HWND window) {
        DocumentList* list = g_windowList->GetDocumentList(window);
        Document* d = list ? list->GetCurrentDocument() : nullptr;
        const char* name = d ? d->GetUrl().GetName() : nullptr;
        return name ? name : "";
    }
    // True once the window's load state is kWindowIdle, false if that has not happened within 15
    // seconds.
    bool WaitIdle(HWND window) {
        return PumpUntil([&] { return g_windowList->GetLoadState(window) == kWindowIdle; },
                         std::chrono::seconds(15));
    }

    // dir_ is declared before ini_ because members start in declaration order and ini_'s
    // initializer calls dir_.File; in the other order it would use a ScratchDir that has not been
    // built yet.
    ScratchDir dir_;
    std::string ini_ = dir_.File("zintu.ini");
    FrameWindow frameWindow_;
    HWND frame_ = nullptr;
};

TEST_F(ViewerWindowTest, AGifSentAsOctetStreamIsShownUnlessServerTypesAreTrusted) {
    // With server types not trusted, the ".gif" extension decides over the octet-stream type, as
    // in the dispatch cases.
    Start("TRUST SERVER TYPES=0\r\n");
    HWND window = Open("/wrong/a.gif");
    ASSERT_TRUE(PumpUntil([&] { return Shown(window) == Address("/wrong/a.gif"); }, std::chrono::seconds(15)));
    EXPECT_TRUE(WaitIdle(window));
    // Checked only after the window is idle, so a dialog opened late in the load would still be
    // caught.
    EXPECT_EQ(UnknownTypeDialogOf(reinterpret_cast<ViewerWindow>(window)), nullptr);
}

TEST_F(ViewerWindowTest, TrustedServerTypesAskAndTheDialogActsOnItsOwnWindow) {
    Start("TRUST SERVER TYPES=1\r\n");
    HWND window = Open("/wrong/a.gif");
    HWND dialog = nullptr;
    // The predicate stores the handle it finds and is true once it is not null.
    ASSERT_TRUE(PumpUntil([&] { return (dialog = UnknownTypeDialogOf(reinterpret_cast<ViewerWindow>(window))); },
                          std::chrono::seconds(15)));
    EXPECT_TRUE(WaitIdle(window)) << "the load ends while the user is asked";
    // Pumping messages for a moment lets the dialog finish showing before its visibility and
    // screenshot are checked.
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(WindowTitle(dialog), Address("/wrong/a.gif"));
    char type[100] = "";
    GetDlgItemTextA(dialog, IDC_UNKNOWN_TYPE, type, sizeof type);
    EXPECT_STREQ(type, "application/octet-stream");
    EXPECT_EQ(Shown(window), "") << "nothing is shown before the user answers";
    CheckWindowScreenshot(dialog, "unknowndoc-window");

    // "Use Zintu": the document is shown in the dialog's window.
    PressDialogButton(dialog, IDC_UNKNOWN_USE_ZINTU);
    EXPECT_TRUE(PumpUntil([&] { return Shown(window) == Address("/wrong/a.gif"); }, std::chrono::seconds(10)));
    EXPECT_FALSE(IsWindow(dialog));

    // Cancel while another window is the active one stops only the
    // dialog's window.
    HWND second = Open("/wrong/a.gif?again");
    ASSERT_TRUE(PumpUntil([&] { return (dialog = UnknownTypeDialogOf(reinterpret_cast<ViewerWindow>(second))); },
                          std::chrono::seconds(15)));
    HWND other = Open("/small.html");
    // Making another window active shows that Cancel acts on the dialog's own window and not on
    // the active one.
    g_windowList->SetActiveWindow(other);
    PressDialogButton(dialog, IDCANCEL);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(dialog); }, std::chrono::seconds(5)));
    EXPECT_EQ(g_windowList->GetLoadState(second), kWindowIdle);
    EXPECT_TRUE(PumpUntil([&] { return Shown(other) == Address("/small.html"); }, std::chrono::seconds(15)))
        << "the active window's load goes on";
    EXPECT_EQ(Shown(second), "");
}

TEST_F(ViewerWindowTest, AnActionThreeTypeRunsTheProgramWithTheCacheFile) {
    // A recorder of this test's own: it records beside itself.
    std::string recorder = CopyProgramInto(ProgramFolder() + "record_args.exe", dir_.Path());
    ASSERT_FALSE(recorder.empty());
    std::string record = dir_.File("recorded-args.txt");
    // VERSION=1 selects the current layout, so "3,program,,,zrec" makes the program run for
    // ".zrec".
    Start("TRUST SERVER TYPES=0\r\n",
          "[FILE TYPES SECTION INFO]\r\nVERSION=1\r\n[FILE TYPES]\r\n"
          "application/x-zintu-record=3," +
              recorder + ",,,zrec\r\n");
    HWND window = Open("/wrong/doc.zrec");
    // The record file can exist before the recorder has finished writing it; the pause gives it
    // that time.
    ASSERT_TRUE(PumpUntil([&] { return GetFileAttributesA(record.c_str()) != INVALID_FILE_ATTRIBUTES; },
                          std::chrono::seconds(20)));
    Sleep(200);
    std::string args = ReadWholeFile(record);
    UrlHandle url = g_windowList->GetWindowUrl(window);
    ASSERT_FALSE(url.IsEmpty());
    // The argument must name the cache file the window's record points to, which holds the whole
    // document.
    std::string file = url->GetLocalFilePath(true);
    ASSERT_FALSE(file.empty());
    EXPECT_NE(args.find(file), std::string::npos) << args << " / " << file;
    EXPECT_EQ(ReadWholeFile(file), "a document for a viewer program\n") << "the program gets the whole document";
    EXPECT_TRUE(WaitIdle(window));
    EXPECT_EQ(Shown(window), "");
}

TEST_F(ViewerWindowTest, AnActionOneTypeIsSavedWhereTheUserSays) {
    Start("TRUST SERVER TYPES=0\r\n", "[FILE TYPES SECTION INFO]\r\nVERSION=1\r\n[FILE TYPES]\r\n"
                                      "application/x-zintu-save=1,,,,zsav\r\n");
    std::string saved = dir_.File("kept.zsav");
    std::string proposed;
    HWND window = nullptr;
    {
        // The driver runs the callback on the next window titled "Save As" and then presses the
        // given button. TypeFileName returns the name the dialog offered, which is checked against
        // "doc.zsav". The driver only applies while it is in scope, so the load starts inside that
        // scope.
        DialogDriver driver("Save As", [&](HWND d) {
            CheckWindowScreenshot(d, "save-document");
            proposed = TypeFileName(d, saved);
        }, IDOK);
        window = Open("/wrong/doc.zsav");
        ASSERT_TRUE(PumpUntil([&] { return ReadWholeFile(saved) == "a document the user keeps\n"; },
                              std::chrono::seconds(20)));
        EXPECT_TRUE(driver.Found());
    }
    EXPECT_EQ(proposed, "doc.zsav");
    EXPECT_TRUE(WaitIdle(window));
    EXPECT_EQ(Shown(window), "") << "a saved document is not shown";

    // Cancelled, nothing is written and the window stops.
    std::string none = dir_.File("none.zsav");
    {
        // Pressing Cancel in place of OK leaves the typed name unused.
        DialogDriver driver("Save As", [&](HWND d) { TypeFileName(d, none); }, IDCANCEL);
        HWND second = Open("/wrong/other.zsav");
        ASSERT_TRUE(PumpUntil([&] { return driver.Found(); }, std::chrono::seconds(20)));
        EXPECT_TRUE(WaitIdle(second));
        EXPECT_EQ(Shown(second), "");
    }
    // The wait gives a late write time to appear before the file is checked to be absent.
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(GetFileAttributesA(none.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ViewerWindowTest, SaveInTheUnknownTypeDialogWritesTheDocument) {
    // No [FILE TYPES] line lists "zsav" here, so the type is unknown and the user is asked.
    Start("TRUST SERVER TYPES=0\r\n");
    HWND window = Open("/wrong/other.zsav");
    HWND dialog = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (dialog = UnknownTypeDialogOf(reinterpret_cast<ViewerWindow>(window))); },
                          std::chrono::seconds(15)));
    std::string saved = dir_.File("asked.zsav");
    // The driver is created before Save is pressed, because the save dialog opens from that
    // button.
    DialogDriver driver("Save As", [&](HWND d) { TypeFileName(d, saved); }, IDOK);
    PressDialogButton(dialog, IDC_UNKNOWN_SAVE);
    ASSERT_TRUE(PumpUntil([&] { return ReadWholeFile(saved) == "another document\n"; },
                          std::chrono::seconds(20)));
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(WaitIdle(window));
    EXPECT_EQ(Shown(window), "");
}

// File > Save As writes the active window's page whole: under a page's
// name as its source, byte for byte; under a ".txt" name as the text it
// shows. A cancelled dialog writes nothing.
TEST_F(ViewerWindowTest, SaveAsWritesThePageAsItsSourceOrAsItsText) {
    Start("TRUST SERVER TYPES=0\r\n");
    HWND window = Open("/small.html");
    ASSERT_TRUE(PumpUntil([&] { return Shown(window) == Address("/small.html"); }, std::chrono::seconds(15)));
    ASSERT_TRUE(WaitIdle(window));
    // The page is compared with its file in the source tree, the same file the server sends.
    const std::string source = ReadWholeFile(SourcePath("tests/net/data/urlload-www/small.html"));
    ASSERT_FALSE(source.empty());
    struct Case {
        const char* file;
        int button;
    };
    const Case cases[] = {{"page.htm", IDOK}, {"page.txt", IDOK}, {"cancelled.htm", IDCANCEL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = dir_.File(c.file);
        std::string proposed;
        {
            DialogDriver driver("Save As", [&](HWND d) {
                // Only the first case takes a screenshot, so the picture stays the same from run
                // to run.
                if (c.button == IDOK && std::string(c.file) == "page.htm") CheckWindowScreenshot(d, "save-as");
                proposed = TypeFileName(d, path);
            }, c.button);
            // SendMessageA returns only after the command has run, dialog included, so Found can
            // be checked right after it.
            SendMessageA(frame_, WM_COMMAND, CMD_SAVE_AS, 0);
            EXPECT_TRUE(driver.Found());
        }
        EXPECT_EQ(proposed, "small.html");
        // The write can come after the dialog closes; the wait lets it finish before the file is
        // read.
        PumpFor(std::chrono::milliseconds(200));
        std::string written = ReadWholeFile(path);
        if (c.button == IDCANCEL) {
            EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
        } else if (std::string(c.file) == "page.htm") {
            EXPECT_EQ(written, source);
        } else {
            // As text, the page keeps its visible line with "\r\n", loses every tag and leaves out
            // the title.
            EXPECT_NE(written.find("A small page.\r\n"), std::string::npos) << written;
            EXPECT_EQ(written.find('<'), std::string::npos) << written;
            EXPECT_EQ(written.find("Small"), std::string::npos) << "the title is not page text: " << written;
        }
    }
    EXPECT_EQ(Shown(window), Address("/small.html")) << "the window keeps its page";

    // The frame menu's Save As takes the document the context menu was
    // opened on, not the active window's.
    HWND other = Open("/target.html");
    ASSERT_TRUE(PumpUntil([&] { return Shown(other) == Address("/target.html"); }, std::chrono::seconds(15)));
    ASSERT_TRUE(WaitIdle(other));
    g_windowList->SetActiveWindow(other);
    std::atomic<bool> menuClosed{false};
    // The context menu runs its own modal loop, so the button-up message below returns only when
    // the menu closes. This thread looks for the menu's window class "#32768" and posts Escape to
    // it, trying 200 times at 50 ms each, about 10 seconds in all.
    std::thread closer([&] {
        for (int i = 0; i < 200 && !menuClosed; ++i) {
            HWND menu = FindWindowA("#32768", nullptr);
            if (menu && IsWindowVisible(menu)) {
                PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
                menuClosed = true;
            }
            Sleep(50);
        }
    });
    // The right click goes to the first window while the other one is active.
    SendMessageA(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(40, 40));
    SendMessageA(window, WM_RBUTTONUP, 0, MAKELPARAM(40, 40));
    closer.join();
    ASSERT_TRUE(menuClosed) << "the context menu opened";
    std::string framePath = dir_.File("frame.htm");
    {
        DialogDriver driver("Save As", [&](HWND d) { TypeFileName(d, framePath); }, IDOK);
        // Writing small.html and not target.html shows the command took the clicked window's
        // document.
        SendMessageA(frame_, WM_COMMAND, CMD_DOC_SAVE_AS, 0);
        EXPECT_TRUE(driver.Found());
    }
    EXPECT_EQ(ReadWholeFile(framePath), source);
}

// OK in "Associate" while a document is still arriving: what the old table
// chose for it (open with the registered application) gives way to the
// new table's choice (show it) when it has all arrived.
TEST_F(ViewerWindowTest, OkInAssociateLetsADocumentStillArrivingFollowTheNewTable) {
    // The type's action 4 is the one PendingAction reports as kViewerRegistered below.
    Start("TRUST SERVER TYPES=0\r\n", "[FILE TYPES SECTION INFO]\r\nVERSION=1\r\n[FILE TYPES]\r\n"
                                      "application/x-zintu-late=4,,,,zlate\r\n");
    // The server waits for the end of the request headers, sends the reply headers and the first
    // part, waits 3000 ms, then sends the rest and closes. The reply has no length, so the
    // document ends when the connection closes, and it is still arriving while the dialog is
    // driven.
    ScriptedServer server({{ScriptStep::Expect, "\r\n\r\n"},
                           {ScriptStep::Send,
                            "HTTP/1.0 200 OK\r\nContent-Type: application/x-zintu-late\r\n\r\nthe first part, "},
                           {ScriptStep::Pause, "", 3000},
                           {ScriptStep::Send, "the last part\n"},
                           {ScriptStep::Close}});
    int tile = 1;
    HWND window = g_windowList->OpenNewWindow(&tile);
    ASSERT_NE(window, nullptr);
    std::string address = "http://127.0.0.1:" + std::to_string(server.Port()) + "/late.zlate";
    ASSERT_NE(OpenTypedUrl(window, address.c_str(), nullptr, false, 0), nullptr);
    ViewerWindows* windows = GetViewerWindows();
    ASSERT_NE(windows, nullptr);
    const auto viewer = reinterpret_cast<ViewerWindow>(window);
    ASSERT_TRUE(PumpUntil([&] { return windows->PendingAction(viewer) == kViewerRegistered; },
                          std::chrono::seconds(10)));
    ASSERT_NE(g_windowList->GetLoadState(window), kWindowIdle) << "the document is still arriving";
    // Checking only Show and clearing the others makes "show" the new choice for the type.
    DialogDriver driver("Associate", [&](HWND d) {
        for (int id : {IDC_VIEWER_SAVE, IDC_VIEWER_SHOW, IDC_VIEWER_ASK, IDC_VIEWER_RUN, IDC_VIEWER_REGISTERED,
                       IDC_VIEWER_APPLICATION, IDC_VIEWER_PLUGIN})
            CheckDlgButton(d, id, id == IDC_VIEWER_SHOW ? BST_CHECKED : BST_UNCHECKED);
    }, IDOK);
    // The driver must exist before this call because the dialog is modal and returns only once it
    // is closed.
    EXPECT_EQ(OpenViewersDialog(frame_, "application/x-zintu-late"), IDOK);
    EXPECT_EQ(GetViewerTable()->FindByMimeType("application/x-zintu-late")->action, kViewerShow);
    ASSERT_TRUE(PumpUntil([&] { return Shown(window) == address; }, std::chrono::seconds(15)));
    EXPECT_TRUE(WaitIdle(window));
    // The pending choice for the window now follows the new table and is no longer
    // kViewerRegistered.
    EXPECT_EQ(windows->PendingAction(viewer), kViewerShow);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The failure screenshots are set up after Google Test has read its arguments and before any
    // test runs.
    InstallScreenshotOnFailure();
    return RUN_ALL_TESTS();
}
