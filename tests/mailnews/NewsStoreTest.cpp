// The news reader's memory of servers, groups and read articles, and the
// files news.rc and newsNNNN.rc that keep it between runs, checked byte
// for byte where the layout is fixed.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "mailnews/NewsStore.h"
#include "tests/support/TestPaths.h"

using namespace testing_support;

namespace {

// Builders of the expected bytes.
std::string U8(uint8_t v) { return std::string(1, static_cast<char>(v)); }
// Big-endian: the high byte comes first, so U16(1003) gives the bytes 0x03 and 0xEB, and U32 is
// two such halves, high half first.
std::string U16(uint16_t v) { return U8(static_cast<uint8_t>(v >> 8)) + U8(static_cast<uint8_t>(v)); }
std::string U32(uint32_t v) { return U16(static_cast<uint16_t>(v >> 16)) + U16(static_cast<uint16_t>(v)); }
// A string is its byte length as U16 followed by the bytes with no terminator; Str("kid") is five
// bytes and Str("") is two zero bytes.
std::string Str(const std::string& s) { return U16(static_cast<uint16_t>(s.size())) + s; }

// A group whose listed articles are read as given.
void List(NewsGroup& g, const std::vector<std::pair<uint32_t, bool>>& articles) {
    // As the tests below show, FindArticle adds a missing article only when given a nonzero mask;
    // with mask 0 it only looks up and returns null for an unknown number.
    for (const auto& a : articles) g.FindArticle(a.first, nullptr, kDefaultArticleMask)->SetRead(a.second);
}

std::vector<std::string> ChildNames(const NewsGroup& g) {
    std::vector<std::string> out;
    for (const auto& c : g.Children()) out.push_back(c->Name());
    return out;
}

// The ranges are ascending numbers at which the read state flips: every number below the first is
// read, then unread and read alternate. Traced: 1 read, 2 unread, 3 read gives {2, 3, 4}, so 4 and
// up are unread; when all listed are read, as with 10 and 11, the single value {12} is left.
TEST(NewsStoreTest, ReadRangesComeFromTheListAndAnswerForEveryNumber) {
    struct Case {
        std::vector<std::pair<uint32_t, bool>> articles;
        std::vector<uint32_t> ranges;
    } const cases[] = {
        {{{5, false}, {6, true}, {7, false}}, {5, 6, 7}},
        {{{10, true}, {11, true}}, {12}},
        {{{3, false}, {4, false}}, {3}},
        {{{1, true}, {2, false}, {3, true}}, {2, 3, 4}},
    };
    for (const Case& c : cases) {
        NewsGroup g("g", nullptr);
        List(g, c.articles);
        EXPECT_EQ(g.BuildReadRanges(), c.ranges);
    }
    // 5, 6, 7: below 5 read, 5 unread, 6 read, 7 and above unread.
    const std::vector<uint32_t> ranges = {5, 6, 7};
    const std::vector<std::pair<uint32_t, bool>> numbers = {{1, true}, {4, true}, {5, false}, {6, true},
                                                             {7, false}, {8, false}, {100, false}};
    // A number is read when an even count of range values is at or below it: 6 has two (5 and 6),
    // so it is read; 7 has three, so it is unread.
    for (const auto& n : numbers) EXPECT_EQ(IsReadIn(ranges, n.first), n.second) << n.first;
    // Empty ranges break that parity rule: with no values nothing counts as read.
    EXPECT_FALSE(IsReadIn({}, 1));

    // A new article of a compacted group takes its read state from the
    // ranges; a pending flip turns it over.
    NewsGroup g("g", nullptr);
    // An article added after this with a nonzero mask starts read or unread as these ranges say,
    // with no list built beforehand.
    g.SetStoredRanges({5, 6, 7});
    EXPECT_TRUE(g.FindArticle(6, nullptr, kDefaultArticleMask)->IsRead());
    // Here the article is made from header text: the subject is kept under field bit 2, and the
    // Date header becomes 784111777, its seconds since 1970 in UTC.
    NewsArticle* five = g.FindArticle(5, "Subject: five\r\nDate: Sun, 06 Nov 1994 08:49:37 GMT\r\n", 159);
    EXPECT_FALSE(five->IsRead());
    EXPECT_STREQ(five->HeaderField(2), "five");
    EXPECT_EQ(five->Date(), 784111777u);
    // The flip is applied by IsRead on top of the stored state.
    five->SetPendingFlip(true);
    EXPECT_TRUE(five->IsRead());
    // Only 6 and 5 were added; the lookup with mask 0 leaves the list alone, hence two records.
    EXPECT_EQ(g.FindArticle(9, nullptr, 0), nullptr);
    EXPECT_EQ(g.Articles().size(), 2u);
}

// Without a list, MarkArticle edits the stored boundaries directly. Traced for {7} with 4 marked
// unread: 1..3 stay read, 4 is unread, 5 and 6 read, 7 and up unread, which is 4, 5, 7. From empty
// ranges, marking 4 read needs a leading 1 so that 1..3 stay unread.
TEST(NewsStoreTest, AnArticleMarkedWithoutAListKeepsTheOthersMarks) {
    struct Case {
        std::vector<uint32_t> ranges;
        uint32_t number;
        bool read;
        std::vector<uint32_t> after;
    } const cases[] = {
        {{7}, 4, false, {4, 5, 7}},        // caught up to 6, then 4 unread: 5 and 6 stay read
        {{7}, 4, true, {7}},               // already read
        {{}, 4, true, {1, 4, 5}},          // nothing read yet: only 4
        {{5, 6, 7}, 5, true, {7}},         // the one unread below 6 read
        {{5, 6, 7}, 9, true, {5, 6, 7, 9, 10}},
        {{3}, 1, false, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        NewsGroup g("g", nullptr);
        g.SetStoredRanges(c.ranges);
        g.MarkArticle(c.number, c.read, nullptr, kDefaultArticleMask);
        EXPECT_EQ(g.StoredRanges(), c.after) << c.number;
        // Marking makes no article record, so the result lives only in the ranges.
        EXPECT_TRUE(g.Articles().empty());
        // Every number from 1 to 11 is checked, so a mark that spilled onto a neighbour would
        // show.
        for (uint32_t n = 1; n < 12; ++n)
            EXPECT_EQ(g.IsRead(n), n == c.number ? c.read : IsReadIn(c.ranges, n)) << c.number << " " << n;
    }
    // With a list the article's own record takes the mark.
    NewsGroup g("g", nullptr);
    List(g, {{3, true}, {4, true}});
    // With records present the mark lands on the record; the ranges rebuilt from the list, {4},
    // also count 1 and 2 as read, since they lie below the first boundary.
    g.MarkArticle(4, false, nullptr, kDefaultArticleMask);
    EXPECT_FALSE(g.FindArticle(4, nullptr, 0)->IsRead());
    EXPECT_EQ(g.BuildReadRanges(), (std::vector<uint32_t>{4}));
}

TEST(NewsStoreTest, UnreadCountsMarkAllReadAndCompaction) {
    NewsGroup g("g", nullptr);
    // The low and high numbers 1 and 20 are the span that CountUnread(true) walks.
    g.SetRange(1, 20);
    // Without articles and ranges the count stays what the server said.
    g.SetUnread(20);
    g.CountUnread(true);
    EXPECT_EQ(g.Unread(), 20u);
    // Listed 10..12 (11 read); 1..4 read by the ranges, 5..9 and 13..20 not.
    g.SetStoredRanges({5});
    List(g, {{10, false}, {11, true}, {12, false}});
    // With false only listed records count: 10 and 12 are unread, so 2.
    g.CountUnread(false);
    EXPECT_EQ(g.Unread(), 2u);
    // With true the unlisted numbers of 1..20 count too, by the ranges {5}: 1..4 read, 5..9 unread
    // (5) and 13..20 unread (8), plus the 2 listed.
    g.CountUnread(true);
    EXPECT_EQ(g.Unread(), 2u + 5u + 8u);

    // Compaction replaces the stored ranges with those built from the list alone, so 5..9, unread
    // by the old ranges, now lie below the first boundary 10 and read as read.
    g.CompactArticles();
    EXPECT_TRUE(g.Articles().empty());
    EXPECT_EQ(g.StoredRanges(), (std::vector<uint32_t>{10, 11, 12}));
    EXPECT_EQ(g.Unread(), 2u);

    // MarkAllRead leaves one boundary just past the high number 20, so everything through 20 is
    // read and the count drops to 0.
    g.MarkAllRead();
    EXPECT_EQ(g.StoredRanges(), std::vector<uint32_t>{21});
    EXPECT_EQ(g.Unread(), 0u);
    for (uint32_t n : {1u, 10u, 20u}) EXPECT_TRUE(g.IsRead(n));
    // 21 sits on the boundary and so is unread, ready for articles that arrive later.
    EXPECT_FALSE(g.IsRead(21));
}

TEST(NewsStoreTest, GroupTreeKeepsByteOrderAndShortNames) {
    NewsServer server("host", false, "news0001.rc");
    NewsGroup& root = server.Root();
    // Children come out in byte order whatever the order of insertion, and a dotted path puts its
    // last component under the group named by the earlier ones.
    for (const char* name : {"c", "a", "b", "a.z", "a.m"}) ASSERT_NE(root.FindOrAddPath(name, &server, true), nullptr);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"a", "b", "c"}));
    NewsGroup* a = root.FindOrAddPath("a", &server, false);
    EXPECT_EQ(ChildNames(*a), (std::vector<std::string>{"m", "z"}));
    EXPECT_EQ(root.FindOrAddPath("a.m", &server, false)->DottedName(), "a.m");
    // With create false an unknown path yields null and adds nothing.
    EXPECT_EQ(root.FindOrAddPath("a.q", &server, false), nullptr);
    // A prefix made on the way is no group until named itself.
    NewsGroup* deep = root.FindOrAddPath("x.y", &server, true);
    EXPECT_TRUE(deep->Flags() & NewsGroup::kRealGroup);
    EXPECT_FALSE(root.FindOrAddPath("x", &server, false)->Flags() & NewsGroup::kRealGroup);
    // Components that would carry the name to 100 bytes are left out.
    const std::string part(40, 'p');
    // Two 40-byte parts and a dot make 81 bytes; a third part would give 122, so it is dropped and
    // the node returned is the two-part group.
    NewsGroup* longest = root.FindOrAddPath(part + "." + part + "." + part, &server, true);
    EXPECT_EQ(longest->DottedName(), part + "." + part);
}

