/*
 * Builds one default FontStyle for each row of the fixed kRows table and stores it in a FontTable,
 * either by element code, in a special slot or as the table's shared default.
 * FillDefaultTextStyles walks the rows in table order and passes each row, with the settings, to
 * MakeStyle. It then moves the result into the slot the row names, so a later row for the same
 * slot would replace an earlier one. MakeStyle reads the row's font, colour or link presentation
 * from a TextStyleSettings. BuiltInTextStyles answers those reads with fixed fonts scaled from one
 * pixel size, p12_.
 */
#include "layout/DefaultTextStyles.h"

#include <memory>

#include "html/HtmlTables.h"
#include "layout/FontTable.h"

namespace {

// Where a row is stored.
enum Slot : int { kElement, kSpecial, kSharedDefault };
// Colour of a row: a style id's, none (-1) or the link presentation's.
constexpr int kNoStyle = -1;
// Marks the row whose colour and four flags come from settings.Link() instead of a style id or the
// row itself; only the kTagA row uses it.
constexpr int kLinkStyle = -2;
// Spacing numbers 5 and 6 that come from the font just read (H1, H2).
constexpr int kFromFont = -1;

// One default style. FillDefaultTextStyles uses slot and index only to choose where the style is
// stored; MakeStyle uses the other fields.
struct Row {
    Slot slot;
    int index;  // element type code or special slot
    int font;   // style id, or kNoStyle
    int color;  // style id, kNoStyle or kLinkStyle
    // Passed in order to FontSpec::Set, unchanged except for kFromFont entries in the last two
    // positions.
    int numbers[6];
    int italic, bold;
    // seventh is set only on the rows that take the kStylePre font but no colour of their own
    // (code, samp, tt, kbd).
    int seventh, underline, strikeOut;
};

// In the order they are made.
const Row kRows[] = {
    {kElement, 0, kStyleNormal, kStyleNormal, {10, 10, 10, 10, 10, 10}, 0, 0, 0, 0, 0},
    {kSharedDefault, 0, kStyleNormal, kStyleNormal, {20, 20, 20, 20, 0, 0}, 0, 0, 0, 0, 0},
    {kSpecial, 4, kStyleNewsGroup, kStyleNewsGroup, {10, 10, 10, 10, 0, 0}, 0, 0, 0, 0, 0},
    {kSpecial, 5, kStyleArticleHead, kStyleArticleHead, {10, 10, 10, 10, 0, 0}, 0, 0, 0, 0, 0},
    {kSpecial, 2, kStyleFormButton, kStyleFormButton, {0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0},
    {kSpecial, 3, kStyleFormButton, kStyleFormButton, {0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0},
    {kElement, kTagTable, kNoStyle, kNoStyle, {0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0},
    {kElement, kTagTh, kNoStyle, kNoStyle, {0, 0, 0, 0, 0, 0}, 0, 1, 0, 0, 0},
    {kElement, kTagP, kNoStyle, kNoStyle, {0, 0, 0, 0, 18, 18}, 0, 0, 0, 0, 0},
    {kElement, kTagDd, kNoStyle, kNoStyle, {50, 0, 0, 0, 18, 0}, 0, 0, 0, 0, 0},
    {kElement, kTagOl, kNoStyle, kNoStyle, {20, 0, 0, 0, 18, 18}, 0, 0, 0, 0, 0},
    {kElement, kTagUl, kNoStyle, kNoStyle, {20, 0, 0, 0, 18, 18}, 0, 0, 0, 0, 0},
    {kElement, kTagDl, kNoStyle, kNoStyle, {0, 0, 0, 0, 18, 18}, 0, 0, 0, 0, 0},
    {kElement, kTagMenu, kNoStyle, kNoStyle, {20, 0, 0, 0, 18, 18}, 0, 0, 0, 0, 0},
    {kElement, kTagDir, kNoStyle, kNoStyle, {20, 0, 0, 0, 18, 18}, 0, 0, 0, 0, 0},
    {kElement, kTagBlockquote, kNoStyle, kNoStyle, {30, 10, 0, 0, 18, 18}, 0, 0, 0, 0, 0},
    {kElement, kTagHr, kNoStyle, kNoStyle, {0, 0, 0, 10, 10, 10}, 0, 0, 0, 0, 0},
    {kElement, kTagIsindex, kNoStyle, kNoStyle, {0, 0, 0, 0, 10, 10}, 0, 0, 0, 0, 0},
    {kElement, kTagLi, kNoStyle, kNoStyle, {0, 0, 0, 0, 5, 5}, 0, 0, 0, 0, 0},
    {kElement, kTagH1, kStyleH1, kStyleH1, {0, 0, 0, 0, kFromFont, kFromFont}, 0, 0, 0, 0, 0},
    {kElement, kTagH2, kStyleH1 + 1, kStyleH1 + 1, {0, 0, 0, 0, kFromFont, kFromFont}, 0, 0, 0, 0, 0},
    {kElement, kTagH3, kStyleH1 + 2, kStyleH1 + 2, {0, 0, 0, 0, 10, 20}, 0, 0, 0, 0, 0},
    {kElement, kTagH4, kStyleH1 + 3, kStyleH1 + 3, {0, 0, 0, 0, 10, 20}, 0, 0, 0, 0, 0},
    {kElement, kTagH5, kStyleH1 + 4, kStyleH1 + 4, {0, 0, 0, 0, 10, 20}, 0, 0, 0, 0, 0},
    {kElement, kTagH6, kStyleH1 + 5, kStyleH1 + 5, {0, 0, 0, 0, 10, 20}, 0, 0, 0, 0, 0},
    {kElement, kTagDfn, kNoStyle, kNoStyle, {0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 0},
    {kElement, kTagU, kNoStyle, kNoStyle, {0, 0, 0, 0, 0, 0}, 0, 0, 0, 1, 0},
    {kElement, kTagStrike, kNoStyle, kNoStyle, {0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 1},
    {kElement, kTagS, kNoStyle, kNoStyle, {0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 1},
    {kElement, kTagI, kNoStyle, kNoStyle, {0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 0},
    {kElement, kTagAddress, kNoStyle, kNoStyle, {0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 0},
    {kElement, kTagB, kNoStyle, kNoStyle, {0, 0, 0, 0, 0, 0}, 0, 1, 0, 0, 0},
    {kElement, kTagEm, kNoStyle, kNoStyle, {0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 0},
    {kElement, kTagVar, kNoStyle, kNoStyle, {0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 0},
    {kElement, kTagCite, kNoStyle, kNoStyle, {0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 0},
    {kElement, kTagA, kStyleLinks, kLinkStyle, {0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0},
    {kElement, kTagStrong, kNoStyle, kNoStyle, {0, 0, 0, 0, 0, 0}, 0, 1, 0, 0, 0},
    {kElement, kTagInput, kNoStyle, kNoStyle, {0, 6, 0, 4, 5, 5}, 0, 0, 0, 0, 0},
    {kElement, kTagSelect, kNoStyle, kNoStyle, {0, 6, 0, 4, 5, 5}, 0, 0, 0, 0, 0},
    {kElement, kTagTextarea, kNoStyle, kNoStyle, {0, 6, 0, 4, 5, 5}, 0, 0, 0, 0, 0},
    {kElement, kTagForm, kNoStyle, kNoStyle, {0, 0, 0, 0, 10, 10}, 0, 0, 0, 0, 0},
    {kElement, kTagPre, kStylePre, kStylePre, {0, 0, 0, 0, 18, 18}, 0, 0, 0, 0, 0},
    {kElement, kTagListing, kStylePre, kStylePre, {0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0},
    {kElement, kTagPlaintext, kStylePre, kStylePre, {0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0},
    {kElement, kTagXmp, kStylePre, kStylePre, {0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0},
    {kElement, kTagCode, kStylePre, kNoStyle, {0, 0, 0, 0, 0, 0}, 0, 0, 1, 0, 0},
    {kElement, kTagSamp, kStylePre, kNoStyle, {0, 0, 0, 0, 0, 0}, 0, 0, 1, 0, 0},
    {kElement, kTagTt, kStylePre, kNoStyle, {0, 0, 0, 0, 0, 0}, 0, 0, 1, 0, 0},
    {kElement, kTagKbd, kStylePre, kNoStyle, {0, 0, 0, 0, 0, 0}, 0, 0, 1, 0, 0},
    {kSpecial, 6, kStyleArticleBody, kStyleArticleBody, {0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0},
    {kSpecial, 0, kStyleFormText, kStyleFormText, {0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0},
    {kSpecial, 1, kStyleFormText, kStyleFormText, {0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0},
};

// Turns a row into a FontStyle. The font is requested only when the row names a style. If the
// settings report no font for it, the style gets none and falls back to whatever default applies.
std::unique_ptr<FontStyle> MakeStyle(const Row& row, const TextStyleSettings& settings) {
    LogFont font;
    const bool hasFont = row.font != kNoStyle && settings.Font(row.font, font);
    // LogFont heights may be negative, so the absolute value is used. With BuiltInTextStyles(16),
    // H1 gets height -(16+12) = -28, giving 28, so its spacing numbers 5 and 6 become 14 and 28.
    const int height = font.height < 0 ? -font.height : font.height;
    FontSpec numbers;
    numbers.Set(row.numbers[0], row.numbers[1], row.numbers[2], row.numbers[3],
                row.numbers[4] == kFromFont ? height / 2 : row.numbers[4],
                row.numbers[5] == kFromFont ? height : row.numbers[5]);
    // -1 means the style has no colour of its own; it stays so for kNoStyle rows and for the link
    // row when the link colour is off.
    int32_t color = -1;
    int italic = row.italic, bold = row.bold, underline = row.underline, strikeOut = row.strikeOut;
    if (row.color == kLinkStyle) {
        const LinkPresentation link = settings.Link();
        if (link.colorOn) color = link.color;
        // On the link row, the four flags come wholly from the link presentation and replace the
        // row's zeros, even when its colour is off.
        italic = link.italic, bold = link.bold, underline = link.underline, strikeOut = link.strikeOut;
    } else if (row.color != kNoStyle) {
        // Masking keeps only 0x00BBGGRR, so the result lies in 0..0xFFFFFF and can never collide
        // with the -1 "no colour" marker.
        color = settings.Color(row.color) & 0x00FFFFFF;
    }
    // The font is passed by address only when one was found; FontStyle's constructor copies it, so
    // the local LogFont may go out of scope.
    return std::make_unique<FontStyle>(numbers, italic, bold, hasFont ? &font : nullptr, color, row.seventh,
                                       underline, strikeOut);
}

}  // namespace

// Clears out first so no field of an earlier call survives. Sizes are negative pixel heights built
// from p12_. Ids that are neither named cases nor H1..H6 return false: kStyleLinks (2) gives level
// -266, so the link row gets no font.
bool BuiltInTextStyles::Font(int styleId, LogFont& out) const {
    out = LogFont();
    out.weight = 400;
    switch (styleId) {
        case kStyleNormal:
        case kStyleFormButton:
        case kStyleNewsGroup:
            out.height = -p12_;
            break;
        case kStyleArticleHead:
            out.height = -p12_;
            out.weight = 700;
            break;
        case kStyleFormText:
        case kStyleArticleBody:
        case kStylePre:
            out.height = -p12_;
            // The monospaced styles return here so they keep Courier New and this pitch value
            // instead of falling through to the Times New Roman settings below.
            out.pitchAndFamily = 0x31;
            SetLogFontFace(out, "Courier New");
            return true;
        default: {
            // Pixels added to p12_ for H1..H6. With p12_ = 16, H1 is -28 and H6 is -12.
            static const int kHeadingGrowth[6] = {12, 6, 2, 0, -2, -4};
            const int level = styleId - kStyleH1;
            if (level < 0 || level > 5) return false;
            out.height = -(p12_ + kHeadingGrowth[level]);
            out.weight = 700;
            break;
        }
    }
    out.pitchAndFamily = 0x12;
    SetLogFontFace(out, "Times New Roman");
    return true;
}

// Rows are processed in table order, and each Set call replaces what the slot held. Element codes
// or special indexes outside the table's range are ignored by FontTable. Special slots 2 and 3
// receive separate styles with equal values.
void FillDefaultTextStyles(FontTable& table, const TextStyleSettings& settings) {
    for (const Row& row : kRows) {
        std::unique_ptr<FontStyle> style = MakeStyle(row, settings);
        switch (row.slot) {
            case kElement:
                table.SetForElement(row.index, std::move(style));
                break;
            case kSpecial:
                table.SetSpecial(row.index, std::move(style));
                break;
            case kSharedDefault:
                table.SetDefault(std::move(style));
                break;
        }
    }
}
