#include "layout/LayoutFormatter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "html/CssTokenizer.h"
#include "html/ElementRecords.h"
#include "html/HtmlElement.h"
#include "html/HtmlTables.h"
#include "html/PageProperties.h"
#include "html/StyleSheet.h"
#include "layout/ElementAccessors.h"
#include "layout/FontTable.h"
#include "layout/LayoutTable.h"
#include "layout/ListMarkers.h"
#include "layout/PaintDevice.h"
#include "layout/PaintTree.h"

namespace {
bool IsPreformattedType(int type) {
    return type == kTagPre || type == kTagListing || type == kTagPlaintext || type == kTagXmp;
}

bool IsInlineContainer(int type) {
    switch (type) {
        case kTagA: case kTagI: case kTagB: case kTagU: case kTagS: case kTagEm: case kTagTt: case kTagKbd:
        case kTagVar: case kTagWbr: case kTagBig: case kTagDfn: case kTagSub: case kTagSup: case kTagFont:
        case kTagNobr: case kTagCite: case kTagCode: case kTagSamp: case kTagSpan: case kTagSmall:
        case kTagStrike: case kTagStrong:
            return true;
        default:
            return false;
    }
}

// Types that take no part in layout.
bool IsWithoutLayout(int type) {
    switch (type) {
        case kTagBase: case kTagScript: case kTagStyle: case kTagBody: case kTagParam: case kTagApplet:
        case kTagHead: case kTagTitle: case kTagOption: case kTagMeta: case kTagLink: case kTagMap:
        case kTagArea:
            return true;
        default:
            return false;
    }
}

// Content placed in lines: text, inline elements and form controls (which
// the content model does not count as inline, yet they wrap like words).
bool FlowsInLine(const HtmlElement* e) {
    const int type = e->Type();
    return type == kTextNode || e->IsInline() || type == kTagInput || type == kTagSelect || type == kTagTextarea ||
           type == kTagKeygen;
}

bool IsListType(int type) { return type == kTagOl || type == kTagUl || type == kTagMenu || type == kTagDir; }

// Numbers, Roman numerals and letters; the other markers are bullets.
bool IsNumberedMarker(int type) { return type >= kMarkerDecimal && type <= kMarkerUpperAlpha; }

// Whether the box holds a piece of content (a list marker counts); the
// boxes of inline elements in it count only by what they hold.
bool HoldsPiece(const LayoutElement* box) {
    if (!box) return false;
    for (const LayoutElement* c = box->FirstChild(); c; c = c->NextSibling()) {
        if (c->GetKind() != LayoutElement::kBlockBox || HoldsPiece(c)) return true;
    }
    return false;
}

// The last piece of content in a line, inside the boxes of its inline
// elements too; null when there is none.
LayoutElement* LastPiece(LayoutElement* box) {
    for (LayoutElement* c = box ? box->LastChild() : nullptr; c; c = c->PrevSibling()) {
        if (c->GetKind() == LayoutElement::kReferenceBox) continue;
        if (c->GetKind() != LayoutElement::kBlockBox) return c;
        if (LayoutElement* inside = LastPiece(c)) return inside;
    }
    return nullptr;
}

bool HasSideEdges(const BoxMetricsValues& m, const BoxBorders& b) {
    return m.margin[BoxMetricsValues::kLeft] || m.margin[BoxMetricsValues::kRight] ||
           m.padding[BoxMetricsValues::kLeft] || m.padding[BoxMetricsValues::kRight] ||
           m.padding[BoxMetricsValues::kTop] || m.padding[BoxMetricsValues::kBottom] || b.side[0] || b.side[1] ||
           b.side[2] || b.side[3];
}

// Whether what comes next stands first on the line: nothing is on it yet,
// or its last piece ends with a space. Without a line the flag stays.
bool FirstOnLine(LayoutElement* line, bool otherwise) {
    if (!line) return otherwise;
    const LayoutElement* last = line->LastLeaf();
    return !HoldsPiece(line) || (last && last != line && last->EndsWithSpace());
}

// Where the element's content lies in a node's text: normal text ends with
// one space that belongs to no fragment.
int UsableLength(const char* text, bool preformatted) {
    int n = static_cast<int>(std::strlen(text));
    if (!preformatted && n > 0 && text[n - 1] == ' ') --n;
    return n;
}

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
}  // namespace

int32_t FreeWidth(const LayoutElement& box) {
    const LayoutElement* last = box.LastChild();
    while (last && last->GetKind() == LayoutElement::kReferenceBox) last = last->PrevSibling();
    const int32_t used = last ? last->X() + last->Width() : box.LeftEdge();
    return box.Width() - box.RightEdge() - used;
}

FormatterSwitches& DefaultFormatterSwitches() {
    static FormatterSwitches switches;
    return switches;
}

LayoutFormatter::LayoutFormatter(PaintDevice& device, const PageProperties* page)
    : device_(device),
      page_(page),
      pluginsEnabled_(DefaultFormatterSwitches().plugins),
      scriptingEnabled_(DefaultFormatterSwitches().scripting),
      forceImageFrame_(DefaultFormatterSwitches().forceImageFrame),
      tablesEnabled_(DefaultFormatterSwitches().tables) {}

LayoutFormatter::~LayoutFormatter() { states_.Clear(); }

int32_t LayoutFormatter::LineHeight() { return device_.GetLineHeight(); }

int32_t LayoutFormatter::NumberColumn(const HtmlElement* list) {
    int items = 0;
    for (const HtmlElement* c = list->FirstChild(); c; c = c->NextSibling()) items += c->Type() == kTagLi;
    std::string nines = std::to_string(items < 100 ? 100 : items);
    for (char& c : nines) c = '9';
    nines += ". ";
    return device_.GetTextExtent(nines.c_str(), static_cast<int>(nines.size()));
}

int LayoutFormatter::ListMarkerStyle(const HtmlElement* list) {
    const ListRecord* record = list->RecordAs<ListRecord>();
    if (record && record->type != kMarkerUnset) return record->type;
    return list->Type() == kTagOl ? kMarkerDecimal : kMarkerDisc;
}

void LayoutFormatter::MakeRoomForMarkers(const HtmlElement* e, StyledBlock& edges) {
    if (!IsListType(e->Type())) return;
    // The markers hang left of their items' text: the list makes room for
    // them, or they would lie beyond the left edge of the page and be lost
    // on screen and in saved text.
    const int32_t room = IsNumberedMarker(ListMarkerStyle(e)) ? NumberColumn(e) : 3 * MarkerUnit();
    const int32_t inset = edges.metrics.padding[BoxMetrics::kLeft] + edges.style.borders.Width(BoxBorders::kLeft);
    if (edges.metrics.margin[BoxMetrics::kLeft] + inset < room) {
        edges.metrics.margin[BoxMetrics::kLeft] = Clamp16(room - inset);
    }
}

ContentBox* LayoutFormatter::ListStyleImageMarker(HtmlElement* item, const TextStyleRecord& text,
                                                  int32_t ascent) {
    if (!text.listStyleImage || !*text.listStyleImage || !images_ || !page_) return nullptr;
    // Finding a URL makes its record in the page's registry; the page
    // itself stays as the formatter found it.
    const UrlHandle url = const_cast<PageProperties*>(page_)->FindUrl(nullptr, text.listStyleImage);
    if (url.IsEmpty()) return nullptr;
    const ImageLookup image = images_->FindImage(item, url);
    if (!image.sizeKnown) {
        if (image.loading) imageAwaited_ = true;
        return nullptr;
    }
    LayoutRequest request;
    request.width = image.width;
    request.height = image.height;
    request.value2 = Clamp16(image.height < ascent ? image.height : ascent);
    auto* box = new ImageBox(nullptr, &request, nullptr, item, image.number, 0, false);
    images_->RegisterImageBox(image.number, box);
    return box;
}

