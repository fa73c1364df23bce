/*
 * Fills the two lists of the stress run, weighted actions and menu commands, from the static
 * tables below, and looks up, switches and draws rows. tInitActionTable has to run first, because
 * the lookups search only the list it builds, not the tables. Switching a row off leaves it in
 * place and merely takes its weight out of the draw. The draw itself keeps no state: the same rows
 * and the same number give the same index.
 */
#include "stresstest/ActionTable.h"

#include "fendcore/log/Log.h"
#include "app/Preferences.h"
#include "stresstest/StressTests.h"


namespace {

// The id is written out because it is not the position: 8 stands after 12, and 29 between 76 and
// 77. The weight is a share of the total, not a percentage. A row of weight 0, such as
// CLOSE_APPLICATION, can be found by id or name but is not drawn.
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
// Each pair goes in or stays out as a whole. Leaving this one out lowers the total weight by 4 and
// moves the rows after it up, so the same random number can then lead to another action.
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

// The main window's commands the monkey chooses, by the names the
// registry declares them under: the action's name (in the log and the
// settings), the command, and how many times the row is in the list (how
// likely it is chosen).
struct tsMenuCommandRow {
  const wchar_t* name;
  const char* command;
  // Copies put into the list, each of weight 1: a count of 5 gives five equal entries.
  int count;
};
const tsMenuCommandRow kCommandsBeforeFullscreen[] = {
    {L"Help_About", "help.about", 1},
    {L"File_Close", "file.close", 1},
    {L"File_Save", "file.save", 1},
    {L"Network_Update", "window.refresh_document_status", 5},
    {L"File_Backup", "file.backup", 1},
    {L"Edit_Find", "edit.find", 1},
    {L"Edit_Replace", "edit.replace", 1},
    {L"Edit_Restore", "edit.restore", 5},
    {L"Edit_NextFiltered", "edit.next_filter_match", 1},
    {L"Edit_TagEntry", "edit.tag", 1},
    {L"TAG_ALLSECTIONS_TAGALL", "edit.tag.tag_allsections_tagall", 1},
    {L"TAG_ALLSECTIONS_TAGRANGE", "edit.tag.tag_allsections_tagrange", 1},
    {L"TAG_ALLSECTIONS_CLEARALLTAGS", "edit.tag.tag_allsections_clearalltags", 10},
    {L"TAG_ALLSECTIONS_INVERTTAGS", "edit.tag.tag_allsections_inverttags", 1},
    {L"TAG_ALLSECTIONS_FILTERTAGGED", "edit.tag.tag_allsections_filtertagged", 1},
    {L"TAG_CURRENTSECTION_TAGALL", "edit.tag.tag_currentsection_tagall", 1},
    {L"TAG_CURRENTSECTION_TAGRANGE", "edit.tag.tag_currentsection_tagrange", 1},
    {L"TAG_CURRENTSECTION_CLEARALLTAGS", "edit.tag.tag_currentsection_clearalltags", 7},
    {L"TAG_CURRENTSECTION_INVERTTAGS", "edit.tag.tag_currentsection_inverttags", 1},
    {L"TAG_CURRENTSECTION_FILTERTAGGED", "edit.tag.tag_currentsection_filtertagged", 1},
    {L"Edit_ShowTagged", "edit.show_tagged", 1},
    {L"Edit_NextTagged", "edit.next_tagged", 1},
    {L"Edit_ViewTagged", "edit.view_tagged", 7},
    {L"Edit_Bold", "edit.bold", 1},
    {L"Edit_Italics", "edit.italics", 1},
    {L"Edit_Underline", "edit.underline", 1},
    {L"uiCMD_PASTE_SARVIO_EXAMPLES", "edit.paste_examples", 1},
    {L"uiCMD_COPY_ENTRY_LIST", "edit.copy_entry_list", 1},
    {L"Edit_CopyLemmaSign", "edit.copy_headword", 1},
    {L"Edit_CopyArticle", "edit.copy_entry", 1},
    {L"Edit_CopyArticleHTML", "edit.copy_entry_html", 1},
    {L"Edit_CopyEntryXML", "edit.copy_entry_xml", 1},
    {L"View_ToggleLinkedView", "view.linked_view", 1},
    {L"View_ToggleLinkedViewTE", "view.linked_view_terms", 1},
    {L"View_TogglePreviewXML", "view.xml", 1},
    {L"View_Fanouts", "view.fanouts", 1},
    {L"View_StatusBar", "view.status_bar", 1},
};
const tsMenuCommandRow kFullscreenCommand = {L"View_ToggleFullscreen", "view.full_screen", 1};
const tsMenuCommandRow kCommandsAfterFullscreen[] = {
    {L"View_UseColoursInAttributesWindow", "view.attribute_colours", 1},
    {L"View_WideToolsWindow", "view.wide_tools_window", 1},
    {L"View_TreeViewDragAndDrop", "view.tree_drag_and_drop", 1},
    {L"View_ToggleTree", "view.tree", 1},
    {L"View_TreeView", "view.tree_settings", 1},
    {L"View_ZoomDefault", "view.zoom.default", 1},
    {L"View_ZoomIn", "view.zoom.in", 1},
    {L"View_ZoomOut", "view.zoom.out", 1},
    {L"Entry_New", "entry.new", 1},
    {L"Entry_Duplicate", "entry.duplicate", 1},
    {L"Entry_Delete", "entry.delete", 1},
    {L"Entry_ToggleIncomplete", "entry.toggle_incomplete", 1},
    {L"Database_ShowFullStatistics", "database.full_statistics", 1},
    {L"Database_ShowElementStatistics", "database.element_statistics", 1},
    {L"Dictionary_ErrorCheck", "database.error_check", 1},
    {L"Format_ShowWhitespace", "format.show_whitespace", 1},
    {L"Format_HighlightUndefinedTEs", "format.highlight_undefined_elements", 1},
    {L"Format_HighlightUndefinedEx", "format.highlight_undefined_examples", 1},
    {L"Format_HighlightDuplicates", "format.highlight_duplicates", 1},
    {L"Format_HighlightSelected", "format.highlight_selected", 1},
    {L"Format_ClickToSelect", "format.click_to_select", 1},
    {L"Format_PreviewSelectedOnly", "format.preview_selected_only", 1},
    {L"Format_PreviewSelectedSubtree", "format.preview_selected_subtree", 1},
    {L"Format_UnderlineHyperlinks", "format.underline_links", 1},
    {L"Format_ShowAll", "format.show_all", 1},
    {L"Format_PreviewAllStyleSets", "format.preview_all_style_sets", 1},
    {L"Format_ToggleStyleSet", "format.next_style_set", 1},
    {L"Tools_CharacterInformation", "tools.character_information", 1},
    {L"Tools_WordCount", "tools.word_count", 1},
    {L"Tools_WordCountTagged", "tools.word_count_tagged", 1},
    {L"Tools_ToggleSpellchecking", "tools.spell_check", 1},
    {L"Tools_ToggleRAYT", "tools.replace_as_you_type", 1},
    {L"Tools_ShowRAYTHelp", "tools.replace_as_you_type_help", 1},
    {L"Tools_MSWordIntegration", "tools.word_integration", 1},
    {L"Window_Next", "window.next", 1},
    {L"Window_TabbedView", "window.tabbed", 1},
    {L"Window_Swop", "window.swap", 1},
};

// N is deduced from the array, so a new table row needs no count to be kept in step.
template <size_t N>
void AppendRows(const tsRow (&rows)[N]) {
  for (const tsRow& r : rows) tStressRun().aActions.push_back(SMonkeyAction{r.id, r.name, r.weight, false});
}

// The row's count is not used here; the caller repeats the entry or passes a weight instead. The
// id is not set either, so an entry is told apart by its command.
SMonkeyAction MenuCommand(const tsMenuCommandRow& c, int weight = 1) {
  SMonkeyAction a;
  a.name = c.name;
  a.command = c.command;
  a.weight = weight;
  return a;
}

// Repeating the entry gives it the same share whether the list is drawn from by plain index or by
// weight.
template <size_t N>
void AppendCommands(const tsMenuCommandRow (&rows)[N]) {
  for (const tsMenuCommandRow& c : rows)
    for (int i = 0; i < c.count; ++i) tStressRun().aMonkeyMenuCommands.push_back(MenuCommand(c));
}

}  // namespace

