// The news reader's part of the program: fetching news: and snews:
// articles from their servers into their URL records, and the view that
// shows a loaded article.
#pragma once
#include <cstdint>

class NewsArticleBody;
class UrlRecord;

// Installs the news loads and the article view; run once at start-up.
void InstallNewsReader();

// Ends the news loads and writes news.rc and the servers' files; the next
// use reads them again. Run when the program ends.
void EndNewsReader();

// The article of a loaded news record, read once (its attachments are then
// named once); null when the record holds no article.
const NewsArticleBody* ArticleOfRecord(UrlRecord& record);

// The group a news address of a group or of an article by number names
// (its server's file read first), and the article's number (0 for a
// group); null for other addresses or without a server.
class NewsGroup;
NewsGroup* NewsGroupOfUrl(const char* url, uint32_t* article);
// The group's server changed: its file is written at the end of the run.
void NewsGroupChanged(NewsGroup& group);

// The News menu's commands (reply, follow-up, forward, catchup, marks).
void RegisterNewsCommands();

// News connections open now (all servers).
int32_t OpenNewsConnections();
