// The message box dialog and the HTML popup, built on a real display.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/stockitem.h>
#include <wx/init.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/Services.h"
#include "support/WxTestEnvironment.h"
#include "app/ui/MessageBoxDialog.h"
#include "common/ui/HtmlProvider.h"
#include "fendcore/loc/Localisation.h"
#include "support/TestSupport.h"

namespace {
// wxWidgets runs for the whole program: tests/app/window/ui/AppWiringTest.cpp
// starts it with the real application object.

template <class T>
int CountChildren(wxWindow* w) {
  int n = 0;
  // Only direct children are counted, and objects of a class derived from T count too.
  for (wxWindow* c : w->GetChildren()) n += dynamic_cast<T*>(c) ? 1 : 0;
  return n;
}
}  // namespace

TEST(MessageBoxDialog, IconByTheStylesIconValue) {
  // The low bits do not matter, so 0x804 gives the same icon as 0x800. Where 0x100 and 0x200 are
  // both set, the error icon is chosen. With -1 every bit is set and still no icon results, so
  // testing single bits would not be enough.
  const std::pair<int, std::string> cases[] = {
      {0x100, "wxART_WARNING"}, {0x200, "wxART_ERROR"},  {0x400, "wxART_QUESTION"},
      {0x800, "wxART_INFORMATION"}, {0x804, "wxART_INFORMATION"}, {0x300, "wxART_ERROR"}, {7, ""}, {0, ""}, {-1, ""}};
  for (const auto& c : cases) EXPECT_EQ(tMessageBoxArtId(c.first), c.second) << c.first;

  tcMessageBox plain(L"Just text", L"Caption", 0, nullptr);
  EXPECT_EQ(CountChildren<wxStaticBitmap>(&plain), 0);
  EXPECT_EQ(plain.GetTitle(), "Caption");
  tcMessageBox info(L"Text", L"Caption", 0x800, nullptr);
  EXPECT_EQ(CountChildren<wxStaticBitmap>(&info), 1);
}

// The box that says the interface texts are missing has no catalog to take
// its button's label from: the toolkit's label shows, never the key; with
// the catalog, the catalog's.
TEST(MessageBoxDialog, TheButtonHasALabelWithoutTheCatalog) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("English.lang"), "DIALOG_OK\tFine\n");
  const struct {
    bool catalog;
    wxString label;
  } cases[] = {{false, wxGetStockLabel(wxID_OK)}, {true, "Fine"}};
  for (const auto& c : cases) {
    g_LocEngine.Clear();
    if (c.catalog) ASSERT_TRUE(g_LocEngine.LoadLocStrings(dir.wpath() + L"/English.lang", true, true));
    tcMessageBox box(L"The interface texts could not be read", L"Nomyra", 0x200, nullptr);
    auto* ok = dynamic_cast<wxButton*>(box.FindWindow(wxID_OK));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetLabel(), c.label);
  }
  g_LocEngine.Clear();
}

TEST(MessageBoxDialog, LongMessagesWrapAndGrowInHeight) {
  tcMessageBox shortBox(L"Short", L"c", 0, nullptr);
  std::wstring longText;
  // Sixty sentences of 24 characters make 1440 characters, far more than one line holds.
  for (int i = 0; i < 60; ++i) longText += L"A fairly long sentence. ";
  tcMessageBox longBox(longText, L"c", 0, nullptr);
  // The limit leaves 160 pixels beyond the wrapped text for margins and the frame.
  EXPECT_LT(longBox.GetSize().x, 760) << "wrapped at 600 pixels";
  EXPECT_GT(longBox.GetSize().y, shortBox.GetSize().y);
}

