/*
 * Builds the program's modal preference dialogs and the exit dialog, and binds menu commands that
 * open them. Most dialogs are a table of Field bindings that ShowFields copies from the
 * preferences into the controls on opening. StoreFields copies them back on OK. PreferenceDialog
 * runs this: Validate may keep the dialog open, then the fields are stored, Apply handles settings
 * the table cannot express and pushes them to the live windows, palette and font table, and Close
 * ends the dialog. OpenPreferenceDialog picks the class by the dialog template's name.
 * CmdOpenDialog and RegisterPreferenceCommands route menu commands to it. All state is shared
 * through the one preferences object and a few globals.
 */
#include "settings/PreferenceDialogs.h"

#include <commdlg.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/AppGlobals.h"
#include "core/BarDrawing.h"
#include "core/CommandDispatcher.h"
#include "core/CommandLine.h"
#include "core/DialogRuntime.h"
#include "core/DirectoryPath.h"
#include "core/EventSounds.h"
#include "core/ExternalPrograms.h"
#include "core/FileDialogs.h"
#include "core/MessageBoxes.h"
#include "core/MruList.h"
#include "core/Preferences.h"
#include "core/Session.h"
#include "core/ShellUtilities.h"
#include "core/WindowBase.h"
#include "core/Win32Utilities.h"
#include "layout/DisplayPalette.h"
#include "layout/FontTable.h"
#include "layout/SystemFonts.h"
#include "net/UrlRegistry.h"
#include "resources/CoreIds.h"
#include "resources/PreferenceIds.h"
#include "settings/ViewerDialogs.h"
#include "windows/HistoryList.h"
#include "windows/MainToolbars.h"
#include "windows/OpenUrlDialog.h"
#include "windows/WindowCommands.h"
#include "windows/FontChoice.h"
#include "windows/WindowList.h"

