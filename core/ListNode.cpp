/*
 * Links and unlinks intrusive ring nodes in place. Every insertion first removes the node from any
 * ring it is in, so a node belongs to at most one list. Walks stop where Self() answers null,
 * which happens at the NodeList head.
 */
#include "core/ListNode.h"

void ListNode::Remove() {
    if (!next_ || !prev_) return;
    prev_->next_ = next_;
    next_->prev_ = prev_;
    next_ = prev_ = nullptr;
}

void ListNode::LinkBetween(ListLink& before, ListLink& after) {
    prev_ = &before;
    next_ = &after;
    before.next_ = this;
    after.prev_ = this;
}

NodeList& ListNode::AppendTo(NodeList& list) {
    InsertBefore(list);
    return list;
}

void ListNode::InsertAfter(ListLink& link) {
    // An unlinked neighbour has no ring to join.
    if (&link == this || !link.next_) return;
    // A node in two rings at once would corrupt both: move it instead.
    Remove();
    LinkBetween(link, *link.next_);
}

ListLink& ListNode::InsertBefore(ListLink& link) {
    if (&link == this || !link.prev_) return link;
    Remove();
    LinkBetween(*link.prev_, link);
    return link;
}

void ListNode::DeleteFollowing() {
    // Next() is read again after each deletion, and the walk stops at the list head, whose Self()
    // is null.
    while (ListNode* node = Next()) {
        node->Remove();
        delete node;
    }
}

unsigned NodeList::Count() const {
    unsigned count = 0;
    // Counting stops at the head, where Next() answers null.
    for (ListNode* node = First(); node; node = node->Next()) ++count;
    return count;
}

void NodeList::Clear() {
    while (ListNode* node = First()) {
        node->Remove();
        delete node;
    }
}
