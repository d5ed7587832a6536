/*
 * Builds an outgoing MIME entity and streams its encoded bytes into caller buffers, piece by
 * piece. A MimePart holds one of four things: in-memory data, a local file, an external URL
 * reference, or, under a multipart content type, a MimeMultipart of child parts. ChooseEncoding
 * must run before any read, because it checks the content against boundary strings, settles the
 * transfer encoding and builds the header text that ReadEncoded sends first. A multipart's
 * ChooseBoundary regenerates its random boundary until no child holds it, then rewinds every
 * child. ReadEncoded resumes across calls, advancing count up to capacity and setting done once
 * the part is out, while EncodedSize sums headers, file sizes and boundary lines.
 */
#include "mailnews/MimePart.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>

#include "layout/FormEncoding.h"
#include "net/ContentTypes.h"
#include "net/UrlRecord.h"

namespace {
// Files are scanned and read in pieces of at most this many bytes.
constexpr size_t kPieceSize = 16384;
// Quoted-printable soft breaks come before a piece that would take the line past this length, so
// with the trailing '=' no line exceeds 76.
constexpr int32_t kQpLineLimit = 75;
// Base64 output gets a CR LF before each group that starts once a line holds this many characters,
// so every full line has 60 characters.
constexpr int32_t kBase64LineLimit = 60;
const char kBoundaryAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// The '=' in position 64 is never reached by the 6-bit indexes in ReadFile, which write padding
// directly.
const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
const char kHex[] = "0123456789ABCDEF";
const char kOctetStream[] = "application/octet-stream";

// The prefix is compared against the lowered text, so it must be given in lowercase to ever match.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

// A part with no content type counts as text, so it gets the 7/8-bit check instead of being forced
// to Base64.
bool IsTextType(const std::string& type) {
    return type.empty() || StartsWithNoCase(type, "text/");
}

// Tracks what the 7- and 8-bit kinds cannot carry: a NUL, (7-bit) a byte of
// 128 or more, a line over 998 characters; the count runs on across pieces.
class TextCheck {
public:
    explicit TextCheck(bool sevenBit) : sevenBit_(sevenBit) {}
    // Once a check fails, fits_ stays false and later feeds return at once; a CR or LF resets the
    // running line length, so 999 bytes with no line end fail.
    bool Feed(const char* p, size_t n) {
        for (size_t i = 0; i < n && fits_; ++i) {
            const unsigned char c = static_cast<unsigned char>(p[i]);
            if (c == 0 || (sevenBit_ && c >= 128)) fits_ = false;
            if (c == '\r' || c == '\n') {
                line_ = 0;
            } else if (++line_ > 998) {
                fits_ = false;
            }
        }
        return fits_;
    }

private:
    bool sevenBit_;
    bool fits_ = true;
    size_t line_ = 0;
};

// A boundary in the text right after a CR or an LF.
bool HoldsBoundary(const char* p, size_t n, const char* boundary) {
    // A null or empty boundary never matches.
    const size_t length = boundary ? std::strlen(boundary) : 0;
    if (!length) return false;
    // A match needs the boundary text directly after a CR or LF, so a boundary at the very start
    // of the text, with nothing before it, is not found.
    for (size_t i = 0; i + 1 + length <= n; ++i) {
        if ((p[i] == '\r' || p[i] == '\n') && std::memcmp(p + i + 1, boundary, length) == 0) return true;
    }
    return false;
}

// There is one generator for the process, seeded once on first use; every boundary draws from it.
std::mt19937& Random() {
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

// Copies as much of text (from pos) as fits; true when all of it is out.
bool CopyOut(const std::string& text, size_t& pos, char* buffer, int32_t& count, int32_t capacity) {
    // A full buffer gives room 0, so nothing is copied and the call returns false until a later
    // call brings more capacity.
    const size_t room = capacity > count ? static_cast<size_t>(capacity - count) : 0;
    const size_t n = std::min(room, text.size() - pos);
    std::memcpy(buffer + count, text.data() + pos, n);
    count += static_cast<int32_t>(n);
    pos += n;
    return pos == text.size();
}

// Output pieces are written whole or not at all; a false here makes the caller return and retry
// with the same piece on the next call.
bool Fits(int32_t count, int32_t capacity, int32_t n) {
    return capacity - count >= n;
}
}  // namespace

// --- MimeMultipart -------------------------------------------------------------------------

MimeMultipart::MimeMultipart() = default;
MimeMultipart::~MimeMultipart() = default;

// Fills boundary_ with a fixed prefix and then random characters from the 64-letter alphabet up to
// kBoundaryLength, and terminates it.
void MimeMultipart::Generate() {
    std::uniform_int_distribution<int> pick(0, 63);
    const char prefix[] = "_DIDOVI_=-";
    std::memcpy(boundary_, prefix, sizeof prefix - 1);
    for (int i = sizeof prefix - 1; i < kBoundaryLength; ++i)
        boundary_[i] = kBoundaryAlphabet[pick(Random())];
    boundary_[kBoundaryLength] = '\0';
}

// With an outer boundary, each child is checked against both the outer one (a) and this one (b);
// at the top level, only this one is checked, as a.
int MimeMultipart::ChooseBoundary(const char* outer) {
    // When a kept boundary equals the outer one, this reports the clash upward instead of
    // regenerating, so the caller learns its own boundary is held.
    if (boundary_[0] && outer && std::strcmp(boundary_, outer) == 0) return kChooseHoldsA;
    for (;;) {
        while (!boundary_[0] || (outer && std::strcmp(boundary_, outer) == 0)) Generate();
        bool clash = false;
        for (const auto& child : children_) {
            const int r =
                outer ? child->ChooseEncoding(outer, boundary_) : child->ChooseEncoding(boundary_, nullptr);
            if (r == kChooseReady) continue;
            // A child holding this multipart's own boundary clears it, and the loop generates a
            // new one and checks all children again from the first.
            if (r == (outer ? kChooseHoldsB : kChooseHoldsA)) {
                boundary_[0] = '\0';
                clash = true;
                break;
            }
            // Any other result, such as the outer boundary found or a file that cannot be opened,
            // goes straight to the caller without a rewind.
            return r;
        }
        if (!clash) break;
    }
    // ChooseEncoding on children leaves their read state closed, so the rewind readies the whole
    // tree for a fresh ReadEncoded.
    Rewind();
    return kChooseReady;
}

// Resets the stream cursor and the line flags and recounts file children, so a later read starts
// from the opening boundary.
void MimeMultipart::Rewind() {
    files_ = 0;
    for (const auto& child : children_) {
        child->Rewind();
        if (child->IsFile()) ++files_;
    }
    noMoreChildren_ = children_.empty();
    lineWritten_ = false;
    emptyOpened_ = false;
    noCrLf_ = false;
    current_ = 0;
}

void MimeMultipart::SetEncoding(int kind) {
    for (const auto& child : children_) child->SetEncoding(kind);
}

// Counts file children up to and including the current one that have begun sending, which gives
// progress through a multipart body.
int32_t MimeMultipart::FilesStarted() const {
    int32_t n = 0;
    for (size_t i = 0; i < children_.size() && i <= current_; ++i) {
        if (children_[i]->IsFile() && children_[i]->HasStarted()) ++n;
    }
    return n;
}

// Alternates boundary lines and children: each line is written when it fits, then the current
// child streams until it reports done.
void MimeMultipart::ReadEncoded(char* buffer, int32_t& count, int32_t capacity, bool& done) {
    for (;;) {
        if (!lineWritten_) {
            // An empty body still opens before it closes.
            const bool closing = noMoreChildren_ && (!children_.empty() || emptyOpened_);
            std::string line = noCrLf_ ? "" : "\r\n";
            line += "--";
            line += boundary_;
            if (closing) line += "--";
            line += "\r\n";
            // A line is only written whole, so the caller's buffer must have room for a full
            // boundary line.
            if (!Fits(count, capacity, static_cast<int32_t>(line.size()))) return;
            std::memcpy(buffer + count, line.data(), line.size());
            count += static_cast<int32_t>(line.size());
            if (closing) {
                done = true;
                return;
            }
            lineWritten_ = true;
            // With no children, the opening line is sent and the loop comes back to write the
            // closing one, so "\r\n--B\r\n" is followed by "\r\n--B--\r\n", which is what
            // EncodedSize counts.
            if (children_.empty()) {
                lineWritten_ = false;
                emptyOpened_ = true;
                continue;
            }
        }
        bool childDone = false;
        MimePart& child = *children_[current_];
        child.ReadEncoded(buffer, count, capacity, childDone);
        if (!childDone) return;
        // A nested multipart already ended with its closing line's CR LF.
        noCrLf_ = child.IsMultipart();
        lineWritten_ = false;
        if (++current_ >= children_.size()) noMoreChildren_ = true;
    }
}

uint32_t MimeMultipart::EncodedSize() const {
    // Every line is "--", the boundary and CR LF, after a CR LF unless a
    // nested multipart ended just before; the closing line adds "--".
    const uint32_t line = 2 + kBoundaryLength + 2;
    // An empty body is the opening line with its CR LF prefix, plus the closing line with its
    // prefix and trailing "--".
    if (children_.empty()) return (2 + line) + (2 + line + 2);
    uint32_t size = 0;
    bool afterMultipart = false;
    for (const auto& child : children_) {
        // With two plain children the total is (2+line+c1)+(2+line+c2)+(2+line+2), matching what
        // ReadEncoded writes.
        size += (afterMultipart ? 0 : 2) + line + child->EncodedSize(true);
        afterMultipart = child->IsMultipart();
    }
    return size + (afterMultipart ? 0 : 2) + line + 2;
}

// --- MimePart ------------------------------------------------------------------------------

MimePart::MimePart() = default;

MimePart::~MimePart() {
    CloseFile();
}

void MimePart::SetNames(const char* disposition, const char* name) {
    disposition_ = disposition ? disposition : "";
    name_ = name ? name : "";
}

// The multipart flag follows the type's prefix, and it decides whether the part streams its body_
// of children or its own data or file.
void MimePart::SetContentType(const char* type) {
    contentType_ = type ? type : "";
    if (StartsWithNoCase(contentType_, "multipart/")) {
        flags_ |= kMultipartFlag;
    } else {
        flags_ &= ~kMultipartFlag;
    }
}

// Children are only taken while the part is multipart; anything else is dropped.
void MimePart::AddChild(std::unique_ptr<MimePart> part) {
    if (IsMultipart() && part) body_.Add(std::move(part));
}

void MimePart::SetData(const std::string& text) {
    data_ = text;
    totalSize_ = static_cast<uint32_t>(text.size());
}

void MimePart::SetEncoding(int kind) {
    kind_ = kind;
    if (IsMultipart()) body_.SetEncoding(kind);
}

// Sorts the source into one of four cases: a local file, an external URL reference, a failed part,
// or a local path behind a file: URL.
void MimePart::SetSource(const char* text) {
    std::string source = text ? text : "";
    const size_t quote = source.find('"');
    if (quote != std::string::npos)
        source.erase(std::remove(source.begin() + quote, source.end(), '"'), source.end());
    const size_t colon = source.find(':');
    // A letter followed by a colon, as in "C:\docs\a.txt", is a drive path, not a URL; "ab:c"
    // counts as a URL and, being no known remote scheme, fails.
    const bool driveColon = colon == 1 && std::isalpha(static_cast<unsigned char>(source[0]));
    const bool isUrl = source.find("://") != std::string::npos || (colon != std::string::npos && !driveColon);
    if (isUrl && StartsWithNoCase(source, "file:")) {
        const std::string rest = source.substr(5);
        if (rest.compare(0, 12, "//localhost/") == 0 || rest.compare(0, 4, "//./") == 0 ||
            rest.compare(0, 3, "///") == 0) {
            // Local file: URLs become plain paths and fall through to the file case below, since
            // no external flag is set.
            source = LocalPathOfFileUrl(source.c_str());
        } else {
            flags_ |= kExternalFlag;
            contentType_ = "message/external-body; access-type=URL; ";
        }
    } else if (isUrl) {
        static const char* const kRemote[] = {
            "http:", "https:", "ftp:", "gopher:", "wais:", "news:", "snews:"};
        bool remote = false;
        for (const char* scheme : kRemote) remote = remote || StartsWithNoCase(source, scheme);
        // Unknown schemes mark the part failed, so it later sends nothing and sizes to 0.
        if (!remote) {
            flags_ |= kFailedFlag;
            return;
        }
        flags_ |= kExternalFlag;
        contentType_ = "message/external-body; access-type=URL";
    }
    // An external part carries a small header block as its data, typed from the extension of the
    // URL, in place of the referenced body.
    if (flags_ & kExternalFlag) {
        source_ = source;
        const KnownContentType* known = FindContentTypeByExtension(ExtensionOfName(source.c_str()));
        SetData(std::string("Content-Type: ") + (known ? known->type : kOctetStream) +
                "\r\nContent-Transfer-Encoding: binary\r\n\r\nTHIS IS NOT REALLY THE BODY!\r\n");
        return;
    }
    flags_ |= kFileFlag;
    source_ = source;
    fileName_ = FileNameFromPath(source, contentType_);
}

// Also sets contentType from the file name, defaulting to the octet-stream type.
std::string MimePart::FileNameFromPath(const std::string& path, std::string& contentType) {
    const size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    contentType = kOctetStream;
    // Each dotted suffix is tried from the left, so "a.tar.gz" tries "tar.gz" before "gz" and
    // takes the first known one.
    for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 1)) {
        if (const KnownContentType* known = FindContentTypeByExtension(name.substr(dot + 1))) {
            contentType = known->type;
            break;
        }
    }
    // Names with nothing to encode are returned quoted; others become an ISO-8859-1 Q encoded
    // word, or an empty quoted string if encoding fails.
    if (CountCharsToEncode(name.data(), name.size(), kMimeQuotedPrintableSpaces) == 0)
        return "\"" + name + "\"";
    MimeTextConverter converter;
    size_t length = 0;
    if (EncodeMimeText(converter, length, name.data(), name.size(), "ISO-8859-1",
                       kMimeQuotedPrintableSpaces) != kMimeTextDone) {
        return "\"\"";
    }
    return "=?ISO-8859-1?Q?" + converter.output + "?=";
}

