// The MIME decoder on received entities: headers, multipart splitting,
// nested entities, base64 and quoted-printable bodies, and damaged input
// that keeps what decoded and says the rest failed.
#include <gtest/gtest.h>
#include <string>

#include "mailnews/MimeDecoder.h"

namespace {

// Feeds the entity in pieces cut after line ends, as the loaders do.
void FeedInLines(MimeDecoder& decoder, const std::string& text, size_t piece) {
    // The offset of the next slice of text is kept in at, and carry holds the bytes after the last
    // line end that have not yet been fed.
    size_t at = 0;
    std::string carry;
    while (at < text.size()) {
        // Each round appends up to piece bytes to what was carried, and substr clamps at the end
        // so the last slice may be short.
        std::string chunk = carry + text.substr(at, piece);
        at += piece;
        // The cut is at the last CR or LF, so only whole lines are fed. With piece 7,
        // "ab\r\ncdefg\r\n" gives the chunk "ab\r\ncde"; "ab\r\n" is fed and "cde" is carried. A
        // CR that ends a chunk is fed without its LF, which then starts the next feed.
        size_t cut = chunk.find_last_of("\r\n");
        // With no line end in the chunk, all of it is carried, so a line longer than piece grows
        // carry until a line end arrives.
        if (cut == std::string::npos) {
            carry = chunk;
            continue;
        }
        carry = chunk.substr(cut + 1);
        decoder.Feed(std::string_view(chunk).substr(0, cut + 1));
    }
    // A tail with no final line end is fed once before Finish, as in the damaged entity whose
    // header stops at "text/pl".
    if (!carry.empty()) decoder.Feed(carry);
    decoder.Finish();
}

// The bytes are (i * 37 + 11) & 0xFF: i = 0 gives 11 and i = 1 gives 48. Because 37 is odd, any
// 256 consecutive values of i give every byte value once.
std::string Binary(size_t size) {
    std::string bytes;
    for (size_t i = 0; i < size; ++i) bytes += static_cast<char>((i * 37 + 11) & 0xFF);
    return bytes;
}

// Each group of three bytes becomes four characters, and a group short of bytes is padded with
// '='.
std::string Base64Lines(const std::string& bytes) {
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Up to three bytes are packed big-endian into 24 bits, and the four 6-bit indexes are
        // read at shifts 18, 12, 6 and 0.
        uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
        // A CRLF follows every 19th group, which is 76 characters. For 57 bytes that break ends
        // the text, so the final CRLF below leaves an empty line.
        if ((i / 3) % 19 == 18) out += "\r\n";
    }
    // The closing CRLF is always added, so an empty input encodes to "\r\n" alone.
    return out + "\r\n";
}

TEST(MimeDecoderTest, Base64AttachmentsOfEverySizeDecodeByteIdentical) {
    // Size 0 is the empty case, sizes 1, 2 and 3 give two pads, one pad and none, and 56, 57 and
    // 58 sit around the 76-character line. Piece 7 splits lines mid-way, while 100000 feeds each
    // entity in one call.
    for (size_t size : {0u, 1u, 2u, 3u, 56u, 57u, 58u, 1000u}) {
        for (size_t piece : {7u, 64u, 100000u}) {
            SCOPED_TRACE("size " + std::to_string(size) + " piece " + std::to_string(piece));
            std::string bytes = Binary(size);
            // The tests expect the first constructor argument to come back as the start of Url()
            // and the name parameter as its last segment.
            MimeDecoder decoder("newsatt", kMime8bit);
            FeedInLines(decoder,
                        "Content-Type: image/gif; name=\"pic.gif\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                            Base64Lines(bytes),
                        piece);
            EXPECT_EQ(decoder.ContentKind(), kMimeImage);
            EXPECT_EQ(decoder.Body(), bytes);
            EXPECT_FALSE(decoder.DecodeWarning());
            EXPECT_EQ(decoder.Url().rfind("newsatt:/", 0), 0u);
            EXPECT_EQ(decoder.Url().substr(decoder.Url().rfind('/')), "/pic.gif");
        }
    }
}

struct QuotedCase {
    const char* encoded;
    const char* decoded;
    // This holds whether decoding the case must raise DecodeWarning.
    bool warning;
};

