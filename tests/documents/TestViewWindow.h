// A visible document window of the window tests: its message handler, its
// device and its history list. The program's messages go to the handler and
// paints to the current document, as in the program's own view; a test's
// window adds what it records.
#pragma once

#include <windows.h>

#include <memory>

#include "core/MessageHandler.h"
#include "documents/Document.h"
#include "documents/DocumentList.h"
#include "documents/DocumentWindows.h"
#include "documents/HtmlDocument.h"
#include "documents/HtmlPageDocument.h"
#include "layout/PaintDevice.h"
#include "net/UrlRegistry.h"

namespace testing_support {

class TestViewWindow : public HistoryOwner {
public:
    ~TestViewWindow() override { Close(); }
    TestViewWindow(const TestViewWindow&) = delete;
    TestViewWindow& operator=(const TestViewWindow&) = delete;

    MessageHandler* Handler() override { return handler_.get(); }
    PaintDevice* Device() override { return device_.get(); }
    HWND ViewWindow() override { return window_; }
    DocumentList& List() { return *list_; }
    // The page document the window shows (through its HTML document).
    HtmlPageDocument* Page() {
        Document* d = list_->GetCurrentDocument();
        return d && d->GetKind() == kDocHtml ? static_cast<HtmlDocument*>(d)->Page() : nullptr;
    }

protected:
    // The window, with its handler; Attach gives it its device and history.
    TestViewWindow(const char* title, DWORD style, int x, int y, int width, int height) {
        static const bool registered = [] {
            WNDCLASSA wc = {};
            wc.style = CS_OWNDC;  // the screen device keeps the window's DC
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
            wc.lpszClassName = "ZintuTestView";
            return RegisterClassA(&wc) != 0;
        }();
        (void)registered;
        window_ = CreateWindowExA(0, "ZintuTestView", title, style | WS_VISIBLE, x, y, width, height, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        handler_ = std::make_unique<MessageHandler>(window_);
    }
    // The history list over a view of the size given.
    void Attach(std::unique_ptr<PaintDevice> device, int width, int height) {
        device_ = std::move(device);
        list_ = std::make_unique<DocumentList>(this, width, height);
    }
    // As a closing window does: the history first, then records stop
    // waiting on its handler, then the device and the window.
    void Close() {
        list_.reset();
        if (UrlRegistry* urls = UrlRegistry::Instance()) urls->ForgetWindow(handler_.get());
        if (!window_) return;
        SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
        device_.reset();
        DestroyWindow(window_);
        window_ = nullptr;
    }
    // A window message other than the program's own and WM_PAINT; true
    // when it is taken.
    virtual bool OnWindowMessage(UINT /*message*/, WPARAM /*wp*/, LPARAM /*lp*/) { return false; }
    virtual void OnPainted() {}

    HWND window_ = nullptr;
    std::unique_ptr<MessageHandler> handler_;
    std::unique_ptr<PaintDevice> device_;
    std::unique_ptr<DocumentList> list_;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<TestViewWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (!self) return DefWindowProcA(window, message, wp, lp);
        if (message >= 0x8000 && message < 0xC000) {
            self->handler_->Dispatch(message, static_cast<uint32_t>(wp), static_cast<uint32_t>(lp));
            return 0;
        }
        if (message == WM_PAINT) {
            PAINTSTRUCT ps;
            BeginPaint(window, &ps);
            if (Document* d = self->list_ ? self->list_->GetCurrentDocument() : nullptr) d->Paint(ps.rcPaint);
            EndPaint(window, &ps);
            self->OnPainted();
            return 0;
        }
        if (self->OnWindowMessage(message, wp, lp)) return 0;
        return DefWindowProcA(window, message, wp, lp);
    }
};

}  // namespace testing_support
