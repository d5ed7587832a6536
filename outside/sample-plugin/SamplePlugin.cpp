// A sample plug-in library: its version block declares one MIME type for the
// plug-in scan, and it writes what the browser gives it (calls, parameters,
// stream bytes with their checksum) to the file named by the environment
// variable ZINTU_SAMPLE_PLUGIN_LOG, one line each, so that tests can read it.
//
// Parameters of an EMBED steer it: "writeready" is what its write-ready entry
// answers (default 1 MiB), "write" = "refuse" makes every write fail,
// "asfile" asks for the data as a file only, "color" (RRGGBB) is the colour
// its window is painted in (default 0080FF). Once it has its window, "status"
// is given to the browser's status entry and "geturl" is asked for through
// the get-URL entry, into the window "target" when given, with notification
// when "notify" is given; the browser's answer is logged.
//
// Built three times: as is; with ZN_SAMPLE_ALTERNATIVE_NAMES (exports
// NP_PluginInit and NP_PluginShutdown instead of the usual names); with
// ZN_SAMPLE_FAILING_ENTRY_POINTS (NP_GetEntryPoints refuses).
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "documents/PluginInterface.h"

namespace {

// Browser's function table, set by Initialize and cleared by Shutdown; every call into the browser
// tests it for null first, so an instance running without it skips the user-agent, status and
// get-URL calls.
BrowserFunctions* g_browser = nullptr;

// Reads the variable on each call, so tests may change the log path between calls; it returns
// silently when the variable is unset (0) or does not fit the buffer (the needed size is
// returned). Append-binary mode keeps earlier lines and writes "\n" untranslated.
void Log(const std::string& line) {
    char path[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("ZINTU_SAMPLE_PLUGIN_LOG", path, sizeof path);
    if (n == 0 || n >= sizeof path) return;
    if (std::FILE* f = std::fopen(path, "ab")) {
        std::fputs((line + "\n").c_str(), f);
        std::fclose(f);
    }
}

// Per-instance settings taken from EMBED parameters plus the subclassed window; it lives in
// instance->pluginData from NewInstance until Destroy.
struct Instance {
    // 1 << 20 is 1,048,576 bytes, the 1 MiB default.
    int32_t writeReady = 1 << 20;
    bool refuseWrites = false;
    bool asFile = false;
    COLORREF color = RGB(0, 0x80, 0xFF);
    HWND window = nullptr;
    // Window procedure replaced by PaintProc; restored in Destroy and called for every message
    // other than WM_PAINT.
    WNDPROC previous = nullptr;
    std::string status, getUrl, target;
    bool notify = false;
};

// Per-stream tally kept in stream->pluginData from NewStream until DestroyStream, where it is
// logged and freed.
struct Stream {
    uint32_t bytes = 0;
    uint32_t checksum = 2166136261u;  // FNV-1a over the bytes written
};

// Names match without regard to case and the first match wins; a name given without a value yields
// "" rather than null, so presence-only parameters such as "asfile" and "notify" count as set, and
// null means absent.
const char* Param(int16_t argc, char** argn, char** argv, const char* name) {
    for (int i = 0; i < argc; ++i)
        if (argn && argn[i] && lstrcmpiA(argn[i], name) == 0) return argv && argv[i] ? argv[i] : "";
    return nullptr;
}

// The instance is found through a window property, so several instances each paint their own
// colour; when the property is gone, messages fall through to DefWindowProcA.
LRESULT CALLBACK PaintProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<Instance*>(GetPropA(window, "ZnSampleInstance"));
    if (self && message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT client;
        GetClientRect(window, &client);
        // The browser's mapping scales the DC; paint in pixels.
        SetMapMode(dc, MM_TEXT);
        // The brush is made and deleted within one paint, so no GDI object outlives the message.
        HBRUSH brush = CreateSolidBrush(self->color);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        EndPaint(window, &ps);
        return 0;
    }
    WNDPROC previous = self ? self->previous : DefWindowProcA;
    return CallWindowProcA(previous, window, message, wp, lp);
}

int16_t NewInstance(const char* mimeType, PluginInstanceRecord* instance, uint16_t mode, int16_t argc, char** argn,
                    char** argv, PluginSavedData*) {
    auto* self = new Instance;
    // Stored before any parsing so that Destroy finds and frees it.
    instance->pluginData = self;
    Log(std::string("new ") + (mimeType ? mimeType : "") + " mode=" + std::to_string(mode) +
        " argc=" + std::to_string(argc));
    for (int i = 0; i < argc; ++i)
        Log(std::string("param ") + (argn[i] ? argn[i] : "") + "=" + (argv && argv[i] ? argv[i] : "(none)"));
    // atoi yields 0 for non-numeric text, so "writeready=abc" makes WriteReady answer 0.
    if (const char* ready = Param(argc, argn, argv, "writeready")) self->writeReady = std::atoi(ready);
    // Any value other than "refuse" leaves writes accepted.
    if (const char* write = Param(argc, argn, argv, "write")) self->refuseWrites = lstrcmpiA(write, "refuse") == 0;
    self->asFile = Param(argc, argn, argv, "asfile") != nullptr;
    if (const char* color = Param(argc, argn, argv, "color")) {
        // Example: "color=FF0000" parses to 0xFF0000, giving red 0xFF, green 0, blue 0; text
        // without hex digits parses to 0, painting black.
        unsigned long rgb = std::strtoul(color, nullptr, 16);
        self->color = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }
    if (const char* text = Param(argc, argn, argv, "status")) self->status = text;
    if (const char* url = Param(argc, argn, argv, "geturl")) self->getUrl = url;
    if (const char* target = Param(argc, argn, argv, "target")) self->target = target;
    self->notify = Param(argc, argn, argv, "notify") != nullptr;
    // The user-agent entry is optional in the table, so it is tested on its own.
    if (g_browser && g_browser->userAgent) {
        const char* agent = g_browser->userAgent(instance);
        Log(std::string("agent ") + (agent ? agent : "(none)"));
    }
    return kPluginNoError;
}

// The original procedure is put back and the property removed before the instance is freed, so
// PaintProc can no longer reach freed memory; both steps are skipped when the window is already
// gone.
int16_t Destroy(PluginInstanceRecord* instance, PluginSavedData**) {
    auto* self = static_cast<Instance*>(instance->pluginData);
    Log("destroy");
    if (self && self->window && IsWindow(self->window)) {
        SetWindowLongPtrA(self->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(self->previous));
        RemovePropA(self->window, "ZnSampleInstance");
    }
    delete self;
    instance->pluginData = nullptr;
    return kPluginNoError;
}

int16_t SetWindow(PluginInstanceRecord* instance, PluginWindowRecord* window) {
    auto* self = static_cast<Instance*>(instance->pluginData);
    if (!self || !window) return kPluginInvalidParameter;
    Log("window " + std::to_string(window->x) + "," + std::to_string(window->y) + " " +
        std::to_string(window->width) + "x" + std::to_string(window->height));
    HWND handle = static_cast<HWND>(window->window);
    // Only a new handle is subclassed; further calls for the same window, such as moves and
    // resizes, only log, so status and get-URL requests go out once per window.
    if (handle && handle != self->window) {
        self->window = handle;
        SetPropA(handle, "ZnSampleInstance", self);
        self->previous =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrA(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PaintProc)));
        InvalidateRect(handle, nullptr, TRUE);
        if (g_browser && !self->status.empty()) g_browser->status(instance, self->status.c_str());
        if (g_browser && !self->getUrl.empty()) {
            // An empty target parameter is passed as null.
            const char* target = self->target.empty() ? nullptr : self->target.c_str();
            // With notification the instance pointer goes as notify data; UrlNotify ignores it and
            // logs only the URL and reason.
            const int16_t answer = self->notify
                ? g_browser->getUrlNotify(instance, self->getUrl.c_str(), target, self)
                : g_browser->getUrl(instance, self->getUrl.c_str(), target);
            Log("geturl " + self->getUrl + " answer=" + std::to_string(answer));
        }
    }
    return kPluginNoError;
}

