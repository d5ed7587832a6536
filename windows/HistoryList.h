// The global history: every page a window has shown, in the order of the
// last visit, one entry per address, at most the "MAX GLOBAL HISTORY LINES"
// newest (a limit of 0 or below keeps nothing). "zintu:history" lists it
// newest first; it is kept in the "GLOBAL HISTORY FILE" between runs.
#pragma once
#include <ctime>
#include <string>
#include <vector>

#include "core/SessionList.h"
#include "net/InternalPages.h"

class HistoryList : public SessionList, public GlobalHistorySource {
public:
    explicit HistoryList(int limit) { SetLimit(limit); }

    // Moves an entry of the same address (compared exactly) to the newest
    // place with the new title and time, or adds one, dropping the oldest
    // when the list is full. The address and title are trimmed; a null or
    // blank address changes nothing.
    void Add(const char* url, const char* title, std::time_t visited);
    void Clear();
    // Keeps the newest max(limit, 0) entries.
    void SetLimit(int limit);
    int Limit() const { return limit_; }
    int Count() const { return static_cast<int>(entries_.size()); }
    // The entry of the address, or null.
    const GlobalHistoryEntry* FindByUrl(const char* url) const;

    // A cursor from the newest entry towards the oldest: LastEntryUrl puts it
    // on the newest, PreviousEntryUrl moves it one older; null past the end.
    const char* LastEntryUrl();
    const char* PreviousEntryUrl();
    const char* CursorTitle() const;
    std::time_t CursorTime() const;

    // The file holds, newest first, an address line, a title line and a
    // time line per entry; reading stops at the first incomplete entry.
    bool SaveTo(TextFile& file) const override;
    void LoadFrom(TextFile& file) override;

    std::vector<GlobalHistoryEntry> NewestFirst() const override;

private:
    // Oldest first.
    std::vector<GlobalHistoryEntry> entries_;
    int limit_ = 0;
    // Index into entries_, or -1.
    int cursor_ = -1;
};

// Made with the frame's global objects; null outside their life.
extern HistoryList* g_historyList;
