// Inline elements that draw a box round their pieces (borders, padding,
// backgrounds), first-line and first-letter rules, the page break a style
// asks for, and the switches of what pages show, on the device with fixed
// metrics (5 units a character, lines of 12, 80 characters to a line).
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "layout/LayoutFormatter.h"
#include "tests/layout/BoxSearch.h"
#include "tests/layout/FormattedPage.h"

namespace {

using layout_test::FindText;
using layout_test::Formatted;

// The box of the element in the line that holds the text.
const LayoutElement* BoxAround(const LayoutElement* text) {
    const LayoutElement* box = text ? text->Parent() : nullptr;
    return box && box->GetKind() == LayoutElement::kBlockBox ? box : nullptr;
}

TEST(InlineBoxes, ASpanWithBorderPaddingAndBackgroundHoldsItsTextInItsBox) {
    Formatted f(
        "<p>ab <span style=\"border: 2px solid #0000ff; padding: 1px 3px; background-color: #ffff00\">cd</span> ef",
        0);
    const LayoutElement* cd = FindText(*f.root, "cd");
    const LayoutElement* box = BoxAround(cd);
    ASSERT_NE(box, nullptr) << f.Dump();
    ASSERT_EQ(box->Parent()->GetKind(), LayoutElement::kLineBox) << f.Dump();
    const LayoutElement* ab = FindText(*f.root, "ab ");
    ASSERT_NE(ab, nullptr) << f.Dump();
    // The box follows "ab " on the line: 2 of border and 3 of padding on
    // either side of the text's 10 units.
    EXPECT_EQ(box->X(), ab->X() + ab->Width()) << f.Dump();
    EXPECT_EQ(box->Width(), 2 + 3 + 10 + 3 + 2) << f.Dump();
    EXPECT_EQ(cd->X(), 5) << f.Dump();
    // Above and below the text, 1 of padding and 2 of border; the line
    // keeps the height of its text.
    EXPECT_EQ(cd->Y(), 3) << f.Dump();
    EXPECT_EQ(box->Height(), 3u + 12u + 3u) << f.Dump();
    EXPECT_EQ(box->Parent()->Height(), 12u) << f.Dump();
    EXPECT_EQ(box->Y(), -3) << f.Dump();
    // What follows comes after the box's right edge.
    const LayoutElement* ef = FindText(*f.root, " ef");
    ASSERT_NE(ef, nullptr) << f.Dump();
    EXPECT_EQ(ef->X(), box->X() + box->Width()) << f.Dump();
    ASSERT_NE(box->Style(), nullptr);
    EXPECT_EQ(box->Style()->borders.Width(BoxBorders::kLeft), 2);
    EXPECT_NE(box->Style()->backgroundColor, kUseTextColor);
}

TEST(InlineBoxes, ABoxSplitOverTwoLinesDrawsEachEdgeOnce) {
    const std::string filler(70, 'a');
    Formatted f("<p>" + filler + " <span style=\"border: 2px solid; padding: 0 3px\">bb cccccccccc</span> tail", 0);
    const LayoutElement* bb = FindText(*f.root, "bb");
    const LayoutElement* cc = FindText(*f.root, "cccccccccc");
    ASSERT_NE(bb, nullptr) << f.Dump();
    ASSERT_NE(cc, nullptr) << f.Dump();
    const LayoutElement* first = BoxAround(bb);
    const LayoutElement* second = BoxAround(cc);
    ASSERT_NE(first, nullptr) << f.Dump();
    ASSERT_NE(second, nullptr) << f.Dump();
    ASSERT_NE(first, second) << f.Dump();
    EXPECT_NE(first->Parent(), second->Parent()) << "one box in each line\n" << f.Dump();
    // The first line's box has the left edge, the second line's the right.
    EXPECT_EQ(bb->X(), 5) << f.Dump();
    EXPECT_EQ(first->Style()->borders.Width(BoxBorders::kLeft), 2);
    EXPECT_EQ(first->Style()->borders.Width(BoxBorders::kRight), 0);
    EXPECT_EQ(first->Width(), 5 + bb->Width()) << f.Dump();
    EXPECT_EQ(second->X(), 0) << f.Dump();
    EXPECT_EQ(cc->X(), 0) << f.Dump();
    EXPECT_EQ(second->Style()->borders.Width(BoxBorders::kLeft), 0);
    EXPECT_EQ(second->Style()->borders.Width(BoxBorders::kRight), 2);
    EXPECT_EQ(second->Width(), 50 + 5) << f.Dump();
    const LayoutElement* tail = FindText(*f.root, " tail");
    ASSERT_NE(tail, nullptr) << f.Dump();
    EXPECT_EQ(tail->X(), 55) << f.Dump();
}

TEST(InlineBoxes, NestedBoxesAndBoxesThatGetNothing) {
    Formatted f(
        "<p>x<span style=\"padding-left: 4px; border-left: 1px solid\">a<b style=\"border: 1px solid\">b</b>"
        "<i style=\"padding: 2px\"></i></span>y",
        0);
    const LayoutElement* b = FindText(*f.root, "b");
    const LayoutElement* inner = BoxAround(b);
    ASSERT_NE(inner, nullptr) << f.Dump();
    const LayoutElement* outer = inner->Parent();
    ASSERT_EQ(outer->GetKind(), LayoutElement::kBlockBox) << f.Dump();
    EXPECT_EQ(outer->Width(), 1 + 4 + 5 + (1 + 5 + 1)) << f.Dump();
    EXPECT_EQ(inner->X(), 1 + 4 + 5) << f.Dump();
    // The empty I made no box.
    EXPECT_EQ(inner->NextSibling(), nullptr) << f.Dump();
    const LayoutElement* y = FindText(*f.root, "y");
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->X(), 5 + outer->Width()) << f.Dump();
}

