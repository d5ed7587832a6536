#include "mailnews/ArticleTree.h"

#include <cctype>

#include "mailnews/NewsHeaders.h"
#include "mailnews/NewsStore.h"

namespace {

// Compares bytes case-insensitively; when one string is a prefix of the other, the shorter sorts
// first, so "re" comes before "RE:".
int CompareNoCase(std::string_view a, std::string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Header(const NewsArticle& article, uint32_t bit) {
    const char* value = article.HeaderField(bit);
    // A missing header reads as the empty string.
    return value ? value : "";
}

// The reference before the one that starts at end in a References header
// ("<" to ">"), moving end back to its start; false when none is left.
bool PreviousReference(const std::string& references, size_t& end, std::string& out) {
    if (end == 0) return false;
    // The search starts at end-1 so the reference beginning at end is skipped. For "<a@x> <b@y>"
    // (size 11), the first call finds '>' at 10 and '<' at 6, answers "<b@y>" and sets end to 6.
    // The next answers "<a@x>" with end 0, and the third answers false.
    const size_t close = references.rfind('>', end - 1);
    if (close == std::string::npos) return false;
    // A '>' at index 0 has no room for a '<' before it.
    const size_t open = close == 0 ? std::string::npos : references.rfind('<', close - 1);
    if (open == std::string::npos) return false;
    out = references.substr(open, close - open + 1);
    end = open;
    return true;
}

bool SubtreeHasUnread(const ArticleTreeNode& node) {
    if (node.article && !node.Has(ArticleTreeNode::kPlaceholder) && !node.article->IsRead()) return true;
    for (const ArticleTreeNode* c = node.FirstChild(); c; c = c->NextSibling())
        if (SubtreeHasUnread(*c)) return true;
    return false;
}

}  // namespace

// Splits at the first '@'. The address is the blank-delimited word around it, with angle brackets
// stripped. Text before it is the name, with surrounding quotes stripped; otherwise text after it
// is the name, with parentheses stripped. "Editor <u@h>" gives start 7, address "u@h" and name
// "Editor". "u@h (Editor)" gives end 3, and " (Editor)" trims to "Editor". Without an '@' the
// whole string is the name.
SenderParts SplitSenderAddress(std::string_view from) {
    SenderParts parts;
    const size_t at = from.find('@');
    if (at == std::string_view::npos) {
        parts.name = std::string(from);
        return parts;
    }
    size_t start = from.find_last_of(" \t", at);
    start = start == std::string_view::npos ? 0 : start + 1;
    size_t end = from.find_first_of(" \t", at);
    if (end == std::string_view::npos) end = from.size();
    std::string_view address = from.substr(start, end - start);
    if (address.size() > 1 && address.front() == '<' && address.back() == '>')
        address = address.substr(1, address.size() - 2);
    parts.address = std::string(address);
    if (start > 0) {
        std::string_view name = from.substr(0, start);
        while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
        // Quotes are stripped only when something lies between them.
        if (name.size() > 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
        parts.name = std::string(name);
    } else {
        std::string_view name = from.substr(end);
        while (!name.empty() && IsBlank(name.front())) name.remove_prefix(1);
        if (name.size() > 1 && name.front() == '(' && name.back() == ')') name = name.substr(1, name.size() - 2);
        parts.name = std::string(name);
    }
    return parts;
}

std::string ArticleSortKey(const NewsArticle& article, int key, int senderMode) {
    if (key == kSortBySubject) {
        std::string subject = Header(article, news_headers::kSubject);
        // Only one leading "Re:" (any case) and the blanks after it go, so "Re: Re: x" sorts as
        // "Re: x".
        if (subject.size() >= 3 && CompareNoCase(subject.substr(0, 3), "re:") == 0) {
            size_t from = 3;
            while (from < subject.size() && IsBlank(subject[from])) ++from;
            subject.erase(0, from);
        }
        return subject;
    }
    const SenderParts parts = SplitSenderAddress(Header(article, news_headers::kFrom));
    // Modes 2 and 4 sort by address first; other modes sort by name. An empty first choice falls
    // back to the other.
    const bool byAddress = senderMode == 2 || senderMode == 4;
    const std::string& first = byAddress ? parts.address : parts.name;
    const std::string& second = byAddress ? parts.name : parts.address;
    return first.empty() ? second : first;
}

int CompareArticles(const NewsArticle& a, const NewsArticle& b, int key, int senderMode) {
    // Every key other than date compares by text; ArticleSortKey treats any key other than subject
    // as the sender.
    if (key == kSortByDate) return a.Date() < b.Date() ? -1 : a.Date() > b.Date() ? 1 : 0;
    return CompareNoCase(ArticleSortKey(a, key, senderMode), ArticleSortKey(b, key, senderMode));
}

// --- nodes ----------------------------------------------------------------------

ArticleTreeNode::ArticleTreeNode(NewsArticle* shown, bool expanded, bool showAll) : article(shown) {
    Set(kExpanded, expanded);
    // A node without an article is visible only in show-all mode.
    Set(kVisible, showAll || (shown && !shown->IsRead()));
}

std::string ArticleTreeNode::MessageId() const {
    return article ? Header(*article, news_headers::kMessageId) : std::string();
}

bool ArticleTreeNode::ApplyReadChanges(ArticleTreeNode& node, bool threads) {
    bool below = false;
    for (ArticleTreeNode* c = node.FirstChild(); c; c = c->NextSibling())
        below = ApplyReadChanges(*c, threads) || below;
    if (!node.article) return below;  // a root
    if (node.Has(kPlaceholder)) {
        // A stand-in: its rows follow the thread it stands over.
        node.Set(kVisible, false);
        node.Set(kListed, below && node.Has(kHasReplies));
        return below;
    }
    // The staged flip is applied before IsRead is checked, so marks made by MarkAllRead or
    // ToggleReadSelected take effect here.
    node.article->ApplyPendingFlip();
    const bool unread = !node.article->IsRead();
    if (!threads) {
        node.Set(kVisible, unread);
        node.Set(kListed, false);
    } else if (unread) {
        node.Set(kVisible, true);
        node.Set(kListed, below);
    } else {
        bool topOfThread = true;
        for (const ArticleTreeNode* a = node.Parent(); a; a = a->Parent())
            topOfThread = topOfThread && !a->Has(kHasReplies);
        const bool shown = below && node.Has(kHasReplies) && topOfThread;
        node.Set(kVisible, shown);
        node.Set(kListed, shown);
    }
    return unread || below;
}

// In show-all mode only the parent article is listed. Otherwise nothing changes unless the subtree
// holds an unread article. Then each visible ancestor with replies is listed, and the topmost
// ancestor with replies is listed even when hidden, so the thread's head row appears.
void ArticleTreeNode::MarkThreadContext(ArticleTreeNode& node, bool showAll) {
    if (showAll) {
        if (ArticleTreeNode* parent = node.Parent(); parent && parent->article) parent->Set(kListed, true);
        return;
    }
    if (!SubtreeHasUnread(node)) return;
    ArticleTreeNode* topmost = nullptr;
    for (ArticleTreeNode* a = node.Parent(); a && a->article; a = a->Parent()) {
        if (!a->Has(kHasReplies)) continue;
        if (a->Has(kVisible)) a->Set(kListed, true);
        topmost = a;
    }
    if (topmost) topmost->Set(kListed, true);
}

// --- the tree -------------------------------------------------------------------

ArticleTree::ArticleTree(const ArticleTreeOptions& options) : options_(options) {}

ArticleTree::~ArticleTree() {
    // The nodes go before the stand-in articles they point at.
    while (TreeNode* c = listRoot_.TreeNode::FirstChild()) {
        c->Detach();
        delete c;
    }
    while (TreeNode* c = pendingRoot_.TreeNode::FirstChild()) {
        c->Detach();
        delete c;
    }
}

ArticleTreeNode* ArticleTree::MakeNode(NewsArticle* article) {
    return new ArticleTreeNode(article, options_.openThreads, options_.showAll);
}

ArticleTreeNode* ArticleTree::MakePlaceholder(const std::string& messageId) {
    auto stand = std::make_unique<NewsArticle>(0, nullptr, news_headers::kMessageId);
    stand->SetHeaderField(news_headers::kMessageId, messageId.c_str());
    // Never counted as unread: there is nothing to read.
    stand->SetRead(true);
    auto* node = new ArticleTreeNode(stand.get(), options_.openThreads, false);
    placeholders_.push_back(std::move(stand));
    node->flags = static_cast<uint8_t>(ArticleTreeNode::kHasReplies | ArticleTreeNode::kPlaceholder |
                                       (options_.openThreads ? ArticleTreeNode::kExpanded : 0) |
                                       (options_.showAll ? ArticleTreeNode::kListed : 0));
    return node;
}

// A stand-in that never got its article (a thread title keeps the flag but
// shows a real one). Stand-in articles carry number 0, which no server gives.
bool ArticleTree::IsBarePlaceholder(const ArticleTreeNode& node) const {
    return node.Has(ArticleTreeNode::kPlaceholder) && (!node.article || node.article->Number() == 0);
}

// Scans backward from the last child and inserts after the first sibling that sorts at or before
// node, so equal keys keep arrival order. A sibling or node without an article stops the scan
// there. When the same article is already a child, that child is answered and node is not moved.
// With no stopping sibling, node goes first.
ArticleTreeNode* ArticleTree::InsertSorted(ArticleTreeNode& parent, ArticleTreeNode* node) {
    ArticleTreeNode* stop = nullptr;
    for (ArticleTreeNode* c = parent.LastChild(); c; c = c->PrevSibling()) {
        if (c->article == node->article) return c;
        if (!c->article || !node->article) {
            stop = c;
            break;
        }
        const int order = CompareArticles(*node->article, *c->article, options_.sortKey, options_.senderMode);
        if (order >= 0) {
            stop = c;
            break;
        }
    }
    if (node->TreeNode::Parent()) node->Detach();
    if (stop) node->InsertAfterSibling(*stop);
    else if (ArticleTreeNode* first = parent.FirstChild()) node->InsertBeforeSibling(*first);
    else node->AppendToParent(parent);
    return node;
}

size_t ArticleTree::BuildArticleTree(const std::vector<NewsArticle*>& articles, bool finished) {
    size_t placed = 0;
    for (; processed_ < articles.size(); ++processed_) {
        NewsArticle* article = articles[processed_];
        if (!article) continue;
        const std::string id = Header(*article, news_headers::kMessageId);
        if (options_.threads && !id.empty()) {
            // Its stand-in is waiting: the article takes its place.
            auto waiting = pending_.find(id);
            ArticleTreeNode* stand = waiting != pending_.end() ? waiting->second : nullptr;
            if (!stand) {
                auto in = placed_.find(id);
                if (in != placed_.end() && IsBarePlaceholder(*in->second)) stand = in->second;
            }
            if (stand && IsBarePlaceholder(*stand)) {
                stand->article = article;
                stand->Set(ArticleTreeNode::kExpanded, options_.openThreads);
                stand->Set(ArticleTreeNode::kPlaceholder, false);
                stand->Set(ArticleTreeNode::kVisible, options_.showAll || !article->IsRead());
                if (stand->Has(ArticleTreeNode::kHasReplies) && stand->Has(ArticleTreeNode::kVisible))
                    stand->Set(ArticleTreeNode::kListed, true);
                ++placed;
                continue;
            }
        }
        ArticleTreeNode* node = MakeNode(article);
        const std::string references = Header(*article, news_headers::kReferences);
        // Without threading, or with no '<' in References, the article goes straight to the top
        // level.
        if (options_.threads && references.find('<') != std::string::npos) {
            PlaceThreaded(node, references);
        } else {
            InsertSorted(listRoot_, node);
            if (options_.threads && !id.empty()) placed_.emplace(id, node);
        }
        ArticleTreeNode::MarkThreadContext(*node, options_.showAll);
        ++placed;
    }
    if (finished) MergePending();
    return placed;
}

void ArticleTree::PlaceThreaded(ArticleTreeNode* node, const std::string& references) {
    const std::string id = node->MessageId();
    size_t end = references.size();
    std::string ref;
    (void)PreviousReference(references, end, ref);
    auto parent = placed_.find(ref);
    if (parent != placed_.end()) {
        parent->second->Set(ArticleTreeNode::kHasReplies, true);
        InsertSorted(*parent->second, node);
        if (!id.empty()) placed_.emplace(id, node);
        return;
    }
    if (!id.empty()) pending_.emplace(id, node);
    // Walk the references from the answered article back to the thread's
    // start, making a stand-in for each one not seen yet.
    ArticleTreeNode* top = node;
    bool first = true;
    do {
        auto known = pending_.find(ref);
        ArticleTreeNode* found = known != pending_.end() ? known->second : nullptr;
        if (!found) {
            auto in = placed_.find(ref);
            if (in != placed_.end()) {
                // The thread's start is in the list: the chain goes below it.
                in->second->Set(ArticleTreeNode::kHasReplies, true);
                InsertSorted(*in->second, top);
                MoveEntriesToPlaced(*top);
                ArticleTreeNode::MarkThreadContext(*top, options_.showAll);
                return;
            }
        }
        // A reference back into the chain just made (a loop, or the
        // article naming itself) gets a stand-in of its own instead.
        if (found && !top->Contains(found)) {
            found->Set(ArticleTreeNode::kHasReplies, true);
            if (found->Has(ArticleTreeNode::kVisible)) found->Set(ArticleTreeNode::kListed, true);
            // Only the direct parent gets a sorted insert; deeper links of the chain are each
            // other's only child.
            if (first) InsertSorted(*found, top);
            else top->AppendToParent(*found);
            ArticleTreeNode::MarkThreadContext(*top, options_.showAll);
            return;
        }
        ArticleTreeNode* stand = MakePlaceholder(ref);
        if (!found) pending_.emplace(ref, stand);
        if (first) InsertSorted(*stand, top);
        else top->AppendToParent(*stand);
        top = stand;
        first = false;
    } while (PreviousReference(references, end, ref));
    // The chain's top is listed so the thread row appears once merged.
    top->Set(ArticleTreeNode::kListed, options_.showAll || !node->article->IsRead());
    top->AppendToParent(pendingRoot_);
}

void ArticleTree::MoveEntriesToPlaced(ArticleTreeNode& top) {
    // Pre-order walk confined to top's subtree. An entry moves only when it points at this very
    // node, so another node with the same ID keeps its entry.
    for (TreeNode* n = &top; n && top.Contains(n); n = n->NextInOrder(false)) {
        const std::string id = static_cast<ArticleTreeNode*>(n)->MessageId();
        auto entry = pending_.find(id);
        if (entry != pending_.end() && entry->second == n) {
            pending_.erase(entry);
            placed_.emplace(id, static_cast<ArticleTreeNode*>(n));
        }
    }
}

// Stand-ins below the top that never got their article make way for their
// answers, which move up a level in their place.
void ArticleTree::HoistPlaceholders(ArticleTreeNode& top) {
    ArticleTreeNode* n = top.FirstChild();
    while (n && top.Contains(n)) {
        if (!IsBarePlaceholder(*n)) {
            n = static_cast<ArticleTreeNode*>(n->NextInOrder(false));
            continue;
        }
        auto entry = pending_.find(n->MessageId());
        // The entry is dropped so no later article fills a deleted node.
        if (entry != pending_.end() && entry->second == n) pending_.erase(entry);
        // Taking the last child first and placing each right after n keeps the children in their
        // original order.
        while (ArticleTreeNode* c = n->LastChild()) {
            c->Detach();
            c->InsertAfterSibling(*n);
        }
        // Taken after the children moved out, so the walk continues with the first hoisted child.
        ArticleTreeNode* next = static_cast<ArticleTreeNode*>(n->NextInOrder(false));
        n->Detach();
        delete n;
        n = next;
    }
}

void ArticleTree::MergePending() {
    while (ArticleTreeNode* top = pendingRoot_.FirstChild()) {
        top->Detach();
        if (!IsBarePlaceholder(*top)) {
            // An article that filled a thread's stand-in may itself answer
            // one in the list.
            const std::string references = Header(*top->article, news_headers::kReferences);
            size_t end = references.size();
            std::string ref;
            auto in = PreviousReference(references, end, ref) ? placed_.find(ref) : placed_.end();
            if (in != placed_.end() && !top->Contains(in->second)) {
                HoistPlaceholders(*top);
                in->second->Set(ArticleTreeNode::kHasReplies, true);
                InsertSorted(*in->second, top);
                MoveEntriesToPlaced(*top);
                ArticleTreeNode::MarkThreadContext(*top, options_.showAll);
                continue;
            }
        }
        ArticleTreeNode* found = nullptr;
        for (ArticleTreeNode* at = top;;) {
            auto in = placed_.find(at->MessageId());
            if (in != placed_.end() && in->second != at) {
                found = in->second;
                break;
            }
            ArticleTreeNode* only = at->FirstChild();
            if (!at->Has(ArticleTreeNode::kPlaceholder) || at->ChildCount() != 1 ||
                !only->Has(ArticleTreeNode::kPlaceholder))
                break;
            at = only;
        }
        HoistPlaceholders(*top);
        if (!found) {
            if (IsBarePlaceholder(*top)) {
                ArticleTreeNode* first = top->FirstChild();
                if (!first) {
                    delete top;
                    continue;
                }
                // A thread title: the first answer's subject, not openable.
                auto entry = pending_.find(top->MessageId());
                if (entry != pending_.end() && entry->second == top) pending_.erase(entry);
                // The title shares its first answer's article; kPlaceholder stays set, so
                // IsOpenable answers false for it.
                top->article = first->article;
                top->Set(ArticleTreeNode::kVisible, options_.showAll || !first->article->IsRead());
            }
            InsertSorted(listRoot_, top);
            MoveEntriesToPlaced(*top);
            ArticleTreeNode::MarkThreadContext(*top, options_.showAll);
            for (ArticleTreeNode* c = top->FirstChild(); c; c = c->NextSibling())
                ArticleTreeNode::MarkThreadContext(*c, options_.showAll);
            continue;
        }
        found->Set(ArticleTreeNode::kHasReplies, true);
        // InsertSorted detaches each child from top, so the loop ends when top is empty.
        while (ArticleTreeNode* c = top->FirstChild()) {
            InsertSorted(*found, c);
            MoveEntriesToPlaced(*c);
            ArticleTreeNode::MarkThreadContext(*c, options_.showAll);
        }
        delete top;
    }
    pending_.clear();
    placed_.clear();
}

ArticleTreeNode* ArticleTree::NextRow(const ArticleTreeNode* row) const {
    const TreeNode* n = row;
    bool skip = false;
    while (true) {
        if (n != &listRoot_) {
            const auto* a = static_cast<const ArticleTreeNode*>(n);
            // A collapsed row's subtree is skipped only when that row itself shows, so children of
            // a hidden collapsed row still come up.
            skip = !a->Has(ArticleTreeNode::kExpanded) && (options_.showAll || a->Has(ArticleTreeNode::kVisible));
        }
        // Starting from listRoot_ gives the first row; null marks the end of the list.
        n = n->NextInOrder(skip);
        if (!n) return nullptr;
        const auto* a = static_cast<const ArticleTreeNode*>(n);
        if (a->article && (a->Has(ArticleTreeNode::kVisible) || a->Has(ArticleTreeNode::kListed)))
            return const_cast<ArticleTreeNode*>(a);
        skip = false;
    }
}

int ArticleTree::IndentLevel(const ArticleTreeNode& row) {
    // One level for a listed row, plus one per listed ancestor with an article; an unlisted reply
    // under a listed thread head is at level 1.
    int level = row.Has(ArticleTreeNode::kListed) ? 1 : 0;
    for (const ArticleTreeNode* a = row.Parent(); a; a = a->Parent())
        level += a->article && a->Has(ArticleTreeNode::kListed) ? 1 : 0;
    return level;
}

bool ArticleTree::IsOpenable(const ArticleTreeNode& row) const {
    return row.article && !row.Has(ArticleTreeNode::kPlaceholder) && (options_.showAll || !row.article->IsRead());
}

// Only stages changes: each unread real article anywhere in the tree, collapsed or hidden, has its
// pending flip toggled. A second call before ApplyReadChanges undoes the first.
bool ArticleTree::MarkAllRead() {
    bool changed = false;
    for (TreeNode* n = listRoot_.NextInOrder(false); n; n = n->NextInOrder(false)) {
        auto* a = static_cast<ArticleTreeNode*>(n);
        if (!a->article || a->Has(ArticleTreeNode::kPlaceholder) || a->article->IsRead()) continue;
        a->article->SetPendingFlip(!a->article->PendingFlip());
        changed = true;
    }
    return changed;
}

bool ArticleTree::ToggleReadSelected(bool markRead) {
    bool changed = false;
    for (TreeNode* n = listRoot_.NextInOrder(false); n; n = n->NextInOrder(false)) {
        auto* a = static_cast<ArticleTreeNode*>(n);
        if (!a->article || !a->Has(ArticleTreeNode::kSelected) || a->Has(ArticleTreeNode::kPlaceholder)) continue;
        // Only selected articles whose read state differs from markRead are flipped, and a repeat
        // call before applying toggles the flip back.
        if (a->article->IsRead() == markRead) continue;
        a->article->SetPendingFlip(!a->article->PendingFlip());
        changed = true;
    }
    return changed;
}
