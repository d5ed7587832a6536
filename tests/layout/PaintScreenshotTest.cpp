// Pages served by nginx on 127.0.0.1, formatted and painted through the
// screen device into a real window under Wine: a page of nested blocks
// with their own backgrounds and the simpler page built to look the same
// (one bordered block) give the same pixels, and a page that differs by a
// pixel of border does not; a float's background, the box of an inline
// element over two lines and a first letter in its own colour.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "html/DocumentContent.h"
#include "html/HtmlElement.h"
#include "html/HtmlTables.h"
#include "layout/LayoutFormatter.h"
#include "layout/PaintTree.h"
#include "layout/ScreenDevice.h"
#include "net/UrlHandle.h"
#include "tests/layout/BoxSearch.h"
#include "tests/support/LocalServer.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WindowTools.h"

using namespace testing_support;

namespace {

constexpr int kWidth = 420, kHeight = 260;

// The body of a page that nginx serves, or "" when the reply is not a 200.
std::string Fetch(const std::string& path) {
    const uint16_t port = ServerPortFromEnv("NGINX");
    const std::string reply = port ? HttpGet(port, path) : "";
    if (reply.compare(0, 12, "HTTP/1.1 200") != 0) return "";
    const size_t body = reply.find("\r\n\r\n");
    return body == std::string::npos ? "" : reply.substr(body + 4);
}

// A window that shows one formatted page; its paint goes through the
// layout's PaintTree on the screen device.
class PageWindow {
public:
    explicit PageWindow(const std::string& url, const std::string& html) {
        window_ = CreateTestWindow(
            [this](HWND w, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
                if (message == WM_PAINT) {
                    PAINTSTRUCT ps;
                    BeginPaint(w, &ps);
                    Paint();
                    EndPaint(w, &ps);
                    ++paints_;
                    return 0;
                }
                if (message == WM_ERASEBKGND) return 1;
                return DefWindowProcA(w, message, wParam, lParam);
            },
            "zintu-paint");
        RECT frame = {0, 0, kWidth, kHeight};
        AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
        SetWindowPos(window_, HWND_TOP, 0, 0, frame.right - frame.left, frame.bottom - frame.top, SWP_NOACTIVATE);
        device_ = std::make_unique<ScreenDevice>(window_, false);
        LogFont font;
        font.height = -16;
        font.weight = 400;
        SetLogFontFace(font, "Arial");
        device_->SetLogFont(font);
        device_->SetTextColor(RGB(0, 0, 0));
        content_.FeedData(UrlHandle(url.c_str(), true), html.data(), static_cast<long>(html.size()), false, 0);
        LayoutRequest request;
        request.width = device_->GetViewWidth();
        root_ = std::make_unique<BlockBox>(nullptr, &request, nullptr, nullptr);
        formatter_ = std::make_unique<LayoutFormatter>(*device_, content_.GetPage());
        for (int steps = 0; steps < 1000; ++steps) {
            if (formatter_->FormatStep(content_.Root(), root_.get(), kStepBudget) != kResultBudgetOut) break;
        }
        ShowWindow(window_, SW_SHOWNOACTIVATE);
        UpdateWindow(window_);
    }
    ~PageWindow() {
        device_.reset();
        DestroyWindow(window_);
    }

    bool Formatted() const { return formatter_->IsComplete(); }
    const BlockBox& Root() const { return *root_; }
    int Paints() const { return paints_; }

    // The client area's pixels as 0x00RRGGBB, row by row.
    std::vector<uint32_t> Capture() const {
        int width = 0, height = 0;
        return testing_support::CaptureClientArea(window_, width, height);
    }

private:
    void Paint() {
        DeviceRect all;
        all.right = device_->GetViewWidth();
        all.bottom = device_->GetViewHeight();
        device_->UseDefaultBackground();
        device_->FillBackground(all);
        PaintRequest request;
        request.clipWidth = device_->GetViewWidth();
        request.clipHeight = device_->GetViewHeight();
        root_->PaintTree(*device_, request);
    }

