/*
 * Decodes a MIME entity fed in chunks of any size and renders it as text. Feed first takes header
 * lines, joining folded ones into one pending line that ProcessPendingLine handles once the next
 * unfolded line or the blank line arrives; EndHeaderBlock then fixes the content kind and the
 * attachment URL. Later bytes go to FeedBody, which decodes quoted-printable or base64 into body_,
 * splits the parts of a multipart at its boundary lines into child decoders, or feeds a
 * kMimeMessage body to one child. Finish must follow the last chunk to flush held bytes and note
 * cut-off input in warning_; RenderText then writes the inline text part and one line per
 * attachment.
 */
#include "mailnews/MimeDecoder.h"

#include <cstring>

#include "core/StringHelpers.h"
#include "mailnews/NewsArticleText.h"

namespace {

// The index of a character in this string is its base64 value; '=' at index 64 marks padding.
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
// A boundary is cut to at most this many bytes.
constexpr size_t kMaxBoundary = 70;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Returns the index of c in kBase64Alphabet, 64 for '=', -1 otherwise. NUL is turned away first
// because strchr finds the string's terminator for it.
int Base64Value(char c) {
    if (c == '\0') return -1;
    const char* hit = std::strchr(kBase64Alphabet, c);
    return hit ? static_cast<int>(hit - kBase64Alphabet) : -1;
}

// The line starting at `at`: returns where its content ends; `next` is
// set past its line end (CR, LF or CRLF).
size_t LineEnd(std::string_view text, size_t at, size_t& next) {
    size_t end = at;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    next = end;
    // A lone CR, a lone LF and CR LF each end a line; LF followed by CR is two line ends.
    if (next < text.size() && text[next] == '\r') ++next;
    if (next < text.size() && text[next] == '\n') ++next;
    return end;
}

// One "name=value" item of a structured value (quoted strings and nested
// comments taken whole); false at the end.
bool NextParameter(std::string_view& rest, std::string& name, std::string& value) {
    while (!rest.empty() && (IsSpace(rest.front()) || rest.front() == ';')) rest.remove_prefix(1);
    if (rest.empty()) return false;
    // Example: boundary= "a b" gives the name "boundary" and the value "a b" with its quotes,
    // since the blank after '=' is skipped.
    std::string item;
    while (!rest.empty() && !IsSpace(rest.front()) && rest.front() != ';') {
        char c = rest.front();
        // A quoted string is kept with its quotes and backslashes for Unquote to strip; an
        // unclosed one runs to the end.
        if (c == '"') {
            item += c;
            rest.remove_prefix(1);
            while (!rest.empty() && rest.front() != '"') {
                if (rest.front() == '\\' && rest.size() > 1) {
                    item += rest[0];
                    rest.remove_prefix(1);
                }
                item += rest.front();
                rest.remove_prefix(1);
            }
            if (!rest.empty()) {
                item += '"';
                rest.remove_prefix(1);
            }
        } else if (c == '(') {
            // A comment is dropped from the item; depth counts nested parentheses, a backslash
            // skips the next byte, and an unclosed comment consumes the rest.
            int depth = 0;
            do {
                if (rest.front() == '\\' && rest.size() > 1) rest.remove_prefix(1);
                else if (rest.front() == '(') ++depth;
                else if (rest.front() == ')') --depth;
                rest.remove_prefix(1);
            } while (!rest.empty() && depth > 0);
        } else {
            item += c;
            rest.remove_prefix(1);
            // A value may be separated from its '=' by white space.
            if (c == '=') while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
        }
    }
    // Only the first '=' splits: the value of "a=b=c" is "b=c"; an item without '=' is a name with
    // an empty value.
    size_t equals = item.find('=');
    name = item.substr(0, equals);
    value = equals == std::string::npos ? std::string() : item.substr(equals + 1);
    return true;
}

// A quoted value loses its quotes and backslash escapes and is not decoded further; any other
// value has its encoded words decoded.
std::string Unquote(const std::string& value) {
    if (value.empty() || value[0] != '"') return DecodeHeaderWords(value, false, false);
    std::string out;
    for (size_t i = 1; i < value.size() && value[i] != '"'; ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        out += value[i];
    }
    return out;
}

// Decodes one encoded word's text; false when it is malformed.
bool DecodeWord(std::string_view word, std::string& out) {
    // word: charset?X?text (without "=?" and "?=")
    size_t q1 = word.find('?');
    // The charset must be non-empty and the encoding exactly one letter followed by '?'; the
    // charset is then not used, and decoded bytes are appended as they are.
    if (q1 == 0 || q1 == std::string_view::npos || q1 + 2 >= word.size() || word[q1 + 2] != '?') return false;
    char letter = word[q1 + 1];
    std::string_view text = word.substr(q1 + 3);
    if (text.empty()) return false;
    // Q: '_' is a blank and =XX a byte; an '=' without two hex digits after it is kept as it
    // stands, so "a_b=4" gives "a b=4".
    if (letter == 'Q' || letter == 'q') {
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '_') out += ' ';
            else if (text[i] == '=' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
                out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
                i += 2;
            } else out += text[i];
        }
        return true;
    }
    // B: characters outside the alphabet are skipped, each four values give up to three bytes, a
    // group holding padding gives only its leading bytes and ends the text, and an unfinished
    // group gives nothing. Example: values 16, 16, 64, 64 yield the one byte (16 << 2) | (16 >> 4)
    // = 65.
    if (letter == 'B' || letter == 'b') {
        int values[4];
        int count = 0;
        for (char c : text) {
            int v = Base64Value(c);
            if (v < 0) continue;
            values[count++] = v;
            if (count < 4) continue;
            count = 0;
            if (values[0] < 64 && values[1] < 64) out += static_cast<char>((values[0] << 2) | (values[1] >> 4));
            if (values[2] < 64) out += static_cast<char>(((values[1] & 15) << 4) | (values[2] >> 2));
            if (values[3] < 64) out += static_cast<char>(((values[2] & 3) << 6) | values[3]);
            if (values[0] == 64 || values[1] == 64 || values[2] == 64 || values[3] == 64) break;
        }
        return true;
    }
    return false;
}

