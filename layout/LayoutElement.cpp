/*
 * Builds and lays out a tree of layout boxes. Each box is placed beside its previous in-flow
 * sibling when it is created, then finished bottom-up so that widths, heights and collapsed
 * vertical margins settle. Boxes come from one shared slab allocator and borrow a recycled
 * BoxMetrics record that holds margins, padding, vertical-align and line metrics; ApplyMargins
 * folds the margins into position and size, then hands the record back. The position and size
 * setters report the union of the old and new rectangles to the current RepaintRegion once the
 * parent has been painted. A child left outside its parent gets a ReferenceBox in an ancestor that
 * holds it, and the hit-testing and tree queries either consult or skip these references.
 */
#include "layout/LayoutElement.h"

#include <cctype>
#include <cstring>

#include "core/RecordSlabs.h"
#include "html/HtmlElement.h"
#include "html/HtmlTables.h"
#include "layout/FormControl.h"
#include "layout/RepaintRegion.h"

namespace {
// As a function-local static it is created on first use, so boxes allocated at any point, even
// during static initialisation, find it ready.
RecordSlabs& BoxSlabs() {
    // Never destroyed: a layout that a static owner frees at exit still
    // gives its boxes back to it.
    static RecordSlabs* slabs = new RecordSlabs;
    return *slabs;
}
}  // namespace

// Every LayoutElement subclass allocates through here, and size is the size of the derived type
// being created.
void* LayoutElement::operator new(size_t size) {
    // The slabs only guarantee kGrain alignment, so a box type that needs stricter alignment stops
    // the build instead of getting misaligned memory.
    static_assert(alignof(BlockBox) <= RecordSlabs::kGrain && alignof(TextFragment) <= RecordSlabs::kGrain,
                  "boxes fit the slabs' alignment");
    return AllocateRecord(BoxSlabs(), size);
}

// The sized form hands FreeRecord the size together with the pointer, as AllocateRecord was given
// it.
void LayoutElement::operator delete(void* box, size_t size) { FreeRecord(BoxSlabs(), box, size); }

// One pool shared by all boxes: TakeMetrics takes records from it, and ApplyMargins and the
// destructor give them back.
RecycledRecords<BoxMetrics>& BoxMetricsRecords() {
    static RecycledRecords<BoxMetrics> records(0);
    return records;
}

// Copies only margins, padding and the vertical-align pair; flags, layout values and line metrics
// on the record keep their values.
void BoxMetrics::CopyFrom(const BoxMetricsValues& other) {
    for (int i = 0; i < 4; ++i) {
        margin[i] = other.margin[i];
        padding[i] = other.padding[i];
    }
    valignCode = other.valignCode;
    valignValue = other.valignValue;
}

// Margin collapse rule: two non-negative margins give the larger, two negative give the more
// negative, and mixed signs add. Examples: (10, 4) gives 10, (-3, -8) gives -8, (10, -4) gives 6.
int32_t CombineMargins(int32_t a, int32_t b) {
    if (a >= 0 && b >= 0) return a > b ? a : b;
    if (a < 0 && b < 0) return a < b ? a : b;
    return a + b;
}

// Saturates rather than wraps: 40000 becomes 32767 and -40000 becomes -32768.
int16_t Clamp16(int32_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }

// Requested heights keep to 0..32767 even though the result is unsigned, so 50000 becomes 32767
// and -5 becomes 0.
uint16_t ClampRequestedHeight(int64_t h) { return static_cast<uint16_t>(h < 0 ? 0 : (h > 32767 ? 32767 : h)); }

// Heights set later may use the full 16-bit range: 50000 stays 50000 and 70000 becomes 65535.
uint16_t ClampSetHeight(int64_t h) { return static_cast<uint16_t>(h < 0 ? 0 : (h > 65535 ? 65535 : h)); }

// ---------------------------------------------------------------------------

LayoutElement::LayoutElement(bool vertical, const LayoutRequest* request) {
    // Width comes from the request, clamped to 16 bits; height lives in each subclass, so it is
    // not set here.
    if (vertical) flags_ |= kVerticalFlow;
    if (request) {
        width_ = Clamp16(request->width);
        if (request->widthGiven) flags_ |= kWidthGiven;
        if (request->heightGiven) flags_ |= kHeightGiven;
    }
}

LayoutElement::~LayoutElement() {
    // ApplyMargins may already have given the record back and cleared the pointer, so it is only
    // given back once.
    if (metrics_) BoxMetricsRecords().Give(metrics_);
}

void LayoutElement::TakeMetrics(const BoxMetricsValues* metrics, const LayoutRequest* request) {
    // If the pool yields no record, the box runs without metrics, and the methods here that check
    // metrics_ skip their work or fall back to defaults.
    metrics_ = BoxMetricsRecords().Take();
    if (!metrics_) return;
    if (metrics) metrics_->CopyFrom(*metrics);
    if (request) {
        metrics_->layoutValue1 = request->value1;
        metrics_->layoutValue2 = request->value2;
    }
}

void LayoutElement::Place(LayoutElement* parent) {
    // Without a parent the box stays detached at its default position.
    if (!parent) return;
    // Attaching comes first because placement reads Parent() and the previous in-flow sibling.
    AttachTo(*parent);
    PlaceAfterPrevious();
}

