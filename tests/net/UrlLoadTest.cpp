// Loads of URL records end to end: nginx and a scripted server on 127.0.0.1,
// real files for file: URLs, a window whose message handler records every
// notice in order, and a recording page content in place of the parser.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <psapi.h>
#include <string>
#include <vector>

#include "core/InternalMessages.h"
#include "core/Preferences.h"
#include "net/InternalPages.h"
#include "net/LocalFileReader.h"
#include "net/SniffContent.h"
#include "net/UploadSource.h"
#include "net/UrlErrors.h"
#include "net/UrlPageContent.h"
#include "net/UrlRecord.h"
#include "net/UrlRegistry.h"
#include "net/UrlSettings.h"
#include "tests/net/NetFixture.h"
#include "tests/net/UrlLoadFixture.h"
#include "tests/support/LocalServer.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WindowTools.h"

using namespace net_test;
using namespace url_load_test;
using testing_support::ScriptedServer;
using testing_support::ScriptStep;

namespace {

namespace fs = std::filesystem;

TEST_F(UrlLoadTest, NormalLoadSendsTheNoticesInOrder) {
    UrlHandle h = Load(At("/small.html"));
    uint32_t id = h->GetId();
    std::vector<uint32_t> expected = {kMsgSecurityNotice, kMsgLoadNotice,    kMsgLoadNotice, kMsgContentKnown,
                                      kMsgMoreData,       kMsgProgressKnown, kMsgMoreData,   kMsgLoadStatus,
                                      kMsgLoadNotice,     kMsgLoadNotice};
    // Security level, connecting, request sent, content begins, data (more
    // to show, progress), the end (more to show, status, content ready, loaded).
    EXPECT_EQ(recorder_->Sequence(id), expected);
    const Notice* known = recorder_->Find(kMsgContentKnown, id);
    ASSERT_NE(known, nullptr);
    EXPECT_EQ(known->p2, 1u);  // first time seen
    const Notice* status = recorder_->Find(kMsgLoadStatus, id);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->p2, static_cast<uint32_t>(kLoadLoaded) << 8);
    // The last two are content ready (3) and loaded (4).
    std::vector<uint32_t> codes;
    for (const Notice& n : recorder_->log) {
        if (n.message == kMsgLoadNotice && n.p2 == id) codes.push_back(n.p1);
    }
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes[codes.size() - 2], kNoticeContentReady);
    EXPECT_EQ(codes.back(), kNoticeLoaded);
    EXPECT_EQ(h->GetLoadStatusHere(), kLoadLoaded);
    EXPECT_EQ(h->GetContentKind(), kKindHtml);
    ASSERT_NE(Content(h), nullptr);
    EXPECT_EQ(Content(h)->fed, ReadAll(WwwFile("small.html")));
    EXPECT_EQ(Content(h)->finals, 1);
    EXPECT_TRUE(h->Targets().IsEmpty());
}

TEST_F(UrlLoadTest, SmallPagesStayInMemoryLargerOnesGoToACacheFile) {
    UrlHandle small = Load(At("/page32000.html"));
    EXPECT_EQ(small->GetLoadStatusHere(), kLoadLoaded);
    EXPECT_EQ(small->GetStorage(), kStoredInMemory);
    EXPECT_EQ(small->GetLoadedBytes(), 32000);
    EXPECT_EQ(small->GetFileName(), nullptr);
    EXPECT_EQ(std::string(small->Buffer(), 32000), ReadAll(WwwFile("page32000.html")));

    UrlHandle large = Load(At("/page40000.html"));
    EXPECT_EQ(large->GetLoadStatusHere(), kLoadLoaded);
    EXPECT_EQ(large->GetStorage(), kStoredInFile);
    ASSERT_NE(large->GetFileName(), nullptr);
    EXPECT_TRUE(UrlRegistry::IsCacheFileName(large->GetFileName()));
    EXPECT_EQ(ReadAll(large->GetLocalFilePath()), ReadAll(WwwFile("page40000.html")));
    EXPECT_EQ(Content(large)->fed, ReadAll(WwwFile("page40000.html")));
}

TEST_F(UrlLoadTest, DataThatCannotBeStoredFailsTheLoad) {
    // The cache folder is gone: a page too large for memory cannot be kept,
    // and must not end as loaded with its bytes dropped.
    fs::remove_all(root_ / "cache");
    UrlHandle h = Load(At("/page40000.html"));
    const Notice* error = recorder_->Find(kMsgLoadError, h->GetId());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->p1, static_cast<uint32_t>(kErrCannotWriteCache));
    EXPECT_EQ(h->GetLoadStatusHere(), kLoadFailed);
    EXPECT_EQ(recorder_->Find(kMsgLoadNotice, h->GetId()) == nullptr ||
                  recorder_->Find(kMsgLoadNotice, h->GetId())->p1 != kNoticeLoaded,
              true);
    // A small page still loads into memory.
    UrlHandle small = Load(At("/page32000.html"));
    EXPECT_EQ(small->GetLoadStatusHere(), kLoadLoaded);
}

// The server closes before the length it announced: the load fails with
// the remote close and no cache file is left claiming to be the document.
// The whole reply, in pieces, is of course loaded.
TEST_F(UrlLoadTest, AReplyCutShortIsNotLoaded) {
    const std::string body(60000, 'x');
    struct Case {
        size_t sent;
        bool loaded;
    };
    for (Case c : {Case{30000, false}, Case{60000, true}}) {
        SCOPED_TRACE(c.sent);
        ScriptedServer server({{ScriptStep::Expect, "\r\n\r\n"},
                               {ScriptStep::Send, "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n"
                                                  "Content-Length: 60000\r\n\r\n" +
                                                      body.substr(0, c.sent / 2)},
                               {ScriptStep::Pause, "", 50},
                               {ScriptStep::Send, body.substr(c.sent / 2, c.sent - c.sent / 2)},
                               {ScriptStep::Close}});
        UrlHandle h = Load("http://127.0.0.1:" + std::to_string(server.Port()) + "/data.bin");
        if (c.loaded) {
            EXPECT_EQ(h->GetLoadStatusHere(), kLoadLoaded);
            EXPECT_EQ(ReadAll(h->GetLocalFilePath()), body);
            continue;
        }
        EXPECT_EQ(h->GetLoadStatusHere(), kLoadFailed);
        const Notice* error = recorder_->Find(kMsgLoadError, h->GetId());
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->p1, static_cast<uint32_t>(kErrClosedByRemote));
        EXPECT_EQ(h->GetFileName(), nullptr);
        EXPECT_TRUE(fs::is_empty(root_ / "cache")) << "no cut-short file is kept";
    }
}

