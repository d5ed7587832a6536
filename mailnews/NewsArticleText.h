// The full text of one news article: its header text and its body text.
// While the body streams in, uuencoded files in a plain body are decoded
// into attachments (named "newsatt:/N/name", or "snewsatt:" for a secure
// server) and a "Decoded Attachment : URL" line takes each one's place.
// Platform-free: where the attachments' bytes go is the caller's.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <memory>
#include <string_view>

class MimeDecoder;

// Receives the bytes of decoded attachments (the URL records of the
// loader).
class NewsAttachmentStore {
public:
    virtual ~NewsAttachmentStore() = default;
    // A new attachment of that address; false when it cannot be kept.
    virtual bool Open(const std::string& url, const std::string& fileName) = 0;
    virtual void Append(const char* bytes, size_t length) = 0;
    // The attachment is complete (or the article ended before its end).
    virtual void Close() = 0;
};

// The program-wide number of the next attachment (the first is 1).
uint32_t NextAttachmentNumber();

class NewsArticleBody {
public:
    explicit NewsArticleBody(bool secure, NewsAttachmentStore* store = nullptr);
    bool IsSecure() const { return secure_; }

    // Drops the header and body text.
    void Reset();
    void SetHeaderText(const char* text, size_t length);
    const std::string& HeaderText() const { return header_; }
    bool HasHeaderText() const { return hasHeader_; }
    // The value of one header (a news_headers bit), empty when absent.
    std::string HeaderValue(uint32_t bit) const;
    bool IsMime() const;

    // The next piece of the body; more = false marks the last piece.
    void FeedBody(const char* data, size_t length, bool more);
    const std::string& BodyText() const { return body_; }

    // The length of an article's header: up to and including the line end
    // before its empty line; npos when the text holds no empty line.
    static size_t HeaderLength(std::string_view text);
    // Successive pieces of a whole article: the header up to its empty
    // line, then the body.
    void FeedArticleText(const char* text, size_t length, bool atEnd);
    // A stored article; false when it cannot be read.
    bool ReadFromFile(std::FILE* file);
    bool WriteToFile(std::FILE* file) const;

private:
    void TakeLine(const char* line, size_t length, std::string& out);
    void FinishAttachment(std::string& out);
    void FeedMimeBody(const char* data, size_t length, bool more, std::string& out);
    void PublishMimeParts(const MimeDecoder& part, const std::string& shown);

    bool secure_;
    NewsAttachmentStore* store_;
    bool hasHeader_ = false;
    std::string header_, body_;
    std::string headerCarry_, lineCarry_;
    bool inBlock_ = false, endSeen_ = false, storeOpen_ = false;
    std::string attachmentUrl_;
    // MIME articles: decoded whole, shown when the last piece came.
    std::shared_ptr<MimeDecoder> mime_;
    std::string mimeCarry_;
};
