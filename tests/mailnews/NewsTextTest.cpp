// Article texts of the news reader: header scanning and storing, news
// addresses, uudecoded attachments and the lines of the article view.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "mailnews/NewsArticleLayout.h"
#include "mailnews/NewsArticleText.h"
#include "mailnews/NewsHeaders.h"
#include "mailnews/NewsUrls.h"

using namespace news_headers;

namespace {

// ParseNextHeader moves cursor past what it reads and returns the value of the next wanted header,
// setting bit and length, or null when none is left.
std::vector<std::pair<uint32_t, std::string>> Scan(const char* text, uint32_t wanted) {
    std::vector<std::pair<uint32_t, std::string>> out;
    const char* cursor = text;
    uint32_t bit = 0;
    size_t length = 0;
    while (const char* value = ParseNextHeader(cursor, wanted, bit, length)) out.emplace_back(bit, std::string(value, length));
    return out;
}

TEST(NewsHeadersTest, ScannerMatchesNamesWholeIgnoringCaseAndKeepsFoldedLines) {
    // subject: matches Subject in any case, Subjects: does not because the whole name must match,
    // blanks after the colon are skipped, and the folded From value keeps its CR LF and leading
    // space.
    auto found = Scan("subject:   word\r\nSubjects: no\r\nFrom: a\r\n b\r\nDate: d\r\n", kFrom | kSubject);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], std::make_pair(kSubject, std::string("word")));
    EXPECT_EQ(found[1], std::make_pair(kFrom, std::string("a\r\n b")));
    // Unwanted headers are passed over; a text without a colon has none.
    EXPECT_EQ(Scan("From: a\r\nDate: x\r\n", kDate), (std::vector<std::pair<uint32_t, std::string>>{{kDate, "x"}}));
    // Even a mask of all bits finds nothing in a line with no colon.
    EXPECT_TRUE(Scan("no colon at all\r\n", 0xFFFFFFFF).empty());
    EXPECT_STREQ(HeaderNameOfBit(kMessageId), "Message-ID");
    EXPECT_STREQ(HeaderNameOfBit(kContentTransferEncoding), "Content-Transfer-Encoding");
    // Only a single named bit gives a name: kMimeVersion has none here, and a mask of two bits
    // gives null.
    EXPECT_EQ(HeaderNameOfBit(kMimeVersion), nullptr);
    EXPECT_EQ(HeaderNameOfBit(kFrom | kSubject), nullptr);
}

TEST(NewsHeadersTest, SetKeepsTheTwelveLowBitsOfItsMaskAndFormatsInPostingOrder) {
    // The Organization bit is asked for, yet Get returns null for it below, so the set does not
    // keep that bit.
    NewsHeaderSet set("Organization: o\r\nSubject: s\r\nFrom: f\r\n", kFrom | kSubject | kOrganization);
    EXPECT_STREQ(set.Get(kFrom), "f");
    EXPECT_STREQ(set.Get(kSubject), "s");
    EXPECT_EQ(set.Get(kOrganization), nullptr);
    EXPECT_EQ(set.Get(kDate), nullptr);
    set.Set(kSubject, "longer subject");
    EXPECT_STREQ(set.Get(kSubject), "longer subject");
    // The third argument limits the copy: 2 of the 3 bytes, giving "ab".
    set.Set(kSubject, "abc", 2);
    EXPECT_STREQ(set.Get(kSubject), "ab");

    const char kBlock[] = "From: f\r\nSubject: ab\r\n";
    // With no buffer the result is the length needed without the terminator: 9 bytes for the From
    // line plus 13 for the Subject line, 22.
    const size_t need = FormatHeaderBlock(set, nullptr, 0);
    EXPECT_EQ(need, std::strlen(kBlock));
    std::vector<char> buffer(need + 1);
    EXPECT_EQ(FormatHeaderBlock(set, buffer.data(), need), 0u);  // no room for the NUL
    // From comes first, though the source text had Subject before From.
    EXPECT_EQ(FormatHeaderBlock(set, buffer.data(), buffer.size()), need);
    EXPECT_STREQ(buffer.data(), kBlock);
    // Setting null removes the header.
    set.Set(kSubject, nullptr);
    EXPECT_EQ(set.Get(kSubject), nullptr);

    NewsHeaderSet big(nullptr, kSubject);
    // "Subject: " and CR LF take 11 bytes: a block of 32768 is refused.
    big.Set(kSubject, std::string(32756, 'x').c_str());
    // 9 bytes of "Subject: ", 32756 of text and 2 of CR LF make 32767, accepted; one byte more
    // makes 32768 and the call returns 0.
    EXPECT_EQ(FormatHeaderBlock(big, nullptr, 0), 32767u);
    big.Set(kSubject, std::string(32757, 'x').c_str());
    EXPECT_EQ(FormatHeaderBlock(big, nullptr, 0), 0u);
}

