// Ids of the main panel's controls, commands and pictures.
#pragma once

namespace vantor::app {

// The main panel's caption: its window title, and the caption of the boxes it shows itself.
inline constexpr const char* kMainPanelCaption = "Q8-NV (Downloader)";

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_RS232TEST_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;  // the application icon
inline constexpr int IDM_ABOUTBOX = 0x0010;

// Faces of the USB status button: 157 and 159 amber (no device), 158 green (device present).
inline constexpr int IDB_USB_ABSENT_A = 157;
inline constexpr int IDB_USB_PRESENT = 158;
inline constexpr int IDB_USB_ABSENT_B = 159;

inline constexpr int IDC_STATUS_LIST = 1003;
inline constexpr int IDC_RESET = 1006;
inline constexpr int IDC_FW_BROWSE = 1009;
inline constexpr int IDC_DOWNLOAD = 1010;
inline constexpr int IDC_FW_PATH = 1011;
inline constexpr int IDC_FONT_PATH = 1012;
inline constexpr int IDC_FW_PROGRESS = 1014;
inline constexpr int IDC_FONT_PROGRESS = 1015;
inline constexpr int IDC_DB_PROGRESS = 1017;
inline constexpr int IDC_VOICE_PROGRESS = 1018;
inline constexpr int IDC_COM_PORT = 1019;
inline constexpr int IDC_COM_SPEED = 1020;
inline constexpr int IDC_SELECT_IMAGE_FILES = 1021;
inline constexpr int IDC_CONNECT = 1025;
inline constexpr int IDC_EDIT_1026 = 1026;
inline constexpr int IDC_HEADER_GEN = 1027;
inline constexpr int IDC_CONSOLE = 1035;
inline constexpr int IDC_USB_OK = 1045;
inline constexpr int IDC_READ_USB = 1060;
inline constexpr int IDC_VOICE_BROWSE = 1062;
inline constexpr int IDC_DB_PATH = 1063;
inline constexpr int IDC_VOICE_PATH = 1065;
inline constexpr int IDC_DB_BROWSE = 1066;
inline constexpr int IDC_BUTTON4 = 1067;
inline constexpr int IDC_FONT_BROWSE = 1068;
inline constexpr int IDC_USB_STATUS = 1074;

// Command 1017: the voice data panel. No control issues it (1017 is also the GPS DB bar);
// the window's menu does.
inline constexpr int ID_VOICE_DATA_PANEL = 1017;

// The window menu's "Open Bundle..." (File menu): a release bundle fills the four slots.
inline constexpr int ID_OPEN_BUNDLE = 1100;

// The window menu's "Production Station..." (Tools menu): the production station panel.
inline constexpr int ID_STATION_PANEL = 1101;

// Timer of the presence poll.
inline constexpr unsigned kPresenceTimer = 1;
inline constexpr int kPollFastMs = 100;
inline constexpr int kPollSlowMs = 1000;

// The console edit is emptied before new device text once it holds more than this.
inline constexpr int kConsoleLimit = 0x4000;

}  // namespace vantor::app
