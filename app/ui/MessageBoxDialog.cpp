#include "app/ui/MessageBoxDialog.h"
#include "common/ui/DialogHelpers.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stockitem.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "common/Services.h"
#include "common/HtmlPages.h"
#include "common/ui/HtmlProvider.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"

namespace {
// The one HTML popup of the process and its view, while it is shown.
tcPopup* g_pPopup = nullptr;
// It counts as a popup's view only while its window's parent is that frame, hence the parent tests
// before it is used or deleted.
CHtmlProvider* g_pPopupView = nullptr;

// Links in the popup: the links every view understands; the rest is left
// to the view.
bool OnPopupLink(void*, const wchar_t* link) { return link && tHandleCommonLink(link); }

// The width a box's text is wrapped to.
constexpr int kMessageWidth = 600;

// The text with a line break in every word wider than width as the window
// writes it (a path, a long term in a script without spaces), after a
// separator of its parts where there is one ("/", "\\", "_", "-", "."),
// else where the width ends: the label breaks lines at spaces alone, and
// such a word would stretch the box to the display's width or past it.
wxString BreakLongWords(wxWindow* w, const wxString& text, int width) {
  wxString out;
  wxString word;
  auto flush = [&] {
    while (!word.empty() && w->GetTextExtent(word).x > width) {
      size_t fits = 1, cut = 0;
      while (fits < word.length() && w->GetTextExtent(word.Left(fits + 1)).x <= width) ++fits;
      for (size_t i = fits; i > 0 && !cut; --i)
        if (wxString("/\\_-.").Find(word[i - 1]) != wxNOT_FOUND) cut = i;
      if (!cut) cut = fits;
      out += word.Left(cut) + "\n";
      word = word.Mid(cut);
    }
    out += word;
    word.clear();
  };
  for (wxUniChar c : text) {
    if (c == ' ' || c == '\n' || c == '\t') {
      flush();
      out += c;
    } else {
      word += c;
    }
  }
  flush();
  return out;
}

// A box's text: wrapped to the box's width, and shown as it stands (a
// label takes "&" for the mark of a shortcut key and would drop it from a
// file name, "Pumps & valves.tbx").
wxStaticText* MessageText(wxWindow* parent, const std::wstring& message) {
  wxStaticText* text = new wxStaticText(parent, wxID_ANY, wxString());
  text->SetLabel(wxControl::EscapeMnemonics(BreakLongWords(text, wxString(message), kMessageWidth)));
  text->Wrap(kMessageWidth);
  text->SetName("message");
  return text;
}

// A message longer than a box shows on its label.
bool IsLongMessage(const std::wstring& message) {
  const size_t kMaxChars = 1500, kMaxLines = 20;
  return message.size() > kMaxChars || static_cast<size_t>(std::count(message.begin(), message.end(), L'\n')) > kMaxLines;
}
}  // namespace

const char* tMessageBoxArtId(int style) {
  int icon = tMessageBoxIconValue(style);
  if (icon == 0) return "";
  switch (icon) {
    case tMB_ICON_WARNING: return "wxART_WARNING";
    case tMB_ICON_QUESTION: return "wxART_QUESTION";
    case tMB_ICON_INFORMATION: return "wxART_INFORMATION";
    default: return "wxART_ERROR";
  }
}

tcMessageBox::tcMessageBox(const std::wstring& message, const std::wstring& caption, int style, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString(caption), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | (IsLongMessage(message) ? wxRESIZE_BORDER : 0)) {
  wxBoxSizer* main = new wxBoxSizer(wxVERTICAL);
  wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
  if (tMessageBoxIconValue(style) > 0) {
    wxIcon icon = wxArtProvider::GetIcon(tMessageBoxArtId(style), wxART_MESSAGE_BOX);
    wxBitmap bmp;
    bmp.CopyFromIcon(icon);
    row->Add(new wxStaticBitmap(this, wxID_ANY, bmp), 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
  }
  if (IsLongMessage(message)) {
    // Too long for a label (whole texts the user typed, told back to him):
    // a read-only field that scrolls, from which he can copy it, in a box
    // of the usual size.
    wxTextCtrl* box = new wxTextCtrl(this, wxID_ANY, wxString(message), wxDefaultPosition, wxSize(kMessageWidth, 240),
                                     wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP);
    box->SetName("message");
    row->Add(box, 1, wxEXPAND | wxLEFT | wxRIGHT, 15);
    main->Add(row, 1, wxEXPAND | wxTOP | wxBOTTOM, 10);
  } else {
    row->Add(MessageText(this, message), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 15);
    main->Add(row, 0, wxEXPAND | wxTOP | wxBOTTOM, 10);
  }
  main->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 5);
  // The button clear of the box's edges, as the question's buttons are.
  // Without the catalog (the message that says so) the button has the
  // toolkit's own label, not the key.
  std::wstring ok = g_LocEngine.FindTranslation("DIALOG_OK");
  if (ok == L"DIALOG_OK") ok = wxGetStockLabel(wxID_OK).ToStdWstring();
  main->Add(new wxButton(this, wxID_OK, wxString(ok)), 0, wxALIGN_RIGHT | wxRIGHT | wxBOTTOM, 10);
  SetSizer(main);
  main->Fit(this);
  Centre(wxBOTH);
}

