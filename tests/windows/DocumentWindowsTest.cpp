// Document windows in the real frame window under Wine and Xvfb: command-line
// pages and shown URLs painting in their views, numbering and the menu state
// of the active window, zoom keys, the scroll unit and thumb tracking of a
// tall page, dropped files, and what the window list does for unknown ids.
#include <windows.h>

#include <gtest/gtest.h>

#include <shlobj.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/FrameWindow.h"
#include "core/AppGlobals.h"
#include "core/CoarseClock.h"
#include "core/CommandLine.h"
#include "core/InternalMessages.h"
#include "core/MessageBoxes.h"
#include "core/MessageHandler.h"
#include "core/Preferences.h"
#include "documents/Document.h"
#include "documents/DocumentList.h"
#include "html/UrlContentFeed.h"
#include "net/UrlRecord.h"
#include "net/UrlRegistry.h"
#include "resources/BrowsingIds.h"
#include "resources/CoreIds.h"
#include "resources/WindowStringIds.h"
#include "tests/app/TestFrame.h"
#include "tests/support/LocalServer.h"
#include "tests/support/MenuWatcher.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WindowTools.h"
#include "windows/BrowsingCommands.h"
#include "windows/DocumentDispatch.h"
#include "windows/DocumentFrame.h"
#include "windows/DocumentView.h"
#include "windows/Navigation.h"
#include "windows/OpenUrl.h"
#include "windows/ViewArithmetic.h"
#include "windows/ViewMouse.h"
#include "windows/WindowList.h"

using namespace testing_support;

namespace {

class DocumentWindows : public FrameTest {
protected:
    std::string MoreIni() const override { return "SHOW WINDOW SIZE=1\r\n"; }

    std::string Page(const std::string& name, const std::string& title, const std::string& body) {
        std::string path = dir_.File(name);
        WriteWholeFile(path, "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>");
        return path;
    }
    // The pixels of the view that are not the page background.
    static int InkPixels(HWND view) {
        RECT client;
        GetClientRect(view, &client);
        HDC screen = GetDC(view);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
        HGDIOBJ old = SelectObject(memory, bitmap);
        SetMapMode(memory, MM_TEXT);
        POINT origin = {0, 0};
        ClientToScreen(view, &origin);
        HDC desktop = GetDC(nullptr);
        BitBlt(memory, 0, 0, client.right, client.bottom, desktop, origin.x, origin.y, SRCCOPY);
        ReleaseDC(nullptr, desktop);
        COLORREF background = GetPixel(memory, client.right - 3, client.bottom - 3);
        int ink = 0;
        for (int y = 0; y < client.bottom; y += 2)
            for (int x = 0; x < client.right; x += 2) ink += GetPixel(memory, x, y) != background;
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(view, screen);
        return ink;
    }
};

// --- pages in views -----------------------------------------------------------------

TEST_F(DocumentWindows, ACommandLinePageOpensInAViewWithItsTitleAndSize) {
    std::string page = Page("start.html", "Start page",
                            "<h1>Document window</h1><p>A page given on the command line, with <b>bold</b> "
                            "text.</p>");
    StartUrls = {page};
    PostMessageA(frame_, kMsgOpenStartUrls, 0, 0);
    ASSERT_TRUE(PumpUntil([] { return g_windowList->GetActiveWindow() != nullptr; }));
    HWND view = g_windowList->GetActiveWindow();
    ASSERT_TRUE(WaitShown(view));
    PumpFor(std::chrono::milliseconds(300));
    DocumentWindow* w = g_windowList->FindWindowById(view);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Number(), 1);
    std::string caption = WindowTitle(w->Frame());
    char expected[600];
    std::snprintf(expected, sizeof expected, "%.480s (%d:%d)", "Start page", w->width, w->height);
    EXPECT_EQ(caption, expected);
    EXPECT_GT(w->width, 100);
    char className[32] = {};
    GetClassNameA(view, className, sizeof className);
    EXPECT_STREQ(className, "ZUV_MDICHILD");
    GetClassNameA(w->Frame(), className, sizeof className);
    EXPECT_STREQ(className, "ZUV_ObjWin");
    EXPECT_GT(InkPixels(view), 200) << "the page's text is painted";
    // With its bottom bar the view moves up; the bar shows the address.
    RECT before, after;
    GetWindowRect(view, &before);
    g_windowList->ShowBottomToolbar(view, true);
    HWND bar = g_windowList->GetBottomToolbar(view);
    ASSERT_NE(bar, nullptr);
    GetWindowRect(view, &after);
    RECT barRect;
    GetWindowRect(bar, &barRect);
    EXPECT_EQ(after.bottom, barRect.top);
    EXPECT_LT(after.bottom - after.top, before.bottom - before.top);
    char address[600] = {};
    GetDlgItemTextA(bar, kBarAddressCombo, address, sizeof address);
    CharLowerA(address);  // file names are kept as the file system spells them
    EXPECT_NE(std::string(address).find("start.html"), std::string::npos) << address;
    PumpFor(std::chrono::milliseconds(300));
    CheckWindowScreenshot(frame_, "document-window-command-line");
    EXPECT_TRUE(StartUrls.empty());
}

TEST_F(DocumentWindows, AUrlHandedToShowUrlLoadsAndPaints) {
    std::string url = "http://127.0.0.1:" + std::to_string(ServerPortFromEnv("NGINX")) + "/page.html";
    HWND view = NewWindow();
    ASSERT_NE(view, nullptr);
    UrlHandle handle = UrlRegistry::Instance()->FindWithFragment(url.c_str());
    EXPECT_EQ(g_windowList->ShowUrl(view, handle, 0, false), kHistoryNoData) << "never loaded, nothing to show";
    ASSERT_EQ(g_boxTexts.size(), 1u);
    EXPECT_NE(g_boxTexts[0].find("Unknown document"), std::string::npos) << g_boxTexts[0];
    (void)handle->StartLoad(g_windowList->GetMessageHandler(view), UrlHandle(), false, false);
    ASSERT_TRUE(PumpUntil([&] { return handle->GetLoadStatus(true) == kLoadLoaded; }, std::chrono::seconds(10)));
    int code = g_windowList->ShowUrl(view, handle, 0, false);
    EXPECT_TRUE(code == kHistoryShown || code == kHistoryLoadsRunning) << code;
    ASSERT_TRUE(PumpUntil([&] { return CurrentDocument(view) && CurrentDocument(view)->IsFormatted(); },
                          std::chrono::seconds(10)));
    PumpFor(std::chrono::milliseconds(300));
    ASSERT_NE(CurrentDocument(view), nullptr);
    EXPECT_EQ(CurrentDocument(view)->GetUrl().Record(), handle.Record());
    EXPECT_GT(InkPixels(view), 100);
    CheckWindowScreenshot(frame_, "document-window-show-url");
}

TEST_F(DocumentWindows, AnEmptyWindowPaintsTheBackgroundColour) {
    HWND view = NewWindow();
    ASSERT_NE(view, nullptr);
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(InkPixels(view), 0);
}

// --- numbering, activation, menu state ------------------------------------------------

