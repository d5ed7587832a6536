/*
 * Builds window-set files byte by byte or through WriteWindowSet, then checks what ReadWindowSet
 * and ReadWindowSetText make of them. Builder lays down big-endian fields so that files of older
 * binary versions can be made by hand. TempFile, FileOf and BytesOf move bytes between memory and
 * a temporary FILE, so the writer's output can be inspected and fed back to the reader. FullRecord
 * sets every field away from its default, and ExpectSame compares two records field by field, so a
 * round trip shows any field that is lost, moved or narrowed.
 */
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "windows/WindowSetFile.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Big-endian fields as the file holds them, to build files of older versions.
struct Builder {
    Bytes bytes;
    // Each call appends one byte and returns the builder, so calls chain in file order; only the
    // low eight bits of v are kept.
    Builder& u8(unsigned v) {
        bytes.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    // High byte first: u16(1005) appends 0x03 then 0xED.
    Builder& u16(unsigned v) { return u8(v >> 8).u8(v & 0xFF); }
    // Two 16-bit halves, high half first: u32(70000) appends 00 01 11 70.
    Builder& u32(unsigned long v) { return u16((v >> 16) & 0xFFFF).u16(v & 0xFFFF); }
    // A 16-bit length followed by the characters, with no terminator: str("A") gives 00 01 41, and
    // str("") gives 00 00 alone.
    Builder& str(const std::string& s) {
        u16(static_cast<unsigned>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
};

// Owns one temporary file for a test; the destructor closes it only when tmpfile succeeded.
struct TempFile {
    FILE* f = tmpfile();
    ~TempFile() {
        if (f) fclose(f);
    }
};

// Writes the bytes and rewinds, so the reader starts at the version field; the file stays owned by
// t.
FILE* FileOf(TempFile& t, const Bytes& bytes) {
    fwrite(bytes.data(), 1, bytes.size(), t.f);
    rewind(t.f);
    return t.f;
}

// The size is the position the writer leaves, so this relies on WriteWindowSet ending at the end
// of its output; EXPECT rather than ASSERT is used because the helper returns a value.
Bytes BytesOf(const std::vector<WindowSetRecord>& windows) {
    TempFile t;
    EXPECT_TRUE(WriteWindowSet(t.f, windows));
    long size = ftell(t.f);
    rewind(t.f);
    Bytes bytes(static_cast<size_t>(size));
    EXPECT_EQ(fread(bytes.data(), 1, bytes.size(), t.f), bytes.size());
    return bytes;
}

// The number 70000 and links[3] of 65545 need more than 16 bits, and most flags differ from their
// defaults, so a field written too narrow, or not written at all, fails the round trip.
WindowSetRecord FullRecord() {
    WindowSetRecord w;
    w.number = 70000;
    w.showScrollBars = false;
    w.showWindowToolbars = false;
    w.showAllGroups = 1;
    w.showAllMessages = 1;
    w.showThreads = 1;
    w.newsSort = 2;
    w.specialKind = 4;
    w.links[0] = 3;
    w.links[3] = 65536 + 9;
    w.left = 10;
    w.top = 0xFFF6;  // -10: partly above the client area
    w.width = 640;
    w.height = 480;
    w.showState = 2;
    w.imageMode = 1;
    w.bottomToolbar = false;
    w.scale = 150;
    w.documentMode = 1;
    w.reservedByte = 7;
    // Nonzero in all four bytes, so a reserved word kept in fewer bytes would not read back equal.
    w.reservedWord = 0xDEADBEEF;
    w.homeUrl = "http://127.0.0.1/home.html";
    w.historyPosition = 2;
    WindowSetEntry page;
    page.url = "http://127.0.0.1/a.html";
    page.title = "Page A";
    WindowSetEntry posted;
    posted.url = "http://127.0.0.1/cgi/form";
    posted.posted = true;
    // Holds '+', '&' and '%', which must come back byte for byte, not decoded.
    posted.postData = "name=a+b&x=%26";
    posted.title = "Answer";
    WindowSetEntry group;
    group.url = "news:comp.test";
    group.kind = 3;
    group.newsState = 0x01020304;
    group.newsFirst = 5;
    group.newsLast = 6;
    group.newsCount = 7;
    // The default entry between full ones has no address, so the short form of an entry must not
    // shift the entries after it.
    w.history = {page, posted, WindowSetEntry{}, group};
    return w;
}

void ExpectSame(const WindowSetRecord& a, const WindowSetRecord& b) {
    EXPECT_EQ(a.number, b.number);
    EXPECT_EQ(a.showScrollBars, b.showScrollBars);
    EXPECT_EQ(a.showWindowToolbars, b.showWindowToolbars);
    EXPECT_EQ(a.showAllGroups, b.showAllGroups);
    EXPECT_EQ(a.showAllMessages, b.showAllMessages);
    EXPECT_EQ(a.showThreads, b.showThreads);
    EXPECT_EQ(a.newsSort, b.newsSort);
    EXPECT_EQ(a.specialKind, b.specialKind);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a.links[i], b.links[i]) << i;
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.top, b.top);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.showState, b.showState);
    EXPECT_EQ(a.imageMode, b.imageMode);
    EXPECT_EQ(a.bottomToolbar, b.bottomToolbar);
    EXPECT_EQ(a.scale, b.scale);
    EXPECT_EQ(a.documentMode, b.documentMode);
    EXPECT_EQ(a.reservedByte, b.reservedByte);
    EXPECT_EQ(a.reservedWord, b.reservedWord);
    EXPECT_EQ(a.homeUrl, b.homeUrl);
    EXPECT_EQ(a.historyPosition, b.historyPosition);
    // ASSERT leaves only this helper, which keeps the loop below from indexing past the shorter
    // history.
    ASSERT_EQ(a.history.size(), b.history.size());
    for (size_t i = 0; i < a.history.size(); ++i) {
        const WindowSetEntry &x = a.history[i], &y = b.history[i];
        EXPECT_EQ(x.url, y.url) << i;
        EXPECT_EQ(x.posted, y.posted) << i;
        EXPECT_EQ(x.postData, y.postData) << i;
        EXPECT_EQ(x.kind, y.kind) << i;
        EXPECT_EQ(x.title, y.title) << i;
        EXPECT_EQ(x.newsState, y.newsState) << i;
        EXPECT_EQ(x.newsFirst, y.newsFirst) << i;
        EXPECT_EQ(x.newsLast, y.newsLast) << i;
        EXPECT_EQ(x.newsCount, y.newsCount) << i;
    }
}

