/*
 * Paints a layout tree in two passes by walking it depth first with an explicit stack of pooled
 * frames rather than recursion. Pass 1 draws backgrounds, background images and the borders of
 * vertical-flow boxes. Pass 0 sets fonts, colours and spacing for each element, draws the
 * remaining borders and asks content boxes to paint. Each frame saves the device state its element
 * changes, and Leave puts that state back, so every push must be matched by a Leave. Trailing
 * reference boxes cause elements elsewhere in the tree to be painted at the place of the
 * reference; each frame's pending pointer tracks which of these are still due.
 */
#include "layout/PaintTree.h"

#include <algorithm>
#include <cfloat>
#include <utility>
#include <vector>

#include "core/RecycledRecords.h"
#include "html/ElementRecords.h"
#include "html/HtmlElement.h"
#include "layout/ElementAccessors.h"
#include "layout/FontTable.h"
#include "layout/LayoutElement.h"
#include "net/UrlHandle.h"

namespace {

// Bits of the element's flags that force underline, strike-out and overline, alongside the style's
// own decoration bits 1, 2 and 4.
constexpr uint16_t kUnderlineFlag = 0x0800;
constexpr uint16_t kStrikeOutFlag = 0x1000;
constexpr uint16_t kOverlineFlag = 0x2000;
// Key of the font table entry whose underline and strike-out are used for unvisited links.
constexpr int kLinkFontCode = 256;

// State of one element on the paint stack. Each saved field holds the device value that Leave puts
// back, and it is valid only when its matching Set flag (or fontChanged) is true.
struct PaintFrameValues {
    LayoutElement* element = nullptr;
    LayoutElement* next = nullptr;  // the next child to visit
    bool childrenDone = false;
    LayoutElement* pending = nullptr;  // the first trailing reference still to honour
    bool inherited = false;            // pending belongs to the parent's frame too
    bool reference = false;            // pushed for a referred element
    int32_t x = 0, y = 0;              // the element's absolute position
    bool backgroundSet = false;
    bool savedDefaultBackground = false;
    DeviceColor savedBackground = 0;
    bool fontChanged = false;
    LogFont savedFont;
    bool colorSet = false;
    DeviceColor savedColor = 0;
    bool extraSet = false;
    int savedExtra = 0;
    bool spacingSet = false;
    float savedSpacing = 0.0f;
    bool link = false;
};

// Reset overwrites only the PaintFrameValues part with defaults and leaves the ListNode part
// untouched.
struct PaintFrame : ListNode, PaintFrameValues {
    void Reset() { static_cast<PaintFrameValues&>(*this) = PaintFrameValues(); }
};

// Frames are taken for each paint and given back after it.
RecycledRecords<PaintFrame>& PaintFrames() {
    // One pool shared by every painter, so frames taken during a paint must all be given back to
    // it.
    static RecycledRecords<PaintFrame> frames(0);
    return frames;
}

// Reference boxes sit at the end of a child list. Walking back from the last child yields the
// first box of that trailing run, or null when the last child is not a reference.
LayoutElement* FirstTrailingReference(const LayoutElement& e) {
    LayoutElement* first = nullptr;
    for (LayoutElement* c = e.LastChild(); c && c->GetKind() == LayoutElement::kReferenceBox; c = c->PrevSibling()) {
        first = c;
    }
    return first;
}

// Steps along the trailing run and returns null once the next sibling is not a reference, which
// ends a frame's pending chain.
LayoutElement* NextReference(const LayoutElement* ref) {
    LayoutElement* next = ref->NextSibling();
    return next && next->GetKind() == LayoutElement::kReferenceBox ? next : nullptr;
}

LayoutElement* Referred(const LayoutElement* ref) { return static_cast<const ReferenceBox*>(ref)->Referred(); }

class Painter {
public:
    // The visible rectangle is kept in absolute units as the view offset plus the clip. Its bottom
    // is 64-bit so that a large view offset plus the clip height cannot overflow.
    Painter(PaintDevice& device, const PaintRequest& request, int pass)
        : device_(device), request_(request), pass_(pass) {
        visibleLeft_ = request.viewX + request.clipX;
        visibleTop_ = request.viewY + request.clipY;
        visibleRight_ = visibleLeft_ + request.clipWidth;
        visibleBottom_ = static_cast<int64_t>(visibleTop_) + request.clipHeight;
        leaf_.request = &request;
        if (request.selection.startElement) {
            selection_ = request.selection;
            // A selection made backwards is painted from its first end.
            if (selection_.endElement && selection_.endElement != selection_.startElement &&
                selection_.endElement->IsBefore(selection_.startElement)) {
                std::swap(selection_.startElement, selection_.endElement);
                std::swap(selection_.startOffset, selection_.endOffset);
            }
            leaf_.selection = &selection_;
        }
    }

