// The default text styles of the element types, made once at start-up from
// the text styles of the settings (their FONT.x and COLOR.x sections) and
// the link presentation, and stored in the font table: by element type, in
// the seven special slots (0-1 form text, 2-3 form buttons, 4 newsgroup
// lists, 5 article headers, 6 article bodies) and as the table's shared
// default.
//
// Layout reads the spacing numbers of a block's own style as its margins
// (left, right, above, below), the flags as italic, bold, underline and
// strike-out, the font as the element's face and size and the colour as
// the colour of its text; see FontStyle.
#pragma once
#include <cstdint>

#include "layout/LogFont.h"

class FontTable;

// Style ids of the settings' text styles.
enum TextStyleId : int {
    kStyleNormal = 0,
    kStyleFormText = 1,
    kStyleLinks = 2,  // a font only once one was chosen for links
    kStyleFormButton = 3,
    kStyleNewsGroup = 4,
    kStyleArticleHead = 5,
    kStyleArticleBody = 6,
    kStyleH1 = 268,
    kStylePre = 283,
};

// What [LINK] asks of unvisited links.
struct LinkPresentation {
    bool colorOn = true;                // "COLOR"
    int32_t color = 0x00FF0000;         // 0x00BBGGRR, blue
    bool italic = false, bold = false;  // "ITALIC", "BOLD"
    bool underline = false, strikeOut = false;
};

// Where the styles come from: the settings on the program's side, fixed
// values in tests.
class TextStyleSettings {
public:
    virtual ~TextStyleSettings() = default;
    // The font of a style id; false when the style has none.
    virtual bool Font(int styleId, LogFont& out) const = 0;
    // The colour (0x00BBGGRR) of a style id.
    virtual int32_t Color(int styleId) const = 0;
    virtual LinkPresentation Link() const = 0;
};

// The settings' own defaults, as a fresh ini file gives them on a display
// where 12 points are p12 pixels: for tools and tests without settings.
class BuiltInTextStyles : public TextStyleSettings {
public:
    explicit BuiltInTextStyles(int p12) : p12_(p12) {}
    bool Font(int styleId, LogFont& out) const override;
    int32_t Color(int) const override { return 0; }  // the window text's black
    LinkPresentation Link() const override { return LinkPresentation(); }

private:
    int p12_;
};

// Makes every default style, replacing those the table held.
void FillDefaultTextStyles(FontTable& table, const TextStyleSettings& settings);
