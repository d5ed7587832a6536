// Lines of words on the device with fixed metrics (5 units a character,
// lines of 400 units, 80 characters): where a word may break across
// elements, WBR, the cut of an over-wide word, no-break spaces, the
// overhang of synthesised faces and letter spacing that stays with its
// element; and the same words measured for table cells.
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

#include "layout/LayoutTable.h"
#include "layout/PageText.h"
#include "layout/StyleApplication.h"
#include "tests/layout/BoxSearch.h"
#include "tests/layout/FormattedPage.h"

namespace {

using layout_test::FindText;
using layout_test::Formatted;

// The word switch of the preferences, off again at the end of a test.
class WordDivision {
public:
    WordDivision() { StyleFontPreferences().wordDiv = true; }
    ~WordDivision() { StyleFontPreferences().wordDiv = false; }
};

// The line (its number from 0) that holds the fragment, and its x there.
struct Placed {
    int line = -1;
    int32_t x = -1;
};
Placed Where(const Formatted& f, const std::string& text) {
    const LayoutElement* piece = FindText(*f.root, text);
    if (!piece) return {};
    int line = 0;
    for (const LayoutElement* l = piece->Parent()->PrevSibling(); l; l = l->PrevSibling()) ++line;
    return {line, piece->X()};
}

TEST(LineBreaks, AWordGluedAcrossElementsWrapsWhole) {
    const std::string filler(74, 'a');  // with its space, 75 of the 80 columns
    const struct {
        const char* name;
        std::string page;
        std::string start;    // the word's first piece
        std::string follows;  // a later piece of the same word
        int line;             // where the word's first piece is
        int32_t x;
        int32_t firstLineEnd;  // the right end of the first line's last piece
    } cases[] = {
        // 75 + "pp" + "qqqq" does not fit: all of pp, qqqq and rrrr go on,
        // and the line before keeps the filler without its space.
        {"inline element", "<p>" + filler + " pp<b>qqqq</b>rrrr tail", "pp", "rrrr tail", 1, 0, 370},
        {"two elements", "<p>" + filler + " <i>pp</i><b>qqqq</b> tail", "pp", "qqqq", 1, 0, 375},
        // The word's first part is a fragment of its own after a space.
        {"space before the element", "<p>" + filler + " <b>pp</b>qqqqqq tail", "pp", "qqqqqq tail", 1, 0,
         375},
        // A space ends the line: the next word is free to wrap alone.
        {"space at the end", "<p>" + filler + " <b>pp </b>qqqqqq tail", "qqqqqq tail", "qqqqqq tail", 1, 0,
         390},
        // A WBR is a break chance between the parts.
        {"WBR", "<p>" + filler + " pp<wbr>qqqqqq tail", "qqqqqq tail", "qqqqqq tail", 1, 0, 385},
        // A word that starts the line stays whole there, overflowing.
        {"alone on its line", "<p>" + std::string(78, 'a') + "<b>bbbbbb</b> tail", "bbbbbb", "bbbbbb", 0, 390,
         420},
    };
    for (const auto& c : cases) {
        Formatted f(c.page, 0);
        const Placed start = Where(f, c.start);
        EXPECT_EQ(start.line, c.line) << c.name << "\n" << f.Dump();
        EXPECT_EQ(start.x, c.x) << c.name << "\n" << f.Dump();
        EXPECT_EQ(Where(f, c.follows).line, c.line) << c.name << "\n" << f.Dump();
        const LayoutElement* last = f.root->FirstChild()->FirstChild()->LastChild();
        EXPECT_EQ(last->X() + last->Width(), c.firstLineEnd) << c.name << "\n" << f.Dump();
    }
}

TEST(LineBreaks, AGluedWordMovesInEveryStepSizeAndKeepsTheLinesAlignment) {
    const std::string page = "<p align=right>" + std::string(74, 'a') + " pp<b>qqqq</b>rrrr tail";
    const std::string whole = Formatted(page, 0).Dump();
    for (int budget : {1, 2, 3}) EXPECT_EQ(Formatted(page, budget).Dump(), whole) << budget;
    Formatted f(page, 0);
    const LayoutElement* first = FindText(*f.root, std::string(74, 'a'));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Parent()->X(), 400 - 370) << "the line left behind is still aligned right\n" << whole;
}

