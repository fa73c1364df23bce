// The export options dialog, its format pages and the field list on a real display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>
#include <wx/propgrid/propgrid.h>

#include "common/PreferenceStore.h"
#include "export/ExportCommon.h"
#include "common/Reporters.h"
#include "common/ui/ControlHelpers.h"
#include "export/FormattedFileExport.h"
#include "export/ui/DlgExportOptions.h"
#include "export/OnlineExportOptions.h"
#include "export/OnlineSettings.h"
#include "export/ui/OnlineExportOptionsPage.h"
#include "common/ui/PropertiesDialogs.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/base/Text.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/base/Files.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/ExportXML.h"
#include "common/CommandRegistry.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"
#include "frame/ExportImport.h"
#include "frame/ui/DialogLayout.h"
#include "search/ui/FieldList.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"
#include "tests/export/ExportFixture.h"

namespace {

// Opens the export options dialog, its format pages and the field list as real windows and checks
// how a choice travels through them: from the preference store into the option records, through a
// control's event back into a record, and on saving into the store again. The dialog and its pages
// find their stored values through one global store pointer, so each dialog test sets up its
// preferences before it builds a window. The last two tests carry the records on into the
// exporters and look for the effect of every choice in the written files.
const auto* const g_envDlgExportOptionsTest = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

const tGUID kPlain = tGUIDFromString(L"{11111111-2222-3333-4444-555555555501}");
const tGUID kFormatted = tGUIDFromString(L"{11111111-2222-3333-4444-555555555502}");

int NoExport(tcDocument*, const SExportOptions&, void*) { return 0; }

// A preference store declared as the application declares the export keys.
struct tsPrefs {
  // Declared in the fixture and published by pointer, so the store must outlive every dialog a
  // test opens. The destructor body clears the global pointer before this member goes, and two
  // fixtures alive at once would clear each other's store.
  tcProperties store;
  tcDocument doc;
  tsPrefs() {
    const std::pair<const wchar_t*, const wchar_t*> keys[] = {
        {L"/Exporters/DataOptions", L"UseFilters"},    {L"/Exporters/DataOptions", L"IncludeIncomplete"},
        {L"/Exporters/FormatOptions", L"Timestamps"}, {L"/Exporters/FormatOptions", L"UserNames"},
        {L"/Exporters/FormatOptions", L"Notes"},      {L"/Exporters/Options", L"OutputEntryID"}};
    for (const auto& k : keys) store.AddProperty(tTYPE_BOOL, k.first, k.second, L"false", L"");
    // The one key that starts as true. Tests can thus tell a value read from the store from a
    // record that merely starts out false.
    store.AddProperty(tTYPE_BOOL, L"/Exporters/FormatOptions", L"IncompleteMarker", L"true", L"");
    tSetPreferenceStore(&store);
    g_pIORegistry->RegisterExporter(kPlain, IOFLAG_EXPORT, L"testplain", L"Plain", NoExport);
    // The formatted flag is the only difference in kind between the two exporters. This one serves
    // the options step, which looks its exporter up by this id.
    g_pIORegistry->RegisterExporter(kFormatted, IOFLAG_EXPORT | IOFLAG_FORMATTED, L"testformatted", L"Formatted",
                                    NoExport);
    doc.CreateDefaultPlovDTD();
    doc.CreateDoc(L"d");
  }
  ~tsPrefs() {
    g_pIORegistry->Unregister(kPlain);
    g_pIORegistry->Unregister(kFormatted);
    tSetPreferenceStore(nullptr);
  }
};

// Setting a wxCheckBox from code sends no event, so the handlers that copy a tick into the option
// record would not run. The event is therefore built by hand with the box as its source and 1 or 0
// as its value. The box must not be null: callers that look it up by id rely on the window
// existing and being a check box.
void Click(wxCheckBox* box, bool on) {
  box->SetValue(on);
  wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
  e.SetEventObject(box);
  e.SetInt(on ? 1 : 0);
  box->GetEventHandler()->ProcessEvent(e);
}

// The settings grids in the window, in the order of its children.
std::vector<wxPropertyGrid*> GridsOf(wxWindow* window) {
  std::vector<wxPropertyGrid*> grids;
  std::function<void(wxWindow*)> find = [&](wxWindow* w) {
    for (wxWindow* c : w->GetChildren()) {
      if (auto* g = dynamic_cast<wxPropertyGrid*>(c)) grids.push_back(g);
      find(c);
    }
  };
  find(window);
  return grids;
}

TEST(DlgExportOptions, DefaultsTitleAndFormatBoxes) {
  // The texts shown by their keys: no catalogue.
  g_LocEngine.Clear();
  tsPrefs p;
  SExportOptions in;
  in.bExpandTildes = true;
  in.bUseFilter = true;  // the stored choice wins
  CDlgExportOptions plain(&in, &p.doc, false, nullptr, wxSize(500, 500), L"CSV", L"");
  EXPECT_EQ(plain.GetTitle(), "EXPORT_TITLE - CSV");
  EXPECT_FALSE(plain.m_ExportOptions.bUseFilter);
  EXPECT_FALSE(plain.m_ExportOptions.bIncludeIncomplete);
  EXPECT_TRUE(plain.m_ExportOptions.bIncompleteMarker);
  EXPECT_FALSE(plain.m_ExportOptions.bTimestamps);
  EXPECT_FALSE(plain.m_ExportOptions.bExpandTildes);
  EXPECT_FALSE(plain.m_pCheckUseFilters->GetValue());
  ASSERT_EQ(plain.m_apFormatCheckBoxes.size(), 5u);
  EXPECT_EQ(plain.m_apFormatCheckBoxes[1], nullptr);
  // Without the formatted flag the format boxes are disabled but keep their stored values.
  EXPECT_FALSE(plain.m_apFormatCheckBoxes[0]->IsEnabled());
  EXPECT_TRUE(plain.m_apFormatCheckBoxes[0]->GetValue());
  EXPECT_EQ(plain.m_pNote, nullptr);
  EXPECT_EQ(plain.m_pNotebook->GetPageCount(), 2u);
  EXPECT_EQ(plain.m_pNotebook->GetSelection(), 0);
  EXPECT_EQ(plain.m_pFieldList->GetId(), ExportId(ID_EXPORT_FIELDLIST));
  EXPECT_EQ(plain.m_pButtonOK->GetId(), 5100);
  EXPECT_EQ(plain.m_pButtonCancel->GetId(), 5101);
  EXPECT_GE(plain.GetPosition().x, 1);

  CDlgExportOptions formatted(&in, &p.doc, true, nullptr, wxSize(500, 500), L"", L"Read me");
  EXPECT_EQ(formatted.GetTitle(), "EXPORT_TITLE");
  EXPECT_TRUE(formatted.m_apFormatCheckBoxes[2]->IsEnabled());
  ASSERT_NE(formatted.m_pNote, nullptr);
  EXPECT_EQ(formatted.m_pNote->GetValue(), "Read me");
}

// The advanced settings read as their descriptions say them, not by their
// keys ("ExportAllStyleSets"); a setting declared without one by its key.
TEST(DlgExportOptions, AdvancedSettingsReadAsTheirDescriptions) {
  tsPrefs p;
  p.store.AddProperty(tTYPE_BOOL, L"/Exporters/Options", L"ExportAllStyleSets", L"false",
                      L"Every style set to a file of its own (text export only)");
  SExportOptions in;
  CDlgExportOptions dlg(&in, &p.doc, false, nullptr, wxSize(500, 500), L"TBX", L"");
  const std::vector<wxPropertyGrid*> grids = GridsOf(&dlg);
  ASSERT_EQ(grids.size(), 1u);
  std::vector<std::string> labels;
  for (wxPropertyGridIterator it = grids[0]->GetIterator(); !it.AtEnd(); ++it)
    labels.push_back((*it)->GetLabel().ToStdString(wxConvUTF8));
  EXPECT_EQ(labels, (std::vector<std::string>{"OutputEntryID", "Every style set to a file of its own (text export only)"}));
}

// "Every style set to a file of its own" is offered where the format reads
// it, the plain text export; the HTML and CSV exports write the style set in
// use whatever it says, and do not list it. The other advanced settings stay.
TEST(DlgExportOptions, EveryStyleSetToAFileIsOfferedByTheTextExportAlone) {
  tsPrefs p;
  p.store.AddProperty(tTYPE_BOOL, L"/Exporters/Options", L"ExportAllStyleSets", L"false",
                      L"Every style set to a file of its own (text export only)");
  const struct {
    const wchar_t* tag;
    bool offered;
    const wchar_t* guid;
  } cases[] = {{L"text", true, L"{11111111-2222-3333-4444-555555555503}"},
               {L"html", false, L"{11111111-2222-3333-4444-555555555504}"},
               {L"csv", false, L"{11111111-2222-3333-4444-555555555505}"}};
  tApp()->SetNoUserInteraction(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.tag));
    const tGUID type = tGUIDFromString(c.guid);
    g_pIORegistry->RegisterExporter(type, IOFLAG_EXPORT | IOFLAG_FORMATTED, c.tag, L"Format", NoExport);
    std::vector<std::string> labels;
    SExportOptions options;
    tsExportPageRecords pages;
    EXPECT_TRUE(tRunExportOptionsDialog(nullptr, *g_pIORegistry, &p.doc, type, options, pages, L"", wxSize(600, 600),
                                        [&](CDlgExportOptions& dlg) {
                                          for (wxPropertyGrid* g : GridsOf(&dlg))
                                            for (wxPropertyGridIterator it = g->GetIterator(); !it.AtEnd(); ++it)
                                              labels.push_back((*it)->GetLabel().ToStdString(wxConvUTF8));
                                        }));
    g_pIORegistry->Unregister(type);
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "Every style set to a file of its own (text export only)"),
              c.offered ? 1 : 0);
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "OutputEntryID"), 1);
  }
  tApp()->SetNoUserInteraction(false);
}

