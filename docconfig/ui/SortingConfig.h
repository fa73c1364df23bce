#pragma once
// The sorting dialog: the document's sort methods and, per section, the
// method that orders its entries. Every action changes the document at
// once (docconfig/SortingConfig.h); the dialog has only a Close button.
#include <wx/dialog.h>
#include <wx/panel.h>

class tcDocument;
class wxButton;
class wxListCtrl;
class wxListEvent;

class CSortingConfig : public wxPanel {
 public:
  enum {
    ID_METHODS = 9200,
    ID_SECTIONS = 9201,
    ID_SELECT = 9202,
    ID_NOSORT = 9203,
    ID_RESORT = 9204,
    ID_ADD = 9205,
    ID_RENAME = 9206,
    ID_DELETE = 9207,
    ID_CONFIGURE = 9208,
    ID_LOAD = 9209,
    ID_SAVE = 9210,
  };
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
