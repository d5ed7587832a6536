#include "layout/PageText.h"

#include <cerrno>
#include <memory>

#include "html/DocumentContent.h"
#include "layout/LayoutFormatter.h"
#include "layout/PagePainting.h"
#include "layout/PaintTree.h"
#include "layout/PlainTextDevice.h"

namespace {

// Moves the root's children up by the shift (references with them).
void ShiftChildren(LayoutElement& root, int32_t shift) {
    for (LayoutElement* c = root.FirstChild(); c; c = c->NextSibling()) c->SetY(c->Y() - shift);
}

bool HoldsReferences(const LayoutElement& root) {
    const LayoutElement* last = root.LastChild();
    return last && last->GetKind() == LayoutElement::kReferenceBox;
}

// Saved text is written while the page is formatted: after each step the
// root's finished children, all but the last (the next one is placed
// after it), are painted as a page of their own and freed, so that a long
// page never holds the whole of its layout. The rows are kept as the
// whole page has them: each part is painted from the row after the last
// text of the part before.
class TextWriter {
public:
    TextWriter(TextFileDevice& device, BlockBox& root) : device_(device), root_(root) {}

    void WriteFinishedPart() {
        LayoutElement* keep = root_.LastChild();
        if (!keep || keep == root_.FirstChild() || HoldsReferences(root_)) return;
        const int32_t base = Base(root_.FirstChild()->Y());
        LayoutRequest request;
        request.width = root_.Width();
        auto part = std::make_unique<BlockBox>(nullptr, &request, nullptr, nullptr);
        while (LayoutElement* c = root_.FirstChild()) {
            if (c == keep) break;
            c->Detach();
            c->AttachTo(*part);
            c->SetY(c->Y() - base);
        }
        part->Finish();
        const bool onePage = static_cast<int64_t>(part->Height()) <= device_.GetViewHeight();
        Paint(*part);
        // The blank rows after the part's last text come back before the
        // next part's first; a part of several pages starts anew.
        offset_ = onePage ? base + static_cast<int32_t>(device_.TextRowsOfPage() * PlainTextDevice::kCellSize)
                          : Base(keep->Y());
        device_.EndPage();
    }

    void WriteRest() {
        const int32_t base = Base(root_.FirstChild() ? root_.FirstChild()->Y() : offset_);
        ShiftChildren(root_, base);
        root_.SetHeight(static_cast<int64_t>(root_.Height()) - base);
        Paint(root_);
    }

private:
    // Where the part painted next begins: after the text written so far,
    // or on the row of its first box when that lies higher (a box that
    // reaches up into the part before).
    int32_t Base(int32_t firstY) const {
        if (firstY >= offset_) return offset_;
        const int32_t row = firstY / PlainTextDevice::kCellSize * PlainTextDevice::kCellSize;
        return row < 0 ? 0 : row;
    }

    void Paint(LayoutElement& page) {
        PaintInPages(page, device_, [this](LayoutElement& pageRoot, const DeviceRect& band) {
            PaintBandOfBoxes(pageRoot, device_, band);
        });
    }

    TextFileDevice& device_;
    BlockBox& root_;
    int32_t offset_ = 0;
};

}  // namespace

int WritePageAsText(DocumentContent& content, std::FILE* out, int columns, int stepElements) {
    TextFileDevice device(out, columns, PlainTextDevice::kMaxLines, nullptr);
    if (!device.HasGrid()) return ENOMEM;
    LayoutRequest request;
    request.width = device.GetViewWidth();
    auto root = std::make_unique<BlockBox>(nullptr, &request, nullptr, nullptr);
    // The formatter owns the styles the layout links to: it lives as long.
    LayoutFormatter formatter(device, content.GetPage());
    TextWriter writer(device, *root);
    while (formatter.FormatStep(content.Root(), root.get(), stepElements) == kResultBudgetOut) {
        if (formatter.EarlierBoxesSettled()) writer.WriteFinishedPart();
    }
    writer.WriteRest();
    return device.WriteError();
}