TEST_F(DocumentWindows, NumbersFillTheLowestGapAndRemovingTheActiveWindowGreysItsCommands) {
    HWND one = NewWindow(), two = NewWindow(), three = NewWindow(), four = NewWindow();
    ASSERT_TRUE(one && two && three && four);
    EXPECT_EQ(g_windowList->GetWindowNumber(four), 4);
    DestroyWindow(g_windowList->FindWindowById(three)->Frame());
    HWND next = NewWindow();
    EXPECT_EQ(g_windowList->GetWindowNumber(next), 3) << "1, 2 and 4 are taken";
    EXPECT_EQ(g_windowList->FindByNumber(3)->ViewWindow(), next);

    HMENU menu = GetMenu(frame_);
    ASSERT_NE(menu, nullptr);
    g_windowList->SetActiveWindow(next);
    EXPECT_FALSE(GetMenuState(menu, CMD_SOURCE, MF_BYCOMMAND) & MF_GRAYED);
    SendMessageA(g_mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(GetParent(next)), 0);
    EXPECT_EQ(g_windowList->FindWindowById(next), nullptr);
    // MDI activates another window afterwards; the removal itself greyed.
    g_windowList->SetActiveWindow(nullptr);
    for (int id : {CMD_SOURCE, CMD_RELOAD, CMD_PREVIOUS, CMD_NEXT, CMD_LOAD_ALL_IMAGES, CMD_STOP})
        EXPECT_TRUE(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) << id;
    EXPECT_TRUE(GetMenuState(menu, CMD_SCROLL_BARS, MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(DocumentWindows, RemovingTheActiveWindowLeavesNoneActive) {
    HWND view = NewWindow();
    ASSERT_NE(view, nullptr);
    g_windowList->SetActiveWindow(view);
    HMENU menu = GetMenu(frame_);
    g_windowList->Remove(view);
    EXPECT_EQ(g_windowList->GetActiveWindow(), nullptr);
    EXPECT_TRUE(GetMenuState(menu, CMD_RELOAD, MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(DocumentWindows, RemovingAWindowClearsOnlyTheLinksThatNameIt) {
    HWND gone = NewWindow(), parent = NewWindow(), other = NewWindow(), lister = NewWindow();
    ASSERT_TRUE(gone && parent && other && lister);
    // The parent's link 2 names a third window, its link 1 the one removed.
    g_windowList->SetLink(gone, 3, parent);
    g_windowList->SetLink(parent, 1, gone);
    g_windowList->SetLink(parent, 2, other);
    g_windowList->SetLink(lister, 4, gone);
    g_windowList->SetLink(other, 4, parent);
    g_windowList->Remove(gone);
    EXPECT_EQ(g_windowList->GetLink(parent, 1), nullptr);
    EXPECT_EQ(g_windowList->GetLink(parent, 2), other) << "a link to another window stays";
    EXPECT_EQ(g_windowList->GetLink(lister, 4), nullptr);
    EXPECT_EQ(g_windowList->GetLink(other, 4), parent);
}

TEST_F(DocumentWindows, UnknownIdsAnswerDefaultsAndTheScrollUnitStaysADivisor) {
    HWND unknown = reinterpret_cast<HWND>(0x1234);
    EXPECT_EQ(g_windowList->GetScrollUnit(unknown), 1);
    EXPECT_EQ(g_windowList->GetScale(unknown), 100);
    EXPECT_EQ(g_windowList->GetLoadState(unknown), 0);
    EXPECT_EQ(g_windowList->GetDocumentList(unknown), nullptr);
    EXPECT_TRUE(g_windowList->GetShowScrollBars(unknown));
    g_windowList->SetScale(unknown, 300);  // nothing to do, nothing breaks
    EXPECT_EQ(g_windowList->GetWindowUrl(unknown).Record(), UrlHandle().Record());
}

TEST_F(DocumentWindows, AWindowKeepsItsStateAsItsSettersSay) {
    HWND view = NewWindow();
    ASSERT_NE(view, nullptr);
    DocumentWindow* w = g_windowList->FindWindowById(view);
    struct {
        int asked, current, stored;
    } scales[] = {{5, 100, 20}, {1234, 100, 1000}, {155, 100, 150}, {0, 100, 20}};
    for (const auto& c : scales) {
        g_windowList->SetScale(view, c.current);
        g_windowList->SetScale(view, c.asked);
        EXPECT_EQ(g_windowList->GetScale(view), c.stored) << c.asked;
    }
    std::vector<int> counter;
    for (int i = 0; i < 11; ++i) counter.push_back(g_windowList->NextAnimation(view, false));
    EXPECT_EQ(counter, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
    w->StartProgress(true);
    g_windowList->LowerSecurityLevel(view, 12);
    EXPECT_EQ(g_windowList->GetSecurityLevel(view), 10) << "only ever lowered";
    g_windowList->LowerSecurityLevel(view, 3);
    EXPECT_EQ(g_windowList->GetSecurityLevel(view), 3);
    g_windowList->SetImageMode(view, 1);
    EXPECT_FALSE(w->ImageFlagA() || w->ImageFlagB());
    g_windowList->SetImageMode(view, 7);
    EXPECT_TRUE(w->ImageFlagA() && w->ImageFlagB());
    int mode = g_windowList->GetDocumentMode(view);
    g_windowList->SetDocumentMode(view, 255);
    EXPECT_NE(g_windowList->GetDocumentMode(view), mode);
    g_windowList->SetDocumentMode(view, 255);
    EXPECT_EQ(g_windowList->GetDocumentMode(view), mode);
    std::string long300(300, 't');
    g_windowList->ApplyToWindow(view, long300.c_str());
    EXPECT_EQ(std::strlen(g_windowList->GetTextBuffer(view)), 255u);
    g_windowList->SetWindowHomeUrl(view, "  http://127.0.0.1/home  ");
    EXPECT_STREQ(g_windowList->GetWindowHomeUrl(view), "http://127.0.0.1/home");
    g_windowList->SetWindowHomeUrl(view, "");
    EXPECT_EQ(g_windowList->GetWindowHomeUrl(view), nullptr);
    g_windowList->SetLoadFlagA(view, true);
    g_windowList->RequestReload(view);
    g_windowList->SetLoadFlagA(view, false);
    EXPECT_FALSE(g_windowList->GetReloadRequested(view)) << "clearing load flag A clears the reload request";

    HWND unknown = reinterpret_cast<HWND>(0x5678);
    EXPECT_EQ(g_windowList->GetStateWord(unknown), 1);
    EXPECT_EQ(g_windowList->GetFrameValue(unknown), 0xFFFF);
    EXPECT_EQ(g_windowList->GetCurrentUrlTarget(unknown), 0xFFFF);
    uint16_t done = 7, total = 9;
    g_windowList->GetImageCounts(unknown, &done, &total);
    EXPECT_EQ(done, 7);
    EXPECT_EQ(total, 9);
}

TEST_F(DocumentWindows, AWindowWhosePartsCannotBeMadeIsNotCreatedAndTheUserIsTold) {
    for (int part : {1, 2, 3}) {
        g_boxTexts.clear();
        int before = g_windowList->Count();
        FailNextDocumentWindowPart(part);
        EXPECT_EQ(NewWindow(), nullptr) << part;
        EXPECT_EQ(g_windowList->Count(), before) << part;
        ASSERT_EQ(g_boxTexts.size(), 1u) << part;
        EXPECT_NE(g_boxTexts[0].find("Could not generate new window"), std::string::npos) << g_boxTexts[0];
    }
    EXPECT_NE(NewWindow(), nullptr) << "the next one is made";
}

TEST_F(DocumentWindows, StatusTextIsCutMaskedAndRepaintedOnlyWhenItChanges) {
    HWND view = NewWindow();
    g_windowList->SetStatusText(view, "http://anna:verysecret@127.0.0.1/x");
    EXPECT_STREQ(g_windowList->GetStatusText(), "http://anna:*****@127.0.0.1/x");
    int repaints = g_windowList->StatusRepaints();
    g_windowList->SetStatusText(view, g_windowList->GetStatusText());
    EXPECT_EQ(g_windowList->StatusRepaints(), repaints);
    std::string long600(600, 'x');
    g_windowList->SetStatusText(view, long600.c_str());
    EXPECT_EQ(std::strlen(g_windowList->GetStatusText()), 500u);
}

// --- zoom and scrolling ----------------------------------------------------------------

TEST_F(DocumentWindows, ZoomKeysStepByTenAndCtrlMiddleButtonGoesBackToOneHundred) {
    HWND view = NewWindow();
    ASSERT_NE(view, nullptr);
    std::string page = Page("zoom.html", "Zoomed", "<h1>Zoomed heading</h1><h2>A second heading</h2>");
    ASSERT_NE(OpenLocalFileAsUrl(view, page.c_str()), nullptr);
    ASSERT_TRUE(WaitShown(view));
    EXPECT_EQ(g_windowList->GetScale(view), 100);
    std::vector<int> seen;
    for (WPARAM key : {'0', '9', '9'}) {
        SendMessageA(view, WM_KEYDOWN, key, 0);
        seen.push_back(g_windowList->GetScale(view));
    }
    EXPECT_EQ(seen, (std::vector<int>{110, 100, 90}));
    SendMessageA(view, kMsgZoom, 0, view_math::RelativeZoom(-100));
    EXPECT_EQ(g_windowList->GetScale(view), 20) << "never below 20";
    SendMessageA(view, WM_MBUTTONDOWN, MK_CONTROL | MK_MBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(g_windowList->GetScale(view), 100);
    SendMessageA(view, kMsgZoom, 0, view_math::AbsoluteZoom(1234));
    EXPECT_EQ(g_windowList->GetScale(view), 1000);
    SendMessageA(view, kMsgZoom, 0, view_math::AbsoluteZoom(150));
    ASSERT_TRUE(WaitShown(view));
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_GT(InkPixels(view), 300) << "the page paints at 150 %";
    int top = 0, bottom = 0;
    GetScrollRange(view, SB_HORZ, &top, &bottom);
    EXPECT_EQ(bottom, 0) << "the page fits: no scroll bar";
    CheckWindowScreenshot(frame_, "document-window-zoomed");
}

TEST_F(DocumentWindows, AComposeWindowTakesTheSendCommandsAndHasAHandler) {
    HWND compose = CreateTestWindow();
    ASSERT_TRUE(g_windowList->AddComposeWindow(compose));
    EXPECT_EQ(g_windowList->GetActiveWindow(), compose);
    EXPECT_TRUE(g_windowList->IsComposeWindow(compose));
    ASSERT_NE(g_windowList->GetMessageHandler(compose), nullptr);
    EXPECT_EQ(g_windowList->GetMessageHandler(compose)->Window(), compose);
    HMENU menu = GetMenu(frame_);
    EXPECT_FALSE(GetMenuState(menu, CMD_SEND, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(menu, CMD_SOURCE, MF_BYCOMMAND) & MF_GRAYED);
    g_windowList->RemoveComposeWindow(compose);
    EXPECT_EQ(g_windowList->GetActiveWindow(), nullptr);
    EXPECT_FALSE(g_windowList->IsComposeWindow(compose));
    DestroyWindow(compose);
}

// The article a message answers is held in use by its address while the
// compose window is open; the window's flags and URLs are its own.
TEST_F(DocumentWindows, AComposeWindowKeepsItsSourceArticleInUseUntilItGoes) {
    HWND compose = CreateTestWindow();
    ASSERT_TRUE(g_windowList->AddComposeWindow(compose));
    const int article = 0;  // the news code's record stands for itself
    struct {
        const char* messageId;
        bool secure;
        const char* address;  // null: none built
    } cases[] = {
        {"<1@example.org>", false, "news:<1@example.org>"},
        {"<2@example.org>", true, "snews:<2@example.org>"},
        {nullptr, false, nullptr},
    };
    std::string tooLong = "<" + std::string(4090, 'x') + ">";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address ? c.address : "(none)");
        g_windowList->SetComposeSourceArticle(compose, &article, c.messageId, c.secure);
        EXPECT_EQ(g_windowList->GetComposeSourceArticle(compose), &article);
        UrlHandle url = g_windowList->GetComposeSourceUrl(compose);
        if (!c.address) {
            EXPECT_TRUE(url.IsEmpty());
            continue;
        }
        ASSERT_FALSE(url.IsEmpty());
        EXPECT_STREQ(url.GetName(), c.address);
        EXPECT_EQ(url->GetInUse(), 1);
    }
    g_windowList->SetComposeSourceArticle(compose, &article, tooLong.c_str(), false);
    EXPECT_TRUE(g_windowList->GetComposeSourceUrl(compose).IsEmpty()) << "a message id that long names nothing";

    g_windowList->SetComposeSourceArticle(compose, &article, "<3@example.org>", false);
    UrlHandle held = g_windowList->GetComposeSourceUrl(compose);
    ASSERT_FALSE(held.IsEmpty());
    g_windowList->SetComposeSourceArticle(compose, &article, "<4@example.org>", false);
    EXPECT_EQ(held->GetInUse(), 0) << "the article replaced is let go";
    held = g_windowList->GetComposeSourceUrl(compose);
    ASSERT_FALSE(held.IsEmpty());

    UrlHandle mail = UrlRegistry::Instance()->FindWithFragment("mailto:someone@example.org");
    g_windowList->SetComposeUrls(compose, mail, UrlHandle());
    EXPECT_EQ(g_windowList->GetComposeUrl(compose).Record(), mail.Record());
    EXPECT_TRUE(g_windowList->GetComposeUrl2(compose).IsEmpty());
    g_windowList->SetMailSendDone(compose, false);
    EXPECT_FALSE(g_windowList->GetMailSendDone(compose));
    EXPECT_TRUE(g_windowList->GetNewsPostDone(compose));

    g_windowList->RemoveComposeWindow(compose);
    EXPECT_EQ(held->GetInUse(), 0) << "the window gone, its article is no longer in use";
    EXPECT_EQ(g_windowList->GetComposeSourceArticle(compose), nullptr);
    EXPECT_TRUE(g_windowList->GetMailSendDone(compose)) << "an unknown window has nothing to send";
    DestroyWindow(compose);
}

// A window's news options start from the [NEWS] preferences; an unknown
// window sorts as the preference says.
TEST_F(DocumentWindows, NewsOptionsStartFromThePreferencesAndStayPerWindow) {
    g_preferences->Set(PrefInt::NewsSort, 2);
    HWND first = NewWindow(), second = NewWindow();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(g_windowList->GetNewsSort(first), 2);
    g_windowList->SetNewsSort(first, 0);
    g_windowList->SetShowAllGroups(first, 1);
    g_windowList->SetShowAllMessages(first, 1);
    g_windowList->SetShowThreads(first, 0);
    EXPECT_EQ(g_windowList->GetNewsSort(first), 0);
    EXPECT_EQ(g_windowList->GetShowAllGroups(first), 1);
    EXPECT_EQ(g_windowList->GetShowAllMessages(first), 1);
    EXPECT_EQ(g_windowList->GetShowThreads(first), 0);
    EXPECT_EQ(g_windowList->GetNewsSort(second), 2) << "another window keeps its own";
    EXPECT_EQ(g_windowList->GetShowAllGroups(second), 0);
    HWND unknown = reinterpret_cast<HWND>(0x4321);
    EXPECT_EQ(g_windowList->GetNewsSort(unknown), 2);
    EXPECT_EQ(g_windowList->GetShowThreads(unknown), 0);
}

// The window settings' defaults reach every window; a window of kind 6
// keeps its own bars and caption.
TEST_F(DocumentWindows, DisplaySettingsReachEveryWindowButKindSixKeepsItsBars) {
    std::string page = Page("settings.html", "Settings page", "<p>text</p>");
    HWND plain = NewWindow(), kept = NewWindow();
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(kept, nullptr);
    for (HWND view : {plain, kept}) {
        ASSERT_NE(OpenLocalFileAsUrl(view, page.c_str()), nullptr);
        ASSERT_TRUE(WaitShown(view));
        g_windowList->ShowBottomToolbar(view, true);
    }
    g_windowList->SetSpecialKind(kept, 6);
    auto caption = [](HWND view) {
        char text[600] = "";
        GetWindowTextA(GetParent(view), text, sizeof text);
        return std::string(text);
    };
    const std::string keptCaption = caption(kept);
    ASSERT_NE(caption(plain).find(" ("), std::string::npos) << "SHOW WINDOW SIZE is on: " << caption(plain);

    g_preferences->Set(PrefInt::ShowWindowSize, 0);
    g_windowList->ApplyDisplaySettingsAll(false, false, false, 50);
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(g_windowList->GetShowScrollBars(plain));
    EXPECT_EQ(g_windowList->GetBottomToolbar(plain), nullptr);
    EXPECT_FALSE(g_windowList->FindWindowById(plain)->ShowWindowToolbars());
    EXPECT_EQ(g_windowList->GetScale(plain), 50);
    EXPECT_EQ(caption(plain).find(" ("), std::string::npos) << "the size goes at once: " << caption(plain);

    EXPECT_FALSE(g_windowList->GetShowScrollBars(kept));
    EXPECT_EQ(g_windowList->GetScale(kept), 50);
    EXPECT_TRUE(g_windowList->FindWindowById(kept)->ShowWindowToolbars()) << "kind 6 keeps its bars";
    EXPECT_EQ(caption(kept), keptCaption);
}

// After the viewer table changed, an idle window that waits on a dialog
// about its document has the dialog closed and the document decided again;
// a window still loading keeps its dialog.
TEST_F(DocumentWindows, ViewerWindowsRefreshCloseTheirDialogAndDecideAgain) {
    struct Recorder : DocumentDispatch {
        void DocumentStarting(HWND, const UrlHandle&) override {}
        void DocumentLoaded(HWND view, const UrlHandle& url) override {
            decided.emplace_back(view, url.GetName() ? url.GetName() : "");
        }
        std::vector<std::pair<HWND, std::string>> decided;
    };
    std::string page = Page("viewer.html", "Viewer page", "<p>text</p>");
    HWND idle = NewWindow(), busy = NewWindow();
    ASSERT_NE(idle, nullptr);
    ASSERT_NE(busy, nullptr);
    ASSERT_NE(OpenLocalFileAsUrl(idle, page.c_str()), nullptr);
    ASSERT_TRUE(WaitShown(idle));
    const std::string shown = Shown(idle);
    HWND idleDialog = CreateTestWindow(), busyDialog = CreateTestWindow();
    g_windowList->SetToolbarDialog(idle, idleDialog);
    g_windowList->SetToolbarDialog(busy, busyDialog);
    g_windowList->SetLoadState(busy, kWindowLoading);
    Recorder recorder;
    DocumentDispatch* before = GetDocumentDispatch();
    SetDocumentDispatch(&recorder);
    g_windowList->RefreshViewerWindows();
    SetDocumentDispatch(before);
    EXPECT_FALSE(IsWindow(idleDialog));
    EXPECT_EQ(g_windowList->GetToolbarDialog(idle), nullptr);
    ASSERT_EQ(recorder.decided.size(), 1u);
    EXPECT_EQ(recorder.decided[0].first, idle);
    EXPECT_EQ(recorder.decided[0].second, shown);
    EXPECT_TRUE(IsWindow(busyDialog)) << "a loading window keeps its dialog";
    EXPECT_EQ(g_windowList->GetToolbarDialog(busy), busyDialog);
    g_windowList->SetToolbarDialog(busy, nullptr);
    DestroyWindow(busyDialog);
}

TEST_F(DocumentWindows, ATallPageScrollsWithItsUnitAndThumbTrackingLandsOnTens) {
    // Images are at most 32767 units high: four of them make the height.
    std::string body = "<p>top</p>";
    for (int i = 0; i < 4; ++i) body += "<img src=\"missing.gif\" width=\"20\" height=\"25100\"><br>";
    body += "<p>bottom</p>";
    std::string page = Page("tall.html", "Tall", body);
    HWND view = NewWindow();
    ASSERT_NE(OpenLocalFileAsUrl(view, page.c_str()), nullptr);
    ASSERT_TRUE(WaitShown(view));
    Document* d = CurrentDocument(view);
    ASSERT_NE(d, nullptr);
    RECT client;
    GetClientRect(view, &client);
    const int32_t hidden = d->GetContentHeight() - view_math::LogicalSize(client.bottom, 100);
    ASSERT_GE(hidden, 90000);
    ASSERT_LT(hidden, 120000);
    EXPECT_EQ(g_windowList->GetScrollUnit(view), 4);
    SendMessageA(view, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 1234), 0);
    EXPECT_EQ(d->ScrollY(), 4930) << "1234 x 4 rounded down to tens";
    EXPECT_EQ(GetScrollPos(view, SB_VERT), 4930 / 4);
    int top, bottom;
    GetScrollRange(view, SB_VERT, &top, &bottom);
    SendMessageA(view, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, bottom), 0);
    EXPECT_EQ(d->ScrollY(), hidden) << "at the end the thumb lands on the maximum itself";
    SendMessageA(view, WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(d->ScrollY(), 0);
    SendMessageA(view, WM_KEYDOWN, VK_NEXT, 0);
    EXPECT_EQ(d->ScrollY(), view_math::LogicalSize(client.bottom, 100) - 20);
}

// --- dropped files ----------------------------------------------------------------------

// A drop of files as the shell hands it to a window.
HGLOBAL MakeDrop(const std::vector<std::string>& files) {
    size_t size = sizeof(DROPFILES) + 1;
    for (const std::string& f : files) size += f.size() + 1;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    char* names = reinterpret_cast<char*>(drop) + sizeof(DROPFILES);
    for (const std::string& f : files) {
        std::memcpy(names, f.c_str(), f.size() + 1);
        names += f.size() + 1;
    }
    GlobalUnlock(memory);
    return memory;
}

TEST_F(DocumentWindows, FortyDroppedFilesOpenThirtyWindowsInOrder) {
    std::vector<std::string> files;
    for (int i = 0; i < 40; ++i)
        files.push_back(Page("drop" + std::to_string(i) + ".html", "Dropped " + std::to_string(i), "<p>x</p>"));
    HWND view = NewWindow();
    ASSERT_EQ(g_windowList->GetLoadState(view), kWindowIdle);
    SendMessageA(GetParent(view), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(files)), 0);
    EXPECT_EQ(g_windowList->Count(), 30) << "this window and 29 new ones";
    ASSERT_TRUE(PumpUntil(
        [&] {
            for (HWND id = g_windowList->NextWindowId(true); id; id = g_windowList->NextWindowId(false))
                if (g_windowList->GetLoadState(id) != kWindowIdle) return false;
            return true;
        },
        std::chrono::seconds(30)));
    EXPECT_EQ(WindowTitle(GetParent(view)).rfind("Dropped 0 ", 0), 0u) << WindowTitle(GetParent(view));
    HWND last = g_windowList->IdForNumber(30);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(WindowTitle(GetParent(last)).rfind("Dropped 29 ", 0), 0u) << WindowTitle(GetParent(last));
}

// Files dropped on the main frame (beside the document windows) open, each
// in a new window; a window already there keeps what it shows.
TEST_F(DocumentWindows, FilesDroppedOnTheMainFrameOpenInNewWindows) {
    const std::vector<std::string> files = {Page("main-a.html", "Main drop A", "<p>a</p>"),
                                            Page("main-b.html", "Main drop B", "<p>b</p>")};
    SendMessageA(frame_, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(files)), 0);
    ASSERT_EQ(g_windowList->Count(), 2) << "a window for each file";
    HWND first = g_windowList->IdForNumber(1), second = g_windowList->IdForNumber(2);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(WaitShown(first));
    ASSERT_TRUE(WaitShown(second));
    EXPECT_EQ(WindowTitle(GetParent(first)).rfind("Main drop A ", 0), 0u) << WindowTitle(GetParent(first));
    EXPECT_EQ(WindowTitle(GetParent(second)).rfind("Main drop B ", 0), 0u) << WindowTitle(GetParent(second));

    // An idle window already open stays as it is.
    SendMessageA(frame_, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({files[1]})), 0);
    ASSERT_EQ(g_windowList->Count(), 3);
    HWND third = g_windowList->IdForNumber(3);
    ASSERT_TRUE(WaitShown(third));
    EXPECT_EQ(WindowTitle(GetParent(third)).rfind("Main drop B ", 0), 0u) << WindowTitle(GetParent(third));
    EXPECT_EQ(WindowTitle(GetParent(first)).rfind("Main drop A ", 0), 0u) << WindowTitle(GetParent(first));
}

TEST_F(DocumentWindows, ALongDroppedPathOpensIntact) {
    // Folders that take the path to 250 characters.
    std::string folder = dir_.Path();
    while (folder.size() < 200) {
        folder += "\\" + std::string(40, 'd');
        CreateDirectoryA(folder.c_str(), nullptr);
    }
    std::string name = folder + "\\" + std::string(250 - folder.size() - 6, 'f') + ".html";
    ASSERT_EQ(name.size(), 250u);
    WriteWholeFile(name, "<html><head><title>Long path</title></head><body><p>far away</p></body></html>");
    HWND view = NewWindow();
    SendMessageA(GetParent(view), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({name})), 0);
    ASSERT_TRUE(WaitShown(view));
    EXPECT_EQ(WindowTitle(GetParent(view)).rfind("Long path ", 0), 0u) << WindowTitle(GetParent(view));
    EXPECT_EQ(g_windowList->Count(), 1);
}

TEST_F(DocumentWindows, CascadeAndTileArrangeTheWindows) {
    HWND a = NewWindow(), b = NewWindow();
    ASSERT_TRUE(a && b);
    SendMessageA(frame_, WM_COMMAND, CMD_TILE, 0);
    RECT ra, rb;
    GetWindowRect(GetParent(a), &ra);
    GetWindowRect(GetParent(b), &rb);
    RECT overlap;
    EXPECT_FALSE(IntersectRect(&overlap, &ra, &rb) && overlap.right - overlap.left > 4 &&
                 overlap.bottom - overlap.top > 4)
        << "tiled windows do not overlap";
    SendMessageA(frame_, WM_COMMAND, CMD_CASCADE, 0);
    GetWindowRect(GetParent(a), &ra);
    GetWindowRect(GetParent(b), &rb);
    EXPECT_NE(ra.left, rb.left);
    EXPECT_NE(ra.top, rb.top);
}

// --- the bottom bar: addresses, zoom, stop -----------------------------------------

class BrowsingBars : public DocumentWindows {
protected:
    void SetUp() override {
        DocumentWindows::SetUp();
        RegisterBrowsingCommands();
    }
    // A new window with its bottom bar.
    HWND WindowWithBar() {
        HWND view = NewWindow();
        if (view) g_windowList->ShowBottomToolbar(view, true);
        PumpFor(std::chrono::milliseconds(100));
        return view;
    }
    static void Enter(HWND view, int field, const char* text) {
        HWND bar = g_windowList->GetBottomToolbar(view);
        TypeAndPress(bar, GetWindow(GetDlgItem(bar, field), GW_CHILD), text, VK_RETURN);
    }
    static std::string FieldText(HWND view, int field) {
        char text[300] = "";
        GetDlgItemTextA(g_windowList->GetBottomToolbar(view), field, text, sizeof text);
        return text;
    }
};

TEST_F(BrowsingBars, AnAddressTypedInTheBarLoadsItsPage) {
    std::string port = std::to_string(ServerPortFromEnv("NGINX"));
    HWND view = WindowWithBar();
    ASSERT_NE(g_windowList->GetBottomToolbar(view), nullptr);
    Enter(view, IDC_BAR_HISTORY, ("localhost:" + port + "/text.html").c_str());
    ASSERT_TRUE(WaitShown(view));
    PumpFor(std::chrono::milliseconds(300));
    DocumentWindow* w = g_windowList->FindWindowById(view);
    EXPECT_EQ(WindowTitle(w->Frame()).rfind("Words", 0), 0u) << WindowTitle(w->Frame());
    EXPECT_EQ(FieldText(view, IDC_BAR_HISTORY), "http://localhost:" + port + "/text.html");
    EXPECT_TRUE(g_boxTexts.empty());
    CheckWindowScreenshot(frame_, "browsing-typed-address");
}

TEST_F(BrowsingBars, TheAddressDialogOpensWhatIsTypedAndKeepsIt) {
    std::string port = std::to_string(ServerPortFromEnv("NGINX"));
    std::string typed = "localhost:" + port + "/other.html";
    // An idle window is taken for the address.
    HWND idle = WindowWithBar();
    ASSERT_NE(idle, nullptr);
    {
        DialogDriver driver("Open Remote", [&](HWND dialog) {
            SetDlgItemTextA(dialog, IDC_URL_ENTRY, typed.c_str());
            CheckWindowScreenshot(dialog, "address-dialog");
        }, IDOK);
        SendMessageA(frame_, WM_COMMAND, CMD_OPEN_REMOTE, 0);
        EXPECT_TRUE(driver.Found());
    }
    ASSERT_TRUE(PumpUntil([] { return g_windowList->GetActiveWindow() != nullptr; }));
    HWND view = g_windowList->GetActiveWindow();
    ASSERT_TRUE(WaitShown(view));
    EXPECT_EQ(WindowTitle(g_windowList->FindWindowById(view)->Frame()).rfind("Other", 0), 0u);
    EXPECT_EQ(CurrentDocument(view)->GetUrl().GetName(), "http://localhost:" + port + "/other.html");
    EXPECT_EQ(view, idle);
    EXPECT_EQ(FieldText(view, IDC_BAR_HISTORY), "http://localhost:" + port + "/other.html");
    // The next time the dialog offers it first.
    std::string offered;
    {
        DialogDriver driver("Open Remote", [&](HWND dialog) {
            char text[300] = "";
            GetDlgItemTextA(dialog, IDC_URL_ENTRY, text, sizeof text);
            offered = text;
        }, IDCANCEL);
        SendMessageA(frame_, WM_COMMAND, CMD_OPEN_REMOTE, 0);
    }
    EXPECT_EQ(offered, typed);
}

TEST_F(BrowsingBars, MenuCommandsShowAndHideTheActiveWindowsBars) {
    HWND view = NewWindow();
    ASSERT_NE(view, nullptr);
    g_windowList->SetActiveWindow(view);
    ASSERT_EQ(g_windowList->GetBottomToolbar(view), nullptr);
    SendMessageA(frame_, WM_COMMAND, CMD_PROGRESS_BAR, 0);
    EXPECT_NE(g_windowList->GetBottomToolbar(view), nullptr);
    SendMessageA(frame_, WM_COMMAND, CMD_PROGRESS_BAR, 0);
    EXPECT_EQ(g_windowList->GetBottomToolbar(view), nullptr);
    bool shown = g_windowList->GetShowScrollBars(view);
    SendMessageA(frame_, WM_COMMAND, CMD_SCROLL_BARS, 0);
    EXPECT_NE(g_windowList->GetShowScrollBars(view), shown);
    SendMessageA(frame_, WM_COMMAND, CMD_SCROLL_BARS, 0);
    EXPECT_EQ(g_windowList->GetShowScrollBars(view), shown);
}

TEST_F(BrowsingBars, TheZoomFieldScalesItsWindow) {
    HWND view = WindowWithBar();
    ASSERT_NE(view, nullptr);
    struct Case {
        const char* typed;
        int scale;
    } cases[] = {{"105", 110}, {"15", 20}, {"250%", 250}};
    for (const auto& c : cases) {
        Enter(view, IDC_BAR_ZOOM, c.typed);
        EXPECT_EQ(g_windowList->GetScale(view), c.scale) << c.typed;
        EXPECT_EQ(FieldText(view, IDC_BAR_ZOOM), std::to_string(c.scale) + "%") << c.typed;
    }
}

TEST_F(BrowsingBars, AddressesForOtherProgramsLoadNothing) {
    ScriptedServer server({{ScriptStep::Send, "0Nothing here\r\n.\r\n"}, {ScriptStep::Close, ""}});
    HWND view = WindowWithBar();
    ASSERT_NE(view, nullptr);
    std::string gopher = "gopher://127.0.0.1:" + std::to_string(server.Port()) + "/";
    EXPECT_EQ(OpenTypedUrl(view, gopher.c_str(), nullptr, true, 0), nullptr);
    EXPECT_EQ(OpenTypedUrl(view, "bogus://x", nullptr, true, 0), nullptr);
    PumpFor(std::chrono::milliseconds(300));
    ASSERT_EQ(g_boxTexts.size(), 2u);
    EXPECT_NE(g_boxTexts[0].find("requires the use of a PROXY server"), std::string::npos) << g_boxTexts[0];
    EXPECT_NE(g_boxTexts[1].find("unknown or unsupported"), std::string::npos) << g_boxTexts[1];
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_NE(g_windowList->GetLoadState(view), kWindowLoading) << "the window is not left busy";
}

TEST_F(BrowsingBars, StopEndsALoadAndLeavesTheWindowIdle) {
    ScriptedServer server({{ScriptStep::Expect, "\r\n\r\n"},
                           {ScriptStep::Send, "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 9999\r\n\r\n"
                                              "<html><head><title>Slow</title></head><body><p>The start"},
                           {ScriptStep::Pause, "", 8000},
                           {ScriptStep::Close, ""}});
    HWND view = WindowWithBar();
    ASSERT_NE(view, nullptr);
    std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/slow.html";
    ASSERT_NE(OpenTypedUrl(view, url.c_str(), nullptr, true, 0), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return server.Connections() > 0; }));
    PumpFor(std::chrono::milliseconds(500));
    EXPECT_NE(g_windowList->GetLoadState(view), kWindowIdle);
    SendMessageA(GetDlgItem(g_windowList->GetBottomToolbar(view), IDC_BAR_STOP), BM_CLICK, 0, 0);
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(g_windowList->GetLoadState(view), kWindowIdle);
}

