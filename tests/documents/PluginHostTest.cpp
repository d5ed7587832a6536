// The plug-in host and inline media under Wine. Our sample plug-in library
// writes what it is given to a log: libraries loaded by either pair of entry names
// and freed when their entry points fail, unloaded only after their idle
// time (the program's clock set by the test), and pages from a local nginx
// whose EMBED starts the plug-in in a window of its own and streams it the
// served bytes, paced by what the plug-in is ready to take; a type that the
// viewer table gives a plug-in opens whole in it. Inline media go through
// a recorder of MCI commands that answers them itself (and fails the one a
// case names) or hands them to Wine's MCI for a page's background sound.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/CoarseClock.h"
#include "core/MessageBoxes.h"
#include "core/MessageHandler.h"
#include "documents/Document.h"
#include "documents/DocumentList.h"
#include "documents/DocumentWindows.h"
#include "documents/HtmlDocument.h"
#include "documents/HtmlPageDocument.h"
#include "documents/PluginHost.h"
#include "documents/ScriptWindows.h"
#include "layout/InlineMedia.h"
#include "layout/LayoutElement.h"
#include "layout/ScreenDevice.h"
#include "net/UrlRecord.h"
#include "tests/documents/PageTestFixture.h"
#include "tests/documents/TestViewWindow.h"
#include "tests/support/LocalServer.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WindowTools.h"

namespace {

using namespace std::chrono_literals;
using testing_support::PumpUntil;

constexpr char kSampleType[] = "application/x-zintu-sample";

using testing_support::ProgramFolder;

// The libraries sit in the build tree: the sample in plugins\, its variants
// in plugin-variants\.
std::string Library(const char* folder, const char* name) {
    // The result is two folders above the program folder, then the given folder and the library
    // name with ".dll" added; for example Library("plugins", "npzsample") ends in
    // "..\..\plugins\npzsample.dll".
    return ProgramFolder() + "..\\..\\" + folder + "\\" + name + ".dll";
}
std::string Sample() { return Library("plugins", "npzsample"); }

std::string NginxWww() {
    const char* dir = std::getenv("ZINTU_NGINX_DIR");
    // The nginx folder from the environment is given Wine's Z: drive in front, with "\www" added.
    // When the variable is not set, the result is an empty string.
    return dir ? std::string("Z:") + dir + "\\www" : std::string();
}

std::string At(const char* path) {
    // The port comes from the environment under the name "NGINX", so each address points at the
    // local server that serves the files written by Serve.
    return "http://127.0.0.1:" + std::to_string(testing_support::ServerPortFromEnv("NGINX")) + path;
}

// What the sample plug-in checks its bytes with (FNV-1a).
uint32_t Checksum(const std::string& bytes) {
    // The hash starts from the FNV-1a offset basis. For each byte it XORs the byte in and then
    // multiplies by the FNV prime, with uint32_t wrap-around, so that the value matches the
    // checksum on the plug-in's "end" line.
    uint32_t h = 2166136261u;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // Each line is split at '\n' and stored without it. A final line with no newline is still
    // kept, and an empty text gives no lines.
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Lines must match exactly: a line that only contains the wanted text does not count.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
    return out;
}

// A document window of the test, counting the media notices it passes on.
class TestWindow : public testing_support::TestViewWindow {
public:
    // The window is 400 by 300 at (20, 20). Its ScreenDevice is given the client size, so the page
    // is laid out to the area that the capture and screenshot checks read.
    TestWindow() : TestViewWindow("plug-ins", WS_OVERLAPPEDWINDOW, 20, 20, 400, 300) {
        RECT client;
        GetClientRect(window_, &client);
        Attach(std::make_unique<ScreenDevice>(window_, false), client.right, client.bottom);
    }
    // The cast is valid only because the constructor attached a ScreenDevice as device_.
    ScreenDevice& Screen() { return static_cast<ScreenDevice&>(*device_); }
    int notifies = 0;

protected:
    // Only MM_MCINOTIFY is handled here. Every other message returns false and goes on to the base
    // window's handling.
    bool OnWindowMessage(UINT message, WPARAM wp, LPARAM lp) override {
        if (message != MM_MCINOTIFY) return false;
        ++notifies;
        // The MCI device ID is the low word of lParam and the notify code is wParam. Both go to
        // the screen device, which decides whether a media item is played again or closed. The
        // count lets a test see how many notices arrived.
        Screen().OnMediaNotify(static_cast<MCIDEVICEID>(LOWORD(lp)), wp);
        return true;
    }
};

// The viewer table of the test: the sample type goes to the sample plug-in.
bool SampleLookup(const char* type, const char* name, PluginChoice& out) {
    // A null type or name is treated as empty, so a null name can never match the ".zsm" ending.
    const std::string t = type ? type : "";
    const std::string n = name ? name : "";
    // A page is given to the sample when either its type is the sample type or its name ends in
    // ".zsm". For example, a null type with the name "data.zsm" still matches. The name must be at
    // least four characters before the ending is compared.
    if (t != kSampleType && (n.size() < 4 || n.compare(n.size() - 4, 4, ".zsm") != 0)) return false;
    out.library = Sample();
    out.mimeType = kSampleType;
    return true;
}

class PluginHostTest : public testing_support::PageTestFixture {
protected:
    static void SetUpTestSuite() {
        // The plug-in window class is registered once for the whole suite, not in each test.
        RegisterPluginWindowClass(GetModuleHandleA(nullptr));
    }
    void SetUp() override {
        SetUpPages("pluginhost-");
        // SetUpPages gives each test its own root_, so the log file is unique to the test.
        log_ = (root_ / "plugin.log").string();
        // The log path is put in the environment before the host is created, so every library
        // loaded from here on writes to this test's log.
        SetEnvironmentVariableA("ZINTU_SAMPLE_PLUGIN_LOG", log_.c_str());
        CreatePluginHost();
        SetPluginLookup(SampleLookup);
        // The served files go straight into nginx's www folder. Serve writes there, and the server
        // picks them up by name.
        www_ = NginxWww();
        CreateDirectoryA(www_.c_str(), nullptr);
    }
    void TearDown() override {
        // The window goes first, so that its page destroys its plug-in instances and windows while
        // the host still exists. Only after that are the host and the lookup removed.
        window_.reset();
        DestroyPluginHost();
        SetPluginLookup(nullptr);
        SetEnvironmentVariableA("ZINTU_SAMPLE_PLUGIN_LOG", nullptr);
        TearDownPages();
    }
    std::vector<std::string> Log() { return Lines(testing_support::ReadWholeFile(log_)); }
    void Serve(const std::string& name, const std::string& bytes) {
        testing_support::WriteWholeFile(www_ + "\\" + name, bytes);
    }
    HtmlPageDocument* Show(const std::string& address) {
        window_ = std::make_unique<TestWindow>();
        // Show loads the page, waits up to ten seconds for its content, makes it the window's
        // document and then waits for it to be formatted. The checks are EXPECT, not ASSERT, so a
        // timeout returns a possibly null page, which callers check with ASSERT_NE.
        UrlHandle url = urls_->FindWithFragment(address.c_str());
        (void)url->StartLoad(window_->Handler(), UrlHandle(), false, false);
        EXPECT_TRUE(PumpUntil([&] { return DocumentContentOf(*url.Record()).GetPage() != nullptr; }, 10s));
        window_->List().CreateDocument(url, 0, false);
        EXPECT_TRUE(PumpUntil([&] { return window_->Page() && window_->Page()->IsFormatted(); }, 10s));
        return window_->Page();
    }
    EmbedBox* FirstEmbed() {
        HtmlPageDocument* page = window_ ? window_->Page() : nullptr;
        LayoutElement* root = page && page->Layout() ? page->Layout()->Root() : nullptr;
        // The layout tree is walked in document order, and the first box of the EMBED kind is
        // returned. With no window, page or layout, the result is null.
        for (TreeNode* n = root; n; n = n->NextInOrder(false)) {
            auto* box = static_cast<LayoutElement*>(n);
            if (box->GetKind() == LayoutElement::kEmbedBox) return static_cast<EmbedBox*>(box);
        }
        return nullptr;
    }

