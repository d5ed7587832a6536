// A page's own loads in real document windows under Wine and Xvfb, with
// pages from an nginx on 127.0.0.1 that logs every request: client pull
// (a META refresh, a Refresh header, leaving the page before it is due),
// pictures loaded one at a time in a window that shows none, links taking
// the visited colour once their page is seen, and what the mouse finds
// over a page's controls, links and pictures.
#include <windows.h>

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/FrameCommands.h"
#include "app/MessageLoop.h"
#include "documents/Document.h"
#include "documents/DocumentList.h"
#include "documents/FormControlWindows.h"
#include "documents/FrameTree.h"
#include "documents/HtmlDocument.h"
#include "documents/HtmlPageDocument.h"
#include "html/HtmlElement.h"
#include "html/HtmlTables.h"
#include "layout/ReplacedElements.h"
#include "net/UrlRecord.h"
#include "net/UrlRegistry.h"
#include "tests/app/TestFrame.h"
#include "tests/support/LocalServer.h"
#include "tests/support/WindowTools.h"
#include "windows/BrowsingCommands.h"
#include "windows/DocumentView.h"
#include "windows/OpenUrl.h"
#include "windows/WindowList.h"

using namespace testing_support;

namespace {

constexpr uint32_t kRed = 0xFF0000;      // img/a.gif
constexpr uint32_t kGreen = 0x00C000;    // img/b.gif
constexpr uint32_t kLink = 0x0000FF;     // [LINK] below
constexpr uint32_t kVisited = 0xC800C8;  // [VISITED LINK] below

int PixelsOf(HWND window, uint32_t colour) {
    int width = 0, height = 0, n = 0;
    for (uint32_t p : CaptureClientArea(window, width, height)) n += p == colour;
    return n;
}

class PageLoads : public FrameTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FrameTest::SetUp());
        RegisterBrowsingCommands();
        RegisterFrameCommands();
        InstallFormControlWindows();
    }
    void TearDown() override {
        FrameTest::TearDown();
        RegisterFormControlFactory(nullptr);
    }
    static int HistoryCount(HWND view) {
        DocumentList* list = g_windowList->GetDocumentList(view);
        return list ? list->GetCount() : 0;
    }
    // The first point of the view (left to right, top to bottom) where the
    // page answers the hit kind, or (-1, -1).
    static POINT KindPoint(HWND view, int kind) {
        Document* d = CurrentDocument(view);
        RECT client;
        GetClientRect(view, &client);
        for (LONG y = 2; d && y < client.bottom; y += 3) {
            for (LONG x = 2; x < client.right; x += 3) {
                if (d->GetCursorKind(x, y) == kind) return {x + 2, y + 2};
            }
        }
        return {-1, -1};
    }
    static void ClickAt(HWND view, POINT p) {
        SendMouseTo(view, p);
        SendMouseButton(MOUSEEVENTF_LEFTDOWN);
        SendMouseButton(MOUSEEVENTF_LEFTUP);
        PumpFor(std::chrono::milliseconds(100));
    }
};

// --- client pull -------------------------------------------------------------------------

TEST_F(PageLoads, AMetaRefreshAndARefreshHeaderEachLoadTheirTargetOnceAsANewStep) {
    const struct {
        const char* page;
        const char* target;
    } cases[] = {{"/meta.html", "/meta-target.html"}, {"/header.html", "/header-target.html"}};
    for (const auto& c : cases) {
        HWND view = Showing(c.page);
        ASSERT_NE(view, nullptr) << c.page;
        EXPECT_EQ(Requests(c.target), 0) << c.page << ": not before its second";
        EXPECT_TRUE(WaitFor(view, Url(c.target), std::chrono::seconds(10)))
            << c.page << " shows " << Shown(view);
        // Time for a second pull, which must not come: the target has none.
        PumpFor(std::chrono::milliseconds(1500));
        EXPECT_EQ(Shown(view), Url(c.target)) << c.page;
        EXPECT_EQ(Requests(c.page), 1) << c.page;
        EXPECT_EQ(Requests(c.target), 1) << c.page << ":\n" << AccessLog();
        // Back leads to the page that moved on, as after a link.
        EXPECT_EQ(HistoryCount(view), 2) << c.page;
        EXPECT_STREQ(WindowTitle(GetParent(view)).c_str(),
                     c.page[1] == 'm' ? "META target" : "Header target");
    }
}

