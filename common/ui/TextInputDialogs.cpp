#include "common/ui/TextInputDialogs.h"

#include <algorithm>
#include <cwchar>

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include "common/ui/ControlHelpers.h"
#include "common/ui/DialogHelpers.h"
#include "common/ui/TextCtrl.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/log/Log.h"
#include "common/CommandRegistry.h"

namespace {
tcControlDescCheckbox* AsCheckbox(tcControlDesc* c) {
  return c && c->GetControlType() == tcControlDescCheckbox::kType ? static_cast<tcControlDescCheckbox*>(c) : nullptr;
}
}  // namespace

CDlgTextInput::CDlgTextInput(wxWindow* parent, std::vector<tcTextInputField>& fields, const wchar_t* message,
                             const wchar_t* title, int height, const wxString& imagePath,
                             const std::wstring& helpTopic, const std::wstring& iconPath)
    : wxDialog(parent, wxID_ANY, wxString(title ? title : L""), wxDefaultPosition,
               wxSize(520, height + ((message && *message) ? 60 : 0)), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_sHelpTopic(helpTopic) {
  tSetWindowIcon(this, iconPath);
  wxBoxSizer* main = new wxBoxSizer(wxVERTICAL);
  wxBoxSizer* top = new wxBoxSizer(wxHORIZONTAL);
  int pictureWidth = 0;
  if (!imagePath.empty()) {
    wxImage image;
    {
      wxLogNull quiet;
      image.LoadFile(imagePath, wxBITMAP_TYPE_PNG);
    }
    // A picture that cannot be read takes no room: an empty one left a
    // blank margin beside the fields, wider than the form's other edge.
    if (image.IsOk()) {
      const wxBitmap bmp(image);
      pictureWidth = bmp.GetWidth() + 4;
      top->Add(new wxStaticBitmap(this, wxID_ANY, bmp), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    }
  }
  wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
  int noteShorter = 0;  // what a short note leaves of the height wished for it
  if (message && *message) {
    wxTextCtrl* msg = new wxTextCtrl(this, wxID_ANY, wxString(message), wxDefaultPosition, wxSize(-1, 85),
                                     wxTE_MULTILINE | wxTE_READONLY | wxBORDER_STATIC);
    msg->SetName("message");
    // A long note scrolls: its bar in sight (GTK draws it over the text
    // only under the pointer, and the note read as cut off), and it is
    // given up to a quarter of the screen's height.
    tKeepScrollBarsInSight(msg);
    const size_t length = std::wcslen(message);
    if (length > 300) {
      const int lines = static_cast<int>(length / 70) + 2;
      const int quarter = wxDisplay(0u).GetClientArea().height / 4;
      msg->SetMinSize(wxSize(-1, std::max(85, std::min(quarter, lines * msg->GetCharHeight() + 12))));
    } else {
      // A short note as high as its lines wrapped to the form's width: a
      // line or two in a box of five read as a blank band above the
      // fields (the new user's form).
      const int room = GetSize().x - pictureWidth - 2 * 2 - 16;
      int lines = 0;
      for (const wxString& paragraph : wxSplit(wxString(message), '\n', '\0'))
        lines += std::max(1, (msg->GetTextExtent(paragraph).x + room - 1) / std::max(room, 1));
      const int height = std::min(85, lines * msg->GetCharHeight() + 12);
      noteShorter = 85 - height;
      msg->SetMinSize(wxSize(-1, height));
    }
    column->Add(msg, 0, wxEXPAND | wxALL, 2);
  }
  m_Values.resize(fields.size());
  m_Controls.resize(fields.size(), nullptr);
  for (size_t i = 0; i < fields.size(); ++i) {
    tcTextInputField& f = fields[i];
    m_Values[i] = tTextInputInitialValue(f);
    if (f.m_pControl) {
      tcControlDescCheckbox* desc = AsCheckbox(f.m_pControl);
      if (!desc) continue;  // no control for other kinds
      wxCheckBox* box = new wxCheckBox(this, wxID_ANY, wxString(desc->m_sLabel));
      box->SetValue(desc->m_bValue);
      box->Bind(wxEVT_CHECKBOX, &CDlgTextInput::OnCheckBox, this);
      m_CheckIndex[box] = i;
      m_Controls[i] = box;
      column->Add(box, 0, wxEXPAND | wxALL, 2);
      continue;
    }
    column->Add(new wxStaticText(this, wxID_ANY, f.m_sLabel), 0, wxEXPAND | wxALL, 2);
    const int id = static_cast<int>(i) < kTextInputNumberedFields ? TextInputId(ID_TEXTINPUT_FIRSTFIELD) + static_cast<int>(i) : wxID_ANY;
    wxTextCtrl* ctrl;
    if (f.m_bUseTextCtrl) {
      ctrl = new CTextCtrl(this, id, true, f.m_sDefault, tGUID(), wxDefaultPosition, wxSize(-1, f.m_nHeight),
                           f.m_bReadOnly, f.m_bMultiLine, nullptr, f.m_bPassword ? wxTE_PASSWORD : 0);
    } else {
      long style = (f.m_bPassword ? wxTE_PASSWORD : 0) | (f.m_bMultiLine ? wxTE_MULTILINE : 0) |
                   (f.m_bReadOnly ? wxTE_READONLY : 0);
      ctrl = new wxTextCtrl(this, id, f.m_sDefault, wxDefaultPosition,
                            f.m_bMultiLine ? wxSize(-1, f.m_nHeight) : wxDefaultSize, style);
    }
    if (f.m_bRightToLeft) {
      ctrl->SetWindowStyleFlag(ctrl->GetWindowStyleFlag() | wxTE_RIGHT);
      tSetRTLReading(ctrl);
    }
    // A multiline field takes the height the form has left, never less
    // than its scroll bars need (a script's box was given 16 pixels).
    if (f.m_bMultiLine && ctrl->GetMinSize().y < tScrollingTextMinHeight(ctrl))
      ctrl->SetMinSize(wxSize(ctrl->GetMinSize().x, tScrollingTextMinHeight(ctrl)));
    m_TextIndex[ctrl] = i;
    m_Controls[i] = ctrl;
    column->Add(ctrl, f.m_bMultiLine ? 1 : 0, wxEXPAND | wxALL, 2);
  }
  top->Add(column, 1, wxEXPAND);
  main->Add(top, 1, wxEXPAND);
  main->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 2);
  wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
  // Enter in a one-line field presses OK.
  wxButton* ok = new wxButton(this, wxID_OK, wxString(tLoc("DIALOG_OK")));
  ok->SetDefault();
  // Help at the left, as the platform's standard row puts it.
  if (!m_sHelpTopic.empty()) {
    m_pHelp = new wxButton(this, TextInputId(ID_TEXTINPUT_HELP), wxString(tStripMenuCodes(tLoc("MENU_HELP"))));
    buttons->Add(m_pHelp, 0, wxALL, 2);
  }
  buttons->AddStretchSpacer();
  buttons->Add(tDialogButtonRow({ok, new wxButton(this, wxID_CANCEL, wxString(tLoc("DIALOG_CANCEL")))}), 0, wxALL, 2);
  main->Add(buttons, 0, wxEXPAND | wxALL, 2);
  SetSizer(main);
  // Till the window manager tells the frame, the toolkit holds the window
  // at a strip of a pixel or two, and GTK warned of each field squeezed
  // into it: in a strip the form is laid out in the room its fields need,
  // out of sight for the moment. A form short of its height by the frame's
  // (placed at its whole size before the frame was told) is laid out as
  // ever, its fields shortened, its buttons in sight, till it is fitted.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    const wxSize have = GetClientSize(), need = GetSizer()->GetMinSize();
    if (have.x >= need.x / 2 && have.y >= need.y / 2) {
      e.Skip();
      return;
    }
    GetSizer()->SetDimension(wxPoint(0, 0), wxSize(std::max(have.x, need.x), std::max(have.y, need.y)));
  });
  Bind(wxEVT_BUTTON, &CDlgTextInput::OnOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CDlgTextInput::OnHelp, this, TextInputId(ID_TEXTINPUT_HELP));
  tFitToMinSize(this, GetSize().x, GetSize().y - noteShorter);
  CentreOnParent();
  for (wxWindow* c : m_Controls)
    if (c) {
      c->SetFocus();
      break;
    }
}