    std::string log_, www_;
    std::unique_ptr<TestWindow> window_;
};

// --- libraries -------------------------------------------------------------------

TEST_F(PluginHostTest, LibrariesLoadByEitherEntryNamesAndOnesThatFailAreFreedUninitialised) {
    struct Case {
        std::string library;
        bool loads;
        const char* module;
    } cases[] = {
        {Sample(), true, "npzsample.dll"},
        {Library("plugin-variants", "npzaltnames"), true, "npzaltnames.dll"},
        {Library("plugin-variants", "npzfailing"), false, "npzfailing.dll"},
    };
    for (const Case& c : cases) {
        // Each case first deletes the log, so the lines checked come only from that library's
        // load.
        SCOPED_TRACE(c.library);
        DeleteFileA(log_.c_str());
        PluginFunctions* functions = g_pluginLibraries->Acquire(c.library);
        EXPECT_EQ(functions != nullptr, c.loads);
        // A library that loads stays mapped in the process. One whose entry points fail is freed
        // again at once, so no module of that name remains.
        EXPECT_EQ(GetModuleHandleA(c.module) != nullptr, c.loads);
        std::vector<std::string> log = Log();
        // The entry points are asked for in every case, including the one that fails.
        EXPECT_TRUE(Has(log, "entry points"));
        // The browser's table: its size and version 11.
        const std::string init = "init size=" + std::to_string(sizeof(BrowserFunctions)) + " version=11";
        // The "init" line gives the size of the browser table and version 11, so a library whose
        // entry points failed must not have this line.
        EXPECT_EQ(Has(log, init), c.loads) << "a library whose entry points fail is never initialised";
        if (!c.loads) {
            EXPECT_EQ(g_pluginLibraries->Find(c.library), nullptr);
            continue;
        }
        // The plug-in fills in its own function table with its size, which must equal the host's
        // PluginFunctions.
        EXPECT_EQ(functions->size, sizeof(PluginFunctions));
        // Releasing does not unload the library: it stays loaded as idle until Clear below.
        g_pluginLibraries->Release(c.library);
    }
    g_pluginLibraries->Clear();
    // The log was last deleted for the failing library, so only the two libraries still loaded can
    // write "shutdown" lines here. npzaltnames gets its shutdown through its other entry name,
    // which makes the second line.
    EXPECT_EQ(Starting(Log(), "shutdown").size(), 2u) << "the alternative shutdown name is called too";
    EXPECT_EQ(GetModuleHandleA("npzaltnames.dll"), nullptr);
}

TEST_F(PluginHostTest, ALibraryStaysLoadedUntilSixHundredSecondsAfterItsLastInstanceGoes) {
    // The coarse clock is set by hand, so the idle time depends only on the values given here and
    // not on real time.
    SetCoarseClock(1000000);
    const uint16_t first = g_pluginManager->NewInstance(Sample(), kSampleType, kPluginEmbedded, 0, nullptr, nullptr);
    const uint16_t second = g_pluginManager->NewInstance(Sample(), kSampleType, kPluginEmbedded, 0, nullptr, nullptr);
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    EXPECT_EQ(g_pluginLibraries->Count(), 1) << "two instances share the module";
    // Two instances of one library give one entry with a use count of 2, not a second load.
    EXPECT_EQ(g_pluginLibraries->Find(Sample())->uses, 2);
    (void)g_pluginManager->DestroyInstance(first);
    // The clock moves on 100 between the two releases, to show that the idle time counts from the
    // last release.
    SetCoarseClock(1000100);
    (void)g_pluginManager->DestroyInstance(second);
    SetCoarseClock(1000100 + 600);
    // At exactly 600 seconds after the last release the library must stay loaded. It is unloaded
    // only once the idle time is more than 600 seconds, here at 601.
    g_pluginLibraries->UnloadIdle();
    EXPECT_NE(GetModuleHandleA("npzsample.dll"), nullptr) << "600 seconds after the second release it stays";
    SetCoarseClock(1000100 + 601);
    g_pluginLibraries->UnloadIdle();
    EXPECT_EQ(g_pluginLibraries->Count(), 0);
    EXPECT_EQ(GetModuleHandleA("npzsample.dll"), nullptr);
    EXPECT_TRUE(Has(Log(), "shutdown"));
}

// --- pages -------------------------------------------------------------------------

TEST_F(PluginHostTest, AnEmbedStartsThePluginInItsBoxAndStreamsItTheServedBytesInChunks) {
    std::string data(200000, '\0');
    // The bytes vary with their position, so a byte lost, added or moved would change the checksum
    // the plug-in reports.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7919) >> 3);
    Serve("data.zsm", data);
    Serve("embed.html",
          "<HTML><BODY style=\"margin:0\">Before<BR>"
          "<EMBED SRC=\"data.zsm\" TYPE=\"application/x-zintu-sample\" WIDTH=120 HEIGHT=80 "
          "answer=42 color=FF0000></BODY></HTML>");
    ASSERT_NE(Show(At("/embed.html")), nullptr);
    // The "end" line is written when the stream is finished, so the checks below wait for it
    // before reading the log.
    ASSERT_TRUE(PumpUntil([&] { return !Starting(Log(), "end ").empty(); }, 10s));
    std::vector<std::string> log = Log();
    // mode=1 is an embedded instance. argc=6 counts every attribute of the EMBED: SRC, TYPE,
    // WIDTH, HEIGHT, answer and color.
    EXPECT_TRUE(Has(log, "new application/x-zintu-sample mode=1 argc=6"));
    EXPECT_TRUE(Has(log, "param answer=42"));
    // Every attribute, as the page wrote it.
    EXPECT_TRUE(Has(log, "param SRC=data.zsm"));
    EXPECT_TRUE(Has(log, "param TYPE=application/x-zintu-sample"));
    const std::vector<std::string> writes = Starting(log, "write ");
    // Each write carries at most 65535 bytes. For 200000 bytes that gives offsets 0, 65535, 131070
    // and 196605, and the last write takes the rest: 200000 - 196605 = 3395.
    const std::vector<std::string> expected = {"write 0 65535", "write 65535 65535", "write 131070 65535",
                                               "write 196605 3395"};
    EXPECT_EQ(writes, expected);
    char end[96];
    // reason=0 ends the stream normally. The byte count, the checksum and the stream's end length
    // must all match the served data.
    std::snprintf(end, sizeof end, "end reason=0 bytes=200000 checksum=%08lx end=200000",
                  static_cast<unsigned long>(Checksum(data)));
    EXPECT_TRUE(Has(log, end)) << log.back();

    // The box holds the plug-in's window, of the EMBED's size, shown, and
    // the plug-in paints in it.
    EmbedBox* box = FirstEmbed();
    ASSERT_NE(box, nullptr);
    // The plug-in's window must be a live PLUGINWND window, as wide and high as the EMBED's WIDTH
    // and HEIGHT.
    HWND plugin = static_cast<HWND>(box->PluginWindow());
    ASSERT_TRUE(plugin && IsWindow(plugin));
    char className[32] = "";
    GetClassNameA(plugin, className, sizeof className);
    EXPECT_STREQ(className, "PLUGINWND");
    EXPECT_TRUE(IsWindowVisible(plugin));
    RECT r;
    GetWindowRect(plugin, &r);
    EXPECT_EQ(r.right - r.left, 120);
    EXPECT_EQ(r.bottom - r.top, 80);
    POINT at = {r.left, r.top};
    // The window's screen position is turned into view-client coordinates, so it can be compared
    // with the box's absolute layout position.
    ScreenToClient(window_->ViewWindow(), &at);
    EXPECT_EQ(at.x, box->AbsoluteX());
    EXPECT_EQ(at.y, box->AbsoluteY());
    // The plug-in was told the same position and size through its window call.
    EXPECT_TRUE(Has(log, "window " + std::to_string(at.x) + "," + std::to_string(at.y) + " 120x80"));
    UpdateWindow(window_->ViewWindow());
    UpdateWindow(plugin);
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(PumpUntil([&] {
        pixels = testing_support::CaptureClientArea(window_->ViewWindow(), width, height);
        // The point checked is the centre of the 120 by 80 box, and it must become pure red, the
        // colour given as color=FF0000. The capture is retried until the paint arrives or five
        // seconds pass.
        const int x = at.x + 60, y = at.y + 40;
        return x < width && y < height && pixels[static_cast<size_t>(y) * width + x] == 0xFF0000u;
    }, 5s)) << "the plug-in's colour fills its box";
    // Outside the box the page stays white.
    EXPECT_EQ(pixels[static_cast<size_t>(at.y + 40) * width + at.x + 130], 0xFFFFFFu);
    testing_support::CheckWindowScreenshot(window_->ViewWindow(), "plugin-embed");

    // The page going takes the instance and its window with it.
    window_.reset();
    EXPECT_FALSE(IsWindow(plugin));
    EXPECT_EQ(g_pluginManager->InstanceCount(), 0);
    EXPECT_TRUE(Has(Log(), "destroy"));
}

// The windows above the documents, as far as a plug-in's requests reach
// them: the test's window is number 1, a window opened by name number 2.
struct RecordingWindows : ScriptWindowServices {
    HWND view = nullptr;
    Document* shown = nullptr;
    std::vector<std::string> calls;
    // Only the test's view window counts as window 1, and every other handle gives 0. The view
    // handle is filled in after each window is made.
    int WindowNumber(HWND window) override { return window == view ? 1 : 0; }
    // Only window 1 has a document: the one the test stored after creating it.
    Document* CurrentDocument(int number) override { return number == 1 ? shown : nullptr; }
    int OpenNamedWindow(const char* name, int opener) override {
        calls.push_back("open \"" + std::string(name ? name : "") + "\" from " + std::to_string(opener));
        // Every named open is recorded and answered with window 2, so a request for a new window
        // can be told apart from one for the current window.
        return 2;
    }
    void OpenUrl(int number, int32_t frameId, const UrlHandle& url, const UrlHandle&) override {
        // URL requests are recorded by window number and frame ID. The expected strings use "URL",
        // and the test puts the full address of two.html in its place before comparing.
        calls.push_back("url " + std::string(url->GetName(true)) + " in " + std::to_string(number) + " frame " +
                        std::to_string(frameId));
    }
    void SetStatusText(int number, const char* text) override {
        calls.push_back("status " + std::to_string(number) + " " + text);
    }
    void SetLinkText(const char* text) override { calls.push_back("link " + std::string(text)); }
};

TEST_F(PluginHostTest, RequestsForAWindowGoThereAndStatusTextsReachTheStatusLine) {
    Serve("small.zsm", std::string(100, 's'));
    Serve("two.html", "<P>two");
    RecordingWindows windows;
    SetScriptWindowServices(&windows);
    struct Case {
        const char* params;
        std::vector<std::string> calls;  // with URL standing for the address of two.html
    };
    const Case cases[] = {
        {"geturl=two.html target=other", {"open \"other\" from 1", "url URL in 2 frame -1"}},
        {"geturl=two.html target=_self", {"url URL in 1 frame -1"}},
        {"geturl=two.html target=_top", {"url URL in 1 frame -1"}},
        {"geturl=two.html target=_blank", {"open \"\" from 1", "url URL in 2 frame -1"}},
        {"status=\"Reading the data\"", {"status 1 Reading the data", "link Reading the data"}},
        // Java's bare prefix would only blank the status line: the link text alone.
        {"status=\"Java Plug-in: \"", {"link Java Plug-in: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        DeleteFileA(log_.c_str());
        windows.calls.clear();
        Serve("request.html", std::string("<EMBED SRC=\"small.zsm\" TYPE=\"application/x-zintu-sample\" WIDTH=50 "
                                          "HEIGHT=50 ") + c.params + ">");
        // view is cleared before the new window is made, then set to its handle. That way a
        // message from the previous round cannot match the new window.
        windows.view = nullptr;
        window_ = std::make_unique<TestWindow>();
        windows.view = window_->ViewWindow();
        UrlHandle url = urls_->FindWithFragment(At("/request.html").c_str());
        (void)url->StartLoad(window_->Handler(), UrlHandle(), false, false);
        ASSERT_TRUE(PumpUntil([&] { return DocumentContentOf(*url.Record()).GetPage() != nullptr; }, 10s));
        window_->List().CreateDocument(url, 0, false);
        // The current document is stored only after CreateDocument, so CurrentDocument(1) returns
        // the page that holds the plug-in.
        windows.shown = window_->List().GetCurrentDocument();
        ASSERT_TRUE(PumpUntil([&] { return !Starting(Log(), "end ").empty(); }, 10s));
        std::vector<std::string> expected;
        for (std::string call : c.calls) {
            // Only the first "URL" in each expected call is replaced, and each call holds at most
            // one.
            if (size_t at = call.find("URL"); at != std::string::npos) call.replace(at, 3, At("/two.html"));
            expected.push_back(call);
        }
        EXPECT_EQ(windows.calls, expected);
        const std::vector<std::string> log = Log();
        // For URL requests, the plug-in logs the host's answer, and 0 means the request was
        // accepted.
        if (std::string(c.params).find("geturl") != std::string::npos)
            EXPECT_TRUE(Has(log, "geturl two.html answer=0"));
        // The page went to the window: the plug-in got no stream of it.
        for (const std::string& line : Starting(log, "stream "))
            EXPECT_EQ(line.find("two.html"), std::string::npos) << line;
        windows.shown = nullptr;
        window_.reset();
    }
    SetScriptWindowServices(nullptr);
}

TEST_F(PluginHostTest, ARequestWithNotificationStreamsThePageAndThenNotifies) {
    Serve("small.zsm", std::string(100, 's'));
    const std::string two = "<P>two, for the plug-in";
    Serve("two.html", two);
    Serve("notify.html", "<EMBED SRC=\"small.zsm\" TYPE=\"application/x-zintu-sample\" WIDTH=50 HEIGHT=50 "
                         "geturl=two.html notify>");
    ASSERT_NE(Show(At("/notify.html")), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !Starting(Log(), "notify ").empty(); }, 10s));
    const std::vector<std::string> log = Log();
    EXPECT_TRUE(Has(log, "geturl two.html answer=0"));
    // The page's stream carries its full address, the type the server gives (text/html) and its
    // length as the end.
    EXPECT_TRUE(Has(log, "stream " + At("/two.html") + " type=text/html end=" + std::to_string(two.size())));
    char end[96];
    std::snprintf(end, sizeof end, "end reason=0 bytes=%zu checksum=%08lx end=%zu", two.size(),
                  static_cast<unsigned long>(Checksum(two)), two.size());
    EXPECT_TRUE(Has(log, end));
    // Exactly one notice is sent, for two.html, with reason 0.
    EXPECT_EQ(Starting(log, "notify "), std::vector<std::string>{"notify " + At("/two.html") + " reason=0"});
    // At the load's end the notice comes first, then the stream ends.
    const auto at = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
    // Positions in the log give the order: the notice line must come before the stream's "end"
    // line.
    EXPECT_LT(at("notify " + At("/two.html") + " reason=0"), at(end));
}

TEST_F(PluginHostTest, APluginRunsOnWhenThePageIsLaidOutAnewAndMovesWithItsBox) {
    Serve("small.zsm", std::string(1000, 'k'));
    // Centred: a new width moves the box.
    Serve("kept.html", "<CENTER><EMBED SRC=\"small.zsm\" TYPE=\"application/x-zintu-sample\" WIDTH=60 HEIGHT=40 "
                       "color=00FF00></CENTER>");
    ASSERT_NE(Show(At("/kept.html")), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !Starting(Log(), "end ").empty(); }, 10s));
    EmbedBox* before = FirstEmbed();
    ASSERT_NE(before, nullptr);
    HWND plugin = static_cast<HWND>(before->PluginWindow());
    ASSERT_TRUE(plugin && IsWindow(plugin));
    const int32_t oldX = before->AbsoluteX();

    RECT client;
    GetClientRect(window_->ViewWindow(), &client);
    // Making the view 100 pixels narrower forces a new layout. The centred box then gets a new X.
    window_->List().SetSize(client.right - 100, client.bottom, true);
    ASSERT_TRUE(PumpUntil([&] { return window_->Page() && window_->Page()->IsFormatted(); }, 10s));
    EmbedBox* after = FirstEmbed();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after->AbsoluteX(), oldX) << "the page was laid out anew";
    // The same instance and window, in the new box, shown where it is.
    EXPECT_EQ(after->PluginWindow(), plugin);
    EXPECT_EQ(g_pluginManager->InstanceCount(), 1);
    const std::vector<std::string> log = Log();
    // Only one "new" line is written. argc=5 counts SRC, TYPE, WIDTH, HEIGHT and color.
    EXPECT_EQ(Starting(log, "new "), std::vector<std::string>{"new application/x-zintu-sample mode=1 argc=5"});
    EXPECT_FALSE(Has(log, "destroy"));
    // The whole view is repainted, and the test waits for the plug-in window to become visible
    // again at the new box's position.
    InvalidateRect(window_->ViewWindow(), nullptr, FALSE);
    UpdateWindow(window_->ViewWindow());
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(plugin) != FALSE; }, 5s));
    RECT r;
    GetWindowRect(plugin, &r);
    POINT at = {r.left, r.top};
    ScreenToClient(window_->ViewWindow(), &at);
    EXPECT_EQ(at.x, after->AbsoluteX());
    EXPECT_EQ(at.y, after->AbsoluteY());

    // The page going still takes the kept instance with it.
    window_.reset();
    EXPECT_FALSE(IsWindow(plugin));
    EXPECT_EQ(g_pluginManager->InstanceCount(), 0);
    EXPECT_TRUE(Has(Log(), "destroy"));
}

