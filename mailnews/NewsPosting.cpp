/*
 * Turns a compose window's fields and news addresses into what is posted: the groups and server of
 * a posting address, the posting address of a group, the article text, and the parts of an answer
 * (References, subject, quoted body), plus a message id and a body wrapped as the editor shows it.
 * The functions share no state. Header values pass through OneLine, which turns CR and LF into
 * blanks before they are joined into header lines.
 */
#include "mailnews/NewsPosting.h"

#include <cstdio>

#include "core/StringHelpers.h"
#include "mailnews/NewsUrls.h"

namespace {

std::string OneLine(const std::string& value) {
    std::string out = value;
    for (char& c : out) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return out;
}

// "a.b, c.d" -> "a.b,c.d": servers refuse blanks in the group list.
std::string GroupList(const std::string& groups) {
    std::string out;
    for (char c : OneLine(groups)) {
        if (c != ' ' && c != '\t') out += c;
    }
    return out;
}

// Letters, digits and ".-" only: the domain goes into the message id.
std::string CleanDomain(std::string_view domain) {
    std::string out;
    for (char c : domain) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-';
        if (ok) out += c;
    }
    return out;
}

}  // namespace

bool SplitPostingUrl(std::string_view url, PostingAddress& out) {
    NewsUrlParts parts;
    // Only posting addresses are taken; out is left untouched when the answer is false.
    if (!ParseNewsUrl(url, parts) || parts.type != kNewsUrlPosting) return false;
    out.groups = std::move(parts.group);
    out.server = std::move(parts.server);
    out.secure = parts.secure;
    return true;
}

std::string PostingUrlForGroup(std::string_view url) {
    std::string scheme;
    if (StartsWithNoCase(url, "news:")) scheme = "newspost:";
    else if (StartsWithNoCase(url, "snews:")) scheme = "snewspost:";
    else return std::string();
    // The posting scheme is four characters longer than the one it comes from, so this strips
    // "news:" or "snews:".
    url.remove_prefix(scheme.size() - 4);
    if (url.substr(0, 2) == "//") {
        const size_t slash = url.find('/', 2);
        if (slash == std::string_view::npos) return std::string();
        scheme.append(url.substr(0, slash + 1));
        url.remove_prefix(slash + 1);
    }
    const std::string_view group = url.substr(0, url.find('/'));
    // An '@' anywhere after the server marks a message id and a '*' a pattern; neither names a
    // single group.
    if (group.empty() || group.find_first_of("@*") != std::string_view::npos || url.find('@') != std::string_view::npos)
        return std::string();
    return scheme.append(group);
}

std::string BuildNewsArticle(const NewsArticleFields& f) {
    const std::string address = OneLine(f.address), name = OneLine(f.name);
    std::string from = address.empty() && name.empty() ? "nobody"
                       : name.empty()                  ? address
                                                       : address + " (" + name + ")";
    const std::string subject = OneLine(f.subject);
    std::string article = "From: " + from + "\r\nNewsgroups: " + GroupList(f.newsgroups) +
                          "\r\nSubject: " + (subject.empty() ? "NONE" : subject) + "\r\n";
    if (!f.date.empty()) article += "Date: " + OneLine(f.date) + "\r\n";
    if (!f.messageId.empty()) article += "Message-ID: " + OneLine(f.messageId) + "\r\n";
    if (!f.references.empty()) article += "References: " + OneLine(f.references) + "\r\n";
    // The empty line ends the header; the body follows unchanged.
    article += "\r\n";
    article += f.body;
    return article;
}

std::string AnswerReferences(std::string_view references, std::string_view messageId) {
    constexpr size_t kLongest = 4096;
    if (messageId.empty() || messageId.size() >= kLongest) return std::string();
    // The oldest reference goes first: up to the next '<' after its start.
    while (!references.empty() && references.size() + 1 + messageId.size() >= kLongest) {
        // Each pass cuts the oldest reference at the next '<' after the first byte, or drops all
        // of them when there is none; the sum counts the blank. With 4000 bytes of references and
        // an id of 100, 4101 reaches 4096 and one reference goes.
        const size_t next = references.find('<', 1);
        references = next == std::string_view::npos ? std::string_view() : references.substr(next);
    }
    std::string out(references);
    if (!out.empty()) out += ' ';
    return out.append(messageId);
}

std::string MakeNewsMessageId(uint32_t time, uint32_t count, const std::string& address, const std::string& host) {
    const size_t at = address.rfind('@');
    std::string domain = CleanDomain(at == std::string::npos ? std::string_view() : std::string_view(address).substr(at + 1));
    if (domain.empty()) domain = CleanDomain(host);
    if (domain.empty()) domain = "zintu.invalid";
    char id[64];
    // The time goes in as eight hex digits and the count in decimal; 64 bytes hold both for any
    // 32-bit values.
    std::snprintf(id, sizeof id, "<zintu.%08lx.%lu@", static_cast<unsigned long>(time), static_cast<unsigned long>(count));
    return id + domain.substr(0, 60) + ">";
}

std::string ReplySubject(std::string_view subject) {
    std::string out = StartsWithNoCase(subject, "re:") ? std::string(subject) : "Re: " + std::string(subject);
    if (out.size() > 495) out.resize(495);
    return out;
}

std::string QuoteArticleBody(std::string_view body, std::string_view written) {
    constexpr size_t kBlock = 65470;
    std::string out;
    size_t at = 0;
    while (at < body.size()) {
        size_t end = body.find('\n', at);
        const size_t next = end == std::string_view::npos ? body.size() : end + 1;
        if (end == std::string_view::npos) end = body.size();
        std::string_view line = body.substr(at, end - at);
        // A CR before the LF is dropped so that every quoted line ends in exactly one CR LF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        at = next;
        // A line costs its length plus four ("> " and CR LF). One that would leave no room for the
        // written text is skipped, but later, shorter lines may still fit.
        if (out.size() + line.size() + 4 + written.size() > kBlock) continue;
        out.append("> ").append(line).append("\r\n");
    }
    return out.append(written);
}

std::string WrapAtLineStarts(std::string_view body, const std::vector<size_t>& lineStarts) {
    std::string out;
    out.reserve(body.size() + 2 * lineStarts.size());
    size_t from = 0;
    for (size_t start : lineStarts) {
        // Offsets not past the last one used, or at or after the end, are ignored, so duplicate or
        // unsorted offsets add nothing.
        if (start <= from || start >= body.size()) continue;
        out.append(body.substr(from, start - from));
        // No line end is added where the body already has an LF just before the start.
        if (body[start - 1] != '\n') out.append("\r\n");
        from = start;
    }
    return out.append(body.substr(from));
}