int32_t LayoutFormatter::MarkerUnit() {
    const int32_t x = device_.GetTextExtent("x", 1);
    return x < 3 ? 3 : x;
}

const BoxStyle* LayoutFormatter::StyleFor(const TextStyleRecord& text) {
    LogFont font;
    device_.GetLogFont(font);
    BoxStyle style;
    style.font = styles_.Font(font);
    style.decorations = text.decorations;
    style.textColor = device_.GetTextColor();
    if (text.letterSpacing != 32767) style.letterSpacing = text.letterSpacing;
    return styles_.Style(style);
}

void LayoutFormatter::DropStatesAfter(LayoutState& state) {
    while (ListNode* n = state.Next()) {
        n->Remove();
        delete static_cast<LayoutState*>(n);
    }
}

LayoutState& LayoutFormatter::NestedState(LayoutState& outer, HtmlElement* element) {
    if (auto* next = static_cast<LayoutState*>(outer.Next())) {
        if (next->element == element) return *next;
        DropStatesAfter(outer);
    }
    auto* state = new LayoutState;
    state->element = element;
    state->nextChild = element->FirstChild();
    state->blockState = outer.blockState;
    state->nobr = outer.nobr;
    state->alignment = outer.alignment;
    state->preformatted = outer.preformatted;
    state->text = outer.text;
    state->AppendTo(states_);
    return *state;
}

int LayoutFormatter::FormatStep(HtmlElement* root, BlockBox* rootBox, int budget, HtmlElement* stop) {
    if (complete_) return kResultDone;
    budget_ = &budget;
    stop_ = stop;
    auto* top = static_cast<LayoutState*>(states_.First());
    if (!top) {
        top = new LayoutState;
        top->element = root;
        top->nextChild = root->FirstChild();
        top->blockState = top;
        top->block = rootBox;
        top->floatContext = true;
        ClearElementFont(top->fontSpec);
        top->AppendTo(states_);
    }
    // Text takes the page's colour, else the settings' normal one; each
    // element sets its own over it.
    const int32_t textColor = page_ && page_->GetTextColour() != -1 ? page_->GetTextColour()
                              : g_fontTable                         ? g_fontTable->ForElement(0).Color()
                                                                    : -1;
    if (textColor != -1) device_.SetTextColor(static_cast<DeviceColor>(textColor & 0x00FFFFFF));
    const Call call{true, false, false, 4};
    const int r = ChildrenLoop(root, *top, call, true);
    if (r == kResultBudgetOut || r == kResultStopped || r == kResultAwaitImage) return r;
    // The page ends below its last float.
    ClearFloats(*top, kClearAll, 4);
    CloseLine(*top, 4);
    rootBox->Finish();
    states_.Clear();
    complete_ = true;
    return kResultDone;
}

bool LayoutFormatter::EarlierBoxesSettled() const {
    for (const ListNode* n = states_.First(); n; n = n->Next()) {
        const auto* s = static_cast<const LayoutState*>(n);
        if (s->pendingFloat || (s->floats && !s->floats->IsEmpty())) return false;
    }
    return true;
}

void LayoutFormatter::ApplyStyle(HtmlElement* e, TextStyleRecord& text, ElementStyleResult& style,
                                 StyleDeclarationList* out) {
    FontSpec fontSpec;
    ClearElementFont(fontSpec);
    StyleDeclarationList own;
    StyleDeclarationList& declarations = out ? *out : own;
    const bool styles = page_ && page_->cssMode;
    if (styles) page_->ComputeElementStyle(e, declarations);
    ApplyElementStyle(device_, nullptr, page_, e, styles ? &declarations : nullptr, text, fontSpec, false, style);
    ApplyFontSpec(device_, fontSpec, text, false);
    if (fontSpec.values[kSpecColor] != -1) device_.SetTextColor(fontSpec.values[kSpecColor] & 0x00FFFFFF);
}

int LayoutFormatter::Format(HtmlElement* e, LayoutState& outer, Call call) {
    if (e == stop_ && !e->FirstChild()) return kResultStopped;
    const int type = e->Type();
    // One still open waits: an APPLET becomes an EMBED when it closes.
    if (IsWithoutLayout(type)) return IsOpen(e) ? kResultStopped : kResultNothing;

    DeviceStyleSaver saver(device_);
    int r = kResultNothing;
    TextStyleRecord text = outer.text;
    ElementStyleResult style;
    StyleDeclarationList declarations;
    if (type != kTextNode) ApplyStyle(e, text, style, &declarations);
    if (style.display != 1) {
        // A CLEAR is applied once, when the element starts.
        LayoutState* resumed = static_cast<LayoutState*>(outer.Next());
        const bool starting = !resumed || resumed->element != e;
        int clear = 0;
        if (starting && type != kTextNode) {
            clear = e->GetClear();
            if (style.clear == kCssLeft) clear = kClearLeft;
            if (style.clear == kCssRight) clear = kClearRight;
            if (style.clear == kCssBoth) clear = kClearAll;
            if (style.clear == kCssNone) clear = 0;
        }
        const int floatSide =
            style.floatKeyword == kFloatLeft || style.floatKeyword == kFloatRight ? style.floatKeyword : 0;
        LayoutState& nested = NestedState(outer, e);
        nested.text = text;
        if (clear && ClearFloats(outer, clear, call.alignment, &nested.flowCleared) == kResultClearUp) {
            // The floats around the enclosing floated block are cleared
            // first; the element is formatted when the caller comes back to
            // it, its CLEAR done (its state stays).
            pendingClear_ = clear;
            return kResultClearUp;
        }
        const bool flowCleared = nested.flowCleared;
        if (type == kTextNode) {
            r = FormatText(e, nested, call);
        } else if (type == kTagBr) {
            r = FormatBreak(e, outer, flowCleared);
        } else if (type == kTagHr) {
            r = FormatRule(e, outer, declarations);
        } else if (type == kTagImg) {
            r = FormatImage(e, nested, call, floatSide);
        } else if (type == kTagEmbed) {
            r = FormatEmbed(e, nested, call);
        } else if (type == kTagInput || type == kTagSelect || type == kTagTextarea || type == kTagKeygen) {
            // A KEYGEN is its list of key sizes.
            r = FormatControl(e, nested, call, declarations);
        } else if (IsInlineContainer(type) && style.display != 0x31 && !floatSide) {
            if (!nested.started) {
                nested.started = true;
                SetUpInlineBox(e, nested, declarations);
            }
            r = FormatInline(e, nested, call);
            if (r == kResultDone || r == kResultNothing) EndLineParent(nested);
        } else if (type == kTagTable && tablesEnabled_) {
            r = TableLayout(*this).Format(e, nested, call);
        } else if (HtmlElement::IsEmptyType(type) && type != kTagIsindex) {
            // An ISINDEX is laid out as a block: it holds the prompt and the
            // field that the tree builder made for it.
            r = kResultNothing;
        } else {
            r = FormatBlock(e, nested, call, floatSide);
        }
        if (nested.pendingFloat && r != kResultBudgetOut && r != kResultStopped && r != kResultAwaitImage &&
            r != kResultClearUp) {
            EndFloat(outer, nested);
        }
    }
    return r;
}

// --- children ------------------------------------------------------------------

void LayoutFormatter::Advance(LayoutState& state, HtmlElement* child) {
    state.lastDone = child;
    state.nextChild = child->NextSibling();
    DropStatesAfter(state);
}

