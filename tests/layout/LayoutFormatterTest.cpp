// The formatter on the device with fixed metrics: golden dumps of the box
// trees of small fixture pages, the same pages formatted in many small
// steps, budgets, no-break runs, small capitals, list markers, tables,
// images and their sizes, embeds, form-control boxes and floats.
// tools/update-layout-golden.sh rewrites the expected dumps.
#include <cfloat>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "html/DocumentContent.h"
#include "html/HtmlElement.h"
#include "html/HtmlTables.h"
#include "layout/FixedMetricsDevice.h"
#include "layout/FloatLayout.h"
#include "layout/FormControl.h"
#include "layout/LayoutFormatter.h"
#include "layout/LayoutTable.h"
#include "layout/PageImages.h"
#include "layout/XbmImage.h"
#include "net/UrlRecord.h"
#include "tests/html/HtmlTestPages.h"
#include "tests/layout/BoxSearch.h"
#include "tests/layout/DefaultStyles.h"
#include "tests/layout/FormattedPage.h"
#include "tests/layout/LayoutFakes.h"
#include "tests/support/TestPaths.h"

namespace {

const char* const kPages[] = {"paragraphs",  "lists",         "pre",          "nobr",    "table-simple",
                              "table-spans", "table-caption", "table-nested", "floats",  "images",
                              "clear",       "table-floats",  "backgrounds",  "ordinary"};
// Pages whose boxes number their pictures in an image table.
bool WithImages(const std::string& name) {
    return name == "backgrounds";
}
using layout_test::kViewWidth;

using layout_test::Controls;
using layout_test::Formatted;
using layout_test::ImageTable;

// Builds the path of a fixture file under tests/layout/golden from the page name and a suffix,
// such as ".html" for the source page or ".expected" for its dump.
std::string PagePath(const std::string& name, const char* suffix) {
    return testing_support::SourcePath("tests/layout/golden/" + name + suffix);
}

// The pages are laid out with the default text styles, as in the program.
TEST(LayoutGolden, PagesGiveTheirExpectedBoxTrees) {
    layout_test::DefaultStylesTable styles;
    // With ZINTU_UPDATE_GOLDEN set to any value, the loop writes each page's dump as its new
    // expected file and skips the comparison for that page.
    const bool update = std::getenv("ZINTU_UPDATE_GOLDEN") != nullptr;
    for (const char* name : kPages) {
        const std::string page = testing_support::ReadWholeFile(PagePath(name, ".html"));
        // An empty read means the fixture file is missing or empty, so the page name is reported
        // and the test stops instead of comparing a dump of nothing.
        ASSERT_FALSE(page.empty()) << name;
        PageImages table;
        // Only the pages that WithImages names get a PageImages table; the others are formatted
        // with no image source.
        Formatted f(page, 0, kViewWidth, WithImages(name) ? &table : nullptr);
        // The budget of 0 runs one step with the formatter's unlimited budget, so anything other
        // than kResultDone means that single step did not finish the page.
        EXPECT_EQ(f.lastResult, kResultDone) << name;
        if (update) {
            testing_support::WriteWholeFile(PagePath(name, ".expected"), f.Dump());
            continue;
        }
        EXPECT_EQ(f.Dump(), testing_support::ReadWholeFile(PagePath(name, ".expected"))) << name;
    }
}

TEST(LayoutGolden, SmallStepsGiveTheSameTree) {
    layout_test::DefaultStylesTable styles;
    for (const char* name : kPages) {
        const std::string page = testing_support::ReadWholeFile(PagePath(name, ".html"));
        // Each page's URLs are its own: a table for each.
        PageImages table;
        // The reference dump comes from one unlimited step, with its own table, so its image
        // numbers start afresh.
        const std::string whole = Formatted(page, 0, kViewWidth, WithImages(name) ? &table : nullptr).Dump();
        for (int budget : {1, 2, 3, 7}) {
            // Each budget gets a fresh table, because numbers handed out in an earlier run would
            // change the numbers in the stepped dump.
            PageImages steppedTable;
            Formatted stepped(page, budget, kViewWidth, WithImages(name) ? &steppedTable : nullptr);
            // Budget 1 must really cut the work: if one step finished the page, the comparison
            // below would not test resumption at all.
            if (budget == 1) {
                EXPECT_GT(stepped.steps, 1) << name;
            }
            // Budgets 1, 2, 3 and 7 must all give the same tree as the single unlimited step,
            // whatever point each cut falls at.
            EXPECT_EQ(stepped.Dump(), whole) << name << " budget " << budget;
        }
    }
}

TEST(LayoutFormatter, TwoHundredFiftyParagraphsStopAtTheBudget) {
    std::string page;
    for (int i = 0; i < 250; ++i) page += "<p>Paragraph " + std::to_string(i) + "\n";
    // The same page formatted in one unlimited step gives the tree that the stepped result is
    // compared with at the end.
    Formatted whole(page, 0);
    DocumentContent content;
    html_test::FeedWhole(content, page);
    // The formatter is built by hand rather than through Formatted, so the test can look at
    // IsComplete between single steps; the device and request match those of Formatted.
    FixedMetricsDevice device(kViewWidth, 300);
    device.SetFontHeight(10);
    LayoutRequest request;
    request.width = kViewWidth;
    BlockBox root(nullptr, &request, nullptr, nullptr);
    LayoutFormatter formatter(device, content.GetPage());
    // With 250 paragraphs, the first step with kStepBudget must run out of budget and leave the
    // formatter incomplete.
    EXPECT_EQ(formatter.FormatStep(content.Root(), &root, kStepBudget), kResultBudgetOut);
    EXPECT_FALSE(formatter.IsComplete());
    int steps = 1;
    while (formatter.FormatStep(content.Root(), &root, kStepBudget) == kResultBudgetOut) ++steps;
    EXPECT_TRUE(formatter.IsComplete());
    EXPECT_GE(steps, 2);
    EXPECT_EQ(DumpLayoutTree(root), whole.Dump());
}

int CountTexts(const LayoutElement& e) {
    // The bool converts to 0 or 1, so each text fragment counts once, and the recursion adds the
    // counts of its children.
    int n = e.GetKind() == LayoutElement::kTextFragment;
    for (const LayoutElement* c = e.FirstChild(); c; c = c->NextSibling()) n += CountTexts(*c);
    return n;
}

using layout_test::FindText;

TEST(LayoutFormatter, SmallCapitalsCutRunsAtEveryChangeOfCase) {
    Formatted f("<p style=\"font-variant: small-caps\">AbC", 0);
    // "AbC" becomes three fragments, one per change of case: "A", "b" and "C".
    EXPECT_EQ(CountTexts(*f.root), 3);
    const LayoutElement* lower = FindText(*f.root, "b");
    ASSERT_NE(lower, nullptr);
    EXPECT_TRUE(lower->Has(LayoutElement::kSmallText));
    // The lowercase letter is drawn at 0.8 of the font, so its 5 units shrink to 5 * 0.8 = 4.
    EXPECT_EQ(lower->Width(), 4) << "drawn at 0.8 of the height";
    EXPECT_FALSE(FindText(*f.root, "A")->Has(LayoutElement::kSmallText));
}

TEST(LayoutFormatter, AnUnbreakableRunMovesToTheNextLineWhole) {
    // 80 characters fit on a line of 400 units. The run's first part fits
    // after the w's; its second part does not, so the whole run, the part
    // already placed included, moves to the next line.
    const std::string first(10, 'a'), second(30, 'b'), third(20, 'c');
    // The 30 w's and their space take 155 units. The 11 characters of the first part bring this to
    // 210, and the 51 characters of the second part (255 more) would reach 465, past 400.
    Formatted f(
        "<p>" + std::string(30, 'w') + " <nobr>" + first + " <i>" + second + " " + third + "</i></nobr> end",
        0);
    const LayoutElement* moved = FindText(*f.root, first + " ");
    ASSERT_NE(moved, nullptr) << f.Dump();
    EXPECT_EQ(moved->X(), 0) << f.Dump();
    const LayoutElement* line = moved->Parent();
    ASSERT_NE(line->PrevSibling(), nullptr);
    EXPECT_EQ(CountTexts(*line->PrevSibling()), 1) << "the w's stay alone";
    // The rest of the run follows the moved part on the same line, so the run is not split between
    // lines.
    EXPECT_EQ(FindText(*f.root, second + " " + third)->Parent(), line) << f.Dump();

    Formatted alone("<p><nobr>" + std::string(50, 'n') + " " + std::string(50, 'm') + "</nobr>", 0);
    // The run of 50 n, a space and 50 m has nowhere better to go, so it stays one fragment: 101
    // characters * 5 = 505 units, wider than the 400 of the line.
    EXPECT_EQ(CountTexts(*alone.root), 1) << "a run alone on its line overflows it";
    EXPECT_EQ(alone.root->FirstChild()->FirstChild()->Width(), 505);
}

TEST(LayoutFormatter, StyleChangesStayWithTheirElement) {
    // The 20px font gives 10 units a character, so "big" takes 30; " small" returns to 5 units a
    // character, and its 6 characters also take 30.
    Formatted f("<p><b style=\"font-size: 20px\">big</b> small", 0);
    const LayoutElement* big = FindText(*f.root, "big");
    const LayoutElement* small = FindText(*f.root, " small");
    ASSERT_NE(big, nullptr);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(big->Width(), 30);
    EXPECT_EQ(small->Width(), 30);
}

// --- tables ----------------------------------------------------------------------

// The boxes made for elements of a type, in document order.
void CollectBoxes(const LayoutElement& e, int type, std::vector<const LayoutElement*>& out) {
    // Boxes with no element, such as the empty cells that fill out a table row, are skipped. The
    // walk is depth first in child order, so the vector follows document order.
    if (e.Element() && e.Element()->Type() == type) out.push_back(&e);
    for (const LayoutElement* c = e.FirstChild(); c; c = c->NextSibling()) CollectBoxes(*c, type, out);
}
std::vector<const LayoutElement*> Boxes(const Formatted& f, int type) {
    std::vector<const LayoutElement*> out;
    CollectBoxes(*f.root, type, out);
    return out;
}

TEST(LayoutTable, TheExampleTableMeasuresAndFitsWideAndNarrowContexts) {
    // Each cell: narrowest 50 (the longer word), widest 100 (both words).
    const std::string page = "<table border=1><tr><td>aaaaaaaaa bbbbbbbbbb<td>aaaaaaaaa bbbbbbbbbb</table>";
    Formatted f(page, 0, 600);
    TableMeasure measure;
    // MeasureTable is called directly on the table element of the formatted page, so the totals
    // can be checked apart from the widths that layout gives.
    TableLayout(*f.formatter).MeasureTable(f.content.Root()->FindFirstOfType(kTagTable), measure);
    EXPECT_EQ(measure.columns, 2);
    // Both totals carry the same 15 units over the 2 * 50 and 2 * 100 of the columns: 115 and 215.
    EXPECT_EQ(measure.totalNarrowest, 115);
    EXPECT_EQ(measure.totalWidest, 215);

    // A cell box is its column plus padding (2) and frame (1) on each side.
    const struct {
        int32_t view, column, table;
    } cases[] = {
        {600, 100, 217},  // the widest total, and a frame unit per column
        {150, 67, 151},   // 50 + 17 each: a total of 149, one unit short
    };
    for (const auto& c : cases) {
        Formatted laid(page, 0, c.view);
        const auto cells = Boxes(laid, kTagTd);
        ASSERT_EQ(cells.size(), 2u) << c.view;
        for (const LayoutElement* cell : cells) EXPECT_EQ(cell->Width(), c.column + 6) << c.view;
        EXPECT_EQ(Boxes(laid, kTagTable)[0]->Width(), c.table) << c.view;
        // The second cell starts after the table's 1-unit frame, the first cell's full width and 1
        // unit of spacing: at 600 that is 1 + 106 + 1 = 108.
        EXPECT_EQ(cells[1]->X(), 1 + c.column + 6 + 1) << "after the spacing";
    }
}

TEST(LayoutTable, CellsAsWideAsTheyCanBeNarrowLayOut) {
    const struct {
        const char* page;
        int32_t view, cell, table;
    } cases[] = {
        // Fixed at 101: every column gets 10 + (101 - 70) / 3.
        {"<table width=101><tr><td width=10>a<td width=10>b<td width=10>c</table>", 400, 28 + 4, 100},
        // Wider than the view: every column keeps its 500.
        {"<table><tr><td width=500>a<td width=500>b<td width=500>c</table>", 600, 500 + 4, 1516},
    };
    for (const auto& c : cases) {
        Formatted f(c.page, 0, c.view);
        // Each case must finish in its single unlimited step before the widths are checked.
        EXPECT_EQ(f.lastResult, kResultDone) << c.page;
        const auto cells = Boxes(f, kTagTd);
        ASSERT_EQ(cells.size(), 3u) << c.page;
        for (const LayoutElement* cell : cells) EXPECT_EQ(cell->Width(), c.cell) << c.page;
        EXPECT_EQ(Boxes(f, kTagTable)[0]->Width(), c.table) << c.page;
    }
}

TEST(LayoutTable, SpansAndTheGridAreBounded) {
    // A span beyond 255 columns or the remaining rows is cut.
    Formatted wide("<table><tr><td colspan=100000>wide<tr><td>a</table>", 0);
    const auto wideRows = Boxes(wide, kTagTr);
    ASSERT_EQ(wideRows.size(), 2u);
    int leftOver = 0;
    // The row's cells with no element are the empty filler boxes. With the first row's span cut to
    // 255 columns, the second row holds its one real cell and 254 fillers.
    for (const LayoutElement* c = wideRows[1]->FirstChild(); c; c = c->NextSibling())
        leftOver += !c->Element();
    EXPECT_EQ(leftOver, 254) << "the second row's cell and the empty rest of 255 columns";

    Formatted tall("<table><tr><td rowspan=100000>tall<td>1<tr><td>2</table>", 0);
    const auto rows = Boxes(tall, kTagTr);
    ASSERT_EQ(rows.size(), 2u);
    const auto cells = Boxes(tall, kTagTd);
    ASSERT_EQ(cells.size(), 3u);
    // The cell's height is compared with the distance from the top of the first row to the bottom
    // of the second, so the span of 100000 ends with the last row.
    EXPECT_EQ(static_cast<int64_t>(cells[0]->Height()), rows[1]->Y() + rows[1]->Height() - rows[0]->Y())
        << "the span ends at the table's end";
    // The second row's only cell sits in the second column, because the first column is still
    // covered by the span from the row above.
    EXPECT_EQ(cells[2]->X(), cells[1]->X()) << "the second row starts after the covered column";

    // Rows x columns x 28 bytes beyond the grid's bound: the columns past
    // it are not laid out, and the page still completes.
    std::string hostile = "<table>";
    for (int r = 0; r < 5; ++r) {
        hostile += "<tr>";
        // Five rows of 300 cells, each spanning 255 columns, ask for a grid far beyond
        // kMaxTableGridBytes.
        for (int c = 0; c < 300; ++c) hostile += "<td colspan=255>x";
    }
    hostile += "</table><p>after";
    Formatted f(hostile, 0);
    EXPECT_EQ(f.lastResult, kResultDone);
    // The grid keeps as many columns as fit the byte bound across 5 rows of sizeof(TableColumn)
    // each, and only those are laid out.
    const int64_t columnsKept = kMaxTableGridBytes / (5 * static_cast<int64_t>(sizeof(TableColumn)));
    // Each row keeps the cells that start within the kept columns: the kept count divided by 255
    // and rounded up, as (columnsKept + 254) / 255, for each of the 5 rows.
    EXPECT_EQ(static_cast<int64_t>(Boxes(f, kTagTd).size()), 5 * ((columnsKept + 254) / 255));
    // The paragraph after the table must still be laid out, so cutting the grid does not end the
    // page early.
    EXPECT_NE(FindText(*f.root, "after"), nullptr);
}

TEST(LayoutTable, ATableIsLaidOutWholeInOneStep) {
    std::string page = "<p>before<table>";
    for (int i = 0; i < 300; ++i) page += "<tr><td>row " + std::to_string(i);
    page += "</table><p>after";
    const Formatted whole(page, 0);

    // Its 300 rows do not use up the step's budget of 200.
    const Formatted stepped(page, kStepBudget);
    // A table counts as a whole against the budget, so the stepped run ends in a single step with
    // the same tree as the unlimited run.
    EXPECT_EQ(stepped.steps, 1);
    EXPECT_EQ(stepped.lastResult, kResultDone);
    EXPECT_EQ(stepped.Dump(), whole.Dump());

    // A stop element inside the table: the step stops before the table, the
    // next lays it out whole.
    Formatted waiting(page, -1);
    HtmlElement* cell = waiting.content.Root()->FindFirstOfType(kTagTd);
    // With the first TD as the stop element, the step returns kResultStopped before the table and
    // places only the paragraph in front of it.
    EXPECT_EQ(waiting.formatter->FormatStep(waiting.content.Root(), waiting.root.get(), kStepBudget, cell),
              kResultStopped);
    EXPECT_TRUE(Boxes(waiting, kTagTable).empty()) << "nothing of the table before it is all there";
    EXPECT_NE(FindText(*waiting.root, "before"), nullptr);
    // The next step, with no stop element, resumes and lays out the whole table and what follows
    // it, to the same tree as the unlimited run.
    EXPECT_EQ(waiting.formatter->FormatStep(waiting.content.Root(), waiting.root.get(), kStepBudget),
              kResultDone);
    EXPECT_EQ(waiting.Dump(), whole.Dump());
}

// The lines of a box, however deep they lie.
void CollectLines(const LayoutElement& e, std::vector<const LayoutElement*>& out) {
    // Line boxes are gathered at any depth, so lines inside nested blocks, lists and PRE within a
    // cell all count.
    if (e.GetKind() == LayoutElement::kLineBox) out.push_back(&e);
    for (const LayoutElement* c = e.FirstChild(); c; c = c->NextSibling()) CollectLines(*c, out);
}

TEST(LayoutTable, CellsHoldWhatTheirMeasuresSay) {
    const struct {
        const char* content;
        size_t lines;  // at the widest
    } cases[] = {
        {"plain words in a row", 1},
        {"<b>bold words</b> and <i>italic</i> ones", 1},
        {"<font size=7>Big</font> and small", 1},
        {"glued<b>to</b>gether and apart", 1},
        {"<nobr>no break in here</nobr> but here", 1},
        {"with a <br>break and a longer second line", 2},
        {"<pre>pre line one\npre line two is longer</pre>", 2},
        {"<p>a paragraph</p><p>and another one</p>", 2},
        {"<div style=\"padding: 0 7px; border: 3px solid; margin: 0 11px\">framed words</div>", 1},
        {"<ul><li>listed words<li>more listed words</ul>", 2},
    };
    for (const auto& c : cases) {
        const std::string cell = std::string("<td>") + c.content;
        // Room enough: the lines as measured widest.
        Formatted wide("<table><tr>" + cell + "</table>", 0, 2000);
        const LayoutElement* box = Boxes(wide, kTagTd)[0];
        std::vector<const LayoutElement*> lines;
        CollectLines(*box, lines);
        EXPECT_EQ(lines.size(), c.lines) << c.content << "\n" << wide.Dump();
        // No room: the narrowest; no line reaches into the right padding.
        Formatted narrow("<table><tr>" + cell + "<td>" + std::string(300, 'x') + "</table>", 0, 60);
        box = Boxes(narrow, kTagTd)[0];
        lines.clear();
        CollectLines(*box, lines);
        for (const LayoutElement* line : lines) {
            // Each line must end inside the cell's content area: box->Width() - 2 leaves the
            // cell's 2 units of right padding clear.
            EXPECT_LE(line->X() + line->Width(), box->Width() - 2) << c.content << "\n" << narrow.Dump();
        }
    }
}

TEST(LayoutFormatter, ContentStartsInsideItsBoxsBorderAndPadding) {
    Formatted f("<div style=\"padding: 10px; border: 1px solid black\"><p>x</div>", 0);
    const LayoutElement* p = Boxes(f, kTagP)[0];
    // The P starts inside the DIV's 1-unit border and its 10 units of padding: 1 + 10 = 11 on each
    // axis.
    EXPECT_EQ(p->X(), 11);
    EXPECT_EQ(p->Y(), 11);
    // The DIV's height is 11 above, one line of 12, and 11 below: 34.
    EXPECT_EQ(p->Parent()->Height(), 34u) << f.Dump();
}

TEST(LayoutFormatter, JustifiedLinesFillTheirWidthButTheLastLineDoesNot) {
    // Two lines of 400 units: the first is stretched to the limit, its
    // trailing space not counted; the last keeps its natural width.
    Formatted f("<p style=\"text-align: justify\">" + std::string(30, 'a') + " " + std::string(30, 'b') +
                    " " + std::string(30, 'c') + "\n",
                0);
    const LayoutElement* block = f.root->FirstChild();
    ASSERT_NE(block, nullptr);
    const LayoutElement* first = block->FirstChild();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->NextSibling(), nullptr) << f.Dump();
    // The first line is stretched to exactly 400; its trailing space is not counted in the
    // stretch.
    EXPECT_EQ(first->Width(), 400) << f.Dump();
    EXPECT_LT(first->NextSibling()->Width(), 400) << f.Dump();