// Each test gets its own scratch directory; Bytes reads one of its files whole by name.
class NewsFilesTest : public ::testing::Test {
protected:
    std::string Bytes(const std::string& name) const { return ReadWholeFile(dir_.File(name)); }
    ScratchDir dir_;
};

TEST_F(NewsFilesTest, NewsRcNamesEachServerAndItsFile) {
    NewsStore store;
    store.SetDirectory(dir_.Path());
    // The second argument asks for a secure server, and the third lets FindServer add one that is
    // missing.
    ASSERT_NE(store.FindServer("news.one", false, true), nullptr);
    ASSERT_NE(store.FindServer("news.two", true, true), nullptr);
    // Host and secure flag together pick a server: news.two exists only as secure, so the plain
    // lookup fails.
    EXPECT_EQ(store.FindServer("news.two", false, false), nullptr);
    ASSERT_TRUE(store.WriteNewsRc());
    // Traced: version 1003, then 2, the number of the last newsNNNN.rc name handed out; then per
    // server two bytes of value 1, the host (secure ones prefixed ":snews:") and the file name; a
    // single 0 ends the list.
    EXPECT_EQ(Bytes("news.rc"), U16(1003) + U16(2) + U8(1) + U8(1) + Str("news.one") + Str("news0001.rc") + U8(1) +
                                    U8(1) + Str(":snews:news.two") + Str("news0002.rc") + U8(0));
    // Servers never used leave no file of their own.
    EXPECT_EQ(Bytes("news0001.rc"), "");
}

