#pragma once
// A message box with a "Don't show this again" check box. Ticking it and
// confirming (OK or Yes) records group/key = true in the given property
// store; later calls with the same group and key return 2 at once.
#include <string>

#include <wx/dialog.h>

#include "common/ui/ControlIds.h"

class tcProperties;
class wxButton;
class wxCheckBox;

// Offsets into the block of control ids of the message box with a "Don't show
// this again" box (see DontShowAgainControlIds()).
enum {
  ID_DONTSHOWAGAIN_CHECK,
  ID_DONTSHOWAGAIN_COUNT
};
const CControlIds& DontShowAgainControlIds();
inline int DontShowAgainId(int offset) { return DontShowAgainControlIds().Id(offset); }

class CMessageBoxDontShowAgain : public wxDialog {
 public:
  // style: wxOK 0x4, wxYES 0x2, wxNO 0x8, wxCANCEL 0x10, wxNO_DEFAULT 0x80
  // and one icon flag. noIsCancel gives No the Cancel id.
  CMessageBoxDontShowAgain(tcProperties* store, const std::wstring& group, const std::wstring& key,
                           const std::wstring& message, const std::wstring& caption, int style, wxWindow* parent,
                           bool noIsCancel);

  wxCheckBox* m_pCheckBox = nullptr;
  bool m_bChecked = false;
  wxButton* m_pButtonOK = nullptr;
  wxButton* m_pButtonYes = nullptr;
  wxButton* m_pButtonNo = nullptr;
  wxButton* m_pButtonCancel = nullptr;
  // The button that is the default and has the focus.
  wxButton* GetDefaultButton() const { return m_pDefault; }

  // Ends the box as that button does (4, 2, 8 or 16).
  void Press(int buttonId);

 private:
  void OnButton(wxCommandEvent& event);
  void Record();

  tcProperties* m_pProperties = nullptr;
  std::wstring m_sGroup;
  std::wstring m_sKey;
  wxButton* m_pDefault = nullptr;
};

// The art id of the box's icon: error, else warning, else question, else
// information.
const char* tDontShowAgainArtId(int style);

// 2 when suppressed or without user interaction, else the button's result
// (4 OK, 2 Yes, 8 No, 16 Cancel).
int tMessageBoxDontShowAgain(tcProperties* store, const std::wstring& group, const std::wstring& key,
                             const std::wstring& message, const std::wstring& caption, int style,
                             wxWindow* parent = nullptr, bool noIsCancel = true);
