#pragma once
// Two generic dialogs: CDlgViewSource shows a page's HTML source in a
// syntax-coloured editor and hands the edited text, on OK, to the callbacks
// its opener registered; CWidgetDialog is an empty OK/Cancel dialog into
// whose sizer a caller inserts one widget of its own at index 0.
#include <wx/dialog.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxStyledTextCtrl;

class CDlgViewSource : public wxDialog {
 public:
  // Takes the text as UTF-8.
  typedef std::shared_ptr<std::function<void(const std::string&)>> tCallback;

  CDlgViewSource(wxWindow* parent, const wxString& source);
  // Called in order of registration with the confirmed text.
  void AddCallback(std::function<void(const std::string&)> callback);
  wxStyledTextCtrl* GetEditor() const { return m_pEditor; }

 private:
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void Finish(wxCommandEvent& event);

  wxStyledTextCtrl* m_pEditor = nullptr;
  std::vector<tCallback> m_aCallbacks;
  wxDECLARE_EVENT_TABLE();
};

// Shows a page's source for editing (modeless); onEdited receives the
// confirmed text as UTF-8.
void tShowViewSource(wxWindow* parent, const std::wstring& source, std::function<void(const std::string&)> onEdited);

class CWidgetDialog : public wxDialog {
 public:
  CWidgetDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE);
};