// A window that fetches into a file the user chose is a download: Stop asks
// first and leaves it going unless the user says OK; a quiet stop (the
// program's own) asks nothing. A window closed while the question is open
// is left alone afterwards.
TEST_F(BrowsingBars, StoppingADownloadAsksFirstUnlessQuiet) {
    HWND view = WindowWithBar();
    ASSERT_NE(view, nullptr);
    const std::string url = Url("/slow/long.html");
    auto download = [&] {
        ASSERT_NE(OpenTypedUrl(view, url.c_str(), nullptr, true, 0), nullptr);
        ASSERT_TRUE(PumpUntil([&] { return g_windowList->FindWindowById(view)->bytesLoaded > 0; },
                              std::chrono::seconds(15)));
        g_windowList->SetStateByte(view, kWindowDownloads);
    };
    auto fetching = [&] {
        UrlHandle shown = g_windowList->GetWindowUrl(view);
        return g_windowList->GetLoadState(view) != kWindowIdle && !shown.IsEmpty() &&
               shown->GetLoadStatus(true) == kLoadLoading;
    };
    HWND stop = GetDlgItem(g_windowList->GetBottomToolbar(view), IDC_BAR_STOP);
    ASSERT_NO_FATAL_FAILURE(download());
    {
        // A link followed there asks too; kept, the download goes on and
        // the link opens nowhere.
        DialogPresser asked(url, IDCANCEL);
        const UrlHandle other = UrlRegistry::Instance()->FindWithFragment(Url("/other.html").c_str());
        EXPECT_EQ(FollowLink(view, other, UrlHandle(), -1), nullptr);
        EXPECT_EQ(asked.Presses(), 1);
        EXPECT_TRUE(fetching());
    }
    for (int answer : {IDCANCEL, IDOK}) {
        DialogPresser asked(url, answer);
        SendMessageA(stop, BM_CLICK, 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return asked.Presses() == 1; }, std::chrono::seconds(10))) << answer;
        EXPECT_NE(asked.SeenText().find("Do you really want to cancel this download?"), std::string::npos)
            << asked.SeenText();
        PumpFor(std::chrono::milliseconds(300));
        EXPECT_EQ(fetching(), answer == IDCANCEL) << answer;
    }
    ASSERT_NO_FATAL_FAILURE(download());
    {
        DialogPresser asked(url, IDCANCEL);
        EXPECT_EQ(StopWindowLoad(view, true), 1);
        PumpFor(std::chrono::milliseconds(500));
        EXPECT_EQ(asked.Presses(), 0) << "a quiet stop asks nothing";
        EXPECT_FALSE(fetching());
    }
    ASSERT_NO_FATAL_FAILURE(download());
    HWND frame = g_windowList->FindWindowById(view)->Frame();
    {
        DialogDriver closing(
            url.c_str(),
            [&](HWND) {
                PostMessageA(frame, WM_CLOSE, 0, 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            },
            IDOK);
        g_windowList->SetActiveWindow(view);
        SendMessageA(frame_, WM_COMMAND, CMD_STOP, 0);
        PumpFor(std::chrono::milliseconds(300));
        EXPECT_TRUE(closing.Found());
    }
    EXPECT_FALSE(IsWindow(view));
    EXPECT_EQ(g_windowList->Count(), 0);
}

