// Reading news in the real frame under Wine and Xvfb: typed news addresses
// fetched from INN on 127.0.0.1 (directly, or through a TLS front for
// snews) and shown in the article view, with their headers, links and
// uudecoded attachments.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/SettingsHandOver.h"
#include "core/AppGlobals.h"
#include "documents/Document.h"
#include "documents/DocumentList.h"
#include "mailnews/ComposeWindow.h"
#include "mailnews/NewsReader.h"
#include "core/MessageHandler.h"
#include "core/Preferences.h"
#include "net/UrlRecord.h"
#include "resources/BrowsingIds.h"
#include "resources/CoreIds.h"
#include "resources/MailIds.h"
#include "net/UrlRegistry.h"
#include "security/SecureConnections.h"
#include "tests/app/TestFrame.h"
#include "tests/support/LocalServer.h"
#include "tests/support/SecureTestSession.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WindowTools.h"
#include "windows/OpenUrl.h"
#include "windows/DocumentWindow.h"
#include "windows/WindowList.h"

using namespace testing_support;

namespace {

std::string Inn() {
    return "127.0.0.1:" + std::to_string(ServerPortFromEnv("NNTP"));
}

// The bytes a URL record holds.
std::string RecordBytes(const UrlHandle& url) {
    std::string out;
    char chunk[4096];
    for (int32_t n, at = 0; (n = url->ReadLocalData(at, sizeof chunk, chunk)) > 0; at += n) out.append(chunk, n);
    return out;
}

// The served article's Date line, as the server filed it.
std::string FiledDate() {
    const std::string article = ServerFileFromEnv("NNTP", "news/spool/articles/zintu/reader/1");
    const size_t at = article.find("Date: ");
    return at == std::string::npos ? "" : article.substr(at + 6, article.find('\r', at) - at - 6);
}

class NewsReader : public FrameTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FrameTest::SetUp());
        InstallNewsReader();
    }
    std::string MoreIni() const override { return withServer_ ? "NEWS SERVER=" + Inn() + "\r\n" : ""; }

    // A new maximised window that was asked for the typed address.
    HWND Typed(const std::string& address) {
        HWND view = NewWindow();
        if (!view) return nullptr;
        SendMessageA(g_mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(GetParent(view)), 0);
        SetForegroundWindow(frame_);
        (void)OpenTypedUrl(view, address.c_str(), nullptr, true, 0);
        return view;
    }
    // What the view shows, as Select All and Copy take it.
    static std::string ShownText(Document* d) {
        d->SelectAll();
        std::string text(static_cast<size_t>(d->GetSelectionSize()) + 1, '\0');
        (void)d->CopySelection(&text[0], static_cast<int32_t>(text.size()));
        d->ClearSelection();
        return text.c_str();
    }

    bool withServer_ = true;
};