TEST_F(NewsFilesTest, ServerFileHoldsTheTreeWithMarksCountsAndRanges) {
    NewsServer server("host", false, "news0001.rc");
    server.SetLastGroupListTime(0x01020304);
    NewsGroup* top = server.FindGroup("top", true, dir_.Path());
    top->SetFlag(NewsGroup::kSubscribed, true);
    List(*top, {{5, false}, {6, true}, {7, false}});
    // A prefix-only child (made on the way to a group then forgotten).
    NewsGroup* leaf = server.FindGroup("top.kid.leaf", true, dir_.Path());
    leaf->SetFlag(NewsGroup::kNotSaved, true);
    // The tree is written under the server's own file name in the given directory.
    ASSERT_TRUE(server.SaveGroupFile(dir_.Path()));
    // A group record: a flags byte, the name, a second string (empty here), a byte, the U32 unread
    // count, a U16 count of range values and the values, then 2 opening the children and 0 closing
    // them; kid's children are empty because leaf is kNotSaved.
    const std::string kid = U8(0x01) + Str("kid") + Str("") + U8(0) + U32(0) + U16(0) + U8(2) + U8(0);
    // After the version comes the U32 list time set above; top's count 2 is its unread 5 and 7,
    // and the final 0 closes the root's child list.
    EXPECT_EQ(Bytes("news0001.rc"), U16(1003) + U32(0x01020304) + U8(0x81) + Str("top") + Str("") + U8(1) + U32(2) +
                                        U16(3) + U32(5) + U32(6) + U32(7) + U8(2) + kid + U8(0) + U8(0));

    // Read back: the same tree, marks and ranges.
    NewsServer again("host", false, "news0001.rc");
    // No load is called here: FindGroup with the directory brings in the saved tree.
    NewsGroup* back = again.FindGroup("top", true, dir_.Path());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsSubscribed());
    EXPECT_EQ(back->Unread(), 2u);
    EXPECT_EQ(back->StoredRanges(), (std::vector<uint32_t>{5, 6, 7}));
    EXPECT_EQ(again.LastGroupListTime(), 0x01020304u);
    // The prefix group kid comes back, but leaf, left out when writing, does not.
    EXPECT_NE(again.FindGroup("top.kid", false, dir_.Path()), nullptr);
    EXPECT_EQ(again.FindGroup("top.kid.leaf", false, dir_.Path()), nullptr);
}