TEST(NewsUrlsTest, AddressesSplitIntoServerGroupAndWhatTheyName) {
    struct Case {
        const char* url;
        int type;
        const char* group;
        const char* server;
        uint32_t first, last;
        bool secure;
    } cases[] = {
        {"news:", kNewsUrlGroupList, "", "", 0, 0, false},
        {"news://host:1119", kNewsUrlGroupList, "", "host:1119", 0, 0, false},
        {"news:comp.*", kNewsUrlGroupList, "comp.*", "", 0, 0, false},
        {"news:grp", kNewsUrlGroup, "grp", "", 0, 0, false},
        {"news:grp/articlecount", kNewsUrlArticleCount, "grp", "", 0, 0, false},
        {"news:grp/12", kNewsUrlArticle, "grp", "", 12, 0, false},
        {"news://h/grp/10-20", kNewsUrlGroup, "grp", "h", 10, 20, false},
        {"snews://h/a/b@c", kNewsUrlMessageId, "a/b@c", "h", 0, 0, true},
        {"news:abc@host", kNewsUrlMessageId, "abc@host", "", 0, 0, false},
        {"snewspost://h/comp.x", kNewsUrlPosting, "comp.x", "h", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        NewsUrlParts parts;
        ASSERT_TRUE(ParseNewsUrl(c.url, parts));
        EXPECT_EQ(parts.type, c.type);
        EXPECT_EQ(parts.group, c.group);
        EXPECT_EQ(parts.server, c.server);
        EXPECT_EQ(parts.first, c.first);
        EXPECT_EQ(parts.last, c.last);
        EXPECT_EQ(parts.secure, c.secure);
    }
    NewsUrlParts parts;
    // Other schemes fail.
    EXPECT_FALSE(ParseNewsUrl("http://h/", parts));
    // A server name too long to be kept fails the address instead of
    // asking the server of the settings.
    EXPECT_FALSE(ParseNewsUrl("news://" + std::string(300, 'h') + "/grp/1", parts));
    // A 4000-byte group part fails as well.
    EXPECT_FALSE(ParseNewsUrl("news:" + std::string(4000, 'g'), parts));
}

// Keeps what the article hands its attachments.
struct Kept : NewsAttachmentStore {
    // Open makes the entry at once, so an attachment with no bytes still appears in bytes.
    bool Open(const std::string& url, const std::string&) override {
        urls.push_back(url);
        bytes[url];
        return true;
    }
    // Bytes go to the attachment opened last.
    void Append(const char* b, size_t n) override { bytes[urls.back()].append(b, n); }
    void Close() override { ++closed; }
    std::vector<std::string> urls;
    std::map<std::string, std::string> bytes;
    int closed = 0;
};

// The uuencoded form of bytes, in lines of up to 45 bytes.
std::string Uuencode(const std::string& data, const char* name, bool withEnd) {
    // Each 6-bit value, and the line's length, is written as value plus 32, except 0, which is
    // written as a backtick.
    auto c = [](unsigned v) { return static_cast<char>(v ? v + 32 : '`'); };
    std::string out = std::string("begin 644 ") + name + "\r\n";
    // Picture's 206 bytes give four lines of 45 and one of 26; a short last group is padded with
    // zero bits.
    for (size_t at = 0; at < data.size(); at += 45) {
        const std::string line = data.substr(at, 45);
        out += c(static_cast<unsigned>(line.size()));
        for (size_t i = 0; i < line.size(); i += 3) {
            unsigned char b[3] = {};
            for (size_t k = 0; k < 3 && i + k < line.size(); ++k) b[k] = static_cast<unsigned char>(line[i + k]);
            out += c(b[0] >> 2);
            out += c(((b[0] & 3) << 4) | (b[1] >> 4));
            out += c(((b[1] & 15) << 2) | (b[2] >> 6));
            out += c(b[2] & 63);
        }
        out += "\r\n";
    }
    // The length-0 line and end close the block; without them it is cut short.
    if (withEnd) out += "`\r\nend\r\n";
    return out;
}

std::string Picture() {
    std::string bytes = "GIF89a";
    // The values i*7 wrap at 256 and i 0 gives a zero byte, so the decoder meets zero and high
    // bytes.
    for (int i = 0; i < 200; ++i) bytes += static_cast<char>(i * 7);
    return bytes;
}

TEST(NewsArticleTextTest, UuencodedFilesBecomeAttachmentsNamedInTheText) {
    Kept kept;
    NewsArticleBody article(false, &kept);
    const std::string text = "From: a\r\nSubject: s\r\n\r\nbefore\r\n" + Uuencode(Picture(), "pic.gif", true) +
                             "after\r\nbegin 644\r\n";
    // Pieces cut anywhere, even inside lines.
    for (size_t at = 0; at < text.size(); at += 7)
        article.FeedArticleText(text.data() + at, std::min<size_t>(7, text.size() - at), false);
    // An empty last piece with true ends the article and finishes any open attachment.
    article.FeedArticleText("", 0, true);
    // The header text stops before the blank line.
    EXPECT_EQ(article.HeaderText(), "From: a\r\nSubject: s\r\n");
    ASSERT_EQ(kept.urls.size(), 1u);
    const std::string& url = kept.urls[0];
    EXPECT_EQ(url.rfind("newsatt:/", 0), 0u);
    // The address ends in the name from the begin line; the part between is not checked.
    EXPECT_EQ(url.substr(url.size() - 8), "/pic.gif");
    EXPECT_EQ(kept.bytes[url], Picture());
    EXPECT_EQ(kept.closed, 1);
    // A begin line without a file name stays text.
    EXPECT_EQ(article.BodyText(), "before\r\nDecoded Attachment : " + url + "\r\nafter\r\nbegin 644\r\n");

    // Cut short before its length-0 line: still an attachment, at the end;
    // a secure server's attachments are snewsatt.
    Kept cut;
    NewsArticleBody secure(true, &cut);
    const std::string part = "Subject: s\r\n\r\n" + Uuencode(Picture(), "cut.bin", false);
    // Fed whole with true, the decoder finishes the open attachment at the end of the text.
    secure.FeedArticleText(part.data(), part.size(), true);
    ASSERT_EQ(cut.urls.size(), 1u);
    EXPECT_EQ(cut.urls[0].rfind("snewsatt:/", 0), 0u);
    EXPECT_EQ(cut.bytes[cut.urls[0]], Picture());
    EXPECT_EQ(secure.BodyText(), "Decoded Attachment : " + cut.urls[0] + "\r\n");

    // A MIME article is not scanned for begin lines.
    Kept none;
    NewsArticleBody mime(false, &none);
    const std::string m = "Mime-Version: 1.0\r\n\r\n" + Uuencode("x", "x.txt", true);
    // The Mime-Version header turns begin scanning off, so no attachment is opened.
    mime.FeedArticleText(m.data(), m.size(), true);
    EXPECT_TRUE(none.urls.empty());
}

TEST(NewsArticleTextTest, MimeArticlesShowTheirTextAndPublishTheirAttachments) {
    const std::string article =
        "From: a@b\r\nSubject: parts\r\nMime-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"sep\"\r\n\r\n"
        "--sep\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
        "Caf=E9 news.\r\n"
        "--sep\r\nContent-Type: image/gif; name=\"pic.gif\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        "R0lGODlhAQABAAAAACw=\r\n"
        "--sep--\r\n";
    // Fed whole and in small pieces cut anywhere, as the network gives it.
    for (size_t piece : {article.size(), size_t{7}}) {
        // Each piece size uses its own body and store; pieces of 7 cut boundary, header and base64
        // lines.
        SCOPED_TRACE(piece);
        Kept kept;
        NewsArticleBody body(true, &kept);
        for (size_t at = 0; at < article.size(); at += piece) {
            const std::string part = article.substr(at, piece);
            body.FeedArticleText(part.data(), part.size(), false);
        }
        body.FeedArticleText("", 0, true);
        ASSERT_EQ(kept.urls.size(), 1u);
        const std::string& url = kept.urls[0];
        EXPECT_EQ(url.rfind("snewsatt:/", 0), 0u);
        EXPECT_EQ(url.substr(url.rfind('/')), "/pic.gif");
        // The base64 part's 14 bytes go to the store as the one attachment, under the name from
        // its Content-Type.
        EXPECT_EQ(kept.bytes[url], std::string("GIF89a\1\0\1\0\0\0\0,", 14));
        EXPECT_EQ(kept.closed, 1);
        const std::string& text = body.BodyText();
        // The quoted-printable =E9 becomes the single byte 0xE9 at the start of the text.
        EXPECT_EQ(text.rfind("Caf\xE9 news.", 0), 0u) << text;
        EXPECT_NE(text.find("Decoded Attachment(s)"), std::string::npos) << text;
        EXPECT_NE(text.find(url), std::string::npos) << text;
        // The encoded attachment text does not appear in the body.
        EXPECT_EQ(text.find("R0lG"), std::string::npos) << text;
    }
}

// Width stub: 10 units per byte, ignoring its two flags; with 200 units between the margins, 20
// characters fit a line.
int32_t Chars(std::string_view t, bool, bool) {
    return static_cast<int32_t>(t.size()) * 10;
}

TEST(NewsArticleLayoutTest, HeadersInBitOrderThenWrappedBodyWithLinks) {
    NewsArticleBody article(false);
    const std::string text =
        "Date: Tue, 1 Dec 2026\r\nSubject: Hello\r\nOrganization: o\r\nFrom: a@b\r\n\r\n"
        "see http://127.0.0.1/x) and javascript:alert(1) or news:grp/3\r\n\r\nshort\r\n";
    article.FeedArticleText(text.data(), text.size(), true);
    NewsArticleLayout layout;
    // kInitialArticleHeaders shows From, Subject and Date here in bit order, not text order, and
    // Organization does not appear among them.
    layout.LayOut(article, kInitialArticleHeaders, false, 2 * NewsArticleLayout::kLeftMargin + 200, Chars);
    const auto& items = layout.Items();
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(items[0].bit, kFrom);
    EXPECT_EQ(items[1].bit, kSubject);
    EXPECT_EQ(items[2].bit, kDate);
    EXPECT_TRUE(items[0].header && items[1].header && items[2].header);
    EXPECT_EQ(items[2].text, "Tue, 1 Dec 2026");
    // An empty item separates the headers from the body.
    EXPECT_TRUE(items[3].text.empty());
    std::vector<std::string> body;
    for (size_t i = 4; i < items.size(); ++i) body.push_back(items[i].text);
    // 20 characters fit a line; breaks fall at blanks.
    EXPECT_EQ(body, (std::vector<std::string>{"see", "http://127.0.0.1/x)", "and", "javascript:alert(1)", "or news:grp/3", "",
                                              "short"}));
    // Three header items at 17 each and eight others, the separator and seven body lines, at 15,
    // plus top and bottom margins.
    EXPECT_EQ(layout.ContentHeight(17, 15), NewsArticleLayout::kTopMargin * 2 + 3 * 17 + 8 * 15);
    // Item 1 begins one header line below the top margin; a point inside the margin hits no item.
    EXPECT_EQ(layout.ItemAt(NewsArticleLayout::kTopMargin + 17, 17, 15), 1);
    EXPECT_EQ(layout.ItemAt(0, 17, 15), -1);

    const std::string line = "see http://127.0.0.1/x) and javascript:alert(1) or \"news:grp/3\"";
    std::vector<std::string> links;
    // The closing parenthesis and the quotes stay outside the links, and javascript: gives none.
    for (const NewsLinkRun& run : FindNewsLinks(line)) links.push_back(line.substr(run.start, run.length));
    EXPECT_EQ(links, (std::vector<std::string>{"http://127.0.0.1/x", "news:grp/3"}));

    // All headers: each line as written, folded lines apart.
    NewsArticleBody folded(false);
    const std::string f = "Subject: a\r\n b\r\nFrom: c\r\n\r\nbody\r\n";
    folded.FeedArticleText(f.data(), f.size(), true);
    // With true each header line becomes an item as written.
    layout.LayOut(folded, kInitialArticleHeaders, true, 1000, Chars);
    ASSERT_EQ(layout.Items().size(), 5u);
    EXPECT_EQ(layout.Items()[1].text, " b");
    // The continuation line is its own item and not marked as a header.
    EXPECT_FALSE(layout.Items()[1].header);
}

}  // namespace