TEST(InlineBoxes, ABoxInALineOfPicturesKeepsThemApart) {
    // A placeholder inside a bordered link and the picture after it.
    Formatted f("<p><a href=x style=\"border: 3px solid\"><img alt=\"no picture\"></a><img alt=next>", 0);
    const LayoutElement* line = f.root->FirstChild()->FirstChild();
    ASSERT_NE(line, nullptr) << f.Dump();
    const LayoutElement* box = line->FirstChild();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetKind(), LayoutElement::kBlockBox) << f.Dump();
    const LayoutElement* alt = box->FirstChild();
    ASSERT_NE(alt, nullptr);
    EXPECT_EQ(alt->GetKind(), LayoutElement::kAltTextBox) << f.Dump();
    EXPECT_EQ(alt->X(), 3) << f.Dump();
    const LayoutElement* next = box->NextSibling();
    ASSERT_NE(next, nullptr) << f.Dump();
    EXPECT_GE(next->X(), box->X() + box->Width()) << f.Dump();
}

TEST(PseudoElements, TheFirstLetterIsAPieceOfItsOwnInItsStyle) {
    Formatted f(
        "<style>p:first-letter { font-size: 20px; color: #ff0000 }</style>"
        "<p>Hello world<p>\"Quoted\" text",
        0);
    const LayoutElement* h = FindText(*f.root, "H");
    ASSERT_NE(h, nullptr) << f.Dump();
    EXPECT_EQ(h->Width(), 10) << "a character of the 20-unit font\n" << f.Dump();
    const LayoutElement* rest = FindText(*f.root, "ello world");
    ASSERT_NE(rest, nullptr) << f.Dump();
    EXPECT_EQ(rest->Parent(), h->Parent()) << "on the same line\n" << f.Dump();
    EXPECT_EQ(rest->X(), 10) << f.Dump();
    EXPECT_EQ(rest->Width(), 50) << "in the text's own font\n" << f.Dump();
    ASSERT_NE(h->Style(), nullptr);
    ASSERT_NE(rest->Style(), nullptr);
    EXPECT_EQ(h->Style()->textColor, 0x000000FFu) << "red";
    EXPECT_NE(rest->Style()->textColor, 0x000000FFu);
    // The baselines line up, so the letter reaches higher than the rest.
    EXPECT_LT(h->Y(), rest->Y()) << f.Dump();
    // A double quote takes the letter after it along.
    EXPECT_NE(FindText(*f.root, "\"Q"), nullptr) << f.Dump();
    EXPECT_NE(FindText(*f.root, "uoted\" text"), nullptr) << f.Dump();
}