namespace {

// One control id used by the browse buttons of several dialogs. Each dialog's OnControl gives it
// its own target: the user folder, the mail program, the window-set file, the button set or the
// style sheet.
constexpr int kBrowseButton = 10199;

// ---- Binding controls to settings -------------------------------------------

// How a control shows a setting: a box ticked for a non-zero number (or,
// inverted, for zero), the radio button of one value, a text, or a number.
enum class Bind : uint8_t { Check, CheckInverted, Radio, RadioOtherwise, Text, Number };

// One row of a dialog's binding table: the control, how it shows the setting, and which setting it
// is. The member a kind does not use holds its enum's Count value, so it names no setting.
struct Field {
    int id;
    Bind kind;
    PrefInt number;
    PrefText text;
    int value;  // a radio's value; the character limit of an edit (0: none)
};

// The builders fill the row for one kind each, so a dialog's table reads as a list of calls. Each
// sets the unused setting to Count, and sets value to 0 unless the kind needs it.
constexpr Field Check(int id, PrefInt p) {
    return {id, Bind::Check, p, PrefText::Count, 0};
}
constexpr Field CheckInverted(int id, PrefInt p) {
    return {id, Bind::CheckInverted, p, PrefText::Count, 0};
}
constexpr Field Radio(int id, PrefInt p, int value) {
    return {id, Bind::Radio, p, PrefText::Count, value};
}
// The radio of its value that is also chosen for any value no other radio
// of the setting has.
constexpr Field RadioOtherwise(int id, PrefInt p, int value) {
    return {id, Bind::RadioOtherwise, p, PrefText::Count, value};
}
// A limit of 0 leaves the edit's own limit in place, since LimitText skips it. The proxy host
// fields use this.
constexpr Field Text(int id, PrefText t, int limit) {
    return {id, Bind::Text, PrefInt::Count, t, limit};
}
// The limit counts characters, not the largest value. A limit of 2 admits 0 to 99, or -9 when a
// minus takes one of the two.
constexpr Field Number(int id, PrefInt p, int limit) {
    return {id, Bind::Number, p, PrefText::Count, limit};
}

// Dereferenced without a check. OpenPreferenceDialog and ShowExitDialog return early when
// g_preferences is null, before any dialog is made.
Preferences& Prefs() {
    return *g_preferences;
}

// Falls back to the executable's module handle when g_instance is unset. The dialog templates are
// looked up by name in that module.
HINSTANCE Instance() {
    return g_instance ? g_instance : GetModuleHandleA(nullptr);
}

bool IsChecked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void SetChecked(HWND dialog, int id, bool on) {
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

void LimitText(HWND dialog, int id, int limit) {
    // A limit of zero or below sends nothing.
    if (limit > 0) SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
}

// A decimal number read from an edit: false when the text is not one.
bool ReadNumber(HWND dialog, int id, int* value) {
    // Signed parsing, so a leading minus is accepted. GetDlgItemInt returns 0 when the text is not
    // a number, so *value is 0 whenever false comes back.
    BOOL ok = FALSE;
    *value = static_cast<int>(GetDlgItemInt(dialog, id, &ok, TRUE));
    return ok != FALSE;
}

// Works in two passes. The first sets every control from its setting. The second checks each
// RadioOtherwise whose setting matched none of its radios. Example: StartupType 7 leaves 10490,
// 10491 and 10492 all clear after the first pass, so the second checks 10492, and OK then stores
// 2.
void ShowFields(HWND dialog, const std::vector<Field>& fields) {
    for (const Field& f : fields) {
        switch (f.kind) {
            case Bind::Check: SetChecked(dialog, f.id, Prefs().Get(f.number) != 0); break;
            case Bind::CheckInverted: SetChecked(dialog, f.id, Prefs().Get(f.number) == 0); break;
            case Bind::Radio:
            case Bind::RadioOtherwise: SetChecked(dialog, f.id, Prefs().Get(f.number) == f.value); break;
            case Bind::Text:
                LimitText(dialog, f.id, f.value);
                // A null text shows as an empty edit.
                SetDlgItemTextA(dialog, f.id, Prefs().Get(f.text) ? Prefs().Get(f.text) : "");
                break;
            case Bind::Number:
                LimitText(dialog, f.id, f.value);
                // Shown signed, so a negative setting keeps its minus.
                SetDlgItemInt(dialog, f.id, static_cast<UINT>(Prefs().Get(f.number)), TRUE);
                break;
        }
    }
    // Must follow the first pass, because it reads the check states that pass set.
    for (const Field& f : fields) {
        if (f.kind != Bind::RadioOtherwise) continue;
        bool any = false;
        // The search includes f itself, so a RadioOtherwise whose own value matched is left alone.
        for (const Field& g : fields)
            any = any || ((g.kind == Bind::Radio || g.kind == Bind::RadioOtherwise) && g.number == f.number &&
                          IsChecked(dialog, g.id));
        if (!any) SetChecked(dialog, f.id, true);
    }
}

// Writes every row back in table order, whatever the control's state. A Text row takes the edit's
// whole text through DialogItemText.
void StoreFields(HWND dialog, const std::vector<Field>& fields) {
    for (const Field& f : fields) {
        switch (f.kind) {
            case Bind::Check: Prefs().Set(f.number, IsChecked(dialog, f.id) ? 1 : 0); break;
            case Bind::CheckInverted: Prefs().Set(f.number, IsChecked(dialog, f.id) ? 0 : 1); break;
            case Bind::Radio:
            // Only the checked radio writes. If all radios of a setting are clear, the setting
            // keeps its value.
            case Bind::RadioOtherwise:
                if (IsChecked(dialog, f.id)) Prefs().Set(f.number, f.value);
                break;
            case Bind::Text: Prefs().Set(f.text, DialogItemText(dialog, f.id).c_str()); break;
            case Bind::Number: {
                int value = 0;
                // A text that is not a number is stored as 0.
                (void)ReadNumber(dialog, f.id, &value);
                Prefs().Set(f.number, value);
                break;
            }
        }
    }
}

// A message box of the string table's text, with a text appended after a
// blank.
void Tell(HWND owner, UINT id, const char* appended = nullptr) {
    // The string-table text is cut to 399 characters before anything is appended.
    char text[400] = "";
    LoadStringResource(id, text, sizeof text);
    std::string whole = text;
    // A null or empty appendix adds nothing, not even the blank.
    if (appended && *appended) whole += std::string(" ") + appended;
    (void)ShowTextBox(owner, whole.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
}

// The chosen file of the program's open dialog put into the edit; a
// cancelled dialog leaves the edit as it was.
void BrowseFileInto(HWND dialog, int editId, UINT filterId) {
    // A null result is a cancel, and the edit is left unchanged.
    if (const char* chosen = ShowOpenFileDialog(dialog, IDS_BROWSE, filterId, false))
        SetDlgItemTextA(dialog, editId, chosen);
}

// The system colour chooser over the colour; the 16 custom colours start
// white and are shared by every chooser of the run.
bool ChooseColour(HWND owner, COLORREF* colour) {
    // Static, so custom colours the user defines persist for the rest of the process and are seen
    // by every dialog that calls this.
    static COLORREF custom[16];
    static bool initialised = false;
    if (!initialised) {
        for (COLORREF& c : custom) c = RGB(255, 255, 255);
        initialised = true;
    }
    CHOOSECOLORA choice;
    ZeroBytes(&choice, sizeof choice);
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = owner;
    choice.rgbResult = *colour;
    choice.lpCustColors = custom;
    // CC_RGBINIT opens the chooser on the given colour. On cancel, false is returned and *colour
    // is untouched.
    choice.Flags = CC_RGBINIT;
    if (!ChooseColorA(&choice)) return false;
    *colour = choice.rgbResult;
    return true;
}

// The chooser starts from *font and writes its choice through lpLogFont. CF_EFFECTS, which adds
// the colour, underline and strikeout choices, is set only when a colour pointer is given, as for
// text styles but not for font families.
bool ChooseFontFor(HWND owner, LOGFONTA* font, COLORREF* colour) {
    CHOOSEFONTA choice;
    ZeroBytes(&choice, sizeof choice);
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = owner;
    choice.lpLogFont = font;
    choice.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | (colour ? CF_EFFECTS : 0);
    if (colour) choice.rgbColors = *colour;
    if (!ChooseFontA(&choice)) return false;
    if (colour) *colour = choice.rgbColors;
    return true;
}

// Fills an owner-drawn sample button with a colour, and its text in a font
// and colour when given.
void DrawSample(const DRAWITEMSTRUCT* item, COLORREF background, HFONT font, COLORREF textColour) {
    // Without a font, the caption is not read and the sample is drawn with empty text: a plain
    // colour patch.
    char text[80] = "";
    if (font) GetWindowTextA(item->hwndItem, text, sizeof text);
    DrawColourButton(item, text, font, background, true, textColour);
}

// The font table's styles and the windows after a change of the text
// styles or the link presentation.
void RefreshDocumentStyles() {
    // Each step is skipped when its global is null. The font table is refilled from the
    // preferences before the windows repaint with it.
    if (g_fontTable) FillFontTable(*g_fontTable, Prefs());
    if (g_windowList) g_windowList->RepaintAll(true);
}

// ---- The dialog pattern -----------------------------------------------------

// A modal preference dialog: centred over its owner, its fields shown on
// opening and stored on OK, after the dialog's own checks pass. Commands of
// its controls stay in the dialog (their ids may equal menu commands); a
// command without a control goes to the dispatcher.
class PreferenceDialog : public DialogBase {
public:
    // cancelResult is what the dialog returns when cancelled. okId and cancelId let a dialog use
    // other buttons for OK and Cancel, as SaveWindowSettingsDialog does with 10362 and 10358. The
    // help context goes both to DialogBase and to the help button.
    PreferenceDialog(int helpContext, std::vector<Field> fields, INT_PTR cancelResult = IDCANCEL,
                     int okId = IDOK, int cancelId = IDCANCEL)
        : DialogBase(helpContext),
          fields_(std::move(fields)),
          help_(helpContext),
          cancelResult_(cancelResult),
          okId_(okId),
          cancelId_(cancelId) {}

    // name is the dialog template's resource name. The result is the value passed to EndDialog by
    // Close or by a cancel.
    INT_PTR Run(HWND owner, const char* name) { return RunModal(Instance(), name, owner); }

protected:
    // The dialog's own filling, after the fields.
    virtual void Init() {}
    // False keeps the dialog open (the user has been told why).
    virtual bool Validate() { return true; }
    // After the fields were stored.
    virtual void Apply() {}
    // Runs just before the dialog ends on a cancel, for state the dialog changed outside its
    // fields.
    virtual void Cancelled() {}
    // Commands of the dialog's other controls.
    virtual void OnControl(int id, int code) {}
    // Returns true when it painted the owner-drawn control. False hands the item to
    // HandleDraw3dButton.
    virtual bool OnDraw(const DRAWITEMSTRUCT* item) { return false; }
    // Called after Apply with the result. A dialog overrides it to act once the dialog itself is
    // gone.
    virtual void Close(INT_PTR result) { EndDialog(Handle(), result); }

    // The fields are shown before Init, so Init can fill the controls the table does not cover and
    // can overwrite a field's control. Returning TRUE lets the system set the default focus.
    INT_PTR OnInitDialog() override {
        CenterWindow(Handle(), GetWindow(Handle(), GW_OWNER));
        ShowFields(Handle(), fields_);
        Init();
        return TRUE;
    }

    // On OK the order matters. Validate runs first, so a failed check stores nothing. StoreFields
    // runs before Apply, so Apply reads the new settings; GenericDialog's Apply reads Prefs back
    // for the list limits.
    INT_PTR OnCommand(UINT message, WPARAM wParam, LPARAM lParam) override {
        const int id = LOWORD(wParam);
        if (id == okId_) {
            if (!Validate()) return TRUE;
            StoreFields(Handle(), fields_);
            Apply();
            // Returns 1 for the ordinary OK button, otherwise the OK control's own id, such as
            // 10362.
            Close(okId_ == IDOK ? 1 : okId_);
            return TRUE;
        }
        // IDCANCEL is also taken as a cancel, so Esc and the close box cancel even where cancelId_
        // is another button.
        if (id == cancelId_ || id == IDCANCEL) {
            Cancelled();
            EndDialog(Handle(), cancelResult_);
            return TRUE;
        }
        if (id == IDC_HELP_BUTTON) {
            OpenHelpTopic(Handle(), 1, help_);
            return TRUE;
        }
        // HIWORD holds the notification code, such as BN_CLICKED or LBN_SELCHANGE, which each
        // OnControl filters on.
        if (lParam) {
            OnControl(id, HIWORD(wParam));
            return TRUE;
        }
        return DialogBase::OnCommand(message, wParam, lParam);
    }

    // Only WM_DRAWITEM is handled. Every other message returns FALSE to the default dialog
    // handling.
    INT_PTR OnOtherMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_DRAWITEM) {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (OnDraw(item)) return TRUE;
            return HandleDraw3dButton(item);
        }
        return FALSE;
    }

    std::vector<Field> fields_;

private:
    int help_;
    INT_PTR cancelResult_;
    int okId_;
    int cancelId_;
};

// ---- Generic, personal, advanced, name completion ---------------------------

class PersonalInfoDialog : public PreferenceDialog {
public:
    // Thirteen text fields, each up to 299 characters, with no behaviour beyond the generic show
    // and store. GenericDialog opens it over itself from control 10873.
    PersonalInfoDialog()
        : PreferenceDialog(20013, {Text(10875, PrefText::PersonalFirstName, 299),
                                   Text(10876, PrefText::PersonalSurname, 299),
                                   Text(10879, PrefText::PersonalAddress, 299),
                                   Text(10880, PrefText::PersonalCity, 299),
                                   Text(10883, PrefText::PersonalState, 299),
                                   Text(10887, PrefText::PersonalCountry, 299),
                                   Text(10889, PrefText::PersonalTelephone, 299),
                                   Text(10891, PrefText::PersonalTelefax, 299),
                                   Text(10893, PrefText::PersonalEmail, 299),
                                   Text(10895, PrefText::PersonalHomePage, 299),
                                   Text(10897, PrefText::PersonalSpecial1, 299),
                                   Text(10899, PrefText::PersonalSpecial2, 299),
                                   Text(10901, PrefText::PersonalSpecial3, 299)}) {}
};

// A line count: its box switches the feature, the number stays; it is
// stored negated while the box is off.
struct HistoryCount {
    // Check box id, edit id and setting. Example: 40 with the box cleared is stored as -40 and
    // shown again as 40 with the box clear. A stored 0 always shows the box clear, since value > 0
    // is false.
    int check, edit;
    PrefInt setting;
};
// The order is fixed. GenericDialog's counts_ uses the same indices, and its loops assume three
// entries.
constexpr HistoryCount kHistoryCounts[] = {
    {10223, 10224, PrefInt::MaxWindowHistoryLines},
    {10261, 10260, PrefInt::MaxDirectHistoryLines},
    {10816, 10817, PrefInt::MaxGlobalHistoryLines},
};

class GenericDialog : public PreferenceDialog {
public:
    // StartupType 0 and 1 have their own radios. Value 2, and any other value, selects 10492.
    GenericDialog()
        : PreferenceDialog(20013, {Check(10553, PrefInt::ShowMenu), Check(10074, PrefInt::NewWindow),
                                   Check(10102, PrefInt::AutoTile), Radio(10490, PrefInt::StartupType, 0),
                                   Radio(10491, PrefInt::StartupType, 1),
                                   RadioOtherwise(10492, PrefInt::StartupType, 2)}) {}

protected:
    // The history counts are kept out of the field table because of the sign rule. Each edit takes
    // up to 3 digits and shows the absolute value, unsigned.
    void Init() override {
        for (const HistoryCount& c : kHistoryCounts) {
            int value = Prefs().Get(c.setting);
            SetChecked(Handle(), c.check, value > 0);
            LimitText(Handle(), c.edit, 3);
            SetDlgItemInt(Handle(), c.edit, static_cast<UINT>(std::abs(value)), FALSE);
        }
    }
    // Computes counts_ but stores nothing; Apply writes the counts once StoreFields is done.
    // Checking stops at the first bad count, and the dialog stays open after the message.
    bool Validate() override {
        for (int i = 0; i < 3; ++i) {
            const HistoryCount& c = kHistoryCounts[i];
            int number = 0;
            bool readable = ReadNumber(Handle(), c.edit, &number);
            // The global history is never refused. An empty edit becomes 100. A non-number, or a
            // value outside 0 to 999, becomes 999 without a message; for example "-5" becomes 999.
            if (c.setting == PrefInt::MaxGlobalHistoryLines) {
                if (DialogItemText(Handle(), c.edit).empty()) number = 100;
                else if (!readable || number < 0 || number > 999) number = 999;
            } else if (!readable || number < 0 || number > 255) {
                Tell(Handle(), IDS_HISTORY_LINES_RANGE);
                return false;
            }
            // The sign follows the box, so a feature switched off still keeps its count.
            counts_[i] = IsChecked(Handle(), c.check) ? number : -number;
        }
        return true;
    }
    void Apply() override {
        // counts_ was filled by Validate, which always succeeds on the OK path before Apply is
        // called.
        for (int i = 0; i < 3; ++i) Prefs().Set(kHistoryCounts[i].setting, counts_[i]);
        // The lists keep no more than their new limits, at once.
        if (g_windowList) g_windowList->SetMaxHistoryAll(Prefs().GetMaxWindowHistory());
        if (MruList* typed = TypedAddresses()) typed->SetCapacity(Prefs().Get(PrefInt::MaxDirectHistoryLines));
        if (g_historyList) g_historyList->SetLimit(Prefs().Get(PrefInt::MaxGlobalHistoryLines));
    }
    // The personal-info dialog is modal over this one, and its result is ignored. What it stores
    // is kept however this dialog ends.
    void OnControl(int id, int) override {
        if (id == 10873) (void)OpenPreferenceDialog(Handle(), "PERSONALINFO");
    }

private:
    // The signed history counts from the last successful Validate, indexed like kHistoryCounts.
    int counts_[3] = {};
};

class NameCompletionDialog : public PreferenceDialog {
public:
    // Only bound fields. AdvancedDialog opens it over itself from control 11035.
    NameCompletionDialog()
        : PreferenceDialog(20047, {Check(11029, PrefInt::CheckLocalHostname),
                                   Check(11030, PrefInt::EnableHostnameExpansion),
                                   Text(11033, PrefText::HostnameExpansionPrefix, 299),
                                   Text(11034, PrefText::HostnameExpansionPostfix, 299)}) {}
};

class AdvancedDialog : public PreferenceDialog {
public:
    // The character limits of the three number edits (4, 3 and 4) only bound typing. Validate
    // enforces the ranges.
    AdvancedDialog()
        : PreferenceDialog(20047, {Text(10383, PrefText::ZintuDirectory, 300),
                                   Text(10361, PrefText::SourceViewer, 200),
                                   Text(10254, PrefText::TelnetApp, 100),
                                   Text(10959, PrefText::Tn3270App, 100),
                                   Radio(10447, PrefInt::HttpErrorStrategy, 0),
                                   Radio(10448, PrefInt::HttpErrorStrategy, 1),
                                   RadioOtherwise(10446, PrefInt::HttpErrorStrategy, 2),
                                   Check(10659, PrefInt::EnableCookies),
                                   Check(10678, PrefInt::EnableReferrer),
                                   Check(10415, PrefInt::SynchronousDnsLookup),
                                   Number(10211, PrefInt::MaxConnectionsServer, 4),
                                   Number(10218, PrefInt::MaxConnectionsTotal, 3),
                                   Number(10435, PrefInt::NetworkBufferSize, 4)}) {}

protected:
    // Checks in order: the user folder, then the two connection counts, then the buffer. The first
    // failure tells the user and keeps the dialog open.
    bool Validate() override {
        const std::string folder = DialogItemText(Handle(), 10383);
        // The folder is created at once, before any range check, so it can exist even when a later
        // check keeps the dialog open.
        if (!CreateDirectoryPath(folder.c_str())) {
            Tell(Handle(), IDS_CANNOT_CREATE_USER_DIRECTORY, folder.c_str());
            return false;
        }
        int server = 0, total = 0;
        // Per-server connections must be 1 to 64, and total connections 1 to 999. A non-number
        // fails the same way as an out-of-range value.
        if (!ReadNumber(Handle(), 10211, &server) || server < 1 || server > 64) {
            Tell(Handle(), IDS_SERVER_CONNECTIONS_RANGE);
            return false;
        }
        if (!ReadNumber(Handle(), 10218, &total) || total < 1 || total > 999) {
            Tell(Handle(), IDS_TOTAL_CONNECTIONS_RANGE);
            return false;
        }
        int buffer = 0;
        // A readable buffer size below 1 is replaced by 1 in the edit itself, before StoreFields
        // reads it; for example "0" is stored as 1. An unreadable size passes, and StoreFields
        // then stores 0.
        if (ReadNumber(Handle(), 10435, &buffer) && buffer < 1) SetDlgItemInt(Handle(), 10435, 1, FALSE);
        return true;
    }
    void OnControl(int id, int code) override {
        if (code != BN_CLICKED) return;
        switch (id) {
            case kBrowseButton: {
                // The folder browser opens on the folder now in the edit. A cancel leaves the edit
                // unchanged.
                char folder[MAX_PATH] = "";
                const std::string now = DialogItemText(Handle(), 10383);
                if (BrowseForFolder(Handle(), nullptr, now.c_str(), folder)) SetDlgItemTextA(Handle(), 10383, folder);
                break;
            }
            case 10360: BrowseFileInto(Handle(), 10361, IDS_PROGRAMS_FILTER); break;
            case 10253: BrowseFileInto(Handle(), 10254, IDS_PROGRAMS_FILTER); break;
            case 10960: BrowseFileInto(Handle(), 10959, IDS_PROGRAMS_FILTER); break;
            case 11035: (void)OpenPreferenceDialog(Handle(), "NAMECOMPLETION"); break;
            default: break;
        }
    }
};

// ---- Link presentation and JPEG ---------------------------------------------

class LinkPresentationDialog : public PreferenceDialog {
public:
    LinkPresentationDialog()
        : PreferenceDialog(20029, {Check(10098, PrefInt::LinkUnderline), Check(10099, PrefInt::LinkStrikethrough),
                                   Check(10097, PrefInt::LinkColorOn), Check(10283, PrefInt::VisitedUnderline),
                                   Check(10284, PrefInt::VisitedStrikethrough),
                                   Check(10288, PrefInt::VisitedColorOn), Check(10107, PrefInt::LinkBold),
                                   Check(10100, PrefInt::LinkItalic), Check(10703, PrefInt::LinkFrame),
                                   Check(10481, PrefInt::LinkForceImageFrame)}) {}

protected:
    // The colours are copied into members, so the choosers change nothing in the preferences until
    // OK. The expiry edits are outside the table and shown signed, so a stored -1 shows as -1.
    void Init() override {
        link_ = Prefs().GetLinkColor();
        visited_ = Prefs().GetVisitedLinkColor();
        SetDlgItemInt(Handle(), 10501, static_cast<UINT>(Prefs().Get(PrefInt::LinkExpiryDays)), TRUE);
        SetDlgItemInt(Handle(), 10503, static_cast<UINT>(Prefs().Get(PrefInt::LinkExpiryHours)), TRUE);
    }
    void Apply() override {
        // An unreadable field stores -1 (the next start reads it as 0).
        for (const auto& [id, setting] : {std::pair{10501, PrefInt::LinkExpiryDays},
                                          std::pair{10503, PrefInt::LinkExpiryHours}}) {
            int value = 0;
            if (ReadNumber(Handle(), id, &value)) {
                Prefs().Set(setting, value);
            } else {
                Prefs().Set(setting, -1);
                // Besides the Set, the -1 is written straight to the ini file under the setting's
                // own section and key.
                Prefs().WriteInt(KeyOf(setting).section, KeyOf(setting).key, -1, Prefs().IniPath());
            }
        }
        // The confirmed colours go to the preferences and the display palette.
        // RefreshDocumentStyles then rebuilds the font table and repaints every window with them.
        Prefs().SetLinkColor(link_);
        Prefs().SetVisitedLinkColor(visited_);
        if (g_displayPalette) {
            g_displayPalette->SetLinkColor(link_);
            g_displayPalette->SetVisitedLinkColor(visited_);
        }
        RefreshDocumentStyles();
    }
    void OnControl(int id, int code) override {
        if (code != BN_CLICKED) return;
        // Each colour has two controls: a button (10195 for links, 10289 for visited links) and
        // its sample (10488, 10487). Either one opens the chooser, and only the sample is
        // repainted afterwards.
        COLORREF* colour = id == 10195 || id == 10488 ? &link_ : id == 10289 || id == 10487 ? &visited_ : nullptr;
        if (colour && ChooseColour(Handle(), colour)) {
            InvalidateRect(GetDlgItem(Handle(), colour == &link_ ? 10488 : 10487), nullptr, TRUE);
        }
    }
    // The samples paint from the members, so they show choices not yet confirmed.
    bool OnDraw(const DRAWITEMSTRUCT* item) override {
        if (item->CtlID != 10488 && item->CtlID != 10487) return false;
        DrawSample(item, item->CtlID == 10488 ? link_ : visited_, nullptr, 0);
        return true;
    }

private:
    // Working copies of the link and visited-link colours, set by Init and used by Apply.
    COLORREF link_ = 0, visited_ = 0;
};

class JpegDialog : public PreferenceDialog {
public:
    // Each of the four settings shows as radios, and a value none of them lists selects that
    // setting's RadioOtherwise. For JpegPasses, any non-zero value shows on 10327 and is stored as
    // 1 on OK. For JpegSmoothing, any value other than 0 shows on 10323.
    JpegDialog()
        : PreferenceDialog(20055, {Radio(10316, PrefInt::JpegDctMethod, 0), Radio(10318, PrefInt::JpegDctMethod, 1),
                                   RadioOtherwise(10319, PrefInt::JpegDctMethod, 2),
                                   Radio(10315, PrefInt::JpegDithering, 0), Radio(10321, PrefInt::JpegDithering, 1),
                                   RadioOtherwise(10322, PrefInt::JpegDithering, 2),
                                   Radio(10326, PrefInt::JpegPasses, 0), RadioOtherwise(10327, PrefInt::JpegPasses, 1),
                                   RadioOtherwise(10323, PrefInt::JpegSmoothing, 1),
                                   Radio(10324, PrefInt::JpegSmoothing, 0)}) {}
};

// ---- Proxies and cache ------------------------------------------------------

class ProxyDialog : public PreferenceDialog {
public:
    // The five proxy host edits have no limit of their own. The no-proxy list takes up to 1000
    // characters.
    ProxyDialog()
        : PreferenceDialog(20063, {Check(10301, PrefInt::UseHttpProxy), Check(10840, PrefInt::UseHttpsProxy),
                                   Check(10300, PrefInt::UseFtpProxy), Check(10299, PrefInt::UseGopherProxy),
                                   Check(10302, PrefInt::UseWaisProxy), Text(10046, PrefText::HttpProxy, 0),
                                   Text(10841, PrefText::HttpsProxy, 0), Text(10047, PrefText::FtpProxy, 0),
                                   Text(10048, PrefText::GopherProxy, 0), Text(10049, PrefText::WaisProxy, 0),
                                   Text(10414, PrefText::NoProxyServers, 1000),
                                   Check(10303, PrefInt::NoProxyServersCheck)}) {}
};

class CacheDialog : public PreferenceDialog {
public:
    // A cancel returns 0 rather than IDCANCEL. Each expiry part is a 2-character edit, so it holds
    // 0 to 99.
    CacheDialog()
        : PreferenceDialog(
              20062,
              {Check(10339, PrefInt::DiskCacheDocs), Check(10340, PrefInt::DiskCacheFigs),
               Check(10341, PrefInt::DiskCacheOther), Check(10342, PrefInt::EmptyCacheOnExit),
               Check(10699, PrefInt::MemoryCacheDocs), Check(10174, PrefInt::MemoryCacheFigs),
               Check(10790, PrefInt::OfflineMode), Radio(10345, PrefInt::DocsModification, 1),
               Radio(10346, PrefInt::DocsModification, 0), RadioOtherwise(10347, PrefInt::DocsModification, 2),
               Number(10348, PrefInt::DocsExpDays, 2), Number(10350, PrefInt::DocsExpHours, 2),
               Number(10351, PrefInt::DocsExpMinutes, 2), Radio(10363, PrefInt::FigsModification, 1),
               Radio(10364, PrefInt::FigsModification, 0), RadioOtherwise(10365, PrefInt::FigsModification, 2),
               Number(10366, PrefInt::FigsExpDays, 2), Number(10368, PrefInt::FigsExpHours, 2),
               Number(10370, PrefInt::FigsExpMinutes, 2), Radio(10372, PrefInt::OtherModification, 1),
               Radio(10373, PrefInt::OtherModification, 0), RadioOtherwise(10374, PrefInt::OtherModification, 2),
               Number(10375, PrefInt::OtherExpDays, 2), Number(10377, PrefInt::OtherExpHours, 2),
               Number(10379, PrefInt::OtherExpMinutes, 2), Check(10829, PrefInt::AlwaysCheckRedirect),
               Check(11091, PrefInt::AlwaysCheckRedirectImages)},
              0) {}

protected:
    // The three sizes are outside the table. Each edit takes up to 5 digits and shows unsigned.
    void Init() override {
        for (int id : {10335, 10066, 10068}) LimitText(Handle(), id, 5);
        SetDlgItemInt(Handle(), 10335, Prefs().GetDiskCacheSize(), FALSE);
        SetDlgItemInt(Handle(), 10066, static_cast<UINT>(Prefs().Get(PrefInt::MemoryCacheDocuments)), FALSE);
        SetDlgItemInt(Handle(), 10068, static_cast<UINT>(Prefs().Get(PrefInt::MemoryCacheFigures)), FALSE);
    }
    void Apply() override {
        // A size that is not a number is 0.
        auto size = [&](int id) { return static_cast<int>(GetDlgItemInt(Handle(), id, nullptr, FALSE)); };
        Prefs().SetDiskCacheSize(static_cast<uint32_t>(size(10335)));
        Prefs().SetMemoryCacheSizes(size(10066), size(10068));
    }
    // Acts only on a click of 10343. The cache counts are renewed before the stray files are
    // deleted.
    void OnControl(int id, int code) override {
        if (id != 10343 || code != BN_CLICKED) return;
        // Every cached file that no window uses goes, with its entry.
        if (UrlRegistry* registry = UrlRegistry::Instance()) {
            registry->RecountCache(false);
            registry->DeleteStrayCacheFiles();
        }
    }
};

// ---- Mail, news, multimedia, sounds ------------------------------------------

class MailDialog : public PreferenceDialog {
public:
    // Signature and mailbox paths take up to 400 characters, the other texts up to 200. A cancel
    // returns 0.
    MailDialog()
        : PreferenceDialog(20064,
                           {Text(10398, PrefText::MailServer, 200), Text(10395, PrefText::MailName, 200),
                            Text(10396, PrefText::MailAddress, 200),
                            Text(10387, PrefText::MailExternalApplication, 200),
                            Text(10539, PrefText::MailSignatureFile, 400), Text(10764, PrefText::MailOutFile, 400)},
                           0) {}

protected:
    void OnControl(int id, int code) override {
        if (code != BN_CLICKED) return;
        switch (id) {
            case kBrowseButton: BrowseFileInto(Handle(), 10387, IDS_PROGRAMS_FILTER); break;
            case 10541: BrowseFileInto(Handle(), 10539, IDS_SIGNATURE_FILTER); break;
            case 10765: BrowseFileInto(Handle(), 10764, IDS_MAIL_BOX_FILTER); break;
            case 10540: EditSignature(); break;
            default: break;
        }
    }

private:
    // Opens the signature file in the source viewer set under advanced settings, or in notepad.exe
    // when none is set. The wait cursor shows while the program is started, and the old cursor is
    // restored afterwards.
    void EditSignature() {
        // An empty edit is filled with the user folder plus "\sign.sig" before the program starts.
        // The program opens that path, and OK later stores it as the signature file. A null user
        // folder gives just "\sign.sig".
        if (DialogItemText(Handle(), 10539).empty()) {
            const char* user = Prefs().GetUserDirectory();
            SetDlgItemTextA(Handle(), 10539, (std::string(user ? user : "") + "\\sign.sig").c_str());
        }
        const char* viewer = Prefs().Get(PrefText::SourceViewer);
        HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        (void)RunProgramWithArgument(viewer && *viewer ? viewer : "notepad.exe",
                                     DialogItemText(Handle(), 10539).c_str(), SW_SHOWNORMAL);
        SetCursor(old);
    }
};

class NewsDialog : public PreferenceDialog {
public:
    // MaxArticles takes up to 4 characters. A cancel returns 2.
    NewsDialog()
        : PreferenceDialog(20065, {Text(10082, PrefText::NewsServer, 0), Check(10861, PrefInt::SecureNewsServer),
                                   Radio(10575, PrefInt::NewsSort, 0), Radio(10573, PrefInt::NewsSort, 1),
                                   RadioOtherwise(10574, PrefInt::NewsSort, 2),
                                   Radio(10582, PrefInt::NewsGroupMode, 0), Radio(10581, PrefInt::NewsGroupMode, 1),
                                   RadioOtherwise(10583, PrefInt::NewsGroupMode, 2),
                                   Radio(10584, PrefInt::NewsArticleMode, 0),
                                   Radio(10585, PrefInt::NewsArticleMode, 1),
                                   RadioOtherwise(10586, PrefInt::NewsArticleMode, 2),
                                   Check(10628, PrefInt::NewsShowThreads), Check(10684, PrefInt::NewsOpenThreads),
                                   Number(10685, PrefInt::MaxArticles, 4)},
                           2) {}

protected:
    void Apply() override {
        // Stored with the others, unchanged: no control shows it.
        Prefs().Set(PrefInt::NewsForceWrapLines, Prefs().Get(PrefInt::NewsForceWrapLines));
    }
};

class MultimediaDialog : public PreferenceDialog {
public:
    // IgnoreTarget is shown inverted: its box is ticked while the setting is 0. A cancel returns
    // 10358.
    MultimediaDialog()
        : PreferenceDialog(20093, {Check(10644, PrefInt::ShowAnimation), Check(10645, PrefInt::ShowVideo),
                                   Check(10646, PrefInt::PlayBackgroundSound), Check(10647, PrefInt::ClientPull),
                                   Check(10658, PrefInt::Frames), Check(10762, PrefInt::FramesShowActive),
                                   Check(10719, PrefInt::Plugins), Check(10720, PrefInt::Scripting),
                                   CheckInverted(10828, PrefInt::IgnoreTarget), Check(11081, PrefInt::TablesEnabled)},
                           10358) {}

protected:
    // The three figure radios stand for two settings. Load and show select 10441. Show alone
    // selects 10443. Anything else selects 10439, for example load without show, or neither.
    void Init() override {
        const bool load = Prefs().Get(PrefInt::LoadFigures) != 0, show = Prefs().Get(PrefInt::ShowFigures) != 0;
        SetChecked(Handle(), load && show ? 10441 : show ? 10443 : 10439, true);
    }
    void Apply() override {
        // Maps the radios back to one image mode: 10439 gives 1, 10443 gives 2, otherwise 3. The
        // mode goes to the preferences and then to every open window, which repaint.
        const int mode = IsChecked(Handle(), 10439) ? 1 : IsChecked(Handle(), 10443) ? 2 : 3;
        Prefs().SetImageMode(mode);
        if (g_windowList) {
            g_windowList->SetImageModeAll(mode);
            g_windowList->RepaintAll(false);
        }
    }
};

// The five events, in the same order as the strings from IDS_SOUND_EVENT_FIRST and the rows of
// list 10600. The dialog's loops bound on this count of five.
constexpr PrefText kSoundEvents[] = {PrefText::SoundStart, PrefText::SoundEnd, PrefText::SoundLoaded,
                                     PrefText::SoundFailure, PrefText::SoundClicked};
// A file name taken from a path or a list entry keeps at most 18 characters.
constexpr size_t kSoundNameMax = 18;
// Folder paths of this length or more are not entered by Choose.
constexpr size_t kSoundFolderMax = 299;

class SoundsDialog : public PreferenceDialog {
public:
    // Only the on/off switch is a field. The five sound files are edited as copies in files_. A
    // cancel returns 2.
    SoundsDialog() : PreferenceDialog(20088, {Check(10603, PrefInt::SoundsEnabled)}, 2) {}

protected:
    // A null or empty setting becomes the literal "None" in files_, which every other method reads
    // as no sound.
    void Init() override {
        for (size_t i = 0; i < 5; ++i) {
            const char* file = Prefs().Get(kSoundEvents[i]);
            files_[i] = file && *file ? file : "None";
            char name[40] = "";
            LoadStringResource(IDS_SOUND_EVENT_FIRST + static_cast<UINT>(i), name, sizeof name);
            SendDlgItemMessageA(Handle(), 10600, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        }
        // Selects the first event and lists its folder, so event_ and the file list always match
        // the selection.
        SendDlgItemMessageA(Handle(), 10600, LB_SETCURSEL, 0, 0);
        ShowEvent(0);
    }
    // Writes every event's file, including the literal "None" for events without a sound.
    void Apply() override {
        for (size_t i = 0; i < 5; ++i) Prefs().Set(kSoundEvents[i], files_[i].c_str());
    }
    void OnControl(int id, int code) override {
        // A new event refills the file list. A single click in the file list picks a file, and a
        // double click also enters a bracketed folder or drive. 10605 plays the event's file
        // unless it is "None".
        if (id == 10600 && code == LBN_SELCHANGE) {
            LRESULT at = SendDlgItemMessageA(Handle(), 10600, LB_GETCURSEL, 0, 0);
            if (at >= 0 && at < 5) ShowEvent(static_cast<size_t>(at));
        } else if (id == 10601 && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
            Choose(SelectedEntry(), code == LBN_DBLCLK);
        } else if (id == 10605 && code == BN_CLICKED) {
            if (files_[event_] != "None") (void)PlaySoundFile(files_[event_].c_str(), true);
        }
    }

private:
    // Empty when nothing is selected, or when the entry's length would not fit the MAX_PATH buffer
    // with its terminator.
    std::string SelectedEntry() const {
        HWND list = GetDlgItem(Handle(), 10601);
        LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
        if (at < 0) return std::string();
        char text[MAX_PATH] = "";
        if (SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(at), 0) >= static_cast<LRESULT>(sizeof text))
            return std::string();
        SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
        return text;
    }
    // The file list of the event: the folder of its file (the user folder
    // for none or a bare name) with that file selected.
    void ShowEvent(size_t event) {
        event_ = event;
        const std::string& file = files_[event];
        const char* user = Prefs().GetUserDirectory();
        folder_ = user ? user : "";
        name_.clear();
        // Example: "C:\snd\ding.wav" gives folder "C:\snd" and name "ding.wav". "\ding.wav" keeps
        // the user folder, since the slash is at 0, but takes the name. A bare "ding.wav" has no
        // backslash, so name_ stays empty and no file is selected.
        size_t slash = file.rfind('\\');
        if (file != "None" && !file.empty() && slash != std::string::npos) {
            if (slash > 0) folder_ = file.substr(0, slash);
            name_ = file.substr(slash + 1, kSoundNameMax);
        }
        FillList();
    }
    // DlgDirListA fills list 10601 with the folder's .wav files, plus its subfolders and the
    // drives in bracket form, and writes the path into 10604. The none entry is added after that.
    void FillList() {
        char pattern[MAX_PATH + 8];
        std::snprintf(pattern, sizeof pattern, "%s\\*.wav", folder_.c_str());
        DlgDirListA(Handle(), pattern, 10601, 10604, DDL_DIRECTORY | DDL_DRIVES | DDL_READONLY);
        char none[20] = "None";
        // The none entry's text comes from the string table, in a 20-byte buffer.
        LoadStringResource(IDS_NO_SOUND, none, sizeof none);
        HWND list = GetDlgItem(Handle(), 10601);
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(none));
        // Selects the none entry for an event without sound, otherwise the file's name. An empty
        // name gives LB_ERR, which as WPARAM -1 clears the selection.
        const std::string want = files_[event_] == "None" ? std::string(none) : name_;
        LRESULT at = want.empty() ? LB_ERR
                                  : SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                 reinterpret_cast<LPARAM>(want.c_str()));
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
    }
    // A plain entry becomes the event's file at once, as folder plus the name cut to 18
    // characters; the entry "None" sets no sound. A bracketed entry acts only on a double click.
    void Choose(const std::string& entry, bool open) {
        if (entry.empty()) return;
        if (entry[0] != '[') {
            name_ = entry.substr(0, kSoundNameMax);
            files_[event_] = entry == "None" ? std::string("None") : folder_ + "\\" + name_;
            return;
        }
        if (!open) return;
        std::string next;
        // A drive entry "[-c-]" becomes "c:".
        if (entry.size() == 5 && entry[1] == '-' && entry[3] == '-') {
            next = std::string(1, entry[2]) + ":";  // a drive, "[-c-]"
        } else if (entry == "[..]") {
            size_t slash = folder_.rfind('\\');
            next = slash == std::string::npos ? folder_ : folder_.substr(0, slash);
        } else {
            // A subfolder entry "[music]" in "C:\snd" becomes "C:\snd\music". A separator is added
            // only when the folder does not already end in one.
            next = folder_;
            if (next.empty() || next.back() != '\\') next += '\\';
            next += entry.substr(1, entry.size() - 2);
        }
        // A folder path that would reach 299 characters is not entered.
        if (next.size() >= kSoundFolderMax) return;
        folder_ = next;
        FillList();
    }

    // files_ holds the working file of each event. folder_ is the folder listed, name_ the file to
    // select in it, and event_ the index into files_.
    std::string files_[5];
    std::string folder_, name_;
    size_t event_ = 0;
};

