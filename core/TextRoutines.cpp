/*
 * C-string helpers that work in place or into the caller's buffers: trimming, tokenizing,
 * splitting into fields, URL and path parts, user-agent formatting and a decimal measure in
 * hundredths. Characters reach the ctype tests through unsigned char, so bytes above 127 are
 * passed as non-negative values.
 */
#include "core/TextRoutines.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

// memmove because source and destination overlap when leading white space is skipped.
void TrimInPlace(char* text) {
    if (!text || !*text) return;
    char* start = text;
    while (IsSpace(*start)) ++start;
    size_t length = std::strlen(start);
    while (length > 0 && IsSpace(start[length - 1])) --length;
    std::memmove(text, start, length);
    text[length] = '\0';
}

// The copy comes from malloc and the caller frees it; null on null input or when memory runs out.
char* StrDupTrimmed(const char* text) {
    if (!text) return nullptr;
    while (IsSpace(*text)) ++text;
    size_t length = std::strlen(text);
    while (length > 0 && IsSpace(text[length - 1])) --length;
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// Cuts the token off in place by writing a terminator over its delimiter and moves position past
// it. On the last token, position stops at the final terminator, so the next call sets endFlag and
// answers null. With "a,,b" and ",", the calls answer "a", "", "b". endFlag is only ever set,
// never cleared.
char* NextToken(char* text, const char* delimiters, int32_t* position, int* endFlag) {
    if (!text || !position || *position < 0) {
        if (endFlag) *endFlag = 1;
        return nullptr;
    }
    char* start = text + *position;
    if (!*start) {
        if (endFlag) *endFlag = 1;
        return nullptr;
    }
    size_t length = delimiters ? std::strcspn(start, delimiters) : std::strlen(start);
    if (start[length]) {
        start[length] = '\0';
        *position += static_cast<int32_t>(length) + 1;
    } else {
        *position += static_cast<int32_t>(length);
    }
    return start;
}

const char* UrlFileExtension(const char* url) {
    if (!url) return nullptr;
    const char* scheme = std::strstr(url, "://");
    if (scheme) url = scheme + 3;
    const char* slash = std::strrchr(url, '/');
    if (!slash) return nullptr;
    const char* dot = std::strrchr(slash, '.');
    return dot ? dot + 1 : nullptr;
}

size_t FormatUserAgent(const char* pattern, const char* systemName, char* buffer, size_t size) {
    if (!pattern || !*pattern || !systemName || !*systemName || !buffer) return 0;
    // Refuses when the pattern and name together leave no room for the terminator. Since "%s"
    // itself is dropped, the output is two bytes shorter than the check allows. Answers the length
    // written, or 0.
    if (std::strlen(pattern) + std::strlen(systemName) >= size) return 0;
    // The pattern comes from our own string table; only its one "%s" is filled.
    const char* mark = std::strstr(pattern, "%s");
    size_t at = 0;
    if (mark) {
        size_t head = static_cast<size_t>(mark - pattern);
        std::memcpy(buffer, pattern, head);
        at = head;
        size_t nameLength = std::strlen(systemName);
        std::memcpy(buffer + at, systemName, nameLength);
        at += nameLength;
        pattern = mark + 2;
    }
    size_t tail = std::strlen(pattern);
    std::memcpy(buffer + at, pattern, tail);
    at += tail;
    buffer[at] = '\0';
    return at;
}

// Reads whole units, then up to two decimals after a dot or comma, as hundredths: "12.5" gives
// 1250 and "7" gives 700. A letter after the digits keeps the whole part only, so "12x" gives
// 1200. Empty text or text over five characters gives 0.
uint16_t ParseHundredths(const char* text) {
    if (!text) return 0;
    size_t length = std::strlen(text);
    if (length == 0 || length > 5) return 0;
    unsigned whole = 0;
    const char* p = text;
    while (IsDigit(*p)) whole = whole * 10 + static_cast<unsigned>(*p++ - '0');
    // Five characters hold at most 99999; the measure is capped at 500 so
    // that it always fits the 16-bit answer.
    if (whole > 500) whole = 500;
    if (IsSpace(*p) || !*p) return static_cast<uint16_t>(whole * 100);
    unsigned value = whole * 100;
    if (*p == '.' || *p == ',') {
        ++p;
        if (IsDigit(*p)) value += static_cast<unsigned>(*p++ - '0') * 10;
        if (IsDigit(*p)) value += static_cast<unsigned>(*p - '0');
    }
    return static_cast<uint16_t>(value > 50000 ? 50000 : value);
}

// Everything after the last backslash, slash or colon, so "C:\dir\file.txt" gives "file.txt" and a
// path ending in a separator gives an empty string.
const char* LastPathComponent(const char* path) {
    if (!path) return nullptr;
    const char* rest = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') rest = p + 1;
    return rest;
}

const char* FileExtension(const char* name) {
    if (!name) return nullptr;
    const char* dot = std::strrchr(name, '.');
    // No extension for a leading dot (".profile"), a trailing dot, or a dot right after another
    // dot.
    if (!dot || dot == name || dot[1] == '\0' || dot[-1] == '.') return nullptr;
    return dot + 1;
}

namespace {

// Trims characters found in trim from both ends of [start, end), then terminates at the new end,
// overwriting the delimiter that ended the field.
char* TrimSet(char* start, char* end, const char* trim) {
    while (start < end && std::strchr(trim, *start)) ++start;
    while (end > start && std::strchr(trim, end[-1])) --end;
    *end = '\0';
    return start;
}

}  // namespace

int SplitFields(char* text, const char* delimiters, const char* trim, char** fields, int maximum) {
    if (!text || !fields || maximum <= 0) return 0;
    if (!delimiters) delimiters = "";
    if (!trim) trim = "";
    while (*text && std::strchr(trim, *text)) ++text;
    // Text made only of trim characters gives no fields.
    if (!*text) return 0;
    int count = 0;
    char* start = text;
    for (;;) {
        // The last slot takes all the remaining text, delimiters included, so nothing is dropped
        // when slots run out. "a, b ,c" with "," and " " and a maximum of 2 gives "a" and "b ,c".
        char* end =
            count + 1 < maximum ? start + std::strcspn(start, delimiters) : start + std::strlen(start);
        const bool last = *end == '\0';
        fields[count++] = TrimSet(start, end, trim);
        if (last) break;
        start = end + 1;
    }
    return count;
}

int ListNulSeparated(const char* list, const char** strings, int maximum) {
    int count = 0;
    if (!list || !strings) return 0;
    // Stops at the first empty string, which ends a double-terminated list, or at maximum; the
    // answers point into list itself.
    for (const char* p = list; *p && count < maximum; p += std::strlen(p) + 1) strings[count++] = p;
    return count;
}

// Copies from after "://" up to the first slash, cut to size - 1 characters, with any port left
// in. Text with no "://" gives an empty string.
void ExtractHost(const char* url, char* out, size_t size) {
    if (!out || size == 0) return;
    out[0] = '\0';
    const char* start = url ? std::strstr(url, "://") : nullptr;
    if (!start) return;
    start += 3;
    size_t length = std::strcspn(start, "/");
    if (length > size - 1) length = size - 1;
    std::memcpy(out, start, length);
    out[length] = '\0';
}