void LayoutElement::AttachTo(LayoutElement& container) {
    // New boxes go after the last non-reference child, which keeps reference boxes together at the
    // end of the child list. When only references exist, the box goes in front of the first one.
    LayoutElement* last = container.LastChild();
    while (last && last->GetKind() == kReferenceBox) last = last->PrevSibling();
    if (last) {
        InsertAfterSibling(*last);
    } else if (LayoutElement* first = container.FirstChild()) {
        InsertBeforeSibling(*first);
    } else {
        AppendToParent(container);
    }
}

void LayoutElement::SetLayoutValues(int16_t a, int16_t b) {
    if (!metrics_) return;
    metrics_->layoutValue1 = a;
    metrics_->layoutValue2 = b;
}

void LayoutElement::VerticalAlign(int& code, int& value) const {
    // Without metrics the box reports code 80 with value 0.
    code = metrics_ ? metrics_->valignCode : 80;
    value = metrics_ ? metrics_->valignValue : 0;
}

void LayoutElement::CopyMetricsFrom(const BoxMetricsValues& other) {
    if (metrics_) metrics_->CopyFrom(other);
}

void LayoutElement::SetLineMetrics(int16_t ascent, int16_t descent) {
    if (!metrics_) return;
    metrics_->lineAscent = ascent;
    metrics_->lineDescent = descent;
}

// --- edges ------------------------------------------------------------------------

int32_t LayoutElement::TopEdge() const {
    // Each edge adds margin, padding and border on one side; for example margin 8, padding 4 and
    // border 1 give 13.
    return Margin(BoxMetrics::kTop) + Padding(BoxMetrics::kTop) + BorderWidth(BoxBorders::kTop);
}
int32_t LayoutElement::LeftEdge() const {
    return Margin(BoxMetrics::kLeft) + Padding(BoxMetrics::kLeft) + BorderWidth(BoxBorders::kLeft);
}
int32_t LayoutElement::RightEdge() const {
    return Margin(BoxMetrics::kRight) + Padding(BoxMetrics::kRight) + BorderWidth(BoxBorders::kRight);
}
int32_t LayoutElement::BottomEdge() const {
    return Margin(BoxMetrics::kBottom) + Padding(BoxMetrics::kBottom) + BorderWidth(BoxBorders::kBottom);
}
// Barriers leave out the margin. A nonzero barrier is what keeps a child's margin from collapsing
// through this box.
int32_t LayoutElement::TopBarrier() const { return Padding(BoxMetrics::kTop) + BorderWidth(BoxBorders::kTop); }
int32_t LayoutElement::BottomBarrier() const {
    return Padding(BoxMetrics::kBottom) + BorderWidth(BoxBorders::kBottom);
}
int32_t LayoutElement::HorizontalExtra() const { return LeftEdge() + RightEdge(); }

// --- placement --------------------------------------------------------------------

LayoutElement* LayoutElement::PreviousInFlow() const {
    // Out-of-flow siblings are skipped, so they never take part in stacking or margin collapse.
    LayoutElement* prev = PrevSibling();
    while (prev && prev->Has(kOutOfFlow)) prev = prev->PrevSibling();
    return prev;
}

// In a column the box goes below the previous in-flow sibling; in a row it goes to the right of
// it. Trace, with the parent's left and top at margin 8, padding 4 and border 1: the first child
// of a column starts at (13, 13), and a later one gets x 13 with y set to prev.Y + prev.Height +
// collapsed. In a row, a later child gets x = prev.X + prev.Width and y 13.
void LayoutElement::PlaceAfterPrevious() {
    LayoutElement* parent = Parent();
    if (!parent) return;
    // Resetting first lets the offsets below accumulate from zero.
    x_ = 0;
    y_ = 0;
    LayoutElement* prev = PreviousInFlow();
    const bool vertical = parent->Has(kVerticalFlow);
    const bool isLine = GetKind() == kLineBox;
    if (vertical) {
        if (prev) {
            // Collapsing takes the block's bottom margin out of its height:
            // the line goes below what is left, by the collapsed margin.
            int32_t collapsed = 0;
            // Only a line box collapses the previous block's bottom margin here; a block collapses
            // through CollapseTopMargin further down.
            if (isLine) {
                MarginPair pair;
                collapsed = prev->CollapseBottomMargin(pair);
            }
            y_ = prev->Y() + static_cast<int32_t>(prev->Height()) + collapsed;
        } else if (isLine) {
            MarginPair pair;
            // A line box that is first in a column asks the parent to collapse its own top margin.
            parent->CollapseTopMargin(pair, false);
        }
        // A block with a top margin collapses it at once, which may move it through SetY.
        if (!isLine && !Has(kOutOfFlow) && Margin(BoxMetrics::kTop) != 0) {
            MarginPair pair;
            CollapseTopMargin(pair, false);
        }
    } else if (prev) {
        x_ = Clamp16(prev->X() + prev->Width());
    }
    // The parent's top offsets apply only where the box is not stacked under a sibling. The left
    // offsets apply in every column and to the first box of a row.
    const bool afterInColumn = prev && vertical;
    if (!afterInColumn) y_ += parent->BorderWidth(BoxBorders::kTop);
    if (!prev || vertical) x_ = Clamp16(x_ + parent->BorderWidth(BoxBorders::kLeft));
    if (!afterInColumn) y_ += parent->Margin(BoxMetrics::kTop) + parent->Padding(BoxMetrics::kTop);
    if (!prev || vertical) x_ = Clamp16(x_ + parent->Margin(BoxMetrics::kLeft) + parent->Padding(BoxMetrics::kLeft));
}

