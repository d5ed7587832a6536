// Decodes one received MIME entity (a MIME news article, or a document of
// the MIME-message kind) fed in chunks that end at line ends: the header
// block, multipart bodies split into child decoders, message/* bodies
// parsed as whole messages, and base64 and quoted-printable bodies decoded.
// Each single part keeps its decoded bytes under a part address
// ("prefix:/N/name" or "cid:id"); platform-free, the caller publishes them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum MimeContentKind : int32_t {
    kMimeOther = 0,
    kMimeAlternative = 1,
    kMimeMultipart = 2,
    kMimeApplicationMime = 3,
    kMimeTextPlain = 4,
    kMimeTextHtml = 5,
    kMimeText = 6,
    kMimeAudio = 7,
    kMimeVideo = 8,
    kMimeImage = 9,
    kMimeExternalBody = 10,
    kMimeMessage = 11,
};

enum MimeDecodingKind : int32_t {
    kMime7bit = 1,
    kMime8bit = 2,
    kMimeBinary = 3,
    kMimeQuotedPrintable = 4,
    kMimeBase64 = 5,
    kMimeUuencode = 6,
};

// A header value with its encoded words ("=?charset?Q|B?text?=") decoded.
// With `structured`, comments in parentheses are decoded inside; with
// `keepQuoted` too, <...> and quoted strings are copied as they stand.
std::string DecodeHeaderWords(std::string_view source, bool keepQuoted, bool structured);

class MimeDecoder {
public:
    MimeDecoder(std::string prefix, int32_t defaultDecoding);

    // The next chunk, ending after a line end; stops at a NUL byte.
    void Feed(std::string_view chunk);
    // The entity is complete: children finished, damage noted.
    void Finish();
    void Reset();

    // A plain-text summary for the article view: text/plain parts inline,
    // other parts as their addresses. Mode 1 whole entity, 2 inline part,
    // 0 entry of an attachment list.
    bool RenderText(std::string& out, int mode, int indent);

    bool HeaderComplete() const { return headerComplete_; }
    bool Finished() const { return finished_; }
    // Input was damaged (bad base64/quoted-printable, a truncated body or a
    // multipart without its closing boundary): what decoded is kept.
    bool DecodeWarning() const { return warning_; }
    int32_t ContentKind() const { return contentKind_; }
    int32_t DecodingKind() const { return decoding_; }
    const std::string& ContentType() const { return contentType_; }
    const std::string& Url() const { return url_; }
    const std::string& Body() const { return body_; }
    const std::string& Subject() const { return subject_; }
    const std::string& From() const { return from_; }
    const std::string& Date() const { return date_; }
    const std::string& Description() const { return description_; }
    const std::string& ContentId() const { return contentId_; }
    const std::vector<std::string>& HeaderItems() const { return headerItems_; }
    const std::vector<std::unique_ptr<MimeDecoder>>& Children() const { return children_; }

private:
    void FeedHeaderLines(std::string_view& rest);
    void ProcessPendingLine();
    void EndHeaderBlock(std::string_view& rest);
    void ParseContentType(std::string_view value);
    void ParseTransferEncoding(std::string_view value);
    void FeedBody(std::string_view rest);
    void ScanBoundaries(std::string_view rest);
    void DecodeBase64Body(std::string_view rest);
    void DecodeQuotedPrintableBody(std::string_view rest);
    bool IsMultipart() const { return contentKind_ == kMimeAlternative || contentKind_ == kMimeMultipart; }
    MimeDecoder* NewChild();

    std::string prefix_;
    int32_t defaultDecoding_;
    int32_t decoding_;
    int32_t contentKind_ = kMimeOther;
    bool hasContentType_ = false;
    std::string contentType_, description_, name_, fileName_, boundary_;
    std::string pending_;
    int32_t pendingKind_ = 0;
    std::string date_, from_, subject_, contentId_;
    std::vector<std::string> headerItems_;
    std::string url_, body_;
    int32_t multipartState_ = 0;
    std::vector<std::unique_ptr<MimeDecoder>> children_;
    MimeDecoder* current_ = nullptr;
    uint8_t quad_[4] = {};
    int32_t quadCount_ = 0;
    bool base64Ended_ = false;
    bool skipLf_ = false;
    bool softCr_ = false;
    std::string heldLine_;
    bool headerComplete_ = false, finished_ = false, warning_ = false, rendered_ = false;
};