// --- what a window shows of its loads: progress, redirects, failures -------------

TEST_F(BrowsingBars, ARedirectChainEndsWithTheFinalAddressInTheBar) {
    std::string port = std::to_string(ServerPortFromEnv("NGINX"));
    HWND view = WindowWithBar();
    ASSERT_NE(view, nullptr);
    Enter(view, IDC_BAR_HISTORY, ("localhost:" + port + "/hop1.html").c_str());
    ASSERT_TRUE(WaitShown(view));
    PumpFor(std::chrono::milliseconds(300));
    const std::string final = "http://localhost:" + port + "/other.html";
    EXPECT_EQ(FieldText(view, IDC_BAR_HISTORY), final);
    EXPECT_EQ(g_windowList->GetWindowUrl(view).GetName(), final);
    EXPECT_EQ(WindowTitle(g_windowList->FindWindowById(view)->Frame()).rfind("Other", 0), 0u);
    EXPECT_TRUE(g_boxTexts.empty());
}

TEST_F(BrowsingBars, TheHistoryFieldListsLoadedPagesByTitle) {
    const std::string site = "http://localhost:" + std::to_string(ServerPortFromEnv("NGINX"));
    std::string untitled = dir_.File("untitled.html");
    WriteWholeFile(untitled, "<html><body><p>A page without a title.</p></body></html>");
    HWND view = WindowWithBar();
    ASSERT_NE(view, nullptr);
    // Local file names are kept in capitals.
    auto endsWith = [](const std::string& text, const std::string& end) {
        return text.size() >= end.size() &&
               lstrcmpiA(text.c_str() + text.size() - end.size(), end.c_str()) == 0;
    };
    for (const std::string& typed : {site + "/text.html", site + "/other.html", untitled}) {
        const std::string file = typed.substr(typed.find_last_of("/\\"));
        Enter(view, IDC_BAR_HISTORY, typed.c_str());
        ASSERT_TRUE(PumpUntil([&] {
            Document* d = CurrentDocument(view);
            return d && endsWith(d->GetUrl().GetName(), file.substr(1));
        })) << typed;
        ASSERT_TRUE(WaitShown(view)) << typed;
    }
    HWND combo = GetDlgItem(g_windowList->GetBottomToolbar(view), IDC_BAR_HISTORY);
    ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
    auto entry = [&](int i) {
        char text[300] = "";
        SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        return std::string(text);
    };
    EXPECT_TRUE(entry(0).rfind("file:", 0) == 0 && endsWith(entry(0), "/untitled.html"))
        << "an untitled page keeps its address: " << entry(0);
    EXPECT_EQ(entry(1), "Other");
    EXPECT_EQ(entry(2), "Words");
    EXPECT_EQ(FieldText(view, IDC_BAR_HISTORY), entry(0));
}

