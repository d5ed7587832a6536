/*
 * Assembles one article from streamed pieces and pulls attachments out of its body.
 * FeedArticleText gathers text in headerCarry_ until HeaderLength finds the empty line, stores the
 * header, and passes the rest to FeedBody. FeedBody takes one of two paths, chosen by IsMime on
 * each piece. MIME bodies go as whole lines into a decoder that renders and publishes parts at the
 * last piece. Plain bodies are split into whole lines, with a partial tail kept in lineCarry_;
 * TakeLine copies text lines to the body and decodes uuencode blocks into the store, with
 * inBlock_, endSeen_ and storeOpen_ carrying a block's state across lines and pieces.
 */
#include "mailnews/NewsArticleText.h"

#include <cstring>
#include <vector>

#include "mailnews/MimeDecoder.h"
#include "mailnews/NewsHeaders.h"

namespace {

// Shared by every article and never reset, so numbers keep rising across articles.
uint32_t g_attachments = 0;

// A uuencode "begin" line: "begin", a mode of one to three octal digits
// and a file name of at most 255 characters. The name, or empty.
std::string BeginLineName(const char* line, size_t length) {
    // Example: "begin 644 pic.gif\r\n" reads three mode digits, skips the blank and yields
    // "pic.gif"; "begin 6440 x" fails because a fourth digit follows. Nothing after the blanks
    // also yields an empty name, which callers treat as no begin line.
    if (length < 6 || std::strncmp(line, "begin ", 6) != 0) return {};
    size_t at = 6, digits = 0;
    while (at < length && digits < 3 && line[at] >= '0' && line[at] <= '7') {
        ++at;
        ++digits;
    }
    if (digits == 0 || at >= length || (line[at] != ' ' && line[at] != '\t')) return {};
    while (at < length && (line[at] == ' ' || line[at] == '\t')) ++at;
    size_t end = at;
    while (end < length && line[end] != '\r' && line[end] != '\n') ++end;
    if (end - at > 255) return {};
    return std::string(line + at, end - at);
}

size_t LineEndLength(const char* line, size_t length) {
    // Counts at most two trailing CR or LF characters: "AB\r\n" gives 2.
    size_t n = 0;
    while (n < length && n < 2 && (line[length - 1 - n] == '\n' || line[length - 1 - n] == '\r')) ++n;
    return n;
}

}  // namespace

uint32_t NextAttachmentNumber() {
    return ++g_attachments;
}

NewsArticleBody::NewsArticleBody(bool secure, NewsAttachmentStore* store) : secure_(secure), store_(store) {}

void NewsArticleBody::Reset() {
    if (storeOpen_ && store_) store_->Close();
    storeOpen_ = inBlock_ = endSeen_ = hasHeader_ = false;
    header_.clear();
    body_.clear();
    headerCarry_.clear();
    lineCarry_.clear();
    mime_.reset();
    mimeCarry_.clear();
}

void NewsArticleBody::SetHeaderText(const char* text, size_t length) {
    // A second header starts a new article: the old body and block state are dropped first.
    if (hasHeader_) Reset();
    header_.assign(text, length);
    hasHeader_ = true;
}

std::string NewsArticleBody::HeaderValue(uint32_t bit) const {
    const char* cursor = header_.c_str();
    uint32_t found = 0;
    size_t length = 0;
    const char* value = ParseNextHeader(cursor, bit, found, length);
    return value && length > 0 && length < 4096 ? std::string(value, length) : std::string();
}

bool NewsArticleBody::IsMime() const {
    const char* cursor = header_.c_str();
    uint32_t bit = 0;
    size_t length = 0;
    return ParseNextHeader(cursor, news_headers::kMimeMask, bit, length) != nullptr;
}

void NewsArticleBody::FinishAttachment(std::string& out) {
    if (storeOpen_ && store_) store_->Close();
    storeOpen_ = false;
    // The line is written into the body even when the store refused the attachment or is absent.
    out.append("Decoded Attachment : ").append(attachmentUrl_).append("\r\n");
}

