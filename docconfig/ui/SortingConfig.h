#pragma once
// The sorting dialog: the document's sort methods and, per section, the
// method that orders its entries. Every action changes the document at
// once (docconfig/SortingConfig.h); the dialog has only a Close button.
#include <wx/dialog.h>
#include <wx/panel.h>

#include <string>

#include "common/CommandRegistry.h"
#include "common/ui/ControlIds.h"

class tcDocument;
class wxButton;
class wxListCtrl;
class wxListEvent;

// The page is what its buttons' commands act on ("sorting.select",
// "sorting.no_sort", "sorting.resort", "sorting.add_method",
// "sorting.rename_method", "sorting.delete_method",
// "sorting.configure_method", "sorting.load_method",
// "sorting.save_method": its buttons run them through the registry,
// scripts and the stress tester name them); it is part of no document
// window.
class CSortingConfig : public wxPanel, public tiCommandTarget {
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

  // What a button's command does (by the button's offset, ID_SELECT ..
  // ID_SAVE); whether it may run now (its command's rule: the selected rows
  // and the user's right to change the structure) and why not, for the
  // user, where the user's rights refuse it.
  void RunButton(int offset);
  bool ButtonEnabled(int offset) const;
  std::wstring ButtonRefusal(int offset) const;
  tiCommandTarget* OwningWindow() override { return nullptr; }

 private:
  void OnButton(wxCommandEvent& e);
  static void OnRightsEvent(class tcEvent* evt, void* owner, void* p1, void* p2);
  void AssignMethod();
  void NoSort();
  void Resort();
  void AddMethod();
  void RenameMethod();
  void DeleteMethod();
  void ConfigureMethod();
  void LoadMethod();
  void SaveMethod();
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
  CSortingConfig* m_pPage = nullptr;
};