bool LayoutFormatter::IsOpen(const HtmlElement* e) const {
    return stop_ && (e == stop_ || e->Contains(stop_));
}

int LayoutFormatter::ChildrenLoop(HtmlElement* e, LayoutState& state, Call call, bool block) {
    bool first = call.firstElement;
    bool secondPass = call.secondPass;
    // Children that arrived since the step that found the element open.
    if (!state.nextChild) state.nextChild = state.lastDone ? state.lastDone->NextSibling() : e->FirstChild();
    // A loop resumed in a later step sees the line as the step before left it.
    if (state.nextChild != e->FirstChild()) first = FirstOnLine(state.blockState->line, first);
    while (HtmlElement* child = state.nextChild) {
        LayoutState& bs = *state.blockState;
        const bool inlineChild = FlowsInLine(child);
        if (block && inlineChild && !bs.line && ResumesInline(state, child)) {
            StartLine(bs);
            first = true;
        }
        Call childCall{first, secondPass, state.preformatted, state.alignment};
        int r = Format(child, state, childCall);
        if (block && r == kResultNoFit) {
            if (inlineChild && HoldsPiece(bs.line)) {
                r = kResultLineFull;
            } else if (first) {
                childCall.secondPass = true;
                r = Format(child, state, childCall);
            }
        }
        if (r == kResultUnbreakable) {
            if (!block) return r;
            HtmlElement* context = nullptr;
            for (ListNode* n = state.Next(); n; n = n->Next()) {
                if (static_cast<LayoutState*>(n)->nobr) context = static_cast<LayoutState*>(n)->nobr;
            }
            MoveRunToNewLine(bs, context);
            continue;
        }
        if (r == kResultClearUp) {
            // A CLEAR inside emptied the floats of a floated block: this
            // state clears too, and the child goes on once the floats it
            // reaches are all cleared.
            if (ClearFloats(state, pendingClear_, state.alignment == 7 ? 4 : state.alignment) == kResultClearUp) {
                return r;
            }
            pendingClear_ = 0;
            first = FirstOnLine(bs.line, true);
            continue;
        }
        if (r == kResultFirstLetterDone) {
            // The rest of the text follows its first letter on the line.
            if (!block) return r;
            first = FirstOnLine(bs.line, first);
            secondPass = false;
            continue;
        }
        if (r == kResultLineEnded && child->Type() == kTagBr) {
            if (!block) {
                Advance(state, child);
                return kResultLineFull;
            }
            CloseLine(bs, state.alignment == 7 ? 4 : state.alignment);
            r = kResultDone;
        }
        if (r == kResultLineFull || r == kResultLineEnded || r == kResultNoFit) {
            if (!block) return r;
            CloseLine(bs, r == kResultLineEnded && state.alignment == 7 ? 4 : state.alignment);
            if (r == kResultLineEnded) Advance(state, child);
            secondPass = false;
            first = true;
            continue;
        }
        if (r != kResultDone && r != kResultNothing) return r;
        // The child is done.
        Advance(state, child);
        secondPass = false;
        first = FirstOnLine(bs.line, first);
        if (block && state.alignment == 4 && budget_ && --*budget_ < 0) return kResultBudgetOut;
    }
    // An element still open waits here for its further children; the next
    // step goes on after its last one.
    if (IsOpen(e)) return kResultStopped;
    return kResultDone;
}

bool LayoutFormatter::ResumesInline(LayoutState& state, HtmlElement* child) {
    // A child that a later step continues resumes at the element of the
    // innermost state: a block there opens no line in this one.
    auto* next = static_cast<LayoutState*>(state.Next());
    if (!next || next->element != child) return true;
    // Nor does a float being filled, or a block already begun inside the
    // child (an inline element may hold one): their lines are their own.
    for (;;) {
        if (next->pendingFloat || next->blockState == next) return false;
        auto* deeper = static_cast<LayoutState*>(next->Next());
        if (!deeper) break;
        next = deeper;
    }
    const HtmlElement* resume = next->nextChild  ? next->nextChild
                                : next->lastDone ? next->lastDone->NextSibling()
                                                 : nullptr;
    const HtmlElement* at = resume && next->element->Type() != kTextNode ? resume : next->element;
    return FlowsInLine(at);
}

int LayoutFormatter::FormatInline(HtmlElement* e, LayoutState& state, Call call) {
    if (e->Type() == kTagNobr || (e->Type() == kTagWbr && state.nobr)) state.nobr = e;
    const int r = ChildrenLoop(e, state, call, false);
    return r;
}

// --- inline boxes ----------------------------------------------------------------

void LayoutFormatter::SetUpInlineBox(HtmlElement* e, LayoutState& state, const StyleDeclarationList& declarations) {
    if (!declarations.First()) return;
    const LayoutState& bs = *state.blockState;
    const int32_t available = bs.block ? bs.block->Width() - bs.block->HorizontalExtra() : 0;
    StyledBlock edges;
    if (!MakeStyledBlock(device_, e, &declarations, available, edges)) return;
    NumberBackgroundImage(edges);
    const bool background = edges.style.backgroundColor != kUseTextColor || edges.style.backgroundImage > 0;
    if (!background && !HasSideEdges(edges.metrics, edges.style.borders)) return;
    // An inline element keeps no top and bottom margins; a border without
    // a colour of its own takes the element's text colour.
    edges.metrics.margin[BoxMetricsValues::kTop] = edges.metrics.margin[BoxMetricsValues::kBottom] = 0;
    edges.style.textColor = device_.GetTextColor();
    state.hasInlineBox = true;
    state.inlineEdges = edges.metrics;
    state.inlineStyle = styles_.Style(edges.style);
}

LayoutElement* LayoutFormatter::Receiver(LayoutState& state) {
    LayoutState& bs = *state.blockState;
    LayoutElement* receiver = bs.line;
    if (!receiver || &state == &bs) return receiver;
    // The open inline elements of this block, outermost first.
    for (ListNode* n = bs.Next(); n; n = n->Next()) {
        auto* s = static_cast<LayoutState*>(n);
        if (s->blockState != &bs) break;
        if (s->hasInlineBox) {
            if (!s->lineParent) s->lineParent = MakeLineParent(*s, *receiver);
            if (s->lineParent) receiver = s->lineParent;
        }
        if (s == &state) break;
    }
    return receiver;
}

int32_t LayoutFormatter::ReceiverRoom(LayoutState& state) {
    LayoutElement* receiver = Receiver(state);
    return receiver ? FreeWidth(*receiver) : 0;
}

BlockBox* LayoutFormatter::MakeLineParent(LayoutState& state, LayoutElement& receiver) {
    BoxMetricsValues edges = state.inlineEdges;
    const BoxStyle* style = state.inlineStyle;
    if (state.inlineContinues && style) {
        // The element's box began on an earlier line: its left edge was
        // drawn there.
        edges.margin[BoxMetricsValues::kLeft] = edges.padding[BoxMetricsValues::kLeft] = 0;
        BoxStyle open = *style;
        open.borders.side[BoxBorders::kLeft] = 0;
        style = styles_.Style(open);
    }
    LayoutRequest request;
    const int32_t room = FreeWidth(receiver);
    request.width = room > 0 ? room : 0;
    auto* box = new BlockBox(&receiver, &request, &edges, state.element, false);
    box->SetStyle(style);
    DeviceTextMetrics metrics;
    device_.GetTextMetrics(metrics);
    box->SetLineMetrics(Clamp16(metrics.ascent), Clamp16(metrics.descent));
    return box;
}

