// What the news reader remembers of its servers: for each server a tree of
// newsgroups (subscriptions, descriptions, unread counts, which articles
// were read), the articles of a group whose overview was fetched, and the
// files that keep all of it between runs (news.rc naming the servers, one
// newsNNNN.rc per server). Platform-free.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mailnews/NewsHeaders.h"

// The headers kept of each article of a fetched list: From, Subject, Date,
// Lines, Message-ID and References.
constexpr uint32_t kDefaultArticleMask = 159;
// The version every news file is written with (1001 and 1002 are read).
constexpr uint16_t kNewsFileVersion = 1003;

// Read ranges: ascending article numbers at which the read state flips;
// below the first all are read, at or above the last all unread.
bool IsReadIn(const std::vector<uint32_t>& ranges, uint32_t number);

class NewsArticle {
public:
    NewsArticle(uint32_t number, const char* headerText, uint32_t mask)
        : number_(number), headers_(headerText, mask) { UpdateDate(); }
    uint32_t Number() const { return number_; }
    // Read, unless a flip is pending (exactly one of the two set).
    bool IsRead() const { return (read_ != 0) != (pendingFlip_ != 0); }
    void SetRead(bool read) { read_ = read ? 1 : 0; }
    void SetPendingFlip(bool flip) { pendingFlip_ = flip ? 1 : 0; }
    bool PendingFlip() const { return pendingFlip_ != 0; }
    // The flip, if any, becomes the read state.
    void ApplyPendingFlip() {
        read_ = IsRead() ? 1 : 0;
        pendingFlip_ = 0;
    }
    const char* HeaderField(uint32_t bit) const { return headers_.Get(bit); }
    void SetHeaderField(uint32_t bit, const char* text);
    const NewsHeaderSet& Headers() const { return headers_; }
    // Seconds since 1970 of the Date header, 0 without one.
    uint32_t Date() const { return date_; }

private:
    void UpdateDate();
    uint32_t number_;
    NewsHeaderSet headers_;
    uint32_t read_ = 0, pendingFlip_ = 0;
    uint32_t date_ = 0;
};

class NewsServer;

class NewsGroup {
public:
    enum Flag : uint8_t {
        kRealGroup = 1,
        kNotSaved = 2,
        kSubscribed = 4,
        kFlipPending = 8,
        kShowAllLoaded = 64,
    };

    NewsGroup(std::string name, NewsGroup* parent) : name_(std::move(name)), parent_(parent) {}

    const std::string& Name() const { return name_; }
    NewsGroup* Parent() const { return parent_; }
    const std::vector<std::unique_ptr<NewsGroup>>& Children() const { return children_; }
    // The full dotted name below the server; components that would carry
    // it to 100 bytes are left out.
    std::string DottedName() const;

    const std::string& Description() const { return description_; }
    void SetDescription(const std::string& text) { description_ = text; }
    uint8_t Flags() const { return flags_; }
    void SetFlag(Flag flag, bool on) { flags_ = static_cast<uint8_t>(on ? flags_ | flag : flags_ & ~flag); }
    bool IsSubscribed() const { return ((flags_ & kSubscribed) != 0) != ((flags_ & kFlipPending) != 0); }
    void ApplyPendingFlip();

    uint32_t Low() const { return low_; }
    uint32_t High() const { return high_; }
    void SetRange(uint32_t low, uint32_t high) { low_ = low, high_ = high; }
    uint32_t Unread() const { return unread_; }
    void SetUnread(uint32_t count) { unread_ = count; }
    uint32_t UpdateTime() const { return updateTime_; }
    void SetUpdateTime(uint32_t time) { updateTime_ = time; }

    // The child named name under this node, made (in byte order) when
    // create is set; a dotted name walks down. Null when missing.
    NewsGroup* FindOrAddPath(const std::string& dotted, NewsServer* server, bool create);

    // The article of that number; made from the header text when missing
    // and mask is not 0 (read as the stored ranges say).
    NewsArticle* FindArticle(uint32_t number, const char* headerText, uint32_t mask);
    const std::map<uint32_t, std::unique_ptr<NewsArticle>>& Articles() const { return articles_; }