TEST(WindowSetFile, WritesVersion1014AndReadsEveryFieldBack) {
    WindowSetRecord second;
    second.history = {};
    // The second record keeps every default and has no history, so a bare record follows a full
    // one.
    Bytes bytes = BytesOf({FullRecord(), second});
    // Version 1014 and the count, big-endian.
    ASSERT_GE(bytes.size(), 8u);
    // 0x03F6 is 1014, and the next two bytes, 0x0002, count the two records.
    EXPECT_EQ(bytes[0], 0x03);
    EXPECT_EQ(bytes[1], 0xF6);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[3], 0x02);
    // The window number follows as 32 bits.
    EXPECT_EQ(bytes[4], 0x00);
    // 0x00011170 is 70000, so the number takes all 32 bits.
    EXPECT_EQ(bytes[5], 0x01);
    EXPECT_EQ(bytes[6], 0x11);
    EXPECT_EQ(bytes[7], 0x70);

    TempFile t;
    std::vector<WindowSetRecord> read;
    ASSERT_EQ(ReadWindowSet(FileOf(t, bytes), &read), WindowSetReadResult::kRead);
    ASSERT_EQ(read.size(), 2u);
    ExpectSame(read[0], FullRecord());
    ExpectSame(read[1], second);
}

TEST(WindowSetFile, AnEntryWithoutAddressIsItsLengthAlone) {
    WindowSetRecord w;
    w.history = {WindowSetEntry{}};
    w.historyPosition = 1;
    WindowSetRecord noHistory;
    // The empty entry adds two bytes to a record without history.
    EXPECT_EQ(BytesOf({w}).size(), BytesOf({noHistory}).size() + 2);
}

