/*
 * Hosts browser plug-ins loaded from DLLs: libraries are loaded by file name and counted by use,
 * instances and streams are driven through each library's function table, and plug-ins call back
 * through a table of browser functions. A URL record's data reaches plug-ins through a feed
 * attached to that record, whose entries hold a stream key carrying the instance id in its high 16
 * bits and the stream id in its low 16, with 0 there until the stream is made. Full-page plug-in
 * documents and EMBED boxes each create an instance and a window, then attach the record's feed.
 * CreatePluginHost must run first, since the entry points here do nothing or fail while the
 * globals are null.
 */
#include "documents/PluginHost.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/CoarseClock.h"
#include "core/InternalMessages.h"
#include "core/MessageHandler.h"
#include "core/Preferences.h"
#include "core/UserAgent.h"
#include "documents/Document.h"
#include "documents/DocumentWindows.h"
#include "documents/ScriptWindows.h"
#include "html/ElementRecords.h"
#include "html/HtmlElement.h"
#include "html/HtmlTables.h"
#include "layout/DisplayPaletteWin32.h"
#include "layout/LayoutElement.h"
#include "layout/ScreenDevice.h"
#include "net/UrlPluginStreams.h"
#include "net/UrlRecord.h"
#include "net/UrlRegistry.h"

// Made by CreatePluginHost and deleted by DestroyPluginHost; the manager refers to this list, so
// the list must outlive it.
PluginLibraryList* g_pluginLibraries = nullptr;
PluginManager* g_pluginManager = nullptr;

namespace {

// Chunks written to a plug-in at once.
constexpr int32_t kMaxWriteChunk = 65535;
// Retries of a stream whose plug-in is not ready: k x 500 ms, k = 1 to 10.
constexpr int kMaxRetries = 10;
// Ten retries wait 500 + 1000 + ... + 5000 = 27,500 ms in all before a stalled feed stops
// retrying.
constexpr uint32_t kRetryStepMs = 500;

// Set by SetPluginLookup; while it is null LookupPlugin finds nothing.
PluginLookup g_lookup = nullptr;

// Without a preferences object the fallback stands in, so lookups can run before preferences
// exist.
int PreferenceOr(PrefInt setting, int fallback) {
    return g_preferences ? g_preferences->Get(setting) : fallback;
}

// Entries are looked up by their library's first name that exists.
template <typename Proc>
Proc Entry(HMODULE module, const char* first, const char* second) {
    // The second name is tried only when the first is absent; a null result means neither exists.
    // The cast goes through void* to turn FARPROC into the requested pointer type.
    FARPROC p = GetProcAddress(module, first);
    if (!p && second) p = GetProcAddress(module, second);
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(p));
}

// browserData holds the instance id that NewInstance stores, not a pointer; a null record gives 0,
// which FindInstance never matches.
uint16_t InstanceIdOf(PluginInstanceRecord* record) {
    return record ? static_cast<uint16_t>(reinterpret_cast<uintptr_t>(record->browserData)) : 0;
}

// --- the browser's function table ----------------------------------------

int16_t BrowserGetUrl(PluginInstanceRecord* instance, const char* url, const char* target) {
    // Kind 0 is a plain get, 1 a post, 2 a get with notification; a post with notify data uses
    // kind 1 and PluginRequestUrl registers the notify because the data is non-null.
    return static_cast<int16_t>(PluginRequestUrl(0, instance, url, target, 0, nullptr, nullptr));
}
int16_t BrowserPostUrl(PluginInstanceRecord* instance, const char* url, const char* target, uint32_t length,
                       const char* buffer, PluginBool) {
    return static_cast<int16_t>(PluginRequestUrl(1, instance, url, target, length, buffer, nullptr));
}
// These four return 0 and do nothing; data only reaches plug-ins through the feed of a URL record.
int16_t BrowserRequestRead(PluginStreamRecord*, void*) { return 0; }
int16_t BrowserNewStream(PluginInstanceRecord*, const char*, const char*, PluginStreamRecord**) { return 0; }
int32_t BrowserWrite(PluginInstanceRecord*, PluginStreamRecord*, int32_t, void*) { return 0; }
int16_t BrowserDestroyStream(PluginInstanceRecord*, PluginStreamRecord*, int16_t) { return 0; }
// The plug-in's text on the status line of its window (Java's bare prefix
// would only hide what stood there) and always as the link text.
void BrowserStatus(PluginInstanceRecord* record, const char* message) {
    PluginInstance* instance = g_pluginManager ? g_pluginManager->FindInstance(InstanceIdOf(record)) : nullptr;
    if (!instance || !instance->handler || !message) return;
    ScriptWindowServices& windows = ScriptWindows();
    // Only a message exactly equal to this prefix is kept off the status line; longer messages
    // that start with it still go there.
    if (std::strcmp(message, "Java Plug-in: ") != 0)
        windows.SetStatusText(windows.WindowNumber(instance->handler->Window()), message);
    windows.SetLinkText(message);
}
const char* BrowserUserAgent(PluginInstanceRecord*) {
    // One static buffer serves every call, so a returned pointer stays valid but its text is
    // rewritten by the next call; null comes back when BuildUserAgent reports 0 or less.
    static char agent[99];
    return BuildUserAgent(agent, sizeof agent) > 0 ? agent : nullptr;
}
// Blocks belong to the manager's list; with no manager, allocation yields null and freeing does
// nothing.
void* BrowserMemAlloc(uint32_t size) { return g_pluginManager ? g_pluginManager->MemAlloc(size) : nullptr; }
void BrowserMemFree(void* block) {
    if (g_pluginManager) g_pluginManager->MemFree(block);
}
uint32_t BrowserMemFlush(uint32_t) { return 0; }
void BrowserReloadPlugins(PluginBool) {}
void* BrowserJavaEnv() { return nullptr; }
void* BrowserJavaPeer(PluginInstanceRecord*) { return nullptr; }
int16_t BrowserGetUrlNotify(PluginInstanceRecord* instance, const char* url, const char* target, void* notify) {
    return static_cast<int16_t>(PluginRequestUrl(2, instance, url, target, 0, nullptr, notify));
}
int16_t BrowserPostUrlNotify(PluginInstanceRecord* instance, const char* url, const char* target, uint32_t length,
                             const char* buffer, PluginBool, void* notify) {
    return static_cast<int16_t>(PluginRequestUrl(1, instance, url, target, length, buffer, notify));
}
// Only reports whether the instance is known, 0 if it is and 6 if not; the value pointer is never
// written.
int16_t BrowserGetValue(PluginInstanceRecord* instance, int, void*) {
    return g_pluginManager && g_pluginManager->FindInstance(InstanceIdOf(instance)) ? 0 : 6;
}
int16_t BrowserSetValue(PluginInstanceRecord*, int, void*) { return 0; }
void BrowserInvalidateRect(PluginInstanceRecord*, PluginRect*) {}
void BrowserInvalidateRegion(PluginInstanceRecord*, void*) {}
void BrowserForceRedraw(PluginInstanceRecord*) {}