void LayoutFormatter::EndLineParent(LayoutState& state) {
    BlockBox* box = state.lineParent;
    if (!box) return;
    state.lineParent = nullptr;
    if (HoldsPiece(box)) {
        box->Finish();
    } else {
        box->Detach();
        delete box;
    }
}

void LayoutFormatter::FinishLineParents(LayoutState& bs) {
    std::vector<LayoutState*> open;
    for (ListNode* n = bs.Next(); n; n = n->Next()) {
        auto* s = static_cast<LayoutState*>(n);
        if (s->blockState != &bs) break;
        if (s->lineParent) open.push_back(s);
    }
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        LayoutState& s = **it;
        BlockBox* box = s.lineParent;
        if (!HoldsPiece(box)) {
            EndLineParent(s);
            continue;
        }
        // The box stays open towards the next line: no right edge here.
        if (BoxMetrics* m = box->Metrics()) m->margin[BoxMetrics::kRight] = m->padding[BoxMetrics::kRight] = 0;
        if (const BoxStyle* style = box->Style(); style && style->borders.side[BoxBorders::kRight]) {
            BoxStyle open = *style;
            open.borders.side[BoxBorders::kRight] = 0;
            box->SetStyle(styles_.Style(open));
        }
        s.inlineContinues = true;
        EndLineParent(s);
    }
}

int LayoutFormatter::FormatBlock(HtmlElement* e, LayoutState& state, Call call, int floatSide) {
    const int type = e->Type();
    // NOEMBED shows only while plug-ins are off, NOSCRIPT only while
    // scripts are.
    if ((type == kTagNoembed && pluginsEnabled_) || (type == kTagNoscript && scriptingEnabled_)) return kResultNothing;
    if (!e->FirstChild()) {
        // A lone empty P still separates: an empty line of the line height.
        const HtmlElement* prev = e->PrevSibling();
        const HtmlElement* next = e->NextInOrder(true);
        if (type != kTagP || (prev && prev->Type() == kTagP) || (next && next->Type() == kTagP)) return kResultNothing;
        // What follows decides, and it has not arrived yet.
        if (!next && stop_) return kResultStopped;
        LayoutState& bs = *state.blockState;
        CloseLine(bs, call.alignment == 7 ? 4 : call.alignment);
        if (!bs.block) return kResultNothing;
        LayoutRequest request;
        request.height = LineHeight();
        request.widthGiven = request.heightGiven = true;
        (new LineBox(bs.block, &request))->Finish();
        return kResultDone;
    }
    if (!state.started) {
        state.started = true;
        LayoutState& outerBlock = *state.blockState;
        state.preformatted = call.preformatted || IsPreformattedType(type);
        int align = call.alignment;
        if (state.text.textAlign == kCssLeft) align = 4;
        else if (state.text.textAlign == kCssRight) align = 5;
        else if (state.text.textAlign == kCssCenter) align = 6;
        else if (state.text.textAlign == kCssJustify) align = 7;
        else if (type == kTagCenter || type == kTagCaption) align = 6;
        else if (e->GetAlignment(false) > 4 && e->GetAlignment(false) <= 7) align = e->GetAlignment(false);
        state.alignment = align;
        if (IsListType(type)) {
            const ListRecord* list = e->RecordAs<ListRecord>();
            state.listCounter = type == kTagOl && list && list->value > 1 ? list->value - 1 : 0;
            state.numberColumn = NumberColumn(e);
            state.listMarkerStyle = ListMarkerStyle(e);
        }
        StyledBlock edges;
        StyleDeclarationList declarations;
        if (page_ && page_->cssMode) page_->ComputeElementStyle(e, declarations);
        const int32_t available = outerBlock.block ? outerBlock.block->Width() - outerBlock.block->HorizontalExtra() : 0;
        MakeStyledBlock(device_, e, &declarations, available, edges);
        MakeRoomForMarkers(e, edges);
        for (const WeightedDeclaration* w = declarations.First(); w; w = StyleDeclarationList::Next(w)) {
            const int pseudo = w->declaration->PseudoCode();
            if (pseudo == 5) state.pseudoRules |= kStateFirstLineApplied;
            if (pseudo == 6) state.pseudoRules |= kStateFirstLetterApplied;
        }
        state.firstLetterPending = (state.pseudoRules & kStateFirstLetterApplied) != 0;
        const int32_t backgroundImage = NumberBackgroundImage(edges);
        const BoxStyle* blockStyle = styles_.Style(edges.style);
        if (floatSide) {
            StartFloat(e, state, floatSide, available, &edges.metrics, call.alignment);
            state.block = state.pendingFloat;
            state.block->SetStyle(blockStyle);
            // A floated block is as wide as its style asks, else it shrinks
            // to its content once formatted.
            if (edges.width != kNoLength && edges.width >= 0) {
                state.block->SetWidth(edges.width + state.block->HorizontalExtra());
                state.block->SetFlags(LayoutElement::kWidthGiven, true);
            }
            state.floatContext = true;
        } else {
            CloseLine(outerBlock, call.alignment);
            LayoutRequest request;
            request.width = available;
            state.block = new BlockBox(outerBlock.block, &request, &edges.metrics, e);
            state.block->SetStyle(blockStyle);
            SizeBlockByStyle(*state.block, edges, available);
            // Its background must not cover the floats it may overlap.
            const FloatList* floats = FloatsOf(outerBlock, false);
            if (blockStyle && floats && !floats->IsEmpty() &&
                (blockStyle->backgroundColor != kUseTextColor || blockStyle->backgroundImage > 0)) {
                state.block->SetFlags(LayoutElement::kOverlapsFloats, true);
            }
        }
        // Printing and saved text start a new page before it.
        if (edges.pageBreakBefore) state.block->SetFlags(LayoutElement::kClassFlag, true);
        if (edges.height != kNoLength && edges.height >= 0) state.styleHeight = edges.height;
        RegisterBackgroundBox(backgroundImage, state.block);
        state.pendingIndent = edges.textIndent;
        DeviceTextMetrics metrics;
        device_.GetTextMetrics(metrics);
        state.block->SetLineMetrics(Clamp16(metrics.ascent), Clamp16(metrics.descent));
        state.blockState = &state;
        state.line = nullptr;
        if (type == kTagLi) {
            // The marker waits for the item's first line.
            LayoutState* list = &outerBlock;
            // The style's type first (none: no marker), then the item's own,
            // then the list's.
            int markerType = state.text.listStyleType;
            if (markerType < kMarkerDisc || markerType > kMarkerUpperAlpha)
                markerType = e->GetListMarkerStyle();
            if (markerType == kMarkerUnset) markerType = list->listMarkerStyle ? list->listMarkerStyle : kMarkerDisc;
            const ListRecord* item = e->RecordAs<ListRecord>();
            // The count stops at the largest number rather than overflow
            // after an item numbered so.
            const int32_t next = list->listCounter < INT32_MAX ? list->listCounter + 1 : INT32_MAX;
            const int32_t number = item && item->value != 0 ? item->value : next;
            list->listCounter = number;
            const int32_t unit = MarkerUnit();
            int32_t width = 3 * unit;
            if (IsNumberedMarker(markerType)) {
                const std::string label = ListMarkerText(number, markerType) + " ";
                width = list->numberColumn;
                const int32_t labelWidth = device_.GetTextExtent(label.c_str(), static_cast<int>(label.size()));
                if (labelWidth > width) width = labelWidth;
            }
            LayoutRequest markerRequest;
            markerRequest.width = width;
            markerRequest.height = LineHeight();
            markerRequest.value2 = Clamp16(metrics.ascent);
            ContentBox* picture = ListStyleImageMarker(e, state.text, metrics.ascent);
            if (picture) width = picture->Width();
            if (picture || state.text.listStyleType != kCssNone) {
                state.pendingMarker = picture ? picture
                                              : new ListMarkerBox(nullptr, &markerRequest, nullptr, e, number,
                                                                  unit, markerType, width);
                // It hangs left of the item's text, or starts it when inside.
                state.markerInside = state.text.listStylePosition == kCssInside;
                state.markerX =
                    state.block->AbsoluteX() + state.block->LeftEdge() - (state.markerInside ? 0 : width);
            }
        }
    }
    Call inner{true, false, state.preformatted, state.alignment};
    const int r = ChildrenLoop(e, state, inner, true);
    if (r == kResultBudgetOut || r == kResultStopped || r == kResultAwaitImage || r == kResultClearUp) return r;
    // A floated block holds the floats inside it.
    if (state.floatContext) ClearFloats(state, kClearAll, state.alignment == 7 ? 4 : state.alignment);
    // The last line of a justified block keeps its words' spacing.
    CloseLine(state, state.alignment == 7 ? 4 : state.alignment);
    if (state.pendingMarker) {
        delete state.pendingMarker;
        state.pendingMarker = nullptr;
    }
    if (state.block == state.pendingFloat && !state.block->Has(LayoutElement::kWidthGiven)) state.block->SetWidth(0);
    if (state.styleHeight >= 0) {
        // The style's height is the least the block takes: content taller
        // than that still pushes what follows down rather than run into it.
        const int64_t given = int64_t{state.styleHeight} + state.block->TopEdge() + state.block->BottomEdge();
        if (given > static_cast<int64_t>(state.block->Height())) state.block->SetHeight(given);
    }
    state.block->Finish();
    return kResultDone;
}