// Header kinds, in the order names are matched (a leading part of a name
// counts as the name).
struct HeaderName {
    int32_t kind;
    const char* name;
};
// Order matters: a name that is a leading part of several entries takes the first, so "Content"
// and "C" are Content-Type, and "T" is To.
constexpr HeaderName kHeaderNames[] = {
    {1, "Content-Type"}, {2, "Content-Transfer-Encoding"}, {3, "Content-Description"},
    {4, "Content-Disposition"}, {11, "Content-ID"}, {12, "In-Reply-To"}, {13, "Message-Id"},
    {10, "Date"}, {5, "To"}, {6, "From"}, {7, "cc"}, {8, "Bcc"}, {9, "Subject"},
};

// The name runs up to a blank or ':', and blanks may stand between it and the ':'. A line with an
// empty name or no ':' after its name is kind 0 and is not kept.
int32_t HeaderKindOf(std::string_view line) {
    size_t length = 0;
    while (length < line.size() && !IsBlank(line[length]) && line[length] != ':' && line[length] != '\r' &&
           line[length] != '\n')
        ++length;
    if (length == 0) return 0;
    size_t after = length;
    while (after < line.size() && IsBlank(line[after])) ++after;
    if (after >= line.size() || line[after] != ':') return 0;
    for (const HeaderName& entry : kHeaderNames) {
        if (length <= std::strlen(entry.name) && StartsWithNoCase(entry.name, line.substr(0, length))) return entry.kind;
    }
    return 0;
}

// Exact types are checked before the prefixes that would also match them: multipart/alternative
// before multipart/, text/plain and text/html before text/, message/external-body before message/;
// case is ignored.
int32_t ContentKindOf(std::string_view type) {
    if (EqualsNoCase(type, "multipart/alternative")) return kMimeAlternative;
    if (StartsWithNoCase(type, "multipart/")) return kMimeMultipart;
    if (EqualsNoCase(type, "application/mime")) return kMimeApplicationMime;
    if (EqualsNoCase(type, "text/plain")) return kMimeTextPlain;
    if (EqualsNoCase(type, "text/html")) return kMimeTextHtml;
    if (StartsWithNoCase(type, "text/")) return kMimeText;
    if (StartsWithNoCase(type, "audio/")) return kMimeAudio;
    if (StartsWithNoCase(type, "video/")) return kMimeVideo;
    if (StartsWithNoCase(type, "image/")) return kMimeImage;
    if (EqualsNoCase(type, "message/external-body")) return kMimeExternalBody;
    if (StartsWithNoCase(type, "message/")) return kMimeMessage;
    return kMimeOther;
}

}  // namespace