// A setting's description shows whole in the grid of a dialog as wide as a
// 1024x768 screen gives it, the HTML page's longest too; the values keep
// their room beside it.
TEST(DlgExportOptions, ASettingsDescriptionShowsWholeBesideItsValue) {
  tsPrefs p;
  const wchar_t* longest = L"Query expression run on each entry to give its base file name in one-file-per-entry mode";
  p.store.AddProperty(tTYPE_STRING, L"/Exporters/Options", L"FilenameQuery", L"", longest);
  SExportOptions in;
  CDlgExportOptions dlg(&in, &p.doc, false, nullptr, wxSize(835, 700), L"HTML", L"");
  dlg.Show();
  const std::vector<wxPropertyGrid*> grids = GridsOf(&dlg);
  ASSERT_EQ(grids.size(), 1u);
  wxPropertyGrid* grid = grids[0];
  const int label = grid->GetTextExtent(wxString(longest)).x + grid->GetMarginWidth();
  ASSERT_LT(label, grid->GetClientSize().x * 3 / 4) << "the dialog is narrower than the case needs";
  EXPECT_TRUE(uitest::PumpUntil([&] { return grid->GetSplitterPosition() >= label; }, 5000))
      << "the description is cut: column " << grid->GetSplitterPosition() << " for " << label << " px";
  EXPECT_GE(grid->GetClientSize().x - grid->GetSplitterPosition(), grid->GetClientSize().x / 4 - 1);
  dlg.Hide();
}