wxWindow* CDlgTextInput::GetFieldControl(size_t i) const { return i < m_Controls.size() ? m_Controls[i] : nullptr; }

void CDlgTextInput::OnCheckBox(wxCommandEvent& event) {
  auto it = m_CheckIndex.find(dynamic_cast<wxCheckBox*>(event.GetEventObject()));
  if (it != m_CheckIndex.end()) m_Values[it->second] = event.IsChecked() ? "1" : "0";
}

void CDlgTextInput::OnOK(wxCommandEvent&) {
  kwLog(L"CDlgTextInput::OnOK");
  for (const auto& t : m_TextIndex) m_Values[t.second] = t.first->GetValue();
  tEndDialog(this, wxID_OK);
}

void CDlgTextInput::OnHelp(wxCommandEvent&) {
  if (m_sHelpTopic.empty()) return;
  tCommands().Run("help.topic", tsCommandArguments({m_sHelpTopic}), true);
}

bool tGetTextInputFromUser(wxWindow* parent, std::vector<tcTextInputField>& fields, const wchar_t* message,
                           const wchar_t* title, const wxString& imagePath, const std::wstring& helpTopic,
                           const std::wstring& iconPath) {
  int height = tTextInputHeightEstimate(fields);
  CDlgTextInput dlg(parent, fields, message, title, height, imagePath, helpTopic, iconPath);
  bool noUser = tApp()->GetNoUserInteraction();
  if (!noUser && dlg.ShowModal() != wxID_OK) return false;
  for (size_t i = 0; i < fields.size(); ++i) fields[i].m_sResult = dlg.m_Values[i];
  return true;
}