    // A walk that was cut short leaves frames on the stack; they go back to the pool here without
    // restoring the device state they saved.
    ~Painter() {
        while (ListNode* n = stack_.Last()) PaintFrames().Give(static_cast<PaintFrame*>(n));
    }

    // baseX_ and baseY_ turn an absolute position into the request's coordinates, taking the
    // root's parent as the origin, so that referred elements can be placed without walking down to
    // them.
    int Run(LayoutElement& root) {
        const LayoutElement* parent = root.Parent();
        baseX_ = request_.originX - (parent ? parent->AbsoluteX() : 0);
        baseY_ = request_.originY - (parent ? parent->AbsoluteY() : 0);
        const int32_t x = request_.originX + root.X(), y = request_.originY + root.Y();
        // A root lying wholly outside the visible rectangle paints nothing and answers 1.
        if (!Overlaps(x, y, root.Width(), ExtentHeight(root))) return answer_;
        Visit(root, x, y, false);
        while (!stopped_) {
            auto* f = static_cast<PaintFrame*>(stack_.Last());
            if (!f) break;
            // Once childrenDone is set, only references are still checked before the frame is
            // left.
            LayoutElement* child = f->childrenDone ? nullptr : f->next;
            // Reference boxes come last among the children, so reaching one means the real
            // children are done.
            if (child && child->GetKind() == LayoutElement::kReferenceBox) {
                child = nullptr;
                f->childrenDone = true;
            }
            // If a referred element was pushed, the loop restarts on that element's frame.
            if (HonourReferences(*f, child)) continue;
            if (!child) {
                Leave();
                continue;
            }
            f->next = child->NextSibling();
            const int32_t cx = f->x + child->X(), cy = f->y + child->Y();
            // Out-of-flow children are not in position order, so they never stop the walk. An
            // in-flow child that starts past the far edge along the flow is taken to mean that all
            // later siblings lie beyond it too.
            if (!child->Has(LayoutElement::kOutOfFlow)) {
                const bool beyond =
                    f->element->Has(LayoutElement::kVerticalFlow) ? cy >= visibleBottom_ : cx >= visibleRight_;
                if (beyond) {
                    f->childrenDone = true;
                    continue;
                }
            }
            // An invisible child is still entered when the next pending reference points inside
            // it, so that the reference is painted in order and the chain is advanced on leaving.
            if (!Overlaps(cx, cy, child->Width(), ExtentHeight(*child)) &&
                !(f->pending && child->Contains(Referred(f->pending)))) {
                continue;
            }
            Visit(*child, cx, cy, false);
        }
        return answer_;
    }

private:
    // Half-open test: a box whose x + w equals visibleLeft_ does not overlap, and empty boxes
    // never overlap.
    bool Overlaps(int32_t x, int32_t y, int32_t w, int64_t h) const {
        return w > 0 && h > 0 && x < visibleRight_ && x + w > visibleLeft_ && y < visibleBottom_ &&
               y + h > visibleTop_;
    }