TEST_F(PluginHostTest, APluginThatIsNotReadyIsAskedAgainAfterHalfASecondThenOneThenOneAndAHalf) {
    Serve("small.zsm", std::string(1000, 'x'));
    Serve("busy.html", "<EMBED SRC=\"small.zsm\" TYPE=\"application/x-zintu-sample\" WIDTH=50 HEIGHT=50 "
                       "writeready=0>");
    ASSERT_NE(Show(At("/busy.html")), nullptr);
    std::vector<std::string> ready;
    ASSERT_TRUE(PumpUntil([&] {
        ready = Starting(Log(), "ready ");
        return ready.size() >= 4;
    }, 8s));
    std::vector<long> ticks;
    // Each "ready" line ends with " at " and a time. The gaps between the first four times are the
    // host's three retry delays.
    for (const std::string& line : ready) ticks.push_back(std::atol(line.substr(line.find(" at ") + 4).c_str()));
    // The gaps must grow by half a second each time: 500, 1000 and then 1500. Each may be up to 20
    // ms short or up to 400 ms late, to allow for timer and message delays.
    const long expected[] = {500, 1000, 1500};
    for (int k = 0; k < 3; ++k) {
        const long gap = ticks[k + 1] - ticks[k];
        EXPECT_GE(gap, expected[k] - 20) << "retry " << k + 1;
        EXPECT_LE(gap, expected[k] + 400) << "retry " << k + 1;
    }
    // A plug-in that always answers 0 must never be given a write.
    EXPECT_TRUE(Starting(Log(), "write ").empty()) << "no data goes to a plug-in that takes none";
}

