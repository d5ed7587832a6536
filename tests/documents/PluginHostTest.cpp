// The plug-in host under Wine with our sample plug-in library, which writes
// what it is given to a log: libraries loaded by either pair of entry names
// and freed when their entry points fail, unloaded only after their idle
// time (the program's clock set by the test), and pages from a local nginx
// whose EMBED starts the plug-in in a window of its own and streams it the
// served bytes, paced by what the plug-in is ready to take; a type that the
// viewer table gives a plug-in opens whole in it.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/CoarseClock.h"
#include "core/MessageHandler.h"
#include "documents/Document.h"
#include "documents/DocumentList.h"
#include "documents/DocumentWindows.h"
#include "documents/HtmlDocument.h"
#include "documents/HtmlPageDocument.h"
#include "documents/PluginHost.h"
#include "layout/LayoutElement.h"
#include "layout/ScreenDevice.h"
#include "net/UrlRecord.h"
#include "tests/documents/PageTestFixture.h"
#include "tests/support/LocalServer.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WindowTools.h"

namespace {

using namespace std::chrono_literals;
using testing_support::PumpUntil;

constexpr char kSampleType[] = "application/x-zintu-sample";

std::string ProgramFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string p(path);
    return p.substr(0, p.rfind('\\') + 1);
}

// The libraries sit in the build tree: the sample in plugins\, its variants
// in plugin-variants\.
std::string Library(const char* folder, const char* name) {
    return ProgramFolder() + "..\\..\\" + folder + "\\" + name + ".dll";
}
std::string Sample() { return Library("plugins", "npzsample"); }

std::string NginxWww() {
    const char* dir = std::getenv("ZINTU_NGINX_DIR");
    return dir ? std::string("Z:") + dir + "\\www" : std::string();
}

std::string At(const char* path) {
    return "http://127.0.0.1:" + std::to_string(testing_support::ServerPortFromEnv("NGINX")) + path;
}

