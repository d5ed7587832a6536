/*
 * Turns CSS declaration lists and the per-element-type font settings into a text style, a font
 * spec and a block's box metrics, measuring lengths through a PaintDevice. ApplyElementStyle
 * filters an element's declarations by pseudo code and the caller's state flags and hands each to
 * ApplyDeclaration. It then fills what the rules left unset from the element type, the page and
 * the settings, and ApplyFontSpec pushes the result into the device and reports font and line
 * height. A font-size declaration changes the device's font height at once, so em and percentage
 * lengths of later declarations in the same list are measured against the new size.
 * MakeStyledBlock walks the same lists for margins, padding, borders, sizes and background.
 */
#include "layout/StyleApplication.h"

#include <cmath>

#include "html/CssDeclarations.h"
#include "html/CssTokenizer.h"
#include "html/HtmlElement.h"
#include "html/HtmlTables.h"
#include "html/PageProperties.h"
#include "html/StyleSheet.h"
#include "layout/ElementAccessors.h"
#include "layout/PaintDevice.h"
#include "layout/PaintTree.h"

namespace {
constexpr int kCssLarger = 0x2007;
constexpr int kCssUppercase = 0x47;

// Converts toward zero (1.9 gives 1, -1.9 gives -1) and pins values beyond the int32 range to
// 2147483646 or -2147483647.
int32_t Truncate(double v) {
    if (v >= 2147483647.0) return 2147483647 - 1;
    if (v <= -2147483648.0) return -2147483647;
    return static_cast<int32_t>(v);
}

// A length that is kNoLength counts as 0; any other value goes through Clamp16 to fit a 16-bit
// field.
int16_t ClampEdge(int32_t v) { return v == kNoLength ? 0 : Clamp16(v); }

// Which declarations apply in the state: none, link rules, and first-line or
// first-letter rules while such a run is set up.
bool Applies(int pseudo, uint32_t state, uint32_t& marks) {
    // The marks it sets record which first-line or first-letter rules took part; ApplyElementStyle
    // ORs them into the caller's state flags when it ends.
    switch (pseudo) {
        case 0:
        case 1: return true;
        case 5:
            if (!(state & kStateFirstLineRun)) return false;
            marks |= kStateFirstLineApplied;
            return true;
        case 6:
            if (!(state & kStateFirstLetterRun)) return false;
            marks |= kStateFirstLetterApplied;
            return true;
        default: return false;
    }
}

// Larger and smaller scale the current height: 20 gives 24 or 16. Other keywords count steps from
// kCssMedium and scale the normal style's height by 1.2 per step, rounded: a base of 16 two steps
// up gives 16 * 1.44 = 23.04 + 0.5, truncated to 23; one step down gives 13.33 + 0.5, truncated to
// 13.
int32_t FontSizeKeyword(int keyword, int32_t current) {
    const FontStyle& base = g_fontTable ? g_fontTable->ForElement(0) : FontTable::DefaultStyle();
    const int32_t baseSize = FontHeightOf(base);
    if (keyword == kCssLarger) return Truncate(current * 1.2);
    if (keyword == kCssSmaller) return Truncate(current * 0.8);
    const int steps = keyword - kCssMedium;
    const double factor = std::pow(1.2, steps < 0 ? -steps : steps);
    return Truncate((steps < 0 ? baseSize / factor : baseSize * factor) + 0.5);
}

bool IsKeyword(const StyleDeclaration* d, int keyword) {
    return d->Kind() == kDeclKeyword && d->GetKeyword() == keyword;
}

// What one declaration does to the text style, the font and the float,
// clear and display keywords.
struct DeclarationTarget {
    TextStyleRecord& text;
    FontSpec& fontSpec;
    ElementStyleResult& result;
    uint32_t& marks;
    int32_t& lineHeight;
    bool& colorSet;
    bool link;
};

void ApplyDeclaration(PaintDevice& device, const StyleDeclaration* d, int pseudo, DeclarationTarget& t) {
    TextStyleRecord& text = t.text;
    FontSpec& fontSpec = t.fontSpec;
    ElementStyleResult& result = t.result;
    uint32_t& marks = t.marks;
    int32_t& lineHeight = t.lineHeight;
    bool& colorSet = t.colorSet;
    const bool link = t.link;
    const int k = d->Kind() == kDeclKeyword ? d->GetKeyword() : 0;
    // Read again for each declaration, so a font size set by an earlier declaration is the
    // reference for later em and percentage values.
    const int32_t current = device.GetFontHeight();
    switch (d->PropertyId()) {
        case kPropDisplay: result.display = k; break;
        case kPropClear: result.clear = k; break;
        case kPropFloat: result.floatKeyword = k; break;
        case kPropColor:
            // The first colour taken wins; colours of link rules apply only to links, and colours
            // not from link rules carry kColorFromStyle so FONT's colour and later passes leave
            // them alone.
            if (colorSet || d->Kind() != kDeclInteger || (pseudo == 1 && !link)) break;
            fontSpec.values[kSpecColor] = d->GetValue() | (pseudo == 1 ? 0 : kColorFromStyle);
            colorSet = true;
            break;
        case kPropTextAlign: text.textAlign = k; break;
        case kPropFontSize: {
            int32_t size = kNoLength;
            if (d->Kind() == kDeclNumber) size = CssValueToLength(device, d, false, current);
            if (d->Kind() == kDeclKeyword) {
                size = FontSizeKeyword(k, current);
            }
            // Only positive sizes count; the device's height changes at once, as later lengths in
            // the list depend on it.
            if (size != kNoLength && size > 0) {
                fontSpec.values[kSpecSize] = size;
                device.SetFontHeight(size);
            }
            break;
        }
        case kPropFontStyle:
            if (k == kCssNormal) fontSpec.values[kSpecItalic] = 0;
            if (k == kCssItalic || k == kCssOblique) {
                fontSpec.values[kSpecItalic] = 1;
                // The mark makes ApplyElementStyle skip the settings' italic for later elements
                // with these state flags.
                marks |= kStateStyleFromRule;
            }
            break;
        case kPropFontVariant: text.smallCaps = k == kCssSmallCaps; break;
        case kPropFontFamily:
            // Takes the first non-negative face id that has face flags, or that has a name but no
            // face found by id; the inner break leaves the loop only.
            for (int i = 0; i < d->GetListCount(); ++i) {
                const int16_t id = d->GetList()[i];
                if (id >= 0 && (FontFaceFlags(static_cast<uint16_t>(id)) != 0 ||
                                (FindFontFaceById(static_cast<uint16_t>(id)) == nullptr &&
                                 FontFaceName(static_cast<uint16_t>(id))))) {
                    fontSpec.values[kSpecFace] = id;
                    marks |= kStateFaceFromStyle;
                    break;
                }
            }
            break;
        case kPropFontWeight: {
            // Starts from the spec's weight, or the device's when unset, so bolder and lighter
            // step from the weight in force.
            int32_t weight = fontSpec.values[kSpecWeight] > 0 ? fontSpec.values[kSpecWeight] : device.GetWeight();
            if (d->Kind() == kDeclNumber) weight = static_cast<int32_t>(d->GetNumber());
            if (k == kCssBolder || k == kCssLighter) {
                const int32_t face = fontSpec.values[kSpecFace] >= 0 ? fontSpec.values[kSpecFace] : device.FaceId();
                weight = NextFontWeight(static_cast<uint16_t>(face), weight, k == kCssBolder);
            }
            // Weights are kept on a 1 to 9 scale: 12 becomes 9 and 0 becomes 1.
            fontSpec.values[kSpecWeight] = weight < 1 ? 1 : (weight > 9 ? 9 : weight);
            break;
        }
        case kPropWordSpacing:
            if (k == kCssNormal) {
                text.wordSpacing = 0.0f;
            } else if (d->Kind() == kDeclNumber) {
                // Reference 0, so a percentage gives 0; only the lower end is limited.
                const int32_t v = CssValueToLength(device, d, true, 0);
                if (v != kNoLength) text.wordSpacing = v < -32768 ? -32768.0f : static_cast<float>(v);
            }
            break;
        case kPropLetterSpacing:
            if (k == kCssNormal) {
                text.letterSpacing = 0;
            } else if (d->Kind() == kDeclNumber) {
                const int32_t v = CssValueToLength(device, d, true, 0);
                // Kept within -32768 to 32766, because 32767 marks letter spacing as unset in
                // ApplyFontSpec.
                if (v != kNoLength) text.letterSpacing = v < -32768 ? -32768 : (v > 32766 ? 32766 : v);
            }
            break;
        case kPropTextTransform:
            text.transform = k == kCssCapitalize ? 1 : k == kCssUppercase ? 2 : k == kCssLowercase ? 3 : 0;
            break;
        case kPropTextDecoration:
            // Each of the four keyword bits adds one decoration bit, so decorations gather across
            // declarations and from the element tag; only none clears them.
            if (k == kCssNone) {
                text.decorations = 0;
            } else {
                if (k & 0x10) text.decorations |= 1;
                if (k & 0x20) text.decorations |= 4;
                if (k & 0x40) text.decorations |= 2;
                if (k & 0x80) text.decorations |= 8;
            }
            break;
        case kPropListStyleType: text.listStyleType = k; break;
        case kPropListStylePosition: text.listStylePosition = k; break;
        case kPropListStyleImage:
            text.listStyleImage = k == kCssNone ? nullptr : d->GetString();
            break;
        case kPropLineHeight:
            // Only numbers count, measured against the current font height; the caller decides
            // whether the value is absolute or relative.
            if (d->Kind() == kDeclNumber) lineHeight = CssValueToLength(device, d, false, current);
            break;
        default: break;
    }
}
}  // namespace

