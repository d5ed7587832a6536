/*
 * Runs a modal dialog in which the user types an address, or picks one typed before, and then
 * opens it. The combo box is filled from the shared typed-address list that SetTypedAddresses
 * stores in g_typedAddresses. OK reads the entry into typed_, adds non-empty text to that list and
 * ends the dialog with 1. Cancel ends it with 2. OpenUrlDialog runs the "HENTURL" template and
 * hands the text to OpenTypedUrl only after a close with 1 and non-empty text.
 */
#include "windows/OpenUrlDialog.h"

#include <string>

#include "core/AppGlobals.h"
#include "core/DialogRuntime.h"
#include "core/MruList.h"
#include "core/WindowBase.h"
#include "resources/BrowsingIds.h"
#include "resources/CoreIds.h"
#include "windows/OpenUrl.h"

namespace {

MruList* g_typedAddresses = nullptr;
// Size of the entry buffer: GetDlgItemTextA cuts longer text to 500 characters.
constexpr int kLongestAddress = 500;

void CentreOver(HWND dialog, HWND owner) {
    RECT d, o;
    GetWindowRect(dialog, &d);
    // With no owner, or an owner whose rectangle can't be read, the dialog centres in the work
    // area instead. Example: a 1000-wide area and a 400-wide dialog give left = 0 + (1000 - 400) /
    // 2 = 300.
    if (!owner || !GetWindowRect(owner, &o)) SystemParametersInfoA(SPI_GETWORKAREA, 0, &o, 0);
    int width = d.right - d.left, height = d.bottom - d.top;
    SetWindowPos(dialog, nullptr, o.left + ((o.right - o.left) - width) / 2, o.top + ((o.bottom - o.top) - height) / 2,
                 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

class AddressDialog : public DialogBase {
public:
    AddressDialog() : DialogBase(HELP_OPEN_URL) {}
    const std::string& Typed() const { return typed_; }

protected:
    INT_PTR OnInitDialog() override {
        CentreOver(Handle(), GetWindow(Handle(), GW_OWNER));
        HWND combo = GetDlgItem(Handle(), IDC_URL_ENTRY);
        SendMessageA(combo, CB_RESETCONTENT, 0, 0);
        if (g_typedAddresses) {
            // The newest entry goes into the edit field before the list is filled, so pressing OK
            // at once reopens it.
            if (const char* newest = g_typedAddresses->First()) SetWindowTextA(combo, newest);
            for (const char* a = g_typedAddresses->First(); a; a = g_typedAddresses->Next())
                SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(a));
        }
        SetFocus(combo);
        // Returning FALSE from initialisation stops the system from moving focus to the default
        // control.
        return FALSE;  // the focus is set
    }

    INT_PTR OnCommand(UINT message, WPARAM wParam, LPARAM lParam) override {
        int id = LOWORD(wParam);
        int code = HIWORD(wParam);
        if (id == IDOK && code == 0) {
            char text[kLongestAddress + 1] = "";
            GetDlgItemTextA(Handle(), IDC_URL_ENTRY, text, sizeof text);
            typed_ = text;
            if (!typed_.empty() && g_typedAddresses) g_typedAddresses->Add(text);
            EndDialog(Handle(), 1);
            return TRUE;
        }
        // Any notification from IDCANCEL ends the dialog; OK and Help react only to code 0.
        if (id == IDCANCEL) {
            EndDialog(Handle(), 2);
            return TRUE;
        }
        if (id == IDC_HELP_BUTTON && code == 0) {
            OpenHelpTopic(Handle(), 1, HELP_OPEN_URL);
            return TRUE;
        }
        return DialogBase::OnCommand(message, wParam, lParam);
    }

private:
    std::string typed_;
};

}  // namespace

void SetTypedAddresses(MruList* list) {
    g_typedAddresses = list;
}

MruList* TypedAddresses() {
    return g_typedAddresses;
}

INT_PTR OpenUrlDialog(HWND owner) {
    AddressDialog dialog;
    // When no instance is stored, the template is looked up in the executable's own module.
    HINSTANCE instance = g_instance ? g_instance : GetModuleHandleA(nullptr);
    INT_PTR result = dialog.RunModal(instance, "HENTURL", owner);
    if (result == 1 && !dialog.Typed().empty())
        (void)OpenTypedUrl(nullptr, dialog.Typed().c_str(), nullptr, true, 0);
    return result;
}
