// The start page, the preview's toolbars and the statistics pages of a real
// main window under a translated catalogue: each link shows the label and
// help its command declares, in the catalogue the user chose, and none of
// the English texts it replaced.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include "app/Catalogs.h"
#include "app/Controller.h"
#include "app/Options.h"
#include "app/SubtreeStats.h"
#include "common/CommandRegistry.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "frame/StartPage.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/StartPage.h"
#include "section/ui/SearchPane.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "section/ui/SectionMenus.h"
#include "support/ScopedCatalogs.h"
#include "support/TestContext.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"
#include "FrameTestFixture.h"

namespace {

// The translated texts: the catalogue key, and the text a page must show.
struct tsTranslated {
  const char* key;
  const char* text;  // UTF-8
};

// Keys of commands' labels and of the pages' own texts, across the start
// page (tasks, tabs, help items and box), the preview's waypoint,
// advanced-search and filter toolbars and the statistics pages.
const tsTranslated kTranslated[] = {
    {"MENU_FILE_NEW", "Neues W\xC3\xB6rterbuch"},
    {"MENU_FILE_NEW2", "Ein neues Dokument anlegen"},
    {"STARTPAGE_SAMPLES", "Beispiele"},
    {"MENU_HELP_VIDEOS", "Videos ansehen"},
    {"STARTPAGE_INFO_01", "Dies ist die 64-Bit-Fassung."},
    {"PREVIEW_SNAPSHOTS_PAUSE", "Anhalten"},
    {"PREVIEW_SNAPSHOTS_PAUSE2", "Schnappsch\xC3\xBCsse anhalten oder fortsetzen"},
    {"PREVIEW_SNAPSHOTS_FIRST_DIFFS", "Erster+Unterschiede"},
    {"PREVIEW_ADVANCED_SEARCH", "Erweiterte Suche"},
    {"PREVIEW_APPLY_ACTIONS_TAGGED", "Aktionen (markierte)"},
    {"PREVIEW_TAGGED_ENTRIES", "Markiert:"},
    {"MENU_FORMAT_SHOWALL", "&Alles zeigen"},
    {"STATISTICS_LINK_LUA", "Lua-Skripte"},
    {"STATISTICS_LINK_SAVE", "SICHERN"},
    {"PREVIEW_FULLSTATISTICS", "Vollst\xC3\xA4ndige Statistik"},
    {"STATISTICS_LINK_FILTER_SUBTREE", "Filtern"},
    {"STATISTICS_SUBTREE_FORMS", "Verschiedene Formen: %ld"},
    {"PREVIEW_AREA_NOTES", "Notizen"},
    {"SEARCH_LINK_TAG_ALL", "Alle markieren"},
    {"SECTION_ENTRY_LIST_HEADING", "Eintr\xC3\xA4ge: (Esc, Tab)"},
    {"SECTION_TREE_MENU2", "Einstellungen der Baumansicht"},
    {"SEARCH_LINK_TAG_ALL2", "Alle Treffer markieren"},
    {"PREVIEW_AREA_NOTES2", "Notizen zeigen"},
    {"SECTION_MENU_LOAD_TAGSET", "Markierungen aus Datei laden"},
    {"SECTION_MENU_QF_TEXT_DIFFERENCES", "Schnellfilter: Eintr\xC3\xA4ge mit Textunterschieden"},
    {"SEARCH_HITS_IN_ENTRIES_ONE", "%d Treffer in einem Eintrag"},
    {"SEARCH_HITS_IN_ENTRIES_MULTIPLE", "%d Treffer in %d Eintr\xC3\xA4gen"},
    {"SEARCH_SHOWING_RANGE", "Eintr\xC3\xA4ge %d bis %d"},
};

class PageLabelsTest : public FrameTestFixture {
 protected:
  void SetUp() override {
    FrameTestFixture::SetUp();
    // The user's own catalogue, chosen on the options page, over English.
    catalogue = m_dir.path() + "/Deutsch.lang";
    std::ofstream out(catalogue);
    for (const tsTranslated& t : kTranslated) out << t.key << '\t' << t.text << '\n';
    out.close();
    catalogs.reset(new tcScopedCatalogs(m_dir.wpath() + L"/shipped/", m_dir.wpath()));
    catalogs->Choose(tFromUTF8(catalogue));
    ASSERT_EQ(L"", tLoadChosenCatalog());
  }
  void TearDown() override {
    catalogs.reset();
    FrameTestFixture::TearDown();
  }
  CSection* Section() { return dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow()); }
  // The preview's page once the window has built it again.
  std::string RebuiltPreview() {
    CSection* s = Section();
    s->Preview().Refresh();
    s->Refreshes().DoIdleWork();
    return s->Preview().GetPreviewPage();
  }

