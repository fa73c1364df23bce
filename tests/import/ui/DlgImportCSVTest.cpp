// The CSV import dialog on a real display: source names from the document,
// adding and removing columns, the per-column flag, CSV mode greying its
// controls, and the column defaults written on OK and read by the next
// dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/init.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "frame/ui/DialogLayout.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "import/CSVColumns.h"
#include "import/CSVLines.h"
#include "import/ui/DlgImportCSV.h"
#include "support/ScopedTranslation.h"
#include "support/TestContext.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

namespace {
// Registers the wx environment during static initialisation, before RUN_ALL_TESTS; GoogleTest then
// owns the object. Each test builds a CDlgImportCSV over a fresh default document and never runs
// it modally: it calls the dialog's methods or sends events straight to its controls, then
// compares m_Settings with what the lists show. Column defaults pass from one dialog to the next
// through a file, which is why the fixture points the home and configuration folders at a
// temporary directory.
const auto* const g_envDlgImportCSVTest = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

class DlgImportCSVTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string p = std::string(NOMYRA_SOURCE_DIR) + "/Data/Nomyra/Languages/English.lang";
    // The tests compare English interface text, such as "(nothing)", so the strings are loaded
    // before a dialog is built.
    g_LocEngine.LoadLocStrings(std::wstring(p.begin(), p.end()), true, true);
    doc.CreateDefaultPlovDTD();
    doc.CreateDoc(L"t");
  }
  // Declared ahead of the two variables below because their initialisers call home.path(), and
  // members are built in declaration order.
  testsupport::TempDir home;
  testsupport::ScopedEnv envHome{"HOME", home.path()};
  testsupport::ScopedEnv envConfig{"XDG_CONFIG_HOME", home.path() + "/config"};
  tcDocument doc;
};

// ProcessEvent runs the handlers before it returns, so a test can check the outcome on the next
// line without an event loop.
void Click(wxButton* b) {
  wxCommandEvent e(wxEVT_BUTTON, b->GetId());
  e.SetEventObject(b);
  b->GetEventHandler()->ProcessEvent(e);
}

TEST_F(DlgImportCSVTest, ColumnsAreAddedRemovedAndRenumbered) {
  CDlgImportCSV dlg(nullptr, &doc);
  const std::vector<std::wstring>& src = dlg.GetSourceNames();
  ASSERT_GE(src.size(), 3u);
  EXPECT_EQ(L"(nothing)", src[0]);
  EXPECT_EQ(L"{Entry ID}", src[1]);
  EXPECT_EQ(L"Lemma::LemmaSign", src[2]);
  EXPECT_EQ((int)src.size(), dlg.GetSourceList()->GetItemCount());
  EXPECT_EQ(0, dlg.GetFieldsList()->GetItemCount());

  Click(dlg.GetAddButton());
  EXPECT_EQ(0, dlg.GetFieldsList()->GetItemCount()) << "nothing selected, nothing added";
  // Row 2 matches src[2], the lemma sign. The selection outlasts a click, so two clicks add the
  // same field twice: duplicates are allowed.
  dlg.GetSourceList()->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  Click(dlg.GetAddButton());
  Click(dlg.GetAddButton());
  dlg.AppendColumn(src[1]);
  ASSERT_EQ(3u, dlg.m_Settings.aColumns.size());
  EXPECT_EQ(L"Lemma::LemmaSign", dlg.m_Settings.aColumns[1].sField);
  // The columns were lemma sign, lemma sign, entry ID. Without the first, the other two must be
  // numbered 1 and 2, not 2 and 3.
  dlg.DoFieldRemove(0);
  ASSERT_EQ(2, dlg.GetFieldsList()->GetItemCount());
  EXPECT_EQ("1", dlg.GetFieldsList()->GetItemText(0, 1));
  EXPECT_EQ("2", dlg.GetFieldsList()->GetItemText(1, 1));

  dlg.SetColumnFlag(0, 1);
  EXPECT_EQ("Lemma::LemmaSign [Always create children: On]", dlg.GetFieldsList()->GetItemText(0, 0));
  // Only rows 0 and 1 exist, so index 5 checks the answer for a row out of range.
  EXPECT_EQ(L"?", dlg.GetFieldListStringHelper(5));
}