// A version 1005 file: 16-bit numbers and links, no tool-bar, news, kind,
// fourth link or mode fields, no newsgroup state.
TEST(WindowSetFile, ReadsTheFieldsOfVersion1005) {
    Builder b;
    // Version 1005, one record.
    b.u16(1005).u16(1);
    b.u16(12).u8(1);                    // number, scroll bars
    b.u16(2).u16(0).u16(5);             // links 1-3
    b.u16(1).u16(2).u16(300).u16(200);  // place
    b.u8(1).u8(2).u8(1).u16(80);        // minimised, image mode, bottom bar, scale
    b.str("http://127.0.0.1/h");
    // History count 2, then position 1; the count decides how many entries follow, as the size
    // check below confirms.
    b.u16(2).u16(1);
    // Address, two single bytes of which the second is the kind (3 on the news entry below), then
    // the title.
    b.str("http://127.0.0.1/a").u8(0).u8(0).str("A");
    b.str("news:g").u8(0).u8(3).str("G");  // no newsgroup state before 1007
    TempFile t;
    std::vector<WindowSetRecord> read;
    ASSERT_EQ(ReadWindowSet(FileOf(t, b.bytes), &read), WindowSetReadResult::kRead);
    ASSERT_EQ(read.size(), 1u);
    const WindowSetRecord& w = read[0];
    EXPECT_EQ(w.number, 12u);
    EXPECT_TRUE(w.showScrollBars);
    EXPECT_TRUE(w.showWindowToolbars);
    EXPECT_EQ(w.links[0], 2u);
    EXPECT_EQ(w.links[2], 5u);
    // Only three links are stored in 1005, so the fourth keeps zero.
    EXPECT_EQ(w.links[3], 0u);
    EXPECT_EQ(w.width, 300);
    EXPECT_EQ(w.showState, 1);
    EXPECT_EQ(w.imageMode, 2);
    EXPECT_EQ(w.scale, 80);
    EXPECT_EQ(w.homeUrl, "http://127.0.0.1/h");
    ASSERT_EQ(w.history.size(), 2u);
    EXPECT_EQ(w.history[1].kind, 3);
    EXPECT_EQ(w.history[1].title, "G");
}

// Versions 1012 and 1013 kept the document mode inverted; 1014 plainly.
TEST(WindowSetFile, DocumentModeByteByVersion) {
    struct Case {
        unsigned version, stored, mode;
    } cases[] = {{1012, 0, 1}, {1012, 1, 0}, {1013, 0, 1}, {1014, 0, 0}, {1014, 5, 1}};
    for (const Case& c : cases) {
        Builder b;
        b.u16(c.version).u16(1);
        // 32-bit number, then six one-byte flags.
        b.u32(1).u8(1).u8(1).u8(0).u8(0).u8(0).u8(0);
        // From 1013 on one more flag byte sits here; without it, the fields after it would be
        // misaligned.
        if (c.version >= 1013) b.u8(0);
        // The four 32-bit links.
        b.u32(0).u32(0).u32(0).u32(0);
        // Place, show state, image mode, bottom bar and scale.
        b.u16(0).u16(0).u16(100).u16(100).u8(0).u8(3).u8(1).u16(100);
        // The document-mode byte under test, then the reserved byte and the reserved word.
        b.u8(c.stored).u8(0).u32(0);
        // Empty home address, zero history entries, position zero.
        b.str("").u16(0).u16(0);
        TempFile t;
        std::vector<WindowSetRecord> read;
        ASSERT_EQ(ReadWindowSet(FileOf(t, b.bytes), &read), WindowSetReadResult::kRead) << c.version;
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].documentMode, c.mode) << c.version << " " << c.stored;
    }
}

TEST(WindowSetFile, TwentyFiveWindowsRestoreTwenty) {
    std::vector<WindowSetRecord> many(25);
    for (size_t i = 0; i < many.size(); ++i) many[i].number = static_cast<uint32_t>(i + 1);
    TempFile t;
    std::vector<WindowSetRecord> read;
    ASSERT_EQ(ReadWindowSet(FileOf(t, BytesOf(many)), &read), WindowSetReadResult::kRead);
    // The read still succeeds and keeps the first 20 in file order, the last being number 20, so
    // the surplus is dropped from the end.
    ASSERT_EQ(read.size(), 20u);
    EXPECT_EQ(read[19].number, 20u);
}

TEST(WindowSetFile, OtherVersionsAreNotRecordFiles) {
    // 1002 and 1004 lie below, and 1015 and 0xFFFF above, the binary versions read elsewhere here;
    // a count of zero follows, so only the version can make the file unacceptable.
    for (unsigned version : {0u, 1002u, 1004u, 1015u, 0xFFFFu}) {
        Builder b;
        b.u16(version).u16(0);
        TempFile t;
        std::vector<WindowSetRecord> read;
        // kNotRecordFile, not kDamaged: an unknown version is reported apart from a broken file.
        EXPECT_EQ(ReadWindowSet(FileOf(t, b.bytes), &read), WindowSetReadResult::kNotRecordFile) << version;
    }
}

