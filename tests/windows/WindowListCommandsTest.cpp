// The Window and Edit menu commands on real document windows in the real
// frame under Wine and Xvfb, with pages from nginx on 127.0.0.1: duplicate
// and clone, close, close all, minimise all, cut, paste and delete (their
// keys too, through the program's own loop) and the image address.
#include <windows.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "documents/Document.h"
#include "documents/DocumentList.h"
#include "documents/FormControlWindows.h"
#include "html/HtmlElement.h"
#include "html/HtmlTables.h"
#include "layout/ReplacedElements.h"
#include "resources/CoreIds.h"
#include "tests/app/TestFrame.h"
#include "tests/support/MenuWatcher.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WindowTools.h"
#include "windows/BrowsingCommands.h"
#include "windows/OpenUrl.h"
#include "windows/WindowList.h"

using namespace testing_support;

namespace {

// Fixture over FrameTest that registers the browsing commands before each test, so the WM_COMMAND
// ids the tests send to the frame have handlers to reach.
class WindowListCommands : public FrameTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FrameTest::SetUp());
        RegisterBrowsingCommands();
    }
    // Returns the same view so that calls can be nested; a null view, a failed open or a page that
    // never arrives gives nullptr, and that null then passes through every outer Open in the
    // chain.
    HWND Open(HWND view, const std::string& path) {
        const std::string url = Url(path);
        if (!view || !OpenTypedUrl(view, url.c_str(), nullptr, true, 0) || !WaitFor(view, url))
            return nullptr;
        return view;
    }
    // SendMessage runs the command before it returns, and the 100 ms pump then handles what the
    // command posted, such as activations and closes, before the test checks anything.
    void Command(int id) {
        SendMessageA(frame_, WM_COMMAND, id, 0);
        PumpFor(std::chrono::milliseconds(100));
    }
    static DocumentList* History(HWND view) { return g_windowList->GetDocumentList(view); }
    // A real key with the held ones, seen through the program's own loop
    // (accelerators before the focused control), as a user's would be.
    static void Key(WORD key, const std::vector<WORD>& held) {
        SendKeyPress(key, held);
        RunLoopFor(300);
    }
    // Reads at most 255 characters into the buffer; any longer text comes back cut short.
    static std::string Text(HWND w) {
        char text[256] = "";
        GetWindowTextA(w, text, sizeof text);
        return text;
    }
};

// The frame's keys as the program's start-up loads them, and form fields.
class FrameKeys : public WindowListCommands {
protected:
    // The base SetUp runs first so the frame exists, then the form control windows are installed
    // so a page's input becomes a real Edit child. The accelerators go into the global table that
    // the program's loop checks.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WindowListCommands::SetUp());
        InstallFormControlWindows();
        g_accelerators = LoadAcceleratorsA(g_instance, MAKEINTRESOURCEA(ACCEL_FRAME));
        ASSERT_NE(g_accelerators, nullptr);
    }
    // Resets the form control factory and the accelerator table after the base teardown, so a
    // later test that uses only WindowListCommands runs without them.
    void TearDown() override {
        WindowListCommands::TearDown();
        RegisterFormControlFactory(nullptr);
        g_accelerators = nullptr;
    }
};

