/*
 * Backs the screen font table with GDI: one stateless GdiFontSystem lists the screen's font
 * families and reports the weight GDI actually gives a face. The single global table is created
 * and destroyed here, and filled with default text styles through an adapter over the preferences.
 * The system menu font, its LOGFONT and its display metrics are kept in shared state counted by
 * acquire and release calls. While that state is held, a hidden top-level window reloads it
 * whenever the system reports a change to its non-client metrics.
 */
#include "layout/SystemFonts.h"

#include <cstring>
#include <memory>

#include "core/Preferences.h"
#include "layout/DefaultTextStyles.h"

namespace {

const char kSysInfoClass[] = "ZINTU ASysInfo class window";

class GdiFontSystem : public FontSystem {
public:
    // add is passed to the callback by address through the LPARAM, which is safe because
    // EnumFontFamiliesA makes all its callbacks before it returns.
    void ListFamilies(const std::function<void(const char*)>& add) override {
        HDC screen = GetDC(nullptr);
        EnumFontFamiliesA(screen, nullptr, &GdiFontSystem::OnFamily, reinterpret_cast<LPARAM>(&add));
        ReleaseDC(nullptr, screen);
    }
    // Builds an 18-pixel character-height font (negative lfHeight) at the requested weight,
    // selects it into the screen DC and reads tmWeight. The old object goes back into the DC
    // before the font is deleted. The zeroed record keeps the face name terminated when a long
    // name is cut to the field's size.
    int RealizedWeight(const char* face, int weight) override {
        LOGFONTA logfont = {};
        logfont.lfHeight = -18;
        logfont.lfWeight = weight;
        std::strncpy(logfont.lfFaceName, face, sizeof logfont.lfFaceName - 1);
        HFONT font = CreateFontIndirectA(&logfont);
        HDC screen = GetDC(nullptr);
        HGDIOBJ old = SelectObject(screen, font);
        TEXTMETRICA tm = {};
        GetTextMetricsA(screen, &tm);
        SelectObject(screen, old);
        ReleaseDC(nullptr, screen);
        DeleteObject(font);
        return tm.tmWeight;
    }

private:
    static int CALLBACK OnFamily(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM data) {
        (*reinterpret_cast<const std::function<void(const char*)>*>(data))(font->lfFaceName);
        // A non-zero answer keeps the enumeration going through every family.
        return 1;
    }
};

GdiFontSystem g_gdiFonts;

// The menu-font state shared by every user; uses counts acquire calls not yet released.
struct SystemFontInfo {
    int uses = 0;
    HWND window = nullptr;
    HFONT font = nullptr;
    LOGFONTA logfont = {};
    TEXTMETRICA metrics = {};
} g_info;

LRESULT CALLBACK SysInfoWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only a non-client-metrics change reloads the font; every message still goes on to default
    // handling.
    if (message == WM_WININICHANGE && wParam == SPI_SETNONCLIENTMETRICS) LoadSystemFontInfo();
    return DefWindowProcA(window, message, wParam, lParam);
}
}  // namespace

FontTable* CreateScreenFontTable(const char* const genericFaces[FontTable::kGenericCount], int sizeStepPercent) {
    // Any earlier table is deleted first, so pointers to it held elsewhere no longer point at a
    // live table.
    DestroyScreenFontTable();
    g_fontTable = new FontTable(&g_gdiFonts, genericFaces);
    g_fontTable->SetSizeStepPercent(sizeStepPercent);
    return g_fontTable;
}

void DestroyScreenFontTable() {
    delete g_fontTable;
    g_fontTable = nullptr;
}

namespace {
// The text styles of the settings.
class PreferenceTextStyles : public TextStyleSettings {
public:
    explicit PreferenceTextStyles(const Preferences& preferences) : preferences_(preferences) {}
    bool Font(int styleId, LogFont& out) const override {
        LOGFONTA system = {};
        if (!preferences_.ReadFont(styleId, &system)) return false;
        static_assert(sizeof out == sizeof system, "LogFont mirrors LOGFONTA");
        // A byte-for-byte copy; the static_assert checks only that the sizes match.
        std::memcpy(static_cast<void*>(&out), &system, sizeof out);
        return true;
    }
    int32_t Color(int styleId) const override {
        return static_cast<int32_t>(preferences_.ReadColor(styleId));
    }
    LinkPresentation Link() const override {
        LinkPresentation link;
        link.colorOn = preferences_.Get(PrefInt::LinkColorOn) != 0;
        // Only the low 24 bits are kept; the top byte is cleared.
        link.color = static_cast<int32_t>(preferences_.GetLinkColor() & 0x00FFFFFF);
        link.italic = preferences_.Get(PrefInt::LinkItalic) != 0;
        link.bold = preferences_.Get(PrefInt::LinkBold) != 0;
        link.underline = preferences_.Get(PrefInt::LinkUnderline) != 0;
        link.strikeOut = preferences_.Get(PrefInt::LinkStrikethrough) != 0;
        return link;
    }

private:
    const Preferences& preferences_;
};
}  // namespace

void FillFontTable(FontTable& table, const Preferences& preferences) {
    // The adapter is a temporary that refers to preferences, so it is usable only during this
    // call.
    FillDefaultTextStyles(table, PreferenceTextStyles(preferences));
}

void LoadSystemFontInfo() {
    // On failure of SystemParametersInfoA the font stays null and the LOGFONT and metrics keep
    // their previous values. Without a display DC, the font exists but the metrics are left stale.
    if (g_info.font) DeleteObject(g_info.font);
    g_info.font = nullptr;
    NONCLIENTMETRICSA metrics = {};
    // The size of the record that every system since the first knows.
    metrics.cbSize = 340;
    if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 340, &metrics, 0)) return;
    g_info.logfont = metrics.lfMenuFont;
    g_info.font = CreateFontIndirectA(&g_info.logfont);
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    if (!display) return;
    HGDIOBJ old = SelectObject(display, g_info.font);
    GetTextMetricsA(display, &g_info.metrics);
    SelectObject(display, old);
    DeleteDC(display);
}

void AcquireSystemFontInfo() {
    // Only the first acquire loads the font and creates the window; later ones only count.
    if (g_info.uses++ > 0) return;
    LoadSystemFontInfo();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = SysInfoWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kSysInfoClass;
    RegisterClassA(&wc);
    // A zero-sized, never-shown WS_OVERLAPPED window; being top-level, it receives the broadcast
    // that SysInfoWndProc watches.
    g_info.window = CreateWindowExA(0, kSysInfoClass, "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                    wc.hInstance, nullptr);
}

void ReleaseSystemFontInfo() {
    // A release with the count already at zero does nothing. The last release frees the window and
    // font but leaves the LOGFONT and metrics as last loaded.
    if (g_info.uses <= 0 || --g_info.uses > 0) return;
    if (g_info.window) DestroyWindow(g_info.window);
    g_info.window = nullptr;
    if (g_info.font) DeleteObject(g_info.font);
    g_info.font = nullptr;
}

// Null before the first acquire, after the last release, or when loading failed.
HFONT SystemMenuFont() { return g_info.font; }
const LOGFONTA& SystemMenuLogFont() { return g_info.logfont; }
const TEXTMETRICA& SystemMenuMetrics() { return g_info.metrics; }
