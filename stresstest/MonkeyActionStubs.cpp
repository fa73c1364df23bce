// Actions of the monkey that only log their name until they are built.
#include "stresstest/Monkey.h"
#include "stresstest/TickActions.h"

#include "fendcore/log/Log.h"

void tcMonkey::PreviewClick() { tcLog::LogStr("tcMonkey::PreviewClick"); }
void tcMonkey::SectionCmd() { tcLog::LogStr("tcMonkey::SectionCmd"); }
void tcMonkey::IndexBy() { tcLog::LogStr("tcMonkey::IndexBy"); }
void tcMonkey::ChangeOption() { tcLog::LogStr("tcMonkey::ChangeOption"); }
void tcMonkey::TreeViewDragAndDrop() { tcLog::LogStr("tcMonkey::TreeViewDragAndDrop"); }
void tcMonkey::DlgFind() { tcLog::LogStr("tcMonkey::DlgFind"); }
void tcMonkey::DlgReplace() { tcLog::LogStr("tcMonkey::DlgReplace"); }
void tcMonkey::DlgReplaceAttachOnly() { tcLog::LogStr("tcMonkey::DlgReplaceAttachOnly"); }

void tQueueScriptedActions() { tcLog::LogStr("tQueueScriptedActions"); }
void GetTreeItems(CLemmaTree* tree, const wxTreeItemId& item, std::vector<wxTreeItemId>& out) { tcLog::LogStr("GetTreeItems"); }
void GetAllTreeIDs(wxTreeCtrl* tree, const wxTreeItemId& item, std::vector<wxTreeItemId>& out) { tcLog::LogStr("GetAllTreeIDs"); }
void GetCommandListFromMenuIDs(wxMenu* menu, std::vector<unsigned>& out) { tcLog::LogStr("GetCommandListFromMenuIDs"); }
void GetEnabledCommandsFromMenu(wxMenu* menu, std::vector<SMonkeyAction>& out) { tcLog::LogStr("GetEnabledCommandsFromMenu"); }

void tTickSelectEntry() { tcLog::LogStr("tTickSelectEntry"); }
void tTickSelectFirstEntry() { tcLog::LogStr("tTickSelectFirstEntry"); }
void tTickSelectLastEntry() { tcLog::LogStr("tTickSelectLastEntry"); }
void tTickDeleteEntry() { tcLog::LogStr("tTickDeleteEntry"); }
void tTickF2Attr() { tcLog::LogStr("tTickF2Attr"); }
void tTickSelectSubElement() { tcLog::LogStr("tTickSelectSubElement"); }
void tTickDeleteSubElement() { tcLog::LogStr("tTickDeleteSubElement"); }
void tTickFilterClearConditions() { tcLog::LogStr("tTickFilterClearConditions"); }
void tTickFilterTickConditions(bool include) { tcLog::LogStr("tTickFilterTickConditions"); }
void tTickFilterInclude() { tcLog::LogStr("tTickFilterInclude"); }
void tTickFilterExclude() { tcLog::LogStr("tTickFilterExclude"); }
void tTickFilterUnapply() { tcLog::LogStr("tTickFilterUnapply"); }
void tTickFilterGoto() { tcLog::LogStr("tTickFilterGoto"); }
void tTickFilterTag() { tcLog::LogStr("tTickFilterTag"); }
void tTickFilterUntag() { tcLog::LogStr("tTickFilterUntag"); }
void tTickFilterToggleAutocheck() { tcLog::LogStr("tTickFilterToggleAutocheck"); }
void tTickF3Search() { tcLog::LogStr("tTickF3Search"); }
void tTickSortBy() { tcLog::LogStr("tTickSortBy"); }
void tTickSortByClear() { tcLog::LogStr("tTickSortByClear"); }
void tTickF6Search() { tcLog::LogStr("tTickF6Search"); }
void tTickF6CreateFile() { tcLog::LogStr("tTickF6CreateFile"); }
void tTickCorpusRemoveFile() { tcLog::LogStr("tTickCorpusRemoveFile"); }
void tTickF6ToggleAutosearch() { tcLog::LogStr("tTickF6ToggleAutosearch"); }
void tTickMenuCommand() { tcLog::LogStr("tTickMenuCommand"); }
void tTickExportXML() { tcLog::LogStr("tTickExportXML"); }
void tTickExportHTML() { tcLog::LogStr("tTickExportHTML"); }
void tTickExportRTF() { tcLog::LogStr("tTickExportRTF"); }
void tTickNodeMenu(bool editMenu) { tcLog::LogStr("tTickNodeMenu"); }
void tTickFakeIdle() { tcLog::LogStr("tTickFakeIdle"); }
void tTickStyles() { tcLog::LogStr("tTickStyles"); }
void tTickSetZeroID() { tcLog::LogStr("tTickSetZeroID"); }
void tTickUsersPrivilege() { tcLog::LogStr("tTickUsersPrivilege"); }
void tTickUsersCheckout() { tcLog::LogStr("tTickUsersCheckout"); }
void tInstallStressDialogTesters() { tcLog::LogStr("tInstallStressDialogTesters"); }