TEST_F(PageLoads, ARefreshWithoutAnAddressLoadsThePageAgainInItsPlace) {
    HWND view = Showing("/again.html");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(Requests("/again.html"), 1);
    EXPECT_TRUE(PumpUntil([] { return Requests("/again.html") >= 2; }, std::chrono::seconds(10)))
        << AccessLog();
    EXPECT_TRUE(WaitFor(view, Url("/again.html")));
    // The same step of the history, not a new one each second.
    EXPECT_EQ(HistoryCount(view), 1);
    // Leaving the page ends its refreshes.
    const std::string away = Url("/away.html");
    ASSERT_NE(OpenTypedUrl(view, away.c_str(), nullptr, true, 0), nullptr);
    ASSERT_TRUE(WaitFor(view, away));
    const int asked = Requests("/again.html");
    PumpFor(std::chrono::milliseconds(2500));
    EXPECT_EQ(Requests("/again.html"), asked);
    EXPECT_EQ(Shown(view), away);
}

TEST_F(PageLoads, LeavingThePageBeforeItsRefreshIsDueCancelsIt) {
    HWND view = Showing("/leave.html");
    ASSERT_NE(view, nullptr);
    // A link taken before the two seconds are up.
    const std::string away = Url("/away.html");
    ASSERT_NE(FollowLink(view, UrlRegistry::Instance()->Find(nullptr, away.c_str(), nullptr, false),
                         CurrentDocument(view)->GetUrl(), -1),
              nullptr);
    ASSERT_TRUE(WaitFor(view, away));
    PumpFor(std::chrono::milliseconds(3000));
    EXPECT_EQ(Shown(view), away);
    EXPECT_EQ(Requests("/leave-target.html"), 0) << AccessLog();
    CheckWindowScreenshot(frame_, "refresh_cancelled");
}

// --- pictures one at a time ----------------------------------------------------------------

class PicturesOff : public PageLoads {
protected:
    std::string MoreIni() const override { return "SHOW FIGURES=0\r\nLOAD FIGURES=0\r\n"; }
};

TEST_F(PicturesOff, ClickingAPlaceholderLoadsAndShowsThatOnePicture) {
    HWND view = Showing("/pictures.html");
    ASSERT_NE(view, nullptr);
    PumpFor(std::chrono::milliseconds(300));
    ASSERT_EQ(Requests("/img/a.gif?p"), 0);
    ASSERT_EQ(PixelsOf(view, kRed), 0);
    // The sized picture's frame, then the text standing for the other.
    const struct {
        const char* picture;
        const char* other;
        uint32_t colour;
    } clicks[] = {{"/img/a.gif?p", "/img/b.gif?p", kRed}, {"/img/b.gif?p", "/img/a.gif?p", kGreen}};
    for (const auto& c : clicks) {
        const POINT at = KindPoint(view, 7);
        ASSERT_GE(at.x, 0) << c.picture << ": a picture not loaded";
        const int otherBefore = Requests(c.other);
        ClickAt(view, at);
        EXPECT_TRUE(PumpUntil([&] { return Requests(c.picture) == 1; }, std::chrono::seconds(10)))
            << c.picture << ":\n"
            << AccessLog();
        EXPECT_TRUE(PumpUntil([&] { return Idle(view); })) << c.picture;
        EXPECT_TRUE(PumpUntil([&] { return PixelsOf(view, c.colour) >= 40 * 24 * 9 / 10; })) << c.picture;
        PumpFor(std::chrono::milliseconds(300));
        EXPECT_EQ(Requests(c.picture), 1) << c.picture;
        EXPECT_EQ(Requests(c.other), otherBefore) << c.picture << ": only the picture clicked";
        EXPECT_EQ(Shown(view), Url("/pictures.html"));
    }
    EXPECT_EQ(KindPoint(view, 7).x, -1) << "every picture is loaded now";
    CheckWindowScreenshot(frame_, "pictures_one_by_one");
}

