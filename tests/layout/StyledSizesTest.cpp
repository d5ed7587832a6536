// Sizes and places a page's style gives boxes, on the device with fixed
// metrics (5 units a character, a view 400 wide): CSS width and height of
// blocks, automatic margins that centre blocks and pictures, a centred
// table between floats, percentages inside cells.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "html/HtmlTables.h"
#include "tests/layout/FormattedPage.h"
#include "tests/layout/LayoutFakes.h"

namespace {

using layout_test::Formatted;
using layout_test::ImageTable;
using layout_test::kViewWidth;

void Collect(const LayoutElement& e, int type, std::vector<const LayoutElement*>& out) {
    if (e.Element() && e.Element()->Type() == type && e.GetKind() != LayoutElement::kTextFragment)
        out.push_back(&e);
    for (const LayoutElement* c = e.FirstChild(); c; c = c->NextSibling()) Collect(*c, type, out);
}

struct Box {
    int32_t x = -1, y = -1, width = -1, height = -1;
};
Box Find(const Formatted& f, int type, size_t nth = 0) {
    std::vector<const LayoutElement*> boxes;
    Collect(*f.root, type, boxes);
    if (nth >= boxes.size()) return {};
    const LayoutElement* b = boxes[nth];
    return {b->AbsoluteX(), b->AbsoluteY(), b->Width(), static_cast<int32_t>(b->Height())};
}

TEST(StyledSizes, BlocksTakeTheStylesWidthAndAutomaticMarginsPlaceThem) {
    const struct {
        const char* style;
        int32_t x, width;
    } cases[] = {
        {"width: 100px", 0, 100},
        {"width: 100px; margin-left: auto; margin-right: auto", 150, 100},
        {"width: 100px; margin: auto", 150, 100},
        {"width: 100px; margin-left: auto", 300, 100},
        {"width: 50%; margin-left: auto; margin-right: auto", 100, 200},
        // Padding and border are outside the width.
        {"width: 100px; padding: 10px; margin-left: auto; margin-right: auto", 140, 120},
        // Wider than the room: at the left, as wide as asked.
        {"width: 500px; margin-left: auto; margin-right: auto", 0, 500},
        {"margin-left: auto; margin-right: auto", 0, 400},
    };
    for (const auto& c : cases) {
        Formatted f(std::string("<div style=\"") + c.style + "\">some words to wrap in the box</div>after",
                    0);
        const Box div = Find(f, kTagDiv);
        EXPECT_EQ(div.x, c.x) << c.style << "\n" << f.Dump();
        EXPECT_EQ(div.width, c.width) << c.style << "\n" << f.Dump();
    }
    // The lines inside break at the width: 100 units hold 20 characters.
    Formatted f("<div style=\"width: 100px\">aaaa bbbb cccc dddd eeee ffff</div>", 0);
    const Box div = Find(f, kTagDiv);
    EXPECT_EQ(div.height, 24) << "two lines\n" << f.Dump();
}

TEST(StyledSizes, ABlocksHeightIsTheLeastItTakes) {
    Formatted f("<div style=\"height: 50px\">one line</div><p>after", 0);
    EXPECT_EQ(Find(f, kTagDiv).height, 50) << f.Dump();
    EXPECT_EQ(Find(f, kTagP).y, 50) << "what follows starts below it\n" << f.Dump();
    Formatted tall("<div style=\"height: 5px\">one<br>two<br>three</div><p>after", 0);
    EXPECT_EQ(Find(tall, kTagDiv).height, 36) << "content taller than the height still counts\n"
                                              << tall.Dump();
}

TEST(StyledSizes, AutomaticMarginsCentrePictures) {
    const struct {
        const char* style;
        int32_t x;
    } cases[] = {
        {"margin-left: auto; margin-right: auto", 170},
        {"margin-left: auto", 340},
        {"", 30},
    };
    for (const auto& c : cases) {
        Formatted f(std::string("<p>words <img width=60 height=20 style=\"") + c.style + "\"> more", 0);
        EXPECT_EQ(Find(f, kTagImg).x, c.x) << c.style << "\n" << f.Dump();
    }
}

TEST(StyledSizes, ACentredTableStandsBetweenTheFloats) {
    // Floats of 100 with 3 units of spacing on each side end at 106 and
    // start at 294: the 60-unit table goes in the middle of the 188 between.
    Formatted f(
        "<img align=left width=100 height=100><img align=right width=100 height=100>"
        "<table align=center width=60 cellspacing=0 cellpadding=0><tr><td>x</table>",
        0);
    const Box table = Find(f, kTagTable);
    EXPECT_EQ(table.width, 60) << f.Dump();
    EXPECT_EQ(table.x, 106 + (188 - 60) / 2) << f.Dump();
    Formatted right(
        "<img align=left width=100 height=100><img align=right width=100 height=100>"
        "<table align=right width=60 cellspacing=0 cellpadding=0><tr><td>x</table>",
        0);
    EXPECT_EQ(Find(right, kTagTable).x, 294 - 60) << "floated beside the right float\n" << right.Dump();
}

TEST(StyledSizes, PercentagesInsideCellsCountAsNotGiven) {
    ImageTable table;
    table.images["pic.gif"] = ImageLookup{1, true, 60, 30, false};
    Formatted picture("<table><tr><td><img src=pic.gif width=50% height=50%></table>", 0, kViewWidth, &table);
    const Box image = Find(picture, kTagImg);
    EXPECT_EQ(image.width, 60) << picture.Dump();
    EXPECT_EQ(image.height, 30) << picture.Dump();
    Formatted outside("<p><img src=pic.gif width=50%>", 0, kViewWidth, &table);
    EXPECT_EQ(Find(outside, kTagImg).width, 200) << "outside a cell, of the view\n" << outside.Dump();

    Formatted embed("<table><tr><td>x<embed src=a.mid width=50% height=10></table>", 0);
    EXPECT_EQ(Find(embed, kTagEmbed).width, 0) << embed.Dump();
}

}  // namespace
