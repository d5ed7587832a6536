// Who fetches news: and snews: addresses. The news reader of the mail and
// news side installs itself at start-up; without it such addresses are
// illegal.
#pragma once

class MessageHandler;
class UrlRecord;

// Starts fetching what the record's address names for the target (already
// among the record's targets); answers 0, or an error code that it has
// already reported to the targets.
using NewsLoadStarter = int (*)(UrlRecord& record, MessageHandler* target, bool quiet);

void SetNewsLoadStarter(NewsLoadStarter starter);
NewsLoadStarter GetNewsLoadStarter();
