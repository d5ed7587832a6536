// The text styles of the preferences: fonts and colours per style id.
#include <windows.h>

#include <cstring>

#include "core/AppGlobals.h"
#include "core/Preferences.h"
#include "core/ShellUtilities.h"
#include "core/Win32Utilities.h"

namespace {

// One row per style id: the INI sections its font and its colour are kept under, and the
// GetSysColor index that ReadColor falls back to. A null section makes the font or colour readers
// and writers below do nothing for that style.
struct StyleSections {
    int id;
    const char* font;   // null: no font section
    const char* color;  // null: no colour section
    int systemColor;    // GetSysColor index of the default colour
};

// Searched from the top by FindStyle. Each id appears once, so the first match is the only one,
// and an id with no row here has neither a font nor a colour.
const StyleSections kStyles[] = {
    {0, "FONT.NORMAL", "COLOR.NORMAL", COLOR_WINDOWTEXT},
    {1, "FONT.FORM.TEXT", "COLOR.FORM.TEXT", COLOR_WINDOWTEXT},
    // Links take their parent's font until the user chooses one for them in
    // Document Appearance; their colour is the link presentation's.
    {kStyleLinkFont, "FONT.A", nullptr, COLOR_WINDOWTEXT},
    {3, "FONT.FORM.BUTTON", "COLOR.FORM.BUTTON", COLOR_WINDOWTEXT},
    {4, "FONT.NEWS.GROUP", "COLOR.NEWS.GROUP", COLOR_WINDOWTEXT},
    {5, "FONT.NART.HEAD", "COLOR.NART.HEAD", COLOR_WINDOWTEXT},
    {6, "FONT.NART.BODY", "COLOR.NART.BODY", COLOR_WINDOWTEXT},
    {268, "FONT.H1", "COLOR.H1", COLOR_WINDOWTEXT},
    {269, "FONT.H2", "COLOR.H2", COLOR_WINDOWTEXT},
    {270, "FONT.H3", "COLOR.H3", COLOR_WINDOWTEXT},
    {271, "FONT.H4", "COLOR.H4", COLOR_WINDOWTEXT},
    {272, "FONT.H5", "COLOR.H5", COLOR_WINDOWTEXT},
    {273, "FONT.H6", "COLOR.H6", COLOR_WINDOWTEXT},
    {283, "FONT.PRE", "COLOR.PRE", COLOR_WINDOWTEXT},
    {kStyleUi, "FONT.UI", "COLOR.UI", COLOR_BTNTEXT},
    {kStyleUiBackground, nullptr, "COLOR.UIBG", COLOR_BTNFACE},
    {kStyleUiDisabled, "FONT.UIDIS", "COLOR.UIDIS", COLOR_GRAYTEXT},
    {kStyleUiProgress, nullptr, "COLOR.UIPROGRESS", COLOR_HIGHLIGHT},
    {kStyleUiButtonBackground, nullptr, "COLOR.UIBUTTONBG", COLOR_BTNHIGHLIGHT},
    {kStyleHotlistTree, "FONT.HOTLISTTREE", "COLOR.UIHOTLISTTREEFONT", COLOR_WINDOWTEXT},
};

// Answers null for an id missing from kStyles. Every Preferences reader and writer below checks
// this before reading a section name.
const StyleSections* FindStyle(int id) {
    for (const StyleSections& style : kStyles) {
        if (style.id == id) return &style;
    }
    return nullptr;
}

// Pixels of 8 and 12 points on the display, measured once per run.
struct DisplayMeasure {
    // MulDiv rounds, so at 96 pixels per inch p8 is 11 pixels (10.67 rounded) and p12 is 16.
    int p8;
    int p12;
};

// The static lambda runs on the first call only, so later changes to the display's pixels per inch
// go unseen. If g_frameWindow is still null at that point, GetDC(nullptr) measures the whole
// screen.
const DisplayMeasure& MeasureDisplay() {
    static DisplayMeasure measure = [] {
        HWND window = g_frameWindow;
        HDC dc = GetDC(window);
        int perInch = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(window, dc);
        // 72 points make an inch.
        return DisplayMeasure{MulDiv(8, perInch, 72), MulDiv(12, perInch, 72)};
    }();
    return measure;
}

// Default height and weight of a style's font.
void FontDefaults(int id, LOGFONTA* font) {
    const DisplayMeasure& m = MeasureDisplay();
    // Every style starts from the system font's description, made once.
    static const LOGFONTA base = [] {
        LOGFONTA f;
        InitSystemLogFont(&f);
        return f;
    }();
    *font = base;
    // Normal weight (400) unless a case below makes the style bold (700). The system font's own
    // weight is always replaced.
    font->lfWeight = 400;
    // Negative heights ask for the character height rather than the cell height. Headings 268 to
    // 273 step from 12 points plus 12 pixels down to 12 points minus 4; at 96 dpi that is 28, 22,
    // 18, 16, 14 and 12 pixels.
    switch (id) {
        case 268:
            font->lfHeight = -(m.p12 + 12), font->lfWeight = 700;
            break;
        case 269:
            font->lfHeight = -(m.p12 + 6), font->lfWeight = 700;
            break;
        case 270:
            font->lfHeight = -(m.p12 + 2), font->lfWeight = 700;
            break;
        case 271:
            font->lfHeight = -m.p12, font->lfWeight = 700;
            break;
        case 272:
            font->lfHeight = -(m.p12 - 2), font->lfWeight = 700;
            break;
        case 273:
            font->lfHeight = -(m.p12 - 4), font->lfWeight = 700;
            break;
        // Style 5 is bold at 12 points, like style 271.
        case 5:
            font->lfHeight = -m.p12, font->lfWeight = 700;
            break;
        // The interface styles use the smaller 8-point size and keep the normal weight.
        case kStyleUi:
        case kStyleUiDisabled:
        case kStyleHotlistTree:
            font->lfHeight = -m.p8;
            break;
        // Every other id lands here, including ids that have no kStyles row: 12 points at normal
        // weight.
        default:
            font->lfHeight = -m.p12;
            break;
    }
    // Only styles 283, 6 and 1 get the fixed-pitch face and family byte. Every other style gets
    // the proportional one.
    bool fixed = id == 283 || id == 6 || id == 1;
    std::strcpy(font->lfFaceName, fixed ? "Courier New" : "Times New Roman");
    font->lfPitchAndFamily = fixed ? 0x31 : 0x12;
}

// The font keys in the order written; the first five are the 32-bit fields.
const char* const kFontKeys[13] = {
    "HEIGHT",    "WIDTH",   "ESCAPEMENT",   "ORIENTATION",   "WEIGHT",  "ITALIC",        "UNDERLINE",
    "STRIKEOUT", "CHARSET", "OUTPRECISION", "CLIPPRECISION", "QUALITY", "PITCHANDFAMILY"};

// Index 0 to 4, in the order of kFontKeys. Callers must keep the index below 5.
LONG* LongField(LOGFONTA* font, int index) {
    LONG* fields[5] = {&font->lfHeight, &font->lfWidth, &font->lfEscapement, &font->lfOrientation,
                       &font->lfWeight};
    return fields[index];
}

// Takes the kFontKeys index (5 to 12) and subtracts 5. For example, index 12, "PITCHANDFAMILY", is
// fields[7], lfPitchAndFamily.
BYTE* ByteField(LOGFONTA* font, int index) {
    BYTE* fields[8] = {&font->lfItalic,  &font->lfUnderline,     &font->lfStrikeOut,
                       &font->lfCharSet, &font->lfOutPrecision,  &font->lfClipPrecision,
                       &font->lfQuality, &font->lfPitchAndFamily};
    return fields[index - 5];
}

}  // namespace

