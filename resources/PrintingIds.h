// Ids of the printing dialogs and texts.
#pragma once

// "ABORTDLG": the page being printed, and Cancel (IDCANCEL).
#define IDC_PRINT_STATUS 10103
// "PRINTSETUP": the scale, the margins and the background.
#define IDC_PRINT_SCALE 10210
#define IDC_PRINT_LEFT 10471
#define IDC_PRINT_RIGHT 10472
#define IDC_PRINT_TOP 10473
#define IDC_PRINT_BOTTOM 10474
#define IDC_PRINT_BACKGROUND 11080

#define HELP_PRINT_SCALE 20050

#define IDS_PRINT_ONE_AT_A_TIME 20001
#define IDS_PRINT_NO_CONNECTION 20013
#define IDS_PRINT_FAILED 20015
#define IDS_PRINT_PAGE_STATUS 20016
#define IDS_PRINT_BAD_SCALE 20017
#define IDS_PRINT_BAD_MARGIN 20094
#define IDS_PRINT_PAGE 20105