    Formatted br("<p style=\"text-align: justify\">one two<br>three four " + std::string(80, 'x') + "\n", 0);
    // "one two" is 7 characters, or 35 units, and stays that width because the BR ends its line,
    // even though the paragraph is justified.
    EXPECT_EQ(br.root->FirstChild()->FirstChild()->Width(), 35) << "a line a BR ends is not stretched";
}

// The styles of the text fragments, in document order.
void CollectTextStyles(const LayoutElement& e, std::vector<const BoxStyle*>& out) {
    // Pointers to the style records are gathered, not copies, so the test can see which fragments
    // share a single record.
    if (e.GetKind() == LayoutElement::kTextFragment) out.push_back(e.Style());
    for (const LayoutElement* c = e.FirstChild(); c; c = c->NextSibling()) CollectTextStyles(*c, out);
}

TEST(LayoutFormatter, RunsOfOneStyleShareOneRecordAndJustifiedRunsTakeTheirOwn) {
    std::string page;
    // Each of the 40 paragraphs gives three runs (plain, big and plain again), so there are more
    // than 120 fragments once the last paragraphs are added.
    for (int i = 0; i < 40; ++i) page += "<p>plain words <span style=\"font-size: 20px\">big words</span> plain again";
    page += "<p style=\"text-align: justify\">" + std::string(30, 'a') + " " + std::string(30, 'b') + " " +
            std::string(30, 'c') + "<p>plain at the end";
    Formatted f(page, 0);
    std::vector<const BoxStyle*> styles;
    CollectTextStyles(*f.root, styles);
    ASSERT_GT(styles.size(), 120u);
    const BoxStyle* plain = layout_test::FindText(*f.root, "plain words ")->Style();
    const BoxStyle* big = layout_test::FindText(*f.root, "big words")->Style();
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(big, nullptr);
    EXPECT_NE(plain, big) << "a larger run differs in its font";
    EXPECT_NE(plain->font->height, big->font->height);
    int shared = 0;
    // Every fragment whose style is one of the two shared records is counted, and only the
    // justified run on the stretched line may differ.
    for (const BoxStyle* s : styles) shared += s == plain || s == big;
    EXPECT_EQ(shared, static_cast<int>(styles.size()) - 1) << "every run but the stretched one links to one of the two";
    // The stretched line's runs have word spacing of their own; the shared
    // record the runs after them link to has none.
    const LayoutElement* stretched = layout_test::FindText(*f.root, std::string(30, 'a') + " " + std::string(30, 'b'));
    ASSERT_NE(stretched, nullptr) << f.Dump();
    // The stretched run carries a word spacing of its own, which differs from FLT_MAX, while the
    // shared plain record keeps FLT_MAX, as checked below.
    EXPECT_NE(stretched->Style()->wordSpacing, FLT_MAX);
    // The paragraph after the justified one links back to the shared plain record, so the
    // stretch's own record does not carry over.
    EXPECT_EQ(layout_test::FindText(*f.root, "plain at the end")->Style(), plain);
    EXPECT_EQ(plain->wordSpacing, FLT_MAX);
}