TEST(DlgExportOptions, OKStoresChoicesCancelDoesNot) {
  tsPrefs p;
  SExportOptions in;
  {
    // The three dialogs of this test share one store and run one after the other. What the second
    // and third show at the start is what the earlier ones left behind.
    CDlgExportOptions dlg(&in, &p.doc, true, nullptr, wxSize(500, 500), L"", L"");
    Click(dlg.m_pCheckUseFilters, true);
    Click(dlg.m_apFormatCheckBoxes[3], true);  // user names
    EXPECT_TRUE(dlg.m_ExportOptions.bUseFilter);
    EXPECT_TRUE(dlg.m_ExportOptions.bUsernames);
    // Written straight to the store, past the dialog. The record still has the old value until
    // SaveOptions reads the key again, which is why it is checked on both sides of that call.
    p.store.SetBool(L"/Exporters/Options", L"OutputEntryID", true);  // as the advanced list would
    EXPECT_FALSE(dlg.m_ExportOptions.bOutputEntryID);
    dlg.SaveOptions();
    EXPECT_TRUE(dlg.m_ExportOptions.bOutputEntryID);
  }
  {
    CDlgExportOptions dlg(&in, &p.doc, true, nullptr, wxSize(500, 500), L"", L"");
    EXPECT_TRUE(dlg.m_pCheckUseFilters->GetValue());
    EXPECT_TRUE(dlg.m_apFormatCheckBoxes[3]->GetValue());
    Click(dlg.m_pCheckIncludeIncomplete, true);  // then cancelled: nothing saved
  }
  CDlgExportOptions dlg(&in, &p.doc, true, nullptr, wxSize(500, 500), L"", L"");
  EXPECT_FALSE(dlg.m_pCheckIncludeIncomplete->GetValue());
  // The last argument is the opposite of the expected result, so falling back on it would fail the
  // check.
  EXPECT_FALSE(p.store.GetBool(L"/Exporters/DataOptions", L"IncludeIncomplete", true));
}

TEST(DlgExportOptions, MaskedEntriesBoxRunsItsCommandAtOnce) {
  tsPrefs p;
  // The program's masked-entries command, which flips the switch.
  ASSERT_NE(tCommands().Find("preview.masked_entries"), nullptr);
  // The switch belongs to the application, not to this test, so its state is remembered here and
  // compared again at the end.
  const bool shown = tApp()->Switches().bPreviewShowMaskedEntries;
  {
    SExportOptions in;
    CDlgExportOptions dlg(&in, &p.doc, false, nullptr, wxSize(500, 500), L"", L"");
    Click(dlg.m_pCheckMasked, !dlg.m_pCheckMasked->GetValue());
    EXPECT_NE(tApp()->Switches().bPreviewShowMaskedEntries, shown) << "at the click, before the dialog closes";
    // The second click takes the switch back to where it was. Without it later tests would run
    // with masked entries in the other state.
    Click(dlg.m_pCheckMasked, !dlg.m_pCheckMasked->GetValue());
  }
  EXPECT_EQ(tApp()->Switches().bPreviewShowMaskedEntries, shown);
}

// The box runs its command as the user's choice: a run his rights refuse
// tells him so, and the box shows the switch as it stays.
TEST(DlgExportOptions, MaskedEntriesBoxTellsARefusalAndShowsTheSwitch) {
  tsPrefs p;
  auto registry = std::make_shared<tcCommandRegistry>();
  tcScopedService<tcCommandRegistry> registryScope(registry);
  static const char owner = 0;
  unsigned rights = 0;
  int ran = 0;
  tcTestReporter reporter;
  tsCoreSwitches switches;
  {
    tcCommandDeclarations d(*registry, &owner);
    d.Add("preview.masked_entries").Text(L"Preview masked entries").Rights(kRightExport).Run(
        [&ran](const tsCommandContext&, int) {
          ++ran;
          SExportOptions::bShowMaskedEntries = !SExportOptions::bShowMaskedEntries;
        });
  }
  registry->SetStateSource(&owner, [&rights] {
    tsCommandState s;
    s.document = true;
    s.rights = rights;
    return s;
  });
  registry->SetContextSource(&owner, [&] {
    tsCommandContext c;
    c.reporter = &reporter;
    c.switches = &switches;
    return c;
  });
  const bool shown = SExportOptions::bShowMaskedEntries;
  SExportOptions in;
  CDlgExportOptions dlg(&in, &p.doc, false, nullptr, wxSize(500, 500), L"", L"");
  Click(dlg.m_pCheckMasked, !shown);
  EXPECT_EQ(0, ran);
  EXPECT_EQ(shown, SExportOptions::bShowMaskedEntries);
  EXPECT_EQ(shown, dlg.m_pCheckMasked->GetValue()) << "the box shows a switch that did not flip";
  ASSERT_EQ(1u, reporter.Reports().size()) << "the refusal passed in silence";
  EXPECT_EQ(teReportSeverity::Warning, reporter.Reports()[0].severity);
  EXPECT_NE(std::wstring::npos, reporter.Reports()[0].text.find(L"\"Preview masked entries\" was not run."));
  // With the right it flips, and the box shows it.
  rights = kRightExport;
  Click(dlg.m_pCheckMasked, !shown);
  EXPECT_EQ(1, ran);
  EXPECT_EQ(!shown, dlg.m_pCheckMasked->GetValue());
  SExportOptions::bShowMaskedEntries = shown;
  registry->RemoveOwner(&owner);
}

TEST(DlgExportOptions, FormatPagesAndTheOptionsStep) {
  tsPrefs p;
  p.store.AddProperty(tTYPE_BOOL, L"/Exporters/RTF", L"Colors", L"true", L"");
  SExportOptions in;
  CDlgExportOptions dlg(&in, &p.doc, true, nullptr, wxSize(500, 500), L"", L"");
  tsRTFOptions rtf;
  CRTFOptions* page = new CRTFOptions(dlg.m_pNotebook, &rtf);
  dlg.AddPage(page, "RTF");
  EXPECT_EQ(dlg.m_pNotebook->GetPageCount(), 3u);
  EXPECT_EQ(dlg.m_pNotebook->GetSelection(), 0);
  EXPECT_TRUE(rtf.bColours);
  EXPECT_TRUE(rtf.bRunningHeader);
  Click(dynamic_cast<wxCheckBox*>(page->FindWindow(ExportId(ID_EXPORTRTF_FLAG1) + 3)), true);
  EXPECT_TRUE(rtf.bSplitAlphabet);
  page->OnOK();
  EXPECT_TRUE(p.store.GetBool(L"/Exporters/RTF", L"SplitAlphabet", false));

  tsHTMLExportOptions html;
  html.nOutputMode = 2;
  CHTMLOptions* hp = new CHTMLOptions(dlg.m_pNotebook, &html);
  EXPECT_EQ(html.nOutputMode, 0);
  EXPECT_FALSE(hp->FindWindow(ExportId(ID_EXPORTHTML_IMAGEPATH))->IsEnabled());
  Click(dynamic_cast<wxCheckBox*>(hp->FindWindow(ExportId(ID_EXPORTHTML_OVERRIDEIMAGEPATH))), true);
  EXPECT_TRUE(html.bOverrideImagePath);
  EXPECT_TRUE(hp->FindWindow(ExportId(ID_EXPORTHTML_IMAGEPATH))->IsEnabled());

  tsXMLExportOptions xml;
  CXMLOptions* xp = new CXMLOptions(dlg.m_pNotebook, &xml);
  Click(dynamic_cast<wxCheckBox*>(xp->FindWindow(ExportId(ID_EXPORTXML_FLAG1) + 4)), true);
  EXPECT_TRUE(xml.bExportEmptyAttributes);

  // Without user interaction the options step runs as after OK.
  tApp()->SetNoUserInteraction(true);
  SExportOptions options;
  options.bExpandTildes = true;
  tsExportPageRecords pages;
  EXPECT_TRUE(tRunExportOptionsDialog(nullptr, *g_pIORegistry, &p.doc, kFormatted, options, pages));
  tApp()->SetNoUserInteraction(false);
  EXPECT_FALSE(options.bExpandTildes);
  EXPECT_TRUE(options.bIncompleteMarker);
  EXPECT_TRUE(options.apExclude.empty());
  EXPECT_TRUE(options.bIncludeTextNodes);
}

