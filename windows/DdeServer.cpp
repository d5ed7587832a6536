/*
 * Runs the program's DDE server and its client side. Start makes or reuses the one DDEML instance
 * and registers three service names. It makes a string handle per topic in Topic order, so a
 * handle's index in topics_ is its Topic value. DdeCallback passes a transaction on only while a
 * server exists, DDE is enabled in the preferences and the server is not busy. Callback then
 * routes connects, requests, pokes and executes to handlers that read arguments with the
 * DdeCommands helpers and act through the window list. HandAddressesToRunningProgram sends
 * addresses to an already running server as one execute command.
 */
#include "windows/DdeServer.h"

#include <cstring>
#include <new>

#include "core/AppGlobals.h"
#include "core/Preferences.h"
#include "documents/Document.h"
#include "windows/DdeCommands.h"
#include "windows/DocumentWindow.h"
#include "windows/OpenUrl.h"
#include "windows/TypedAddress.h"
#include "windows/WindowList.h"

DdeServer* g_ddeServer = nullptr;

namespace {

// The DDEML instance used by Start, Stop and EndDde; 0 while none is open. Stop leaves it open,
// and only EndDde closes it.
DWORD g_ddeInstance = 0;

const char* const kServices[] = {"Zintu", "Netscape", "IExplore"};

// In the order their handles are made; the index is the topic's number.
enum Topic {
    TopicQueryVersion, TopicActivate, TopicAlert, TopicBeginProgress, TopicCancelProgress, TopicEndProgress,
    TopicExit, TopicGetWindowInfo, TopicListWindows, TopicMakingProgress, TopicOpenUrl, TopicParseAnchor,
    TopicQueryUrlFile, TopicQueryViewer, TopicRegisterProtocol, TopicRegisterUrlEcho, TopicRegisterViewer,
    TopicRegisterWindowChange, TopicSetProgressRange, TopicShowFile, TopicUnRegisterProtocol,
    TopicUnRegisterUrlEcho, TopicUnRegisterViewer, TopicUnRegisterWindowChange, TopicUrlEcho, TopicVersion,
    TopicViewDocFile, TopicWindowChange, TopicSystem, TopicCount
};

// Must stay in Topic order: Start makes the handles from this list, and TopicIndex maps a handle
// back to a Topic by its position.
const char* const kTopicNames[TopicCount] = {
    "WWW_QueryVersion", "WWW_Activate", "WWW_Alert", "WWW_BeginProgress", "WWW_CancelProgress",
    "WWW_EndProgress", "WWW_Exit", "WWW_GetWindowInfo", "WWW_ListWindows", "WWW_MakingProgress",
    "WWW_OpenURL", "WWW_ParseAnchor", "WWW_QueryURLFile", "WWW_QueryViewer", "WWW_RegisterProtocol",
    "WWW_RegisterURLEcho", "WWW_RegisterViewer", "WWW_RegisterWindowChange", "WWW_SetProgressRange",
    "WWW_ShowFile", "WWW_UnRegisterProtocol", "WWW_UnRegisterURLEcho", "WWW_UnRegisterViewer",
    "WWW_UnRegisterWindowChange", "WWW_URLEcho", "WWW_Version", "WWW_ViewDocFile", "WWW_WindowChange", "system",
};

// The progress and echo topics that would have us call other servers back
// are not offered.
constexpr Topic kAccepted[] = {
    TopicSystem, TopicQueryVersion, TopicActivate, TopicCancelProgress, TopicExit, TopicGetWindowInfo,
    TopicListWindows, TopicOpenUrl, TopicParseAnchor, TopicQueryUrlFile, TopicRegisterProtocol,
    TopicRegisterUrlEcho, TopicRegisterViewer, TopicRegisterWindowChange, TopicShowFile,
    TopicUnRegisterProtocol, TopicUnRegisterUrlEcho, TopicUnRegisterViewer, TopicUnRegisterWindowChange,
    TopicVersion, TopicWindowChange,
};

// The id a window-change poke uses for the main frame instead of a document window.
constexpr uint32_t kFrameWindowId = 0x10000;

// Reads the item into a 500-character buffer, forcibly terminated, and splits it at commas; a null
// item or a failed query gives no arguments.
std::vector<std::string> ItemArguments(HSZ item) {
    char text[501] = "";
    if (!item || DdeQueryStringA(g_ddeInstance, item, text, sizeof text, CP_WINANSI) == 0) return {};
    text[sizeof text - 1] = '\0';
    return SplitDdeArguments(text);
}

// Id 0 opens a new window, the any-window id lets the window list choose one, and any other id
// finds that numbered window or opens one.
HWND OpenUrlWindow(uint32_t id, int* tile) {
    if (!g_windowList) return nullptr;
    if (id == 0) return g_windowList->OpenNewWindow(tile);
    if (id == kDdeAnyWindow) return g_windowList->ChooseWindowForUrl(0, tile);
    return g_windowList->FindOrOpenWindowFor(static_cast<int>(id), tile);
}

// Raises the main frame first, then focuses the document window's frame when the view is known.
void BringForward(HWND view) {
    if (g_frameWindow) SetForegroundWindow(g_frameWindow);
    DocumentWindow* w = g_windowList ? g_windowList->FindWindowById(view) : nullptr;
    if (w && w->Frame()) SetFocus(w->Frame());
}

// Arguments are window id, action flags, then x, y, width and height. The flags are compared
// whole: 2 maximizes, 4 restores, 8 minimizes and 16 closes, each ending the call. Any other
// value, combinations included, changes the geometry.
void ChangeWindow(const std::vector<std::string>& args) {
    uint32_t id = ParseDdeNumber(DdeArgument(args, 0));
    uint32_t flags = ParseDdeNumber(DdeArgument(args, 1));
    int tile = 1;
    HWND target = nullptr;
    bool isFrame = id == kFrameWindowId;
    if (isFrame) {
        target = g_frameWindow;
    } else if (HWND view = id == kDdeAnyWindow ? g_windowList->ChooseWindowForUrl(0, &tile)
                                               : g_windowList->FindOrOpenWindowFor(static_cast<int>(id), &tile)) {
        DocumentWindow* w = g_windowList->FindWindowById(view);
        target = w ? w->Frame() : nullptr;
    }
    if (!target) return;
    switch (flags) {
        case 2:
            // The main frame is maximized directly; a document frame is maximized through the MDI
            // client, and not at all without one.
            if (isFrame) ShowWindow(target, SW_MAXIMIZE);
            else if (g_mdiClient) SendMessageA(g_mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(target), 0);
            return;
        case 4: ShowWindow(target, SW_SHOWNORMAL); return;
        case 8: ShowWindow(target, SW_MINIMIZE); return;
        case 16:
            // Posted: closing the frame now would stop this server inside
            // its own callback.
            if (isFrame) PostMessageA(target, WM_CLOSE, 0, 0);
            else if (g_mdiClient) SendMessageA(g_mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(target), 0);
            return;
        default: break;
    }
    // Missing values keep the current place and size. With only x = 10 given, a window at 100,50
    // of 800 by 600 moves to 10,50 and stays 800 by 600.
    int x = DdeGeometryValue(args, 2), y = DdeGeometryValue(args, 3);
    int width = DdeGeometryValue(args, 4), height = DdeGeometryValue(args, 5);
    RECT r{};
    GetWindowRect(target, &r);
    int oldWidth = r.right - r.left, oldHeight = r.bottom - r.top;
    if (x != kDdeUnchanged) r.left = x;
    if (y != kDdeUnchanged) r.top = y;
    r.right = r.left + (width != kDdeUnchanged ? width : oldWidth);
    r.bottom = r.top + (height != kDdeUnchanged ? height : oldHeight);
    if (HWND parent = GetParent(target)) {
        // The place is given on the screen; a child is placed in its
        // parent's client area.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    }
    SetWindowPos(target, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// Frees the topic handles and unregisters the names; closing the instance is left to EndDde.
DdeServer::~DdeServer() {
    Stop();
}

// busy_ is raised first, so DdeCallback ignores transactions while names and handles are being
// made. An instance kept from before is reused, and each service name's local handle is freed once
// registered.
bool DdeServer::Start() {
    busy_ = true;
    if (!g_ddeInstance && DdeInitializeA(&g_ddeInstance, DdeCallback, 0, 0) != DMLERR_NO_ERROR) {
        g_ddeInstance = 0;
        return false;
    }
    for (const char* service : kServices) {
        HSZ name = DdeCreateStringHandleA(g_ddeInstance, service, CP_WINANSI);
        DdeNameService(g_ddeInstance, name, nullptr, DNS_REGISTER);
        DdeFreeStringHandle(g_ddeInstance, name);
    }
    topics_.clear();
    for (const char* topic : kTopicNames) topics_.push_back(DdeCreateStringHandleA(g_ddeInstance, topic, CP_WINANSI));
    busy_ = false;
    return true;
}

// busy_ stays set after stopping, so later callbacks get nothing. A null name with DNS_UNREGISTER
// unregisters every service name of the instance.
void DdeServer::Stop() {
    busy_ = true;
    if (!g_ddeInstance) return;
    for (HSZ topic : topics_)
        if (topic) DdeFreeStringHandle(g_ddeInstance, topic);
    topics_.clear();
    DdeNameService(g_ddeInstance, nullptr, nullptr, DNS_UNREGISTER);
}

int DdeServer::TopicIndex(HSZ topic) const {
    for (size_t i = 0; i < topics_.size(); ++i)
        if (topics_[i] && DdeCmpStringHandles(topics_[i], topic) == 0) return static_cast<int>(i);
    return -1;
}

// An unknown topic (index -1) or one outside kAccepted refuses the conversation.
bool DdeServer::AcceptConnect(HSZ topic) const {
    int index = TopicIndex(topic);
    for (Topic accepted : kAccepted)
        if (index == accepted) return true;
    return false;
}

// DDEML copies the bytes into a new data handle, so callers may pass buffers that end with their
// scope. The topic handle serves as the item name.
HDDEDATA DdeServer::Reply(HSZ topic, const void* bytes, size_t size) {
    return DdeCreateDataHandle(g_ddeInstance, static_cast<LPBYTE>(const_cast<void*>(bytes)),
                               static_cast<DWORD>(size), 0, topic, CF_TEXT, 0);
}

// A null return means no data. That is the answer for every topic without a case, and for all
// topics when the window list is missing.
HDDEDATA DdeServer::OnRequest(HSZ topic, HSZ item) {
    int index = TopicIndex(topic);
    if (!g_windowList) return nullptr;
    switch (index) {
        case TopicQueryVersion:
        case TopicVersion: {
            std::vector<uint8_t> reply = DdeNumberReply(0x10000);
            return Reply(topics_[index], reply.data(), reply.size());
        }
        case TopicActivate: {
            std::vector<std::string> args = ItemArguments(item);
            uint32_t id = ParseDdeNumber(DdeArgument(args, 0));
            int tile = 1;
            HWND view = nullptr;
            // For the any-window id, the active window is kept only when it is a document window;
            // otherwise the list chooses one. The reply is the number of the window brought
            // forward.
            if (id == kDdeAnyWindow) {
                view = g_windowList->GetActiveWindow();
                if (!g_windowList->IsDocumentWindow(view)) view = g_windowList->ChooseWindowForUrl(0, &tile);
            } else {
                view = g_windowList->FindOrOpenWindowFor(static_cast<int>(id), &tile);
            }
            if (!view) return nullptr;
            BringForward(view);
            std::vector<uint8_t> reply = DdeNumberReply(g_windowList->GetWindowNumber(view));
            return Reply(topics_[index], reply.data(), reply.size());
        }
        case TopicGetWindowInfo: {
            std::vector<std::string> args = ItemArguments(item);
            uint32_t id = ParseDdeNumber(DdeArgument(args, 0));
            // Ids 0 and any-window mean the active window. A window without a document or address
            // gives no reply, and the reply length counts the terminating zero.
            HWND view = id == 0 || id == kDdeAnyWindow ? g_windowList->GetActiveWindow()
                                                       : g_windowList->IdForNumber(static_cast<int>(id));
            DocumentWindow* w = g_windowList->FindWindowById(view);
            Document* d = w ? w->CurrentDocument() : nullptr;
            const char* address = d ? d->GetUrl().GetName() : nullptr;
            if (!address || !*address) return nullptr;
            // The caption's title: as the window shows it, trimmed.
            std::string text = DdeWindowInfoText(address, TrimTypedText(d->GetTitle() ? d->GetTitle() : ""));
            return Reply(topics_[index], text.c_str(), text.size() + 1);
        }
        case TopicListWindows: {
            std::vector<uint32_t> numbers;
            // NextWindowId(true) starts the walk and false continues it until null; with no
            // windows the reply is empty and no data is returned.
            for (HWND id = g_windowList->NextWindowId(true); id; id = g_windowList->NextWindowId(false))
                numbers.push_back(static_cast<uint32_t>(g_windowList->GetWindowNumber(id)));
            std::vector<uint8_t> reply = DdeWindowListReply(numbers);
            if (reply.empty()) return nullptr;
            return Reply(topics_[index], reply.data(), reply.size());
        }
        case TopicOpenUrl: {
            std::vector<std::string> args = ItemArguments(item);
            std::string address = DdeOpenUrlAddress(DdeArgument(args, 0));
            int tile = 1;
            // The address is the first argument and the window id the third. The window is opened
            // even for an empty address, and its number is the reply.
            HWND view = OpenUrlWindow(ParseDdeNumber(DdeArgument(args, 2)), &tile);
            if (!view) return nullptr;
            if (!address.empty()) OpenTypedUrl(view, address.c_str(), address.c_str(), true, 0);
            std::vector<uint8_t> reply = DdeNumberReply(g_windowList->GetWindowNumber(view));
            return Reply(topics_[index], reply.data(), reply.size());
        }
        case TopicQueryUrlFile: {
            std::vector<std::string> args = ItemArguments(item);
            if (DdeArgument(args, 0).empty()) return nullptr;
            static const char kAssociated[] = "Associated URL";
            return Reply(topics_[index], kAssociated, sizeof kAssociated);
        }
        default:
            // The parse-anchor, viewer, protocol and window-change
            // registrations are answered without data.
            return nullptr;
    }
}

// The exit poke closes the frame by a posted message and acknowledges with DDE_FACK; a
// window-change poke returns no acknowledgement data.
HDDEDATA DdeServer::OnPoke(HSZ topic, HSZ item) {
    switch (TopicIndex(topic)) {
        case TopicExit:
            if (g_frameWindow) PostMessageA(g_frameWindow, WM_CLOSE, 0, 0);
            return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(DDE_FACK));
        case TopicWindowChange:
            if (g_windowList) ChangeWindow(ItemArguments(item));
            return nullptr;
        default:
            return nullptr;
    }
}

// Reads at most 1000 bytes and terminates them after the count DdeGetData reports.
bool DdeServer::OnExecute(HSZ topic, HDDEDATA data) {
    int index = TopicIndex(topic);
    if ((index != TopicSystem && index != TopicOpenUrl) || !g_windowList) return false;
    char text[1001] = "";
    DWORD got = DdeGetData(data, reinterpret_cast<LPBYTE>(text), sizeof text - 1, 0);
    text[got < sizeof text ? got : sizeof text - 1] = '\0';
    if (!*text) return false;
    // The shell hands trusted outside schemes to their own programs.
    std::string quoted = DdeExecuteQuotedText(text);
    // A command whose quoted text names an external protocol registered in the preferences is
    // refused, so the client sees it as not processed.
    if (!quoted.empty() && g_preferences && g_preferences->IsTrustedExternalProtocol(quoted.c_str())) return false;
    bool opened = false;
    // Each address gets a new window. If one cannot be made the loop stops, and the result tells
    // whether an earlier address was opened.
    for (const std::string& address : DdeExecuteAddresses(text)) {
        int tile = 1;
        HWND view = g_windowList->OpenNewWindow(&tile);
        if (!view) return opened;
        OpenTypedUrl(view, address.c_str(), address.c_str(), true, 0);
        BringForward(view);
        opened = true;
    }
    return opened;
}

HDDEDATA DdeServer::Callback(UINT type, UINT format, HSZ topic, HSZ item, HDDEDATA data) {
    switch (type) {
        // A connect returns 1 to accept topics in kAccepted and 0 to refuse the rest; requests in
        // formats other than CF_TEXT get no data.
        case XTYP_CONNECT: return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(AcceptConnect(topic) ? 1 : 0));
        case XTYP_REQUEST: return format == CF_TEXT ? OnRequest(topic, item) : nullptr;
        case XTYP_EXECUTE:
            // Acknowledged when it opened something, so that the shell (or a
            // second start) knows the address arrived.
            return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(OnExecute(topic, data) ? DDE_FACK : DDE_FNOTPROCESSED));
        case XTYP_POKE: return OnPoke(topic, item);
        default: return nullptr;  // no wildcard conversations either
    }
}

// Every transaction is dropped while there is no server, no preferences, DDE is off, or the server
// is busy.
extern "C" __declspec(dllexport) HDDEDATA CALLBACK DdeCallback(UINT type, UINT format, HCONV, HSZ topic, HSZ item,
                                                               HDDEDATA data, ULONG_PTR, ULONG_PTR) {
    if (!g_ddeServer || !g_preferences || !g_preferences->Get(PrefInt::EnableDde)) return nullptr;
    return g_ddeServer->Busy() ? nullptr : g_ddeServer->Callback(type, format, topic, item, data);
}

// A failed allocation leaves g_ddeServer null, so DdeCallback ignores everything; a failed Start
// is not reported.
void CreateDdeServer() {
    g_ddeServer = new (std::nothrow) DdeServer;
    if (g_ddeServer) (void)g_ddeServer->Start();
}

// Deleting runs Stop; the DDEML instance stays open until EndDde.
void DestroyDdeServer() {
    delete g_ddeServer;
    g_ddeServer = nullptr;
}

void EndDde() {
    if (g_ddeInstance) DdeUninitialize(g_ddeInstance);
    g_ddeInstance = 0;
}

namespace {

HDDEDATA CALLBACK ClientCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    return nullptr;
}

}  // namespace

