// The News menu's commands on the window that shows news: answering the
// article it shows (a mail to its sender, a follow-up to its groups, a
// forward), and the read marks of its group (catchup, mark as read or
// unread).
#include <windows.h>

#include <string>

#include "core/AppGlobals.h"
#include "core/CommandDispatcher.h"
#include "core/MessageBoxes.h"
#include "mailnews/ArticleTree.h"
#include "mailnews/ComposeWindow.h"
#include "mailnews/NewsArticleText.h"
#include "mailnews/NewsHeaders.h"
#include "mailnews/NewsPosting.h"
#include "mailnews/NewsReader.h"
#include "mailnews/NewsStore.h"
#include "mailnews/NewsUrls.h"
#include "net/SniffContent.h"
#include "net/UrlRecord.h"
#include "resources/CoreIds.h"
#include "resources/MailIds.h"
#include "windows/WindowCommands.h"
#include "windows/WindowList.h"

namespace {

enum class Answer { kReply, kFollowup, kForward };

std::string OneLine(std::string text, size_t most) {
    for (char& c : text) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    if (text.size() > most) text.resize(most);
    return text;
}

// The article the window shows, and its address; null when it shows none.
const NewsArticleBody* CurrentArticleOf(HWND view, std::string& address) {
    if (!view || !g_windowList) return nullptr;
    const UrlHandle url = g_windowList->GetWindowUrl(view);
    if (url.IsEmpty() || url->GetContentKind() != kKindNewsArticle) return nullptr;
    const char* name = url.GetName();
    address = name ? name : "";
    return ArticleOfRecord(*url.Record()->ChainEnd());
}

void AnswerArticle(HWND window, Answer how) {
    std::string address;
    const NewsArticleBody* article = CurrentArticleOf(CommandTargetWindow(window), address);
    if (!article) {
        if (g_messageBoxes) g_messageBoxes->ShowError(g_frameWindow, IDS_SELECT_NEWS_ARTICLE, nullptr, nullptr);
        return;
    }
    const std::string subject = OneLine(article->HeaderValue(news_headers::kSubject), 495);
    SetComposeSubject((how == Answer::kForward ? subject : ReplySubject(subject)).c_str());
    const std::string groups = OneLine(article->HeaderValue(news_headers::kNewsgroups), 199);
    if (how == Answer::kFollowup) {
        // Posted to the server the article came from.
        NewsUrlParts parts;
        std::string posting = article->IsSecure() ? "snewspost:" : "newspost:";
        if (ParseNewsUrl(address, parts) && !parts.server.empty()) posting += "//" + parts.server + "/";
        g_windowList->SetComposeUrl((posting + groups).c_str());
    } else {
        g_windowList->SetComposeUrl(nullptr);
    }
    HWND compose = OpenComposeWindow(g_frameWindow, 0, CMD_POST, 0);
    if (!compose) {
        SetComposeSubject(nullptr);
        return;
    }
    const std::string id = article->HeaderValue(news_headers::kMessageId);
    g_windowList->SetComposeSourceArticle(compose, article, id.c_str(), article->IsSecure());
    HWND panel = ComposeFieldsPanel(compose);
    if (!panel) return;
    switch (how) {
        case Answer::kReply: {
            std::string to = article->HeaderValue(news_headers::kReplyTo);
            if (to.empty()) to = article->HeaderValue(news_headers::kFrom);
            const SenderParts sender = SplitSenderAddress(OneLine(to, 4096));
            SetDlgItemTextA(panel, IDC_MAIL_TO, OneLine(sender.address.empty() ? sender.name : sender.address, 499).c_str());
            break;
        }
        case Answer::kFollowup:
            SetDlgItemTextA(panel, IDC_MAIL_NEWSGROUPS, groups.c_str());
            break;
        case Answer::kForward:
            IncludeSourceArticle(compose);
            break;
    }
}

LRESULT CmdNewsReply(HWND window, UINT, WPARAM, LPARAM) {
    AnswerArticle(window, Answer::kReply);
    return 0;
}
LRESULT CmdNewsFollowup(HWND window, UINT, WPARAM, LPARAM) {
    AnswerArticle(window, Answer::kFollowup);
    return 0;
}
LRESULT CmdNewsForward(HWND window, UINT, WPARAM, LPARAM) {
    AnswerArticle(window, Answer::kForward);
    return 0;
}

// The group the window shows (or the group of the article it shows).
NewsGroup* GroupOfWindow(HWND view, uint32_t& article) {
    article = 0;
    if (!view || !g_windowList) return nullptr;
    const UrlHandle url = g_windowList->GetWindowUrl(view);
    return url.IsEmpty() ? nullptr : NewsGroupOfUrl(url.GetName(), &article);
}

// Catchup: every article of the group reads as read, now and in the next
// runs; a list of the group is shown again without bold rows.
LRESULT CmdCatchup(HWND window, UINT, WPARAM, LPARAM) {
    HWND view = CommandTargetWindow(window);
    uint32_t article = 0;
    NewsGroup* group = GroupOfWindow(view, article);
    if (!group) return 0;
    group->MarkAllRead();
    NewsGroupChanged(*group);
    if (article == 0) {
        g_windowList->RequestReload(view);
        (void)ReloadWindow(view);
    }
    return 0;
}

// The article the window shows reads as read or unread.
void MarkShownArticle(HWND window, bool read) {
    uint32_t number = 0;
    NewsGroup* group = GroupOfWindow(CommandTargetWindow(window), number);
    if (!group || !number) return;
    group->MarkArticle(number, read, nullptr, kDefaultArticleMask);
    NewsGroupChanged(*group);
}

LRESULT CmdMarkRead(HWND window, UINT, WPARAM, LPARAM) {
    MarkShownArticle(window, true);
    return 0;
}
LRESULT CmdMarkUnread(HWND window, UINT, WPARAM, LPARAM) {
    MarkShownArticle(window, false);
    return 0;
}

}  // namespace

void RegisterNewsCommands() {
    static const CommandBinding bindings[] = {
        {CMD_REPLY, CmdNewsReply},     {CMD_FOLLOWUP, CmdNewsFollowup}, {CMD_FORWARD, CmdNewsForward},
        {CMD_CATCHUP, CmdCatchup},     {CMD_MARK_READ, CmdMarkRead},    {CMD_MARK_UNREAD, CmdMarkUnread},
    };
    RegisterCommands(bindings);
}
