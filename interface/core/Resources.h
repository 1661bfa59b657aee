#pragma once
// Resource numbers of KRInterface, shared by the Windows resource file and the
// code (plain #defines so that windres reads them too).
#define IDS_APP_TITLE 103
#define IDC_KRINTERFACE 109
#define IDD_ABOUTBOX 103
#define IDI_STATUS_IDLE 139
#define IDI_STATUS_SIMULATOR 163
#define IDI_STATUS_DEVICES 134
#define IDI_STATUS_BOTH 162
#define IDM_ABOUT 104
#define IDM_EXIT 105
#define IDC_STATIC_TEXT (-1)

#define KR_APP_TITLE "KRInterface"
#define KR_WINDOW_CLASS "KRINTERFACE"