// Both lists are cleared first, so a second call does not double the rows. It also drops earlier
// tActionEnable changes and invalidates pointers got from tActionFindByID. The options are read
// only here, so a changed option counts from the next call on.
void tInitActionTable() {
  tStressRun().aActions.clear();
  AppendRows(kRowsBeforeFrame);
  if (tOptions()->GetBool(L"/StressTest/Tests/Frame", L"Maximize", true)) AppendRows(kMaximizeRows);
  if (tOptions()->GetBool(L"/StressTest/Tests/Frame", L"Minimize", true)) AppendRows(kMinimizeRows);
  AppendRows(kRowsAfterFrame);

  tStressRun().aMonkeyMenuCommands.clear();
  AppendCommands(kCommandsBeforeFullscreen);
  // Left out, the command is missing from the list altogether rather than present and disabled.
  if (tOptions()->GetBool(L"/StressTest/Tests", L"Fullscreen", true))
    tStressRun().aMonkeyMenuCommands.push_back(MenuCommand(kFullscreenCommand));
  AppendCommands(kCommandsAfterFullscreen);
  // One entry of weight 20, not twenty copies: in a weighted draw it counts as much as twenty of
  // the others, but a draw by plain index would see it once.
  tStressRun().aMonkeyMenuCommands.push_back(MenuCommand({L"tCMD_HAMBURGERMENU", "view.quick_settings", 1}, 20));
}