// Each key's default is the value FontDefaults just put in that field, so keys missing from the
// INI file leave the built-in defaults. Answers false, leaving font untouched, for unknown ids,
// styles without a font section and a null font.
bool Preferences::ReadFont(int styleId, LOGFONTA* font) const {
    const StyleSections* style = FindStyle(styleId);
    if (!style || !style->font || !font) return false;
    const char* path = iniPath_.c_str();
    // For the link style an empty section answers false before font is touched, so the caller's
    // font is left exactly as it was.
    if (styleId == kStyleLinkFont && !IniSectionHasKeys(path, style->font)) return false;
    // Must come before the loop: the defaults handed to ReadInt are read back out of these fields.
    FontDefaults(styleId, font);
    for (int i = 0; i < 13; ++i) {
        if (i < 5) {
            LONG* field = LongField(font, i);
            *field = ReadInt(style->font, kFontKeys[i], *field, path);
        } else {
            BYTE* field = ByteField(font, i);
            *field = static_cast<BYTE>(ReadInt(style->font, kFontKeys[i], *field, path));
        }
    }
    char face[30];
    // The current face name is the default text, so a separate buffer receives the result rather
    // than reading and writing the same array.
    ReadString(style->font, "FACENAME", font->lfFaceName, face, sizeof face, path);
    std::strcpy(font->lfFaceName, face);
    return true;
}