TEST(LayoutFormatter, TextIndentMovesOnlyTheFirstLine) {
    Formatted f("<p style=\"text-indent: 30px\">" + std::string(70, 'a') + " " + std::string(70, 'b') + "\n",
                0);
    const LayoutElement* first = f.root->FirstChild()->FirstChild();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->NextSibling(), nullptr) << f.Dump();
    // Only the first line moves by the 30 units of text-indent; the second line starts at 0.
    EXPECT_EQ(first->X(), 30) << f.Dump();
    EXPECT_EQ(first->NextSibling()->X(), 0);

    Formatted wide("<p style=\"text-indent: 600px\">word\n", 0);
    // An indent of 600 is wider than the 400 of the line, so the line starts at half the line,
    // 200.
    EXPECT_EQ(wide.root->FirstChild()->FirstChild()->X(), 200) << "wider than the line: half the line";
}

TEST(LayoutFormatter, EmptyParagraphsAndAlternativeContent) {
    Formatted f("<div>a</div><p></p><div>b</div>", 0);
    // The empty P is the second child of the root, so it is reached through the first DIV's
    // sibling.
    const LayoutElement* empty = f.root->FirstChild()->NextSibling();
    ASSERT_NE(empty, nullptr) << f.Dump();
    EXPECT_EQ(empty->GetKind(), LayoutElement::kLineBox) << f.Dump();
    // The empty paragraph still leaves a line box of one line's height, 12, and no width.
    EXPECT_EQ(empty->Height(), 12u);
    EXPECT_EQ(empty->Width(), 0);

    const std::string page = "<p>x<noembed>shown without plug-ins</noembed>";
    EXPECT_EQ(FindText(*Formatted(page, 0).root, "shown without plug-ins"), nullptr);
    // The last constructor argument turns plugins off, and only then is the NOEMBED text laid out.
    EXPECT_NE(FindText(*Formatted(page, 0, kViewWidth, nullptr, false).root, "shown without plug-ins"),
              nullptr);
}

