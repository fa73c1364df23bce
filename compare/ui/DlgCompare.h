#pragma once
// The compare dialog: the open document beside a document read from a file,
// their entries paired in a list of five coloured classes, a preview of the
// selected items, and pages for the merge actions, the settings, the batch
// merge, the merge restrictions and the structure commands. Modeless; the
// logic is tcCompareSession's.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <wx/dialog.h>

#include "common/CommandRegistry.h"
#include <wx/listctrl.h>

#include "common/ui/ControlHelpers.h"
#include <wx/panel.h>

#include "compare/CompareSession.h"
#include "fendcore/misc/UIControlMap.h"
#include "common/ui/ControlIds.h"

class CBatchMerge;
class tcEvent;
class CCompareList;
class CHtmlProvider;
class CPropertiesPanel;
class CRestrict;
class wxButton;
class wxCheckBox;
class wxNotebook;

// Offsets into the block of control ids of the compare dialog and its pages
// (see CompareControlIds()).
enum {
  ID_COMPARE_BATCH_SELECTION,
  ID_COMPARE_BATCH_ADDALL,
  ID_COMPARE_BATCH_REPLACEALWAYS,
  ID_COMPARE_BATCH_REPLACENEWER,
  ID_COMPARE_BATCH_MERGEALL,
  ID_COMPARE_BATCH_RUN,
  ID_COMPARE_SCRIPT,
  ID_COMPARE_RESTRICT_ATTRS,
  ID_COMPARE_RESTRICT_VALUES,
  ID_COMPARE_RESTRICT_FIELDS,
  ID_COMPARE_NOTEBOOK,
  ID_COMPARE_LIST,
  ID_COMPARE_DELETE,
  ID_COMPARE_TAG,
  ID_COMPARE_ADD,
  ID_COMPARE_MERGE,
  ID_COMPARE_REPLACE,
  ID_COMPARE_REPORT_FULL,
  ID_COMPARE_REPORT_SHOWN,
  ID_COMPARE_SHOW_ONLYLEFT,
  ID_COMPARE_SHOW_ONLYRIGHT,
  ID_COMPARE_SHOW_DIFFERENT,
  ID_COMPARE_SHOW_NEWER,
  ID_COMPARE_SHOW_SAME,
  ID_COMPARE_SAMEID,
  ID_COMPARE_STRICT,
  ID_COMPARE_AUTOSELECT,
  ID_COMPARE_DIFFCOUNTS,
  ID_COMPARE_SECTIONS_LEFT,
  ID_COMPARE_SECTIONS_RIGHT,
  ID_COMPARE_APPLY,
  ID_COMPARE_SELECTALL,
  ID_COMPARE_COUNT
};
const CControlIds& CompareControlIds();
inline int CompareId(int offset) { return CompareControlIds().Id(offset); }

// The dialog is what its commands act on ("compare.add", "compare.delete",
// "compare.merge", "compare.replace", "compare.tag_all",
// "compare.batch_merge", "compare.run_script", "compare.select_all",
// "compare.save_report", "compare.save_report_shown",
// "compare.apply_sections" and the structure page's:
// its buttons and keys run them through the registry, scripts and the
// stress tester name them); it is part of no document window.
class CDlgCompare : public wxDialog, public tiCompareView, public tiCommandTarget {
 public:
  // otherPath: the file to compare with (may be null); host: the document
  // windows of the left document (null: none); onClose runs when the user
  // closes the dialog, before it is destroyed.
  CDlgCompare(const wchar_t* otherPath, wxWindow* parent, tcDocument* left, const wxSize& size, bool outputText,
              std::unique_ptr<tiCompareHost> host = nullptr, std::function<void()> onClose = nullptr);
  ~CDlgCompare() override;
  // The comparison lets go of the documents at once; the window goes later.
  bool Destroy() override;

  tcCompareSession& GetSession() { return *m_pSession; }
  CCompareList* GetList() const { return m_pList; }
  wxWindow* FindControl(int id) const { return FindWindow(id); }
  wxWindow* GetStructureButton(const std::wstring& name) const { return m_ControlMap.GetControl(name); }

  void UpdateTitle();
  void UpdateButtonStates();
  void UpdateSectionControls();
  void UpdatePreview();
  // The last page the preview showed (UTF-8).
  const std::string& GetPreviewPage() const { return m_sPreviewPage; }