TEST_F(PluginHostTest, ATypeTheViewerTableGivesAPluginOpensWholeInIt) {
    const std::string data(5000, 'z');
    Serve("whole.zsm", data);
    window_ = std::make_unique<TestWindow>();
    UrlHandle url = urls_->FindWithFragment(At("/whole.zsm").c_str());
    (void)url->StartLoad(window_->Handler(), UrlHandle(), false, false);
    // Here the whole load is awaited, not just page content, because the file is not HTML and the
    // viewer table is used for its type.
    ASSERT_TRUE(PumpUntil([&] { return url->GetLoadStatus(true) == kLoadLoaded; }, 10s));
    // When CreateDocument is passed true, the loaded URL is shown by its type. For the sample
    // type, that means a plug-in document instead of a history error.
    const int code = window_->List().CreateDocument(url, 0, true);
    EXPECT_NE(code, kHistoryCannotShow);
    Document* d = window_->List().GetCurrentDocument();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetKind(), kDocPlugin);
    ASSERT_TRUE(PumpUntil([&] { return !Starting(Log(), "end ").empty(); }, 5s));
    std::vector<std::string> log = Log();
    // mode=2 is a full-page instance, and it has no attributes, so argc=0.
    EXPECT_TRUE(Has(log, "new application/x-zintu-sample mode=2 argc=0"));
    char end[96];
    std::snprintf(end, sizeof end, "end reason=0 bytes=5000 checksum=%08lx end=5000",
                  static_cast<unsigned long>(Checksum(data)));
    EXPECT_TRUE(Has(log, end));
    HWND plugin = static_cast<PluginDocument*>(d)->PluginWindow();
    ASSERT_TRUE(plugin && IsWindowVisible(plugin));
    RECT client, r;
    GetClientRect(window_->ViewWindow(), &client);
    GetClientRect(plugin, &r);
    // The plug-in window's client area matches the view's in both width and height.
    EXPECT_EQ(r.right, client.right) << "the plug-in covers the whole document";
    EXPECT_EQ(r.bottom, client.bottom);
}