    // Pushes a frame for the element and enters it; a leaf is painted and
    // left at once.
    void Visit(LayoutElement& e, int32_t x, int32_t y, bool reference) {
        // A null frame from the pool stops the whole walk; the destructor gives back whatever is
        // still stacked.
        PaintFrame* f = PaintFrames().Take();
        if (!f) {
            stopped_ = true;
            return;
        }
        auto* parent = static_cast<PaintFrame*>(stack_.Last());
        f->element = &e;
        f->next = e.FirstChild();
        f->x = x;
        f->y = y;
        f->reference = reference;
        // A frame with its own trailing references tracks those. Otherwise it shares its parent's
        // chain and hands its progress back in Leave. Reference visits, and the children of
        // reference frames, start with no chain from above.
        f->pending = FirstTrailingReference(e);
        if (!f->pending && parent && !parent->reference && !reference) {
            f->pending = parent->pending;
            f->inherited = true;
        }
        f->AppendTo(stack_);
        e.SetFlags(LayoutElement::kPainted, true);
        Decorate(*f);
        // Text style is applied after Decorate, so both the background change and the text changes
        // are undone in Leave.
        if (pass_ == 0) ApplyTextStyle(*f, parent);
        // Containers stay on the stack, and Run visits their children.
        if (e.IsContainer()) return;
        if (pass_ == 0 && e.IsContentBox()) {
            // The leaf origin is the parent's position: for example, x = 130 with e.X() = 30 gives
            // 100.
            leaf_.originX = x - e.X();
            leaf_.originY = y - e.Y();
            leaf_.link = f->link;
            answer_ = static_cast<ContentBox&>(e).Paint(device_, leaf_);
            // An answer of 1 while a selection is being painted ends selection painting for all
            // later leaves; with stopAfterSelection set, it stops the walk as well.
            if (answer_ == 1 && leaf_.selection) {
                leaf_.selection = nullptr;
                if (request_.stopAfterSelection) stopped_ = true;
            }
        }
        Leave();
    }

    // Undoes what Visit did, in reverse order: text style first, then the background, then the
    // frame is unlinked and returned to the pool.
    void Leave() {
        auto* f = static_cast<PaintFrame*>(stack_.Last());
        if (!f) return;
        if (pass_ == 0) RestoreTextStyle(*f);
        if (f->backgroundSet) {
            if (f->savedDefaultBackground) {
                device_.UseDefaultBackground();
            } else {
                device_.SetBackgroundColor(f->savedBackground);
            }
        }
        f->Remove();
        if (auto* parent = static_cast<PaintFrame*>(stack_.Last())) {
            // A frame that shares its parent's chain hands back how far it got.
            if (f->inherited) {
                parent->pending = f->pending;
            } else {
                // References to elements inside the element just left are done.
                while (parent->pending && f->element->Contains(Referred(parent->pending))) {
                    parent->pending = NextReference(parent->pending);
                }
            }
        }
        PaintFrames().Give(f);
    }

    // Visits a referred element that comes before the next child (or, once
    // the children are done, whose reference is a child of this element).
    bool HonourReferences(PaintFrame& f, LayoutElement* next) {
        // Returns true only after pushing a frame, so that the caller re-reads the top of the
        // stack. References whose referred element is not visible are passed over.
        while (LayoutElement* ref = f.pending) {
            LayoutElement* referred = Referred(ref);
            // The referred element is the next child itself, so ordinary child visiting paints it
            // and only the chain moves on.
            if (next && referred == next) {
                f.pending = NextReference(ref);
                return false;
            }
            // While children remain, a referred element is due once it comes before the next
            // child. After the children, only references that are this element's own children are
            // due; inherited ones wait for the ancestor that owns them.
            const bool now = next ? referred->IsBefore(next) : ref->Parent() == f.element;
            if (!now) return false;
            f.pending = NextReference(ref);
            // Referred elements are placed from their absolute positions, not from the frames
            // above them.
            const int32_t x = baseX_ + referred->AbsoluteX(), y = baseY_ + referred->AbsoluteY();
            if (Overlaps(x, y, referred->Width(), ExtentHeight(*referred))) {
                Visit(*referred, x, y, true);
                return true;
            }
        }
        return false;
    }

