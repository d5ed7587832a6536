/*
 * Splits a news address into NewsUrlParts. It strips one of four schemes; the s-forms set secure
 * and the post forms make a posting. It takes an optional //server part up to the next slash. The
 * rest is classified: a posting, a Message-ID when it holds '@', a group when it is non-empty
 * without '*', else a group list. After a group, a slash part names the article count, one article
 * number or a first-last range.
 */
#include "mailnews/NewsUrls.h"

#include <cctype>

#include "core/StringHelpers.h"

namespace {

// Reads the decimal digits starting at at and leaves at just past them; with no digit there it
// answers 0 and at does not move.
uint32_t Number(std::string_view text, size_t& at) {
    uint32_t n = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
        n = n * 10 + static_cast<uint32_t>(text[at++] - '0');
    return n;
}

}  // namespace

bool ParseNewsUrl(std::string_view url, NewsUrlParts& out) {
    // Reset first, so that a false answer never leaves fields from an earlier address.
    out = NewsUrlParts();
    bool posting = false;
    std::string_view rest;
    if (StartsWithNoCase(url, "news:")) {
        rest = url.substr(5);
    } else if (StartsWithNoCase(url, "snews:")) {
        rest = url.substr(6);
        out.secure = true;
    } else if (StartsWithNoCase(url, "newspost:")) {
        rest = url.substr(9);
        posting = true;
    } else if (StartsWithNoCase(url, "snewspost:")) {
        rest = url.substr(10);
        posting = out.secure = true;
    } else {
        return false;
    }
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        std::string_view server = rest.substr(0, slash);
        if (server.size() > kNewsServerNameMax) return false;
        out.server.assign(server);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    if (posting) {
        out.type = kNewsUrlPosting;
    } else if (rest.find('@') != std::string_view::npos) {
        out.type = kNewsUrlMessageId;
    } else if (!rest.empty() && rest.find('*') == std::string_view::npos) {
        out.type = kNewsUrlGroup;
    } else {
        out.type = kNewsUrlGroupList;
    }
    std::string_view group = rest;
    std::string_view after;
    // Only group addresses are cut at a slash; a Message-ID or posting text is kept whole, slashes
    // included.
    if (out.type == kNewsUrlGroup || out.type == kNewsUrlGroupList) {
        const size_t slash = rest.find('/');
        group = rest.substr(0, slash);
        if (slash != std::string_view::npos) after = rest.substr(slash + 1);
    }
    if (group.size() > kNewsGroupNameMax) return false;
    out.group.assign(group);
    // "comp.lang.c/10-20" gives first 10 and last 20 and stays a group; "comp.lang.c/15" gives
    // first 15 as an article; "comp.lang.c/10-" gives first 10 and last 0.
    if (out.type == kNewsUrlGroup && rest.find('/') != std::string_view::npos) {
        if (after == "articlecount") {
            out.type = kNewsUrlArticleCount;
        } else {
            size_t at = 0;
            out.first = Number(after, at);
            if (at < after.size() && after[at] == '-') {
                ++at;
                out.last = Number(after, at);
            } else {
                out.type = kNewsUrlArticle;
            }
        }
    }
    return true;
}