// Returns a y offset. When fromChild is set, the offset is for the calling first child and is
// measured inside this box. pair gathers the margins met so far, and the collapsed value comes
// from pair.Combined().
int32_t LayoutElement::CollapseTopMargin(MarginPair& pair, bool fromChild) {
    LayoutElement* parent = Parent();
    // Answered to a child: its y, below this element's border and padding.
    const int32_t barrier = fromChild ? TopBarrier() : 0;
    if (!parent || !parent->Has(kVerticalFlow)) return pair.Combined() + barrier;
    // The flag stops a second collapse, and a repeat call does not move the box again.
    if (metrics_ && (metrics_->flags & BoxMetrics::kTopCollapsed)) {
        return TopBarrier() != 0 ? pair.Combined() + TopBarrier() : 0;
    }
    const int32_t margin = Margin(BoxMetrics::kTop);
    // An out-of-flow box adds its margin only to the positive side and is neither marked nor
    // moved.
    if (Has(kOutOfFlow)) {
        if (margin > pair.positive) pair.positive = margin;
        return pair.Combined() + TopBarrier();
    }
    // A child's margin stays inside a box with padding or a border on top.
    if (barrier != 0) return pair.Combined() + barrier;
    // The flag is set before the recursion below, so this box is not collapsed a second time while
    // the chain is in progress.
    pair.Join(margin);
    if (metrics_) metrics_->flags |= BoxMetrics::kTopCollapsed;
    int32_t answer;
    if (LayoutElement* prev = PreviousInFlow()) {
        // The sibling's height loses its bottom margin while it collapses.
        const int32_t collapsed = prev->CollapseBottomMargin(pair);
        SetY(prev->Y() + static_cast<int32_t>(prev->Height()) + collapsed);
        answer = 0;
    } else {
        // The recursion climbs the chain of first children, and each ancestor without a top
        // barrier joins its own margin into the pair. Nested first children therefore end up
        // sharing one margin.
        SetY(parent->CollapseTopMargin(pair, true));
        answer = TopBarrier();
    }
    if (metrics_) {
        // The margin is now in y. Zeroing it keeps ApplyMargins from shifting the box again, and
        // the height, which included the margin, shrinks by it. A box whose height is still zero
        // stays at zero.
        metrics_->margin[BoxMetrics::kTop] = 0;
        if (Height() != 0) SetHeight(static_cast<int64_t>(Height()) - margin);
    }
    return answer;
}

// Starts a bottom collapse that is rooted at this element.
int32_t LayoutElement::CollapseBottomMargin(MarginPair& pair) { return CollapseBottom(pair, this); }

// Joins this box's bottom margin into pair, then goes down to the last non-reference child.
// Without a bottom barrier, that child's margin joins the same pair and collapses through. With a
// barrier, the child collapses on its own with a fresh pair rooted at itself. Each margin is then
// removed from the heights it inflated.
int32_t LayoutElement::CollapseBottom(MarginPair& pair, LayoutElement* start) {
    // Already collapsed, so only the current result plus the barrier is returned.
    if (metrics_ && (metrics_->flags & BoxMetrics::kBottomCollapsed)) return pair.Combined() + BottomBarrier();
    if (!metrics_) {
        if (GetKind() == kLineBox) return pair.Combined();
        return pair.Combined();
    }
    const int32_t margin = metrics_->margin[BoxMetrics::kBottom];
    pair.Join(margin);
    metrics_->flags |= BoxMetrics::kBottomCollapsed;
    LayoutElement* last = LastChild();
    while (last && last->GetKind() == kReferenceBox) last = last->PrevSibling();
    if (last) {
        if (BottomBarrier() == 0) {
            last->CollapseBottom(pair, start);
        } else {
            MarginPair own;
            last->CollapseBottom(own, last);
        }
    }
    if (margin != 0) {
        // Zeroing after removal stops ApplyMargins from subtracting the margin a second time.
        TakeOutBottomMargin(margin, start);
        metrics_->margin[BoxMetrics::kBottom] = 0;
    }
    return pair.Combined();
}

void LayoutElement::TakeOutBottomMargin(int32_t margin, LayoutElement* start) {
    // The element loses the margin, then so do its ancestors up to the one
    // whose following sibling can move up by it instead.
    SetHeight(static_cast<int64_t>(Height()) - margin);
    // Example: C is the last child of A, has a margin of 10, and A started the collapse. C's
    // height drops by 10; C has no following sibling, so A's height drops by 10 and the loop stops
    // at A. If C had an in-flow next sibling, that sibling would move up by 10 instead, and A
    // would keep its height.
    for (LayoutElement* e = this; e != start && !e->Has(kOutOfFlow);) {
        LayoutElement* next = e->NextSibling();
        while (next && next->Has(kOutOfFlow)) next = next->NextSibling();
        if (next) {
            next->SetY(next->Y() - margin);
            return;
        }
        e = e->Parent();
        if (!e) return;
        e->SetHeight(static_cast<int64_t>(e->Height()) - margin);
    }
}