// Opened at the share of a 1024 x 768 screen the main window gives it, the
// HTML export's options (their note under them) take the height their
// content needs where the screen has it: the advanced options' list shows
// every row, nothing on top of another.
TEST(DlgExportOptions, OpensAsTallAsItsContentWhereTheScreenHasRoom) {
  tsPrefs p;
  SExportOptions in;
  int width = 0, height = 0;
  tExportDialogSize(1024, 768, width, height);
  // GTK says on the standard error where it lays a control out in less
  // room than it needs (the advanced options' grid was given no room for
  // its scroll bars before the page's first layout).
  auto capture = std::make_unique<testsupport::StderrCapture>();
  CDlgExportOptions dlg(&in, &p.doc, true, nullptr, wxSize(width, height), L"HTML", tExportNote(L"html"));
  dlg.Show();
  const wxSize need = dlg.GetSizer()->GetMinSize();
  const wxRect screen = wxDisplay(0u).GetClientArea();
  ASSERT_LT(need.y + 40, screen.height) << "the test's screen is too small to tell";
  uitest::PumpUntil([&] { return dlg.GetClientSize().y >= need.y; }, 3000);
  EXPECT_GE(dlg.GetClientSize().y, need.y) << "opened lower than its content";
  EXPECT_EQ(uitest::Lines(uitest::LayoutFaults(&dlg)), "");
  // The note is longer than it shows: GTK's scroll bars hide until the
  // pointer comes, so its last line in sight shows cut.
  ASSERT_NE(dlg.m_pNote, nullptr);
  uitest::PumpUntil([&] { return uitest::RowCutAtFoot(dlg.m_pNote).empty(); }, 3000);
  EXPECT_EQ(uitest::RowCutAtFoot(dlg.m_pNote), "");
  uitest::Screenshot(&dlg, "export-html-options.png", 300);
  const std::string printed = capture->Text();
  capture.reset();
  for (const char* complaint : {"Gtk-CRITICAL", "Gtk-WARNING"})
    EXPECT_EQ(printed.find(complaint), std::string::npos) << printed;
  dlg.Hide();
}

