/*
 * Turns an article into line items for a scrolling view. LayOut fills items_ with header lines and
 * an empty separator item, then body lines split at line ends and wrapped at blanks to the window
 * width less both margins. Every measured width passes through Widen, so contentWidth_ ends as the
 * widest item plus both margins, never under 40. ItemTop, ItemAt and ContentHeight stack items
 * downward from kTopMargin, header items at the header line height and the rest at the body
 * height. ShownText and TextBetween rebuild the visible text, and FindNewsLinks finds address runs
 * in one line.
 */
#include "mailnews/NewsArticleLayout.h"

#include <algorithm>
#include <cctype>

#include "mailnews/NewsArticleText.h"
#include "mailnews/NewsHeaders.h"
#include "net/UrlNames.h"

namespace {

bool SchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

bool EndsLink(char c) {
    return std::isspace(static_cast<unsigned char>(c)) || c == '"' || c == '>' || c == ')';
}

std::string_view CutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return line;
}

}  // namespace

std::vector<NewsLinkRun> FindNewsLinks(std::string_view line) {
    std::vector<NewsLinkRun> runs;
    size_t at = 0;
    while (at < line.size()) {
        const size_t colon = line.find(':', at);
        if (colon == std::string_view::npos) break;
        size_t start = colon;
        while (start > at && SchemeChar(line[start - 1])) --start;
        const int scheme = start < colon ? SchemeIdFromName(line.substr(start, colon - start)) : kSchemeUnknown;
        if (scheme == kSchemeUnknown || scheme == kSchemeJavascript) {
            at = colon + 1;
            continue;
        }
        size_t end = colon + 1;
        while (end < line.size() && !EndsLink(line[end])) ++end;
        // A scheme followed directly by a closing character, as in "ftp: x", yields no run.
        if (end > colon + 1) runs.push_back({start, end - start});
        at = end;
    }
    return runs;
}

void NewsArticleLayout::Widen(int32_t width) {
    if (width + 2 * kLeftMargin > contentWidth_) contentWidth_ = width + 2 * kLeftMargin;
}

void NewsArticleLayout::LayOut(const NewsArticleBody& article, uint32_t headerMask, bool allHeaders,
                               int32_t windowWidth, const Measure& measure) {
    items_.clear();
    contentWidth_ = 40;
    if (article.HasHeaderText()) {
        const std::string& header = article.HeaderText();
        if (allHeaders) {
            // Raw header lines keep header false, so they are placed at the body line height and
            // shown verbatim, though measured in the header font.
            for (const char* line = header.c_str(); *line;) {
                const char* next = NextHeaderLine(line);
                NewsLineItem item;
                item.text.assign(CutLineEnd(std::string_view(line, static_cast<size_t>(next - line))));
                Widen(measure(item.text, true, false));
                items_.push_back(std::move(item));
                line = next;
            }
            items_.push_back(NewsLineItem());
        } else if (headerMask & 0xFFFF) {
            // Each of the 16 low mask bits gets its own search from the start of the header text;
            // a bit for which no value or no name comes back adds no item.
            for (uint32_t bit = 1; bit <= 0x8000; bit <<= 1) {
                if (!(headerMask & bit)) continue;
                const char* cursor = header.c_str();
                uint32_t found = 0;
                size_t length = 0;
                const char* value = ParseNextHeader(cursor, bit, found, length);
                const char* name = HeaderNameOfBit(bit);
                if (!value || !name) continue;
                NewsLineItem item;
                item.header = true;
                item.bit = bit;
                item.text.assign(value, length);
                Widen(measure(std::string(name) + ": ", true, true) + measure(item.text, true, false));
                items_.push_back(std::move(item));
            }
            items_.push_back(NewsLineItem());
        }
    }
    const std::string& body = article.BodyText();
    const int32_t room = windowWidth - 2 * kLeftMargin;
    size_t start = 0;
    while (start < body.size()) {
        size_t end = start;
        while (end < body.size() && body[end] != '\r' && body[end] != '\n') ++end;
        std::string_view line(body.data() + start, end - start);
        // A CR LF pair is one break, while a lone CR or LF is one each, so "a\r\rb" yields an
        // empty item between "a" and "b".
        if (end < body.size()) end += (body[end] == '\r' && end + 1 < body.size() && body[end + 1] == '\n') ? 2 : 1;
        start = end;
        if (line.empty()) {
            items_.push_back(NewsLineItem());
            continue;
        }
        // Broken at blanks so that each piece fits; a word wider than the
        // window stands alone.
        while (!line.empty()) {
            size_t cut = line.size();
            // Only a line too wide is cut. The cut goes at the last blank whose prefix still fits;
            // when none fits, at the first blank, so an overlong first word stands alone; a line
            // with no blank is kept whole however wide.
            if (measure(line, false, false) > room) {
                size_t fit = 0;
                for (size_t blank = line.find(' '); blank != std::string_view::npos; blank = line.find(' ', blank + 1)) {
                    if (measure(line.substr(0, blank), false, false) > room) break;
                    fit = blank;
                }
                if (fit == 0) fit = line.find(' ');
                if (fit != std::string_view::npos && fit > 0) cut = fit;
            }
            NewsLineItem item;
            item.text.assign(line.substr(0, cut));
            Widen(measure(item.text, false, false));
            items_.push_back(std::move(item));
            line.remove_prefix(cut);
            while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        }
    }
}