TEST_F(BrowsingBars, ARefusedPortIsToldAndLeavesTheWindowIdle) {
    RefusingPort port;
    const int refused = port.Port();
    HWND view = WindowWithBar();
    ASSERT_NE(view, nullptr);
    g_windowList->SetActiveWindow(view);
    Enter(view, IDC_BAR_HISTORY, ("127.0.0.1:" + std::to_string(refused) + "/a.html").c_str());
    ASSERT_TRUE(PumpUntil([] { return !g_boxTexts.empty(); }, std::chrono::seconds(20)));
    PumpFor(std::chrono::milliseconds(200));
    ASSERT_EQ(g_boxTexts.size(), 1u);
    EXPECT_NE(g_boxTexts[0].find("Could not connect to remote server"), std::string::npos) << g_boxTexts[0];
    DocumentWindow* w = g_windowList->FindWindowById(view);
    EXPECT_EQ(w->LoadState(), kWindowIdle);
    EXPECT_EQ(w->cursor, LoadCursor(nullptr, IDC_ARROW)) << "not the hourglass";
    EXPECT_FALSE(w->ProgressShown());
    HMENU menu = GetMenu(frame_);
    for (int id : {CMD_RELOAD, CMD_SOURCE})
        EXPECT_FALSE(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) << id;
    // The address field is back, ready for the next address.
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(w->BottomToolbar(), IDC_BAR_HISTORY)));
}