// Given to every library's initialize call; the entries must follow the field order of
// BrowserFunctions, and the first field tells the plug-in the table's size.
BrowserFunctions g_browserFunctions = {
    static_cast<uint16_t>(sizeof(BrowserFunctions)),
    11,
    BrowserGetUrl,
    BrowserPostUrl,
    BrowserRequestRead,
    BrowserNewStream,
    BrowserWrite,
    BrowserDestroyStream,
    BrowserStatus,
    BrowserUserAgent,
    BrowserMemAlloc,
    BrowserMemFree,
    BrowserMemFlush,
    BrowserReloadPlugins,
    BrowserJavaEnv,
    BrowserJavaPeer,
    BrowserGetUrlNotify,
    BrowserPostUrlNotify,
    BrowserGetValue,
    BrowserSetValue,
    BrowserInvalidateRect,
    BrowserInvalidateRegion,
    BrowserForceRedraw,
};

// --- the data feed of a record --------------------------------------------

class PluginFeed : public UrlPluginStreams {
public:
    // A key whose low 16 bits are 0 names only the instance; FeedStream makes the stream once the
    // reply's type is known. The first Feed sends data already loaded.
    void Add(UrlRecord& record, uint32_t key) {
        entries_.push_back({key, 0});
        Feed(record);
    }
    // Notifications wait here and go out once, when the load ends.
    void AddNotify(uint16_t instance, void* notifyData) { notifies_.push_back({instance, notifyData}); }

    int32_t FeedMore(UrlRecord& record) override { return Feed(record); }
    void Retry(UrlRecord& record) override { (void)Feed(record); }
    // The record keeps feeding while any entry is left.
    bool Active() const override { return !entries_.empty(); }

    // Notifies are swapped out first, so a second FeedEnd sends none again. Each entry gets a last
    // write when its stream is not made yet or bytes remain, then is ended with the load's reason
    // once everything loaded has been delivered. Entries still holding bytes stay, a retry is
    // scheduled, and false is returned.
    bool FeedEnd(UrlRecord& record, int reason) override {
        // GetName can return null, so the name is copied into a string that stays valid through
        // the notify calls.
        const std::string url = record.GetName(true) ? record.GetName(true) : "";
        std::vector<Notify> notifies;
        notifies.swap(notifies_);
        for (const Notify& n : notifies)
            if (g_pluginManager) g_pluginManager->UrlNotify(n.instance, url.c_str(), static_cast<int16_t>(reason), n.data);
        for (Entry& e : entries_) {
            if (!e.key) continue;
            // FeedStream may end the stream itself and zero the key, which is why the key is
            // checked again below.
            if ((e.key & 0xFFFF) == 0 || record.GetLoadedBytes() > e.delivered) (void)FeedStream(record, e);
            if (e.key && record.GetLoadedBytes() <= e.delivered) {
                // With 1000 bytes loaded and 1000 delivered the stream ends with end 1000, the
                // bytes actually delivered rather than the announced length.
                EndStream(record, e, static_cast<uint32_t>(e.delivered), static_cast<int16_t>(reason));
            }
        }
        Prune();
        if (entries_.empty()) {
            retries_ = 0;
            return true;
        }
        ScheduleRetry(record);
        return false;
    }

private:
    struct Entry {
        // 0 drops the entry at the next Prune; otherwise a stream key from NewStream or an
        // instance-only key.
        uint32_t key;
        // Offset of the next byte to write, which is also the count already taken by the plug-in.
        int32_t delivered;
    };
    struct Notify {
        uint16_t instance;
        void* data;
    };

    static bool Loading(UrlRecord& record) { return record.GetLoadStatus(true) == kLoadLoading; }