    // The part of a box (absolute units) inside the visible rectangle, as
    // the device's inclusive rectangle relative to the view; false when
    // nothing of it is visible.
    bool VisiblePart(int32_t x, int32_t y, int32_t w, int64_t h, DeviceRect& r) const {
        // Example: a box with x = 10 and w = 20, a visible range of 0 to 100 and viewX = 5 gives
        // r.left = 5 and r.right = 24, because the right edge is made inclusive.
        int64_t left = x > visibleLeft_ ? x : visibleLeft_;
        int64_t top = y > visibleTop_ ? y : visibleTop_;
        int64_t right = static_cast<int64_t>(x) + w < visibleRight_ ? static_cast<int64_t>(x) + w : visibleRight_;
        int64_t bottom = y + h < visibleBottom_ ? y + h : visibleBottom_;
        if (right <= left || bottom <= top) return false;
        r.left = static_cast<int32_t>(left - request_.viewX);
        r.top = static_cast<int32_t>(top - request_.viewY);
        r.right = static_cast<int32_t>(right - 1 - request_.viewX);
        r.bottom = static_cast<int32_t>(bottom - 1 - request_.viewY);
        return true;
    }

    void FillClipped(int32_t x, int32_t y, int32_t w, int64_t h) {
        DeviceRect r;
        if (VisiblePart(x, y, w, h, r)) device_.FillBackground(r);
    }

    // Works on the box inside its margins. The device background colour is switched in both passes
    // so that pass 0 text draws on it, and Leave restores it.
    void Decorate(PaintFrame& f) {
        const LayoutElement& e = *f.element;
        const BoxStyle* style = e.Style();
        if (!style) return;
        int32_t x = f.x, y = f.y, w = e.Width();
        int64_t h = e.Height();
        if (const BoxMetrics* m = e.Metrics()) {
            x += m->margin[BoxMetrics::kLeft];
            y += m->margin[BoxMetrics::kTop];
            w -= m->margin[BoxMetrics::kLeft] + m->margin[BoxMetrics::kRight];
            h -= m->margin[BoxMetrics::kTop] + m->margin[BoxMetrics::kBottom];
        }
        const bool hasColor = style->backgroundColor != kUseTextColor;
        if (hasColor) {
            f.backgroundSet = true;
            f.savedDefaultBackground = device_.UsesDefaultBackground();
            f.savedBackground = device_.GetBackgroundColor();
            device_.SetBackgroundColor(style->backgroundColor);
        }
        if (w <= 0 || h <= 0) return;
        const BoxBorders& b = style->borders;
        const bool borders = b.side[0] || b.side[1] || b.side[2] || b.side[3];
        // Floats of earlier blocks that this box overlaps keep their own
        // background: it is painted around them.
        const bool clipped =
            pass_ == 1 && (hasColor || style->backgroundImage > 0 || borders) && ExcludeEarlierFloats(e);
        // In pass 1 the image is first asked to show for the box, then drawn as tiles once its
        // size is known; a box without a usable image gets a plain colour fill.
        if (pass_ == 1) {
            int32_t iw = 0, ih = 0;
            if (style->backgroundImage > 0 && request_.images) {
                request_.images->ShowBoxBackground(const_cast<LayoutElement&>(e), f.x, f.y);
            }
            const bool image = style->backgroundImage > 0 && request_.images &&
                               request_.images->ImageSize(style->backgroundImage, iw, ih) && iw > 0 && ih > 0;
            if (image) {
                // A non-repeating or single-axis image leaves parts of the box bare, so the colour
                // is filled underneath it first; the root box gets this fill even without a colour
                // of its own.
                if ((style->backgroundRepeat & kRepeatMask) != kRepeatBoth && (hasColor || !e.Parent())) {
                    FillClipped(x, y, w, h);
                }
                BackgroundTiles tiles;
                // Tile computation works in 32 bits, so the 64-bit bottom and height are clamped
                // to INT32_MAX.
                const DeviceRect visible{visibleLeft_, visibleTop_, visibleRight_,
                                         static_cast<int32_t>(visibleBottom_ > INT32_MAX ? INT32_MAX : visibleBottom_)};
                if (ComputeBackgroundTiles(x, y, w, static_cast<int32_t>(h > INT32_MAX ? INT32_MAX : h), iw, ih,
                                           style->backgroundX, style->backgroundY, style->backgroundRepeat, visible,
                                           request_.viewX, request_.viewY, tiles)) {
                    request_.images->DrawTiles(device_, style->backgroundImage, tiles);
                }
            } else if (hasColor) {
                FillClipped(x, y, w, h);
            }
        }
        // Borders of vertical-flow boxes are drawn with the backgrounds in pass 1; all other
        // borders are drawn with the text in pass 0.
        if (borders && (e.Has(LayoutElement::kVerticalFlow) ? pass_ == 1 : pass_ == 0)) {
            DrawBorders(b, x - request_.viewX, y - request_.viewY, w, static_cast<int32_t>(h > INT32_MAX ? INT32_MAX : h));
        }
        // The clip was narrowed only when ExcludeEarlierFloats excluded something, so it is
        // restored only in that case.
        if (clipped) device_.RestoreClip();
    }

