/*
 * Three modal dialogs for the hotlist, each run by a free function that picks the module instance
 * and, for two of them, reports whether OK ended it. HotlistItemDialog copies an entry's fields
 * into its controls when it opens. On OK it writes back only the non-empty ones, and only once the
 * nickname passes IsValidNickname. HotlistFileDialog just shows a path, and
 * HotlistPreferencesDialog edits a copy of the preferences that reaches the caller only on OK.
 * HotlistDisplayTime formats the entry times shown here and in the hotlist window's entry list.
 */
#include "settings/HotlistItemDialog.h"

#include <algorithm>
#include <commdlg.h>
#include <ctime>
#include <string>
#include <vector>

#include "core/AppGlobals.h"
#include "core/MessageBoxes.h"
#include "core/WindowBase.h"
#include "resources/CoreIds.h"
#include "resources/HotlistIds.h"

namespace {

// Longest text a field takes.
constexpr int kLongestField = 4095;

// Holds references to the caller's entry and folder, so both must outlive RunModal; the entry is
// changed in place by Keep.
class HotlistItemDialog : public DialogBase {
public:
    HotlistItemDialog(HotlistItem& item, const HotlistFolder& folder, bool saveDisabled)
        : DialogBase(HELP_HOTLIST), item_(item), folder_(folder), saveDisabled_(saveDisabled) {}

protected:
    INT_PTR OnInitDialog() override {
        // With every editable field capped at kLongestField characters, Field's buffer of
        // kLongestField + 1 bytes has room for all the user can type plus the terminating null.
        for (int id : {IDC_HL_NAME, IDC_HL_NICKNAME, IDC_HL_URL, IDC_HL_DESCRIPTION})
            SendDlgItemMessageA(Handle(), id, EM_LIMITTEXT, kLongestField, 0);
        SetDlgItemTextA(Handle(), IDC_HL_NAME, item_.Name().c_str());
        SetDlgItemTextA(Handle(), IDC_HL_NICKNAME, item_.ShortName().c_str());
        SetDlgItemTextA(Handle(), IDC_HL_DESCRIPTION, item_.Description().c_str());
        if (item_.IsUrl()) {
            // The cast relies on IsUrl being true only for HotlistUrl entries; Keep makes the same
            // cast before SetUrl.
            SetDlgItemTextA(Handle(), IDC_HL_URL, static_cast<HotlistUrl&>(item_).Url().c_str());
        } else {
            // A folder has no address, so the field is greyed and Keep never reads it for a
            // folder.
            EnableWindow(GetDlgItem(Handle(), IDC_HL_URL), FALSE);
        }
        SetDlgItemTextA(Handle(), IDC_HL_PARENT, folder_.Name().c_str());
        // A zero time shows as an empty field, since HotlistDisplayTime returns "" for 0.
        SetDlgItemTextA(Handle(), IDC_HL_CREATED, HotlistDisplayTime(item_.created).c_str());
        SetDlgItemTextA(Handle(), IDC_HL_VISITED, HotlistDisplayTime(item_.visited).c_str());
        // Nothing the user changes could be kept.
        if (saveDisabled_) EnableWindow(GetDlgItem(Handle(), IDOK), FALSE);
        // Returning TRUE lets the dialog manager put the focus on the first control.
        return TRUE;
    }

    INT_PTR OnCommand(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (LOWORD(wParam)) {
            case IDOK:
                // When Keep refuses the nickname the dialog stays open; EndDialog runs only after
                // Keep has written the fields.
                if (Keep()) EndDialog(Handle(), IDOK);
                return TRUE;
            case IDCANCEL:
                EndDialog(Handle(), IDCANCEL);
                return TRUE;
            default:
                return DialogBase::OnCommand(message, wParam, lParam);
        }
    }

private:
    // Reads a control's text, cut to kLongestField characters.
    std::string Field(int id) const {
        std::vector<char> text(kLongestField + 1);
        // GetDlgItemTextA writes at most size - 1 characters and a null, so building the string
        // from text.data() stops at that null.
        GetDlgItemTextA(Handle(), id, text.data(), static_cast<int>(text.size()));
        return text.data();
    }

