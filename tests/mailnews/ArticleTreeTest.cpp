// The rows of a group's article list: threads by References, stand-ins for
// articles that never came, a loop in the references, the sort orders and
// the read marks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mailnews/ArticleTree.h"
#include "mailnews/NewsStore.h"

namespace {

struct Fixture {
    std::vector<std::unique_ptr<NewsArticle>> owned;
    std::vector<NewsArticle*> list;

    // With no minute given, the minute is the count of earlier articles, so arrival order matches
    // date order. Article numbers run from 1 in arrival order.
    NewsArticle* Add(const std::string& id, const std::string& references, const std::string& subject,
                     int minute = -1, const std::string& from = "Poster <poster@zintu.test>") {
        if (minute < 0) minute = static_cast<int>(owned.size());
        char date[64];
        std::snprintf(date, sizeof date, "Sat, 12 Dec 2026 08:%02d:00 GMT", minute);
        std::string header = "From: " + from + "\r\nSubject: " + subject + "\r\nDate: " + date +
                             "\r\nMessage-ID: <" + id + ">\r\n";
        // References is written only when given, so an empty string makes a thread start.
        if (!references.empty()) header += "References: " + references + "\r\n";
        owned.push_back(std::make_unique<NewsArticle>(static_cast<uint32_t>(owned.size() + 1), header.c_str(),
                                                      kDefaultArticleMask));
        list.push_back(owned.back().get());
        return owned.back().get();
    }
};

// Counts ancestors that carry an article, stopping at the tree's root, which has none, so a
// top-level row has depth 0.
int Depth(const ArticleTreeNode& row) {
    int depth = 0;
    for (const ArticleTreeNode* a = row.Parent(); a && a->article; a = a->Parent()) ++depth;
    return depth;
}

// One line a row: depth, subject, and "*" for a row that opens nothing.
std::string Rows(const ArticleTree& tree) {
    std::string out;
    for (const ArticleTreeNode* r = tree.FirstRow(); r; r = tree.NextRow(r)) {
        // Header field 2 is printed as the subject; a null pointer prints as an empty string.
        const char* subject = r->article->HeaderField(2);
        out += std::to_string(Depth(*r)) + " " + (subject ? subject : "") + (tree.IsOpenable(*r) ? "" : " *") + "\n";
    }
    return out;
}

ArticleTreeOptions ShowAll() {
    ArticleTreeOptions o;
    o.showAll = true;
    return o;
}

TEST(ArticleTreeTest, ThreadsFollowReferencesWithStandInsForMissingParentsAndSurviveLoops) {
    Fixture f;
    f.Add("a", "", "Start");
    f.Add("d", "", "Alone");
    // c names b as its parent before b exists, yet it ends up under b at depth 2.
    f.Add("c", "<a> <b>", "Re: Start");  // before its parent b arrives
    f.Add("b", "<a>", "Re: Start");
    f.Add("e", "<gone1@x> <gone2@x>", "Lost");
    f.Add("f", "<gone1@x> <gone2@x> <e>", "Re: Lost");
    f.Add("x", "<y>", "Re: Ring");  // x and y answer each other
    f.Add("y", "<x>", "Ring");
    f.Add("z", "<z>", "Self");        // names itself
    f.Add("w", "<p@x> <w> <p@x>", "Twice");  // a loop inside one header
    ArticleTree tree(ShowAll());
    EXPECT_EQ(tree.BuildArticleTree(f.list, false), f.list.size());
    // While the group loads, threads without their start wait aside.
    EXPECT_EQ(Rows(tree), "0 Start\n1 Re: Start\n2 Re: Start\n0 Alone\n");

    (void)tree.BuildArticleTree(f.list, true);
    // Ring has no start of its own: y becomes the top with x under it. Self and Twice each get a
    // title row above them.
    EXPECT_EQ(Rows(tree),
              "0 Start\n1 Re: Start\n2 Re: Start\n"
              "0 Alone\n"
              // The missing start: a title row repeating the first answer,
              // the stand-ins between gone, their answers moved up.
              "0 Lost *\n1 Lost\n2 Re: Lost\n"
              "0 Ring\n1 Re: Ring\n"
              "0 Self *\n1 Self\n"
              "0 Twice *\n1 Twice\n");
}

TEST(ArticleTreeTest, ThreadsOffListsEveryArticleFlatInSortOrder) {
    Fixture f;
    f.Add("a", "", "Start", 5);
    f.Add("b", "<a>", "Re: Start", 1);
    f.Add("c", "<zz>", "Other", 3);
    ArticleTreeOptions o = ShowAll();
    o.threads = false;
    ArticleTree tree(o);
    (void)tree.BuildArticleTree(f.list, true);
    // The minutes are 5, 1 and 3, so date order is b, c, a, all at depth 0 even though b answers
    // a.
    EXPECT_EQ(Rows(tree), "0 Re: Start\n0 Other\n0 Start\n");
}

TEST(ArticleTreeTest, SortKeysSkipOneReAndKeepArrivalOrderForEqualKeys) {
    Fixture f;
    f.Add("1", "", "Re: Re: beta", 1, "Zed <a@zintu.test>");
    f.Add("2", "", "alpha", 2, "\"Amy\" <z@zintu.test>");
    f.Add("3", "", "re:   Alpha", 3, "b@zintu.test (Bob)");
    f.Add("4", "", "Re: beta", 0, "Zed <a@zintu.test>");
    struct Case {
        int key, senderMode;
        const char* rows;
    } const cases[] = {
        {kSortBySubject, 1, "0 alpha\n0 re:   Alpha\n0 Re: beta\n0 Re: Re: beta\n"},
        {kSortByDate, 1, "0 Re: beta\n0 Re: Re: beta\n0 alpha\n0 re:   Alpha\n"},
        {kSortBySender, 1, "0 alpha\n0 re:   Alpha\n0 Re: Re: beta\n0 Re: beta\n"},
        {kSortBySender, 2, "0 Re: Re: beta\n0 Re: beta\n0 re:   Alpha\n0 alpha\n"},
    };
    // The subject key drops one leading Re: and ignores case, so "re:   Alpha" ties with "alpha"
    // and stays after it by arrival, while "Re: Re: beta" keys as "Re: beta". Sender mode 1 orders
    // by name (Amy, Bob, Zed); mode 2 orders by address (a@, b@, z@). Tied senders keep arrival
    // order, 1 before 4.
    for (const Case& c : cases) {
        ArticleTreeOptions o = ShowAll();
        o.threads = false;
        o.sortKey = c.key;
        o.senderMode = c.senderMode;
        ArticleTree tree(o);
        (void)tree.BuildArticleTree(f.list, true);
        EXPECT_EQ(Rows(tree), c.rows) << "key " << c.key << " mode " << c.senderMode;
    }
}

TEST(ArticleTreeTest, SendersSplitIntoNameAndAddress) {
    struct Case {
        const char* from;
        const char* name;
        const char* address;
    } const cases[] = {
        {"Poster <poster@zintu.test>", "Poster", "poster@zintu.test"},
        {"\"Doe, Jane\" <jane@zintu.test>", "Doe, Jane", "jane@zintu.test"},
        {"jane@zintu.test (Jane Doe)", "Jane Doe", "jane@zintu.test"},
        {"jane@zintu.test", "", "jane@zintu.test"},
        {"Nobody at all", "Nobody at all", ""},
    };
    for (const Case& c : cases) {
        const SenderParts parts = SplitSenderAddress(c.from);
        EXPECT_EQ(parts.name, c.name) << c.from;
        EXPECT_EQ(parts.address, c.address) << c.from;
    }
}

// The default options hide read articles.
TEST(ArticleTreeTest, ReadArticlesHideButAReadStartStaysAsContextOfAnUnreadAnswer) {
    Fixture f;
    f.Add("a", "", "Start")->SetRead(true);
    f.Add("b", "<a>", "Re: Start");
    f.Add("c", "", "Old")->SetRead(true);
    f.Add("d", "", "New");
    ArticleTree tree{ArticleTreeOptions()};
    (void)tree.BuildArticleTree(f.list, true);
    // The read start shows (as context, not to be opened); the read article
    // without unread answers does not.
    EXPECT_EQ(Rows(tree), "0 Start *\n1 Re: Start\n0 New\n");

    // Catchup: everything reads as read at once; applied, the rows go.
    EXPECT_TRUE(tree.MarkAllRead());
    for (const NewsArticle* a : f.list) EXPECT_TRUE(a->IsRead());
    // MarkAllRead returns true only if some article changed, so a second call returns false.
    EXPECT_FALSE(tree.MarkAllRead());
    tree.ApplyReadChanges();
    // After ApplyReadChanges no flip is left pending, and every row is now read and hidden.
    for (const NewsArticle* a : f.list) EXPECT_FALSE(a->PendingFlip());
    EXPECT_EQ(Rows(tree), "");
}

TEST(ArticleTreeTest, SelectedRowsMarkReadAndUnread) {
    Fixture f;
    NewsArticle* a = f.Add("a", "", "One");
    NewsArticle* b = f.Add("b", "", "Two");
    b->SetRead(true);
    ArticleTree tree(ShowAll());
    (void)tree.BuildArticleTree(f.list, true);
    for (ArticleTreeNode* r = tree.FirstRow(); r; r = tree.NextRow(r)) r->Set(ArticleTreeNode::kSelected, true);
    // b was already read, but a changes, so the call returns true. The third call finds both
    // already unread and returns false.
    EXPECT_TRUE(tree.ToggleReadSelected(true));
    EXPECT_TRUE(a->IsRead());
    EXPECT_TRUE(b->IsRead());
    EXPECT_TRUE(tree.ToggleReadSelected(false));
    EXPECT_FALSE(a->IsRead());
    EXPECT_FALSE(b->IsRead());
    EXPECT_FALSE(tree.ToggleReadSelected(false));
}

}  // namespace
