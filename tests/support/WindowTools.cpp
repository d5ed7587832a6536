/*
 * Win32 helpers for window tests: finding top-level windows by process, class and title; pumping
 * messages while waiting; synthetic keyboard and mouse input; threads that press or drive dialogs
 * of class "#32770"; screen pictures saved as BMP; pixel capture; and clipboard access. Test
 * windows share one registered class whose procedure forwards to a handler kept on the heap in
 * GWLP_USERDATA and deletes it on WM_NCDESTROY. DialogPresser and DialogDriver poll from their own
 * threads and post messages, which take effect only when the thread owning the dialog pumps, so
 * the test thread waits with PumpUntil or PumpFor.
 */
#include "tests/support/WindowTools.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace testing_support {

namespace {

// Passed to FindProc through the LPARAM; found stays null when no window matches.
struct FindData {
    DWORD pid;
    const char* className;
    const char* title;
    HWND found;
};

// Returning FALSE stops the enumeration at the first match; the class is compared without case,
// and the title exactly and only when given.
BOOL CALLBACK FindProc(HWND w, LPARAM lp) {
    auto* d = reinterpret_cast<FindData*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != d->pid) return TRUE;
    char cls[256] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (lstrcmpiA(cls, d->className) != 0) return TRUE;
    if (d->title && WindowTitle(w) != d->title) return TRUE;
    d->found = w;
    return FALSE;
}

// Messages that come before CreateTestWindow stores the handler, WM_CREATE among them, go to
// DefWindowProc. On WM_NCDESTROY the pointer is cleared before the handler's last call and its
// delete, so no later message reaches a freed handler.
LRESULT CALLBACK TestWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    auto* handler = reinterpret_cast<TestWindowHandler*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrA(w, GWLP_USERDATA, 0);
        LRESULT r = handler ? (*handler)(w, msg, wp, lp) : DefWindowProcA(w, msg, wp, lp);
        delete handler;
        return r;
    }
    if (handler) return (*handler)(w, msg, wp, lp);
    return DefWindowProcA(w, msg, wp, lp);
}

struct Spin {
    explicit Spin(std::atomic_flag& f) : flag(f) {
        while (flag.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    }
    ~Spin() { flag.clear(std::memory_order_release); }
    std::atomic_flag& flag;
};

// Joins the non-empty texts of Static controls with newlines, in enumeration order: texts "Error",
// "" and "Retry?" give "Error\nRetry?".
BOOL CALLBACK CollectStatic(HWND w, LPARAM lp) {
    char cls[64] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (lstrcmpiA(cls, "Static") == 0) {
        auto* out = reinterpret_cast<std::string*>(lp);
        std::string t = WindowTitle(w);
        if (!t.empty()) {
            if (!out->empty()) *out += '\n';
            *out += t;
        }
    }
    return TRUE;
}

}  // namespace

HWND FindWindowByClass(const char* className, const char* title) {
    return FindWindowOfProcess(GetCurrentProcessId(), className, title);
}

HWND FindWindowOfProcess(DWORD pid, const char* className, const char* title) {
    FindData d{pid, className, title, nullptr};
    EnumWindows(FindProc, reinterpret_cast<LPARAM>(&d));
    return d.found;
}

// The length reported may exceed the text copied, so the string is cut to the count GetWindowTextA
// returns; a failure gives an empty string.
std::string WindowTitle(HWND window) {
    int n = GetWindowTextLengthA(window);
    std::string s(static_cast<size_t>(n) + 1, '\0');
    n = GetWindowTextA(window, &s[0], n + 1);
    s.resize(static_cast<size_t>(n > 0 ? n : 0));
    return s;
}

// done is checked once more after the deadline, so a condition met during the last wait still
// counts; between drains it waits up to 5 ms for new input.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return done();
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

void PumpFor(std::chrono::milliseconds time) {
    PumpUntil([] { return false; }, time);
}

