#pragma once
// The find (and find-and-replace) dialog of the open document: a modeless
// window over the main window that steps through the matches of a text in
// every section, replaces them one by one or all at once, tags, filters or
// lists them. The search itself is tcFindReplace (search/FindReplace.h).
#include <map>
#include <memory>
#include <vector>

#include <wx/dialog.h>

#include "common/CommandRegistry.h"
#include "common/ui/ControlIds.h"
#include "fendcore/misc/UIControlMap.h"
#include "search/FindReplace.h"

class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxNotebook;
class wxPanel;
class wxBookCtrlEvent;
class CFieldList;
class COperandCompareConfig;
class CTextCtrl;
class tcBackgroundProcessingLocker;
class tcDebugContext;
class tcDocument;
class tcEvent;

// Offsets into the block of control ids of the find dialog (see
// FindDialogControlIds()). Quick-set i of the quick-sets menu has the id
// FindDialogId(ID_FIND_QUICKSET_FIRST) + i.
enum {
  ID_FIND_TEXT,
  ID_FIND_REPLACE_TEXT,
  ID_FIND_FIELDS,
  ID_FIND_REGEX,
  ID_FIND_WHOLEWORD,
  ID_FIND_CASE,
  ID_FIND_USEFILTERS,
  ID_FIND_FILTERMODE,
  ID_FIND_USEMASKS,
  ID_FIND_NOTEBOOK,
  ID_FIND_TIMESTAMPS,
  ID_FIND_MODIFIEDBY,
  ID_FIND_NEXT,
  ID_FIND_MODE,
  ID_FIND_REPLACE,
  ID_FIND_REPLACEALL,
  ID_FIND_TAG,
  ID_FIND_UNTAG,
  ID_FIND_FILTER_REVEAL,
  ID_FIND_FILTER_HIDE,
  ID_FIND_MATCHES,
  ID_FIND_HELP,
  ID_FIND_QUICKSETS,
  ID_FIND_QUICKSET_FIRST,
  ID_FIND_QUICKSET_RESET = ID_FIND_QUICKSET_FIRST + 27,
  ID_FIND_QUICKSET_LAST = ID_FIND_QUICKSET_FIRST + 30,
  ID_FIND_BULK,
  ID_FIND_COUNT
};
const CControlIds& FindDialogControlIds();
inline int FindDialogId(int offset) { return FindDialogControlIds().Id(offset); }

// The dialog is what its commands act on ("find.next", "find.matches",
// "find.replace", "find.replace_all", "find.tag_all", "find.untag_all",
// "find.filter_reveal", "find.filter_hide": its buttons, and Enter in the
// find text, run them through the registry, scripts and the stress tester
// name them); it is part of no document window.
class CDlgSearchAndReplace : public wxDialog, public tiCommandTarget {
 public:
  CDlgSearchAndReplace(wxWindow* parent, tcDocument* doc, bool replace, const wxPoint& pos, const wxSize& size);
  ~CDlgSearchAndReplace() override;
  // Destroyed without a close (its document closing), it ends as a close
  // ends it: the place and the recent texts kept, the lock released.
  bool Destroy() override;

  tcFindReplace& GetEngine() { return m_Engine; }
  bool IsReplaceMode() const { return m_Engine.bReplaceMode; }
  CTextCtrl* GetFindCtrl() const { return m_pFind; }
  CTextCtrl* GetReplaceCtrl() const { return m_pReplace; }
  wxNotebook* GetNotebook() const { return m_pNotebook; }
  wxChoice* GetModeChoice() const { return m_pMode; }
  const tcUIControlMap& GetControlMap() const { return m_ControlMap; }
  bool HoldsBackgroundLock() const { return m_pLock != nullptr; }
  // The stress tester driving the dialog (its own object, not owned here),
  // or null. Closing or destroying the dialog hands it back to the stress
  // tester, which removes it.
  void SetStressTest(void* tester) { m_pStressTest = tester; }
  void* GetStressTest() const { return m_pStressTest; }

  void ResetMatch();
  void AddRecentText(const std::wstring& text);
  void UpdateSearchModeChoice();
  void InitSearchContext();

  // Handlers (public so that tests and scripts can drive them).
  void OnFindText(wxCommandEvent& event);
  void OnReplaceText(wxCommandEvent& event);
  void OnOption(wxCommandEvent& event);
  void OnCommand(wxCommandEvent& event);
  void OnPageChanged(wxBookCtrlEvent& event);
  void OnSearchMode(wxCommandEvent& event);
  void OnHelpTip(wxCommandEvent& event);
  void OnShortcuts(wxCommandEvent& event);
  void OnShortcut(wxCommandEvent& event);
  void OnCloseButton(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  // Finds the next match ("find.next": its button, Enter, Replace with
  // nothing to replace).
  bool DoFind();
  // The actions its commands run (ID_FIND_NEXT, ID_FIND_MATCHES,
  // ID_FIND_REPLACE, ID_FIND_REPLACEALL, ID_FIND_TAG, ID_FIND_UNTAG,
  // ID_FIND_FILTER_REVEAL, ID_FIND_FILTER_HIDE); whether each may run now
  // (its command's rule);
  // the action's command run on this dialog through the registry, as the
  // user's choice; the buttons enabled as the rules say.
  void RunAction(int action);
  bool ActionEnabled(int action) const;
  void RunCommand(int action);
  void UpdateButtonStates();
  tiCommandTarget* OwningWindow() override { return nullptr; }

 private:
  void BuildControls();
  // The dialog's parts: the find page (the texts and the option boxes), the
  // search mode, the buttons, and the controls' events.
  wxPanel* FindPanel();
  // Grows the dialog to what its controls need as the toolkit measures them
  // once shown (never smaller than that from then on).
  void FitToShownControls();
  void AddOptionBoxes(wxPanel* panel, wxBoxSizer* s);
  void AddModeChoice(wxBoxSizer* top);
  void AddButtons(wxBoxSizer* top);
  void BindControls();
  void OnSearchModeChanged();
  void OnClosing();
  void DetachStressTest();
  // Lists every value that matches the find text, with its count, in a
  // file the desktop opens ("find.matches").
  void ListMatches();
  void Replace();
  void ReplaceAll();
  void TagAll(bool tag);
  void FilterAll(bool keep);
  // Shows the current match: its section's tab and entry, a preview rebuild.
  void ShowMatch();
  void RefreshPreviewOfSection(int section);
  static void OnEvent(tcEvent* evt, void* owner, void* p1, void* p2);

  tcFindReplace m_Engine;
  void* m_pStressTest = nullptr;
  tcDocument* m_pDoc = nullptr;
  int m_nModeBeforeCompare = 0;
  int m_nComparePage = -1;
  bool m_bClosed = false;
  std::unique_ptr<tcBackgroundProcessingLocker> m_pLock;
  std::unique_ptr<tcDebugContext> m_pDebugContext;

  wxNotebook* m_pNotebook = nullptr;
  wxWindow* m_pFindPage = nullptr;
  CTextCtrl* m_pFind = nullptr;
  CTextCtrl* m_pReplace = nullptr;
  wxChoice* m_pMode = nullptr;
  CFieldList* m_pFieldList = nullptr;
  COperandCompareConfig* m_pCompare = nullptr;
  std::map<int, wxWindow*> m_Buttons;
  tcUIControlMap m_ControlMap;
};