    // Walking up from the box while a box may overlap earlier floats, every
    // float with a background in the earlier siblings' subtrees is taken out
    // of the clip. Answers whether anything was.
    bool ExcludeEarlierFloats(const LayoutElement& e) {
        // Uses an explicit stack to search the subtrees of every earlier sibling of the box and of
        // each ancestor still marked kOverlapsFloats; the children of floats are searched too.
        bool any = false;
        std::vector<const LayoutElement*> pending;
        for (const LayoutElement* a = &e; a && a->Has(LayoutElement::kOverlapsFloats); a = a->Parent()) {
            for (const LayoutElement* s = a->PrevSibling(); s; s = s->PrevSibling()) pending.push_back(s);
        }
        while (!pending.empty()) {
            const LayoutElement* n = pending.back();
            pending.pop_back();
            for (const LayoutElement* c = n->FirstChild(); c; c = c->NextSibling()) pending.push_back(c);
            const BoxStyle* style = n->Style();
            // Only out-of-flow boxes with a colour or image background are cut out of the clip.
            if (!n->Has(LayoutElement::kOutOfFlow) || !style ||
                (style->backgroundColor == kUseTextColor && style->backgroundImage <= 0)) {
                continue;
            }
            DeviceRect r;
            if (!VisiblePart(n->AbsoluteX(), n->AbsoluteY(), n->Width(), n->Height(), r)) continue;
            device_.ExcludeFromClip(r);
            any = true;
        }
        return any;
    }