// Ctrl+X and Ctrl+V are the frame's accelerators: they reach the field
// with the keyboard as Cut and Paste, in the window's address field and in
// a form field of its page alike.
TEST_F(FrameKeys, CtrlXAndCtrlVCutAndPasteInTheAddressFieldAndInAFormField) {
    const std::string page = dir_.File("form.html");
    WriteWholeFile(page, "<title>Form</title><form><input name=q value=\"in the form\"></form>");
    HWND view = NewWindow();
    ASSERT_NE(view, nullptr);
    SendMessageA(g_mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(GetParent(view)), 0);
    ASSERT_NE(OpenLocalFileAsUrl(view, page.c_str()), nullptr);
    ASSERT_TRUE(WaitShown(view));
    g_windowList->ShowBottomToolbar(view, true);
    // The address edit is the first child of the IDC_BAR_HISTORY control in the bottom toolbar,
    // which is shown just above.
    HWND address = GetWindow(GetDlgItem(g_windowList->GetBottomToolbar(view), IDC_BAR_HISTORY), GW_CHILD);
    HWND field = FindWindowExA(view, nullptr, "Edit", nullptr);
    ASSERT_NE(address, nullptr);
    ASSERT_NE(field, nullptr) << "the page's text field";
    // The frame is brought to the foreground so the synthesised keys reach its thread.
    SetForegroundWindow(frame_);
    const struct {
        const char* where;
        HWND edit;
        const char* text;
    } fields[] = {{"address field", address, "http://127.0.0.1/typed.html"},
                  {"form field", field, "in the form"}};
    for (const auto& f : fields) {
        SCOPED_TRACE(f.where);
        SetWindowTextA(f.edit, f.text);
        SetFocus(f.edit);
        // Selecting 0 to -1 selects the whole text, so the cut takes all of it and leaves the
        // field empty.
        SendMessageA(f.edit, EM_SETSEL, 0, -1);
        // Clearing the clipboard first means an old clipboard text cannot make the check pass.
        ClearClipboard();
        Key('X', {VK_CONTROL});
        EXPECT_EQ(Text(f.edit), "");
        EXPECT_EQ(ClipboardText(), f.text);
        // Pasting twice shows that the clipboard still holds the text after the first paste and
        // that each paste goes in at the caret, so "in the form" becomes "in the formin the form".
        Key('V', {VK_CONTROL});
        Key('V', {VK_CONTROL});
        EXPECT_EQ(Text(f.edit), std::string(f.text) + f.text);
    }
    // Exactly one window remains, so none of the keys opened or closed a window.
    EXPECT_EQ(g_windowList->Count(), 1) << "no key did anything else";
}

// Ctrl+W closes the active window and only that one.
TEST_F(FrameKeys, CtrlWClosesTheActiveWindow) {
    HWND first = Open(NewWindow(), "/page.html"), second = Open(NewWindow(), "/other.html");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    SetForegroundWindow(frame_);
    // Activates first through the MDI client and gives it focus, then pumps so the window list
    // sees the activation before the assert.
    SendMessageA(g_mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(GetParent(first)), 0);
    SetFocus(GetParent(first));
    PumpFor(std::chrono::milliseconds(100));
    ASSERT_EQ(g_windowList->GetActiveWindow(), first);
    Key('W', {VK_CONTROL});
    // The close may finish later than the key, so the test pumps until the handle is gone.
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(first); })) << "the active window closed";
    EXPECT_TRUE(IsWindow(second));
    EXPECT_EQ(g_windowList->Count(), 1);
    EXPECT_EQ(g_windowList->GetActiveWindow(), second);
    Key('W', {VK_CONTROL});
    EXPECT_TRUE(PumpUntil([&] { return g_windowList->Count() == 0; }));
}

TEST_F(WindowListCommands, DuplicateAndCloneOpenTheSamePageWithItsHistory) {
    // first holds three entries: page, other and text.
    HWND first = Open(Open(Open(NewWindow(), "/page.html"), "/other.html"), "/text.html");
    ASSERT_NE(first, nullptr);
    (void)g_windowList->Navigate(first, false);
    ASSERT_TRUE(WaitFor(first, Url("/other.html")));
    // Both commands act on the same first window, so the count rises from 2 to 3 across the two
    // rounds.
    for (int command : {CMD_CLONE_WINDOW, CMD_DOC_DUPLICATE}) {
        const int before = g_windowList->Count();
        // After the first round the copy is active, so first is made active again before the
        // second command.
        g_windowList->SetActiveWindow(first);
        Command(command);
        ASSERT_EQ(g_windowList->Count(), before + 1) << command;
        HWND copy = g_windowList->GetActiveWindow();
        ASSERT_NE(copy, first) << command;
        EXPECT_TRUE(WaitFor(copy, Url("/other.html"))) << command;
        EXPECT_EQ(History(copy)->GetCount(), 3) << command;
        EXPECT_EQ(History(copy)->GetCurrentIndex(), 2) << command;
        // Its history is its own: going back there leaves the source alone.
        (void)g_windowList->Navigate(copy, false);
        EXPECT_TRUE(WaitFor(copy, Url("/page.html"))) << command;
        EXPECT_EQ(Shown(first), Url("/other.html"));
    }
}

