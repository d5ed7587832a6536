/*
 * Keeps one entry per trimmed address in a vector ordered oldest first, so adding is a push at the
 * back and the limit is kept by erasing from the front. A cursor index walks from the newest entry
 * back towards the oldest for callers that read the list one step at a time. SaveTo writes newest
 * first, and LoadFrom reads that order back and replays it through Add oldest first, so the limit
 * and the merging of duplicates apply to loaded entries too.
 */
#include "windows/HistoryList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/TextFile.h"
#include "core/TextRoutines.h"

HistoryList* g_historyList = nullptr;

namespace {

// TrimInPlace works on the buffer itself; the resize then cuts the string at the first terminator
// it left, so the trimmed text has the right length.
std::string Trim(const char* text) {
    std::string s = text ? text : "";
    if (s.empty()) return s;
    TrimInPlace(&s[0]);
    s.resize(std::strlen(s.c_str()));
    return s;
}

}  // namespace

void HistoryList::Add(const char* url, const char* title, std::time_t visited) {
    std::string address = Trim(url);
    if (address.empty() || limit_ == 0) return;
    // The old entry of the address is erased before the fullness check, so a visit to an address
    // already listed never pushes out another entry.
    auto same = std::find_if(entries_.begin(), entries_.end(),
                             [&](const GlobalHistoryEntry& e) { return e.url == address; });
    if (same != entries_.end()) entries_.erase(same);
    // Full: the oldest visit makes room.
    if (static_cast<int>(entries_.size()) >= limit_) entries_.erase(entries_.begin());
    entries_.push_back({address, Trim(title), visited});
    // Any add puts the cursor back on the newest entry.
    cursor_ = static_cast<int>(entries_.size()) - 1;
}

void HistoryList::Clear() {
    entries_.clear();
    cursor_ = -1;
}

void HistoryList::SetLimit(int limit) {
    limit_ = std::max(limit, 0);
    cursor_ = -1;
    // Keeps the newest limit_ entries: with 5 entries and a limit of 3 the two oldest go; a limit
    // of 0 erases all of them.
    if (static_cast<int>(entries_.size()) > limit_) entries_.erase(entries_.begin(), entries_.end() - limit_);
}

const GlobalHistoryEntry* HistoryList::FindByUrl(const char* url) const {
    if (!url) return nullptr;
    for (const GlobalHistoryEntry& e : entries_)
        if (e.url == url) return &e;
    return nullptr;
}

const char* HistoryList::LastEntryUrl() {
    cursor_ = static_cast<int>(entries_.size()) - 1;
    return cursor_ >= 0 ? entries_[static_cast<size_t>(cursor_)].url.c_str() : nullptr;
}

const char* HistoryList::PreviousEntryUrl() {
    // Stepping from the oldest entry (index 0) ends the walk with -1, so later calls keep
    // returning null until LastEntryUrl is called again.
    if (cursor_ <= 0) {
        cursor_ = -1;
        return nullptr;
    }
    --cursor_;
    return entries_[static_cast<size_t>(cursor_)].url.c_str();
}

const char* HistoryList::CursorTitle() const {
    return cursor_ >= 0 ? entries_[static_cast<size_t>(cursor_)].title.c_str() : nullptr;
}

std::time_t HistoryList::CursorTime() const {
    return cursor_ >= 0 ? entries_[static_cast<size_t>(cursor_)].visited : 0;
}

bool HistoryList::SaveTo(TextFile& file) const {
    bool ok = true;
    for (auto e = entries_.rbegin(); e != entries_.rend(); ++e) {
        // The write comes before && ok so a failed line does not stop the later writes; the result
        // is still false.
        ok = file.WriteLine(e->url.c_str()) && ok;
        ok = file.WriteLine(e->title.c_str()) && ok;
        // The time is stored narrowed to 32 bits.
        ok = file.WriteLong(static_cast<int32_t>(e->visited)) && ok;
    }
    return ok;
}

void HistoryList::LoadFrom(TextFile& file) {
    // The file is newest first; the list is oldest first.
    std::vector<GlobalHistoryEntry> read;
    char line[2048];
    for (;;) {
        GlobalHistoryEntry e;
        if (!file.ReadLineInto(line, sizeof line)) break;
        e.url = line;
        if (!file.ReadLineInto(line, sizeof line)) break;
        e.title = line;
        if (!file.ReadLineInto(line, sizeof line)) break;
        char* end = nullptr;
        long time = std::strtol(line, &end, 10);
        // A time line that does not start with a number ends the reading and drops that entry.
        if (end == line) break;
        e.visited = static_cast<std::time_t>(time);
        read.push_back(std::move(e));
    }
    for (auto e = read.rbegin(); e != read.rend(); ++e) Add(e->url.c_str(), e->title.c_str(), e->visited);
}

std::vector<GlobalHistoryEntry> HistoryList::NewestFirst() const {
    return {entries_.rbegin(), entries_.rend()};
}