// Reply headers longer than one read arrive in full although the socket
// holds nothing more and the server keeps the connection open a while: the
// reader hears of the bytes the connection already holds.
TEST_F(UrlLoadTest, HeldBytesAreReadWithoutWaitingForTheServer) {
    std::string headers = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n";
    for (int i = 0; headers.size() < 20000; ++i) headers += "X-Filler-" + std::to_string(i) + ": " + std::string(80, 'f') + "\r\n";
    ScriptedServer server({{ScriptStep::Expect, "\r\n\r\n"},
                           {ScriptStep::Send, headers + "\r\n<p>held</p>"},
                           {ScriptStep::Pause, "", 5000},
                           {ScriptStep::Close}});
    UrlHandle h = Find("http://127.0.0.1:" + std::to_string(server.Port()) + "/long-headers.html");
    ASSERT_EQ(h->StartLoad(view_.get(), UrlHandle(), false, false), 0);
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(testing_support::PumpUntil([&] { return recorder_->Find(kMsgContentKnown, h->GetId()) != nullptr; },
                                           std::chrono::seconds(10)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << "waited for the close";
    ASSERT_TRUE(WaitFor(h));
    ASSERT_NE(Content(h), nullptr);
    EXPECT_EQ(Content(h)->fed, "<p>held</p>");
}

TEST_F(UrlLoadTest, GeneratedContent) {
    // A generated page (a listing, an internal page) larger than the block
    // moves to a cache file and keeps appending there.
    UrlHandle h = urls_->NewInternalUrl();
    h->Targets().Add(view_.get(), MessageTargetList::kNewEntry);
    h->SetContentKind(kKindHtml);
    std::string page;
    for (int i = 0; i < 1500; ++i) page += "<p>generated line " + std::to_string(i) + "</p>\n";
    ASSERT_GT(page.size(), 32767u);
    for (size_t at = 0; at < page.size(); at += 1000) {
        ASSERT_TRUE(
            h->AppendData(page.data() + at, static_cast<int32_t>(std::min<size_t>(1000, page.size() - at))));
    }
    EXPECT_EQ(h->GetStorage(), kStoredInFile);
    h->FlushData(true);
    ASSERT_TRUE(WaitFor(h));
    EXPECT_EQ(h->GetLoadStatusHere(), kLoadLoaded);
    EXPECT_EQ(ReadAll(h->GetLocalFilePath()), page);
    EXPECT_EQ(Content(h)->fed, page);

    // With the cache folder gone the bytes cannot be kept: the load fails
    // instead of ending as loaded without them.
    fs::remove_all(root_ / "cache");
    UrlHandle lost = urls_->NewInternalUrl();
    lost->Targets().Add(view_.get(), MessageTargetList::kNewEntry);
    lost->SetContentKind(kKindHtml);
    bool stored = true;
    for (size_t at = 0; at < page.size() && stored; at += 1000) {
        stored = lost->AppendData(page.data() + at,
                                  static_cast<int32_t>(std::min<size_t>(1000, page.size() - at)));
    }
    EXPECT_FALSE(stored);
    ASSERT_TRUE(WaitFor(lost));
    const Notice* error = recorder_->Find(kMsgLoadError, lost->GetId());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->p1, static_cast<uint32_t>(kErrCannotWriteCache));
    EXPECT_EQ(lost->GetLoadStatusHere(), kLoadFailed);
}

TEST_F(UrlLoadTest, StatusTable) {
    struct Case {
        const char* path;
        int strategy;
        uint32_t error;
        int status;
        bool announced;  // 0x8023 went out before the failure
    };
    const Case cases[] = {
        {"/nocontent", 2, kErrAcceptedNoContent, kLoadFailed, false},  // at header time
        {"/missing.html", 1, kErrNotFound, kLoadFailed, false},        // at header time
        {"/missing.html", 2, kErrNotFound, kLoadFailed, false},        // nginx's stock page
        {"/empty.html", 2, kErrNoContent, kLoadFailed, true},          // a 200 with nothing in it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " strategy " + std::to_string(c.strategy));
        GetUrlSettings().httpErrorStrategy = c.strategy;
        recorder_->log.clear();
        UrlHandle h = Load(At(c.path));
        const Notice* error = recorder_->Find(kMsgLoadError, h->GetId());
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->p1, c.error);
        EXPECT_EQ(h->GetLoadStatusHere(), c.status);
        EXPECT_EQ(recorder_->Find(kMsgContentKnown, h->GetId()) != nullptr, c.announced);
        EXPECT_TRUE(h->Targets().IsEmpty());
    }
    // Strategy 0 shows the server's page like any other.
    GetUrlSettings().httpErrorStrategy = 0;
    recorder_->log.clear();
    UrlHandle shown = Find(At("/missing.html"));
    shown->SetForceReload(true);
    ASSERT_EQ(shown->StartLoad(view_.get(), UrlHandle(), false, false), 0);
    ASSERT_TRUE(WaitFor(shown));
    EXPECT_EQ(recorder_->Find(kMsgLoadError, shown->GetId()), nullptr);
    EXPECT_EQ(shown->GetLoadStatusHere(), kLoadLoaded);
}

TEST_F(UrlLoadTest, RedirectThenTheTargetLoads) {
    UrlHandle h = Find(At("/redirect"));
    ASSERT_EQ(h->StartLoad(view_.get(), UrlHandle(), false, false), 0);
    UrlHandle target = Find(At("/target.html"));
    ASSERT_TRUE(WaitFor(target));
    const Notice* redirected = recorder_->Find(kMsgRedirected, h->GetId());
    ASSERT_NE(redirected, nullptr);
    EXPECT_EQ(redirected->p2, target->GetId());
    EXPECT_EQ(target->GetLoadStatusHere(), kLoadLoaded);
    EXPECT_EQ(Content(target)->fed, ReadAll(WwwFile("target.html")));
    // The redirecting record now answers for its target.
    EXPECT_EQ(h->ChainEnd(), target.Record());
    EXPECT_EQ(h->GetContentKind(), kKindHtml);
    EXPECT_EQ(recorder_->Find(kMsgContentKnown, h->GetId()), nullptr);
}

// Someone asks for the chain's status between the 302's headers and its
// end (a frame waiting for its URL, the page properties): the load still
// follows the Location it received.
TEST_F(UrlLoadTest, AskingTheChainDuringARedirectKeepsTheRedirect) {
    ScriptedServer server({{ScriptStep::Expect, "\r\n\r\n"},
                           {ScriptStep::Send, "HTTP/1.0 302 Found\r\nLocation: " + At("/target.html") +
                                                  "\r\nContent-Type: text/html\r\n\r\n<p>moved"},
                           {ScriptStep::Pause, "", 700},
                           {ScriptStep::Close}});
    UrlHandle h = Find("http://127.0.0.1:" + std::to_string(server.Port()) + "/moved");
    ASSERT_EQ(h->StartLoad(view_.get(), UrlHandle(), false, false), 0);
    ASSERT_TRUE(
        testing_support::PumpUntil([&] { return h->GetHttpStatus() == 302; }, std::chrono::seconds(10)));
    EXPECT_EQ(h->GetLoadStatus(true), kLoadLoading) << "the chain ends here while the reply arrives";
    UrlHandle target = Find(At("/target.html"));
    ASSERT_TRUE(testing_support::PumpUntil(
        [&] {
            (void)h->GetLoadStatus(true);
            return target->GetLoadStatusHere() == kLoadLoaded || h->GetLoadStatusHere() != kLoadLoading;
        },
        std::chrono::seconds(10)));
    ASSERT_TRUE(WaitFor(target));
    const Notice* redirected = recorder_->Find(kMsgRedirected, h->GetId());
    ASSERT_NE(redirected, nullptr) << "the redirect was lost";
    EXPECT_EQ(redirected->p2, target->GetId());
    EXPECT_EQ(Content(target)->fed, ReadAll(WwwFile("target.html")));
    EXPECT_EQ(h->ChainEnd(), target.Record());
    EXPECT_EQ(h->GetLoadStatus(true), kLoadLoaded);
}

