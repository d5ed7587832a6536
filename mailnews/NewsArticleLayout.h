// The lines an article view shows: the chosen header lines, then the body
// wrapped to the window, with the addresses inside each line found as
// links. Platform-free: the text widths come from the caller's device.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class NewsArticleBody;

// One address inside a line of text.
struct NewsLinkRun {
    size_t start = 0, length = 0;
};

// The addresses of a line: a scheme this program knows (letters, digits,
// '+', '-' and '.' before a ':'), up to white space, '"', '>' or ')'.
// Script addresses are never links.
std::vector<NewsLinkRun> FindNewsLinks(std::string_view line);

struct NewsLineItem {
    bool header = false;
    uint32_t bit = 0;  // a header item's header (a news_headers bit)
    std::string text;  // a header's value, or the line's text
};

constexpr uint32_t kInitialArticleHeaders = 7;  // From, Subject, Date

class NewsArticleLayout {
public:
    // Width of a text in the header font (bold for header names) or in the
    // body font.
    using Measure = std::function<int32_t(std::string_view text, bool header, bool bold)>;

    static constexpr int32_t kLeftMargin = 20;
    static constexpr int32_t kTopMargin = 10;

    // Lays the article out for a window of that width.
    void LayOut(const NewsArticleBody& article, uint32_t headerMask, bool allHeaders, int32_t windowWidth,
                const Measure& measure);
    const std::vector<NewsLineItem>& Items() const { return items_; }
    int32_t ContentWidth() const { return contentWidth_; }
    int32_t ContentHeight(int32_t headerLineHeight, int32_t bodyLineHeight) const;
    // The item at a height of the document, or -1.
    int ItemAt(int32_t y, int32_t headerLineHeight, int32_t bodyLineHeight) const;
    int32_t ItemTop(int index, int32_t headerLineHeight, int32_t bodyLineHeight) const;
    // An item as it is shown: a header as "Name: value".
    std::string ShownText(int index) const;
    // The shown text between two places (item, offset), in either order,
    // the parts of consecutive items joined by CR LF.
    std::string TextBetween(int itemA, size_t offsetA, int itemB, size_t offsetB) const;

private:
    void Widen(int32_t width);
    std::vector<NewsLineItem> items_;
    int32_t contentWidth_ = 40;
};
