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

// News connections open now (all servers).
int32_t OpenNewsConnections();