// A message too long for a label (the whole of a long text the user typed,
// told back to him) stands whole in a read-only field he can copy from, in
// a box that still fits the screen, its button in reach.
TEST(MessageBoxDialog, AMessageTooLongForALabelIsShownWholeInAFieldThatScrolls) {
  std::wstring typed;
  for (int i = 0; i < 400; ++i) typed += L"<Term Term=\"line " + std::to_wstring(i) + L"\"/>\n";
  const std::wstring message = L"The XML text was not applied. What was typed:\n" + typed + L"END";
  tcMessageBox box(message, L"Warning", 0x100, nullptr);
  auto* field = dynamic_cast<wxTextCtrl*>(box.FindWindow("message"));
  ASSERT_NE(field, nullptr) << "no field for the long text";
  EXPECT_FALSE(field->IsEditable());
  EXPECT_TRUE(field->IsMultiLine());
  wxString shown = field->GetValue();
  EXPECT_EQ(shown, wxString(message));
  EXPECT_LT(box.GetSize().x, 800);
  EXPECT_LT(box.GetSize().y, 600);
  EXPECT_NE(box.FindWindow(wxID_OK), nullptr);
}

// The message's text is shown as it stands: an "&" (in a file name, in
// "Terms & conditions") is no mark of a shortcut key, in the message box
// and the question with details alike, wrapped or not.
TEST(MessageBoxDialog, TheTextIsShownWithEveryCharacter) {
  std::wstring longText = L"The file /tmp/Pumps & valves.tbx had another name: ";
  for (int i = 0; i < 20; ++i) longText += L"R&D && more ";
  for (const std::wstring& text : {std::wstring(L"The file /tmp/Pumps & valves.tbx was saved."), longText}) {
    SCOPED_TRACE(wxString(text).ToStdString());
    tcMessageBox box(text, L"Warning", 0, nullptr);
    tcDetailedQuestion question(text, L"details & more", L"Question", 0, nullptr);
    for (wxDialog* dialog : {static_cast<wxDialog*>(&box), static_cast<wxDialog*>(&question)}) {
      auto* shown = dynamic_cast<wxStaticText*>(dialog->FindWindow("message"));
      ASSERT_NE(shown, nullptr);
      wxString label = shown->GetLabelText();
      label.Replace("\n", " ");
      wxString wanted(text);
      // Wrapping puts line ends where blanks were.
      EXPECT_EQ(label.Freq('&'), wanted.Freq('&'));
      EXPECT_NE(label.Find("Pumps & valves.tbx"), wxNOT_FOUND) << label;
    }
  }
}

TEST(HTMLPopup, CreatedOnceReusedAndRecreatedAfterClosing) {
  tHTMLPopup(nullptr, L"", L"<p>one</p>");
  tcPopup* first = tGetHTMLPopup();
  ASSERT_NE(first, nullptr);
  // No geometry was passed, so this is the default size.
  EXPECT_EQ(first->GetSize(), wxSize(400, 300));
  CHtmlProvider* view = first->GetView();
  tHTMLPopup(nullptr, L"Second", L"<p>two</p>", 5, 5, 900, 600);
  EXPECT_EQ(tGetHTMLPopup(), first);
  EXPECT_EQ(first->GetTitle(), "Second");
  EXPECT_EQ(first->GetSize(), wxSize(400, 300)) << "geometry is used only when the popup is created";
  EXPECT_EQ(first->GetView(), view);

  tHTMLPopupClose();
  // The popup is forgotten as soon as it is closed, before the pending events run.
  EXPECT_EQ(tGetHTMLPopup(), nullptr);
  tHTMLPopupClose();  // nothing open: no effect
  wxTheApp->ProcessPendingEvents();
  tHTMLPopup(nullptr, L"Third", L"<p>three</p>");
  ASSERT_NE(tGetHTMLPopup(), nullptr);
  EXPECT_NE(tGetHTMLPopup()->GetView(), nullptr);
  tHTMLPopupClose();
}

TEST(HTMLPopup, UntitledPopupShowsADash) {
  tcPopup* p = new tcPopup(nullptr, nullptr, 0, 0, 200, 100, false);
  EXPECT_EQ(p->GetTitle(), "-");
  // Deleted now, not at the next idle time: the popups' one view is its
  // child until then, and the next popup made would be handed it.
  delete p;
}