void LayoutFormatter::SizeBlockByStyle(BlockBox& box, const StyledBlock& edges, int32_t room) {
    if (edges.width == kNoLength || edges.width < 0) return;
    const int64_t width = std::min<int64_t>(int64_t{edges.width} + box.HorizontalExtra(), 32767);
    box.SetWidth(width);
    box.SetFlags(LayoutElement::kWidthGiven, true);
    const int64_t free = room - width;
    if (free <= 0) return;
    const bool left = (edges.autoMargins & 1) != 0, right = (edges.autoMargins & 2) != 0;
    if (left && right) {
        box.SetX(box.X() + static_cast<int32_t>(free / 2));
    } else if (left) {
        box.SetX(box.X() + static_cast<int32_t>(free));
    }
}

int LayoutFormatter::FormatBreak(HtmlElement* e, LayoutState& outer, bool flowCleared) {
    LayoutState& bs = *outer.blockState;
    // A CLEAR that moved the flow below the floats has ended the line.
    if (flowCleared && !HoldsPiece(bs.line)) return kResultLineEnded;
    if (!bs.line) StartLine(bs);
    if (!e->FirstChild() && bs.line) {
        SetKeepFlag(*bs.line, true);
        if (static_cast<int32_t>(bs.line->Height()) < LineHeight()) bs.line->SetHeight(LineHeight());
    }
    return kResultLineEnded;
}

int LayoutFormatter::FormatRule(HtmlElement* e, LayoutState& outer, const StyleDeclarationList& declarations) {
    LayoutState& bs = *outer.blockState;
    CloseLine(bs, outer.alignment);
    StartLine(bs);
    if (!bs.line) return kResultNothing;
    int32_t limit = LineRoom(bs);
    // In a block wider than the view the rule ends 10 short of the view's
    // right edge, where it can be seen. Cells are measured to their
    // content: a cell that lies past the view keeps its width.
    if (cellDepth_ == 0 && bs.block) {
        const int32_t view = device_.GetViewWidth();
        const int64_t left = int64_t{bs.block->AbsoluteX()} + bs.block->LeftEdge();
        if (int64_t{bs.block->AbsoluteX()} + bs.block->Width() - bs.block->RightEdge() > view) {
            const int64_t visible = std::max<int64_t>(view - left - 10, 0);
            if (visible < limit) limit = static_cast<int32_t>(visible);
        }
    }
    // WIDTH when given, a percentage of the room below 100 %; never wider
    // than the room.
    int32_t width = GetRuleWidth(e);
    if (width > 0 && width < 100 && GetRuleWidthUnit(e) == 2)
        width = static_cast<int32_t>(int64_t{limit} * width / 100);
    if (width <= 0 || width > limit) width = limit;
    // Its edges: the space above and below from the rule's default style
    // and its style's margins; its style's padding thickens the bar.
    StyledBlock edges;
    MakeStyledBlock(device_, e, declarations.First() ? &declarations : nullptr, limit, edges);
    const BoxMetricsValues& m = edges.metrics;
    // A shaded rule needs two units for its light and dark edges.
    const bool shaded = GetRuleNoShade(e) == 0;
    int32_t thickness = GetRuleSize(e);
    if (shaded && thickness < 2) thickness = 2;
    thickness = std::clamp<int32_t>(thickness, 0, 1000) +
                std::clamp<int32_t>(m.padding[BoxMetricsValues::kTop], 0, 1000) +
                std::clamp<int32_t>(m.padding[BoxMetricsValues::kBottom], 0, 1000);
    const int32_t above = std::clamp<int32_t>(m.margin[BoxMetricsValues::kTop], 0, 1000);
    const int32_t below = std::clamp<int32_t>(m.margin[BoxMetricsValues::kBottom], 0, 1000);
    LayoutRequest request;
    request.width = width;
    request.height = above + thickness + below;
    auto* rule = new RuleBox(bs.line, &request, e, above, thickness);
    rule->SetFlags(RuleBox::kShaded, shaded);
    // The rule's own alignment, else that of the text around it.
    int align = e->GetAlignment(false);
    if (align != 5 && align != 6) align = align == 4 ? 4 : outer.alignment;
    CloseLine(bs, align == 5 || align == 6 ? align : 4);
    return kResultDone;
}

// --- text ------------------------------------------------------------------------

void LayoutFormatter::ApplyPseudoElement(LayoutState& bs, int mode, TextStyleRecord& text) {
    if (!page_ || !bs.element) return;
    StyleDeclarationList declarations;
    page_->ComputeElementStyle(bs.element, declarations);
    const int32_t color = ApplyPseudoElementStyle(device_, declarations, mode, text);
    if (color != -1) device_.SetTextColor(color & 0x00FFFFFF);
}

int LayoutFormatter::FormatText(HtmlElement* e, LayoutState& state, Call call) {
    if (!e->GetText()) return kResultNothing;
    LayoutState& bs = *state.blockState;
    const bool firstLine = (bs.pseudoRules & kStateFirstLineApplied) && !bs.firstLineDone;
    const bool firstLetter = bs.firstLetterPending && !call.preformatted;
    if (!firstLine && !firstLetter) return PlaceTextRuns(e, state, call, false);
    // The block's first line, and its first letter, take the styles of
    // their rules over the text's own, for as long as they last.
    DeviceStyleSaver saver(device_);
    const TextStyleRecord own = state.text;
    if (firstLine) ApplyPseudoElement(bs, 5, state.text);
    int r;
    if (firstLetter) {
        ApplyPseudoElement(bs, 6, state.text);
        firstLetterRun_ = true;
        const int before = state.textPosition;
        r = PlaceTextRuns(e, state, call, true);
        firstLetterRun_ = false;
        // The letter is a piece of its own; the rest of the text follows
        // it in the text's own style.
        if (state.textPosition != before) {
            bs.firstLetterPending = false;
            if (r == kResultDone && state.textPosition < UsableLength(e->GetText(), false)) r = kResultFirstLetterDone;
        }
    } else {
        r = PlaceTextRuns(e, state, call, true);
    }
    state.text = own;
    return r;
}

