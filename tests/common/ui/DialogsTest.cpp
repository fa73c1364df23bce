// The shared prompts and dialogs, built on a real display; modal loops are
// never entered: buttons are pressed by sending their events.
#include <wx/button.h>

#include <cstdlib>
#include <functional>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "support/WxTestEnvironment.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "common/ui/MessageBoxDontShowAgain.h"
#include "common/ui/PanelLangSelector.h"
#include "common/ui/PropertiesDialogs.h"
#include "common/ui/SmallDialogs.h"
#include "common/ui/TextInputDialogs.h"
#include "common/ui/ControlHelpers.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/UserText.h"
#include "fendcore/props/Properties.h"
#include "support/ScopedTranslation.h"
#include "support/TestSupport.h"

namespace {

// Sends the button event straight to the window's handler and returns once it is handled, so the
// results can be read on the next line. No real button is needed, just its id.
void Click(wxWindow* window, int id) {
  wxCommandEvent e(wxEVT_BUTTON, id);
  e.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(e);
}

// Sets the application-wide switch for one scope and puts the former value back, so that a test
// which fails early does not leave later tests unattended.
class NoUserInteraction {
 public:
  explicit NoUserInteraction(bool on) : m_old(tApp()->GetNoUserInteraction()) { tApp()->SetNoUserInteraction(on); }
  ~NoUserInteraction() { tApp()->SetNoUserInteraction(m_old); }