// Grows the box to fit its children. finishChildren is set when called from Finish, which also
// finishes the last child and merges bottom margins.
void LayoutElement::CompleteLayout(bool finishChildren) {
    const int32_t right = RightEdge(), bottom = BottomEdge();
    const bool vertical = Has(kVerticalFlow);
    if (!Has(kWidthGiven)) {
        if (vertical) {
            int32_t widest = Width();
            // The loop stops at the first reference box, because references sit at the end of the
            // list.
            for (LayoutElement* c = FirstChild(); c && c->GetKind() != kReferenceBox; c = c->NextSibling()) {
                if (c->Has(kNotInWidth)) continue;
                // In a column the width becomes the widest child's right side plus the right edge,
                // and it never falls below the current width.
                int32_t w = c->X() + c->Width() + right;
                if (w > widest) widest = w;
            }
            SetWidth(widest);
        } else {
            LayoutElement* last = LastChild();
            while (last && last->GetKind() == kReferenceBox) last = last->PrevSibling();
            if (last) {
                int32_t w = last->X() + last->Width() + right;
                // When not finishing, a row only grows. When finishing, it takes the last child's
                // right side even if that is smaller.
                if (finishChildren || w > Width()) SetWidth(w);
            }
        }
    }
    if (Has(kHeightGiven)) return;
    if (vertical) {
        LayoutElement* last = LastChild();
        while (last && (last->GetKind() == kReferenceBox || last->Has(kOutOfFlow))) last = last->PrevSibling();
        if (!last) return;
        if (finishChildren) {
            // The last child is finished first so that its height and margins are final before
            // this box measures it.
            last->Finish();
            JoinLastChildsBottomMargin(*last);
        } else {
            last->CompleteLayout(false);
        }
        int64_t h = static_cast<int64_t>(last->Y()) + last->Height() + BottomEdge();
        // Height only grows here.
        if (h > static_cast<int64_t>(Height())) SetHeight(h);
    } else {
        // A row aligns its children vertically, and the resulting baseline is stored as the second
        // layout value.
        int32_t baseline = AlignLine(TopEdge(), bottom);
        SetLayoutValues(0, Clamp16(baseline));
    }
}

// Example: this box's margin is 5 and the last child's is 12. This box's margin becomes 12, the
// child's becomes 0, and the child's height drops by 12.
void LayoutElement::JoinLastChildsBottomMargin(LayoutElement& last) {
    // Nothing between the two bottoms (no padding, no border): the last
    // child's bottom margin and this box's collapse into one, which this box
    // keeps for whatever follows it (a list's last item and the list).
    if (!metrics_ || !last.metrics_ || BottomBarrier() != 0 || last.Has(kOutOfFlow)) return;
    // If either box already collapsed its bottom, the margin has been handled and is not merged
    // again.
    if ((metrics_->flags | last.metrics_->flags) & BoxMetrics::kBottomCollapsed) return;
    const int32_t margin = last.metrics_->margin[BoxMetrics::kBottom];
    if (margin == 0) return;
    metrics_->margin[BoxMetrics::kBottom] =
        Clamp16(CombineMargins(metrics_->margin[BoxMetrics::kBottom], margin));
    last.metrics_->margin[BoxMetrics::kBottom] = 0;
    last.SetHeight(static_cast<int64_t>(last.Height()) - margin);
}

// Walks down the chain of last non-reference children, collapsing each one's bottom margin and
// applying its margins. Because ApplyMargins gives the record back, a later collapse on the same
// box returns early.
void LayoutElement::SettleLastDescendants() {
    for (LayoutElement* e = LastChild(); e;) {
        while (e && e->GetKind() == kReferenceBox) e = e->PrevSibling();
        if (!e) break;
        MarginPair pair;
        e->CollapseBottomMargin(pair);
        e->ApplyMargins();
        e = e->LastChild();
    }
}

void LayoutElement::Finish() {
    // Finishing twice does nothing.
    if (Has(kFinished)) return;
    if (!Has(kOutOfFlow)) {
        LayoutElement* prev = PreviousInFlow();
        // The previous sibling's last descendants are settled first, so its margins are folded in
        // before this box is laid out.
        if (prev && prev->Has(kFinished)) prev->SettleLastDescendants();
    }
    // The flag is set before CompleteLayout, so a PlaceReference run during layout does not lay
    // this box out again.
    flags_ |= kFinished;
    CompleteLayout(true);
    // Children are given their margins only after this box has its final size.
    for (LayoutElement* c = FirstChild(); c && c->GetKind() != kReferenceBox; c = c->NextSibling()) {
        if (!c->Has(kOutOfFlow)) c->ApplyMargins();
    }
    // The root has nothing below it to collapse into, so its own bottom margin and barrier go into
    // its height.
    if (!Parent()) {
        MarginPair pair;
        int32_t collapsed = CollapseBottomMargin(pair);
        SetHeight(static_cast<int64_t>(Height()) + BottomBarrier() + collapsed);
        SettleLastDescendants();
    }
}

// Moves the box by its left and top margins and shrinks it by all four, then moves the children
// back so their absolute places stay the same. Example: margins top 10 and left 5 on a 100x50 box
// at (0,0) give (5,10) at 95x40, and a child at (20,30) moves to (15,20).
void LayoutElement::ApplyMargins() {
    if (!metrics_) return;
    const int32_t top = metrics_->margin[BoxMetrics::kTop], left = metrics_->margin[BoxMetrics::kLeft];
    const int32_t right = metrics_->margin[BoxMetrics::kRight], bottom = metrics_->margin[BoxMetrics::kBottom];
    if (top || left || right || bottom) {
        SetX(X() + left);
        SetY(Y() + top);
        SetWidth(Width() - left - right);
        SetHeight(static_cast<int64_t>(Height()) - top - bottom);
        for (LayoutElement* c = FirstChild(); c; c = c->NextSibling()) {
            if (c->GetKind() == kReferenceBox) continue;
            c->SetX(c->X() - left);
            c->SetY(c->Y() - top);
        }
        for (LayoutElement* c = FirstChild(); c; c = c->NextSibling()) {
            if (c->GetKind() == kReferenceBox) continue;
            // A child now outside this box's bounds gets a reference in an ancestor that holds it.
            if (c->X() < 0 || c->Y() < 0 || c->X() + c->Width() > Width() ||
                c->Y() + static_cast<int64_t>(c->Height()) > Height()) {
                c->PlaceReference();
            }
        }
    }
    // From now on only the style link is kept.
    BoxMetricsRecords().Give(metrics_);
    metrics_ = nullptr;
}

