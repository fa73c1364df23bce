#pragma once
// The section editor: a panel with a toolbar (rename/edit, move up, move
// down, delete, add) over the list of the document's sections, shown in a
// modal dialog. Changes take effect at once.
#include <wx/panel.h>

#include <memory>
#include <string>

#include "common/CommandRegistry.h"

class tcDebugContext;
class tcDocument;
class tcUIControlMap;
class wxListCtrl;
class wxListEvent;
class wxToolBar;
class wxWindow;

// The panel is what its tools' commands act on ("section_editor.edit",
// "section_editor.move_up", "section_editor.move_down",
// "section_editor.delete", "section_editor.add": its tools run them through
// the registry, scripts and the stress tester name them); it is part of no
// document window.
class CEditSections : public wxPanel, public tiCommandTarget {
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

  // What a tool's command does (by the tool's command name); whether it may
  // run now (its command's rule) and why not, for the user, where the
  // user's rights or the document's storage refuse it.
  void RunTool(const std::wstring& tool);
  bool ToolEnabled(const std::wstring& tool) const;
  std::wstring ToolRefusal() const;
  // The tools enabled as their commands' rules say.
  void UpdateToolStates();
  tiCommandTarget* OwningWindow() override { return nullptr; }

 private:
  int SelectedRow() const;
  static void OnRightsEvent(class tcEvent* evt, void* owner, void* p1, void* p2);

  tcDocument* m_pDoc;
  wxListCtrl* m_pList = nullptr;
  wxToolBar* m_pToolBar = nullptr;
  std::unique_ptr<tcUIControlMap> m_pControls;
  std::unique_ptr<tcDebugContext> m_pContext;
};

// Tools entry "[Advanced] Section editor": the editor of doc, the document
// its opener names, in a modal dialog over the window of parent (the window
// that chose it; nothing without a document).
void tSectionEditor(tcDocument* doc, wxWindow* parent);
