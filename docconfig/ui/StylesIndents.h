#pragma once
// The Indents tab of the Styles page: paragraph, alignment, indents, spacing
// and the table role of the current row's style.
#include <wx/panel.h>

#include "docconfig/StyleEdit.h"

class CStyles;
class tcDocument;
class wxBitmapComboBox;
class wxCheckBox;
class wxChoice;
class wxTextCtrl;

class CStylesIndents : public wxPanel {
 public:
  enum {
    ID_PARAGRAPH = 9931,
    ID_ALIGNMENT = 9932,
    ID_INDENTL = 9933,
    ID_INDENTR = 9934,
    ID_INDENT = 9935,
    ID_INDENTNESTED = 9936,
    ID_SPACEA = 9937,
    ID_SPACEB = 9938,
  };
  explicit CStylesIndents(wxWindow* parent);
  void Init(tcDocument* doc, CStyles* page);
  void StylesChanged();

  void OnCheckParagraph(wxCommandEvent& e);
  void OnComboAlignment(wxCommandEvent& e);
  void OnTextIndentL(wxCommandEvent&);
  void OnTextIndentR(wxCommandEvent&);
  void OnTextIndent(wxCommandEvent&);
  void OnTextIndentNested(wxCommandEvent&);
  void OnTextSpaceA(wxCommandEvent&);
  void OnTextSpaceB(wxCommandEvent&);
  void OnChoiceTableType(wxCommandEvent& e);

  wxCheckBox* GetParagraph() const { return m_pParagraph; }
  wxTextCtrl* GetNumber(teStyleNumber n) const { return m_pNumbers[n]; }
  wxChoice* GetTableRole() const { return m_pTableRole; }
  wxBitmapComboBox* GetAlignment() const { return m_pAlignment; }

 private:
  void WriteNumber(teStyleNumber which);

  tcDocument* m_pDoc = nullptr;
  CStyles* m_pPage = nullptr;
  bool m_bUpdating = false;
  wxCheckBox* m_pParagraph = nullptr;
  wxTextCtrl* m_pNumbers[STYLENUMBER_COUNT] = {};
  wxChoice* m_pTableRole = nullptr;
  wxBitmapComboBox* m_pAlignment = nullptr;
};
