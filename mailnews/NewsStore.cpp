/*
 * Keeps each news server's tree of groups and each group's read state, and stores them in files
 * under one directory. NewsStore owns the servers and writes news.rc, which lists each server's
 * host, whether it is secure, and the name of its group file. Each NewsServer owns a root
 * NewsGroup named after its host, and loads its file when a group is first looked up for creation
 * while the tree is empty. A group holds its read state either as per-article records with headers
 * or, once compacted, as a sorted list of flip points read by IsReadIn. Saving folds every group's
 * records into flip points, then writes each server's file before news.rc.
 */
#include "mailnews/NewsStore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/Dates.h"
#include "core/RecordFile.h"
#include "core/StringHelpers.h"
#include "net/UrlSettings.h"

namespace {

// The readers' string buffer and the writer's scratch for range values.
constexpr size_t kReadBuffer = 32767;
// 8191 four-byte values take 32764 bytes, within kReadBuffer; a group with more flip points than
// this is written with a count of 0 and no points.
constexpr size_t kMostRangesWritten = 8191;

// An empty directory yields the bare name; otherwise the platform separator is added unless the
// directory already ends in / or \.
std::string PathIn(const std::string& directory, const std::string& name) {
    std::string path = directory;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path.push_back(kPathSeparator);
    return path + name;
}

FILE* OpenToRead(const std::string& directory, const std::string& name) {
    return directory.empty() || name.empty() ? nullptr : std::fopen(PathIn(directory, name).c_str(), "rb");
}

// Writes a file whole or not at all: the old one is replaced only by a
// complete new one.
template <typename Writer>
bool WriteWhole(const std::string& directory, const std::string& name, Writer write) {
    if (directory.empty() || name.empty()) return false;
    const std::string path = PathIn(directory, name);
    const std::string temporary = path + ".new";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    bool ok = write(f);
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::remove(temporary.c_str());
        return false;
    }
    // The old file is removed before the rename because std::rename onto an existing file is
    // implementation-defined.
    std::remove(path.c_str());
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// A string field; one that does not fit reads as empty (its bytes skipped).
std::string ReadString(FILE* file, size_t room) {
    std::vector<char> buffer(room + 1);
    const int n = ReadRecordString(buffer.data(), buffer.size(), file);
    return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string();
}

// Advances the four counter characters (digits, then capitals, carrying
// to the left); a carry out of the first is dropped.
void IncrementCounter(std::string& name) {
    // Walks positions 7 down to 4, so the name must be at least eight characters. Example: 009Z
    // becomes 00A0, since Z wraps to 0 and carries, and 9 steps to A. Any other character is reset
    // to 0 and carries too.
    for (size_t i = 8; i-- > 4;) {
        char& c = name[i];
        if (c == '9') {
            c = 'A';
            return;
        }
        if (c == 'Z') {
            c = '0';
            continue;
        }
        if ((c >= '0' && c < '9') || (c >= 'A' && c < 'Z')) {
            ++c;
            return;
        }
        c = '0';
    }
}

}  // namespace

// A number below the first point is read, each point it passes flips the state, and any number at
// or beyond the last point is unread, as is every number when the list is empty. Example with {3,
// 4, 5}: 1 and 2 read, 3 unread, 4 read, 5 onward unread.
bool IsReadIn(const std::vector<uint32_t>& ranges, uint32_t number) {
    const auto at = std::upper_bound(ranges.begin(), ranges.end(), number);
    if (at == ranges.end()) return false;
    return (at - ranges.begin()) % 2 == 0;
}

// --- articles ---------------------------------------------------------------

void NewsArticle::SetHeaderField(uint32_t bit, const char* text) {
    // Setting the Date field re-parses the cached time, keeping date_ in step with the header.
    headers_.Set(bit, text);
    if (bit == news_headers::kDate) UpdateDate();
}

void NewsArticle::UpdateDate() {
    const char* date = headers_.Get(news_headers::kDate);
    date_ = date ? ParseHttpDateToTime(date) : 0;
}

// --- groups -----------------------------------------------------------------

