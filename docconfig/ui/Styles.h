#pragma once
// The Styles page of the structure editor: the document's style sets and the
// styles list (every element type and its attributes), with a notebook of
// tabs that edit the selected row's style. The page keeps the lists, the
// current style set and row, and the pending announcement of typed changes;
// each tab is a part of its own with its controls and handlers:
//   CStylesGeneral   character formatting, colours, surrounding texts
//   CStylesIndents   paragraph, alignment, indents, spacing, table role
//   CStylesBorders   the four borders around a live preview
//   CStylesAdvanced  the smart-style script
// Edits go straight into the style and are announced; re-rendering the views
// after typing waits until the typing pauses.
#include <wx/panel.h>
#include <wx/timer.h>

#include "common/CommandRegistry.h"

#include <map>
#include <string>
#include <vector>

#include "docconfig/StyleEdit.h"
#include "fendcore/misc/UIControlMap.h"
#include "common/ui/ControlIds.h"

class tcDocument;
class tcElement;
class tcEvent;
class tcStyle;
class tcStyles;
class wxButton;
class wxListCtrl;
class wxListEvent;
class wxNotebook;
class wxTextCtrl;
class CStylesIndents;
class CStylesBorders;
class CStylesAdvanced;
class CStylesGeneral;

// The page is what its buttons' commands act on ("styles.edit_style_sets",
// "styles.next_smart_style", "styles.previous_smart_style": its buttons run
// them through the registry, scripts and the stress tester name them); it
// is part of no document window.
class CStyles : public wxPanel, public tiCommandTarget {
 public:
  // Offsets into the block of control ids (see Ids()); the last three
  // name the commands of the smart-styles page's buttons and of the general
  // tab's Edit Numbering (their buttons are the tabs').
  enum {
    ID_LIST_STYLESETS,
    ID_EDIT_STYLESETS,
    ID_LIST_STYLES,
    ID_NEXT_SMART_STYLE,
    ID_PREVIOUS_SMART_STYLE,
    ID_EDIT_NUMBERING,
    ID_COUNT
  };
  // The control id of a button of a command (by its offset).
  static int ButtonId(int offset);
  static const CControlIds& Ids();
  static int Id(int offset) { return Ids().Id(offset); }
  // How long typing must pause before the views are re-rendered.
  static const int kRefreshDelayMs = 300;

  explicit CStyles(wxWindow* parent);
  ~CStyles() override;
  void Init(tcDocument* doc);
  void SelectElement(tcElement* element);

  void AddAllStyleSets();
  void AddAllStyles();
  tcStyle* GetStyle(int row);
  // Whether the user at work may change the styles (the right to edit the
  // structure and styles): the tabs' controls are enabled only then, and
  // follow it as it changes.
  bool MayEdit() const;
  // The selected row's style for an edit, or null: none selected, or the
  // right gone (the user told the rights sentence, the tabs showing the
  // style as it stays).
  tcStyle* StyleToEdit();
  void UpdateEnabledStates();
  void UpdateCurrentStyleSignpost();
  // Announces a pending text edit to the views now.
  void FlushStyleChange();
  // A typed change of the style: the document is changed now, the views are
  // told when typing pauses.
  void StyleTyped(tcStyle* style);

  void OnListStyleSets(wxListEvent& event);
  void OnListStyles(wxListEvent& event);

  // What a button's command does (by its offset: ID_EDIT_STYLESETS, the
  // style sets dialog, whose buttons follow the rights; ID_NEXT_SMART_STYLE,
  // ID_PREVIOUS_SMART_STYLE, the next or previous style with smart-style
  // conditions selected; ID_EDIT_NUMBERING, the numbering dialog of the
  // selected attribute's style, whose levels it takes on OK); whether it
  // may run now (the numbering for a numbered attribute's style, by a user
  // who may change the styles); why not (the rights sentence).
  void RunButton(int offset);
  bool ButtonEnabled(int offset) const;
  std::wstring ButtonRefusal(int offset) const;
  tiCommandTarget* OwningWindow() override { return nullptr; }

  int GetCurrentStyleSetIndex() const { return m_nCurrentStyleSet; }
  tcStyles* GetCurrentStyleSet() const { return m_pCurrentStyleSet; }
  int GetCurrentRow() const { return m_nCurrentRow; }
  const std::vector<tsStyleRow>& GetRows() const { return m_aRows; }
  // The selected row (null for none).
  const tsStyleRow* GetCurrentStyleRow() const;
  wxListCtrl* GetStyleSetList() const { return m_pStyleSetList; }
  wxListCtrl* GetStylesList() const { return m_pStylesList; }
  wxTextCtrl* GetSignpost() const { return m_pSignpost; }
  wxNotebook* GetNotebook() const { return m_pNotebook; }
  CStylesGeneral* GetGeneral() const { return m_pGeneral; }
  CStylesIndents* GetIndents() const { return m_pIndents; }
  CStylesBorders* GetBorders() const { return m_pBorders; }
  CStylesAdvanced* GetAdvanced() const { return m_pAdvanced; }
  const tcUIControlMap& GetControlMap() const { return m_ControlMap; }
  // Selects the row from code as a click does.
  void SelectRow(int row);

 private:
  static void OnDocumentEvent(tcEvent* evt, void* owner, void* p1, void* p2);
  static void OnRightsEvent(tcEvent* evt, void* owner, void* p1, void* p2);
  // The tabs show the selected style again.
  void ShowStyleAgain();
  // The row of that type and attribute selected again, where the list has
  // it.
  void SelectAgain(const tsStyleRow& keep);
  void BuildNotebook(tcDocument* doc);
  void OnRefreshTimer(wxTimerEvent&);
  void OnButton(wxCommandEvent& event);
  void EditStyleSets();
  void StepSmartStyle(bool next);

  tcDocument* m_pDoc = nullptr;
  int m_nCurrentStyleSet = -1;
  tcStyles* m_pCurrentStyleSet = nullptr;
  std::vector<tsStyleRow> m_aRows;
  int m_nCurrentRow = -1;
  tcElement* m_pFollowedElement = nullptr;

  wxListCtrl* m_pStyleSetList = nullptr;
  wxButton* m_pEditStyleSets = nullptr;
  wxListCtrl* m_pStylesList = nullptr;
  wxTextCtrl* m_pSignpost = nullptr;
  wxNotebook* m_pNotebook = nullptr;
  CStylesGeneral* m_pGeneral = nullptr;
  CStylesIndents* m_pIndents = nullptr;
  CStylesBorders* m_pBorders = nullptr;
  CStylesAdvanced* m_pAdvanced = nullptr;
  tcUIControlMap m_ControlMap;
  wxTimer m_RefreshTimer;
  bool m_bRefreshPending = false;
};