    // False when the nickname is refused (the user is told and the dialog
    // stays, with the nickname selected).
    bool Keep() {
        const std::string nickname = Field(IDC_HL_NICKNAME);
        if (!IsValidNickname(nickname)) {
            (void)ShowTextBox(Handle(), "A nickname cannot contain one of the following characters\n.  :  or  /",
                              "Invalid Nickname.", MB_OK | MB_ICONEXCLAMATION);
            // Selecting the whole nickname (0 to -1) and focusing it lets the user type over the
            // refused text at once.
            SendDlgItemMessageA(Handle(), IDC_HL_NICKNAME, EM_SETSEL, 0, -1);
            SetFocus(GetDlgItem(Handle(), IDC_HL_NICKNAME));
            return false;
        }
        // An emptied field keeps the entry's value.
        if (std::string name = Field(IDC_HL_NAME); !name.empty()) item_.SetName(name);
        // The nickname read and checked above is reused here rather than read again, so what was
        // validated is what gets stored.
        if (!nickname.empty()) item_.SetShortName(nickname);
        if (std::string text = Field(IDC_HL_DESCRIPTION); !text.empty()) item_.SetDescription(text);
        if (item_.IsUrl()) {
            if (std::string url = Field(IDC_HL_URL); !url.empty()) static_cast<HotlistUrl&>(item_).SetUrl(url);
        }
        return true;
    }

    HotlistItem& item_;
    const HotlistFolder& folder_;
    bool saveDisabled_;
};

}  // namespace

// Formats a hotlist time as local date and time with strftime's "%c"; for example 0 gives "", and
// any other value gives the locale's date-and-time text.
std::string HotlistDisplayTime(HotlistTime time) {
    if (!time) return "";
    const std::time_t t = static_cast<std::time_t>(time);
    // localtime returns null for a time it cannot convert; the buffer then stays "" and the
    // function returns an empty string.
    const std::tm* local = std::localtime(&t);
    char text[64] = "";
    if (local) std::strftime(text, sizeof text, "%c", local);
    return text;
}

bool EditHotlistItem(HWND owner, HotlistItem& item, const HotlistFolder& folder, bool saveDisabled) {
    HotlistItemDialog dialog(item, folder, saveDisabled);
    // Without g_instance the executable's own module handle is used, and it is passed to RunModal
    // with the template name "HL_EDITITEM".
    HINSTANCE instance = g_instance ? g_instance : GetModuleHandleA(nullptr);
    return dialog.RunModal(instance, "HL_EDITITEM", owner) == IDOK;
}

