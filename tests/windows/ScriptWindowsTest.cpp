// Page scripts in the program's real document windows, under Wine and Xvfb,
// with the real engine library and pages from two nginx servers on
// 127.0.0.1: the frame makes the script host, a window's page runs its
// scripts, clicks on links and submit buttons ask their handlers first, a
// window of another server is out of a script's reach, alert opens a real
// box and the page goes on after it, a timer that comes due under the box
// waits and then runs, a script that never ends leaves its window alive
// until Stop or closing, and javascript: addresses typed or followed run in
// the window's page. With SCRIPTING=0 the engine is never loaded.
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <algorithm>

#include "app/FrameWindow.h"
#include "app/SettingsHandOver.h"
#include "core/InternalMessages.h"
#include "core/Preferences.h"
#include "documents/Document.h"
#include "documents/DocumentList.h"
#include "documents/FormControlWindows.h"
#include "documents/HtmlDocument.h"
#include "documents/HtmlPageDocument.h"
#include "documents/ScriptHost.h"
#include "html/HtmlElement.h"
#include "html/HtmlTables.h"
#include "layout/ReplacedElements.h"
#include "net/UrlRecord.h"
#include "resources/CoreIds.h"
#include "tests/app/TestFrame.h"
#include "tests/support/LocalServer.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WindowTools.h"
#include "windows/OpenUrl.h"
#include "windows/WindowCommands.h"
#include "windows/WindowList.h"

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

std::string At(const char* kind, const char* path) {
    return "http://127.0.0.1:" + std::to_string(ServerPortFromEnv(kind)) + path;
}

// The program's own message boxes (not the scripts') are answered at once.
int AnswerBox(HWND, const char*, const char*, UINT) {
    return IDOK;
}

class ScriptWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // The program finds the engine beside itself; the test program
        // lies two folders below it.
        SetDllDirectoryA((ProgramFolder() + "..\\..").c_str());
    }
    void TearDown() override {
        if (frame_) EndTestFrame(frame_);
        Preferences::SetListener(nullptr);
        RegisterFormControlFactory(nullptr);
        SetDllDirectoryA(nullptr);
    }
    void Start(const std::string& extra = "") {
        // As the program starts: setting changes reach the script host, and
        // form fields are windows of their own.
        InstallSettingsHandOver();
        InstallFormControlWindows();
        frame_ = StartTestFrame(frameWindow_, dir_.File("zintu.ini"),
                                "[USER PREFS]\r\nSHOW PROGRESS DIALOG=0\r\nZINTU DIRECTORY=" +
                                    dir_.File("user") + "\r\n" + extra,
                                AnswerBox);
        ASSERT_NE(frame_, nullptr);
        ASSERT_NE(ScriptHost::Instance(), nullptr) << "the frame makes the script host";
    }

    static Document* Current(HWND view) {
        DocumentWindow* w = g_windowList ? g_windowList->FindWindowById(view) : nullptr;
        return w ? w->CurrentDocument() : nullptr;
    }
    static HtmlPageDocument* Page(HWND view) {
        Document* d = Current(view);
        return d && d->GetKind() == kDocHtml ? static_cast<HtmlDocument*>(d)->Page() : nullptr;
    }
    static std::string CurrentUrl(HWND view) {
        Document* d = Current(view);
        return d && d->GetUrl().GetName() ? d->GetUrl().GetName() : "";
    }
    // The text of the window's page, text nodes joined.
    static std::string PageText(HWND view) {
        HtmlPageDocument* page = Page(view);
        if (!page || page->Content().IsEmpty()) return "";
        std::string text;
        for (const TreeNode* n = page->Content()->Root(); n; n = n->NextInOrder(false)) {
            if (const char* t = static_cast<const HtmlElement*>(n)->GetText()) text += t;
        }
        return text;
    }
    // Waits until the window shows a formatted page whose address holds
    // the text and has gone idle.
    static bool WaitShown(HWND view, const std::string& part, std::chrono::milliseconds limit = 15s) {
        return PumpUntil(
            [&] {
                Document* d = Current(view);
                return d && CurrentUrl(view).find(part) != std::string::npos && d->IsFormatted() &&
                       g_windowList->GetLoadState(view) == kWindowIdle;
            },
            limit);
    }
    HWND Open(const std::string& url, HWND view = nullptr) {
        if (!view) {
            int tile = 1;
            view = g_windowList->OpenNewWindow(&tile);
        }
        EXPECT_NE(view, nullptr);
        (void)OpenTypedUrl(view, url.c_str(), nullptr, true, 0);
        return view;
    }
    static void Click(HWND view, int x, int y) {
        SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageA(view, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    // A push button among the page's controls, by its caption.
    struct ButtonSearch {
        const char* caption;
        HWND found;
    };
    static BOOL CALLBACK MatchButton(HWND child, LPARAM p) {
        auto* s = reinterpret_cast<ButtonSearch*>(p);
        char className[16] = {}, text[64] = {};
        GetClassNameA(child, className, sizeof className);
        GetWindowTextA(child, text, sizeof text);
        if (lstrcmpiA(className, "Button") == 0 && std::string(text).find(s->caption) != std::string::npos) {
            s->found = child;
        }
        return s->found == nullptr;
    }
    static HWND FindButton(HWND view, const char* caption) {
        ButtonSearch search = {caption, nullptr};
        EnumChildWindows(view, MatchButton, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    static BOOL CALLBACK CollectEdit(HWND child, LPARAM p) {
        char className[16] = {};
        GetClassNameA(child, className, sizeof className);
        if (lstrcmpiA(className, "Edit") == 0) reinterpret_cast<std::vector<HWND>*>(p)->push_back(child);
        return TRUE;
    }
    // The page's field windows in the order of their fields.
    static std::vector<HWND> FieldWindows(HWND view) {
        std::vector<HWND> fields;
        EnumChildWindows(view, CollectEdit, reinterpret_cast<LPARAM>(&fields));
        std::sort(fields.begin(), fields.end(), [](HWND a, HWND b) {
            RECT ra, rb;
            GetWindowRect(a, &ra);
            GetWindowRect(b, &rb);
            return ra.left < rb.left || (ra.left == rb.left && ra.top < rb.top);
        });
        return fields;
    }
    // The text of the status line's first field.
    static std::string StatusText() {
        const char* text = g_windowList ? g_windowList->GetStatusText() : nullptr;
        return text ? text : "";
    }
    static std::string WindowName(HWND view) {
        DocumentWindow* w = g_windowList->FindWindowById(view);
        return w ? w->Name() : "";
    }

    ScratchDir dir_;
    FrameWindow frameWindow_;
    HWND frame_ = nullptr;
};

TEST_F(ScriptWindows, WithScriptingOffTheEngineIsNeverLoaded) {
    Start("[EXTENSIONS]\r\nSCRIPTING=0\r\n");
    {
        DialogDriver driver(
            "JavaScript", [](HWND) {}, IDOK);
        HWND view = Open(At("NGINX", "/alert.html?off"));
        ASSERT_TRUE(WaitShown(view, "alert.html"));
        PumpFor(300ms);
        EXPECT_FALSE(driver.Found());
        EXPECT_EQ(ScriptHost::Instance()->LoadAttempts(), 0);
        EXPECT_EQ(GetModuleHandleA("ZNTJS32.dll"), nullptr);
        EXPECT_NE(PageText(view).find("after the box"), std::string::npos) << PageText(view);
    }

    // Switched on, the next page's script loads it; switched off again, it
    // is freed.
    g_preferences->Set(PrefInt::Scripting, 1);
    DialogDriver box(
        "JavaScript", [](HWND) {}, IDOK);
    HWND second = Open(At("NGINX", "/alert.html?on"));
    ASSERT_TRUE(WaitShown(second, "alert.html?on"));
    EXPECT_TRUE(box.Found());
    EXPECT_NE(GetModuleHandleA("ZNTJS32.dll"), nullptr);
    g_preferences->Set(PrefInt::Scripting, 0);
    EXPECT_EQ(GetModuleHandleA("ZNTJS32.dll"), nullptr);
}

TEST_F(ScriptWindows, AlertOpensAJavaScriptBoxAndThePageGoesOnAfterIt) {
    Start();
    std::string seen;
    bool question = false, cancel = true, frameDisabled = false;
    HWND view = nullptr;
    DialogDriver driver("JavaScript", [&](HWND box) {
        seen = StaticTexts(box);
        // The question icon, and OK alone.
        for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            if ((GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
                question |= reinterpret_cast<HICON>(SendMessageA(c, STM_GETICON, 0, 0)) ==
                            LoadIcon(nullptr, IDI_QUESTION);
        }
        HWND cancelButton = GetDlgItem(box, IDCANCEL);
        cancel = cancelButton && IsWindowVisible(cancelButton);
        // Task-modal: the program's own windows wait for it.
        frameDisabled = !IsWindowEnabled(frame_);
        CheckWindowScreenshot(box, "script-alert-box");
        PressDialogButton(box, IDOK);
    });
    view = Open(At("NGINX", "/alert.html"));
    ASSERT_TRUE(WaitShown(view, "alert.html"));
    ASSERT_TRUE(driver.Found());
    EXPECT_NE(seen.find("Hello from the page"), std::string::npos) << seen;
    EXPECT_TRUE(question);
    EXPECT_FALSE(cancel);
    EXPECT_TRUE(frameDisabled);
    EXPECT_NE(ScriptHost::Instance()->LoadAttempts(), 0);
    EXPECT_NE(PageText(view).find("after the box"), std::string::npos) << PageText(view);
    PumpFor(300ms);
    CheckWindowScreenshot(frame_, "script-alert-page");
}

TEST_F(ScriptWindows, ATimerDueWhileABoxIsOpenWaitsAndThenRuns) {
    Start();
    DialogDriver driver("JavaScript", [&](HWND box) {
        Sleep(300);
        PressDialogButton(box, IDOK);
    });
    HWND view = Open(At("NGINX", "/late.html"));
    // Messages of the same number from other senders, and a run the page
    // never had, change nothing.
    PostMessageA(view, kMsgScriptResult, 0, 0x1234);
    PostMessageA(view, kMsgScriptResult, HtmlPageDocument::kScriptRunTag, 0x7FFF1234);
    ASSERT_TRUE(WaitShown(view, "plain.html?late")) << CurrentUrl(view);
    EXPECT_TRUE(driver.Found());
}

TEST_F(ScriptWindows, DocumentWriteDuringParsingInsertsMarkupWhoseScriptRuns) {
    Start();
    HWND view = Open(At("NGINX", "/write.html"));
    ASSERT_TRUE(WaitShown(view, "write.html"));
    std::string text = PageText(view);
    size_t before = text.find("before"), written = text.find("written"), nested = text.find("nested"),
           after = text.find("after");
    ASSERT_NE(after, std::string::npos) << text;
    EXPECT_TRUE(before < written && written < nested && nested < after) << text;
}

TEST_F(ScriptWindows, APasswordReadsAsStars) {
    Start();
    HWND view = Open(At("NGINX", "/password-write.html"));
    ASSERT_TRUE(WaitShown(view, "password-write.html"));
    EXPECT_NE(PageText(view).find("[******][][plain]"), std::string::npos) << PageText(view);
}

TEST_F(ScriptWindows, ClickHandlersDecideWhetherALinkIsFollowed) {
    Start();
    struct Case {
        const char* page;
        const char* shownAfter;  // what the window shows after the click
        bool handlerRan;
    } cases[] = {
        {"/link-stopped.html", "link-stopped.html", true},
        {"/link-followed.html", "plain.html?followed", true},
        {"/link-script.html", "zintu:", false},  // the page the javascript: address made
    };
    for (const Case& c : cases) {
        HWND view = Open(At("NGINX", c.page));
        ASSERT_TRUE(WaitShown(view, c.page)) << c.page;
        PumpFor(200ms);
        Click(view, 30, 25);
        PumpFor(500ms);
        EXPECT_TRUE(WaitShown(view, c.shownAfter, 5s)) << c.page << ": " << CurrentUrl(view);
        EXPECT_EQ(WindowName(view) == "clicked", c.handlerRan) << c.page;
        if (std::string(c.page) == "/link-script.html") {
            EXPECT_NE(PageText(view).find("made by a link"), std::string::npos) << PageText(view);
        }
    }
    EXPECT_EQ(AccessLog().find("plain.html?stopped"), std::string::npos);
}

TEST_F(ScriptWindows, ASubmitHandlerReturningFalseSendsNothing) {
    Start();
    struct Case {
        const char* page;
        bool sent;
    } cases[] = {{"/submit-stopped.html", false}, {"/submit-sent.html", true}};
    for (const Case& c : cases) {
        HWND view = Open(At("NGINX", c.page));
        ASSERT_TRUE(WaitShown(view, c.page)) << c.page;
        HWND button = nullptr;
        PumpUntil([&] { return (button = FindButton(view, "Send it")) != nullptr; }, 2s);
        ASSERT_NE(button, nullptr) << c.page;
        size_t logged = AccessLog().size();
        {
            // A form going out over plain http asks first; the user lets it go.
            DialogPresser unencrypted("Zintu", IDOK);
            SendMessageA(button, BM_CLICK, 0, 0);
            PumpUntil([&] { return AccessLog().find("plain.html?sent", logged) != std::string::npos; }, 2s);
            EXPECT_EQ(unencrypted.Presses() > 0, c.sent) << c.page;
        }
        EXPECT_EQ(AccessLog().find("plain.html?sent", logged) != std::string::npos, c.sent) << c.page;
        EXPECT_EQ(WindowName(view), "submitted") << c.page;
    }
}

TEST_F(ScriptWindows, AScriptedSubmitPostsTheFormWithoutAskingItsSubmitHandler) {
    // The form's onsubmit answers false and would rename the window: a
    // script's submit() leaves it out, as the user's Send button does not.
    Start("WARN INSECURE FORM=0\r\n");
    HWND view = Open(At("NGINX", "/submit-onload.html"));
    ASSERT_TRUE(PumpUntil([&] { return !ServerFileFromEnv("NGINX", "posted.log").empty(); }, 10s));
    EXPECT_EQ(ServerFileFromEnv("NGINX", "posted.log"), "POST /post/sent body=[q=scripted+value&n=a%26b]\n");
    EXPECT_TRUE(WaitShown(view, "/post/sent")) << CurrentUrl(view);
    EXPECT_NE(PageText(view).find("A page without scripts."), std::string::npos) << PageText(view);
    EXPECT_EQ(WindowName(view), "");
}

TEST_F(ScriptWindows, ReloadingAFormsAnswerSendsTheFormAgainOnlyWhenTheUserAgrees) {
    Start("WARN INSECURE FORM=0\r\n");
    RegisterWindowCommands();  // Reload, as the menu gives it
    // The server's log of posted bodies goes on from the earlier tests.
    auto posted = [] { return ServerFileFromEnv("NGINX", "posted.log"); };
    const std::string before = posted();
    const std::string once = "POST /post/sent body=[q=scripted+value&n=a%26b]\n";
    HWND view = Open(At("NGINX", "/submit-onload.html"));
    ASSERT_TRUE(PumpUntil([&] { return posted() == before + once; }, 10s)) << posted();
    ASSERT_TRUE(WaitShown(view, "/post/sent")) << CurrentUrl(view);
    g_windowList->SetActiveWindow(view);
    struct Case {
        int answer;
        std::string log;  // what the server has seen posted afterwards
    } const cases[] = {{IDCANCEL, before + once}, {IDOK, before + once + once}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer == IDOK ? "OK" : "Cancel");
        std::string asked;
        DialogDriver driver("Zintu", [&](HWND box) { asked = StaticTexts(box); }, c.answer);
        PostMessageA(frame_, WM_COMMAND, CMD_RELOAD, 0);
        ASSERT_TRUE(PumpUntil([&] { return driver.Found(); }, 10s)) << "a reload of a form's answer asks first";
        EXPECT_NE(asked.find("This page is the answer to a form. Send the form's data to the server again?"),
                  std::string::npos)
            << asked;
        if (c.answer == IDOK) {
            EXPECT_TRUE(PumpUntil([&] { return posted() == c.log; }, 10s));
            EXPECT_TRUE(WaitShown(view, "/post/sent")) << CurrentUrl(view);
        } else {
            PumpFor(1500ms);
        }
        EXPECT_EQ(posted(), c.log);
    }
}

// Real keys through the program's own loop: its dialog handling of the
// page's fields makes Enter in a text field submit the form; Esc does not.
TEST_F(ScriptWindows, EnterInATextFieldSubmitsItsFormWhereEscSendsNothing) {
    Start("WARN INSECURE FORM=0\r\n");
    HWND view = Open(At("NGINX", "/enter-field.html"));
    ASSERT_TRUE(WaitShown(view, "enter-field.html"));
    std::vector<HWND> fields;
    PumpUntil([&] { return !(fields = FieldWindows(view)).empty(); }, 2s);
    ASSERT_EQ(fields.size(), 1u);
    SetForegroundWindow(frame_);
    SetFocus(fields[0]);
    PumpFor(100ms);
    SendKeyPress(VK_ESCAPE, {});
    RunLoopFor(300);
    EXPECT_EQ(AccessLog().find("plain.html?q="), std::string::npos);
    EXPECT_EQ(GetFocus(), fields[0]);
    SendKeyPress(VK_RETURN, {});
    RunLoopFor(300);
    EXPECT_TRUE(WaitShown(view, "plain.html?q=typed")) << CurrentUrl(view);
    EXPECT_NE(AccessLog().find("GET /plain.html?q=typed "), std::string::npos);
}

TEST_F(ScriptWindows, AScriptedResetPutsTheFieldsBackWithoutAskingItsResetHandler) {
    Start();
    HWND view = Open(At("NGINX", "/reset-field.html"));
    ASSERT_TRUE(WaitShown(view, "reset-field.html"));
    ASSERT_TRUE(PumpUntil([&] { return !WindowName(view).empty(); }, 5s));
    EXPECT_EQ(WindowName(view), "[default]");
}

TEST_F(ScriptWindows, FieldMethodsMoveTheKeyboardAndSelectTheText) {
    Start();
    HWND view = Open(At("NGINX", "/plain.html"));
    ASSERT_TRUE(WaitShown(view, "plain.html"));
    (void)OpenTypedUrl(view,
                       "javascript:'<form><input name=a value=first><input name=b value=second></form>'",
                       nullptr, true, 0);
    ASSERT_TRUE(PumpUntil([&] { return PageText(view).empty() && Page(view) && FieldWindows(view).size() == 2; }, 5s));
    std::vector<HWND> fields = FieldWindows(view);
    struct Case {
        const char* script;
        int before;  // the field that has the keyboard first, -1 the view
        int after;   // the field that has it then, -1 the view
        bool allSelected;
    } cases[] = {
        {"javascript:void document.forms[0].elements[1].focus()", -1, 1, false},
        {"javascript:void document.forms[0].elements[0].select()", -1, 0, true},
        {"javascript:void document.forms[0].elements[1].blur()", 0, 0, false},  // not its field's: stays
        {"javascript:void document.forms[0].elements[0].blur()", 0, -1, false},
    };
    for (const Case& c : cases) {
        SetFocus(c.before < 0 ? view : fields[c.before]);
        SendMessageA(fields[0], EM_SETSEL, 0, 0);
        (void)OpenTypedUrl(view, c.script, nullptr, true, 0);
        PumpFor(100ms);
        EXPECT_EQ(GetFocus(), c.after < 0 ? view : fields[c.after]) << c.script;
        DWORD from = 0, to = 0;
        SendMessageA(fields[0], EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        EXPECT_EQ(to - from, c.allSelected ? 5u : 0u) << c.script;
    }
}

TEST_F(ScriptWindows, AnImageWhoseSourceAScriptChangesShowsTheNewPicture) {
    Start();
    HWND view = Open(At("NGINX", "/image-src.html"));
    ASSERT_TRUE(WaitShown(view, "image-src.html"));
    // a.gif is red, b.gif green: the box at the page's top left turns green.
    auto colour = [&] {
        HDC dc = GetDC(view);
        COLORREF c = GetPixel(dc, 20, 20);
        ReleaseDC(view, dc);
        return c;
    };
    EXPECT_TRUE(PumpUntil([&] { return colour() == RGB(0, 0xC0, 0); }, 5s)) << std::hex << colour();
    EXPECT_EQ(Requests("/img/b.gif"), 1);
    CheckWindowScreenshot(frame_, "script-image-src");
}

TEST_F(ScriptWindows, ImagesTellTheirHandlersWhetherTheyLoadedOrFailed) {
    Start();
    HWND view = Open(At("NGINX", "/image-events.html"));
    ASSERT_TRUE(WaitShown(view, "image-events.html"));
    // The picture that came runs its onload; the one the server has not
    // (a 404 page) its onerror.
    EXPECT_TRUE(PumpUntil([&] { return WindowName(view) == "missing failed"; }, 5s)) << WindowName(view);
    EXPECT_TRUE(PumpUntil([&] { return StatusText() == "a loaded"; }, 5s)) << StatusText();
}

TEST_F(ScriptWindows, TheDocumentListsItsAnchorsAndEmbedsAndAFormGroupsItsRadioButtons) {
    Start();
    HWND view = Open(At("NGINX", "/records.html"));
    ASSERT_TRUE(WaitShown(view, "records.html"));
    ASSERT_TRUE(PumpUntil([&] { return !WindowName(view).empty(); }, 5s));
    // Two named anchors (one of them a link too), two links, one embed; the
    // two buttons named "shade" are one element of the form, listed once
    // for each of them, beside the text field.
    EXPECT_EQ(WindowName(view), "2,2,1,2,,true,3");
}

TEST_F(ScriptWindows, DocumentCookieReadsTheServersCookieAndWritesOneTheNextRequestCarries) {
    Start();
    HWND view = Open(At("NGINX", "/cookie.html"));
    ASSERT_TRUE(WaitShown(view, "cookie.html"));
    ASSERT_TRUE(PumpUntil([&] { return !WindowName(view).empty(); }, 5s));
    EXPECT_EQ(WindowName(view), "[server=given]");
    Open(At("NGINX", "/plain.html?next"), view);
    ASSERT_TRUE(WaitShown(view, "plain.html?next"));
    const std::string log = ServerFileFromEnv("NGINX", "cookies.log");
    const size_t next = log.find("/plain.html?next ");
    ASSERT_NE(next, std::string::npos) << log;
    const std::string line = log.substr(next, log.find('\n', next) - next);
    EXPECT_NE(line.find("written=by-script"), std::string::npos) << line;
    EXPECT_NE(line.find("server=given"), std::string::npos) << line;
}

TEST_F(ScriptWindows, AFrameSetsOnloadRunsOnceAfterEveryFrameHasLoadedAndItsOnunloadWhenLeft) {
    Start();
    HWND view = Open(At("NGINX", "/frameset.html"));
    ASSERT_TRUE(WaitShown(view, "frameset.html"));
    ASSERT_TRUE(PumpUntil([&] { return WindowName(view).find('|') != std::string::npos; }, 5s)) << WindowName(view);
    PumpFor(300ms);
    // Both frames' own handlers first (the left one sees the frame set as
    // its parent), then the frame set's, which sees both frames by number
    // and name.
    const std::string name = WindowName(view);
    EXPECT_TRUE(name == "atrueb|2right" || name == "batrue|2right") << name;

    // Scripts given to the frame set run in its own window, at once or
    // later, or in the page of the frame they name.
    auto* frameSet = static_cast<HtmlDocument*>(Current(view));
    ASSERT_EQ(frameSet->GetKind(), kDocHtml);
    const std::vector<int32_t> frames = frameSet->FrameIds();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frameSet->RunScript("name = 'now'", 0, -1), 1);
    EXPECT_EQ(WindowName(view), "now");
    EXPECT_EQ(frameSet->RunScript("name = 'later'", 100, -1), 1);
    EXPECT_EQ(frameSet->PendingScriptRequests(), 1);
    EXPECT_TRUE(PumpUntil([&] { return WindowName(view) == "later"; }, 2s)) << WindowName(view);
    EXPECT_EQ(frameSet->PendingScriptRequests(), 0);
    EXPECT_EQ(frameSet->RunScript("top.name = name + ' in a frame'", 0, frames[1]), 1);
    EXPECT_TRUE(PumpUntil([&] { return WindowName(view) == "right in a frame"; }, 2s)) << WindowName(view);
    EXPECT_EQ(frameSet->RunScript("(((", 0, -1), 0);  // does not parse

    // Leaving the frame set runs its onunload.
    Open(At("NGINX", "/plain.html?after-the-set"), view);
    ASSERT_TRUE(WaitShown(view, "plain.html?after-the-set"));
    EXPECT_EQ(WindowName(view), "left the set");
}

TEST_F(ScriptWindows, DocumentOpenWriteCloseAfterLoadShowsOnlyTheNewContent) {
    Start();
    // The page writes itself anew 10 ms after its load, which a loaded
    // machine may do before the load is seen here: only the end is waited for.
    HWND view = Open(At("NGINX", "/reopen.html"));
    ASSERT_TRUE(PumpUntil([&] {
        return PageText(view).find("new") != std::string::npos && g_windowList->GetLoadState(view) == kWindowIdle;
    }, 20s)) << PageText(view);
    PumpFor(200ms);
    EXPECT_EQ(PageText(view).find("old"), std::string::npos) << PageText(view);
    CheckWindowScreenshot(frame_, "script-reopened-page");
}

TEST_F(ScriptWindows, AWindowOfAnotherServerIsOutOfReachAndOneOfTheSameIsNot) {
    Start();
    struct Case {
        const char* server;  // of the window peeked at
        bool readable;
    } cases[] = {{"NGINXOTHER", false}, {"NGINX", true}};
    for (const Case& c : cases) {
        std::string otherUrl = At(c.server, "/plain.html");
        HWND other = Open(otherUrl);
        ASSERT_TRUE(WaitShown(other, "plain.html")) << c.server;
        g_windowList->FindWindowById(other)->SetName("other");
        // A page of its own each time: a page already parsed runs no script.
        HWND peeker = Open(At("NGINX", (std::string("/peek-write.html?") + c.server).c_str()));
        ASSERT_TRUE(WaitShown(peeker, "peek-write.html")) << c.server;
        std::string seen = PageText(peeker);
        if (c.readable) {
            EXPECT_NE(seen.find("[" + otherUrl + "]"), std::string::npos) << seen;
        } else {
            EXPECT_NE(seen.find("["), std::string::npos) << seen;
            EXPECT_EQ(seen.find("plain.html"), std::string::npos) << seen;
        }
        g_windowList->FindWindowById(other)->SetName("");
    }
}

TEST_F(ScriptWindows, AScriptThatNeverEndsLeavesItsWindowAliveUntilStoppedOrClosed) {
    Start();
    HWND view = Open(At("NGINX", "/forever.html"));
    ASSERT_TRUE(WaitShown(view, "forever.html"));
    PumpFor(300ms);
    HtmlPageDocument* page = Page(view);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->PendingScriptRuns(), 1);  // still running, slice after slice
    // The window paints meanwhile.
    InvalidateRect(view, nullptr, TRUE);
    EXPECT_TRUE(PumpUntil([&] { return !GetUpdateRect(view, nullptr, FALSE); }, 2s));
    CheckWindowScreenshot(frame_, "script-forever-page");
    // The Stop key ends it.
    SendMessageA(view, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(page->PendingScriptRuns(), 0);
    PumpFor(200ms);
    EXPECT_EQ(page->PendingScriptRuns(), 0);

    // A typed javascript: address runs in the window's page; closing the
    // window frees the script.
    (void)OpenTypedUrl(view, "javascript:while (true) { }", nullptr, true, 0);
    PumpFor(100ms);
    ASSERT_EQ(Page(view), page);
    EXPECT_EQ(page->PendingScriptRuns(), 1);
    const int windows = g_windowList->Count();
    SendMessageA(g_windowList->FindWindowById(view)->Frame(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return g_windowList->Count() == windows - 1; }, 2s));
    PumpFor(200ms);
    EXPECT_FALSE(ScriptHost::Instance()->IsEvaluating());
}

TEST_F(ScriptWindows, ATypedJavascriptAddressShowsItsValueInTheWindow) {
    Start();
    HWND view = Open(At("NGINX", "/plain.html"));
    ASSERT_TRUE(WaitShown(view, "plain.html"));
    (void)OpenTypedUrl(view, "javascript:'<p>typed ' + 'here</p>'", nullptr, true, 0);
    ASSERT_TRUE(PumpUntil([&] { return PageText(view).find("typed here") != std::string::npos; }, 5s))
        << PageText(view);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    InstallScreenshotOnFailure();
    return RUN_ALL_TESTS();
}