    HWND window_ = nullptr;
    std::unique_ptr<ScreenDevice> device_;
    DocumentContent content_;
    std::unique_ptr<BlockBox> root_;
    std::unique_ptr<LayoutFormatter> formatter_;
    int paints_ = 0;
};

std::vector<uint32_t> Shot(const std::string& page) {
    const std::string html = Fetch("/" + page);
    EXPECT_FALSE(html.empty()) << page << " was not served";
    PageWindow window("http://127.0.0.1/" + page, html);
    EXPECT_TRUE(window.Formatted()) << page;
    PumpUntil([&] { return window.Paints() > 0; });
    PumpFor(std::chrono::milliseconds(100));
    return window.Capture();
}

// Keeps a capture as a PPM picture beside the test, to look at when the
// comparison fails.
void SavePicture(const std::vector<uint32_t>& pixels, const std::string& path) {
    std::string data = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    for (uint32_t p : pixels) {
        data += static_cast<char>((p >> 16) & 0xFF);
        data += static_cast<char>((p >> 8) & 0xFF);
        data += static_cast<char>(p & 0xFF);
    }
    WriteWholeFile(path, data);
}

int Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
}

TEST(PaintScreenshot, NestedBlocksLookLikeTheirSimplerReference) {
    const std::vector<uint32_t> nested = Shot("nested.html");
    const std::vector<uint32_t> reference = Shot("reference.html");
    ASSERT_EQ(nested.size(), static_cast<size_t>(kWidth * kHeight));
    ASSERT_EQ(reference.size(), nested.size());
    // The page was really drawn: the border's blue, the block's colour and
    // dark text pixels are all there.
    int blue = 0, sand = 0, dark = 0;
    for (uint32_t p : reference) {
        blue += p == 0x3060a0;
        sand += p == 0xf0e0c0;
        dark += (p & 0xFF) < 0x40 && ((p >> 8) & 0xFF) < 0x40 && (p >> 16) < 0x40;
    }
    EXPECT_GT(blue, 1000);
    EXPECT_GT(sand, 5000);
    EXPECT_GT(dark, 100);
    const int differences = Differences(nested, reference);
    EXPECT_EQ(differences, 0) << "pixels that differ";
    if (differences != 0) {
        SavePicture(nested, "paint_nested.ppm");
        SavePicture(reference, "paint_reference.ppm");
    }
    // One pixel more padding and less border shows.
    EXPECT_GT(Differences(Shot("different.html"), reference), 100);
}

uint32_t Pixel(const std::vector<uint32_t>& pixels, int x, int y) {
    return pixels.size() == static_cast<size_t>(kWidth * kHeight) ? pixels[y * kWidth + x] : 0xFFFFFFFF;
}

// A block's background beside a float is painted around the float, which
// keeps its own colour; where the float is not, the block's colour shows.
TEST(PaintScreenshot, AFloatKeepsItsBackgroundUnderALaterBlock) {
    PageWindow window("http://127.0.0.1/float.html",
                      "<body style=\"margin: 0\"><div style=\"float: left; width: 60px; height: 60px; "
                      "background-color: #00ff00\">f</div>"
                      "<div style=\"background-color: #ff0000; height: 100px\">beside</div>");
    ASSERT_TRUE(window.Formatted());
    PumpUntil([&] { return window.Paints() > 0; });
    PumpFor(std::chrono::milliseconds(100));
    const std::vector<uint32_t> pixels = window.Capture();
    EXPECT_EQ(Pixel(pixels, 30, 40), 0x00ff00u) << "the float";
    EXPECT_EQ(Pixel(pixels, 300, 40), 0xff0000u) << "the block beside it";
    EXPECT_EQ(Pixel(pixels, 30, 80), 0xff0000u) << "the block below the float";
    if (Pixel(pixels, 30, 40) != 0x00ff00u) SavePicture(pixels, "paint_float.ppm");
}

// The boxes of the element in the lines, in document order.
void InlineBoxes(const LayoutElement& e, int type, std::vector<const LayoutElement*>& out) {
    if (e.GetKind() == LayoutElement::kBlockBox && e.Parent() && !e.Parent()->Has(LayoutElement::kVerticalFlow) &&
        e.Element() && e.Element()->Type() == type) {
        out.push_back(&e);
    }
    for (const LayoutElement* c = e.FirstChild(); c; c = c->NextSibling()) InlineBoxes(*c, type, out);
}