// Opens its own client-only instance and connects to the first service name on the system topic.
// All addresses go as one execute command of [open("address")] pieces, the form
// DdeExecuteAddresses splits. An empty list counts as handed over without connecting. The result
// is true only when the server acknowledged within 10 seconds. The handles and the instance are
// freed whether or not the connect succeeded.
bool HandAddressesToRunningProgram(const std::vector<std::string>& addresses) {
    if (addresses.empty()) return true;
    DWORD instance = 0;
    if (DdeInitializeA(&instance, ClientCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) return false;
    HSZ service = DdeCreateStringHandleA(instance, "Zintu", CP_WINANSI);
    HSZ topic = DdeCreateStringHandleA(instance, "system", CP_WINANSI);
    bool handed = false;
    if (HCONV conversation = DdeConnect(instance, service, topic, nullptr)) {
        std::string command;
        for (const std::string& address : addresses) command += "[open(\"" + address + "\")]";
        DWORD result = 0;
        handed = DdeClientTransaction(reinterpret_cast<LPBYTE>(&command[0]), static_cast<DWORD>(command.size() + 1),
                                      conversation, nullptr, 0, XTYP_EXECUTE, 10000, &result) != nullptr;
        DdeDisconnect(conversation);
    }
    DdeFreeStringHandle(instance, service);
    DdeFreeStringHandle(instance, topic);
    DdeUninitialize(instance);
    return handed;
}