// The tallest run of dark pixels down one of the last columns of the
// window as the display shows it (a scroll bar's slider there; the text
// wraps before it, and no letter is that tall).
int DarkRunAtRightEdge(wxWindow* w) {
  const wxRect r = w->GetScreenRect();
  std::vector<unsigned char> rgb;
  if (!testsupport::CaptureScreen(r.x, r.y, r.width, r.height, rgb)) return -1;
  int longest = 0;
  for (int x = std::max(0, r.width - 14); x < r.width - 1; ++x) {
    int run = 0;
    for (int y = 0; y < r.height; ++y) {
      const unsigned char* px = &rgb[3 * (static_cast<size_t>(y) * r.width + x)];
      run = (px[0] + px[1] + px[2]) / 3 < 180 ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

// The note under the options reads whole at the dialog's size on a large
// screen, on a small one and on the display the test runs on: where it is
// longer than it shows, its scroll bar stays in sight beside it (GTK draws
// one over the text only while the pointer moves there). A screen larger
// than the display is left out: the dialog made for it would stand partly
// off this display, where its pixels can't be read.
TEST(DlgExportOptions, TheNoteShowsWholeOrItsScrollBar) {
  tsPrefs p;
  const wxSize display = wxGetDisplaySize();
  std::vector<wxSize> screens;
  for (const wxSize screen : {wxSize(1280, 1024), display, wxSize(800, 600)})
    if (screen.x <= display.x && screen.y <= display.y &&
        std::find(screens.begin(), screens.end(), screen) == screens.end())
      screens.push_back(screen);
  for (const wxSize screen : screens) {
    SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
    SExportOptions in;
    int width = 0, height = 0;
    tExportDialogSize(screen.x, screen.y, width, height);
    CDlgExportOptions dlg(&in, &p.doc, true, nullptr, wxSize(width, height), L"Online publishing",
                          tExportNote(L"online"));
    // As high as its content where that screen has room.
    dlg.SetSize(wxSize(width, std::min(dlg.GetSize().y, screen.y - 40)));
    dlg.Show();
    ASSERT_NE(dlg.m_pNote, nullptr);
    uitest::PumpUntil([&] { return dlg.m_pNote->IsShownOnScreen() && uitest::RowCutAtFoot(dlg.m_pNote).empty(); },
                      3000);
    uitest::Screenshot(&dlg, ("export-online-note-" + std::to_string(screen.x) + ".png").c_str(), 300);
    wxTextCtrl* note = dlg.m_pNote;
    const bool whole = note->PositionToCoords(note->GetLastPosition()).y + note->GetCharHeight() <=
                       note->GetClientSize().y;
    if (!whole) EXPECT_GE(DarkRunAtRightEdge(note), 16) << "the note scrolls and shows no bar";
    dlg.Hide();
  }
}

TEST(FieldList, ButtonsTicksAndStructureChanges) {
  tcDocument doc;
  doc.CreateDefaultPlovDTD();
  doc.CreateDoc(L"d");
  // Deleted (not Destroy()ed: no event loop runs here) before the document
  // goes, so no list outlives the test.
  std::unique_ptr<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, "f"));
  // The frame is the parent and owns the list, so the reference is valid only as long as the frame
  // exists.
  CFieldList& list = *new CFieldList(&doc, true, true, frame.get(), ExportId(ID_EXPORT_FIELDLIST));
  int fired = 0;
  // The handler is a lambda without captures and so cannot reach the local counter. It goes
  // through this static pointer, which is set again on each run.
  static int* s_fired;
  s_fired = &fired;
  // The address of the counter doubles as the key under which the handler is registered, and the
  // same key removes it at the end.
  list.m_EventSelectionChanged.AddHandler(&fired, [](tcEvent*, void*, void*, void*) { ++*s_fired; });
  const unsigned n = list.GetCheckList()->GetCount();
  ASSERT_GT(n, 2u);
  EXPECT_EQ(list.GetCheckList()->GetName(), "checklist_fields");

  wxCommandEvent none(wxEVT_BUTTON, FieldListId(ID_FIELDLIST_NONE));
  list.GetEventHandler()->ProcessEvent(none);
  // One button press gives one notice, however many rows it changes.
  EXPECT_EQ(fired, 1);
  for (unsigned i = 0; i < n; ++i) EXPECT_FALSE(list.GetCheckList()->IsChecked(i));
  std::vector<const tcAttribute*> ex;
  std::vector<const tcElement*> exElems;
  // Starts as true so that the false expected below can only come from the call.
  bool allText = true;
  list.FillInExcludesFromFieldListUI(ex, allText, &exElems);
  EXPECT_FALSE(allText);
  EXPECT_FALSE(ex.empty());
  EXPECT_FALSE(exElems.empty());

  wxCommandEvent all(wxEVT_BUTTON, FieldListId(ID_FIELDLIST_ALL));
  list.GetEventHandler()->ProcessEvent(all);
  EXPECT_EQ(fired, 2);
  tcElement* lemma = doc.GetDTD()->GetElementByID(4);
  list.UncheckField(lemma, lemma->GetAttribute(0));
  EXPECT_EQ(fired, 3);
  // The vector still holds the excludes of the earlier call, and the exact comparison after this
  // shows that it is refilled, not appended to. The element list is optional and may be null.
  list.FillInExcludesFromFieldListUI(ex, allText, nullptr);
  EXPECT_EQ(ex, (std::vector<const tcAttribute*>{lemma->GetAttribute(0)}));

  // A structure change rebuilds the list, every row ticked again.
  lemma->AddAttribute(L"Added");
  Evt_DTDStructureHasChanged.Trigger(&doc, nullptr);
  // One new attribute gives one new row. The field unticked before the change is ticked again too,
  // so the excludes are empty.
  EXPECT_EQ(list.GetCheckList()->GetCount(), n + 1);
  list.FillInExcludesFromFieldListUI(ex, allText, nullptr);
  EXPECT_TRUE(ex.empty());

  // Another document's structure notice keeps this list's rows and ticks.
  tcDocument other;
  other.CreateDefaultPlovDTD();
  other.CreateDoc(L"o");
  list.UncheckField(lemma, lemma->GetAttribute(0));
  // The first argument names the document that changed, and the list compares it with its own. A
  // rebuild here would tick every row and lose the exclude that was just set.
  Evt_DTDStructureHasChanged.Trigger(&other, other.GetDTD());
  EXPECT_EQ(list.GetCheckList()->GetCount(), n + 1);
  list.FillInExcludesFromFieldListUI(ex, allText, nullptr);
  EXPECT_EQ(ex, (std::vector<const tcAttribute*>{lemma->GetAttribute(0)}));
  list.m_EventSelectionChanged.RemoveHandler(&fired);
}

// A structure of more fields than the list shows: the list's scroll bar
// stands in sight in a room of its own beside the rows (GTK drew it over
// their ends, and only while the pointer moved there), on a book's page
// as the find and export dialogs have it, and GTK finds room enough for
// it (it warned where the bar first took its room).
TEST(FieldList, ItsScrollBarStandsBesideTheRows) {
  testsupport::ToolkitWatch watch;
  tcDocument doc;
  doc.CreateDefaultPlovDTD();
  doc.CreateDoc(L"d");
  tcElement* lemma = doc.GetDTD()->GetElementByID(4);
  for (int i = 0; i < 60; ++i) lemma->AddAttribute(L"Field of the lemma number " + std::to_wstring(i));
  std::unique_ptr<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, "fields", wxDefaultPosition, wxSize(320, 360)));
  wxNotebook* book = new wxNotebook(frame.get(), wxID_ANY);
  CFieldList* list = new CFieldList(&doc, true, true, book, ExportId(ID_EXPORT_FIELDLIST));
  book->AddPage(list, "Fields");
  frame->Show();
  wxCheckListBox* rows = list->GetCheckList();
  ASSERT_TRUE(uitest::PumpUntil([&] { return rows->IsShownOnScreen() && rows->GetSize().y > 100; }, 5000))
      << "the field list came on the screen";
  uitest::PumpUntil([] { return !wxTheApp->HasPendingEvents(); }, 2000);
  ASSERT_GT(static_cast<int>(rows->GetCount()) * rows->GetCharHeight(), rows->GetSize().y) << "the rows fill the list";
  EXPECT_TRUE(tScrollBarsInSight(rows)) << "the bar drawn over the rows";
  // The bar's slider: a dark run down the list's last columns, the pointer
  // nowhere near.
  EXPECT_GE(DarkRunAtRightEdge(rows), 16) << "no scroll bar in sight at the list's right edge";
  uitest::Screenshot(frame.get(), "field-list-scroll-bar.png", 300);
  frame.reset();
  EXPECT_EQ("", watch.TakeComplaints());
}

}  // namespace