std::string NewsGroup::DottedName() const {
    // Collects the group and its ancestors up to but not including the root, the one without a
    // parent, then joins them from the top with dots: comp, lang, c gives comp.lang.c. A component
    // that would take the name to 100 characters stops the join, so the result is at most 99
    // characters.
    std::vector<const NewsGroup*> path;
    for (const NewsGroup* g = this; g && g->parent_; g = g->parent_) path.push_back(g);
    std::string name;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        const size_t grown = name.size() + (name.empty() ? 0 : 1) + (*it)->name_.size();
        if (grown >= 100) break;
        if (!name.empty()) name += '.';
        name += (*it)->name_;
    }
    return name;
}

void NewsGroup::ApplyPendingFlip() {
    if (!(flags_ & kFlipPending)) return;
    flags_ = static_cast<uint8_t>((flags_ ^ kSubscribed) & ~kFlipPending);
}

NewsGroup* NewsGroup::AddChild(const std::string& name, size_t at) {
    auto child = std::make_unique<NewsGroup>(name, this);
    NewsGroup* made = child.get();
    // Children are owned by unique_ptr, so the returned pointer stays valid when later inserts
    // move the vector's elements.
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(at), std::move(child));
    return made;
}

// Children are kept in ascending name order: the scan finds the match or the insertion point, one
// dotted component is handled per level, and the rest recurses into that child. Example:
// comp.lang.c with create builds comp, lang and c, and only the leaf c is marked kRealGroup;
// without create a missing component returns null.
NewsGroup* NewsGroup::FindOrAddPath(const std::string& dotted, NewsServer* server, bool create) {
    const size_t dot = dotted.find('.');
    const std::string component = dotted.substr(0, dot);
    const bool leaf = dot == std::string::npos;
    // From the last child back to the first not greater than the name.
    size_t at = children_.size();
    while (at > 0 && children_[at - 1]->name_.compare(component) > 0) --at;
    NewsGroup* group = nullptr;
    if (at > 0 && children_[at - 1]->name_ == component) {
        group = children_[at - 1].get();
    } else {
        if (!create) return nullptr;
        // Only a newly created group marks the server changed, so its file is written at save.
        if (server) server->MarkChanged();
        group = AddChild(component, at);
    }
    if (!leaf) return group->FindOrAddPath(dotted.substr(dot + 1), server, create);
    // Setting kRealGroup on an existing leaf promotes a node that was made only as a path step.
    if (create) group->SetFlag(kRealGroup, true);
    return group;
}

// An existing article is returned whatever the mask; a new one is made only with a nonzero mask,
// its read state taken from IsRead for that number.
NewsArticle* NewsGroup::FindArticle(uint32_t number, const char* headerText, uint32_t mask) {
    auto found = articles_.find(number);
    if (found != articles_.end()) return found->second.get();
    if (mask == 0) return nullptr;
    auto article = std::make_unique<NewsArticle>(number, headerText, mask);
    article->SetRead(IsRead(number));
    NewsArticle* made = article.get();
    articles_.emplace(number, std::move(article));
    return made;
}

void NewsGroup::MarkArticle(uint32_t number, bool read, const char* headerText, uint32_t mask) {
    // Numbers 0 and UINT32_MAX take the article path instead; excluding the latter keeps number +
    // 1 from wrapping.
    if (articles_.empty() && number != 0 && number != UINT32_MAX) {
        // The state is constant between these points: rebuild the flips.
        std::vector<uint32_t> points = ranges_;
        // Point 1 and the points around number are added so the state at each is checked. Example:
        // empty ranges_ and marking 5 read gives points and flips {1, 5, 6}: 1 to 4 unread, 5
        // read, 6 onward unread.
        points.push_back(1);
        points.push_back(number);
        points.push_back(number + 1);
        std::sort(points.begin(), points.end());
        points.erase(std::unique(points.begin(), points.end()), points.end());
        std::vector<uint32_t> out;
        // Starts as read because IsReadIn treats numbers before the first point as read; a point
        // is kept only where the state changes.
        bool state = true;
        for (uint32_t p : points) {
            const bool here = p == number ? read : IsReadIn(ranges_, p);
            if (here == state) continue;
            out.push_back(p);
            state = here;
        }
        ranges_ = std::move(out);
        return;
    }
    // Without a record and with mask 0, FindArticle returns null and nothing is marked.
    if (NewsArticle* article = FindArticle(number, headerText, mask)) {
        article->SetRead(read);
        article->SetPendingFlip(false);
    }
}