 private:
  bool m_old;
};

TEST(DontShowAgain, SuppressedOrUnattendedReturnsYes) {
  tcProperties store;
  store.SetBool(L"/UserInterface", L"DontShowFullscreenWarning", true);
  // With the flag already stored the answer is 2, the same code a press of Yes gives, and no box
  // opens.
  EXPECT_EQ(tMessageBoxDontShowAgain(&store, L"/UserInterface", L"DontShowFullscreenWarning", L"m", L"c", 2052), 2);

  NoUserInteraction unattended(true);
  // Unattended runs get the same 2, but the flag must stay unset: nobody chose to hide the
  // warning.
  EXPECT_EQ(tMessageBoxDontShowAgain(&store, L"/UserInterface", L"DontShowNodeDeleteWarning", L"m", L"c", 394), 2);
  EXPECT_FALSE(store.GetBool(L"/UserInterface", L"DontShowNodeDeleteWarning", false)) << "nothing recorded";
}

TEST(DontShowAgain, YesNoBoxWithNoAsCancel) {
  tcProperties store;
  CMessageBoxDontShowAgain box(&store, L"/UserInterface/TreeView", L"DontShowNodeDeleteWarning", L"Delete?", L"c",
                               394, nullptr, true);
  ASSERT_NE(box.m_pButtonYes, nullptr);
  ASSERT_NE(box.m_pButtonNo, nullptr);
  EXPECT_EQ(box.m_pButtonOK, nullptr);
  // No carries the cancel id, so wxWidgets routes Escape to it as well; its return code is then
  // 16.
  EXPECT_EQ(box.m_pButtonNo->GetId(), wxID_CANCEL);
  EXPECT_EQ(box.GetDefaultButton(), box.m_pButtonNo);
  ASSERT_NE(box.m_pCheckBox, nullptr);
  EXPECT_EQ(box.m_pCheckBox->GetId(), DontShowAgainId(ID_DONTSHOWAGAIN_CHECK));

  // SetValue sends no event, so the tick has to be sent by hand for the dialog to learn of it.
  box.m_pCheckBox->SetValue(true);
  wxCommandEvent tick(wxEVT_CHECKBOX, DontShowAgainId(ID_DONTSHOWAGAIN_CHECK));
  tick.SetInt(1);
  tick.SetEventObject(box.m_pCheckBox);
  box.m_pCheckBox->GetEventHandler()->ProcessEvent(tick);
  Click(&box, wxID_CANCEL);  // No
  EXPECT_EQ(box.GetReturnCode(), 16);
  // The tick alone stores nothing. Leaving through No discards it, since a stored flag makes later
  // calls answer Yes; the press of Yes below does store it.
  EXPECT_FALSE(store.GetBool(L"/UserInterface/TreeView", L"DontShowNodeDeleteWarning", false));
  Click(&box, wxID_YES);
  EXPECT_EQ(box.GetReturnCode(), 2);
  EXPECT_TRUE(store.GetBool(L"/UserInterface/TreeView", L"DontShowNodeDeleteWarning", false));
}

TEST(DontShowAgain, InformationBoxAndNoStore) {
  tcProperties store;
  CMessageBoxDontShowAgain info(&store, L"/UserInterface", L"DontShowMissingFontsWarning", L"m", L"c", 2052, nullptr,
                                true);
  EXPECT_NE(info.m_pButtonOK, nullptr);
  EXPECT_EQ(info.m_pButtonYes, nullptr);
  EXPECT_EQ(info.GetDefaultButton(), info.m_pButtonOK);
  EXPECT_STREQ(tDontShowAgainArtId(2052), "wxART_INFORMATION");
  EXPECT_STREQ(tDontShowAgainArtId(394), "wxART_WARNING");
  // Sets the state the check box event would have set, which spares sending it.
  info.m_bChecked = true;
  Click(&info, wxID_OK);
  EXPECT_EQ(info.GetReturnCode(), 4);
  EXPECT_TRUE(store.GetBool(L"/UserInterface", L"DontShowMissingFontsWarning", false));

  // Without a store there is nowhere to keep the choice, so the box has no check box. No keeps its
  // own id here and returns 8 instead of the 16 of the cancel variant.
  CMessageBoxDontShowAgain bare(nullptr, L"/G", L"K", L"m", L"c", 0x8 | 0x2, nullptr, false);
  EXPECT_EQ(bare.m_pCheckBox, nullptr);
  EXPECT_EQ(bare.m_pButtonNo->GetId(), wxID_NO);
  EXPECT_EQ(bare.GetDefaultButton(), bare.m_pButtonYes);
  Click(&bare, wxID_NO);
  EXPECT_EQ(bare.GetReturnCode(), 8);
}

// The dialogs' own texts are the interface language's: the box's
// don't-show-again choice, the language panel's note on the language
// chosen and the text input's title.
TEST(DialogTexts, InTheTranslationsWords) {
  const struct {
    const char* key;
    const wchar_t* translation;
    std::function<wxString()> shown;
  } cases[] = {
      {"DONT_SHOW_THIS_AGAIN", L"<Nicht mehr &zeigen>",
       [] {
         tcProperties store;
         CMessageBoxDontShowAgain box(&store, L"/UserInterface", L"DontShowMissingFontsWarning", L"m", L"c", 2052,
                                      nullptr, true);
         return box.m_pCheckBox ? box.m_pCheckBox->GetLabel() : wxString("<no check box>");
       }},
      {"LANGUAGE_SELECTOR_FROM_DATABASE", L"<Aus der Sprachdatenbank:>",
       [] {
         wxDialog dlg(nullptr, wxID_ANY, "languages");
         CPanelLangSelector* panel = new CPanelLangSelector(&dlg);
         panel->m_pName->SetValue("german");
         const wxString info = panel->m_pInfo->GetLabel();
         return info.BeforeFirst('\r');
       }},
      {"TEXT_INPUT_TITLE", L"<Daten eingeben>", [] { return wxString(tcViewTextInput().m_sTitle); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const testsupport::tcScopedTranslation localised(c.key, c.translation);
    EXPECT_EQ(c.shown().ToStdWstring(), c.translation);
  }
}

TEST(TextInput, UnattendedRunsHandBackTheDefaults) {
  NoUserInteraction unattended(true);
  tcControlDescCheckbox on(L"On", true), off(L"Off", false);
  std::vector<tcTextInputField> fields;
  fields.emplace_back(L"Name", L"default name");
  fields.emplace_back(L"Notes", L"line", false, true);
  fields.emplace_back(&on);
  fields.emplace_back(&off);
  // Succeeds without a dialog and fills each m_sResult from the field's default. Check boxes
  // report their state as text, "1" or "0".
  ASSERT_TRUE(tGetTextInputFromUser(nullptr, fields, L"Message", L"Title"));
  EXPECT_EQ(fields[0].m_sResult, "default name");
  EXPECT_EQ(fields[1].m_sResult, "line");
  EXPECT_EQ(fields[2].m_sResult, "1");
  EXPECT_EQ(fields[3].m_sResult, "0");
}

TEST(TextInput, OKTakesTheControlsAndCheckBoxes) {
  tcControlDescCheckbox box(L"Flag", true);
  std::vector<tcTextInputField> fields;
  fields.emplace_back(L"Name", L"a");
  fields.emplace_back(L"", L"secret", true);
  fields.emplace_back(&box);
  fields.emplace_back(L"Markup", L"m", false, false, false, 0, -1, false, true);
  CDlgTextInput dlg(nullptr, fields, L"", L"Title", tTextInputHeightEstimate(fields), wxString(), L"topic", L"");
  auto* name = dynamic_cast<wxTextCtrl*>(dlg.FindWindow(TextInputId(ID_TEXTINPUT_FIRSTFIELD)));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(dlg.GetFieldControl(0), name);
  EXPECT_TRUE(dlg.FindWindow(TextInputId(ID_TEXTINPUT_FIRSTFIELD) + 1)->HasFlag(wxTE_PASSWORD));
  EXPECT_NE(dlg.GetHelpButton(), nullptr);
  name->SetValue("typed");
  auto* check = dynamic_cast<wxCheckBox*>(dlg.GetFieldControl(2));
  ASSERT_NE(check, nullptr);
  for (int i = 0; i < 2; ++i) {  // toggled twice: back to its start
    check->SetValue(!check->GetValue());
    wxCommandEvent e(wxEVT_CHECKBOX, check->GetId());
    e.SetInt(check->GetValue());
    e.SetEventObject(check);
    check->GetEventHandler()->ProcessEvent(e);
    EXPECT_EQ(dlg.m_Values[2], check->GetValue() ? "1" : "0");
  }
  Click(&dlg, TextInputId(ID_TEXTINPUT_HELP));  // no controller: nothing, the dialog stays
  Click(&dlg, wxID_OK);
  EXPECT_EQ(dlg.GetReturnCode(), wxID_OK);
  EXPECT_EQ(dlg.m_Values, (std::vector<wxString>{"typed", "secret", "1", "m"}));
}

// While the window manager has not yet told a form's frame, the toolkit
// holds the window at a strip of a pixel or two, and a form laid out in it
// squeezed its fields to that (GTK warned of each as a database's log-on
// came up). The fields keep their least size however small the window.
TEST(TextInput, FieldsKeepTheirLeastSizeWhileTheFormIsAStrip) {
  std::vector<tcTextInputField> fields;
  fields.emplace_back(L"Data source name", L"terms");
  fields.emplace_back(L"User", L"editor");
  fields.emplace_back(L"Password", L"", true);
  fields.emplace_back(L"Notes", L"", false, true);
  CDlgTextInput dlg(nullptr, fields, L"Log on to the database", L"Log on", tTextInputHeightEstimate(fields),
                    wxString(), L"", L"");
  // The toolkit's strip ignores the form's least size.
  dlg.SetMinSize(wxDefaultSize);
  for (const wxSize strip : {wxSize(2, 1), wxSize(1, 40), wxSize(300, 2)}) {
    dlg.SetClientSize(strip);
    wxSizeEvent e(dlg.GetSize(), dlg.GetId());
    e.SetEventObject(&dlg);
    dlg.GetEventHandler()->ProcessEvent(e);
    for (size_t i = 0; i < fields.size(); ++i) {
      wxWindow* field = dlg.GetFieldControl(static_cast<int>(i));
      ASSERT_NE(field, nullptr);
      const wxSize least = field->GetEffectiveMinSize(), has = field->GetSize();
      EXPECT_TRUE(has.x >= least.x && has.y >= least.y)
          << "field " << i << " at " << has.x << "x" << has.y << " (least " << least.x << "x" << least.y
          << ") in a form of " << strip.x << "x" << strip.y;
    }
  }
}

// A form's note as high as its lines: a line or three in a box of five
// read as a blank band above the fields (the new user's form), and a
// paragraph of a few lines shows whole, none of it to be scrolled to. The
// form is no higher than its fields and note need.
TEST(TextInput, AShortNoteTakesTheHeightOfItsLines) {
  const wchar_t* notes[] = {
      L"Enter the details of the new user.",
      L"This is to connect to a running server such as one started on another computer with Tools > Start "
      L"server.\nAsk the one who runs it for its name and port."};
  for (const wchar_t* note : notes) {
    SCOPED_TRACE(wxString(note).utf8_string());
    std::vector<tcTextInputField> fields;
    fields.emplace_back(L"User name", L"");
    fields.emplace_back(L"Full name", L"");
    CDlgTextInput dlg(nullptr, fields, note, L"User", tTextInputHeightEstimate(fields), wxString(), L"", L"");
    dlg.Show();
    ASSERT_TRUE(uitest::PumpUntil([&] { return dlg.IsShownOnScreen(); }, 5000)) << "the form never showed";
    auto* shown = dynamic_cast<wxTextCtrl*>(dlg.FindWindow("message"));
    ASSERT_NE(shown, nullptr);
    // Its lines as the toolkit wraps them, once it has laid them out.
    int lines = 0;
    uitest::PumpUntil([&] {
      wxClientDC dc(shown);
      dc.SetFont(shown->GetFont());
      lines = 0;
      for (const wxString& paragraph : wxSplit(wxString(note), '\n', '\0'))
        lines += (dc.GetTextExtent(paragraph).x + shown->GetClientSize().x - 13) / (shown->GetClientSize().x - 12);
      return shown->GetClientSize().x > 100;
    }, 3000);
    const int line = shown->GetCharHeight();
    EXPECT_GE(shown->GetClientSize().y + line / 3, lines * line) << "lines cut off";
    EXPECT_LE(shown->GetSize().y, (lines + 1) * line + 12) << "a blank band below its " << lines << " lines";
    // The first field's label right below the note.
    wxWindow* field = dlg.GetFieldControl(0);
    ASSERT_NE(field, nullptr);
    EXPECT_LE(field->GetPosition().y - shown->GetRect().GetBottom(), 4 * line) << "room left between note and fields";
    dlg.Hide();
  }
}

// A form asked with a picture that cannot be read (a file gone from the
// installation) keeps its fields' margins even either side.
TEST(TextInput, APictureThatCannotBeReadLeavesNoMargin) {
  std::vector<tcTextInputField> fields;
  fields.emplace_back(L"User name", L"");
  CDlgTextInput dlg(nullptr, fields, L"Enter the details of the new user.", L"User", tTextInputHeightEstimate(fields),
                    wxString::FromUTF8(NOMYRA_SOURCE_DIR "/Data/Images/no-such-picture.png"), L"", L"");
  dlg.Show();
  ASSERT_TRUE(uitest::PumpUntil([&] { return dlg.IsShownOnScreen(); }, 5000)) << "the form never showed";
  for (wxWindow* w : dlg.GetChildren())
    if (auto* picture = dynamic_cast<wxStaticBitmap*>(w)) EXPECT_TRUE(picture->GetBitmap().IsOk()) << "an empty picture";
  const wxRect field = dlg.GetFieldControl(0)->GetRect();
  const int left = field.x, right = dlg.GetClientSize().x - field.GetRight() - 1;
  EXPECT_LE(std::abs(left - right), 4) << "margins " << left << " and " << right;
  dlg.Hide();
}

// A book's page that scrolls where it is smaller is first sized as its
// dialog comes up, while the toolkit holds the dialog at a strip of a pixel
// or two: laid out then in the page itself, before the page had measured
// the area it scrolls, its buttons were squeezed to that strip (GTK warned
// as the structure editor opened on a small screen), and so were they
// where the page needed more than at its last sizing. Its controls keep
// their least size at every sizing, either way it scrolls.
TEST(ScrollingPage, ControlsKeepTheirLeastSizeAtEverySizing) {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "pages");
  for (const bool sideways : {false, true}) {
    for (const wxSize strip : {wxSize(2, 1), wxSize(1, 40), wxSize(300, 2)}) {
      wxScrolledWindow* page = new wxScrolledWindow(frame, wxID_ANY, wxDefaultPosition, wxSize(300, 200),
                                                    wxTAB_TRAVERSAL | wxHSCROLL | wxVSCROLL);
      wxStaticBoxSizer* box = new wxStaticBoxSizer(wxVERTICAL, page, "Attributes");
      std::vector<wxWindow*> controls;
      for (const char* label : {"Add", "Rename", "Remove"}) {
        controls.push_back(new wxButton(box->GetStaticBox(), wxID_ANY, label));
        box->Add(controls.back(), 0, wxEXPAND | wxALL, 2);
      }
      controls.push_back(new wxTextCtrl(box->GetStaticBox(), wxID_ANY, "default value"));
      box->Add(controls.back(), 0, wxEXPAND | wxALL, 2);
      wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
      sizer->Add(box, 1, wxEXPAND | wxALL, 1);
      page->SetSizer(sizer);
      tScrollWhereSmaller(page, sideways);
      // The smallest each control is given as the page is sized: a control
      // squeezed for a moment and laid out again at once was squeezed all
      // the same (GTK warns as it is placed).
      std::vector<wxSize> given;
      const auto watch = [&given](wxWindow* control) {
        const size_t i = given.size();
        given.emplace_back(30000, 30000);
        control->Bind(wxEVT_SIZE, [&given, i](wxSizeEvent& e) {
          given[i].x = std::min(given[i].x, e.GetSize().x);
          given[i].y = std::min(given[i].y, e.GetSize().y);
          e.Skip();
        });
      };
      for (wxWindow* control : controls) watch(control);
      const auto sized = [&](const wxSize size, const char* when) {
        for (wxSize& g : given) g = wxSize(30000, 30000);
        page->SetSize(size);
        wxSizeEvent e(page->GetSize(), page->GetId());
        e.SetEventObject(page);
        page->GetEventHandler()->ProcessEvent(e);
        for (size_t i = 0; i < controls.size(); ++i) {
          const wxSize least = controls[i]->GetEffectiveMinSize(), has = given[i];
          EXPECT_TRUE(has.x >= least.x && has.y >= least.y)
              << "control " << i << " at " << has.x << "x" << has.y << " (least " << least.x << "x" << least.y
              << ") in a page of " << size.x << "x" << size.y << " " << when
              << (sideways ? ", scrolling both ways" : "");
        }
      };
      sized(strip, "at its first sizing");
      // Rows added since (a list's entries, a row that wraps higher): the
      // page needs more than the area measured at its last sizing.
      for (int i = 0; i < 8; ++i) {
        controls.push_back(new wxButton(box->GetStaticBox(), wxID_ANY, wxString::Format("Row %d", i)));
        box->Add(controls.back(), 0, wxEXPAND | wxALL, 2);
        watch(controls.back());
      }
      sized(wxSize(strip.x + 20, strip.y + 20), "grown since its last sizing");
      page->Destroy();
    }
  }
  frame->Destroy();
  uitest::RunPosted();
}

TEST(TextInput, OneLinePromptSelectsTheDefault) {
  kwTextEntryDialog dlg(nullptr, "Line one\nLine two", "Caption", "default", wxOK | wxCANCEL, wxDefaultPosition,
                        false, false, true);
  long from = 0, to = 0;
  dlg.GetTextCtrl()->GetSelection(&from, &to);
  EXPECT_EQ(from, 0);
  // All 7 characters of "default" are selected, so the first key typed replaces them. With an
  // empty default, as below, the selection is empty.
  EXPECT_EQ(to, 7);
  EXPECT_EQ(dlg.GetTextCtrl()->GetId(), TextInputId(ID_TEXTENTRY_TEXT));
  dlg.GetTextCtrl()->SetValue("new");
  Click(&dlg, wxID_OK);
  EXPECT_EQ(dlg.m_sValue, "new");

  kwTextEntryDialog empty(nullptr, "m", "c", "", wxOK | wxCANCEL, wxDefaultPosition, true, false, true);
  empty.GetTextCtrl()->GetSelection(&from, &to);
  EXPECT_EQ(from, to);
  EXPECT_TRUE(empty.GetTextCtrl()->IsMultiLine());
}

// Four properties, three of them under /TreeView. The order of adding sets the row numbers the
// tests rely on: 0 is MaxDepth, 1 is DragDrop, 2 is Password.
class PropertiesPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store.AddProperty(tTYPE_INTEGER, L"/TreeView", L"MaxDepth", L"3", L"Depth");
    store.AddProperty(tTYPE_BOOL, L"/TreeView", L"DragDrop", L"0", L"");
    store.AddProperty(tTYPE_STRING, L"/TreeView", L"Password", L"", L"", tMETATYPE_PASSWORD);
    store.AddProperty(tTYPE_STRING, L"/Preview", L"Font", L"Arial", L"", tMETATYPE_FONT);
  }
  tcProperties store;
};

