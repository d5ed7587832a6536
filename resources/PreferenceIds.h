// Ids of the preference dialogs: their strings. The dialogs' controls are
// numbered in the templates of resources/Preferences.rc and named where the
// dialogs bind them to settings (settings/PreferenceDialogs.cpp).
#pragma once

#define IDS_SERVER_CONNECTIONS_RANGE 20018
#define IDS_TOTAL_CONNECTIONS_RANGE 20019
#define IDS_HISTORY_LINES_RANGE 20020
#define IDS_CANNOT_LOAD_STRING 20045
#define IDS_BROWSE 20046
#define IDS_PROGRAMS_FILTER 20052
#define IDS_CANNOT_CREATE_USER_DIRECTORY 20075
#define IDS_SIGNATURE_FILTER 20102
#define IDS_STYLE_SHEET_FILTER 20118
// The names of the text styles of the appearance dialog, in list order.
#define IDS_TEXT_STYLE_FIRST 20200
#define IDS_TEXT_STYLE_LAST 20218
#define IDS_BUTTON_SET_FILTER 20226
// The sound events of the Sounds dialog, in list order.
#define IDS_SOUND_EVENT_FIRST 21080
#define IDS_SOUND_EVENT_LAST 21084
#define IDS_UPDATE_ALL_WINDOWS 21090
#define IDS_WINDOW_SET_FILTER 21112
#define IDS_NO_SOUND 21113
#define IDS_MAIL_BOX_FILTER 21390