BOOL CALLBACK FindPluginWindow(HWND child, LPARAM out) {
    char name[32] = "";
    GetClassNameA(child, name, sizeof name);
    // EnumChildWindows goes on while the callback returns TRUE. The first PLUGINWND found is
    // stored through lParam and FALSE stops the search.
    if (lstrcmpA(name, "PLUGINWND") != 0) return TRUE;
    *reinterpret_cast<HWND*>(out) = child;
    return FALSE;
}

TEST_F(PluginHostTest, AFrameWhoseTypeTheViewerTableGivesAPluginShowsItWhole) {
    const std::string data(3000, 'f');
    Serve("framed.zsm", data);
    // One of the two frames is the sample type. Its frame must run a full-page instance while the
    // other frame shows HTML.
    Serve("frames.html", "<FRAMESET COLS=\"50%,50%\"><FRAME SRC=\"framed.zsm\"><FRAME SRC=\"other.html\"></FRAMESET>");
    Serve("other.html", "<P>Beside");
    window_ = std::make_unique<TestWindow>();
    UrlHandle url = urls_->FindWithFragment(At("/frames.html").c_str());
    (void)url->StartLoad(window_->Handler(), UrlHandle(), false, false);
    ASSERT_TRUE(PumpUntil([&] { return DocumentContentOf(*url.Record()).GetPage() != nullptr; }, 10s));
    window_->List().CreateDocument(url, 0, false);
    ASSERT_TRUE(PumpUntil([&] { return !Starting(Log(), "end ").empty(); }, 10s));
    std::vector<std::string> log = Log();
    EXPECT_TRUE(Has(log, "new application/x-zintu-sample mode=2 argc=0"));
    char end[96];
    std::snprintf(end, sizeof end, "end reason=0 bytes=3000 checksum=%08lx end=3000",
                  static_cast<unsigned long>(Checksum(data)));
    EXPECT_TRUE(Has(log, end));
    // Its window lies in the frame, inside the view.
    HWND frame = nullptr;
    // EnumChildWindows visits every descendant of the view, so the search reaches a plug-in window
    // inside the frame's own window.
    EnumChildWindows(window_->ViewWindow(), FindPluginWindow, reinterpret_cast<LPARAM>(&frame));
    EXPECT_NE(frame, nullptr);
}