// --- a picture pushed part by part -------------------------------------------------------

// A server that pushes a picture, then another in its place, and holds the
// connection open a while before it ends the reply: the page shows each
// part as it comes, without asking again.
TEST_F(PageLoads, APushedPictureIsReplacedByEachLaterPartWhileTheReplyGoesOn) {
    const std::string red = ReadWholeFile(SourcePath("tests/documents/www/img/a.gif"));
    const std::string green = ReadWholeFile(SourcePath("tests/documents/www/img/b.gif"));
    ASSERT_FALSE(red.empty() || green.empty());
    ScriptedServer server({{ScriptStep::Expect, "\r\n\r\n"},
                           {ScriptStep::Send,
                            "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=\"part\"\r\n\r\n"
                            "--part\r\nContent-Type: image/gif\r\n\r\n" +
                                red + "\r\n--part\r\n"},
                           {ScriptStep::Pause, "", 2500},
                           {ScriptStep::Send, "Content-Type: image/gif\r\n\r\n" + green + "\r\n--part\r\n"},
                           {ScriptStep::Pause, "", 4000},
                           {ScriptStep::Send, "--part--\r\n"},
                           {ScriptStep::Close, ""}});
    const std::string picture = "http://127.0.0.1:" + std::to_string(server.Port()) + "/push";
    const std::string page = dir_.File("push.html");
    WriteWholeFile(page, "<html><head><title>Pushed</title></head><body><p>Pushed: <img src=\"" + picture +
                             "\" width=\"40\" height=\"24\"></p></body></html>");
    HWND view = NewWindow();
    ASSERT_NE(view, nullptr);
    SendMessageA(g_mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(GetParent(view)), 0);
    ASSERT_NE(OpenLocalFileAsUrl(view, page.c_str()), nullptr);
    const int whole = 40 * 24 * 9 / 10;
    EXPECT_TRUE(PumpUntil([&] { return PixelsOf(view, kRed) >= whole; }, std::chrono::seconds(15)))
        << "the first part shows";
    EXPECT_EQ(PixelsOf(view, kGreen), 0);
    // The second part takes the first one's place while the server still
    // holds the reply open.
    EXPECT_TRUE(PumpUntil([&] { return PixelsOf(view, kGreen) >= whole; }, std::chrono::seconds(15)))
        << "the second part shows";
    EXPECT_EQ(PixelsOf(view, kRed), 0) << "nothing of the first part is left";
    UrlHandle url = UrlRegistry::Instance()->Find(nullptr, picture.c_str(), nullptr, false);
    EXPECT_EQ(url->GetLoadStatus(true), kLoadLoading) << "the reply is not over yet";
    CheckWindowScreenshot(frame_, "pushed_picture");
    // The end of the reply leaves the last part shown.
    EXPECT_TRUE(PumpUntil([&] { return url->GetLoadStatus(true) == kLoadLoaded && Idle(view); },
                          std::chrono::seconds(15)));
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_GE(PixelsOf(view, kGreen), whole);
    EXPECT_EQ(PixelsOf(view, kRed), 0);
    EXPECT_EQ(server.Connections(), 1) << "one request for every part";
}

// --- one picture fetched again ------------------------------------------------------------