// --- replaced elements ----------------------------------------------------------

const LayoutElement* FindKind(const LayoutElement& e, int kind, int skip = 0) {
    // A stack-based walk is used instead of recursion. Children are pushed in reverse so they pop
    // in order, which makes found a preorder list in document order.
    std::vector<const LayoutElement*> found;
    std::vector<const LayoutElement*> stack{&e};
    while (!stack.empty()) {
        const LayoutElement* at = stack.back();
        stack.pop_back();
        if (at->GetKind() == kind) found.push_back(at);
        std::vector<const LayoutElement*> children;
        for (const LayoutElement* c = at->FirstChild(); c; c = c->NextSibling()) children.push_back(c);
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    // skip is a zero-based index into the matches, so 1 gives the second box of that kind and an
    // index past the end gives nullptr.
    return skip < static_cast<int>(found.size()) ? found[skip] : nullptr;
}

TEST(ImageSize, GivenSizesPercentsAndTheImageAspect) {
    struct Case {
        const char* what;
        bool widthGiven, heightGiven;
        int32_t width, height;
        bool inCell, known;
        int32_t imageWidth, imageHeight;
        bool sized;
        int32_t wantWidth, wantHeight;
    };
    const Case cases[] = {
        {"both given", true, true, 40, 30, false, false, 0, 0, true, 40, 30},
        {"50% of a 600 view", true, true, -50, 10, false, false, 0, 0, true, 300, 10},
        {"0% is at least 1", true, true, 0, -0, false, false, 0, 0, true, 1, 1},
        {"only the height keeps the aspect", false, true, 0, 50, false, true, 100, 200, true, 25, 50},
        {"only the width keeps the aspect", true, false, 50, 0, false, true, 100, 200, true, 50, 100},
        {"nothing given: the image's size", false, false, 0, 0, false, true, 7, 9, true, 7, 9},
        {"unknown image, one size: placeholder", true, false, 50, 0, false, false, 0, 0, false, 0, 0},
        {"a percent in a cell counts as not given", true, true, -50, 10, true, true, 20, 40, true, 5, 10},
        {"an image 0 wide has no aspect", true, false, 50, 0, false, true, 0, 30, true, 50, 30},
        {"an image 0 high has no aspect", false, true, 0, 40, false, true, 30, 0, true, 30, 40},
        {"a 0 by 0 image is 1 by 1", false, false, 0, 0, false, true, 0, 0, true, 1, 1},
        {"huge sizes stay 16-bit", true, false, 30000, 0, false, true, 1, 60000, true, 30000, 32767},
    };
    for (const Case& c : cases) {
        ImageSizeRequest r;
        r.widthGiven = c.widthGiven;
        r.heightGiven = c.heightGiven;
        r.width = c.width;
        r.height = c.height;
        r.viewWidth = 600;
        r.viewHeight = 400;
        r.inCell = c.inCell;
        r.imageKnown = c.known;
        r.imageWidth = c.imageWidth;
        r.imageHeight = c.imageHeight;
        int32_t w = 0, h = 0;
        // The return value says whether a size was resolved; false means a placeholder stands in,
        // and w and h are then not checked.
        ASSERT_EQ(ResolveImageSize(r, w, h), c.sized) << c.what;
        if (!c.sized) continue;
        EXPECT_EQ(w, c.wantWidth) << c.what;
        EXPECT_EQ(h, c.wantHeight) << c.what;
    }
}

TEST(LayoutImages, SizesComeFromTheImageTableWithTheirAspect) {
    ImageTable table;
    table.images["tall.gif"] = ImageLookup{7, true, 100, 200, false};
    table.images["broken.gif"] = ImageLookup{8, true, 0, 0, false};
    // The ImageLookup fields are filled in declaration order. Each image's number is its first
    // field, which the test later reads back as 7 and 9.
    table.images["slow.gif"] = ImageLookup{9, false, 0, 0, true};
    Formatted f("<p><img src=tall.gif height=50><img src=broken.gif width=20><img src=slow.gif alt=wait>", 0,
                kViewWidth, &table);
    const LayoutElement* tall = FindKind(*f.root, LayoutElement::kImageBox);
    ASSERT_NE(tall, nullptr) << f.Dump();
    // Only HEIGHT=50 is given, so the 100 by 200 image's aspect gives a width of 25.
    EXPECT_EQ(tall->Width(), 25);
    EXPECT_EQ(tall->Height(), 50u);
    EXPECT_EQ(static_cast<const ImageBox*>(tall)->ImageNumber(), 7);
    const LayoutElement* broken = FindKind(*f.root, LayoutElement::kImageBox, 1);
    ASSERT_NE(broken, nullptr) << f.Dump();
    EXPECT_EQ(broken->Width(), 20);
    // The broken image is 0 by 0, so it has no aspect: WIDTH=20 stays and the height falls to the
    // lower limit of 1.
    EXPECT_EQ(broken->Height(), 1u) << "no aspect: the image's own height, at least 1";
    const LayoutElement* slow = FindKind(*f.root, LayoutElement::kAltTextBox);
    ASSERT_NE(slow, nullptr) << f.Dump();
    // The ALT text placeholder holds the text with a space after it.
    EXPECT_EQ(std::string(slow->TextPointer(), slow->TextLength()), "wait ") << "ALT texts end with a space";
    EXPECT_TRUE(f.formatter->ImageSizeAwaited());
    // Each of the three images registers its box with the table in page order, so the third entry
    // is the slow image's placeholder, number 9.
    ASSERT_EQ(table.registered.size(), 3u);
    EXPECT_EQ(table.registered[2].first, 9);
    EXPECT_EQ(table.registered[2].second, slow);

    // The same table is reused; tall.gif has its size known, so this layout awaits no image.
    Formatted known("<p><img src=tall.gif>", 0, kViewWidth, &table);
    EXPECT_FALSE(known.formatter->ImageSizeAwaited());
}

TEST(LayoutImages, TheNextLayoutSizesImagesThatHaveArrived) {
    // First layout: the image is unknown, a placeholder stands in and the
    // page's table holds an image to load for it.
    PageImages table;
    Formatted page("<p><img src=http://h/tall.xbm height=50 alt=wait>", 0, kViewWidth, &table);
    // The image is not yet in the table, so the formatter notes that a size is awaited and the
    // table records one new entry to load.
    EXPECT_TRUE(page.formatter->ImageSizeAwaited());
    ASSERT_EQ(table.ImageCount(), 1u);
    ASSERT_EQ(table.Entries().size(), 1u);
    EXPECT_EQ(table.Entries()[0].state, PageImages::kNew);

    // The data arrives: once its kind is known the image is made anew and
    // decoded (a 100 x 200 picture).
    UrlHandle url = table.Entries()[0].url;
    url->SetContentKind(4);
    ImageHandle decoded(new XbmImage);
    decoded->SetUrl(url);
    // The decoded image takes number 1 in the table, and the data is then decoded into it. The two
    // defines give the picture its 100 by 200 size.
    table.ReplaceImage(1, decoded, false);
    const std::string xbm = "#define tall_width 100\n#define tall_height 200\n";
    table.ImageByNumber(1)->Decode(reinterpret_cast<const uint8_t*>(xbm.data()),
                                   static_cast<uint32_t>(xbm.size()), false);

    // The page is formatted again and finds it decoded: HEIGHT=50 keeps
    // its aspect.
    table.KeepPreviousImages();
    // The images kept by KeepPreviousImages stay reachable while the table is cleared for a fresh
    // formatting. The test expects the next layout to find image 1 already decoded, and releases
    // the kept images at the end.
    table.ClearImages();
    table.ClearEntries();
    LayoutRequest request;
    request.width = kViewWidth;
    BlockBox root(nullptr, &request, nullptr, nullptr);
    // A new formatter on the same device and content lays out into a fresh root, as a page
    // formatted again would be.
    LayoutFormatter again(page.device, page.content.GetPage());
    again.SetImageSource(&table);
    EXPECT_EQ(again.FormatStep(page.content.Root(), &root, 1000000), kResultDone);
    const LayoutElement* image = FindKind(root, LayoutElement::kImageBox);
    ASSERT_NE(image, nullptr) << DumpLayoutTree(root);
    EXPECT_EQ(image->Width(), 25);
    EXPECT_EQ(image->Height(), 50u);
    EXPECT_FALSE(again.ImageSizeAwaited());
    ASSERT_EQ(table.Entries().size(), 1u);
    // The new layout records its image as done, so nothing is left to load.
    EXPECT_EQ(table.Entries()[0].state, PageImages::kDone) << "nothing left to load";
    // The kept images and the entries are dropped last, once nothing refers to them.
    table.ReleasePreviousImages();
    table.ClearEntries();
}

TEST(LayoutImages, StyleBackgroundImagesAreThePagesImagesInTheirBoxesStyles) {
    // A block and a table cell with a background image, one with another,
    // and a cell with its own BACKGROUND:
    // each box's style numbers the image (one URL, one number), repeats it
    // as asked, and the boxes are entries of the page's table, to be
    // repainted when the image arrives.
    PageImages table;
    Formatted f("<div style=\"background-image: url(http://h/t.gif)\">a</div>"
                "<div style=\"background-image: url(http://h/t.gif); background-repeat: repeat-x\">b</div>"
                "<table><tr><td style=\"background: url(http://h/u.gif)\">c<td>d</table>"
                "<div style=\"background-image: none\">e</div>"
                "<table><tr><td background=http://h/v.gif>f<td>g</table>",
                0, kViewWidth, &table);
    std::vector<const LayoutElement*> tiled;
    std::function<void(const LayoutElement&)> walk = [&](const LayoutElement& e) {
        // A box counts as tiled when its style holds an image number above 0; the DIV with
        // background-image: none and the cells without a background are left out.
        if (e.Style() && e.Style()->backgroundImage > 0) tiled.push_back(&e);
        for (const LayoutElement* c = e.FirstChild(); c; c = c->NextSibling()) walk(*c);
    };
    walk(*f.root);
    ASSERT_EQ(tiled.size(), 4u) << f.Dump();
    // The two DIVs name the same URL and share one image number; the cell's other URL gets
    // another.
    EXPECT_EQ(tiled[0]->Style()->backgroundImage, tiled[1]->Style()->backgroundImage);
    EXPECT_NE(tiled[0]->Style()->backgroundImage, tiled[2]->Style()->backgroundImage);
    EXPECT_EQ(tiled[0]->Style()->backgroundRepeat & kRepeatMask, kRepeatBoth);
    EXPECT_EQ(tiled[1]->Style()->backgroundRepeat & kRepeatMask, kRepeatHorizontal);
    // background: url(...) in the cell and the BACKGROUND attribute both give the default,
    // repeating both ways.
    EXPECT_EQ(tiled[2]->Style()->backgroundRepeat & kRepeatMask, kRepeatBoth);
    EXPECT_EQ(tiled[3]->Style()->backgroundRepeat & kRepeatMask, kRepeatBoth);
    // Three distinct URLs give three images, while the four boxes that use them give four entries,
    // one per box, in the same order as the walk.
    EXPECT_EQ(table.ImageCount(), 3u);
    ASSERT_EQ(table.Entries().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(table.Entries()[i].element, tiled[i]);
        EXPECT_EQ(table.Entries()[i].state, PageImages::kNew) << "to be loaded";
    }
    EXPECT_EQ(std::string(table.Entries()[2].url.GetName()), "http://h/u.gif");
    EXPECT_EQ(std::string(table.Entries()[3].url.GetName()), "http://h/v.gif");
    // The entries are cleared before the fixture goes, because they point at boxes in its tree.
    table.ClearEntries();
}

TEST(LayoutImages, AnImageTooWideForTheRestOfTheLineStartsTheNext) {
    // Placed on the next line outside PRE, overflowing the line inside it.
    Formatted f("<p>" + std::string(40, 'w') + " <img width=300 height=10 src=a.gif>", 0);
    const LayoutElement* image = FindKind(*f.root, LayoutElement::kImageBox);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->X(), 0);
    const LayoutElement* words = FindText(*f.root, std::string(40, 'w') + " ");
    ASSERT_NE(words, nullptr) << f.Dump();
    EXPECT_NE(image->Parent(), words->Parent());

    Formatted pre("<pre>" + std::string(40, 'w') + " <img width=300 height=10 src=a.gif></pre>", 0);
    image = FindKind(*pre.root, LayoutElement::kImageBox);
    ASSERT_NE(image, nullptr);
    // Inside PRE the line cannot break, so the image stays after the 205 units and overflows.
    EXPECT_EQ(image->X(), 205);

    // A NOBR may break before its start, not inside: there the image
    // overflows the line.
    Formatted nobr("<p>" + std::string(40, 'w') + " <nobr><img width=300 height=10 src=a.gif></nobr>", 0);
    image = FindKind(*nobr.root, LayoutElement::kImageBox);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->X(), 0) << nobr.Dump();
    // With "run " inside the NOBR the only break point is before the NOBR, and that point is
    // already passed, so the image follows at 205 + 20 = 225 and overflows.
    Formatted inside("<p>" + std::string(40, 'w') + " <nobr>run <img width=300 height=10 src=a.gif></nobr>",
                     0);
    image = FindKind(*inside.root, LayoutElement::kImageBox);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->X(), 225) << inside.Dump();
}

