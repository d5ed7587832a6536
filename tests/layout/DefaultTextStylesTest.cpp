// The default text styles of the element types: each row from its style's
// font and colour, the special slots, and what the styles make of a page on
// the fixed-metric device: paragraph spacing, indents of definitions and
// quotations, the fixed-pitch face of PRE, link and text colours, rules and
// list markers.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "html/HtmlElement.h"
#include "html/HtmlTables.h"
#include "layout/DefaultTextStyles.h"
#include "layout/FontTable.h"
#include "layout/LayoutElement.h"
#include "layout/FormControl.h"
#include "layout/LayoutFormatter.h"
#include "layout/LayoutTable.h"
#include "layout/PaintTree.h"
#include "tests/layout/BoxSearch.h"
#include "tests/layout/DefaultStyles.h"
#include "tests/layout/FormattedPage.h"
#include "tests/layout/LayoutFakes.h"

namespace {

using layout_test::DefaultStylesTable;
using layout_test::Formatted;
using layout_test::OfKind;
using layout_test::TextStarting;

// Every style has a font and colour of its own, so that a slot tells which
// style filled it: style id n has height -(n + 1), face "F<n>" and colour
// n * 16 + 1.
class MarkedStyles : public TextStyleSettings {
public:
    // Returns false for the links style unless linkFont is set, so that by default the fill gets
    // no font for links. Any other id gets a fresh LogFont whose height and face carry the id: id
    // 268 gives height -269 and face "F268".
    bool Font(int id, LogFont& out) const override {
        if (id == kStyleLinks && !linkFont) return false;
        out = LogFont();
        out.height = -(id + 1);
        SetLogFontFace(out, ("F" + std::to_string(id)).c_str());
        return true;
    }
    // The colour is derived from the id in the same way, so style 3 gives 49. This lets a slot's
    // colour be traced back to the style that filled it.
    int32_t Color(int id) const override { return id * 16 + 1; }
    LinkPresentation Link() const override { return link; }
    LinkPresentation link;
    bool linkFont = false;  // a font chosen for links
};

// One expected row of the filled table: which slot to read, whose font and colour it should hold,
// the FontStyle's six Numbers() values, and its five flags.
struct Expected {
    const char* row;
    int slot;     // element code, or -10 - special index, or -100 the shared default
    int style;    // style id of font and colour, -1 none
    bool colour;  // the style's colour, else -1
    int numbers[6];
    int italic, bold, seventh, underline, strikeOut;
};

// Maps a row's slot code to a FontStyle. -100 is tested first because it also satisfies the "-10
// or less" test. -14 reads special 4, and codes of zero or more read the element's own slot.
const FontStyle& SlotOf(const FontTable& table, int slot) {
    if (slot == -100) return table.Default();
    if (slot <= -10) return table.ForSpecial(-10 - slot);
    return table.ForElement(slot);
}

// The table has no font system, and MarkedStyles makes every font and colour name its style. A row
// such as H1 must therefore hold face "F268" and colour 268 × 16 + 1 = 4289. A row with style -1
// has no font and colour -1.
TEST(DefaultTextStyles, EveryRowTakesItsStylesFontColourAndNumbers) {
    FontTable table(nullptr, nullptr);
    MarkedStyles styles;
    styles.link.color = 0x00FF0000;
    styles.link.underline = true;
    styles.link.bold = true;
    FillDefaultTextStyles(table, styles);
    const Expected rows[] = {
        {"element slot 0", 0, 0, true, {10, 10, 10, 10, 10, 10}, 0, 0, 0, 0, 0},
        {"shared default", -100, 0, true, {20, 20, 20, 20, 0, 0}, 0, 0, 0, 0, 0},
        {"special 0", -10, 1, true, {0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0},
        {"special 1", -11, 1, true, {0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0},
        {"special 2", -12, 3, true, {0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0},
        {"special 3", -13, 3, true, {0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0},
        {"special 4", -14, 4, true, {10, 10, 10, 10, 0, 0}, 0, 0, 0, 0, 0},
        {"special 5", -15, 5, true, {10, 10, 10, 10, 0, 0}, 0, 0, 0, 0, 0},
        {"special 6", -16, 6, true, {0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0},
        {"TABLE", kTagTable, -1, false, {0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0},
        {"TH", kTagTh, -1, false, {0, 0, 0, 0, 0, 0}, 0, 1, 0, 0, 0},
        {"P", kTagP, -1, false, {0, 0, 0, 0, 18, 18}, 0, 0, 0, 0, 0},
        {"DD", kTagDd, -1, false, {50, 0, 0, 0, 18, 0}, 0, 0, 0, 0, 0},
        {"OL", kTagOl, -1, false, {20, 0, 0, 0, 18, 18}, 0, 0, 0, 0, 0},
        {"UL", kTagUl, -1, false, {20, 0, 0, 0, 18, 18}, 0, 0, 0, 0, 0},
        {"DL", kTagDl, -1, false, {0, 0, 0, 0, 18, 18}, 0, 0, 0, 0, 0},
        {"MENU", kTagMenu, -1, false, {20, 0, 0, 0, 18, 18}, 0, 0, 0, 0, 0},
        {"DIR", kTagDir, -1, false, {20, 0, 0, 0, 18, 18}, 0, 0, 0, 0, 0},
        {"BLOCKQUOTE", kTagBlockquote, -1, false, {30, 10, 0, 0, 18, 18}, 0, 0, 0, 0, 0},
        {"HR", kTagHr, -1, false, {0, 0, 0, 10, 10, 10}, 0, 0, 0, 0, 0},
        {"ISINDEX", kTagIsindex, -1, false, {0, 0, 0, 0, 10, 10}, 0, 0, 0, 0, 0},
        {"LI", kTagLi, -1, false, {0, 0, 0, 0, 5, 5}, 0, 0, 0, 0, 0},
        // H1 and H2 space by their font's height (269 and 270 here).
        {"H1", kTagH1, 268, true, {0, 0, 0, 0, 134, 269}, 0, 0, 0, 0, 0},
        {"H2", kTagH2, 269, true, {0, 0, 0, 0, 135, 270}, 0, 0, 0, 0, 0},
        {"H3", kTagH3, 270, true, {0, 0, 0, 0, 10, 20}, 0, 0, 0, 0, 0},
        {"H6", kTagH6, 273, true, {0, 0, 0, 0, 10, 20}, 0, 0, 0, 0, 0},
        {"DFN", kTagDfn, -1, false, {0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 0},
        {"U", kTagU, -1, false, {0, 0, 0, 0, 0, 0}, 0, 0, 0, 1, 0},
        {"STRIKE", kTagStrike, -1, false, {0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 1},
        {"S", kTagS, -1, false, {0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 1},
        {"ADDRESS", kTagAddress, -1, false, {0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 0},
        {"STRONG", kTagStrong, -1, false, {0, 0, 0, 0, 0, 0}, 0, 1, 0, 0, 0},
        {"INPUT", kTagInput, -1, false, {0, 6, 0, 4, 5, 5}, 0, 0, 0, 0, 0},
        {"TEXTAREA", kTagTextarea, -1, false, {0, 6, 0, 4, 5, 5}, 0, 0, 0, 0, 0},
        {"FORM", kTagForm, -1, false, {0, 0, 0, 0, 10, 10}, 0, 0, 0, 0, 0},
        {"PRE", kTagPre, 283, true, {0, 0, 0, 0, 18, 18}, 0, 0, 0, 0, 0},
        {"LISTING", kTagListing, 283, true, {0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0},
        {"XMP", kTagXmp, 283, true, {0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0},
        {"PLAINTEXT", kTagPlaintext, 283, true, {0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0},
        // Fixed pitch within the text, in the text's colour.
        {"CODE", kTagCode, 283, false, {0, 0, 0, 0, 0, 0}, 0, 0, 1, 0, 0},
        {"TT", kTagTt, 283, false, {0, 0, 0, 0, 0, 0}, 0, 0, 1, 0, 0},
        {"KBD", kTagKbd, 283, false, {0, 0, 0, 0, 0, 0}, 0, 0, 1, 0, 0},
        {"SAMP", kTagSamp, 283, false, {0, 0, 0, 0, 0, 0}, 0, 0, 1, 0, 0},
    };
    // SCOPED_TRACE puts the row's name on every failure inside the loop, because one loop checks
    // all the rows.
    for (const Expected& e : rows) {
        SCOPED_TRACE(e.row);
        const FontStyle& s = SlotOf(table, e.slot);
        // A negative style means the slot must have no font of its own, rather than a font from
        // some other style.
        if (e.style < 0) {
            EXPECT_EQ(s.Font(), nullptr);
        } else {
            ASSERT_NE(s.Font(), nullptr);
            EXPECT_STREQ(s.Font()->faceName, ("F" + std::to_string(e.style)).c_str());
        }
        // CODE, TT, KBD and SAMP take style 283's font but not its colour, so their expected
        // colour is -1, as for the rows without a style.
        EXPECT_EQ(s.Color(), e.colour ? e.style * 16 + 1 : -1);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(s.Numbers().values[i], e.numbers[i]) << "number " << i + 1;
        EXPECT_EQ(s.Italic(), e.italic);
        EXPECT_EQ(s.Bold(), e.bold);
        EXPECT_EQ(s.Seventh(), e.seventh);
        EXPECT_EQ(s.Underline(), e.underline);
        EXPECT_EQ(s.StrikeOut(), e.strikeOut);
    }
    // A link takes [LINK]'s presentation; its colour only while COLOR is on.
    const FontStyle& link = table.ForElement(kTagA);
    // No font here, because MarkedStyles::Font refuses the links style while linkFont is false.
    // The colour, underline and bold come only from the Link() presentation.
    EXPECT_EQ(link.Font(), nullptr);
    EXPECT_EQ(link.Color(), 0x00FF0000);
    EXPECT_EQ(link.Underline(), 1);
    EXPECT_EQ(link.Bold(), 1);
    EXPECT_EQ(link.Italic(), 0);
    // colorOn was left as constructed up to here, and with that setting the link colour applied.
    // Turning it off and filling the same table again must drop the colour back to -1.
    styles.link.colorOn = false;
    // The table is filled again in place, so a second fill has to replace the A row's colour
    // rather than keep the earlier one.
    FillDefaultTextStyles(table, styles);
    EXPECT_EQ(table.ForElement(kTagA).Color(), -1);
    // A font chosen for links is theirs, the presentation kept.
    styles.linkFont = true;
    FillDefaultTextStyles(table, styles);
    ASSERT_NE(table.ForElement(kTagA).Font(), nullptr);
    // Face "F2" means the font came from style id 2, which MarkedStyles::Font serves only for
    // kStyleLinks.
    EXPECT_STREQ(table.ForElement(kTagA).Font()->faceName, "F2");
    EXPECT_EQ(table.ForElement(kTagA).Underline(), 1);
    // Types without a row have none of their own and answer the shared default.
    EXPECT_EQ(table.OwnForElement(kTagDiv), nullptr);
    EXPECT_EQ(&table.ForElement(kTagDiv), &table.Default());
}

// --- what the styles make of pages ------------------------------------------------------

int32_t Bottom(const LayoutElement* e) {
    return e->AbsoluteY() + static_cast<int32_t>(e->Height());
}

// Each page puts "One" above "Two". The gap is taken from the bottom of One's text fragment to the
// top of Two's, so it holds only the margins between the blocks.
TEST(DefaultTextStyleLayout, ParagraphsAreEighteenApartOnThePageAndInCells) {
    DefaultStylesTable styles;
    for (const char* page : {"<p>One<p>Two", "<table border=1><tr><td><p>One<p>Two</table>",
                             "<h3>One</h3><p>Two", "<ul><li>One</ul><p>Two"}) {
        Formatted f(page, 0);
        const LayoutElement* one = TextStarting(*f.root, "One");
        const LayoutElement* two = TextStarting(*f.root, "Two");
        ASSERT_TRUE(one && two) << page;
        // The larger of the two margins that meet (a heading's 20 below,
        // a list's 18) separates them.
        const int32_t gap = std::string(page).find("h3") != std::string::npos ? 20 : 18;
        EXPECT_EQ(two->AbsoluteY() - Bottom(one), gap) << page << "\n" << f.Dump();
    }
    // The first paragraph of the page keeps its space above.
    Formatted first("<p>One", 0);
    EXPECT_EQ(TextStarting(*first.root, "One")->AbsoluteY(), 18);
}

// The offsets checked here are differences between texts, so they hold wherever the lists sit on
// the page. The 50 for DD and the 30 and 10 for BLOCKQUOTE are the first numbers of those rows in
// the table above.
TEST(DefaultTextStyleLayout, DefinitionsAndQuotationsAreIndented) {
    DefaultStylesTable styles;
    Formatted dl("<dl><dt>Term<dd>Meaning</dl>", 0);
    const LayoutElement* term = TextStarting(*dl.root, "Term");
    const LayoutElement* meaning = TextStarting(*dl.root, "Meaning");
    ASSERT_TRUE(term && meaning);
    EXPECT_EQ(meaning->AbsoluteX() - term->AbsoluteX(), 50);
    EXPECT_EQ(meaning->AbsoluteY() - Bottom(term), 18) << "space above a definition";

    Formatted quote("<p>Out<blockquote>In</blockquote>", 0);
    const LayoutElement* out = TextStarting(*quote.root, "Out");
    const LayoutElement* in = TextStarting(*quote.root, "In");
    ASSERT_TRUE(out && in);
    EXPECT_EQ(in->AbsoluteX() - out->AbsoluteX(), 30);
    // Two steps up from the text is taken as the quotation's block, so 400 − 30 − 10 = 360 is its
    // width.
    const LayoutElement* block = in->Parent()->Parent();
    EXPECT_EQ(block->Width(), layout_test::kViewWidth - 40) << "30 on the left, 10 on the right";
}

// DefaultStylesTable gives PRE and CODE the fixed-pitch face. H1 keeps the proportional face at 22
// high and weight 700.
TEST(DefaultTextStyleLayout, PreIsInTheFixedPitchFaceAndHeadingsInTheirs) {
    DefaultStylesTable styles;
    Formatted f("<h1>Head</h1><p>Text <code>code</code><pre>Fixed\n</pre>", 0);
    // Returns an empty string when the text, its style or its font is missing, so a missing piece
    // fails as a mismatch instead of dereferencing null.
    auto face = [&](const char* text) -> std::string {
        const LayoutElement* e = TextStarting(*f.root, text);
        return e && e->Style() && e->Style()->font ? e->Style()->font->faceName : "";
    };
    EXPECT_EQ(face("Fixed"), "Courier New");
    EXPECT_EQ(face("code"), "Courier New");
    EXPECT_EQ(face("Head"), "Times New Roman");
    const LayoutElement* head = TextStarting(*f.root, "Head");
    EXPECT_EQ(head->Style()->font->height, -22) << "FONT.H1's size";
    EXPECT_EQ(head->Style()->font->weight, 700);
    EXPECT_EQ(TextStarting(*f.root, "code")->Style()->font->height, -10) << "CODE keeps the size of its text";
    // The flags of the styles: TH bold, S struck out, ADDRESS italic.
    Formatted flags("<table><tr><th>Head cell</table><p><s>struck</s> <address>Where</address>", 0);
    const LayoutElement* cell = TextStarting(*flags.root, "Head cell");
    const LayoutElement* struck = TextStarting(*flags.root, "struck");
    const LayoutElement* where = TextStarting(*flags.root, "Where");
    ASSERT_TRUE(cell && struck && where) << flags.Dump();
    EXPECT_EQ(cell->Style()->font->weight, 700);
    // Bit 2 of decorations is the one S sets for striking through.
    EXPECT_EQ(struck->Style()->decorations & 2, 2);
    EXPECT_EQ(where->Style()->font->italic, 1);
}

// The settings' defaults with COLOR.NORMAL set to (128,0,0).
class RedNormalText : public BuiltInTextStyles {
public:
    // Only the normal style gets 0x000080; every other style, H2 included, gets 0. Fonts and the
    // link presentation stay BuiltInTextStyles' own.
    RedNormalText() : BuiltInTextStyles(10) {}
    int32_t Color(int id) const override { return id == kStyleNormal ? 0x000080 : 0; }
};

TEST(DefaultTextStyleLayout, TextTakesTheNormalColourAndLinksTheLinkColour) {
    DefaultStylesTable styles;
    // The shared table is filled again from RedNormalText, so the pages below are formatted with
    // these colours.
    FillDefaultTextStyles(styles.Table(), RedNormalText());
    Formatted f("<p>Plain <a href=x>link</a> <a name=n>anchor</a><h2>Head</h2>", 0);
    EXPECT_EQ(TextStarting(*f.root, "Plain")->Style()->textColor, 0x000080u);
    EXPECT_EQ(TextStarting(*f.root, "link")->Style()->textColor, 0xFF0000u) << "[LINK]'s blue";
    EXPECT_EQ(TextStarting(*f.root, "anchor")->Style()->textColor, 0x000080u) << "no link: the text's colour";
    EXPECT_EQ(TextStarting(*f.root, "Head")->Style()->textColor, 0u) << "COLOR.H2";
    // The page's colours win.
    Formatted page("<body text=#00ff00 link=#ff00ff><p>Plain <a href=x>link</a><h2>Head</h2>", 0);
    EXPECT_EQ(TextStarting(*page.root, "Plain")->Style()->textColor, 0x00FF00u);
    EXPECT_EQ(TextStarting(*page.root, "link")->Style()->textColor, 0xFF00FFu);
    EXPECT_EQ(TextStarting(*page.root, "Head")->Style()->textColor, 0x00FF00u);
}

// Each rule's box is 10 above the bar, then its thickness, then 10 below. A shaded rule is never
// thinner than 2, so size=1 stays 2 unless noshade is also set. Positions follow the 400-unit
// view: 50% is 200, right alignment puts x at 400 − 50 = 350, and centring at (400 − 50) / 2 =
// 175.
TEST(DefaultTextStyleLayout, RulesKeepTheirThicknessShadingAndPlace) {
    DefaultStylesTable styles;
    struct Case {
        const char* page;
        int32_t thickness;
        bool shaded;
        int32_t x, width;
    } cases[] = {
        {"<hr>", 2, true, 0, 400},
        {"<hr noshade>", 1, false, 0, 400},
        {"<hr noshade size=1>", 1, false, 0, 400},
        {"<hr size=1>", 2, true, 0, 400},
        {"<hr size=6 noshade>", 6, false, 0, 400},
        {"<hr width=50>", 2, true, 0, 50},
        {"<hr width=50%>", 2, true, 0, 200},
        {"<hr width=50 align=right>", 2, true, 350, 50},
        {"<hr width=50 align=center>", 2, true, 175, 50},
        {"<center><hr width=50></center>", 2, true, 175, 50},
        {"<div align=right><hr width=50></div>", 2, true, 350, 50},
    };
    for (const Case& c : cases) {
        Formatted f(c.page, 0);
        const auto* rule = static_cast<const RuleBox*>(OfKind(*f.root, LayoutElement::kRuleBox));
        ASSERT_NE(rule, nullptr) << c.page;
        EXPECT_EQ(rule->Thickness(), c.thickness) << c.page;
        EXPECT_EQ(rule->Has(RuleBox::kShaded), c.shaded) << c.page;
        EXPECT_EQ(rule->BarTop(), 10) << c.page;
        EXPECT_EQ(static_cast<int32_t>(rule->Height()), 10 + c.thickness + 10) << c.page;
        EXPECT_EQ(rule->AbsoluteX(), c.x) << c.page;
        EXPECT_EQ(rule->Width(), c.width) << c.page;
    }
    // Painted: a shaded rule is its dark top edge and light bottom edge, a
    // plain one a filled bar of its thickness, never the whole box.
    auto paint = [](const char* page) {
        Formatted f(page, 0);
        f.device.ClearLog();
        PaintRequest request;
        request.clipWidth = 400;
        request.clipHeight = 300;
        f.root->PaintTree(f.device, request);
        std::vector<std::string> drawn;
        for (const std::string& line : f.device.Log()) {
            if (line.rfind("line", 0) == 0 || line.rfind("fill", 0) == 0) drawn.push_back(line);
        }
        return drawn;
    };
    // The 100-wide shaded bar is 2 thick from y 10: a line at y 10 for its top edge and a line at
    // y 11 for its bottom.
    const std::vector<std::string> shaded = paint("<hr width=100>");
    ASSERT_EQ(shaded.size(), 2u);
    EXPECT_NE(shaded[0].find(" 0,10 100,10"), std::string::npos) << shaded[0];
    EXPECT_NE(shaded[1].find(" 0,11 100,11"), std::string::npos) << shaded[1];
    // The plain one-unit bar is a single fill from y 10 to 11, which shows that the box's 10-unit
    // margins are not painted.
    EXPECT_EQ(paint("<hr width=100 noshade size=1>"),
              (std::vector<std::string>{"fill 0,10,100,11 color 000000"}));
}

// Worked cases: padding 3 makes 2 + 3 + 3 = 8. A width of 2000 is cut to 400 − 10 = 390. 50% is
// 195, half of that 390 rather than of the 1000-unit block. A 50-unit left margin leaves 400 − 10
// − 50 = 340. The 300-unit block fits, so it is not cut.
TEST(DefaultTextStyleLayout, RulesTakeTheirStylesEdgesAndStayInTheView) {
    DefaultStylesTable styles;
    // The rule's default style keeps 10 above and 10 below the bar; a
    // style's margins replace those, its padding thickens the bar. In a
    // block wider than the 400-unit view the rule ends 10 short of the
    // view's right edge.
    struct Case {
        const char* page;
        int32_t barTop, thickness, below;
        int32_t x, width;
    } cases[] = {
        {"<hr>", 10, 2, 10, 0, 400},
        {"<hr style=\"padding: 3px\">", 10, 8, 10, 0, 400},
        {"<hr noshade size=1 style=\"padding-top: 4px\">", 10, 5, 10, 0, 400},
        {"<hr style=\"margin-top: 4px; margin-bottom: 6px\">", 4, 2, 6, 0, 400},
        {"<div style=\"width: 1000px\"><hr></div>", 10, 2, 10, 0, 390},
        {"<div style=\"width: 1000px\"><hr width=2000></div>", 10, 2, 10, 0, 390},
        {"<div style=\"width: 1000px\"><hr width=50%></div>", 10, 2, 10, 0, 195},
        {"<div style=\"width: 1000px; margin-left: 50px\"><hr></div>", 10, 2, 10, 50, 340},
        {"<div style=\"width: 1000px\"><hr width=100></div>", 10, 2, 10, 0, 100},
        {"<div style=\"width: 300px\"><hr></div>", 10, 2, 10, 0, 300},
    };
    for (const Case& c : cases) {
        Formatted f(c.page, 0);
        const auto* rule = static_cast<const RuleBox*>(OfKind(*f.root, LayoutElement::kRuleBox));
        ASSERT_NE(rule, nullptr) << c.page;
        EXPECT_EQ(rule->BarTop(), c.barTop) << c.page << "\n" << f.Dump();
        EXPECT_EQ(rule->Thickness(), c.thickness) << c.page << "\n" << f.Dump();
        EXPECT_EQ(static_cast<int32_t>(rule->Height()), c.barTop + c.thickness + c.below) << c.page;
        EXPECT_EQ(rule->AbsoluteX(), c.x) << c.page << "\n" << f.Dump();
        EXPECT_EQ(rule->Width(), c.width) << c.page << "\n" << f.Dump();
    }
    // The padded bar is painted whole: 1 + 3 + 3 units from 10 down.
    Formatted padded("<hr width=100 noshade size=1 style=\"padding: 3px\">", 0);
    padded.device.ClearLog();
    PaintRequest request;
    request.clipWidth = 400;
    request.clipHeight = 300;
    padded.root->PaintTree(padded.device, request);
    std::vector<std::string> drawn;
    for (const std::string& line : padded.device.Log()) {
        if (line.rfind("fill", 0) == 0) drawn.push_back(line);
    }
    EXPECT_EQ(drawn, (std::vector<std::string>{"fill 0,10,100,17 color 000000"}));
}

// The control must follow "a" with no gap, and "b" must start 6 past the control's right edge. The
// control sits 5 below its line's top, and the line is 5 + height + 5 high, for example 23 for a
// check box.
TEST(DefaultTextStyleLayout, FormControlsKeepTheirStylesSpacingInLinesAndCells) {
    DefaultStylesTable styles;
    layout_test::Controls controls;
    RegisterFormControlFactory(&controls);
    // INPUT, SELECT and TEXTAREA keep 6 units on their right and 5 above
    // and below; the fake controls are 150 x 20 (check boxes 13 x 13), the
    // box 2 units taller except for check boxes.
    struct Case {
        const char* control;
        int32_t width, height;
    } cases[] = {
        {"<input name=a>", 150, 22},
        {"<select name=s><option>one</select>", 150, 22},
        {"<textarea name=t>text</textarea>", 150, 22},
        {"<input type=checkbox name=c>", 13, 13},
    };
    for (const Case& c : cases) {
        Formatted f(std::string("<form>a ") + c.control + "b</form>", 0);
        const LayoutElement* box = OfKind(*f.root, LayoutElement::kFormControlBox);
        const LayoutElement* a = TextStarting(*f.root, "a");
        const LayoutElement* b = TextStarting(*f.root, "b");
        ASSERT_TRUE(box && a && b) << c.control << "\n" << f.Dump();
        EXPECT_EQ(box->Width(), c.width) << c.control;
        EXPECT_EQ(static_cast<int32_t>(box->Height()), c.height) << c.control;
        EXPECT_EQ(box->AbsoluteX(), a->AbsoluteX() + a->Width()) << c.control << "\n" << f.Dump();
        EXPECT_EQ(b->AbsoluteX(), box->AbsoluteX() + c.width + 6) << c.control << "\n" << f.Dump();
        const LayoutElement* line = box->Parent();
        EXPECT_EQ(box->Y(), 5) << c.control << "\n" << f.Dump();
        EXPECT_EQ(static_cast<int32_t>(line->Height()), 5 + c.height + 5) << c.control << "\n" << f.Dump();
    }
    // Measured in a cell, a control counts its margins: 150 + 6, or its
    // style's own.
    const struct {
        const char* cell;
        int32_t width;
    } cells[] = {
        {"<input name=a>", 156},
        {"<select name=s><option>one</select>", 156},
        {"<textarea name=t>x</textarea>", 156},
        {"<input name=a style=\"margin-left: 5px; margin-right: 7px\">", 162},
    };
    // Formatted with -1 and measured as in CellContentTest. Here the default styles add the 6-unit
    // right margin, and a style's margins of 5 and 7 replace it.
    for (const auto& c : cells) {
        Formatted f(std::string("<table><tr><td>") + c.cell + "</table>", -1);
        TableMeasure measure;
        TableLayout(*f.formatter).MeasureTable(f.content.Root()->FindFirstOfType(kTagTable), measure);
        ASSERT_EQ(measure.columns, 1) << c.cell;
        EXPECT_EQ(measure.column[0].narrowest, c.width) << c.cell;
        EXPECT_EQ(measure.column[0].widest, c.width) << c.cell;
    }
    // `controls` is local, so the factory is cleared before the test ends.
    RegisterFormControlFactory(nullptr);
}

TEST(DefaultTextStyleLayout, ListMarkersReachTheItemsFirstLine) {
    DefaultStylesTable styles;
    // An item whose content starts with a paragraph keeps its bullet, left
    // of the paragraph's first line.
    Formatted nested("<ul><li><p>Para</ul>", 0);
    // The marker shares the paragraph text's parent, so it moved into the paragraph's first line.
    // Its right edge touches the text.
    const LayoutElement* marker = OfKind(*nested.root, LayoutElement::kListMarkerBox);
    const LayoutElement* para = TextStarting(*nested.root, "Para");
    ASSERT_TRUE(marker && para) << nested.Dump();
    EXPECT_EQ(marker->Parent(), para->Parent()) << nested.Dump();
    EXPECT_EQ(marker->AbsoluteX() + marker->Width(), para->AbsoluteX());
    // list-style-type none: no marker; inside: the marker starts the text.
    Formatted none("<style>li {list-style-type: none}</style><ul><li>Item</ul>", 0);
    EXPECT_EQ(OfKind(*none.root, LayoutElement::kListMarkerBox), nullptr);
    Formatted square("<style>ul {list-style-type: square}</style><ul><li>Item</ul>", 0);
    const LayoutElement* squareMarker = OfKind(*square.root, LayoutElement::kListMarkerBox);
    ASSERT_NE(squareMarker, nullptr);
    EXPECT_EQ(static_cast<const ListMarkerBox*>(squareMarker)->MarkerType(), 98);
    Formatted inside("<style>li {list-style-position: inside}</style><ul><li>Item</ul>", 0);
    const LayoutElement* insideMarker = OfKind(*inside.root, LayoutElement::kListMarkerBox);
    const LayoutElement* item = TextStarting(*inside.root, "Item");
    ASSERT_TRUE(insideMarker && item);
    // With position inside, the marker opens its line at x 0, and the item's text starts right
    // after the marker's width.
    EXPECT_EQ(insideMarker->X(), 0);
    EXPECT_EQ(item->X(), insideMarker->Width());
}

// With dot.gif known at 7 by 9, an image box replaces the marker box entirely. The last
// registration with the image table names that box, so later image data reaches it.
TEST(DefaultTextStyleLayout, AListStyleImageIsTheMarkerOnceItsSizeIsKnown) {
    DefaultStylesTable styles;
    const char* page = "<style>li {list-style-image: url(dot.gif)}</style><ul><li>Item</ul>";
    layout_test::ImageTable known;
    ImageLookup dot;
    dot.number = 1;
    dot.sizeKnown = true;
    dot.width = 7;
    dot.height = 9;
    known.images["dot.gif"] = dot;
    Formatted f(page, 0, layout_test::kViewWidth, &known);
    const LayoutElement* picture = OfKind(*f.root, LayoutElement::kImageBox);
    ASSERT_NE(picture, nullptr) << f.Dump();
    EXPECT_EQ(OfKind(*f.root, LayoutElement::kListMarkerBox), nullptr);
    EXPECT_EQ(picture->Width(), 7);
    EXPECT_EQ(static_cast<int32_t>(picture->Height()), 9);
    EXPECT_EQ(picture->AbsoluteX() + 7, TextStarting(*f.root, "Item")->AbsoluteX())
        << "it hangs left of the text";
    ASSERT_FALSE(known.registered.empty());
    EXPECT_EQ(known.registered.back().second, picture) << "repainted as the picture arrives";
    // Still loading: the bullet stands in, and the page is laid out again
    // once the size is there.
    layout_test::ImageTable loading;
    // The same lookup is reused for the second table, now not sized but still loading. The bullet
    // marker is then laid out, and the formatter reports that a size is awaited so the page can be
    // laid out again.
    dot.sizeKnown = false;
    dot.loading = true;
    loading.images["dot.gif"] = dot;
    Formatted waiting(page, 0, layout_test::kViewWidth, &loading);
    EXPECT_NE(OfKind(*waiting.root, LayoutElement::kListMarkerBox), nullptr);
    EXPECT_TRUE(waiting.formatter->ImageSizeAwaited());
}

}  // namespace
