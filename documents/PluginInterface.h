// The records and function tables that the browser and a plug-in library
// exchange. Both sides are built from this one description: the browser's
// host and the sample plug-in of the tests. Window handles travel as
// pointers, so the header needs no system header.
#pragma once

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define ZN_PLUGIN_EXPORT_CALL __stdcall
#else
#define ZN_PLUGIN_EXPORT_CALL
#endif

// Answers of the entries; 0 is success.
constexpr int16_t kPluginNoError = 0;
constexpr int16_t kPluginGenericError = 1;
constexpr int16_t kPluginInvalidInstance = 2;
constexpr int16_t kPluginInvalidParameter = 9;

// Instance modes: an object in a page, or a whole document.
constexpr uint16_t kPluginEmbedded = 1;
constexpr uint16_t kPluginFullPage = 2;

// Stream types a plug-in may choose in its new-stream entry.
constexpr uint16_t kStreamNormal = 1;
constexpr uint16_t kStreamAsFile = 3;
constexpr uint16_t kStreamAsFileOnly = 4;

// Reasons given when a stream or a request ends.
constexpr int16_t kReasonDone = 0;
constexpr int16_t kReasonNetworkError = 1;
constexpr int16_t kReasonUserBreak = 2;

struct PluginInstanceRecord {
    void* pluginData;
    void* browserData;  // the instance id, as a number
};

struct PluginStreamRecord {
    void* pluginData;
    void* browserData;
    const char* url;
    uint32_t end;           // total length, 0 when unknown
    uint32_t lastModified;  // seconds
    void* notifyData;
};

struct PluginSavedData {
    int32_t length;
    void* buffer;
};

struct PluginRect {
    uint16_t top, left, bottom, right;
};

struct PluginWindowRecord {
    void* window;
    int32_t x, y;
    uint32_t width, height;
    PluginRect clip;
    int32_t type;  // 1: a window
};

struct PluginPrintRecord {
    uint16_t mode;
    void* device;  // the printing device context
    uint32_t width, height;
};

using PluginBool = uint8_t;

// The plug-in's entries (it fills them in NP_GetEntryPoints).
struct PluginFunctions {
    uint16_t size;
    uint16_t version;
    int16_t (*newInstance)(const char* mimeType, PluginInstanceRecord* instance, uint16_t mode, int16_t argc,
                           char** argn, char** argv, PluginSavedData* saved);
    int16_t (*destroy)(PluginInstanceRecord* instance, PluginSavedData** saved);
    int16_t (*setWindow)(PluginInstanceRecord* instance, PluginWindowRecord* window);
    int16_t (*newStream)(PluginInstanceRecord* instance, const char* type, PluginStreamRecord* stream,
                         PluginBool seekable, uint16_t* streamType);
    int16_t (*destroyStream)(PluginInstanceRecord* instance, PluginStreamRecord* stream, int16_t reason);
    void (*streamAsFile)(PluginInstanceRecord* instance, PluginStreamRecord* stream, const char* fileName);
    int32_t (*writeReady)(PluginInstanceRecord* instance, PluginStreamRecord* stream);
    int32_t (*write)(PluginInstanceRecord* instance, PluginStreamRecord* stream, int32_t offset, int32_t length,
                     void* buffer);
    void (*print)(PluginInstanceRecord* instance, PluginPrintRecord* print);
    int16_t (*event)(PluginInstanceRecord* instance, void* event);
    void (*urlNotify)(PluginInstanceRecord* instance, const char* url, int16_t reason, void* notifyData);
    void* javaClass;
    void* getValue;
    void* setValue;
};

// The browser's entries, handed to NP_Initialize.
struct BrowserFunctions {
    uint16_t size;
    uint16_t version;
    int16_t (*getUrl)(PluginInstanceRecord* instance, const char* url, const char* target);
    int16_t (*postUrl)(PluginInstanceRecord* instance, const char* url, const char* target, uint32_t length,
                       const char* buffer, PluginBool file);
    int16_t (*requestRead)(PluginStreamRecord* stream, void* ranges);
    int16_t (*newStream)(PluginInstanceRecord* instance, const char* type, const char* target,
                         PluginStreamRecord** stream);
    int32_t (*write)(PluginInstanceRecord* instance, PluginStreamRecord* stream, int32_t length, void* buffer);
    int16_t (*destroyStream)(PluginInstanceRecord* instance, PluginStreamRecord* stream, int16_t reason);
    void (*status)(PluginInstanceRecord* instance, const char* message);
    const char* (*userAgent)(PluginInstanceRecord* instance);
    void* (*memAlloc)(uint32_t size);
    void (*memFree)(void* block);
    uint32_t (*memFlush)(uint32_t size);
    void (*reloadPlugins)(PluginBool reloadPages);
    void* (*getJavaEnv)();
    void* (*getJavaPeer)(PluginInstanceRecord* instance);
    int16_t (*getUrlNotify)(PluginInstanceRecord* instance, const char* url, const char* target, void* notifyData);
    int16_t (*postUrlNotify)(PluginInstanceRecord* instance, const char* url, const char* target, uint32_t length,
                             const char* buffer, PluginBool file, void* notifyData);
    int16_t (*getValue)(PluginInstanceRecord* instance, int variable, void* value);
    int16_t (*setValue)(PluginInstanceRecord* instance, int variable, void* value);
    void (*invalidateRect)(PluginInstanceRecord* instance, PluginRect* rect);
    void (*invalidateRegion)(PluginInstanceRecord* instance, void* region);
    void (*forceRedraw)(PluginInstanceRecord* instance);
};

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(PluginFunctions) == 60, "the plug-in's table is 60 bytes in the 32-bit build");
static_assert(sizeof(BrowserFunctions) == 88, "the browser's table is 88 bytes in the 32-bit build");
#endif

// The library's exports.
using PluginGetEntryPointsProc = int16_t(ZN_PLUGIN_EXPORT_CALL*)(PluginFunctions* functions);
using PluginInitializeProc = int16_t(ZN_PLUGIN_EXPORT_CALL*)(BrowserFunctions* browser);
using PluginShutdownProc = int16_t(ZN_PLUGIN_EXPORT_CALL*)();
