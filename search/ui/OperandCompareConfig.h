#pragma once
// The "Compare" page of the find dialog: value 1 (a field or the results of
// a query expression) with an operator under it, and beside them value 2 (a
// field, a given value or the results of a query expression). Edits go straight into the dialog's
// compare configuration; the listeners hear of every accepted change. The
// page scrolls where the dialog gives it less room than its boxes need (a
// small screen).
#include <functional>
#include <vector>

#include <wx/scrolwin.h>

#include "common/ui/ControlIds.h"

class wxChoice;
class wxStaticText;
class tcAttribute;
class tcDocument;
class tcEvent;
class tcOperandCompare;
class CTextCtrl;

// Offsets into the block of control ids of the comparison operand's page (see
// OperandCompareControlIds()).
enum {
  ID_COMPARE_OPERATOR,
  ID_COMPARE_ATTR1,
  ID_COMPARE_ATTR2,
  ID_COMPARE_VALUE,
  ID_COMPARE_EXPR1,
  ID_COMPARE_EXPR2,
  ID_OPCOMPARE_COUNT
};
const CControlIds& OperandCompareControlIds();
inline int OperandCompareId(int offset) { return OperandCompareControlIds().Id(offset); }

class COperandCompareConfig : public wxScrolledWindow {
 public:
  explicit COperandCompareConfig(wxWindow* parent);
  ~COperandCompareConfig() override;

  void Init(tcDocument* doc, tcOperandCompare* config);
  void AddChangeListener(std::function<void()> fn) { m_Listeners.push_back(std::move(fn)); }
  void RebuildFieldLists();
  void OnChoice(wxCommandEvent& event);
  void OnText(wxCommandEvent& event);

  wxChoice* GetAttr1Choice() const { return m_pAttr1; }
  wxChoice* GetAttr2Choice() const { return m_pAttr2; }
  wxChoice* GetOperatorChoice() const { return m_pOperator; }
  const std::vector<tcAttribute*>& GetFields() const { return m_Fields; }

 private:
  static void OnEvent(tcEvent* evt, void* owner, void* p1, void* p2);
  void Changed();
  // The least width of a column, which its labels first wrap at.
  int ColumnWidth() const;
  // Wraps the labels at their columns' width (again where it changed).
  void WrapLabels();

  struct tsLabel {
    wxStaticText* text;
    wxString label;     // unwrapped
    int wrappedAt = 0;  // the width it was last wrapped at (0: the first)
  };
  std::vector<tsLabel> m_Labels;

  tcDocument* m_pDoc = nullptr;
  tcOperandCompare* m_pConfig = nullptr;
  std::vector<tcAttribute*> m_Fields;
  std::vector<std::function<void()>> m_Listeners;
  wxChoice* m_pAttr1 = nullptr;
  wxChoice* m_pAttr2 = nullptr;
  wxChoice* m_pOperator = nullptr;
  CTextCtrl* m_pValue = nullptr;
  CTextCtrl* m_pExpr1 = nullptr;
  CTextCtrl* m_pExpr2 = nullptr;
};