FontPreferences& StyleFontPreferences() {
    // One instance for the whole program, made on first call.
    static FontPreferences preferences;
    return preferences;
}

void ClearElementFont(FontSpec& fontSpec) { fontSpec.Set(-1, 0, -1, -1, -1, 0); }

int32_t ConvertCssLength(PaintDevice& device, float value, int unit, bool horizontal, int32_t reference) {
    const double v = value;
    // Only the low byte of the unit is used. With a font height of 16, 1.5em gives 24; 50% of a
    // reference of 600 gives 300; at 96 dpi, 1in gives 96, 12pt gives 16, 1pc gives 16 and 2.54cm
    // gives 96. An unknown unit gives kNoLength.
    switch (unit & 0xFF) {
        case kUnitNone:
        case kUnitEm: return Truncate(v * device.GetFontHeight());
        case kUnitPercent: return Truncate(v * reference / 100.0);
        case kUnitEx: return Truncate(v * device.GetTextExtent("x", 1));
        case kUnitPx: return Truncate(v);
        case kUnitCm: return Truncate(v * device.Dpi(horizontal) / 2.54);
        case kUnitMm: return Truncate(v * device.Dpi(horizontal) / 25.4);
        case kUnitIn: return Truncate(v * device.Dpi(horizontal));
        case kUnitPt: return Truncate(v * device.Dpi(horizontal) / 72.0);
        case kUnitPc: return Truncate(v * device.Dpi(horizontal) * 12.0 / 72.0);
        default: return kNoLength;
    }
}

