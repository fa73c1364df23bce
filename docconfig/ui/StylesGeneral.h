#pragma once
// The General tab of the Styles page: character formatting (font, size,
// bold, italic, ... capitals), numbering, colours and the texts written
// around a value and around several values, for the current row's style.
// Choices and buttons change the style and are announced at once; typed
// texts are announced when typing pauses (CStyles::StyleTyped). The tab
// scrolls when the notebook is narrower than its rows.
#include <wx/colour.h>
#include <wx/scrolwin.h>

#include "docconfig/StyleEdit.h"
#include "common/ui/ControlIds.h"

class CStyles;
class tcDocument;
class tcUIControlMap;
class wxButton;
class wxChoice;
class wxTextCtrl;

class CStylesGeneral : public wxScrolledWindow {
 public:
  // Offsets into the block of control ids (see Ids()).
  enum {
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

  explicit CStylesGeneral(wxWindow* parent);
  // Builds the tab; its controls are named in the page's control map.
  void Init(tcDocument* doc, CStyles* page, tcUIControlMap& controls);
  // The page's row or style set changed: the controls' enabled states follow.
  void StylesChanged();
  // Shows the current row's style in the controls.
  void LoadStyle();
  void UpdateColourButtons();

  void OnChoice(wxCommandEvent& e);
  void OnText(wxCommandEvent& e);
  void OnPickColour(wxCommandEvent& e);
  void OnClearColour(wxCommandEvent& e);
  // The numbering dialog of the current row's attribute style, its levels
  // taken on OK (the page's command "styles.edit_numbering", which its
  // button runs); whether the row is one (a numbered attribute's style).
  void EditNumbering();
  bool MayEditNumbering() const;

  wxChoice* GetChoice(teStyleChoice c) const { return m_pChoices[c]; }
  wxTextCtrl* GetText(teStyleText t) const { return m_pTexts[t]; }
  wxButton* GetSwatch(bool background) const { return background ? m_pSwatchB : m_pSwatchF; }
  wxButton* GetNumberingButton() const { return m_pNumbering; }

 protected:
  // As wide as the tab's rows and the scroll bar beside them, which stays
  // in sight: the dialog grows to that where the screen has room.
  wxSize DoGetBestSize() const override;

 private:
  wxSizer* BuildChoices(tcUIControlMap& controls);
  wxSizer* BuildColours(tcUIControlMap& controls);
  wxSizer* BuildSurroundingTexts(tcUIControlMap& controls);
  wxSizer* BuildMultipleTexts(tcUIControlMap& controls);
  wxTextCtrl* MakeText(teStyleText which, wxWindow* parent, tcUIControlMap& controls);

  tcDocument* m_pDoc = nullptr;
  CStyles* m_pPage = nullptr;
  bool m_bLoading = false;
  wxColour m_DefaultSwatchColour;
  wxChoice* m_pChoices[STYLECHOICE_COUNT] = {};
  wxTextCtrl* m_pTexts[STYLETEXT_COUNT] = {};
  wxButton* m_pSwatchF = nullptr;
  wxButton* m_pSwatchB = nullptr;
  wxButton* m_pClearF = nullptr;
  wxButton* m_pClearB = nullptr;
  wxButton* m_pNumbering = nullptr;
};