TEST_F(NewsReader, AnArticleShowsItsHeadersInOrderItsLinksAndItsDecodedPicture) {
    const std::string address = "news://" + Inn() + "/zintu.reader/1";
    HWND view = Typed(address);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitFor(view, address) && WaitShown(view)) << Shown(view);
    Document* d = CurrentDocument(view);
    EXPECT_EQ(d->GetKind(), kDocNewsArticle);
    // From, Subject and Date in that order whatever the article's order;
    // the uuencoded picture is a line naming its attachment.
    const std::string shown = ShownText(d);
    EXPECT_EQ(shown, "From: Poster <poster@zintu.test>\r\nSubject: A picture\r\nDate: " + FiledDate() +
                         "\r\n\r\nThe page is at http://127.0.0.1/page.html for all to see.\r\n\r\n"
                         "Decoded Attachment : newsatt:/1/pic.gif\r\nBye.");
    EXPECT_TRUE(g_boxTexts.empty()) << g_boxTexts.front();

    // The link of the first body line, found along its row: the status
    // text names it and its pixels wear the link colour; the headers
    // above have none.
    PumpFor(std::chrono::milliseconds(300));
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = CaptureClientArea(view, width, height);
    ASSERT_GT(width * height, 0);
    int linkFrom = -1, linkTo = -1, linkTop = -1, linkBottom = -1;
    for (int y = 0; y < height / 2; ++y) {
        for (int x = 0; x < width; x += 2) {
            const char* what = d->DescribePoint(x, y, nullptr, nullptr, nullptr);
            if (!what || std::string(what) != "http://127.0.0.1/page.html") continue;
            if (linkFrom < 0 || x < linkFrom) linkFrom = x;
            linkTo = std::max(linkTo, x);
            if (linkTop < 0) linkTop = y;
            linkBottom = y;
        }
    }
    ASSERT_GT(linkTo, linkFrom) << "no link found";
    auto blueIn = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
                n += pixels[static_cast<size_t>(y) * width + x] == 0x0000FF;
        return n;
    };
    EXPECT_GT(blueIn(linkFrom, linkTo, linkTop, linkBottom + 1), 20);
    EXPECT_EQ(blueIn(0, width, 0, linkTop), 0) << "headers are not links";
    EXPECT_EQ(blueIn(0, linkFrom - 2, linkTop, linkBottom + 1), 0) << "the text before the link is not";
    // The four lines above it (three headers, an empty line) hold text in
    // the header rows; the link lies below all of them.
    int inkRows = 0;
    for (int y = 0; y < linkTop; ++y) {
        bool ink = false;
        for (int x = 0; x < width && !ink; ++x) ink = pixels[static_cast<size_t>(y) * width + x] == 0;
        inkRows += ink;
    }
    EXPECT_GT(inkRows, 3 * 8) << "three header lines of black text above the link";
    CheckWindowScreenshot(view, "news-article");

    // The picture opens byte for byte as the poster's file.
    const std::string picture = ReadWholeFile(SourcePath("tests/layout/images/gif/four.gif"));
    ASSERT_FALSE(picture.empty());
    UrlHandle attachment = UrlRegistry::Instance()->Find(nullptr, "newsatt:/1/pic.gif", nullptr, false);
    ASSERT_FALSE(attachment.IsEmpty());
    EXPECT_EQ(attachment->GetLoadStatus(), kLoadLoaded);
    EXPECT_EQ(RecordBytes(attachment), picture);
    (void)OpenTypedUrl(view, "newsatt:/1/pic.gif", nullptr, true, 0);
    EXPECT_TRUE(WaitFor(view, "newsatt:/1/pic.gif"));
    EXPECT_TRUE(g_boxTexts.empty()) << g_boxTexts.front();
}

TEST_F(NewsReader, AMessageIdOnTheServerOfTheSettingsAndMissingArticlesAreTold) {
    HWND view = Typed("news:picture@zintu.test");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitFor(view, "news:picture@zintu.test") && WaitShown(view)) << Shown(view);
    EXPECT_EQ(ShownText(CurrentDocument(view)).substr(0, 33), "From: Poster <poster@zintu.test>\r");

    struct Case {
        std::string address, told;
    } const cases[] = {
        {"news://" + Inn() + "/zintu.reader/99", "The news-article could not be found on the news server"},
        {"news://" + Inn() + "/no.such.group/1", "The news-group is not known on the news server"},
        // Too long a server name is no address, not the server of the settings.
        {"news://" + std::string(300, 'h') + "/zintu.reader/1", "Illegal address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        g_boxTexts.clear();
        (void)OpenTypedUrl(view, c.address.c_str(), nullptr, true, 0);
        ASSERT_TRUE(PumpUntil([&] { return !g_boxTexts.empty() && Idle(view); }, std::chrono::seconds(15)));
        EXPECT_NE(g_boxTexts.front().find(c.told), std::string::npos) << g_boxTexts.front();
    }
}

TEST_F(NewsReader, ASecureServerIsReadOverTls) {
    SecureTestSession session;
    ASSERT_TRUE(session.Start(dir_.Path(), {0x02}, true));
    InstallSecureConnections();
    const std::string address =
        "snews://127.0.0.1:" + std::to_string(ServerPortFromEnv("TLSFRONT")) + "/zintu.reader/1";
    HWND view = Typed(address);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitFor(view, address) && WaitShown(view)) << Shown(view) << " "
                                                           << (g_boxTexts.empty() ? "" : g_boxTexts.front());
    const std::string shown = ShownText(CurrentDocument(view));
    EXPECT_EQ(shown.rfind("From: Poster <poster@zintu.test>\r\nSubject: A picture\r\n", 0), 0u) << shown;
    // The secure server's attachments are snewsatt, apart from the plain ones.
    const size_t at = shown.find("Decoded Attachment : snewsatt:/");
    ASSERT_NE(at, std::string::npos) << shown;
    const std::string name = shown.substr(at + 21, shown.find('\r', at) - at - 21);
    UrlHandle attachment = UrlRegistry::Instance()->Find(nullptr, name.c_str(), nullptr, false);
    EXPECT_EQ(RecordBytes(attachment), ReadWholeFile(SourcePath("tests/layout/images/gif/four.gif")));
    session.Stop();
}