int LayoutFormatter::PlaceTextRuns(HtmlElement* e, LayoutState& state, Call call, bool oneLine) {
    const char* text = e->GetText();
    const int usable = UsableLength(text, call.preformatted);
    int r = kResultNothing;
    bool placed = false;
    while (state.textPosition < usable) {
        LayoutState& bs = *state.blockState;
        if (!bs.line) {
            if (placed && !call.preformatted) return kResultLineFull;
            StartLine(bs);
            if (!bs.line) return kResultNothing;
            call.firstElement = true;
        }
        r = call.preformatted ? PlacePreformattedLine(e, state) : PlaceTextRun(e, state, call);
        if (r == kResultDone) {
            placed = true;
            if (firstLetterRun_) return r;
            call.firstElement = false;
            call.secondPass = false;
            continue;
        }
        if (r == kResultLineEnded && state.textPosition < static_cast<int>(std::strlen(text))) {
            CloseLine(bs, state.alignment == 7 ? 4 : state.alignment);
            // The next line is placed anew, in the style it takes.
            if (oneLine) return kResultLineFull;
            continue;
        }
        return r;
    }
    return placed || r == kResultDone ? kResultDone : kResultNothing;
}

int32_t LayoutFormatter::LineRoom(LayoutState& bs) {
    if (!bs.line) return 0;
    const LayoutElement* last = bs.line->LastChild();
    while (last && last->GetKind() == LayoutElement::kReferenceBox) last = last->PrevSibling();
    const int32_t used = last ? last->X() + last->Width() : 0;
    const int32_t limit = bs.line->Width();
    return limit - used;
}

void LayoutFormatter::StartLine(LayoutState& bs) {
    if (!bs.block) return;
    int32_t width = bs.block->Width() - bs.block->HorizontalExtra();
    const int32_t view = device_.GetViewWidth() - bs.block->AbsoluteX();
    if (cellDepth_ == 0 && view < width && view > 0) width = view;
    if (width < 0) width = 0;
    // A first-line indent is taken once, by the block's first line.
    int32_t indent = 0;
    if (bs.pendingIndent && !bs.block->FirstChild()) indent = bs.pendingIndent <= width ? bs.pendingIndent : width / 2;
    bs.pendingIndent = 0;
    width -= indent;
    LayoutRequest request;
    request.width = width;
    request.height = 1;
    bs.line = new LineBox(bs.block, &request);
    if (indent) bs.line->SetX(bs.line->X() + indent);
    bs.nobr = nullptr;
    // The markers still waiting, of this block and of the items around it
    // (an item whose first block is a paragraph), go into the first line
    // at the place they were given, and move with it past the floats.
    const int32_t lineX = bs.line->AbsoluteX();
    for (ListNode* n = &bs; n; n = n->Prev()) {
        auto* waiting = static_cast<LayoutState*>(n);
        ContentBox* marker = waiting->pendingMarker;
        if (!marker) continue;
        waiting->pendingMarker = nullptr;
        marker->AttachTo(*bs.line);
        int32_t x = waiting->markerX - lineX;
        // A bullet far left of the line reaches up to it (a picture keeps
        // its size).
        if (x < 0 && -x > marker->Width() && marker->GetKind() == LayoutElement::kListMarkerBox)
            marker->SetWidth(-x);
        marker->SetX(x);
        marker->SetY(0);
        marker->SetFlags(LayoutElement::kNotInWidth, !waiting->markerInside);
    }
    if (FloatList* floats = FloatsOf(bs, false)) FitBoxBesideFloats(*floats, *bs.line, 0);
}

void LayoutFormatter::CloseLine(LayoutState& bs, int alignment) {
    LineBox* line = bs.line;
    if (!line) return;
    FinishLineParents(bs);
    bs.line = nullptr;
    if (!line->FirstChild() && !line->Has(0x1000)) {
        line->Detach();
        delete line;
        return;
    }
    bs.firstLineDone = true;
    const int32_t limit = line->Width();
    line->Finish();
    int32_t width = 0;
    for (LayoutElement* c = line->FirstChild(); c; c = c->NextSibling()) {
        if (!c->Has(LayoutElement::kNotInWidth)) width = c->X() + c->Width() > width ? c->X() + c->Width() : width;
    }
    line->SetWidth(width);
    if (width >= limit) return;
    if (alignment == 5) line->SetX(line->X() + limit - width);
    if (alignment == 6) line->SetX(line->X() + (limit - width) / 2);
    if (alignment == 7) {
        const int gaps = line->WordGaps();
        if (gaps > 0) {
            // A trailing space does not count in the free width.
            LayoutElement* last = line->LastChild();
            if (last && last->GetKind() == LayoutElement::kTextFragment && last->EndsWithSpace()) {
                LogFont font;
                device_.GetLogFont(font);
                static_cast<TextFragment*>(last)->ApplyTextStyle(device_);
                const int32_t space = device_.GetTextExtent(" ", 1);
                device_.SetLogFont(font);
                last->SetWidth(last->Width() - space);
                width -= space;
            }
            line->SetWordSpacing(static_cast<float>(limit - width) / gaps);
            line->SetWidth(limit);
        }
    }
}

int LayoutFormatter::PlacePreformattedLine(HtmlElement* e, LayoutState& state) {
    const char* text = e->GetText();
    const char* cursor = text + state.textPosition;
    const char* start = cursor;
    bool lineBreak = false;
    const int length = NextTextLine(cursor, lineBreak);
    const bool atEnd = *cursor == '\0';
    // A break that ends the text ends the line only when more inline
    // content follows in the block: while the parent is open that is not
    // known yet, and the line waits.
    if (lineBreak && atEnd && !e->NextSibling() && e->Parent() && IsOpen(e->Parent())) return kResultStopped;
    state.textPosition = static_cast<int>(cursor - text);
    const bool lastOfBlock = !e->NextSibling() ? !e->Parent() || !e->Parent()->IsInline()
                                               : !e->NextSibling()->IsInline();
    if (length > 0 || !(atEnd && lineBreak && lastOfBlock)) {
        DeviceTextMetrics metrics;
        device_.GetTextMetrics(metrics);
        LayoutRequest request;
        request.width = device_.GetTextExtent(start, length);
        request.height = LineHeight();
        request.value2 = Clamp16(metrics.ascent);
        auto* fragment =
            new TextFragment(Receiver(state), &request, nullptr, e, static_cast<int>(start - text), length);
        fragment->SetStyle(StyleFor(state.text));
    }
    if (!lineBreak) return kResultDone;
    if (!atEnd) return kResultLineEnded;
    return lastOfBlock ? kResultDone : kResultLineEnded;
}

// True when the line holds a piece that does not belong to the run.
static bool HoldsPieceOutside(const LayoutElement* line, const HtmlElement* context) {
    for (const LayoutElement* c = line ? line->FirstChild() : nullptr; c; c = c->NextSibling()) {
        if (!c->Element() || !context->Contains(c->Element())) return true;
    }
    return false;
}

namespace {
bool HoldsNoBreakSpace(const std::string& word) {
    return word.find('\xA0') != std::string::npos;
}

// Whether text that starts without a space continues the word that ends the
// line: the line's last piece is not a text ending in a space, and no WBR
// lies between that piece's element and the text.
bool ContinuesLastWord(LayoutElement* line, const HtmlElement* text) {
    LayoutElement* last = LastPiece(line);
    if (!last || last->Has(LayoutElement::kNotInWidth) || last->EndsWithSpace()) return false;
    const HtmlElement* before = last->Element();
    // Elements that show nothing between the two are few; a long walk
    // without finding the piece's element counts as glued.
    int steps = 0;
    for (auto* e = static_cast<const HtmlElement*>(text->PrevInOrder(true));
         e && e != before && ++steps < 256; e = static_cast<const HtmlElement*>(e->PrevInOrder(true))) {
        if (e->Type() == kTagWbr) return false;
    }
    return true;
}
}  // namespace

