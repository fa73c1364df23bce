#pragma once
// The two prompts for typed values: the form dialog (one control per field
// description, tGetTextInputFromUser) and the one-line prompt
// (kwGetTextFromUser).
#include <map>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "common/TextInput.h"
#include "common/ui/ControlIds.h"
#include "fendcore/actions/View.h"
#include "fendcore/loc/Localisation.h"

class wxCheckBox;
class wxTextCtrl;

// Offsets into the block of control ids of the two prompts (see
// TextInputControlIds()). Text field i of the form has the id
// TextInputId(ID_TEXTINPUT_FIRSTFIELD) + i while i < kTextInputNumberedFields;
// later fields get an id of their own from wxWidgets.
enum {
  ID_TEXTINPUT_FIRSTFIELD,
  ID_TEXTINPUT_LASTFIELD = ID_TEXTINPUT_FIRSTFIELD + 99,
  ID_TEXTINPUT_HELP,
  ID_TEXTENTRY_TEXT,
  ID_TEXTINPUT_COUNT
};
constexpr int kTextInputNumberedFields = ID_TEXTINPUT_LASTFIELD - ID_TEXTINPUT_FIRSTFIELD + 1;
const CControlIds& TextInputControlIds();
inline int TextInputId(int offset) { return TextInputControlIds().Id(offset); }

class CDlgTextInput : public wxDialog {
 public:
  CDlgTextInput(wxWindow* parent, std::vector<tcTextInputField>& fields, const wchar_t* message,
                const wchar_t* title, int height, const wxString& imagePath, const std::wstring& helpTopic,
                const std::wstring& iconPath);

  // One value per field, in field order; check boxes "1" or "0".
  std::vector<wxString> m_Values;

  // The control of field i (text control or check box), or null.
  wxWindow* GetFieldControl(size_t i) const;
  wxWindow* GetHelpButton() const { return m_pHelp; }

  void OnOK(wxCommandEvent& event);
  void OnHelp(wxCommandEvent& event);

 private:
  void OnCheckBox(wxCommandEvent& event);

  std::map<wxTextCtrl*, size_t> m_TextIndex;
  std::map<wxCheckBox*, size_t> m_CheckIndex;
  std::vector<wxWindow*> m_Controls;
  std::wstring m_sHelpTopic;
  wxWindow* m_pHelp = nullptr;
};

// Asks for the fields' values. True when accepted: every field's m_sResult
// then holds its text. Without user interaction nothing is shown and every
// field hands back its default (check boxes "1"/"0" from their state).
bool tGetTextInputFromUser(wxWindow* parent, std::vector<tcTextInputField>& fields, const wchar_t* message,
                           const wchar_t* title, const wxString& imagePath = wxString(),
                           const std::wstring& helpTopic = std::wstring(),
                           const std::wstring& iconPath = std::wstring());

// A message, one text control and the buttons of buttonStyle; masked: the
// control shows dots for what is typed (a password).
class kwTextEntryDialog : public wxDialog {
 public:
  kwTextEntryDialog(wxWindow* parent, const wxString& message, const wxString& caption, const wxString& value,
                    long buttonStyle, const wxPoint& pos, bool multiLine, bool rightToLeft, bool selectAll,
                    bool masked = false);
  wxTextCtrl* GetTextCtrl() const { return m_pText; }
  void OnOK(wxCommandEvent& event);

  wxString m_sValue;

 private:
  wxTextCtrl* m_pText = nullptr;
};

// The one-line prompt; always shown (callers check tNoUserInteraction
// themselves). True and result set on OK.
bool kwGetTextFromUser(wxString& result, const wxString& message, const wxString& caption,
                       const wxString& defaultValue, wxWindow* parent, int x = -1, int y = -1, bool centre = true,
                       bool multiLine = false, bool rightToLeft = false, bool selectAll = false,
                       bool masked = false);

// The text-input view of entry-list actions: one multi-line field per value,
// labelled by the view's labels, asked with tGetTextInputFromUser.
class tcViewTextInput : public tcView {
 public:
  bool DoGetData() override;
  std::wstring m_sTitle = loc::Tr("TEXT_INPUT_TITLE");
};