int MimePart::ScanFile(const char* a, const char* b) {
    std::FILE* f = std::fopen(source_.c_str(), "rb");
    if (!f) return kChooseNoFile;
    // The kept tail is one byte longer than the longer boundary, so the CR or LF before a boundary
    // split between pieces stays in view.
    const size_t keep = std::max(a ? std::strlen(a) : 0, b ? std::strlen(b) : 0) + 1;
    std::vector<char> piece(kPieceSize + keep);
    size_t held = 0;
    uint32_t total = 0;
    // Only 7-bit and 8-bit text parts are checked; 7-bit and 8-bit parts that are not text are
    // later switched to Base64.
    const bool check = (kind_ == kPartSevenBit || kind_ == kPartEightBit) && IsTextType(contentType_);
    TextCheck text(kind_ == kPartSevenBit);
    bool fits = true;
    int result = kChooseReady;
    for (;;) {
        const size_t n = std::fread(piece.data() + held, 1, kPieceSize, f);
        // A short read is either the end of the file or an error; only the error stops the scan.
        if (n < kPieceSize && std::ferror(f)) {
            result = kChooseNoFile;
            break;
        }
        total += static_cast<uint32_t>(n);
        // Only the newly read bytes go to the text check, so the kept tail is not counted twice.
        if (check && fits) fits = text.Feed(piece.data() + held, n);
        if (HoldsBoundary(piece.data(), held + n, a)) {
            result = kChooseHoldsA;
            break;
        }
        if (HoldsBoundary(piece.data(), held + n, b)) {
            result = kChooseHoldsB;
            break;
        }
        if (n < kPieceSize) break;
        // The end of this piece stays in front of the next, so that a
        // boundary across two pieces is seen.
        std::memmove(piece.data(), piece.data() + held + n - keep, keep);
        held = keep;
    }
    std::fclose(f);
    if (result != kChooseReady) return result;
    totalSize_ = total;
    // Text that fails the check moves to Quoted-Printable; otherwise the chosen kind stands. The
    // byte count is saved only when no boundary was found.
    if (kind_ == kPartSevenBit || kind_ == kPartEightBit)
        kind_ = !check ? kPartBase64 : (fits ? kind_ : kPartQuotedPrintable);
    return kChooseReady;
}