int32_t LayoutElement::AbsoluteX() const {
    int32_t x = 0;
    // The sum includes this element's own X and the root's.
    for (const LayoutElement* e = this; e; e = e->Parent()) x += e->X();
    return x;
}

int32_t LayoutElement::AbsoluteY() const {
    int32_t y = 0;
    for (const LayoutElement* e = this; e; e = e->Parent()) y += e->Y();
    return y;
}

void LayoutElement::RecordChange(int32_t oldX, int32_t oldY, int32_t oldW, int32_t oldH, int32_t x, int32_t y,
                                 int32_t w, int32_t h) {
    // Nothing is recorded unless there is a current region and the parent has already been
    // painted. Example: old (10,10,50,20) and new (10,10,80,20) add (10,10,80,20), offset by the
    // parent's absolute position.
    RepaintRegion* region = RepaintRegion::Current();
    LayoutElement* parent = Parent();
    if (!region || !parent || !parent->Has(kPainted)) return;
    // This element is marked as no longer painted.
    flags_ &= ~kPainted;
    const int32_t px = parent->AbsoluteX(), py = parent->AbsoluteY();
    const int32_t left = oldX < x ? oldX : x, top = oldY < y ? oldY : y;
    const int32_t right = (oldX + oldW > x + w) ? oldX + oldW : x + w;
    const int32_t bottom = (oldY + oldH > y + h) ? oldY + oldH : y + h;
    region->Add(px + left, py + top, right - left, bottom - top);
}

void LayoutElement::SetX(int32_t x) {
    // The clamped value is compared, so a change that clamps to the same x records nothing.
    const int16_t v = Clamp16(x);
    if (v != x_) RecordChange(x_, y_, width_, static_cast<int32_t>(Height()), v, y_, width_, Height());
    x_ = v;
}

void LayoutElement::SetY(int32_t y) {
    // Unlike x, y is stored at full 32-bit range without clamping.
    if (y != y_) RecordChange(x_, y_, width_, static_cast<int32_t>(Height()), x_, y, width_, Height());
    y_ = y;
}

void LayoutElement::SetWidth(int32_t w) {
    const int16_t v = Clamp16(w);
    if (v != width_) {
        // The strip between the old and the new right edge.
        RecordChange(x_, y_, width_, static_cast<int32_t>(Height()), x_, y_, v, Height());
    }
    width_ = v;
}

// --- line alignment ------------------------------------------------------------------

int32_t LayoutElement::AlignLine(int32_t top, int32_t extraBelow) {
    // Line ascent and descent come from this box's metrics, or from the parent's when this box has
    // none, as for a line box. Each in-flow child gets a y from its vertical-align code. Example
    // for code 80: with baseline 20 and above 15, y is 5; with above 25, y would be -5, so the
    // baseline moves to 25 and the pass restarts.
    const BoxMetrics* reference = metrics_ ? metrics_ : (Parent() ? Parent()->Metrics() : nullptr);
    const int32_t r1 = reference ? reference->lineAscent : 0;
    const int32_t r2 = reference ? reference->lineDescent : 0;
    const bool inLine = GetKind() == kLineBox;
    int32_t baseline = top;
    // Each restart moves the baseline down or makes the line taller, both
    // bounded, so the loop ends.
    for (int round = 0; round < 1000; ++round) {
        bool restart = false;
        const int32_t lineHeight = static_cast<int32_t>(Height());
        for (LayoutElement* c = FirstChild(); c && c->GetKind() != kReferenceBox; c = c->NextSibling()) {
            if (c->Has(kOutOfFlow)) continue;
            int code, value;
            c->VerticalAlign(code, value);
            const int32_t above = c->LayoutValue2();
            int32_t t = 0, b = 0;
            // Pictures and form controls keep their margins as space
            // round them in the line, as part of their boxes.
            const bool replaced = c->GetKind() == kImageBox || c->GetKind() == kFormControlBox;
            // Only non-replaced children with metrics in a line box have their margin edges taken
            // out of the alignment.
            if (inLine && !replaced && c->Metrics()) {
                t = c->TopEdge();
                b = c->BottomEdge();
            }
            const int32_t h = static_cast<int32_t>(c->Height());
            int32_t y;
            switch (code) {
                case 0: y = baseline - value - above; break;
                case 69: y = lineHeight - t - b - h; break;
                case 80: y = baseline - above; break;
                case 81: y = baseline - h / 2 - t - b; break;
                case 82: y = baseline - r1 - t - h / 2; break;
                case 83: y = baseline - r1 - t; break;
                case 84: y = baseline - (h - t - b) / 2; break;
                case 85: y = baseline + r2 - t - b - h; break;
                // Unknown codes put the child at the top of the line.
                default: y = top - t; break;
            }
            if (y + t < top) {
                // A box set on the line's bottom does not move with the
                // baseline: the line grows to hold it, or a placeholder
                // alone on its line would stand over the lines above and
                // below it.
                if (code == 69) SetHeight(static_cast<int64_t>(Height()) + top - (y + t));
                baseline += top - (y + t);
                restart = true;
                break;
            }
            c->SetY(y);
            // Children flagged kNotInWidth never make the line taller.
            if (!c->Has(kNotInWidth) && y + h + extraBelow - b > static_cast<int32_t>(Height())) {
                SetHeight(y + h + extraBelow - b);
                restart = true;
                break;
            }
        }
        if (!restart) break;
    }
    return baseline;
}