namespace {

class HotlistFileDialog : public DialogBase {
public:
    // The path is copied into a std::string member, so the caller's string need not outlive the
    // dialog.
    explicit HotlistFileDialog(const std::string& path) : DialogBase(HELP_HOTLIST), path_(path) {}

protected:
    INT_PTR OnInitDialog() override {
        SetDlgItemTextA(Handle(), IDC_HL_FILE_NAME, path_.c_str());
        return TRUE;
    }
    INT_PTR OnCommand(UINT message, WPARAM wParam, LPARAM lParam) override {
        const int id = LOWORD(wParam);
        // The dialog changes nothing, so OK and Cancel both just close it and return their own id.
        if (id == IDOK || id == IDCANCEL) {
            EndDialog(Handle(), id);
            return TRUE;
        }
        return DialogBase::OnCommand(message, wParam, lParam);
    }

private:
    std::string path_;
};

class HotlistPreferencesDialog : public DialogBase {
public:
    // edited_ starts as a copy of the caller's values; the controls and the font chooser change
    // only edited_, so Cancel leaves values_ untouched.
    explicit HotlistPreferencesDialog(HotlistPreferences& values)
        : DialogBase(HELP_HOTLIST_PREFS), values_(values), edited_(values) {}

protected:
    INT_PTR OnInitDialog() override {
        CheckRadioButton(Handle(), IDC_HL_FONT_DEFAULT, IDC_HL_FONT_CUSTOM,
                         edited_.customFont ? IDC_HL_FONT_CUSTOM : IDC_HL_FONT_DEFAULT);
        CheckDlgButton(Handle(), IDC_HL_MENU_CHARS, edited_.treeMenuChars ? BST_CHECKED : BST_UNCHECKED);
        // The check box means plain menus, the inverse of ownerDraw, so it is checked when
        // ownerDraw is false; the OK branch inverts it back.
        CheckDlgButton(Handle(), IDC_HL_PLAIN_MENUS, edited_.ownerDraw ? BST_UNCHECKED : BST_CHECKED);
        CheckDlgButton(Handle(), IDC_HL_SHOW_COMMANDS, edited_.showCommands ? BST_CHECKED : BST_UNCHECKED);
        SetDlgItemInt(Handle(), IDC_HL_MENU_WIDTH, static_cast<UINT>(edited_.maxWidthRatio), FALSE);
        return TRUE;
    }
    INT_PTR OnCommand(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (LOWORD(wParam)) {
            case IDC_HL_FONT_CUSTOM:
                // Only BN_CLICKED opens the font chooser, but every notice from the Custom button
                // is reported as handled.
                if (HIWORD(wParam) == BN_CLICKED) ChooseCustomFont();
                return TRUE;
            case IDOK: {
                // The controls are read only at OK, so clicks made before Cancel never reach
                // edited_.
                edited_.customFont = IsDlgButtonChecked(Handle(), IDC_HL_FONT_CUSTOM) == BST_CHECKED;
                edited_.treeMenuChars = IsDlgButtonChecked(Handle(), IDC_HL_MENU_CHARS) == BST_CHECKED;
                edited_.ownerDraw = IsDlgButtonChecked(Handle(), IDC_HL_PLAIN_MENUS) != BST_CHECKED;
                edited_.showCommands = IsDlgButtonChecked(Handle(), IDC_HL_SHOW_COMMANDS) == BST_CHECKED;
                BOOL read = FALSE;
                const int ratio = static_cast<int>(GetDlgItemInt(Handle(), IDC_HL_MENU_WIDTH, &read, FALSE));
                // A non-numeric or empty field leaves read FALSE and the old ratio stays; a number
                // is clamped to 10..90, so 5 becomes 10, 95 becomes 90 and 40 stays 40.
                if (read) edited_.maxWidthRatio = std::clamp(ratio, 10, 90);
                // The caller's values change only here, in one assignment of the whole struct.
                values_ = edited_;
                EndDialog(Handle(), IDOK);
                return TRUE;
            }
            case IDCANCEL:
                // The font chosen meanwhile is forgotten with the rest.
                EndDialog(Handle(), IDCANCEL);
                return TRUE;
            default: return DialogBase::OnCommand(message, wParam, lParam);
        }
    }

private:
    void ChooseCustomFont() {
        // The chooser works on a local copy, so a cancelled chooser leaves edited_.font as it was.
        LOGFONTA font = edited_.font;
        CHOOSEFONTA choice{};
        choice.lStructSize = sizeof choice;
        choice.hwndOwner = Handle();
        choice.lpLogFont = &font;
        // CF_INITTOLOGFONTSTRUCT is set only when a face name is stored, so the chooser opens on
        // the kept font; with no face name it opens on its own defaults.
        choice.Flags = CF_SCREENFONTS | (font.lfFaceName[0] ? CF_INITTOLOGFONTSTRUCT : 0);
        if (ChooseFontA(&choice)) {
            edited_.font = font;
            // customFont is set here as well, although the OK branch reads it again from the radio
            // buttons.
            edited_.customFont = true;
        } else if (!edited_.font.lfFaceName[0]) {
            // No font to use: back to the default.
            CheckRadioButton(Handle(), IDC_HL_FONT_DEFAULT, IDC_HL_FONT_CUSTOM, IDC_HL_FONT_DEFAULT);
        }
    }

    HotlistPreferences& values_;
    HotlistPreferences edited_;
};

}  // namespace

void ShowHotlistFileProperties(HWND owner, const std::string& path) {
    HotlistFileDialog dialog(path);
    (void)dialog.RunModal(g_instance ? g_instance : GetModuleHandleA(nullptr), "HL_FILEPROPERTIES", owner);
}

// Returns true only when OK ended the dialog; preferences is then overwritten with the edited
// copy.
bool EditHotlistPreferences(HWND owner, HotlistPreferences& preferences) {
    HotlistPreferencesDialog dialog(preferences);
    return dialog.RunModal(g_instance ? g_instance : GetModuleHandleA(nullptr), "HL_PREFS", owner) == IDOK;
}