TEST_F(UrlLoadTest, RedirectLoopEndsWithAnError) {
    UrlHandle a = Find(At("/loop-a"));
    UrlHandle b = Find(At("/loop-b"));
    ASSERT_EQ(a->StartLoad(view_.get(), UrlHandle(), false, false), 0);
    ASSERT_TRUE(testing_support::PumpUntil(
        [&] {
            for (const Notice& n : recorder_->log) {
                if (n.message == kMsgLoadError) return true;
            }
            return false;
        },
        std::chrono::seconds(15)));
    int redirects = 0;
    uint32_t error = 0;
    for (const Notice& n : recorder_->log) {
        if (n.message == kMsgRedirected) ++redirects;
        if (n.message == kMsgLoadError) error = n.p1;
    }
    EXPECT_EQ(error, static_cast<uint32_t>(kErrTooManyRedirects));
    EXPECT_EQ(redirects, kMaxRedirects);
    // Nothing keeps loading afterwards.
    testing_support::PumpFor(std::chrono::milliseconds(300));
    EXPECT_NE(a->GetLoadStatusHere(), kLoadLoading);
    EXPECT_NE(b->GetLoadStatusHere(), kLoadLoading);
    // The chain getters still end.
    (void)a->GetContentKind();
}

TEST_F(UrlLoadTest, NotModifiedKeepsTheCopy) {
    UrlHandle h = Load(At("/page40000.html"));
    ASSERT_EQ(h->GetLoadStatusHere(), kLoadLoaded);
    std::string file = h->GetLocalFilePath();
    ExpectNotModified(h);
    EXPECT_EQ(h->GetLoadStatusHere(), kLoadLoaded);
    EXPECT_EQ(h->GetLocalFilePath(), file);
    EXPECT_EQ(ReadAll(file), ReadAll(WwwFile("page40000.html")));
}

TEST_F(UrlLoadTest, CredentialsAfterAChallenge) {
    ScriptedServer server({{ScriptStep::Expect, "\r\n\r\n"},
                           {ScriptStep::Send,
                            "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"zone\"\r\n"
                            "Content-type: text/html\r\n\r\n<title>401</title>"},
                           {ScriptStep::Close}});
    std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/private.html";
    UrlHandle h = Load(url);
    const Notice* ask = recorder_->Find(kMsgAuthNeeded, h->GetId());
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->p1, 0u);
    EXPECT_EQ(h->GetBasicRealm(), "zone");
    recorder_->log.clear();
    ASSERT_TRUE(h->RetryWithCredentials("user", "pw"));
    ASSERT_TRUE(testing_support::PumpUntil(
        [&] { return server.Connections() >= 2 && recorder_->Ended(h->GetId()); }, std::chrono::seconds(10)));
    std::string received = server.Received();
    size_t second = received.find("GET /private.html", 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(received.find("Authorization: Basic dXNlcjpwdw==\r\n", second), std::string::npos);
    EXPECT_EQ(received.substr(0, second).find("Authorization:"), std::string::npos);
}

TEST_F(UrlLoadTest, LocalFiles) {
    fs::path page = root_ / "page one.htm";
    std::ofstream(page, std::ios::binary) << "<p>local</p>";
    std::string url = "file:///" + page.string();
    for (char& c : url) {
        if (c == '\\') c = '/';
    }
    UrlHandle h = Load(url);
    EXPECT_EQ(h->GetLoadStatusHere(), kLoadLoaded);
    ASSERT_NE(Content(h), nullptr);
    EXPECT_EQ(Content(h)->fed, "<p>local</p>");
    EXPECT_TRUE(fs::exists(page));  // the user's file is never ours

    UrlHandle missing = Load("file:///" + (root_ / "missing.htm").string());
    const Notice* error = recorder_->Find(kMsgLoadError, missing->GetId());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->p1, static_cast<uint32_t>(kErrCannotOpenFile));
    EXPECT_EQ(missing->GetLoadStatusHere(), kLoadFailed);
}

// File loads whose open or read fails: while too many files are open the
// open is tried again until one is free; a read that fails ends the load
// with its own error, not as a missing file.
class LocalFileFaults : public UrlLoadTest {
protected:
    void SetUp() override {
        UrlLoadTest::SetUp();
        // The open is tried again through the delayed messages.
        InstallDelayedMessages();
        page_ = root_ / "page.htm";
        std::ofstream(page_, std::ios::binary) << "<p>held back</p>";
        url_ = "file:///" + page_.string();
        for (char& c : url_) {
            if (c == '\\') c = '/';
        }
    }
    void TearDown() override {
        FailNextLocalFileOpens(0);
        UrlLoadTest::TearDown();
    }

    fs::path page_;
    std::string url_;
};

TEST_F(LocalFileFaults, TooManyOpenFilesWaitsForAFreeOne) {
    // The first open and two retries find no free file.
    FailNextLocalFileOpens(3);
    UrlHandle h = Find(url_);
    ASSERT_FALSE(h.IsEmpty());
    const DWORD start = GetTickCount();
    (void)h->StartLoad(view_.get(), UrlHandle(), false, false);
    ASSERT_TRUE(WaitFor(h, 30));
    EXPECT_GE(GetTickCount() - start, 1000u) << "retried after 100 ms, then every 500 ms";
    EXPECT_EQ(recorder_->Find(kMsgLoadError, h->GetId()), nullptr);
    EXPECT_EQ(h->GetLoadStatusHere(), kLoadLoaded);
    ASSERT_NE(Content(h), nullptr);
    EXPECT_EQ(Content(h)->fed, "<p>held back</p>");
}

TEST_F(LocalFileFaults, AReadThatFailsIsReportedAsAReadError) {
    FailNextLocalFileRead();
    UrlHandle h = Find(url_);
    ASSERT_FALSE(h.IsEmpty());
    (void)h->StartLoad(view_.get(), UrlHandle(), false, false);
    ASSERT_TRUE(WaitFor(h, 30));
    const Notice* error = recorder_->Find(kMsgLoadError, h->GetId());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->p1, static_cast<uint32_t>(kErrCannotReadFile));
    EXPECT_EQ(h->GetLoadStatusHere(), kLoadFailed);
    EXPECT_TRUE(fs::exists(page_));
}

TEST(LocalPathOfFileUrl, NamesTheFileOnDisk) {
    const struct {
        const char* url;
        const char* path;
    } cases[] = {
        {"file://localhost/C|/x%20y.htm", "C:\\x y.htm"},
        {"file:///C:/", "C:\\"},
        {"file:C:", "C:\\"},
        {"file:///C:/dir/", "C:\\dir"},
        {"file://./C:/a.txt", "C:\\a.txt"},
        {"file://server/share/a.txt", "\\\\server\\share\\a.txt"},
        {"file:///C:/a%2Fb%2fc", "C:\\a/b/c"},  // an escaped slash stays a slash
    };
    for (const auto& c : cases) EXPECT_EQ(LocalPathOfFileUrl(c.url), c.path) << c.url;
}