bool LayoutFormatter::MoveGluedTailToNewLine(LayoutState& bs, int alignment) {
    LineBox* old = bs.line;
    if (!old) return false;
    // Walking back from the line's end: the pieces without a space before
    // them belong to the word; a text with a space keeps what comes before
    // its last space.
    std::vector<LayoutElement*> moving;
    LayoutElement* split = nullptr;
    const char* rest = nullptr;
    int restLength = 0;
    int32_t restWidth = 0;
    bool dropSpace = false;
    bool ended = false;  // a text ending in a space keeps its place
    LayoutElement* c = old->LastChild();
    while (c && c->GetKind() == LayoutElement::kReferenceBox) c = c->PrevSibling();
    {
        DeviceStyleSaver saver(device_);
        for (; c; c = c->PrevSibling()) {
            if (c->Has(LayoutElement::kNotInWidth) || c->GetKind() == LayoutElement::kReferenceBox)
                return false;
            // The box of an inline element still open stays where it is,
            // and with it the word.
            if (c->IsContainer() && !c->Has(LayoutElement::kFinished)) return false;
            if (c->GetKind() != LayoutElement::kTextFragment) {
                moving.push_back(c);
                continue;
            }
            auto* text = static_cast<TextFragment*>(c);
            const char* chars = text->TextPointer();
            if (text->EndsWithSpace()) {
                ended = true;
                break;
            }
            if (text->SplitAtLastSpace(device_, rest, restLength, restWidth)) {
                split = text;
                break;
            }
            moving.push_back(c);
            if (chars && text->TextLength() > 0 && chars[0] == ' ') {
                dropSpace = true;
                break;
            }
        }
    }
    // The word fills the line from its start: it stays, overflowing.
    if (!split && !dropSpace && !ended) return false;
    for (LayoutElement* m : moving) m->Detach();
    TextFragment* restFragment = nullptr;
    if (split) {
        LayoutRequest request;
        request.width = restWidth;
        request.height = static_cast<int32_t>(split->Height());
        request.value2 = split->LayoutValue2();
        const auto* from = static_cast<TextFragment*>(split);
        restFragment =
            new TextFragment(nullptr, &request, nullptr, split->Element(),
                             from->Offset() + static_cast<int>(rest - from->TextPointer()), restLength);
        restFragment->SetStyle(split->Style());
        restFragment->SetFlags(
            split->Flags() & (LayoutElement::kClassFlag | LayoutElement::kSmallText |
                              LayoutElement::kTransformMask | LayoutElement::kDecorationMask),
            true);
    }
    CloseLine(bs, alignment);
    StartLine(bs);
    if (!bs.line) {
        for (LayoutElement* m : moving) delete m;
        delete restFragment;
        return true;
    }
    if (restFragment) restFragment->MoveInto(*bs.line);
    for (auto it = moving.rbegin(); it != moving.rend(); ++it) {
        (*it)->MoveInto(*bs.line);
        if (dropSpace && *it == moving.back()) {
            DeviceStyleSaver saver(device_);
            (*it)->DropLeadingSpace(device_);
        }
    }
    return true;
}

int LayoutFormatter::PlaceTextRun(HtmlElement* e, LayoutState& state, Call call) {
    LayoutState& bs = *state.blockState;
    const char* text = e->GetText();
    const int length = static_cast<int>(std::strlen(text));
    const int usable = UsableLength(text, false);
    int pos = state.textPosition;
    const bool inNobr = state.nobr != nullptr;
    bool forced = call.secondPass;
    int32_t room = ReceiverRoom(state);
    // A leading space at the start of a line is not placed.
    if (call.firstElement && pos < usable && text[pos] == ' ' && !HoldsPiece(bs.line)) ++pos;
    const int start = pos;
    // Text glued to the word that ends the line goes to the next line with
    // that word, or stays with it when the word began the line.
    bool glued = !inNobr && pos < usable && text[pos] != ' ' && ContinuesLastWord(bs.line, e);
    int32_t width = 0;
    bool smallCut = false;
    bool lowerRun = false;
    bool noBreakSpace = false;
    const int32_t fullHeight = device_.GetFontHeight();
    DeviceTextMetrics metrics;
    device_.GetTextMetrics(metrics);
    int result = -1;
    std::string shown;
    while (pos < usable) {
        // The next word with its separating space.
        int end = pos;
        if (text[end] == ' ') ++end;
        while (end < usable && text[end] != ' ') ++end;
        if (state.text.smallCaps) {
            // A small-capitals run ends where the case changes; a lower-case
            // run is drawn in capitals at 0.8 of the height.
            auto isLetter = [](char c) { return IsLower(c) || IsUpper(c); };
            int at = pos;
            while (at < end && !isLetter(text[at])) ++at;
            if (pos == start && at < end) {
                lowerRun = IsLower(text[at]);
                if (lowerRun) device_.SetFontHeight(fullHeight * 8 / 10);
            }
            int cut = at;
            while (cut < end && (!isLetter(text[cut]) || IsLower(text[cut]) == lowerRun)) ++cut;
            if (cut < end) {
                end = cut;
                smallCut = true;
            }
        }
        if (firstLetterRun_) {
            // One character, two when the first is a double quote.
            int at = pos;
            while (at < end && text[at] == ' ') ++at;
            const int letters = at + 1 < end && text[at] == '"' ? 2 : 1;
            if (at + letters < end) end = at + letters;
        }
        shown.assign(text + pos, end - pos);
        if (lowerRun) {
            for (char& c : shown) c = static_cast<char>(IsLower(c) ? c - 32 : c);
        }
        const bool nbsp = HoldsNoBreakSpace(shown);
        int32_t w = nbsp ? device_.GetTextExtentNbsp(shown.c_str(), static_cast<int>(shown.size()))
                         : device_.GetTextExtent(shown.c_str(), static_cast<int>(shown.size()));
        // A synthesised face draws past each run's end: the words after the
        // first overlap it by that much.
        if (pos > start) w -= metrics.overhang;
        if (width + w > room) {
            if (glued && pos == start) {
                glued = false;
                if (MoveGluedTailToNewLine(bs, state.alignment)) {
                    room = ReceiverRoom(state);
                    if (w <= room) continue;
                }
                // The word began the line: it stays whole, overflowing.
                forced = true;
            } else if (inNobr && HoldsPieceOutside(bs.line, state.nobr)) {
                // The whole run moves to a new line.
                result = kResultUnbreakable;
                break;
            }
            if (pos == start && !forced && !inNobr) {
                result = kResultNoFit;
                break;
            }
            if (pos == start && WordDivision() && bs.line) {
                // Cut to the longest leading part that fits, one character
                // at least; the rest goes on to the next line.
                if (room <= 0 && HoldsPiece(bs.line)) {
                    result = kResultNoFit;
                    break;
                }
                const int cut = LongestFittingPart(shown, room, nbsp);
                end = pos + cut;
                w = nbsp ? device_.GetTextExtentNbsp(shown.c_str(), cut)
                         : device_.GetTextExtent(shown.c_str(), cut);
                width += w;
                noBreakSpace = noBreakSpace || nbsp;
                pos = end;
                break;
            }
            // Forced, or inside a run that may not break: the words stay.
            if (pos > start && !inNobr) break;
        }
        width += w;
        noBreakSpace = noBreakSpace || nbsp;
        pos = end;
        if (smallCut || firstLetterRun_) break;
    }
    if (state.text.smallCaps) device_.SetFontHeight(fullHeight);
    if (result >= 0) return result;
    // The space that ends a node's text belongs to no fragment.
    state.textPosition = pos >= usable ? length : pos;
    if (pos == start) return state.textPosition >= usable ? kResultNothing : kResultNoFit;
    if (lowerRun) device_.SetFontHeight(fullHeight * 8 / 10);
    device_.GetTextMetrics(metrics);
    if (lowerRun) device_.SetFontHeight(fullHeight);
    LayoutRequest request;
    request.width = width;
    request.height = LineHeight();
    request.value2 = Clamp16(metrics.ascent + (LineHeight() - device_.GetLineHeight()) / 2);
    auto* fragment = new TextFragment(Receiver(state), &request, nullptr, e, start, pos - start);
    fragment->SetStyle(StyleFor(state.text));
    // Its no-break spaces are drawn as spaces, and saved so.
    if (noBreakSpace) fragment->SetFlags(LayoutElement::kClassFlag, true);
    if (lowerRun) fragment->SetFlags(LayoutElement::kSmallText | 0x0080, true);
    if (state.text.transform) fragment->SetFlags(static_cast<uint16_t>((state.text.transform & 3) << 6), true);
    if (state.textPosition < usable && !smallCut && !firstLetterRun_) return kResultLineFull;
    return kResultDone;
}