    // The stream's end is set before it is destroyed so the plug-in sees the final length; an
    // empty cache path passes null, and DestroyStream then skips the as-file call. Zeroing the key
    // lets Prune remove the entry.
    void EndStream(UrlRecord& record, Entry& e, uint32_t end, int16_t reason) {
        // The plug-in may want the whole data as a file.
        (void)record.StoreInCacheFile();
        const std::string path = record.GetLocalFilePath(true);
        if (g_pluginManager) {
            g_pluginManager->SetStreamEnd(e.key, end);
            (void)g_pluginManager->DestroyStream(e.key, reason, path.empty() ? nullptr : path.c_str());
        }
        e.key = 0;
    }

    // Writes what the plug-in is ready for; the bytes still waiting.
    int32_t FeedStream(UrlRecord& record, Entry& e) {
        // Without a manager nothing can receive the data, so the entry is dropped.
        if (!g_pluginManager) {
            e.key = 0;
            return 0;
        }
        if ((e.key & 0xFFFF) == 0) {
            // The stream is made with the reply's type and length, so not
            // before the first bytes (or the end) of a load.
            if (Loading(record) && record.GetLoadedBytes() == 0) return 0;
            uint16_t type = kStreamNormal;
            const char* mime = record.GetContentType();
            // An unknown content length (negative) is announced as 0. NewStream returns a positive
            // key or a negated error, and any key of 0 or less drops the entry.
            int32_t key = g_pluginManager->NewStream(static_cast<uint16_t>(e.key >> 16), record.GetName(true),
                                                     static_cast<uint32_t>(std::max<int32_t>(0, record.GetContentLength())),
                                                     record.GetModifiedTime(), mime ? mime : "", false, &type);
            if (key <= 0) {
                e.key = 0;
                return 0;
            }
            e.key = static_cast<uint32_t>(key);
        }
        // The plug-in sets the pace: with 200000 bytes loaded, none delivered and 100000 ready,
        // chunks of 65535 and 34465 are written, then WriteReady is asked again before more.
        int32_t ready = g_pluginManager->WriteReady(e.key);
        int32_t n = std::min(record.GetLoadedBytes() - e.delivered, ready);
        std::unique_ptr<char[]> buffer;
        while (n >= 1) {
            const int32_t chunk = std::min(n, kMaxWriteChunk);
            // The buffer is made on the first chunk only; if it cannot be had the loop stops and
            // the bytes wait for a retry.
            if (!buffer) buffer.reset(new (std::nothrow) char[kMaxWriteChunk]);
            if (!buffer) break;
            const int32_t got = record.ReadLocalData(e.delivered, chunk, buffer.get());
            // ReadLocalData may return fewer bytes than asked; only what it returned is offered.
            if (got <= 0) break;
            const int32_t taken = g_pluginManager->Write(e.key, e.delivered, got, buffer.get());
            // A negative answer means the plug-in refuses the stream, so it is ended at once as
            // done.
            if (taken < 0) {
                EndStream(record, e, static_cast<uint32_t>(std::max<int32_t>(0, record.GetContentLength())), kReasonDone);
                return 0;
            }
            // A partial take stops writing; the rest is offered on the next feed or retry.
            if (taken < got) {
                e.delivered += taken;
                break;
            }
            e.delivered += got;
            ready = g_pluginManager->WriteReady(e.key);
            // Clamped at 0 so a ready value of 0 or less ends the loop.
            n = std::max<int32_t>(0, std::min(record.GetLoadedBytes() - e.delivered, ready));
        }
        // While the load runs or bytes wait, the count is returned for the caller to retry;
        // otherwise everything is delivered and the stream ends as done if the record loaded, as a
        // network error if not.
        const int32_t remaining = record.GetLoadedBytes() - e.delivered;
        if (Loading(record) || remaining > 0) return remaining;
        const int status = record.GetLoadStatus(true);
        EndStream(record, e, static_cast<uint32_t>(std::max<int32_t>(0, record.GetContentLength())),
                  status == kLoadLoaded ? kReasonDone : kReasonNetworkError);
        return 0;
    }

    int32_t Feed(UrlRecord& record) {
        // The largest count of waiting bytes over all entries, which the record's FeedMore
        // receives.
        int32_t most = 0;
        for (Entry& e : entries_)
            if (e.key) most = std::max(most, FeedStream(record, e));
        Prune();
        // While the record is still loading, new data calls FeedMore again, so only a finished
        // load with bytes left behind needs a timed retry.
        if (most == 0 || Loading(record))
            retries_ = 0;
        else
            ScheduleRetry(record);
        return most;
    }

    void ScheduleRetry(UrlRecord& record) {
        // After ten scheduled retries no more are made until Feed or FeedEnd resets the count.
        if (retries_ >= kMaxRetries) return;
        ++retries_;
        (void)record.SchedulePluginRetry(static_cast<uint32_t>(retries_) * kRetryStepMs);
    }

    void Prune() {
        // Entries with a zero key were ended or failed; erasing them after the loops keeps the
        // range-for iterators valid.
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.key == 0; }),
                       entries_.end());
    }

    std::vector<Entry> entries_;
    std::vector<Notify> notifies_;
    // Shared by every entry of the feed, so one slow plug-in sets the retry pace for all.
    int retries_ = 0;
};

