#include "stresstest/ActionTable.h"

#include "fendcore/log/Log.h"
#include "app/Preferences.h"
#include "stresstest/StressTests.h"


namespace {

struct tsRow {
  int id;
  const wchar_t* name;
  int weight;
};

// In table order; the frame rows (57 to 60) are gated by their options.
const tsRow kRowsBeforeFrame[] = {
    {0, L"LOADALL", 5},
    {1, L"NEXTWINDOW", 8},
    {2, L"TOGGLE_TABBEDVIEW", 3},
    {3, L"SELECTENTRY", 8},
    {4, L"MONKEY_SECTION_SELECTENTRY", 8},
    {5, L"MONKEY_SECTION_QUICKSEARCH", 3},
    {6, L"MONKEY_SECTION_MRU", 5},
    {7, L"MONKEY_SECTION_BILINGUALREFS", 5},
    {9, L"SELECT_FIRST_ENTRY", 6},
    {10, L"SELECT_LAST_ENTRY", 7},
    {11, L"NEWENTRY", 32},
    {12, L"NEWENTRY_COMPLEX", 32},
    {8, L"MONKEY_SECTION_DELETE_MULTI", 5},
    {13, L"DELETEENTRY", 10},
    {14, L"TOGGLEINCOMPLETE", 3},
    {15, L"CREATEXREF", 15},
    {16, L"MONKEY_ADDREFSENSE", 9},
    {17, L"DELETE_REFERENCED_ENTRY", 15},
    {18, L"DELETE_REFERENCED_NODE", 5},
    {19, L"NEWTE", 38},
    {20, L"NEWDEF", 32},
    {21, L"SETATTR", 35},
    {22, L"F1ATTR", 35},
    {23, L"F2ATTR", 12},
    {24, L"MONKEY_TRIM_LONG_LEMMASIGNS", 10},
    {25, L"SELECTSUBELEMENT", 40},
    {26, L"DELETESUBELEMENT", 15},
    {27, L"SAVE", 5},
    {28, L"CLOSE", 1},
    {30, L"CLOSE_APPLICATION", 0},
    {31, L"MONKEY_FILTER_CLEAR_CONDITIONS", 8},
    {32, L"MONKEY_FILTER_TICK_CONDITIONS_I", 12},
    {33, L"MONKEY_FILTER_TICK_CONDITIONS_E", 8},
    {34, L"FILTER_INCLUDE", 10},
    {35, L"FILTER_EXCLUDE", 8},
    {36, L"FILTER_UNAPPLY", 15},
    {37, L"FILTER_GOTO", 5},
    {38, L"FILTER_TAG", 5},
    {39, L"FILTER_UNTAG", 5},
    {40, L"FILTER_TOGGLE_AUTOCHECK", 3},
    {41, L"MONKEY_F3_SEARCH", 6},
    {42, L"MONKEY_SORTBY", 10},
    {43, L"MONKEY_SORTBY_CLEAR", 15},
    {44, L"MONKEY_DLGFIND", 7},
    {45, L"MONKEY_DLGREPLACE", 8},
    {46, L"MONKEY_DLGREPLACE_ATTACHONLY", 8},
    {47, L"MONKEY_F6_SEARCH", 15},
    {48, L"MONKEY_F6_CREATE_FILE", 19},
    {49, L"CORPUS_REMOVE_FILE", 5},
    {50, L"MONKEY_F6_TOGGLE_AUTOSEARCH", 10},
    {51, L"MONKEY_MENUCOMMAND", 45},
    {52, L"MONKEY_SECTIONCMD", 3},
    {53, L"MONKEY_PREVIEWCLICK", 30},
    {54, L"MONKEY_INDEXBY", 10},
    {55, L"MONKEY_CHANGEOPTION", 3},
    {56, L"MONKEY_CLOSEOPENDIALOGS", 15},
};
const tsRow kMaximizeRows[] = {{57, L"FRAME_MAXIMIZE", 2}, {58, L"FRAME_UNMAXIMIZE", 2}};
const tsRow kMinimizeRows[] = {{59, L"FRAME_MINIMIZE", 1}, {60, L"FRAME_UNMINIMIZE", 2}};
const tsRow kRowsAfterFrame[] = {
    {61, L"MONKEY_EXPORTXML", 4},
    {62, L"MONKEY_EXPORTHTML", 4},
    {63, L"MONKEY_EXPORTRTF", 4},
    {64, L"EXPORT_TEXT", 4},
    {65, L"EXPORT_INDEX", 4},
    {66, L"EXPORT_LEMMASIGNS", 4},
    {67, L"TREEVIEW_TOGGLE", 5},
    {68, L"TREEVIEW_RIGHTCLICK", 75},
    {69, L"MONKEY_TREEVIEW_DRAGANDDROP", 10},
    {70, L"NODE_EDITMENU", 30},
    {71, L"MONKEY_FAKE_IDLE", 1},
    {72, L"MONKEY_STYLES", 2},
    {73, L"MONKEY_SORT_FUZZTEST", 2},
    {74, L"MONKEY_SET_ZERO_ID", 0},
    {75, L"MONKEY_USERS", 2},
    {76, L"MONKEY_USERS", 2},
    {29, L"QUEUE_SCRIPTED", 51},
    {77, L"F1_XML", 50},
    {78, L"ADD_TEXT_NODE", 100},
};

struct tsCommand {
  const wchar_t* name;
  int id;
  int count;
};
const tsCommand kCommandsBeforeFullscreen[] = {
    {L"Help_About", 5014, 1},
    {L"File_Close", 26003, 1},
    {L"File_Save", 26004, 1},
    {L"Network_Update", 26985, 5},
    {L"File_Backup", 26009, 1},
    {L"Edit_Find", 26030, 1},
    {L"Edit_Replace", 26032, 1},
    {L"Edit_Restore", 26031, 5},
    {L"Edit_NextFiltered", 26033, 1},
    {L"Edit_TagEntry", 26034, 1},
    {L"TAG_ALLSECTIONS_TAGALL", 26035, 1},
    {L"TAG_ALLSECTIONS_TAGRANGE", 26036, 1},
    {L"TAG_ALLSECTIONS_CLEARALLTAGS", 26037, 10},
    {L"TAG_ALLSECTIONS_INVERTTAGS", 26038, 1},
    {L"TAG_ALLSECTIONS_FILTERTAGGED", 26039, 1},
    {L"TAG_CURRENTSECTION_TAGALL", 26040, 1},
    {L"TAG_CURRENTSECTION_TAGRANGE", 26041, 1},
    {L"TAG_CURRENTSECTION_CLEARALLTAGS", 26042, 7},
    {L"TAG_CURRENTSECTION_INVERTTAGS", 26043, 1},
    {L"TAG_CURRENTSECTION_FILTERTAGGED", 26044, 1},
    {L"Edit_ShowTagged", 26046, 1},
    {L"Edit_NextTagged", 26047, 1},
    {L"Edit_ViewTagged", 26048, 7},
    {L"Edit_Bold", 26049, 1},
    {L"Edit_Italics", 26050, 1},
    {L"Edit_Underline", 26051, 1},
    {L"uiCMD_PASTE_SARVIO_EXAMPLES", 26052, 1},
    {L"uiCMD_COPY_ENTRY_LIST", 26053, 1},
    {L"Edit_CopyLemmaSign", 26054, 1},
    {L"Edit_CopyArticle", 26055, 1},
    {L"Edit_CopyArticleHTML", 26056, 1},
    {L"Edit_CopyEntryXML", 26057, 1},
    {L"View_ToggleLinkedView", 26058, 1},
    {L"View_ToggleLinkedViewTE", 26059, 1},
    {L"View_TogglePreviewXML", 26060, 1},
    {L"View_Fanouts", 26061, 1},
    {L"View_StatusBar", 26062, 1},
};
const tsCommand kFullscreenCommand = {L"View_ToggleFullscreen", 26063, 1};
const tsCommand kCommandsAfterFullscreen[] = {
    {L"View_UseColoursInAttributesWindow", 26068, 1},
    {L"View_WideToolsWindow", 26069, 1},
    {L"View_TreeViewDragAndDrop", 26070, 1},
    {L"View_ToggleTree", 26071, 1},
    {L"View_TreeView", 26072, 1},
    {L"View_ZoomDefault", 26074, 1},
    {L"View_ZoomIn", 26075, 1},
    {L"View_ZoomOut", 26076, 1},
    {L"Entry_New", 26077, 1},
    {L"Entry_Duplicate", 26078, 1},
    {L"Entry_Delete", 26079, 1},
    {L"Entry_ToggleIncomplete", 26081, 1},
    {L"Database_ShowFullStatistics", 26090, 1},
    {L"Database_ShowElementStatistics", 26091, 1},
    {L"Dictionary_ErrorCheck", 26093, 1},
    {L"Format_ShowWhitespace", 26095, 1},
    {L"Format_Highlight", 26098, 1},
    {L"Format_HighlightUndefinedTEs", 26099, 1},
    {L"Format_HighlightUndefinedEx", 26100, 1},
    {L"Format_HighlightDuplicates", 26101, 1},
    {L"Format_HighlightSelected", 26102, 1},
    {L"Format_ClickToSelect", 26103, 1},
    {L"Format_PreviewSelectedOnly", 26104, 1},
    {L"Format_PreviewSelectedSubtree", 26105, 1},
    {L"Format_UnderlineHyperlinks", 26106, 1},
    {L"Format_ShowAll", 26107, 1},
    {L"Format_PreviewAllStyleSets", 26108, 1},
    {L"Format_ToggleStyleSet", 26109, 1},
    {L"Tools_CharacterInformation", 26110, 1},
    {L"Tools_WordCount", 26112, 1},
    {L"Tools_WordCountTagged", 26113, 1},
    {L"Tools_ToggleSpellchecking", 26197, 1},
    {L"Tools_ToggleRAYT", 26194, 1},
    {L"Tools_ShowRAYTHelp", 26195, 1},
    {L"Tools_MSWordIntegration", 26202, 1},
    {L"Window_Next", 26203, 1},
    {L"Window_TabbedView", 26205, 1},
    {L"Window_Swop", 26206, 1},
};

template <size_t N>
void AppendRows(const tsRow (&rows)[N]) {
  for (const tsRow& r : rows) tStressRun().aActions.push_back(SMonkeyAction{r.id, r.name, r.weight, false});
}

template <size_t N>
void AppendCommands(const tsCommand (&rows)[N]) {
  for (const tsCommand& c : rows)
    for (int i = 0; i < c.count; ++i) tStressRun().aMonkeyMenuCommands.push_back(SMonkeyAction{c.id, c.name, 1, false});
}

}  // namespace

