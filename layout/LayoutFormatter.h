// Formats an element tree into layout elements, step by step.
//
// One recursive routine with the element as receiver: it applies the
// element's style, decides by the element's type what the element becomes,
// formats the children by calling itself and closes what the element
// opened. A stack of LayoutStates (one per container being formatted)
// survives between steps, so that a step that ran out of its element budget
// or reached its stop element is continued by the next step exactly where
// it ended.
//
// This formatter covers the flow: blocks, inline containers, lines of words
// with wrapping, no-break runs, preformatted text, line breaks, lists with
// their markers, rules, images and their placeholders, embeds, form
// controls and floats with CLEAR; tables are laid out whole by TableLayout
// (LayoutTable.h).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/ListNode.h"
#include "layout/FloatLayout.h"
#include "layout/LayoutElement.h"
#include "layout/ReplacedElements.h"
#include "layout/SharedStyles.h"
#include "layout/StyleApplication.h"

class HtmlElement;
class PageProperties;
class PaintDevice;
class SavedControls;

// Results of a formatting call.
enum FormatResult : int {
    kResultDone = 0,
    kResultNoFit = 1,
    kResultNothing = 2,
    kResultLineFull = 3,
    kResultAwaitImage = 4,
    kResultLineEnded = 5,
    kResultStopped = 6,
    kResultBudgetOut = 7,
    kResultNoLine = 13,
    kResultBlockInEmptyBox = 14,
    kResultUnbreakable = 15,
    kResultClearUp = 17,
    kResultFirstLetterDone = 18,
};

// The page-level step starts every step with this budget of elements.
constexpr int kStepBudget = 200;

// The user's switches of what pages show: plug-ins ("PLUGINS": EMBED makes
// boxes, NOEMBED none), scripts ("SCRIPTING": NOSCRIPT makes none), a frame
// round every picture ("FORCE IMAGE FRAME") and tables ("TABLES ENABLED":
// off, a table is laid out as a plain block). Every new formatter starts
// from them.
struct FormatterSwitches {
    bool plugins = true;
    bool scripting = true;
    bool forceImageFrame = false;
    bool tables = true;
};
FormatterSwitches& DefaultFormatterSwitches();

// One container being formatted: the element, where to resume, and the
// block and line that receive its content.
class LayoutState : public ListNode {
public:
    LayoutState() = default;
    // A marker still waiting for its line is the state's own: a layout
    // dropped before the line came (a page laid out again) lets it go here.
    ~LayoutState() override { delete pendingMarker; }
    LayoutState(const LayoutState&) = delete;
    LayoutState& operator=(const LayoutState&) = delete;
    HtmlElement* element = nullptr;
    HtmlElement* nextChild = nullptr;
    // The last child formatted: while the element is still open its next
    // child may not exist yet, and a later step resumes after this one.
    HtmlElement* lastDone = nullptr;
    LayoutState* blockState = nullptr;  // the state that owns block and line
    BlockBox* block = nullptr;
    LineBox* line = nullptr;
    int textPosition = 0;            // inside a text node
    HtmlElement* nobr = nullptr;     // the open NOBR or WBR context
    ContentBox* pendingMarker = nullptr;  // a ListMarkerBox, or the style's picture
    int32_t markerX = 0;                  // where the marker goes, from the page's left
    bool markerInside = false;            // the marker starts the text rather than hang
    int32_t listCounter = 0;
    int listMarkerStyle = 0;
    int32_t numberColumn = 0;
    int alignment = 4;
    bool preformatted = false;
    bool started = false;  // the element's own opening work is done
    TextStyleRecord text;
    FontSpec fontSpec;
    // The page root and every floated block start a context of floats of
    // their own; the states inside use the list of the nearest one.
    bool floatContext = false;
    std::unique_ptr<FloatList> floats;
    BlockBox* pendingFloat = nullptr;  // the float this element fills
    int32_t pendingIndent = 0;         // text-indent of the block's first line
    int32_t styleHeight = -1;          // the style's height of the content, -1 none
    int pendingFloatSide = 0;          // kFloatLeft or kFloatRight
    // The element's CLEAR moved the flow below the floats.
    bool flowCleared = false;
    // An inline element with side edges (margin, padding, border) or a
    // background draws a box round its pieces in every line it reaches:
    // its line parent, made in the receiving box when a piece comes.
    bool hasInlineBox = false;
    BoxMetricsValues inlineEdges;
    const BoxStyle* inlineStyle = nullptr;
    BlockBox* lineParent = nullptr;  // the box in the current line
    bool inlineContinues = false;    // a box of the element ended an earlier line
    // A block's first-line and first-letter rules (kStateFirstLineApplied,
    // kStateFirstLetterApplied), whether its first line was closed and
    // whether its first letter is still to come.
    uint32_t pseudoRules = 0;
    bool firstLineDone = false;
    bool firstLetterPending = false;
};

