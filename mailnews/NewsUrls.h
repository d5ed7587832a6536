// What a news address names: the server, and a group list, a group's
// articles, one article by number or by Message-ID, or a posting.
// Platform-free.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

enum NewsUrlType : int {
    kNewsUrlGroupList = 0,
    kNewsUrlNewGroups = 1,
    kNewsUrlGroup = 2,
    kNewsUrlArticleCount = 3,
    kNewsUrlNewArticles = 4,
    kNewsUrlArticle = 5,
    kNewsUrlMessageId = 6,
    kNewsUrlPosting = 7,
};

struct NewsUrlParts {
    int type = kNewsUrlGroupList;
    std::string group;   // the group, the Message-ID or the posting text
    std::string server;  // "host" or "host:port"; empty: the server of the settings
    uint32_t first = 0, last = 0;
    bool secure = false;
};

// Longest server name and group (or Message-ID) an address may carry.
constexpr size_t kNewsServerNameMax = 254;
constexpr size_t kNewsGroupNameMax = 3839;

// Splits a news:, snews:, newspost: or snewspost: address. False for other
// schemes and for an address whose server or group is too long to be what
// it names (rather than quietly asking another server).
[[nodiscard]] bool ParseNewsUrl(std::string_view url, NewsUrlParts& out);