// The bytes of record-file fields, for the news files.
std::string U8(uint8_t v) { return std::string(1, static_cast<char>(v)); }
std::string U16(uint16_t v) { return U8(static_cast<uint8_t>(v >> 8)) + U8(static_cast<uint8_t>(v)); }
std::string Str(const std::string& s) { return U16(static_cast<uint16_t>(s.size())) + s; }

// Pixels of the view in the link colour.
long LinkPixels(HWND view) {
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = CaptureClientArea(view, width, height);
    return static_cast<long>(std::count(pixels.begin(), pixels.end(), 0x0000FFu));
}

TEST_F(NewsReader, GroupsListTheirArticlesAndReadMarksStayInTheNewsFiles) {
    const std::string server = "news://" + Inn() + "/";
    HWND view = Typed(server);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitFor(view, server) && WaitShown(view)) << Shown(view);
    // The server's groups, each a link to its articles.
    const std::string groups = RecordBytes(CurrentDocument(view)->GetUrl());
    for (const char* group : {"zintu.test", "zintu.misc", "zintu.reader"})
        EXPECT_NE(groups.find("<A HREF=\"" + server + group + "\">" + group + "</A>"), std::string::npos) << groups;
    // With the descriptions the server gives.
    EXPECT_NE(groups.find(">zintu.reader</A> Articles to read.\n"), std::string::npos) << groups;
    EXPECT_NE(groups.find(">zintu.threads</A> Threads to follow.\n"), std::string::npos) << groups;
    EXPECT_NE(ShownText(CurrentDocument(view)).find("zintu.reader"), std::string::npos);
    ASSERT_TRUE(PumpUntil([&] { return LinkPixels(view) > 100; }, std::chrono::seconds(15)))
        << "the groups are drawn as links";
    CheckWindowScreenshot(view, "news-groups");

    // The group's articles: subject (a link, bold while unread), sender, date.
    const std::string group = server + "zintu.reader";
    (void)OpenTypedUrl(view, group.c_str(), nullptr, true, 0);
    ASSERT_TRUE(WaitFor(view, group) && WaitShown(view)) << Shown(view);
    const std::string row = "<A HREF=\"" + group + "/1\">A picture</A>";
    const std::string list = RecordBytes(CurrentDocument(view)->GetUrl());
    EXPECT_NE(list.find("<B>" + row + "</B></TD><TD>Poster &lt;poster@zintu.test&gt;</TD><TD>" + FiledDate()),
              std::string::npos)
        << list;
    const std::string shown = ShownText(CurrentDocument(view));
    EXPECT_NE(shown.find("A picture"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Poster <poster@zintu.test>"), std::string::npos) << shown;
    ASSERT_TRUE(PumpUntil([&] { return LinkPixels(view) > 20; }, std::chrono::seconds(15)))
        << "the subject is drawn as a link";
    EXPECT_TRUE(g_boxTexts.empty()) << g_boxTexts.front();

    // Reading the article marks it read; the end of the run writes the
    // server to news.rc and the read range to the server's own file.
    (void)OpenTypedUrl(view, (group + "/1").c_str(), nullptr, true, 0);
    ASSERT_TRUE(WaitFor(view, group + "/1") && WaitShown(view)) << Shown(view);
    EndNewsReader();
    const std::string user = UserFolder() + "\\";
    EXPECT_EQ(ReadWholeFile(user + "news.rc"),
              U16(1003) + U16(1) + U8(1) + U8(1) + Str(Inn()) + Str("news0001.rc") + U8(0));
    // The group with the description the server gave, and its read range.
    const std::string reader = Str("reader") + Str("Articles to read.") + U8(0) + std::string("\0\0\0\0", 4) +
                               U16(1) + std::string("\0\0\0\2", 4);
    EXPECT_NE(ReadWholeFile(user + "news0001.rc").find(reader), std::string::npos);

    // Read again from the files: the article lists as read (not bold).
    const std::string range = group + "/1-5";
    (void)OpenTypedUrl(view, range.c_str(), nullptr, true, 0);
    ASSERT_TRUE(WaitFor(view, range) && WaitShown(view)) << Shown(view);
    const std::string again = RecordBytes(CurrentDocument(view)->GetUrl());
    EXPECT_NE(again.find("<TD>" + row + "</TD>"), std::string::npos) << again;
    EXPECT_TRUE(g_boxTexts.empty()) << g_boxTexts.front();
}

// The rows of a group's list page, one line each: the thread depth, the
// subject, "(bold)" for an unread row, "(title)" for a row that opens
// nothing.
std::string ListRows(const std::string& page) {
    std::string rows;
    for (size_t at = page.find("<TR><TD>"); at != std::string::npos; at = page.find("<TR><TD>", at + 1)) {
        std::string cell = page.substr(at + 8, page.find("</TD>", at) - at - 8);
        int depth = 0;
        for (size_t n; (n = cell.find("&nbsp;&nbsp;&nbsp;&nbsp;")) == 0; ++depth) cell.erase(0, 24);
        const bool bold = cell.rfind("<B>", 0) == 0, link = cell.find("<A HREF") != std::string::npos;
        std::string text;
        for (size_t i = 0, tag = 0; i < cell.size(); ++i) {
            if (cell[i] == '<') tag = 1;
            else if (cell[i] == '>') tag = 0;
            else if (!tag) text += cell[i];
        }
        rows += std::to_string(depth) + " " + text + (bold ? " (bold)" : "") + (link ? "" : " (title)") + "\n";
    }
    return rows;
}

TEST_F(NewsReader, AGroupListsItsThreadsAndCatchupMarksThemReadForTheNextRunsToo) {
    const std::string group = "news://" + Inn() + "/zintu.threads";
    HWND view = Typed(group);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitFor(view, group) && WaitShown(view)) << Shown(view);
    // An answer below what it answers (also when it came first), one whose
    // parents never came below a title row repeating its subject, and two
    // that answer each other once each.
    EXPECT_EQ(ListRows(RecordBytes(CurrentDocument(view)->GetUrl())),
              "0 Start (bold)\n"
              "1 Re: Start (bold)\n"
              "2 Re: Start (bold)\n"
              "0 Lost (title)\n"
              "1 Re: Lost (bold)\n"
              "0 Ring (bold)\n"
              "1 Re: Ring (bold)\n");
    EXPECT_NE(RecordBytes(CurrentDocument(view)->GetUrl()).find("<A HREF=\"" + group + "/2\">"), std::string::npos);
    CheckWindowScreenshot(view, "news-threads");

    // News > Catchup: all read, the list shown again without bold rows.
    SendMessageA(frame_, WM_COMMAND, CMD_CATCHUP, 0);
    const std::string caught = "0 Start\n1 Re: Start\n2 Re: Start\n0 Lost (title)\n1 Re: Lost\n0 Ring\n1 Re: Ring\n";
    ASSERT_TRUE(PumpUntil([&] { return Idle(view) && ListRows(RecordBytes(CurrentDocument(view)->GetUrl())) == caught; },
                          std::chrono::seconds(15)))
        << RecordBytes(CurrentDocument(view)->GetUrl());

    // The next run reads the marks from the news files.
    EndNewsReader();
    (void)OpenTypedUrl(view, (group + "/1-6").c_str(), nullptr, true, 0);
    ASSERT_TRUE(WaitFor(view, group + "/1-6") && WaitShown(view)) << Shown(view);
    EXPECT_EQ(ListRows(RecordBytes(CurrentDocument(view)->GetUrl())), caught);

    // Mark As Unread on an article shown: bold again in the list, and so
    // in the next run.
    (void)OpenTypedUrl(view, (group + "/4").c_str(), nullptr, true, 0);
    ASSERT_TRUE(WaitFor(view, group + "/4") && WaitShown(view)) << Shown(view);
    SendMessageA(frame_, WM_COMMAND, CMD_MARK_UNREAD, 0);
    EndNewsReader();
    (void)OpenTypedUrl(view, (group + "/1-5").c_str(), nullptr, true, 0);
    ASSERT_TRUE(WaitFor(view, group + "/1-5") && WaitShown(view)) << Shown(view);
    EXPECT_EQ(ListRows(RecordBytes(CurrentDocument(view)->GetUrl())),
              "0 Start\n1 Re: Start\n2 Re: Start\n0 Lost (title)\n1 Re: Lost (bold)\n0 Ring (title)\n1 Re: Ring\n");
    EXPECT_TRUE(g_boxTexts.empty()) << g_boxTexts.front();
}