// The feed is made on first use and owned by the record; later calls return the same one.
PluginFeed& FeedOf(UrlRecord& record) {
    auto* feed = static_cast<PluginFeed*>(record.GetPluginStreams());
    if (!feed) {
        record.SetPluginStreams(std::make_unique<PluginFeed>());
        feed = static_cast<PluginFeed*>(record.GetPluginStreams());
    }
    return *feed;
}

// The window class uses CS_OWNDC, so the transparent mode and palette set once here stay in the
// window's own device context.
LRESULT CALLBACK PluginWndProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_CREATE) {
        HDC dc = GetDC(window);
        SetBkMode(dc, TRANSPARENT);
        SelectDisplayPalette(dc, true);
        ReleaseDC(window, dc);
    }
    return DefWindowProcA(window, message, wp, lp);
}

}  // namespace

// --- libraries ---------------------------------------------------------------

PluginLibrary::PluginLibrary(const std::string& fileName) : fileName_(fileName) {
    // If the DLL cannot load, the object is left without a module and its destructor has nothing
    // to shut down.
    module_ = LoadLibraryA(fileName.c_str());
    if (!module_) return;
    // Each entry is tried under its first name, then an alternate one.
    auto initialize = Entry<PluginInitializeProc>(module_, "NP_Initialize", "NP_PluginInit");
    auto entryPoints = Entry<PluginGetEntryPointsProc>(module_, "NP_GetEntryPoints", nullptr);
    shutdown_ = Entry<PluginShutdownProc>(module_, "NP_Shutdown", "NP_PluginShutdown");
    // The size is set before the library fills the table. Only the low 16 bits of each call's
    // result are tested, and 0 counts as success.
    functions_.size = static_cast<uint16_t>(sizeof functions_);
    // A library whose entries cannot be had is freed before it is
    // initialised, and never called again.
    bool ok = initialize && entryPoints && shutdown_ && (entryPoints(&functions_) & 0xFFFF) == 0 &&
              (initialize(&g_browserFunctions) & 0xFFFF) == 0;
    if (!ok) {
        FreeLibrary(module_);
        module_ = nullptr;
        shutdown_ = nullptr;
    }
}

// Shutdown runs only for a library that loaded and initialised, since a failed one had its module
// cleared.
PluginLibrary::~PluginLibrary() {
    if (module_) {
        if (shutdown_) (void)shutdown_();
        FreeLibrary(module_);
    }
}

// Compares file names without regard to case, so the same DLL named in two spellings shares one
// library.
PluginLibrary* PluginLibraryList::Find(const std::string& fileName) const {
    for (ListNode* n = libraries_.First(); n; n = n->Next()) {
        auto* library = static_cast<PluginLibrary*>(n);
        if (lstrcmpiA(library->FileName().c_str(), fileName.c_str()) == 0) return library;
    }
    return nullptr;
}

// A loaded library is reused and counted; a new one that fails to load is deleted and null
// returned. The returned table lives inside the library and stays valid until UnloadIdle deletes
// it.
PluginFunctions* PluginLibraryList::Acquire(const std::string& fileName) {
    if (PluginLibrary* library = Find(fileName)) {
        ++library->uses;
        return library->Functions();
    }
    auto* library = new (std::nothrow) PluginLibrary(fileName);
    if (!library) return nullptr;
    if (!library->Loaded()) {
        delete library;
        return nullptr;
    }
    library->uses = 1;
    library->AppendTo(libraries_);
    return library->Functions();
}

// Unknown names and counts already at 0 are ignored. At 0 the release time is stamped, but the DLL
// stays loaded until UnloadIdle.
void PluginLibraryList::Release(const std::string& fileName) {
    PluginLibrary* library = Find(fileName);
    if (!library || library->uses <= 0) return;
    if (--library->uses == 0) library->releasedAt = CoarseClockNow();
}

// The next node is taken before the current one is removed and deleted. The unsigned difference
// stays right across a clock wrap: released at 100, the library goes once now exceeds 100 +
// kPluginIdleSeconds.
void PluginLibraryList::UnloadIdle() {
    const uint32_t now = CoarseClockNow();
    for (ListNode* n = libraries_.First(); n;) {
        auto* library = static_cast<PluginLibrary*>(n);
        n = n->Next();
        if (library->uses == 0 && now - library->releasedAt > kPluginIdleSeconds) {
            library->Remove();
            delete library;
        }
    }
}

int PluginLibraryList::Count() const {
    int count = 0;
    for (ListNode* n = libraries_.First(); n; n = n->Next()) ++count;
    return count;
}

// --- instances and streams -------------------------------------------------------

PluginManager::~PluginManager() {
    while (PluginInstance* i = static_cast<PluginInstance*>(instances_.First())) (void)DestroyInstance(i->id);
}

// Ids skip 0 because 0 means no instance everywhere here. The instance joins the list before
// newInstance runs, so callbacks made during that call find it by the id in browserData.
uint16_t PluginManager::NewInstance(const std::string& fileName, const char* mimeType, uint16_t mode, int16_t argc,
                                    char** argn, char** argv) {
    if (++counter_ == 0) ++counter_;
    auto* instance = new (std::nothrow) PluginInstance;
    if (!instance) return 0;
    instance->library = fileName;
    instance->id = counter_;
    instance->record.browserData = reinterpret_cast<void*>(static_cast<uintptr_t>(instance->id));
    instance->functions = libraries_.Acquire(fileName);
    if (!instance->functions) {
        delete instance;
        return 0;
    }
    // The library's saved data is handed to the new instance.
    if (PluginLibrary* library = libraries_.Find(fileName)) instance->saved = library->SavedData();
    instance->AppendTo(instances_);
    int16_t answer = instance->functions->newInstance
                         ? instance->functions->newInstance(mimeType, &instance->record, mode, argc, argn, argv,
                                                            instance->saved)
                         : kPluginGenericError;
    // A refused instance is torn down through DestroyInstance, which calls destroy and releases
    // the library.
    if (answer != 0) {
        (void)DestroyInstance(instance->id);
        return 0;
    }
    return instance->id;
}