// Copies source, decoding each encoded word "=?charset?X?text?=". With structured set, each closed
// comment is decoded recursively; with keepQuoted as well, an <...> item is copied undecoded, and
// a quoted string is copied undecoded without its quotes and escapes.
std::string DecodeHeaderWords(std::string_view source, bool keepQuoted, bool structured) {
    std::string out;
    size_t i = 0;
    bool lastWasWord = false;
    // Where the run of white space at the end of out began, npos when out does not end in white
    // space. With lastWasWord it lets the blanks between two encoded words be erased: "=?a?Q?x?=
    // =?a?Q?y?=" gives "xy", while "=?a?Q?x?= z" keeps "x z".
    size_t blanksStart = std::string::npos;
    while (i < source.size()) {
        char c = source[i];
        if (keepQuoted && structured && c == '<') {
            size_t close = source.find('>', i);
            size_t end = close == std::string_view::npos ? source.size() : close + 1;
            out.append(source.substr(i, end - i));
            i = end;
        } else if (keepQuoted && structured && c == '"') {
            ++i;
            while (i < source.size() && source[i] != '"') {
                if (source[i] == '\\' && i + 1 < source.size()) ++i;
                out += source[i++];
            }
            if (i < source.size()) ++i;
        } else if (structured && c == '(') {
            int depth = 0;
            size_t j = i;
            for (; j < source.size(); ++j) {
                if (source[j] == '\\') ++j;
                else if (source[j] == '(') ++depth;
                else if (source[j] == ')' && --depth == 0) break;
            }
            // An unclosed comment is copied as it stands to the end; a closed one is decoded with
            // keepQuoted off, so quotes and angle brackets inside it stay plain text.
            if (j >= source.size()) {
                out.append(source.substr(i));
                break;
            }
            out += '(';
            out += DecodeHeaderWords(source.substr(i + 1, j - i - 1), false, true);
            out += ')';
            i = j + 1;
        } else if (c == '=' && i + 1 < source.size() && source[i + 1] == '?') {
            // The word needs two more '?' after "=?" and then a closing "?="; one that fails
            // DecodeWord is copied from its '=' on as plain text.
            size_t q1 = source.find('?', i + 2);
            size_t q2 = q1 == std::string_view::npos ? q1 : source.find('?', q1 + 1);
            size_t close = q2 == std::string_view::npos ? q2 : source.find("?=", q2 + 1);
            std::string decoded;
            if (close != std::string_view::npos && DecodeWord(source.substr(i + 2, close - i - 2), decoded)) {
                // White space between two encoded words is dropped.
                if (lastWasWord && blanksStart != std::string::npos) out.erase(blanksStart);
                out += decoded;
                i = close + 2;
                lastWasWord = true;
                blanksStart = std::string::npos;
                continue;
            }
            out += c;
            ++i;
        } else {
            out += c;
            ++i;
        }
        // Every byte copied outside an encoded word ends up here: white space starts or extends
        // the run, anything else ends the chance to join two words.
        if (IsSpace(c)) {
            if (blanksStart == std::string::npos) blanksStart = out.size() - 1;
        } else {
            lastWasWord = false;
            blanksStart = std::string::npos;
        }
    }
    return out;
}

// The prefix starts attachment URLs; defaultDecoding is the transfer decoding until a
// Content-Transfer-Encoding header sets another. Children are made with both.
MimeDecoder::MimeDecoder(std::string prefix, int32_t defaultDecoding)
    : prefix_(std::move(prefix)), defaultDecoding_(defaultDecoding), decoding_(defaultDecoding) {}