TEST_F(NewsReader, NewsAddressesShowTheNewsBarWhoseReplyAnswersTheArticle) {
    const std::string server = "news://" + Inn() + "/";
    struct Case {
        std::string address;
        int mode;
    } const cases[] = {{server, 1}, {server + "zintu.reader", 2}, {server + "zintu.reader/1", 3}};
    HWND view = Typed(cases[0].address);
    ASSERT_NE(view, nullptr);
    for (const Case& c : cases) {
        (void)OpenTypedUrl(view, c.address.c_str(), nullptr, true, 0);
        ASSERT_TRUE(WaitFor(view, c.address) && WaitShown(view)) << Shown(view);
        EXPECT_EQ(g_windowList->GetNewsMode(view), c.mode) << c.address;
        DocumentWindow* w = g_windowList->FindWindowById(view);
        ASSERT_NE(w, nullptr);
        EXPECT_NE(w->TopToolbar(), nullptr) << c.address;
    }
    HWND bar = g_windowList->FindWindowById(view)->TopToolbar();
    ASSERT_TRUE(bar && IsWindowVisible(bar));
    CheckWindowScreenshot(GetParent(view), "news-bar");
    // The bar's Reply button answers the article shown.
    PressDialogButton(bar, IDC_NEWS_REPLY);
    ASSERT_TRUE(PumpUntil([&] { return g_windowList->IsComposeWindow(g_windowList->GetActiveWindow()); },
                          std::chrono::seconds(10)));
    HWND compose = g_windowList->GetActiveWindow();
    HWND panel = ComposeFieldsPanel(compose);
    ASSERT_NE(panel, nullptr);
    char text[200] = "";
    GetDlgItemTextA(panel, IDC_MAIL_SUBJECT, text, sizeof text);
    EXPECT_STREQ(text, "Re: A picture");
    GetDlgItemTextA(panel, IDC_MAIL_TO, text, sizeof text);
    EXPECT_STREQ(text, "poster@zintu.test");
    SendMessageA(g_mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(compose), 0);
    // Another page: no news bar.
    (void)OpenTypedUrl(view, SourcePath("tests/mailnews/CMakeLists.txt").c_str(), nullptr, true, 0);
    ASSERT_TRUE(PumpUntil([&] { return Shown(view) != cases[2].address && Idle(view); }, std::chrono::seconds(15)));
    EXPECT_EQ(g_windowList->GetNewsMode(view), 0);
    EXPECT_EQ(g_windowList->FindWindowById(view)->TopToolbar(), nullptr);
}