TEST_F(BrowsingBars, TheProgressTextFollowsTheLoadAndTheTitleShowsBeforeTheEnd) {
    ScriptedServer server({{ScriptStep::Expect, "\r\n\r\n"},
                           {ScriptStep::Pause, "", 1500},
                           {ScriptStep::Send,
                            "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n"
                            "<html><head><title>Coming</title></head><body><p>The start"},
                           {ScriptStep::Pause, "", 1500},
                           {ScriptStep::Send, " and the end.</p></body></html>"},
                           {ScriptStep::Close, ""}});
    HWND view = WindowWithBar();
    ASSERT_NE(view, nullptr);
    DocumentWindow* w = g_windowList->FindWindowById(view);
    std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/coming.html";
    ASSERT_NE(OpenTypedUrl(view, url.c_str(), nullptr, true, 0), nullptr);
    auto text = [&] { return std::string(w->ProgressText()); };
    EXPECT_TRUE(PumpUntil([&] { return text() == "Sending request to remote host..."; })) << text();
    EXPECT_TRUE(w->ProgressShown());
    EXPECT_EQ(w->LoadState(), kWindowLoading);
    EXPECT_TRUE(PumpUntil([&] { return text() == "Receiving data from remote host..."; })) << text();
    EXPECT_TRUE(PumpUntil([&] { return WindowTitle(w->Frame()).rfind("Coming", 0) == 0; }))
        << "the title shows while the page still comes: " << WindowTitle(w->Frame());
    EXPECT_NE(w->LoadState(), kWindowIdle);
    EXPECT_GT(std::stoi(w->FieldText(IDC_BAR_BYTES)), 0);
    ASSERT_TRUE(WaitShown(view));
    EXPECT_EQ(text(), "");
    EXPECT_FALSE(w->ProgressShown());
    EXPECT_EQ(FieldText(view, IDC_BAR_HISTORY), url);
    EXPECT_TRUE(g_boxTexts.empty());
}

TEST_F(BrowsingBars, AMailMessageEndsInABoxWithTheWindowIdle) {
    HWND view = WindowWithBar();
    ASSERT_NE(view, nullptr);
    DocumentWindow* w = g_windowList->FindWindowById(view);
    UrlHandle mail = UrlRegistry::Instance()->FindWithFragment("mailto:someone@example.org");
    // The program has no mail sender of its own for this address: the load
    // fails at once, and the window must not stay busy behind the box.
    w->SetLoadState(kWindowLoading);
    w->SetCurrentUrl(mail, -1);
    w->StartProgress(true);
    (void)mail->StartLoad(w->Handler(), UrlHandle(), false, false);
    ASSERT_TRUE(PumpUntil([] { return !g_boxTexts.empty(); }));
    EXPECT_EQ(w->LoadState(), kWindowIdle);
    EXPECT_FALSE(w->ProgressShown());
    // A message that went off is told as posted.
    g_boxTexts.clear();
    w->SetLoadState(kWindowLoading);
    w->StartProgress(true);
    PostMessageA(view, kMsgLoadNotice, kNoticeLoaded, mail->GetId());
    ASSERT_TRUE(PumpUntil([] { return !g_boxTexts.empty(); }));
    EXPECT_EQ(g_boxTexts[0], "Message(s) posted");
    EXPECT_EQ(w->LoadState(), kWindowIdle);
    EXPECT_FALSE(w->ProgressShown());
}

TEST_F(DocumentWindows, NewsLinksGoToTheWindowsChainedToTheirList) {
    HWND list = NewWindow();
    ASSERT_NE(list, nullptr);
    auto follow = [](HWND from, const char* address) {
        UrlHandle url = UrlRegistry::Instance()->FindWithFragment(address);
        return FollowLink(from, url, UrlHandle(), -1);
    };
    auto shows = [](HWND view, const char* address) {
        return std::string(g_windowList->GetWindowUrl(view).GetName()) == address;
    };
    // Mode 1 (the default): a group opens in a window of its own, chained
    // to the list, and the next group reuses it.
    const int before = g_windowList->Count();
    HWND group = follow(list, "news:comp.lang.c");
    ASSERT_NE(group, nullptr);
    EXPECT_NE(group, list);
    EXPECT_EQ(g_windowList->GetLink(list, 2), group);
    EXPECT_EQ(g_windowList->GetLink(group, 3), list);
    EXPECT_EQ(follow(list, "news:comp.lang.misc"), group);
    EXPECT_TRUE(shows(group, "news:comp.lang.misc"));
    // An article from the group: a window of its own, linked both ways and
    // to the list the group came from.
    HWND article = follow(group, "news:1@host.example");
    ASSERT_NE(article, nullptr);
    EXPECT_EQ(g_windowList->GetLink(group, 1), article);
    EXPECT_EQ(g_windowList->GetLink(article, 2), group);
    EXPECT_EQ(g_windowList->GetLink(article, 3), list);
    EXPECT_EQ(g_windowList->GetLink(list, 1), article);
    EXPECT_EQ(follow(group, "news:2@host.example"), article);
    EXPECT_TRUE(shows(article, "news:2@host.example"));
    EXPECT_EQ(g_windowList->Count(), before + 2);
    // Mode 0: the article opens where the link was; mode 2: always anew.
    g_preferences->Set(PrefInt::NewsArticleMode, 0);
    EXPECT_EQ(follow(group, "news:3@host.example"), group);
    EXPECT_TRUE(shows(group, "news:3@host.example"));
    g_preferences->Set(PrefInt::NewsArticleMode, 2);
    HWND fresh = follow(list, "news:4@host.example");
    EXPECT_TRUE(fresh && fresh != article && fresh != list);
    EXPECT_EQ(g_windowList->GetLink(list, 1), fresh);
    // Anything but news stays in its window.
    EXPECT_EQ(follow(article, "news:*"), article);
    EXPECT_EQ(g_windowList->Count(), before + 3);
    PumpFor(std::chrono::milliseconds(300));
}