// Returns the parse state to its start and drops the children; decoding_ goes back to
// defaultDecoding_.
void MimeDecoder::Reset() {
    headerComplete_ = finished_ = warning_ = rendered_ = false;
    decoding_ = defaultDecoding_;
    contentKind_ = kMimeOther;
    multipartState_ = 0;
    quadCount_ = 0;
    base64Ended_ = false;
    skipLf_ = false;
    softCr_ = false;
    heldLine_.clear();
    current_ = nullptr;
    hasContentType_ = false;
    contentType_.clear();
    description_.clear();
    pending_.clear();
    pendingKind_ = 0;
    boundary_.clear();
    name_.clear();
    fileName_.clear();
    children_.clear();
}

// The child takes this decoder's prefix and default decoding; children_ owns it, and the pointer
// returned stays valid while the parent keeps its children.
MimeDecoder* MimeDecoder::NewChild() {
    children_.push_back(std::make_unique<MimeDecoder>(prefix_, defaultDecoding_));
    return children_.back().get();
}

// Input after Finish is ignored, and within a chunk everything from a NUL byte on is dropped.
void MimeDecoder::Feed(std::string_view chunk) {
    if (finished_) return;
    size_t nul = chunk.find('\0');
    if (nul != std::string_view::npos) chunk = chunk.substr(0, nul);
    // A header CRLF split between two chunks: its LF is no blank line.
    if (skipLf_ && !chunk.empty() && chunk[0] == '\n') chunk.remove_prefix(1);
    skipLf_ = false;
    // FeedHeaderLines advances chunk past the header lines it took, so the bytes after the blank
    // line in the same chunk reach FeedBody.
    if (!headerComplete_) FeedHeaderLines(chunk);
    if (headerComplete_ && !chunk.empty()) FeedBody(chunk);
}

void MimeDecoder::FeedHeaderLines(std::string_view& rest) {
    // Each header line is taken with its line end. A line starting with a blank continues the
    // pending header; any other line first hands the pending header to ProcessPendingLine, so a
    // header is parsed only once its last folded line is known.
    while (!rest.empty() && !headerComplete_) {
        size_t next = 0;
        LineEnd(rest, 0, next);
        if (next == 0) next = rest.size();
        std::string_view line = rest.substr(0, next);
        if (!IsBlank(line[0])) ProcessPendingLine();
        if (line[0] == '\r' || line[0] == '\n') {
            EndHeaderBlock(rest);
            // The blank line was only a CR at the chunk's end: its LF may open the next chunk and
            // must not be taken as body.
            skipLf_ = rest.empty() && line == "\r";
            return;
        }
        // A header line cut after its CR: the LF opening the next chunk would otherwise look like
        // the blank line that ends the header block.
        if (next == rest.size() && line.back() == '\r') skipLf_ = true;
        if (IsBlank(line[0])) {
            // Continuation lines of a header of kind 0 are dropped with it.
            if (pendingKind_ != 0) pending_.append(line);
        } else {
            pendingKind_ = HeaderKindOf(line);
            if (pendingKind_ != 0) pending_.assign(line);
        }
        rest.remove_prefix(next);
    }
}

// pending_ and pendingKind_ are cleared before the line is handled, so a call with nothing pending
// does nothing. value is the trimmed text after the first ':'.
void MimeDecoder::ProcessPendingLine() {
    int32_t kind = pendingKind_;
    std::string line = std::move(pending_);
    pending_.clear();
    pendingKind_ = 0;
    if (kind == 0) return;
    std::string_view value = Trim(std::string_view(line).substr(line.find(':') + 1));
    switch (kind) {
    case 1: ParseContentType(value); return;
    case 2: ParseTransferEncoding(value); return;
    // A second Content-Description sets warning_, and the first is kept.
    case 3:
        if (!description_.empty()) warning_ = true;
        else description_ = std::string(Trim(DecodeHeaderWords(value, true, true)));
        return;
    // Disposition names are read only while IsMultipart() is false; a filename or name already
    // set, here or by Content-Type, is kept.
    case 4:
        if (!IsMultipart()) {
            std::string name, val;
            std::string_view params = value;
            while (NextParameter(params, name, val)) {
                if (EqualsNoCase(name, "filename") && fileName_.empty()) fileName_ = Unquote(val);
                else if (EqualsNoCase(name, "name") && name_.empty()) name_ = Unquote(val);
            }
        }
        return;
    default: break;
    }
    // All other kinds are decoded; Content-ID keeps the text between its first '<' and the next
    // '>', so "<a@b>" gives "a@b" and later the URL "cid:a@b".
    std::string decoded = DecodeHeaderWords(value, true, true);
    if (kind == 11) {
        size_t open = decoded.find('<');
        size_t close = open == std::string::npos ? open : decoded.find('>', open);
        if (close != std::string::npos) contentId_ = decoded.substr(open + 1, close - open - 1);
    } else if (kind == 10) date_ = decoded;
    else if (kind == 6) from_ = decoded;
    else if (kind == 9) subject_ = decoded;
    // Each of these headers is also kept whole, name included, trimmed and decoded, in
    // headerItems_.
    headerItems_.push_back(std::string(Trim(DecodeHeaderWords(Trim(line), true, true))));
}