kwTextEntryDialog::kwTextEntryDialog(wxWindow* parent, const wxString& message, const wxString& caption,
                                     const wxString& value, long buttonStyle, const wxPoint& pos, bool multiLine,
                                     bool rightToLeft, bool selectAll, bool masked)
    : wxDialog(parent, wxID_ANY, caption, pos, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX) {
  wxBusyCursor busy;
  wxBoxSizer* main = new wxBoxSizer(wxVERTICAL);
  wxStringTokenizer lines(message, "\n", wxTOKEN_RET_EMPTY_ALL);
  while (lines.HasMoreTokens()) {
    wxString line = lines.GetNextToken();
    line.Replace("\r", "");
    main->Add(new wxStaticText(this, wxID_ANY, line), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  }
  // A masked control is one line: the toolkit masks no other.
  multiLine = multiLine && !masked;
  m_pText = new CTextCtrl(this, TextInputId(ID_TEXTENTRY_TEXT), true, value, tGUID(), wxDefaultPosition,
                          multiLine ? wxSize(480, 300) : wxSize(480, -1), false, multiLine, nullptr,
                          masked ? wxTE_PASSWORD : 0);
  if (rightToLeft) {
    m_pText->SetWindowStyleFlag(m_pText->GetWindowStyleFlag() | wxTE_RIGHT);
    tSetRTLReading(m_pText);
  }
  main->Add(m_pText, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 15);
  main->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 10);
  if (wxSizer* buttons = CreateButtonSizer(buttonStyle & (wxOK | wxCANCEL | wxYES | wxNO))) {
    for (wxSizerItem* item : buttons->GetChildren())
      if (wxWindow* w = item->GetWindow()) {
        if (w->GetId() == wxID_OK) w->SetLabel(wxString(tLoc("DIALOG_OK")));
        if (w->GetId() == wxID_CANCEL) w->SetLabel(wxString(tLoc("DIALOG_CANCEL")));
      }
    main->Add(buttons, 0, wxALIGN_CENTER | wxALL, 10);
  }
  SetSizerAndFit(main);
  CentreOnParent();
  m_pText->SetFocus();
  if (selectAll && !value.empty()) m_pText->SelectAll();
  else m_pText->SetInsertionPointEnd();
  Bind(wxEVT_BUTTON, &kwTextEntryDialog::OnOK, this, wxID_OK);
}

void kwTextEntryDialog::OnOK(wxCommandEvent&) {
  m_sValue = m_pText->GetValue();
  tEndDialog(this, wxID_OK);
}

bool kwGetTextFromUser(wxString& result, const wxString& message, const wxString& caption,
                       const wxString& defaultValue, wxWindow* parent, int x, int y, bool centre, bool multiLine,
                       bool rightToLeft, bool selectAll, bool masked) {
  kwTextEntryDialog dlg(parent, message, caption, defaultValue, wxOK | wxCANCEL, wxPoint(x, y), multiLine,
                        rightToLeft, selectAll, masked);
  if (dlg.ShowModal() != wxID_OK) return false;
  result = dlg.m_sValue;
  return true;
}

bool tcViewTextInput::DoGetData() {
  std::vector<tcTextInputField> fields;
  for (size_t i = 0; i < m_Values.size(); ++i) {
    auto label = m_Labels.find(static_cast<int>(i));
    std::wstring text = label == m_Labels.end() ? std::wstring() : label->second;
    fields.emplace_back(text.c_str(), m_Values[i].c_str(), false, true, false, 0, -1);
  }
  if (!tGetTextInputFromUser(nullptr, fields, m_sTitle.c_str(), m_sTitle.c_str())) return false;
  for (size_t i = 0; i < m_Values.size(); ++i) m_Values[i] = fields[i].m_sResult.ToStdWstring();
  return true;
}

const CControlIds& TextInputControlIds() {
  static const CControlIds ids(ID_TEXTINPUT_COUNT);
  return ids;
}
