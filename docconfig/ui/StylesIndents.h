#pragma once
// The Indents tab of the Styles page: paragraph, alignment, indents, spacing
// and the table role of the current row's style.
#include <wx/scrolwin.h>

#include "docconfig/StyleEdit.h"
#include "common/ui/ControlIds.h"

class CStyles;
class tcDocument;
class wxBitmapComboBox;
class wxCheckBox;
class wxChoice;
class wxTextCtrl;

class CStylesIndents : public wxScrolledWindow {
 public:
  // Offsets into the block of control ids (see Ids()).
  enum {
    ID_PARAGRAPH,
    ID_ALIGNMENT,
    ID_INDENTL,
    ID_INDENTR,
    ID_INDENT,
    ID_INDENTNESTED,
    ID_SPACEA,
    ID_SPACEB,
    // Stays last so that it equals the number of offsets, here 8 (0 to 7). A new control's offset
    // goes before it.
    ID_COUNT
  };
  static const CControlIds& Ids();
  static int Id(int offset) { return Ids().Id(offset); }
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
  // There is no range check: n must be below STYLENUMBER_COUNT, the size of the array.
  wxTextCtrl* GetNumber(teStyleNumber n) const { return m_pNumbers[n]; }
  wxChoice* GetTableRole() const { return m_pTableRole; }
  wxBitmapComboBox* GetAlignment() const { return m_pAlignment; }

 protected:
  // As wide as the tab's rows and the scroll bar beside them.
  wxSize DoGetBestSize() const override;

 private:
  void WriteNumber(teStyleNumber which);

  tcDocument* m_pDoc = nullptr;
  CStyles* m_pPage = nullptr;
  bool m_bUpdating = false;
  wxCheckBox* m_pParagraph = nullptr;
  // Indexed by teStyleNumber. Slots start as null, so GetNumber returns null until a control is
  // stored.
  wxTextCtrl* m_pNumbers[STYLENUMBER_COUNT] = {};
  wxChoice* m_pTableRole = nullptr;
  wxBitmapComboBox* m_pAlignment = nullptr;
};