tcDetailedQuestion::tcDetailedQuestion(const std::wstring& text, const std::wstring& details,
                                       const std::wstring& caption, int style, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString(caption), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  wxBoxSizer* main = new wxBoxSizer(wxVERTICAL);
  wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
  if (tMessageBoxIconValue(style) > 0) {
    wxIcon icon = wxArtProvider::GetIcon(tMessageBoxArtId(style), wxART_MESSAGE_BOX);
    wxBitmap bmp;
    bmp.CopyFromIcon(icon);
    row->Add(new wxStaticBitmap(this, wxID_ANY, bmp), 0, wxLEFT | wxRIGHT, 5);
  }
  row->Add(MessageText(this, text), 1, wxLEFT | wxRIGHT, 10);
  main->Add(row, 0, wxEXPAND | wxTOP | wxBOTTOM, 10);
  if (!details.empty()) {
    wxTextCtrl* box = new wxTextCtrl(this, wxID_ANY, wxString(details), wxDefaultPosition, wxSize(640, 240),
                                     wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL);
    box->SetName("details");
    box->SetFont(wxFont(wxFontInfo(box->GetFont().GetPointSize()).Family(wxFONTFAMILY_TELETYPE)));
    main->Add(box, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
  }
  main->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 5);
  wxButton* yes = new wxButton(this, wxID_YES, wxString(g_LocEngine.FindTranslation("BUTTON_YES")));
  wxButton* no = new wxButton(this, wxID_NO, wxString(g_LocEngine.FindTranslation("BUTTON_NO")));
  main->Add(tDialogButtonRow({yes, no}), 0, wxEXPAND | wxRIGHT | wxBOTTOM, 5);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_YES); }, wxID_YES);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_NO); }, wxID_NO);
  // Escape and the close box say No.
  SetEscapeId(wxID_NO);
  no->SetDefault();
  no->SetFocus();
  SetSizer(main);
  main->Fit(this);
  Centre(wxBOTH);
}

wxBEGIN_EVENT_TABLE(tcPopup, wxMiniFrame)
  EVT_CLOSE(tcPopup::OnClose)
wxEND_EVENT_TABLE()

tcPopup::tcPopup(wxWindow* parent, const wchar_t* title, int x, int y, int w, int h, bool closeButton)
    : wxMiniFrame(parent, wxID_ANY, wxString(title ? title : L"-"), wxPoint(x, y), wxSize(w, h),
                  wxDEFAULT_FRAME_STYLE | wxSTAY_ON_TOP) {
  tcDebugInfo scope("tcPopup::tcPopup");
  kwLog(L"tcPopup::tcPopup");
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  if (!g_pPopupView) g_pPopupView = CreateHTMLWindow(this, this, &OnPopupLink, nullptr, -1);
  sizer->Add(g_pPopupView->GetWindow(), 1, wxEXPAND | wxALL, 2);
  if (closeButton) {
    wxButton* b = new wxButton(this, wxID_CLOSE, wxString(g_LocEngine.FindTranslation("DIALOG_CLOSE")));
    sizer->Add(b, 0, wxALIGN_CENTER | wxALL, 2);
    Bind(wxEVT_BUTTON, &tcPopup::OnButtonClose, this, wxID_CLOSE);
  }
  SetSizer(sizer);
  tCloseOnEscape(this);
}

void tcPopup::FitToPage() {
  // Drops an earlier request first, so at most one connection to the load signal is held.
  CancelFit();
  CHtmlProvider* view = GetView();
  if (!view) return;
  // wxHTML lays the page out as it is set; a web view once it has loaded it.
  if (dynamic_cast<CHtmlProviderWX*>(view)) {
    FitToPageNow();
    return;
  }
  // The handler disconnects itself on the first load, so pages loaded later do not resize the
  // popup unless a fit is asked for again.
  m_FitOnLoad = view->m_DocumentLoaded.Connect([this] {
    CancelFit();
    // After the notice: the measure runs a script of its own.
    CallAfter([this] { FitToPageNow(); });
  });
}