TEST(LineBreaks, AWordWiderThanItsLineIsCutOnlyWithTheWordSwitch) {
    const std::string page = "<p>" + std::string(100, 'z') + " end";
    {
        Formatted f(page, 0);
        EXPECT_EQ(FindText(*f.root, std::string(100, 'z'))->Width(), 500) << "placed whole, overflowing";
    }
    WordDivision on;
    Formatted f(page, 0);
    const LayoutElement* head = FindText(*f.root, std::string(80, 'z'));
    ASSERT_NE(head, nullptr) << f.Dump();
    EXPECT_EQ(head->Width(), 400) << "the part that fills the line";
    EXPECT_EQ(Where(f, std::string(80, 'z')).line, 0);
    EXPECT_EQ(Where(f, std::string(20, 'z') + " end").line, 1) << f.Dump();

    // A column narrower than one character still takes one at a time.
    Formatted narrow("<p>abc", 0, 3);
    EXPECT_EQ(Where(narrow, "a").line, 0) << narrow.Dump();
    EXPECT_EQ(Where(narrow, "c").line, 2) << narrow.Dump();
}

TEST(LineBreaks, WordsAfterTheFirstOverlapTheOverhangOfASynthesisedFace) {
    Formatted f("<p>aa bb cc", -1);
    f.device.SetOverhang(2);
    f.Format(0);
    // "aa" 10, then " bb" and " cc" 15 each less the overhang.
    EXPECT_EQ(FindText(*f.root, "aa bb cc")->Width(), 10 + 13 + 13) << f.Dump();
}

TEST(LineBreaks, LetterSpacingStaysWithItsElement) {
    Formatted f("<p><span style=\"letter-spacing: 3px\">ab</span> cd <b>ef</b>", 0);
    EXPECT_EQ(FindText(*f.root, "ab")->Width(), 16) << f.Dump();
    EXPECT_EQ(FindText(*f.root, " cd ")->Width(), 20) << "measured without the span's spacing\n" << f.Dump();
    EXPECT_EQ(FindText(*f.root, "ef")->Width(), 10) << f.Dump();
}

std::string PageAsText(const std::string& page, int columns, int stepElements = kTextStepElements) {
    DocumentContent content;
    html_test::FeedWhole(content, page);
    std::FILE* file = std::tmpfile();
    if (!file) return "no scratch file";
    const int error = WritePageAsText(content, file, columns, stepElements);
    std::string text;
    std::rewind(file);
    char block[4096];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, n);
    std::fclose(file);
    return error ? "error " + std::to_string(error) : text;
}

TEST(LineBreaks, NoBreakSpacesAreDrawnAndSavedAsSpaces) {
    Formatted f("<p>one&nbsp;two three four&nbsp;five", 0);
    const LayoutElement* piece = FindText(*f.root,
                                          "one\xA0two three four\xA0"
                                          "five");
    ASSERT_NE(piece, nullptr) << f.Dump();
    EXPECT_TRUE(piece->Has(LayoutElement::kClassFlag));
    Formatted plain("<p>plain words", 0);
    ASSERT_NE(FindText(*plain.root, "plain words"), nullptr) << plain.Dump();
    EXPECT_FALSE(FindText(*plain.root, "plain words")->Has(LayoutElement::kClassFlag));

    const std::string text = PageAsText("<p>one&nbsp;two three&nbsp;four</p>", 80);
    EXPECT_EQ(text.find('\xA0'), std::string::npos) << text;
    EXPECT_NE(text.find("one two three four"), std::string::npos) << text;
    // A no-break space keeps its words together at the end of a line.
    const std::string wrapped = PageAsText("<p>" + std::string(72, 'w') + " abcd&nbsp;efgh</p>", 80);
    EXPECT_NE(wrapped.find("\r\nabcd efgh"), std::string::npos) << wrapped;
}