TEST(LayoutEmbeds, SizesInPercentAndThePluginsPreference) {
    Formatted f(
        "<p><embed src=a.mid width=\"50%\" height=\"10%\"> <embed src=b.mid width=30 height=20 hidden=true>",
        0);
    const LayoutElement* embed = FindKind(*f.root, LayoutElement::kEmbedBox);
    ASSERT_NE(embed, nullptr) << f.Dump();
    // The percents are of the device's 400 by 300: 50% of 400 is 200 and 10% of 300 is 30.
    EXPECT_EQ(embed->Width(), 200);
    EXPECT_EQ(embed->Height(), 30u);
    EXPECT_EQ(FindKind(*f.root, LayoutElement::kEmbedBox, 1), nullptr) << "a hidden embed shows nothing";

    // With plugins off no embed box is made, even for a visible EMBED with its size given.
    Formatted off("<p><embed src=a.mid width=30 height=20>", 0, kViewWidth, nullptr, false);
    EXPECT_EQ(FindKind(*off.root, LayoutElement::kEmbedBox), nullptr);
}

TEST(LayoutFormControls, BoxesOfTheRegisteredFactory) {
    // No factory is registered at this point, so the INPUT gives no box.
    Formatted none("<form><input name=a></form>", 0);
    EXPECT_EQ(FindKind(*none.root, LayoutElement::kFormControlBox), nullptr) << "no factory, no box";

    Controls controls;
    // The factory is registered for the next formatting only and is cleared right after it, so
    // later tests again run with no factory.
    RegisterFormControlFactory(&controls);
    // The 60 w's and their space take 305 units, which leaves 95, too little for the 150-wide text
    // control, so it starts a new line.
    Formatted f("<form>" + std::string(60, 'w') +
                    " <input name=a><input type=checkbox name=b><input type=hidden name=c>"
                    "<select name=d><option>one</select></form>",
                0);
    RegisterFormControlFactory(nullptr);
    const LayoutElement* text = FindKind(*f.root, LayoutElement::kFormControlBox);
    ASSERT_NE(text, nullptr) << f.Dump();
    EXPECT_EQ(text->Width(), 150);
    // The text control box is 22 units high, 2 more than the factory's 20; the checkbox keeps its
    // 13.
    EXPECT_EQ(text->Height(), 22u) << "2 units taller than the control";
    EXPECT_TRUE(text->Has(0x1000));
    EXPECT_EQ(text->X(), 0) << "it did not fit after the w's";
    const LayoutElement* check = FindKind(*f.root, LayoutElement::kFormControlBox, 1);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->Height(), 13u);
    EXPECT_FALSE(check->Has(0x1000));
    const LayoutElement* select = FindKind(*f.root, LayoutElement::kFormControlBox, 2);
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->Element()->Type(), kTagSelect);
    EXPECT_EQ(FindKind(*f.root, LayoutElement::kFormControlBox, 3), nullptr) << "a hidden field makes no box";
    // The factory makes the text field, checkbox and SELECT, three controls, and gets none back;
    // the hidden field asks for none.
    EXPECT_EQ(controls.made - controls.released, 3) << "every control made is placed or given back";
}

