// CSS lengths in layout units and the application of declarations to an
// element's font and text style, on the device with fixed metrics (96 dots
// per inch, characters half the font height wide).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "html/CssDeclarations.h"
#include "html/CssTokenizer.h"
#include "html/HtmlElement.h"
#include "html/HtmlTables.h"
#include "html/StyleSheet.h"
#include "layout/FixedMetricsDevice.h"
#include "layout/StyleApplication.h"

namespace {

// Each expected value is the length in layout units at 96 dots per inch with a font height of 10:
// 72pt is 72/72 of an inch, or 96; 1cm is 96/2.54, about 37.8, cut to 37 (10mm is the same); 1pc
// is 16; em and a bare number scale the font height (2em gives 20, 1.5 gives 15); 2ex gives 10
// because an ex is half the font height here; and 50% takes half the reference of 300.
TEST(CssLengths, UnitsInLayoutUnits) {
    FixedMetricsDevice device(640, 480);
    device.SetFontHeight(10);
    const struct {
        float value;
        int unit;
        int32_t reference, expected;
    } cases[] = {
        {72, kUnitPt, 0, 96},     {1, kUnitIn, 0, 96},       {50, kUnitPercent, 300, 150},
        {2, kUnitEm, 0, 20},      {1.5f, kUnitNone, 0, 15},  {2, kUnitEx, 0, 10},
        {10.9f, kUnitPx, 0, 10},  {1, kUnitCm, 0, 37},      {10, kUnitMm, 0, 37},
        {1, kUnitPc, 0, 16},      {-7.9f, kUnitPx, 0, -7},   {3, kUnitS, 0, kNoLength},
        {72, kCssNumberBit | kUnitPt, 0, 96},
    };
    // 10.9px gives 10 and -7.9px gives -7, so fractions are cut toward zero, not rounded. kUnitS
    // yields kNoLength, and kCssNumberBit set beside kUnitPt leaves the result at 96.
    for (const auto& c : cases) {
        EXPECT_EQ(ConvertCssLength(device, c.value, c.unit, true, c.reference), c.expected)
            << c.value << " unit " << c.unit;
    }
    // An auto keyword is not a length and gives kNoLength whatever the reference.
    KeywordDeclaration keyword(kPropWidth, kCssAuto);
    EXPECT_EQ(CssValueToLength(device, &keyword, true, 100), kNoLength);
}

struct StyleFixture : ::testing::Test {
    FixedMetricsDevice device{640, 480};
    DeclarationList owned;
    StyleDeclarationList list;
    TextStyleRecord text;
    FontSpec fontSpec;
    ElementStyleResult result;
    std::unique_ptr<HtmlElement> element{new HtmlElement(nullptr, kTagP, nullptr, false)};
    void SetUp() override {
        device.SetFontHeight(16);
        ClearElementFont(fontSpec);
    }
    // The bare declaration goes into owned, and a weight-0 wrapper goes into list, which is the
    // list Apply reads. Tests clear both lists together before adding a new set.
    void Add(StyleDeclaration* d) {
        d->AppendTo(owned);
        (new WeightedDeclaration(d, 0))->AppendTo(list);
    }
    // The property sits in the low bits and the pseudo selector above kPseudoShift, so a pseudo of
    // 0 marks a plain rule.
    static uint16_t Word(int property, int pseudo = 0) {
        return static_cast<uint16_t>(property | pseudo << kPseudoShift);
    }
    // Without an argument the state pointer is null.
    void Apply(uint32_t* state = nullptr) {
        ApplyElementStyle(device, state, nullptr, element.get(), &list, text, fontSpec, false, result);
    }
};

TEST_F(StyleFixture, FontSizeKeywordsFollowTheFormula) {
    const struct {
        int keyword, size;
    } cases[] = {{0x2003, 16}, {0x2005, 23}, {0x2006, 28}, {0x2000, 9}, {0x2002, 13}};
    // Each case starts from empty lists, so only its one keyword applies, against the font height
    // of 16 set in SetUp.
    for (const auto& c : cases) {
        owned.Clear();
        list.Clear();
        Add(new KeywordDeclaration(Word(kPropFontSize), c.keyword));
        Apply();
        EXPECT_EQ(fontSpec.values[kSpecSize], c.size) << std::hex << c.keyword;
    }
}

TEST_F(StyleFixture, RelativeSizesStepFromTheCurrentFont) {
    device.SetFontHeight(20);
    Add(new KeywordDeclaration(Word(kPropFontSize), 0x2008));
    Apply();
    EXPECT_EQ(fontSpec.values[kSpecSize], 16);
    owned.Clear();
    list.Clear();
    // 150% gives 24, half again the 16 left by the keyword before, not the device's 20.
    Add(new NumberDeclaration(Word(kPropFontSize), 150, kUnitPercent));
    Apply();
    EXPECT_EQ(fontSpec.values[kSpecSize], 24);
}

// Spacing is clamped into a signed 16-bit range, top 32766, bottom -32768. Weight is clamped into
// 1..9, so 12 gives 9 and 0 gives 1.
TEST_F(StyleFixture, SpacingAndWeightAreClamped) {
    Add(new NumberDeclaration(Word(kPropLetterSpacing), 40000, kUnitPx));
    Add(new NumberDeclaration(Word(kPropWordSpacing), -50000, kUnitPx));
    Add(new NumberDeclaration(Word(kPropFontWeight), 12, kUnitNone));
    Apply();
    EXPECT_EQ(text.letterSpacing, 32766);
    EXPECT_EQ(text.wordSpacing, -32768.0f);
    EXPECT_EQ(fontSpec.values[kSpecWeight], 9);
    owned.Clear();
    list.Clear();
    Add(new NumberDeclaration(Word(kPropFontWeight), 0, kUnitNone));
    Apply();
    EXPECT_EQ(fontSpec.values[kSpecWeight], 1);
}

TEST_F(StyleFixture, OnlyPlainAndLinkRulesApply) {
    for (int pseudo : {2, 3, 4}) Add(new IntegerDeclaration(Word(kPropColor, pseudo), 0x0000FF));
    Add(new KeywordDeclaration(Word(kPropFontStyle, 1), kCssItalic));
    Add(new KeywordDeclaration(Word(kPropTextAlign, 5), kCssCenter));
    // The state word passed in also reports back, through its flag bits, how the styles were
    // applied.
    uint32_t state = 0;
    Apply(&state);
    EXPECT_EQ(fontSpec.values[kSpecColor], -1) << "visited, active and hover never apply";
    EXPECT_EQ(fontSpec.values[kSpecItalic], 1) << "link rules apply";
    EXPECT_EQ(text.textAlign, 0) << "first-line rules only in a first-line run";
    EXPECT_TRUE(state & kStateStyleFromRule);
    state = kStateFirstLineRun;
    Apply(&state);
    EXPECT_EQ(text.textAlign, kCssCenter);
    EXPECT_TRUE(state & kStateFirstLineApplied);
    // Apply runs here with a null state pointer. The plain-rule colour is stored with
    // kColorFromStyle set beside the value.
    Add(new IntegerDeclaration(Word(kPropColor), 0x00FF00));
    Apply();
    EXPECT_EQ(fontSpec.values[kSpecColor], 0x00FF00 | kColorFromStyle);
}

TEST_F(StyleFixture, DecorationsTransformsAndFloats) {
    Add(new KeywordDeclaration(Word(kPropTextDecoration), 0x10 | 0x40));
    Add(new KeywordDeclaration(Word(kPropTextTransform), 0x47));
    Add(new KeywordDeclaration(Word(kPropFloat), kCssRight));
    Add(new NumberDeclaration(Word(kPropLineHeight), 2, kUnitEm));
    Apply();
    // 2em against the font height of 16 gives the relative line height of 32.
    EXPECT_EQ(text.decorations, 1 | 2);
    EXPECT_EQ(text.transform, 2);
    EXPECT_EQ(result.floatKeyword, kCssRight);
    EXPECT_EQ(text.lineHeightRelative, 32);
    // The result packs two heights: the upper 32 bits hold the font height (16), the lower 32 the
    // line height (32).
    const uint64_t heights = ApplyFontSpec(device, fontSpec, text, false);
    EXPECT_EQ(heights >> 32, 16u);
    EXPECT_EQ(heights & 0xFFFFFFFF, 32u);
}

TEST_F(StyleFixture, StyledBlocksTakeMarginsBordersAndBackground) {
    Add(new NumberDeclaration(Word(kPropMargin), 10, kUnitPx));
    Add(new NumberDeclaration(Word(kPropPaddingLeft), 50, kUnitPercent));
    Add(new KeywordDeclaration(Word(kPropBorderTopStyle), kBorderDouble));
    Add(new NumberDeclaration(Word(kPropBorderTopWidth), 40000, kUnitPx));
    Add(new IntegerDeclaration(Word(kPropBackgroundColor), 0x123456));
    Add(new KeywordDeclaration(Word(kPropMarginRight), kCssAuto));
    StyledBlock block;
    // margin sets every side to 10; 50% padding takes half of the 300 passed in, giving 150; the
    // 40000px border width is cut to 0x0FFF.
    ASSERT_TRUE(MakeStyledBlock(device, element.get(), &list, 300, block));
    EXPECT_EQ(block.metrics.margin[BoxMetrics::kTop], 10);
    EXPECT_EQ(block.metrics.padding[BoxMetrics::kLeft], 150);
    EXPECT_EQ(block.style.borders.Style(BoxBorders::kTop), kBorderDouble);
    EXPECT_EQ(block.style.borders.Width(BoxBorders::kTop), 0x0FFF);
    EXPECT_EQ(block.style.backgroundColor, 0x123456u);
    EXPECT_EQ(block.autoMargins, 2);
    StyledBlock none;
    StyleDeclarationList empty;
    // With no declarations there is no styled block, and the call returns false.
    EXPECT_FALSE(MakeStyledBlock(device, element.get(), &empty, 300, none));
}

}  // namespace
