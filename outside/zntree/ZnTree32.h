/* ZnTree32.DLL: a tree control of rows with several columns, window class
   "ZireroTreeControl". Every request is a message sent through
   SftTree_WndProc; rows are numbered from 0 in the order they were added,
   which is the order they are shown in. A row's data is pointer-sized. */
#pragma once
#include <windows.h>
#include <stdint.h>

#define ZT_CLASS_NAME "ZireroTreeControl"
/* Window style bit: several rows may be selected at once. */
#define ZT_MULTISELECT 0x0100

/* Requests (wParam, lParam -> answer). */
#define ZT_GETCURRENT 1060      /* -> current row, -1 none */
#define ZT_SETCURRENT 1061      /* row */
#define ZT_GETITEMDATA 1062     /* row -> data, -1 none */
#define ZT_GETCOUNT 1063        /* -> number of rows */
#define ZT_EXPAND 1064          /* row, 1 open / 0 close */
#define ZT_ISEXPANDED 1065      /* row -> 1 open */
#define ZT_ISSELECTED 1066      /* row -> non-zero when selected */
#define ZT_SELECT 1067          /* 1 select / 0 deselect, row (-1 all) */
#define ZT_GETSELCOUNT 1068     /* -> number of selected rows */
#define ZT_GETSELECTION 1069    /* count, int32_t[count] -> count written, -1 failure */
#define ZT_HITTEST 1070         /* 0, client point (MAKELPARAM) -> row, -1 none */
#define ZT_SETDROPTARGET 1071   /* row, -1 none: the row marked as a drop target */
#define ZT_GETITEMLEFT 1072     /* row -> left edge of its text, -1 when not shown */
#define ZT_GETCLICKEDCOLUMN 1073 /* -> column of the last header click */
#define ZT_GETITEMRECT 1074     /* row, RECT* (client) -> 1 when shown */
#define ZT_GETPARENT 1076       /* row -> parent row, -1 top row */
#define ZT_GETLEVEL 1077        /* row -> level, -1 none */
#define ZT_SETFONT 1113         /* font, redraw */
#define ZT_SETITEMATTR 1141     /* 0, ZtItemAttr* */
#define ZT_GETITEMATTR 1142     /* 0, ZtItemAttr* */
#define ZT_GETCOLUMNS 1162      /* 0, ZtColumn** -> number of columns */
#define ZT_SETCOLUMNS 1163      /* count, ZtColumn* */

/* Notifications: WM_COMMAND to the parent, the code in the high word. */
#define ZTN_SELCHANGE 5         /* the selection changed */
#define ZTN_CURRENTCHANGE 6     /* the current row changed */
#define ZTN_OPEN 7              /* double click or Enter on the current row */
#define ZTN_HEADERCLICK 8       /* ZT_GETCLICKEDCOLUMN says which */
#define ZTN_COLUMNSIZED 9       /* the user changed a column's width */
#define ZTN_BEGINDRAG 10        /* the user began to drag the selected rows */
#define ZTN_EXPANDED 11         /* a row was opened or closed */

/* Item attributes: mask ZT_ATTR_PICTURE is the row's picture (a bitmap). */
#define ZT_ATTR_PICTURE 2
#pragma pack(push, 1)
typedef struct ZtItemAttr {
    int32_t index;     /* -1: every row (set only) */
    uint32_t mask;
    uint32_t picture;  /* HBITMAP, which fits 32 bits on every Windows */
    uint16_t flags;
    uint16_t reserved;
} ZtItemAttr;

/* One column: 34 bytes, the width at byte 8. */
typedef struct ZtColumn {
    uint32_t picture;       /* header bitmap, 0 none */
    uint16_t pictureFlags;  /* 1: the picture right of the title */
    uint16_t reserved;
    int32_t width;
    char title[22];
} ZtColumn;
#pragma pack(pop)

#ifdef __cplusplus
extern "C" {
#endif
typedef BOOL(WINAPI* ZtRegisterApp)(HINSTANCE);
typedef LRESULT(CALLBACK* ZtWndProc)(HWND, UINT, WPARAM, LPARAM);
/* Appends a row at the level (0 top; deeper than the last row plus one is
   taken as that); cells separated by TABs; picture 0 for none. -> row. */
typedef int(WINAPI* ZtInsertItem)(HWND tree, int level, const char* cells, LPARAM data, uint32_t picture);
typedef BOOL(WINAPI* ZtDeleteAllItems)(HWND tree);
#ifdef __cplusplus
}
#endif