// A server whose picture changes between two requests: the picture fetched
// again shows the new one, the window ends its load, and only that address
// is asked for again.
TEST_F(PageLoads, APictureFetchedAgainShowsTheServersNewPicture) {
    const std::string red = ReadWholeFile(SourcePath("tests/documents/www/img/a.gif"));
    const std::string green = ReadWholeFile(SourcePath("tests/documents/www/img/b.gif"));
    ASSERT_FALSE(red.empty() || green.empty());
    auto serving = [](const std::string& gif) {
        return std::vector<ScriptStep>{{ScriptStep::Expect, "\r\n\r\n"},
                                       {ScriptStep::Send, "HTTP/1.0 200 OK\r\nContent-Type: image/gif\r\n"
                                                          "Content-Length: " +
                                                              std::to_string(gif.size()) + "\r\n\r\n" + gif},
                                       {ScriptStep::Close, ""}};
    };
    ScriptedServer pictures(serving(red));
    ScriptedServer other(serving(green));
    const std::string page = dir_.File("again.html");
    WriteWholeFile(page, "<html><head><title>Again</title></head><body><p>Again: <img src=\"http://127.0.0.1:" +
                             std::to_string(pictures.Port()) +
                             "/pic.gif\" width=\"40\" height=\"24\"> Not: <img src=\"http://127.0.0.1:" +
                             std::to_string(other.Port()) + "/other.gif\" width=\"40\" height=\"24\"></p></body></html>");
    HWND view = NewWindow();
    ASSERT_NE(view, nullptr);
    SendMessageA(g_mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(GetParent(view)), 0);
    ASSERT_NE(OpenLocalFileAsUrl(view, page.c_str()), nullptr);
    const int whole = 40 * 24 * 9 / 10;
    ASSERT_TRUE(PumpUntil([&] { return Idle(view) && PixelsOf(view, kRed) >= whole && PixelsOf(view, kGreen) >= whole; }))
        << "both pictures show";
    ASSERT_EQ(pictures.Connections(), 1);
    ASSERT_EQ(other.Connections(), 1);
    pictures.SetScript(serving(green));
    auto* html = static_cast<HtmlDocument*>(CurrentDocument(view));
    HtmlElement* img = html->Page()->Content()->FindElementOfType(kTagImg);
    ASSERT_NE(img, nullptr);
    EXPECT_TRUE(html->Page()->ReloadElementImage(img));
    // Nothing of the old picture is left.
    EXPECT_TRUE(PumpUntil([&] { return PixelsOf(view, kGreen) >= 2 * whole && PixelsOf(view, kRed) == 0; },
                          std::chrono::seconds(15)))
        << "red left: " << PixelsOf(view, kRed);
    EXPECT_TRUE(PumpUntil([&] { return Idle(view); })) << "the window ends its load";
    EXPECT_EQ(pictures.Connections(), 2) << "asked for once more";
    EXPECT_EQ(other.Connections(), 1) << "the other picture is not asked for again";
    EXPECT_EQ(Shown(view).rfind("file:", 0), 0u) << "the page stays";
}

// --- visited links -------------------------------------------------------------------------

class VisitedLinks : public PageLoads {
protected:
    std::string MoreIni() const override {
        return "[LINK]\r\nCOLOR=1\r\nRED=0\r\nGREEN=0\r\nBLUE=255\r\n"
               "[VISITED LINK]\r\nCOLOR=1\r\nRED=200\r\nGREEN=0\r\nBLUE=200\r\n";
    }
};

TEST_F(VisitedLinks, ALinkRepaintsInTheVisitedColourOnceItsPageIsSeen) {
    HWND view = Showing("/visited.html");
    ASSERT_NE(view, nullptr);
    EXPECT_GT(PixelsOf(view, kLink), 50) << "the link in the link colour";
    EXPECT_EQ(PixelsOf(view, kVisited), 0);
    // The page is seen in another window; this one is not asked to repaint
    // by anything but the news that the address was visited.
    HWND other = NewWindow();
    ASSERT_NE(other, nullptr);
    const std::string fresh = Url("/fresh.html");
    ASSERT_NE(OpenTypedUrl(other, fresh.c_str(), nullptr, true, 0), nullptr);
    ASSERT_TRUE(WaitFor(other, fresh));
    SendMessageA(g_mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(GetParent(view)), 0);
    SendMessageA(g_mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(GetParent(view)), 0);
    EXPECT_TRUE(PumpUntil([&] { return PixelsOf(view, kVisited) > 50; })) << "the link in the visited colour";
    EXPECT_EQ(PixelsOf(view, kLink), 0);
    CheckWindowScreenshot(frame_, "visited_link");
}

// --- hit kinds -------------------------------------------------------------------------------

class HitKinds : public PicturesOff {};