// --- inline media --------------------------------------------------------------------

// The MCI commands the devices send, recorded; the system's MCI answers
// them (real) or they are answered here, failing the one named.
struct MciCall {
    // One entry per command sent, giving the device, message and flags. For MCI_OPEN it also gives
    // the device type and element name.
    MCIDEVICEID device;
    UINT message;
    DWORD_PTR flags;
    std::string type, element;
};
struct MciRecorder {
    std::vector<MciCall> calls;
    // These are the device IDs opened successfully and not yet closed. Every InlineMediaTest
    // checks at teardown that none are left.
    std::set<MCIDEVICEID> open;
    bool real = false;
    // The message named here fails with MCIERR_DEVICE_NOT_READY. 0 fails nothing.
    UINT failing = 0;
    // This is what a faked MCI_STATUS returns. The sound code treats anything other than the
    // mapper's 0xFFFF as a sequencer it will not play on.
    DWORD_PTR port = 0xFFFF;  // the sequencer's port: the mapper
    // Faked opens hand out device IDs counting up from 40.
    MCIDEVICEID next = 40;
    int Count(UINT message) const {
        int n = 0;
        for (const MciCall& c : calls) n += c.message == message;
        return n;
    }
} g_mci;

MCIERROR WINAPI RecordMci(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR params) {
    // The call is recorded before the failure check, so a failed command still appears in calls.
    MciCall call = {device, message, flags, "", ""};
    if (message == MCI_OPEN) {
        auto* open = reinterpret_cast<MCI_OPEN_PARMSA*>(params);
        call.type = open->lpstrDeviceType ? open->lpstrDeviceType : "";
        call.element = open->lpstrElementName ? open->lpstrElementName : "";
    }
    g_mci.calls.push_back(call);
    // A failed command is never passed to the system's MCI. A failed MCI_OPEN also returns before
    // its ID could be added to open.
    if (message == g_mci.failing) return MCIERR_DEVICE_NOT_READY;
    MCIERROR r = 0;
    if (g_mci.real) {
        // When real is set, the system's MCI answers everything, including the device ID and the
        // result code.
        r = mciSendCommandA(device, message, flags, params);
    } else if (message == MCI_OPEN) {
        // A faked open writes the next ID into the parameters, as MCI would. Every other faked
        // command succeeds without doing anything.
        reinterpret_cast<MCI_OPEN_PARMSA*>(params)->wDeviceID = g_mci.next++;
    } else if (message == MCI_STATUS) {
        reinterpret_cast<MCI_STATUS_PARMS*>(params)->dwReturn = g_mci.port;
    }
    // Only a successful open adds its ID. A close always removes its device, whether or not the
    // close succeeded.
    if (r == 0 && message == MCI_OPEN) g_mci.open.insert(reinterpret_cast<MCI_OPEN_PARMSA*>(params)->wDeviceID);
    if (message == MCI_CLOSE) g_mci.open.erase(device);
    return r;
}

