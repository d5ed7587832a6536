// What every bar panel shares (the main window's button and status bars,
// the document windows' bars): a child panel of its frame made from a
// dialog template, registered for dialog keys, answering the common
// dialog front first, and owning itself: it goes with its window.
#pragma once
#include <windows.h>

#include "core/DialogRuntime.h"
#include "core/MessageBoxes.h"
#include "core/WindowBase.h"
#include "resources/BrowsingIds.h"
#include "resources/CoreIds.h"

class BarPanel : public DialogBase {
public:
    explicit BarPanel(int kind) : DialogBase(HELP_BARS), kind_(kind) {}

    // Set while the bar is being made: tells the maker that the window
    // came and went, taking this object with it.
    bool* goneFlag_ = nullptr;

    HWND Make(const char* templateName, HWND frame) {
        HWND bar = CreatePanel(templateName, frame, kind_);
        if (bar && !RegisterModelessDialog(bar)) {
            DestroyWindow(bar);  // the window takes this object with it
            bar = nullptr;
        }
        return bar;
    }

protected:
    virtual void OnSize() = 0;
    virtual INT_PTR OnDrawItem(const DRAWITEMSTRUCT* item) = 0;
    // The window is about to go (the modeless registration is undone).
    virtual void OnGone() {}

    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        LRESULT result;
        if (DialogProcFront(Handle(), message, wParam, lParam, kind_, HELP_BARS, &result)) return result;
        switch (message) {
            case WM_INITDIALOG:
                return OnInitDialog();
            case WM_SIZE:
                OnSize();
                return TRUE;
            case WM_DRAWITEM:
                return OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            case WM_COMMAND:
                return OnCommand(message, wParam, lParam);
            case WM_NCDESTROY:
                UnregisterModelessDialog(Handle());
                OnGone();
                return FALSE;
            default:
                return OnOtherMessage(message, wParam, lParam);
        }
    }
    void OnFinalMessage() override {
        if (goneFlag_) *goneFlag_ = true;
        delete this;
    }

private:
    int kind_;
};

// Makes a bar of the class (constructed with the arguments) and shows it;
// null after telling the user "Cannot create dialog box" with the template
// name.
template <typename Bar, typename... Args>
HWND MakeBarPanel(const char* templateName, HWND frame, Args&... args) {
    bool gone = false;
    auto* made = new Bar(args...);
    made->goneFlag_ = &gone;
    HWND bar = made->Make(templateName, frame);
    if (!gone) made->goneFlag_ = nullptr;
    if (!bar) {
        // A window that was made took the object with it; without one the
        // object is still here.
        if (!gone) delete made;
        ShowStringMessage(frame, IDS_CANNOT_CREATE_DIALOG, templateName, MB_ICONHAND);
        return nullptr;
    }
    ShowWindow(bar, SW_SHOW);
    return bar;
}