// The instance leaves the list before destroy runs, so callbacks during destroy no longer find it.
// The library name is copied before delete, and the library is released only after the plug-in's
// destroy has returned. Returns 0 whether or not the id was known.
int PluginManager::DestroyInstance(uint16_t id) {
    PluginInstance* instance = FindInstance(id);
    if (!instance) return 0;
    instance->Remove();
    if (instance->functions && instance->functions->destroy) {
        PluginSavedData* saved = instance->saved;
        (void)instance->functions->destroy(&instance->record, &saved);
    }
    const std::string library = instance->library;
    delete instance;
    libraries_.Release(library);
    return 0;
}

void PluginManager::SetInstanceWindow(uint16_t id, HWND window, int32_t x, int32_t y, int32_t w, int32_t h,
                                      bool show) {
    PluginInstance* instance = FindInstance(id);
    if (!instance) return;
    PluginWindowRecord& r = instance->windowRecord;
    // Nothing is sent to the plug-in when the window and geometry are unchanged, which matters
    // because painting calls this again and again.
    const bool same = instance->windowGiven && r.window == window && r.x == x && r.y == y &&
                      r.width == static_cast<uint32_t>(w) && r.height == static_cast<uint32_t>(h);
    if (!same) {
        r.x = x;
        r.y = y;
        r.width = static_cast<uint32_t>(w);
        r.height = static_cast<uint32_t>(h);
        r.window = window;
        // The clip covers the whole window from its origin; a 640 by 480 window gives a clip 640
        // wide and 480 high.
        r.clip = {0, 0, static_cast<uint16_t>(h), static_cast<uint16_t>(w)};
        r.type = 1;
        instance->window = window;
        instance->windowGiven = true;
        if (window) SetWindowPos(window, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
        if (instance->functions && instance->functions->setWindow)
            (void)instance->functions->setWindow(&instance->record, &r);
    }
    // Showing happens even when nothing changed, so a hidden window can be shown again.
    if (show && window) ShowWindow(window, SW_SHOWNA);
}

// Errors come back negated so that any positive result is a stream key. Stream ids skip 0 because
// a zero low half marks a feed entry whose stream is not made yet.
int32_t PluginManager::NewStream(uint16_t id, const char* url, uint32_t end, uint32_t lastModified,
                                 const char* mimeType, bool seekable, uint16_t* streamType) {
    PluginInstance* instance = FindInstance(id);
    if (!instance || !instance->functions || !instance->functions->newStream) return -kPluginInvalidInstance;
    auto* stream = new (std::nothrow) PluginStream;
    if (!stream) return -kPluginGenericError;
    if (++instance->streamCounter == 0) ++instance->streamCounter;
    stream->id = instance->streamCounter;
    stream->url = url ? url : "";
    // The record points into the stream's own string, so the URL lives exactly as long as the
    // stream.
    stream->record.url = stream->url.c_str();
    stream->record.end = end;
    stream->record.lastModified = lastModified;
    uint16_t type = kStreamNormal;
    int16_t answer = instance->functions->newStream(&instance->record, mimeType ? mimeType : "", &stream->record,
                                                    seekable ? 1 : 0, &type);
    if (answer != 0) {
        delete stream;
        return -answer;
    }
    stream->type = type;
    if (streamType) *streamType = type;
    stream->AppendTo(instance->streams);
    // FindStream reads the instance id from the high 16 bits of this key and the stream id from
    // the low 16.
    return static_cast<int32_t>(StreamKey(id, stream->id));
}

PluginStream* PluginManager::FindStream(uint32_t key) const {
    PluginInstance* instance = FindInstance(static_cast<uint16_t>(key >> 16));
    if (!instance) return nullptr;
    for (ListNode* n = instance->streams.First(); n; n = n->Next()) {
        auto* s = static_cast<PluginStream*>(n);
        if (s->id == (key & 0xFFFF)) return s;
    }
    return nullptr;
}

int PluginManager::DestroyStream(uint32_t key, int16_t reason, const char* fileName) {
    PluginStream* stream = FindStream(key);
    PluginInstance* instance = FindInstance(static_cast<uint16_t>(key >> 16));
    if (!stream || !instance) return 0;
    PluginFunctions* f = instance->functions;
    // The file is handed over only for a normal end (reason 0) of an as-file stream, and only when
    // a cache path exists.
    if (reason == 0 && fileName && (stream->type == kStreamAsFile || stream->type == kStreamAsFileOnly) &&
        f->streamAsFile)
        f->streamAsFile(&instance->record, &stream->record, fileName);
    if (f->destroyStream) (void)f->destroyStream(&instance->record, &stream->record, reason);
    stream->Remove();
    delete stream;
    return 0;
}

// 0 for an unknown stream makes the feed write nothing.
int32_t PluginManager::WriteReady(uint32_t key) {
    PluginStream* stream = FindStream(key);
    PluginInstance* instance = FindInstance(static_cast<uint16_t>(key >> 16));
    if (!stream || !instance->functions->writeReady) return 0;
    return instance->functions->writeReady(&instance->record, &stream->record);
}

int32_t PluginManager::Write(uint32_t key, int32_t offset, int32_t length, void* buffer) {
    PluginStream* stream = FindStream(key);
    if (!stream) return -1;
    // As-file-only streams are reported fully taken without calling the plug-in, since their data
    // comes as a file at the end.
    if (stream->type == kStreamAsFileOnly) return length;
    PluginInstance* instance = FindInstance(static_cast<uint16_t>(key >> 16));
    if (!instance->functions->write) return -1;
    return instance->functions->write(&instance->record, &stream->record, offset, length, buffer);
}

void PluginManager::SetStreamEnd(uint32_t key, uint32_t end) {
    if (PluginStream* stream = FindStream(key)) stream->record.end = end;
}

void PluginManager::Print(uint16_t id, PluginPrintRecord* print) {
    PluginInstance* instance = FindInstance(id);
    if (instance && instance->functions->print) instance->functions->print(&instance->record, print);
}

void PluginManager::UrlNotify(uint16_t id, const char* url, int16_t reason, void* notifyData) {
    PluginInstance* instance = FindInstance(id);
    if (instance && instance->functions->urlNotify)
        instance->functions->urlNotify(&instance->record, url, reason, notifyData);
}

// A linear search; id 0 never matches.
PluginInstance* PluginManager::FindInstance(uint16_t id) const {
    if (id == 0) return nullptr;
    for (ListNode* n = instances_.First(); n; n = n->Next()) {
        auto* i = static_cast<PluginInstance*>(n);
        if (i->id == id) return i;
    }
    return nullptr;
}

int PluginManager::InstanceCount() const {
    int count = 0;
    for (ListNode* n = instances_.First(); n; n = n->Next()) ++count;
    return count;
}

void* PluginManager::MemAlloc(uint32_t size) {
    // A zero size still gets one byte, so the caller receives a distinct non-null block. Blocks
    // are owned by the manager and freed by MemFree or when it is destroyed.
    std::unique_ptr<char[]> block(new (std::nothrow) char[size ? size : 1]);
    if (!block) return nullptr;
    void* p = block.get();
    blocks_.push_back(std::move(block));
    return p;
}

void PluginManager::MemFree(void* block) {
    // A pointer not handed out by MemAlloc is ignored.
    auto it = std::find_if(blocks_.begin(), blocks_.end(), [block](const auto& b) { return b.get() == block; });
    if (it != blocks_.end()) blocks_.erase(it);
}

// Safe to call twice; the list is made first because the manager is built with a reference to it.
void CreatePluginHost() {
    if (!g_pluginLibraries) g_pluginLibraries = new PluginLibraryList;
    if (!g_pluginManager) g_pluginManager = new PluginManager(*g_pluginLibraries);
}

// The manager goes first: its destructor destroys every instance, releasing libraries in the list
// that still exists.
void DestroyPluginHost() {
    delete g_pluginManager;
    g_pluginManager = nullptr;
    delete g_pluginLibraries;
    g_pluginLibraries = nullptr;
}

bool RegisterPluginWindowClass(HINSTANCE instance) {
    WNDCLASSA c = {};
    c.style = CS_OWNDC | CS_DBLCLKS;
    c.lpfnWndProc = PluginWndProc;
    c.hInstance = instance;
    c.lpszClassName = "PLUGINWND";
    // An already registered class counts as success, so registering twice does no harm.
    return RegisterClassA(&c) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void SetPluginLookup(PluginLookup lookup) { g_lookup = lookup; }

bool LookupPlugin(const char* type, const char* name, PluginChoice& out) {
    // A Plugins preference of 0 turns lookups off; without preferences they are on. A match with
    // an empty library counts as none.
    if (!g_lookup || PreferenceOr(PrefInt::Plugins, 1) == 0) return false;
    return g_lookup(type, name, out) && !out.library.empty();
}

namespace {

// A record whose load is over has let its windows go; the retries of its
// streams come through the window of the plug-in.
void FeedThrough(UrlRecord& record, uint32_t key, MessageHandler* handler) {
    // The handler is added only once and appended to the record's targets.
    if (handler && !record.Targets().Contains(handler))
        record.Targets().Add(handler, MessageTargetList::EntryFlags(true, false, true) | MessageTargetList::kAppend);
    AddStreamFeed(record, key);
}

// A request for a window or frame: the page goes there as a link's would,
// and the plug-in gets none of its data.
int OpenInTarget(const PluginInstance& instance, const char* target, const UrlHandle& url) {
    // ResolveTarget may rewrite the name in place and set a frame; -2 asks for a new unnamed
    // window. A name it empties keeps the load in the plug-in's own window.
    ScriptWindowServices& windows = ScriptWindows();
    const int own = windows.WindowNumber(instance.handler->Window());
    if (own <= 0) return kPluginInvalidInstance;
    std::string name = target;
    int32_t frameId = -1;
    if (Document* shown = windows.CurrentDocument(own)) shown->ResolveTarget(name.data(), &frameId);
    int number = own;
    if (frameId == -2) {
        number = windows.OpenNamedWindow(nullptr, own);
        frameId = -1;
    } else if (!name.empty() && name[0]) {
        number = windows.OpenNamedWindow(name.c_str(), own);
    }
    if (number <= 0) return kPluginGenericError;
    windows.OpenUrl(number, frameId, url, instance.base);
    return 0;
}

}  // namespace

void AddStreamFeed(UrlRecord& record, uint32_t key) { FeedOf(record).Add(record, key); }

void AddUrlNotify(UrlRecord& record, uint16_t instance, void* notifyData) {
    FeedOf(record).AddNotify(instance, notifyData);
}

// Returns 0 or a plug-in error code, which the browser functions pass back to the plug-in.
int PluginRequestUrl(int kind, PluginInstanceRecord* record, const char* url, const char* target, uint32_t length,
                     const char* buffer, void* notifyData) {
    PluginInstance* instance = g_pluginManager ? g_pluginManager->FindInstance(InstanceIdOf(record)) : nullptr;
    if (!instance || !instance->handler || !url) return kPluginInvalidInstance;
    UrlRegistry* registry = UrlRegistry::Instance();
    if (!registry) return kPluginGenericError;
    // Relative URLs resolve against the instance's base, the page or document it lives in.
    UrlHandle resolved = registry->Find(instance->base.IsEmpty() ? nullptr : &instance->base, url, nullptr, false);
    if (resolved.IsEmpty()) return kPluginGenericError;
    if (kind == 1) {
        resolved->SetHttpMethod(kMethodPost);
        // Exactly length bytes of the buffer are posted; the buffer need not end with a
        // terminator.
        resolved->SetPostData(std::string(buffer ? buffer : "", buffer ? length : 0).c_str(), true);
        resolved->SetPostContentType("application/x-www-form-urlencoded");
    }
    // The notify is attached before any load starts, so it is in place when the load ends.
    if (kind == 2 || notifyData) AddUrlNotify(*resolved.Record(), instance->id, notifyData);
    // A request with a target sends the page to a window and opens no stream.
    if (target && *target) return OpenInTarget(*instance, target, resolved);
    // The load starts before the stream is attached: a record not yet
    // asked for would otherwise end the stream at once, empty.
    const int status = resolved->GetStatusCheckingFile(true);
    if (status != kLoadLoaded && status != kLoadLoading)
        (void)resolved->StartLoad(instance->handler, instance->base, true, true);
    FeedThrough(*resolved.Record(), StreamKey(instance->id, 0), instance->handler);
    // A record already loaded gets no more data events, so the new stream is fed at once and the
    // window's security level lowered to the record's.
    if (status == kLoadLoaded) {
        WindowServices().LowerSecurityLevel(instance->handler->Window(), resolved->GetSecurityLevel());
        resolved->Touch(CoarseClockNow(), false);
        (void)resolved->FeedPlugins(0);
    }
    return 0;
}

// --- the full-page document ------------------------------------------------------

PluginDocument::~PluginDocument() {
    // Unregistering comes first so no message reaches the document as it goes; the instance exists
    // only if Start made one.
    if (handler_) handler_->UnregisterAll(this);
    if (g_pluginManager && streamKey_) (void)g_pluginManager->DestroyInstance(InstanceId());
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
}

int PluginDocument::Start(int32_t, int32_t, int32_t) {
    // A nonzero stream key means the plug-in is already running.
    if (streamKey_) return kStartShown;
    UrlRecord* record = url_.Record();
    // The document listens for the record's data so OnMessage can unregister once the load is
    // over.
    if (handler_ && record && !handler_->IsRegistered(this, kMsgMoreData, record->GetId()))
        (void)handler_->Register(this, kMsgMoreData, record->GetId());
    PluginChoice choice;
    auto* screen = dynamic_cast<ScreenDevice*>(device_);
    // Any failure returns waiting, so a later Start can try again.
    if (!g_pluginManager || !record || !screen || !LookupPlugin(record->GetContentType(), url_.GetName(), choice))
        return kStartWaiting;
    const uint16_t id = g_pluginManager->NewInstance(choice.library, choice.mimeType.c_str(), kPluginFullPage, 0,
                                                     nullptr, nullptr);
    if (!id) return kStartWaiting;
    if (PluginInstance* instance = g_pluginManager->FindInstance(id)) {
        instance->handler = handler_;
        instance->base = url_;
    }
    streamKey_ = StreamKey(id, 0);
    // The window covers the whole document at its origin.
    window_ = screen->CreatePluginWindow(0, 0, width_, height_);
    g_pluginManager->SetInstanceWindow(id, window_, 0, 0, width_, height_, true);
    FeedThrough(*record, streamKey_, handler_);
    return kStartWaiting;
}

int32_t PluginDocument::SetSize(int32_t width, int32_t height, bool notify, bool quiet) {
    int32_t r = Document::SetSize(width, height, notify, quiet);
    // The plug-in window follows the document's new size.
    if (g_pluginManager && streamKey_) g_pluginManager->SetInstanceWindow(InstanceId(), window_, 0, 0, width, height, true);
    return r;
}

void PluginDocument::OnMessage(uint32_t message, uint32_t p1, uint32_t) {
    if (message != kMsgMoreData || !handler_) return;
    UrlRecord* record = url_.Record();
    // p1 is the record id that Start registered with.
    if (record && record->GetLoadStatus(true) == kLoadLoaded) handler_->Unregister(this, kMsgMoreData, p1);
}

// --- EMBED boxes -----------------------------------------------------------------

namespace {

// Called through the EMBED hooks when a box with a plug-in goes away.
void DestroyEmbed(uint32_t key, void* window) {
    if (g_pluginManager && key) (void)g_pluginManager->DestroyInstance(static_cast<uint16_t>(key >> 16));
    if (window && IsWindow(static_cast<HWND>(window))) DestroyWindow(static_cast<HWND>(window));
}

// Painting places the window where the box is now (scrolled or moved).
void PlaceEmbed(uint32_t key, void* window, PaintDevice& device, int32_t x, int32_t y, int32_t w, int32_t h,
                bool show) {
    // Layout coordinates are turned into pixels with the device's scale before the window is
    // moved.
    if (!g_pluginManager) return;
    const int scale = device.GetScale();
    g_pluginManager->SetInstanceWindow(static_cast<uint16_t>(key >> 16), static_cast<HWND>(window),
                                       PaintDevice::ToPixels(x, scale), PaintDevice::ToPixels(y, scale),
                                       PaintDevice::ToPixels(w, scale), PaintDevice::ToPixels(h, scale), show);
}

void HideEmbed(void* window) {
    if (window && IsWindow(static_cast<HWND>(window))) ShowWindow(static_cast<HWND>(window), SW_HIDE);
}

// The order must match the fields of EmbedPluginHooks.
const EmbedPluginHooks kEmbedHooks = {DestroyEmbed, PlaceEmbed, HideEmbed};

// The type of an EMBED: its TYPE, else the URL's, else by the extension.
bool EmbedPlugin(const EmbedRecord& embed, UrlRecord& url, PluginChoice& choice) {
    // An empty TYPE counts as unset.
    const char* type = embed.type.IsSet() && *embed.type.Get() ? embed.type.Get() : url.GetContentType();
    if (LookupPlugin(type, url.GetName(true), choice)) return true;
    // When a type was tried and failed, a second lookup goes by the name alone; with no type the
    // first lookup already did that.
    return type && LookupPlugin(nullptr, url.GetName(true), choice);
}

}  // namespace

// Walks the layout tree in order and starts one instance per EMBED box that has none yet and whose
// source matches; returns how many started.
int StartEmbedPlugins(LayoutElement* root, PaintDevice* device, MessageHandler* handler, const UrlHandle& page,
                      uint32_t urlId, int32_t scrollX, int32_t scrollY) {
    auto* screen = dynamic_cast<ScreenDevice*>(device);
    if (!root || !screen || !g_pluginManager) return 0;
    SetEmbedPluginHooks(&kEmbedHooks);
    int started = 0;
    for (TreeNode* n = root; n; n = n->NextInOrder(false)) {
        auto* box = static_cast<LayoutElement*>(n);
        if (box->GetKind() != LayoutElement::kEmbedBox || !box->Element()) continue;
        auto* embedBox = static_cast<EmbedBox*>(box);
        const EmbedRecord* embed = box->Element()->RecordAs<EmbedRecord>();
        if (embedBox->InstanceKey() || !embed || !embed->src.get() || embed->src->IsEmpty()) continue;
        UrlHandle src = *embed->src.get();
        // Id 0: every source that has loaded (boxes laid out after their data).
        if (urlId ? src->GetId() != urlId && src->GetId(true) != urlId : src->GetLoadStatus(true) != kLoadLoaded)
            continue;
        PluginChoice choice;
        if (!EmbedPlugin(*embed, *src.Record(), choice)) continue;
        std::vector<char*> names, values;
        // Names and values are borrowed from the EMBED record for the NewInstance call; a name
        // without a value gets null.
        for (size_t i = 0; i < embed->paramNames.size(); ++i) {
            names.push_back(const_cast<char*>(embed->paramNames[i].Get()));
            values.push_back(i < embed->paramValues.size() ? const_cast<char*>(embed->paramValues[i].Get()) : nullptr);
        }
        const uint16_t id = g_pluginManager->NewInstance(choice.library, choice.mimeType.c_str(), kPluginEmbedded,
                                                         static_cast<int16_t>(names.size()), names.data(), values.data());
        if (!id) continue;
        if (PluginInstance* instance = g_pluginManager->FindInstance(id)) {
            instance->handler = handler;
            instance->base = page;
        }
        // Positions are relative to the scroll: a box at 300 with the page scrolled 100 sits at
        // 200 before scaling.
        const int32_t x = box->AbsoluteX() - scrollX, y = box->AbsoluteY() - scrollY;
        const int32_t w = box->Width(), h = static_cast<int32_t>(box->Height());
        const int scale = screen->GetScale();
        const int32_t px = PaintDevice::ToPixels(x, scale), py = PaintDevice::ToPixels(y, scale);
        const int32_t pw = PaintDevice::ToPixels(w, scale), ph = PaintDevice::ToPixels(h, scale);
        HWND window = screen->CreatePluginWindow(px, py, pw, ph);
        embedBox->SetPlugin(StreamKey(id, 0), window);
        // A hidden EMBED gets its window and instance but is not shown.
        g_pluginManager->SetInstanceWindow(id, window, px, py, pw, ph, embed->hidden == 0);
        embedBox->SetWindowShown(true);
        FeedThrough(*src.Record(), StreamKey(id, 0), handler);
        ++started;
    }
    return started;
}
