// The rows of a newsgroup's article list: the group's articles threaded by
// their References header, each answer under the article it answers,
// sorted by sender, subject or date among its siblings. An answer whose
// parents never arrived hangs below stand-ins (placeholders) while the list
// loads; once it has loaded, a thread without its start gets a title row
// that repeats its first answer's subject. Platform-free.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/TreeNode.h"

class NewsArticle;

// The display name and mail address of a From header.
struct SenderParts {
    std::string name, address;
};
SenderParts SplitSenderAddress(std::string_view from);

// The sort keys: 1 sender, 2 subject, 4 date. Sender modes 1 and 3 sort by
// the name (the address when there is none), 2 and 4 by the address.
enum ArticleSortKeyKind : int { kSortBySender = 1, kSortBySubject = 2, kSortByDate = 4 };
// The text an article sorts by for the sender and subject keys (a subject
// without one leading "re:" and the blanks after it).
std::string ArticleSortKey(const NewsArticle& article, int key, int senderMode);
// Below 0, 0 or above 0 as a sorts before, with or after b.
int CompareArticles(const NewsArticle& a, const NewsArticle& b, int key, int senderMode);

class ArticleTreeNode : public TreeNode {
public:
    enum Flag : uint8_t {
        kExpanded = 1,
        kSelected = 2,
        kHasReplies = 4,     // carries answers: it can be opened and closed
        kPlaceholder = 8,    // stands for an article that is not in the group
        kVisible = 16,       // the article takes a row by itself
        kListed = 32,        // takes a row as the context of a thread
    };

    // The root form: no article, visible and expanded.
    ArticleTreeNode() : flags(kVisible | kExpanded) {}
    ArticleTreeNode(NewsArticle* shown, bool expanded, bool showAll);

    bool Has(Flag f) const { return (flags & f) != 0; }
    void Set(Flag f, bool on) { flags = static_cast<uint8_t>(on ? flags | f : flags & ~f); }
    ArticleTreeNode* Parent() const { return static_cast<ArticleTreeNode*>(TreeNode::Parent()); }
    ArticleTreeNode* FirstChild() const { return static_cast<ArticleTreeNode*>(TreeNode::FirstChild()); }
    ArticleTreeNode* LastChild() const { return static_cast<ArticleTreeNode*>(TreeNode::LastChild()); }
    ArticleTreeNode* NextSibling() const { return static_cast<ArticleTreeNode*>(TreeNode::NextSibling()); }
    ArticleTreeNode* PrevSibling() const { return static_cast<ArticleTreeNode*>(TreeNode::PrevSibling()); }
    // The Message-ID of its article, or empty.
    std::string MessageId() const;

    // Applies every pending read flip below and at the node and recomputes
    // which nodes take rows; true when the subtree holds an unread article.
    static bool ApplyReadChanges(ArticleTreeNode& node, bool threads);
    // After placing a node: the thread it joined shows the way to it.
    static void MarkThreadContext(ArticleTreeNode& node, bool showAll);

    NewsArticle* article = nullptr;
    uint8_t flags = 0;
    int32_t paintedColumns = 0;
};

struct ArticleTreeOptions {
    int sortKey = kSortByDate;
    int senderMode = 1;
    bool threads = true;
    bool showAll = false;
    bool openThreads = true;  // new threads start expanded
};

class ArticleTree {
public:
    explicit ArticleTree(const ArticleTreeOptions& options);
    ~ArticleTree();
    ArticleTree(const ArticleTree&) = delete;
    ArticleTree& operator=(const ArticleTree&) = delete;

    // Places the articles after those placed before (the list only grows
    // at its end); with finished (the whole group has arrived) the threads
    // whose start never came are settled. Answers the articles placed.
    size_t BuildArticleTree(const std::vector<NewsArticle*>& articles, bool finished);

    ArticleTreeNode& ListRoot() { return listRoot_; }
    // The rows in order: nodes with an article that is visible or listed;
    // a closed node's answers are left out unless it is only listed.
    ArticleTreeNode* FirstRow() const { return NextRow(&const_cast<ArticleTreeNode&>(listRoot_)); }
    ArticleTreeNode* NextRow(const ArticleTreeNode* row) const;
    // Thread levels of a row: one for a listed row and one for each listed
    // ancestor (20 pixels each on screen).
    static int IndentLevel(const ArticleTreeNode& row);
    // A row that opens an article: not a stand-in, and read only when all
    // articles are shown.
    bool IsOpenable(const ArticleTreeNode& row) const;

    // Every unread article reads as read (a pending flip each); answers
    // whether anything changed.
    bool MarkAllRead();
    // The selected rows read as read (markRead) or unread.
    bool ToggleReadSelected(bool markRead);
    // Flips become the articles' read state; rows follow.
    void ApplyReadChanges() { (void)ArticleTreeNode::ApplyReadChanges(listRoot_, options_.threads); }

    // Inserts the node among the parent's children by the sort key (equal
    // keys keep their arrival order); answers the node in the list.
    ArticleTreeNode* InsertSorted(ArticleTreeNode& parent, ArticleTreeNode* node);

private:
    ArticleTreeNode* MakeNode(NewsArticle* article);
    ArticleTreeNode* MakePlaceholder(const std::string& messageId);
    void PlaceThreaded(ArticleTreeNode* node, const std::string& references);
    void MergePending();
    void HoistPlaceholders(ArticleTreeNode& top);
    void MoveEntriesToPlaced(ArticleTreeNode& top);
    bool IsBarePlaceholder(const ArticleTreeNode& node) const;

    ArticleTreeOptions options_;
    ArticleTreeNode listRoot_, pendingRoot_;
    size_t processed_ = 0;
    // Nodes by Message-ID: not yet in the list, and in it.
    std::unordered_map<std::string, ArticleTreeNode*> pending_, placed_;
    // The stand-in articles, holding only a Message-ID.
    std::vector<std::unique_ptr<NewsArticle>> placeholders_;
};