TEST_F(HitKinds, ThePageTellsSubmitResetPushButtonsLinksAndUnloadedPictures) {
    HWND view = Showing("/kinds.html");
    ASSERT_NE(view, nullptr);
    Document* d = CurrentDocument(view);
    const struct {
        int kind;
        int tag;
        int fieldType;  // -1: not a field
    } kinds[] = {
        {1, kTagInput, 4}, {2, kTagInput, 5}, {9, kTagInput, 10}, {3, kTextNode, -1}, {7, kTagImg, -1}};
    for (const auto& k : kinds) {
        const POINT p = KindPoint(view, k.kind);
        ASSERT_GE(p.x, 0) << "kind " << k.kind;
        HtmlElement* e = d->ElementAtPoint(p.x - 2, p.y - 2);
        ASSERT_NE(e, nullptr) << "kind " << k.kind;
        EXPECT_EQ(e->Type(), k.tag) << "kind " << k.kind;
        if (k.fieldType >= 0) {
            EXPECT_EQ(e->GetFormFieldType(), k.fieldType) << "kind " << k.kind;
        }
    }
    // Over a picture not loaded the pointer is the link's hand.
    const POINT picture = KindPoint(view, 7);
    SendMouseTo(view, picture);
    PumpFor(std::chrono::milliseconds(200));
    HCURSOR hand = LoadCursorA(g_instance, "SELECT");
    EXPECT_EQ(g_windowList->GetCursor(view), hand ? hand : LoadCursor(nullptr, IDC_HAND));
    CheckWindowScreenshot(frame_, "hit_kinds");
}

TEST_F(PageLoads, TabStopsAtEachAreaOfAnImageMapAndEnterFollowsIt) {
    HWND view = Showing("/map.html");
    ASSERT_NE(view, nullptr);
    auto* html = static_cast<HtmlDocument*>(CurrentDocument(view));
    ASSERT_EQ(html->GetKind(), kDocHtml);
    HtmlPageDocument* page = html->Page();
    ASSERT_NE(page, nullptr);
    // The link, then the map's areas with a link in their order (the one
    // without is passed over), then round to the link.
    const struct {
        int tag;
        const char* href;
    } stops[] = {
        {kTagA, "/away.html"}, {kTagArea, "/left.html"}, {kTagArea, "/right.html"}, {kTagA, "/away.html"}};
    for (const auto& stop : stops) {
        SendKeyPress(VK_TAB);
        RunLoopFor(300);
        HtmlElement* marked = page->FocusedLink();
        ASSERT_NE(marked, nullptr) << stop.href;
        EXPECT_EQ(marked->Type(), stop.tag) << stop.href;
        LinkHit hit;
        EXPECT_EQ(std::string(page->ActivateFocused(&hit).GetName()), Url(stop.href));
    }
    SendKeyPress(VK_TAB);
    RunLoopFor(300);
    CheckWindowScreenshot(frame_, "map_area_marked");
    SendKeyPress(VK_RETURN);
    RunLoopFor(300);
    EXPECT_TRUE(WaitFor(view, Url("/left.html"))) << Shown(view);
}

// --- frames -----------------------------------------------------------------------------------

class FramesShown : public PageLoads {
protected:
    std::string MoreIni() const override {
        return "[EXTENSIONS]\r\nFRAMES SHOW ACTIVE=1\r\n[BACKGROUND]\r\nRED=255\r\nGREEN=255\r\nBLUE=192\r\n";
    }
    static constexpr uint32_t kBackground = 0xFFFFC0;
    HtmlDocument* FrameSet(HWND view) {
        Document* d = CurrentDocument(view);
        return d && d->HasFrames() ? static_cast<HtmlDocument*>(d) : nullptr;
    }
    FrameNode* Frame(HWND view, const char* name) {
        HtmlDocument* set = FrameSet(view);
        return set && set->FrameRoot() ? FindFrameByName(*set->FrameRoot(), name) : nullptr;
    }
    // The frame's pane marked as the active one: its outer pixels inverted
    // against the page's background.
    static bool Marked(FrameNode* frame) {
        int width = 0, height = 0;
        const std::vector<uint32_t> pixels = CaptureClientArea(frame->FrameWindow(), width, height);
        if (width < 4 || height < 4) return false;
        auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; };
        // Away from the top, where a marked link's dotted frame may lie.
        const uint32_t inverted = ~kBackground & 0xFFFFFF;
        return at(width / 2, height / 2) == kBackground && at(0, height - 1) == inverted &&
               at(width / 2, height - 1) == inverted && at(width - 1, height / 2) == inverted;
    }
    static HtmlElement* MarkedLink(FrameNode* frame) {
        Document* d = frame->CurrentDocument();
        HtmlPageDocument* page =
            d && d->GetKind() == kDocHtml ? static_cast<HtmlDocument*>(d)->Page() : nullptr;
        return page ? page->FocusedLink() : nullptr;
    }
};

