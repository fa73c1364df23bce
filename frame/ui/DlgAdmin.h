#pragma once
// The administration window of the open document (modeless): checks the
// document for shared and missing node IDs, wrong homonym numbers and
// dangling cross-references, repairs them, saves the HTML report, shows the
// ID counters, optimises a database's indexes, and carries the switches
// for showing node IDs and for the administration features.
#include <wx/dialog.h>

#include "frame/AdminAnalysis.h"
#include "common/ui/ControlIds.h"

class CHtmlProvider;
class tcDocument;
class wxButton;
class wxCheckBox;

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

class CDlgAdmin : public wxDialog {
 public:
  CDlgAdmin(wxWindow* parent, tcDocument* doc);
  ~CDlgAdmin() override;

  void OnAnalyse(wxCommandEvent& event);
  void OnRepair(wxCommandEvent& event);
  void OnSaveReport(wxCommandEvent& event);
  void OnInfo(wxCommandEvent& event);
  void OnOptimiseIndexes(wxCommandEvent& event);
  void OnHelp(wxCommandEvent& event);
  void OnShowNodeIDs(wxCommandEvent& event);
  void OnAdvanced(wxCommandEvent& event);
  // True when the link was handled here.
  bool OnLinkClicked(const std::wstring& url);

  tcAdminPages& GetPages() { return m_Pages; }

 private:
  void ShowReport();
  tcDocument* m_pDoc;
  tcAdminPages m_Pages;
  wxCheckBox* m_pShowIDsCheck = nullptr;
  wxCheckBox* m_pAdvancedCheck = nullptr;
  CHtmlProvider* m_pHTML = nullptr;
};
