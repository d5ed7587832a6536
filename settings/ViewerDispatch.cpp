/*
 * Carries out the viewer table's decision for a document in a window. LookupViewerForUrl picks an
 * action and handler for a URL. Decide stores that action as the window's pending action, so the
 * choice made when the document starts is the one carried out when it has loaded.
 * HandleDocumentStart saves, shows or hands to a plug-in at once; for programs and the shell it
 * takes a user reference on the URL and waits. HandleLoadedDocument then starts the program or
 * shell on the local file, and Finish releases the reference. Both entry points return at once
 * while no ViewerWindows is registered.
 */
#include "settings/ViewerDispatch.h"

#include "core/StringHelpers.h"
#include "core/TextRoutines.h"
#include "net/UrlNames.h"
#include "net/UrlRecord.h"
#include "net/UrlSettings.h"
#include "settings/ViewerTable.h"

namespace {

// Read once at the top of each entry point; while it is null, nothing is decided or stored.
ViewerWindows* g_windows = nullptr;
// May be null; every call through it is checked first, so with no system the dialogs, programs and
// certificate installs are skipped.
ViewerSystem* g_system = nullptr;

bool IsNewsScheme(int scheme) {
    return scheme == kSchemeNews || scheme == kSchemeSnews;
}

// A null entry gives the default choice (action -1, empty handler). A plug-in entry hands over its
// plug-in path; every other action hands over its program.
ViewerChoice ChoiceOf(const ViewerEntry* e) {
    ViewerChoice c;
    if (e == nullptr) return c;
    c.action = e->action;
    const std::optional<std::string>& handler = e->action == kViewerPlugin ? e->pluginPath : e->program;
    if (handler) c.handler = *handler;
    return c;
}

// The file that holds the data, written from memory when there is none yet.
std::string LocalFileOf(UrlRecord& url) {
    // Empty when the record has no file yet; the data is written to a cache file only when it is
    // held in memory, and the path is then asked for again, so the result can still be empty.
    std::string path = url.GetLocalFilePath(true);
    if (path.empty() && url.GetStorage() == kStoredInMemory && url.StoreInCacheFile())
        path = url.GetLocalFilePath(true);
    return path;
}

bool IsLoaded(UrlRecord& url) {
    return url.GetLoadStatus(true) == kLoadLoaded;
}

void AskUser(ViewerWindows& windows, ViewerWindow window, const UrlHandle& url) {
    // A window that is already saving gets no dialog and takes no user reference.
    if (windows.IsSaving(window)) return;
    url->AddUser();
    if (g_system) g_system->OpenUnknownTypeDialog(window, url);
}

void Save(ViewerWindows& windows, ViewerWindow window, const UrlHandle& url) {
    // The reference is taken even when Save As is not opened, that is when the cache relation is
    // kListNever or a save is already running.
    url->AddUser();
    if (url->GetCacheRelation() != kListNever && !windows.IsSaving(window)) windows.SaveDocumentAs(window);
}

// The window's pending choice, else the table's; kept as the window's
// pending action so that the second decision carries out the first.
template <typename Lookup>
ViewerChoice Decide(ViewerWindows& windows, ViewerWindow window, Lookup lookup) {
    ViewerChoice choice;
    // For example, at start the pending action is -1, so the table gives kViewerProgram with its
    // program. That action is stored here, and HandleDocumentStart stores the handler. At load end
    // the action is 0 or more, so the handler is read back from the window and the table is not
    // consulted. Only the action is stored here; the handler is stored only where a caller does
    // it.
    choice.action = windows.PendingAction(window);
    if (choice.action >= 0) {
        choice.handler = windows.PendingHandler(window);
    } else {
        choice = lookup();
    }
    windows.SetPendingAction(window, choice.action);
    return choice;
}

// A program or the shell took the document: the window is done with it.
void Finish(ViewerWindows& windows, ViewerWindow window, const UrlHandle& url) {
    url->RemoveUser();
    windows.SetLoadFinished(window);
}

}  // namespace