// ---- Document windows and window sets --------------------------------------

constexpr const char* kScales[] = {"20%",  "30%",  "50%",  "70%",  "80%",  "90%",  "100%", "110%", "120%",
                                   "150%", "180%", "200%", "250%", "300%", "400%", "600%", "800%", "1000%"};

class DocumentWindowDialog : public PreferenceDialog {
public:
    // ShowWindowSize is stored with the others but is not among the values Close passes to the
    // open windows.
    DocumentWindowDialog()
        : PreferenceDialog(20087, {Check(10590, PrefInt::ShowScrollbars), Check(10591, PrefInt::ShowProgressDialog),
                                   Check(10624, PrefInt::ShowWindowToolbars), Check(10839, PrefInt::ShowWindowSize)}) {}

protected:
    // The combo lists the fixed scales. Its text is limited to 5 characters, which fits "1000%",
    // and shows the current scale as "N%" even when the list lacks it.
    void Init() override {
        HWND combo = GetDlgItem(Handle(), 10589);
        SendMessageA(combo, CB_RESETCONTENT, 0, 0);
        SendMessageA(combo, CB_LIMITTEXT, 5, 0);
        for (const char* s : kScales) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        char text[16];
        std::snprintf(text, sizeof text, "%d%%", Prefs().Get(PrefInt::Scale));
        SetWindowTextA(combo, text);
    }
    void Apply() override {
        // The digits up to the '%'.
        const int scale = std::atoi(DialogItemText(Handle(), 10589).c_str());
        Prefs().Set(PrefInt::Scale, scale);
    }
    // The dialog goes first; then the question whether the open windows
    // take the new defaults.
    void Close(INT_PTR result) override {
        // The owner is taken before the dialog ends, so the question box is owned by it.
        HWND owner = GetWindow(Handle(), GW_OWNER);
        EndDialog(Handle(), result);
        // Asks only when windows are open and the message boxes exist. A cancel of the question
        // leaves the open windows as they are; the new defaults stay stored.
        if (!g_windowList || !g_messageBoxes || g_windowList->Count() == 0) return;
        if (g_messageBoxes->AskOkCancel(owner, IDS_UPDATE_ALL_WINDOWS, nullptr) != IDOK) return;
        g_windowList->ApplyDisplaySettingsAll(Prefs().Get(PrefInt::ShowScrollbars) != 0,
                                              Prefs().Get(PrefInt::ShowProgressDialog) != 0,
                                              Prefs().Get(PrefInt::ShowWindowToolbars) != 0,
                                              Prefs().Get(PrefInt::Scale));
    }
};