// Writes all 13 numeric keys and the face for any style with a font section. This includes the
// link style, so after one write ReadFont stops answering false for it.
void Preferences::WriteFont(int styleId, const LOGFONTA& font) const {
    const StyleSections* style = FindStyle(styleId);
    if (!style || !style->font) return;
    // Working on a copy keeps the terminator forced below from changing the caller's record.
    LOGFONTA copy = font;
    const char* path = iniPath_.c_str();
    for (int i = 0; i < 13; ++i) {
        int value = i < 5 ? static_cast<int>(*LongField(&copy, i)) : *ByteField(&copy, i);
        WriteInt(style->font, kFontKeys[i], value, path);
    }
    // Terminates the face even when the caller filled all LF_FACESIZE bytes.
    copy.lfFaceName[LF_FACESIZE - 1] = '\0';
    WriteString(style->font, "FACENAME", copy.lfFaceName, path);
}

// Black (0) for unknown ids and for styles without a colour section. Otherwise the stored colour,
// falling back to the current system colour named in the style's row.
COLORREF Preferences::ReadColor(int styleId) const {
    const StyleSections* style = FindStyle(styleId);
    if (!style || !style->color) return 0;
    return ReadColorKeys(style->color, GetSysColor(style->systemColor));
}

// Does nothing for styles without a colour section, such as the link font.
void Preferences::WriteColor(int styleId, COLORREF color) const {
    const StyleSections* style = FindStyle(styleId);
    if (style && style->color) WriteColorKeys(style->color, color);
}

// Frees the previous objects first, so it can run again after the preferences change without
// leaking handles. A font handle stays null when ReadFont fails; the three brushes are always made
// from the colours just read.
void Preferences::LoadUiObjects() {
    FreeUiObjects();
    LOGFONTA font;
    if (ReadFont(kStyleUi, &font)) uiFont_ = CreateFontIndirectA(&font);
    if (ReadFont(kStyleUiDisabled, &font)) uiDisabledFont_ = CreateFontIndirectA(&font);
    uiColor_ = ReadColor(kStyleUi);
    uiDisabledColor_ = ReadColor(kStyleUiDisabled);
    uiBackgroundColor_ = ReadColor(kStyleUiBackground);
    buttonBackgroundColor_ = ReadColor(kStyleUiButtonBackground);
    progressColor_ = ReadColor(kStyleUiProgress);
    uiBackgroundBrush_ = CreateSolidBrush(uiBackgroundColor_);
    buttonBackgroundBrush_ = CreateSolidBrush(buttonBackgroundColor_);
    progressBrush_ = CreateSolidBrush(progressColor_);
}