// --- references -------------------------------------------------------------------------

void LayoutElement::PlaceReference() {
    // Walks up from the parent and moves the offset into each ancestor's space. It stops at the
    // first ancestor that wholly contains the box, at a table cell, or at the root.
    int32_t x = X(), y = Y();
    LayoutElement* holder = Parent();
    if (!holder) return;
    for (LayoutElement* a = holder; a; a = a->Parent()) {
        // An unfinished ancestor with no height is laid out first, so the containment test has a
        // height to compare against.
        if (!a->Has(kFinished) && a->Height() == 0) a->CompleteLayout(false);
        const HtmlElement* element = a->Element();
        const bool cell = element && (element->Type() == kTagTd || element->Type() == kTagTh);
        holder = a;
        if (cell || (x >= 0 && y >= 0 && x + Width() <= a->Width() &&
                     y + static_cast<int64_t>(Height()) <= a->Height())) {
            break;
        }
        if (!a->Parent()) break;
        x += a->X();
        y += a->Y();
    }
    // If the direct parent already holds the box, no reference is needed. Otherwise the
    // ReferenceBox attaches itself to the holder.
    if (holder == Parent()) return;
    new ReferenceBox(holder, this);
}

// --- queries -------------------------------------------------------------------------------

bool LayoutElement::EndsWithSpace() const {
    // Trailing form controls of field type 6 are stepped over, and the answer comes from the leaf
    // before them. An empty container, whose last leaf is itself, answers false.
    if (!IsContainer()) return false;
    for (LayoutElement* leaf = const_cast<LayoutElement*>(this)->LastLeaf(); leaf;) {
        if (leaf->GetKind() == kFormControlBox && leaf->Element() && leaf->Element()->GetFormFieldType() == 6) {
            leaf = static_cast<LayoutElement*>(leaf->PrevLeaf());
            continue;
        }
        return leaf != this && leaf->EndsWithSpace();
    }
    return false;
}

// A childless list marker counts as a leaf only when markers is true; otherwise the search moves
// on to the next child.
LayoutElement* LayoutElement::FirstLeaf(bool markers) {
    if (!FirstChild()) {
        if (GetKind() == kListMarkerBox && !markers) return nullptr;
        return this;
    }
    for (LayoutElement* c = FirstChild(); c; c = c->NextSibling()) {
        if (LayoutElement* leaf = c->FirstLeaf(markers)) return leaf;
    }
    return nullptr;
}

LayoutElement* LayoutElement::LastLeaf() {
    // Reference boxes are skipped, so the answer is always the real last content.
    if (!LastChild()) return this;
    for (LayoutElement* c = LastChild(); c; c = c->PrevSibling()) {
        if (c->GetKind() == kReferenceBox) continue;
        if (LayoutElement* leaf = c->LastLeaf()) return leaf;
    }
    return nullptr;
}

LayoutElement* LayoutElement::LastTextFragment() {
    // Searches the children from the last backwards, depth first, and returns the first non-null
    // answer.
    for (LayoutElement* c = LastChild(); c; c = c->PrevSibling()) {
        if (LayoutElement* t = c->LastTextFragment()) return t;
    }
    return nullptr;
}

LayoutElement* LayoutElement::FirstTextFragment() {
    for (LayoutElement* c = FirstChild(); c; c = c->NextSibling()) {
        if (LayoutElement* t = c->FirstTextFragment()) return t;
    }
    return nullptr;
}

bool LayoutElement::StartsLine() const { return false; }

bool ContentBox::StartsLine() const {
    const LayoutElement* parent = Parent();
    if (!parent) return false;
    // Inside a line box, only the first child starts the line. Directly inside any other container
    // it always does, and otherwise the parent decides.
    if (parent->GetKind() == kLineBox) return parent->FirstChild() == this;
    if (parent->IsContainer()) return true;
    return parent->StartsLine();
}

// x and y are in the parent's space and are turned into this element's space before the children
// are tested. A non-reference leaf answers with itself, at index and offset 0.
LayoutElement* LayoutElement::CharacterAt(PaintDevice& device, int32_t x, int32_t y, bool search, int& index,
                                          int32_t& offset) {
    if (IsContainer()) {
        const int32_t cx = x - X(), cy = y - Y();
        // Elements that references stand for are searched first.
        for (LayoutElement* c = LastChild(); c && c->GetKind() == kReferenceBox; c = c->PrevSibling()) {
            if (LayoutElement* hit = c->CharacterAt(device, cx, cy, search, index, offset)) return hit;
        }
        // Only children whose box contains the point are searched, in document order.
        for (LayoutElement* c = FirstChild(); c && c->GetKind() != kReferenceBox; c = c->NextSibling()) {
            if (cx >= c->X() && cx < c->X() + c->Width() && cy >= c->Y() &&
                cy < c->Y() + static_cast<int64_t>(c->Height())) {
                if (LayoutElement* hit = c->CharacterAt(device, cx, cy, search, index, offset)) return hit;
            }
        }
        return nullptr;
    }
    if (GetKind() == kReferenceBox) return nullptr;
    index = 0;
    offset = 0;
    return this;
}