// A file cut anywhere inside its records restores nothing.
TEST(WindowSetFile, ACutFileIsDamagedAtEveryLength) {
    Bytes whole = BytesOf({FullRecord(), FullRecord()});
    // Every cut length is tried, from 2 bytes (the version alone) to one byte short of the whole.
    for (size_t n = 2; n < whole.size(); ++n) {
        TempFile t;
        std::vector<WindowSetRecord> read;
        Bytes cut(whole.begin(), whole.begin() + static_cast<long>(n));
        EXPECT_EQ(ReadWindowSet(FileOf(t, cut), &read), WindowSetReadResult::kDamaged) << n;
        // No record read before the cut is handed back.
        EXPECT_TRUE(read.empty()) << n;
    }
}

TEST(WindowSetFile, TooManyHistoryEntriesAreNotWritten) {
    WindowSetRecord w;
    // 0x10000 entries is one more than a 16-bit count can hold, and the writer returns false.
    w.history.resize(0x10000);
    TempFile t;
    EXPECT_FALSE(WriteWindowSet(t.f, {w}));
}

FILE* TextFileOf(TempFile& t, const std::string& text) {
    return FileOf(t, Bytes(text.begin(), text.end()));
}

TEST(WindowSetFile, ReadsTheTextForm) {
    TempFile t;
    std::vector<WindowSetRecord> read;
    // Version 1002 and two windows; the first has left -20, top 5, width 400, height 300, show
    // state 2, image mode 1, a home line, history count 2 and position 2, then one address line
    // per entry.
    ASSERT_TRUE(ReadWindowSetText(TextFileOf(t,
                                             "1002\n2\n"
                                             "-20\n5\n400\n300\n2\n1\nhttp://127.0.0.1/home\n2\n2\n"
                                             "http://127.0.0.1/a\nhttp://127.0.0.1/b\n"
                                             "0\n0\n100\n100\n0\n3\nx\n0\n0\n"),
                                  &read));
    ASSERT_EQ(read.size(), 2u);
    // The left edge comes back as an unsigned 16-bit value, so the cast recovers -20.
    EXPECT_EQ(static_cast<int16_t>(read[0].left), -20);
    EXPECT_EQ(read[0].height, 300);
    EXPECT_EQ(read[0].showState, 2);
    EXPECT_EQ(read[0].imageMode, 1);
    EXPECT_EQ(read[0].homeUrl, "http://127.0.0.1/home");
    EXPECT_EQ(read[0].historyPosition, 2);
    ASSERT_EQ(read[0].history.size(), 2u);
    EXPECT_EQ(read[0].history[1].url, "http://127.0.0.1/b");
    // Text entries hold only an address line, so the kind stays zero.
    EXPECT_EQ(read[0].history[1].kind, 0);
    // A home line shorter than two characters is no home page.
    EXPECT_EQ(read[1].homeUrl, "");
}

TEST(WindowSetFile, TextFormVersionsAndCutFiles) {
    // 1000 has no image-mode or home line, and 1001 adds the image mode; 1003 and 1014 are
    // refused; a file that ends inside a record, or holds fewer records than its count, gives
    // false.
    struct Case {
        const char* text;
        bool ok;
        size_t windows;
    } cases[] = {
        {"1000\n1\n0\n0\n10\n10\n0\n1\n1\nhttp://127.0.0.1/\n", true, 1},  // no image mode, no home
        {"1001\n1\n0\n0\n10\n10\n0\n3\n0\n0\n", true, 1},
        {"1003\n0\n", false, 0},
        {"1014\n0\n", false, 0},
        {"1002\n1\n0\n0\n10\n", false, 0},  // ends inside the record
        {"1002\n2\n0\n0\n10\n10\n0\n3\nhttp://127.0.0.1/h\n0\n0\n", false, 0},
    };
    for (const Case& c : cases) {
        TempFile t;
        std::vector<WindowSetRecord> read;
        EXPECT_EQ(ReadWindowSetText(TextFileOf(t, c.text), &read), c.ok) << c.text;
        // A failed read leaves the vector empty, even when earlier records were complete.
        EXPECT_EQ(read.size(), c.windows) << c.text;
    }
}

}  // namespace
