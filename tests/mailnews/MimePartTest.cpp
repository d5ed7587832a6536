// The MIME encoder read out as an upload or mail body: multipart framing,
// the announced size, reading in small pieces, files in their encodings.
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "mailnews/MimeFormMessage.h"
#include "mailnews/MimePart.h"
#include "tests/support/TestPaths.h"

namespace {

// Reads the whole part with at most `capacity` bytes a call.
std::string ReadAll(MimePart& part, int32_t capacity) {
    // ReadEncoded is called until it reports done, and the count bytes it wrote are appended each
    // time. The cap of 1000000 calls ends the loop if done never comes, so EXPECT_TRUE fails
    // instead of the test hanging.
    std::string out;
    // The buffer has exactly capacity bytes, and &buffer[0] needs capacity to be above zero.
    std::string buffer(static_cast<size_t>(capacity), '\0');
    bool done = false;
    for (int calls = 0; !done && calls < 1000000; ++calls) {
        int32_t count = 0;
        part.ReadEncoded(&buffer[0], count, capacity, done);
        out.append(buffer, 0, static_cast<size_t>(count));
    }
    EXPECT_TRUE(done);
    return out;
}

// This makes a leaf part with the form-data disposition, the given field name and value as its
// data.
std::unique_ptr<MimePart> Field(const char* name, const std::string& value) {
    auto part = std::make_unique<MimePart>();
    part->SetNames("form-data", name);
    part->SetData(value);
    return part;
}

TEST(MimePart, MultipartFramingAndItsSize) {
    MimePart top;
    top.SetContentType("multipart/form-data");
    top.AddChild(Field("a", "one"));
    top.AddChild(Field("b", "two\r\nlines"));
    top.SetEncoding(kPartRaw);
    // With kPartRaw the field value "two\r\nlines" is expected to be sent unchanged.
    ASSERT_EQ(top.ChooseEncoding(nullptr, nullptr), kChooseReady);
    const std::string b = top.Body().Boundary();
    // Only the first 10 characters of the boundary are fixed, so the expected text is built from
    // the boundary the part actually chose.
    ASSERT_EQ(b.size(), 32u);
    EXPECT_EQ(b.compare(0, 10, "_DIDOVI_=-"), 0);
    // Each child begins with "\r\n--" and the boundary, the first just after the header's blank
    // line, and "--" after the boundary closes the body.
    const std::string expected = "Content-Type: multipart/form-data; boundary=\"" + b + "\"\r\n" + "\r\n--" +
                                 b + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\none" + "\r\n--" +
                                 b + "\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\ntwo\r\nlines" +
                                 "\r\n--" + b + "--\r\n";
    // Capacities 40, 41 and 57 cut the framing at different places. Rewind restarts each read from
    // the beginning, so every capacity must give the same bytes.
    for (int32_t capacity : {4096, 40, 41, 57}) {
        top.Rewind();
        EXPECT_EQ(ReadAll(top, capacity), expected) << "capacity " << capacity;
    }
    EXPECT_EQ(top.EncodedSize(true), expected.size()) << "the announced length is what is sent";

    MimePart empty;
    empty.SetContentType("multipart/mixed");
    ASSERT_EQ(empty.ChooseEncoding(nullptr, nullptr), kChooseReady);
    const std::string read = ReadAll(empty, 100);
    EXPECT_EQ(read.size(), empty.EncodedSize(true));
    // A multipart with no children still has to write its closing boundary, and the bytes read
    // must match EncodedSize.
    EXPECT_NE(read.find("--\r\n"), std::string::npos) << "an empty body closes";
}

TEST(MimePart, NestedFilesAndTheirEncodings) {
    testing_support::ScratchDir dir;
    const std::string text = dir.File("my notes.txt"), gif = dir.File("pic.gif"), bin = dir.File("data.bin");
    // The é and the space before the CRLF cannot go as 7-bit text, so quoted-printable is
    // expected.
    testing_support::WriteWholeFile(text, "caf\xE9 au lait \r\nline two");
    std::string bytes;
    // The byte pattern is (i * 7) & 0xFF. The gif file gets its first 100 bytes and the binary
    // file all 70000.
    for (int i = 0; i < 70000; ++i) bytes += static_cast<char>((i * 7) & 0xFF);
    testing_support::WriteWholeFile(gif, bytes.substr(0, 100));
    testing_support::WriteWholeFile(bin, bytes);

    MimePart qp;
    qp.SetNames("attachment", nullptr);
    qp.SetSource(text.c_str());
    qp.SetEncoding(kPartSevenBit);
    ASSERT_EQ(qp.ChooseEncoding(nullptr, nullptr), kChooseReady);
    const std::string q = ReadAll(qp, 64);
    // The space in the file name makes the name go out as an encoded word, with =20 for the space.
    EXPECT_NE(q.find("filename==?ISO-8859-1?Q?my=20notes.txt?="), std::string::npos) << q;
    EXPECT_NE(q.find("Content-Transfer-Encoding: Quoted-Printable"), std::string::npos) << q;
    EXPECT_NE(q.find("caf=E9 au lait=20\r\nline two"), std::string::npos) << q;

    MimePart b64;
    b64.SetNames("attachment", nullptr);
    b64.SetSource(("file:///" + gif).c_str());
    b64.SetEncoding(kPartSevenBit);
    ASSERT_EQ(b64.ChooseEncoding(nullptr, nullptr), kChooseReady);
    const std::string b = ReadAll(b64, 4096);
    EXPECT_NE(b.find("Content-Type: image/gif"), std::string::npos) << b;
    EXPECT_NE(b.find("Content-Transfer-Encoding: Base64"), std::string::npos);
    const std::string body = b.substr(b.find("\r\n\r\n") + 4);
    // 100 bytes make 34 quads, which is 136 characters. In lines of 60 they fall as 60, 60 and 16,
    // with two CRLFs between the lines and none after the last, so the body is 140 bytes.
    EXPECT_EQ(body.find("\r\n"), 60u) << "base64 lines of 60";
    EXPECT_EQ(body.size(), 136u + 4u);

    // An upload over HTTP: the file's bytes as they are, in a form message.
    MimeFormMultipartMaker maker;
    std::unique_ptr<FormMultipart> form = maker.Make("multipart/form-data", 8);
    form->AddField("a b", "x&y=1");
    form->AddFiles("up", {bin});
    form->AddFiles("two", {gif, text});
    int error = -1;
    // The error starts at -1 so the check below proves that Finish wrote 0.
    std::unique_ptr<UploadSource> upload = form->Finish(error);
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(error, 0);
    auto& source = static_cast<MimeUploadSource&>(*upload);
    const std::string message = ReadAll(source.Part(), 1500);
    // The announced length counts what follows the blank line that the
    // message's own header line and first boundary line make.
    const size_t blank = message.find("\r\n\r\n");
    ASSERT_NE(blank, std::string::npos);
    EXPECT_EQ(static_cast<size_t>(upload->EncodedLength()), message.size() - blank - 4);
    EXPECT_NE(message.find("name=\"a b\"\r\n\r\nx&y=1\r\n"), std::string::npos);
    // The file's bytes appear unencoded between its part header and the next boundary.
    EXPECT_NE(message.find("filename=\"data.bin\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes +
                           "\r\n--"),
              std::string::npos)
        << "the file arrives byte for byte";
    EXPECT_NE(message.find("name=\"two\"\r\nContent-Type: multipart/mixed; boundary="), std::string::npos);
    EXPECT_NE(message.find("Content-Disposition: attachment; filename=\"pic.gif\""), std::string::npos);
    EXPECT_EQ(upload->ProgressFirst(), 1) << "one file part at the top; the other field is a multipart";

    std::unique_ptr<FormMultipart> missing = maker.Make("multipart/form-data", 8);
    missing->AddFiles("up", {dir.File("no-such-file")});
    // A missing file makes Finish return null and set a nonzero error.
    EXPECT_EQ(missing->Finish(error), nullptr) << "an unreadable file is not sent as empty";
    EXPECT_NE(error, 0);
}

TEST(MimePart, SourcesOfOtherKinds) {
    MimePart remote;
    remote.SetNames("attachment", nullptr);
    // An http source is expected to go out as a message/external-body part that names the URL, not
    // the fetched document.
    remote.SetSource("http://h.example/a/very/long/path/to/some/document/that/goes/on.html");
    ASSERT_EQ(remote.ChooseEncoding(nullptr, nullptr), kChooseReady);
    const std::string r = ReadAll(remote, 512);
    EXPECT_NE(r.find("Content-Type: message/external-body; access-type=URL;\r\n       URL=\"http://"),
              std::string::npos)
        << r;
    EXPECT_NE(r.find("\r\n         "), std::string::npos) << "the URL goes on in pieces of 40";
    EXPECT_NE(r.find("THIS IS NOT REALLY THE BODY!"), std::string::npos);

    MimePart other;
    other.SetSource("telnet://h.example");
    ASSERT_EQ(other.ChooseEncoding(nullptr, nullptr), kChooseReady);
    EXPECT_EQ(ReadAll(other, 64), "") << "a source of another kind sends nothing";
    EXPECT_EQ(other.EncodedSize(true), 0u);
}

// A file line with escaped bytes at every place around the soft break: each
// output line stays within 76 characters, and joining the soft breaks gives
// back the escaped text.
TEST(MimePart, QuotedPrintableLinesStayWithin76) {
    // A prefix of 60 to 80 'a's moves the escaped bytes across the 76-character limit, so the soft
    // break lands before, inside and after an "=XX" escape. A line must never end in the middle of
    // an escape.
    testing_support::ScratchDir dir;
    const std::string path = dir.File("t.txt");
    for (size_t plain = 60; plain <= 80; ++plain) {
        // Each é and the '=' grow to three characters once escaped. The space at the end of the
        // line is also escaped, both before the CRLF and at the end of the file.
        const std::string line = std::string(plain, 'a') + "\xE9\xE9=\xE9" + std::string(90, 'b') + " ";
        testing_support::WriteWholeFile(path, line + "\r\n" + line);
        MimePart part;
        part.SetSource(path.c_str());
        part.SetEncoding(kPartSevenBit);
        ASSERT_EQ(part.ChooseEncoding(nullptr, nullptr), kChooseReady);
        const std::string all = ReadAll(part, 50);
        const size_t start = all.find("\r\n\r\n");
        ASSERT_NE(start, std::string::npos) << all;
        const std::string body = all.substr(start + 4);
        std::string joined;
        // Every line is checked against the limit. A soft break loses its '=' and joins the next
        // line, while a hard break is put back as CRLF.
        for (size_t at = 0; at < body.size();) {
            size_t end = body.find("\r\n", at);
            if (end == std::string::npos) end = body.size();
            EXPECT_LE(end - at, 76u) << "prefix " << plain << ": " << body.substr(at, end - at);
            const bool soft = end > at && body[end - 1] == '=';
            joined.append(body, at, end - at - (soft ? 1 : 0));
            if (!soft && end < body.size()) joined += "\r\n";
            // Skipping two bytes passes the CRLF, and on the last line it moves at past the body's
            // end, which ends the loop.
            at = end + 2;
        }
        // The second copy ends in "=20" as well, although no line end follows it in the file.
        const std::string escaped = std::string(plain, 'a') + "=E9=E9=3D=E9" + std::string(90, 'b') + "=20";
        EXPECT_EQ(joined, escaped + "\r\n" + escaped) << "prefix " << plain;
    }
}

}  // namespace