// The advanced options in a translated catalogue: the check box and the
// number field show their translated labels and tips (the field's tip was
// the English description), the column header too, and an edit is kept
// under the option's own name.
TEST_F(DlgImportCSVTest, AdvancedOptionsShowTheTranslation) {
  testsupport::tcScopedTranslation localised({
      {"IMPORTOPTION_RESCUEDISCARDEDVALUES", L"Verworfene Werte retten"},
      {"PREF_RESCUEDISCARDEDVALUES", L"Werte nach der letzten Spalte retten."},
      {"IMPORTOPTION_ROWNUMBERASEXTRAFIRSTCOLUMNOFFSET", L"Versatz der Zeilennummer"},
      {"PREF_ROWNUMBERASEXTRAFIRSTCOLUMNOFFSET", L"Zur Zeilennummer addierter Versatz."},
      {"IMPORTCSV_COLUMN", L"Spalte"},
  });
  CDlgImportCSV dlg(nullptr, &doc);
  wxCheckBox* rescue = nullptr;
  wxTextCtrl* offset = nullptr;
  bool offsetLabel = false, english = false;
  std::function<void(wxWindow*)> walk = [&](wxWindow* parent) {
    for (wxWindow* w : parent->GetChildren()) {
      if (auto* c = dynamic_cast<wxCheckBox*>(w); c && c->GetLabel() == "Verworfene Werte retten") rescue = c;
      if (auto* t = dynamic_cast<wxTextCtrl*>(w); t && t->GetToolTipText() == "Zur Zeilennummer addierter Versatz.")
        offset = t;
      offsetLabel |= w->GetLabel() == "Versatz der Zeilennummer";
      english |= w->GetLabel().StartsWith("Rescue discarded") || w->GetToolTipText().StartsWith("[Optional] Rescue") ||
                 w->GetToolTipText().StartsWith("[Optional][Advanced] If treat");
      walk(w);
    }
  };
  walk(&dlg);
  ASSERT_NE(rescue, nullptr);
  EXPECT_EQ(rescue->GetToolTipText(), "Werte nach der letzten Spalte retten.");
  ASSERT_NE(offset, nullptr) << "the number field's tip is not the translated description";
  EXPECT_TRUE(offsetLabel);
  EXPECT_FALSE(english);
  wxListItem header;
  header.SetMask(wxLIST_MASK_TEXT);
  ASSERT_TRUE(dlg.GetFieldsList()->GetColumn(1, header));
  EXPECT_EQ(header.GetText(), "Spalte");
  offset->SetValue("7");
  bool rowNumberColumn = true;
  int rowNumberOffset = 0;
  dlg.m_Settings.ReadAdvancedOptions(rowNumberColumn, rowNumberOffset);
  EXPECT_EQ(rowNumberOffset, 7);
  EXPECT_FALSE(rowNumberColumn);
}

TEST_F(DlgImportCSVTest, WordListModeGreysTheCSVControls) {
  CDlgImportCSV dlg(nullptr, &doc);
  EXPECT_TRUE(dlg.m_Settings.bSplitIntoFields);
  for (wxWindow* w : dlg.GetCSVControls()) EXPECT_TRUE(w->IsEnabled());
  dlg.GetCSVEnableBox()->SetValue(false);
  // SetValue sends no event in wx, so the checkbox event is built by hand; its int of 0 means
  // unchecked.
  wxCommandEvent e(wxEVT_CHECKBOX, dlg.GetCSVEnableBox()->GetId());
  e.SetInt(0);
  e.SetEventObject(dlg.GetCSVEnableBox());
  dlg.GetCSVEnableBox()->GetEventHandler()->ProcessEvent(e);
  EXPECT_FALSE(dlg.m_Settings.bSplitIntoFields);
  for (wxWindow* w : dlg.GetCSVControls()) EXPECT_FALSE(w->IsEnabled());
  // The box must stay usable, or the user could not switch CSV mode back on.
  EXPECT_TRUE(dlg.GetCSVEnableBox()->IsEnabled());
}