void tcPopup::CancelFit() {
  if (!m_FitOnLoad) return;
  // If the view is no longer in this frame there is nothing to disconnect from, and only the
  // handle is cleared.
  if (CHtmlProvider* view = GetView()) view->m_DocumentLoaded.Disconnect(m_FitOnLoad);
  m_FitOnLoad = nullptr;
}

// Example: a page of 800 x 2000, 20 x 60 around it and a room of 1920 x 1040 give most = 936. The
// height 2060 is cut to 936, and the width becomes 820 plus the scroll bar, within the limit of
// 1728.
bool tcPopup::FitToPageNow() {
  CHtmlProvider* view = GetView();
  int width = 0, height = 0;
  if (!view || !view->ContentSize(width, height)) return false;
  wxWindow* page = view->GetWindow();
  // What the popup takes around its page: its frame and the Close button.
  const wxSize around = GetSize() - page->GetSize();
  const int display = wxDisplay::GetFromWindow(this);
  const wxRect room = wxDisplay(display == wxNOT_FOUND ? 0 : display).GetClientArea();
  const int most = room.height * 9 / 10;
  int w = width + around.x, h = height + around.y;
  if (h > most) {
    // A cut page scrolls, so the bar's width is added; otherwise it would take room from the page.
    h = most;
    w += wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, page);
  }
  // The screen limit is applied after the minimum of 240, so on a narrow screen the limit wins.
  w = std::min(std::max(w, 240), room.width * 9 / 10);
  h = std::max(h, 120);
  SetSize(w, h);
  Layout();
  tCentreWindowOnOwner(this);
  return true;
}

// Repeats the release done in OnClose for a frame destroyed without a close event, as when its
// parent is destroyed.
tcPopup::~tcPopup() {
  // The view's window is a child: wx destroys it with the frame.
  if (g_pPopupView && g_pPopupView->GetWindow()->GetParent() == this) DeleteHTMLWindow(g_pPopupView);
  if (g_pPopup == this) g_pPopup = nullptr;
}

CHtmlProvider* tcPopup::GetView() const {
  return g_pPopupView && g_pPopupView->GetWindow()->GetParent() == this ? g_pPopupView : nullptr;
}

void tcPopup::OnButtonClose(wxCommandEvent&) {
  tcDebugInfo scope("tcPopup::OnButtonClose");
  kwLog(L"tcPopup::OnButtonClose");
  // Goes through the close event, so the button and the close box share the release in OnClose.
  Close(false);
}

void tcPopup::OnClose(wxCloseEvent&) {
  if (g_pPopupView && g_pPopupView->GetWindow()->GetParent() == this) DeleteHTMLWindow(g_pPopupView);
  // Cleared before Destroy, which wx may carry out later, so a tHTMLPopup call in between makes a
  // new frame instead of using a dying one.
  if (g_pPopup == this) g_pPopup = nullptr;
  Destroy();
}

tcPopup* tGetHTMLPopup() { return g_pPopup; }

void tHTMLPopup(wxWindow* parent, const std::wstring& title, const std::wstring& html, int x, int y, int w, int h) {
  // Open over another window than the one named: it opens anew over this one.
  if (g_pPopup && parent && g_pPopup->GetParent() != parent) tHTMLPopupClose();
  if (g_pPopup) {
    g_pPopup->SetTitle(wxString(title));
    g_pPopup->CancelFit();
  } else {
    wxSize psize(200, 100);
    wxPoint ppos(10, 10);
    if (parent) {
      psize = parent->GetSize();
      ppos = parent->GetPosition();
      if (x < 0) x = ppos.x + 10;
      if (y < 0) y = ppos.y + 10;
    }
    if (w < 1) w = parent ? std::max(psize.x / 2, 10) : 400;
    if (h < 1) h = parent ? std::max(psize.y / 2, 10) : 300;
    const bool placed = x >= 0 || y >= 0;
    g_pPopup = new tcPopup(parent, title.c_str(), x, y, w, h, true);
    // Without a place of its own it opens centred on the main window.
    if (!placed) tCentreWindowOnOwner(g_pPopup);
  }
  if (CHtmlProvider* view = g_pPopup->GetView()) view->SetPage8(tToUTF8(html));
  g_pPopup->Show(true);
}

void tHTMLPopupFitted(wxWindow* parent, const std::wstring& title, const std::wstring& html) {
  tHTMLPopup(parent, title, html);
  if (g_pPopup) g_pPopup->FitToPage();
}

void tHTMLPopupClose() {
  if (!g_pPopup) return;
  tcPopup* p = g_pPopup;
  // Destroy sends no close event, so OnClose does not run and its release is repeated here.
  if (g_pPopupView && g_pPopupView->GetWindow()->GetParent() == p) DeleteHTMLWindow(g_pPopupView);
  g_pPopup = nullptr;
  p->Destroy();
}
