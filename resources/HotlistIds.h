// Ids of the hotlist's item editor ("Item Properties", HL_EDITITEM).
#pragma once

#define IDC_HL_NAME 10804
#define IDC_HL_URL 10805
#define IDC_HL_DESCRIPTION 10806
#define IDC_HL_CREATED 10807
#define IDC_HL_VISITED 10808
#define IDC_HL_PARENT 10809
#define IDC_HL_NICKNAME 10934
// The help page of the hotlist's dialogs.
#define HELP_HOTLIST 20010

// Titles and filters of the hotlist's file dialogs.
#define IDS_HL_OPEN_TITLE 21600
#define IDS_HL_CREATE_TITLE 21601
#define IDS_HL_SAVE_TITLE 21602
#define IDS_HL_SAVE_SELECTED_TITLE 21603
#define IDS_HL_ADD_FILE_TITLE 21604
#define IDS_HL_FILE_FILTER 21605
#define IDS_HL_ADD_FILE_FILTER 21606

// The hotlist window's client form (HL_MAINCLIENT): the folder tree above,
// the entries of the chosen folder below.
#define IDC_HL_ENTRY_LIST 10859
#define IDC_HL_FOLDER_TREE 10860