TEST_F(DlgImportCSVTest, DefaultsSurviveToTheNextDialogWithoutFlags) {
  {
    CDlgImportCSV dlg(nullptr, &doc);
    dlg.AppendColumn(L"Lemma::LemmaSign");
    dlg.AppendColumn(L"Lemma::POS");
    dlg.SetColumnFlag(1, 1);
    tcTestReporter reporter;
    dlg.OnOK(reporter);
    EXPECT_TRUE(reporter.Reports().empty());
  }
  std::wstring path = tCSVDefaultsWritePath();
  std::string file = testsupport::ReadFile(std::string(path.begin(), path.end()));
  EXPECT_EQ("Lemma::LemmaSign\nLemma::POS\n", file);
  CDlgImportCSV next(nullptr, &doc);
  ASSERT_EQ(2u, next.m_Settings.aColumns.size());
  EXPECT_EQ(0, next.m_Settings.aColumns[1].nFlag);
  EXPECT_EQ("Lemma::POS", next.GetFieldsList()->GetItemText(1, 0));
}

// The first rows of the file follow the separator, the CSV mode and the
// encoding as the user changes them.
TEST_F(DlgImportCSVTest, PreviewFollowsSeparatorModeAndEncoding) {
  const std::string path = home.path() + "/terms.csv";
  // The literal is split after \xdf because a hex escape takes every hex digit that follows and
  // would swallow the "e".
  testsupport::WriteFile(path, "Stra\xdf" "e;street\nHaus;house\n");
  CDlgImportCSV dlg(nullptr, &doc, std::wstring(path.begin(), path.end()));
  wxListCtrl* preview = dlg.GetPreviewList();
  ASSERT_NE(nullptr, preview);
  EXPECT_EQ(preview, wxWindow::FindWindowByName("list_preview", &dlg));
  // Detected as Latin-1 (not valid UTF-8); the default separator "," keeps
  // each line whole.
  ASSERT_EQ(2, preview->GetItemCount());
  EXPECT_EQ(1, preview->GetColumnCount());
  EXPECT_EQ(wxString(L"Stra\u00dfe;street"), preview->GetItemText(0, 0));

  // Assigning the member raises no event, hence the explicit refresh. "Haus;house" now splits in
  // two, with "house" in row 1, column 1.
  dlg.m_sSeparator = L";";
  dlg.RefreshPreview();
  EXPECT_EQ(2, preview->GetColumnCount());
  EXPECT_EQ("house", preview->GetItemText(1, 1));

  // Choosing UTF-8 shows what the import would then read.
  wxChoice* encoding = dlg.GetEncodingChoice();
  ASSERT_EQ(5u, encoding->GetCount());
  EXPECT_EQ(0, encoding->GetSelection());
  encoding->SetSelection(1);
  wxCommandEvent e(wxEVT_CHOICE, encoding->GetId());
  e.SetInt(1);
  e.SetEventObject(encoding);
  encoding->GetEventHandler()->ProcessEvent(e);
  EXPECT_EQ(kwENCODING_UTF8, dlg.m_Settings.nEncoding);
  // The lone byte 0xDF becomes U+FFFD and the "e" after it survives. The cell ends there because
  // the separator is still ";".
  EXPECT_EQ(wxString(L"Stra\ufffde"), preview->GetItemText(0, 0));
  // An underscore would point to a raw string key, such as IMPORTCSV_PREVIEW_NOFILE, in place of
  // its text.
  for (unsigned i = 0; i < encoding->GetCount(); ++i) EXPECT_EQ(encoding->GetString(i).find('_'), wxNOT_FOUND);

  // Word-list mode shows whole lines; an unreadable file says so.
  dlg.GetCSVEnableBox()->SetValue(false);
  wxCommandEvent off(wxEVT_CHECKBOX, dlg.GetCSVEnableBox()->GetId());
  off.SetInt(0);
  off.SetEventObject(dlg.GetCSVEnableBox());
  dlg.GetCSVEnableBox()->GetEventHandler()->ProcessEvent(off);
  // The separator is still ";", so the single column comes from the mode alone.
  EXPECT_EQ(1, preview->GetColumnCount());
  CDlgImportCSV none(nullptr, &doc, L"/no/such/file.csv");
  ASSERT_EQ(1, none.GetPreviewList()->GetItemCount());
  EXPECT_EQ(wxString(g_LocEngine.FindTranslation("IMPORTCSV_PREVIEW_NOFILE")), none.GetPreviewList()->GetItemText(0, 0));
}

// The texts of the windows in the dialog that show.
std::vector<wxString> ShownTexts(wxWindow* parent) {
  std::vector<wxString> texts;
  for (wxWindow* w : parent->GetChildren()) {
    if (!w->IsShown()) continue;
    texts.push_back(w->GetLabel());
    for (const wxString& t : ShownTexts(w)) texts.push_back(t);
  }
  return texts;
}