// Deletes each of the five handles that is set and nulls all of them, so a second call deletes
// nothing. The colour members are left as they are.
void Preferences::FreeUiObjects() {
    for (HGDIOBJ* object :
         {reinterpret_cast<HGDIOBJ*>(&uiFont_), reinterpret_cast<HGDIOBJ*>(&uiDisabledFont_),
          reinterpret_cast<HGDIOBJ*>(&uiBackgroundBrush_), reinterpret_cast<HGDIOBJ*>(&progressBrush_),
          reinterpret_cast<HGDIOBJ*>(&buttonBackgroundBrush_)}) {
        if (*object) DeleteObject(*object);
        *object = nullptr;
    }
}

// Stores the font in the preferences, then swaps the live handle. The old handle is deleted before
// the new one is created.
void Preferences::ReplaceFont(HFONT* font, int styleId, const LOGFONTA& record) {
    WriteFont(styleId, record);
    if (*font) DeleteObject(*font);
    *font = CreateFontIndirectA(&record);
}

// Same pattern as ReplaceFont. It also stores the colour in the matching member, so the colour and
// its brush stay in step.
void Preferences::ReplaceBrush(HBRUSH* brush, COLORREF* kept, int styleId, COLORREF color) {
    WriteColor(styleId, color);
    if (*brush) DeleteObject(*brush);
    *brush = CreateSolidBrush(color);
    *kept = color;
}

void Preferences::SetUiFont(const LOGFONTA& font) {
    ReplaceFont(&uiFont_, kStyleUi, font);
}

void Preferences::SetUiDisabledFont(const LOGFONTA& font) {
    ReplaceFont(&uiDisabledFont_, kStyleUiDisabled, font);
}

// No GDI object is made from the text colours, so only the preference and the member change.
void Preferences::SetUiColor(COLORREF color) {
    WriteColor(kStyleUi, color);
    uiColor_ = color;
}

void Preferences::SetUiDisabledColor(COLORREF color) {
    WriteColor(kStyleUiDisabled, color);
    uiDisabledColor_ = color;
}

void Preferences::SetUiBackgroundColor(COLORREF color) {
    ReplaceBrush(&uiBackgroundBrush_, &uiBackgroundColor_, kStyleUiBackground, color);
}

void Preferences::SetButtonBackgroundColor(COLORREF color) {
    ReplaceBrush(&buttonBackgroundBrush_, &buttonBackgroundColor_, kStyleUiButtonBackground, color);
}

void Preferences::SetProgressColor(COLORREF color) {
    ReplaceBrush(&progressBrush_, &progressColor_, kStyleUiProgress, color);
}

// Runs only for toolbar types 1, 2 and 4. Each string that loads from ids 21203 to 21232 is
// measured in the UI font, or in the default GUI font when none was created.
void Preferences::MeasureButtonLabels() {
    int type = Get(PrefInt::ToolbarType);
    if (type != 1 && type != 2 && type != 4) return;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old =
        SelectObject(dc, uiFont_ ? static_cast<HGDIOBJ>(uiFont_) : GetStockObject(DEFAULT_GUI_FONT));
    int widest = 0;
    int height = 0;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    for (UINT id = 21203; id <= 21232; ++id) {
        char label[64];
        int length = LoadStringA(instance, id, label, sizeof label);
        if (length <= 0) continue;
        SIZE size;
        if (!GetTextExtentPoint32A(dc, label, length, &size)) continue;
        widest = size.cx > widest ? size.cx : widest;
        height = size.cy > height ? size.cy : height;
    }
    // The previous font goes back into the screen DC before the DC is released.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // The width only grows: it becomes the widest label plus 10 when that is larger.
    if (widest + 10 > buttonWidth_) buttonWidth_ = widest + 10;
    // The label height is added to buttonHeight_ rather than compared with it, so every call
    // raises the height again by the label height plus 6.
    if (height > 0) buttonHeight_ += height + 6;
}
