// The texts of a compose window: its mail file read back exactly, a damaged
// file refused whole, the groups and server of posting addresses, and the
// article it posts.
#include <gtest/gtest.h>

#include <string>

#include "mailnews/MailFile.h"
#include "mailnews/NewsPosting.h"

namespace {

std::string LongLine() {
    std::string line;
    for (int i = 0; i < 3000; ++i) line += static_cast<char>('a' + i % 26);
    return line;
}

TEST(MailFile, EveryFieldAndTheBodyComeBackExactly) {
    const ComposeFields cases[] = {
        {},
        {"a@b", "zintu.test", "c@d", "e@f", "Hello", "Line one\r\nLine two\r\n"},
        // Bytes of any code page, a line far past any buffer, no final line end.
        {"\xe9l\xe8ve@x", "zintu.misc,zintu.test", "", "", "Gr\xfc\xdf" "e \x80", LongLine() + "\r\n\r\n" + LongLine()},
        // Body lines that look like the file's own header lines, and a body
        // that ends in empty lines or in a bare CR.
        {"To : x", "a\\nb", "\\", "", "Subject : 3", "To : y\r\nCC : z\r\n\n\n\r\r\\n"},
        {"", "", "", "", "", "CC : \r\n\r\n"},
        {"", "", "", "", "", "ends in CR\r"},
        {"", "", "", "", "", std::string("nul\0byte", 8)},
    };
    for (const ComposeFields& c : cases) {
        const std::string file = FormatMailFile(c);
        ComposeFields back{"kept", "kept", "kept", "kept", "kept", "kept"};
        ParseMailFile(file, back);
        EXPECT_TRUE(back == c) << file;
    }
    // The lines as a text file of the system holds them: five header lines,
    // the body (its CR LF as CR CR LF) and an empty line.
    EXPECT_EQ(FormatMailFile({"a@b", "g", "", "", "S", "x\r\ny"}),
              "To : a@b\r\nNewsgroup : g\r\nCC : \r\nBCC : \r\nSubject : S\r\nx\r\r\ny\r\n\r\n");
}

TEST(MailFile, FilesWrittenElsewhereOpenAndNoValueAddsALine) {
    // Bare LF line ends, names in any case, a missing header line.
    ComposeFields read;
    ParseMailFile("TO : a\nNEWSGROUP : g\ncc : c\nSUBJECT : s\nHello\nthere\n\n", read);
    EXPECT_TRUE(read == (ComposeFields{"a", "g", "c", "", "s", "Hello\nthere"}));
    EXPECT_EQ(WithCrLf(read.body), "Hello\r\nthere");
    EXPECT_EQ(WithCrLf("a\r\nb\nc\n"), "a\r\nb\r\nc\r\n");
    // No header lines: all of it is the body.
    ParseMailFile("Hello, world\n", read);
    EXPECT_TRUE(read == (ComposeFields{"", "", "", "", "", "Hello, world\n"}));
    // A value's line break becomes a blank: it cannot start a line of its own.
    ComposeFields injected{"a@b\r\nBCC : spy@x", "g", "", "", "S\nCC : c", "body"};
    ParseMailFile(FormatMailFile(injected), read);
    EXPECT_TRUE(read == (ComposeFields{"a@b  BCC : spy@x", "g", "", "", "S CC : c", "body"}));
}

TEST(NewsPosting, PostingAddressesNameTheirGroupsAndServer) {
    const struct {
        const char* url;
        bool split;
        const char *groups, *server;
        bool secure;
    } cases[] = {
        {"newspost:comp.lang.misc", true, "comp.lang.misc", "", false},
        {"newspost://server/comp.lang.misc", true, "comp.lang.misc", "server", false},
        {"NEWSPOST://127.0.0.1:1190/a.b,c.d", true, "a.b,c.d", "127.0.0.1:1190", false},
        {"snewspost://server", true, "", "server", true},
        {"snewspost:", true, "", "", true},
        {"news:comp.lang.misc", false, "", "", false},
        {"mailto:a@b", false, "", "", false},
    };
    for (const auto& c : cases) {
        PostingAddress a;
        EXPECT_EQ(SplitPostingUrl(c.url, a), c.split) << c.url;
        EXPECT_EQ(a.groups, c.groups) << c.url;
        EXPECT_EQ(a.server, c.server) << c.url;
        EXPECT_EQ(a.secure, c.secure) << c.url;
    }
}

TEST(NewsPosting, AWindowShowingAGroupPostsToThatGroup) {
    const struct {
        const char *shown, *posting;
    } cases[] = {
        {"news:zintu.test", "newspost:zintu.test"},
        {"news:zintu.test/10-20", "newspost:zintu.test"},
        {"snews://127.0.0.1:5630/zintu.misc/articlecount", "snewspost://127.0.0.1:5630/zintu.misc"},
        {"NEWS://server/zintu.test", "newspost://server/zintu.test"},
        {"news:", ""},
        {"news://server", ""},
        {"news:abc@zintu.test", ""},
        {"news:zintu.*", ""},
        {"http://zintu.test/", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PostingUrlForGroup(c.shown), c.posting) << c.shown;
}

TEST(NewsPosting, TheArticleCarriesTheFieldsAndNoFieldAddsAHeader) {
    const struct {
        NewsArticleFields fields;
        const char* article;
    } cases[] = {
        {{"me@zintu.test", "Me Myself", "zintu.test, zintu.misc", "Hi", "Body\r\n", "Fri, 11 Dec 2026 17:00:00 GMT",
          "<1@zintu.test>"},
         "From: me@zintu.test (Me Myself)\r\nNewsgroups: zintu.test,zintu.misc\r\nSubject: Hi\r\n"
         "Date: Fri, 11 Dec 2026 17:00:00 GMT\r\nMessage-ID: <1@zintu.test>\r\n\r\nBody\r\n"},
        {{"", "", "g", "", "", "", ""}, "From: nobody\r\nNewsgroups: g\r\nSubject: NONE\r\n\r\n"},
        {{"me@x", "", "g", "Evil\r\nApproved: yes", ".\r\n", "", ""},
         "From: me@x\r\nNewsgroups: g\r\nSubject: Evil  Approved: yes\r\n\r\n.\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(BuildNewsArticle(c.fields), c.article);
    EXPECT_EQ(MakeNewsMessageId(0x5f000000, 7, "Me <me@zintu.test>", "pc"), "<zintu.5f000000.7@zintu.test>");
    EXPECT_EQ(MakeNewsMessageId(1, 2, "", "my-pc.local"), "<zintu.00000001.2@my-pc.local>");
    EXPECT_EQ(MakeNewsMessageId(1, 2, "x@>\r\n", ""), "<zintu.00000001.2@zintu.invalid>");
}

TEST(NewsPosting, AnAnswerRefersToItsArticleAndItsChainWithinTheLimit) {
    const std::string id = "<answered@x>";
    // A chain whose whole would reach 4096 bytes: the oldest go first.
    std::string chain;
    for (int i = 0; i < 400; ++i) chain += (i ? " " : "") + ("<ref" + std::to_string(1000 + i) + "@x>");
    const std::string kept = AnswerReferences(chain, id);
    EXPECT_LT(kept.size(), 4096u);
    // One more reference (12 bytes with its blank) would reach the limit.
    EXPECT_GE(kept.size() + 12, 4096u) << "only what must go goes";
    EXPECT_EQ(kept.substr(kept.size() - id.size() - 12), "<ref1399@x> " + id);
    EXPECT_EQ(kept.front(), '<');
    EXPECT_EQ(chain.substr(chain.size() - (kept.size() - id.size() - 1)), kept.substr(0, kept.size() - id.size() - 1));

    const struct {
        std::string references, messageId, out;
    } cases[] = {
        {"", id, id},
        {"<a@x> <b@x>", id, "<a@x> <b@x> " + id},
        {"<a@x>", "", ""},
        {"<a@x>", "<" + std::string(4100, 'm') + ">", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(AnswerReferences(c.references, c.messageId), c.out) << c.references;

    NewsArticleFields answer{"me@x", "", "g", "Re: Hi", "", "", "<2@x>", "<1@x>"};
    EXPECT_EQ(BuildNewsArticle(answer),
              "From: me@x\r\nNewsgroups: g\r\nSubject: Re: Hi\r\nMessage-ID: <2@x>\r\nReferences: <1@x>\r\n\r\n");
}

TEST(NewsPosting, AnAnswerTakesReInItsSubjectAndQuotesTheArticle) {
    struct Case {
        const char *subject, *reply;
    } const cases[] = {
        {"Hello", "Re: Hello"}, {"Re: Hello", "Re: Hello"}, {"RE:Hello", "RE:Hello"}, {"", "Re: "},
        {"Ready", "Re: Ready"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReplySubject(c.subject), c.reply) << c.subject;
    EXPECT_EQ(ReplySubject(std::string(600, 'x')).size(), 495u);

    EXPECT_EQ(QuoteArticleBody("one\r\n\r\nthree\nlast", "My answer"), "> one\r\n> \r\n> three\r\n> last\r\nMy answer");
    EXPECT_EQ(QuoteArticleBody("", "kept"), "kept");
    // A line that would overflow the block is left out; what was written stays.
    const std::string big(65000, 'b');
    const std::string quoted = QuoteArticleBody("short\r\n" + big + "\r\nend\r\n", std::string(1000, 'w'));
    EXPECT_EQ(quoted, "> short\r\n> end\r\n" + std::string(1000, 'w'));
}

TEST(NewsPosting, TheEditorsWrappedLinesBecomeLinesOfTheirOwn) {
    // "one two three\r\nfour" shown as "one two ", "three", "four".
    EXPECT_EQ(WrapAtLineStarts("one two three\r\nfour", {0, 8, 15}), "one two \r\nthree\r\nfour");
    EXPECT_EQ(WrapAtLineStarts("no breaks", {0}), "no breaks");
    EXPECT_EQ(WrapAtLineStarts("", {0, 5}), "");
    // Offsets out of order or past the end change nothing.
    EXPECT_EQ(WrapAtLineStarts("abcdef", {3, 2, 99}), "abc\r\ndef");
}

}  // namespace