// --- floats ----------------------------------------------------------------------

struct FloatFixture {
    std::unique_ptr<BlockBox> root;
    // The root is 400 wide, the page width that the float edges below are measured against.
    FloatFixture() {
        LayoutRequest request;
        request.width = 400;
        root = std::make_unique<BlockBox>(nullptr, &request, nullptr, nullptr);
    }
    // Each float is a BlockBox made with the root as its parent, marked out of flow and placed at
    // x. Its request fixes the width and height that set its edges and how long it lasts.
    BlockBox* Float(int32_t x, int32_t w, int32_t h) {
        LayoutRequest request;
        request.width = w;
        request.height = h;
        auto* box = new BlockBox(root.get(), &request, nullptr, nullptr);
        box->SetFlags(LayoutElement::kOutOfFlow, true);
        box->SetX(x);
        return box;
    }
};

TEST(FloatList, EdgesComeFromTheMostRecentFloatsThatLast) {
    FloatFixture f;
    FloatList list;
    list.Add(f.Float(0, 50, 100), true);
    list.Add(f.Float(50, 30, 20), true);
    list.Add(f.Float(350, 50, 40), false);
    int32_t left, right;
    // At y 10 all three floats are still present: the two left floats end at 50 + 30 = 80, and the
    // right one starts at 350.
    FloatMarginsAt(list, 10, left, right);
    EXPECT_EQ(left, 80);
    EXPECT_EQ(right, 350);
    // The 20-high float has ended by y 20, so the left edge falls back to the first float's 50.
    FloatMarginsAt(list, 20, left, right);
    EXPECT_EQ(left, 50) << "the narrow float ended";
    FloatMarginsAt(list, 60, left, right);
    // At y 60 the 40-high right float has ended, and the right edge is reported as -1. Of the
    // three floats only the 100-high one is still in the list.
    EXPECT_EQ(right, -1);
    EXPECT_EQ(list.Count(), 1u) << "ended floats leave the list";
    int32_t lowest = 0;
    // Clearing the left side takes the remaining 100-high float out and reports its bottom, 100,
    // as the lowest point.
    EXPECT_TRUE(TakeOutFloats(list, kClearLeft, lowest));
    EXPECT_EQ(lowest, 100);
    EXPECT_TRUE(list.IsEmpty());
}

