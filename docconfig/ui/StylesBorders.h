#pragma once
// The Borders tab of the Styles page: style, width, colour and padding of
// the four borders of the current row's style, around a live preview. The
// page scrolls when the notebook is narrower than the four sides.
#include <wx/scrolwin.h>

#include "docconfig/StyleEdit.h"
#include "common/ui/ControlIds.h"

class CHtmlProvider;
class CStyles;
class tcDocument;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxTextCtrl;

class CStylesBorders : public wxScrolledWindow {
 public:
  // Per side (left, right, top, bottom): style, width, colour, padding.
  // Offsets into the block of control ids (see Ids()).
  enum {
    ID_FIRST_SIDE,
    ID_LAST_SIDE_FIELD = ID_FIRST_SIDE + 15,
    ID_PICK_TOP,
    ID_PICK_BOTTOM,
    ID_PICK_LEFT,
    ID_PICK_RIGHT,
    ID_APPLY_TO_ALL,
    ID_COUNT
  };
  static const CControlIds& Ids();
  static int Id(int offset) { return Ids().Id(offset); }
  static int ControlId(teBorderSide side, int field) { return Id(ID_FIRST_SIDE) + side * 4 + field; }
  enum { FIELD_STYLE, FIELD_WIDTH, FIELD_COLOUR, FIELD_PADDING };
  static int PickId(teBorderSide side);

  explicit CStylesBorders(wxWindow* parent);
  ~CStylesBorders() override;
  void Init(tcDocument* doc, CStyles* page);
  void StylesChanged();
  void UpdatePreview();

  void OnChoiceBorderStyle(wxCommandEvent& e);
  void OnTextWidth(wxCommandEvent& e);
  void OnTextPadding(wxCommandEvent& e);
  void OnTextColour(wxCommandEvent& e);
  void OnPickColour(wxCommandEvent& e);

  wxChoice* GetStyleChoice(teBorderSide s) const { return m_pStyle[s]; }
  wxTextCtrl* GetWidth(teBorderSide s) const { return m_pWidth[s]; }
  wxTextCtrl* GetColour(teBorderSide s) const { return m_pColour[s]; }
  wxTextCtrl* GetPadding(teBorderSide s) const { return m_pPadding[s]; }
  wxButton* GetPick(teBorderSide s) const { return m_pPick[s]; }
  wxCheckBox* GetApplyToAll() const { return m_pApplyToAll; }
  // The last page given to the preview (UTF-8).
  const std::string& GetPreviewPage() const { return m_sPreview; }

 protected:
  // As wide as the sides and preview and the scroll bar beside them, which
  // stays in sight.
  wxSize DoGetBestSize() const override;

 private:
  teBorderSide SideOf(int id, int field) const;
  void WriteNumber(wxCommandEvent& e, int field);
  void SetPreview(const std::string& page);

  tcDocument* m_pDoc = nullptr;
  CStyles* m_pPage = nullptr;
  bool m_bUpdating = false;
  wxChoice* m_pStyle[BORDERSIDE_COUNT] = {};
  wxTextCtrl* m_pWidth[BORDERSIDE_COUNT] = {};
  wxTextCtrl* m_pColour[BORDERSIDE_COUNT] = {};
  wxTextCtrl* m_pPadding[BORDERSIDE_COUNT] = {};
  wxButton* m_pPick[BORDERSIDE_COUNT] = {};
  wxCheckBox* m_pApplyToAll = nullptr;
  CHtmlProvider* m_pPreview = nullptr;
  std::string m_sPreview;
};