// A short wave: 8 kHz, 8 bits, mono, a tenth of a second.
std::string Wave() {
    // 800 samples at 8000 per second is a tenth of a second.
    const uint32_t samples = 800;
    std::string w = "RIFF";
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w += static_cast<char>(v >> (8 * i)); };
    auto u16 = [&](uint16_t v) { w += static_cast<char>(v); w += static_cast<char>(v >> 8); };
    // The RIFF size is the 36 header bytes after this field plus the data, so 36 + 800 = 836.
    u32(36 + samples);
    w += "WAVEfmt ";
    // The fmt chunk is 16 bytes: PCM (1), one channel, 8000 samples per second, 8000 bytes per
    // second, blocks of 1 byte and 8 bits per sample.
    u32(16); u16(1); u16(1); u32(8000); u32(8000); u16(1); u16(8);
    w += "data";
    u32(samples);
    // The samples switch between 88 and 168 every 10 samples. That is a square wave with a period
    // of 20 samples, or 400 Hz at 8 kHz.
    for (uint32_t i = 0; i < samples; ++i) w += static_cast<char>(128 + ((i / 10) % 2 ? 40 : -40));
    return w;
}

class InlineMediaTest : public PluginHostTest {
protected:
    void SetUp() override {
        PluginHostTest::SetUp();
        // The recorder is reset before it is installed, so no call from an earlier test can be
        // seen.
        g_mci = MciRecorder();
        SetMciSender(RecordMci);
    }
    void TearDown() override {
        // The base teardown runs first, while the recorder is still installed. The devices that
        // closing the window closes are therefore recorded, and the open set can be checked
        // afterwards.
        PluginHostTest::TearDown();
        SetMciSender(nullptr);
        EXPECT_TRUE(g_mci.open.empty()) << "an MCI device was left open";
    }
};

TEST_F(InlineMediaTest, SoundsStartOnlyWhenEveryStepWorksAndAFailureLeavesNoDeviceOpen) {
    window_ = std::make_unique<TestWindow>();
    ScreenDevice& device = window_->Screen();
    struct Case {
        const char* what;
        bool midi;
        UINT failing;
        DWORD_PTR port;
        bool plays;
    } cases[] = {
        {"wave", false, 0, 0xFFFF, true},
        {"wave that cannot open", false, MCI_OPEN, 0xFFFF, false},
        {"wave that cannot play", false, MCI_PLAY, 0xFFFF, false},
        {"midi through the mapper", true, 0, 0xFFFF, true},
        {"midi routed to port 0", true, 0, 0, false},
        {"midi that cannot play", true, MCI_PLAY, 0xFFFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_mci.calls.clear();
        g_mci.failing = c.failing;
        g_mci.port = c.port;
        // Both kinds are asked to play once, for a count of 1.
        const bool played = c.midi ? device.PlayMidiFile("C:\\tune.mid", 1) : device.PlaySoundFile("C:\\tone.wav", 1);
        EXPECT_EQ(played, c.plays);
        ASSERT_FALSE(g_mci.calls.empty());
        EXPECT_EQ(g_mci.calls[0].message, static_cast<UINT>(MCI_OPEN));
        EXPECT_EQ(g_mci.calls[0].type, c.midi ? "sequencer" : "waveaudio");
        EXPECT_EQ(g_mci.calls[0].element, c.midi ? "C:\\tune.mid" : "C:\\tone.wav");
        // In every case the first command is an open by device type and file name, with exactly
        // the type and element flags.
        EXPECT_EQ(g_mci.calls[0].flags, static_cast<DWORD_PTR>(MCI_OPEN_TYPE | MCI_OPEN_ELEMENT));
        EXPECT_EQ(device.MediaCount(), c.plays ? 1u : 0u);
        if (c.plays) {
            // A started sound ends with a play that asks for a notification. That notice is what
            // later replays or closes it.
            EXPECT_EQ(g_mci.calls.back().message, static_cast<UINT>(MCI_PLAY));
            EXPECT_EQ(g_mci.calls.back().flags, static_cast<DWORD_PTR>(MCI_NOTIFY));
        } else {
            // Any failure, whether at open, at play or because of a port other than the mapper,
            // must close whatever was opened.
            EXPECT_TRUE(g_mci.open.empty());
        }
        // Closing all media after each case leaves the device empty for the next one.
        device.CloseAllMedia();
    }
}

TEST_F(InlineMediaTest, APlayCountOf255RepeatsForEverAndOneOrZeroPlayOnce) {
    window_ = std::make_unique<TestWindow>();
    ScreenDevice& device = window_->Screen();
    struct Case {
        int count;
        int plays;  // before the device closes (0: still playing after five)
    } cases[] = {{255, 0}, {1, 1}, {0, 1}, {3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        g_mci.calls.clear();
        ASSERT_TRUE(device.PlaySoundFile("C:\\tone.wav", c.count));
        // The open was sent with device 0, so the ID the recorder gave it is the one element of
        // open. That set was empty at the start of the case.
        const MCIDEVICEID id = g_mci.calls[0].device == 0 ? *g_mci.open.begin() : 0;
        int plays = 0;
        for (int i = 1; i <= 5 && device.MediaCount() > 0; ++i) {
            // The end of a play, as the system tells the device window.
            SendMessageA(window_->ViewWindow(), MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, id);
            if (device.MediaCount() == 0) plays = i;
        }
        EXPECT_EQ(plays, c.plays);
        if (c.plays == 0) {
            // The first play and five replays make six plays. Each replay is sent with MCI_FROM,
            // so it starts again from the beginning.
            EXPECT_EQ(g_mci.Count(MCI_PLAY), 6) << "played again from the start each time";
            EXPECT_EQ(g_mci.calls.back().flags, static_cast<DWORD_PTR>(MCI_FROM | MCI_NOTIFY));
            device.CloseAllMedia();
        }
        EXPECT_TRUE(g_mci.open.empty());
    }
}

TEST_F(InlineMediaTest, ABackgroundSoundFromTheServerOpensAWaveDeviceAndItsEndClosesIt) {
    // The system's MCI answers this time, so Wine really opens, and possibly plays, the downloaded
    // wave.
    g_mci.real = true;
    Serve("tone.wav", Wave());
    Serve("sound.html", "<BGSOUND SRC=\"tone.wav\"><P>Sound");
    ASSERT_NE(Show(At("/sound.html")), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return g_mci.Count(MCI_OPEN) > 0; }, 10s));
    const MciCall& open = g_mci.calls[0];
    EXPECT_EQ(open.type, "waveaudio");
    // The open's element is the local file the download was written to, and its bytes must be the
    // served wave.
    EXPECT_EQ(testing_support::ReadWholeFile(open.element), Wave()) << "the downloaded file is played";
    // Wine plays it (its notification ends it) or has no sound to play it
    // on (the play fails): either way the device goes again.
    ASSERT_TRUE(PumpUntil([&] { return g_mci.open.empty() && window_->Screen().MediaCount() == 0; }, 10s));
    // Open, play with a notification to the window, close: the close came
    // with the notification of the play's end, or at once when the play
    // could not start.
    ASSERT_EQ(g_mci.calls.size(), 3u);
    EXPECT_EQ(g_mci.calls[1].message, static_cast<UINT>(MCI_PLAY));
    EXPECT_EQ(g_mci.calls[1].flags, static_cast<DWORD_PTR>(MCI_NOTIFY));
    EXPECT_EQ(g_mci.calls[2].message, static_cast<UINT>(MCI_CLOSE));
    // A failed play gives no notice, and a finished one gives one, so there is never more than
    // one.
    EXPECT_LE(window_->notifies, 1);
}

