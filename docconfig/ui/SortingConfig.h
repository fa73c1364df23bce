#pragma once
// The sorting dialog: the document's sort methods and, per section, the
// method that orders its entries. Every action changes the document at
// once (docconfig/SortingConfig.h); the dialog has only a Close button.
#include <wx/dialog.h>
#include <wx/panel.h>
#include "common/ui/ControlIds.h"

class tcDocument;
class wxButton;
class wxListCtrl;
class wxListEvent;

class CSortingConfig : public wxPanel {
 public:
  // Offsets into the block of control ids (see Ids()).
  enum {
    ID_METHODS,
    ID_SECTIONS,
    ID_SELECT,
    ID_NOSORT,
    ID_RESORT,
    ID_ADD,
    ID_RENAME,
    ID_DELETE,
    ID_CONFIGURE,
    ID_LOAD,
    ID_SAVE,
    ID_COUNT
  };
  static const CControlIds& Ids();
  static int Id(int offset) { return Ids().Id(offset); }
  explicit CSortingConfig(wxWindow* parent);
  ~CSortingConfig() override;
  void Init(tcDocument* doc);
  void RefreshLanguages();
  void UpdateButtons();
  void UpdateMethodButtons();

  wxListCtrl* GetMethods() const { return m_pMethods; }
  wxListCtrl* GetSections() const { return m_pSections; }
  int GetMethodRow() const { return m_nMethod; }
  int GetSectionRow() const { return m_nSection; }

  void OnListSortMethods(wxListEvent& e);
  void OnListLanguages(wxListEvent& e);
  void OnChange(wxCommandEvent&);
  void OnNoSort(wxCommandEvent&);
  void OnResort(wxCommandEvent&);
  void OnAddSortMethod(wxCommandEvent&);
  void OnRenSortMethod(wxCommandEvent&);
  void OnDelSortMethod(wxCommandEvent&);
  void OnConfigureSortMethod(wxCommandEvent&);
  void OnLoadSortMethod(wxCommandEvent&);
  void OnSaveSortMethod(wxCommandEvent&);

 private:
  void AppendMethodRow(int index);
  void RenumberMethods();
  void SelectMethodRow(int row);

  tcDocument* m_pDoc = nullptr;
  wxListCtrl* m_pMethods = nullptr;
  wxListCtrl* m_pSections = nullptr;
  int m_nMethod = -1;
  int m_nSection = -1;
};

class CDlgConfigureSorting : public wxDialog {
 public:
  CDlgConfigureSorting(wxWindow* parent, tcDocument* doc, const wxSize& size);
  ~CDlgConfigureSorting() override;
  CSortingConfig* GetPage() const { return m_pPage; }

 private:
  tcDocument* m_pDoc;
  CSortingConfig* m_pPage = nullptr;
};