TEST(MimeDecoderTest, QuotedPrintableBodies) {
    const QuotedCase cases[] = {
        {"caf=E9 cr=e8me\r\n", "caf\xE9 cr\xE8me\r\n", false},
        {"soft =\r\nbreak\r\n", "soft break\r\n", false},
        {"trailing blanks   \r\nnext\n", "trailing blanks\r\nnext\n", false},
        {"a=3Db\r\n", "a=b\r\n", false},
        {"bad =G1 escape\r\n", "bad =G1 escape\r\n", true},
        {"control \x01 dropped\r\n", "control  dropped\r\n", true},
    };
    for (const QuotedCase& c : cases) {
        SCOPED_TRACE(c.encoded);
        MimeDecoder decoder("attachment", kMime8bit);
        // The encoding is written as "Quoted-Printable" in mixed case, and DecodingKind is still
        // expected to name quoted-printable.
        FeedInLines(decoder, std::string("Content-Type: text/plain\r\nContent-Transfer-Encoding: Quoted-Printable\r\n\r\n") +
                                 c.encoded,
                    100000);
        EXPECT_EQ(decoder.DecodingKind(), kMimeQuotedPrintable);
        EXPECT_EQ(decoder.Body(), c.decoded);
        EXPECT_EQ(decoder.DecodeWarning(), c.warning);
    }
}

// The header words are encoded, Content-Type is folded onto a continuation line, and X-Other is
// expected to be left out of HeaderItems. The preamble and epilogue are expected to be dropped.
const char kAlternative[] =
    "From: =?ISO-8859-1?Q?Ren=E9?= <rene@example.org>\r\n"
    "Subject: =?utf-8?B?SGVsbG8=?= =?utf-8?Q?_world?=\r\n"
    "Date: Sat, 12 Dec 2026 05:00:00 GMT\r\n"
    "X-Other: not kept\r\n"
    "Content-Type: multipart/mixed;\r\n boundary=\"outer\"\r\n"
    "\r\n"
    "Preamble, dropped.\r\n"
    "--outer\r\n"
    "Content-Type: multipart/alternative; boundary=inner\r\n"
    "\r\n"
    "--inner\r\n"
    "Content-Type: text/plain\r\n"
    "\r\n"
    "Plain words.\r\n"
    "--inner\r\n"
    "Content-Type: text/html\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n"
    "<p>HTML =\r\nwords.</p>\r\n"
    "--inner--\r\n"
    "--outer\r\n"
    "Content-Type: application/octet-stream\r\n"
    "Content-Disposition: attachment; filename=\"data.bin\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "AAECAw==\r\n"
    "--outer--\r\n"
    "Epilogue, dropped.\r\n";

TEST(MimeDecoderTest, NestedMultipartsSplitIntoTheirParts) {
    // With piece 5, boundary lines and the folded header reach the decoder in several Feed calls.
    for (size_t piece : {5u, 40u, 100000u}) {
        SCOPED_TRACE(piece);
        MimeDecoder decoder("newsatt", kMime8bit);
        FeedInLines(decoder, kAlternative, piece);
        EXPECT_FALSE(decoder.DecodeWarning());
        EXPECT_EQ(decoder.From(), "Ren\xE9 <rene@example.org>");
        EXPECT_EQ(decoder.Subject(), "Hello world");
        EXPECT_EQ(decoder.Date(), "Sat, 12 Dec 2026 05:00:00 GMT");
        // Only From, Subject and Date are kept, in that order and decoded.
        ASSERT_EQ(decoder.HeaderItems().size(), 3u);
        EXPECT_EQ(decoder.HeaderItems()[1], "Subject: Hello world");
        EXPECT_EQ(decoder.ContentKind(), kMimeMultipart);
        ASSERT_EQ(decoder.Children().size(), 2u);
        const MimeDecoder& alternative = *decoder.Children()[0];
        EXPECT_EQ(alternative.ContentKind(), kMimeAlternative);
        ASSERT_EQ(alternative.Children().size(), 2u);
        // No CRLF is expected here: the line end before a boundary line belongs to the boundary.
        // The forwarded message further down keeps its final CRLF because no boundary follows it.
        EXPECT_EQ(alternative.Children()[0]->Body(), "Plain words.");
        EXPECT_EQ(alternative.Children()[1]->ContentKind(), kMimeTextHtml);
        EXPECT_EQ(alternative.Children()[1]->Body(), "<p>HTML words.</p>");
        const MimeDecoder& data = *decoder.Children()[1];
        // The length 4 is given so that the leading NUL byte stays in the expected string.
        EXPECT_EQ(data.Body(), std::string("\0\1\2\3", 4));
        EXPECT_EQ(data.Url().substr(data.Url().rfind('/')), "/data.bin");
    }
}

TEST(MimeDecoderTest, TextSummaryShowsThePlainPartAndListsTheOthers) {
    MimeDecoder decoder("newsatt", kMime8bit);
    FeedInLines(decoder, kAlternative, 100000);
    std::string text;
    // The summary must hold the plain part's text and the attachment's URL. The search drops the
    // first letter of "ecode warning" so that either case of that letter matches.
    EXPECT_TRUE(decoder.RenderText(text, 1, 0));
    EXPECT_NE(text.find("Plain words."), std::string::npos) << text;
    EXPECT_NE(text.find(decoder.Children()[1]->Url()), std::string::npos) << text;
    EXPECT_EQ(text.find("ecode warning"), std::string::npos) << text;
}

