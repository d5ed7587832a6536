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

// Hands the user name and password typed for a news server that asked for
// them to the record's waiting load, which goes on; false when the record
// has no load waiting for them.
using NewsCredentialsSupplier = bool (*)(UrlRecord& record, const char* user, const char* password);

void SetNewsCredentialsSupplier(NewsCredentialsSupplier supplier);
NewsCredentialsSupplier GetNewsCredentialsSupplier();