TEST_F(UrlLoadTest, OfflineModeFailsNetworkLoadsOnly) {
    GetUrlSettings().offlineMode = true;
    UrlHandle h = Load(At("/small.html"));
    const Notice* error = recorder_->Find(kMsgLoadError, h->GetId());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->p1, static_cast<uint32_t>(kErrOffline));
    EXPECT_EQ(h->GetLoadStatusHere(), kLoadEmpty);
    // Local files do not need the network.
    fs::path page = root_ / "offline.htm";
    std::ofstream(page, std::ios::binary) << "<p>here</p>";
    std::string url = "file:///" + page.string();
    std::replace(url.begin(), url.end(), '\\', '/');
    UrlHandle local = Load(url);
    EXPECT_EQ(local->GetLoadStatusHere(), kLoadLoaded);
    GetUrlSettings().offlineMode = false;
    // No secure layer: https fails at its start instead of going out in the clear.
    UrlHandle secure = Load("https://127.0.0.1:" + std::to_string(Nginx()) + "/small.html");
    EXPECT_EQ(secure->GetLoadStatusHere(), kLoadFailed);
    ASSERT_NE(recorder_->Find(kMsgLoadError, secure->GetId()), nullptr);
    EXPECT_EQ(recorder_->Find(kMsgLoadError, secure->GetId())->p1,
              static_cast<uint32_t>(kErrUrlIllegalAddress));
    UrlHandle unknown = Load("gopher://127.0.0.1/1");
    EXPECT_EQ(unknown->GetLoadStatusHere(), kLoadFailed);
    const Notice* illegal = recorder_->Find(kMsgLoadError, unknown->GetId());
    ASSERT_NE(illegal, nullptr);
    EXPECT_EQ(illegal->p1, static_cast<uint32_t>(kErrUrlIllegalAddress));
}

TEST_F(UrlLoadTest, PageContentIsRebuiltFromTheCacheFile) {
    UrlHandle h = Load(At("/page40000.html"));
    ASSERT_EQ(h->GetStorage(), kStoredInFile);
    h->ReleaseContent();
    recorder_->log.clear();
    ASSERT_NE(h->GetDocumentContent(view_.get()), nullptr);
    EXPECT_EQ(h->GetLoadStatusHere(), kLoadDelivering);
    ASSERT_TRUE(WaitFor(h));
    EXPECT_EQ(h->GetLoadStatusHere(), kLoadLoaded);
    EXPECT_EQ(Content(h)->fed, ReadAll(WwwFile("page40000.html")));
    EXPECT_EQ(Content(h)->finals, 1);
    EXPECT_NE(recorder_->Find(kMsgProgressKnown, h->GetId()), nullptr);
    // Complete content is handed out as it is.
    UrlPageContent* again = h->GetDocumentContent(view_.get());
    EXPECT_EQ(again, h->GetPageContent());
    EXPECT_EQ(h->GetLoadStatusHere(), kLoadLoaded);
}

TEST_F(UrlLoadTest, TheDiskCacheSurvivesARestart) {
    GetUrlSettings().emptyOnExit = false;
    GetUrlSettings().profileDirectory = root_.string();
    std::string url = At("/page40000.html");
    {
        UrlHandle h = Load(url);
        ASSERT_EQ(h->GetLoadStatusHere(), kLoadLoaded);
        h->Touch(UrlClockNow());
    }
    urls_.reset();  // a clean exit
    EXPECT_TRUE(fs::exists(root_ / "vlink.dat"));
    urls_ = std::make_unique<UrlRegistry>(GetUrlSettings());
    UrlHandle h = Find(url);
    EXPECT_EQ(h->GetCacheRelation(), kListCache);
    EXPECT_EQ(h->GetLoadStatus(true), kLoadLoaded);
    EXPECT_TRUE(h->IsVisited(UrlClockNow(), GetUrlSettings().linkExpirySeconds));
    // The page is shown from the kept file, without the network.
    ASSERT_NE(h->GetDocumentContent(view_.get()), nullptr);
    ASSERT_TRUE(WaitFor(h));
    EXPECT_EQ(Content(h)->fed, ReadAll(WwwFile("page40000.html")));
    // Asked again, the server confirms the kept copy with a 304.
    ExpectNotModified(h);
}

TEST_F(UrlLoadTest, CookiesComeBackByPathAndOnlyPersistentOnesSurviveARestart) {
    GetUrlSettings().profileDirectory = root_.string();
    urls_.reset();  // one registry at a time
    urls_ = std::make_unique<UrlRegistry>(GetUrlSettings());
    auto echoed = [this](const char* path) {
        UrlHandle h = Load(At(path));
        return Content(h) ? Content(h)->fed : std::string("(no page)");
    };
    ASSERT_EQ(echoed("/cookie/set"), "set\n");
    // By path; the secure one not over http; Domain=other.test not stored.
    EXPECT_EQ(echoed("/cookie/in/page.html"), "[visit=1; keep=4]\n");
    EXPECT_EQ(echoed("/cookie/out.html"), "[keep=4]\n");
    EXPECT_EQ(urls_->Cookies().BuildCookieHeader("http://other.test/"), nullptr);
    EXPECT_EQ(urls_->Cookies().Count(), 3);

    urls_.reset();  // the program ends
    std::string file = ReadAll(root_ / "cookies.dat");
    ASSERT_GE(file.size(), 2u);
    EXPECT_EQ(file.substr(0, 2), std::string("\x03\xE9", 2));
    urls_ = std::make_unique<UrlRegistry>(GetUrlSettings());
    EXPECT_EQ(echoed("/cookie/in/page.html"), "[keep=4]\n");

    GetNetSettings().enableCookies = false;
    EXPECT_EQ(echoed("/cookie/in/off.html"), "[]\n");
}

TEST_F(UrlLoadTest, AServerSetsCookiesOnlyForDomainsItIsWithin) {
    // A proxy of our own answers for named hosts: every reply sets one
    // cookie for a.test and one for other.test.
    ScriptedServer proxy({{ScriptStep::Expect, "\r\n\r\n"},
                          {ScriptStep::Send,
                           "HTTP/1.0 200 OK\r\nSet-Cookie: far=3; domain=other.test; path=/\r\n"
                           "Set-Cookie: own=5; domain=.a.test; path=/\r\nContent-type: text/html\r\n\r\nok"},
                          {ScriptStep::Close}});
    GetUrlSettings().httpProxy = "127.0.0.1:" + std::to_string(proxy.Port());
    for (const char* url : {"http://a.test/set", "http://www.a.test/x", "http://other.test/y"})
        ASSERT_EQ(Load(url)->GetLoadStatusHere(), kLoadLoaded) << url;
    std::string received = proxy.Received();
    size_t www = received.find("GET http://www.a.test/x ");
    size_t other = received.find("GET http://other.test/y ");
    ASSERT_NE(www, std::string::npos) << received;
    ASSERT_NE(other, std::string::npos) << received;
    EXPECT_EQ(received.substr(0, www).find("Cookie:"), std::string::npos);
    EXPECT_NE(received.substr(www, other - www).find("Cookie: own=5\r\n"), std::string::npos) << received;
    EXPECT_EQ(received.substr(other).find("Cookie:"), std::string::npos) << "a.test set nothing for other.test";
    // other.test's own reply set its cookie; a.test's for other.test stayed out.
    EXPECT_STREQ(urls_->Cookies().BuildCookieHeader("http://other.test/"), "far=3");
    EXPECT_STREQ(urls_->Cookies().BuildCookieHeader("http://a.test/"), "own=5");
}