TEST_F(PropertiesPanelTest, RowsUnderThePrefix) {
  CDlgProperties dlg(nullptr, &store, "Tree View settings", L"/TreeView");
  CPropertiesPanel* panel = dlg.GetPanel();
  ASSERT_EQ(panel->GetRowCount(), 3);
  wxListCtrl* list = panel->GetList();
  EXPECT_EQ(list->GetId(), PropertiesId(ID_PROPERTIES_LIST));
  // Column 0 holds the category. It is collapsed to width 0 when no row has one, and gets a width
  // again for the panel with the empty prefix below.
  EXPECT_EQ(list->GetColumnWidth(0), 0) << "every category is empty";
  EXPECT_EQ(list->GetItemText(0, 1), "MaxDepth");
  EXPECT_EQ(list->GetItemText(0, 4), "Number");
  // Column 2 shows the value in readable form: the stored "0" of a switch reads OFF, and a
  // password not yet set stays blank instead of showing stars.
  EXPECT_EQ(list->GetItemText(1, 2), "OFF");
  EXPECT_EQ(list->GetItemText(2, 2), "");
  EXPECT_EQ(dlg.GetSize(), wxSize(750, 370));

  CPropertiesPanel none(&dlg, &store, L"/Nothing");
  EXPECT_EQ(none.GetRowCount(), 0);
  // A row number outside the list is ignored, so no dialog opens that would block the test.
  none.EditRow(0);  // nothing to edit
  // The empty prefix matches each of the four properties; a null store, further down, gives an
  // empty panel.
  CPropertiesPanel all(&dlg, &store, L"");
  EXPECT_EQ(all.GetRowCount(), 4);
  EXPECT_GT(all.GetList()->GetColumnWidth(0), 0);
  CPropertiesPanel inert(&dlg, nullptr, L"");
  EXPECT_EQ(inert.GetRowCount(), 0);
}