void NewsArticleBody::TakeLine(const char* line, size_t length, std::string& out) {
    if (!inBlock_) {
        const std::string name = BeginLineName(line, length);
        if (name.empty()) {
            out.append(line, length);
            return;
        }
        // E.g. the third attachment named "pic.gif" from a non-secure server gets
        // "newsatt:/3/pic.gif". When the store is absent or Open fails, storeOpen_ stays false and
        // decoded bytes are dropped, but the block is still consumed.
        attachmentUrl_ = (secure_ ? "snewsatt:/" : "newsatt:/") + std::to_string(NextAttachmentNumber()) + "/" + name;
        storeOpen_ = store_ && store_->Open(attachmentUrl_, name);
        inBlock_ = true;
        endSeen_ = false;
        return;
    }
    const size_t content = length - LineEndLength(line, length);
    if (endSeen_) {
        // After the zero-length line, lines are skipped until one holding exactly "end", which
        // ends the block.
        if (content == 3 && std::strncmp(line, "end", 3) == 0) inBlock_ = endSeen_ = false;
        return;
    }
    if (content == 0) return;
    // The first character gives the byte count: 'M' (77) minus 32 is 45. A grave accent (96) gives
    // 64, masked to 0, so it ends the data like a space does.
    const size_t n = static_cast<unsigned char>(line[0] - 32) & 63;
    if (n == 0) {
        endSeen_ = true;
        FinishAttachment(out);
        return;
    }
    unsigned char bytes[64];
    size_t made = 0;
    // Each group of four characters yields three bytes, and a short final group of got characters
    // yields got - 1; output stops at the count n, which is at most 63 and so fits in bytes.
    for (size_t at = 1; at < content && made < n; at += 4) {
        unsigned v[4] = {};
        size_t got = 0;
        for (; got < 4 && at + got < content; ++got) v[got] = static_cast<unsigned char>(line[at + got] - 32) & 63;
        if (got < 2) break;
        const unsigned char b[3] = {static_cast<unsigned char>(v[0] * 4 + v[1] / 16),
                                    static_cast<unsigned char>((v[1] & 15) * 16 + v[2] / 4),
                                    static_cast<unsigned char>((v[2] & 3) * 64 + v[3])};
        for (size_t k = 0; k < got - 1 && made < n; ++k) bytes[made++] = b[k];
    }
    if (storeOpen_ && store_ && made) store_->Append(reinterpret_cast<const char*>(bytes), made);
}

void NewsArticleBody::PublishMimeParts(const MimeDecoder& part, const std::string& shown) {
    // Children are handled before their parent; a part with children, no address or no store is
    // skipped, and the stored name is what follows the last '/', or the whole address when it has
    // none.
    for (const auto& child : part.Children()) PublishMimeParts(*child, shown);
    // Only parts the text names as attachments get a record.
    if (!part.Children().empty() || part.Url().empty() || !store_) return;
    if (shown.find(part.Url()) == std::string::npos) return;
    const std::string name = part.Url().substr(part.Url().rfind('/') + 1);
    if (!store_->Open(part.Url(), name)) return;
    store_->Append(part.Body().data(), part.Body().size());
    store_->Close();
}

void NewsArticleBody::FeedMimeBody(const char* data, size_t length, bool more, std::string& out) {
    if (!mime_) {
        mime_ = std::make_shared<MimeDecoder>(secure_ ? "snewsatt" : "newsatt", kMime8bit);
        // The header and a blank line go first so the decoder reads the part's headers before the
        // body.
        mime_->Feed(header_);
        mime_->Feed("\r\n");
    }
    // The decoder takes whole lines: the tail after the last line end
    // waits for the next piece.
    std::string text = std::move(mimeCarry_);
    mimeCarry_.clear();
    text.append(data, length);
    // With more pieces to come, the cut is the last CR or LF: "ab\r\ncd" feeds "ab\r\n" and keeps
    // "cd". On the last piece the whole text is fed.
    const size_t cut = more ? text.find_last_of("\r\n") : text.size() - 1;
    if (more && cut == std::string::npos) {
        mimeCarry_ = std::move(text);
        return;
    }
    if (!text.empty()) mime_->Feed(std::string_view(text).substr(0, cut + 1));
    if (more) {
        mimeCarry_.assign(text, cut + 1, std::string::npos);
        return;
    }
    mime_->Finish();
    mime_->RenderText(out, 1, 0);
    PublishMimeParts(*mime_, out);
}