// Re-runs from scratch on every call: an open file is closed, and the headers are rebuilt from the
// current kind.
int MimePart::ChooseEncoding(const char* a, const char* b) {
    CloseFile();
    // Failed parts report ready, so a parent keeps going and the part is skipped when sizing and
    // reading.
    if (flags_ & kFailedFlag) return kChooseReady;
    int result = kChooseReady;
    if (IsMultipart()) {
        result = body_.ChooseBoundary(a);
    } else if (IsFile()) {
        result = ScanFile(a, b);
        if (result != kChooseReady) return result;
    } else {
        // In-memory data is searched for the boundary anywhere, not only at line starts as files
        // are.
        if (a && *a && data_.find(a) != std::string::npos) return kChooseHoldsA;
        if (b && *b && data_.find(b) != std::string::npos) return kChooseHoldsB;
        // Data that 7/8-bit cannot carry is converted now, so the quoted-printable text itself
        // becomes data_ and is sent as part of header_.
        if (kind_ == kPartSevenBit || kind_ == kPartEightBit) {
            TextCheck text(kind_ == kPartSevenBit);
            if (!text.Feed(data_.data(), data_.size())) {
                kind_ = kPartQuotedPrintable;
                MimeTextConverter converter;
                size_t length = 0;
                if (EncodeMimeText(converter, length, data_.data(), data_.size(), "ISO-8859-1",
                                   kMimeQuotedPrintable) != kMimeTextDone) {
                    flags_ |= kFailedFlag;
                    return kChooseReady;
                }
                SetData(converter.output);
            }
        }
    }
    switch (kind_) {
        case kPartBase64:
            encodingName_ = "Base64";
            break;
        case kPartQuotedPrintable:
            encodingName_ = "Quoted-Printable";
            break;
        case kPartBinary:
            encodingName_ = "Binary";
            break;
        default:
            encodingName_.clear();
            break;
    }
    // The binary flag makes OpenForReading open the file in "rb" mode instead of text mode.
    if (kind_ == kPartSevenBit || kind_ == kPartEightBit || kind_ == kPartQuotedPrintable) {
        flags_ &= ~kBinaryFlag;
    } else {
        flags_ |= kBinaryFlag;
    }
    // The headers are built even when a multipart returns a clash result; a caller retrying
    // ChooseEncoding rebuilds them.
    BuildHeaders();
    return result;
}