TEST(FloatList, ACentredBoxWiderThanTheRoomPushesTheRightFloats) {
    FloatFixture f;
    FloatList list;
    list.Add(f.Float(0, 100, 50), true);
    BlockBox* right = f.Float(300, 100, 50);
    list.Add(right, false);
    LayoutRequest request;
    request.width = 250;
    auto* box = new BlockBox(f.root.get(), &request, nullptr, nullptr);
    // Between the left float's 100 and the right float's 300 there are only 200 units for a
    // 250-wide box. It goes to the left limit, and the right float is moved 50 to the right.
    AlignBoxBetweenFloats(list, 6, *box);
    EXPECT_EQ(box->X(), 100) << "at the left limit";
    EXPECT_EQ(right->X(), 350) << "moved right by the overlap";

    auto* narrow = new BlockBox(f.root.get(), &request, nullptr, nullptr);
    narrow->SetWidth(100);
    AlignBoxBetweenFloats(list, 6, *narrow);
    // The 100-wide box is centred in the 250 units between 100 and 350: 100 + (250 - 100) / 2 =
    // 175.
    EXPECT_EQ(narrow->X(), 175) << "centred between 100 and 350";
    AlignBoxBetweenFloats(list, 5, *narrow);
    // With 5 the box lands at 250, its right edge against the right float's 350.
    EXPECT_EQ(narrow->X(), 250);
}

TEST(LayoutFloats, ClearOfOneSideKeepsTheOtherFloat) {
    Formatted f(
        "<p><img align=left width=40 height=60 src=a.gif><img align=right width=40 height=90 src=b.gif>"
        "Beside.<br clear=left>Below the left float.\n",
        0);
    const LayoutElement* below = FindText(*f.root, "Below the left float. ");
    ASSERT_NE(below, nullptr) << f.Dump();
    // The left float is 60 high with 6 units of spacing, so the cleared line starts at 66.
    EXPECT_EQ(below->Parent()->AbsoluteY(), 66) << f.Dump();
    EXPECT_EQ(below->Parent()->AbsoluteX(), 0);
    // The right float, 90 high, still stands at 400 - 40 - 6 = 354, so the cleared line must end
    // before it.
    EXPECT_LE(below->Parent()->AbsoluteX() + below->Parent()->Width(), 354) << "still beside the right float";
}

TEST(LayoutFloats, FloatsStayInsideTheirCellAndThePage) {
    Formatted f("<table><tr><td><img align=left width=40 height=60 src=a.gif>x</td></tr></table><p>after", 0);
    ASSERT_EQ(Boxes(f, kTagTd).size(), 1u) << f.Dump();
    // The cell grows to at least the float's 60 plus its 6 units of spacing.
    EXPECT_GE(Boxes(f, kTagTd)[0]->Height(), 66u) << "the cell grows to hold its float\n" << f.Dump();
    const LayoutElement* after = FindText(*f.root, "after");
    ASSERT_NE(after, nullptr) << f.Dump();
    // The paragraph after the table starts at the page's left edge, so the cell's float did not
    // narrow it.
    EXPECT_EQ(after->Parent()->AbsoluteX(), 0) << "the cell's float does not reach the page";

    Formatted end("<p><img align=left width=40 height=60 src=a.gif>x", 0);
    // The root grows to at least 66 even though its only text is one short line.
    EXPECT_GE(end.root->Height(), 66u) << "the page ends below its last float\n" << end.Dump();
}