// With article records present, ranges_ is ignored and the points come from the records alone.
// Example: 1 read, 2 read, 3 unread, 4 read gives {3, 4, 5}; the 5 is added because the run ends
// read, so numbers past the last record count as unread.
std::vector<uint32_t> NewsGroup::BuildReadRanges() const {
    if (articles_.empty()) return ranges_;
    std::vector<uint32_t> out;
    bool read = true;
    for (const auto& entry : articles_) {
        if (entry.second->IsRead() == read) continue;
        out.push_back(entry.first);
        read = !read;
    }
    if (read) out.push_back(articles_.rbegin()->first + 1);
    return out;
}

// Records, when present, set unread_ to their own unread count; with wholeRange, numbers of
// low_..high_ outside them are counted through IsRead and added. Example: low_ 1, high_ 100,
// records 50 to 60 with 3 unread gives 3 plus the unread of 1..49 and 61..100.
void NewsGroup::CountUnread(bool wholeRange) {
    uint32_t lowest = 0, highest = 0;
    if (!articles_.empty()) {
        uint32_t count = 0;
        for (const auto& entry : articles_) count += entry.second->IsRead() ? 0 : 1;
        unread_ = count;
        lowest = articles_.begin()->first;
        highest = articles_.rbegin()->first;
    }
    if (!wholeRange) return;
    auto unreadBetween = [this](uint32_t from, uint32_t to) {
        uint32_t n = 0;
        // A 64-bit counter lets the loop end when to is UINT32_MAX.
        for (uint64_t k = from; k <= to; ++k) n += IsRead(static_cast<uint32_t>(k)) ? 0 : 1;
        return n;
    };
    if (articles_.empty()) {
        if (ranges_.empty() || high_ < low_) return;
        unread_ = unreadBetween(low_, high_);
        return;
    }
    if (low_ < lowest && lowest <= high_) unread_ += unreadBetween(low_, lowest - 1);
    if (highest < high_ && highest >= low_) unread_ += unreadBetween(highest + 1, high_);
}

void NewsGroup::MarkAllRead() {
    for (auto& entry : articles_) {
        entry.second->SetRead(true);
        entry.second->SetPendingFlip(false);
    }
    if (!ranges_.empty()) {
        // A single point makes every number below it read and every number from it on unread; with
        // high_ 0 the last existing point is used.
        const uint32_t end = high_ ? high_ + 1 : ranges_.back();
        ranges_.assign(1, end);
    } else if (unread_ != 0) {
        // With no points every number reads as unread, so a nonzero count gets a point past high_;
        // a zero count leaves the list empty.
        ranges_.assign(1, high_ + 1);
    }
    unread_ = 0;
}

// Counts and points are taken from the records before they are cleared; clearing first would lose
// the read state.
void NewsGroup::CompactArticles() {
    for (auto& child : children_) child->CompactArticles();
    CountUnread(false);
    ranges_ = BuildReadRanges();
    articles_.clear();
}