void NewsArticleBody::FeedBody(const char* data, size_t length, bool more) {
    std::string out;
    // IsMime reads the header text, so the header must be set before the body arrives.
    if (IsMime()) {
        FeedMimeBody(data, length, more, out);
    } else {
        // Lines are taken whole: a piece that ends inside a line keeps its
        // tail for the next one.
        std::string text = std::move(lineCarry_);
        lineCarry_.clear();
        text.append(data, length);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = start;
            while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
            if (end == text.size() && more) {
                lineCarry_.assign(text, start, std::string::npos);
                break;
            }
            if (end < text.size()) end += (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
            // A CR at the very end of a piece may have its LF in the next.
            if (more && end == text.size() && text[end - 1] == '\r') {
                lineCarry_.assign(text, start, std::string::npos);
                break;
            }
            TakeLine(text.data() + start, end - start, out);
            start = end;
        }
        if (!more && inBlock_) {
            // Cut short: what was decoded is the attachment.
            if (!endSeen_) FinishAttachment(out);
            inBlock_ = endSeen_ = false;
        }
    }
    body_ += out;
}

size_t NewsArticleBody::HeaderLength(std::string_view text) {
    // Looks for a LF followed by LF or CR: for "A: 1\r\n\r\nbody" the LF at 5 is followed by CR,
    // giving 6, so the header keeps its final CR LF.
    for (size_t lf = 0; (lf = text.find('\n', lf)) != std::string_view::npos; ++lf) {
        if (lf + 1 < text.size() && (text[lf + 1] == '\n' || text[lf + 1] == '\r')) return lf + 1;
    }
    return std::string_view::npos;
}

void NewsArticleBody::FeedArticleText(const char* text, size_t length, bool atEnd) {
    if (!hasHeader_) {
        headerCarry_.append(text, length);
        const std::string& all = headerCarry_;
        const size_t length = HeaderLength(all);
        if (length == std::string::npos) {
            if (!atEnd) return;
            // An article without an empty line is all header.
            std::string header = std::move(headerCarry_);
            SetHeaderText(header.data(), header.size());
            return;
        }
        std::string rest = all.substr(length);
        SetHeaderText(all.data(), length);
        headerCarry_.clear();
        size_t skip = 0;
        // Removes the empty line's own break: CR LF takes two characters, a LF or a lone CR one.
        if (!rest.empty() && rest[0] == '\r') skip = rest.size() > 1 && rest[1] == '\n' ? 2 : 1;
        else if (!rest.empty()) skip = 1;
        rest.erase(0, skip);
        // The last piece is passed on even when empty, so FeedBody still sees the end, where a
        // MIME body is rendered and an open block closed.
        if (!rest.empty() || atEnd) FeedBody(rest.data(), rest.size(), !atEnd);
        return;
    }
    FeedBody(text, length, !atEnd);
}

bool NewsArticleBody::ReadFromFile(std::FILE* file) {
    if (!file) return false;
    std::vector<char> buffer(32767);
    bool any = false;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
        FeedArticleText(buffer.data(), n, false);
        any = true;
    }
    // A read error returns false after earlier chunks were already fed; an empty file also gives
    // false, though the end is still fed.
    if (std::ferror(file)) return false;
    FeedArticleText("", 0, true);
    return any;
}

bool NewsArticleBody::WriteToFile(std::FILE* file) const {
    if (!file) return false;
    // When header_ ends with its last line's break, as HeaderLength leaves it, the added CR LF
    // restores the empty line; the result is true only when all three writes complete.
    return std::fwrite(header_.data(), 1, header_.size(), file) == header_.size() &&
           std::fwrite("\r\n", 1, 2, file) == 2 && std::fwrite(body_.data(), 1, body_.size(), file) == body_.size();
}