void ChooseEncoding(CDlgImportCSV& dlg, int index) {
  wxChoice* encoding = dlg.GetEncodingChoice();
  encoding->SetSelection(index);
  wxCommandEvent e(wxEVT_CHOICE, encoding->GetId());
  e.SetInt(index);
  e.SetEventObject(encoding);
  encoding->GetEventHandler()->ProcessEvent(e);
}

// The copy of a workbook in the dialog's workbook form: a title of its own
// and nothing of the text file's form to choose (mode, separator,
// qualifier, encoding, the tip on saving the file), the columns and the
// options as for a file. Its rows read as the UTF-8 they are also after a
// CSV import of a Latin-1 file chose that encoding, and that choice stays
// for the next file.
TEST_F(DlgImportCSVTest, TheWorkbookFormAsksNothingOfTheCopysForm) {
  tcTestContext context;
  context.UseSettings();
  const std::string latin = home.path() + "/latin.csv";
  testsupport::WriteFile(latin, "Stra\xdf" "e,street\n");
  const std::vector<wxString> fileOnly = {
      "TIP: Use 'utf8 with signature (BOM)' file format for your import file for Unicode characters to work",
      loc::Tr("IMPORTCSV_ENCODING"),      loc::Tr("IMPORTCSV_CSVENABLE"), loc::Tr("IMPORTCSV_FIELDSEPARATOR"),
      loc::Tr("IMPORTCSV_TEXTQUALIFIER"), loc::Tr("IMPORTCSV_CSVOPTIONS"), loc::Tr("IMPORTCSV_PREVIEW")};
  auto shows = [](const std::vector<wxString>& texts, const wxString& t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
  };
  tcTestReporter reporter;
  {
    CDlgImportCSV dlg(nullptr, &doc, std::wstring(latin.begin(), latin.end()));
    const std::vector<wxString> texts = ShownTexts(&dlg);
    for (const wxString& t : fileOnly) EXPECT_TRUE(shows(texts, t)) << "a file's dialog lacks \"" << t << "\"";
    ChooseEncoding(dlg, 4);
    ASSERT_EQ(kwENCODING_LATIN1, dlg.m_Settings.nEncoding);
    dlg.OnOK(reporter);
  }
  const std::string copy = home.path() + "/zvExcl.csv";
  testsupport::WriteFile(copy, "\xE9\x98\x80\xE9\x97\xA8,valve\n\"pear, green\",poire\n");
  {
    CDlgImportCSV dlg(nullptr, &doc, std::wstring(copy.begin(), copy.end()), teCSVImportSource::Workbook);
    EXPECT_EQ(dlg.GetTitle(), loc::Tr("IMPORTEXCEL_TITLE"));
    EXPECT_NE(dlg.GetTitle(), loc::Tr("IMPORTCSV_TITLE"));
    EXPECT_EQ(nullptr, dlg.GetEncodingChoice());
    EXPECT_EQ(nullptr, dlg.GetCSVEnableBox());
    EXPECT_EQ(nullptr, dlg.GetSeparatorField());
    const std::vector<wxString> texts = ShownTexts(&dlg);
    for (const wxString& t : fileOnly) EXPECT_FALSE(shows(texts, t)) << "a workbook's dialog shows \"" << t << "\"";
    EXPECT_TRUE(shows(texts, loc::Tr("IMPORTCSV_IGNORE_FIRST_ROW")));
    EXPECT_TRUE(shows(texts, loc::Tr("IMPORTCSV_SKIP_EMPTY_VALUES")));
    EXPECT_EQ((int)dlg.GetSourceNames().size(), dlg.GetSourceList()->GetItemCount());
    for (wxWindow* w : dlg.GetCSVControls()) EXPECT_TRUE(w->IsEnabled());
    wxListCtrl* preview = dlg.GetPreviewList();
    ASSERT_EQ(2, preview->GetItemCount());
    ASSERT_EQ(2, preview->GetColumnCount());
    EXPECT_EQ(wxString(L"\u9600\u95e8"), preview->GetItemText(0, 0)) << "the copy read in another encoding";
    EXPECT_EQ("pear, green", preview->GetItemText(1, 0));
    EXPECT_EQ(kwENCODING_UTF8, dlg.m_Settings.nEncoding);
    EXPECT_TRUE(dlg.m_Settings.bSplitIntoFields);
    EXPECT_EQ(L",", dlg.m_sSeparator);
    EXPECT_EQ(L"\"", dlg.m_sQualifier);
    dlg.OnOK(reporter);
  }
  CDlgImportCSV next(nullptr, &doc, std::wstring(latin.begin(), latin.end()));
  EXPECT_EQ(4, next.GetEncodingChoice()->GetSelection()) << "the workbook's import changed the next file's encoding";
  EXPECT_TRUE(reporter.Reports().empty());
}