// Every column that has something to show (an all-empty category apart) is
// at least as wide as its heading: settings without descriptions left the
// Description heading cut to its first letters.
TEST_F(PropertiesPanelTest, EveryColumnShowsItsWholeHeading) {
  for (const wchar_t* prefix : {L"/TreeView", L"/Preview", L""}) {
    CDlgProperties dlg(nullptr, &store, "t", prefix);
    wxListCtrl* list = dlg.GetPanel()->GetList();
    for (int c = 0; c < list->GetColumnCount(); ++c) {
      if (list->GetColumnWidth(c) == 0 && c == 0) continue;
      wxListItem column;
      column.SetMask(wxLIST_MASK_TEXT);
      list->GetColumn(c, column);
      EXPECT_GE(list->GetColumnWidth(c), list->GetTextExtent(column.GetText()).x + 8)
          << tToUTF8(prefix) << ": the heading " << column.GetText() << " is cut";
    }
  }
}

// A Description column stands where a setting shown declares a
// description, and only there: the document server's settings declare
// none, and their column stood empty; their values take its room. A row
// of such settings changed is shown again all the same.
TEST_F(PropertiesPanelTest, ADescriptionColumnStandsOnlyWhereASettingDeclaresOne) {
  struct tsCase {
    const wchar_t* prefix;
    int columns;
    const char* lastHeading;
  } const cases[] = {{L"/TreeView", 6, "Description"}, {L"/Preview", 5, "Type"}, {L"", 6, "Description"}};
  for (const tsCase& c : cases) {
    SCOPED_TRACE(tToUTF8(c.prefix));
    CDlgProperties dlg(nullptr, &store, "t", c.prefix);
    wxListCtrl* list = dlg.GetPanel()->GetList();
    ASSERT_EQ(c.columns, list->GetColumnCount());
    wxListItem last;
    last.SetMask(wxLIST_MASK_TEXT);
    list->GetColumn(c.columns - 1, last);
    EXPECT_EQ(c.lastHeading, last.GetText());
  }
  CDlgProperties described(nullptr, &store, "t", L"/TreeView");
  EXPECT_EQ("Depth", described.GetPanel()->GetList()->GetItemText(0, 5));
  CDlgProperties plain(nullptr, &store, "t", L"/Preview");
  // The values take the room the Description column would have.
  plain.GetPanel()->UpdateColumnWidths();
  wxListCtrl* list = plain.GetPanel()->GetList();
  int columns = 0;
  for (int c = 0; c < list->GetColumnCount(); ++c) columns += list->GetColumnWidth(c);
  EXPECT_GE(columns, list->GetClientSize().x) << "an empty space stands where the descriptions would";
  plain.GetPanel()->ApplyRowValue(0, L"Courier");
  EXPECT_EQ("Courier", plain.GetPanel()->GetList()->GetItemText(0, 2));
  EXPECT_EQ(L"Courier", store.GetValue(L"/Preview", L"Font", L""));
}

// The headings are the catalogue's, in the language it is in; a number
// setting (the server's port) shows as stored and as the user edits it,
// never grouped, and what he types grouped is stored without the commas.
TEST_F(PropertiesPanelTest, HeadingsAreTheCataloguesAndNumbersShowAsStored) {
  const testsupport::tcScopedTranslation german({{"PROPERTIES_HEADING_CATEGORY", L"Kategorie"},
                                                 {"PROPERTIES_HEADING_PROPERTY", L"Eigenschaft"},
                                                 {"PROPERTIES_HEADING_VALUE", L"Wert"},
                                                 {"PROPERTIES_HEADING_DEFAULT", L"Vorgabe"},
                                                 {"PROPERTIES_HEADING_TYPE", L"Typ"},
                                                 {"PROPERTIES_HEADING_DESCRIPTION", L"Beschreibung"}});
  store.AddProperty(tTYPE_INTEGER, L"/TreeView", L"Port", L"8080", L"");
  CDlgProperties dlg(nullptr, &store, "t", L"/TreeView");
  wxListCtrl* list = dlg.GetPanel()->GetList();
  std::string headings;
  for (int c = 0; c < list->GetColumnCount(); ++c) {
    wxListItem column;
    column.SetMask(wxLIST_MASK_TEXT);
    list->GetColumn(c, column);
    headings += (c ? "|" : "") + column.GetText().ToStdString();
  }
  EXPECT_EQ("Kategorie|Eigenschaft|Wert|Vorgabe|Typ|Beschreibung", headings);
  const int port = list->GetItemCount() - 1;
  ASSERT_EQ("Port", list->GetItemText(port, 1));
  EXPECT_EQ("8080", list->GetItemText(port, 2));
  EXPECT_EQ("8080", list->GetItemText(port, 3));
  dlg.GetPanel()->ApplyRowValue(port, L"8,081");
  EXPECT_EQ(L"8081", store.GetValue(L"/TreeView", L"Port", L""));
  EXPECT_EQ("8081", list->GetItemText(port, 2));
}

