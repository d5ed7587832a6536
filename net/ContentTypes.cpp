/*
 * Looks up the program's built-in content types by MIME type or by file extension in one fixed
 * table, holds the registered viewer-table source in a file-level pointer, and takes the extension
 * out of a URL or file name. Type look-up compares case-insensitively. Extension look-up
 * lowercases its input and compares it with each space-separated word of a row.
 */
#include "net/ContentTypes.h"

#include <cctype>
#include <cstring>

#include "core/StringHelpers.h"
#include "net/SniffContent.h"

namespace {

// Look-ups return the first matching row, so "jpg" finds image/jpeg before image/pjpeg. The
// multipart row lists no extension, so no extension finds it.
constexpr KnownContentType kTypes[] = {
    {"text/html", "htm html", kKindHtml}, {"text/plain", "txt text", kKindText},
    {"image/gif", "gif", kKindGif},       {"image/jpeg", "jpg jpeg jpe", kKindJpeg},
    {"image/pjpeg", "jpg", kKindJpeg},    {"image/x-xbitmap", "xbm", kKindXbm},
    {"image/bmp", "bmp", kKindBmp},       {"audio/wav", "wav", kKindWav},
    {"audio/x-wav", "wav", kKindWav},     {"audio/midi", "mid midi", kKindMidi},
    {"video/x-msvideo", "avi", kKindAvi}, {"multipart/x-mixed-replace", "", kKindMultipart},
    {"application/x-cardnet", "cne", kKindCardEncrypted},
};

// Null until SetContentTypeSource; a later call replaces it, and nothing here deletes it.
ContentTypeSource* g_contentTypeSource = nullptr;

}  // namespace

void SetContentTypeSource(ContentTypeSource* source) {
    g_contentTypeSource = source;
}
ContentTypeSource* GetContentTypeSource() {
    return g_contentTypeSource;
}

const KnownContentType* FindContentTypeByType(const char* type) {
    if (type == nullptr) return nullptr;
    for (const KnownContentType& t : kTypes) {
        if (EqualsNoCase(t.type, type)) return &t;
    }
    return nullptr;
}

const KnownContentType* FindContentTypeByExtension(const std::string& extension) {
    if (extension.empty()) return nullptr;
    std::string lower;
    for (char c : extension) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    for (const KnownContentType& t : kTypes) {
        const char* p = t.extensions;
        while (*p) {
            // n is the length of the current word, and a match needs the whole word, so "jp" never
            // matches "jpg".
            size_t n = std::strcspn(p, " ");
            if (n == lower.size() && std::strncmp(p, lower.c_str(), n) == 0) return &t;
            p += n;
            while (*p == ' ') ++p;
        }
    }
    return nullptr;
}

std::string ExtensionOfName(const char* name) {
    if (name == nullptr) return std::string();
    std::string s(name);
    // Cuts at the first '?', so "a/b.gif?x=1.txt" gives "gif".
    s = s.substr(0, s.find('?'));
    size_t sep = s.find_last_of("/\\");
    std::string last = sep == std::string::npos ? s : s.substr(sep + 1);
    // "http://host" has no path: its host is not a file name.
    if (sep != std::string::npos && sep > 0 && s[sep - 1] == '/' && s.find("://") == sep - 2)
        return std::string();
    // Only the part after the last dot counts: "a.tar.gz" gives "gz", and a name without a dot
    // gives an empty string.
    size_t dot = last.rfind('.');
    return dot == std::string::npos ? std::string() : last.substr(dot + 1);
}
