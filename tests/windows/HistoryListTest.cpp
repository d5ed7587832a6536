/*
 * Checks HistoryList, which keeps each address once at its latest visit. Addresses are trimmed but
 * compared case-sensitively, and the list is bounded by a limit that turns negative values into
 * zero. A cursor walks the entries from newest to oldest. The list saves to a text file newest
 * first, as address, title and time lines, and reading the file back stops at the first incomplete
 * entry.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/TextFile.h"
#include "tests/support/TestPaths.h"
#include "windows/HistoryList.h"

using testing_support::ReadWholeFile;
using testing_support::ScratchDir;
using testing_support::WriteWholeFile;

namespace {

// Keeps NewestFirst's order, so the comparisons below check order as well as content.
std::vector<std::string> Urls(const HistoryList& list) {
    std::vector<std::string> urls;
    for (const GlobalHistoryEntry& e : list.NewestFirst()) urls.push_back(e.url);
    return urls;
}

TEST(HistoryList, KeepsEachAddressOnceAtItsLastVisit) {
    struct Case {
        int limit;
        std::vector<const char*> visits;
        std::vector<std::string> newestFirst;
    } cases[] = {
        {10, {"A", "B", "A"}, {"A", "B"}},
        {10, {" A ", "A"}, {"A"}},         // trimmed before comparing
        {10, {"a", "A"}, {"A", "a"}},      // compared exactly
        {2, {"A", "B", "C"}, {"C", "B"}},  // at the limit the oldest goes
        {2, {"A", "B", "A", "C"}, {"C", "A"}},
        {0, {"A"}, {}},
        {-200, {"A"}, {}},  // the default setting keeps nothing
        {10, {"", "  ", nullptr}, {}},
    };
    // In the case with limit 2 and visits A, B, A, C, the second visit moves A to the newest
    // place, so B is the oldest when C arrives and is the one dropped.
    for (const Case& c : cases) {
        HistoryList list(c.limit);
        // Times start at 100 and rise by one per visit, so each visit is later than the one
        // before.
        std::time_t t = 100;
        for (const char* url : c.visits) list.Add(url, "title", t++);
        // The limit and visit count are printed so a failing case can be told apart.
        EXPECT_EQ(Urls(list), c.newestFirst) << c.limit << " " << c.visits.size();
    }
}

// With limit 5 holding A to D, SetLimit(2) keeps only D and C. SetLimit(-1) is stored as 0 and
// empties the list.
TEST(HistoryList, LoweringTheLimitDropsTheOldestAtOnce) {
    HistoryList list(5);
    for (const char* url : {"A", "B", "C", "D"}) list.Add(url, url, 1);
    list.SetLimit(2);
    EXPECT_EQ(Urls(list), (std::vector<std::string>{"D", "C"}));
    list.SetLimit(-1);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Limit(), 0);
}

// The title " Page A " comes back as "Page A", so titles are trimmed as well. Stepping past the
// oldest entry gives null for both the address and the title.
TEST(HistoryList, CursorWalksFromTheNewest) {
    HistoryList list(5);
    list.Add("A", " Page A ", 10);
    list.Add("B", "Page B", 20);
    EXPECT_STREQ(list.LastEntryUrl(), "B");
    EXPECT_STREQ(list.CursorTitle(), "Page B");
    EXPECT_EQ(list.CursorTime(), 20);
    EXPECT_STREQ(list.PreviousEntryUrl(), "A");
    EXPECT_STREQ(list.CursorTitle(), "Page A");
    EXPECT_EQ(list.PreviousEntryUrl(), nullptr);
    EXPECT_EQ(list.CursorTitle(), nullptr);
    ASSERT_NE(list.FindByUrl("A"), nullptr);
    EXPECT_EQ(list.FindByUrl("A")->visited, 10);
    EXPECT_EQ(list.FindByUrl("C"), nullptr);
}

// Two entries are saved to a real file, the text is checked for newest-first order, and then the
// file is loaded into a fresh list.
TEST(HistoryList, FileHoldsNewestFirstAndReadsBackInOrder) {
    ScratchDir dir;
    const std::string path = dir.File("global.dat");
    HistoryList list(5);
    list.Add("http://127.0.0.1/a", "A", 1000);
    list.Add("http://127.0.0.1/b", "B", 2000);
    {
        TextFile out(path.c_str(), "w", TextFileShare::DenyReadWrite);
        // The inner block ends the writer's life before the file is read back.
        ASSERT_TRUE(list.SaveTo(out));
    }
    std::string text = ReadWholeFile(path);
    EXPECT_NE(text.find("http://127.0.0.1/b"), std::string::npos);
    EXPECT_LT(text.find("http://127.0.0.1/b"), text.find("http://127.0.0.1/a"));

    HistoryList again(5);
    TextFile in(path.c_str(), "r");
    again.LoadFrom(in);
    EXPECT_EQ(Urls(again), (std::vector<std::string>{"http://127.0.0.1/b", "http://127.0.0.1/a"}));
    EXPECT_EQ(again.FindByUrl("http://127.0.0.1/a")->title, "A");
    EXPECT_EQ(again.FindByUrl("http://127.0.0.1/b")->visited, 2000);
}

// The second entry has an address and a title but no time line, so only the first entry is loaded.
TEST(HistoryList, ReadingStopsAtAnIncompleteEntry) {
    ScratchDir dir;
    const std::string path = dir.File("global.dat");
    WriteWholeFile(path, "http://127.0.0.1/b\nB\n2000\nhttp://127.0.0.1/a\nA\n");
    HistoryList list(5);
    TextFile in(path.c_str(), "r");
    list.LoadFrom(in);
    EXPECT_EQ(Urls(list), std::vector<std::string>{"http://127.0.0.1/b"});
}

}  // namespace