// A value of several lines and tabs (the AI prompts' table) shows on its
// row's one line: each line break as the lists' mark, each tab as a space,
// no control character left to draw as a gap or run into the next column;
// the value stored stays as it was.
TEST_F(PropertiesPanelTest, AValueOfSeveralLinesShowsOnItsRow) {
  const std::wstring prompts = L"#Name\tPrompt\tReturn format\r\nDefine\tDefine %s\tText\nTranslate\t\tText";
  store.AddProperty(tTYPE_STRING, L"/OpenAI", L"CustomPrompts", prompts, L"");
  CDlgProperties dlg(nullptr, &store, "t", L"/OpenAI");
  wxListCtrl* list = dlg.GetPanel()->GetList();
  ASSERT_EQ(dlg.GetPanel()->GetRowCount(), 1);
  const std::wstring mark(1, kUserLineBreakMark);
  const std::wstring shown = L"#Name Prompt Return format" + mark + L"Define Define %s Text" + mark + L"Translate  Text";
  EXPECT_EQ(list->GetItemText(0, 2).ToStdWstring(), shown);
  EXPECT_EQ(list->GetItemText(0, 3).ToStdWstring(), shown);
  EXPECT_EQ(store.GetValue(L"/OpenAI", L"CustomPrompts", L""), prompts);
}

TEST_F(PropertiesPanelTest, AppliedValuesAreCleanedStoredAndAnnounced) {
  CDlgProperties dlg(nullptr, &store, "t", L"/TreeView");
  CPropertiesPanel* panel = dlg.GetPanel();
  std::vector<std::wstring> changed;
  panel->AddChangeListener([&](const tcVar& v) { changed.push_back(v.GetName()); });
  panel->ApplyRowValue(0, L"1, 234\r\n567");
  EXPECT_EQ(store.GetValue(L"/TreeView", L"MaxDepth", L""), L"1234567");
  EXPECT_EQ(panel->GetList()->GetItemText(0, 2), "1234567");
  panel->ApplyRowValue(2, L"pw");
  EXPECT_EQ(panel->GetList()->GetItemText(2, 2), "**********");
  EXPECT_EQ(changed, (std::vector<std::wstring>{L"MaxDepth", L"Password"}));
}

// A password property (the publishing profile's, for one) is typed into a
// masked field that starts empty; any other text shows as typed.
TEST_F(PropertiesPanelTest, APasswordIsTypedUnseen) {
  CDlgProperties dlg(nullptr, &store, "t", L"/TreeView");
  CPropertiesPanel* panel = dlg.GetPanel();
  panel->ApplyRowValue(2, L"old-secret");
  struct tsCase {
    int row;
    bool masked;
  } const cases[] = {{2, true}, {0, false}};
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.row);
    bool seen = false, masked = false;
    wxString shown;
    uitest::ModalAnswers answers({[&](wxDialog* d) {
      auto* text = dynamic_cast<wxTextCtrl*>(d->FindWindow(TextInputId(ID_TEXTENTRY_TEXT)));
      seen = text != nullptr;
      if (text) {
        masked = text->HasFlag(wxTE_PASSWORD);
        shown = text->GetValue();
        text->SetValue(c.masked ? "new-secret" : "5");
      }
      Click(d, wxID_OK);
    }});
    panel->EditRow(c.row);
    ASSERT_TRUE(seen);
    EXPECT_EQ(c.masked, masked);
    if (c.masked) EXPECT_EQ(shown, "") << "the stored password is never shown";
  }
  EXPECT_EQ(store.GetValue(L"/TreeView", L"Password", L""), L"new-secret");
  EXPECT_EQ(panel->GetList()->GetItemText(2, 2), "**********");
}

TEST_F(PropertiesPanelTest, OnOffEditorWithoutUserKeepsTheValue) {
  NoUserInteraction unattended(true);
  CDlgProperties dlg(nullptr, &store, "t", L"/TreeView");
  int calls = 0;
  dlg.GetPanel()->AddChangeListener([&](const tcVar&) { ++calls; });
  // Row 1 is the switch.
  dlg.GetPanel()->EditRow(1);  // the box keeps its state: nothing stored, nobody told
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(store.GetValue(L"/TreeView", L"DragDrop", L""), L"0");
}

TEST(GenericDialog, HostsThePanelWithOKAndCancel) {
  CDlgGeneric dlg(nullptr, "Generic");
  wxPanel* panel = new wxPanel(&dlg);
  // The panel has to exist as a child of the dialog before Init lays it out above the buttons.
  dlg.Init(panel);
  EXPECT_NE(dlg.FindWindow(wxID_OK), nullptr);
  EXPECT_NE(dlg.FindWindow(wxID_CANCEL), nullptr);
  EXPECT_EQ(panel->GetParent(), &dlg);
}

TEST(Logon, FocusAndPasswordWiping) {
  CDlgLogon known(nullptr, L"anna", L"pw123", L"Log on", wxOK | wxCANCEL);
  // The focus goes to the first thing still to be typed: the password when the user name is known,
  // otherwise the user name.
  EXPECT_EQ(known.GetInitialFocus(), known.GetPasswordCtrl());
  long from = 0, to = 0;
  known.GetPasswordCtrl()->GetSelection(&from, &to);
  // The 5 characters of "pw123" are selected, so typing replaces the remembered password.
  EXPECT_EQ(to - from, 5);
  EXPECT_TRUE(known.GetPasswordCtrl()->HasFlag(wxTE_PASSWORD));
  Click(&known, wxID_OK);
  EXPECT_EQ(known.m_sPassword, "pw123");
  // Overwrites both the member and the text box, letter for letter: 5 characters become "DDDDD".
  // The password must therefore be used before this call.
  known.WipePassword();
  EXPECT_EQ(known.m_sPassword, "DDDDD");
  EXPECT_EQ(known.GetPasswordCtrl()->GetValue(), "DDDDD");

  CDlgLogon unknown(nullptr, L"", L"", L"Log on", wxOK | wxCANCEL);
  EXPECT_EQ(unknown.GetInitialFocus(), unknown.GetUserNameCtrl());
}