void MimePart::BuildHeaders() {
    header_.clear();
    if (!disposition_.empty()) {
        header_ += "Content-Disposition: " + disposition_;
        if (!name_.empty()) header_ += "; name=\"" + name_ + "\"";
        // Only file parts get a filename parameter, taken from the encoded-word or quoted form
        // made by FileNameFromPath.
        if (IsFile()) header_ += "; filename=" + fileName_;
        header_ += "\r\n";
    }
    if (!contentType_.empty()) {
        header_ += "Content-Type: " + contentType_;
        if (IsMultipart()) header_ += std::string("; boundary=\"") + body_.Boundary() + "\"";
        if (flags_ & kExternalFlag) {
            header_ += ";\r\n       URL=\"";
            // The URL is split into 40-character runs on continuation lines, so a 90-character URL
            // takes three lines.
            for (size_t i = 0; i < source_.size(); i += 40) {
                if (i) header_ += "\r\n         ";
                header_ += source_.substr(i, 40);
            }
            header_ += "\"";
        }
        header_ += "\r\n";
    }
    if (!encodingName_.empty() && kind_ != 8 && kind_ != 9) {
        header_ += "Content-Transfer-Encoding: " + encodingName_ + "\r\n";
    }
    header_ += extraHeaders_;
    // Multipart headers get no blank line here, because the body's first boundary line starts with
    // CR LF and supplies it.
    if (!IsMultipart()) header_ += "\r\n";
    // Data parts send all their content through header_, so ReadEncoded finishes them right after
    // the header copy.
    if (!IsMultipart() && !IsFile()) header_ += data_;
    // A part with no headers at all is marked failed and sends nothing.
    if (header_.empty()) flags_ |= kFailedFlag;
}

