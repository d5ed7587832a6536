// Browsing as a user does it, in the real frame under Wine and Xvfb, with
// real input from the system's queue through the program's own message
// loop: forms that ask before they leave (over plain http, by mail), typed
// addresses in a window's address field, what a window shows when a load of
// a page it has in the cache fails, and compose windows that send to a mail
// server and post to a news server on 127.0.0.1.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/FrameWindow.h"
#include "app/MessageLoop.h"
#include "app/SettingsHandOver.h"
#include "core/AppGlobals.h"
#include "core/Preferences.h"
#include "documents/Document.h"
#include "documents/DocumentList.h"
#include "documents/FormControlWindows.h"
#include "core/CommandLine.h"
#include "mailnews/ComposeWindow.h"
#include "mailnews/MailFile.h"
#include "mailnews/NewsReader.h"
#include "net/UrlRecord.h"
#include "net/UrlRegistry.h"
#include "resources/BrowsingIds.h"
#include "resources/CoreIds.h"
#include "resources/MailIds.h"
#include "tests/app/TestFrame.h"
#include "tests/support/LocalServer.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WindowTools.h"
#include "windows/BrowsingCommands.h"
#include "windows/OpenUrl.h"
#include "windows/WindowList.h"

using namespace testing_support;

namespace {

// Types the text on the keyboard, then presses the key (0: none).
void TypeKeys(const std::string& text, WORD then) {
    // Each character becomes a Unicode key-down and key-up pair carrying the character in wScan
    // and no virtual key, so it arrives as a character whatever the keyboard layout. The cast
    // through unsigned char keeps bytes above 127 in 128..255 instead of sign-extending them. "ab"
    // gives four events.
    std::vector<INPUT> in;
    for (char c : text) {
        INPUT i = {};
        i.type = INPUT_KEYBOARD;
        i.ki.wScan = static_cast<unsigned char>(c);
        i.ki.dwFlags = KEYEVENTF_UNICODE;
        in.push_back(i);
        i.ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        in.push_back(i);
    }
    // All characters go in one SendInput call so they queue together. An empty text skips the
    // call, which lets callers press only Enter with TypeKeys("", VK_RETURN).
    if (!in.empty()) SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
    // The closing key is queued behind the characters. RunLoopFor then lets the program's own loop
    // deliver all of them as a user's typing would be.
    if (then) SendKeyPress(then);
    RunLoopFor(300);
}

// A left click at the middle of the window.
void ClickMiddle(HWND window) {
    // GetWindowRect gives screen coordinates of the whole window. Its centre is therefore a screen
    // point, which is what absolute mouse input needs.
    RECT r;
    GetWindowRect(window, &r);
    INPUT in[3] = {};
    for (INPUT& i : in) i.type = INPUT_MOUSE;
    // Absolute mouse positions are normalised to 0..65535 across the screen. The centre's integer
    // pixel is scaled by 65535 / (width - 1): on a 1024-pixel-wide screen a centre at x = 512
    // becomes 512 * 65535 / 1023, about 32800.
    in[0].mi.dx = static_cast<LONG>((r.left + r.right) / 2 * 65535.0 / (GetSystemMetrics(SM_CXSCREEN) - 1));
    in[0].mi.dy = static_cast<LONG>((r.top + r.bottom) / 2 * 65535.0 / (GetSystemMetrics(SM_CYSCREEN) - 1));
    // Only the first event moves the pointer. The button events carry no position, so the press
    // and release happen at the point just reached.
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    // One SendInput call keeps the move, press and release together in the queue, so no other
    // input can land between them.
    SendInput(3, in, sizeof in[0]);
    // A plain loop: a question box the click opens runs its own, which the
    // end of RunLoopFor's loop would close.
    PumpFor(std::chrono::milliseconds(300));
}

// An HTTP/1.0 reply of a page with the given title.
std::string Reply(const std::string& title) {
    // Content-Length is taken from the body actually built, so the reply is exactly as long as
    // announced. For "Thanks" the body is 19 + 6 + 18 + 6 + 11 = 60 bytes.
    const std::string body = "<html><head><title>" + title + "</title></head><p>" + title + "</p></html>";
    return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// What the mail sink on 127.0.0.1 kept: message n and its envelope.
std::string SunkFile(int n, const char* extension) {
    // Message n of the sink sits at "mail/<n><extension>", so (3, ".env") names "mail/3.env".
    // Counting treats an empty answer as no such message.
    return ServerFileFromEnv("SMTP", ("mail/" + std::to_string(n) + extension).c_str());
}
int SunkMailCount() {
    // The sink's messages are counted from 1 up to the first one that reads empty. The count is
    // re-read on each call, so a PumpUntil predicate sees a message as soon as it is filed.
    int n = 0;
    while (!SunkFile(n + 1, ".eml").empty()) ++n;
    return n;
}

// Builds on FrameTest with the browsing commands and the windows for form controls. TearDown
// resets the control factory only after the frame has been torn down, so the next test starts
// without it.
class Browsing : public FrameTest {
protected:
    void SetUp() override {
        // If the frame could not be made, SetUp stops here. The registrations then never run
        // against a half-made frame.
        ASSERT_NO_FATAL_FAILURE(FrameTest::SetUp());
        RegisterBrowsingCommands();
        InstallFormControlWindows();
    }
    void TearDown() override {
        FrameTest::TearDown();
        RegisterFormControlFactory(nullptr);
    }
    std::string MoreIni() const override {
        // Points the MAIL section at the sink's port read from the environment. ADDRESS is the
        // sender the mail tests later expect in envelopes and messages.
        return "[MAIL]\r\nSERVER=127.0.0.1:" + std::to_string(ServerPortFromEnv("SMTP")) +
               "\r\nADDRESS=me@zintu.test\r\n";
    }

    // Runs until the window shows the URL, laid out and idle.
    bool WaitShowing(HWND view, const std::string& url) {
        // Allows 15 seconds instead of PumpUntil's default 5, since several loads go through
        // scripted or refusing servers before they settle.
        return PumpUntil(
            [&] {
                Document* d = CurrentDocument(view);
                // Matching the URL alone is not enough: the window may report the new address
                // before the page is laid out or its load has ended.
                return Shown(view) == url && d->IsFormatted() && Idle(view);
            },
            std::chrono::seconds(15));
    }
    // A maximised window with its bottom bar, the frame in front.
    HWND FrontWindow() {
        // Returns null when no window could be opened. Otherwise the view's MDI child (its parent)
        // is maximised, and the frame is brought to the foreground so that input sent through
        // SendInput reaches this program.
        int tile = 1;
        HWND view = g_windowList->OpenNewWindow(&tile);
        if (!view) return nullptr;
        g_windowList->ShowBottomToolbar(view, true);
        SendMessageA(g_mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(GetParent(view)), 0);
        SetForegroundWindow(frame_);
        PumpFor(std::chrono::milliseconds(200));
        return view;
    }
    // A window showing a local page with the body.
    HWND ShowingPage(const std::string& name, const std::string& body) {
        // The page is written into the test's folder and opened as a local file URL. Null comes
        // back at the first step that fails. The last 200 ms of the loop let the form's control
        // windows appear before callers look for them.
        const std::string path = dir_.File(name);
        WriteWholeFile(path, "<html><head><title>Page</title></head><body>" + body + "</body></html>");
        HWND view = FrontWindow();
        if (!view || !OpenLocalFileAsUrl(view, path.c_str())) return nullptr;
        if (!WaitShown(view)) return nullptr;
        RunLoopFor(200);
        return view;
    }
    // The page's button with the label.
    static HWND PageButton(HWND view, const char* label) {
        // Only the view's direct children are walked. The form's controls are real child windows,
        // matched by class name (case-insensitively) and exact label. A class name longer than the
        // 16-byte buffer is cut off and can never equal "Button".
        for (HWND w = GetWindow(view, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
            char className[16] = "";
            GetClassNameA(w, className, sizeof className);
            if (lstrcmpiA(className, "Button") == 0 && WindowTitle(w) == label) return w;
        }
        return nullptr;
    }
    // Clicks the button; a question box that comes is answered with the
    // button (0: none is expected) and its text answered.
    std::string ClickAndAnswer(HWND button, int answer, const char* shot = nullptr) {
        // With no answer expected, this is a plain click. Otherwise a DialogDriver waits on
        // another thread for the program's question box, because the modal box runs its own loop
        // and would block this one. The driver records the box's texts, takes the optional
        // screenshot, then presses the answer.
        if (!answer) {
            ClickMiddle(button);
            return "";
        }
        std::string seen;
        DialogDriver driver("Zintu", [&](HWND box) {
            seen = StaticTexts(box);
            if (shot) CheckWindowScreenshot(box, shot);
        }, answer);
        ClickMiddle(button);
        PumpUntil([&] { return driver.Found(); }, std::chrono::seconds(10));
        RunLoopFor(200);
        return seen;
    }

    const std::string nginx_ = Url("");
};

// --- forms that ask before they leave --------------------------------------------------

TEST_F(Browsing, AFormOverPlainHttpLeavesOnlyWhenTheUserSaysOk) {
    // A GET carries the value in its request line, a POST in its body.
    ScriptedServer server({{ScriptStep::Expect, "\r\n\r\n"},
                           {ScriptStep::Expect, "q=case"},
                           {ScriptStep::Send, Reply("Thanks")},
                           {ScriptStep::Close, ""}});
    // Each form posts to the scripted server on its own port, so the server's connection count and
    // received text show whether the submission left.
    const std::string action = "http://127.0.0.1:" + std::to_string(server.Port()) + "/answer";
    // Each case combines a method, the WARN INSECURE FORM preference, the button pressed in the
    // question (0 when none is expected) and whether the form should reach the server. Cancel
    // sends nothing; OK, or no warning at all, sends it.
    struct Case {
        const char* method;
        bool warn;   // USER PREFS "WARN INSECURE FORM"
        int answer;  // the button pressed in the question, 0: no question
        bool sent;
    } const cases[] = {
        {"post", true, IDCANCEL, false},
        {"post", true, IDOK, true},
        {"get", true, IDCANCEL, false},
        {"get", true, IDOK, true},
        {"post", false, 0, true},
    };
    // n numbers the cases from 1. It names both the page file and the field's value, so case 3
    // shows form3.html and sends q=case3, which cannot match any other case's text in Received.
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        SCOPED_TRACE(std::string(c.method) + " case " + std::to_string(n));
        // The preference is set before the page is shown and clicked. Each case can therefore turn
        // the question on or off.
        g_preferences->Set(PrefInt::WarnInsecureForm, c.warn ? 1 : 0);
        const std::string value = "case" + std::to_string(n);
        HWND view = ShowingPage("form" + std::to_string(n) + ".html",
                                "<form method=" + std::string(c.method) + " action=\"" + action +
                                    "\"><input name=q value=" + value + "><input type=submit value=Send></form>");
        ASSERT_NE(view, nullptr);
        HWND send = PageButton(view, "Send");
        ASSERT_NE(send, nullptr);
        const int before = server.Connections();
        // Only the first case saves a screenshot of the question, so one picture covers all the
        // cases.
        const std::string asked = ClickAndAnswer(send, c.answer, n == 1 ? "form-unencrypted-question" : nullptr);
        if (c.answer) {
            EXPECT_NE(asked.find("submitted without encryption. Do you want to continue?"), std::string::npos) << asked;
        }
        if (c.sent) {
            // A GET adds the form's data to the action's address, so the window shows action +
            // "?q=caseN". A POST leaves the action as it is.
            ASSERT_TRUE(WaitShowing(view, action + (std::string(c.method) == "get" ? "?q=" + value : "")));
            EXPECT_EQ(server.Connections(), before + 1);
            EXPECT_NE(server.Received().find("q=" + value), std::string::npos) << server.Received();
        } else {
            // The loop runs for a full second so that a submission sent late would still reach the
            // server before the counts are compared.
            RunLoopFor(1000);
            EXPECT_EQ(server.Connections(), before) << "nothing leaves after Cancel";
            EXPECT_EQ(server.Received().find("q=" + value), std::string::npos);
            EXPECT_TRUE(Idle(view));
            const std::string shown = Shown(view);
            // The last ten characters of the shown address are compared, ignoring case, with
            // "formN.html". That name is exactly ten characters while n has one digit, as it does
            // for these five cases.
            EXPECT_EQ(lstrcmpiA(shown.substr(shown.size() - 10).c_str(), ("form" + std::to_string(n) + ".html").c_str()), 0)
                << "the page stays: " << shown;
        }
    }
    EXPECT_TRUE(g_boxTexts.empty()) << g_boxTexts.front();
}

TEST_F(Browsing, AFormByMailAsksWhetherTheUsersAddressGoesWithIt) {
    struct Case {
        int answer;
        const char* sender;  // the envelope's sender; null: no mail
    } const cases[] = {
        {IDCANCEL, nullptr},
        {IDYES, "me@zintu.test"},
        {IDNO, "nobody@sender.invalid"},
    };
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        SCOPED_TRACE("case " + std::to_string(n));
        // Cleared for each case, because the success box is later checked as the first text
        // collected.
        g_boxTexts.clear();
        HWND view = ShowingPage("mailform" + std::to_string(n) + ".html",
                                "<form method=post action=\"mailto:forms@zintu.test\"><input name=q value=mail" +
                                    std::to_string(n) + "><input type=submit value=Send></form>");
        ASSERT_NE(view, nullptr);
        HWND send = PageButton(view, "Send");
        ASSERT_NE(send, nullptr);
        // Taken before the click, so the wait below looks for exactly one new message in the sink.
        const int before = SunkMailCount();
        const std::string asked = ClickAndAnswer(send, c.answer, n == 1 ? "form-by-mail-question" : nullptr);
        EXPECT_NE(asked.find("submitted via email"), std::string::npos) << asked;
        if (!c.sender) {
            RunLoopFor(1500);
            EXPECT_EQ(SunkMailCount(), before) << "nothing is sent after Cancel";
            EXPECT_TRUE(Idle(view));
            EXPECT_TRUE(g_boxTexts.empty());
            continue;
        }
        // The loop waits both for the message to reach the sink and for the program's box, since
        // the box may come after the sink has filed the mail.
        ASSERT_TRUE(PumpUntil([&] { return SunkMailCount() == before + 1 && !g_boxTexts.empty(); },
                              std::chrono::seconds(15)));
        EXPECT_EQ(g_boxTexts.front(), "Message(s) posted");
        const std::string envelope = SunkFile(before + 1, ".env");
        // The envelope's first line names the sender. If the envelope has no newline, find answers
        // npos, substr takes the whole text, and the comparison still works.
        EXPECT_EQ(envelope.substr(0, envelope.find('\n')), std::string("from ") + c.sender);
        const std::string mail = SunkFile(before + 1, ".eml");
        EXPECT_NE(mail.find("q=mail" + std::to_string(n)), std::string::npos) << mail;
        // The user's address appears anywhere in the message only when the answer was Yes. This
        // separates the Yes case from the No case beyond the envelope.
        EXPECT_EQ(mail.find("me@zintu.test") != std::string::npos, c.answer == IDYES) << mail;
        EXPECT_TRUE(PumpUntil([&] { return Idle(view); }));
    }
}

// --- the address field -------------------------------------------------------------------

TEST_F(Browsing, EachAddressEnteredInTheFieldOpensItselfEvenAfterAnUntitledPage) {
    // The untitled page comes over HTTP/1.0 without Content-Length, so the server closing the
    // connection is what ends its body.
    ScriptedServer untitled({{ScriptStep::Expect, "\r\n\r\n"},
                             {ScriptStep::Send, "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n"
                                                "<html><body><p>A page without a title.</p></body></html>"},
                             {ScriptStep::Close, ""}});
    const std::string bare = "127.0.0.1:" + std::to_string(untitled.Port()) + "/untitled.html";
    // The steps alternate between the untitled page and titled pages, so a typed address must open
    // even right after a page with no title.
    const struct {
        std::string typed, shown;
    } steps[] = {
        {bare, "http://" + bare},
        {nginx_.substr(7) + "/other.html", nginx_ + "/other.html"},
        {bare, "http://" + bare},
        {nginx_.substr(7) + "/text.html", nginx_ + "/text.html"},
        {nginx_.substr(7) + "/page.html", nginx_ + "/page.html"},
    };
    // The address goes into the field key by key, or whole (as another
    // program's text put there); Enter is a key either way. The list keeps
    // an untitled page's entry, its address, selected.
    for (bool keyByKey : {true, false}) {
        // Each pass uses a new window from FrontWindow, so its history list starts empty and the
        // count checked after the steps covers only that pass.
        SCOPED_TRACE(keyByKey ? "typed" : "put in whole");
        HWND view = FrontWindow();
        ASSERT_NE(view, nullptr);
        HWND combo = GetDlgItem(g_windowList->GetBottomToolbar(view), IDC_BAR_HISTORY);
        HWND edit = GetWindow(combo, GW_CHILD);
        for (const auto& step : steps) {
            ClickMiddle(edit);
            if (keyByKey) {
                // Home, then Shift+End, selects the field's whole text, so the typed address
                // replaces what the field showed.
                SendKeyPress(VK_HOME);
                SendKeyPress(VK_END, {VK_SHIFT});
                TypeKeys(step.typed, VK_RETURN);
            } else {
                // SetWindowTextA changes the field without any key messages. Only the Enter that
                // follows reaches the field as a key.
                SetWindowTextA(edit, step.typed.c_str());
                TypeKeys("", VK_RETURN);
            }
            EXPECT_TRUE(WaitShowing(view, step.shown)) << step.typed << " shows " << Shown(view);
            // The combo box's own text must equal the address shown, which shows that the entry
            // chosen in the list is the one for the current page.
            char text[300] = "";
            GetWindowTextA(combo, text, sizeof text);
            EXPECT_EQ(std::string(text), step.shown);
        }
        // Enter on the address the field shows still goes back to its entry.
        ClickMiddle(edit);
        // The field still holds the last address. Enter must show that page again without adding
        // an entry, so the window's list stays at five entries for the five steps, including both
        // visits to the untitled page.
        TypeKeys("", VK_RETURN);
        EXPECT_TRUE(WaitShowing(view, steps[4].shown));
        EXPECT_EQ(g_windowList->GetDocumentList(view)->GetCount(), 5);
        if (keyByKey) CheckWindowScreenshot(frame_, "typed-addresses");
    }
    EXPECT_TRUE(g_boxTexts.empty()) << g_boxTexts.front();
}

// --- failed loads of pages the cache holds -----------------------------------------------

// A page too long to be held in memory (its copy is kept in a cache file);
// with cut, the reply announces the whole length but ends half way.
std::string LongReply(const std::string& title, bool cut = false) {
    // 2000 lines of about 25 bytes each make the body long. For "Kept" it is 44 + 2000 * 22 + 6890
    // digit bytes + 14 = 50948 bytes. With cut, the full length is still announced but only the
    // first 25474 bytes are sent.
    std::string body = "<html><head><title>" + title + "</title></head><body>";
    for (int i = 0; i < 2000; ++i) body += "<p>Line " + std::to_string(i) + " of " + title + ".</p>\n";
    body += "</body></html>";
    const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\nLast-Modified: Mon, 07 Dec 2026 10:00:00 GMT\r\n\r\n";
    return head + (cut ? body.substr(0, body.size() / 2) : body);
}

// A script for one connection: wait for the end of the request's headers, send the reply, and
// close.
std::vector<ScriptStep> Serving(const std::string& reply) {
    return {{ScriptStep::Expect, "\r\n\r\n"}, {ScriptStep::Send, reply}, {ScriptStep::Close, ""}};
}

// Tests of reloads that fail or arrive cut short for pages whose copy is kept in a cache file.
class CachedPages : public Browsing {
protected:
    // A window showing the URL, the active one.
    HWND ShowingUrl(const std::string& url) {
        // The window is made the active one. Reload is then sent to the frame rather than to the
        // view, and acts on this window.
        HWND view = FrontWindow();
        if (!view || !OpenTypedUrl(view, url.c_str(), nullptr, true, 0) || !WaitShowing(view, url)) return nullptr;
        g_windowList->SetActiveWindow(view);
        return view;
    }
    void Reload() {
        // Reload goes to the frame as a menu command would. The short loop afterwards only starts
        // the load; callers wait for what follows.
        SendMessageA(frame_, WM_COMMAND, CMD_RELOAD, 0);
        PumpFor(std::chrono::milliseconds(200));
    }
    // The caption comes from the window list's record of the view, read from its frame window.
    std::string Caption(HWND view) { return WindowTitle(g_windowList->FindWindowById(view)->Frame()); }
};

TEST_F(CachedPages, AFailedReloadShowsTheCopyTheCacheKept) {
    // The server is held by a pointer so it can be destroyed partway through the test, leaving its
    // port with nothing listening.
    auto server = std::make_unique<ScriptedServer>(Serving(LongReply("Kept")));
    const std::string url = "http://127.0.0.1:" + std::to_string(server->Port()) + "/kept.html";
    HWND view = ShowingUrl(url);
    ASSERT_NE(view, nullptr);
    // The page's record is fetched once, so the same record can be checked after the reload fails.
    UrlHandle record = UrlRegistry::Instance()->FindWithFragment(url.c_str());
    ASSERT_EQ(record->GetStorage(), kStoredInFile) << "a long page is kept in a cache file";
    // From here on, any copy of the page can only come from the cache.
    server.reset();  // the port refuses from now on
    Reload();
    ASSERT_TRUE(WaitShowing(view, url));
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(g_boxTexts.empty()) << "the kept copy is shown instead of the error: " << g_boxTexts.front();
    // rfind with position 0 is a prefix test: it answers 0 only when the caption starts with the
    // page's title.
    EXPECT_EQ(Caption(view).rfind("Kept", 0), 0u) << Caption(view);
    EXPECT_EQ(record->GetLoadStatus(true), kLoadLoaded);
    EXPECT_EQ(record->GetStorage(), kStoredInFile);
    EXPECT_FALSE(ReadWholeFile(record->GetLocalFilePath()).empty()) << "the cache file stays";
    CheckWindowScreenshot(frame_, "failed-reload-kept-copy");
    // The cache still has the page for a window of its own.
    HWND fresh = FrontWindow();
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(OpenTypedUrl(fresh, url.c_str(), nullptr, true, 0), nullptr);
    ASSERT_TRUE(WaitShowing(fresh, url));
    EXPECT_EQ(Caption(fresh).rfind("Kept", 0), 0u) << Caption(fresh);
    EXPECT_TRUE(g_boxTexts.empty()) << g_boxTexts.front();
}

TEST_F(CachedPages, AReloadCutShortIsToldAndNeverTakenForTheDocument) {
    // The server stays up. Only its script changes, so the reload below gets the cut reply on the
    // same port.
    ScriptedServer server(Serving(LongReply("Whole")));
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/whole.html";
    HWND view = ShowingUrl(url);
    ASSERT_NE(view, nullptr);
    server.SetScript(Serving(LongReply("Whole", true)));
    Reload();
    // The loop first waits up to 15 seconds for the error box, then for the window to go idle, so
    // the record is checked only after the load has ended.
    ASSERT_TRUE(PumpUntil([] { return !g_boxTexts.empty(); }, std::chrono::seconds(15)));
    ASSERT_TRUE(PumpUntil([&] { return Idle(view); }));
    EXPECT_NE(g_boxTexts[0].find("Connection closed by remote server"), std::string::npos) << g_boxTexts[0];
    UrlHandle record = UrlRegistry::Instance()->FindWithFragment(url.c_str());
    // Half of the reply must not be marked loaded, or it would later be served in place of the
    // page.
    EXPECT_NE(record->GetLoadStatus(true), kLoadLoaded) << "half a page is not the document";
    // Opened again, the page is asked for anew, not taken from what came.
    server.SetScript(Serving(LongReply("Again")));
    const int before = server.Connections();
    HWND fresh = FrontWindow();
    ASSERT_NE(OpenTypedUrl(fresh, url.c_str(), nullptr, true, 0), nullptr);
    ASSERT_TRUE(WaitShowing(fresh, url));
    EXPECT_EQ(server.Connections(), before + 1);
    EXPECT_EQ(Caption(fresh).rfind("Again", 0), 0u) << Caption(fresh);
}

// --- compose windows ---------------------------------------------------------------------

class ComposeWindows : public Browsing {
protected:
    // Compose commands are registered after the browsing commands and form-control windows of
    // Browsing::SetUp.
    void SetUp() override {
        Browsing::SetUp();
        RegisterComposeCommands();
    }
    std::string MoreIni() const override {
        // NEWS SERVER comes before Browsing's MAIL section and NAME after it. NAME is the name the
        // posting tests expect in parentheses after the address in From.
        return "NEWS SERVER=127.0.0.1:" + std::to_string(ServerPortFromEnv("NNTP")) + "\r\n" +
               Browsing::MoreIni() + "NAME=Me Myself\r\n";
    }
    // The fields panel of the compose window.
    static HWND Fields(HWND compose) {
        // The panel is the one direct child of the compose window that holds a To field. Null
        // comes back when none does.
        for (HWND w = GetWindow(compose, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
            if (GetDlgItem(w, IDC_MAIL_TO)) return w;
        return nullptr;
    }
    // The compose window the command opens, checked as the user sees it.
    HWND OpenedBy(int command) {
        // The command goes to the frame, and the window it opened is taken as the active one.
        // Class, MDI parent, title and visibility are checked with EXPECT, so a mismatch is
        // reported but the window is still returned.
        SendMessageA(frame_, WM_COMMAND, command, 0);
        RunLoopFor(200);
        HWND compose = g_windowList->GetActiveWindow();
        if (!compose || !g_windowList->IsComposeWindow(compose)) return nullptr;
        char className[32] = "";
        GetClassNameA(compose, className, sizeof className);
        EXPECT_STREQ(className, "ZUV_Mail");
        EXPECT_EQ(GetParent(compose), g_mdiClient) << "an MDI child of the frame";
        EXPECT_EQ(WindowTitle(compose), "Zintu mail");
        EXPECT_TRUE(IsWindowVisible(compose));
        return compose;
    }
    // Real keys into a field of the panel.
    static void TypeInto(HWND panel, int field, const std::string& text) {
        // An empty text types nothing and clicks nothing. Table cases with "" therefore leave that
        // field as it was.
        if (text.empty()) return;
        ClickMiddle(GetDlgItem(panel, field));
        TypeKeys(text, 0);
    }
    // Reads at most 1999 characters of the panel's field with that id.
    static std::string FieldOf(HWND compose, int field) {
        char text[2000] = "";
        GetDlgItemTextA(Fields(compose), field, text, sizeof text);
        return text;
    }
};

// The articles the news server on 127.0.0.1 filed in a group, as stored.
std::string FiledArticle(const char* group, int n) {
    // The news server files an article of group zintu.<group> under
    // news/spool/articles/zintu/<group>/<n>, so ("misc", 2) reads that group's second article.
    return ServerFileFromEnv("NNTP", ("news/spool/articles/zintu/" + std::string(group) + "/" + std::to_string(n)).c_str());
}
int FiledArticles(const char* group) {
    // Counted from 1 up to the first article that reads empty, the same way the mail sink is
    // counted.
    int n = 0;
    while (!FiledArticle(group, n + 1).empty()) ++n;
    return n;
}

TEST_F(ComposeWindows, NewMailOpensAComposeWindowWhoseSendReachesTheMailServer) {
    // Both mail commands are tried, one sent by the panel's button and one by Mail > Send.
    // recipients is the exact list of "to" lines the envelope should hold.
    struct Case {
        int command;
        const char *to, *cc, *bcc;
        bool sendButton;        // the panel's Send button, else Mail > Send
        const char* recipients; // the envelope's "to" lines
    } const cases[] = {
        {CMD_NEW_MAIL_WINDOW, "friend@zintu.test", "copy@zintu.test", "", true,
         "to friend@zintu.test\nto copy@zintu.test\n"},
        // Blind copies go with a mail to someone.
        {CMD_NEW_MAIL, "", "copy@zintu.test", "hidden@zintu.test", false,
         "to copy@zintu.test\nto hidden@zintu.test\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        SCOPED_TRACE("case " + std::to_string(n));
        g_boxTexts.clear();
        HWND compose = OpenedBy(c.command);
        ASSERT_NE(compose, nullptr);
        HWND panel = Fields(compose);
        ASSERT_NE(panel, nullptr);
        const std::string subject = "Greetings " + std::to_string(n);
        TypeInto(panel, IDC_MAIL_TO, c.to);
        TypeInto(panel, IDC_MAIL_CC, c.cc);
        TypeInto(panel, IDC_MAIL_BCC, c.bcc);
        TypeInto(panel, IDC_MAIL_SUBJECT, subject);
        TypeInto(panel, IDC_MAIL_BODY, "Written in the compose window.");
        if (n == 1) CheckWindowScreenshot(frame_, "compose-window");
        const int before = SunkMailCount();
        // Two ways of sending: a real click on the panel's button, or the frame's Send command as
        // the menu gives it.
        if (c.sendButton) ClickMiddle(GetDlgItem(panel, IDC_MAIL_SEND));
        else SendMessageA(frame_, WM_COMMAND, CMD_SEND, 0);
        // Waits until the message has reached the sink and the compose window is gone, since a
        // successful send also closes the window.
        ASSERT_TRUE(PumpUntil([&] { return SunkMailCount() == before + 1 && !IsWindow(compose); },
                              std::chrono::seconds(15)))
            << "the mail is sent and the window closes";
        ASSERT_EQ(g_boxTexts.size(), 1u);
        EXPECT_EQ(g_boxTexts[0], "Message(s) posted");
        // After the sender's line come the To, Cc and Bcc addresses in field order. Case 2 has no
        // To, so its list starts with the copy.
        EXPECT_EQ(SunkFile(before + 1, ".env"), std::string("from me@zintu.test\n") + c.recipients);
        const std::string mail = SunkFile(before + 1, ".eml");
        EXPECT_NE(mail.find("Subject: " + subject + "\r\n"), std::string::npos) << mail;
        EXPECT_NE(mail.find("Written in the compose window."), std::string::npos) << mail;
        EXPECT_FALSE(g_windowList->IsComposeWindow(compose));
    }
}

// Two of the four recipients are refused by the sink, as the expected texts show: one in To and
// one in Bcc.
TEST_F(ComposeWindows, EachRefusedRecipientIsToldAndTheOthersGetTheMail) {
    g_boxTexts.clear();
    HWND compose = OpenedBy(CMD_NEW_MAIL_WINDOW);
    ASSERT_NE(compose, nullptr);
    HWND panel = Fields(compose);
    TypeInto(panel, IDC_MAIL_TO, "friend@zintu.test, refused.one@zintu.test");
    TypeInto(panel, IDC_MAIL_CC, "copy@zintu.test");
    TypeInto(panel, IDC_MAIL_BCC, "refused.two@zintu.test");
    TypeInto(panel, IDC_MAIL_SUBJECT, "Partly");
    TypeInto(panel, IDC_MAIL_BODY, "Not for everyone.");
    const int before = SunkMailCount();
    ClickMiddle(GetDlgItem(panel, IDC_MAIL_SEND));
    // The loop waits for the filed message and at least three boxes, then runs a little longer, so
    // a fourth box would make the exact comparison fail.
    ASSERT_TRUE(PumpUntil([&] { return SunkMailCount() == before + 1 && g_boxTexts.size() >= 3; },
                          std::chrono::seconds(15)));
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(g_boxTexts, (std::vector<std::string>{
                              "refused.one@zintu.test\r\n\r\nMailbox unavailable (e.g. not found or no access)",
                              "refused.two@zintu.test\r\n\r\nMailbox unavailable (e.g. not found or no access)",
                              "The mail server refused some of the recipients; the others got the message"}));
    // Only the accepted recipients appear in the envelope.
    EXPECT_EQ(SunkFile(before + 1, ".env"), "from me@zintu.test\nto friend@zintu.test\nto copy@zintu.test\n");
    // What the user wrote stays for another try.
    EXPECT_TRUE(IsWindow(compose));
}

// Covers two cases: a message with no recipients, and one with blind copies only. Neither is sent,
// and the compose window keeps its subject. Without a mail server, no compose window opens.
TEST_F(ComposeWindows, WithoutAMailServerOrARecipientNothingIsSentAndTheUserIsTold) {
    // No recipient, or blind copies alone: the window stays, with what was
    // written, and the user is told.
    HWND compose = OpenedBy(CMD_NEW_MAIL);
    ASSERT_NE(compose, nullptr);
    TypeInto(Fields(compose), IDC_MAIL_SUBJECT, "Nobody");
    const int before = SunkMailCount();
    // The first pass types nothing, because TypeInto skips empty text. The second pass fills only
    // BCC.
    for (const char* bcc : {"", "hidden@zintu.test"}) {
        TypeInto(Fields(compose), IDC_MAIL_BCC, bcc);
        g_boxTexts.clear();
        SendMessageA(frame_, WM_COMMAND, CMD_SEND, 0);
        // Runs long enough for the refusal box, then checks that exactly one came.
        RunLoopFor(500);
        ASSERT_EQ(g_boxTexts.size(), 1u);
        EXPECT_NE(g_boxTexts[0].find("No recpipient specified"), std::string::npos) << g_boxTexts[0];
        EXPECT_TRUE(IsWindow(compose));
        EXPECT_EQ(FieldOf(compose, IDC_MAIL_SUBJECT), "Nobody");
    }
    EXPECT_EQ(SunkMailCount(), before);
    // No mail server: no window.
    g_boxTexts.clear();
    // With the mail server preference emptied, the new-mail command must refuse before opening any
    // window.
    g_preferences->Set(PrefText::MailServer, "");
    SendMessageA(frame_, WM_COMMAND, CMD_NEW_MAIL_WINDOW, 0);
    RunLoopFor(200);
    ASSERT_EQ(g_boxTexts.size(), 1u);
    EXPECT_NE(g_boxTexts[0].find("No mail server specified"), std::string::npos) << g_boxTexts[0];
    // The compose window from before is still the active one, so no window was opened in its
    // place.
    EXPECT_EQ(g_windowList->GetActiveWindow(), compose) << "no other window opened";
}

TEST_F(ComposeWindows, AMailtoAddressOpensAComposeWindowWithItsRecipientAndSubject) {
    HWND view = FrontWindow();
    ASSERT_NE(view, nullptr);
    // The mailto address opens a compose window instead of a page, so OpenTypedUrl answers null.
    // %20 is decoded to a space in both the recipient and the subject.
    EXPECT_EQ(OpenTypedUrl(view, "mailto:some%20one@zintu.test?subject=Hello%20there&body=x", nullptr, true, 0),
              nullptr);
    RunLoopFor(200);
    HWND compose = g_windowList->GetActiveWindow();
    ASSERT_TRUE(g_windowList->IsComposeWindow(compose));
    char text[100] = "";
    GetDlgItemTextA(Fields(compose), IDC_MAIL_TO, text, sizeof text);
    EXPECT_STREQ(text, "some one@zintu.test");
    GetDlgItemTextA(Fields(compose), IDC_MAIL_SUBJECT, text, sizeof text);
    EXPECT_STREQ(text, "Hello there");
    EXPECT_NE(g_windowList->GetLoadState(view), kWindowLoading) << "the window is not left busy";
    // The next window starts empty.
    HWND next = OpenedBy(CMD_NEW_MAIL_WINDOW);
    ASSERT_NE(next, nullptr);
    GetDlgItemTextA(Fields(next), IDC_MAIL_TO, text, sizeof text);
    EXPECT_STREQ(text, "");
}

TEST_F(ComposeWindows, APostingAddressOpensAWindowWhoseSendPostsTheArticle) {
    HWND view = FrontWindow();
    ASSERT_NE(view, nullptr);
    // A newspost address names the group. It fills Newsgroups and leaves To empty.
    EXPECT_EQ(OpenTypedUrl(view, "newspost:zintu.misc", nullptr, true, 0), nullptr);
    RunLoopFor(200);
    HWND compose = g_windowList->GetActiveWindow();
    ASSERT_TRUE(g_windowList->IsComposeWindow(compose));
    EXPECT_EQ(WindowTitle(compose), "Zintu mail");
    EXPECT_EQ(FieldOf(compose, IDC_MAIL_NEWSGROUPS), "zintu.misc");
    EXPECT_EQ(FieldOf(compose, IDC_MAIL_TO), "");
    HWND panel = Fields(compose);
    TypeInto(panel, IDC_MAIL_SUBJECT, "First post");
    // Enter ends the first body line. The second line starts with a dot, which the news protocol's
    // rule doubles on the wire.
    ClickMiddle(GetDlgItem(panel, IDC_MAIL_BODY));
    TypeKeys("Hello group", VK_RETURN);
    TypeKeys(".a line with a dot", 0);
    CheckWindowScreenshot(frame_, "posting-window");
    g_boxTexts.clear();
    // A group zintu.misc is filed under the spool folder "misc" (see FiledArticle).
    const int before = FiledArticles("misc");
    ClickMiddle(GetDlgItem(panel, IDC_MAIL_SEND));
    ASSERT_TRUE(PumpUntil([&] { return FiledArticles("misc") == before + 1 && !IsWindow(compose); },
                          std::chrono::seconds(20)))
        << "the article is filed and the window closes: " << FiledArticles("misc") << " filed, told "
        << (g_boxTexts.empty() ? std::string() : g_boxTexts[0]);
    ASSERT_EQ(g_boxTexts.size(), 1u);
    EXPECT_EQ(g_boxTexts[0], "Message(s) posted to news server");
    const std::string article = FiledArticle("misc", before + 1);
    // Each header is searched after a newline, so it must start a line. For Message-ID and Date
    // only the start of the value is checked.
    for (const char* line : {"From: me@zintu.test (Me Myself)", "Newsgroups: zintu.misc", "Subject: First post",
                             "Message-ID: <zintu.", "Date: "})
        EXPECT_NE(article.find(std::string("\n") + line), std::string::npos) << line << "\n" << article;
    // Filed as it came over the wire: the body after the headers, its dot
    // line doubled, then the end mark.
    const std::string body = "\r\n\r\nHello group\r\n..a line with a dot\r\n.\r\n";
    // The expected tail is 4 + 13 + 21 + 3 = 41 bytes. The first blank line must sit exactly 41
    // bytes from the end, so the headers contain no blank line and nothing follows the end mark.
    EXPECT_EQ(article.find("\r\n\r\n"), article.size() - body.size()) << article;
    // min keeps substr in range if the article is shorter than the expected tail.
    EXPECT_EQ(article.substr(article.size() - std::min(body.size(), article.size())), body) << article;
}

TEST_F(ComposeWindows, APostingThatFailsIsToldAndKeptToBeSentAgain) {
    using testing_support::ScriptedServer;
    using testing_support::ScriptStep;
    // Po&st needs no mail server.
    g_preferences->Set(PrefText::MailServer, "");
    // Post opens its compose window even with no mail server set, unlike the mail commands.
    HWND compose = OpenedBy(CMD_POST);
    ASSERT_NE(compose, nullptr);
    HWND panel = Fields(compose);
    TypeInto(panel, IDC_MAIL_NEWSGROUPS, "zintu.test");
    TypeInto(panel, IDC_MAIL_SUBJECT, "Kept");
    TypeInto(panel, IDC_MAIL_BODY, "Not lost");
    // A greeting that allows no posting. The client is expected to answer it with QUIT.
    const std::vector<ScriptStep> refused = {{ScriptStep::Send, "201 No posting here\r\n"},
                                             {ScriptStep::Expect, "QUIT\r\n"},
                                             {ScriptStep::Send, "205 Bye\r\n"},
                                             {ScriptStep::Close, ""}};
    // One server serves the scripted cases. Its script is swapped before each of them, so its
    // connection count also grows across cases.
    ScriptedServer server(refused);
    struct Case {
        // The first two cases give an empty server and a host with an empty port. Neither may
        // connect, as the unchanged connection count checks.
        const char* server;               // NEWS SERVER; "scripted" for the scripted one
        std::vector<ScriptStep> script;   // what it plays
        const char* told;                 // the start of the error box
    } const cases[] = {
        {"", {}, "No news server specified"},
        {"127.0.0.1:" , {}, "No news server specified"},
        {"scripted", refused, "Could not post to the news group. Access denied"},
        {"scripted",
         {{ScriptStep::Send, "200 ready\r\n"},
          {ScriptStep::Expect, "POST\r\n"},
          {ScriptStep::Send, "340 Go ahead\r\n"},
          {ScriptStep::Expect, "\r\n.\r\n"},
          {ScriptStep::Send, "441 Posting failed\r\n"},
          {ScriptStep::Expect, "QUIT\r\n"},
          {ScriptStep::Send, "205 Bye\r\n"},
          {ScriptStep::Close, ""}},
         "Could not post to the news group"},
        {"scripted", {{ScriptStep::Send, "200 ready\r\n"}, {ScriptStep::Expect, "POST\r\n"}, {ScriptStep::Close, ""}},
         "The news server is not available"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(++n));
        g_boxTexts.clear();
        // Scripted cases point NEWS SERVER at the scripted server's port. The other cases use
        // their own text as NEWS SERVER.
        const bool scripted = std::string(c.server) == "scripted";
        if (scripted) server.SetScript(c.script);
        g_preferences->Set(PrefText::NewsServer,
                           scripted ? ("127.0.0.1:" + std::to_string(server.Port())).c_str() : c.server);
        const int connections = server.Connections();
        SendMessageA(frame_, WM_COMMAND, CMD_SEND, 0);
        // Waits for the first box, then runs 300 ms more, so a second box would show up in the
        // count.
        ASSERT_TRUE(PumpUntil([&] { return !g_boxTexts.empty(); }, std::chrono::seconds(15)));
        RunLoopFor(300);
        ASSERT_EQ(g_boxTexts.size(), 1u);
        // rfind at 0 checks that the box text starts with the expected words.
        EXPECT_EQ(g_boxTexts[0].rfind(c.told, 0), 0u) << g_boxTexts[0];
        // Each scripted case opens exactly one connection. The unset-server cases open none.
        EXPECT_EQ(server.Connections(), connections + (scripted ? 1 : 0));
        ASSERT_TRUE(IsWindow(compose)) << "the window stays";
        EXPECT_EQ(FieldOf(compose, IDC_MAIL_SUBJECT), "Kept");
        EXPECT_EQ(FieldOf(compose, IDC_MAIL_BODY), "Not lost");
    }
    // Sent again, it goes: the server gets the article's headers and body.
    server.SetScript({{ScriptStep::Send, "200 ready\r\n"},
                      {ScriptStep::Expect, "POST\r\n"},
                      {ScriptStep::Send, "340 Go ahead\r\n"},
                      {ScriptStep::Expect, "\r\n.\r\n"},
                      {ScriptStep::Send, "240 Article posted\r\n"},
                      {ScriptStep::Expect, "QUIT\r\n"},
                      {ScriptStep::Send, "205 Bye\r\n"},
                      {ScriptStep::Close, ""}});
    g_boxTexts.clear();
    // Only what arrives after this point is checked, so the earlier cases' traffic is left out.
    const size_t received = server.Received().size();
    SendMessageA(frame_, WM_COMMAND, CMD_SEND, 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(compose); }, std::chrono::seconds(15)));
    ASSERT_EQ(g_boxTexts.size(), 1u);
    EXPECT_EQ(g_boxTexts[0], "Message(s) posted to news server");
    const std::string sent = server.Received().substr(received);
    // The article must come straight after POST, with From, Newsgroups and Subject as its first
    // headers in that order.
    EXPECT_EQ(sent.rfind("POST\r\nFrom: me@zintu.test (Me Myself)\r\nNewsgroups: zintu.test\r\nSubject: Kept\r\n", 0), 0u)
        << sent;
    // The body, the end mark and QUIT must come in one unbroken stretch.
    EXPECT_NE(sent.find("\r\n\r\nNot lost\r\n.\r\nQUIT\r\n"), std::string::npos) << sent;
}

TEST_F(ComposeWindows, AMailtoAddressIsSentAndKeptInTheOutbox) {
    // The outbox file lives in the test's own folder, so its whole content can be compared
    // exactly.
    const std::string outbox = dir_.File("outbox.pst");
    g_preferences->Set(PrefText::MailOutFile, outbox.c_str());
    HWND view = FrontWindow();
    ASSERT_NE(view, nullptr);
    (void)OpenTypedUrl(view, "mailto:someone@zintu.test?subject=Hello%20there", nullptr, true, 0);
    RunLoopFor(200);
    HWND compose = g_windowList->GetActiveWindow();
    ASSERT_TRUE(g_windowList->IsComposeWindow(compose));
    EXPECT_EQ(FieldOf(compose, IDC_MAIL_TO), "someone@zintu.test");
    EXPECT_EQ(FieldOf(compose, IDC_MAIL_SUBJECT), "Hello there");
    TypeInto(Fields(compose), IDC_MAIL_BODY, "See you.");
    g_boxTexts.clear();
    const int before = SunkMailCount();
    ClickMiddle(GetDlgItem(Fields(compose), IDC_MAIL_SEND));
    ASSERT_TRUE(PumpUntil([&] { return SunkMailCount() == before + 1 && !IsWindow(compose); },
                          std::chrono::seconds(15)));
    ASSERT_EQ(g_boxTexts.size(), 1u);
    EXPECT_EQ(g_boxTexts[0], "Message(s) posted");
    // The sink holds the subject that came from the mailto address.
    EXPECT_NE(SunkFile(before + 1, ".eml").find("Subject: Hello there\r\n"), std::string::npos);
    // The outbox holds the message as a mail file: five header lines, the
    // body, an empty line.
    EXPECT_EQ(ReadWholeFile(outbox),
              "To : someone@zintu.test\r\nNewsgroup : \r\nCC : \r\nBCC : \r\nSubject : Hello there\r\n"
              "See you.\r\n\r\n");
}

// Articles answered from the window that shows them: a reply by mail, a
// follow-up to the groups and a forward, each filled from the article.
TEST_F(ComposeWindows, AnArticleShownIsAnsweredByMailByPostingAndForwarded) {
    InstallNewsReader();
    HWND view = FrontWindow();
    ASSERT_NE(view, nullptr);
    // Asks the local news server for article 1 of zintu.test. The checks below expect that article
    // to have the subject "Dots" and three body lines.
    const std::string address =
        "news://127.0.0.1:" + std::to_string(ServerPortFromEnv("NNTP")) + "/zintu.test/1";
    (void)OpenTypedUrl(view, address.c_str(), nullptr, true, 0);
    ASSERT_TRUE(PumpUntil([&] { return Shown(view) == address && Idle(view); }, std::chrono::seconds(15)));
    // Each compose window takes activation from the article's window, so it is activated again
    // before every command. Null comes back when the active window is not a compose window.
    auto answer = [&](int command) -> HWND {
        SendMessageA(g_mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(GetParent(view)), 0);
        RunLoopFor(100);
        SendMessageA(frame_, WM_COMMAND, command, 0);
        RunLoopFor(200);
        HWND compose = g_windowList->GetActiveWindow();
        return compose && g_windowList->IsComposeWindow(compose) ? compose : nullptr;
    };
    // The article's three body lines, each with "> " before it, as Include and Forward put them
    // in.
    const std::string quoted = "> .starts with a dot\r\n> ..two dots\r\n> plain\r\n";

    // Reply: to the sender, "Re: " before the subject; Include quotes it.
    HWND reply = answer(CMD_REPLY);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(FieldOf(reply, IDC_MAIL_TO), "tester@zintu.test");
    EXPECT_EQ(FieldOf(reply, IDC_MAIL_SUBJECT), "Re: Dots");
    EXPECT_EQ(FieldOf(reply, IDC_MAIL_NEWSGROUPS), "");
    TypeInto(Fields(reply), IDC_MAIL_BODY, "Agreed.");
    // Include is pressed after the typing, and the quote appears before the typed text.
    ClickMiddle(GetDlgItem(Fields(reply), IDC_MAIL_INCLUDE));
    EXPECT_EQ(FieldOf(reply, IDC_MAIL_BODY), quoted + "Agreed.");
    CheckWindowScreenshot(frame_, "reply-window");
    g_boxTexts.clear();
    const int mails = SunkMailCount();
    ClickMiddle(GetDlgItem(Fields(reply), IDC_MAIL_SEND));
    ASSERT_TRUE(PumpUntil([&] { return SunkMailCount() == mails + 1 && !IsWindow(reply); }, std::chrono::seconds(15)));
    EXPECT_EQ(g_boxTexts, std::vector<std::string>{"Message(s) posted"});
    EXPECT_NE(SunkFile(mails + 1, ".eml").find("> plain\r\nAgreed."), std::string::npos);

    // Follow-up: posted to the article's groups on its server, naming the
    // article in References; a line longer than the editor is wide is
    // posted as the lines the editor shows.
    HWND followup = answer(CMD_FOLLOWUP);
    ASSERT_NE(followup, nullptr);
    EXPECT_EQ(FieldOf(followup, IDC_MAIL_NEWSGROUPS), "zintu.test");
    EXPECT_EQ(FieldOf(followup, IDC_MAIL_SUBJECT), "Re: Dots");
    EXPECT_EQ(FieldOf(followup, IDC_MAIL_TO), "");
    // The line holds 40 words: 10 * 6 + 30 * 7 = 270 bytes plus "end", 273 in all. That is longer
    // than the editor is wide, so it is wrapped into several lines.
    std::string longLine;
    for (int i = 0; i < 40; ++i) longLine += "word" + std::to_string(i) + " ";
    longLine += "end";
    // The text is put in at once, so the body holds a single unbroken line that only the editor's
    // wrapping splits.
    SetDlgItemTextA(Fields(followup), IDC_MAIL_BODY, longLine.c_str());
    g_boxTexts.clear();
    const int filed = FiledArticles("test");
    ClickMiddle(GetDlgItem(Fields(followup), IDC_MAIL_SEND));
    ASSERT_TRUE(PumpUntil([&] { return FiledArticles("test") == filed + 1 && !IsWindow(followup); },
                          std::chrono::seconds(20)));
    EXPECT_EQ(g_boxTexts, std::vector<std::string>{"Message(s) posted to news server"});
    const std::string article = FiledArticle("test", filed + 1);
    for (const char* line : {"From: me@zintu.test (Me Myself)", "Newsgroups: zintu.test", "Subject: Re: Dots",
                             "Message-ID: <zintu.", "References: <dots@zintu.test>"})
        EXPECT_NE(article.find(std::string("\n") + line), std::string::npos) << line << "\n" << article;
    const size_t bodyAt = article.find("\r\n\r\n");
    ASSERT_NE(bodyAt, std::string::npos);
    std::string body = article.substr(bodyAt + 4);
    // The article ends with the 5-byte end mark, "\r\n.\r\n", which is dropped before the body's
    // lines are checked.
    body.resize(body.size() - std::min<size_t>(body.size(), 5));  // the end mark
    EXPECT_NE(body.find("\r\n"), std::string::npos) << "wrapped: " << body;
    std::string joined;
    // Removing only the line breaks must give back the original line. The wrapped lines therefore
    // keep every space and character.
    for (char c : body) if (c != '\r' && c != '\n') joined += c;
    EXPECT_EQ(joined, longLine) << body;

    // Forward: the article quoted, its subject kept.
    HWND forward = answer(CMD_FORWARD);
    ASSERT_NE(forward, nullptr);
    EXPECT_EQ(FieldOf(forward, IDC_MAIL_SUBJECT), "Dots");
    EXPECT_EQ(FieldOf(forward, IDC_MAIL_BODY), quoted);
    // The forward is destroyed without being sent, so the last step starts with no compose window
    // open.
    SendMessageA(g_mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(forward), 0);

    // Without an article shown the user is asked to choose one.
    view = FrontWindow();
    ASSERT_NE(view, nullptr);
    g_boxTexts.clear();
    EXPECT_EQ(answer(CMD_REPLY), nullptr);
    EXPECT_EQ(g_boxTexts, std::vector<std::string>{"Please select a news article to reply to/follow up"});
}

TEST_F(ComposeWindows, SaveAsKeepsTheMessageInAMailFileThatOpensWhole) {
    HWND compose = OpenedBy(CMD_NEW_MAIL);
    ASSERT_NE(compose, nullptr);
    HWND panel = Fields(compose);
    TypeInto(panel, IDC_MAIL_TO, "friend@zintu.test");
    TypeInto(panel, IDC_MAIL_NEWSGROUPS, "zintu.test");
    TypeInto(panel, IDC_MAIL_SUBJECT, "Saved for later");
    // What a paste brings: bytes of any code page and a line far longer
    // than any line buffer.
    std::string body = "Gr\xfc\xdf" "e, \xe9l\xe8ve\r\n\r\n";
    for (int i = 0; i < 3000; ++i) body += static_cast<char>('a' + i % 26);
    body += "\r\nlast line";
    SetDlgItemTextA(panel, IDC_MAIL_BODY, body.c_str());
    // Fields in the order to, newsgroups, cc, bcc, subject, body. FormatMailFile of these is the
    // exact content the saved file must have.
    const ComposeFields written{"friend@zintu.test", "zintu.test", "", "", "Saved for later", body};
    const std::string path = dir_.File("draft.pst");
    {
        // The driver puts the path into whichever of the two file-name controls the dialog has,
        // then presses OK. The block ends the driver before the compose window is destroyed.
        DialogDriver driver("Save mail file", [&](HWND d) {
            for (int id : {0x47c, 0x480})
                if (HWND field = GetDlgItem(d, id)) SetWindowTextA(field, path.c_str());
        }, IDOK);
        SendMessageA(frame_, WM_COMMAND, CMD_SAVE_AS, 0);
        // The loop waits until the file's whole content matches, because the save may finish after
        // the dialog has closed.
        EXPECT_TRUE(PumpUntil([&] { return ReadWholeFile(path) == FormatMailFile(written); },
                              std::chrono::seconds(15)))
            << ReadWholeFile(path).substr(0, 200);
        EXPECT_TRUE(driver.Found());
    }
    // The window is destroyed so that each reopen below has to make a new compose window.
    SendMessageA(g_mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(compose), 0);
    // File > Open of the file, and the file given to the program, each
    // open a compose window holding exactly what was saved.
    const std::vector<std::function<void()>> opens = {
        [&] {
            // File > Open is driven the same way as the save: the path goes into the file-name
            // control and OK is pressed.
            DialogDriver driver("Open", [&](HWND d) {
                for (int id : {0x47c, 0x480})
                    if (HWND field = GetDlgItem(d, id)) SetWindowTextA(field, path.c_str());
            }, IDOK);
            SendMessageA(frame_, WM_COMMAND, CMD_OPEN_FILE, 0);
            PumpFor(std::chrono::milliseconds(500));
            EXPECT_TRUE(driver.Found());
        },
        [&] {
            // Opening the file as if it had been given to the program at start.
            StartUrls = {path};
            OpenStartUrls(nullptr);
        },
    };
    for (const auto& open : opens) {
        HWND before = g_windowList->GetActiveWindow();
        open();
        HWND opened = g_windowList->GetActiveWindow();
        ASSERT_NE(opened, before);
        ASSERT_TRUE(g_windowList->IsComposeWindow(opened));
        // The body is left empty on both sides, so == compares the header fields only. The body is
        // compared byte for byte below.
        const ComposeFields shown{FieldOf(opened, IDC_MAIL_TO), FieldOf(opened, IDC_MAIL_NEWSGROUPS),
                                  FieldOf(opened, IDC_MAIL_CC), FieldOf(opened, IDC_MAIL_BCC),
                                  FieldOf(opened, IDC_MAIL_SUBJECT), ""};
        EXPECT_TRUE(shown == (ComposeFields{"friend@zintu.test", "zintu.test", "", "", "Saved for later", ""}));
        HWND field = GetDlgItem(Fields(opened), IDC_MAIL_BODY);
        // The body is read with room for the terminator, then resized to the count actually
        // copied, so the comparison covers the text exactly.
        std::string back(static_cast<size_t>(GetWindowTextLengthA(field)) + 1, '\0');
        back.resize(static_cast<size_t>(GetWindowTextA(field, &back[0], static_cast<int>(back.size()))));
        EXPECT_EQ(back, body);
    }
    // A file that is not there is told and opens nothing.
    g_boxTexts.clear();
    HWND before = g_windowList->GetActiveWindow();
    // A file that does not exist must give one box mentioning damage and leave the active window
    // unchanged.
    StartUrls = {dir_.File("gone.pst")};
    OpenStartUrls(nullptr);
    ASSERT_EQ(g_boxTexts.size(), 1u);
    EXPECT_NE(g_boxTexts[0].find("damaged"), std::string::npos) << g_boxTexts[0];
    EXPECT_EQ(g_windowList->GetActiveWindow(), before);
}

}  // namespace

// The failure screenshots are installed after gtest has read its arguments and before any test
// runs. Every failing test therefore saves the screen beside the program.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    InstallScreenshotOnFailure();
    return RUN_ALL_TESTS();
}