class LayoutFormatter {
public:
    // page: null for plain-text rendering (no page colours or fonts).
    LayoutFormatter(PaintDevice& device, const PageProperties* page);
    ~LayoutFormatter();
    LayoutFormatter(const LayoutFormatter&) = delete;
    LayoutFormatter& operator=(const LayoutFormatter&) = delete;

    // Formats the root's children into the root box, continuing where the
    // last step ended. Answers 0 when the page is complete, 7 when the
    // budget ran out, 6 at the stop element, 4 while an image is awaited.
    int FormatStep(HtmlElement* root, BlockBox* rootBox, int budget, HtmlElement* stop = nullptr);
    bool IsComplete() const { return complete_; }
    // Whether the root's children before its last one are left alone by
    // the steps to come: no float among them narrows the lines that
    // follow. A caller may then take them out of the root (saved text
    // writes them and frees them).
    bool EarlierBoxesSettled() const;

    // The page's image table; without one every image without both sizes
    // shows its placeholder.
    void SetImageSource(LayoutImageSource* images) { images_ = images; }
    // The controls an earlier layout of the page kept: a control is taken
    // from there before the factory is asked for a new one.
    void SetSavedControls(SavedControls* saved) { savedControls_ = saved; }
    // Set when an image was placed before its size was known while it
    // still loads: the page is formatted again once the size arrives.
    bool ImageSizeAwaited() const { return imageAwaited_; }
    // Preferences: plug-ins shown (EMBED makes boxes, NOEMBED none), scripts
    // run (NOSCRIPT makes none) and a frame drawn around every image.
    void SetPluginsEnabled(bool on) { pluginsEnabled_ = on; }
    void SetScriptingEnabled(bool on) { scriptingEnabled_ = on; }
    void SetForceImageFrame(bool on) { forceImageFrame_ = on; }

private:
    friend class TableLayout;
    struct Call {
        bool firstElement;
        bool secondPass;
        bool preformatted;
        int alignment;
    };
    int Format(HtmlElement* e, LayoutState& outer, Call call);
    int FormatText(HtmlElement* e, LayoutState& state, Call call);
    int PlaceTextRuns(HtmlElement* e, LayoutState& state, Call call, bool oneLine);
    // Applies the block's first-line (mode 5) or first-letter (mode 6)
    // rules to the device and the text style.
    void ApplyPseudoElement(LayoutState& block, int mode, TextStyleRecord& text);
    int FormatInline(HtmlElement* e, LayoutState& outer, Call call);
    int FormatBlock(HtmlElement* e, LayoutState& outer, Call call, int floatSide);
    int FormatBreak(HtmlElement* e, LayoutState& outer, bool flowCleared);
    int FormatRule(HtmlElement* e, LayoutState& outer, const StyleDeclarationList& declarations);
    int ChildrenLoop(HtmlElement* e, LayoutState& state, Call call, bool block);
    // The child is done: the loop goes on after it.
    void Advance(LayoutState& state, HtmlElement* child);
    // Whether the element may still get children (the page's open element
    // or one of its ancestors).
    bool IsOpen(const HtmlElement* e) const;
    LayoutState& NestedState(LayoutState& outer, HtmlElement* element);
    bool ResumesInline(LayoutState& state, HtmlElement* child);
    void DropStatesAfter(LayoutState& state);
    const BoxStyle* StyleFor(const TextStyleRecord& text);
    // Applies the element's attributes and computed style to the text style
    // and pushes its font to the device.
    // declarations: receives the element's computed style when given.
    void ApplyStyle(HtmlElement* e, TextStyleRecord& text, ElementStyleResult& style,
                    StyleDeclarationList* declarations = nullptr);

    // Inline boxes. The box that receives the state's next piece: the line
    // parent of the innermost open inline element that draws a box (made
    // here, in its own receiver, when the line has none yet), else the
    // block's current line; null without a line.
    LayoutElement* Receiver(LayoutState& state);
    void SetUpInlineBox(HtmlElement* e, LayoutState& state, const StyleDeclarationList& declarations);
    BlockBox* MakeLineParent(LayoutState& state, LayoutElement& receiver);
    // The element ended: its box in this line is finished with its right
    // edge, or dropped when nothing came into it.
    void EndLineParent(LayoutState& state);
    // The line ends: every open inline box in it is finished without its
    // right edge (the element goes on in the next line), inner boxes first.
    void FinishLineParents(LayoutState& block);