TEST_F(FramesShown, TheActiveFrameIsMarkedTabGoesOnIntoTheNextFrameAndAnEmptyFrameShowsTheBackground) {
    HWND view = Showing("/frames.html");
    ASSERT_NE(view, nullptr);
    FrameNode* left = Frame(view, "left");
    FrameNode* right = Frame(view, "right");
    FrameNode* none = Frame(view, "none");
    ASSERT_TRUE(left && right && none);
    ASSERT_TRUE(PumpUntil([&] { return left->CurrentDocument() && right->CurrentDocument() && Idle(view); }));
    PumpFor(std::chrono::milliseconds(300));
    // The first frame has the keyboard from the start.
    EXPECT_EQ(FrameSet(view)->ActiveFrame(), left);
    EXPECT_TRUE(Marked(left));
    EXPECT_FALSE(Marked(right));
    // A frame without a document shows the preferences' background.
    int width = 0, height = 0;
    const std::vector<uint32_t> empty = CaptureClientArea(none->FrameWindow(), width, height);
    ASSERT_FALSE(empty.empty());
    EXPECT_EQ(std::count(empty.begin(), empty.end(), kBackground), static_cast<long>(empty.size()));

    // Tab: the left frame's link, then on into the right frame and its link.
    SetFocus(view);
    SendKeyPress(VK_TAB);
    RunLoopFor(300);
    EXPECT_NE(MarkedLink(left), nullptr);
    SendKeyPress(VK_TAB);
    RunLoopFor(300);
    EXPECT_EQ(FrameSet(view)->ActiveFrame(), right);
    EXPECT_NE(MarkedLink(right), nullptr);
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(Marked(right));
    EXPECT_FALSE(Marked(left));
    CheckWindowScreenshot(frame_, "frames_active");
    // Shift+Tab goes back the same way.
    SendKeyPress(VK_TAB, {VK_SHIFT});
    RunLoopFor(300);
    EXPECT_EQ(FrameSet(view)->ActiveFrame(), left);
}