// What the user ticks and chooses in the dialog and its pages reaches the
// exported files: the options step's records drive the exports.
TEST(DlgExportOptions, ChoicesMadeInTheDialogChangeTheExportedFiles) {
  tsPrefs p;
  p.store.AddProperty(tTYPE_BOOL, L"/Exporters/RTF", L"RunningHeader", L"true", L"");
  tsTermbaseFixture f;
  tcStyleAttribute* bold = new tcStyleAttribute((int32_t)f.lemma->GetID(), (int32_t)f.hw->GetID());
  bold->nB = STYLE_ON;
  bold->sColourF = L"8B0000";
  f.set->AddStyle(bold);
  for (const wchar_t* w : {L"apple", L"bank", L"bond", L"cash"}) f.Add(f.en, w, nullptr, L"a definition");
  tcPrefixFilter filter(L"b");
  f.doc.SetFilter(0, &filter);
  testsupport::TempDir dir;

  // The defaults, as the dialog gives them unchanged.
  auto run = [&](const std::function<void(CDlgExportOptions&, CHTMLOptions&, CRTFOptions&)>& choose,
                 const std::string& name) {
    SExportOptions options;
    tsExportPageRecords pages;
    pages.html.pPreferences = &p.store;
    CDlgExportOptions dlg(&options, &f.doc, true, nullptr, wxSize(500, 500), L"", L"");
    CHTMLOptions* html = new CHTMLOptions(dlg.m_pNotebook, &pages.html);
    CRTFOptions* rtf = new CRTFOptions(dlg.m_pNotebook, &pages.rtf);
    dlg.AddPage(html, "HTML");
    dlg.AddPage(rtf, "RTF");
    choose(dlg, *html, *rtf);
    // OK, as the export command takes it.
    dlg.SaveOptions();
    html->OnOK();
    rtf->OnOK();
    options = dlg.m_ExportOptions;
    std::vector<std::wstring> written;
    std::wstring error;
    const std::wstring base = dir.wpath() + L"/" + tFromUTF8(name);
    EXPECT_TRUE(tExportHTMLFiles(&f.doc, base + L".html", options, pages.html, written, error, tMessagesReporter())) << tToUTF8(error);
    EXPECT_TRUE(tExportRTFFile(&f.doc, base + L".rtf", options, pages.rtf, error, tMessagesReporter())) << tToUTF8(error);
    return std::make_pair(written, testsupport::ReadFile(dir.file(name + ".rtf")));
  };
  const auto plain = run([](CDlgExportOptions&, CHTMLOptions&, CRTFOptions&) {}, "plain");
  ASSERT_EQ(plain.first.size(), 1u);
  const std::string plainHTML = testsupport::ReadFile(tToUTF8(plain.first[0]));
  EXPECT_NE(plainHTML.find("apple"), std::string::npos) << "filters are off by default";
  EXPECT_NE(plain.second.find("\\header"), std::string::npos);
  EXPECT_EQ(plain.second.find("\\cf2"), std::string::npos);

  const auto chosen = run(
      [](CDlgExportOptions& dlg, CHTMLOptions& html, CRTFOptions& rtf) {
        Click(dynamic_cast<wxCheckBox*>(dlg.FindWindow(ExportId(ID_EXPORT_USEFILTERS))), true);
        wxRadioBox* mode = dynamic_cast<wxRadioBox*>(html.FindWindow(ExportId(ID_EXPORTHTML_OUTPUTAS)));
        ASSERT_NE(mode, nullptr);
        mode->SetSelection(1);
        wxCommandEvent e(wxEVT_RADIOBOX, mode->GetId());
        e.SetEventObject(mode);
        e.SetInt(1);
        mode->GetEventHandler()->ProcessEvent(e);
        Click(dynamic_cast<wxCheckBox*>(html.FindWindow(ExportId(ID_EXPORTHTML_STYLESHEETS))), true);
        Click(dynamic_cast<wxCheckBox*>(rtf.FindWindow(ExportId(ID_EXPORTRTF_FLAG1))), false);
        Click(dynamic_cast<wxCheckBox*>(rtf.FindWindow(ExportId(ID_EXPORTRTF_FLAG1) + 1)), true);
      },
      "chosen");
  // One letter file (only "b" entries pass the filter) and the index.
  ASSERT_EQ(chosen.first.size(), 2u);
  EXPECT_EQ(chosen.first[0], dir.wpath() + L"/chosen_1_B.html");
  const std::string letterB = testsupport::ReadFile(tToUTF8(chosen.first[0]));
  EXPECT_NE(letterB.find("bank"), std::string::npos);
  EXPECT_EQ(letterB.find("apple"), std::string::npos);
  EXPECT_NE(letterB.find("class=\"s1\""), std::string::npos);
  EXPECT_EQ(letterB.find("style=\"font-weight"), std::string::npos);
  EXPECT_EQ(chosen.second.find("\\header"), std::string::npos);
  EXPECT_NE(chosen.second.find("\\cf2"), std::string::npos);
  EXPECT_EQ(chosen.second.find("apple"), std::string::npos);
  // The choices stay for the next export.
  EXPECT_TRUE(p.store.GetBool(L"/Exporters/DataOptions", L"UseFilters", false));
  EXPECT_TRUE(p.store.GetBool(L"/Exporters/RTF", L"Colors", false));
  f.doc.SetFilter(0, nullptr);
}

namespace {

// The file the XML export writes to.
class tcXMLFileChoice : public tiOwnXMLExportFile {
 public:
  explicit tcXMLFileChoice(std::wstring path) : m_sPath(std::move(path)) {}
  const char* ImplementationName() const override { return "test"; }
  std::wstring Choose(const tcDocument&, tiReporter&) override { return m_sPath; }

 private:
  std::wstring m_sPath;
};

}  // namespace