  // Commands (also reachable from tests).
  void SelectAll();
  // Delete and Add as their buttons run them: on the rows shown selected,
  // asking once where several entries go or an entry would be doubled.
  void DeleteSelected();
  void AddSelected();
  // Merge and Replace on the one row selected.
  void MergeSelected();
  void ReplaceSelected();
  // The actions on the selected rows its commands run: ID_COMPARE_DELETE,
  // ID_COMPARE_ADD, ID_COMPARE_MERGE, ID_COMPARE_REPLACE; whether each may
  // run now (its button's state, its command's rule).
  void RunRowAction(int action);
  bool RowActionEnabled(int action) const;
  // Runs the action's command on this dialog through the registry, as the
  // user's choice.
  void RunRowCommand(int action);
  // Runs the named command on this dialog through the registry, as the
  // user's choice (the structure page's buttons: "compare.compare_structure",
  // "compare.merge_structure", "compare.merge_users").
  void RunDialogCommand(const std::string& name);
  // The other actions on the open document its commands run: ID_COMPARE_TAG
  // ("compare.tag_all": tags the left entries of the rows shown),
  // ID_COMPARE_BATCH_RUN ("compare.batch_merge": asks, then runs the batch
  // page's merge) and ID_COMPARE_SCRIPT ("compare.run_script": asks for the
  // script file), and ID_COMPARE_SELECTALL ("compare.select_all", its
  // button and Ctrl+A: every row shown selected), ID_COMPARE_REPORT_FULL
  // and ID_COMPARE_REPORT_SHOWN ("compare.save_report",
  // "compare.save_report_shown": the report of every row or of the rows
  // shown, saved where the user chooses) and ID_COMPARE_APPLY
  // ("compare.apply_sections": the sections chosen compared); whether each
  // may run now (its command's rule).
  void RunDialogAction(int action);
  bool DialogActionEnabled(int action) const;
  tiCommandTarget* OwningWindow() override { return nullptr; }
  void SelectRows(const std::vector<int>& rows);
  void RunBatchMerge(const tsBatchMergeOptions& options);
  // Writes the report to path (asks for one when empty); false when nothing
  // was written.
  bool SaveHTMLReport(const std::wstring& defaultName, bool all, const std::wstring& path = std::wstring());
  bool OnPreviewLink(const wchar_t* link);
  void RunStructureCommand(const std::wstring& name);

  // tiCompareView.
  void RowsRebuilt() override;
  void RowInserted(int row) override;
  void RowChanged(int row) override;
  void RowDeleted(int row) override;
  void StateChanged() override;

 private:
  void BuildActionPage(wxWindow* page);
  void BuildSettingsPage(wxWindow* page);
  void BuildStructurePage(wxWindow* page);
  void ApplySelectionToList();
  void SyncSelectionFromList();
  void SizeColumns();

  void OnIdle(wxIdleEvent& e);
  void OnSize(wxSizeEvent& e);
  void OnClose(wxCloseEvent& e);
  void OnListSelect(wxListEvent& e);
  void OnListDeselect(wxListEvent& e);
  void OnListFocus(wxListEvent& e);
  void OnButton(wxCommandEvent& e);
  // A key of the dialog's table: the command whose key it is.
  void OnCommandKey(wxCommandEvent& e);
  void OnCheck(wxCommandEvent& e);
  void OnSectionSelected(wxListEvent& e);
  // The rows or the user's rights changed: the buttons follow at idle time.
  static void OnRightsEvent(tcEvent* evt, void* owner, void* p1, void* p2);

  std::unique_ptr<tiCompareHost> m_pHost;
  std::unique_ptr<tcCompareSession> m_pSession;
  std::function<void()> m_OnClose;
  CCompareList* m_pList = nullptr;
  wxNotebook* m_pNotebook = nullptr;
  CHtmlProvider* m_pHtml = nullptr;
  CBatchMerge* m_pBatch = nullptr;
  CRestrict* m_pRestrict = nullptr;
  CPropertiesPanel* m_pProperties = nullptr;
  wxListCtrl* m_pSectionsLeft = nullptr;
  wxListCtrl* m_pSectionsRight = nullptr;
  std::vector<wxWindow*> m_aSectionControls;
  tcUIControlMap m_ControlMap;
  std::map<std::wstring, std::wstring> m_Tooltips;
  bool m_bSelectingAll = false;
  bool m_bSyncing = false;
  bool m_bButtonsStale = false;
  std::string m_sPreviewPage;
};

// The compare list: a virtual list whose rows are the session's.
class CCompareList : public wxListCtrl {
 public:
  CCompareList(wxWindow* parent, tcCompareSession& session);
  wxString OnGetItemText(long item, long column) const override;
  wxListItemAttr* OnGetItemAttr(long item) const override;

 private:
  tcCompareSession& m_Session;
  mutable wxListItemAttr m_Attr;
  mutable tcColumnTextFitter m_Fitter;
};

// The batch page: the batch options and the script button.
class CBatchMerge : public wxPanel {
 public:
  CBatchMerge(wxWindow* parent, CDlgCompare* dialog);
  void Init(tcDocument* doc);
  tsBatchMergeOptions m_Options;

 private:
  void OnCheck(wxCommandEvent& e);
  void OnRun(wxCommandEvent& e);
  CDlgCompare* m_pDialog;
  wxCheckBox* m_apBoxes[5] = {};
  wxButton* m_pRun = nullptr;
};

// The merge restrictions page: the field list and the list-value conditions.
class CRestrict : public wxPanel {
 public:
  CRestrict(wxWindow* parent, CDlgCompare* dialog, tcDocument* left);
  // The right document has loaded: offer its list attributes.
  void FillListAttributes();
  // The unticked rows of the field list.
  std::vector<tcCloneContext::tcField> GetIgnoredFields() const;

 private:
  // The values of the offered attribute of that row (-1: none) beside it.
  void ShowValuesOf(int row);
  void OnValueToggled(wxCommandEvent& e);
  CDlgCompare* m_pDialog;
  class CFieldList* m_pFields = nullptr;
  class wxListBox* m_pAttrs = nullptr;
  class wxCheckListBox* m_pValues = nullptr;
  std::vector<const tcAttribute*> m_apOffered;
  int m_nSelectedAttr = -1;
};