// Clears the started state so the next ReadEncoded sends the headers again from the start;
// multipart bodies rewind their children too.
void MimePart::Rewind() {
    CloseFile();
    flags_ &= ~(kStartedFlag | kHeaderPendingFlag);
    outPos_ = 0;
    lineLength_ = 0;
    if (IsMultipart()) body_.Rewind();
}

void MimePart::CloseFile() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    // Swapping with an empty vector releases the buffer's memory instead of just clearing it.
    std::vector<char>().swap(in_);
    inPos_ = inLength_ = 0;
    endOfFile_ = false;
}

// Without headers this is the raw content size; with headers it is header_ (which holds data_ for
// data parts), plus the file bytes, plus the multipart body.
uint32_t MimePart::EncodedSize(bool withHeaders) const {
    if (flags_ & kFailedFlag) return 0;
    if (!withHeaders) return totalSize_;
    uint32_t size = static_cast<uint32_t>(header_.size());
    if (IsFile()) size += totalSize_;
    if (IsMultipart()) size += body_.EncodedSize();
    return size;
}

bool MimePart::OpenForReading() {
    // The binary flag decides between "rb" and "r", so only binary-flagged files skip text-mode
    // reading.
    file_ = std::fopen(source_.c_str(), (flags_ & kBinaryFlag) ? "rb" : "r");
    if (!file_) return false;
    // The buffer is sized to the file but held between 16 bytes and one piece, so a 5-byte file
    // still gets 16.
    in_.resize(std::max<size_t>(16, std::min<size_t>(totalSize_, kPieceSize)));
    inPos_ = inLength_ = 0;
    endOfFile_ = false;
    return true;
}

