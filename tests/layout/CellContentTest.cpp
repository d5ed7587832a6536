// What table cells hold besides text (5 units a character): the widths the
// cell measure counts for form controls, embeds, pictures and their
// placeholders, and the places of pictures and placeholders in a cell's
// lines.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "layout/LayoutTable.h"
#include "tests/layout/FormattedPage.h"
#include "tests/layout/LayoutFakes.h"

namespace {

using layout_test::Controls;
using layout_test::Formatted;
using layout_test::ImageTable;
using layout_test::kViewWidth;

// Both fields start at -1, so a cell whose table did not measure as exactly one column comes back
// as -1 and -1, a value no case expects.
struct Widths {
    int32_t narrowest = -1, widest = -1;
};

// Wraps the cell markup in a one-row, one-cell table and formats it with the given image table and
// plug-in switch. It then asks TableLayout only to measure that table, which it finds in the
// content tree rather than among the formatted boxes. It returns the only column's narrowest and
// widest widths.
Widths MeasureCell(const std::string& cell, ImageTable* images = nullptr, bool plugins = true) {
    Formatted f("<table><tr><td>" + cell + "</table>", -1, kViewWidth, images, plugins);
    TableMeasure measure;
    TableLayout(*f.formatter).MeasureTable(f.content.Root()->FindFirstOfType(kTagTable), measure);
    // A column count other than one returns the -1 defaults, so the expectations fail on the
    // numbers instead of reading a column that is not there.
    if (measure.columns != 1) return {};
    return {measure.column[0].narrowest, measure.column[0].widest};
}

// The fake factory makes every control measured here: text-like controls are 150 wide and check
// boxes 13. Worked cases: "<input> x" is 150 at its narrowest, where the word wraps below the
// control, and 150 + " x" (2 × 5) = 160 on one line. The style's margins give 150 + 5 + 7 = 162.
// Two check boxes are 13 apart and 26 together. A hidden input adds nothing to "x"'s 5, and an
// embed with a percentage width counts 0.
TEST(CellMeasure, FormControlsAndEmbedsCountTheirWidths) {
    Controls controls;
    RegisterFormControlFactory(&controls);
    const struct {
        const char* cell;
        int32_t narrowest, widest;
    } cases[] = {
        {"<input name=a> x", 150, 160},
        {"<input name=a style=\"margin-left: 5px; margin-right: 7px\">", 162, 162},
        {"<select name=s><option>one</select>", 150, 150},
        {"<textarea name=t>text</textarea>", 150, 150},
        {"<keygen name=k>", 150, 150},
        {"<input type=checkbox name=c><input type=checkbox name=d>", 13, 26},
        {"<input type=hidden name=h>x", 5, 5},
        {"<embed src=a.mid width=40 height=10>", 40, 40},
        {"<embed src=a.mid width=50% height=10>", 0, 0},
    };
    // Each case is measured in a table of its own, so one case's controls cannot widen another's
    // column.
    for (const auto& c : cases) {
        const Widths w = MeasureCell(c.cell);
        EXPECT_EQ(w.narrowest, c.narrowest) << c.cell;
        EXPECT_EQ(w.widest, c.widest) << c.cell;
    }
    // `controls` is a local, so the factory is cleared before the count check and before the test
    // ends; a later test must not reach it after it is gone.
    RegisterFormControlFactory(nullptr);
    EXPECT_EQ(controls.made, controls.released) << "every control made to be measured is given back";
    EXPECT_EQ(MeasureCell("<embed src=a.mid width=40 height=10>", nullptr, false).widest, 0)
        << "no plug-ins, no room";
}

// pic.gif is known at 60 by 30, and any other source stays unknown, so it gets its alt-text
// placeholder. Worked cases: hspace 4 on both sides and border 2 on both sides give 60 + 8 + 4 =
// 72. The alt text's longest word gives 5 × 5 + 8 = 33. Two pictures side by side give 120, but
// either fits alone in 60.
TEST(CellMeasure, PicturesCountTheirOwnSizeOrTheirPlaceholder) {
    ImageTable table;
    table.images["pic.gif"] = ImageLookup{1, true, 60, 30, false};
    const struct {
        const char* cell;
        int32_t narrowest, widest;
    } cases[] = {
        {"<img src=pic.gif>", 60, 60},
        {"<img src=pic.gif width=20>", 20, 20},
        {"<img src=pic.gif hspace=4 border=2>", 72, 72},
        // A percentage of a cell is of nothing known yet: the picture's own.
        {"<img src=pic.gif width=50%>", 60, 60},
        // "two words " is 50 wide, its placeholder 8 more; wrapped, "words".
        {"<img src=none.gif alt=\"two words\">", 33, 58},
        {"<img src=pic.gif><img src=pic.gif>", 60, 120},
    };
    for (const auto& c : cases) {
        const Widths w = MeasureCell(c.cell, &table);
        EXPECT_EQ(w.narrowest, c.narrowest) << c.cell;
        EXPECT_EQ(w.widest, c.widest) << c.cell;
    }
}

// Every box of the kinds below the root, with its place on the page.
struct Placed {
    // The absolute rectangle of a picture or placeholder box. Height is cast because the box's
    // Height() is not an int32_t.
    const LayoutElement* box;
    int32_t x, y, width, height;
};
// Walks depth first in document order, starting with e itself, and records every image box and
// alt-text box with its page position, so each box that could collide with another is gathered.
void CollectReplaced(const LayoutElement& e, std::vector<Placed>& out) {
    if (e.GetKind() == LayoutElement::kImageBox || e.GetKind() == LayoutElement::kAltTextBox) {
        out.push_back({&e, e.AbsoluteX(), e.AbsoluteY(), e.Width(), static_cast<int32_t>(e.Height())});
    }
    for (const LayoutElement* c = e.FirstChild(); c; c = c->NextSibling()) CollectReplaced(*c, out);
}

// The comparisons are strict, so two boxes that only share an edge, such as a placeholder ending
// where the next picture starts, do not count as overlapping.
bool Overlap(const Placed& a, const Placed& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The pages cover a bordered cell, a 40-unit cell that forces the placeholder to wrap, several
// placeholders beside a percentage-width picture in a sibling cell, a paragraph outside any table,
// and a placeholder holding an unbreakable 100-character word. Every pair of boxes is checked, not
// just neighbours.
TEST(CellPictures, APlaceholderAndTheNextPictureNeverOverlap) {
    ImageTable table;
    table.images["pic.gif"] = ImageLookup{1, true, 60, 30, false};
    const std::string pages[] = {
        "<table border=1><tr><td><img src=none.gif alt=\"no picture here\"><img src=pic.gif></table>",
        "<table><tr><td width=40><img src=none.gif alt=\"no picture here\"><img src=pic.gif></table>",
        "<table><tr><td><img src=none.gif alt=\"a\"><img src=none.gif alt=\"b c\"><img src=pic.gif>"
        "<td><img src=pic.gif width=50%></table>",
        "<p><img src=none.gif alt=\"no picture here\"><img src=pic.gif><img src=none.gif>",
        "<p><img src=none.gif alt=\"" + std::string(100, 'w') + " w\"><img src=pic.gif>",
    };
    for (const std::string& page : pages) {
        Formatted f(page, 0, kViewWidth, &table);
        std::vector<Placed> boxes;
        CollectReplaced(*f.root, boxes);
        // With fewer than two boxes the pairwise check below would pass without comparing
        // anything.
        ASSERT_GE(boxes.size(), 2u) << page << "\n" << f.Dump();
        for (size_t i = 0; i < boxes.size(); ++i) {
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                EXPECT_FALSE(Overlap(boxes[i], boxes[j])) << page << ": boxes " << i << " and " << j << "\n"
                                                          << f.Dump();
            }
        }
    }
}

}  // namespace