class SaveWindowSettingsDialog : public PreferenceDialog {
public:
    // No field table. OK is 10362 and returns 10362. Cancel is 10358 and returns 10358, as
    // IDCANCEL does too.
    SaveWindowSettingsDialog()
        : PreferenceDialog(20095, {}, 10358, 10362, 10358) {}

protected:
    void Init() override {
        // Room for the 500 characters the edit allows, plus the terminator.
        char name[501] = "";
        Prefs().ReadWinSaveName(name, sizeof name);
        LimitText(Handle(), 10662, 500);
        SetDlgItemTextA(Handle(), 10662, name);
        SetChecked(Handle(), 10665, Prefs().Get(PrefInt::WinSaveUseDefault) != 0);
    }
    void Apply() override {
        const std::string name = DialogItemText(Handle(), 10662);
        // An empty name stores nothing.
        if (name.empty()) return;
        // The frame's placement is saved before the window set is written. The name and the
        // default flag are recorded after that.
        if (g_frameWindow) Prefs().SaveWindowPlacement(g_frameWindow, true);
        if (WindowSetKeeper* keeper = GetWindowSetKeeper()) keeper->SaveWindowSet(name.c_str());
        Prefs().WriteWinSaveName(name.c_str());
        Prefs().Set(PrefInt::WinSaveUseDefault, IsChecked(Handle(), 10665) ? 1 : 0);
    }
    void OnControl(int id, int code) override {
        if (id == kBrowseButton && code == BN_CLICKED) BrowseFileInto(Handle(), 10662, IDS_WINDOW_SET_FILTER);
    }
};

