// Ids of the main window's bars, the hint window and the transfer window.
#pragma once

// The button bar "TOPTOOLBAR". Each button's id is also the id of its help
// text in the string table.
#define IDC_TOP_NEW 10000
#define IDC_TOP_OPEN 10001
#define IDC_TOP_SAVE 10002
#define IDC_TOP_PRINT 10004
#define IDC_TOP_COPY 10009
#define IDC_TOP_CASCADE 10018
#define IDC_TOP_TILE 10019
#define IDC_TOP_NEXT 10031
#define IDC_TOP_PREVIOUS 10032
#define IDC_TOP_HOTLIST 10052
#define IDC_TOP_RELOAD 10056
#define IDC_TOP_OPEN_URL 10059
#define IDC_TOP_HOME 10072
#define IDC_TOP_SEARCH 10227
#define IDC_TOP_SCHOOL 10463
#define IDC_TOP_MIME 10545
#define IDC_TOP_SPARE 10715
// The status field and the clock, on the button bar or the status bar
// "BOTTOMTOOLBAR2".
#define IDC_STATUS_FIELD 10702
#define IDC_CLOCK_FIELD 10560

// Button labels (at most 11 characters shown).
#define IDS_LABEL_NEW 21203
#define IDS_LABEL_OPEN 21204
#define IDS_LABEL_SAVE 21205
#define IDS_LABEL_PRINT 21206
#define IDS_LABEL_COPY 21207
#define IDS_LABEL_SEARCH 21208
#define IDS_LABEL_PREV 21209
#define IDS_LABEL_RELOAD 21210
#define IDS_LABEL_NEXT 21211
#define IDS_LABEL_HOME 21212
#define IDS_LABEL_URL 21213
#define IDS_LABEL_LIST 21214
#define IDS_LABEL_TILE 21215
#define IDS_LABEL_CASCADE 21216
#define IDS_LABEL_SCHOOL 21217
#define IDS_LABEL_MIME 21218
#define IDS_LABEL_THREADS 21219
#define IDS_LABEL_NEWS_PREV 21220
#define IDS_LABEL_NEWS_NEXT 21221
#define IDS_LABEL_REPLY 21222
#define IDS_LABEL_FOLLOW 21223
#define IDS_LABEL_FORWARD 21224
#define IDS_LABEL_POST 21225
#define IDS_LABEL_UNMARK 21226
#define IDS_LABEL_MARK 21227
#define IDS_LABEL_GROUPS 21228
#define IDS_LABEL_GROUP 21229
#define IDS_LABEL_ALL_GROUPS 21230
#define IDS_LABEL_ALL_ARTICLES 21231
#define IDS_LABEL_CATCHUP 21232
#define IDS_LABEL_STOP 21235
#define IDS_LABEL_SHORTCUTS 21300
#define IDS_LABEL_INDEX 21301
// "No Sec.", "Lo Sec.", "Md Sec.", "Hi Sec." for security levels 0 to 3.
#define IDS_SECURITY_NONE 21401

// The hint window "INFODIALOG".
#define IDC_HINT_TEXT 10403