// Moves the unread bytes to the front and fills the rest; a short read sets endOfFile_, so later
// calls return at once.
bool MimePart::Refill() {
    if (endOfFile_) return true;
    std::memmove(in_.data(), in_.data() + inPos_, inLength_ - inPos_);
    inLength_ -= inPos_;
    inPos_ = 0;
    const size_t want = in_.size() - inLength_;
    const size_t n = std::fread(in_.data() + inLength_, 1, want, file_);
    inLength_ += n;
    if (n < want) {
        if (std::ferror(file_)) return false;
        endOfFile_ = true;
    }
    return true;
}

// Each step encodes one unit (a Base64 group, a line end or a byte) into out and copies it only if
// it fits, so inPos_ and lineLength_ advance only with bytes actually sent.
void MimePart::ReadFile(char* buffer, int32_t& count, int32_t capacity, bool& done) {
    for (;;) {
        const size_t left = inLength_ - inPos_;
        // A group needs three bytes; a blank or CR needs to see what follows.
        if (!endOfFile_ && (left < 3 || ((kind_ != kPartBase64) && left < 2))) {
            if (!Refill()) {
                flags_ |= kFailedFlag;
                done = true;
                CloseFile();
                return;
            }
            continue;
        }
        if (inPos_ >= inLength_) {
            CloseFile();
            done = true;
            return;
        }
        const char* p = in_.data() + inPos_;
        const size_t n = inLength_ - inPos_;
        char out[8];
        int32_t length = 0;
        size_t used = 1;
        bool restart = false;
        if (kind_ == kPartBase64) {
            used = std::min<size_t>(3, n);
            const auto* u = reinterpret_cast<const unsigned char*>(p);
            const uint32_t v = (u[0] << 16) | (used > 1 ? u[1] << 8 : 0) | (used > 2 ? u[2] : 0);
            // The break comes before the group, and lineLength_ then becomes 4, the length of the
            // new line.
            if (lineLength_ >= kBase64LineLimit) {
                out[length++] = '\r';
                out[length++] = '\n';
            }
            out[length++] = kBase64Alphabet[(v >> 18) & 63];
            out[length++] = kBase64Alphabet[(v >> 12) & 63];
            // A final group of one or two bytes pads with '=' to four characters.
            out[length++] = used > 1 ? kBase64Alphabet[(v >> 6) & 63] : '=';
            out[length++] = used > 2 ? kBase64Alphabet[v & 63] : '=';
        } else if (kind_ == kPartQuotedPrintable || kind_ == kPartSevenBit || kind_ == kPartEightBit) {
            const char c = p[0];
            if (c == '\r' || c == '\n') {
                // A CR LF pair is consumed as one line end, and a lone CR or LF is also sent as CR
                // LF.
                used = (c == '\r' && n > 1 && p[1] == '\n') ? 2 : 1;
                out[length++] = '\r';
                out[length++] = '\n';
                restart = true;
            } else if (kind_ == kPartQuotedPrintable) {
                const unsigned char u = static_cast<unsigned char>(c);
                // A blank before a line end, or as the last byte of the file, is escaped so it is
                // not lost as trailing space.
                const bool lastBlank = c == ' ' && (n == 1 || p[1] == '\r' || p[1] == '\n');
                const bool escape = CharNeedsQuotedPrintable(u, 0) || lastBlank;
                // The break comes before a piece that would carry the line
                // past 75, so with its '=' no line exceeds 76.
                if (lineLength_ + (escape ? 3 : 1) > kQpLineLimit) {
                    out[length++] = '=';
                    out[length++] = '\r';
                    out[length++] = '\n';
                }
                if (escape) {
                    out[length++] = '=';
                    out[length++] = kHex[u >> 4];
                    out[length++] = kHex[u & 15];
                } else {
                    out[length++] = c;
                }
            } else {
                out[length++] = c;
            }
        } else {
            // Raw kinds: as much as fits at once.
            const size_t room = static_cast<size_t>(capacity - count);
            if (room == 0) return;
            const size_t take = std::min(room, n);
            std::memcpy(buffer + count, p, take);
            count += static_cast<int32_t>(take);
            inPos_ += take;
            continue;
        }
        // The unit was built in out first, so it is either copied whole or left unread for the
        // next call.
        if (!Fits(count, capacity, length)) return;
        std::memcpy(buffer + count, out, static_cast<size_t>(length));
        count += length;
        inPos_ += used;
        if (restart) {
            lineLength_ = 0;
        } else if (kind_ == kPartBase64 && lineLength_ >= kBase64LineLimit) {
            lineLength_ = 4;
        } else if (kind_ == kPartQuotedPrintable && length >= 3 && out[0] == '=' && out[1] == '\r') {
            // After a soft break the new line holds only this unit: a 3-byte escape written when
            // lineLength_ was 74 leaves it at 3.
            lineLength_ = length - 3;
        } else {
            lineLength_ += length;
        }
    }
}

// Sends the headers first, across as many calls as the buffer needs, then the multipart body or
// the file; a failed part reports done at once.
void MimePart::ReadEncoded(char* buffer, int32_t& count, int32_t capacity, bool& done) {
    if (flags_ & kFailedFlag) {
        done = true;
        return;
    }
    // The first call after a rewind resets the copy and line positions so the headers start from
    // their first byte.
    if (!(flags_ & kStartedFlag)) {
        flags_ |= kStartedFlag | kHeaderPendingFlag;
        outPos_ = 0;
        lineLength_ = 0;
    }
    if (flags_ & kHeaderPendingFlag) {
        if (!CopyOut(header_, outPos_, buffer, count, capacity)) return;
        flags_ &= ~kHeaderPendingFlag;
    }
    if (IsMultipart()) {
        body_.ReadEncoded(buffer, count, capacity, done);
        return;
    }
    // A data part's content went out with header_, so nothing is left to send.
    if (!IsFile()) {
        done = true;
        return;
    }
    // The file opens lazily on the first body read; a failure marks the part failed and ends it.
    if (!file_ && !OpenForReading()) {
        flags_ |= kFailedFlag;
        done = true;
        return;
    }
    ReadFile(buffer, count, capacity, done);
}