// The name may carry an extra MONKEY_ prefix: both SAVE and MONKEY_SAVE give 27. It does not work
// the other way round: DLGFIND does not find MONKEY_DLGFIND and gives -1. The first match in table
// order wins, so MONKEY_USERS, the name of both 75 and 76, gives 75.
int tActionGetIDByName(const std::wstring& name) {
  for (const SMonkeyAction& a : tStressRun().aActions)
    if (a.name == name || L"MONKEY_" + a.name == name) return a.id;
  return -1;
}

// The pointer leads into the vector itself, so changes through it reach the table, and it lasts
// only until the list is rebuilt or grows. Null also comes back for a row its option kept out,
// such as 57 without Maximize.
SMonkeyAction* tActionFindByID(int id) {
  for (SMonkeyAction& a : tStressRun().aActions)
    if (a.id == id) return &a;
  return nullptr;
}

void tActionEnable(int id, bool on) {
  SMonkeyAction* a = tActionFindByID(id);
  // An id that is not in the table is ignored, so a caller need not know which optional rows were
  // added.
  if (!a) return;
  kwLog(L"tActionEnable(%ls,%ls)", a->name.c_str(), on ? L"ON" : L"OFF");
  a->disabled = !on;
}

// Which rows count here must match the rows tActionPickIndex walks over; otherwise its draw could
// run past the last row or never reach some.
long tActionTotalWeight(const std::vector<SMonkeyAction>& rows) {
  long total = 0;
  for (const SMonkeyAction& a : rows)
    if (!a.disabled && a.weight > 0) total += a.weight;
  return total;
}

// Walks the rows, taking each weight off the drawn value until one covers the rest. With weights
// 5, 8 (disabled) and 3 the total is 8; draw 14 gives 14 % 8 + 1 = 7, the first row leaves 2, the
// second is skipped, and the third covers it, so the result is 2. The index counts skipped rows
// too, so it fits the caller's vector directly.
int tActionPickIndex(const std::vector<SMonkeyAction>& rows, unsigned draw) {
  const long total = tActionTotalWeight(rows);
  // An empty list, or one with every row off or weightless, ends here, which also keeps the modulo
  // below from dividing by zero.
  if (total <= 0) return -1;
  // The value runs from 1 to total, so a row of weight w gets exactly w of the remainders. Counted
  // from 0, the first row would gain one and the last would lose one.
  long v = static_cast<long>(draw % static_cast<unsigned long>(total)) + 1;
  for (size_t i = 0; i < rows.size(); ++i) {
    const SMonkeyAction& a = rows[i];
    if (a.disabled || a.weight <= 0) continue;
    if (a.weight >= v) return static_cast<int>(i);
    v -= a.weight;
  }
  // Not reached while both functions count the same rows, since v never exceeds the sum of their
  // weights.
  return -1;
}
