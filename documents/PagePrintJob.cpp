/*
 * Lays a content out on a paged device in one go, then hands the layout out a page at a time. The
 * constructor drives FormatContentStep until the content stops asking for more, with the window's
 * repaint region set aside, and cuts the root box into a PageSequence. SkipTo and SkipPages trim
 * that sequence before printing, StopAfter ends it early, and PrintNext consumes it a view height
 * at a time. Done searches what the sequence still holds for the stop element.
 */
#include "documents/PagePrintJob.h"

#include <algorithm>

#include "html/DocumentContent.h"
#include "layout/PagedDevice.h"
#include "layout/RepaintRegion.h"

namespace {

// A content whose formatting never ends (a layout that keeps growing)
// still ends the print: far more steps than any page takes.
constexpr int kMaxSteps = 1000000;

// Widens [top, bottom) by every box of the element below box, whose own
// top lies at y.
void SpanOf(const LayoutElement& box, const HtmlElement* element, int64_t y, bool& found, int32_t& top,
            int32_t& bottom) {
    for (const LayoutElement* c = box.FirstChild(); c; c = c->NextSibling()) {
        // Reference boxes are passed over together with everything below them, since the continue
        // also skips the recursion.
        if (c->GetKind() == LayoutElement::kReferenceBox) continue;
        const int64_t cy = y + c->Y();
        if (c->Element() == element) {
            // The 64-bit sum of nested offsets is clamped into 0..INT32_MAX; for example, a box 10
            // high whose top is at -5 spans 0 to 5.
            const int32_t from = static_cast<int32_t>(std::clamp<int64_t>(cy, 0, INT32_MAX));
            const int32_t to = static_cast<int32_t>(std::clamp<int64_t>(cy + c->Height(), 0, INT32_MAX));
            top = found ? std::min(top, from) : from;
            bottom = found ? std::max(bottom, to) : to;
            found = true;
        }
        // The recursion goes on after a match, so nested boxes of the same element widen the span
        // too.
        SpanOf(*c, element, cy, found, top, bottom);
    }
}

}  // namespace

PagePrintJob::PagePrintJob(DocumentContent& content, PagedDevice& printer)
    : printer_(printer), layout_(printer, printer.GetViewWidth()) {
    // The print's boxes are no repaint of the window's.
    RepaintRegion* region = RepaintRegion::Current();
    RepaintRegion::SetCurrent(nullptr);
    FormatState state;
    // Stops at the first step that answers anything but kFormatLayoutMore, or after kMaxSteps.
    for (int i = 0; i < kMaxSteps && FormatContentStep(content, layout_, state) == kFormatLayoutMore; ++i) {
    }
    // Puts the window's region back so that its own repaints are recorded again.
    RepaintRegion::SetCurrent(region);
    if (layout_.Root()) pages_ = std::make_unique<PageSequence>(*layout_.Root());
}

bool PagePrintJob::HasLayout() const {
    return pages_ && layout_.ContentHeight() > 0;
}

bool PagePrintJob::ElementSpan(const HtmlElement* element, int32_t& top, int32_t& bottom) {
    if (!element || !layout_.Root()) return false;
    bool found = false;
    // top and bottom are written only when a box is found; on false they keep the caller's values.
    SpanOf(*layout_.Root(), element, 0, found, top, bottom);
    return found;
}

void PagePrintJob::SkipTo(int32_t top) {
    // Acts once only, and only before the first page; it takes one page of height top off the
    // sequence.
    if (!pages_ || printed_ > 0 || skipped_ || top <= 0) return;
    skipped_ = true;
    (void)pages_->Next(top);
}

void PagePrintJob::SkipPages(int count) {
    for (int i = 0; i < count && pages_ && !pages_->Done(); ++i) {
        (void)pages_->Next(printer_.GetViewHeight());
        ++skippedPages_;
    }
}

bool PagePrintJob::Done() const {
    if (!pages_ || pages_->Done()) return true;
    if (!stopAfter_) return false;
    // Nothing of the element is left to print.
    bool found = false;
    int32_t top = 0, bottom = 0;
    // Only Rest() is searched, so the job is done as soon as an earlier page has taken the
    // element's last box.
    SpanOf(*pages_->Rest(), stopAfter_, 0, found, top, bottom);
    return !found;
}

void PagePrintJob::SetPageTexts(const char* title, const char* address) {
    title_ = title ? title : "";
    address_ = address ? address : "";
}

bool PagePrintJob::PrintNext() {
    if (Done()) return false;
    LayoutElement* page = pages_->Next(printer_.GetViewHeight());
    if (!page) return false;
    // Pages are numbered after the skipped ones; with 2 pages skipped, the first printed page is
    // number 3.
    printer_.PrintPageHeader(title_.empty() ? nullptr : title_.c_str(), skippedPages_ + printed_ + 1);
    PaintPage(*page, printer_, [this](LayoutElement& root, const DeviceRect& band) {
        PaintBandOfBoxes(root, printer_, band);
    });
    printer_.PrintPageFooter(address_.empty() ? nullptr : address_.c_str(), true);
    printer_.EndPage();
    ++printed_;
    return true;
}
