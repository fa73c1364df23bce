#pragma once
// The message box dialog and the single HTML popup window.
#include <wx/dialog.h>
#include <wx/minifram.h>

#include <string>

#include "fendcore/misc/Signal.h"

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
  // Sizes the popup to hold its page within the screen (as wide as its
  // tables ask, as high as the page or the screen's room, a scroll bar
  // beyond) and centres it on the window it belongs to: at once where the
  // page is laid out as it is set, else once the view has loaded it.
  void FitToPage();
  // A fit asked for and not done yet is not done (another page came).
  void CancelFit();

 private:
  void OnClose(wxCloseEvent& event);
  // Sizes to the page laid out now; false where the view can't say.
  bool FitToPageNow();
  tSignalHandle m_FitOnLoad = nullptr;
  wxDECLARE_EVENT_TABLE();
};

// Shows html in the popup (created on first use, reused while open; -1 for
// default geometry). Open over another window than parent (when one is
// named), it is closed and made anew over parent.
void tHTMLPopup(wxWindow* parent, const std::wstring& title, const std::wstring& html, int x = -1, int y = -1,
                int w = -1, int h = -1);
// The same, the popup sized to hold the page (tcPopup::FitToPage), centred
// on the main window.
void tHTMLPopupFitted(wxWindow* parent, const std::wstring& title, const std::wstring& html);
void tHTMLPopupClose();
// The open popup, or null.
tcPopup* tGetHTMLPopup();