TEST(LineBreaks, CellsMeasureGluedWordsAsOne) {
    const struct {
        const char* cell;
        int32_t narrowest, widest;
    } cases[] = {
        {"aaa<b>bbb</b> cc", 30, 45},
        {"aaa <b>bbb</b> cc", 15, 50},
        {"aaa<wbr><b>bbb</b> cc", 15, 45},
        // The picture may start a line; the letter after it is glued to it.
        {"aaa<img width=20 height=5>b", 25, 40},
    };
    for (const auto& c : cases) {
        const std::string page = std::string("<table><tr><td>") + c.cell + "</table>";
        Formatted f(page, 0);
        TableMeasure measure;
        TableLayout(*f.formatter).MeasureTable(f.content.Root()->FindFirstOfType(kTagTable), measure);
        ASSERT_EQ(measure.columns, 1);
        EXPECT_EQ(measure.column[0].narrowest, c.narrowest) << c.cell;
        EXPECT_EQ(measure.column[0].widest, c.widest) << c.cell;
    }
}

// Saved text is written in parts while a long page is formatted: the text
// is the same, blank lines and all, as when the page is written whole, also
// where a block of the device's lines ends among blank lines.
TEST(SavedText, ALongPageWrittenInPartsGivesTheSameText) {
    std::string page = "<body>";
    for (int i = 0; i < 120; ++i) {
        page += "<h2 style=\"margin: 20px 0\">Part " + std::to_string(i) + "</h2>";
        page += "<p style=\"margin: 10px 0\">Some words of part " + std::to_string(i) +
                " that run on for a while, long enough to wrap onto a second line of the eighty columns.";
        page += "<ul><li>one<li>two <b>bold</b></ul><pre>code line\n  indented</pre>";
        if (i % 10 == 0) page += "<table border=1><tr><td>cell<td>other</table>";
    }
    const std::string whole = PageAsText(page, 80, 1 << 30);
    const std::string parts = PageAsText(page, 80, 7);
    ASSERT_GT(std::count(whole.begin(), whole.end(), '\n'), 1000) << "longer than a block of the device's lines";
    ASSERT_LT(std::count(whole.begin(), whole.end(), '\n'), 3000) << "within one page";
    EXPECT_NE(whole.find("Part 119"), std::string::npos);
    EXPECT_NE(whole.find("\r\n\r\n"), std::string::npos) << "blank lines between the blocks";
    EXPECT_EQ(parts, whole);
}

// Blank rows at the end of a block of the device's lines stay when text
// follows in the next block; they go at the end of the page.
TEST(SavedText, BlankLinesAtTheEndOfABlockOfLinesStay) {
    // 399 lines of 82 bytes fill a block of the device's grid (below
    // 32 KB).
    std::string page = "<body>";
    for (int i = 0; i < 397; ++i) page += "line " + std::to_string(i) + "<br>";
    page += "<div style=\"margin-top: 50px\">after the gap</div><div style=\"margin-top: 30px\"></div>";
    const std::string text = PageAsText(page, 80);
    const size_t at = text.find("after the gap");
    ASSERT_NE(at, std::string::npos);
    // Line 396 is the block's row 396 of 0 to 398: rows 397 and 398 end
    // the block blank, and the gap of 50 units is five blank rows.
    EXPECT_EQ(text.substr(at - 15, 15), "396\r\n\r\n\r\n\r\n\r\n\r\n");
    EXPECT_EQ(text.substr(text.size() - 15), "after the gap\r\n") << "no blank rows after the last text";
}

}  // namespace
