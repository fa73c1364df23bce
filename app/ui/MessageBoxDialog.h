#pragma once
// The message box dialog and the single HTML popup window.
#include <wx/dialog.h>
#include <wx/minifram.h>

#include <string>

class CHtmlProvider;
class wxCloseEvent;
class wxCommandEvent;

// One message with an optional icon and an OK button; shown modally.
class tcMessageBox : public wxDialog {
 public:
  tcMessageBox(const std::wstring& message, const std::wstring& caption, int style, wxWindow* parent);
};

// A Yes/No question with its details in a read-only box that scrolls under
// the text; ShowModal answers wxID_YES or wxID_NO (No is the default, and
// Escape or the close box answer it).
class tcDetailedQuestion : public wxDialog {
 public:
  tcDetailedQuestion(const std::wstring& text, const std::wstring& details, const std::wstring& caption, int style,
                     wxWindow* parent);
};

// The art id of a style's icon value (tMessageBoxIconValue): the four icons
// by their value, the error icon for any other non-zero value, "" for none.
const char* tMessageBoxArtId(int style);

// The floating HTML window; at most one exists.
class tcPopup : public wxMiniFrame {
 public:
  tcPopup(wxWindow* parent, const wchar_t* title, int x, int y, int w, int h, bool closeButton);
  ~tcPopup() override;
  void OnButtonClose(wxCommandEvent& event);
  // The popup's HTML view, or null.
  CHtmlProvider* GetView() const;

 private:
  void OnClose(wxCloseEvent& event);
  wxDECLARE_EVENT_TABLE();
};

// Shows html in the popup (created on first use, reused while open; -1 for
// default geometry).
void tHTMLPopup(wxWindow* parent, const std::wstring& title, const std::wstring& html, int x = -1, int y = -1,
                int w = -1, int h = -1);
void tHTMLPopupClose();
// The open popup, or null.
tcPopup* tGetHTMLPopup();
