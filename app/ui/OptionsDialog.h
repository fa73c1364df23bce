#pragma once
// The options dialog (Tools, Options): general options, keyboard shortcuts,
// interface fonts and the list of every user preference. The first three
// pages edit a working copy of the options, so Cancel discards their edits;
// OK copies the working copy back and saves it (tRunOptionsDialog). The
// catalog choice, participation in the improvement programme and the
// preference list take effect at once.
#include <wx/dialog.h>
#include <wx/panel.h>

#include <memory>

#include "app/Options.h"
#include "common/ui/ControlIds.h"

class tcDocument;
class CKeyboardShortcutChooser;
class CTextCtrl;
class tcDebugContext;
class tcProperties;
class wxCheckBox;
class wxChoice;
class wxListCtrl;
class wxListEvent;
class wxNotebook;
class wxButton;
class wxTextCtrl;

// Dialog size for a screen: the height 60 % of the screen height, at least
// 470; the width 1.5 times that, at most 95 % of the screen width.
wxSize tOptionsDialogSize(int screenWidth, int screenHeight);

class CDlgOptions : public wxDialog {
 public:
  explicit CDlgOptions(wxWindow* parent);
  ~CDlgOptions() override;
  wxNotebook* GetNotebook() const { return m_pNotebook; }
  // The copy of the options the pages edit, and whether a page changed a
  // font.
  tcInterfaceOptions& WorkingCopy() { return m_WorkingCopy; }
  const tcInterfaceOptions& WorkingCopy() const { return m_WorkingCopy; }
  bool FontsChanged() const { return m_bFontsChanged; }

 private:
  tcInterfaceOptions m_WorkingCopy;
  bool m_bFontsChanged = false;
  wxNotebook* m_pNotebook = nullptr;
  std::unique_ptr<tcDebugContext> m_pContext;
};

class COptionsGeneral : public wxPanel {
 public:
  // Offsets into the block of control ids (see Ids()).
  enum {
    ID_BROWSE_PROJECT,
    ID_BROWSE_BACKUP,
    ID_PROJECT,
    ID_BACKUP,
    ID_AUTOBACKUP,
    ID_INTERVAL,
    ID_LANGUAGE,
    ID_LANGUAGE_EDIT,
    ID_LANGUAGE_NEW,
    ID_PARTICIPATE,
    ID_COUNT
  };
  static const CControlIds& Ids();
  static int Id(int offset) { return Ids().Id(offset); }
  COptionsGeneral(wxWindow* parent, tcInterfaceOptions& working);
  void Init();
  void OnLanguage(wxCommandEvent& event);

 private:
  void OnProjectText(wxCommandEvent& event);
  void OnBackupText(wxCommandEvent& event);
  void OnBrowseProject(wxCommandEvent& event);
  void OnBrowseBackup(wxCommandEvent& event);
  void OnAutoBackup(wxCommandEvent& event);
  void OnInterval(wxCommandEvent& event);
  void OnEditCatalog(wxCommandEvent& event);
  void OnNewCatalog(wxCommandEvent& event);
  void OnParticipate(wxCommandEvent& event);
  void Browse(std::wstring& folder, wxTextCtrl* control);
  void OpenLocalisationEditor(bool newCatalog);

  tcInterfaceOptions& m_Working;
  CTextCtrl* m_pProject = nullptr;
  CTextCtrl* m_pBackup = nullptr;
  wxChoice* m_pLanguage = nullptr;
  wxButton* m_pEdit = nullptr;
  wxButton* m_pNew = nullptr;
  wxCheckBox* m_pParticipate = nullptr;
  bool m_bInitialising = false;
};

class COptionsKeyboard : public wxPanel {
 public:
  // Offsets into the block of control ids (see Ids()).
  enum {
    ID_LIST,
    ID_ADD,
    ID_REMOVE,
    ID_LOAD,
    ID_SAVE,
    ID_CHOOSER,
    ID_TEXT,
    ID_COUNT
  };
  static const CControlIds& Ids();
  static int Id(int offset) { return Ids().Id(offset); }
  COptionsKeyboard(wxWindow* parent, tcInterfaceOptions& working);
  void Init();
  // The display name of entry i of the working copy's table.
  wxString GetShortcutName(size_t i) const;
  // Selects entry i as a click on its row does (-1: none).
  void SelectEntry(long i);
  long GetSelection() const { return m_nSelected; }
  wxListCtrl* GetList() const { return m_pList; }
  CKeyboardShortcutChooser* GetChooser() const { return m_pChooser; }
  CTextCtrl* GetTextControl() const { return m_pText; }

 private:
  void FillList();
  void SelectAndShow(long row);
  void OnSelected(wxListEvent& event);
  void OnAdd(wxCommandEvent& event);
  void OnRemove(wxCommandEvent& event);
  void OnLoad(wxCommandEvent& event);
  void OnSave(wxCommandEvent& event);
  void OnKeyChosen(wxCommandEvent& event);
  void OnText(wxCommandEvent& event);

  tcInterfaceOptions& m_Working;
  wxListCtrl* m_pList = nullptr;
  wxButton* m_pAdd = nullptr;
  wxButton* m_pRemove = nullptr;
  wxButton* m_pLoad = nullptr;
  wxButton* m_pSave = nullptr;
  CKeyboardShortcutChooser* m_pChooser = nullptr;
  CTextCtrl* m_pText = nullptr;
  long m_nSelected = -1;
};

class COptionsFonts : public wxPanel {
 public:
  // Offsets into the block of control ids (see Ids()).
  enum {
    ID_LIST,
    ID_FACE,
    ID_SIZE,
    ID_COUNT
  };
  static const CControlIds& Ids();
  static int Id(int offset) { return Ids().Id(offset); }
  // fontsChanged is set when a face or a size is chosen.
  COptionsFonts(wxWindow* parent, tcInterfaceOptions& working, bool& fontsChanged);
  void Init();
  void SelectRow(long row);
  wxListCtrl* GetList() const { return m_pList; }
  wxChoice* GetFaceChoice() const { return m_pFace; }
  wxChoice* GetSizeChoice() const { return m_pSize; }
  long GetSelectedItem() const { return m_nItem; }

 private:
  void FillList();
  void UpdateControls();
  void OnSelected(wxListEvent& event);
  void OnFace(wxCommandEvent& event);
  void OnSize(wxCommandEvent& event);

  tcInterfaceOptions& m_Working;
  bool& m_bFontsChanged;
  wxChoice* m_pFace = nullptr;
  wxChoice* m_pSize = nullptr;
  wxListCtrl* m_pList = nullptr;
  long m_nRow = -1;
  long m_nItem = -1;
};

// What OK does: copy the working copy into the live options, save them,
// announce changed fonts, re-read the AI key, the word-count and automatic
// check-out settings (applied to the check-out controller of the open
// document, null: none).
void tApplyOptionsDialog(wxWindow* mainWindow, const CDlgOptions& dialog, tcDocument* open);
// The Tools, Options command: records the usage event, shows the dialog
// modally and applies it on OK. Returns the dialog's result.
int tRunOptionsDialog(wxWindow* mainWindow, tcDocument* open);