// Only the first Content-Type counts; another sets warning_. A first value whose leading item is
// no type still counts as that one, so EndHeaderBlock will not add text/plain.
void MimeDecoder::ParseContentType(std::string_view value) {
    if (hasContentType_) {
        warning_ = true;
        return;
    }
    hasContentType_ = true;
    std::string name, val;
    std::string_view params = value;
    // A first item that carries '=' is no type.
    if (!NextParameter(params, name, val) || value.substr(0, value.find(';')).find('=') != std::string_view::npos)
        return;
    contentType_ = std::string(Trim(name));
    contentKind_ = ContentKindOf(contentType_);
    // A multipart starts in multipartState_ 0, the preamble before its first boundary.
    if (IsMultipart()) multipartState_ = 0;
    while (NextParameter(params, name, val)) {
        // The boundary is unquoted, then cut at its first byte that is neither alphanumeric nor in
        // the listed set, and at kMaxBoundary bytes; boundary="abc;d" keeps "abc".
        if (EqualsNoCase(name, "boundary") && IsMultipart() && boundary_.empty()) {
            std::string b = Unquote(val);
            size_t keep = 0;
            while (keep < b.size() && keep < kMaxBoundary &&
                   (std::isalnum(static_cast<unsigned char>(b[keep])) || std::strchr("'()_-,./:= ", b[keep])))
                ++keep;
            boundary_ = b.substr(0, keep);
        } else if (!IsMultipart() && EqualsNoCase(name, "name") && name_.empty()) name_ = Unquote(val);
        else if (!IsMultipart() && EqualsNoCase(name, "filename") && fileName_.empty()) fileName_ = Unquote(val);
        else if (contentKind_ == kMimeTextPlain && EqualsNoCase(name, "type")) contentKind_ = kMimeText;
    }
}

// An empty value leaves decoding_ unchanged, and a first item carrying '=' sets warning_.
// Otherwise the word at index i of kWords sets decoding_ to i + 1, case ignored, so base64 gives
// 5; any other word sets kMimeBinary.
void MimeDecoder::ParseTransferEncoding(std::string_view value) {
    std::string name, val;
    std::string_view first = Trim(value.substr(0, value.find(';')));
    if (!NextParameter(value, name, val)) return;
    if (first.find('=') != std::string_view::npos) {
        warning_ = true;
        return;
    }
    static const char* const kWords[] = {"7bit", "8bit", "binary", "quoted-printable", "base64", "x-uuencode"};
    decoding_ = kMimeBinary;
    for (int32_t i = 0; i < 6; ++i)
        if (EqualsNoCase(name, kWords[i])) decoding_ = i + 1;
}

