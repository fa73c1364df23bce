#pragma once
// The administration window of the open document (modeless): checks the
// document for shared and missing node IDs, wrong homonym numbers and
// dangling cross-references, repairs them, saves the HTML report, shows the
// ID counters, optimises a database's indexes, and carries the switches
// for showing node IDs and for the administration features.
#include <wx/dialog.h>

#include "frame/AdminAnalysis.h"
#include "common/CommandRegistry.h"
#include "common/ui/ControlIds.h"

class CHtmlProvider;
class tcDocument;
class wxButton;

// Offsets into the block of control ids of the administration dialog (see
// AdminControlIds()).
enum {
  ID_ADMIN_ANALYSE,
  ID_ADMIN_REPAIR,
  ID_ADMIN_SAVE_REPORT,
  ID_ADMIN_INFO,
  ID_ADMIN_OPTIMISE,
  ID_ADMIN_HELP,
  ID_ADMIN_SHOW_IDS,
  ID_ADMIN_ADVANCED,
  ID_ADMIN_COUNT
};
const CControlIds& AdminControlIds();
inline int AdminId(int offset) { return AdminControlIds().Id(offset); }

// The dialog is what its commands act on ("admin.analyse", "admin.repair",
// "admin.optimise_indexes", "admin.save_report", "admin.info",
// "admin.help", and the switches "admin.show_node_ids" and "admin.advanced":
// its buttons and boxes run them through the registry,
// scripts and the stress tester name them); it is part of no document
// window.
class CDlgAdmin : public wxDialog, public tiCommandTarget {
 public:
  CDlgAdmin(wxWindow* parent, tcDocument* doc);
  ~CDlgAdmin() override;

  // The actions its commands run (ID_ADMIN_ANALYSE, ID_ADMIN_REPAIR,
  // ID_ADMIN_OPTIMISE, ID_ADMIN_SAVE_REPORT, ID_ADMIN_INFO, ID_ADMIN_HELP);
  // whether each may run now (its command's rule: a repair once per
  // analysis, optimising only in a database, each by a user who may edit
  // entries and, in a shared store, take the document lock: MayRepair; the
  // report and the information with a document, the help always); the action's command run on this dialog through
  // the registry, as the user's choice; the buttons enabled as the rules
  // say.
  void RunAction(int action);
  bool ActionEnabled(int action) const;
  void RunCommand(int action);
  void UpdateButtonStates();
  tiCommandTarget* OwningWindow() override { return nullptr; }

  // The switches of the window ("admin.show_node_ids", "admin.advanced"):
  // whether the one of the box's offset is on; flipped (the context's
  // switches), the boxes showing it and the document windows drawn again
  // (what the command runs), on the window whoever may open it; the boxes
  // set to the switches.
  static bool SwitchOn(int offset);
  void FlipSwitch(int offset, const tsCommandContext& c);
  bool MaySwitch(int) const { return true; }
  std::wstring SwitchRefusal(int) const { return std::wstring(); }
  void ShowSwitches();
  // The report's links, each the dialog's command of its word run on it
  // ("admin.analyse_duplicate_ids", "admin.filter_node_id" with an entry's
  // ID): true when the link is the report's.
  bool OnLinkClicked(const std::wstring& url);
  // What they run: the analysis for duplicate IDs alone, and the filter to
  // the node of the ID in every section window of the dialog's document.
  void AnalyseDuplicateIDs();
  void FilterNodeID(uint32_t id);

  tcAdminPages& GetPages() { return m_Pages; }

 private:
  void ShowReport();
  void Analyse();
  void Repair();
  void OptimiseIndexes();
  // The report saved where the user chooses (told there is none before an
  // analysis), the document's information, the help page.
  void SaveReport();
  void ShowInfo();
  void ShowHelp();
  // Whether the user may repair or optimise the indexes: edit entries and,
  // in a shared store, take the document lock. When not, Refuse tells him
  // why and a handler run around the rule changes nothing.
  bool MayRepair() const;
  void Refuse();
  // Whether the command of the button's id may run on this dialog now.
  bool CommandEnabled(int id);
  tcDocument* m_pDoc;
  tcAdminPages m_Pages;
  CHtmlProvider* m_pHTML = nullptr;
};