    bool IsRead(uint32_t number) const { return IsReadIn(ranges_, number); }
    // One article read or unread: in the article list when it is there; in
    // the stored ranges alone while the group has no list (an article
    // opened by its address), so that the others keep their marks.
    void MarkArticle(uint32_t number, bool read, const char* headerText, uint32_t mask);
    const std::vector<uint32_t>& StoredRanges() const { return ranges_; }
    void SetStoredRanges(std::vector<uint32_t> ranges) { ranges_ = std::move(ranges); }
    // The ranges of the article list (the stored ones when it is empty).
    std::vector<uint32_t> BuildReadRanges() const;
    void CountUnread(bool wholeRange);
    void MarkAllRead();
    // Keeps the read state in the ranges alone and drops the articles.
    void CompactArticles();

    // The group tree of a news file, one level.
    void ReadTree(std::FILE* file, uint16_t version, NewsServer* server);
    bool WriteTree(std::FILE* file);
    // The overview headers of the article list (a group's cache file).
    bool WriteHeaderCache(std::FILE* file) const;
    void ReadHeaderCache(std::FILE* file);

private:
    NewsGroup* AddChild(const std::string& name, size_t at);

    std::string name_, description_;
    NewsGroup* parent_;
    std::vector<std::unique_ptr<NewsGroup>> children_;
    uint8_t flags_ = 0;
    uint32_t low_ = 0, high_ = 0, unread_ = 0, updateTime_ = 0;
    std::vector<uint32_t> ranges_;
    std::map<uint32_t, std::unique_ptr<NewsArticle>> articles_;
};

class NewsServer {
public:
    NewsServer(std::string host, bool secure, std::string fileName);
    const std::string& Host() const { return host_; }
    bool IsSecure() const { return secure_; }
    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& name) { fileName_ = name; }
    NewsGroup& Root() { return root_; }
    uint32_t LastGroupListTime() const { return lastGroupListTime_; }
    void SetLastGroupListTime(uint32_t time) { lastGroupListTime_ = time; }
    void MarkChanged() { changed_ = true; }
    bool IsLoaded() const { return loaded_; }

    // The group of a dotted name; with create its news file is read first
    // and a missing group is made.
    NewsGroup* FindGroup(const std::string& dotted, bool create, const std::string& directory);
    // An entry of a group list from the server.
    NewsGroup* AddGroup(const std::string& dotted, const char* description, uint32_t first, uint32_t last,
                        const std::string& directory);

    // Reads the server's file once per run; true when a tree was read.
    bool LoadGroupFile(const std::string& directory);
    // Compacts every group and writes the file when it was read or changed.
    bool SaveGroupFile(const std::string& directory);

private:
    std::string host_;
    bool secure_;
    std::string fileName_;
    NewsGroup root_;
    uint32_t lastGroupListTime_ = 0;
    bool changed_ = false, loaded_ = false;
};

// The servers of the news reader and news.rc.
class NewsStore {
public:
    // The server named by the settings stands in for an empty host.
    void SetDefaultServer(const std::string& host, bool secure) { defaultHost_ = host, defaultSecure_ = secure; }
    void SetDirectory(const std::string& directory) { directory_ = directory; }
    const std::string& Directory() const { return directory_; }

    // Null when the host is empty and no server is set, or when create is
    // clear and the server is unknown.
    NewsServer* FindServer(const std::string& host, bool secure, bool create);
    const std::vector<std::unique_ptr<NewsServer>>& Servers() const { return servers_; }

    bool ReadNewsRc();
    // news.rc and every server's file.
    bool WriteNewsRc();
    // The next server file name ("news0001.rc" first).
    std::string NextFileName();
    const std::string& FileNameTemplate() const { return template_; }

private:
    std::vector<std::unique_ptr<NewsServer>> servers_;
    std::string template_ = "news0000.rc";
    std::string directory_, defaultHost_;
    bool defaultSecure_ = false;
};