// The window a news link would reuse is a download, and closes while the
// user is asked whether to cancel it: the article opens in a new window of
// the chain.
TEST_F(DocumentWindows, ANewsWindowThatClosesWhileItsDownloadIsAskedAboutIsReplaced) {
    HWND list = NewWindow();
    ASSERT_NE(list, nullptr);
    auto follow = [](HWND from, const char* address) {
        UrlHandle url = UrlRegistry::Instance()->FindWithFragment(address);
        return FollowLink(from, url, UrlHandle(), -1);
    };
    HWND group = follow(list, "news:comp.lang.c");
    ASSERT_NE(group, nullptr);
    HWND article = follow(group, "news:1@host.example");
    ASSERT_NE(article, nullptr);
    ASSERT_EQ(g_windowList->GetLink(group, 1), article);
    g_windowList->SetStateByte(article, kWindowDownloads);
    HWND articleFrame = g_windowList->FindWindowById(article)->Frame();
    HWND opened = nullptr;
    {
        DialogDriver closing(
            "news:1@host.example",
            [&](HWND) {
                PostMessageA(articleFrame, WM_CLOSE, 0, 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            },
            IDOK);
        opened = follow(group, "news:2@host.example");
        EXPECT_TRUE(closing.Found()) << "asked before the download is cancelled";
    }
    EXPECT_FALSE(IsWindow(article));
    ASSERT_NE(opened, nullptr);
    EXPECT_NE(opened, article);
    EXPECT_EQ(std::string(g_windowList->GetWindowUrl(opened).GetName()), "news:2@host.example");
    EXPECT_EQ(g_windowList->GetLink(group, 1), opened);
    EXPECT_EQ(g_windowList->GetLink(opened, 2), group);
    PumpFor(std::chrono::milliseconds(300));
}

// --- the mouse: links, the wheel, panning; history; stop -------------------------

// Real input: the mouse and keys go through the system's input queue, so the
// windows see them as a user's (the pointer moves, the key state changes).
class ViewMouse : public BrowsingBars {
protected:
    void SetUp() override {
        BrowsingBars::SetUp();
        InitWheelSupport();
        port_ = std::to_string(ServerPortFromEnv("NGINX"));
    }
    void TearDown() override {
        StopPanning();
        BrowsingBars::TearDown();
    }
    std::string Url(const char* path) const { return "http://127.0.0.1:" + port_ + path; }
    static std::string CurrentName(Document* d) { return d ? d->GetUrl().GetName() : ""; }
    // A window showing the page (idle, laid out), its frame in front.
    HWND Showing(const char* path) {
        HWND view = WindowWithBar();
        if (!view) return nullptr;
        SendMessageA(g_mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(GetParent(view)), 0);
        if (!OpenTypedUrl(view, Url(path).c_str(), nullptr, true, 0) || !WaitShown(view)) return nullptr;
        SetForegroundWindow(frame_);
        PumpFor(std::chrono::milliseconds(200));
        return view;
    }
    // A maximised window showing a local page many screens tall.
    HWND ShowingTallPage() {
        std::string body;
        for (int i = 0; i < 300; ++i) body += "<p>Line " + std::to_string(i) + " of a page taller than its window.</p>";
        HWND view = NewWindow();
        if (!view) return nullptr;
        SendMessageA(g_mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(GetParent(view)), 0);
        if (!OpenLocalFileAsUrl(view, Page("tall.html", "Tall", body).c_str()) || !WaitShown(view)) return nullptr;
        SetForegroundWindow(frame_);
        PumpFor(std::chrono::milliseconds(100));
        return view;
    }
    // A point of the view (client pixels) over a link of its page.
    POINT LinkPoint(HWND view) {
        Document* d = CurrentDocument(view);
        RECT client;
        GetClientRect(view, &client);
        for (LONG y = 2; d && y < client.bottom; y += 4) {
            for (LONG x = 2; x < client.right / 2; x += 4) {
                HtmlElement* element = nullptr;
                if (d->DescribePoint(x, y, &element, nullptr, nullptr) && element) return {x + 6, y + 2};
            }
        }
        return {-1, -1};
    }
    static void MoveTo(HWND window, POINT client) { SendMouseTo(window, client); }
    static void Mouse(DWORD flags, int wheel = 0) { SendMouseButton(flags, wheel); }
    static void Key(WORD key, bool down) {
        INPUT in = {};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = key;
        in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
        SendInput(1, &in, sizeof in);
        PumpFor(std::chrono::milliseconds(60));
    }
    void Click(HWND view, POINT at, WORD modifier = 0) {
        MoveTo(view, at);
        if (modifier) Key(modifier, true);
        Mouse(MOUSEEVENTF_LEFTDOWN);
        Mouse(MOUSEEVENTF_LEFTUP);
        if (modifier) Key(modifier, false);
    }
    // Right-clicks the view at the point; a watcher reads the context menu
    // that opens, takes its picture and closes it with the keys.
    MenuSeen RightClickMenu(HWND view, POINT at, const std::string& shot, std::vector<WORD> keys) {
        MoveTo(view, at);
        MenuWatcher watcher(frame_, shot, std::move(keys));
        Mouse(MOUSEEVENTF_RIGHTDOWN);
        Mouse(MOUSEEVENTF_RIGHTUP);
        const MenuSeen seen = watcher.Finish();
        PumpFor(std::chrono::milliseconds(100));
        return seen;
    }
    bool WaitFor(HWND view, const char* path) {
        std::string want = Url(path);
        return PumpUntil([&] { return CurrentName(CurrentDocument(view)) == want &&
                                      g_windowList->GetLoadState(view) == kWindowIdle; },
                         std::chrono::seconds(15));
    }
    std::string port_;
};

TEST_F(ViewMouse, ClickingLinksLoadsTheirTargetsAndHistoryWalksBackAndForth) {
    HWND view = Showing("/chain1.html");
    ASSERT_NE(view, nullptr);
    POINT link = LinkPoint(view);
    ASSERT_GE(link.x, 0) << "the page has a link";
    // Over the link the status and link texts show its address.
    MoveTo(view, link);
    MoveTo(view, {link.x + 1, link.y});
    EXPECT_EQ(std::string(g_windowList->GetLinkText()), Url("/chain2.html"));
    Click(view, link);
    ASSERT_TRUE(WaitFor(view, "/chain2.html")) << CurrentName(CurrentDocument(view));
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(WindowTitle(g_windowList->FindWindowById(view)->Frame()).rfind("Chain two", 0), 0u);
    CheckWindowScreenshot(frame_, "view-after-following-a-link");
    Click(view, LinkPoint(view));
    ASSERT_TRUE(WaitFor(view, "/chain3.html"));
    EXPECT_EQ(g_windowList->GetDocumentList(view)->GetCount(), 3);
    EXPECT_TRUE(g_boxTexts.empty());
    // Back twice and forward twice, by the commands and the keys.
    HMENU menu = GetMenu(frame_);
    EXPECT_TRUE(GetMenuState(menu, CMD_NEXT, MF_BYCOMMAND) & MF_GRAYED) << "nothing ahead";
    SendMessageA(frame_, WM_COMMAND, CMD_PREVIOUS, 0);
    ASSERT_TRUE(WaitFor(view, "/chain2.html"));
    SendMessageA(view, WM_KEYDOWN, 'Z', 0);
    ASSERT_TRUE(WaitFor(view, "/chain1.html"));
    EXPECT_TRUE(GetMenuState(menu, CMD_PREVIOUS, MF_BYCOMMAND) & MF_GRAYED) << "nothing behind";
    SendMessageA(frame_, WM_COMMAND, CMD_PREVIOUS, 0);
    EXPECT_TRUE(WaitFor(view, "/chain1.html")) << "no step before the first page";
    SendMessageA(frame_, WM_COMMAND, CMD_NEXT, 0);
    ASSERT_TRUE(WaitFor(view, "/chain2.html"));
    Key(VK_CONTROL, true);
    SendMessageA(view, WM_KEYDOWN, VK_RIGHT, 0);
    Key(VK_CONTROL, false);
    ASSERT_TRUE(WaitFor(view, "/chain3.html"));
    EXPECT_EQ(WindowTitle(g_windowList->FindWindowById(view)->Frame()).rfind("Chain three", 0), 0u);
    EXPECT_EQ(g_windowList->GetDocumentList(view)->GetCount(), 3) << "walking keeps the history whole";
    EXPECT_EQ(g_windowList->Count(), 1) << "all in one window";
}

TEST_F(ViewMouse, TheContextMenuFitsWhatIsUnderTheMouseAndItsCommandsReachTheWindow) {
    HWND view = Showing("/chain1.html");
    ASSERT_NE(view, nullptr);
    Click(view, LinkPoint(view));
    ASSERT_TRUE(WaitFor(view, "/chain2.html"));
    MenuSeen link = RightClickMenu(view, LinkPoint(view), "view-link-menu", {VK_ESCAPE});
    EXPECT_EQ(link.firstId, static_cast<UINT>(CMD_LINK_GET));
    EXPECT_EQ(link.items, 7);
    EXPECT_EQ(std::string(g_windowList->ContextUrl().GetName()), Url("/chain3.html"));
    EXPECT_TRUE(WaitFor(view, "/chain2.html")) << "Esc chose nothing";
    RECT client;
    GetClientRect(view, &client);
    MenuSeen page = RightClickMenu(view, {client.right / 2, client.bottom - 20}, "view-default-menu",
                                   {VK_DOWN, VK_RETURN});
    EXPECT_EQ(page.firstId, static_cast<UINT>(CMD_DOC_PREVIOUS));
    EXPECT_TRUE(WaitFor(view, "/chain1.html")) << "Previous came back to the window";
}

// A link to a place of its own page scrolls the view there; the window's
// scroll bar and keys go on from there.
TEST_F(ViewMouse, ALinkToAPlaceOfThePageScrollsThereAndTheKeysGoOnFromIt) {
    std::string body = "<p><a href=\"#far\">To the far place</a></p>";
    for (int i = 0; i < 200; ++i) body += "<p>Line " + std::to_string(i) + " between.</p>";
    body += "<p><a name=\"far\">The far place</a></p>";
    for (int i = 0; i < 100; ++i) body += "<p>Line " + std::to_string(i) + " after.</p>";
    HWND view = NewWindow();
    ASSERT_NE(view, nullptr);
    SendMessageA(g_mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(GetParent(view)), 0);
    ASSERT_TRUE(OpenLocalFileAsUrl(view, Page("jump.html", "Jump", body).c_str()) && WaitShown(view));
    SetForegroundWindow(frame_);
    PumpFor(std::chrono::milliseconds(100));
    Document* d = CurrentDocument(view);
    ASSERT_EQ(d->ScrollY(), 0);
    const std::string page = CurrentName(d);
    Click(view, LinkPoint(view));
    ASSERT_TRUE(PumpUntil([&] { return d->ScrollY() > 0; })) << "the window's document moved with its page";
    const int32_t jumped = d->ScrollY();
    const int32_t unit = std::max(g_windowList->GetScrollUnit(view), 1);
    EXPECT_EQ(GetScrollPos(view, SB_VERT), jumped / unit);
    Key(VK_UP, true);
    Key(VK_UP, false);
    EXPECT_EQ(d->ScrollY(), jumped - 30);
    EXPECT_EQ(GetScrollPos(view, SB_VERT), (jumped - 30) / unit);
    // Y steps back inside the page, to where it was before the jump.
    Key('Y', true);
    Key('Y', false);
    EXPECT_EQ(d->ScrollY(), 0);
    EXPECT_EQ(GetScrollPos(view, SB_VERT), 0);
    EXPECT_EQ(CurrentName(d), page) << "still the same page";
    EXPECT_TRUE(g_boxTexts.empty());
}

// The page menu's Display pair: links clicked in the window chosen by
// "links from this window" open in the one chosen by "in this window".
TEST_F(ViewMouse, TheDisplayMenuSendsOneWindowsLinksToAnother) {
    HWND source = Showing("/chain1.html");
    ASSERT_NE(source, nullptr);
    RECT client;
    GetClientRect(source, &client);
    const POINT empty = {client.right / 2, client.bottom - 20};
    (void)RightClickMenu(source, empty, "", {'Y', 'L'});
    HWND shower = Showing("/chain3.html");
    ASSERT_NE(shower, nullptr);
    (void)RightClickMenu(shower, empty, "", {'Y', 'W'});
    SendMessageA(g_mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(GetParent(source)), 0);
    SendMessageA(g_mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(GetParent(source)), 0);
    PumpFor(std::chrono::milliseconds(200));
    Click(source, LinkPoint(source));
    EXPECT_TRUE(WaitFor(shower, "/chain2.html")) << CurrentName(CurrentDocument(shower));
    EXPECT_EQ(CurrentName(CurrentDocument(source)), Url("/chain1.html")) << "the source keeps its page";
    EXPECT_EQ(g_windowList->Count(), 2);
    // Chosen in the source itself, its links show there again.
    (void)RightClickMenu(source, empty, "", {'Y', 'W'});
    Click(source, LinkPoint(source));
    EXPECT_TRUE(WaitFor(source, "/chain2.html"));
    EXPECT_TRUE(g_boxTexts.empty());
}

TEST_F(ViewMouse, DraggingSelectsTextAndScrollsPastTheEdge) {
    HWND view = ShowingTallPage();
    ASSERT_NE(view, nullptr);
    Document* d = CurrentDocument(view);
    RECT client;
    GetClientRect(view, &client);
    MoveTo(view, {14, 24});  // on the first line
    Mouse(MOUSEEVENTF_LEFTDOWN);
    MoveTo(view, {60, client.bottom / 2});
    EXPECT_GT(d->GetSelectionSize(), 0) << "the text between is selected";
    EXPECT_EQ(d->ScrollY(), 0);
    // Held below the view, the selection's timer scrolls on.
    POINT below = {60, client.bottom + 30};
    ClientToScreen(view, &below);
    SetCursorPos(below.x, below.y);
    SendMessageA(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, client.bottom + 30));
    EXPECT_TRUE(PumpUntil([&] { return d->ScrollY() > 0; })) << "the auto-scroll timer runs";
    MoveTo(view, {60, client.bottom / 2});
    Mouse(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(GetCapture(), nullptr) << "the release frees the mouse";
    const int32_t at = d->ScrollY();
    const int32_t selected = d->GetSelectionSize();
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(d->ScrollY(), at) << "the timer stopped with the release";
    EXPECT_GT(selected, 0);
}

// A drag whose view lost the mouse (its release seen by the frame) ends
// there: the selection's timer stops scrolling.
TEST_F(ViewMouse, AReleaseTheFrameSeesEndsADragItsViewLost) {
    HWND view = ShowingTallPage();
    ASSERT_NE(view, nullptr);
    Document* d = CurrentDocument(view);
    RECT client;
    GetClientRect(view, &client);
    MoveTo(view, {14, 24});
    Mouse(MOUSEEVENTF_LEFTDOWN);
    POINT below = {60, client.bottom + 30};
    ClientToScreen(view, &below);
    SetCursorPos(below.x, below.y);
    SendMessageA(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, client.bottom + 30));
    ASSERT_TRUE(PumpUntil([&] { return d->ScrollY() > 0; })) << "the auto-scroll timer runs";
    ReleaseCapture();
    SendMessageA(frame_, WM_LBUTTONUP, 0, 0);
    PumpFor(std::chrono::milliseconds(100));
    const int32_t at = d->ScrollY();
    PumpFor(std::chrono::milliseconds(400));
    EXPECT_EQ(d->ScrollY(), at) << "the timer stopped";
    MoveTo(view, {60, client.bottom / 2});
    Mouse(MOUSEEVENTF_LEFTUP);
}

