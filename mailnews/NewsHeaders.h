// The header fields a news reader keeps of an article, each named by one
// bit of a header mask: the scanner of a raw header text, the compact
// store an article record carries, and the block written for posting.
// Platform-free.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace news_headers {
constexpr uint32_t kFrom = 1;
constexpr uint32_t kSubject = 2;
constexpr uint32_t kDate = 4;
constexpr uint32_t kLines = 8;
constexpr uint32_t kMessageId = 16;
constexpr uint32_t kNewsgroups = 32;
constexpr uint32_t kReplyTo = 64;
constexpr uint32_t kReferences = 128;
constexpr uint32_t kFollowupTo = 256;
constexpr uint32_t kExpires = 512;
constexpr uint32_t kSender = 1024;
constexpr uint32_t kDistribution = 2048;
constexpr uint32_t kOrganization = 4096;
constexpr uint32_t kKeywords = 8192;
constexpr uint32_t kSummary = 16384;
constexpr uint32_t kPath = 32768;
constexpr uint32_t kContentType = 0x10000;
constexpr uint32_t kContentTransferEncoding = 0x20000;
constexpr uint32_t kMimeVersion = 0x40000;
// Any of these makes an article a MIME message.
constexpr uint32_t kMimeMask = 0x70000;
}  // namespace news_headers

// The name of one header bit, for the bits From to
// Content-Transfer-Encoding; null for any other value.
const char* HeaderNameOfBit(uint32_t bit);

// The start of the line after the one at p (after its CR and a LF behind
// it); without a CR the end of the text. Null for null.
const char* NextHeaderLine(const char* p);

// Scans on from cursor (inside a NUL-terminated header text) to the next
// header among wanted: answers its value (inside the text, not a copy),
// with its bit and length (folded lines included, the last line end not),
// and moves the cursor past it. Null when no wanted header follows.
const char* ParseNextHeader(const char*& cursor, uint32_t wanted, uint32_t& bit, size_t& length);

// The headers an article record keeps: one slot for each bit of its mask
// among the twelve lowest (From to Distribution); higher bits are neither
// kept nor given.
class NewsHeaderSet {
public:
    NewsHeaderSet(const char* text, uint32_t mask);
    uint32_t Mask() const { return mask_; }
    const char* Get(uint32_t bit) const;
    void Set(uint32_t bit, const char* text);
    void Set(uint32_t bit, const char* text, size_t length);

private:
    int Slot(uint32_t bit) const;
    uint32_t mask_;
    std::array<std::string, 12> values_;
    uint16_t present_ = 0;
};

// Writes the stored headers as "Name: value\r\n" lines in posting order;
// with no buffer only measures. Answers the bytes written (no NUL), 0 when
// the buffer is not larger than that or the block would pass 32767 bytes.
size_t FormatHeaderBlock(const NewsHeaderSet& set, char* buffer, size_t size);