// The preview splits the rows by the separator typed into its field, at
// once, as the import will: a ";" file shows its cells with ";", and with
// "," a row without a comma whole in one cell; a quoted field keeps the
// separator it holds, without its quotes.
TEST_F(DlgImportCSVTest, PreviewSplitsByTheSeparatorTyped) {
  const std::string path = home.path() + "/semicolons.csv";
  testsupport::WriteFile(path, "valve;\"Ventil; Klappe\";\"open, close\"\npump;Pumpe;run\n");
  CDlgImportCSV dlg(nullptr, &doc, std::wstring(path.begin(), path.end()));
  wxListCtrl* preview = dlg.GetPreviewList();
  auto cells = [&] {
    std::string s;
    for (int r = 0; r < preview->GetItemCount(); ++r) {
      for (int c = 0; c < preview->GetColumnCount(); ++c)
        s += (c ? "|" : "") + preview->GetItemText(r, c).ToStdString(wxConvUTF8);
      s += "\n";
    }
    return s;
  };
  struct tsCase {
    const char* separator;
    int columns;
    const char* shown;
  };
  for (const tsCase& c : {tsCase{";", 3, "valve|Ventil; Klappe|open, close\npump|Pumpe|run\n"},
                          // A qualifier inside a field opens no quoted text,
                          // as the import reads it: the "," there splits.
                          tsCase{",", 2, "valve;\"Ventil; Klappe\";\"open|close\"\npump;Pumpe;run|\n"},
                          tsCase{";", 3, "valve|Ventil; Klappe|open, close\npump|Pumpe|run\n"}}) {
    SCOPED_TRACE(c.separator);
    dlg.GetSeparatorField()->SetValue(c.separator);
    EXPECT_EQ(dlg.m_sSeparator, tFromUTF8(c.separator));
    EXPECT_EQ(preview->GetColumnCount(), c.columns);
    EXPECT_EQ(cells(), c.shown);
  }
  dlg.Show();
  uitest::PumpUntil([&] { return dlg.IsShownOnScreen(); }, 3000);
  uitest::Screenshot(&dlg, "import-csv-preview-semicolons.png", 300);
  dlg.Hide();
}

