#pragma once
// Descriptions of the values a form prompt asks for (one field each, shown
// in order) and the dialog height they need.
#include <string>
#include <vector>

#include <wx/string.h>

// An extra control in place of a text field.
class tcControlDesc {
 public:
  virtual ~tcControlDesc() = default;
  virtual int GetControlType() = 0;
};

// A check box; its field's result is "1" or "0".
class tcControlDescCheckbox : public tcControlDesc {
 public:
  enum { kType = 2 };
  tcControlDescCheckbox(const std::wstring& label, bool value) : m_sLabel(label), m_bValue(value) {}
  int GetControlType() override { return kType; }
  std::wstring m_sLabel;
  bool m_bValue;
};

class tcTextInputField {
 public:
  tcTextInputField(const wchar_t* label, const wchar_t* def, bool password = false, bool multiLine = false,
                   bool readOnly = false, int reserved = 0, int height = -1, bool rightToLeft = false,
                   bool useTextCtrl = false)
      : m_sLabel(label ? label : L""), m_sDefault(def ? def : L""), m_bPassword(password),
        m_bMultiLine(multiLine), m_bReadOnly(readOnly), m_bRightToLeft(rightToLeft), m_bUseTextCtrl(useTextCtrl),
        m_nReserved(reserved), m_nHeight(height) {}
  // An extra control (not owned).
  explicit tcTextInputField(tcControlDesc* control) : m_pControl(control) {}

  wxString m_sLabel;
  wxString m_sDefault;
  bool m_bPassword = false;
  bool m_bMultiLine = false;
  bool m_bReadOnly = false;
  bool m_bRightToLeft = false;
  bool m_bUseTextCtrl = false;
  int32_t m_nReserved = 0;
  wxString m_sResult;
  int32_t m_nHeight = -1;
  tcControlDesc* m_pControl = nullptr;
};

// The height the form dialog starts from: 150, plus 20 for each label, 20
// for each check box and single-line field and the height of each
// multi-line field (at least 40). Fields with another kind of extra control
// add only their label.
int tTextInputHeightEstimate(const std::vector<tcTextInputField>& fields);
// The initial value of field i: its default, or "1"/"0" for a check box.
wxString tTextInputInitialValue(const tcTextInputField& field);