// ---- Bars --------------------------------------------------------------------

class BarsDialog : public PreferenceDialog {
public:
    // StatusLine 1 and 2 have their own radios. Value 0, and any other value, selects 10120.
    BarsDialog()
        : PreferenceDialog(20073, {Radio(10117, PrefInt::ToolbarType, 0), Radio(10410, PrefInt::ToolbarType, 1),
                                   RadioOtherwise(10411, PrefInt::ToolbarType, 2),
                                   Check(10688, PrefInt::SmallProgressButtons),
                                   Check(10689, PrefInt::SmallNewsButtons), Check(10690, PrefInt::SmallMailButtons),
                                   Radio(10118, PrefInt::StatusLine, 1), Radio(10119, PrefInt::StatusLine, 2),
                                   RadioOtherwise(10120, PrefInt::StatusLine, 0), Check(10783, PrefInt::ShowClock),
                                   Check(10780, PrefInt::ButtonBorder), Check(10946, PrefInt::ButtonColor),
                                   Check(10406, PrefInt::PopupLinkAddress), Check(10407, PrefInt::PopupButtonHelp),
                                   Check(10947, PrefInt::DisplayLinkTitle)}) {}
    // Releases the sample fonts when the dialog object goes, which also covers the OK path.
    ~BarsDialog() override { FreeFonts(); }

protected:
    void Init() override {
        // The text box is ticked for button type 2 or 4.
        const int type = Prefs().Get(PrefInt::ButtonType);
        SetChecked(Handle(), 11078, type == 2 || type == 4);
        LOGFONTA font{};
        Prefs().ReadFont(kStyleUi, &font);
        // The fonts and colours are copied into members for the choosers and samples. The sample
        // fonts are made from the copies.
        normal_ = FontChoice(font, Prefs().GetUiColor());
        font = LOGFONTA{};
        Prefs().ReadFont(kStyleUiDisabled, &font);
        inactive_ = FontChoice(font, Prefs().GetUiDisabledColor());
        MakeFonts();
        colours_[0] = Prefs().GetUiBackgroundColor();
        colours_[1] = Prefs().GetButtonBackgroundColor();
        colours_[2] = Prefs().GetProgressColor();
        const char* folder = Prefs().Get(PrefText::ButtonDirectory);
        folder_ = folder ? folder : "";
        const char* set = Prefs().Get(PrefText::ButtonSet);
        // With no button set configured, "buttons.ini" is shown. An empty folder means the current
        // directory when listing sets.
        set_ = set && *set ? set : "buttons.ini";
        FillSets();
    }
    bool Validate() override {
        // The start-up options that lock the buttons keep the bars as they are.
        if (KioskNoChangeButtons) {
            // Ends the way a cancel does, with result 2 and the fonts freed. Returning false then
            // keeps OnCommand from storing anything.
            Cancelled();
            EndDialog(Handle(), 2);
            return false;
        }
        return true;
    }
    void Apply() override {
        const int type = Prefs().Get(PrefInt::ButtonType);
        const bool text = IsChecked(Handle(), 11078);
        // The type is written only when the box changed. Type 4 left ticked stays 4, type 4
        // cleared becomes 0, and type 1 ticked becomes 2.
        if (text != (type == 2 || type == 4)) Prefs().Set(PrefInt::ButtonType, text ? 2 : 0);
        Prefs().Set(PrefText::ButtonDirectory, folder_.c_str());
        Prefs().Set(PrefText::ButtonSet, set_.c_str());
        Prefs().SetUiFont(normal_.LogFont());
        Prefs().SetUiDisabledFont(inactive_.LogFont());
        Prefs().SetUiBackgroundColor(colours_[0]);
        Prefs().SetButtonBackgroundColor(colours_[1]);
        Prefs().SetProgressColor(colours_[2]);
        // Without a frame, the settings are stored but nothing is rebuilt or redrawn.
        if (!g_frameWindow) return;
        RebuildMainToolbars(g_frameWindow);
        if (g_windowList) {
            g_windowList->RefreshAllToolbars();
            g_windowList->RepaintAll(false);
        }
        CheckBarMenuItems(GetMenu(g_frameWindow));
        DrawMenuBar(g_frameWindow);
        RECT client;
        GetClientRect(g_frameWindow, &client);
        // A WM_SIZE with the current client size makes the frame lay itself out again around the
        // rebuilt bars.
        SendMessageA(g_frameWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
        InvalidateRect(g_frameWindow, nullptr, TRUE);
    }
    void OnControl(int id, int code) override {
        // The combo's selection becomes the button set at once. The folder stays as it is.
        if (id == 11077 && code == CBN_SELCHANGE) {
            char set[MAX_PATH] = "";
            GetDlgItemTextA(Handle(), 11077, set, sizeof set);
            set_ = set;
            return;
        }
        if (code != BN_CLICKED) return;
        if (id == 10695 || id == 10696) {
            // The chooser works on a copy of the font. The choice and both sample fonts change
            // only when the chooser returns true.
            FontChoice& choice = id == 10695 ? normal_ : inactive_;
            LOGFONTA font;
            choice.GetLogFont(&font);
            if (ChooseFontFor(Handle(), &font, nullptr)) {
                choice.SetLogFont(font);
                MakeFonts();
                InvalidateRect(GetDlgItem(Handle(), id), nullptr, TRUE);
            }
        } else if (id == 10858 || id == 10697 || id == 10712) {
            // 10858 is colours_[0], the background behind the text samples. 10697 is colours_[1]
            // and 10712 is colours_[2].
            COLORREF& colour = colours_[id == 10858 ? 0 : id == 10697 ? 1 : 2];
            if (ChooseColour(Handle(), &colour)) {
                InvalidateRect(GetDlgItem(Handle(), id), nullptr, TRUE);
                // The text samples stand on the background.
                if (id == 10858) {
                    InvalidateRect(GetDlgItem(Handle(), 10695), nullptr, TRUE);
                    InvalidateRect(GetDlgItem(Handle(), 10696), nullptr, TRUE);
                }
            }
        } else if (id == kBrowseButton) {
            // The chosen path is split into folder and file name. A path without a backslash
            // leaves the folder empty and the whole path as the set name.
            const char* chosen = ShowOpenFileDialog(Handle(), IDS_BROWSE, IDS_BUTTON_SET_FILTER, false);
            if (!chosen) return;
            std::string path = chosen;
            size_t slash = path.rfind('\\');
            folder_ = slash == std::string::npos ? std::string() : path.substr(0, slash);
            set_ = slash == std::string::npos ? path : path.substr(slash + 1);
            FillSets();
        }
    }
    // Both font samples are drawn on colours_[0], the same background as 10858.
    bool OnDraw(const DRAWITEMSTRUCT* item) override {
        switch (item->CtlID) {
            case 10695: DrawSample(item, colours_[0], normalFont_, normal_.Color()); return true;
            case 10696: DrawSample(item, colours_[0], inactiveFont_, inactive_.Color()); return true;
            case 10858: DrawSample(item, colours_[0], nullptr, 0); return true;
            case 10697: DrawSample(item, colours_[1], nullptr, 0); return true;
            case 10712: DrawSample(item, colours_[2], nullptr, 0); return true;
            default: return false;
        }
    }
    void Cancelled() override { FreeFonts(); }

private:
    // Frees the previous fonts first, so repeated choices do not keep older ones.
    void MakeFonts() {
        FreeFonts();
        normalFont_ = CreateFontIndirectA(&normal_.LogFont());
        inactiveFont_ = CreateFontIndirectA(&inactive_.LogFont());
    }
    void FreeFonts() {
        DeleteGdiObject(reinterpret_cast<HGDIOBJ*>(&normalFont_));
        DeleteGdiObject(reinterpret_cast<HGDIOBJ*>(&inactiveFont_));
    }
    // The button sets of the folder, the current one selected (added when
    // the folder does not hold it).
    void FillSets() {
        HWND combo = GetDlgItem(Handle(), 11077);
        SendMessageA(combo, CB_RESETCONTENT, 0, 0);
        WIN32_FIND_DATAA found;
        // An empty folder searches ".\*.ini", the current directory.
        const std::string pattern = (folder_.empty() ? std::string(".") : folder_) + "\\*.ini";
        HANDLE search = FindFirstFileA(pattern.c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(found.cFileName));
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>(set_.c_str()));
        // CB_ADDSTRING returns the new item's index, which is then selected. The current set is
        // therefore always shown, even when it is not in the folder.
        if (at < 0) at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(set_.c_str()));
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    }

    // Working copies of the two UI fonts with their colours, the GDI fonts made from them for the
    // samples, the three colours and the button-set location.
    FontChoice normal_, inactive_;
    HFONT normalFont_ = nullptr, inactiveFont_ = nullptr;
    COLORREF colours_[3] = {};
    std::string folder_, set_;
};