// The log-on fields keep a margin on both sides, as the buttons below them
// do (they ran to the dialog's right edge), and no picture the installation
// lacks leaves an empty room beside them.
TEST(Logon, TheFieldsKeepTheDialogsMargins) {
  CDlgLogon dlg(nullptr, L"rita", L"", L"Log on", wxOK | wxCANCEL);
  dlg.Show();
  ASSERT_TRUE(uitest::PumpUntil([&] { return dlg.IsShownOnScreen(); }, 5000)) << "the dialog never showed";
  uitest::RunPosted();
  const int width = dlg.GetClientSize().x;
  wxWindow* ok = dlg.FindWindow(wxID_OK);
  ASSERT_NE(ok, nullptr);
  const int buttonMargin = width - ok->GetRect().GetRight() - 1;
  for (wxWindow* field : {static_cast<wxWindow*>(dlg.GetUserNameCtrl()), static_cast<wxWindow*>(dlg.GetPasswordCtrl())}) {
    const wxRect r = field->GetRect();
    const int left = r.x, right = width - r.GetRight() - 1;
    EXPECT_GE(right, buttonMargin - 2) << "the field runs nearer the right edge than the buttons";
    EXPECT_GE(left, 8) << "the field touches the left edge";
    EXPECT_LE(std::abs(left - right), 4) << "margins " << left << " and " << right;
  }
  for (wxWindow* w : dlg.GetChildren())
    if (auto* picture = dynamic_cast<wxStaticBitmap*>(w)) EXPECT_TRUE(picture->GetBitmap().IsOk()) << "an empty picture";
  uitest::Screenshot(&dlg, "logon-margins.png", 300);
}

// The text over a log-on dialog's fields (null for none): a label before
// the one of the user name.
wxStaticText* PromptOf(wxDialog& dlg) {
  for (wxWindow* w : dlg.GetChildren()) {
    auto* text = dynamic_cast<wxStaticText*>(w);
    if (text && text->GetLabelText() == wxString(loc::Tr("LOGON_USERNAME"))) return nullptr;
    if (text) return text;
  }
  return nullptr;
}

// A logon asked for something in particular (the document of a database
// file Save As replaces, under a long path and table prefix) says what in
// the dialog, whole, on lines that fit it, the path broken where it must
// be, above the fields; the dialog's title is the short "Log on", which a
// window manager's title bar does not cut. A plain logon has no prompt.
TEST(Logon, WhatItIsAskedForStandsWholeAboveTheFields) {
  const std::wstring path =
      L"/home/translator/Projects/2027/customer-glossaries/automotive-electrical-systems/termbases/"
      L"shared-terminology-database-for-the-engine-control-units.sqlite";
  const std::wstring asked = loc::TrFill("NEWDATABASE_REPLACE_LOGON_TITLE", {path, L"engine_control_units_2027_"});
  CDlgLogon dlg(nullptr, L"", L"", asked.c_str(), wxOK | wxCANCEL);
  dlg.Show();
  ASSERT_TRUE(uitest::PumpUntil([&] { return dlg.IsShownOnScreen(); }, 5000)) << "the dialog never showed";
  uitest::RunPosted();
  EXPECT_EQ(wxString(loc::Tr("LOGON_TITLE")), dlg.GetTitle());
  wxStaticText* prompt = PromptOf(dlg);
  ASSERT_NE(nullptr, prompt);
  const wxString shown = prompt->GetLabelText();
  EXPECT_GT(shown.Freq('\n'), 1) << "not wrapped";
  wxString whole = shown, wanted = asked;
  whole.Replace("\n", "");
  whole.Replace(" ", "");
  wanted.Replace(" ", "");
  EXPECT_EQ(wanted, whole) << "the prompt lost something";
  wxClientDC dc(prompt);
  dc.SetFont(prompt->GetFont());
  const wxRect area(wxPoint(0, 0), dlg.GetClientSize());
  const wxRect at = prompt->GetRect();
  EXPECT_TRUE(area.Contains(at)) << "cut off by the dialog";
  for (const wxString& line : wxSplit(shown, '\n'))
    EXPECT_LE(dc.GetTextExtent(line).x, at.width) << "wider than the prompt: " << line.utf8_string();
  EXPECT_GE(at.height, dc.GetMultiLineTextExtent(shown).y) << "lines cut off";
  // The path breaks after its "/"s, never inside a folder's name.
  const size_t pathAt = asked.find(path);
  ASSERT_NE(std::wstring::npos, pathAt);
  const wxArrayString lines = wxSplit(shown, '\n', '\0');
  size_t end = 0;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    const size_t from = asked.find(lines[i].ToStdWstring(), end);
    ASSERT_NE(std::wstring::npos, from) << "a line not of the prompt: " << lines[i].utf8_string();
    end = from + lines[i].length();
    if (end > pathAt && end < pathAt + path.size())
      EXPECT_EQ(L'/', asked[end - 1]) << "a folder's name broken: " << lines[i].utf8_string();
  }
  uitest::Screenshot(&dlg, "logon_long_path.png", 300);
  EXPECT_LE(at.GetBottom(), dlg.GetUserNameCtrl()->GetParent()->ScreenToClient(
                                dlg.GetUserNameCtrl()->GetScreenPosition()).y)
      << "over the fields";
  CDlgLogon plain(nullptr, L"", L"", loc::Tr("LOGON_TITLE").c_str(), wxOK | wxCANCEL);
  EXPECT_EQ(nullptr, PromptOf(plain));
  EXPECT_EQ(wxString(loc::Tr("LOGON_TITLE")), plain.GetTitle());
}

TEST(SelectDirectory, OKOnlyForAnExistingFolder) {
  testsupport::TempDir dir;
  CDlgSelectDirectory dlg(nullptr, {"All files", "Text files"}, wxString(dir.path()) + "/missing");
  EXPECT_FALSE(dlg.GetOKButton()->IsEnabled());
  // SetValue sends a text event, and the dialog checks the folder anew on it; that is what turns
  // OK on without any other step.
  dlg.GetFolderCtrl()->SetValue(wxString(dir.path()));
  EXPECT_TRUE(dlg.GetOKButton()->IsEnabled());
  EXPECT_EQ(dlg.GetChoiceSelection(), "All files");
  EXPECT_TRUE(dlg.GetRecursive());

  // Without file types the choice reads as empty text, and OK depends on the folder alone.
  CDlgSelectDirectory none(nullptr, {}, wxString(dir.path()));
  EXPECT_TRUE(none.GetOKButton()->IsEnabled());
  EXPECT_EQ(none.GetChoiceSelection(), "");
}

// The folder chooser's buttons stand right below its choices: at its fixed
// height it showed a blank band of some 60 pixels above them.
TEST(SelectDirectory, TheButtonsStandBelowTheChoices) {
  testsupport::TempDir dir;
  CDlgSelectDirectory dlg(nullptr, {"Plain text (*.txt)", "Word processor documents (*.docx, *.odt)"},
                          wxString(dir.path()));
  dlg.Show();
  ASSERT_TRUE(uitest::PumpUntil([&] { return dlg.IsShownOnScreen(); }, 5000)) << "the dialog never showed";
  uitest::RunPosted();
  int below = 0;  // the foot of the lowest control above the buttons
  for (wxWindow* c : dlg.GetChildren())
    if (c != dlg.GetOKButton() && c->GetRect().y < dlg.GetOKButton()->GetRect().y && !dynamic_cast<wxStaticLine*>(c))
      below = std::max(below, c->GetRect().GetBottom());
  EXPECT_LE(dlg.GetOKButton()->GetRect().y - below, 16) << "a blank band above the buttons";
  EXPECT_LE(dlg.GetOKButton()->GetRect().GetBottom(), dlg.GetClientSize().y) << "the buttons cut off";
  dlg.Hide();
}

}  // namespace