  std::string catalogue;
  std::unique_ptr<tcScopedCatalogs> catalogs;
};

bool Shows(const std::string& page, const std::string& what) { return page.find(what) != std::string::npos; }

// Whether a window inside w shows the label, or has the tooltip.
bool HasControl(wxWindow* w, const wxString& label, const wxString& tooltip) {
  for (wxWindow* child : w->GetChildren()) {
    if (!label.empty() && dynamic_cast<wxStaticText*>(child) && child->GetLabel() == label) return true;
    if (!tooltip.empty() && child->GetToolTipText() == tooltip) return true;
    if (HasControl(child, label, tooltip)) return true;
  }
  return false;
}

}  // namespace

TEST_F(PageLabelsTest, StartPageShowsTheChosenCataloguesTexts) {
  tcTestContext installed;
  installed.UseDataFolder(tSourceDataFolder());
  frame->SectionWindows().ShowStartPage();
  CStartPage* page = frame->SectionWindows().GetStartPage();
  ASSERT_NE(nullptr, page);
  std::string html = page->GetPage();
  // The task File > New, with the command's help as its title, and a tab.
  EXPECT_TRUE(Shows(html, "title=\"Ein neues Dokument anlegen\">")) << html;
  EXPECT_TRUE(Shows(html, "<font color=\"#0000FF\">Neues W\xC3\xB6rterbuch</font>")) << html;
  EXPECT_TRUE(Shows(html, "> Beispiele</a>")) << html;
  uitest::Screenshot(frame, "page-labels-start-tasks.png");

  ASSERT_TRUE(page->OnLinkClicked(L"plov://SP_HELP/"));
  html = page->GetPage();
  EXPECT_TRUE(Shows(html, " Videos ansehen</a>")) << html;
  EXPECT_TRUE(Shows(html, "Dies ist die 64-Bit-Fassung.<br/>")) << html;
  EXPECT_FALSE(Shows(html, "This is the 64-bit version")) << html;
  uitest::Screenshot(frame, "page-labels-start-help.png");
}