TEST(MimeDecoderTest, MessagesAndMimeDocumentsAreParsedAsWholeEntities) {
    MimeDecoder forwarded("attachment", kMime8bit);
    FeedInLines(forwarded,
                "Content-Type: message/rfc822\r\n\r\nSubject: inner\r\nContent-Type: text/plain\r\n\r\nInner body.\r\n",
                100000);
    EXPECT_EQ(forwarded.ContentKind(), kMimeMessage);
    ASSERT_EQ(forwarded.Children().size(), 1u);
    EXPECT_EQ(forwarded.Children()[0]->Subject(), "inner");
    EXPECT_EQ(forwarded.Children()[0]->Body(), "Inner body.\r\n");

    // A document of the MIME-message kind: its body is itself an entity.
    MimeDecoder document("attachment", kMime8bit);
    FeedInLines(document,
                "Content-Type: application/mime\r\n\r\nContent-Type: text/plain\r\n"
                "Content-Transfer-Encoding: base64\r\n\r\nSGVsbG8=\r\n",
                100000);
    EXPECT_EQ(document.ContentKind(), kMimeApplicationMime);
    ASSERT_EQ(document.Children().size(), 1u);
    EXPECT_EQ(document.Children()[0]->Body(), "Hello");
    std::string text;
    EXPECT_TRUE(document.RenderText(text, 1, 0));
    EXPECT_NE(text.find("Hello"), std::string::npos) << text;
}

struct DamagedCase {
    const char* name;
    const char* entity;
    // nullptr skips the body check; an empty string expects an empty body.
    const char* keptBody;  // of the first leaf part
};

TEST(MimeDecoderTest, DamagedInputKeepsWhatDecodedAndSaysTheRestFailed) {
    // The kept bodies show what survives. "SGVsbG8gd2" keeps the two whole quads and drops the
    // partial one. The '*' is skipped and the rest decodes. Only the quad before the early pad is
    // kept. A multipart without its closing line keeps its first part.
    const DamagedCase cases[] = {
        {"base64 cut inside a quad", "Content-Transfer-Encoding: base64\r\n\r\nSGVsbG8gd2\r\n", "Hello "},
        {"base64 with garbage", "Content-Transfer-Encoding: base64\r\n\r\nSGVs*bG8=\r\n", "Hello"},
        {"base64 padding too early", "Content-Transfer-Encoding: base64\r\n\r\nSGVsb=8=\r\n", "Hel"},
        {"multipart without closing boundary",
         "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nfirst\r\n--b\r\n"
         "Content-Type: image/gif\r\nContent-Transfer-Encoding: base64\r\n\r\nR0lG\r\n",
         "first"},
        {"multipart without boundary", "Content-Type: multipart/mixed\r\n\r\n--x\r\nbody\r\n--x--\r\n", nullptr},
        {"header block never ended", "Subject: only a header\r\nContent-Type: text/pl", ""},
        {"two content types", "Content-Type: text/plain\r\nContent-Type: text/html\r\n\r\nbody\r\n", "body\r\n"},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        MimeDecoder decoder("attachment", kMime8bit);
        FeedInLines(decoder, c.entity, 100000);
        EXPECT_TRUE(decoder.Finished());
        EXPECT_TRUE(decoder.DecodeWarning());
        if (c.keptBody) {
            // This walks down the first child at each level to the first leaf.
            const MimeDecoder* leaf = &decoder;
            while (!leaf->Children().empty()) leaf = leaf->Children()[0].get();
            EXPECT_EQ(leaf->Body(), c.keptBody);
        }
        std::string text;
        // The return value is ignored here, because only the warning line in the text is checked.
        decoder.RenderText(text, 1, 0);
        EXPECT_NE(text.find("ecode warning"), std::string::npos) << text;
    }
}

TEST(MimeDecoderTest, HeaderWordsDecodeOnlyWellFormedEncodedWords) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"=?iso-8859-1?q?a_b=41?=", "a bA"},
        {"=?x?B?SGk=?=  =?x?Q?there?= end", "Hithere end"},
        {"=?" "?Q?x?=", "=?" "?Q?x?="},
        {"=?x?Z?x?=", "=?x?Z?x?="},
        {"=?x?Q?" "?=", "=?x?Q?" "?="},
        {"(=?x?Q?c?=) \"q\\\"d\" <a=?b>", "(c) q\"d <a=?b>"},
        {"unbalanced (comment", "unbalanced (comment"},
    };
    // Encoded words next to each other are joined with the whitespace between them dropped. An
    // empty charset, an unknown encoding letter or empty text leaves the word as it stands.
    // Parentheses stay, while quotes and backslash escapes are removed. Adjacent literals such as
    // "=?" "?Q?x?=" are joined into one string.
    for (const Case& c : cases) EXPECT_EQ(DecodeHeaderWords(c.in, true, true), c.out) << c.in;
}

}  // namespace