    // Each side lies inside the box, in the room the layout kept for it,
    // its first line the innermost. The lines run further towards the
    // corners the further out they lie, by the neighbouring sides' widths
    // (negative bevels lengthen them), so that two sides meet on the
    // diagonal of their corner: a mitre.
    void DrawBorders(const BoxBorders& b, int32_t x, int32_t y, int32_t w, int32_t h) {
        // Example: with top 3, left 2 and right 2 on a box of width 10, the top side's first line
        // is at y + 2, starts at x + 1 with length 8, and has bevels of -2 at both ends.
        const int32_t top = b.Width(BoxBorders::kTop), left = b.Width(BoxBorders::kLeft);
        const int32_t right = b.Width(BoxBorders::kRight), bottom = b.Width(BoxBorders::kBottom);
        auto inset = [](int32_t width) { return width > 0 ? width - 1 : 0; };
        auto side = [&](int32_t sx, int32_t sy, int32_t length, int32_t width, int s, bool horizontal, int which,
                        int32_t before, int32_t after) {
            const int32_t cut = inset(before) + inset(after);
            // When the corners would consume the whole side, it is drawn at full length with no
            // bevels.
            if (length - cut <= 0) {
                device_.DrawBorderSide(sx, sy, length, width, b.Style(s), b.color[s], horizontal, which, 0, 0);
                return;
            }
            const int32_t shift = inset(before);
            device_.DrawBorderSide(horizontal ? sx + shift : sx, horizontal ? sy : sy + shift, length - cut, width,
                                   b.Style(s), b.color[s], horizontal, which, -before, -after);
        };
        // The which argument is 0 for the top and left sides and 1 for the right and bottom sides.
        side(x, y + top - 1, w, top, BoxBorders::kTop, true, 0, left, right);
        side(x + left - 1, y, h, left, BoxBorders::kLeft, false, 0, top, bottom);
        side(x + w - right, y, h, right, BoxBorders::kRight, false, 1, top, bottom);
        side(x, y + h - bottom, w, bottom, BoxBorders::kBottom, true, 1, left, right);
    }

    void ApplyTextStyle(PaintFrame& f, const PaintFrame* parent) {
        const LayoutElement& e = *f.element;
        const BoxStyle* style = e.Style();
        const uint16_t flags = e.Flags();
        HtmlElement* anchor = e.Element() ? EnclosingLink(e.Element()) : nullptr;
        f.link = anchor != nullptr;
        const bool visited = anchor && request_.linkVisited && request_.linkVisited(anchor, request_.linkContext);
        const FontStyle& linkFont = g_fontTable ? g_fontTable->ForElement(kLinkFontCode) : FontTable::DefaultStyle();

        // The font is always saved, so RestoreTextStyle can put it back when restoreFontAlways is
        // set even though nothing here changed it.
        device_.GetLogFont(f.savedFont);
        bool font = false;
        if (style && style->font) device_.SetLogFont(*style->font), font = true;
        int32_t height = style ? style->fontHeight : 0;
        // Small text is four fifths of the style's height, or of the device's height when the
        // style gives none: 15 becomes 12.
        if (flags & LayoutElement::kSmallText) height = (height > 0 ? height : device_.GetFontHeight()) * 8 / 10;
        if (height > 0) device_.SetFontHeight(height), font = true;
        if (style && style->faceId >= 0) device_.SetFaceById(static_cast<uint16_t>(style->faceId)), font = true;
        if (style && style->weight > 0 && style->weight != device_.GetWeight()) device_.SetWeight(style->weight), font = true;
        // An italic value of 1 turns italics on and 0 or 2 turns them off; any other value,
        // including -1 when there is no style, leaves the device as it is.
        const int italic = style ? style->italic : -1;
        if (italic == 1 && !device_.IsItalic()) device_.ItalicOn(), font = true;
        if ((italic == 0 || italic == 2) && device_.IsItalic()) device_.ItalicOff(), font = true;
        const uint8_t own = style ? style->decorations : 0;
        bool underline = (own & 1) || (flags & kUnderlineFlag);
        bool strike = (own & 2) || (flags & kStrikeOutFlag);
        // Visited links take their decorations from the request, other links from the link font
        // entry. Without a complete font of its own, the element does not set again a decoration
        // the device already has.
        if (f.link) {
            const bool linkUnderline = visited ? request_.visitedUnderline : linkFont.Underline() != 0;
            const bool linkStrike = visited ? request_.visitedStrikeOut : linkFont.StrikeOut() != 0;
            const bool complete = style && style->font;
            if (linkUnderline && (complete || !device_.IsUnderline())) underline = true;
            if (linkStrike && (complete || !device_.IsStrikeOut())) strike = true;
        }
        if (underline) device_.SetUnderline(), font = true;
        if (strike) device_.StrikeOutOn(), font = true;
        if ((own & 4) || (flags & kOverlineFlag)) device_.SetOverline(), font = true;
        f.fontChanged = font;
        // The values 32767 and FLT_MAX mark letter spacing and word spacing that the style leaves
        // unset.
        if (style && style->letterSpacing != 32767) {
            f.extraSet = true;
            f.savedExtra = device_.SetTextCharacterExtra(style->letterSpacing);
        }
        if (style && style->wordSpacing != FLT_MAX) {
            f.spacingSet = true;
            f.savedSpacing = device_.WordSpacing();
            device_.SetWordSpacing(style->wordSpacing);
        }
        DeviceColor color = style ? style->textColor : kUseTextColor;
        // A link whose style colour is just the plain link colour gets the link or visited colour
        // instead, provided that colour is set.
        if (f.link && color != kUseTextColor && color == request_.plainLinkColor &&
            (visited ? request_.visitedColor : request_.linkColor) != kUseTextColor)
            color = kUseTextColor;
        if (color == kUseTextColor) {
            if (f.link) {
                color = visited ? request_.visitedColor : request_.linkColor;
            } else if (!parent) {
                // Elements below take their ancestors' colour from the device.
                color = request_.inheritedColor;
                // With no inherited colour either, the default font style's colour is used unless
                // it is -1.
                if (color == kUseTextColor && FontTable::DefaultStyle().Color() != -1) {
                    color = static_cast<DeviceColor>(FontTable::DefaultStyle().Color());
                }
            }
        }
        // A colour is changed and saved only when it differs from the device's, so Leave restores
        // only what actually changed.
        if (color != kUseTextColor && color != device_.GetTextColor()) {
            f.colorSet = true;
            f.savedColor = device_.GetTextColor();
            device_.SetTextColor(color);
        }
    }