TEST_F(NewsFilesTest, OversizedRangesAndOldVersionsReadAsThePartsThatFit) {
    // More than the writer's scratch holds: written with no ranges.
    {
        NewsServer server("host", false, "news0001.rc");
        // 8192 ascending odd values, each a boundary, more than the writer has room for.
        std::vector<uint32_t> many(8192);
        for (uint32_t i = 0; i < many.size(); ++i) many[i] = 2 * i + 1;
        server.FindGroup("g", true, dir_.Path())->SetStoredRanges(many);
        ASSERT_TRUE(server.SaveGroupFile(dir_.Path()));
        const std::string bytes = Bytes("news0001.rc");
        // Offset 17 is the range count: 6 bytes of version and time, 1 flags byte, 3 for Str("g"),
        // 2 for the empty string, 1 byte and 4 for the unread count.
        EXPECT_EQ(bytes.substr(6 + 1 + 3 + 2 + 1 + 4, 2), U16(0));
    }
    // name and ranges are the expected name length and range count, firstKept the first value that
    // survives, count the unread count read back.
    struct Case {
        const char* what;
        std::string file;
        size_t name, ranges, firstKept;
        uint32_t count;
    };
    std::string tenThousand;
    for (uint32_t i = 0; i < 10000; ++i) tenThousand += U32(i + 1);
    const std::string longName(30000, 'n');
    // Version 1001 records hold low and high numbers (10 and 19) where 1003 has the count, and no
    // child-list byte; the count becomes 19 - 10 + 1 = 10. In the long-name case 690 values
    // survive, 9311 through 10000; dropping 9310, an even number, keeps the parity and so the read
    // state of every number from 9311 up.
    const Case cases[] = {
        {"version 1001 counts high - low + 1",
         U16(1001) + U32(0) + U8(0x81) + Str("old") + Str("") + U8(0) + U32(10) + U32(19) + U16(1) + U32(12) + U8(0),
         3, 1, 12, 10},
        // 2765 bytes are left for ranges: 691 values would fit, but an even
        // number is dropped from the front, leaving 690.
        {"a long name leaves room for the newest ranges only",
         U16(1003) + U32(0) + U8(0x81) + Str(longName) + Str("") + U8(0) + U32(1) + U16(10000) + tenThousand + U8(0),
         30000, 690, 9311, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case goes through the same file name, overwritten each time.
        WriteWholeFile(dir_.File("news0009.rc"), c.file);
        NewsServer server("host", false, "news0009.rc");
        // The group parsed from the file is the root's single child.
        ASSERT_TRUE(server.LoadGroupFile(dir_.Path()));
        ASSERT_EQ(server.Root().Children().size(), 1u);
        const NewsGroup& g = *server.Root().Children()[0];
        EXPECT_EQ(g.Name().size(), c.name);
        EXPECT_EQ(g.Unread(), c.count);
        ASSERT_EQ(g.StoredRanges().size(), c.ranges);
        EXPECT_EQ(g.StoredRanges().front(), c.firstKept);
    }
}

TEST_F(NewsFilesTest, SubscriptionsReadRangesAndServerFilesSurviveRestarts) {
    std::set<std::string> files;
    int made = 0;
    // Each run starts a new store that reads the news.rc left by the run before; the first run
    // finds none, so the result is ignored.
    for (int run = 0; run < 3; ++run) {
        NewsStore store;
        store.SetDirectory(dir_.Path());
        store.SetDefaultServer("default.host", false);
        (void)store.ReadNewsRc();
        if (run == 0) {
            // An empty host resolves to the default server set above; later runs find it by its
            // name.
            NewsServer* s = store.FindServer("", false, true);
            NewsGroup* g = s->FindGroup("zintu.reader", true, dir_.Path());
            g->SetFlag(NewsGroup::kSubscribed, true);
            List(*g, {{5, false}, {6, true}, {7, false}});
            NewsGroup* other = s->FindGroup("zintu.misc", true, dir_.Path());
            List(*other, {{10, true}, {11, true}});
            // A flip the user asked for is applied when written.
            s->FindGroup("zintu.flip", true, dir_.Path())->SetFlag(NewsGroup::kFlipPending, true);
        } else {
            // From the second run on, everything checked comes only from the files written by
            // earlier runs.
            NewsServer* s = store.FindServer("default.host", false, false);
            ASSERT_NE(s, nullptr);
            NewsGroup* g = s->FindGroup("zintu.reader", true, dir_.Path());
            EXPECT_TRUE(g->IsSubscribed());
            EXPECT_EQ(g->StoredRanges(), (std::vector<uint32_t>{5, 6, 7}));
            // misc listed 10 and 11 as read, so its ranges are {12}.
            EXPECT_EQ(s->FindGroup("zintu.misc", false, dir_.Path())->StoredRanges(), std::vector<uint32_t>{12});
            // The pending flip set on the first run was applied on write, leaving the group
            // subscribed.
            EXPECT_TRUE(s->FindGroup("zintu.flip", false, dir_.Path())->IsSubscribed());
            EXPECT_FALSE(s->FindGroup("zintu.misc", false, dir_.Path())->IsSubscribed());
        }
        // Twelve more servers over the runs, each with its own file; the
        // counter passes 9 and goes on in letters ("news000A.rc").
        for (int i = 0; i < (run < 2 ? 5 : 2); ++i, ++made) {
            // Odd counters make secure servers, so plain and secure entries alternate; the runs
            // add 5, 5 and 2, twelve in all.
            NewsServer* s = store.FindServer("host" + std::to_string(made), made % 2 == 1, true);
            files.insert(s->FileName());
            // The added group gives each server something to save, so every one of their files has
            // content.
            s->FindGroup("a.group", true, dir_.Path());
        }
        ASSERT_TRUE(store.WriteNewsRc());
    }
    EXPECT_EQ(files.size(), 12u);
    EXPECT_EQ(files.count("news000A.rc"), 1u);
    for (const std::string& f : files) EXPECT_FALSE(Bytes(f).empty()) << f;
    // The default server, created first, took news0001.rc, so none of the twelve gets that name.
    EXPECT_EQ(files.count("news0001.rc"), 0u) << "the default server's file came first";
}

TEST_F(NewsFilesTest, StoredFileNamesAreFilesOfTheProfileOnly) {
    // The first entry's stored file name leads outside the directory, and the stored counter is 3.
    WriteWholeFile(dir_.File("news.rc"), U16(1003) + U16(3) + U8(1) + U8(1) + Str("evil") + Str("..\\..\\x.rc") +
                                             U8(1) + U8(1) + Str(":SNEWS:sec") + Str("news0003.rc") + U8(0));
    NewsStore store;
    store.SetDirectory(dir_.Path());
    ASSERT_TRUE(store.ReadNewsRc());
    ASSERT_EQ(store.Servers().size(), 2u);
    // That name is not kept; the server gets a fresh one, news0004.rc, the next after the counter
    // 3.
    EXPECT_EQ(store.Servers()[0]->FileName(), "news0004.rc");
    // The ":SNEWS:" prefix is recognised in upper case too and is stripped from the host.
    EXPECT_TRUE(store.Servers()[1]->IsSecure());
    EXPECT_EQ(store.Servers()[1]->Host(), "sec");
    // A plain file name of the profile is kept as stored.
    EXPECT_EQ(store.Servers()[1]->FileName(), "news0003.rc");
}

TEST_F(NewsFilesTest, HeaderCacheKeepsEachArticlesOverview) {
    NewsGroup g("g", nullptr);
    // Article 3 is made from header text with the default mask; article 9 has mask 3 and only a
    // subject.
    g.FindArticle(3, "From: a@b\r\nSubject: three\r\nMessage-ID: <3@x>\r\n", kDefaultArticleMask);
    g.FindArticle(9, "Subject: nine\r\n", 3);
    std::FILE* f = std::fopen(dir_.File("cache").c_str(), "wb");
    ASSERT_TRUE(f);
    ASSERT_TRUE(g.WriteHeaderCache(f));
    std::fclose(f);
    // Each record: number, mask, one string per stored bit (absent empty).
    EXPECT_EQ(Bytes("cache").substr(0, 8 + 2 + 3), U32(3) + U32(159) + Str("a@b"));
    NewsGroup back("g", nullptr);
    f = std::fopen(dir_.File("cache").c_str(), "rb");
    ASSERT_TRUE(f);
    // Reading back rebuilds the records from the file alone.
    back.ReadHeaderCache(f);
    std::fclose(f);
    ASSERT_EQ(back.Articles().size(), 2u);
    EXPECT_STREQ(back.FindArticle(3, nullptr, 0)->HeaderField(16), "<3@x>");
    // A field stored as an empty string reads back as null.
    EXPECT_EQ(back.FindArticle(3, nullptr, 0)->HeaderField(4), nullptr);
    EXPECT_STREQ(back.FindArticle(9, nullptr, 0)->HeaderField(2), "nine");
    // The mask is kept as written, so article 9 still has 3 though only its subject had text.
    EXPECT_EQ(back.FindArticle(9, nullptr, 0)->Headers().Mask(), 3u);
}

}  // namespace