TEST_F(PageLabelsTest, PreviewToolbarsAndStatisticsShowTheChosenCataloguesTexts) {
  tOptions()->SetInt(L"/UserInterface", L"Snapshots", 2);
  tOptions()->SetInt(L"/UserInterface", L"AdvancedSearch", 0);
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(nullptr, tApp()->GetCurrentDoc());
  CSection* s = Section();
  ASSERT_NE(nullptr, s);
  ASSERT_GT(s->Model().List().NumRows(), 1);
  s->Model().Selection().ShowRow(0);
  s->Model().Selection().SelectRow(0, true);
  tcEntry* entry = s->Model().Selection().SelectedEntry();
  ASSERT_NE(nullptr, entry);
  s->Tags().Tag(entry);
  tInterfaceOptions().ShowAll = true;

  // The entry list's menu: its own texts, the catalogue's.
  const std::vector<std::wstring> menu = tSectionMenuLabels(s->Entries().EntryListMenuRows());
  for (const char* label : {"Markierungen aus Datei laden", "Schnellfilter: Eintr\xC3\xA4ge mit Textunterschieden"})
    EXPECT_NE(menu.end(), std::find(menu.begin(), menu.end(), tFromUTF8(label))) << label;
  EXPECT_EQ(menu.end(), std::find(menu.begin(), menu.end(), std::wstring(L"Load entry-tag set from file")));
  // The side panel's headings and the tree's settings button.
  EXPECT_TRUE(HasControl(s, wxString::FromUTF8("Eintr\xC3\xA4ge: (Esc, Tab)"), wxString()));
  EXPECT_TRUE(HasControl(s, wxString(), wxString::FromUTF8("Einstellungen der Baumansicht")));
  // The section toolbar's tools, made with the window.
  wxToolBar* bar = tShownSectionToolbar(s);
  ASSERT_NE(nullptr, bar);
  wxToolBarToolBase* notes = bar->FindById(s->PreviewTools().GetToolbar2ToolID(L"preview_area/ToggleNotes"));
  ASSERT_NE(nullptr, notes);
  EXPECT_EQ(wxString::FromUTF8("Notizen"), notes->GetLabel());
  EXPECT_EQ(wxString::FromUTF8("Notizen zeigen"), notes->GetShortHelp());

  const std::string preview = RebuiltPreview();
  for (const char* shown :
       {"title=\"Schnappsch\xC3\xBCsse anhalten oder fortsetzen\">Anhalten</a>", ">Erster+Unterschiede</a>",
        "><b>Erweiterte Suche</b></a>", ">Aktionen (markierte)</a>", ">Alles zeigen</a>] ", "Markiert:&nbsp;1"})
    EXPECT_TRUE(Shows(preview, shown)) << shown << "\n" << preview;
  for (const char* english : {">Pause</a>", "First+Diffs", "Advanced-Search", "Apply Actions (tagged)"})
    EXPECT_FALSE(Shows(preview, english)) << english;
  uitest::Screenshot(frame, "page-labels-preview.png");
  tInterfaceOptions().ShowAll = false;

  // The statistics view's command bar.
  frame->ToolWindows().ShowStatistics(tApp()->GetCurrentDoc(), false);
  const std::string stats = s->Preview().GetPreviewPage();
  EXPECT_TRUE(Shows(stats, "Lua-Skripte")) << stats;
  EXPECT_TRUE(Shows(stats, "\">SICHERN</a></div>")) << stats;
  EXPECT_TRUE(Shows(stats, "Vollst\xC3\xA4ndige&nbsp;Statistik") || Shows(stats, "Vollst\xC3\xA4ndige Statistik")) << stats;
  uitest::Screenshot(frame, "page-labels-statistics.png");

  // The subtree statistics of an element: the save chooser is cancelled,
  // the page shows with the window's link words' labels.
  tcNode* element = entry->GetNumChildren() > 0 ? entry->GetChild(0) : nullptr;
  ASSERT_NE(nullptr, element);
  tcTestReporter reporter;
  tController()->SubtreeStats().Run(element, false, tCommands(), reporter);
  const std::string subtree = s->Preview().GetPreviewPage();
  EXPECT_TRUE(Shows(subtree, "\">Filtern</a>")) << subtree;
  EXPECT_TRUE(Shows(subtree, "<div>Verschiedene Formen: ")) << subtree;
  uitest::Screenshot(frame, "page-labels-subtree.png");
  // The search page's bar: the search page at the front, as the main
  // window's search brings it, so that the picture is of it, in a window
  // tall enough to show the results under the search options.
  frame->SetSize(1200, 1000);
  s->Search().SearchF3(L"backup");
  wxNotebook* book = s->GetNotebookAsMade();
  ASSERT_NE(nullptr, book);
  ASSERT_NE(wxNOT_FOUND, book->GetSelection());
  EXPECT_EQ(tShownSearchPane(s), book->GetPage(static_cast<size_t>(book->GetSelection())));
  EXPECT_TRUE(tShownSearchPane(s)->IsShownOnScreen());
  const std::string results = s->Search().GetResultsPage();
  EXPECT_TRUE(Shows(results, "<a href=\"plov://SEARCH_TAG_ALL/\" title=\"Alle Treffer markieren\">Alle markieren</a>"))
      << results;
  EXPECT_FALSE(Shows(results, ">Tag all</a>")) << results;
  // The count line in the catalogue's form for one entry or for several.
  EXPECT_TRUE(Shows(results, " Treffer in einem Eintrag</a>.") ||
              (Shows(results, " Treffer in ") && Shows(results, " Eintr\xC3\xA4gen</a>.")))
      << results;
  EXPECT_FALSE(Shows(results, " [in ")) << results;
  uitest::Screenshot(frame, "page-labels-search.png");

  s->Tags().ClearAllTags();
  tOptions()->SetInt(L"/UserInterface", L"Snapshots", 0);
  tOptions()->SetInt(L"/UserInterface", L"AdvancedSearch", 1);
  tApp()->GetCurrentDoc()->ClearDirty();
}