    void RestoreTextStyle(PaintFrame& f) {
        if (f.fontChanged || request_.restoreFontAlways) device_.SetLogFont(f.savedFont);
        if (f.colorSet) device_.SetTextColor(f.savedColor);
        if (f.extraSet) device_.SetTextCharacterExtra(f.savedExtra);
        if (f.spacingSet) device_.SetWordSpacing(f.savedSpacing);
    }

    PaintDevice& device_;
    const PaintRequest& request_;
    const int pass_;
    int32_t visibleLeft_, visibleTop_, visibleRight_;
    int64_t visibleBottom_;
    int32_t baseX_ = 0, baseY_ = 0;
    NodeList stack_;
    PaintSelection selection_;
    LeafPaint leaf_;
    // Result of the last leaf painted, or 1 when no leaf was painted.
    int answer_ = 1;
    bool stopped_ = false;
};

}  // namespace

// Only an enclosing anchor with a non-empty href counts as a link; an anchor with no record or no
// href gives null.
HtmlElement* EnclosingLink(HtmlElement* element) {
    HtmlElement* anchor = EnclosingAnchor(element);
    if (!anchor) return nullptr;
    const AnchorRecord* record = anchor->RecordAs<AnchorRecord>();
    const UrlHandle* href = record ? record->href.get() : nullptr;
    return href && !href->IsEmpty() ? anchor : nullptr;
}

// Example: an unfinished vertical container of height 0 whose last in-flow child sits at Y = 20
// with an extent of 30 reaches 50, and earlier children are not checked. Each child's extent is
// found the same way, recursively.
int64_t ExtentHeight(const LayoutElement& e) {
    int64_t height = e.Height();
    // A float takes its place only once finished: until then it is not
    // shown. Another box still being filled has its size only once
    // finished: until then it reaches as far down as what it holds so far.
    // Stacked children end with the lowest; side by side ones are each
    // looked at.
    if (e.Has(LayoutElement::kFinished) || !e.IsContainer() || e.Has(LayoutElement::kOutOfFlow))
        return height;
    const bool vertical = e.Has(LayoutElement::kVerticalFlow);
    for (const LayoutElement* c = e.LastChild(); c; c = c->PrevSibling()) {
        if (c->GetKind() == LayoutElement::kReferenceBox || c->Has(LayoutElement::kOutOfFlow)) continue;
        const int64_t bottom = c->Y() + ExtentHeight(*c);
        if (bottom > height) height = bottom;
        if (vertical) break;
    }
    return height;
}

