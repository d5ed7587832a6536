/*
 * Finds, stores and writes the header fields of a news article, each named by one bit.
 * ParseNextHeader walks a NUL-terminated header text one header at a time, matching names
 * case-insensitively against kScanOrder within a wanted mask and stepping over folded lines. The
 * NewsHeaderSet constructor stores each value it answers. Get and Set share Slot, which ranks a
 * bit among the mask's twelve lowest bits. FormatHeaderBlock measures the stored headers in
 * kPostingOrder before it writes any.
 */
#include "mailnews/NewsHeaders.h"

#include <cstring>

#include "core/StringHelpers.h"

namespace {

using namespace news_headers;

struct HeaderName {
    uint32_t bit;
    const char* name;
    size_t length;
};

constexpr HeaderName Name(uint32_t bit, const char* name) {
    return {bit, name, std::char_traits<char>::length(name)};
}

// In the order the scanner tries them.
constexpr HeaderName kScanOrder[] = {
    Name(kFrom, "From"),
    Name(kSubject, "Subject"),
    Name(kLines, "Lines"),
    Name(kMessageId, "Message-ID"),
    Name(kDate, "Date"),
    Name(kReferences, "References"),
    Name(kNewsgroups, "Newsgroups"),
    Name(kReplyTo, "Reply-To"),
    Name(kSender, "Sender"),
    Name(kFollowupTo, "Followup-To"),
    Name(kExpires, "Expires"),
    Name(kDistribution, "Distribution"),
    Name(kOrganization, "Organization"),
    Name(kKeywords, "Keywords"),
    Name(kSummary, "Summary"),
    Name(kPath, "Path"),
    Name(kContentType, "Content-Type"),
    Name(kContentTransferEncoding, "Content-Transfer-Encoding"),
    Name(kMimeVersion, "Mime-Version"),
};

// The order FormatHeaderBlock writes in; the MIME bits are not in it, so they never reach a
// posting block.
constexpr uint32_t kPostingOrder[] = {kFrom,    kPath,   kNewsgroups, kSubject,      kMessageId,   kDate,
                                      kReplyTo, kSender, kFollowupTo, kExpires,      kReferences,  kDistribution,
                                      kOrganization, kKeywords, kSummary, kLines};

constexpr size_t kLargestBlock = 32767;

// The first entry whose bit equals the value; a value of several bits or of none matches nothing
// and gives null.
const HeaderName* Find(uint32_t bit) {
    for (const HeaderName& h : kScanOrder)
        if (h.bit == bit) return &h;
    return nullptr;
}

}  // namespace

const char* HeaderNameOfBit(uint32_t bit) {
    // Mime-Version is in the scan table but is kept out here, so only From to
    // Content-Transfer-Encoding have names.
    if (bit == kMimeVersion) return nullptr;
    const HeaderName* h = Find(bit);
    return h ? h->name : nullptr;
}

const char* NextHeaderLine(const char* p) {
    if (!p) return nullptr;
    // Only CR ends a line here: "a\r\nb" from its start answers the "b", and a bare LF stays part
    // of the line.
    const char* cr = std::strchr(p, '\r');
    if (!cr) return p + std::strlen(p);
    return cr[1] == '\n' ? cr + 2 : cr + 1;
}

const char* ParseNextHeader(const char*& cursor, uint32_t wanted, uint32_t& bit, size_t& length) {
    while (cursor && *cursor) {
        const char* colon = std::strchr(cursor, ':');
        if (!colon) {
            cursor += std::strlen(cursor);
            return nullptr;
        }
        // The name runs from the cursor to the next colon, so a line without a colon becomes part
        // of that name, matches nothing, and is skipped with the header after it.
        const std::string_view name(cursor, static_cast<size_t>(colon - cursor));
        const HeaderName* match = nullptr;
        for (const HeaderName& h : kScanOrder) {
            if ((h.bit & wanted) && h.length == name.size() && EqualsNoCase(name, h.name)) {
                match = &h;
                break;
            }
        }
        // Past the line holding the colon and the lines folded into it.
        const char* next = NextHeaderLine(colon);
        while (*next == ' ' || *next == '\t') next = NextHeaderLine(next);
        // The cursor moves on before the match test, so a header that is not wanted is passed over
        // by the continue.
        cursor = next;
        if (!match) continue;
        const char* value = colon + 1;
        while (value < next && (*value == ' ' || *value == '\t')) ++value;
        // The value keeps the line ends of folded lines and only the last ones are trimmed:
        // "Subject: a\r\n b\r\n" gives "a\r\n b", length 5.
        size_t n = static_cast<size_t>(next - value);
        while (n > 0 && (value[n - 1] == '\r' || value[n - 1] == '\n')) --n;
        bit = match->bit;
        length = n;
        return value;
    }
    return nullptr;
}

// A header that appears twice is stored twice, so the later value wins.
NewsHeaderSet::NewsHeaderSet(const char* text, uint32_t mask) : mask_(mask) {
    if (!text) return;
    const char* cursor = text;
    uint32_t bit = 0;
    size_t length = 0;
    while (const char* value = ParseNextHeader(cursor, mask_, bit, length)) Set(bit, value, length);
}

int NewsHeaderSet::Slot(uint32_t bit) const {
    if (bit == 0 || (bit & (bit - 1)) != 0 || bit >= (1u << 12) || !(mask_ & bit)) return -1;
    // The slot is the number of mask bits below the bit: for mask From|Date|Lines (1|4|8), Lines
    // has 1 and 4 below it and takes slot 2.
    uint32_t below = mask_ & (bit - 1) & 0xFFF;
    int slot = 0;
    for (; below; below &= below - 1) ++slot;
    return slot;
}

const char* NewsHeaderSet::Get(uint32_t bit) const {
    const int slot = Slot(bit);
    return slot >= 0 && (present_ & (1u << slot)) ? values_[static_cast<size_t>(slot)].c_str() : nullptr;
}

void NewsHeaderSet::Set(uint32_t bit, const char* text) {
    Set(bit, text, text ? std::strlen(text) : 0);
}

void NewsHeaderSet::Set(uint32_t bit, const char* text, size_t length) {
    const int slot = Slot(bit);
    if (slot < 0) return;
    std::string& value = values_[static_cast<size_t>(slot)];
    // Null or empty text clears the slot, so Get answers null rather than an empty value.
    if (!text || length == 0) {
        value.clear();
        present_ = static_cast<uint16_t>(present_ & ~(1u << slot));
        return;
    }
    value.assign(text, length);
    present_ = static_cast<uint16_t>(present_ | (1u << slot));
}

size_t FormatHeaderBlock(const NewsHeaderSet& set, char* buffer, size_t size) {
    size_t total = 0;
    for (uint32_t bit : kPostingOrder) {
        // Each line adds its name, its value and four bytes for ": " and CR LF: "Subject" with
        // "hi" adds 13.
        if (const char* value = set.Get(bit)) total += std::strlen(HeaderNameOfBit(bit)) + std::strlen(value) + 4;
    }
    if (total > kLargestBlock) return 0;
    if (!buffer) return total;
    // The buffer must be larger than the block to hold the closing NUL.
    if (size <= total) return 0;
    char* out = buffer;
    for (uint32_t bit : kPostingOrder) {
        const char* value = set.Get(bit);
        if (!value) continue;
        for (const char* part : {HeaderNameOfBit(bit), ": ", value, "\r\n"}) {
            const size_t n = std::strlen(part);
            std::memcpy(out, part, n);
            out += n;
        }
    }
    *out = '\0';
    return total;
}