int32_t CssValueToLength(PaintDevice& device, const StyleDeclaration* value, bool horizontal, int32_t reference) {
    // Null and non-number declarations give kNoLength, so keywords such as auto or inherit set no
    // length.
    if (!value || value->Kind() != kDeclNumber) return kNoLength;
    return ConvertCssLength(device, value->GetNumber(), value->GetUnit(), horizontal, reference);
}

uint64_t ApplyFontSpec(PaintDevice& device, const FontSpec& fontSpec, TextStyleRecord& text, bool exact) {
    // Only fields that are set reach the device: a negative face or italic, or a size or weight of
    // 0 or below, leaves the device's value.
    if (fontSpec.values[kSpecFace] >= 0) device.SetFaceById(static_cast<uint16_t>(fontSpec.values[kSpecFace]));
    if (fontSpec.values[kSpecSize] > 0) device.SetFontHeight(fontSpec.values[kSpecSize]);
    if (fontSpec.values[kSpecWeight] > 0) device.SetWeight(fontSpec.values[kSpecWeight]);
    if (fontSpec.values[kSpecItalic] >= 0) device.SetItalic(fontSpec.values[kSpecItalic]);
    // When the spacing changes, the old value is kept in previousLetterSpacing; when it equals the
    // old one, the call is undone with the same value, so previousLetterSpacing is left as it was.
    if (text.letterSpacing != 32767) {
        const int previous = device.SetTextCharacterExtra(text.letterSpacing);
        if (previous != text.letterSpacing) {
            text.previousLetterSpacing = previous;
        } else {
            device.SetTextCharacterExtra(previous);
        }
    }
    if (text.wordSpacing != FLT_MAX) device.SetWordSpacing(text.wordSpacing);
    const int32_t fontHeight = device.GetFontHeight();
    // An absolute line height wins over a relative one, and either over the device's own.
    int32_t line = text.lineHeightAbsolute > 0   ? text.lineHeightAbsolute
                   : text.lineHeightRelative > 0 ? text.lineHeightRelative
                                                 : device.GetLineHeight();
    // A line shorter than the font grows to the font height, except an absolute height asked for
    // exactly: with font 16 and relative 12, line is 16; exact with absolute 12 keeps 12.
    if (line < fontHeight && !(exact && text.lineHeightAbsolute > 0)) line = fontHeight;
    return (static_cast<uint64_t>(static_cast<uint32_t>(fontHeight)) << 32) | static_cast<uint32_t>(line);
}