// Without any Content-Type the entity is text/plain. For a multipart the blank line stays in rest,
// where ScanBoundaries reads it as preamble, and no URL is made.
void MimeDecoder::EndHeaderBlock(std::string_view& rest) {
    headerComplete_ = true;
    if (!hasContentType_) ParseContentType("text/plain");
    if (IsMultipart()) return;
    // Skip the blank line.
    if (!rest.empty() && rest[0] == '\r') rest.remove_prefix(1);
    if (!rest.empty() && rest[0] == '\n') rest.remove_prefix(1);
    // A partial or external-body message is not decoded as nested: it is shown as an attachment
    // line.
    if (EqualsNoCase(contentType_, "message/partial") || contentKind_ == kMimeExternalBody) contentKind_ = kMimeOther;
    std::string name = !fileName_.empty() ? fileName_ : !name_.empty() ? name_ : "attachment";
    // The URL is "cid:" and the Content-ID, else prefix_, ":/", the next attachment number, "/"
    // and the name; prefix "news", number 3 and filename a.gif give "news:/3/a.gif".
    url_ = contentId_.empty() ? prefix_ + ":/" + std::to_string(NextAttachmentNumber()) + "/" + name
                              : "cid:" + contentId_;
}

void MimeDecoder::FeedBody(std::string_view rest) {
    // The transfer decoding is checked first: a quoted-printable or base64 body is decoded into
    // body_ even for a multipart or message type, so no children are made then, and a uuencoded
    // body is dropped.
    switch (decoding_) {
    case kMimeQuotedPrintable: DecodeQuotedPrintableBody(rest); return;
    case kMimeBase64: DecodeBase64Body(rest); return;
    case kMimeUuencode: return;
    default: break;
    }
    if (IsMultipart()) {
        ScanBoundaries(rest);
    } else if (contentKind_ == kMimeMessage) {
        // The enclosed message is one child, made on the first body chunk.
        if (children_.empty()) current_ = NewChild();
        if (!rest.empty() && rest[0] == '\r') rest.remove_prefix(1);
        if (!rest.empty() && rest[0] == '\n') rest.remove_prefix(1);
        if (current_) current_->Feed(rest);
    } else {
        body_.append(rest);
    }
}

void MimeDecoder::ScanBoundaries(std::string_view rest) {
    if (boundary_.empty()) {
        // Without a boundary no part can be found: keep nothing, say so.
        warning_ = true;
        return;
    }
    std::string joined;
    // The line held back at the end of the last chunk is scanned again in front of this chunk.
    if (!heldLine_.empty()) {
        joined = std::move(heldLine_) + std::string(rest);
        heldLine_.clear();
        rest = joined;
    }
    // multipartState_ is 0 before the first boundary, whose bytes are dropped; 1 inside a part,
    // whose bytes go to current_; 2 after the closing boundary, whose bytes are ignored.
    while (!rest.empty() && multipartState_ != 2) {
        size_t at = 0, match = std::string_view::npos, next = 0;
        while (at < rest.size()) {
            LineEnd(rest, at, next);
            if (next == at) next = rest.size();
            // A boundary line begins with "--" and the boundary and has at least one more byte
            // after it in rest; the rest of the line is not checked.
            if (rest.size() - at > boundary_.size() + 2 && rest.compare(at, 2, "--") == 0 &&
                rest.compare(at + 2, boundary_.size(), boundary_) == 0) {
                match = at;
                break;
            }
            at = next;
        }
        // The line end before the boundary line belongs to the boundary.
        size_t dataEnd = match == std::string_view::npos ? rest.size() : match;
        if (match != std::string_view::npos) {
            if (dataEnd > 0 && rest[dataEnd - 1] == '\n') --dataEnd;
            if (dataEnd > 0 && rest[dataEnd - 1] == '\r') --dataEnd;
        }
        if (multipartState_ == 1 && current_) {
            std::string_view data = rest.substr(0, dataEnd);
            // The line end before a boundary belongs to the boundary, and
            // that boundary may only come in the next chunk: hold the last
            // line back and scan it again with the next chunk.
            if (match == std::string_view::npos) {
                size_t lastLine = data.size();
                if (lastLine > 0 && data[lastLine - 1] == '\n') --lastLine;
                if (lastLine > 0 && data[lastLine - 1] == '\r') --lastLine;
                while (lastLine > 0 && data[lastLine - 1] != '\n' && data[lastLine - 1] != '\r') --lastLine;
                std::string tail(data.substr(lastLine));
                if (lastLine > 0) current_->Feed(data.substr(0, lastLine));
                heldLine_ = std::move(tail);
                return;
            }
            current_->Feed(data);
        }
        if (match == std::string_view::npos) return;
        // A line "--boundary--" closes the multipart; any other boundary line starts a new part
        // whose header follows.
        bool closing = rest.compare(match + 2 + boundary_.size(), 2, "--") == 0;
        // The boundary line ended in a CR at the chunk's end: the new part must skip the LF that
        // opens the next chunk.
        bool splitCrLf = next == rest.size() && rest[next - 1] == '\r';
        rest.remove_prefix(next);
        // Each part is finished at the boundary line after it, before the next part starts.
        if (current_) current_->Finish();
        if (closing) {
            current_ = nullptr;
            multipartState_ = 2;
        } else {
            current_ = NewChild();
            current_->skipLf_ = splitCrLf;
            multipartState_ = 1;
        }
    }
}

