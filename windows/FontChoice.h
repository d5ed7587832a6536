// A font as the user chose it for the bars: its LOGFONT and its colour.
#pragma once
#include <windows.h>

#include <cstring>

class FontChoice {
public:
    FontChoice() = default;
    FontChoice(const LOGFONTA& font, COLORREF color) : color_(color) { SetLogFont(font); }

    // The face name is copied as a string: a record whose name fills the
    // field without its zero still gives a terminated name.
    void SetLogFont(const LOGFONTA& font) {
        font_ = font;
        const size_t length = strnlen(font.lfFaceName, sizeof font_.lfFaceName - 1);
        std::memset(font_.lfFaceName, 0, sizeof font_.lfFaceName);
        std::memcpy(font_.lfFaceName, font.lfFaceName, length);
    }
    void GetLogFont(LOGFONTA* out) const {
        if (out) *out = font_;
    }
    const LOGFONTA& LogFont() const { return font_; }
    void SetColor(COLORREF color) { color_ = color; }
    COLORREF Color() const { return color_; }

private:
    LOGFONTA font_{};
    COLORREF color_ = 0;
};

static_assert(sizeof(FontChoice) == sizeof(LOGFONTA) + sizeof(COLORREF), "a LOGFONT and a colour");
