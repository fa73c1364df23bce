#pragma once
// The localisation editor: lists every interface text key with its English
// text and the translation of the catalog being edited; the user filters,
// sorts and edits translations, saves the catalog ("*.lang") and can apply
// the edited texts to the running interface. Modeless, one at a time.
#include <wx/dialog.h>

#include "common/CommandRegistry.h"
#include "common/LocaliseCatalog.h"
#include "common/ui/ControlIds.h"

class wxListCtrl;
class wxListEvent;
class wxStaticText;
class wxTextCtrl;

// The dialog is what its commands act on ("localise.save",
// "localise.save_as", "localise.apply": its buttons run them through the
// registry, scripts and the stress tester name them); it is part of no
// document window.
class CDlgLocalise : public wxDialog, public tiCommandTarget {
 public:
  // Offsets into the block of control ids (see Ids()).
  enum {
    ID_LIST,
    ID_ORIGINAL,
    ID_TRANSLATION,
    ID_SAVE,
    ID_SAVEAS,
    ID_FILTER,
    ID_APPLY,
    ID_COUNT
  };
  static const CControlIds& Ids();
  static int Id(int offset) { return Ids().Id(offset); }
  // x or y below 0 centres the dialog on its parent.
  CDlgLocalise(wxWindow* parent, bool newCatalog, int x, int y, int width, int height);
  ~CDlgLocalise() override;

  tcLocaliseCatalog& GetCatalog() { return m_catalog; }
  wxListCtrl* GetList() const { return m_pList; }
  // Runs the close button's steps; false when the dialog stays open.
  bool TryClose();
  // What its commands run: Save (with no file name yet, Save as), Save as
  // (the file asked for) and Apply (the edited texts given to the running
  // interface).
  void Save();
  void SaveAs();
  void Apply();
  tiCommandTarget* OwningWindow() override { return nullptr; }

 private:
  void FillList(const std::vector<size_t>& rows);
  void UpdateTitle();
  void ShowSelected();
  // The list row's translation cell, marked (and in the held-back colour)
  // when the catalogue holds the translation back.
  void ShowTranslation(long row);
  // Shows or hides the note under the translation box.
  void ShowHeldBack(bool heldBack);
  // The save step and the save-as step; true when the catalogue was
  // saved. A failed save is told once and leaves it modified.
  bool SaveStep();
  bool SaveAsStep();

  void OnSelected(wxListEvent& event);
  void OnColumnClick(wxListEvent& event);
  void OnTranslationText(wxCommandEvent& event);
  void OnFilterText(wxCommandEvent& event);
  void OnClose(wxCommandEvent& event);

  tcLocaliseCatalog m_catalog;
  wxListCtrl* m_pList = nullptr;
  wxTextCtrl* m_pTranslation = nullptr;
  wxTextCtrl* m_pOriginal = nullptr;
  wxTextCtrl* m_pFilter = nullptr;
  wxStaticText* m_pHeldBack = nullptr;
  long m_nSelectedRow = -1;
  long m_nSelectedEntry = -1;
  bool m_bUpdating = false;
};

// Opens the editor over the main window (replacing one already open),
// centred, two thirds of the main window's size plus 20 (the main window
// counted as at least 200 by 200).
CDlgLocalise* tOpenLocalisationEditor(wxWindow* mainWindow, bool newCatalog);
// The open editor, or null.
CDlgLocalise* tGetLocalisationEditor();