int16_t NewStream(PluginInstanceRecord* instance, const char* type, PluginStreamRecord* stream, PluginBool,
                  uint16_t* streamType) {
    auto* self = static_cast<Instance*>(instance->pluginData);
    stream->pluginData = new Stream;
    // Without "asfile" the stream type stays as the browser set it.
    if (self && self->asFile) *streamType = kStreamAsFileOnly;
    Log(std::string("stream ") + (stream->url ? stream->url : "") + " type=" + (type ? type : "") +
        " end=" + std::to_string(stream->end));
    return kPluginNoError;
}

int16_t DestroyStream(PluginInstanceRecord*, PluginStreamRecord* stream, int16_t reason) {
    auto* s = static_cast<Stream*>(stream->pluginData);
    char line[160];
    // s can be null if NewStream was not reached, in which case zeros are logged.
    std::snprintf(line, sizeof line, "end reason=%d bytes=%lu checksum=%08lx end=%lu", reason,
                  static_cast<unsigned long>(s ? s->bytes : 0), static_cast<unsigned long>(s ? s->checksum : 0),
                  static_cast<unsigned long>(stream->end));
    Log(line);
    delete s;
    stream->pluginData = nullptr;
    return kPluginNoError;
}

void StreamAsFile(PluginInstanceRecord*, PluginStreamRecord*, const char* fileName) {
    Log(std::string("file ") + (fileName ? fileName : "(none)"));
}

