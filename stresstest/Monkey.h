#pragma once
// The monkey: the stress run's tester of random actions
// (tStressRun().monkey) with the actions that are its methods, the
// per-window section tester, and the free functions the
// monkey's actions and the tick share. Window types are only named here;
// the actions that use them live in ui/.
#include <string>
#include <utility>
#include <vector>

#include "stresstest/ActionTable.h"
#include "stresstest/StressFramework.h"

class CLemmaTree;
class CSection;
class ZVXMLEditor;
class tcDocument;
class tcNode;
class wxMenu;
class wxTreeCtrl;
class wxTreeItemId;
struct SExportOptions;

class tcMonkey : public tcStressTest {
 public:
  ~tcMonkey() override = default;
  // The monkey is driven by StressTestTick, not through this.
  int Tick() override { return 0; }

  // Fills the link-command list and sets m_nMaxAttrLen to 1000000.
  void Init();

  // Entry and node actions.
  void DeleteReferenced(tcDocument* doc, bool bEntry);
  void Test_AddTextNode();
  void DoSetAttr();
  void DoF1Attr();
  void Test_F1XML();
  void XMLStressTestTick(tcNode* key, CSection* window, ZVXMLEditor* control);
  void TrimLongLemmaSigns();

  // Export actions.
  void RandomizeExportOptions(SExportOptions& options);
  void ExportText(tcDocument* doc);
  void ExportLemmaSigns(tcDocument* doc);
  void ExportIndex(tcDocument* doc);

  // View and navigation actions.
  void PreviewClick();
  void SectionCmd();
  void IndexBy(tcDocument* doc);
  void ChangeOption();
  void TreeViewDragAndDrop();

  // The find-and-replace dialog openers (they attach its tester).
  void DlgFind();
  void DlgReplace();
  void DlgReplaceAttachOnly();

  unsigned m_nMaxAttrLen = 1000000;
  std::vector<std::wstring> m_aSectionCommands;
};

// A tester made for one section action on one window, then destroyed.
class tcMonkeySection : public tcStressTestGenericActionList {
 public:
  tcMonkeySection(tcDocument* doc = nullptr, CSection* window = nullptr)
      : m_pDocument(doc), m_pSectionWindow(window) {}
  // Registers the section actions (nothing without document and window).
  void Init();
  // Runs the action registered under id once, when there is one.
  void DoMonkeySectionAction(int id);

  void NewEntry();
  void NewEntryComplex();
  void DeleteMulti();

  tcDocument* m_pDocument;
  CSection* m_pSectionWindow;
};

// The window a monkey action works on: the selected section window, else a
// random open one; null when there is none.
CSection* GetSectionWindowForAction();

// A cross-reference from the action window's selected entry of doc.
void Test_AddRef(tcDocument* doc, bool bSenses);
unsigned tMonkeyRandomRefType(tcDocument* doc);
// Replaces the programmed actions by the fixed scripted sequence.
void tQueueScriptedActions();

// Collectors of tree items (pre-order) and menu commands.
void GetTreeItems(CLemmaTree* tree, const wxTreeItemId& item, std::vector<wxTreeItemId>& out);
void GetAllTreeIDs(wxTreeCtrl* tree, const wxTreeItemId& item, std::vector<wxTreeItemId>& out);
void GetCommandListFromMenuIDs(wxMenu* menu, std::vector<unsigned>& out);
void GetEnabledCommandsFromMenu(wxMenu* menu, std::vector<SMonkeyAction>& out);