#include <wx/listctrl.h>

#include "common/ui/PanelLangSelector.h"
#include "common/ui/ZVLangSelector.h"

namespace {

TEST(LanguagePanel, TypedNamesFindAndSelectLanguages) {
  wxDialog dlg(nullptr, wxID_ANY, "languages");
  CPanelLangSelector* panel = new CPanelLangSelector(&dlg);
  // The list is enabled just while the typed text has matches; the empty name box at the start has
  // none.
  EXPECT_FALSE(panel->m_pList->IsEnabled());
  // SetValue sends the same text event as typing, so the panel searches at once.
  panel->m_pName->SetValue("german");  // differs from the database's name only in case
  EXPECT_TRUE(panel->m_pList->IsEnabled());
  EXPECT_EQ(panel->m_pSelector->GetLanguageName(), "German");
  EXPECT_EQ(panel->m_sCode, "de");
  EXPECT_EQ(panel->m_pCode->GetValue(), "de");
  EXPECT_EQ(panel->m_pName->GetValue(), "german") << "the typed text stays while the panel updates";

  panel->m_pName->SetValue("e");
  // One letter matches many languages, and the list is cut at kMaxMatches.
  EXPECT_LE(panel->m_pList->GetItemCount(), CPanelLangSelector::kMaxMatches);
  EXPECT_GT(panel->m_pList->GetItemCount(), 0);

  panel->m_pName->SetValue("Qqqzzz");
  EXPECT_FALSE(panel->m_pList->IsEnabled());
  // An unknown name is kept as typed, but its code is emptied, so the code of the earlier match
  // cannot be taken for it.
  EXPECT_EQ(panel->m_sName, "Qqqzzz");
  EXPECT_EQ(panel->m_sCode, "");

  panel->m_pName->SetValue("");
  EXPECT_EQ(panel->m_pSelector->GetLanguageName(), "");
  EXPECT_EQ(panel->m_pCode->GetValue(), "");
}

// Enter in the name box takes the match shown and presses OK: choosing
// three languages in turn never runs their names together.
TEST(LanguagePanel, EnterTakesTheMatchAndPressesOK) {
  // One whole name in other case and one mere beginning: both must end up as a language from the
  // list.
  for (const char* typed : {"arabic", "Chin"}) {
    SCOPED_TRACE(typed);
    wxDialog dlg(nullptr, wxID_ANY, "languages");
    CPanelLangSelector* panel = new CPanelLangSelector(&dlg);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    sizer->Add(dlg.CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND);
    dlg.SetSizer(sizer);
    bool stuck = false;
    // ShowModal blocks, so the typing and the Enter key are sent from inside its loop by this
    // answer.
    uitest::ModalAnswers answers({[&](wxDialog* d) {
      panel->m_pName->SetValue(typed);
      wxCommandEvent enter(wxEVT_TEXT_ENTER, panel->m_pName->GetId());
      enter.SetEventObject(panel->m_pName);
      panel->m_pName->GetEventHandler()->ProcessEvent(enter);
      // OK is pressed after the choice's events; a dialog still open then
      // was not closed by Enter.
      d->CallAfter([d, &stuck] {
        // Queued from within the first deferred call, this one runs after events that were already
        // waiting, among them the press of OK. If the dialog is still modal then, it is ended with
        // Cancel, so a failure shows up as `stuck` and not as a hang.
        d->CallAfter([d, &stuck] {
          if (d->IsModal()) {
            stuck = true;
            d->EndModal(wxID_CANCEL);
          }
        });
      });
    }});
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    EXPECT_FALSE(stuck);
    // The name box must begin with what was typed; comparing m_sName with the selector's name two
    // lines down rules out text added behind it.
    EXPECT_EQ(panel->m_pName->GetValue().Lower().Find(wxString(typed).Lower()), 0);
    EXPECT_FALSE(panel->m_sCode.empty());
    EXPECT_EQ(panel->m_sName, panel->m_pSelector->GetLanguageName());
    if (std::string(typed) == "arabic") EXPECT_EQ(panel->m_sCode, "ar");
  }
}

}  // namespace

namespace {

TEST(TextInput, ActionViewTakesItsValuesBack) {
  NoUserInteraction unattended(true);
  tcViewTextInput view;
  view.m_Values = {L"first", L"second"};
  view.m_Labels[0] = L"Pattern";
  // Passes the view's values as field defaults and reads the results back into the same vector, so
  // an unattended run leaves them as they were. The second value has no label, and a title nobody
  // set becomes "Enter data".
  ASSERT_TRUE(view.DoGetData());
  EXPECT_EQ(view.m_Values, (std::vector<std::wstring>{L"first", L"second"}));
  EXPECT_EQ(view.m_sTitle, L"Enter data");
}

}  // namespace

#include <wx/frame.h>
#include <wx/panel.h>

#include "common/ui/DialogHelpers.h"