// Answers the login dialogs that come up, in turn with each password, and
// counts them.
struct LoginAnswers {
    static std::vector<std::string>& Passwords() {
        static std::vector<std::string> passwords;
        return passwords;
    }
    static int& Seen() {
        static int seen = 0;
        return seen;
    }
    static HWND& Last() {
        static HWND last = nullptr;
        return last;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        HWND dialog = FindWindowOfProcess(GetCurrentProcessId(), "#32770");
        // The next dialog may come back under the same handle.
        if (!dialog || !IsWindowVisible(dialog)) Last() = nullptr;
        if (!dialog || !GetDlgItem(dialog, IDC_AUTH_USER) || dialog == Last() ||
            static_cast<size_t>(Seen()) >= Passwords().size())
            return;
        Last() = dialog;
        SetDlgItemTextA(dialog, IDC_AUTH_USER, "reader");
        SetDlgItemTextA(dialog, IDC_AUTH_PASSWORD, Passwords()[static_cast<size_t>(Seen()++)].c_str());
        PressDialogButton(dialog, IDOK);
    }
};

TEST_F(NewsReader, AGroupBehindALoginAsksForItAgainUntilTheServerTakesIt) {
    LoginAnswers::Passwords() = {"wrong", "secret"};
    LoginAnswers::Seen() = 0;
    LoginAnswers::Last() = nullptr;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, &LoginAnswers::Tick);
    const std::string address = "news://" + Inn() + "/zintu.private/1";
    HWND view = Typed(address);
    ASSERT_NE(view, nullptr);
    const bool shown = WaitFor(view, address, std::chrono::seconds(30)) && WaitShown(view);
    KillTimer(nullptr, timer);
    ASSERT_TRUE(shown) << Shown(view) << " asked " << LoginAnswers::Seen() << " "
                       << (g_boxTexts.empty() ? "" : g_boxTexts.front());
    // Asked once, told the name was refused and asked again.
    EXPECT_EQ(LoginAnswers::Seen(), 2);
    const std::string text = ShownText(CurrentDocument(view));
    EXPECT_EQ(text.rfind("From: Insider <insider@zintu.test>\r\nSubject: Members only\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("Seen after logging in."), std::string::npos) << text;
    EXPECT_TRUE(g_boxTexts.empty()) << g_boxTexts.front();
}

TEST_F(NewsReader, ConnectionsStayWithinTheLimitsPerServerAndInAll) {
    SecureTestSession session;
    ASSERT_TRUE(session.Start(dir_.Path(), {0x02}, true));
    InstallSecureConnections();
    const std::string plain = "news://" + Inn() + "/";
    const std::string secure = "snews://127.0.0.1:" + std::to_string(ServerPortFromEnv("TLSFRONT")) + "/";
    const std::vector<std::string> what = {"zintu.reader/1", "zintu.test/1", "picture@zintu.test",
                                           "dots@zintu.test", "zintu.reader", "zintu.test"};
    struct Case {
        int perServer, total;
        bool both;  // the secure front as a second server
        int most;
    } const cases[] = {{3, 20, false, 3}, {8, 2, false, 2}, {3, 4, true, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.perServer) + " per server, " + std::to_string(c.total) + " in all");
        ASSERT_TRUE(g_preferences->Set(PrefInt::MaxConnectionsServer, c.perServer));
        ASSERT_TRUE(g_preferences->Set(PrefInt::MaxConnectionsTotal, c.total));
        std::vector<UrlHandle> loads;
        for (const std::string& server : c.both ? std::vector<std::string>{plain, secure} : std::vector<std::string>{plain}) {
            for (const std::string& w : what) {
                // Loaded again each round.
                const std::string name = server + w;
                UrlHandle url = UrlRegistry::Instance()->Find(nullptr, name.c_str(), nullptr, false);
                ASSERT_FALSE(url.IsEmpty());
                (void)url->StartLoad(g_mainHandler, UrlHandle(), false, true);
                loads.push_back(url);
            }
        }
        EXPECT_EQ(OpenNewsConnections(), c.most) << "as many as allowed at once";
        int most = 0;
        ASSERT_TRUE(PumpUntil(
            [&] {
                most = std::max(most, static_cast<int>(OpenNewsConnections()));
                for (const UrlHandle& url : loads)
                    if (url->GetLoadStatus() != kLoadLoaded) return false;
                return true;
            },
            std::chrono::seconds(60)));
        EXPECT_EQ(most, c.most);
    }
    session.Stop();
}

class NewsReaderWithoutServer : public NewsReader {
protected:
    void SetUp() override {
        withServer_ = false;
        NewsReader::SetUp();
    }
};

TEST_F(NewsReaderWithoutServer, AnAddressWithoutServerSaysNoneIsSet) {
    HWND view = Typed("news:picture@zintu.test");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !g_boxTexts.empty(); }, std::chrono::seconds(10)));
    EXPECT_NE(g_boxTexts.front().find("No news server specified. Please specify a news server in preferences"),
              std::string::npos)
        << g_boxTexts.front();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    InstallScreenshotOnFailure();
    return RUN_ALL_TESTS();
}
