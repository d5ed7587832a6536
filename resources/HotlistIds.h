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

// The hotlist window's menu (its item part first) and commands.
#define IDM_HOTLIST_WINDOW 10936
#define CMD_HL_GET 10915
#define CMD_HL_ADD_CURRENT 10916
#define CMD_HL_CUT 10917
#define CMD_HL_COPY 10918
#define CMD_HL_PASTE 10919
#define CMD_HL_DELETE 10920
#define CMD_HL_PROPERTIES 10921
#define CMD_HL_ADD_ALL 10922
#define CMD_HL_NEW_ITEM 10923
#define CMD_HL_NEW_FOLDER 10924
#define CMD_HL_OPEN_FILE 10925
#define CMD_HL_INSERT_FILE 10926
#define CMD_HL_INSERT_FAVORITES 10927
#define CMD_HL_NEW_FILE 10928
#define CMD_HL_SAVE_SELECTED 10929
#define CMD_HL_SAVE_AS 10930
#define CMD_HL_SET_ACTIVE 10935
#define CMD_HL_SAVE_NOW 11071
#define CMD_HL_SELECT_ALL 23001

// The window's own menu (the HL_POPUP part of the hotlist window's menu).
#define CMD_HL_DOCKING 10844
#define CMD_HL_STAY_ON_TOP 10845
#define CMD_HL_CLOSE 10846
#define CMD_HL_PREFERENCES 10948

// "HotList Properties" (HL_FILEPROPERTIES): the hotlist's file.
#define IDC_HL_FILE_NAME 10932

// "HotList Preferences" (HL_PREFS).
#define IDC_HL_FONT_DEFAULT 10952
#define IDC_HL_FONT_CUSTOM 10953
#define IDC_HL_MENU_CHARS 10954
#define IDC_HL_PLAIN_MENUS 10955
#define IDC_HL_SHOW_COMMANDS 11036
#define IDC_HL_MENU_WIDTH 11037
#define HELP_HOTLIST_PREFS 20127