// A glossary exported by a spreadsheet, short and long fields side by
// side: the preview shows each field in a column of its own, numbered as
// the fields list numbers the columns, with a drawn rule between each two
// (without them "valve" and "Ventil" read as one word), and every short
// field whole; a field longer than a column may be shows its start.
TEST_F(DlgImportCSVTest, PreviewShowsEachFieldInAColumnOfItsOwn) {
  const std::string path = home.path() + "/glossary.csv";
  testsupport::WriteFile(path,
                         "valve;Ventil;n;device that controls the flow of a fluid by opening, closing or partially "
                         "obstructing a passage, as in a pipe or a pump of any kind\n"
                         "pump;Pumpe;n;device that moves fluids\n"
                         "ISO 4126-1;Sicherheitsventil;n;\n");
  CDlgImportCSV dlg(nullptr, &doc, std::wstring(path.begin(), path.end()));
  dlg.GetSeparatorField()->SetValue(";");
  wxListCtrl* preview = dlg.GetPreviewList();
  ASSERT_EQ(preview->GetColumnCount(), 4);
  EXPECT_TRUE(preview->HasFlag(wxLC_VRULES)) << "no rules between the columns";
  EXPECT_FALSE(preview->HasFlag(wxLC_NO_HEADER)) << "the columns' numbers are not shown";
  for (int c = 0; c < 4; ++c) {
    wxListItem heading;
    heading.SetMask(wxLIST_MASK_TEXT);
    preview->GetColumn(c, heading);
    EXPECT_EQ(heading.GetText(), wxString::Format("%d", c + 1));
  }
  dlg.Show();
  ASSERT_TRUE(uitest::PumpUntil([&] { return dlg.IsShownOnScreen(); }, 3000)) << "the dialog never showed";
  dlg.RefreshPreview();
  uitest::Screenshot(&dlg, "import-csv-preview-columns.png", 300);
  const int room = preview->GetClientSize().x;
  int edge = 0;
  for (int c = 0; c < 4; ++c) {
    const int width = preview->GetColumnWidth(c);
    edge += width;
    // The short fields whole in their columns; the long one as wide as a
    // third of the list at most, leaving the others in sight.
    for (int r = 0; r < preview->GetItemCount(); ++r) {
      const wxString text = preview->GetItemText(r, c);
      const int need = preview->GetTextExtent(text).x + 8;
      if (text.length() < 30)
        EXPECT_GE(width, need) << "\"" << text << "\" is cut in a column of " << width;
      else
        EXPECT_LE(width, std::max(240, room / 3)) << "the long field takes the list's width";
    }
  }
  EXPECT_LE(edge, room + std::max(240, room / 3)) << "the columns run far past the list";
  // On the screen: at each column's right edge, beside the rows, a rule of
  // one colour as high as the rows at least, darker than the rows' ground.
  const wxRect list = preview->GetScreenRect();
  std::vector<unsigned char> rgb;
  ASSERT_TRUE(testsupport::CaptureScreen(list.x, list.y, list.width, list.height, rgb));
  auto pixel = [&](int x, int y) {
    const size_t at = (static_cast<size_t>(y) * list.width + x) * 3;
    return rgb[at] + rgb[at + 1] + rgb[at + 2];
  };
  const int ground = pixel(list.width - 4, list.height - 4);
  const int rows = preview->GetItemCount() * preview->GetCharHeight();
  int x = 0;
  for (int c = 0; c < 3; ++c) {
    x += preview->GetColumnWidth(c);
    int longest = 0;
    for (int dx = -2; dx <= 1; ++dx) {
      int run = 0;
      for (int y = 0; y < list.height; ++y) {
        const int cx = x + dx;
        if (cx < 0 || cx >= list.width) break;
        run = pixel(cx, y) < ground - 30 ? run + 1 : 0;
        longest = std::max(longest, run);
      }
    }
    EXPECT_GE(longest, rows) << "no rule drawn between columns " << c + 1 << " and " << c + 2 << " at x " << x;
  }
  dlg.Hide();
}

}  // namespace

// On the smallest screen the program is used on (1024 x 768, a window
// frame's title bar taken off) the dialog fits: its page of options scrolls
// where it is higher than the room (as the dialog lowers it on such a
// screen), the OK and Cancel buttons below it in sight, and the page holds
// the two column lists with several rows each and every option, nothing cut
// off or on top of another. It opens at least as large as its content needs
// when the screen has room for it.
TEST_F(DlgImportCSVTest, EveryPartShowsOnASmallScreen) {
  const std::string path = home.path() + "/terms.csv";
  testsupport::WriteFile(path, "English;German\nvalve;Ventil\npump;Pumpe\n");
  CDlgImportCSV dlg(nullptr, &doc, std::wstring(path.begin(), path.end()));
  const wxSize need = dlg.GetSizer()->GetMinSize();
  const wxSize room(1024 - 10, 768 - 40);
  EXPECT_LE(need.x, room.x) << "the content needs more width than a small screen has";
  const wxRect screen = wxDisplay(0u).GetClientArea();
  const wxSize opened = dlg.GetClientSize();
  if (need.y + 40 <= screen.height) EXPECT_GE(opened.y, need.y) << "opened smaller than its content";
  if (need.x + 10 <= screen.width) EXPECT_GE(opened.x, need.x) << "opened smaller than its content";
  // The page lowered to the room, as on a screen of that size.
  wxWindow* page = dlg.GetPreviewList()->GetParent();
  ASSERT_NE(page, &dlg);
  page->SetMinSize(wxSize(page->GetMinSize().x, 200));
  dlg.SetMinClientSize(wxSize(need.x, 300));
  dlg.Show();
  dlg.SetClientSize(room);
  dlg.Layout();
  uitest::PumpUntil([&] { return dlg.GetClientSize() == room; }, 3000);
  ASSERT_EQ(dlg.GetClientSize(), room);
  wxWindow* ok = dlg.FindWindow(wxID_OK);
  ASSERT_NE(ok, nullptr);
  EXPECT_LE(ok->GetRect().GetBottom(), room.y) << "the buttons are below the dialog's edge";
  EXPECT_LE(page->GetRect().GetBottom(), ok->GetRect().GetTop()) << "the page runs under the buttons";
  for (wxListCtrl* list : {dlg.GetSourceList(), dlg.GetFieldsList()})
    EXPECT_GE(list->GetSize().y, 4 * dlg.GetCharHeight() + 30) << "a column list has no room for its rows";
  EXPECT_EQ(uitest::Lines(uitest::LayoutFaults(&dlg)), "");
  uitest::Screenshot(&dlg, "import-csv-small-screen.png", 300);
  dlg.Hide();
}