// Values gather in quad_ across chunks; bytes outside the alphabet are skipped, and warning_ is
// set for any that is not white space. Once padding was read, base64Ended_ drops all later input.
void MimeDecoder::DecodeBase64Body(std::string_view rest) {
    for (char c : rest) {
        if (base64Ended_) return;
        int v = Base64Value(c);
        if (v < 0) {
            if (!IsSpace(c)) warning_ = true;
            continue;
        }
        quad_[quadCount_++] = static_cast<uint8_t>(v);
        // Padding as the first or second value of a quad can give no byte: warning_ is set and
        // decoding stops.
        if (v == 64 && quadCount_ <= 2) {
            warning_ = true;
            base64Ended_ = true;
            quadCount_ = 0;
            return;
        }
        if (v == 64) {
            // Padding: the bytes so far of this quad are the last ones.
            if (quadCount_ == 3) body_ += static_cast<char>((quad_[0] << 2) | (quad_[1] >> 4));
            else {
                body_ += static_cast<char>((quad_[0] << 2) | (quad_[1] >> 4));
                body_ += static_cast<char>(((quad_[1] & 15) << 4) | (quad_[2] >> 2));
            }
            quadCount_ = 0;
            base64Ended_ = true;
            return;
        }
        if (quadCount_ < 4) continue;
        quadCount_ = 0;
        body_ += static_cast<char>((quad_[0] << 2) | (quad_[1] >> 4));
        body_ += static_cast<char>(((quad_[1] & 15) << 4) | (quad_[2] >> 2));
        body_ += static_cast<char>(((quad_[2] & 3) << 6) | quad_[3]);
    }
}

// Each line is decoded on its own up to its line end, with the blanks before the line end dropped.
// An '=' that ends the line is a soft break: its line end is not written.
void MimeDecoder::DecodeQuotedPrintableBody(std::string_view rest) {
    size_t at = 0;
    // The LF of a soft break's CRLF that was split between two chunks.
    if (softCr_ && !rest.empty() && rest[0] == '\n') at = 1;
    softCr_ = false;
    while (at < rest.size()) {
        size_t next = 0;
        size_t end = LineEnd(rest, at, next);
        std::string_view lineEnd = rest.substr(end, next - end);
        size_t contentEnd = end;
        while (contentEnd > at && IsBlank(rest[contentEnd - 1])) --contentEnd;
        bool soft = false;
        // Blanks, printable bytes and bytes 128 to 255 are kept, other control bytes are dropped
        // with warning_; so "x=41 \r\n" gives x, the byte 65 and CR LF.
        for (size_t i = at; i < contentEnd; ++i) {
            char c = rest[i];
            if (c == '=') {
                if (i + 1 == contentEnd) {
                    soft = true;
                } else if (i + 2 < contentEnd && HexValue(rest[i + 1]) >= 0 && HexValue(rest[i + 2]) >= 0) {
                    body_ += static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
                    i += 2;
                } else {
                    warning_ = true;
                    body_ += '=';
                }
            } else if (IsBlank(c) || (static_cast<unsigned char>(c) >= 32 && c != 127)) {
                body_ += c;
            } else {
                warning_ = true;
            }
        }
        if (!soft) body_.append(lineEnd);
        else softCr_ = next == rest.size() && lineEnd == "\r";
        at = next;
    }
}

