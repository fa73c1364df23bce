#pragma once
// The cross-reference editor: a modal dialog that edits one
// cross-reference node in place. Entries are picked from a section's entry
// list (with an incremental search), senses from the selected entry, and
// the targets are added, removed, reordered and typed in the references
// list; the preview shows the edited entry, its targets with the referenced
// senses framed, and the entries that refer to it. Every edit goes to the
// node at once; the opener asks for permission before and reports after.
#include <memory>
#include <vector>

#include <wx/dialog.h>

#include "common/CommandRegistry.h"
#include <wx/listctrl.h>

#include "preview/Format.h"
#include "section/RefEdit.h"
#include "common/ui/ControlIds.h"

class wxButton;
class wxChoice;
class wxListEvent;
class wxStaticText;
class wxTextCtrl;
class CHtmlProvider;
class tcLanguage;
class tcReferences;

// Offsets into the block of control ids of the cross-reference editor (see
// RefEditControlIds()).
enum {
  ID_REFEDIT_SEARCH,
  ID_REFEDIT_ENTRIES,
  ID_REFEDIT_SENSES,
  ID_REFEDIT_REFS,
  ID_REFEDIT_SECTIONS,
  ID_REFEDIT_TYPES,
  ID_REFEDIT_MOVEUP,
  ID_REFEDIT_MOVEDOWN,
  ID_REFEDIT_ADD,
  ID_REFEDIT_ADDSENSE,
  ID_REFEDIT_REMOVE,
  ID_REFEDIT_COUNT
};
const CControlIds& RefEditControlIds();
inline int RefEditId(int offset) { return RefEditControlIds().Id(offset); }

// The entries of one section as the model lists them (virtual).
class CEntryList : public wxListCtrl {
 public:
  CEntryList(wxWindow* parent, wxWindowID id, const tcRefEditModel* model);
  // The model's entries, shown anew.
  void ShowEntries();
  wxString OnGetItemText(long item, long column) const override;

 private:
  const tcRefEditModel* m_pModel;
};

// The editor is what its buttons' commands act on ("references.add_entry",
// "references.add_sense", "references.remove", "references.move_up",
// "references.move_down": its buttons and the lists' double clicks run them
// through the registry, scripts and the stress tester name them), each
// enabled for what it acts on and only while the user may edit entries; it
// is part of no document window.
class CDlgRefEdit : public wxDialog, public tiCommandTarget {
 public:
  CDlgRefEdit(wxWindow* parent, const wxSize& size, tcLanguage* section, tcReferences* refs, const SFormat& format);
  ~CDlgRefEdit() override;

  bool m_bChangesMade = false;
  // The stress tester's tester of this editor while a stress test runs.
  void* m_pStressTest = nullptr;

  // Pieces for tests.
  CEntryList* GetEntryList() const { return m_pEntries; }
  wxListCtrl* GetSensesList() const { return m_pSenses; }
  wxListCtrl* GetRefsList() const { return m_pRefs; }
  wxChoice* GetTypes() const { return m_pTypes; }
  wxTextCtrl* GetSearch() const { return m_pSearch; }
  const tcRefEditModel& GetModel() const { return m_model; }
  const std::string& GetPreviewPage() const { return m_sPreview; }
  int GetSelectedRef() const { return m_nSelectedRef; }

  void OnSize(wxSizeEvent& event);
  void OnSearchChange(wxCommandEvent& event);
  void OnLemmasItemSelected(wxListEvent& event);
  void OnSenseSelected(wxListEvent& event);
  void OnRefSelected(wxListEvent& event);
  void OnLemmasItemActivated(wxListEvent& event);
  void OnSensesDClick(wxListEvent& event);
  void OnRefsDClick(wxListEvent& event);
  void OnChoiceTypes(wxCommandEvent& event);
  void OnChoiceSections(wxCommandEvent& event);

  // What a button's command does (by the button's offset: ID_REFEDIT_MOVEUP
  // .. ID_REFEDIT_REMOVE); whether it may run now (the row it acts on, the
  // right to edit entries) and why not, for the user, where his rights
  // refuse it.
  void RunButton(int offset);
  bool ButtonEnabled(int offset) const;
  std::wstring ButtonRefusal(int offset) const;
  tiCommandTarget* OwningWindow() override { return nullptr; }

 private:
  void PlaceControls();
  void InitEntryList();
  void UpdateSenses();
  void RebuildRefs();
  void SetRefSelection(int row);
  void SelectRefRowOf(const tcNode* node);
  void OnRefSelectionChange();
  void UpdatePreview();
  void Edited();
  // The buttons as their commands' rules say.
  void UpdateButtons();
  void OnButton(wxCommandEvent& event);
  static void OnRightsEvent(class tcEvent* evt, void* owner, void* p1, void* p2);
  void MoveSelected(bool up);
  void AddSelectedEntry();
  void AddSelectedSense();
  void RemoveSelected();

  tcRefEditModel m_model;
  SFormat m_Format;
  std::vector<tsRefRow> m_rows;
  std::vector<tsSenseRow> m_senseRows;
  int m_nSelectedLemma = -1, m_nSelectedSense = -1, m_nSelectedRef = -1;
  wxChoice* m_pSections = nullptr;
  wxTextCtrl* m_pSearch = nullptr;
  CEntryList* m_pEntries = nullptr;
  wxListCtrl* m_pSenses = nullptr;
  wxListCtrl* m_pRefs = nullptr;
  wxChoice* m_pTypes = nullptr;
  wxStaticText* m_pHint = nullptr;
  wxButton *m_pMoveUp = nullptr, *m_pMoveDown = nullptr, *m_pAdd = nullptr, *m_pAddSense = nullptr,
           *m_pRemove = nullptr, *m_pClose = nullptr;
  CHtmlProvider* m_pPreview = nullptr;
  std::string m_sPreview;

  wxDECLARE_EVENT_TABLE();
};

// Opens the editor for the node as the tree's "Edit cross-references"
// does, after asking for its entry; true when something changed.
bool tEditReferences(wxWindow* parent, tcReferences* refs, const SFormat& format);