// The preview shows every row it previews whole, below its numbered column
// heads, for a file and for a workbook's copy alike; the page scrolls where
// the screen is lower than the dialog needs.
TEST_F(DlgImportCSVTest, ThePreviewShowsEachRowItPreviewsWhole) {
  const std::string path = home.path() + "/zvExcl.csv";
  testsupport::WriteFile(path, "English,German\nvalve,Ventil\npump,Pumpe\npipe,Rohr\nseal,Dichtung\nnut,Mutter\n");
  for (teCSVImportSource source : {teCSVImportSource::TextFile, teCSVImportSource::Workbook}) {
    CDlgImportCSV dlg(nullptr, &doc, std::wstring(path.begin(), path.end()), source);
    dlg.Show();
    dlg.RefreshPreview();
    wxListCtrl* preview = dlg.GetPreviewList();
    ASSERT_EQ(5, preview->GetItemCount()) << "the preview shows five rows";
    uitest::PumpUntil([&] { return preview->IsShownOnScreen(); }, 3000);
    wxRect last;
    ASSERT_TRUE(preview->GetItemRect(preview->GetItemCount() - 1, last));
    EXPECT_LE(last.GetBottom(), preview->GetClientSize().y)
        << (source == teCSVImportSource::TextFile ? "file" : "workbook") << ": the last row is cut";
    EXPECT_EQ(uitest::Lines(uitest::LayoutFaults(&dlg)), "");
    uitest::Screenshot(&dlg, source == teCSVImportSource::TextFile ? "import-csv-preview-rows.png"
                                                                : "import-excel-preview-rows.png", 300);
    dlg.Hide();
  }
}

// A file of one field a line (its separator not the one typed) previews in
// one column spanning the list. The dialog a little narrower (as the page's
// upright scroll bar coming up on a small screen makes it), the page stays
// as wide as the dialog shows, none of it cut at the right edge where no
// sideways scroll bar tells of it (the column kept the list, and with it
// the page, as wide as before).
TEST_F(DlgImportCSVTest, ThePreviewOfOneColumnKeepsThePageInTheDialog) {
  const std::string path = home.path() + "/terms.csv";
  testsupport::WriteFile(path, "English;German;Chinese\nvalve;Ventil;\xE9\x98\x80\xE9\x97\xA8\npump;Pumpe;\xE6\xB3\xB5\n");
  CDlgImportCSV dlg(nullptr, &doc, std::wstring(path.begin(), path.end()));
  dlg.Show();
  dlg.RefreshPreview();
  wxWindow* page = dlg.GetPreviewList()->GetParent();
  ASSERT_NE(page, &dlg) << "the options lie on a page of their own";
  ASSERT_EQ(dlg.GetPreviewList()->GetColumnCount(), 1);
  // Two pixels narrower, as a scroll bar coming up at the side narrows it.
  const wxSize narrower(dlg.GetClientSize().x - 2, dlg.GetClientSize().y);
  dlg.SetClientSize(narrower);
  uitest::PumpUntil([&] { return dlg.GetClientSize() == narrower; }, 3000);
  ASSERT_EQ(dlg.GetClientSize(), narrower);
  dlg.Layout();
  uitest::PumpUntil([] { return false; }, 200);
  EXPECT_LE(page->GetVirtualSize().x, page->GetClientSize().x) << "the page is wider than the dialog shows";
  EXPECT_EQ(uitest::Lines(uitest::LayoutFaults(&dlg)), "");
  uitest::Screenshot(&dlg, "import-csv-one-column-low.png", 300);
  dlg.Hide();
}