// Each saved child is one record: flag 0x81 for a real group or 0x01, name, description,
// subscribed byte, unread count, a 16-bit point count and the points, then byte 2 if its children
// follow. ReadTree reads the same layout.
bool NewsGroup::WriteTree(std::FILE* file) {
    bool ok = true;
    for (auto& child : children_) {
        NewsGroup& g = *child;
        // A kNotSaved group is left out with its whole subtree.
        if (g.flags_ & kNotSaved) continue;
        g.ApplyPendingFlip();
        g.CountUnread(false);
        const std::vector<uint32_t> ranges = g.BuildReadRanges();
        const bool fits = ranges.size() <= kMostRangesWritten;
        ok = WriteRecordByte((g.flags_ & kRealGroup) ? 0x81 : 0x01, file) && ok;
        ok = WriteRecordString(g.name_.c_str(), file) && ok;
        ok = WriteRecordString(g.description_.c_str(), file) && ok;
        ok = WriteRecordByte((g.flags_ & kSubscribed) ? 1 : 0, file) && ok;
        ok = WriteRecordU32(g.unread_, file) && ok;
        ok = WriteRecordU16(static_cast<uint16_t>(fits ? ranges.size() : 0), file) && ok;
        if (fits) {
            for (uint32_t v : ranges) ok = WriteRecordU32(v, file) && ok;
        }
        if (!g.children_.empty()) {
            ok = WriteRecordByte(2, file) && ok;
            ok = g.WriteTree(file) && ok;
        }
    }
    // A level with children ends in 0 even when all of them are left out.
    if (!children_.empty()) ok = WriteRecordByte(0, file) && ok;
    return ok;
}

void NewsGroup::ReadTree(std::FILE* file, uint16_t version, NewsServer* server) {
    // Bit 0 of the flag means a record follows; the byte after each record is the next record's
    // flag, 2 for children, or 0 ending the level.
    uint8_t flag = ReadRecordByte(file);
    while (flag & 1) {
        std::string name = ReadString(file, kReadBuffer - 1);
        // Name and description share one buffer, so the description gets what the name left.
        const size_t left = kReadBuffer - 1 - name.size();
        std::string description = ReadString(file, left);
        const bool subscribed = ReadRecordByte(file) != 0;
        uint32_t count;
        // Version 1001 stored the group's first and last numbers, and the count is their span;
        // later versions store the count itself.
        if (version == 1001) {
            const uint32_t low = ReadRecordU32(file);
            const uint32_t high = ReadRecordU32(file);
            count = high - low + 1;
        } else {
            count = ReadRecordU32(file);
        }
        uint32_t r = ReadRecordU16(file);
        // What does not fit the reader's buffer is lost from the front, two
        // at a time, so the read and unread runs stay in step.
        const size_t space = kReadBuffer - 2 - std::min(kReadBuffer - 2, name.size() + description.size());
        while (4ull * r > space) {
            (void)ReadRecordU32(file);
            (void)ReadRecordU32(file);
            r = r >= 2 ? r - 2 : 0;
        }
        std::vector<uint32_t> ranges(r);
        for (uint32_t& v : ranges) v = ReadRecordU32(file);
        const bool real = (flag & 0x80) != 0;
        flag = ReadRecordByte(file);
        // A nameless record is dropped unless children follow; with children it is kept so
        // ReadTree consumes their records beneath it.
        if (name.empty() && flag != 2) continue;
        // Records are appended in file order; FindOrAddPath's scan expects ascending names, and
        // WriteTree stores children in their list order.
        NewsGroup* g = AddChild(name, children_.size());
        g->description_ = description;
        g->unread_ = count;
        g->ranges_ = std::move(ranges);
        g->SetFlag(kRealGroup, real);
        g->SetFlag(kSubscribed, subscribed);
        if (flag == 2) {
            g->ReadTree(file, version, server);
            flag = ReadRecordByte(file);
        }
    }
}

// For each article in number order: its number, its header mask, then one string per set bit among
// the low twelve, lowest bit first.
bool NewsGroup::WriteHeaderCache(std::FILE* file) const {
    bool ok = true;
    for (const auto& entry : articles_) {
        const NewsHeaderSet& h = entry.second->Headers();
        ok = WriteRecordU32(entry.first, file) && ok;
        ok = WriteRecordU32(h.Mask(), file) && ok;
        for (uint32_t bit = 1; bit < (1u << 12); bit <<= 1) {
            if (h.Mask() & bit) ok = WriteRecordString(h.Get(bit), file) && ok;
        }
    }
    return ok;
}

