/*
 * Implements PaintDevice's device hooks without a window system. Each measurement is computed from
 * the selected font's height plus the character extra, and each drawing or invalidation appends
 * one text line to log_ instead of drawing. DeviceSelectFont stores the font with its height
 * clamped and counts the call. Extents and metrics read selected_ and extra_, so they depend on
 * the last DeviceSelectFont and DeviceSetCharacterExtra calls. Client and outer size both report
 * the size given to the constructor or to SetClientSize.
 */
#include "layout/FixedMetricsDevice.h"

#include <cstdio>

namespace {
// Always receives four longs, and the format may use fewer of them; snprintf truncates the line to
// 95 characters.
std::string Format(const char* format, long a, long b, long c, long d) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
    return buffer;
}

std::string RectText(const char* what, const DeviceRect& r) {
    return what + Format(" %ld,%ld,%ld,%ld", r.left, r.top, r.right, r.bottom);
}
}  // namespace

FixedMetricsDevice::FixedMetricsDevice(int32_t viewWidth, int32_t viewHeight, void* window)
    : PaintDevice(window, false), width_(viewWidth), height_(viewHeight) {}

// (h + 1) / 2 rounds up: height 15 gives 8. extra_ is added per character and may be negative, so
// the width can be zero or below.
int32_t FixedMetricsDevice::CharWidth() const {
    int32_t h = selected_.height < 0 ? -selected_.height : selected_.height;
    return (h + 1) / 2 + extra_;
}

namespace {
// Pages can ask for any font size or letter spacing; like a real device,
// this one keeps them to what it can measure, so widths of whole text runs
// stay within 32-bit arithmetic.
constexpr int32_t kLargestMetric = 16383;

int32_t Bounded(int32_t value) {
    return value < -kLargestMetric ? -kLargestMetric : value > kLargestMetric ? kLargestMetric : value;
}
}  // namespace

void FixedMetricsDevice::DeviceSelectFont(const LogFont& font) {
    selected_ = font;
    // Heights outside ±16383 are clamped, so CharWidth stays within 8192 plus the clamped extra.
    selected_.height = Bounded(selected_.height);
    ++fontsMade_;
}

// Width is CharWidth times the length: at height 16, five characters measure 40.
int32_t FixedMetricsDevice::DeviceTextExtent(const char* text, int length) { return CharWidth() * length; }

void FixedMetricsDevice::DeviceTextOut(int32_t x, int32_t y, const char* text, int length) {
    Record(Format("text %ld,%ld", x, y, 0, 0) + " \"" + std::string(text, length) + "\"");
}

int32_t FixedMetricsDevice::DeviceTabbedExtent(const char* text, int length) {
    // Default tab stops every 8 average characters.
    int32_t stop = 8 * CharWidth(), x = 0;
    // A tab jumps to the next stop strictly beyond x. With CharWidth 8 the stop is 64, so x=40
    // goes to 64 and x=64 goes to 128. When CharWidth is not positive, tabs count as ordinary
    // characters.
    for (int i = 0; i < length; ++i) x = text[i] == '\t' && stop > 0 ? (x / stop + 1) * stop : x + CharWidth();
    return x;
}

void FixedMetricsDevice::DeviceTabbedOut(int32_t x, int32_t y, const char* text, int length) {
    Record(Format("tabbed %ld,%ld", x, y, 0, 0) + " \"" + std::string(text, length) + "\"");
}

void FixedMetricsDevice::DeviceClippedOut(int32_t x, int32_t y, const char* text, int length,
                                          const DeviceRect& clip) {
    Record(Format("clipped %ld,%ld", x, y, 0, 0) + " \"" + std::string(text, length) + "\"");
}

int32_t FixedMetricsDevice::DeviceTextInRect(const DeviceRect& rect, const char* text, int length, bool draw) {
    // Characters per line. A zero CharWidth divides by 1, and an empty rect or one narrower than a
    // character gives 1 per line. For example, a 100-pixel rect with CharWidth 8 holds 12 per
    // line, so 30 characters make 3 lines and the method returns 3 × height, whether or not draw
    // is set.
    int32_t perLine = rect.right > rect.left ? (rect.right - rect.left) / (CharWidth() ? CharWidth() : 1) : 1;
    if (perLine < 1) perLine = 1;
    int32_t lines = (length + perLine - 1) / perLine;
    int32_t h = selected_.height < 0 ? -selected_.height : selected_.height;
    if (draw) Record(RectText("textrect", rect) + " \"" + std::string(text, length) + "\"");
    return lines * h;
}

void FixedMetricsDevice::DeviceGetMetrics(DeviceTextMetrics& out) {
    int32_t h = selected_.height < 0 ? -selected_.height : selected_.height;
    out = DeviceTextMetrics();
    out.height = h;
    // Integer four fifths: h=16 gives ascent 12 and descent 4, and the two always add up to the
    // height.
    out.ascent = h * 4 / 5;
    out.descent = h - out.ascent;
    out.aveCharWidth = CharWidth();
    out.maxCharWidth = CharWidth();
    out.weight = selected_.weight;
    out.overhang = overhang_;
}

int FixedMetricsDevice::DeviceSetCharacterExtra(int extra) {
    // Returns the previous extra, as the device hook reports it; the new value is clamped like
    // font heights.
    int previous = extra_;
    extra_ = Bounded(extra);
    return previous;
}

void FixedMetricsDevice::DevicePolyline(const int32_t* xy, int points, DeviceColor color, int penStyle) {
    // The colour is printed as six hex digits of its low 24 bits, followed by each point as x,y.
    std::string line = Format("line pen %ld color %06lx", penStyle, static_cast<long>(color & 0xFFFFFF), 0, 0);
    for (int i = 0; i < points; ++i) line += Format(" %ld,%ld", xy[2 * i], xy[2 * i + 1], 0, 0);
    Record(line);
}

void FixedMetricsDevice::DeviceFillRect(const DeviceRect& rect, DeviceColor color) {
    Record(RectText("fill", rect) + Format(" color %06lx", static_cast<long>(color & 0xFFFFFF), 0, 0, 0));
}

void FixedMetricsDevice::DeviceExcludeClip(const DeviceRect& rect) {
    Record(RectText("exclude", rect));
}

void FixedMetricsDevice::DeviceEllipse(const DeviceRect& rect, bool filled) {
    Record(RectText(filled ? "disc" : "circle", rect));
}

void FixedMetricsDevice::DeviceInvertRect(const DeviceRect& rect) { Record(RectText("invert", rect)); }

// Only the rectangle is recorded; updateNow leaves no trace in the log.
void FixedMetricsDevice::DeviceInvalidate(const DeviceRect& pixels, bool updateNow) {
    Record(RectText("invalidate", pixels));
}

void FixedMetricsDevice::DeviceClientSize(int32_t& width, int32_t& height) {
    width = width_;
    height = height_;
}

void FixedMetricsDevice::DeviceOuterSize(int32_t& width, int32_t& height) {
    width = width_;
    height = height_;
}