TEST_F(ViewMouse, ShiftClickOpensTheLinkInANewWindow) {
    HWND view = Showing("/chain1.html");
    ASSERT_NE(view, nullptr);
    POINT link = LinkPoint(view);
    ASSERT_GE(link.x, 0);
    Click(view, link, VK_SHIFT);
    ASSERT_TRUE(PumpUntil([] { return g_windowList->Count() == 2; }));
    HWND other = nullptr;
    for (HWND id = g_windowList->NextWindowId(true); id; id = g_windowList->NextWindowId(false))
        if (id != view) other = id;
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(WaitFor(other, "/chain2.html"));
    EXPECT_EQ(CurrentName(CurrentDocument(view)), Url("/chain1.html")) << "the first window keeps its page";
    EXPECT_EQ(g_windowList->GetDocumentList(view)->GetCount(), 1);
}

TEST_F(ViewMouse, TheWheelScrollsAndCtrlWheelZooms) {
    HWND view = ShowingTallPage();
    ASSERT_NE(view, nullptr);
    RECT client;
    GetClientRect(view, &client);
    MoveTo(view, {client.right / 2, client.bottom / 2});
    Document* d = CurrentDocument(view);
    ASSERT_EQ(d->ScrollY(), 0);
    Mouse(MOUSEEVENTF_WHEEL, -WHEEL_DELTA);
    ASSERT_TRUE(PumpUntil([&] { return d->ScrollY() > 0; })) << "a notch towards the user scrolls down";
    const int32_t oneNotch = d->ScrollY();
    // The driver's message: a notch of 240 scrolls as far as one of 120.
    SendMessageA(view, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-2 * WHEEL_DELTA)), 0);
    EXPECT_EQ(d->ScrollY(), 2 * oneNotch);
    Mouse(MOUSEEVENTF_WHEEL, WHEEL_DELTA);
    Mouse(MOUSEEVENTF_WHEEL, WHEEL_DELTA);
    EXPECT_TRUE(PumpUntil([&] { return d->ScrollY() == 0; })) << d->ScrollY();
    // With Ctrl: down zooms out by ten, up in.
    Key(VK_CONTROL, true);
    Mouse(MOUSEEVENTF_WHEEL, -WHEEL_DELTA);
    Key(VK_CONTROL, false);
    EXPECT_TRUE(PumpUntil([&] { return g_windowList->GetScale(view) == 90; })) << g_windowList->GetScale(view);
    EXPECT_EQ(d->ScrollY(), 0) << "zooming does not scroll";
    struct Case {
        int delta;
        int scale;  // after the message
    } cases[] = {{WHEEL_DELTA, 100}, {2 * WHEEL_DELTA, 120}, {60, 120}, {60, 130}, {-60, 130}, {-180, 110}};
    for (const Case& c : cases) {
        SendMessageA(view, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(c.delta)), 0);
        PumpFor(std::chrono::milliseconds(50));
        EXPECT_EQ(g_windowList->GetScale(view), c.scale) << c.delta;
    }
    // Other key combinations do nothing.
    SendMessageA(view, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL | MK_SHIFT, static_cast<WORD>(-WHEEL_DELTA)), 0);
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(g_windowList->GetScale(view), 110);
    EXPECT_EQ(d->ScrollY(), 0);
}

TEST_F(ViewMouse, AMiddleClickPansUntilAKeyIsPressed) {
    HWND view = ShowingTallPage();
    ASSERT_NE(view, nullptr);
    RECT client;
    GetClientRect(view, &client);
    MoveTo(view, {client.right / 3, client.bottom / 3});
    Document* d = CurrentDocument(view);
    Mouse(MOUSEEVENTF_MIDDLEDOWN);
    Mouse(MOUSEEVENTF_MIDDLEUP);
    ASSERT_EQ(PannedWindow(), view);
    // The first step puts the pointer on the centre, where nothing moves.
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(d->ScrollY(), 0);
    POINT centre = {client.right / 2, client.bottom / 2};
    MoveTo(view, {centre.x, centre.y + client.bottom / 3});
    ASSERT_TRUE(PumpUntil([&] { return d->ScrollY() > 0; })) << "below the centre the page moves up";
    Key(VK_SHIFT, true);
    Key(VK_SHIFT, false);
    EXPECT_EQ(PannedWindow(), nullptr) << "a key ends panning";
    const int32_t stopped = d->ScrollY();
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(d->ScrollY(), stopped);
    // The pointer is free again: it leaves the view.
    ClipCursor(nullptr);
    RECT clip = {};
    GetClipCursor(&clip);
    EXPECT_GE(clip.right - clip.left, GetSystemMetrics(SM_CXSCREEN) - 1);
}

// Moves of the mouse keep coming while a hand holds it: panning goes on
// among them at its own pace.
TEST_F(ViewMouse, PanningGoesOnWhileTheMouseMoves) {
    HWND view = ShowingTallPage();
    ASSERT_NE(view, nullptr);
    RECT client;
    GetClientRect(view, &client);
    MoveTo(view, {client.right / 3, client.bottom / 3});
    Document* d = CurrentDocument(view);
    Mouse(MOUSEEVENTF_MIDDLEDOWN);
    Mouse(MOUSEEVENTF_MIDDLEUP);
    ASSERT_EQ(PannedWindow(), view);
    PumpFor(std::chrono::milliseconds(300));
    const POINT below = {client.right / 2, client.bottom / 2 + client.bottom / 8};
    MoveTo(view, below);
    // How far a second of panning goes with the pointer held still, then
    // with it trembling a pixel to each side, a move every millisecond.
    auto panned = [&](bool trembling) {
        const int32_t from = d->ScrollY();
        std::atomic<bool> done{false};
        std::thread hand([&] {
            POINT screen = below;
            ClientToScreen(view, &screen);
            for (int i = 0; trembling && !done; ++i) {
                INPUT in = {};
                in.type = INPUT_MOUSE;
                in.mi.dx = static_cast<LONG>((screen.x + (i % 2 ? 1 : -1)) * 65535.0 /
                                             (GetSystemMetrics(SM_CXSCREEN) - 1));
                in.mi.dy = static_cast<LONG>(screen.y * 65535.0 / (GetSystemMetrics(SM_CYSCREEN) - 1));
                in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
                SendInput(1, &in, sizeof in);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        PumpFor(std::chrono::milliseconds(1000));
        done = true;
        hand.join();
        return d->ScrollY() - from;
    };
    const int32_t still = panned(false);
    ASSERT_GT(still, 0) << "below the centre the page moves up";
    const int32_t moving = panned(true);
    EXPECT_GE(moving * 2, still) << "held still " << still << ", moving " << moving;
    EXPECT_EQ(PannedWindow(), view);
}

TEST_F(ViewMouse, StopDuringAThrottledLoadEndsItWithThePageAsFarAsItCame) {
    HWND view = WindowWithBar();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(OpenTypedUrl(view, Url("/slow/long.html").c_str(), nullptr, true, 0), nullptr);
    DocumentWindow* w = g_windowList->FindWindowById(view);
    // Part of the page is on screen while the rest still comes.
    ASSERT_TRUE(PumpUntil([&] { return CurrentDocument(view) && w->bytesLoaded >= 2000; },
                          std::chrono::seconds(15)));
    UrlHandle url = w->CurrentUrl();
    ASSERT_EQ(url->GetLoadStatus(true), kLoadLoading);
    SendMessageA(GetDlgItem(w->BottomToolbar(), IDC_BAR_STOP), BM_CLICK, 0, 0);
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(g_windowList->GetLoadState(view), kWindowIdle);
    EXPECT_NE(url->GetLoadStatus(true), kLoadLoading) << "the network load ended";
    EXPECT_NE(url->GetLoadStatus(true), kLoadLoaded) << "a part is not kept as the whole page";
    const int32_t bytes = w->bytesLoaded;
    PumpFor(std::chrono::milliseconds(2500));
    EXPECT_EQ(w->bytesLoaded, bytes) << "nothing more arrives";
    Document* d = CurrentDocument(view);
    ASSERT_NE(d, nullptr) << "the page stays";
    EXPECT_EQ(CurrentName(d), Url("/slow/long.html"));
    EXPECT_GT(d->GetContentHeight(), 0);
    EXPECT_GT(InkPixels(view), 100) << "what came is shown";
    EXPECT_TRUE(g_boxTexts.empty()) << (g_boxTexts.empty() ? "" : g_boxTexts[0]);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    InstallScreenshotOnFailure();
    return RUN_ALL_TESTS();
}