// A container is searched even when the point falls outside it, so overflowing children can still
// be hit. The last child is tried first, and the container itself counts only when the point is
// inside it.
LayoutElement* LayoutElement::ElementAt(int32_t x, int32_t y) {
    if (x < X() || x >= X() + Width() || y < Y() || y >= Y() + static_cast<int64_t>(Height())) {
        if (!IsContainer()) return nullptr;
    }
    if (!IsContainer()) return this;
    const int32_t cx = x - X(), cy = y - Y();
    for (LayoutElement* c = LastChild(); c; c = c->PrevSibling()) {
        if (LayoutElement* hit = c->ElementAt(cx, cy)) return hit;
    }
    if (x < X() || x >= X() + Width() || y < Y() || y >= Y() + static_cast<int64_t>(Height())) return nullptr;
    return this;
}

LayoutElement* LayoutElement::FindFor(const HtmlElement* element, int& count) {
    // A null element never matches. References are skipped so that each element is found in its
    // own place.
    if (Element() == element && element) return this;
    for (LayoutElement* c = FirstChild(); c; c = c->NextSibling()) {
        if (c->GetKind() == kReferenceBox) continue;
        if (LayoutElement* found = c->FindFor(element, count)) return found;
    }
    return nullptr;
}

// The rectangle is in this element's space and moves into each child's space. A childless element
// returns itself without testing, so callers rely on the parent's intersection test.
LayoutElement* LayoutElement::FindInRect(int32_t x, int32_t y, int32_t w, int32_t h, bool backwards) {
    if (!FirstChild()) return this;
    for (LayoutElement* c = backwards ? LastChild() : FirstChild(); c;
         c = backwards ? c->PrevSibling() : c->NextSibling()) {
        if (c->GetKind() == kReferenceBox) continue;
        if (c->X() >= x + w || c->X() + c->Width() <= x || c->Y() >= y + h ||
            c->Y() + static_cast<int64_t>(c->Height()) <= y) {
            continue;
        }
        if (LayoutElement* leaf = c->FindInRect(x - c->X(), y - c->Y(), w, h, backwards)) return leaf;
    }
    return nullptr;
}

void LayoutElement::ChildWidthChanged(LayoutElement* child, int32_t newWidth) {
    // Only rows adjust: later siblings move by the width difference, and the change is passed up.
    // Example: a child going from 40 to 50 moves the later siblings right by 10, and the parent is
    // asked to make this box 10 wider.
    if (!IsContainer() || Has(kVerticalFlow) || !child) return;
    const int32_t diff = newWidth - child->Width();
    child->SetWidth(newWidth);
    for (LayoutElement* c = child->NextSibling(); c; c = c->NextSibling()) c->SetX(c->X() + diff);
    if (LayoutElement* parent = Parent()) parent->ChildWidthChanged(this, Width() + diff);
}

int LayoutElement::WordGaps() const {
    // Gaps are counted in in-flow order and stop at the first reference box.
    int gaps = 0;
    for (LayoutElement* c = FirstChild(); c && c->GetKind() != kReferenceBox; c = c->NextSibling()) {
        gaps += c->WordGaps();
    }
    return gaps;
}

void LayoutElement::SetWordSpacing(float spacing) {
    // Each child moves right by spacing times the gaps before it and widens by spacing times its
    // own gaps. Example with spacing 2.5 and gaps 3, 0, 2: the shifts are 0, 7, 7 and the
    // widenings are 7, 0, 5, each product truncated.
    int before = 0;
    for (LayoutElement* c = FirstChild(); c && c->GetKind() != kReferenceBox; c = c->NextSibling()) {
        const int own = c->WordGaps();
        c->SetX(c->X() + static_cast<int32_t>(spacing * before));
        c->SetWordSpacing(spacing);
        c->SetWidth(c->Width() + static_cast<int32_t>(spacing * own));
        before += own;
    }
}

// --- concrete boxes ------------------------------------------------------------------------

BlockBox::BlockBox(LayoutElement* parent, const LayoutRequest* request, const BoxMetricsValues* metrics, HtmlElement* element,
                   bool vertical)
    : LayoutElement(vertical, request), height_(request ? request->height : 0), element_(element) {
    // The record is taken before placement, because placing the box collapses the margins stored
    // in it.
    TakeMetrics(metrics, request);
    Place(parent);
}

void BlockBox::SetHeight(int64_t height) {
    // Block heights clamp to 0..2147483647, wider than the 16-bit boxes.
    const int32_t v = static_cast<int32_t>(height < 0 ? 0 : (height > 0x7FFFFFFF ? 0x7FFFFFFF : height));
    if (v != height_) RecordChange(X(), Y(), Width(), height_, X(), Y(), Width(), v);
    height_ = v;
}

// A line box takes no metrics record, so AlignLine uses the parent's line metrics for it.
LineBox::LineBox(LayoutElement* parent, const LayoutRequest* request)
    : LayoutElement(false, request), height_(ClampRequestedHeight(request ? request->height : 0)) {
    Place(parent);
}

void LineBox::SetHeight(int64_t height) {
    const uint16_t v = ClampSetHeight(height);
    if (v != height_) RecordChange(X(), Y(), Width(), height_, X(), Y(), Width(), v);
    height_ = v;
}

// ContentBox does not place itself; each subclass calls Place after setting up its own fields.
ContentBox::ContentBox(LayoutElement* parent, const LayoutRequest* request, const BoxMetricsValues* metrics,
                       HtmlElement* element)
    : LayoutElement(false, request), height_(ClampRequestedHeight(request ? request->height : 0)), element_(element) {
    TakeMetrics(metrics, request);
}