TEST_F(UrlLoadTest, TypedCredentialsGoFirstToSiblingPaths) {
    UrlHandle a = Load(At("/private/a.html"));
    const Notice* ask = recorder_->Find(kMsgAuthNeeded, a->GetId());
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->p1, 0u);
    recorder_->log.clear();
    ASSERT_TRUE(a->RetryWithCredentials("user", "pw"));
    ASSERT_TRUE(WaitFor(a));
    EXPECT_EQ(a->GetLoadStatusHere(), kLoadLoaded);
    ASSERT_NE(Content(a), nullptr);
    EXPECT_EQ(Content(a)->fed, "<p>a</p>\n");

    // A sibling goes with the credentials at once: no challenge, no asking.
    UrlHandle b = Load(At("/private/b.html"));
    EXPECT_EQ(recorder_->Find(kMsgAuthNeeded, b->GetId()), nullptr);
    EXPECT_EQ(b->GetLoadStatusHere(), kLoadLoaded);
    UrlHandle echo = Load(At("/private/echo"));
    ASSERT_NE(Content(echo), nullptr);
    EXPECT_EQ(Content(echo)->fed, "[Basic dXNlcjpwdw==]\n");

    // Without pre-authentication the first request goes bare; the 401 is
    // then answered from the cache without asking the user.
    GetUrlSettings().allowPreAuthentication = false;
    UrlHandle again = Load(At("/private/b.html?again"));
    EXPECT_EQ(recorder_->Find(kMsgAuthNeeded, again->GetId()), nullptr);
    EXPECT_EQ(again->GetLoadStatusHere(), kLoadLoaded);
}

TEST_F(UrlLoadTest, RefusedStoredCredentialsAskTheUser) {
    UrlHandle a = Load(At("/private/a.html"));
    ASSERT_NE(recorder_->Find(kMsgAuthNeeded, a->GetId()), nullptr);
    recorder_->log.clear();
    ASSERT_TRUE(a->RetryWithCredentials("user", "wrong"));
    ASSERT_TRUE(WaitFor(a));
    const Notice* ask = recorder_->Find(kMsgAuthNeeded, a->GetId());
    ASSERT_NE(ask, nullptr) << "asked again, once";
    recorder_->log.clear();
    UrlHandle b = Load(At("/private/b.html"));
    ask = recorder_->Find(kMsgAuthNeeded, b->GetId());
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->p1, 1u) << "the stored ones were refused";
}

TEST_F(UrlLoadTest, AClosedWindowLeavesTheLoadToTheOthers) {
    UrlHandle h = Find(At("/page40000.html"));
    ASSERT_EQ(h->StartLoad(view_.get(), UrlHandle(), false, false), 0);
    ASSERT_EQ(h->StartLoad(other_.get(), UrlHandle(), false, false), 0);
    urls_->ForgetWindow(view_.get());
    EXPECT_FALSE(h->IsLoadingFor(view_.get()));
    EXPECT_TRUE(h->IsLoadingFor(other_.get()));
    ASSERT_TRUE(testing_support::PumpUntil([&] { return h->GetLoadStatusHere() != kLoadLoading; }));
    EXPECT_EQ(h->GetLoadStatusHere(), kLoadLoaded);
    EXPECT_EQ(ReadAll(h->GetLocalFilePath()), ReadAll(WwwFile("page40000.html")));
    // The last window going away stops a load.
    UrlHandle other = Find(At("/page32000.html"));
    ASSERT_EQ(other->StartLoad(view_.get(), UrlHandle(), false, false), 0);
    urls_->ForgetWindow(view_.get());
    EXPECT_EQ(other->GetLoadStatusHere(), kLoadStopped);
    testing_support::PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(other->GetLoadStatusHere(), kLoadStopped);
}

TEST_F(UrlLoadTest, TheNextWindowWaitsForThePageScriptsOfAClosedOne) {
    SetPageContentFactory([](UrlRecord&) -> std::unique_ptr<UrlPageContent> {
        auto content = std::make_unique<RecordingContent>();
        content->scriptsPending = true;
        return content;
    });
    UrlHandle h = Find(At("/small.html"));
    ASSERT_EQ(h->StartLoad(view_.get(), UrlHandle(), false, false), 0);
    ASSERT_EQ(h->StartLoad(other_.get(), UrlHandle(), false, false), 0);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return recorder_->Find(kMsgScriptsPending, h->GetId()); }));
    const uint32_t id = h->GetId();
    // The record waits through the first window; that one closes while the
    // page's scripts still run, and the record hears from the other that
    // they are done.
    MessageHandler* waiting = view_->IsRegistered(h.Record(), kMsgScriptsPending, id) ? view_.get() : other_.get();
    MessageHandler* staying = waiting == view_.get() ? other_.get() : view_.get();
    ASSERT_TRUE(waiting->IsRegistered(h.Record(), kMsgScriptsPending, id));
    ASSERT_FALSE(staying->IsRegistered(h.Record(), kMsgScriptsPending, id));
    urls_->ForgetWindow(waiting);
    EXPECT_FALSE(waiting->IsRegistered(h.Record(), kMsgScriptsPending, id));
    ASSERT_TRUE(staying->IsRegistered(h.Record(), kMsgScriptsPending, id));
    Content(h)->scriptsPending = false;
    staying->Post(kMsgScriptsPending, id, 0);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return h->GetLoadStatusHere() == kLoadLoaded; }));
    EXPECT_EQ(Content(h)->fed, ReadAll(WwwFile("small.html")));
}

TEST_F(UrlLoadTest, SecondWindowJoinsARunningLoad) {
    UrlHandle h = Find(At("/page40000.html"));
    ASSERT_EQ(h->StartLoad(view_.get(), UrlHandle(), false, false), 0);
    EXPECT_EQ(h->StartLoad(view_.get(), UrlHandle(), false, false), -1);
    EXPECT_EQ(h->StartLoad(other_.get(), UrlHandle(), false, false), 0);
    EXPECT_TRUE(h->IsLoadingFor(other_.get()));
    ASSERT_TRUE(WaitFor(h));
    EXPECT_EQ(h->GetLoadStatusHere(), kLoadLoaded);
    EXPECT_EQ(Content(h)->fed, ReadAll(WwwFile("page40000.html")));
}

TEST_F(UrlLoadTest, TheReplysRefreshReachesTheRecord) {
    testing_support::ScriptedServer server({
        {testing_support::ScriptStep::Expect, "\r\n\r\n"},
        {testing_support::ScriptStep::Send,
         "HTTP/1.0 200 OK\r\nContent-type: text/html\r\nRefresh: 5; url=next.html\r\n\r\n<p>soon"},
        {testing_support::ScriptStep::Close, ""},
    });
    UrlHandle h = Load("http://127.0.0.1:" + std::to_string(server.Port()) + "/refresh.html");
    EXPECT_EQ(h->GetLoadStatusHere(), kLoadLoaded);
    EXPECT_EQ(h->GetRefreshDelay(), 5);
    EXPECT_EQ(h->GetRefreshUrl(), "next.html");
    ASSERT_NE(Content(h), nullptr);
    EXPECT_EQ(Content(h)->fed, "<p>soon");
    EXPECT_EQ(Content(h)->stopReason, 0);
}

// An upload source as a form with a file gives it: its own headers, then
// the bytes, in pieces smaller than the network buffer.
class TestUpload : public UploadSource {
public:
    explicit TestUpload(std::string bytes) : bytes_(std::move(bytes)) {}
    int32_t EncodedLength() override { return static_cast<int32_t>(bytes_.size()); }
    uint16_t ProgressFirst() override { return 1; }
    uint16_t ProgressSecond() override { return static_cast<uint16_t>(at_); }
    void ReadEncoded(char* buffer, int32_t& count, int32_t capacity, bool& done) override {
        count =
            static_cast<int32_t>(std::min<size_t>({bytes_.size() - at_, static_cast<size_t>(capacity), 7}));
        std::memcpy(buffer, bytes_.data() + at_, static_cast<size_t>(count));
        at_ += static_cast<size_t>(count);
        done = at_ == bytes_.size();
    }

private:
    std::string bytes_;
    size_t at_ = 0;
};