// Sums the heights of the items before index, so an index at or past the end gives the bottom of
// the last item and 0 or less gives kTopMargin.
int32_t NewsArticleLayout::ItemTop(int index, int32_t headerLineHeight, int32_t bodyLineHeight) const {
    int32_t y = kTopMargin;
    for (int i = 0; i < index && i < static_cast<int>(items_.size()); ++i)
        y += items_[static_cast<size_t>(i)].header ? headerLineHeight : bodyLineHeight;
    return y;
}

int32_t NewsArticleLayout::ContentHeight(int32_t headerLineHeight, int32_t bodyLineHeight) const {
    return ItemTop(static_cast<int>(items_.size()), headerLineHeight, bodyLineHeight) + kTopMargin;
}

int NewsArticleLayout::ItemAt(int32_t y, int32_t headerLineHeight, int32_t bodyLineHeight) const {
    int32_t top = kTopMargin;
    // Example with a margin of 10, header height 16, body height 14 and items [header, body]: y 9
    // gives -1, 10 to 25 gives 0, 26 to 39 gives 1, 40 gives -1.
    if (y < top) return -1;
    for (size_t i = 0; i < items_.size(); ++i) {
        const int32_t h = items_[i].header ? headerLineHeight : bodyLineHeight;
        if (y < top + h) return static_cast<int>(i);
        top += h;
    }
    return -1;
}

std::string NewsArticleLayout::ShownText(int index) const {
    if (index < 0 || index >= static_cast<int>(items_.size())) return {};
    const NewsLineItem& item = items_[static_cast<size_t>(index)];
    if (!item.header) return item.text;
    const char* name = HeaderNameOfBit(item.bit);
    return std::string(name ? name : "") + ": " + item.text;
}

std::string NewsArticleLayout::TextBetween(int itemA, size_t offsetA, int itemB, size_t offsetB) const {
    if (itemA < 0 || itemB < 0) return {};
    // Swapping makes the range run forward: (3, 5) to (1, 2) copies from item 1 offset 2 through
    // item 3 offset 5.
    if (itemB < itemA || (itemB == itemA && offsetB < offsetA)) {
        std::swap(itemA, itemB);
        std::swap(offsetA, offsetB);
    }
    std::string out;
    for (int i = itemA; i <= itemB && i < static_cast<int>(items_.size()); ++i) {
        const std::string text = ShownText(i);
        // Offsets past an item's text clip to its end; items between the ends are copied whole,
        // and CR LF precedes each item after the first even when that item adds no text.
        const size_t from = i == itemA ? std::min(offsetA, text.size()) : 0;
        const size_t to = i == itemB ? std::min(offsetB, text.size()) : text.size();
        if (i > itemA) out += "\r\n";
        if (to > from) out.append(text, from, to - from);
    }
    return out;
}