// Registration only stores the pointer; clearing it with null makes later decisions do nothing.
void SetViewerWindows(ViewerWindows* windows) {
    g_windows = windows;
}
ViewerWindows* GetViewerWindows() {
    return g_windows;
}
void SetViewerSystem(ViewerSystem* system) {
    g_system = system;
}
ViewerSystem* GetViewerSystem() {
    return g_system;
}

ViewerChoice LookupViewerForUrl(const ViewerTable& table, const UrlRecord& url) {
    ViewerChoice choice;
    // News and secure news articles are always shown in the window, whatever their type.
    if (IsNewsScheme(url.GetScheme())) {
        choice.action = kViewerShow;
        return choice;
    }
    const char* type = url.GetContentType();
    // An empty content type counts as no type at all.
    if (type && *type == '\0') type = nullptr;
    if (type) choice = ChoiceOf(table.FindByMimeType(type));
    const char* name = url.GetName(true);
    // For example, "report.pdf" sent as "application/octet-stream" while server types are not
    // trusted is weak, so the entry for the "pdf" extension replaces the one for the type. A
    // strong type is never overruled by the extension.
    bool weakType = !type || (!GetUrlSettings().trustServerTypes &&
                              (EqualsNoCase(type, "text/plain") || EqualsNoCase(type, "application/octet-stream")));
    if (name && weakType) {
        if (const char* extension = UrlFileExtension(name)) {
            int index = table.FindByExtension(extension);
            if (index >= 0) choice = ChoiceOf(table.FindByIndex(index));
        }
    }
    // Only when neither the type nor the extension gave an action does the fallback entry decide.
    if (choice.action < 0) choice = ChoiceOf(table.Fallback());
    return choice;
}

void ShowDocument(ViewerWindow window, const UrlHandle& url, bool withPlugin) {
    ViewerWindows* windows = g_windows;
    if (windows == nullptr || url.IsEmpty()) return;
    int kind = url->GetContentKind();
    // Without a plug-in, documents of other or unknown kinds are reclassified on the record itself
    // as plain text, so later checks see plain text too.
    if (!withPlugin && (kind == kTypeOther || kind == kTypeUnknown)) {
        url->SetContentKind(kTypePlainText);
        kind = kTypePlainText;
    }
    if (!withPlugin && (kind == kTypeWav || kind == kTypeMidi)) {
        // Sounds are played, once they are all there.
        if (!IsLoaded(*url.Record())) return;
        std::string file = LocalFileOf(*url.Record());
        if (!file.empty()) windows->PlaySound(window, file, kind == kTypeMidi);
        windows->SetLoadFinished(window);
        return;
    }
    if (kind == kTypeUserCert || kind == kTypeCaCert || kind == kTypePem) {
        // A certificate is offered for the store once it is all here: a
        // user certificate as personal, an authority's as an authority, a
        // PEM file as personal when its key was made here.
        if (!IsLoaded(*url.Record())) return;
        std::string file = LocalFileOf(*url.Record());
        // The load is marked finished before the install dialogs open, and even when no file could
        // be found.
        windows->SetLoadFinished(window);
        if (g_system && !file.empty())
            g_system->InstallCertificate(window, kind == kTypeUserCert ? 1 : kind == kTypeCaCert ? 0 : 2, file);
        return;
    }
    // MIME messages are taken care of where they arrive.
    if (kind == kTypeMimeMessage) return;
    windows->ShowInWindow(window, url, withPlugin);
}

void HandleDocumentStart(ViewerTable& table, ViewerWindow window, const UrlHandle& url) {
    ViewerWindows* windows = g_windows;
    if (windows == nullptr || url.IsEmpty()) return;
    // The start-time lookup lets a known extension overrule a weak server type.
    ViewerChoice choice = Decide(*windows, window, [&] { return LookupViewerForUrl(table, *url.Record()); });
    switch (choice.action) {
        case kViewerSave:
            Save(*windows, window, url);
            break;
        case kViewerShow:
            ShowDocument(window, url, false);
            break;
        case kViewerProgram:
            // The reference is kept until load end, when Finish releases it after the program
            // starts.
            url->AddUser();
            if (!choice.handler.empty()) {
                // Without a handler the user is asked instead, unless the window is already
                // saving.
                windows->SetPendingHandler(window, choice.handler);  // runs at load end
            } else if (!windows->IsSaving(window) && g_system) {
                g_system->OpenUnknownTypeDialog(window, url);
            }
            break;
        case kViewerRegistered:
        case kViewerRun:
            // Nothing is started before load end, even when the file exists.
            url->AddUser();  // waits for load end
            break;
        case kViewerPlugin:
            ShowDocument(window, url, true);
            break;
        default:
            AskUser(*windows, window, url);
            break;
    }
}