void ApplyElementStyle(PaintDevice& device, uint32_t* stateFlags, const PageProperties* page,
                       const HtmlElement* element, const StyleDeclarationList* declarations, TextStyleRecord& text,
                       FontSpec& fontSpec, bool lineHeightAbsolute, ElementStyleResult& result) {
    if (!element) return;
    const int type = element->Type();
    // An anchor counts as a link only with an anchor record whose href is set; an anchor without
    // one takes the default style below.
    const bool link = type == kTagA && element->RecordAs<AnchorRecord>() &&
                      static_cast<bool>(element->RecordAs<AnchorRecord>()->href);
    // Elements without a style of their own keep the font and colour of the
    // text around them.
    const FontStyle* own =
        g_fontTable && (type != kTagA || link) ? g_fontTable->OwnForElement(type) : nullptr;
    const FontStyle& base = own ? *own : FontTable::DefaultStyle();
    // A style whose seventh number is 1 gives only its face.
    const bool faceOnly = base.Seventh() == 1;
    if (type == kTagU) text.decorations |= 1;
    if (type == kTagStrike) text.decorations |= 2;
    // A link's decorations are painted by whether it was visited.
    if (type != kTagA) {
        if (base.Underline()) text.decorations |= 1;
        if (base.StrikeOut()) text.decorations |= 2;
    }
    // Without state flags no first-line or first-letter rule applies and no marks are returned.
    const uint32_t state = stateFlags ? *stateFlags : 0;
    // The page's FONT faces and colours count in CSS mode or when the user's preference enables
    // page fonts.
    const bool pageFonts = (page && page->cssMode) || StyleFontPreferences().uiEnableFont;

    // Defaults.
    text.letterSpacing = 32767;
    // Size starts unset, so a size from the rules wins over the element type's defaults below,
    // which only fill -1.
    fontSpec.values[kSpecSize] = -1;
    const int16_t faceOfFont = GetFontFaceId(element);
    if (faceOfFont >= 0 && pageFonts) fontSpec.values[kSpecFace] = faceOfFont;
    const LogFont* baseFont = faceOnly ? nullptr : base.Font();
    // Bold in the settings gives 7; otherwise the font's weight in hundreds, so 700 gives 7 and
    // 400 gives 4; a face-only style keeps the spec's weight.
    fontSpec.values[kSpecWeight] =
        base.Bold() ? 7 : (baseFont ? baseFont->weight / 100 : fontSpec.values[kSpecWeight]);
    if ((base.Italic() || (baseFont && baseFont->italic)) && !(state & kStateStyleFromRule)) {
        fontSpec.values[kSpecItalic] = 1;
    }

    uint32_t marks = 0;
    int32_t lineHeight = kNoLength;
    // A colour already marked kColorFromStyle blocks colours of this element's declarations and
    // FONT colour.
    bool colorSet = fontSpec.values[kSpecColor] != -1 && (fontSpec.values[kSpecColor] & kColorFromStyle);
    DeclarationTarget target{text, fontSpec, result, marks, lineHeight, colorSet, link};
    for (const WeightedDeclaration* w = declarations ? declarations->First() : nullptr; w;
         w = StyleDeclarationList::Next(w)) {
        const StyleDeclaration* d = w->declaration;
        const int pseudo = d->PseudoCode();
        if (!Applies(pseudo, state, marks)) continue;
        // Inherit changes nothing, so the value from the surrounding text stays in the spec.
        if (IsKeyword(d, kCssInherit)) continue;
        ApplyDeclaration(device, d, pseudo, target);
    }

    // TABLE and IMG aligned left or right float.
    if (!result.floatKeyword && (type == kTagTable || type == kTagImg)) {
        const int align = type == kTagImg ? GetImageAlign(element) : element->GetAlignment(false);
        if (align == 4) result.floatKeyword = kCssLeft;
        if (align == 5) result.floatKeyword = kCssRight;
    }

    // Colours and sizes by element.
    const int32_t current = device.GetFontHeight();
    if (type == kTagA) {
        // The page's link colour first, then the settings', and only while no rule gave the link a
        // colour.
        if (link && page && page->GetLinkColour() != -1 && fontSpec.values[kSpecColor] == -1) {
            fontSpec.values[kSpecColor] = page->GetLinkColour();
        }
        // Without a colour of the page's, a link shows the settings' one.
        if (link && fontSpec.values[kSpecColor] == -1 && base.Color() != -1)
            fontSpec.values[kSpecColor] = base.Color();
    } else if (type == kTagFont) {
        if (pageFonts && GetFontColor(element) != -1 && !colorSet) {
            fontSpec.values[kSpecColor] = GetFontColor(element) | kColorFromStyle;
        }
        // FONT's size step is measured from the settings' normal font, or from the device's
        // current font when the settings have none.
        if (HasFontSize(element) && fontSpec.values[kSpecSize] == -1) {
            LogFont font;
            device.GetLogFont(font);
            const FontStyle& normal = g_fontTable ? g_fontTable->ForElement(0) : FontTable::DefaultStyle();
            fontSpec.values[kSpecSize] = FontSizeForStep(normal.Font() ? normal.Font() : &font, GetFontSize(element));
        }
    } else if (type == kTagSmall || type == kTagBig || type == kTagSub || type == kTagSup) {
        if (fontSpec.values[kSpecSize] == -1) {
            LogFont font;
            font.height = -current;
            // These tags take a size step from the current height: 2 for SMALL, 4 for BIG, 1 for
            // SUB and SUP; a size from the rules keeps precedence.
            const int step = type == kTagSmall ? 2 : (type == kTagBig ? 4 : 1);
            fontSpec.values[kSpecSize] = FontSizeForStep(&font, step);
        }
    } else {
        // The settings' face of the element type (PRE's fixed-pitch face)
        // holds unless the page named a face, and over the page's face too
        // with CSS ENABLE USER FONT: a page with style sheets that names no
        // face still shows PRE in the fixed-pitch face.
        const bool userFace = fontSpec.values[kSpecFace] == -1 || StyleFontPreferences().cssEnableUserFont;
        if (userFace && page && base.Font() && base.Font()->faceName[0]) {
            const uint16_t id = FindFontFaceId(base.Font()->faceName);
            if (id != kUnknownFace) fontSpec.values[kSpecFace] = id;
        }
        if (fontSpec.values[kSpecSize] == -1 && baseFont) fontSpec.values[kSpecSize] = FontHeightOf(base);
        // The settings' colour of the element type, unless the page gives
        // its text a colour of its own.
        if (fontSpec.values[kSpecColor] == -1 && base.Color() != -1 &&
            !(page && page->GetTextColour() != -1)) {
            fontSpec.values[kSpecColor] = base.Color();
        }
    }

    // Only a positive line height from the rules is stored, in the field the caller's flag
    // chooses.
    if (lineHeight != kNoLength && lineHeight > 0) {
        if (lineHeightAbsolute) {
            text.lineHeightAbsolute = lineHeight;
        } else {
            text.lineHeightRelative = lineHeight;
        }
    }
    if (stateFlags) *stateFlags |= marks;
}

