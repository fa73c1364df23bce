#pragma once
// The monkey's vocabulary: the action table (one row per action the tick
// can draw), the list of main-window commands that MONKEY_MENUCOMMAND
// draws from, and the operations on them.
#include <string>
#include <vector>

struct SMonkeyAction {
  int id = 0;
  std::wstring name;
  int weight = 0;  // below 1: never drawn
  bool disabled = false;
  // A menu-command row: the registered command it chooses.
  std::string command;
};

// The action table and the menu-command list are the run state's
// (tStressRun().aActions, .aMonkeyMenuCommands).

// The action ids the tick dispatches on.
enum teMonkeyAction {
  MA_LOADALL = 0,
  MA_NEXTWINDOW = 1,
  MA_TOGGLE_TABBEDVIEW = 2,
  MA_SELECTENTRY = 3,
  MA_SECTION_SELECTENTRY = 4,
  MA_SECTION_QUICKSEARCH = 5,
  MA_SECTION_MRU = 6,
  MA_SECTION_BILINGUALREFS = 7,
  MA_SECTION_DELETE_MULTI = 8,
  MA_SELECT_FIRST_ENTRY = 9,
  MA_SELECT_LAST_ENTRY = 10,
  MA_NEWENTRY = 11,
  MA_NEWENTRY_COMPLEX = 12,
  MA_DELETEENTRY = 13,
  MA_TOGGLEINCOMPLETE = 14,
  MA_CREATEXREF = 15,
  MA_ADDREFSENSE = 16,
  MA_DELETE_REFERENCED_ENTRY = 17,
  MA_DELETE_REFERENCED_NODE = 18,
  MA_NEWTE = 19,
  MA_NEWDEF = 20,
  MA_SETATTR = 21,
  MA_F1ATTR = 22,
  MA_F2ATTR = 23,
  MA_TRIM_LONG_LEMMASIGNS = 24,
  MA_SELECTSUBELEMENT = 25,
  MA_DELETESUBELEMENT = 26,
  MA_SAVE = 27,
  MA_CLOSE = 28,
  MA_QUEUE_SCRIPTED = 29,
  MA_CLOSE_APPLICATION = 30,
  MA_FILTER_CLEAR_CONDITIONS = 31,
  MA_FILTER_TICK_CONDITIONS_I = 32,
  MA_FILTER_TICK_CONDITIONS_E = 33,
  MA_FILTER_INCLUDE = 34,
  MA_FILTER_EXCLUDE = 35,
  MA_FILTER_UNAPPLY = 36,
  MA_FILTER_GOTO = 37,
  MA_FILTER_TAG = 38,
  MA_FILTER_UNTAG = 39,
  MA_FILTER_TOGGLE_AUTOCHECK = 40,
  MA_F3_SEARCH = 41,
  MA_SORTBY = 42,
  MA_SORTBY_CLEAR = 43,
  MA_DLGFIND = 44,
  MA_DLGREPLACE = 45,
  MA_DLGREPLACE_ATTACHONLY = 46,
  MA_F6_SEARCH = 47,
  MA_F6_CREATE_FILE = 48,
  MA_CORPUS_REMOVE_FILE = 49,
  MA_F6_TOGGLE_AUTOSEARCH = 50,
  MA_MENUCOMMAND = 51,
  MA_SECTIONCMD = 52,
  MA_PREVIEWCLICK = 53,
  MA_INDEXBY = 54,
  MA_CHANGEOPTION = 55,
  MA_CLOSEOPENDIALOGS = 56,
  MA_FRAME_MAXIMIZE = 57,
  MA_FRAME_UNMAXIMIZE = 58,
  MA_FRAME_MINIMIZE = 59,
  MA_FRAME_UNMINIMIZE = 60,
  MA_EXPORTXML = 61,
  MA_EXPORTHTML = 62,
  MA_EXPORTRTF = 63,
  MA_EXPORT_TEXT = 64,
  MA_EXPORT_INDEX = 65,
  MA_EXPORT_LEMMASIGNS = 66,
  MA_TREEVIEW_TOGGLE = 67,
  MA_TREEVIEW_RIGHTCLICK = 68,
  MA_TREEVIEW_DRAGANDDROP = 69,
  MA_NODE_EDITMENU = 70,
  MA_FAKE_IDLE = 71,
  MA_STYLES = 72,
  MA_SORT_FUZZTEST = 73,
  MA_SET_ZERO_ID = 74,
  MA_USERS_PRIVILEGE = 75,
  MA_USERS_CHECKOUT = 76,
  MA_F1_XML = 77,
  MA_ADD_TEXT_NODE = 78,
};

// Empties and rebuilds both lists with default weights, every row enabled.
// The frame rows are built only while "/StressTest/Tests/Frame" Maximize /
// Minimize are on, View_ToggleFullscreen only while "/StressTest/Tests"
// Fullscreen is on (all default on; read from tOptions).
void tInitActionTable();

// The id of the first row named name, or whose name with "MONKEY_" in front
// is name (case-sensitive); -1 when none.
int tActionGetIDByName(const std::wstring& name);
// The first row with the id, or null.
SMonkeyAction* tActionFindByID(int id);
// Sets the first row with the id disabled (on false) or enabled, with a log
// line; nothing when no row has it.
void tActionEnable(int id, bool on);

// The sum of the weights of the enabled rows of weight 1 or more.
long tActionTotalWeight(const std::vector<SMonkeyAction>& rows);
// The enabled row of weight 1 or more picked by draw (a random value; the
// pick is draw % total + 1 walked down the rows), or -1 when the total is 0.
int tActionPickIndex(const std::vector<SMonkeyAction>& rows, unsigned draw);