// Only the first call acts; a parent calls it on each part at its boundary and again from its own
// Finish.
void MimeDecoder::Finish() {
    if (finished_) return;
    if (!headerComplete_) {
        // The entity ended inside its header block.
        warning_ = true;
        ProcessPendingLine();
        std::string_view none;
        EndHeaderBlock(none);
    }
    finished_ = true;
    if (IsMultipart()) {
        // The line ScanBoundaries held back belongs to the last part.
        if (current_ && !heldLine_.empty()) current_->Feed(heldLine_);
        if (current_) current_->Finish();
        current_ = nullptr;
        // A multipart cut before its closing boundary: its last part may
        // be incomplete.
        if (multipartState_ != 2) warning_ = true;
    } else if (contentKind_ == kMimeMessage) {
        if (current_) current_->Finish();
        current_ = nullptr;
    } else if (decoding_ == kMimeBase64 && quadCount_ != 0) {
        // A body cut inside a quad lost its last bytes.
        warning_ = true;
    }
    // Runs for application/mime whatever the transfer encoding, so a base64 body is decoded first
    // and its bytes are then read as a nested entity.
    if (contentKind_ == kMimeApplicationMime) {
        // The body is itself a MIME entity: decode it as one.
        MimeDecoder* inner = NewChild();
        inner->Feed(body_);
        inner->Finish();
    }
}

// Appends to out and returns whether anything was written. In mode 0 a leaf writes only its
// attachment line and a container nothing; mode 1 heads the attachment list; mode 2 writes inline
// text without heading. indent is the count of extra spaces before an attachment line.
bool MimeDecoder::RenderText(std::string& out, int mode, int indent) {
    if (!headerComplete_) return false;
    const char* warningText = warning_ ? " (Decode warning)" : "";
    if (IsMultipart() || contentKind_ == kMimeMessage || contentKind_ == kMimeApplicationMime) {
        if (mode == 0) return false;
        // The inline part: the first text/plain one, else a nested entity.
        MimeDecoder* chosen = nullptr;
        MimeDecoder* nested = nullptr;
        // A kMimeMultipart, any multipart but alternative, looks only at its first child for the
        // inline part; the other container kinds look at all.
        size_t limit = contentKind_ == kMimeMultipart ? std::min<size_t>(1, children_.size()) : children_.size();
        for (size_t i = 0; i < limit && !chosen; ++i) {
            MimeDecoder* child = children_[i].get();
            if (child->ContentKind() == kMimeTextPlain) chosen = child;
            else if (!nested && child->Children().size() + (child->IsMultipart() ? 1 : 0) > 0) nested = child;
        }
        bool shown = false;
        // The chosen text part is marked rendered so it is not listed again; nested is skipped in
        // the list by identity instead.
        if (chosen) shown = chosen->RenderText(out, 2, indent), chosen->rendered_ = true;
        else if (nested) shown = nested->RenderText(out, 2, indent);
        bool others = false;
        // Every child neither rendered nor nested is listed as an attachment, in mode 0 and one
        // step deeper.
        for (const auto& child : children_)
            if (!child->rendered_ && child.get() != nested) others = true;
        if (warning_) out += "\r\nThis (part)document caused a decode warning\r\n\r\n";
        if (others && mode == 1) {
            out += "\r\n-------------------------------------------\r\n\r\nDecoded Attachment(s):\r\n";
        }
        if (others) {
            for (const auto& child : children_) {
                if (child->rendered_ || child.get() == nested) continue;
                child->rendered_ = true;
                child->RenderText(out, 0, indent + 1);
            }
        }
        return shown || others;
    }
    // A text/plain leaf shown inline: its body, then an empty line or the warning note.
    if (mode != 0 && contentKind_ == kMimeTextPlain) {
        out += body_;
        out += warning_ ? "\r\n\r\nThis (part)document caused a decode warning\r\n\r\n" : "\r\n\r\n";
        return true;
    }
    if (mode != 0) out += "Decoded Attachment\r\n";
    // The line holds indent spaces, one more, the URL, the description in parentheses and the
    // warning mark; indent 1, URL news:/3/a.gif and description logo give "  news:/3/a.gif
    // (logo)".
    out += std::string(static_cast<size_t>(indent), ' ') + " " + url_;
    if (!description_.empty()) out += " (" + description_ + ")";
    out += warningText;
    out += "\r\n";
    return true;
}