// A window zoomed to 200 percent: a page, and then a frame set whose frames
// fill the view, show their pages twice as large; a picture arriving late
// repaints whole, a part of a frame painted over is painted again, and a
// zoom back to 100 percent reaches the frames too.
TEST_F(FramesShown, AZoomedFrameSetShowsEachFrameZoomedAndRepaintsItWhole) {
    const std::string red = ReadWholeFile(SourcePath("tests/documents/www/img/a.gif"));
    ASSERT_FALSE(red.empty());
    ScriptedServer late({{ScriptStep::Expect, "\r\n\r\n"},
                         {ScriptStep::Pause, "", 1500},
                         {ScriptStep::Send, "HTTP/1.0 200 OK\r\nContent-Type: image/gif\r\nContent-Length: " +
                                                std::to_string(red.size()) + "\r\n\r\n" + red},
                         {ScriptStep::Close, ""}});
    const std::string picture = "http://127.0.0.1:" + std::to_string(late.Port()) + "/late.gif";
    for (const char* name : {"alone", "one", "two"}) {
        WriteWholeFile(dir_.File(std::string(name) + ".html"),
                       "<html><body><p><img src=\"" + picture + "?" + name +
                           "\" width=\"40\" height=\"24\"></p></body></html>");
    }
    const std::string set = dir_.File("zoomed.html");
    WriteWholeFile(set, "<html><head><title>Zoomed</title></head><frameset cols=\"50%,50%\">"
                        "<frame src=\"one.html\" name=\"one\"><frame src=\"two.html\" name=\"two\"></frameset></html>");
    HWND view = NewWindow();
    ASSERT_NE(view, nullptr);
    SendMessageA(g_mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(GetParent(view)), 0);
    SetForegroundWindow(frame_);
    g_windowList->SetScale(view, 200);
    const int whole = 40 * 24 * 9 / 10;
    // A page of its own first: the window's view does the same.
    ASSERT_NE(OpenLocalFileAsUrl(view, dir_.File("alone.html").c_str()), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return late.Connections() == 1 && Idle(view); }, std::chrono::seconds(20)));
    EXPECT_TRUE(PumpUntil([&] { return PixelsOf(view, kRed) >= 4 * whole; })) << PixelsOf(view, kRed);
    EXPECT_LE(PixelsOf(view, kRed), 4 * 40 * 24);

    ASSERT_NE(OpenLocalFileAsUrl(view, set.c_str()), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Frame(view, "one") && Frame(view, "two"); }));
    FrameNode* frames[] = {Frame(view, "one"), Frame(view, "two")};
    ASSERT_TRUE(PumpUntil([&] { return late.Connections() == 3 && Idle(view); }, std::chrono::seconds(20)));
    auto redIn = [](FrameNode* f) { return f->FrameWindow() ? PixelsOf(f->FrameWindow(), kRed) : 0; };
    for (FrameNode* f : frames) {
        EXPECT_TRUE(PumpUntil([&] { return redIn(f) >= 4 * whole; })) << f->name << ": " << redIn(f);
        EXPECT_LE(redIn(f), 4 * 40 * 24) << f->name;
    }
    // Side by side, together as wide as the view.
    RECT client, left, right;
    GetClientRect(view, &client);
    GetWindowRect(frames[0]->FrameWindow(), &left);
    GetWindowRect(frames[1]->FrameWindow(), &right);
    MapWindowPoints(nullptr, view, reinterpret_cast<POINT*>(&left), 2);
    MapWindowPoints(nullptr, view, reinterpret_cast<POINT*>(&right), 2);
    EXPECT_EQ(left.left, 0);
    EXPECT_GT(right.left, left.right);
    EXPECT_GE(right.right, client.right - 2);
    EXPECT_LE(right.right, client.right);
    CheckWindowScreenshot(frame_, "frames_zoomed");

    // A part of the first frame's picture painted over, as by a window that
    // stood there, is painted again when the system asks for it.
    RECT part = {10, 40, 70, 80};  // inside the picture
    {
        HDC pixels = GetDCEx(frames[0]->FrameWindow(), nullptr, DCX_CACHE);
        FillRect(pixels, &part, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(frames[0]->FrameWindow(), pixels);
    }
    ASSERT_LT(redIn(frames[0]), 2 * whole) << "painted over";
    InvalidateRect(frames[0]->FrameWindow(), &part, FALSE);
    UpdateWindow(frames[0]->FrameWindow());
    EXPECT_TRUE(PumpUntil([&] { return redIn(frames[0]) >= 4 * whole; })) << redIn(frames[0]);

    // Back to 100 percent: the frames show their pictures at their size.
    SendMessageA(view, kMsgZoom, 0, MAKELPARAM(100, 1));
    for (FrameNode* f : frames) {
        EXPECT_TRUE(PumpUntil([&] { return redIn(f) >= whole && redIn(f) <= 40 * 24; }))
            << f->name << ": " << redIn(f);
    }
}

// --- ISINDEX ---------------------------------------------------------------------------------

TEST_F(PageLoads, AnIsindexPageAsksWithItsPromptAndSearchesForTheTypedWords) {
    HWND view = Showing("/search.html");
    ASSERT_NE(view, nullptr);
    HWND edit = FindWindowExA(view, nullptr, "Edit", nullptr);
    ASSERT_NE(edit, nullptr);
    RECT found;
    const char prompt[] = "This is a searchable index";
    EXPECT_EQ(CurrentDocument(view)->FindText(prompt, sizeof prompt - 1, true, true, false, false, &found),
              1);
    CheckWindowScreenshot(frame_, "isindex");
    SetFocus(edit);
    SetWindowTextA(edit, "two  words");
    PumpFor(std::chrono::milliseconds(100));
    // Enter, as the dialog keys pass it on: a command without a control.
    SendMessageA(view, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitFor(view, Url("/search.html?two+words"))) << Shown(view);
}

}  // namespace