TEST(LayoutFloats, BlocksClearFloatsByStyleAndAttribute) {
    // The float is 66 high with its spacing; a cleared block starts below
    // it, an uncleared one beside it.
    for (const char* clear : {"<div style=\"clear: left\">", "<div style=\"clear: both\">", "<p clear=all>"}) {
        // Each of the three clears, by style or by the CLEAR attribute, must bring "below" under
        // the left float's 66 and back to the left edge.
        Formatted f(std::string("<p><img align=left width=40 height=60 src=a.gif>short\n") + clear + "below\n", 0);
        const LayoutElement* below = FindText(*f.root, "below ");
        ASSERT_NE(below, nullptr) << clear << "\n" << f.Dump();
        EXPECT_GE(below->Parent()->AbsoluteY(), 66) << clear << "\n" << f.Dump();
        EXPECT_EQ(below->Parent()->AbsoluteX(), 0) << clear;
    }
    Formatted beside("<p><img align=left width=40 height=60 src=a.gif>short\n<div style=\"clear: right\">beside\n",
                     0);
    const LayoutElement* text = FindText(*beside.root, "beside ");
    ASSERT_NE(text, nullptr) << beside.Dump();
    EXPECT_LT(text->Parent()->AbsoluteY(), 66) << beside.Dump();
    // clear: right leaves the left float in place, so the text starts beside it at 40 + 6 = 46.
    EXPECT_EQ(text->Parent()->AbsoluteX(), 46) << beside.Dump();
}

int CountText(const LayoutElement& e, const std::string& text) {
    // Only fragments whose whole text equals the given string count, so the text must not be split
    // or placed twice.
    int n = e.GetKind() == LayoutElement::kTextFragment && std::string(e.TextPointer(), e.TextLength()) == text;
    for (const LayoutElement* c = e.FirstChild(); c; c = c->NextSibling()) n += CountText(*c, text);
    return n;
}

TEST(LayoutFloats, AClearThatEmptiesAFloatsOwnListClearsTheFlowAroundIt) {
    // A 100-unit float on the left of the page (106 with its spacing), then
    // a floated block with a float of its own and a CLEAR inside it. Once
    // the CLEAR has taken every float of the block, the page clears too:
    // what follows the block starts below the page's float. A CLEAR that
    // leaves a float in the block, or finds none there, stays inside.
    struct Case {
        const char* inside;
        bool pageCleared;
    };
    const Case cases[] = {
        {"<img align=left width=20 height=30 src=b.gif>in<br clear=all>rest", true},
        {"<img align=left width=20 height=30 src=b.gif>in<br clear=left>rest", true},
        {"<p><b><img align=left width=20 height=30 src=b.gif>in<br clear=all>rest</b></p>", true},
        {"<img align=left width=20 height=30 src=b.gif>in<div style=\"clear: both\">rest</div>", true},
        {"<img align=left width=20 height=30 src=b.gif>in<br clear=right>rest", false},
        {"in<br clear=all>rest", false},
    };
    for (const Case& c : cases) {
        const std::string page = std::string("<img align=left width=40 height=100 src=a.gif>"
                                             "<div style=\"float: right; width: 150px\">") +
                                 c.inside + "</div>outside";
        Formatted f(page, 0);
        const LayoutElement* rest = FindText(*f.root, "rest");
        const LayoutElement* outside = FindText(*f.root, "outside");
        ASSERT_NE(rest, nullptr) << c.inside << "\n" << f.Dump();
        ASSERT_NE(outside, nullptr) << c.inside << "\n" << f.Dump();
        // When the block's own 30-high float is cleared, "rest" starts at least 30 + 6 = 36 below.
        if (std::string(c.inside).find("<img") != std::string::npos && c.pageCleared) {
            EXPECT_GE(rest->Parent()->AbsoluteY(), 36) << "below the block's own float: " << c.inside << "\n"
                                                        << f.Dump();
        }
        if (c.pageCleared) {
            // A cleared page puts "outside" below the page's float, 100 + 6 = 106, and at the left
            // edge.
            EXPECT_GE(outside->Parent()->AbsoluteY(), 106) << c.inside << "\n" << f.Dump();
            EXPECT_EQ(outside->Parent()->AbsoluteX(), 0) << c.inside << "\n" << f.Dump();
        } else {
            EXPECT_LT(outside->Parent()->AbsoluteY(), 100) << c.inside << "\n" << f.Dump();
            // An uncleared page leaves "outside" beside the page's 40-wide float, at 40 + 6 = 46.
            EXPECT_EQ(outside->Parent()->AbsoluteX(), 46) << c.inside << "\n" << f.Dump();
        }
        // The block keeps what followed the CLEAR, once, however small the
        // steps.
        EXPECT_EQ(CountText(*f.root, "rest"), 1) << c.inside << "\n" << f.Dump();
        // The same page with a budget of 1 must give the same tree, so resuming after a CLEAR
        // neither loses nor repeats what follows it.
        EXPECT_EQ(Formatted(page, 1).Dump(), f.Dump()) << c.inside;
    }
}

}  // namespace

namespace {
// Only direct children are searched, so this gives the first block at one level, or nullptr when
// there is none.
const LayoutElement* FirstBlockInside(const LayoutElement& e) {
    for (const LayoutElement* c = e.FirstChild(); c; c = c->NextSibling()) {
        if (c->GetKind() == LayoutElement::kBlockBox) return c;
    }
    return nullptr;
}

TEST(LayoutFormatter, PaddingKeepsTheFirstLineOfANestedBlockBelowIt) {
    // The line of the innermost block collapses its way up to the first
    // box with padding, and stops below that padding.
    Formatted f("<div style=\"padding: 4px\"><div style=\"padding: 6px\">x</div></div>", 0);
    const LayoutElement* outer = FirstBlockInside(*f.root);
    ASSERT_NE(outer, nullptr);
    const LayoutElement* inner = FirstBlockInside(*outer);
    ASSERT_NE(inner, nullptr);
    // The inner block starts below the outer block's 4 units of padding, and its line starts below
    // the inner 6.
    EXPECT_EQ(inner->Y(), 4);
    EXPECT_EQ(inner->FirstChild()->Y(), 6);
    // The outer height adds both paddings on each side around one 12-unit line: 4 + 6 + 12 + 6 + 4
    // = 32.
    EXPECT_EQ(outer->Height(), 4u + 6 + 12 + 6 + 4);
}
}  // namespace