int32_t ApplyPseudoElementStyle(PaintDevice& device, const StyleDeclarationList& declarations, int mode,
                                TextStyleRecord& text) {
    // A fresh spec, so only the pseudo element's own rules touch the device.
    FontSpec fontSpec;
    ClearElementFont(fontSpec);
    ElementStyleResult result;
    uint32_t marks = 0;
    int32_t lineHeight = kNoLength;
    bool colorSet = false;
    DeclarationTarget target{text, fontSpec, result, marks, lineHeight, colorSet, false};
    for (const WeightedDeclaration* w = declarations.First(); w; w = StyleDeclarationList::Next(w)) {
        const StyleDeclaration* d = w->declaration;
        // Only declarations of the given pseudo code; the target is not a link, so link-rule
        // colours never apply here.
        if (d->PseudoCode() != mode || IsKeyword(d, kCssInherit)) continue;
        ApplyDeclaration(device, d, mode, target);
    }
    if (lineHeight != kNoLength && lineHeight > 0) text.lineHeightRelative = lineHeight;
    // Pushed into the device at once, not exactly, so the line height is at least the font height;
    // the packed heights are not used.
    ApplyFontSpec(device, fontSpec, text, false);
    return fontSpec.values[kSpecColor];
}

namespace {
// A background position pair: a percentage is kept as it is (painting
// places the picture at that fraction of the room the box leaves beside
// it) and flagged in the repeat field, a length becomes units.
void SetBackgroundPosition(PaintDevice& device, const StyleDeclaration* d, BoxStyle& style) {
    // Percentage flags are cleared first, so an axis given as a length no longer reads as a
    // percentage; other repeat bits stay.
    uint16_t repeat = static_cast<uint16_t>(style.backgroundRepeat & ~(kRepeatXPercent | kRepeatYPercent));
    int32_t x = 0, y = 0;
    if ((d->GetUnit() & 0xFF) == kUnitPercent) {
        // Percentages keep their number truncated: 33.7% gives 33.
        x = Truncate(d->GetNumber());
        repeat |= kRepeatXPercent;
    } else {
        x = ConvertCssLength(device, d->GetNumber(), d->GetUnit(), true, 0);
    }
    if ((d->GetSecondUnit() & 0xFF) == kUnitPercent) {
        y = Truncate(d->GetSecondNumber());
        repeat |= kRepeatYPercent;
    } else {
        y = ConvertCssLength(device, d->GetSecondNumber(), d->GetSecondUnit(), false, 0);
    }
    style.backgroundX = ClampEdge(x);
    style.backgroundY = y == kNoLength ? 0 : y;
    style.backgroundRepeat = repeat;
}
}  // namespace