TEST_F(UrlLoadTest, PostsABodyOrAnUploadOnceAndKeepsTheReply) {
    const std::string reply = "HTTP/1.0 200 OK\r\nContent-type: text/html\r\n\r\n<p>thanks";
    for (bool upload : {false, true}) {
        SCOPED_TRACE(upload ? "upload source" : "body text");
        const std::string sent = upload ? "Content-type: text/plain\r\n\r\nfile bytes here" : "a=1&b=two";
        testing_support::ScriptedServer server({
            {testing_support::ScriptStep::Expect, sent},
            {testing_support::ScriptStep::Send, reply},
            {testing_support::ScriptStep::Close, ""},
        });
        UrlHandle h = Find("http://127.0.0.1:" + std::to_string(server.Port()) + "/form");
        h->SetHttpMethod(kMethodPost);
        if (upload) {
            h->SetUploadObject(std::make_unique<TestUpload>(sent), true);
        } else {
            h->SetPostData(sent.c_str(), true);
            h->SetPostContentType("application/x-www-form-urlencoded");
        }
        recorder_->log.clear();
        ASSERT_EQ(h->StartLoad(view_.get(), UrlHandle(), false, false), 0);
        ASSERT_TRUE(WaitFor(h));
        EXPECT_EQ(h->GetLoadStatusHere(), kLoadLoaded);
        EXPECT_EQ(h->GetHttpStatus(), 200);
        EXPECT_EQ(Content(h)->fed, "<p>thanks");
        std::string received = server.Received();
        EXPECT_EQ(received.rfind("POST /form HTTP/1.0\r\n", 0), 0u) << received;
        EXPECT_NE(received.find("Content-length: " + std::to_string(sent.size()) + "\r\n"), std::string::npos)
            << received;
        // The body follows the head directly: after the empty line, or for an
        // upload (whose bytes bring their own headers) after the length.
        EXPECT_NE(received.find((upload ? "\r\n" : "\r\n\r\n") + sent), std::string::npos) << received;
        if (upload) {
            EXPECT_NE(recorder_->Find(kMsgUploadNotice, h->GetId()), nullptr);
        } else {
            EXPECT_NE(received.find("Content-type: application/x-www-form-urlencoded\r\n"),
                      std::string::npos);
        }
        // Asked again without a new body: the kept reply stands, nothing is sent.
        recorder_->log.clear();
        ASSERT_EQ(h->StartLoad(view_.get(), UrlHandle(), false, false), 0);
        ASSERT_TRUE(WaitFor(h, 2));
        testing_support::PumpFor(std::chrono::milliseconds(200));
        EXPECT_EQ(server.Connections(), 1);
        EXPECT_EQ(h->GetLoadStatusHere(), kLoadLoaded);
    }
}

// Not a timed test: run with ZINTU_URLLOAD_BENCH=1 and a file at
// /tmp/zintu-urlload-bench/big.bin (tools/bench-urlload.sh does both).
TEST_F(UrlLoadTest, BenchmarkLargeFileIntoTheCache) {
    if (!std::getenv("ZINTU_URLLOAD_BENCH")) GTEST_SKIP() << "benchmark only on request";
    GetUrlSettings().diskCacheSizeKb = 999999;
    if (const char* kb = std::getenv("ZINTU_URLLOAD_BENCH_BUFFER_KB"))
        GetNetSettings().networkBufferSize = std::atoi(kb);
    auto start = std::chrono::steady_clock::now();
    UrlHandle h = Find(At("/bench/big.bin"));
    ASSERT_EQ(h->StartLoad(view_.get(), UrlHandle(), false, false), 0);
    ASSERT_TRUE(WaitFor(h, 600));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    std::printf("BENCH bytes=%ld seconds=%.3f MBps=%.1f peakWorkingSetMB=%.1f peakPrivateMB=%.1f file=%s\n",
                static_cast<long>(h->GetLoadedBytes()), seconds, h->GetLoadedBytes() / seconds / 1e6,
                pmc.PeakWorkingSetSize / 1048576.0, pmc.PeakPagefileUsage / 1048576.0,
                h->GetLocalFilePath().c_str());
    std::fflush(stdout);
    EXPECT_EQ(h->GetLoadStatusHere(), kLoadLoaded);
    // The cache file is the served file, byte for byte.
    std::ifstream served("Z:\\tmp\\zintu-urlload-bench\\big.bin", std::ios::binary);
    std::ifstream cached(h->GetLocalFilePath(), std::ios::binary);
    std::vector<char> a(1 << 20), b(1 << 20);
    bool same = served && cached;
    while (same && served) {
        served.read(a.data(), static_cast<std::streamsize>(a.size()));
        cached.read(b.data(), static_cast<std::streamsize>(b.size()));
        same = served.gcount() == cached.gcount() &&
               std::equal(a.begin(), a.begin() + served.gcount(), b.begin());
    }
    EXPECT_TRUE(same && cached.peek() == EOF);
    std::printf("BENCH cache file identical: %s\n", same ? "yes" : "no");
}

}  // namespace

TEST_F(UrlLoadTest, CompressedRepliesAreExpandedIntoTheCacheFile) {
    for (const char* name : {"short.b9.Z", "sample.b10.Z", "sample.b11.Z", "sample.b12.Z", "sample.b13.Z",
                             "sample.b14.Z", "sample.b15.Z", "sample.b16.Z"}) {
        SCOPED_TRACE(name);
        fs::path dir = fs::path(testing_support::SourcePath("tests/net/data/compress"));
        std::string plain = ReadAll(dir / (name[1] == 'h' ? "short.bin" : "sample.bin"));
        UrlHandle h = Load(At((std::string("/compress/") + name).c_str()));
        EXPECT_EQ(h->GetLoadStatusHere(), kLoadLoaded);
        EXPECT_EQ(h->GetEncoding(), 0);
        EXPECT_EQ(h->GetLoadedBytes(), static_cast<int32_t>(plain.size()));
        EXPECT_TRUE(ReadAll(h->GetLocalFilePath()) == plain);
        // The page saw the expanded bytes only, once.
        ASSERT_NE(Content(h), nullptr);
        EXPECT_TRUE(Content(h)->fed == plain) << Content(h)->fed.size() << " bytes fed";
        EXPECT_EQ(Content(h)->finals, 1);
        // Only the expanded file is left in the cache folder.
        int files = 0;
        for (const auto& e : fs::directory_iterator(root_ / "cache")) files += e.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 1);
        fs::remove(h->GetLocalFilePath());
    }
}

TEST_F(UrlLoadTest, ADamagedCompressedReplyFailsAndShowsNothing) {
    UrlHandle h = Load(At("/compress/bad-width.Z"));
    const Notice* error = recorder_->Find(kMsgLoadError, h->GetId());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->p1, static_cast<uint32_t>(kErrCannotExpand));
    EXPECT_EQ(h->GetLoadStatusHere(), kLoadFailed);
    EXPECT_TRUE(Content(h) == nullptr || Content(h)->fed.empty());
}

