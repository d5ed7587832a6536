// The plug-in host: plug-in libraries loaded by name and kept while
// instances use them, instances for EMBED objects and for whole documents,
// their streams, and the feed that writes a URL record's data to the
// streams as the plug-ins become ready for it.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ListNode.h"
#include "documents/Document.h"
#include "documents/PluginInterface.h"
#include "net/UrlHandle.h"

class MessageHandler;
class UrlRecord;

// Seconds a library that no instance uses stays loaded.
constexpr uint32_t kPluginIdleSeconds = 600;

class PluginLibrary : public ListNode {
public:
    // Loads the library and initialises it; Loaded() tells whether all went
    // well (a failure leaves nothing loaded).
    explicit PluginLibrary(const std::string& fileName);
    ~PluginLibrary() override;
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    bool Loaded() const { return module_ != nullptr; }
    const std::string& FileName() const { return fileName_; }
    PluginFunctions* Functions() { return &functions_; }
    PluginSavedData* SavedData() { return &saved_; }
    int uses = 0;
    uint32_t releasedAt = 0;

private:
    std::string fileName_;
    HMODULE module_ = nullptr;
    PluginFunctions functions_ = {};
    PluginSavedData saved_ = {};
    PluginShutdownProc shutdown_ = nullptr;
};

class PluginLibraryList {
public:
    ~PluginLibraryList() { Clear(); }
    PluginLibrary* Find(const std::string& fileName) const;
    // The library's functions, loading it on first use; null when it cannot
    // be loaded (the next call tries again).
    PluginFunctions* Acquire(const std::string& fileName);
    void Release(const std::string& fileName);
    // Unloads the libraries that no instance has used for the idle time.
    void UnloadIdle();
    void Clear() { libraries_.Clear(); }
    int Count() const;

private:
    NodeList libraries_;
};

struct PluginStream : ListNode {
    uint16_t id = 0;
    uint16_t type = kStreamNormal;
    std::string url;
    PluginStreamRecord record = {};
};

struct PluginInstance : ListNode {
    ~PluginInstance() override { streams.Clear(); }
    NodeList streams;
    std::string library;
    uint16_t id = 0;
    uint16_t streamCounter = 0;
    HWND window = nullptr;
    PluginFunctions* functions = nullptr;
    PluginInstanceRecord record = {};
    PluginSavedData* saved = nullptr;
    PluginWindowRecord windowRecord = {};
    bool windowGiven = false;
    // Where its requests load: the window's handler and the page's address.
    MessageHandler* handler = nullptr;
    UrlHandle base;
};

// The key of a stream: instance id in the high 16 bits, stream id below.
constexpr uint32_t StreamKey(uint16_t instance, uint16_t stream) {
    return static_cast<uint32_t>(instance) << 16 | stream;
}

class PluginManager {
public:
    explicit PluginManager(PluginLibraryList& libraries) : libraries_(libraries) {}
    ~PluginManager();
    PluginManager(const PluginManager&) = delete;
    PluginManager& operator=(const PluginManager&) = delete;

    // The new instance's id, or 0 when its library cannot be loaded or the
    // plug-in refused it.
    uint16_t NewInstance(const std::string& fileName, const char* mimeType, uint16_t mode, int16_t argc,
                         char** argn, char** argv);
    int DestroyInstance(uint16_t id);
    void SetInstanceWindow(uint16_t id, HWND window, int32_t x, int32_t y, int32_t w, int32_t h, bool show);
    // The stream's key, or minus the plug-in's error.
    int32_t NewStream(uint16_t id, const char* url, uint32_t end, uint32_t lastModified, const char* mimeType,
                      bool seekable, uint16_t* streamType);
    int DestroyStream(uint32_t key, int16_t reason, const char* fileName);
    int32_t WriteReady(uint32_t key);
    int32_t Write(uint32_t key, int32_t offset, int32_t length, void* buffer);
    void SetStreamEnd(uint32_t key, uint32_t end);
    void Print(uint16_t id, PluginPrintRecord* print);
    void UrlNotify(uint16_t id, const char* url, int16_t reason, void* notifyData);
    PluginInstance* FindInstance(uint16_t id) const;
    PluginStream* FindStream(uint32_t key) const;
    int InstanceCount() const;
    void* MemAlloc(uint32_t size);
    void MemFree(void* block);
    PluginLibraryList& Libraries() { return libraries_; }

private:
    PluginLibraryList& libraries_;
    uint16_t counter_ = 0;
    NodeList instances_;
    std::vector<std::unique_ptr<char[]>> blocks_;
};

// The host's globals: made at start-up (and by tests), gone at exit.
extern PluginLibraryList* g_pluginLibraries;
extern PluginManager* g_pluginManager;
void CreatePluginHost();
void DestroyPluginHost();

// "PLUGINWND": the class of the windows plug-ins draw in.
bool RegisterPluginWindowClass(HINSTANCE instance);

// The plug-in the viewer table names for a type: its library and the type
// it was chosen for. The layer that owns the table registers the lookup.
struct PluginChoice {
    std::string library;
    std::string mimeType;
};
// type may be null or empty; name is the URL (its extension decides then).
using PluginLookup = bool (*)(const char* type, const char* name, PluginChoice& out);
void SetPluginLookup(PluginLookup lookup);
bool LookupPlugin(const char* type, const char* name, PluginChoice& out);

// Feeds the record's data to the stream (key with stream id 0: opened on
// the first feed); the feed is made on demand and fed at once.
void AddStreamFeed(UrlRecord& record, uint32_t key);
// The instance hears of the end of the record's load (URL notification).
void AddUrlNotify(UrlRecord& record, uint16_t instance, void* notifyData);
// A plug-in's request for a URL: kind 0 get, 1 post, 2 get with
// notification. An error code (0 success, 2 invalid instance).
int PluginRequestUrl(int kind, PluginInstanceRecord* instance, const char* url, const char* target,
                     uint32_t length, const char* buffer, void* notifyData);

// A document shown whole by a plug-in (the viewer table routes its type to
// one).
class PluginDocument : public Document {
public:
    using Document::Document;
    ~PluginDocument() override;
    uint8_t GetKind() const override { return kDocPlugin; }
    int Start(int32_t reload, int32_t a, int32_t startArg) override;
    int32_t SetSize(int32_t width, int32_t height, bool notify, bool quiet) override;
    uint8_t GetPrintSupport() override { return 5; }
    int32_t IsFormatted() override { return streamKey_ != 0; }
    int32_t IsComplete() override { return 1; }
    void OnMessage(uint32_t message, uint32_t p1, uint32_t p2) override;
    uint16_t InstanceId() const { return static_cast<uint16_t>(streamKey_ >> 16); }
    HWND PluginWindow() const { return window_; }

private:
    uint32_t streamKey_ = 0;
    HWND window_ = nullptr;
};

// Starts the plug-ins of the page's EMBED boxes whose source is the URL
// (the viewer table names a plug-in for its type); answers how many
// started. Boxes are placed at their position less the scroll offsets.
class LayoutElement;
class PaintDevice;
int StartEmbedPlugins(LayoutElement* root, PaintDevice* device, MessageHandler* handler, const UrlHandle& page,
                      uint32_t urlId, int32_t scrollX, int32_t scrollY);