// What the sample plug-in checks its bytes with (FNV-1a).
uint32_t Checksum(const std::string& bytes) {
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
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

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

// A document window of the test: a visible view with its handler, device
// and history.
class TestWindow : public HistoryOwner {
public:
    TestWindow() {
        window_ = CreateWindowExA(0, "ZintuPluginTestView", "plug-ins", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20,
                                  400, 300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        RECT client;
        GetClientRect(window_, &client);
        handler_ = std::make_unique<MessageHandler>(window_);
        device_ = std::make_unique<ScreenDevice>(window_, false);
        list_ = std::make_unique<DocumentList>(this, client.right, client.bottom);
    }
    ~TestWindow() override {
        list_.reset();
        if (UrlRegistry* urls = UrlRegistry::Instance()) urls->ForgetWindow(handler_.get());
        SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
        device_.reset();
        DestroyWindow(window_);
    }
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (self && message >= 0x8000 && message < 0xC000) {
            self->handler_->Dispatch(message, static_cast<uint32_t>(wp), static_cast<uint32_t>(lp));
            return 0;
        }
        if (self && message == WM_PAINT) {
            PAINTSTRUCT ps;
            BeginPaint(window, &ps);
            if (Document* d = self->list_ ? self->list_->GetCurrentDocument() : nullptr) d->Paint(ps.rcPaint);
            EndPaint(window, &ps);
            return 0;
        }
        return DefWindowProcA(window, message, wp, lp);
    }
    MessageHandler* Handler() override { return handler_.get(); }
    PaintDevice* Device() override { return device_.get(); }
    HWND ViewWindow() override { return window_; }
    DocumentList& List() { return *list_; }
    HtmlPageDocument* Page() {
        Document* d = list_->GetCurrentDocument();
        return d && d->GetKind() == kDocHtml ? static_cast<HtmlDocument*>(d)->Page() : nullptr;
    }

private:
    HWND window_;
    std::unique_ptr<MessageHandler> handler_;
    std::unique_ptr<ScreenDevice> device_;
    std::unique_ptr<DocumentList> list_;
};

// The viewer table of the test: the sample type goes to the sample plug-in.
bool SampleLookup(const char* type, const char* name, PluginChoice& out) {
    const std::string t = type ? type : "";
    const std::string n = name ? name : "";
    if (t != kSampleType && (n.size() < 4 || n.compare(n.size() - 4, 4, ".zsm") != 0)) return false;
    out.library = Sample();
    out.mimeType = kSampleType;
    return true;
}

class PluginHostTest : public testing_support::PageTestFixture {
protected:
    static void SetUpTestSuite() {
        WNDCLASSA wc = {};
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = TestWindow::Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "ZintuPluginTestView";
        RegisterClassA(&wc);
        RegisterPluginWindowClass(GetModuleHandleA(nullptr));
    }
    void SetUp() override {
        SetUpPages("pluginhost-");
        log_ = (root_ / "plugin.log").string();
        SetEnvironmentVariableA("ZINTU_SAMPLE_PLUGIN_LOG", log_.c_str());
        CreatePluginHost();
        SetPluginLookup(SampleLookup);
        www_ = NginxWww();
        CreateDirectoryA(www_.c_str(), nullptr);
    }
    void TearDown() override {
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
        SCOPED_TRACE(c.library);
        DeleteFileA(log_.c_str());
        PluginFunctions* functions = g_pluginLibraries->Acquire(c.library);
        EXPECT_EQ(functions != nullptr, c.loads);
        EXPECT_EQ(GetModuleHandleA(c.module) != nullptr, c.loads);
        std::vector<std::string> log = Log();
        EXPECT_TRUE(Has(log, "entry points"));
        // The browser's table: its size and version 11.
        const std::string init = "init size=" + std::to_string(sizeof(BrowserFunctions)) + " version=11";
        EXPECT_EQ(Has(log, init), c.loads) << "a library whose entry points fail is never initialised";
        if (!c.loads) {
            EXPECT_EQ(g_pluginLibraries->Find(c.library), nullptr);
            continue;
        }
        EXPECT_EQ(functions->size, sizeof(PluginFunctions));
        g_pluginLibraries->Release(c.library);
    }
    g_pluginLibraries->Clear();
    EXPECT_EQ(Starting(Log(), "shutdown").size(), 2u) << "the alternative shutdown name is called too";
    EXPECT_EQ(GetModuleHandleA("npzaltnames.dll"), nullptr);
}

TEST_F(PluginHostTest, ALibraryStaysLoadedUntilSixHundredSecondsAfterItsLastInstanceGoes) {
    SetCoarseClock(1000000);
    const uint16_t first = g_pluginManager->NewInstance(Sample(), kSampleType, kPluginEmbedded, 0, nullptr, nullptr);
    const uint16_t second = g_pluginManager->NewInstance(Sample(), kSampleType, kPluginEmbedded, 0, nullptr, nullptr);
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    EXPECT_EQ(g_pluginLibraries->Count(), 1) << "two instances share the module";
    EXPECT_EQ(g_pluginLibraries->Find(Sample())->uses, 2);
    (void)g_pluginManager->DestroyInstance(first);
    SetCoarseClock(1000100);
    (void)g_pluginManager->DestroyInstance(second);
    SetCoarseClock(1000100 + 600);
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
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7919) >> 3);
    Serve("data.zsm", data);
    Serve("embed.html",
          "<HTML><BODY style=\"margin:0\">Before<BR>"
          "<EMBED SRC=\"data.zsm\" TYPE=\"application/x-zintu-sample\" WIDTH=120 HEIGHT=80 "
          "answer=42 color=FF0000></BODY></HTML>");
    ASSERT_NE(Show(At("/embed.html")), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !Starting(Log(), "end ").empty(); }, 10s));
    std::vector<std::string> log = Log();
    EXPECT_TRUE(Has(log, "new application/x-zintu-sample mode=1 argc=6"));
    EXPECT_TRUE(Has(log, "param answer=42"));
    // Every attribute, as the page wrote it.
    EXPECT_TRUE(Has(log, "param SRC=data.zsm"));
    EXPECT_TRUE(Has(log, "param TYPE=application/x-zintu-sample"));
    const std::vector<std::string> writes = Starting(log, "write ");
    const std::vector<std::string> expected = {"write 0 65535", "write 65535 65535", "write 131070 65535",
                                               "write 196605 3395"};
    EXPECT_EQ(writes, expected);
    char end[96];
    std::snprintf(end, sizeof end, "end reason=0 bytes=200000 checksum=%08lx end=200000",
                  static_cast<unsigned long>(Checksum(data)));
    EXPECT_TRUE(Has(log, end)) << log.back();

    // The box holds the plug-in's window, of the EMBED's size, shown, and
    // the plug-in paints in it.
    EmbedBox* box = FirstEmbed();
    ASSERT_NE(box, nullptr);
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
    ScreenToClient(window_->ViewWindow(), &at);
    EXPECT_EQ(at.x, box->AbsoluteX());
    EXPECT_EQ(at.y, box->AbsoluteY());
    EXPECT_TRUE(Has(log, "window " + std::to_string(at.x) + "," + std::to_string(at.y) + " 120x80"));
    UpdateWindow(window_->ViewWindow());
    UpdateWindow(plugin);
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(PumpUntil([&] {
        pixels = testing_support::CaptureClientArea(window_->ViewWindow(), width, height);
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
    for (const std::string& line : ready) ticks.push_back(std::atol(line.substr(line.find(" at ") + 4).c_str()));
    const long expected[] = {500, 1000, 1500};
    for (int k = 0; k < 3; ++k) {
        const long gap = ticks[k + 1] - ticks[k];
        EXPECT_GE(gap, expected[k] - 20) << "retry " << k + 1;
        EXPECT_LE(gap, expected[k] + 400) << "retry " << k + 1;
    }
    EXPECT_TRUE(Starting(Log(), "write ").empty()) << "no data goes to a plug-in that takes none";
}

TEST_F(PluginHostTest, ATypeTheViewerTableGivesAPluginOpensWholeInIt) {
    const std::string data(5000, 'z');
    Serve("whole.zsm", data);
    window_ = std::make_unique<TestWindow>();
    UrlHandle url = urls_->FindWithFragment(At("/whole.zsm").c_str());
    (void)url->StartLoad(window_->Handler(), UrlHandle(), false, false);
    ASSERT_TRUE(PumpUntil([&] { return url->GetLoadStatus(true) == kLoadLoaded; }, 10s));
    const int code = window_->List().CreateDocument(url, 0, true);
    EXPECT_NE(code, kHistoryCannotShow);
    Document* d = window_->List().GetCurrentDocument();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetKind(), kDocPlugin);
    ASSERT_TRUE(PumpUntil([&] { return !Starting(Log(), "end ").empty(); }, 5s));
    std::vector<std::string> log = Log();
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
    EXPECT_EQ(r.right, client.right) << "the plug-in covers the whole document";
    EXPECT_EQ(r.bottom, client.bottom);
}

}  // namespace