// IsDialogMessageA gives the dialog its own handling of keys such as Tab and Enter; IsWindow
// guards against a dialog that closed while pumping.
void PumpDialogKeysFor(HWND dialog, std::chrono::milliseconds time) {
    auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (IsWindow(dialog) && IsDialogMessageA(dialog, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
}

// The keys are posted to the edit itself, not sent as input; the key-up lParam sets the
// previous-state and transition bits of a release, and the pumping lets the dialog act on the key.
void TypeAndPress(HWND dialog, HWND edit, const char* text, WPARAM key) {
    SetFocus(edit);
    SetWindowTextA(edit, text);
    PostMessageA(edit, WM_KEYDOWN, key, 0);
    PostMessageA(edit, WM_KEYUP, key, static_cast<LPARAM>(0xC0000000u));
    PumpDialogKeysFor(dialog, std::chrono::milliseconds(200));
}

// Sent as one batch: held keys down in order, the key down and up, held keys up in reverse. Held
// {VK_CONTROL, VK_SHIFT} with 'S' gives Ctrl down, Shift down, S down, S up, Shift up, Ctrl up.
void SendKeyPress(WORD key, const std::vector<WORD>& held) {
    std::vector<INPUT> in;
    auto add = [&](WORD vk, bool up) {
        INPUT i = {};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = vk;
        i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        in.push_back(i);
    };
    for (WORD h : held) add(h, false);
    add(key, false);
    add(key, true);
    for (auto h = held.rbegin(); h != held.rend(); ++h) add(*h, true);
    SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

// The class is registered once by the static's initialiser. The handler moves to the heap and the
// window owns it; when creation fails it is not stored.
HWND CreateTestWindow(TestWindowHandler handler, const char* title) {
    static ATOM atom = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = TestWindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "ZintuTestWindow";
        return RegisterClassA(&wc);
    }();
    (void)atom;
    HWND w = CreateWindowA("ZintuTestWindow", title, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
    if (w && handler)
        SetWindowLongPtrA(w, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(new TestWindowHandler(std::move(handler))));
    return w;
}

// Polls every 20 ms for a visible dialog of this process with the title, keeps its texts and posts
// the button click; the 100 ms after a press gives the dialog time to close, and one still open is
// pressed again, each press counted.
DialogPresser::DialogPresser(std::string title, int buttonId)
    : title_(std::move(title)), buttonId_(buttonId) {
    thread_ = std::thread([this] {
        while (!stop_) {
            HWND d = FindWindowByClass("#32770", title_.c_str());
            if (d && IsWindowVisible(d)) {
                std::string text;
                EnumChildWindows(d, CollectStatic, reinterpret_cast<LPARAM>(&text));
                {
                    Spin guard(lock_);
                    seen_ = text;
                }
                PostMessageA(d, WM_COMMAND, MAKEWPARAM(buttonId_, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(d, buttonId_)));
                ++presses_;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
}

DialogPresser::~DialogPresser() {
    // The loop checks stop_ on each pass, so the join waits at most about one pass.
    stop_ = true;
    thread_.join();
}

std::string DialogPresser::SeenText() const {
    Spin guard(lock_);
    return seen_;
}

// Up to 3000 polls of 20 ms, about a minute; only the first matching dialog is handled, and the
// steps run on the driver's thread, with found_ set after them.
DialogDriver::DialogDriver(const char* title, std::function<void(HWND)> steps, int button) {
    std::string wanted = title;
    thread_ = std::thread([this, wanted, steps, button] {
        // Long enough for a loaded machine: the driver's owner stops it
        // sooner, and a dialog that opened after the driver gave up would
        // wait in its loop for ever.
        for (int i = 0; i < 3000 && !stop_; ++i) {
            // A dialog shows itself once its fields are filled.
            HWND d = FindWindowByClass("#32770", wanted.c_str());
            if (d && IsWindowVisible(d)) {
                Sleep(200);  // let it paint
                steps(d);
                if (button) PressDialogButton(d, button);
                found_ = true;
                return;
            }
            Sleep(20);
        }
    });
}

DialogDriver::~DialogDriver() {
    stop_ = true;
    thread_.join();
}

std::string StaticTexts(HWND window) {
    std::string text;
    EnumChildWindows(window, CollectStatic, reinterpret_cast<LPARAM>(&text));
    return text;
}

// Posted, not sent, so the caller never blocks on the dialog's thread; lParam is the button's
// handle, null when the dialog has no such id.
void PressDialogButton(HWND dialog, int id) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Writes the path into each of the two fields that exists and returns the earlier text of the last
// one found, or an empty string when neither exists.
std::string TypeFileName(HWND dialog, const std::string& path) {
    char text[MAX_PATH] = "";
    for (int id : {0x47c, 0x480}) {
        if (HWND field = GetDlgItem(dialog, id)) {
            GetWindowTextA(field, text, sizeof text);
            SetWindowTextA(field, path.c_str());
        }
    }
    return text;
}

// Keeps the trailing backslash, so a file name can be appended directly.
std::string ProgramFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string p(path);
    return p.substr(0, p.rfind('\\') + 1);
}

// A leading slash gets the drive Z: and slashes become backslashes; "/opt/x/app.exe" into "C:\t"
// gives "C:\t\app.exe". An existing file is overwritten; failure gives an empty string.
std::string CopyProgramInto(const std::string& program, const std::string& folder) {
    std::string from = program;
    if (!from.empty() && from[0] == '/') from = "Z:" + from;
    for (char& c : from)
        if (c == '/') c = '\\';
    std::string to = folder + "\\" + from.substr(from.rfind('\\') + 1);
    return CopyFileA(from.c_str(), to.c_str(), FALSE) ? to : std::string();
}

// Saves the whole screen, then samples every third pixel inside the window, skipping 30 pixels at
// the top and 4 at the other edges; fewer than 3 distinct colours fails the check. The ASSERTs
// return early from this void function.
void CheckWindowScreenshot(HWND window, const std::string& name) {
    RECT r;
    ASSERT_TRUE(GetWindowRect(window, &r));
    ASSERT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(SaveScreenshot(ProgramFolder() + name + ".bmp"));
    HDC screen = GetDC(nullptr);
    std::map<COLORREF, int> colours;
    for (int y = r.top + 30; y < r.bottom - 4; y += 3) {
        for (int x = r.left + 4; x < r.right - 4; x += 3) ++colours[GetPixel(screen, x, y)];
    }
    ReleaseDC(nullptr, screen);
    EXPECT_GE(colours.size(), 3u) << name << " is not drawn";
}

// Captures the primary screen as a bottom-up 24-bit picture.
bool SaveScreenshot(const std::string& path) {
    HDC screen = GetDC(nullptr);
    int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, screen, 0, 0, SRCCOPY);
    SelectObject(mem, old);

    BITMAPINFOHEADER bi{};
    bi.biSize = sizeof bi;
    bi.biWidth = w;
    bi.biHeight = h;
    bi.biPlanes = 1;
    bi.biBitCount = 24;
    bi.biCompression = BI_RGB;
    // Rows are padded to a multiple of 4 bytes: a width of 1366 needs 4098 bytes, stored as 4100.
    DWORD stride = ((static_cast<DWORD>(w) * 3 + 3) & ~3u);
    std::vector<char> pixels(stride * static_cast<DWORD>(h));
    GetDIBits(mem, bmp, 0, static_cast<UINT>(h), pixels.data(), reinterpret_cast<BITMAPINFO*>(&bi),
              DIB_RGB_COLORS);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);

    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4d42;
    fh.bfOffBits = sizeof fh + sizeof bi;
    fh.bfSize = fh.bfOffBits + static_cast<DWORD>(pixels.size());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fwrite(&fh, sizeof fh, 1, f);
    std::fwrite(&bi, sizeof bi, 1, f);
    std::fwrite(pixels.data(), 1, pixels.size(), f);
    return std::fclose(f) == 0;
}

namespace {

// Names the file Suite.Name.bmp in the working folder; slashes, as in parameterised test names,
// become underscores.
class ScreenshotOnFailure : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& info) override {
        if (!info.result()->Failed()) return;
        std::string path = std::string(info.test_suite_name()) + "." + info.name() + ".bmp";
        for (char& c : path)
            if (c == '/') c = '_';
        if (SaveScreenshot(path)) std::printf("screenshot saved: %s\n", path.c_str());
    }
};

}  // namespace

// The static flag keeps the listener from being added twice; Google Test takes ownership of the
// listener.
void InstallScreenshotOnFailure() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    ::testing::UnitTest::GetInstance()->listeners().Append(new ScreenshotOnFailure);
}

// A clipboard that cannot be opened gives a marker text, unlike an empty clipboard, which gives an
// empty string; only CF_TEXT is read.
std::string ClipboardText() {
    std::string text;
    if (!OpenClipboard(nullptr)) return "(clipboard busy)";
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* bytes = static_cast<const char*>(GlobalLock(data))) {
            text = bytes;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

void ClearClipboard() {
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

// Absolute input spans 0 to 65535 across the primary screen: x 960 on a screen 1920 wide gives 960
// * 65535 / 1919, truncated to 32784.
void SendMouseTo(HWND window, POINT client) {
    ClientToScreen(window, &client);
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dx = static_cast<LONG>(client.x * 65535.0 / (GetSystemMetrics(SM_CXSCREEN) - 1));
    in.mi.dy = static_cast<LONG>(client.y * 65535.0 / (GetSystemMetrics(SM_CYSCREEN) - 1));
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof in);
    PumpFor(std::chrono::milliseconds(100));
}

// A negative wheel value keeps its bit pattern through the cast, which gives a downward turn.
void SendMouseButton(DWORD flags, int wheel) {
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    in.mi.mouseData = static_cast<DWORD>(wheel);
    SendInput(1, &in, sizeof in);
    PumpFor(std::chrono::milliseconds(60));
}

// width and height are set even when empty; a zero-sized client area gives no pixels.
std::vector<uint32_t> CaptureClientArea(HWND window, int& width, int& height) {
    RECT client{};
    GetClientRect(window, &client);
    width = client.right;
    height = client.bottom;
    std::vector<uint32_t> pixels;
    if (width <= 0 || height <= 0) return pixels;
    // A DC of the cache, in pixels: a view's own DC carries its zoom.
    HDC dc = GetDCEx(window, nullptr, DCX_CACHE);
    HDC memory = CreateCompatibleDC(dc);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the section top-down, so row 0 of the result is the top row.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    // Flushes the BitBlt before the bits are read; the mask then clears the unused top byte, so
    // equal colours compare equal.
    GdiFlush();
    if (bits) {
        const auto* first = static_cast<const uint32_t*>(bits);
        pixels.assign(first, first + static_cast<size_t>(width) * height);
        for (uint32_t& p : pixels) p &= 0x00FFFFFF;
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, dc);
    return pixels;
}

// A size by size, 24-bit, top-down section selected into dc and filled with the colour; old_ keeps
// the object it replaced.
MemoryCanvas::MemoryCanvas(int size, COLORREF fill) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    old_ = SelectObject(dc, bitmap_);
    HBRUSH brush = CreateSolidBrush(fill);
    RECT all{0, 0, size, size};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
}

MemoryCanvas::~MemoryCanvas() {
    // The old object is put back first, since a bitmap still selected into a DC should not be
    // deleted.
    SelectObject(dc, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc);
}

}  // namespace testing_support