std::vector<std::string> g_boxes;
int RecordBox(HWND, const char* text, const char*, UINT) {
    // This replaces the timed message box for the test. It records the text and answers OK at
    // once, without any window.
    g_boxes.push_back(text ? text : "");
    return IDOK;
}

TEST_F(InlineMediaTest, MediaShownAsDocumentsPlayOnceOrSayWhyTheyCannot) {
    ASSERT_TRUE(CreateMessageBoxes());
    SetTimedMessageBox(RecordBox);
    window_ = std::make_unique<TestWindow>();
    // The area is 200 by 100, and a video's child window must have exactly that size.
    const RECT area = {10, 20, 210, 120};
    struct Case {
        const char* what;
        int kind;
        UINT failing;
        DWORD_PTR port;
        bool plays;
    } cases[] = {
        {"wave", 7, 0, 0xFFFF, true},
        {"wave without a sound device", 7, MCI_PLAY, 0xFFFF, false},
        {"midi on a port of its own", 8, 0, 3, false},
        {"avi", 9, 0, 0xFFFF, true},
        {"mpeg that cannot open", 14, MCI_OPEN, 0xFFFF, false},
        {"avi that cannot be put in its window", 9, MCI_WINDOW, 0xFFFF, false},
        {"a picture", 3, 0, 0xFFFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_boxes.clear();
        g_mci.calls.clear();
        g_mci.failing = c.failing;
        g_mci.port = c.port;
        // A media item that cannot start returns false and shows one box with the fixed
        // explanation. One that starts shows no box.
        EXPECT_EQ(WindowServices().PlayInlineMedia(window_->Screen(), area, c.kind, "C:\\media.file"), c.plays);
        ASSERT_EQ(g_boxes.size(), c.plays ? 0u : 1u);
        if (!c.plays) {
            EXPECT_NE(g_boxes[0].find("Could not play Multi-Media file. Please check that the device is correctly "
                                      "installed."),
                      std::string::npos)
                << g_boxes[0];
            // After a failure, no device stays open and no STATIC child window is left in the
            // view.
            EXPECT_TRUE(g_mci.open.empty());
            EXPECT_EQ(FindWindowExA(window_->ViewWindow(), nullptr, "STATIC", nullptr), nullptr);
        }
        if (c.plays && c.kind == 9) {
            // The video plays in a child window over the area.
            HWND shown = FindWindowExA(window_->ViewWindow(), nullptr, "STATIC", nullptr);
            ASSERT_NE(shown, nullptr);
            RECT r;
            GetWindowRect(shown, &r);
            EXPECT_EQ(r.right - r.left, 200);
            EXPECT_EQ(r.bottom - r.top, 100);
            // A video is opened as an AVIVideo device and shown in a STATIC child window that
            // covers the area.
            EXPECT_EQ(g_mci.calls[0].type, "AVIVideo");
        }
        // Stopping closes every device and clears the screen device's list, both after a
        // successful play and after a failure.
        WindowServices().StopInlineMedia(window_->Screen());
        EXPECT_TRUE(g_mci.open.empty());
        EXPECT_EQ(window_->Screen().MediaCount(), 0u);
    }
    SetTimedMessageBox(nullptr);
    DestroyMessageBoxes();
}

TEST_F(InlineMediaTest, TheHiddenNotificationWindowClosesTheDevicesThatEndThere) {
    HWND hidden = CreateMciNotifyWindow();
    ASSERT_TRUE(hidden && IsWindow(hidden));
    char className[16] = "";
    GetClassNameA(hidden, className, sizeof className);
    // The class name is compared without regard to case, because the window is a plain static
    // control.
    EXPECT_EQ(lstrcmpiA(className, "static"), 0);
    // A device of no document ends there, however it ended.
    for (WPARAM code : {MCI_NOTIFY_SUCCESSFUL, MCI_NOTIFY_FAILURE}) {
        g_mci.calls.clear();
        // The hidden window handles the notice itself and returns 0. It closes device 77, which no
        // document owns, whatever the notify code was.
        EXPECT_EQ(SendMessageA(hidden, MM_MCINOTIFY, code, 77), 0);
        ASSERT_FALSE(g_mci.calls.empty());
        EXPECT_EQ(g_mci.calls.back().message, static_cast<UINT>(MCI_CLOSE));
        EXPECT_EQ(g_mci.calls.back().device, 77u);
        // Only a successful end asks which device it was (to wipe a video).
        EXPECT_EQ(g_mci.Count(MCI_SYSINFO), code == MCI_NOTIFY_SUCCESSFUL ? 1 : 0);
    }
    // Destroying the hidden window through the host must really destroy the handle that was
    // created.
    DestroyMciNotifyWindow();
    EXPECT_FALSE(IsWindow(hidden));
}

}  // namespace
