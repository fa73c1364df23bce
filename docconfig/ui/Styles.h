#pragma once
// The Styles page of the structure editor: the document's style sets, the
// styles list (every element type and its attributes) and, for the selected
// row, the General tab of character formatting and surrounding texts. Edits
// go straight into the style and are announced; re-rendering the views after
// typing waits until the typing pauses.
#include <wx/colour.h>
#include <wx/panel.h>
#include <wx/timer.h>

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
class wxChoice;
class wxListCtrl;
class wxListEvent;
class wxNotebook;
class wxTextCtrl;
class CStylesIndents;
class CStylesBorders;
class CStylesAdvanced;

class CStyles : public wxPanel {
 public:
  // Offsets into the block of control ids (see Ids()).
  enum {
    ID_LIST_STYLESETS,
    ID_EDIT_STYLESETS,
    ID_LIST_STYLES,
    ID_CHOICE_FONT,
    ID_CHOICE_FONTSIZE,
    ID_CHOICE_BOLD,
    ID_CHOICE_ITALIC,
    ID_CHOICE_UNDERLINE,
    ID_CHOICE_SUPERSCRIPT,
    ID_CHOICE_SUBSCRIPT,
    ID_CHOICE_SMALLCAPS,
    ID_CHOICE_CAPS,
    ID_EDIT_NUMBERING,
    ID_TEXT_BEFOREI,
    ID_TEXT_AFTERI,
    ID_TEXT_BEFOREO,
    ID_TEXT_AFTERO,
    ID_TEXT_COLOURF,
    ID_TEXT_COLOURB,
    ID_PICK_COLOURF,
    ID_PICK_COLOURB,
    ID_CLEAR_COLOURF,
    ID_CLEAR_COLOURB,
    ID_TEXT_BEFOREG,
    ID_TEXT_AFTERG,
    ID_TEXT_BETWEEN,
    ID_COUNT
  };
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
  void UpdateEnabledStates();
  void UpdateCurrentStyleSignpost();
  void UpdateColourButtons();
  // Announces a pending text edit to the views now.
  void FlushStyleChange();
  // A typed change of the style: the document is changed now, the views are
  // told when typing pauses.
  void StyleTyped(tcStyle* style);

  void OnListStyleSets(wxListEvent& event);
  void OnEditStyleSets(wxCommandEvent&);
  void OnListStyles(wxListEvent& event);
  void OnChoiceFont(wxCommandEvent& e);
  void OnChoiceFontSize(wxCommandEvent& e);
  void OnChoiceBold(wxCommandEvent& e);
  void OnChoiceItalic(wxCommandEvent& e);
  void OnChoiceUnderline(wxCommandEvent& e);
  void OnChoiceSuperscript(wxCommandEvent& e);
  void OnChoiceSubscript(wxCommandEvent& e);
  void OnChoiceSmallCaps(wxCommandEvent& e);
  void OnChoiceCaps(wxCommandEvent& e);
  void OnTextBeforeI(wxCommandEvent& e);
  void OnTextAfterI(wxCommandEvent& e);
  void OnTextBeforeO(wxCommandEvent& e);
  void OnTextAfterO(wxCommandEvent& e);
  void OnTextColourF(wxCommandEvent& e);
  void OnTextColourB(wxCommandEvent& e);
  void OnTextBeforeG(wxCommandEvent& e);
  void OnTextAfterG(wxCommandEvent& e);
  void OnTextBetween(wxCommandEvent& e);
  void OnPickColourF(wxCommandEvent&);
  void OnPickColourB(wxCommandEvent&);
  void OnClearColourF(wxCommandEvent&);
  void OnClearColourB(wxCommandEvent&);
  void OnEditNumbering(wxCommandEvent&);
  void OnNextSmartStyle(wxCommandEvent&);
  void OnPreviousSmartStyle(wxCommandEvent&);

  int GetCurrentStyleSetIndex() const { return m_nCurrentStyleSet; }
  tcStyles* GetCurrentStyleSet() const { return m_pCurrentStyleSet; }
  int GetCurrentRow() const { return m_nCurrentRow; }
  const std::vector<tsStyleRow>& GetRows() const { return m_aRows; }
  wxListCtrl* GetStyleSetList() const { return m_pStyleSetList; }
  wxListCtrl* GetStylesList() const { return m_pStylesList; }
  wxTextCtrl* GetSignpost() const { return m_pSignpost; }
  wxNotebook* GetNotebook() const { return m_pNotebook; }
  CStylesIndents* GetIndents() const { return m_pIndents; }
  CStylesBorders* GetBorders() const { return m_pBorders; }
  CStylesAdvanced* GetAdvanced() const { return m_pAdvanced; }
  wxChoice* GetChoice(teStyleChoice c) const { return m_pChoices[c]; }
  wxTextCtrl* GetText(teStyleText t) const { return m_pTexts[t]; }
  wxButton* GetSwatch(bool background) const { return background ? m_pSwatchB : m_pSwatchF; }
  wxButton* GetNumberingButton() const { return m_pNumbering; }
  const tcUIControlMap& GetControlMap() const { return m_ControlMap; }
  // Selects the row from code as a click does.
  void SelectRow(int row);

 private:
  static void OnDocumentEvent(tcEvent* evt, void* owner, void* p1, void* p2);
  void BuildGeneralTab(wxWindow* parent);
  void LoadStyle();
  void WriteChoice(teStyleChoice which, wxCommandEvent& e);
  void WriteText(teStyleText which);
  void PickColour(teStyleText which);
  void OnRefreshTimer(wxTimerEvent&);

  tcDocument* m_pDoc = nullptr;
  int m_nCurrentStyleSet = -1;
  tcStyles* m_pCurrentStyleSet = nullptr;
  std::vector<tsStyleRow> m_aRows;
  int m_nCurrentRow = -1;
  tcElement* m_pFollowedElement = nullptr;
  bool m_bLoading = false;
  wxColour m_DefaultSwatchColour;

  wxListCtrl* m_pStyleSetList = nullptr;
  wxButton* m_pEditStyleSets = nullptr;
  wxListCtrl* m_pStylesList = nullptr;
  wxTextCtrl* m_pSignpost = nullptr;
  wxNotebook* m_pNotebook = nullptr;
  CStylesIndents* m_pIndents = nullptr;
  CStylesBorders* m_pBorders = nullptr;
  CStylesAdvanced* m_pAdvanced = nullptr;
  wxChoice* m_pChoices[STYLECHOICE_COUNT] = {};
  wxTextCtrl* m_pTexts[STYLETEXT_COUNT] = {};
  wxButton* m_pSwatchF = nullptr;
  wxButton* m_pSwatchB = nullptr;
  wxButton* m_pClearF = nullptr;
  wxButton* m_pClearB = nullptr;
  wxButton* m_pNumbering = nullptr;
  tcUIControlMap m_ControlMap;
  wxTimer m_RefreshTimer;
  bool m_bRefreshPending = false;
};
