#pragma once
// The section editor: a panel with a toolbar (rename/edit, move up, move
// down, delete, add) over the list of the document's sections, shown in a
// modal dialog. Changes take effect at once.
#include <wx/panel.h>

#include <memory>

class tcDebugContext;
class tcDocument;
class tcUIControlMap;
class wxListCtrl;
class wxListEvent;
class wxToolBar;

class CEditSections : public wxPanel {
 public:
  CEditSections(wxWindow* parent, tcDocument* doc);
  ~CEditSections() override;

  void RefreshSectionList();
  void OnListItemActivated(wxListEvent& event);
  void OnCommandGeneric(wxCommandEvent& event);

  wxListCtrl* GetList() const { return m_pList; }
  wxToolBar* GetToolBar() const { return m_pToolBar; }
  // The id of a toolbar tool by its command name ("Edit", "MoveUp", ...).
  int GetToolID(const std::wstring& command) const;

 private:
  int SelectedRow() const;

  tcDocument* m_pDoc;
  wxListCtrl* m_pList = nullptr;
  wxToolBar* m_pToolBar = nullptr;
  std::unique_ptr<tcUIControlMap> m_pControls;
  std::unique_ptr<tcDebugContext> m_pContext;
};

// Tools entry "[Advanced] Section editor": the editor of doc, the document
// its opener names, in a modal dialog (nothing without a document).
void tSectionEditor(tcDocument* doc);