// ---- Document appearance ----------------------------------------------------

// The styles of the list, in its order: the settings' style ids, then the
// five generic families of style sheets, which keep only a face.
constexpr int kListedStyles[] = {0, 268, 269, 270, 271, 272, 273, 283, 2, 5, 6, 4, 1, 3};
// The size of pending_. List positions 0 to 13 are the listed styles and 14 to 18 the five
// families.
constexpr size_t kStyleCount = 19;
constexpr PrefText kGenericFaces[] = {PrefText::CssSerif, PrefText::CssSansSerif, PrefText::CssCursive,
                                      PrefText::CssFantasy, PrefText::CssMonospace};
constexpr const char* kGenericNames[] = {"serif", "sans-serif", "cursive", "fantasy", "monospace"};
// 14, the list position of the first family. Example: position 15 maps to kGenericFaces[1] and
// "sans-serif".
constexpr size_t kFamilyOffset = sizeof kListedStyles / sizeof kListedStyles[0];

class AppearanceDialog : public PreferenceDialog {
public:
    // DocumentMode is shown inverted. LocalCssFile takes up to 512 characters. A cancel returns 2.
    AppearanceDialog()
        : PreferenceDialog(20028, {Check(11083, PrefInt::CssEnableLocal), Check(11084, PrefInt::CssEnableGlobal),
                                   CheckInverted(11085, PrefInt::CssLocalOverride),
                                   Check(11090, PrefInt::CssEnableUserFont), Check(11087, PrefInt::UiEnableLocalCss),
                                   Check(11088, PrefInt::UiEnableFont), Check(11089, PrefInt::UiEnableColor),
                                   CheckInverted(11092, PrefInt::DocumentMode),
                                   Check(10788, PrefInt::InvertActiveElement),
                                   Text(11041, PrefText::LocalCssFile, 512)},
                           2) {}

protected:
    // Style names come from the string table. If any name is missing, the list is emptied and the
    // user is told, and the font button then finds no selection and does nothing.
    void Init() override {
        HWND list = GetDlgItem(Handle(), 10095);
        for (UINT id = IDS_TEXT_STYLE_FIRST; id <= IDS_TEXT_STYLE_LAST; ++id) {
            char name[80];
            if (LoadStringResource(id, name, sizeof name) <= 0) {
                SendMessageA(list, LB_RESETCONTENT, 0, 0);
                Tell(Handle(), IDS_CANNOT_LOAD_STRING);
                return;
            }
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        }
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        char scale[16];
        // The font-tag scale is shown as "N%". Apply reads it back with atoi.
        std::snprintf(scale, sizeof scale, "%d%%", Prefs().Get(PrefInt::FontTagScale));
        SetDlgItemTextA(Handle(), 10595, scale);
        background_ = Prefs().GetBackgroundColor();
    }
    void Apply() override {
        for (size_t i = 0; i < kStyleCount; ++i) {
            // Only the styles the user confirmed in the chooser are written. The rest keep their
            // stored font and colour.
            if (!pending_[i].chosen) continue;
            if (i < kFamilyOffset) {
                Prefs().WriteFont(kListedStyles[i], pending_[i].font);
                // The link style's colour goes to the link colour and the palette, not to the
                // style's own colour.
                if (kListedStyles[i] == kStyleLinkFont) {
                    // The links' colour is the one link presentation shows.
                    Prefs().SetLinkColor(pending_[i].colour);
                    if (g_displayPalette) g_displayPalette->SetLinkColor(pending_[i].colour);
                } else {
                    Prefs().WriteColor(kListedStyles[i], pending_[i].colour);
                }
            } else {
                // A family keeps only its face name, and the font table maps the generic family
                // name to that face.
                Prefs().Set(kGenericFaces[i - kFamilyOffset], pending_[i].font.lfFaceName);
                if (g_fontTable)
                    g_fontTable->BindGenericFace(kGenericNames[i - kFamilyOffset], pending_[i].font.lfFaceName);
            }
        }
        // The number read, its '%' ignored.
        Prefs().Set(PrefInt::FontTagScale, std::atoi(DialogItemText(Handle(), 10595).c_str()));
        // The background is both stored and made the one in use. Cancelled sets the one in use
        // back to the stored colour.
        Prefs().SetBackgroundColor(background_);
        Prefs().SetBackgroundInUse(background_);
        if (g_displayPalette) g_displayPalette->SetBackgroundColor(background_);
        if (g_windowList) g_windowList->UpdateAllColors();
        RefreshDocumentStyles();
    }
    void Cancelled() override { Prefs().SetBackgroundInUse(Prefs().GetBackgroundColor()); }
    void OnControl(int id, int code) override {
        if (code != BN_CLICKED) return;
        // On a style's first use, its pending copy starts from the system font. For a listed
        // style, the stored font and colour are read over it. For a family, only the stored face
        // is copied in, at most LF_FACESIZE characters. Later clicks reopen the chooser on the
        // pending choice, and a cancelled chooser leaves chosen as it was.
        if (id == 10093) {
            LRESULT at = SendDlgItemMessageA(Handle(), 10095, LB_GETCURSEL, 0, 0);
            if (at < 0 || static_cast<size_t>(at) >= kStyleCount) return;
            Pending& p = pending_[at];
            if (!p.chosen) {
                InitSystemLogFont(&p.font);
                if (static_cast<size_t>(at) < kFamilyOffset) {
                    Prefs().ReadFont(kListedStyles[at], &p.font);
                    p.colour = kListedStyles[at] == kStyleLinkFont ? Prefs().GetLinkColor()
                                                                   : Prefs().ReadColor(kListedStyles[at]);
                } else if (const char* face = Prefs().Get(kGenericFaces[at - kFamilyOffset])) {
                    lstrcpynA(p.font.lfFaceName, face, LF_FACESIZE);
                }
            }
            // Families are chosen without a colour.
            if (ChooseFontFor(Handle(), &p.font, static_cast<size_t>(at) < kFamilyOffset ? &p.colour : nullptr))
                p.chosen = true;
        } else if (id == 10482 || id == 10486) {
            // Both the button and the sample open the chooser, and only the sample is repainted.
            if (ChooseColour(Handle(), &background_)) InvalidateRect(GetDlgItem(Handle(), 10486), nullptr, TRUE);
        } else if (id == kBrowseButton) {
            BrowseFileInto(Handle(), 11041, IDS_STYLE_SHEET_FILTER);
        }
    }
    bool OnDraw(const DRAWITEMSTRUCT* item) override {
        if (item->CtlID != 10486) return false;
        DrawSample(item, background_, nullptr, 0);
        return true;
    }

private:
    // A style's unconfirmed choice. chosen becomes true after the first confirmed chooser and
    // stays true.
    struct Pending {
        bool chosen = false;
        LOGFONTA font{};
        COLORREF colour = 0;
    };
    Pending pending_[kStyleCount];
    COLORREF background_ = 0;
};

