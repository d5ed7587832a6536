/*
 * Writes and reads the mail file of a compose window, and converts text to the body editor's line
 * ends. FormatMailFile and ParseMailFile walk the same kHeaders table, so the header names, their
 * order and the rule that each is read once come from one place. A file written by FormatMailFile
 * parses back to the same fields, except for a value that was cut or had its line ends replaced.
 */
#include "mailnews/MailFile.h"

#include <cstddef>

#include "core/StringHelpers.h"

namespace {

// Pairs the text that starts a header line with the ComposeFields member it fills, so both
// directions walk one table by member pointer.
struct HeaderLine {
    const char* name;
    std::string ComposeFields::*field;
};

// In the order they are written.
const HeaderLine kHeaders[] = {
    {"To : ", &ComposeFields::to},           {"Newsgroup : ", &ComposeFields::newsgroups},
    {"CC : ", &ComposeFields::cc},           {"BCC : ", &ComposeFields::bcc},
    {"Subject : ", &ComposeFields::subject},
};
constexpr size_t kHeaderCount = sizeof kHeaders / sizeof kHeaders[0];
constexpr size_t kLongestValue = 998;

// A value as one header line: cut to kLongestValue bytes, then each CR or LF becomes a blank, so
// "a\r\nb" is written as "a  b".
std::string OneLine(const std::string& value) {
    std::string out = value.substr(0, kLongestValue);
    for (char& c : out) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return out;
}

}  // namespace

std::string FormatMailFile(const ComposeFields& fields) {
    std::string text;
    for (const HeaderLine& h : kHeaders) text.append(h.name).append(OneLine(fields.*h.field)).append("\n");
    // The body's own line end and an empty line follow it; ParseMailFile strips these two again.
    text.append(fields.body).append("\n\n");
    // As a text file of the system: every LF is written as CR LF.
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return bytes;
}

void ParseMailFile(std::string_view bytes, ComposeFields& out) {
    // Read as a text file: CR LF is one line end.
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Only a CR right before an LF is dropped, so a body line stored as CR CR LF comes back as
        // CR LF and a lone CR stays.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text += bytes[i];
    }
    ComposeFields read;
    bool seen[kHeaderCount] = {};
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        // A last line without a line end is never taken as a header line; it stays in the body.
        if (end == std::string::npos) break;
        const std::string_view line(text.data() + at, end - at);
        // Finds the first header not yet seen whose name starts the line; a second "To : " line
        // therefore matches nothing and starts the body.
        size_t k = 0;
        while (k < kHeaderCount && (seen[k] || !StartsWithNoCase(line, kHeaders[k].name))) ++k;
        if (k == kHeaderCount) break;
        seen[k] = true;
        read.*kHeaders[k].field = std::string(line.substr(std::string_view(kHeaders[k].name).size()));
        at = end + 1;
    }
    std::string body = text.substr(at);
    // Removes the two line ends FormatMailFile adds after the body; a file ending in a single line
    // end keeps it.
    if (body.size() >= 2 && body.compare(body.size() - 2, 2, "\n\n") == 0) body.resize(body.size() - 2);
    read.body = std::move(body);
    // out is replaced whole: fields missing from the file come back empty.
    out = std::move(read);
}

// Example: "a\nb\r\n" becomes "a\r\nb\r\n"; a text whose lines already end in CR LF is unchanged.
std::string WithCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}