void tInitActionTable() {
  tStressRun().aActions.clear();
  AppendRows(kRowsBeforeFrame);
  if (tOptions()->GetBool(L"/StressTest/Tests/Frame", L"Maximize", true)) AppendRows(kMaximizeRows);
  if (tOptions()->GetBool(L"/StressTest/Tests/Frame", L"Minimize", true)) AppendRows(kMinimizeRows);
  AppendRows(kRowsAfterFrame);

  tStressRun().aMonkeyMenuCommands.clear();
  AppendCommands(kCommandsBeforeFullscreen);
  if (tOptions()->GetBool(L"/StressTest/Tests", L"Fullscreen", true))
    tStressRun().aMonkeyMenuCommands.push_back(SMonkeyAction{kFullscreenCommand.id, kFullscreenCommand.name, 1, false});
  AppendCommands(kCommandsAfterFullscreen);
  tStressRun().aMonkeyMenuCommands.push_back(SMonkeyAction{26986, L"tCMD_HAMBURGERMENU", 20, false});
}

int tActionGetIDByName(const std::wstring& name) {
  for (const SMonkeyAction& a : tStressRun().aActions)
    if (a.name == name || L"MONKEY_" + a.name == name) return a.id;
  return -1;
}

SMonkeyAction* tActionFindByID(int id) {
  for (SMonkeyAction& a : tStressRun().aActions)
    if (a.id == id) return &a;
  return nullptr;
}

void tActionEnable(int id, bool on) {
  SMonkeyAction* a = tActionFindByID(id);
  if (!a) return;
  kwLog(L"tActionEnable(%ls,%ls)", a->name.c_str(), on ? L"ON" : L"OFF");
  a->disabled = !on;
}

long tActionTotalWeight(const std::vector<SMonkeyAction>& rows) {
  long total = 0;
  for (const SMonkeyAction& a : rows)
    if (!a.disabled && a.weight > 0) total += a.weight;
  return total;
}

int tActionPickIndex(const std::vector<SMonkeyAction>& rows, unsigned draw) {
  const long total = tActionTotalWeight(rows);
  if (total <= 0) return -1;
  long v = static_cast<long>(draw % static_cast<unsigned long>(total)) + 1;
  for (size_t i = 0; i < rows.size(); ++i) {
    const SMonkeyAction& a = rows[i];
    if (a.disabled || a.weight <= 0) continue;
    if (a.weight >= v) return static_cast<int>(i);
    v -= a.weight;
  }
  return -1;
}