void NewsGroup::ReadHeaderCache(std::FILE* file) {
    for (;;) {
        const uint32_t number = ReadRecordU32(file);
        const uint32_t mask = ReadRecordU32(file);
        // A zero mask or end of file stops the read.
        if (mask == 0 || std::feof(file)) return;
        NewsArticle* article = FindArticle(number, nullptr, mask);
        for (uint32_t bit = 1; bit < (1u << 12); bit <<= 1) {
            if (!(mask & bit)) continue;
            // Every set bit's string is read even when empty, keeping the stream aligned; an empty
            // value leaves that field unset.
            const std::string value = ReadString(file, kReadBuffer - 1);
            if (article && !value.empty()) article->SetHeaderField(bit, value.c_str());
        }
        if (std::feof(file)) return;
    }
}

// --- servers ----------------------------------------------------------------

NewsServer::NewsServer(std::string host, bool secure, std::string fileName)
    : host_(std::move(host)), secure_(secure), fileName_(std::move(fileName)), root_(host_, nullptr) {}

// A creating lookup on an empty tree loads the server's file first, so new groups join the stored
// tree instead of replacing it.
NewsGroup* NewsServer::FindGroup(const std::string& dotted, bool create, const std::string& directory) {
    if (create && root_.Children().empty()) (void)LoadGroupFile(directory);
    if (dotted.empty()) return nullptr;
    return root_.FindOrAddPath(dotted, this, create);
}

NewsGroup* NewsServer::AddGroup(const std::string& dotted, const char* description, uint32_t first,
                                uint32_t last, const std::string& directory) {
    // Existence is checked before the creating lookup, so unread_ is set only for new groups.
    // Example: first 10, last 19 gives a new group 10 unread; a known group keeps its count.
    const bool known = FindGroup(dotted, false, directory) != nullptr;
    NewsGroup* g = FindGroup(dotted, true, directory);
    if (!g) return nullptr;
    if (description && *description) g->SetDescription(description);
    g->SetRange(first, last);
    if (!known) g->SetUnread(last >= first ? last - first + 1 : 0);
    return g;
}

bool NewsServer::LoadGroupFile(const std::string& directory) {
    // loaded_ is set before opening, so a missing file is not retried; versions below 1001 are
    // ignored and report false.
    if (loaded_) return false;
    loaded_ = true;
    FILE* f = OpenToRead(directory, fileName_);
    if (!f) return false;
    const uint16_t version = ReadRecordU16(f);
    bool read = false;
    if (version >= 1001) {
        lastGroupListTime_ = ReadRecordU32(f);
        root_.ReadTree(f, version, this);
        read = true;
    }
    std::fclose(f);
    return read;
}

bool NewsServer::SaveGroupFile(const std::string& directory) {
    root_.CompactArticles();
    // A server whose file was never loaded and which has no changes writes nothing, so a stored
    // file is not replaced by an empty tree.
    if (!loaded_ && !changed_) return true;
    root_.ApplyPendingFlip();
    return WriteWhole(directory, fileName_, [this](FILE* f) {
        const bool head = WriteRecordU16(kNewsFileVersion, f) && WriteRecordU32(lastGroupListTime_, f);
        return root_.WriteTree(f) && head;
    });
}

// --- the store --------------------------------------------------------------

std::string NewsStore::NextFileName() {
    // news.rc keeps the counter as a decimal number, which a counter gone
    // on to letters does not survive: never hand out a file in use.
    for (int tries = 0; tries < 36 * 36 * 36 * 36; ++tries) {
        // At most 36^4 tries, one per counter value; if every value is taken the last one is
        // returned anyway.
        IncrementCounter(template_);
        bool used = false;
        for (auto& s : servers_) used = used || s->FileName() == template_;
        if (!used) break;
    }
    return template_;
}

NewsServer* NewsStore::FindServer(const std::string& host, bool secure, bool create) {
    std::string name = host;
    // An empty host means the settings' default, whose secure flag replaces the one passed.
    if (name.empty()) {
        name = defaultHost_;
        secure = defaultSecure_;
    }
    if (name.empty()) return nullptr;
    for (auto& s : servers_) {
        // Hosts compare exactly, case included; a secure and a plain server of one host are
        // separate entries.
        if (s->Host() == name && s->IsSecure() == secure) return s.get();
    }
    if (!create) return nullptr;
    servers_.push_back(std::make_unique<NewsServer>(name, secure, NextFileName()));
    return servers_.back().get();
}