namespace {

// A dialog that nobody placed opens centred on the window it belongs to.
TEST(DialogPlacement, UnplacedDialogsOpenCentredOnTheirOwner) {
  // Has to come before the first dialog is opened, since the dialogs themselves ask for nothing.
  tInstallDialogCentring();
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(300, 200), wxSize(700, 500));
  wxPanel* panel = new wxPanel(frame);
  frame->Show();
  wxWindow* oldTop = wxTheApp->GetTopWindow();
  // wxWidgets takes the application's top window as owner of a modal dialog without a parent, so
  // this makes the frame the one to centre on. The former top window is put back at the end.
  wxTheApp->SetTopWindow(frame);
  const wxRect over = frame->GetScreenRect();
  // Rows that leave out the style get the default dialog style.
  struct Case {
    const char* name;
    wxWindow* parent;
    wxPoint placed;  // wxDefaultPosition: unplaced
    bool centred;
    long style = wxDEFAULT_DIALOG_STYLE;
  };
  // A modal dialog at (0, 0) counts as unplaced and is centred like the others.
  const Case cases[] = {
      {"child of the main window", frame, wxDefaultPosition, true},
      {"child of a control", panel, wxDefaultPosition, true},
      {"without a parent", nullptr, wxDefaultPosition, true},
      {"placed at the screen's corner", frame, wxPoint(0, 0), true},
      // Not kept on top of another window: nobody but the program centres it.
      {"of no window", nullptr, wxPoint(0, 0), true, wxDEFAULT_DIALOG_STYLE | wxDIALOG_NO_PARENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wxDialog dialog(c.parent, wxID_ANY, "dialog", c.placed, wxSize(300, 200), c.style);
    uitest::ModalAnswers answers({[](wxDialog* d) { d->EndModal(wxID_CANCEL); }});
    dialog.ShowModal();
    const wxPoint at = dialog.GetPosition();
    if (c.centred) {
      // 150 and 100 are half the dialog's 300 x 200. With the owner at (300, 200) and 700 x 500 in
      // size, its centre is (650, 450) and the dialog belongs at (500, 350); 2 pixels are allowed
      // for rounding.
      EXPECT_NEAR(at.x + 150, over.x + over.width / 2, 2);
      EXPECT_NEAR(at.y + 100, over.y + over.height / 2, 2);
    } else {
      EXPECT_EQ(at, c.placed);
    }
  }
  // Shown without a modal loop (made anew for each opening, as the About
  // box is), the same; one its code placed keeps its place.
  for (const wxPoint placed : {wxDefaultPosition, wxPoint(40, 30)}) {
    // Opened twice, because a new dialog object must be placed just as the first was.
    for (int opening = 0; opening < 2; ++opening) {
      SCOPED_TRACE(opening);
      wxDialog* dialog = new wxDialog(frame, wxID_ANY, "modeless", placed, wxSize(300, 200));
      // Starts from a known corner, so the wait below can tell by the changed position that the
      // dialog has been centred.
      if (placed == wxDefaultPosition) dialog->Move(0, 0);
      dialog->Show();
      // Placed once it is up.
      uitest::PumpUntil([&] { return dialog->IsShown() && dialog->GetPosition() != wxPoint(0, 0); }, 3000);
      const wxPoint at = dialog->GetPosition();
      if (placed == wxDefaultPosition) {
        EXPECT_NEAR(at.x + 150, over.x + over.width / 2, 2);
        EXPECT_NEAR(at.y + 100, over.y + over.height / 2, 2);
      } else {
        EXPECT_EQ(at, placed);
      }
      dialog->Destroy();
      // Destroy merely schedules a top-level window for deletion; this pass carries it out before
      // the next opening.
      wxTheApp->ProcessPendingEvents();
    }
  }
  // Done before the frame goes, so the application does not keep a destroyed window as its top
  // window.
  wxTheApp->SetTopWindow(oldTop);
  frame->Destroy();
}

}  // namespace

namespace {

// A dialog whose body is taller than the screen, fitted to it on a bare
// display (no window manager, so no frame at all): it is as tall as the
// screen's usable area, not shorter, and its buttons below the body are in
// sight on it. Fitted for a title bar no window manager draws, the body
// was lowered by that bar's height and more; the dialog stood that much
// short of the screen, and at its least size its last row was cut.
TEST(DialogPlacement, ADialogTallerThanTheScreenFitsItWithoutAWindowManager) {
  if (testsupport::WindowManagerRuns()) NOMYRA_SKIP_WITHOUT("a bare display (a window manager runs on it)");
  const wxRect area = wxDisplay(0u).GetClientArea();
  wxDialog* dialog = new wxDialog(nullptr, wxID_ANY, "tall", wxDefaultPosition, wxDefaultSize,
                                  wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  wxScrolledWindow* body = new wxScrolledWindow(dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL);
  wxBoxSizer* rows = new wxBoxSizer(wxVERTICAL);
  for (int i = 0; rows->GetMinSize().y < area.height + 200; ++i)
    rows->Add(new wxStaticText(body, wxID_ANY, wxString::Format("Row %d of the options", i)), 0, wxALL, 4);
  body->SetSizer(rows);
  tScrollWhereSmaller(body, false);
  wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
  top->Add(body, 1, wxEXPAND);
  top->Add(dialog->CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
  dialog->SetSizer(top);
  EXPECT_TRUE(tFitHeightToScreen(dialog, body)) << "the body was not lowered";
  tFitToMinSize(dialog, 400, area.height * 79 / 100);
  dialog->Layout();
  dialog->Show();
  ASSERT_TRUE(uitest::PumpUntil([&] { return dialog->IsShownOnScreen(); }, 5000)) << "the dialog never showed";
  uitest::RunPosted();
  dialog->SetSize(dialog->GetMinSize());
  dialog->Layout();
  uitest::RunPosted();
  const wxRect at = dialog->GetScreenRect();
  EXPECT_EQ(dialog->GetSize(), dialog->GetClientSize()) << "framed on a bare display";
  EXPECT_TRUE(area.Contains(at)) << "runs off the screen: " << at.y << "+" << at.height << " of " << area.height;
  EXPECT_GE(at.height, area.height - 12) << "the dialog stands " << area.height - at.height
                                         << " px short of the screen it was fitted to";
  for (int id : {wxID_OK, wxID_CANCEL}) {
    wxWindow* button = dialog->FindWindow(id);
    ASSERT_NE(button, nullptr);
    const wxRect b = button->GetScreenRect();
    EXPECT_TRUE(at.Contains(b)) << "button " << id << " at " << b.y - at.y << "+" << b.height << " of "
                                << at.height;
  }
  dialog->Destroy();
  uitest::RunPosted();
}

// A dialog asked for a size larger than the screen (the section editor's
// 800x700 on an 800x600 screen) gets the screen's usable area at most, and
// still what its controls need: its buttons stayed below the screen's edge.
TEST(DialogPlacement, ASizeWishLargerThanTheScreenIsCutToIt) {
  const wxRect area = wxDisplay(0u).GetClientArea();
  struct tsCase {
    int width, height;   // the wish, past the screen's area
    int rows;            // the controls' rows
  };
  for (const tsCase& c : {tsCase{area.width + 200, area.height + 100, 3}, tsCase{area.width, area.height + 1, 1},
                          tsCase{300, 200, 2}}) {
    wxDialog* dialog = new wxDialog(nullptr, wxID_ANY, "wish", wxDefaultPosition, wxDefaultSize,
                                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    for (int i = 0; i < c.rows; ++i) top->Add(new wxStaticText(dialog, wxID_ANY, wxString::Format("Row %d", i)), 0, wxALL, 4);
    top->Add(dialog->CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    dialog->SetSizer(top);
    tFitToMinSize(dialog, c.width, c.height);
    const wxSize size = dialog->GetSize();
    EXPECT_LE(size.x, area.width) << "asked " << c.width << "x" << c.height;
    EXPECT_LE(size.y, area.height) << "asked " << c.width << "x" << c.height;
    if (c.width <= area.width - 40 && c.height <= area.height - 40) {
      EXPECT_EQ(size, wxSize(c.width, c.height)) << "a wish that fits is kept";
    } else {
      EXPECT_GE(size.y, area.height - 40) << "cut further than the screen";
    }
    const wxSize need = top->ComputeFittingClientSize(dialog);
    EXPECT_GE(dialog->GetClientSize().x, need.x);
    EXPECT_GE(dialog->GetClientSize().y, need.y);
    dialog->Destroy();
    uitest::RunPosted();
  }
}

}  // namespace