// The XML page's boxes and the HTML page's image path, ticked and typed in
// the dialog, reach the files the exporters write.
TEST(DlgExportOptions, XMLPageAndImagePathChangeTheExportedFiles) {
  tsPrefs p;
  tsTermbaseFixture f;
  tcAttribute* picture = f.lemma->AddAttribute(L"Picture", ATTR_CDATA, ATTRDEF_IMAGEFILE);
  f.set->GetOrder().AddElementOrderAttribute((int32_t)f.lemma->GetID(), (int32_t)picture->GetID());
  f.Add(f.en, L"apple", nullptr, L"a fruit")->SetAttributeS(picture, L"pics/apple.png");
  testsupport::TempDir dir;

  auto run = [&](bool tick, const std::string& name) {
    SExportOptions options;
    tsExportPageRecords pages;
    pages.html.pPreferences = &p.store;
    CDlgExportOptions dlg(&options, &f.doc, true, nullptr, wxSize(500, 500), L"", L"");
    CHTMLOptions* html = new CHTMLOptions(dlg.m_pNotebook, &pages.html);
    CXMLOptions* xml = new CXMLOptions(dlg.m_pNotebook, &pages.xml);
    dlg.AddPage(html, "HTML");
    dlg.AddPage(xml, "XML");
    if (tick) {
      for (int i = 0; i < 5; ++i) Click(dynamic_cast<wxCheckBox*>(xml->FindWindow(ExportId(ID_EXPORTXML_FLAG1) + i)), true);
      Click(dynamic_cast<wxCheckBox*>(html->FindWindow(ExportId(ID_EXPORTHTML_OVERRIDEIMAGEPATH))), true);
      wxTextCtrl* path = dynamic_cast<wxTextCtrl*>(html->FindWindow(ExportId(ID_EXPORTHTML_IMAGEPATH)));
      ASSERT_NE(path, nullptr);
      path->SetValue("https://media.example/terms");  // sends the text event as typing does
    }
    dlg.SaveOptions();
    options = dlg.m_ExportOptions;
    const std::wstring base = dir.wpath() + L"/" + tFromUTF8(name);
    {
      tcScopedService<tiOwnXMLExportFile> chosen(std::make_shared<tcXMLFileChoice>(base + L".xml"));
      EXPECT_EQ(Export_XML(&f.doc, options, &pages.xml, tMessagesReporter()), 0);
    }
    std::vector<std::wstring> written;
    std::wstring error;
    EXPECT_TRUE(tExportHTMLFiles(&f.doc, base + L".html", options, pages.html, written, error, tMessagesReporter())) << tToUTF8(error);
  };
  run(false, "plain");
  run(true, "chosen");
  const std::string plainXML = testsupport::ReadFile(dir.file("plain.xml"));
  const std::string chosenXML = testsupport::ReadFile(dir.file("chosen.xml"));
  for (const char* part : {"<?xml-stylesheet type=\"text/xsl\" href=\"chosen.xsl\"?>", "ExportListValuesByText: ON",
                           "UseZeroWidthSpacesToPreventConversionOfPCDataToElements: ON", " Note=\"\"",
                           "<!ELEMENT reflemma (#PCDATA|refsense)*>"}) {
    EXPECT_NE(chosenXML.find(part), std::string::npos) << part;
    EXPECT_EQ(plainXML.find(part), std::string::npos) << part;
  }
  EXPECT_TRUE(tFileExists(tFromUTF8(dir.file("chosen.xsl"))));
  EXPECT_FALSE(tFileExists(tFromUTF8(dir.file("plain.xsl"))));
  EXPECT_NE(testsupport::ReadFile(dir.file("plain.html")).find("<img src=\"pics/apple.png\""), std::string::npos);
  EXPECT_NE(testsupport::ReadFile(dir.file("chosen.html")).find("<img src=\"https://media.example/terms/apple.png\""),
            std::string::npos);
}
namespace {

// On a small screen (800x600: the dialog's share is 760x456) the general
// options and the note do not both fit: the options' page scrolls, its
// bar in sight, rather than laying its boxes over each other; where the
// screen has room the dialog opens showing them whole.
TEST(DlgExportOptions, TheGeneralOptionsScrollWhereTheScreenIsSmall) {
  tsPrefs p;
  for (const wxSize screen : {wxSize(800, 600), wxSize(1280, 1024)}) {
    SCOPED_TRACE(screen.x);
    SExportOptions in;
    int width = 0, height = 0;
    tExportDialogSize(screen.x, screen.y, width, height);
    CDlgExportOptions dlg(&in, &p.doc, true, nullptr, wxSize(width, height), L"HTML", tExportNote(L"html"));
    const bool small = screen.x == 800;
    if (small) dlg.SetSize(wxSize(width, height));  // no more room than that screen gives
    dlg.Show();
    wxScrolledWindow* general = dynamic_cast<wxScrolledWindow*>(dlg.m_pNotebook->GetPage(0));
    ASSERT_NE(general, nullptr);
    uitest::PumpUntil([&] { return general->IsShownOnScreen() && general->GetClientSize().y > 0; }, 3000);
    EXPECT_EQ(uitest::Lines(uitest::LayoutFaults(&dlg)), "");
    const int content = general->GetSizer()->GetMinSize().y, shown = general->GetClientSize().y;
    if (small) {
      EXPECT_LT(shown, content) << "the test's dialog is not lower than its options";
      EXPECT_GE(general->GetVirtualSize().y, content) << "the options cannot be scrolled to";
      EXPECT_GE(DarkRunAtRightEdge(general), 16) << "the options scroll and show no bar";
    } else {
      EXPECT_GE(shown, content) << "opened lower than its options where the screen has room";
    }
    uitest::Screenshot(&dlg, small ? "export-general-800.png" : "export-general-1280.png", 300);
    dlg.Hide();
  }
}

// Each format's options open at the share of the screen the main window
// gives them, centred on that window: the online publishing's (a list of
// settings whose descriptions run long, beside the fields) opened as wide
// as the screen, its page asking for its settings' every column.
TEST(DlgExportOptions, EachFormatsOptionsOpenAtTheirShareCentredOnTheWindow) {
  tsPrefs p;
  tcOnlineExportController::InitLocalSettings(&p.store, L"/docs");
  // Settings of the format pages as long as the program's longest.
  p.store.AddProperty(tTYPE_STRING, L"/Exporters/HTML", L"FilenameQuery", L"",
                      L"Query expression run on each entry to give its base file name in one-file-per-entry mode");
  p.store.AddProperty(tTYPE_BOOL, L"/Exporters/RichTextFormat", L"GroupConsecutiveParagraphBorders", L"false",
                      L"Draw one border around consecutive paragraphs that have the same borders");
  p.store.AddProperty(tTYPE_BOOL, L"/Exporters/Options", L"ExportAllStyleSets", L"false",
                      L"Export every style set of the document, not only the one the section shows");
  const wxRect area = wxDisplay(0u).GetClientArea();
  wxFrame* main = new wxFrame(nullptr, wxID_ANY, "main", area.GetPosition(), area.GetSize());
  main->Show();
  uitest::PumpUntil([&] { return main->IsShownOnScreen(); }, 3000);
  int width = 0, height = 0;
  tExportDialogSize(area.width, area.height, width, height);
  const char* const tags[] = {"", "html", "rtf", "xml", "online"};
  for (const char* tag : tags) {
    SCOPED_TRACE(*tag ? tag : "plain");
    const std::wstring name(tag, tag + std::strlen(tag));
    SExportOptions in;
    tsHTMLExportOptions html;
    tsRTFOptions rtf;
    tsXMLExportOptions xml;
    SOnlineExportOptions online;
    CDlgExportOptions dlg(&in, &p.doc, true, main, wxSize(width, height), name, tExportNote(name));
    wxWindow* page = nullptr;
    if (name == L"html") page = new CHTMLOptions(dlg.m_pNotebook, &html);
    if (name == L"rtf") page = new CRTFOptions(dlg.m_pNotebook, &rtf);
    if (name == L"xml") page = new CXMLOptions(dlg.m_pNotebook, &xml);
    if (name == L"online") page = new COnlineExportOptions(dlg.m_pNotebook, &online, &p.doc);
    if (page) dlg.AddPage(page, "page");
    dlg.Show();
    uitest::PumpUntil([&] { return dlg.IsShownOnScreen(); }, 3000);
    if (page) dlg.m_pNotebook->SetSelection(2);
    // Placed by the window manager some moments after it shows.
    const auto centred = [&] {
      const wxPoint at = dlg.GetScreenRect().GetPosition() + dlg.GetSize() / 2;
      const wxPoint mid = main->GetScreenRect().GetPosition() + main->GetSize() / 2;
      return std::abs(at.x - mid.x) <= 30 && std::abs(at.y - mid.y) <= 60;
    };
    uitest::PumpUntil(centred, 3000);
    EXPECT_LE(dlg.GetSize().x, width) << "wider than its share of a screen " << area.width << " wide";
    EXPECT_LE(dlg.GetSize().y, area.height);
    EXPECT_TRUE(centred()) << "at " << uitest::Describe(&dlg) << ", the main window at " << uitest::Describe(main);
    EXPECT_EQ(uitest::Lines(uitest::LayoutFaults(&dlg)), "");
    if (name == L"online" || name == L"html") {
      const std::string shot = "export-" + tToUTF8(name) + "-options-" + std::to_string(area.width) + ".png";
      uitest::Screenshot(&dlg, shot.c_str(), 300);
    }
    dlg.Hide();
  }
  main->Destroy();
  wxTheApp->ProcessPendingEvents();
}

// The RTF page's settings, switches and numbers beside sentences of their
// own, read whole on an 800x600 screen as on a large one: the dialog had
// 653 of its 800 pixels and the grid gave the values a quarter of its
// width, and the longest sentences were cut at the splitter.
TEST(DlgExportOptions, TheRTFPagesSettingsReadWholeOnASmallScreen) {
  tsPrefs p;
  const std::pair<const wchar_t*, const wchar_t*> settings[] = {
      {L"SplitIntoNFiles", L"Split the output into N files; 0 off; excludes the alphabetic split and SplitIntoFilesOfNEntriesEach"},
      {L"SplitIntoFilesOfNEntriesEach", L"Files of N entries each; 0 off; excludes the alphabetic split and SplitIntoNFiles"}};
  for (const auto& [key, description] : settings)
    p.store.AddProperty(tTYPE_INTEGER, L"/Exporters/RichTextFormat", key, L"0", description);
  p.store.AddProperty(tTYPE_BOOL, L"/Exporters/RichTextFormat/Direction", L"BothMarkers", L"false",
                      L"Both markers; when on, the right-to-left and left-to-right marker settings have no effect");
  const wxSize display = wxGetDisplaySize();
  for (const wxSize screen : {wxSize(800, 600), wxSize(1280, 1024)}) {
    if (screen.x > display.x || screen.y > display.y) continue;
    SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
    int width = 0, height = 0;
    tExportDialogSize(screen.x, screen.y, width, height);
    SExportOptions in;
    tsRTFOptions rtf;
    CDlgExportOptions dlg(&in, &p.doc, true, nullptr, wxSize(width, height), L"RTF", tExportNote(L"rtf"));
    dlg.AddPage(new CRTFOptions(dlg.m_pNotebook, &rtf), "RTF");
    dlg.SetSize(wxSize(width, std::min(dlg.GetSize().y, screen.y - 40)));
    dlg.Show();
    dlg.m_pNotebook->SetSelection(2);
    // The page's grid of settings, wherever on it.
    wxPropertyGrid* grid = nullptr;
    for (std::vector<wxWindow*> todo{dlg.m_pNotebook->GetPage(2)}; !grid && !todo.empty();) {
      wxWindow* w = todo.back();
      todo.pop_back();
      grid = dynamic_cast<wxPropertyGrid*>(w);
      todo.insert(todo.end(), w->GetChildren().begin(), w->GetChildren().end());
    }
    ASSERT_NE(grid, nullptr) << "no settings on the RTF page";
    const auto cut = [&] {
      std::string out;
      for (wxPropertyGridIterator it = grid->GetIterator(); !it.AtEnd(); ++it) {
        const int need = grid->GetMarginWidth() + grid->GetTextExtent((*it)->GetLabel()).x + 4;
        if (need > grid->GetSplitterPosition())
          out += "\"" + (*it)->GetLabel().utf8_string() + "\" needs " + std::to_string(need) + " px of " +
                 std::to_string(grid->GetSplitterPosition()) + "\n";
      }
      return out;
    };
    uitest::PumpUntil([&] { return grid->IsShownOnScreen() && cut().empty(); }, 3000);
    EXPECT_EQ(cut(), "");
    // The values beside them in sight: a switch's whole editor.
    EXPECT_GE(grid->GetClientSize().x - grid->GetSplitterPosition(), grid->GetTextExtent("False").x + 20);
    uitest::Screenshot(&dlg, ("export-rtf-settings-" + std::to_string(screen.x) + ".png").c_str(), 300);
    dlg.Hide();
  }
}

}  // namespace