// Margins come from the element type's own style, numbers 0, 1, 4 and 5, and a missing length
// becomes 0. False when there is no own style (metrics untouched) or all four are 0; a null
// element counts as type 0.
bool SpacingOfOwnStyle(const HtmlElement* element, BoxMetricsValues& metrics) {
    const int type = element ? element->Type() : 0;
    const FontStyle* own = g_fontTable ? g_fontTable->OwnForElement(type) : nullptr;
    if (!own) return false;
    const int32_t* n = own->Numbers().values;
    metrics.margin[BoxMetrics::kLeft] = ClampEdge(n[0]);
    metrics.margin[BoxMetrics::kRight] = ClampEdge(n[1]);
    metrics.margin[BoxMetrics::kTop] = ClampEdge(n[4]);
    metrics.margin[BoxMetrics::kBottom] = ClampEdge(n[5]);
    return n[0] || n[1] || n[4] || n[5];
}

bool MakeStyledBlock(PaintDevice& device, const HtmlElement* element,
                     const StyleDeclarationList* declarations, int32_t availableWidth, StyledBlock& out) {
    // Tracks whether anything was set; the result tells the caller whether the block has a style
    // of its own.
    bool any = SpacingOfOwnStyle(element, out.metrics);
    auto length = [&](const StyleDeclaration* d, bool horizontal) {
        // Percentages, vertical ones too, are taken of the available width.
        return CssValueToLength(device, d, horizontal, availableWidth);
    };
    auto setSides = [&](int16_t* sides, const StyleDeclaration* d, std::initializer_list<int> which) {
        const int32_t v = length(d, true);
        if (v == kNoLength) return;
        for (int s : which) sides[s] = ClampEdge(v);
        any = true;
    };
    for (const WeightedDeclaration* w = declarations ? declarations->First() : nullptr; w;
         w = StyleDeclarationList::Next(w)) {
        const StyleDeclaration* d = w->declaration;
        // First-line and first-letter rules do not shape the block.
        if (d->PseudoCode() > 1) continue;
        const int k = d->Kind() == kDeclKeyword ? d->GetKeyword() : 0;
        int16_t* margin = out.metrics.margin;
        int16_t* padding = out.metrics.padding;
        switch (d->PropertyId()) {
            case kPropMargin:
                // Auto sets both auto flags; its keyword gives kNoLength, so no side length
                // changes.
                if (k == kCssAuto) {
                    SetAutoLeftMargin(out.autoMargins, true);
                    SetAutoRightMargin(out.autoMargins, true);
                    any = true;
                }
                setSides(margin, d, {0, 1, 2, 3});
                break;
            case kPropMarginTop: setSides(margin, d, {BoxMetrics::kTop}); break;
            case kPropMarginBottom: setSides(margin, d, {BoxMetrics::kBottom}); break;
            case kPropMarginLeft:
                if (k == kCssAuto) SetAutoLeftMargin(out.autoMargins, true), any = true;
                setSides(margin, d, {BoxMetrics::kLeft});
                break;
            case kPropMarginRight:
                if (k == kCssAuto) SetAutoRightMargin(out.autoMargins, true), any = true;
                setSides(margin, d, {BoxMetrics::kRight});
                break;
            case kPropPadding: setSides(padding, d, {0, 1, 2, 3}); break;
            case kPropPaddingTop: setSides(padding, d, {BoxMetrics::kTop}); break;
            case kPropPaddingLeft: setSides(padding, d, {BoxMetrics::kLeft}); break;
            case kPropPaddingRight: setSides(padding, d, {BoxMetrics::kRight}); break;
            case kPropPaddingBottom: setSides(padding, d, {BoxMetrics::kBottom}); break;
            case kPropTextIndent: {
                const int32_t v = length(d, true);
                if (v != kNoLength) out.textIndent = ClampEdge(v), any = true;
                break;
            }
            case kPropHeight: {
                const int32_t v = length(d, false);
                if (v != kNoLength) out.height = ClampEdge(v), any = true;
                break;
            }
            case kPropWidth: {
                const int32_t v = length(d, true);
                if (v != kNoLength) out.width = ClampEdge(v), any = true;
                break;
            }
            case kPropVerticalAlign:
                // A keyword is stored as its code; a length clears the code and keeps the value.
                out.metrics.valignCode = static_cast<int16_t>(k);
                if (d->Kind() == kDeclNumber) {
                    out.metrics.valignCode = 0;
                    out.metrics.valignValue = ClampEdge(length(d, false));
                }
                any = true;
                break;
            case kPropBorderTopColor: out.style.borders.color[BoxBorders::kTop] = d->GetValue(), any = true; break;
            case kPropBorderLeftColor: out.style.borders.color[BoxBorders::kLeft] = d->GetValue(), any = true; break;
            case kPropBorderRightColor: out.style.borders.color[BoxBorders::kRight] = d->GetValue(), any = true; break;
            case kPropBorderBottomColor:
                out.style.borders.color[BoxBorders::kBottom] = d->GetValue(), any = true;
                break;
            case kPropBorderTopStyle:
            case kPropBorderLeftStyle:
            case kPropBorderRightStyle:
            case kPropBorderBottomStyle:
            case kPropBorderTopWidth:
            case kPropBorderLeftWidth:
            case kPropBorderRightWidth:
            case kPropBorderBottomWidth: {
                const int id = d->PropertyId();
                const int side = (id == kPropBorderTopStyle || id == kPropBorderTopWidth)     ? BoxBorders::kTop
                                 : (id == kPropBorderLeftStyle || id == kPropBorderLeftWidth) ? BoxBorders::kLeft
                                 : (id == kPropBorderRightStyle || id == kPropBorderRightWidth)
                                     ? BoxBorders::kRight
                                     : BoxBorders::kBottom;
                BoxBorders& b = out.style.borders;
                const bool isStyle = id == kPropBorderTopStyle || id == kPropBorderLeftStyle ||
                                     id == kPropBorderRightStyle || id == kPropBorderBottomStyle;
                if (isStyle) {
                    // A border style keyword in the accepted range sets the side's style, keeping
                    // its width or using 3 when none.
                    if (k >= 0x201 && k <= kBorderOutset) b.Set(side, k, b.Width(side) ? b.Width(side) : 3);
                } else {
                    int32_t v = length(d, true);
                    // Thin gives 1, the keyword after it 3, thick 5; a width on a side without
                    // style makes it solid, so border-left-width: thick alone gives solid and 5.
                    if (k == kCssThin) v = 1;
                    if (k == kCssThin + 1) v = 3;
                    if (k == kCssThick) v = 5;
                    if (v != kNoLength) b.Set(side, b.Style(side) ? b.Style(side) : kBorderSolid, v);
                }
                any = true;
                break;
            }
            case kPropBackgroundColor:
                if (d->Kind() == kDeclInteger) out.style.backgroundColor = d->GetValue(), any = true;
                break;
            case kPropBackgroundImage:
                // A non-string value clears a background image set earlier in the list.
                out.backgroundUrl = d->Kind() == kDeclString ? d->GetString() : nullptr;
                any = true;
                break;
            case kPropBackgroundRepeat:
                if (k >= kCssRepeat && k <= kCssNoRepeat) {
                    out.style.backgroundRepeat =
                        static_cast<uint16_t>((out.style.backgroundRepeat & ~kRepeatMask) | k);
                    any = true;
                }
                break;
            case kPropBackgroundPosition:
                if (d->Kind() == kDeclPair) {
                    SetBackgroundPosition(device, d, out.style);
                    any = true;
                }
                break;
            case kPropPageBreakBefore: out.pageBreakBefore = k == kCssAlways; break;
            default: break;
        }
    }
    const int type = element ? element->Type() : 0;
    // HSPACE adds to left and right margins and VSPACE to top and bottom, on top of any CSS
    // margins: margin-left 10 with HSPACE 5 gives 15.
    if (type == kTagImg) {
        const int h = element->GetImageHSpace(), v = element->GetImageVSpace();
        out.metrics.margin[BoxMetrics::kLeft] = ClampEdge(out.metrics.margin[BoxMetrics::kLeft] + h);
        out.metrics.margin[BoxMetrics::kRight] = ClampEdge(out.metrics.margin[BoxMetrics::kRight] + h);
        out.metrics.margin[BoxMetrics::kTop] = ClampEdge(out.metrics.margin[BoxMetrics::kTop] + v);
        out.metrics.margin[BoxMetrics::kBottom] = ClampEdge(out.metrics.margin[BoxMetrics::kBottom] + v);
        any = any || h || v;
    } else if (type == kTagTable) {
        const int h = GetTableHSpace(element), v = GetTableVSpace(element);
        out.metrics.margin[BoxMetrics::kLeft] = ClampEdge(out.metrics.margin[BoxMetrics::kLeft] + h);
        out.metrics.margin[BoxMetrics::kRight] = ClampEdge(out.metrics.margin[BoxMetrics::kRight] + h);
        out.metrics.margin[BoxMetrics::kTop] = ClampEdge(out.metrics.margin[BoxMetrics::kTop] + v);
        out.metrics.margin[BoxMetrics::kBottom] = ClampEdge(out.metrics.margin[BoxMetrics::kBottom] + v);
        any = any || h || v;
    }
    // Runs after every declaration, so a vertical-align rule that leaves code 80 still gets the
    // tag's own code.
    if (type == kTagSub && out.metrics.valignCode == 80) out.metrics.valignCode = 0x51;
    if (type == kTagSup && out.metrics.valignCode == 80) out.metrics.valignCode = 0x52;
    return any;
}