    // Lines.
    void StartLine(LayoutState& block);
    void CloseLine(LayoutState& block, int alignment);
    int PlaceTextRun(HtmlElement* text, LayoutState& state, Call call);
    // Moves the word at the end of the line (its pieces after the line's
    // last space) to a new line; false when the word began the line.
    bool MoveGluedTailToNewLine(LayoutState& block, int alignment);
    // The longest leading part of a word, one character at least, that fits.
    int LongestFittingPart(const std::string& word, int32_t room, bool nbsp);
    static bool WordDivision();
    int PlacePreformattedLine(HtmlElement* text, LayoutState& state);
    void MoveRunToNewLine(LayoutState& block, HtmlElement* context);
    int32_t LineRoom(LayoutState& block);
    // The width left in the state's receiving box.
    int32_t ReceiverRoom(LayoutState& state);
    int32_t LineHeight();
    // The width of a bullet, a third of the room its marker takes.
    int32_t MarkerUnit();
    // A list's column of numbers, as wide as its item count (at least 100)
    // in nines with ". ", and its items' marker style.
    int32_t NumberColumn(const HtmlElement* list);
    static int ListMarkerStyle(const HtmlElement* list);
    // The item's marker from its style's list-style-image: a box of the
    // picture's size once that is known; null without one (a picture still
    // loading lays the page out again when its size arrives).
    ContentBox* ListStyleImageMarker(HtmlElement* item, const TextStyleRecord& text, int32_t ascent);
    // Raises a list's left margin to the room its markers take.
    void MakeRoomForMarkers(const HtmlElement* e, StyledBlock& edges);
    // The style's background image becomes one of the page's images, its
    // number in the style; 0 without one (or without images).
    int32_t NumberBackgroundImage(StyledBlock& edges);
    // The same for a picture given otherwise (a cell's BACKGROUND).
    int32_t NumberBackgroundImage(const UrlHandle& url, BoxStyle& style);
    // The box shows that background image: it repaints as the image arrives.
    void RegisterBackgroundBox(int32_t number, LayoutElement* box);
    int NobrBreakCheck(LayoutState& state, bool secondPass);
    // A block as wide as its style's width, placed by its automatic margins
    // in the room it was given.
    static void SizeBlockByStyle(BlockBox& box, const StyledBlock& edges, int32_t room);

    // Replaced elements.
    // An image's box as the line gets it: the picture's size (given, or its
    // own once known) or its placeholder's, with border and spacing.
    struct ImageBoxSize {
        bool shown = false;  // false: no placeholder while the size is unknown
        bool sized = false;  // false: the placeholder
        int32_t width = 0, height = 0;
        int border = 0, hspace = 0, vspace = 0;
        const char* alt = nullptr;
        bool framed = false;
        UrlHandle url;
        ImageLookup image;
    };
    // room: the width a placeholder's text wraps in.
    ImageBoxSize SizeImage(HtmlElement* e, int32_t room);
    // The style's automatic margins: 1 left, 2 right.
    int AutoMarginsOf(const HtmlElement* e);
    int FormatImage(HtmlElement* e, LayoutState& state, Call call, int floatSide);
    int FormatEmbed(HtmlElement* e, LayoutState& state, Call call);
    int FormatControl(HtmlElement* e, LayoutState& state, Call call, const StyleDeclarationList& declarations);
    // The line or pending float that receives a box; fit-tests an inline
    // box of the given width (answers 0 to place it, else the result).
    int PlaceInline(LayoutState& state, Call call, bool fitTest, int32_t width, bool floated,
                    LayoutElement*& receiver);

    // Floats.
    FloatList* FloatsOf(LayoutState& state, bool make);
    void StartFloat(HtmlElement* e, LayoutState& state, int side, int32_t width, const BoxMetricsValues* edges,
                    int alignment);
    void EndFloat(LayoutState& outer, LayoutState& state);
    // The state that keeps the float list the state's floats go to.
    static LayoutState* FloatContextOf(LayoutState& state);
    // Takes the floats of a side out of the state's list and moves the flow
    // below them; moved tells whether it did. Answers 17 when the list was
    // a floated block's own, it is empty now and the flow around that block
    // has floats: the CLEAR is then repeated in the enclosing states (the
    // side waits in pendingClear_), else 0.
    int ClearFloats(LayoutState& state, int side, int alignment, bool* moved = nullptr);

    PaintDevice& device_;
    const PageProperties* page_;
    NodeList states_;
    int* budget_ = nullptr;
    HtmlElement* stop_ = nullptr;
    bool complete_ = false;
    // Inside table cells lines take the cell's width, not the view's.
    int cellDepth_ = 0;
    LayoutImageSource* images_ = nullptr;
    SavedControls* savedControls_ = nullptr;
    bool imageAwaited_ = false;
    // The side of a CLEAR that the enclosing states still repeat.
    int pendingClear_ = 0;
    // The text being placed is a block's first letter: one character (two
    // after a double quote) makes a piece of its own.
    bool firstLetterRun_ = false;
    bool pluginsEnabled_;
    bool scriptingEnabled_;
    bool forceImageFrame_;
    bool tablesEnabled_;
    SharedStyles styles_;
};

// The width a box still has for pieces placed side by side: its width less
// its right edge and less the right end of its last child (its left edge
// while it has none).
int32_t FreeWidth(const LayoutElement& box);

// Text of the layout tree, one line per box: kind, place, size and, for text,
// the characters. For golden dumps of formatted pages.
std::string DumpLayoutTree(const LayoutElement& root);