// A SPAN with a border and a background that runs over two lines shows a
// box in each: the first with the left border and open on the right, the
// second open on the left and with the right border.
TEST(PaintScreenshot, AnInlineBoxOverTwoLinesIsOpenWhereItContinues) {
    PageWindow window("http://127.0.0.1/span.html",
                      "<body style=\"margin: 0\"><p style=\"margin: 8px\">Words before the box "
                      "<span style=\"background-color: #ffff00; border: 3px solid #0000ff\">and the words in the box "
                      "that run on from one line onto the next</span> after it.");
    ASSERT_TRUE(window.Formatted());
    std::vector<const LayoutElement*> boxes;
    InlineBoxes(window.Root(), kTagSpan, boxes);
    ASSERT_EQ(boxes.size(), 2u) << DumpLayoutTree(window.Root());
    PumpUntil([&] { return window.Paints() > 0; });
    PumpFor(std::chrono::milliseconds(100));
    const std::vector<uint32_t> pixels = window.Capture();
    const LayoutElement& first = *boxes[0];
    const LayoutElement& second = *boxes[1];
    const int x1 = first.AbsoluteX(), y1 = first.AbsoluteY(), w1 = first.Width(), h1 = first.Height();
    const int x2 = second.AbsoluteX(), y2 = second.AbsoluteY(), w2 = second.Width(), h2 = second.Height();
    EXPECT_GT(y2, y1) << "the second box is on the next line";
    const int mid1 = y1 + h1 / 2, mid2 = y2 + h2 / 2;
    EXPECT_EQ(Pixel(pixels, x1, mid1), 0x0000ffu) << "the first box's left border";
    EXPECT_EQ(Pixel(pixels, x1 + w1 - 1, mid1), 0xffff00u) << "no right border where the box goes on";
    EXPECT_EQ(Pixel(pixels, x1 + 3, y1 + 3), 0xffff00u) << "the background inside the border";
    EXPECT_EQ(Pixel(pixels, x1 + w1 / 2, y1), 0x0000ffu) << "the top border";
    EXPECT_EQ(Pixel(pixels, x1 + w1 / 2, y1 + h1 - 1), 0x0000ffu) << "the bottom border";
    EXPECT_EQ(Pixel(pixels, x2, mid2), 0xffff00u) << "no left border where the box comes from";
    EXPECT_EQ(Pixel(pixels, x2 + w2 - 1, mid2), 0x0000ffu) << "the second box's right border";
    EXPECT_EQ(Pixel(pixels, x2 + w2 + 4, mid2), 0xffffffu) << "the page after the box";
    if (Pixel(pixels, x1, mid1) != 0x0000ffu || Pixel(pixels, x2 + w2 - 1, mid2) != 0x0000ffu) {
        SavePicture(pixels, "paint_span.ppm");
    }
}

// A first-letter rule draws the paragraph's first letter larger and in its
// colour; the rest of the text keeps the paragraph's.
TEST(PaintScreenshot, TheFirstLetterShowsInItsOwnStyle) {
    PageWindow window("http://127.0.0.1/letter.html",
                      "<style>p:first-letter { color: #ff0000; font-size: 40px }</style>"
                      "<body style=\"margin: 0\"><p style=\"margin: 8px\">Waves on the shore");
    ASSERT_TRUE(window.Formatted());
    const LayoutElement* letter = layout_test::FindText(window.Root(), "W");
    const LayoutElement* rest = layout_test::FindText(window.Root(), "aves on the shore");
    ASSERT_NE(letter, nullptr) << DumpLayoutTree(window.Root());
    ASSERT_NE(rest, nullptr) << DumpLayoutTree(window.Root());
    EXPECT_GT(letter->Height(), rest->Height());
    PumpUntil([&] { return window.Paints() > 0; });
    PumpFor(std::chrono::milliseconds(100));
    const std::vector<uint32_t> pixels = window.Capture();
    auto count = [&](const LayoutElement& e, auto match) {
        int n = 0;
        for (int y = e.AbsoluteY(); y < e.AbsoluteY() + static_cast<int>(e.Height()); ++y) {
            for (int x = e.AbsoluteX(); x < e.AbsoluteX() + e.Width(); ++x) n += match(Pixel(pixels, x, y));
        }
        return n;
    };
    auto red = [](uint32_t p) { return (p >> 16) > 0xc0 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40; };
    auto dark = [](uint32_t p) { return (p >> 16) < 0x40 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40; };
    EXPECT_GT(count(*letter, red), 100) << "a large red W";
    EXPECT_EQ(count(*rest, red), 0);
    EXPECT_GT(count(*rest, dark), 50) << "the rest in black";
    if (count(*letter, red) <= 100) SavePicture(pixels, "paint_letter.ppm");
}

}  // namespace