bool LayoutFormatter::WordDivision() {
    return StyleFontPreferences().wordDiv;
}

int LayoutFormatter::LongestFittingPart(const std::string& word, int32_t room, bool nbsp) {
    // Widths grow with the length: the longest part that fits is found by
    // halving, where dropping one character after another would measure
    // a long word over and over.
    int low = 1, high = static_cast<int>(word.size());
    while (low < high) {
        const int mid = low + (high - low + 1) / 2;
        const int32_t w =
            nbsp ? device_.GetTextExtentNbsp(word.c_str(), mid) : device_.GetTextExtent(word.c_str(), mid);
        if (w <= room) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return low;
}

void LayoutFormatter::MoveRunToNewLine(LayoutState& bs, HtmlElement* context) {
    LineBox* old = bs.line;
    if (!old || !context) return;
    LayoutElement* from = old->FirstChild();
    while (from && !(from->Element() && context->Contains(from->Element()))) from = from->NextSibling();
    std::vector<LayoutElement*> moving;
    for (LayoutElement* c = from; c; c = c->NextSibling()) {
        // An inline element's box still open stays, and the run with it:
        // it goes on in the new line.
        if (c->IsContainer() && !c->Has(LayoutElement::kFinished)) {
            moving.clear();
            break;
        }
        moving.push_back(c);
    }
    for (LayoutElement* c : moving) c->Detach();
    CloseLine(bs, 4);
    StartLine(bs);
    if (!bs.line) {
        for (LayoutElement* c : moving) delete c;
        return;
    }
    for (LayoutElement* c : moving) c->MoveInto(*bs.line);
}

// --- dump ----------------------------------------------------------------------------

namespace {
const char* KindName(int kind) {
    static const char* const kNames[] = {"?",   "block", "line", "text",   "image", "control",
                                         "embed", "ref",   "rule", "alt", "marker"};
    return kind >= 1 && kind <= 10 ? kNames[kind] : "?";
}

void DumpBox(const LayoutElement& e, int depth, std::string& out) {
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += KindName(e.GetKind());
    if (const HtmlElement* element = e.Element()) {
        if (element->Type() >= kTagA && element->Type() < kTagA + kTagCount) {
            out += ' ';
            out += TagName(element->Type());
        }
    }
    out += ' ' + std::to_string(e.X()) + ',' + std::to_string(e.Y()) + ' ' + std::to_string(e.Width()) + 'x' +
           std::to_string(e.Height());
    if ((e.GetKind() == LayoutElement::kTextFragment || e.GetKind() == LayoutElement::kAltTextBox) &&
        e.TextPointer()) {
        out += " \"" + std::string(e.TextPointer(), e.TextLength()) + '"';
    }
    if (e.GetKind() == LayoutElement::kListMarkerBox) {
        const auto& marker = static_cast<const ListMarkerBox&>(e);
        out += " type " + std::to_string(marker.MarkerType()) + " \"" +
               ListMarkerText(marker.Number(), marker.MarkerType()) + '"';
    }
    if (e.GetKind() == LayoutElement::kImageBox && static_cast<const ImageBox&>(e).BorderWidthOfImage()) {
        out += " border " + std::to_string(static_cast<const ImageBox&>(e).BorderWidthOfImage());
    }
    if (e.GetKind() == LayoutElement::kAltTextBox && static_cast<const AltTextBox&>(e).Framed()) out += " framed";
    if (e.GetKind() == LayoutElement::kRuleBox) {
        const auto& rule = static_cast<const RuleBox&>(e);
        out += " bar " + std::to_string(rule.Thickness()) + " at " + std::to_string(rule.BarTop()) +
               (rule.Has(RuleBox::kShaded) ? " shaded" : "");
    }
    if (const BoxStyle* style = e.Style(); style && style->backgroundImage > 0) {
        // The picture's number, its repeat mode and where its first tile
        // goes in the box (a percentage of the room beside the picture).
        char text[96];
        std::snprintf(text, sizeof text, " background %d repeat 0x%X at %d%s,%d%s",
                      static_cast<int>(style->backgroundImage), style->backgroundRepeat & kRepeatMask,
                      static_cast<int>(style->backgroundX), (style->backgroundRepeat & kRepeatXPercent) ? "%" : "",
                      static_cast<int>(style->backgroundY), (style->backgroundRepeat & kRepeatYPercent) ? "%" : "");
        out += text;
    }
    if (e.Has(LayoutElement::kSmallText)) out += " small";
    if (e.Has(LayoutElement::kOutOfFlow)) out += " float";
    out += '\n';
    for (const LayoutElement* c = e.FirstChild(); c; c = c->NextSibling()) DumpBox(*c, depth + 1, out);
}
}  // namespace

std::string DumpLayoutTree(const LayoutElement& root) {
    std::string out;
    DumpBox(root, 0, out);
    return out;
}

int32_t LayoutFormatter::NumberBackgroundImage(StyledBlock& edges) {
    if (!images_ || !page_ || !edges.backgroundUrl || !*edges.backgroundUrl) return 0;
    // Finding a URL makes its record in the page's registry; the page
    // itself stays as the formatter found it.
    const UrlHandle url = const_cast<PageProperties*>(page_)->FindUrl(nullptr, edges.backgroundUrl);
    return NumberBackgroundImage(url, edges.style);
}

int32_t LayoutFormatter::NumberBackgroundImage(const UrlHandle& url, BoxStyle& style) {
    if (!images_ || url.IsEmpty()) return 0;
    const int32_t number = images_->FindImage(nullptr, url).number;
    if (number <= 0) return 0;
    style.backgroundImage = number;
    // A picture repeats both ways unless the style says otherwise.
    if ((style.backgroundRepeat & kRepeatMask) == 0) {
        style.backgroundRepeat = static_cast<uint16_t>(style.backgroundRepeat | kRepeatBoth);
    }
    return number;
}

void LayoutFormatter::RegisterBackgroundBox(int32_t number, LayoutElement* box) {
    if (images_ && number > 0 && box) images_->RegisterImageBox(number, box);
}