int32_t WriteReady(PluginInstanceRecord* instance, PluginStreamRecord*) {
    auto* self = static_cast<Instance*>(instance->pluginData);
    int32_t ready = self ? self->writeReady : 0;
    // The tick count lets tests measure how long the browser waits between write-ready queries.
    Log("ready " + std::to_string(ready) + " at " + std::to_string(GetTickCount()));
    return ready;
}

int32_t Write(PluginInstanceRecord* instance, PluginStreamRecord* stream, int32_t offset, int32_t length,
              void* buffer) {
    auto* self = static_cast<Instance*>(instance->pluginData);
    auto* s = static_cast<Stream*>(stream->pluginData);
    Log("write " + std::to_string(offset) + " " + std::to_string(length));
    // A refusal returns before counting, so refused bytes never enter the checksum or byte total.
    if (self && self->refuseWrites) return -1;
    if (!s) return -1;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    // FNV-1a step: xor the byte in, then multiply by the prime, wrapping modulo 2^32 through
    // uint32_t.
    for (int32_t i = 0; i < length; ++i) {
        s->checksum ^= bytes[i];
        s->checksum *= 16777619u;
    }
    s->bytes += static_cast<uint32_t>(length);
    // Returning the full length tells the browser every byte was consumed.
    return length;
}

void Print(PluginInstanceRecord*, PluginPrintRecord* print) {
    Log("print mode=" + std::to_string(print ? print->mode : 0));
}

void UrlNotify(PluginInstanceRecord*, const char* url, int16_t reason, void*) {
    Log(std::string("notify ") + (url ? url : "") + " reason=" + std::to_string(reason));
}

int16_t GetEntryPoints(PluginFunctions* functions) {
    Log("entry points");
    // Tables smaller than this build's struct are refused, so the assignments below cannot write
    // past the caller's table.
    if (!functions || functions->size < sizeof(PluginFunctions)) return kPluginInvalidParameter;
    functions->version = 11;
    functions->newInstance = NewInstance;
    functions->destroy = Destroy;
    functions->setWindow = SetWindow;
    functions->newStream = NewStream;
    functions->destroyStream = DestroyStream;
    functions->streamAsFile = StreamAsFile;
    functions->writeReady = WriteReady;
    functions->write = Write;
    functions->print = Print;
    // No event handler is offered.
    functions->event = nullptr;
    functions->urlNotify = UrlNotify;
#ifdef ZN_SAMPLE_FAILING_ENTRY_POINTS
    // The table is filled anyway and then refused, so tests see the browser reject a plug-in
    // despite a complete table.
    return kPluginGenericError;
#else
    return kPluginNoError;
#endif
}

int16_t Initialize(BrowserFunctions* browser) {
    if (!browser) return kPluginInvalidParameter;
    Log("init size=" + std::to_string(browser->size) + " version=" + std::to_string(browser->version));
    // The pointer itself is kept, so the browser's table must stay valid until Shutdown.
    g_browser = browser;
    return kPluginNoError;
}

int16_t Shutdown() {
    Log("shutdown");
    g_browser = nullptr;
    return kPluginNoError;
}

}  // namespace

extern "C" {

// Exported under this name in all three builds; only the initialize and shutdown names vary.
__declspec(dllexport) int16_t ZN_PLUGIN_EXPORT_CALL NP_GetEntryPoints(PluginFunctions* functions) {
    return GetEntryPoints(functions);
}

#ifdef ZN_SAMPLE_ALTERNATIVE_NAMES
__declspec(dllexport) int16_t ZN_PLUGIN_EXPORT_CALL NP_PluginInit(BrowserFunctions* browser) {
    return Initialize(browser);
}
__declspec(dllexport) int16_t ZN_PLUGIN_EXPORT_CALL NP_PluginShutdown() {
    return Shutdown();
}
#else
__declspec(dllexport) int16_t ZN_PLUGIN_EXPORT_CALL NP_Initialize(BrowserFunctions* browser) {
    return Initialize(browser);
}
__declspec(dllexport) int16_t ZN_PLUGIN_EXPORT_CALL NP_Shutdown() {
    return Shutdown();
}
#endif

}  // extern "C"