TEST(PseudoElements, TheFirstLineTakesItsRuleAndTheNextLinesDoNot) {
    const std::string words = "one two three four five six seven eight nine ten eleven twelve thirteen fourteen";
    Formatted f("<style>p:first-line { letter-spacing: 1px; color: #00ff00 }</style><p>" + words + " " + words, 0);
    const LayoutElement* block = f.root->FirstChild();
    const LayoutElement* first = block->FirstChild();
    ASSERT_NE(first, nullptr);
    const LayoutElement* second = first->NextSibling();
    ASSERT_NE(second, nullptr) << f.Dump();
    const LayoutElement* a = first->FirstChild();
    const LayoutElement* b = second->FirstChild();
    ASSERT_TRUE(a && b && a->Style() && b->Style()) << f.Dump();
    EXPECT_EQ(a->Style()->letterSpacing, 1) << f.Dump();
    EXPECT_EQ(a->Style()->textColor, 0x0000FF00u);
    EXPECT_EQ(b->Style()->letterSpacing, 32767) << f.Dump();
    EXPECT_NE(b->Style()->textColor, 0x0000FF00u);
    // Six units a character on the first line: fewer words fit on it.
    EXPECT_EQ(a->Width(), 6 * a->TextLength()) << f.Dump();
    EXPECT_EQ(b->Width(), 5 * b->TextLength()) << f.Dump();
}

TEST(PageBreaks, AStyleBreakMarksTheBlockAndTheSplitMovesIt) {
    Formatted f("<p>one<p style=\"page-break-before: always\">two<p>three", 0);
    const LayoutElement* two = FindText(*f.root, "two");
    ASSERT_NE(two, nullptr) << f.Dump();
    const LayoutElement* block = two->Parent()->Parent();
    ASSERT_EQ(block->GetKind(), LayoutElement::kBlockBox);
    EXPECT_TRUE(block->Has(LayoutElement::kClassFlag));
    EXPECT_FALSE(block->PrevSibling()->Has(LayoutElement::kClassFlag));
    // The page holds all three, yet the cut comes before the second.
    LayoutElement* rest = f.root->SplitAtHeight(nullptr, 10000);
    ASSERT_NE(rest, nullptr);
    std::unique_ptr<LayoutElement> owned(rest);
    EXPECT_NE(FindText(*f.root, "one"), nullptr);
    EXPECT_EQ(FindText(*f.root, "two"), nullptr);
    EXPECT_NE(FindText(*rest, "two"), nullptr);
    EXPECT_NE(FindText(*rest, "three"), nullptr);
}

TEST(FormatterSwitches, PagesShowWhatThePreferencesAllow) {
    struct Reset {
        ~Reset() { DefaultFormatterSwitches() = FormatterSwitches(); }
    } reset;
    const std::string page =
        "<p>a<noscript>without scripts</noscript><noembed>without plug-ins</noembed>"
        "<table border=1><tr><td>cell</table><img alt=free>";
    {
        Formatted f(page, 0);
        EXPECT_EQ(FindText(*f.root, "without scripts"), nullptr);
        EXPECT_EQ(FindText(*f.root, "without plug-ins"), nullptr);
        ASSERT_NE(FindText(*f.root, "cell"), nullptr);
        EXPECT_GT(FindText(*f.root, "cell")->AbsoluteX(), 0) << "inside the table's border";
    }
    DefaultFormatterSwitches().plugins = false;
    DefaultFormatterSwitches().scripting = false;
    DefaultFormatterSwitches().tables = false;
    DefaultFormatterSwitches().forceImageFrame = true;
    Formatted f(page, 0);
    EXPECT_NE(FindText(*f.root, "without scripts"), nullptr) << f.Dump();
    EXPECT_NE(FindText(*f.root, "without plug-ins"), nullptr) << f.Dump();
    ASSERT_NE(FindText(*f.root, "cell"), nullptr);
    EXPECT_EQ(FindText(*f.root, "cell")->AbsoluteX(), 0) << "a plain block\n" << f.Dump();
    const std::string dump = f.Dump();
    EXPECT_NE(dump.find(" framed"), std::string::npos) << dump;
}

}  // namespace