void ContentBox::SetHeight(int64_t height) {
    const uint16_t v = ClampSetHeight(height);
    if (v != height_) RecordChange(X(), Y(), Width(), height_, X(), Y(), Width(), v);
    height_ = v;
}

ImageBox::ImageBox(LayoutElement* parent, const LayoutRequest* request, const BoxMetricsValues* metrics, HtmlElement* element,
                   int32_t imageNumber, int border, bool awaited)
    : ContentBox(parent, request, metrics, element),
      imageNumber_(imageNumber),
      border_(static_cast<uint8_t>(border < 0 ? 0 : (border > 255 ? 255 : border))) {
    // An image created as awaited is marked with kClassFlag.
    if (awaited) SetFlags(kClassFlag, true);
    Place(parent);
}

FormControlBox::FormControlBox(LayoutElement* parent, const LayoutRequest* request, const BoxMetricsValues* metrics,
                               HtmlElement* element, FormControl* control)
    : ContentBox(parent, request, metrics, element), control_(control) {
    // Form field type 6 gets code 68, which AlignLine's switch sends to its default case at the
    // top of the line.
    if (metrics_ && element && element->GetFormFieldType() == 6) metrics_->valignCode = 68;
    Place(parent);
}

FormControlBox::~FormControlBox() = default;

EmbedBox::EmbedBox(LayoutElement* parent, const LayoutRequest* request, const BoxMetricsValues* metrics, HtmlElement* element)
    : ContentBox(parent, request, metrics, element) {
    Place(parent);
}

namespace {
// One hooks table for the whole process; while it is null, embed boxes are destroyed without
// calling out.
const EmbedPluginHooks* g_embedHooks = nullptr;
}  // namespace

void SetEmbedPluginHooks(const EmbedPluginHooks* hooks) { g_embedHooks = hooks; }
const EmbedPluginHooks* GetEmbedPluginHooks() { return g_embedHooks; }

EmbedBox::~EmbedBox() {
    // The destroy hook runs only if the box got an instance key or a window.
    if ((instanceKey_ || window_) && g_embedHooks) g_embedHooks->destroy(instanceKey_, window_);
}


// A rule has no metrics record. Its bar top and thickness are clamped to 0..32767.
RuleBox::RuleBox(LayoutElement* parent, const LayoutRequest* request, HtmlElement* element, int32_t barTop,
                 int32_t thickness)
    : ContentBox(parent, request, nullptr, element),
      barTop_(ClampRequestedHeight(barTop)),
      thickness_(ClampRequestedHeight(thickness)) {
    Place(parent);
}

AltTextBox::AltTextBox(LayoutElement* parent, const LayoutRequest* request, const BoxMetricsValues* metrics,
                       HtmlElement* element, const char* text, int length, bool framed)
    : ContentBox(parent, request, metrics, element),
      text_(text),
      length_(static_cast<uint16_t>(length < 0 ? 0 : (length > 65535 ? 65535 : length))),
      framed_(framed) {
    // The default code is 69. An img element with alignment 2 gets 84 instead, and one with
    // alignment 3 gets 68.
    if (metrics_) {
        metrics_->valignCode = 69;
        if (element && element->Type() == kTagImg) {
            int align = element->GetAlignment(false);
            if (align == 2) metrics_->valignCode = 84;
            if (align == 3) metrics_->valignCode = 68;
        }
    }
    Place(parent);
}

ListMarkerBox::ListMarkerBox(LayoutElement* parent, const LayoutRequest* request, const BoxMetricsValues* metrics,
                             HtmlElement* element, int32_t number, int bulletSize, int markerType, int markerWidth)
    : ContentBox(parent, request, metrics, element),
      number_(number),
      bulletSize_(static_cast<uint16_t>(bulletSize)),
      type_(static_cast<uint16_t>(markerType)),
      markerWidth_(static_cast<uint16_t>(markerWidth)) {
    Place(parent);
}

// The size is copied from the referred box, and the width is set before attaching, so it records
// no repaint. After attaching, the position is set so that it matches the referred box's absolute
// place, measured in the container's space.
ReferenceBox::ReferenceBox(LayoutElement* container, LayoutElement* referred)
    : LayoutElement(false, nullptr), height_(ClampRequestedHeight(referred->Height())), referred_(referred) {
    SetWidth(referred->Width());
    AttachTo(*container);
    SetX(referred->AbsoluteX() - container->AbsoluteX());
    SetY(referred->AbsoluteY() - container->AbsoluteY());
}

void ReferenceBox::AttachTo(LayoutElement& container) {
    // Walks back over references whose referred element is not before this one, and inserts after
    // the first element where the walk stops. If the walk runs off the start of the list, the box
    // is appended to the container instead.
    LayoutElement* at = container.LastChild();
    // References stay in the document order of the elements they stand for.
    while (at && at->GetKind() == kReferenceBox &&
           !static_cast<ReferenceBox*>(at)->referred_->IsBefore(referred_)) {
        at = at->PrevSibling();
    }
    if (at) {
        InsertAfterSibling(*at);
    } else {
        AppendToParent(container);
    }
}

// Hits are passed to the referred box, using its parent's coordinate space.
LayoutElement* ReferenceBox::ElementAt(int32_t x, int32_t y) {
    // The point moves by the offset between the two parents.
    const LayoutElement* own = Parent();
    const LayoutElement* theirs = referred_->Parent();
    if (!own || !theirs) return nullptr;
    return referred_->ElementAt(x - (theirs->AbsoluteX() - own->AbsoluteX()),
                                y - (theirs->AbsoluteY() - own->AbsoluteY()));
}