// A window's view of a multipart load: the record's part messages (heard
// after the record, which registered later) with the part's bytes at its
// end, and the replace notices.
class PartWatcher : public MessageCallback {
public:
    PartWatcher(MessageHandler& handler, UrlHandle record) : handler_(handler), record_(record) {
        for (uint32_t m : {kMsgPartBegins, kMsgPartEnds, kMsgPartReplaces}) (void)handler_.Register(this, m, 0);
    }
    ~PartWatcher() override { handler_.UnregisterAll(this); }
    void OnMessage(uint32_t message, uint32_t p1, uint32_t p2) override {
        log.push_back(message);
        if (message == kMsgPartEnds) {
            std::string path = record_->GetLocalFilePath();
            parts.push_back(path.empty() ? std::string() : ReadAll(path));
            kinds.push_back(record_->GetContentKind());
        }
    }
    std::vector<uint32_t> log;
    std::vector<std::string> parts;
    std::vector<int> kinds;

private:
    MessageHandler& handler_;
    UrlHandle record_;
};

TEST_F(UrlLoadTest, ServerPushReplacesTheImagePartByPart) {
    fs::path dir = fs::path(testing_support::SourcePath("tests/net/data/multipart"));
    std::vector<std::string> jpegs = {ReadAll(dir / "push1.jpg"), ReadAll(dir / "push2.jpg"),
                                      ReadAll(dir / "push3.jpg")};
    std::vector<ScriptStep> script = {
        {ScriptStep::Expect, "\r\n\r\n"},
        {ScriptStep::Send, "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=\"frame\"\r\n\r\n"}};
    for (const std::string& jpeg : jpegs) {
        script.push_back({ScriptStep::Send, "--frame\r\nContent-Type: image/jpeg\r\n\r\n" + jpeg + "\r\n"});
        script.push_back({ScriptStep::Pause, "", 100});
    }
    script.push_back({ScriptStep::Send, "--frame--\r\n"});
    script.push_back({ScriptStep::Close});
    ScriptedServer server(script);
    UrlHandle h = Find("http://127.0.0.1:" + std::to_string(server.Port()) + "/push");
    PartWatcher watcher(*view_, h);
    ASSERT_EQ(h->StartLoad(view_.get(), UrlHandle(), true, false), 0);
    // An inline load ends with its status.
    ASSERT_TRUE(testing_support::PumpUntil([&] { return h->GetLoadStatusHere() != kLoadLoading; },
                                           std::chrono::seconds(10)));
    std::vector<uint32_t> expected = {kMsgPartBegins, kMsgPartEnds, kMsgPartBegins, kMsgPartReplaces,
                                      kMsgPartEnds,   kMsgPartBegins, kMsgPartReplaces, kMsgPartEnds};
    EXPECT_EQ(watcher.log, expected);
    ASSERT_EQ(watcher.parts.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(watcher.parts[i] == jpegs[i]) << "part " << i + 1 << ": " << watcher.parts[i].size() << " bytes";
        EXPECT_EQ(watcher.kinds[i], kKindJpeg);
    }
    EXPECT_EQ(h->GetLoadStatusHere(), kLoadLoaded);
    EXPECT_EQ(recorder_->Find(kMsgLoadError, h->GetId()), nullptr);
}