// ---- Exit ---------------------------------------------------------------------

constexpr int kDoorPicture = 100;

// Runs on DialogBase directly: it has no field table, and OK and Cancel return 1 and 0.
class ExitDialog : public DialogBase {
public:
    ExitDialog() : DialogBase(0) {}

protected:
    INT_PTR OnInitDialog() override {
        HWND d = Handle();
        // The save box can be changed only when AskSaveWindowsExit is set. It shows SaveWindows
        // either way.
        EnableWindow(GetDlgItem(d, 10400), Prefs().Get(PrefInt::AskSaveWindowsExit) != 0);
        SetChecked(d, 10400, Prefs().Get(PrefInt::SaveWindows) != 0);
        RECT r;
        GetClientRect(d, &r);
        // Centred on the whole screen from the client width and height, not over the owner.
        SetWindowPos(d, nullptr, (GetSystemMetrics(SM_CXSCREEN) - r.right) / 2,
                     (GetSystemMetrics(SM_CYSCREEN) - r.bottom) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        return TRUE;
    }
    INT_PTR OnCommand(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (LOWORD(wParam)) {
            case IDOK: {
                const bool save = IsChecked(Handle(), 10400);
                // The frame takes its normal place again, so that the place
                // written is that one.
                if (IsFullScreen()) {
                    LockWindowUpdate(g_frameWindow);
                    ToggleFullScreen(false, true);
                    LockWindowUpdate(nullptr);
                }
                // Stored even when the box is disabled: its state is what
                // the user saw.
                Prefs().Set(PrefInt::SaveWindows, save ? 1 : 0);
                EndDialog(Handle(), 1);
                return TRUE;
            }
            case IDCANCEL: EndDialog(Handle(), 0); return TRUE;
            // Notifications from controls are consumed. Commands without a control go to
            // DialogBase.
            default: return lParam ? TRUE : DialogBase::OnCommand(message, wParam, lParam);
        }
    }
    INT_PTR OnOtherMessage(UINT message, WPARAM, LPARAM lParam) override {
        if (message != WM_DRAWITEM) return FALSE;
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->CtlID != kDoorPicture) return FALSE;
        // The owner-drawn picture control is filled light grey, then the "DOOR" bitmap is copied
        // over its whole rectangle.
        FillRect(item->hDC, &item->rcItem, LightGreyBrush());
        BlitBitmap(item->hDC, "DOOR", item->rcItem.left, item->rcItem.top, item->rcItem.right - item->rcItem.left,
                   item->rcItem.bottom - item->rcItem.top, SRCCOPY, 0);
        return TRUE;
    }
};