// A foreground request on screen, or when printing with backgrounds, first runs a full background
// pass over the same tree. Spacing is then reset to zero so that pass 0 starts plain. Only the
// requested pass's answer is returned.
int LayoutElement::PaintTree(PaintDevice& device, const PaintRequest& request) {
    if (request.pass == 0) {
        if (!device.IsNotScreen() || request.printBackground) {
            PaintRequest background = request;
            background.pass = 1;
            Painter(device, background, 1).Run(*this);
        }
        device.SetTextCharacterExtra(0);
        device.SetWordSpacing(0.0f);
    }
    return Painter(device, request, request.pass).Run(*this);
}

// Paints nothing; answers 0 while a selection is to be painted and 1 otherwise.
int ContentBox::Paint(PaintDevice&, LeafPaint& leaf) { return leaf.selection ? 0 : 1; }

// Inputs are absolute positions, while the resulting origin and area are relative to the view. The
// area ends exactly at the right and bottom edges it is given, not one unit before them as in
// VisiblePart.
bool ComputeBackgroundTiles(int32_t boxX, int32_t boxY, int32_t boxW, int32_t boxH, int32_t imageW, int32_t imageH,
                            int32_t positionX, int32_t positionY, uint16_t repeat, const DeviceRect& visible,
                            int32_t viewX, int32_t viewY, BackgroundTiles& out) {
    if (boxW <= 0 || boxH <= 0 || imageW <= 0 || imageH <= 0) return false;
    int64_t ox = positionX, oy = positionY;
    // Percent positions align the same point of the image and the box: 50 on a box 200 wide with
    // an image 50 wide gives 100 - 25 = 75.
    if (repeat & kRepeatXPercent) ox = static_cast<int64_t>(boxW) * positionX / 100 - static_cast<int64_t>(imageW) * positionX / 100;
    if (repeat & kRepeatYPercent) oy = static_cast<int64_t>(boxH) * positionY / 100 - static_cast<int64_t>(imageH) * positionY / 100;
    const int mode = repeat & kRepeatMask;
    const bool acrossX = mode == kRepeatBoth || mode == kRepeatHorizontal;
    const bool acrossY = mode == kRepeatBoth || mode == kRepeatVertical;
    const int64_t tileX = boxX + ox, tileY = boxY + oy;
    // The tiles stay inside the box.
    int64_t left = acrossX ? boxX : tileX, right = acrossX ? static_cast<int64_t>(boxX) + boxW : tileX + imageW;
    int64_t top = acrossY ? boxY : tileY, bottom = acrossY ? static_cast<int64_t>(boxY) + boxH : tileY + imageH;
    if (left < boxX) left = boxX;
    if (top < boxY) top = boxY;
    if (right > static_cast<int64_t>(boxX) + boxW) right = static_cast<int64_t>(boxX) + boxW;
    if (bottom > static_cast<int64_t>(boxY) + boxH) bottom = static_cast<int64_t>(boxY) + boxH;
    if (left < visible.left) left = visible.left;
    if (top < visible.top) top = visible.top;
    if (right > visible.right) right = visible.right;
    if (bottom > visible.bottom) bottom = visible.bottom;
    if (right <= left || bottom <= top) return false;
    // The origin may lie outside the area, since tiles are laid out starting from it.
    out.originX = static_cast<int32_t>(tileX - viewX);
    out.originY = static_cast<int32_t>(tileY - viewY);
    out.area.left = static_cast<int32_t>(left - viewX);
    out.area.top = static_cast<int32_t>(top - viewY);
    out.area.right = static_cast<int32_t>(right - viewX);
    out.area.bottom = static_cast<int32_t>(bottom - viewY);
    out.tileWidth = imageW;
    out.tileHeight = imageH;
    return true;
}