void HandleLoadedDocument(ViewerTable& table, ViewerWindow window, const UrlHandle& url) {
    ViewerWindows* windows = g_windows;
    if (windows == nullptr || url.IsEmpty()) return;
    // At load end the server's type is not weighed against the extension.
    ViewerChoice choice = Decide(*windows, window, [&] {
        // At load end a non-empty type alone decides. Only without a type is the file extension
        // used, and with neither the fallback entry decides.
        if (IsNewsScheme(url->GetScheme())) return ViewerChoice{kViewerShow, std::string()};
        const char* type = url->GetContentType();
        const ViewerEntry* entry = nullptr;
        if (type && *type) {
            entry = table.FindByMimeType(type);
        } else if (const char* extension = UrlFileExtension(url->GetName(true))) {
            entry = table.FindByIndex(table.FindByExtension(extension));
        }
        return ChoiceOf(entry ? entry : table.Fallback());
    });
    bool loaded = IsLoaded(*url.Record());
    switch (choice.action) {
        case kViewerSave:
            Save(*windows, window, url);
            break;
        case kViewerShow:
            ShowDocument(window, url, false);
            break;
        case kViewerProgram: {
            if (choice.handler.empty()) {
                AskUser(*windows, window, url);
                break;
            }
            url->AddUser();
            int mark = url->GetPageMark();
            // Partial data is never written out as if it were the document.
            std::string file = loaded ? LocalFileOf(*url.Record()) : url->GetLocalFilePath(true);
            // An unloaded document with page mark 0, or one with no file yet, keeps the handler
            // pending for a later call.
            if ((!loaded && mark == 0) || file.empty()) {
                windows->SetPendingHandler(window, choice.handler);
                break;
            }
            // A program that cannot start leaves the document pending.
            if (g_system && g_system->RunProgram(choice.handler, ProgramArgument(file, mark)))
                Finish(*windows, window, url);
            break;
        }
        case kViewerRegistered:
        case kViewerRun: {
            url->AddUser();
            // An unloaded document is never written from memory; only an existing local file path
            // is used.
            std::string file = loaded ? LocalFileOf(*url.Record()) : url->GetLocalFilePath(true);
            if (file.empty()) {
                // A loaded document with no file goes to the user; an unloaded one just waits.
                if (loaded) AskUser(*windows, window, url);
                break;
            }
            if (!loaded) break;  // stays pending
            // kViewerRegistered opens the file with its registered application; kViewerRun runs
            // the file itself with no argument. Either way the document stays pending when nothing
            // starts.
            bool started = g_system && (choice.action == kViewerRegistered ? g_system->ShellOpen(file)
                                                                           : g_system->RunProgram(file, ""));
            if (started) Finish(*windows, window, url);
            break;
        }
        case kViewerPlugin:
            ShowDocument(window, url, true);
            break;
        default:
            AskUser(*windows, window, url);
            break;
    }
}

std::string ProgramArgument(const std::string& localFile, int mediaMark) {
    // For example, "C:\cache\clip.mov" with mark 2 gives "clip.mov,CD". Any mark other than 1 or 2
    // gives the full path unchanged.
    if (mediaMark != 1 && mediaMark != 2) return localFile;
    size_t slash = localFile.find_last_of("\\/");
    // A path that ends in a separator keeps its full text as the name.
    std::string name =
        slash != std::string::npos && slash + 1 < localFile.size() ? localFile.substr(slash + 1) : localFile;
    return name + (mediaMark == 1 ? ",HD" : ",CD");
}