TEST_F(WindowListCommands, CloseAllAsksAndMinimizeAllMinimisesEveryWindow) {
    HWND a = Open(NewWindow(), "/page.html"), b = Open(NewWindow(), "/other.html");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    Command(CMD_MINIMIZE_ALL);
    EXPECT_TRUE(IsIconic(GetParent(a)));
    EXPECT_TRUE(IsIconic(GetParent(b)));

    {
        // Presses Cancel on the confirmation box. The scope ends this presser before the IDOK
        // presser below is created.
        DialogPresser no("Zintu", IDCANCEL);
        Command(CMD_CLOSE_ALL);
        ASSERT_TRUE(PumpUntil([&] { return no.Presses() == 1; }, std::chrono::seconds(10)));
        EXPECT_NE(no.SeenText().find("Close all windows?"), std::string::npos) << no.SeenText();
    }
    // Pumps after the cancel so that any late close would show in the count below.
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(g_windowList->Count(), 2) << "cancelled: every window stays";
    DialogPresser yes("Zintu", IDOK);
    Command(CMD_CLOSE_ALL);
    EXPECT_TRUE(PumpUntil([] { return g_windowList->Count() == 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(yes.Presses(), 1);
}

TEST_F(WindowListCommands, DeleteClearsTheSelectionOfTheFocusedField) {
    // A plain EDIT child of the frame rather than a page field, so the check shows CMD_DELETE
    // acting on whichever control has the focus.
    HWND edit = CreateWindowExA(0, "EDIT", "keep this", WS_CHILD | WS_VISIBLE, 10, 10, 200, 24, frame_,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);
    SetForegroundWindow(frame_);
    SetFocus(edit);
    // Characters 5 to 9 of "keep this" are "this", so deleting them leaves "keep ".
    SendMessageA(edit, EM_SETSEL, 5, 9);
    Command(CMD_DELETE);
    char text[64] = "";
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "keep ");
    DestroyWindow(edit);
}

TEST_F(WindowListCommands, CopyImageAddressPutsThePicturesAddressOnTheClipboard) {
    HWND view = Showing("/page.html");
    ASSERT_NE(view, nullptr);
    Document* d = CurrentDocument(view);
    POINT image{-1, -1};
    std::string address;
    // Walks a 3-pixel grid over 600 by 400 pixels for the first img element. The break ends the
    // row, and the outer condition stops the scan once image.x is set.
    for (LONG y = 2; image.x < 0 && y < 400; y += 3) {
        for (LONG x = 2; x < 600; x += 3) {
            HtmlElement* element = d->ElementAtPoint(x, y);
            if (element && element->Type() == kTagImg) {
                // Moves two pixels further inside the picture, so the menu is opened on the image
                // and not at its edge.
                image = {x + 2, y + 2};
                address = element->GetImageUrl().GetName();
                break;
            }
        }
    }
    ASSERT_GE(image.x, 0) << "a picture on the page";
    ClearClipboard();
    // The fourth item of the picture's menu.
    MenuSeen seen = Menu(view, image, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
    // The first item being CMD_GET_FIGURE shows that the picture's menu opened and not the page's.
    EXPECT_EQ(seen.firstId, static_cast<UINT>(CMD_GET_FIGURE));
    // The address must be absolute on the local server, starting with its root URL.
    EXPECT_EQ(address.rfind(Url("/"), 0), 0u) << address;
    EXPECT_EQ(ClipboardText(), address);
}

}  // namespace