// A server that closes at an awkward moment for the reader: right after the
// headers, with the client's read-ahead just full or holding bytes, after
// the client went idle, or while the client was busy elsewhere. Every such
// load ends, with every byte in the cache file.
TEST_F(UrlLoadTest, AServerThatClosesAlwaysEndsTheLoad) {
    constexpr size_t kReadAhead = 256 * 1024;
    struct Case {
        const char* what;
        size_t body;
        bool length;   // a Content-Length header
        int pauseMs;   // the server waits this long before it closes
        int stallMs;   // the client handles no message this long after the request
        int bufferKb;  // the network buffer (0: the default)
    } cases[] = {
        {"no body, closed after the headers", 0, false, 0, 0, 0},
        {"a body of the read-ahead's size", kReadAhead, true, 0, 0, 0},
        {"one byte more than the read-ahead", kReadAhead + 1, true, 0, 0, 0},
        {"a large body closed at once", 3 << 20, true, 0, 0, 0},
        {"a large body without a length", 3 << 20, false, 0, 0, 0},
        {"closed once the client went idle", 300000, true, 400, 0, 0},
        {"closed while the client was busy", 3 << 20, true, 0, 600, 0},
        {"busy, small buffers", 1 << 20, true, 0, 600, 1},
        {"small buffers, closed at once", 3 << 20, true, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string body(c.body, '\0');
        for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
        std::string head = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n";
        if (c.length) head += "Content-Length: " + std::to_string(c.body) + "\r\n";
        std::vector<ScriptStep> script = {{ScriptStep::Expect, "\r\n\r\n"},
                                          {ScriptStep::Send, head + "\r\n" + body}};
        if (c.pauseMs) script.push_back({ScriptStep::Pause, "", c.pauseMs});
        script.push_back({ScriptStep::Close});
        ScriptedServer server(script);
        GetNetSettings() = NetSettings();
        if (c.bufferKb) GetNetSettings().networkBufferSize = c.bufferKb;
        UrlHandle h = Find("http://127.0.0.1:" + std::to_string(server.Port()) + "/awkward/" +
                           std::to_string(&c - cases));
        ASSERT_EQ(h->StartLoad(view_.get(), UrlHandle(), false, false), 0);
        if (c.stallMs) {
            // Once the request is out, the server sends and closes while
            // the client's notifications only queue up.
            ASSERT_TRUE(testing_support::PumpUntil(
                [&] { return server.Received().find("\r\n\r\n") != std::string::npos; },
                std::chrono::seconds(10)));
            Sleep(static_cast<DWORD>(c.stallMs));
        }
        ASSERT_TRUE(WaitFor(h, 30)) << h->GetLoadedBytes() << " of " << c.body << " bytes";
        // A reply without a byte of body ends as one with no content.
        EXPECT_EQ(h->GetLoadStatusHere(), c.body ? kLoadLoaded : kLoadFailed);
        EXPECT_EQ(h->GetLoadedBytes(), static_cast<int32_t>(c.body));
        if (c.body) {
            EXPECT_TRUE(ReadAll(h->GetLocalFilePath()) == body);
        }
    }
    GetNetSettings() = NetSettings();
}

// The program's own pages, built from the registry, the preferences, the
// plug-in folder and the windows' history.
class InternalPagesTest : public UrlLoadTest {
protected:
    void SetUp() override {
        UrlLoadTest::SetUp();
        std::string plugins = std::string("Z:") + ZINTU_TEST_PLUGIN_DIR;
        for (char& c : plugins)
            if (c == '/') c = '\\';
        pluginDir_ = plugins;
        std::string ini = dir_.File("zintu-test.ini");
        testing_support::WriteWholeFile(ini, "[USER PREFS]\r\nZINTU DIRECTORY=" + dir_.File("user") +
                                                 "\r\nPLUGIN PATH=C:\\nowhere;" + plugins +
                                                 "\r\nMAX GLOBAL HISTORY LINES=" + historyLines_ + "\r\n");
        prefs_ = std::make_unique<Preferences>(ini.c_str());
        prefs_->LoadAll();
        g_preferences = prefs_.get();
    }
    void TearDown() override {
        g_preferences = nullptr;
        SetGlobalHistorySource(nullptr);
        prefs_.reset();
        UrlLoadTest::TearDown();
    }
    std::string Page(const char* name) {
        UrlHandle h = Load(name);
        EXPECT_EQ(h->GetLoadStatusHere(), kLoadLoaded) << name;
        EXPECT_EQ(h->GetContentKind(), kKindHtml) << name;
        return Content(h) ? Content(h)->fed : std::string();
    }

    testing_support::ScratchDir dir_;
    std::string pluginDir_;
    std::string historyLines_ = "10";
    std::unique_ptr<Preferences> prefs_;
};

struct FakeHistory : GlobalHistorySource {
    std::vector<GlobalHistoryEntry> NewestFirst() const override {
        return {{"http://example.test/new?a=1&b=2", "<b>bold</b> & more", 1000000000},
                {"http://example.test/old", "Old page", 999999000},
                {"", "no address: the walk stops", 1},
                {"http://example.test/never", "Never shown", 2}};
    }
};

TEST_F(InternalPagesTest, TheCachePageListsFilesAndHidesPasswords) {
    UrlHandle file = Load("http://user:secret@127.0.0.1:" + std::to_string(Nginx()) + "/page40000.html");
    UrlHandle memory = Load(At("/small.html"));
    ASSERT_EQ(file->GetStorage(), kStoredInFile);
    ASSERT_EQ(memory->GetStorage(), kStoredInMemory);
    std::string page = Page("zintu:cache");
    EXPECT_EQ(page.find("<TITLE>Cache Contents</TITLE>\n<TABLE border=1>\n<TR><TD>Filename</TD><TD>Location</TD>"
                        "<TD>Size</TD></TR>\n"),
              0u)
        << page;
    std::string port = std::to_string(Nginx());
    EXPECT_NE(page.find(std::string("<TR><TD>") + file->GetFileName(false) + "</TD><TD><a href=\"http://user:secret@127.0.0.1:" +
                        port + "/page40000.html\">http://user:*****@127.0.0.1:" + port +
                        "/page40000.html</a></TD><TD align=right>40000</TD></TR>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<TR><TD ALIGN=CENTER>RAM</TD><TD><a href=\"" + At("/small.html") + "\">"), std::string::npos)
        << page;
    EXPECT_EQ(page.substr(page.size() - 8), "</TABLE>");
}

TEST_F(InternalPagesTest, ThePluginsPageShowsTheVersionBlocks) {
    std::string page = Page("zintu:plugins");
    EXPECT_NE(page.find("<TR><TD>Zintu &lt;Test&gt; Viewer</TD><TD>application/x-zintu-test<BR>image/x-zintu</TD>"
                        "<TD>zt1<BR>zt2</TD><TD>" +
                        pluginDir_ + "\\Plugin.dll</TD></TR>"),
              std::string::npos)
        << page;
    // No product name, no row; the company is never shown.
    EXPECT_EQ(page.find("x-nameless"), std::string::npos) << page;
    EXPECT_EQ(page.find("Zintu tests"), std::string::npos) << page;
}

TEST_F(InternalPagesTest, TheHistoryPageShowsTitlesAsWritten) {
    FakeHistory history;
    SetGlobalHistorySource(&history);
    std::string page = Page("zintu:history");
    EXPECT_NE(page.find("<TR><TD><A HREF=\"http://example.test/new?a=1&amp;b=2\">&lt;b&gt;bold&lt;/b&gt; &amp; "
                        "more</A></TD><TD>"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("<b>bold"), std::string::npos);
    EXPECT_NE(page.find("Old page"), std::string::npos);
    EXPECT_EQ(page.find("Never shown"), std::string::npos);
    EXPECT_EQ(page.find("<TITLE>Global History</TITLE>\n<TABLE BORDER=1>\n"), 0u);
}

TEST_F(InternalPagesTest, AboutAndDrives) {
    std::string about = Page("zintu:about");
    EXPECT_NE(about.find("<TITLE>About Zintu</TITLE>"), std::string::npos) << about;
    EXPECT_NE(about.find("BGCOLOR=\"#FAFAF0\""), std::string::npos) << about;
    EXPECT_NE(about.find("Zintu 3.50 - beta7"), std::string::npos);
    EXPECT_NE(about.find(pluginDir_), std::string::npos);
    EXPECT_EQ(about.find('\xA4'), std::string::npos);
    EXPECT_EQ(about.find("%s"), std::string::npos);

    for (const char* name : {"zintu:drives", "file:///"}) {
        std::string drives = Page(name);
        EXPECT_NE(drives.find("<A HREF=\"file://localhost/C:\">Drive <b>C</b>:</A><br>"), std::string::npos)
            << name << ": " << drives;
        EXPECT_EQ(drives.find("<TITLE>Local Drives</TITLE>\n"), 0u) << name;
    }
    UrlHandle unknown = Load("zintu:nothing");
    const Notice* error = recorder_->Find(kMsgLoadError, unknown->GetId());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->p1, static_cast<uint32_t>(kErrUrlIllegalAddress));
}

class EmptyHistoryTest : public InternalPagesTest {
protected:
    void SetUp() override {
        historyLines_ = "0";
        InternalPagesTest::SetUp();
    }
};

TEST_F(EmptyHistoryTest, NoLinesGiveAnEmptyTable) {
    FakeHistory history;
    SetGlobalHistorySource(&history);
    std::string page = Page("zintu:history");
    EXPECT_EQ(page, "<TITLE>Global History</TITLE>\n<TABLE BORDER=1>\n</TABLE>");
}

// A page encrypted for a card holder, from nginx, through the simulated
// card library beside this program (its reader and key in CARDNET.KEY).
class CardPageTest : public UrlLoadTest {
protected:
    void SetUp() override {
        UrlLoadTest::SetUp();
        char path[MAX_PATH];
        DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
        std::string exe(path, n);
        keyFile_ = exe.substr(0, exe.find_last_of('\\') + 1) + "CARDNET.KEY";
        testing_support::WriteWholeFile(keyFile_, "PORT=2\nKEY=zintu test card\n");
    }
    void TearDown() override {
        UrlLoadTest::TearDown();
        DeleteFileA(keyFile_.c_str());
    }
    std::string keyFile_;
};

TEST_F(CardPageTest, AnEncryptedPageIsDecryptedAndShown) {
    fs::path dir = fs::path(testing_support::SourcePath("tests/net/data/card"));
    UrlHandle h = Load(At("/card/page.cne"));
    EXPECT_EQ(recorder_->Find(kMsgLoadError, h->GetId()), nullptr);
    EXPECT_EQ(h->GetLoadStatusHere(), kLoadLoaded);
    EXPECT_EQ(h->GetContentKind(), kKindHtml);
    EXPECT_TRUE(h->IsCardEncrypted());
    EXPECT_EQ(ReadAll(h->GetLocalFilePath()), ReadAll(dir / "page.html"));
    ASSERT_NE(Content(h), nullptr);
    EXPECT_EQ(Content(h)->fed, ReadAll(dir / "page.html"));

    for (auto [name, error] : {std::pair<const char*, int32_t>{"/card/other-card.cne", kErrCardNoAccess},
                               {"/card/unknown-type.cne", kErrCannotDecrypt}}) {
        SCOPED_TRACE(name);
        UrlHandle bad = Load(At(name));
        const Notice* notice = recorder_->Find(kMsgLoadError, bad->GetId());
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->p1, static_cast<uint32_t>(error));
        EXPECT_EQ(bad->GetLoadStatusHere(), kLoadFailed);
        EXPECT_TRUE(Content(bad) == nullptr || Content(bad)->fed.empty());
    }
}