// ---- Commands ---------------------------------------------------------------

HWND CommandOwner(HWND window) {
    // Dialogs opened by commands are owned by the frame when it exists, otherwise by the window
    // the command came from.
    return g_frameWindow ? g_frameWindow : window;
}

// String literals cannot be template arguments, so each name is a namespace-scope array. Each
// array yields a separate handler with the CommandBinding signature that opens its dialog.
template <const char* kName>
LRESULT CmdOpenDialog(HWND window, UINT, WPARAM, LPARAM) {
    (void)OpenPreferenceDialog(CommandOwner(window), kName);
    return 0;
}

// Each value must match a name in OpenPreferenceDialog, where it also serves as the dialog
// template name.
constexpr char kGeneric[] = "PREFERANSER";
constexpr char kAdvanced[] = "ADVPREFERANSER";
constexpr char kAppearance[] = "FONTEDIT";
constexpr char kLinks[] = "STIL";
constexpr char kNews[] = "NEWSSETTINGS";
constexpr char kCache[] = "CACHEPREFS";
constexpr char kProxy[] = "PROXYPREFS";
constexpr char kJpeg[] = "JPEGDLGPREFS";
constexpr char kMail[] = "MAILPREFS";
constexpr char kWindowSettings[] = "SAVEWINDOWSETTINGS";
constexpr char kBars[] = "BARPREFS";
constexpr char kDocumentWindow[] = "WINPREFDLG";
constexpr char kMultimedia[] = "MULTIMEDIAPREFS";
constexpr char kSounds[] = "SOUNDS";

// The viewer associations live in ViewerDialogs, not in this dialog set.
LRESULT CmdAssociate(HWND window, UINT, WPARAM, LPARAM) {
    (void)OpenViewersDialog(CommandOwner(window));
    return 0;
}

// Exit closes the frame, which asks first when the settings say so.
LRESULT CmdExit(HWND, UINT, WPARAM, LPARAM) {
    // Posted rather than sent, so the command returns before the frame starts closing.
    if (g_frameWindow) PostMessageA(g_frameWindow, WM_CLOSE, 0, 0);
    return 0;
}

}  // namespace

// Returns -1 without preferences, for a null name and for an unknown name. Otherwise returns the
// dialog's result. The dialog object is destroyed when Run returns, which frees BarsDialog's
// fonts.
INT_PTR OpenPreferenceDialog(HWND owner, const char* name) {
    if (!g_preferences || !name) return -1;
    std::unique_ptr<PreferenceDialog> dialog;
    const std::string n = name;
    // "PERSONALINFO" and "NAMECOMPLETION" have no binding in RegisterPreferenceCommands.
    // GenericDialog and AdvancedDialog open them by name.
    if (n == "PREFERANSER") dialog = std::make_unique<GenericDialog>();
    else if (n == "PERSONALINFO") dialog = std::make_unique<PersonalInfoDialog>();
    else if (n == "ADVPREFERANSER") dialog = std::make_unique<AdvancedDialog>();
    else if (n == "NAMECOMPLETION") dialog = std::make_unique<NameCompletionDialog>();
    else if (n == "STIL") dialog = std::make_unique<LinkPresentationDialog>();
    else if (n == "JPEGDLGPREFS") dialog = std::make_unique<JpegDialog>();
    else if (n == "PROXYPREFS") dialog = std::make_unique<ProxyDialog>();
    else if (n == "CACHEPREFS") dialog = std::make_unique<CacheDialog>();
    else if (n == "MAILPREFS") dialog = std::make_unique<MailDialog>();
    else if (n == "NEWSSETTINGS") dialog = std::make_unique<NewsDialog>();
    else if (n == "MULTIMEDIAPREFS") dialog = std::make_unique<MultimediaDialog>();
    else if (n == "SOUNDS") dialog = std::make_unique<SoundsDialog>();
    else if (n == "WINPREFDLG") dialog = std::make_unique<DocumentWindowDialog>();
    else if (n == "SAVEWINDOWSETTINGS") dialog = std::make_unique<SaveWindowSettingsDialog>();
    else if (n == "BARPREFS") dialog = std::make_unique<BarsDialog>();
    else if (n == "FONTEDIT") dialog = std::make_unique<AppearanceDialog>();
    else return -1;
    // The same name selects the class and the dialog template.
    return dialog->Run(owner, name);
}

int ShowExitDialog(HWND owner) {
    // Without preferences, exit is allowed at once.
    if (!g_preferences) return 1;
    ExitDialog dialog;
    INT_PTR result = dialog.RunModal(Instance(), "EXITDIALOG", owner);
    // A dialog that could not be made does not keep the user from leaving.
    return result == 0 ? 0 : 1;
}

// out must hold MAX_PATH characters. Returns 1 with the folder in out. Returns 0 on a cancel, or
// when the choice has no file-system path, and out is then untouched.
int BrowseForFolder(HWND owner, const char* title, const char* initial, char* out) {
    struct Start {
        // Once the browser is ready, it selects the initial folder passed through lParam. A null
        // initial leaves the browser's own start.
        static int CALLBACK Select(HWND window, UINT message, LPARAM, LPARAM data) {
            if (message == BFFM_INITIALIZED && data) SendMessageA(window, BFFM_SETSELECTIONA, TRUE, data);
            return 0;
        }
    };
    BROWSEINFOA info{};
    char display[MAX_PATH] = "";
    info.hwndOwner = owner;
    info.pszDisplayName = display;
    info.lpszTitle = title;
    // BIF_RETURNONLYFSDIRS allows only file-system folders to be chosen.
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = &Start::Select;
    info.lParam = reinterpret_cast<LPARAM>(initial);
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    if (!chosen) return 0;
    char path[MAX_PATH] = "";
    const BOOL ok = SHGetPathFromIDListA(chosen, path);
    IMalloc* allocator = nullptr;
    // The item list is freed through the shell allocator before the path result is checked, so it
    // is released on both outcomes.
    if (SUCCEEDED(SHGetMalloc(&allocator)) && allocator) {
        allocator->Free(chosen);
        allocator->Release();
    }
    if (!ok) return 0;
    // At most MAX_PATH - 1 characters are copied, plus the terminator.
    lstrcpynA(out, path, MAX_PATH);
    return 1;
}

void RegisterPreferenceCommands() {
    // Static, so the table outlives the call. Link presentation is bound to two commands.
    static const CommandBinding bindings[] = {
        {CMD_PREFS_GENERIC, CmdOpenDialog<kGeneric>},
        {CMD_PREFS_ADVANCED, CmdOpenDialog<kAdvanced>},
        {CMD_PREFS_APPEARANCE, CmdOpenDialog<kAppearance>},
        {CMD_PREFS_ASSOCIATE, CmdAssociate},
        {CMD_LINK_PRESENTATION, CmdOpenDialog<kLinks>},
        {CMD_PREFS_LINK_PRESENTATION, CmdOpenDialog<kLinks>},
        {CMD_PREFS_NEWS, CmdOpenDialog<kNews>},
        {CMD_PREFS_CACHE, CmdOpenDialog<kCache>},
        {CMD_PREFS_PROXY, CmdOpenDialog<kProxy>},
        {CMD_PREFS_JPEG, CmdOpenDialog<kJpeg>},
        {CMD_PREFS_MAIL, CmdOpenDialog<kMail>},
        {CMD_SAVE_WINDOW_SETTINGS, CmdOpenDialog<kWindowSettings>},
        {CMD_PREFS_BARS, CmdOpenDialog<kBars>},
        {CMD_PREFS_DOCUMENT_WINDOW, CmdOpenDialog<kDocumentWindow>},
        {CMD_PREFS_MULTIMEDIA, CmdOpenDialog<kMultimedia>},
        {CMD_SOUNDS, CmdOpenDialog<kSounds>},
        {CMD_EXIT, CmdExit},
    };
    RegisterCommands(bindings);
}