bool NewsStore::ReadNewsRc() {
    FILE* f = OpenToRead(directory_, "news.rc");
    if (!f) return false;
    const uint16_t version = ReadRecordU16(f);
    bool read = false;
    // Versions 1001 and 1002 hold one tree right after the list time; below 1001 nothing is read
    // and false is returned.
    if (version == 1001 || version == 1002) {
        // One server then, the one of the settings; its tree moves to a
        // file of its own at the next save.
        if (NewsServer* s = defaultHost_.empty() ? nullptr : FindServer(defaultHost_, defaultSecure_, true)) {
            s->SetLastGroupListTime(ReadRecordU32(f));
            s->SetFileName(NextFileName());
            s->Root().ReadTree(f, version, s);
            // Marking changed makes SaveGroupFile write the tree to its new file even though
            // LoadGroupFile never ran.
            s->MarkChanged();
            read = true;
        }
    } else if (version > 1002) {
        // The stored counter, at most four digits, is written right-aligned into positions 4 to 7.
        // Example: 123 replaces positions 5 to 7; position 4 keeps its character.
        const std::string digits = std::to_string(ReadRecordU16(f)).substr(0, 4);
        template_.replace(8 - digits.size(), digits.size(), digits);
        // Each entry: a nonzero marker, a kind byte, the server key and its file name; a 0 marker
        // or end of file ends the list.
        for (uint8_t marker = ReadRecordByte(f); marker != 0 && !std::feof(f); marker = ReadRecordByte(f)) {
            (void)ReadRecordByte(f);  // the kind of entry
            std::string key = ReadString(f, kReadBuffer - 1);
            std::string file = ReadString(f, kReadBuffer - 1);
            bool secure = false;
            // A :snews: prefix, in any case, marks a secure server and is cut off; an empty key
            // stands for the default host.
            if (StartsWithNoCase(key, ":snews:")) {
                secure = true;
                key.erase(0, 7);
            }
            if (key.empty() && defaultHost_.empty()) continue;
            bool known = false;
            const std::string host = key.empty() ? defaultHost_ : key;
            // A server already present keeps its first file name and the later entry is skipped.
            for (auto& s : servers_) known = known || (s->Host() == host && s->IsSecure() == secure);
            if (known) continue;
            // A stored name must be a plain file of the profile, never a path.
            if (file.find_first_of("/\\:") != std::string::npos || file == "." || file == "..") file.clear();
            servers_.push_back(std::make_unique<NewsServer>(host, secure, file.empty() ? NextFileName() : file));
        }
        read = true;
    }
    std::fclose(f);
    return read;
}

bool NewsStore::WriteNewsRc() {
    bool ok = true;
    // Every server's file is written before news.rc, and a failed server file does not stop
    // news.rc from being written.
    for (auto& s : servers_) ok = s->SaveGroupFile(directory_) && ok;
    const bool list = WriteWhole(directory_, "news.rc", [this](FILE* f) {
        bool done = WriteRecordU16(kNewsFileVersion, f);
        // strtoul reads only the counter's leading digits, so 0123 stores 123; a letter ends the
        // number.
        done = WriteRecordU16(static_cast<uint16_t>(std::strtoul(template_.c_str() + 4, nullptr, 10)), f) && done;
        for (auto& s : servers_) {
            const std::string key = (s->IsSecure() ? ":snews:" : "") + s->Host();
            // Each entry gets marker 1 and kind 1, the two bytes ReadNewsRc reads before the
            // strings.
            done = WriteRecordByte(1, f) && WriteRecordByte(1, f) && done;
            done = WriteRecordString(key.c_str(), f) && WriteRecordString(s->FileName().c_str(), f) && done;
        }
        return WriteRecordByte(0, f) && done;
    });
    return list && ok;
}
