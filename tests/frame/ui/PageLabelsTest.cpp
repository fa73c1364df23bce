// The start page, the preview's toolbars and the statistics pages of a real
// main window under a translated catalogue: each link shows the label and
// help its command declares, in the catalogue the user chose, and none of
// the English texts it replaced.
#include <gtest/gtest.h>

#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/srchctrl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <wx/bmpcbox.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "app/Catalogs.h"
#include "app/HamburgerMenu.h"
#include "app/Controller.h"
#include "app/Options.h"
#include "app/SubtreeStats.h"
#include "app/ui/CharacterHelperDialog.h"
#include "app/ui/LocaliseDialog.h"
#include "app/ui/OptionsDialog.h"
#include "common/Privileges.h"
#include "common/PropertyDisplay.h"
#include "common/Services.h"
#include "fendcore/props/Properties.h"
#include "common/CommandRegistry.h"
#include "corpus/Corpus.h"
#include "corpus/ui/DlgCorpSearch.h"
#include "corpus/ui/DlgCorpusConfigure.h"
#include "docconfig/ui/DlgDTD.h"
#include "docconfig/ui/Styles.h"
#include "docconfig/ui/StylesAdvanced.h"
#include "docconfig/ui/StylesIndents.h"
#include "frame/AdminAnalysis.h"
#include "frame/AppServices.h"
#include "frame/ui/ToolPlugins.h"
#include "frame/MultiDocPage.h"
#include "import/TBXImporter.h"
#include "import/ui/DlgImportCSV.h"
#include "search/MultiDocSearch.h"
#include "statistics/ui/DlgUserStats.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/misc/PluginRegistry.h"
#include "fendcore/registry/Interface.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Users.h"
#include "frame/StartPage.h"
#include "frame/ui/DlgMultiDocumentManager.h"
#include "frame/ui/DlgSearchAndReplace.h"
#include "frame/ui/DocumentProperties.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/TermbaseDialogs.h"
#include "frame/ui/ToolWindowsPart.h"
#include "frame/ui/StartPage.h"
#include "section/ui/FilterPane.h"
#include "section/FilterElementActions.h"
#include "search/FilterActions.h"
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
    // The search over documents: a result's heading with its numbers the
    // other way round, and a marker more than the page fills in.
    {"SEARCH_SEARCHED_FOR", "Gesucht nach"},
    {"MULTIDOC_DOCUMENTS", "Dokumente"},
    {"MULTIDOC_RESULTS", "Ergebnisse"},
    {"MULTIDOC_RESULT", "Ergebnis %d von %d"},
    {"MULTIDOC_PARTIAL_MATCHES", "Teiltreffer"},
    {"GENERIC_OFF", "AUS"},
    {"MULTIDOC_TAG_ALL_MATCHES", "Alle <markieren>"},
    {"MULTIDOC_FILTER_MATCHES2", "Schnellfilter der Treffer"},
    // The tree's and the attribute pane's settings menus.
    {"SECTION_MENU_TREE_SETTINGS", "Einstellungen der Baumansicht ..."},
    {"SECTION_MENU_TREE_FONT_INCREASE", "Schrift der Baumansicht: gr\xC3\xB6\xC3\x9F" "er +"},
    {"SECTION_MENU_ATTRIBUTES_NEW_BOXES", "Neue Felder zeigen"},
    {"SECTION_MENU_ATTRIBUTES_MAX_REBUILD_TIME", "H\xC3\xB6" "chstens %ls neu aufbauen"},
    {"SECTION_MENU_ATTRIBUTES_AND_TOOLS", "Felder und Werkzeuge"},
    // The dialogs.
    {"USERSTATS_EXPORT", "Ausgeben"},
    {"CORPUS_SAVE_WORDLIST", "Wortliste sichern"},
    {"CORPUS_SAMPLE2", "Nur jedes n-te Ergebnis"},
    {"CORPUS_TEXT_FILE_NAME", "Dateiname"},
    {"IMPORTCSV_SOURCE_FIELDS", "Quellfelder"},
    {"IMPORTCSV_ASSIGNED_FIELDS2", "Die Felder der Spalten"},
    {"STYLES_SMART_STYLES", "Kluge Stile"},
    {"STYLES_SMART_STYLE_NEXT", "N\xC3\xA4" "chster"},
    {"STYLES_SMART_STYLE_NEXT2", "Zum n\xC3\xA4" "chsten klugen Stil"},
    {"STYLES_EDIT_NUMBERING", "Nummerierung"},
    {"STYLE_ALIGN_JUSTIFY", "Blocksatz"},
    {"STYLE_TABLE_ROLE_ROW", "Zeile"},
    {"OPTIONS_SHORTCUTS_NOTE_MAC", "Auf dem Mac ist Strg die Befehlstaste."},
    {"OPTIONS_TAB_PREFERENCES", "Einstellungen [Fortgeschritten]"},
    {"ADMIN_INFO_TITLE", "Datenbankinformation"},
    {"ADMIN_INFO_DTD_NEXT_LIST_ID", "Struktur: n\xC3\xA4" "chste Listen-ID %u"},
    // The filter page.
    {"FILTER_PANE_GOTO", "Zum n\xC3\xA4" "chsten"},
    {"FILTER_PANE_TAG2", "Alle passenden Eintr\xC3\xA4ge markieren"},
    {"FILTER_PANE_ALL_ON_SAME_NODE", "Alle am selben Knoten"},
    {"FILTER_CONDITIONS_SELECTED", "%ls: %d Bedingung(en), %ls: %d Bedingung(en)"},
    // The find and replace dialog.
    {"SEARCHANDREPLACE_COMMAND_REPLACE_ALL", "Alle ersetzen"},
    {"SEARCHANDREPLACE_TAG_ALL", "Treffer markieren"},
    {"SEARCHANDREPLACE_UPDATE_TIMESTAMPS", "Zeitstempel nachf\xC3\xBChren"},
    {"SEARCHANDREPLACE_MODE_XML", "Im XML des Eintrags suchen"},
    {"SEARCHANDREPLACE_MODE_COMPARE", "Vergleichen"},
    // The main window's quick settings.
    {"QUICK_MENU_SERVER", "[Erweitert] Eingebauter Server"},
    {"QUICK_SERVER_STOP", "Server anhalten"},
    {"QUICK_ICONS_DEFAULT2", "Nach der verf\xC3\xBC" "gbaren Breite"},
    // The termbase's languages page.
    {"TERMBASE_ADD_LANGUAGE", "Sprache hinzuf\xC3\xBC" "gen"},
    {"TERMBASE_LANGUAGES", "Sprachen"},
    {"TERMBASE_PER_TERM_FIELDS2", "Felder jeder Benennung"},
    // The entry list's columns.
    {"ENTRYLIST_COLUMN_OTHER_LANGUAGES", "Andere Sprachen"},
    // The Tools menu's tools and submenus.
    {"TOOL_TAKE_SCREENSHOT", "Bildschirmfoto aufnehmen"},
    {"TOOL_AUTO_SORT_ELEMENTS", "Elemente automatisch sortieren"},
    {"TOOLS_GROUP_ADVANCED", "Fortgeschritten"},
    {"TOOLS_SCREENSHOT_SAVED", "Gespeichert unter: %ls"},
    // The localisation editor, and a translation its markers keep from use.
    {"LOCALISE_COLUMN_ORIGINAL", "Originaltext"},
    {"LOCALISE_APPLY", "Anwenden [teilweise]"},
    {"LOCALISE_HELD_BACK_MARK", "[nicht verwendet] %ls"},
    {"LOCALISE_HELD_BACK", "Diese \xC3\x9C" "bersetzung wird nicht verwendet."},
    {"LAUNCH_LOADING_TAGGED", "Lade %ls"},
    // A preference's description on the options page.
    {"PREF_USERINTERFACE_SECTION_SIDEPANELWIDTH", "Breite der Eintragsliste in Pixeln"},
    // A description that names the percent markup's "%n", a percent sign
    // written "%%" as in every catalogue text.
    {"PREF_IMPORTERS_TBX_REPLACENEWLINESWITHOURPERCENTMARKUP", "Zeilenumbr\xC3\xBC" "che als Markup %%n speichern"},
    // Refusals for want of a right, and the value editors' messages.
    {"LOCKED_FIELD_HELD_BY_IT", "%ls: Es enth\xC3\xA4lt das Feld %ls, das Ihr Konto nicht bearbeiten darf."},
    {"LOCKED_FIELD_HELD_BY_TARGET_OF_THEM", "%ls: Ihr Ziel enth\xC3\xA4lt das Feld %ls."},
    {"REFUSED_NODE_NOT_MOVED", "Der Knoten wurde nicht verschoben"},
    {"ENTRY_EDITS_REFUSED", "%ls: Ihr Konto darf keine Eintr\xC3\xA4ge bearbeiten."},
    {"REFUSED_NOTHING_CHANGED", "Nichts wurde ge\xC3\xA4ndert"},
    // The refusals of a right's want that name the rights it takes.
    {"DOCUMENT_LOCK_REFUSED", "Nicht gesperrt: dazu braucht es \"%ls\" und \"%ls\"."},
    {"PRIVILEGE_NAME_STRUCTURE", "Struktur und Stile bearbeiten"},
    {"PRIVILEGE_NAME_USERS", "Benutzer verwalten"},
    {"EXPORT_NO_PRIVILEGE", "Export: Ihr Konto darf nicht exportieren."},
    {"PRIVILEGE_REFUSED_STRUCTURE", "Ihr Konto darf die Struktur dieses Dokuments nicht bearbeiten."},
    {"MERGE_REFUSED_ADD_ENTRIES", "Ihr Konto darf keine Eintr\xC3\xA4ge hinzuf\xC3\xBCgen: nichts wurde importiert."},
    {"PROPERTY_ENTER_NEW_VALUE", "Neuer Wert (%ls)"},
    {"PROPERTY_MODIFY_VALUE", "Wert \xC3\xA4ndern: %ls"},
    {"PROPERTY_TOGGLE_HINT", "(Leertaste schaltet um.)"},
    // Held back: its markers are not the English text's.
    {"LOCKED_FIELD_HELD_BY_REPLACEMENT", "%ls: %d"},
    // The document's properties, the search over documents and the tree's
    // node menu (longer than their English texts).
    {"DOCUMENT_SETTINGS_SAVED_IN_DOCUMENT",
     "Diese Einstellungen werden im Dokument selbst gespeichert und gelten f\xC3\xBCr jeden, der es \xC3\xB6" "ffnet:"},
    {"PREF_TREEVIEW_ALWAYSADDLAST", "Neue Unterelemente immer nach den vorhandenen anf\xC3\xBCgen"},
    {"MULTIDOC_MANAGER_HELP",
     "Mit diesem Werkzeug durchsuchen Sie mehrere Dateien auf einmal, in verschiedenen Formaten wie TBX, TMX, "
     "XLIFF, Nomyra und Plov. Ein Rechtsklick in der Dokumentliste wandelt TMX und XLIFF in Nomyra-Dateien um."},
    {"MULTIDOC_MANAGER_LOAD2", "Dokument in die Mehrfachsuche laden (TMX, XLIFF, Nomyra, Plov usw.)"},
    {"MULTIDOC_MANAGER_LOAD", "Dateien w\xC3\xA4hlen ..."},
    {"MULTIDOC_MANAGER_FILE_COLUMN", "Datei/Pfad"},
    {"MULTIDOC_MANAGER_SEARCH_BOX", "Suche"},
    // The filter pane's element actions and special filters, the commands
    // once looked up by their English texts, the preview's search box, a
    // chooser's script type and the refusal of a read-only document.
    {"FILTER_ACTION_MOVE_TO_END", "[Vorsicht!] Passende Knoten ans Ende verschieben [nicht ODBC-f\xC3\xA4hig]"},
    {"FILTER_SPECIAL_DEPTH", "[Tiefenfilter] Einen Filter f\xC3\xBCr Knoten der Tiefe N erzeugen (N wird erfragt)"},
    {"CMD_EDIT_NEXT_FILTER_MATCH", "Zum n\xC3\xA4" "chsten Filtertreffer"},
    {"CMD_EDIT_NEXT_FILTER_MATCH2", "Den n\xC3\xA4" "chsten passenden Knoten w\xC3\xA4hlen"},
    {"CMD_VIEW_TOGGLE_XML", "XML-Ansicht ein- und ausschalten"},
    {"PREVIEW_TOOLBAR_SEARCH", "In der Vorschau suchen ..."},
    {"PREVIEW_TOOLBAR_SEARCH2", "Im Text der Vorschau suchen"},
    {"FILETYPE_LUA", "Lua-Skripte"},
    {"ENTRY_EDITS_REFUSED_READ_ONLY", "Schreibgesch\xC3\xBCtzt: %ls-Texte bleiben, wie sie sind. %ls."},
    {"FILTER_ACTION_CONFIRM", "ACHTUNG! Wollen Sie die folgende Aktion wirklich auf ALLE passenden Elemente des "
                              "Dokuments anwenden?"},
    {"FILTER_ACTION_CONFIRM_COUNT", "Anzahl der passenden Elemente: %d"},
    {"MULTIDOC_MANAGER_ADD_FOLDER", "Ordner hinzuf\xC3\xBCgen (mit Unterordnern) ..."},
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

// Whether a window inside w (a button, a box, a text) shows the label.
bool HasLabel(wxWindow* w, const wxString& label) {
  for (wxWindow* child : w->GetChildren()) {
    if (child->GetLabel() == label) return true;
    if (HasLabel(child, label)) return true;
  }
  return false;
}

// The first window of type T inside w.
template <typename T>
T* Find(wxWindow* w) {
  for (wxWindow* child : w->GetChildren()) {
    if (T* found = dynamic_cast<T*>(child)) return found;
    if (T* found = Find<T>(child)) return found;
  }
  return nullptr;
}

// Runs f on w and on every window inside it.
template <typename F>
void ForEachWindow(wxWindow* w, const F& f) {
  f(w);
  for (wxWindow* child : w->GetChildren()) ForEachWindow(child, f);
}

// Whether a list inside w has a column of the heading.
bool HasColumn(wxWindow* w, const wxString& heading) {
  for (wxWindow* child : w->GetChildren()) {
    if (auto* list = dynamic_cast<wxListCtrl*>(child))
      for (int c = 0; c < list->GetColumnCount(); ++c) {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        if (list->GetColumn(c, item) && item.GetText() == heading) return true;
      }
    if (HasColumn(child, heading)) return true;
  }
  return false;
}

// The labels of a menu's items.
std::vector<std::wstring> Labels(const std::vector<tcCommandItem>& items) {
  std::vector<std::wstring> labels;
  for (const tcCommandItem& i : items) labels.push_back(i.m_sLabel);
  return labels;
}
bool Lists(const std::vector<std::wstring>& labels, const std::string& label) {
  return std::find(labels.begin(), labels.end(), tFromUTF8(label)) != labels.end();
}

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
  // The preview's search box.
  wxSearchCtrl* search = Find<wxSearchCtrl>(s);
  ASSERT_NE(nullptr, search);
  EXPECT_EQ(wxString::FromUTF8("In der Vorschau suchen ..."), search->GetDescriptiveText());
  EXPECT_EQ(wxString::FromUTF8("Im Text der Vorschau suchen"), search->GetToolTipText());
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
  tsCommandContext context = tCommands().Context();
  context.reporter = &reporter;
  tController()->SubtreeStats().Run(element, false, tCommands(), context);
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

TEST_F(PageLabelsTest, MenusDialogsAndPagesShowTheChosenCataloguesTexts) {
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(nullptr, doc);
  CSection* s = Section();
  ASSERT_NE(nullptr, s);

  // The entry list's columns.
  EXPECT_TRUE(HasColumn(s, wxString::FromUTF8("Andere Sprachen")));
  EXPECT_FALSE(HasColumn(s, wxT("Other languages")));

  // The tree's settings menu and its attribute pane's submenu: the
  // catalogue's words after the menu's own space and numbers.
  std::vector<tcCommandItem> tree;
  s->Tree().PopulateMenuMiniConfigTreeView(tree);
  const std::vector<std::wstring> treeLabels = Labels(tree);
  EXPECT_TRUE(Lists(treeLabels, " Einstellungen der Baumansicht ...")) << tToUTF8(treeLabels[0]);
  const bool sized = std::any_of(treeLabels.begin(), treeLabels.end(), [](const std::wstring& l) {
    return l.size() > 6 && l[0] == L'[' && l.find(tFromUTF8("] Schrift der Baumansicht: gr\xC3\xB6\xC3\x9F" "er +")) != std::wstring::npos;
  });
  EXPECT_TRUE(sized);
  std::vector<tcCommandItem> attributes;
  tPopulateAttributesMenuItems(attributes, s);
  const std::vector<std::wstring> attributeLabels = Labels(attributes);
  EXPECT_TRUE(Lists(attributeLabels, " Neue Felder zeigen"));
  const long current = tOptions()->GetInt(L"/AttrWindow", L"MaxRebuildTime", 0);
  EXPECT_TRUE(Lists(attributeLabels, "[" + std::to_string(current) + "] H\xC3\xB6" "chstens 0.05s neu aufbauen"));
  EXPECT_FALSE(Lists(attributeLabels, " Show Attributes F1 'New' boxes"));

  // The filter page: its buttons, their tips and its modes.
  s->MakeDeferredPages();
  CFilter* filter = tShownFilterPane(s);
  ASSERT_NE(nullptr, filter);
  EXPECT_TRUE(HasLabel(filter, wxString::FromUTF8("Zum n\xC3\xA4" "chsten")));
  EXPECT_TRUE(HasControl(filter, wxString(), wxString::FromUTF8("Alle passenden Eintr\xC3\xA4ge markieren")));
  EXPECT_FALSE(HasLabel(filter, wxT("Go to next")));
  wxChoice* modes = Find<wxChoice>(filter);
  ASSERT_NE(nullptr, modes);
  EXPECT_NE(wxNOT_FOUND, modes->FindString(wxString::FromUTF8("Alle am selben Knoten")));
  EXPECT_EQ(L"Include: 2 Bedingung(en), Exclude: 0 Bedingung(en)", tSelectedConditionsText(2, 0));
  // Its Advanced menu's element actions and special filters.
  std::vector<std::wstring> advanced;
  for (const CFilter::tsMenuRow& r : filter->AdvancedMenuRows()) advanced.push_back(r.label);
  EXPECT_TRUE(Lists(advanced, "[Vorsicht!] Passende Knoten ans Ende verschieben [nicht ODBC-f\xC3\xA4hig]"));
  EXPECT_TRUE(Lists(advanced, "[Tiefenfilter] Einen Filter f\xC3\xBCr Knoten der Tiefe N erzeugen (N wird erfragt)"));
  EXPECT_FALSE(Lists(advanced, "[Caution!] Move matching nodes to end [not ODBC-ready]"));
  // The commands that were looked up by their English texts.
  const tsCommand* next = tCommands().Find("edit.next_filter_match");
  ASSERT_NE(nullptr, next);
  EXPECT_EQ(tFromUTF8("Zum n\xC3\xA4" "chsten Filtertreffer"), tCommandLabel(*next));
  EXPECT_EQ(tFromUTF8("Den n\xC3\xA4" "chsten passenden Knoten w\xC3\xA4hlen"), tCommandHelp(*next));
  const tsCommand* xml = tCommands().Find("view.xml");
  ASSERT_NE(nullptr, xml);
  EXPECT_EQ(L"XML-Ansicht ein- und ausschalten", tCommandLabel(*xml));
  // A script chooser's types: the catalogue's where it has one.
  EXPECT_EQ(L"Lua-Skripte (*.lua)|*.lua|Text files (*.txt)|*.txt|All files (*.*)|*.*", tScriptFileWildcard(true, true));
  EXPECT_EQ(L"Lua-Skripte (*.lua)|*.lua", tScriptFileWildcard(false, false));

  // The find and replace dialog: its boxes, buttons, modes and pages, and
  // the label of the command a button runs.
  frame->ToolWindows().OpenFindDialog(1);
  auto* find = dynamic_cast<CDlgSearchAndReplace*>(frame->ToolWindows().GetFindDialog());
  ASSERT_NE(nullptr, find);
  EXPECT_TRUE(HasLabel(find, wxString::FromUTF8("Treffer markieren")));
  EXPECT_TRUE(HasLabel(find, wxString::FromUTF8("Zeitstempel nachf\xC3\xBChren")));
  EXPECT_FALSE(HasLabel(find, wxT("Tag all")));
  EXPECT_NE(wxNOT_FOUND, find->GetModeChoice()->FindString(wxString::FromUTF8("Im XML des Eintrags suchen")));
  bool comparePage = false;
  if (wxNotebook* findPages = Find<wxNotebook>(find))
    for (size_t i = 0; i < findPages->GetPageCount(); ++i) comparePage = comparePage || findPages->GetPageText(i) == "Vergleichen";
  EXPECT_TRUE(comparePage);
  const tsCommand* replaceAll = tCommands().Find("find.replace_all");
  ASSERT_NE(nullptr, replaceAll);
  EXPECT_EQ(L"Alle ersetzen", tCommandLabel(*replaceAll));
  EXPECT_EQ(L"", tCommandHelp(*replaceAll));
  find->Hide();

  // The quick settings menu: its submenus, entries and their commands.
  const std::vector<tsHamburgerEntry> plan = tHamburgerMenuPlan(s);
  const tsHamburgerEntry* server = nullptr;
  for (const tsHamburgerEntry& e : plan)
    if (e.m_eKind == tsHamburgerEntry::kSubmenu && e.m_sLabel == tFromUTF8("[Erweitert] Eingebauter Server")) server = &e;
  ASSERT_NE(nullptr, server);
  ASSERT_FALSE(server->m_aChildren.empty());
  EXPECT_EQ(L"Server anhalten", server->m_aChildren.back().m_sLabel);
  const tsCommand* iconsDefault = tCommands().Find("quick.main_icons.default");
  ASSERT_NE(nullptr, iconsDefault);
  EXPECT_EQ(tFromUTF8("Nach der verf\xC3\xBC" "gbaren Breite"), tCommandHelp(*iconsDefault));

  // The termbase's languages page: its heading, list and buttons.
  {
    tsTermbaseProperties props;
    props.m_aLanguages = {{L"English", L"en"}};
    wxDialog holder(frame, wxID_ANY, wxT("-"));
    CPanelLanguages* languages = new CPanelLanguages(props, &holder);
    EXPECT_TRUE(HasLabel(languages, wxString::FromUTF8("Sprache hinzuf\xC3\xBC" "gen")));
    EXPECT_TRUE(HasLabel(languages, wxString::FromUTF8("Sprachen:")));
    EXPECT_TRUE(HasControl(languages, wxString(), wxString::FromUTF8("Felder jeder Benennung")));
    wxListItem heading;
    heading.SetMask(wxLIST_MASK_TEXT);
    ASSERT_TRUE(languages->GetLanguageList()->GetColumn(0, heading));
    EXPECT_EQ(wxString::FromUTF8("Sprachen"), heading.GetText());
    EXPECT_FALSE(HasLabel(languages, wxT("Add language")));
  }

  // The search over documents: its header, links and blocks. The
  // translation's extra marker stays as it is; its link text is escaped.
  tsResultsTest results;
  tsMatchInfo match;
  match.pDoc = doc;
  match.sText = L"harbour";
  results.aMatches.push_back(match);
  results.nEntries = 1;
  tcSearchInterface iface;
  tsSearchOptions options;
  const std::string multi = tMultiDocResultsPage(results, L"harbour", &options, &iface, doc);
  for (const char* shown :
       {"Gesucht nach: <strong>", " Dokumente: ", "<b>Ergebnisse: 1 (", "<strong>Ergebnis 1 von 1: <a href",
        ">Alle &lt;markieren&gt;</a>", " title=\"Schnellfilter der Treffer\">", "<div>Teiltreffer: AUS</div>"})
    EXPECT_TRUE(Shows(multi, shown)) << shown << "\n" << multi;
  for (const char* english : {"Searched for", "Result 1/1", "Partial matches", ">Tag all</a>"})
    EXPECT_FALSE(Shows(multi, english)) << english;
  // The command the link runs is labelled as the link.
  const tsCommand* tagAll = tCommands().Find("multidoc.tag_all_matches");
  ASSERT_NE(nullptr, tagAll);
  EXPECT_EQ(L"Alle <markieren>", tCommandLabel(*tagAll));

  // The administration window's information page.
  tcAdminPages admin(doc, tCommands());
  admin.Info();
  EXPECT_TRUE(Shows(admin.Report(), "<title>Datenbankinformation</title>")) << admin.Report();
  EXPECT_TRUE(Shows(admin.Report(), "<p><b>Datenbankinformation</b>")) << admin.Report();
  EXPECT_TRUE(Shows(admin.Report(), "<br>Struktur: n\xC3\xA4" "chste Listen-ID ")) << admin.Report();
  EXPECT_FALSE(Shows(admin.Report(), "Database information"));

  // The corpus search page and the corpus's texts.
  testsupport::TempDir texts;
  testsupport::WriteFile(texts.file("alpha.txt"), "harbour light harbour\n");
  tcCorpus corpus(nullptr, nullptr, L"");
  corpus.AddText(texts.wpath() + L"/alpha.txt", L"alpha.txt");
  CDlgCorpSearch* corpusPage = new CDlgCorpSearch(&corpus, frame, nullptr, nullptr);
  corpusPage->Init();
  EXPECT_TRUE(HasLabel(corpusPage, wxString::FromUTF8("Wortliste sichern")));
  EXPECT_TRUE(HasControl(corpusPage, wxString(), wxString::FromUTF8("Nur jedes n-te Ergebnis")));
  EXPECT_FALSE(HasLabel(corpusPage, wxT("Save wordlist")));
  corpusPage->Destroy();
  {
    CDlgCorpusConfigure configure(frame, &corpus);
    wxGrid* grid = Find<wxGrid>(&configure);
    ASSERT_NE(nullptr, grid);
    EXPECT_EQ(wxString::FromUTF8("Dateiname"), grid->GetColLabelValue(1));
  }

  // The CSV import's lists.
  {
    CDlgImportCSV csv(frame, doc);
    wxListItem heading;
    heading.SetMask(wxLIST_MASK_TEXT);
    ASSERT_TRUE(csv.GetSourceList()->GetColumn(0, heading));
    EXPECT_EQ(wxString::FromUTF8("Quellfelder"), heading.GetText());
    EXPECT_EQ(wxString::FromUTF8("Die Felder der Spalten"), csv.GetFieldsList()->GetToolTipText());
  }

  // The styles page: its smart-styles tab, its buttons and the indents
  // tab's choices.
  CDlgDTD* dtd = new CDlgDTD(frame, doc, wxSize(1066, 800), CDlgDTD::MODE_STYLES, nullptr, nullptr);
  dtd->Show();
  CStyles* styles = dtd->GetStyles();
  ASSERT_NE(nullptr, styles);
  wxNotebook* tabs = styles->GetNotebook();
  bool smartTab = false;
  for (size_t i = 0; i < tabs->GetPageCount(); ++i)
    if (tabs->GetPage(i) == styles->GetAdvanced()) {
      smartTab = tabs->GetPageText(i).StartsWith(wxString::FromUTF8("Kluge Stile ["));
      tabs->SetSelection(i);
    }
  EXPECT_TRUE(smartTab);
  EXPECT_TRUE(HasLabel(styles->GetAdvanced(), wxString::FromUTF8("N\xC3\xA4" "chster")));
  EXPECT_TRUE(HasControl(styles->GetAdvanced(), wxString(), wxString::FromUTF8("Zum n\xC3\xA4" "chsten klugen Stil")));
  EXPECT_TRUE(HasLabel(styles, wxString::FromUTF8("Nummerierung")));
  const tsCommand* numbering = tCommands().Find("styles.edit_numbering");
  ASSERT_NE(nullptr, numbering);
  EXPECT_EQ(L"Nummerierung", tCommandLabel(*numbering));
  wxBitmapComboBox* alignment = Find<wxBitmapComboBox>(styles->GetIndents());
  ASSERT_NE(nullptr, alignment);
  EXPECT_NE(wxNOT_FOUND, alignment->FindString(wxString::FromUTF8("Blocksatz")));
  bool roles = false;
  for (wxWindow* child : styles->GetIndents()->GetChildren())
    if (auto* role = dynamic_cast<wxChoice*>(child)) roles = roles || role->FindString(wxString::FromUTF8("Zeile")) != wxNOT_FOUND;
  EXPECT_TRUE(roles);
  frame->Hide();  // without a window manager it may stay above the dialog
  uitest::Screenshot(dtd, "page-labels-styles.png");
  dtd->Destroy();
  frame->Show();

  // The options dialog: the shortcuts page's note, a paragraph a line,
  // and the preferences tab.
  CDlgOptions* optionsDialog = new CDlgOptions(frame);
  wxNotebook* pages = optionsDialog->GetNotebook();
  ASSERT_EQ(4u, pages->GetPageCount());
  EXPECT_EQ(wxString::FromUTF8("Einstellungen [Fortgeschritten]"), pages->GetPageText(3));
  wxTextCtrl* note = nullptr;
  for (wxWindow* child : pages->GetPage(1)->GetChildren())
    if (auto* text = dynamic_cast<wxTextCtrl*>(child))
      if (text->GetValue().Contains("'Replace-as-you-type'")) note = text;
  ASSERT_NE(nullptr, note);
  EXPECT_TRUE(note->GetValue().Contains(wxString::FromUTF8("\nAuf dem Mac ist Strg die Befehlstaste.\r\n")))
      << note->GetValue();
  EXPECT_FALSE(note->GetValue().Contains("On Mac"));
  optionsDialog->Destroy();
  wxTheApp->ProcessIdle();
  doc->ClearDirty();
}

// The Tools menu's tools and submenus in the chosen catalogue's words; the
// command line still names a tool by its English label.
TEST_F(PageLabelsTest, ToolsShowTheChosenCataloguesTexts) {
  // The tools as start-up registers them, the catalogue chosen.
  tUnregisterToolPlugins();
  tRegisterToolPlugins();
  std::vector<std::wstring> names;
  for (int i = 0; i < g_pPluginRegistry->GetNumPlugins(); ++i)
    if (const tcPlugin* p = g_pPluginRegistry->GetPlugin(i)) names.push_back(p->GetName());
  EXPECT_NE(names.end(), std::find(names.begin(), names.end(), L"Bildschirmfoto aufnehmen"));
  EXPECT_NE(names.end(), std::find(names.begin(), names.end(), L"Elemente automatisch sortieren"));
  EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), L"Take screenshot"));
  bool advanced = false;
  for (const auto& g : tToolPluginGroups()) advanced |= g.second == L"Fortgeschritten";
  EXPECT_TRUE(advanced);
  {
    testsupport::ScopedEnv home("HOME", tToUTF8(m_dir.wpath()));
    testsupport::ScopedEnv config("XDG_CONFIG_HOME", tToUTF8(m_dir.wpath() + L"/config"));
    ASSERT_TRUE(tRunToolPluginByName(L"Take screenshot"));  // as "--tool" names it
    ASSERT_FALSE(services->messages->shown.empty());
    EXPECT_EQ(0u, services->messages->shown.back().text.rfind(L"Gespeichert unter: ", 0))
        << tToUTF8(services->messages->shown.back().text);
  }
}

// The localisation editor in the chosen catalogue's words; it marks the
// translation the catalogue holds back until it is mended.
TEST_F(PageLabelsTest, TheLocalisationEditorMarksTheTranslationsHeldBack) {
  std::string english;
  ASSERT_TRUE(tLoadFileIntoString(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), english));
  std::filesystem::create_directories(m_dir.file("shipped"));
  testsupport::WriteFile(m_dir.file("shipped/English.lang"), english);
  CDlgLocalise* editor = tOpenLocalisationEditor(frame, false);
  ASSERT_NE(nullptr, editor);
  EXPECT_TRUE(HasLabel(editor, wxString::FromUTF8("Anwenden [teilweise]")));
  EXPECT_FALSE(HasLabel(editor, wxT("Apply [Partial]")));
  wxListCtrl* list = editor->GetList();
  wxListItem heading;
  heading.SetMask(wxLIST_MASK_TEXT);
  ASSERT_TRUE(list->GetColumn(1, heading));
  EXPECT_EQ(wxT("Originaltext"), heading.GetText());
  long row = list->FindItem(-1, wxT("LAUNCH_LOADING_TAGGED"));
  ASSERT_NE(-1, row);
  EXPECT_EQ(wxT("[nicht verwendet] Lade %ls"), list->GetItemText(row, 2));
  EXPECT_NE(list->GetTextColour(), list->GetItemTextColour(row));
  const long fine = list->FindItem(-1, wxT("LOCALISE_APPLY"));
  ASSERT_NE(-1, fine);
  EXPECT_EQ(wxT("Anwenden [teilweise]"), list->GetItemText(fine, 2));
  wxWindow* note = nullptr;
  for (wxWindow* child : editor->GetChildren())
    if (child->GetLabel() == wxString::FromUTF8("Diese \xC3\x9C" "bersetzung wird nicht verwendet.")) note = child;
  ASSERT_NE(nullptr, note);
  auto select = [&](long r) {
    wxListEvent ev(wxEVT_LIST_ITEM_SELECTED, CDlgLocalise::Id(CDlgLocalise::ID_LIST));
    ev.SetEventObject(list);
    ev.m_itemIndex = r;
    list->GetEventHandler()->ProcessEvent(ev);
  };
  select(fine);
  EXPECT_FALSE(note->IsShown());
  select(row);
  EXPECT_TRUE(note->IsShown());
  editor->Raise();
  uitest::Screenshot(editor, "page-labels-localise.png");
  // Mended, the translation is used: no mark, no note.
  auto* translation = dynamic_cast<wxTextCtrl*>(editor->FindWindow(CDlgLocalise::Id(CDlgLocalise::ID_TRANSLATION)));
  ASSERT_NE(nullptr, translation);
  translation->SetValue(wxT("Lade %d von %d"));
  EXPECT_EQ(wxT("Lade %d von %d"), list->GetItemText(row, 2));
  EXPECT_EQ(list->GetTextColour(), list->GetItemTextColour(row));
  EXPECT_FALSE(note->IsShown());
  // And broken again, it is marked again.
  translation->SetValue(wxT("Lade %ls von %d"));
  EXPECT_EQ(wxT("[nicht verwendet] Lade %ls von %d"), list->GetItemText(row, 2));
  EXPECT_TRUE(note->IsShown());
  editor->GetCatalog().SetModified(false);
  editor->Destroy();
  wxTheApp->ProcessIdle();
}

// The refusals for want of a right and the value editors' messages are
// each one text of the chosen catalogue, their names filled in where its
// markers stand; one whose markers differ from the English text's shows
// the English text.
TEST_F(PageLabelsTest, RefusalsAndValueMessagesShowTheChosenCataloguesTexts) {
  EXPECT_EQ(L"Der Knoten wurde nicht verschoben: Es enth\u00e4lt das Feld English/Note, das Ihr Konto nicht "
            L"bearbeiten darf.",
            tLockedFieldRefusalText(loc::Tr("REFUSED_NODE_NOT_MOVED"), teFieldHolder::It, L"English/Note"));
  EXPECT_EQ(L"Der Knoten wurde nicht verschoben: Ihr Ziel enth\u00e4lt das Feld English/Note.",
            tLockedFieldRefusalText(loc::Tr("REFUSED_NODE_NOT_MOVED"), teFieldHolder::NodeTheyWouldGoInto,
                                    L"English/Note"));
  // Held back: the English text, whole.
  EXPECT_EQ(L"Der Knoten wurde nicht verschoben: its replacement holds the field English/Note, which your user "
            L"account may not edit.",
            tLockedFieldRefusalText(loc::Tr("REFUSED_NODE_NOT_MOVED"), teFieldHolder::ItsReplacement,
                                    L"English/Note"));
  EXPECT_EQ(L"Nichts wurde ge\u00e4ndert: Ihr Konto darf keine Eintr\u00e4ge bearbeiten.",
            tEntryEditRefusalText(loc::Tr("REFUSED_NOTHING_CHANGED")));
  // A read-only interchange document's refusal: one sentence, the
  // format and what was refused filled in.
  {
    frame->Documents().OpenDocument(sample, true, true);
    tcDocument* doc = tApp()->GetCurrentDoc();
    ASSERT_NE(nullptr, doc);
    const std::wstring type = doc->GetDocumentType();
    doc->SetDocumentType(L"TMX");
    EXPECT_EQ(tFromUTF8("Schreibgesch\xC3\xBCtzt: TMX-Texte bleiben, wie sie sind. Der Knoten wurde nicht verschoben."),
              tEntryEditRefusal(doc, loc::Tr("REFUSED_NODE_NOT_MOVED")));
    doc->SetDocumentType(type);
  }
  EXPECT_EQ(L"Ihr Konto darf die Struktur dieses Dokuments nicht bearbeiten.", tPrivilegeRefusalText(PRIV_STRUCTURE));
  EXPECT_EQ(L"Your user account may not export this document.", tPrivilegeRefusalText(PRIV_EXPORT));
  EXPECT_EQ(L"Nicht gesperrt: dazu braucht es \"Struktur und Stile bearbeiten\" und \"Benutzer verwalten\".",
            tDocLockRefused());
  EXPECT_EQ(L"Export: Ihr Konto darf nicht exportieren.", tExportNoPrivilegeMessage());
  // Not translated: the English text.
  EXPECT_EQ(0u, tHiddenFieldsExportRefused().rfind(L"Export refused: this export would write fields", 0));

  const tcVar text(tTYPE_STRING, L"/Test", L"Colour", L"red", L"", 0);
  EXPECT_EQ(L"Neuer Wert (Colour)", tPropertyTextEditMessage(text));
  const tcVar toggle(tTYPE_BOOL, L"/Test", L"Bold", L"OFF", L"", 0);
  EXPECT_EQ(L"Wert \u00e4ndern: /Test/Bold\r\n\r\n(Leertaste schaltet um.)", tPropertyBoolEditMessage(toggle));
}

// Dialogs whose texts were the program's own: the document's properties,
// the search over documents and the Tools menu followed by the language
// chosen while the program runs, each in the chosen catalogue's words.
TEST_F(PageLabelsTest, DocumentPropertiesAndTheSearchOverDocumentsShowTheChosenCataloguesTexts) {
  tcTestContext installed;
  installed.UseDataFolder(tSourceDataFolder());
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(nullptr, tApp()->GetCurrentDoc());
  // Every setting the document declares with a description has its
  // catalogue text.
  const tcProperties* settings = tApp()->GetCurrentDoc()->GetProperties();
  ASSERT_NE(nullptr, settings);
  for (uint32_t i = 0; i < settings->GetNumProperties(); ++i) {
    const tcVar var = settings->GetPropertyVar(i);
    if (var.GetDescription().empty()) continue;
    EXPECT_EQ(var.GetDescription(), tFormatCatalogText(g_LocEngine.FindEnglish(tPropertyDescriptionKey(var).c_str()), {}))
        << tPropertyDescriptionKey(var);
  }
  {
    std::unique_ptr<CDlgDocumentProperties> dlg(
        new CDlgDocumentProperties(tApp()->GetCurrentDoc()->GetDictionary(), L"Dokumenteigenschaften", frame));
    dlg->GetNotebook()->SetSelection(dlg->GetNotebook()->GetPageCount() - 1);
    EXPECT_TRUE(HasLabel(dlg.get(), wxString::FromUTF8("Diese Einstellungen werden im Dokument selbst gespeichert und "
                                                       "gelten f\xC3\xBCr jeden, der es \xC3\xB6" "ffnet:")));
    EXPECT_FALSE(HasLabel(dlg.get(), wxT("These settings are saved in the document itself:")));
    // A document setting's description in the list of its settings.
    bool described = false;
    ForEachWindow(dlg.get(), [&](wxWindow* w) {
      if (auto* list = dynamic_cast<wxListCtrl*>(w))
        for (long r = 0; r < list->GetItemCount(); ++r)
          for (int c = 0; c < list->GetColumnCount(); ++c)
            described |= list->GetItemText(r, c) ==
                         wxString::FromUTF8("Neue Unterelemente immer nach den vorhandenen anf\xC3\xBCgen");
    });
    EXPECT_TRUE(described);
    dlg->Show();
    frame->Hide();  // without a window manager it may stay above the dialog
    uitest::Screenshot(dlg.get(), "page-labels-document-properties.png");
    frame->Show();
  }
  ASSERT_TRUE(ICallMethodInNamedInterface("TmpWasFrm", "mdm/open", {}));
  auto* manager = dynamic_cast<CDlgMultiDocumentManager*>(frame->ToolWindows().GetMultiDocumentManager());
  ASSERT_NE(nullptr, manager);
  bool help = false, tip = false;
  ForEachWindow(manager, [&](wxWindow* w) {
    if (auto* text = dynamic_cast<wxTextCtrl*>(w)) help |= text->GetValue().StartsWith("Mit diesem Werkzeug durchsuchen");
    tip |= w->GetToolTipText() == wxString::FromUTF8("Dokument in die Mehrfachsuche laden (TMX, XLIFF, Nomyra, Plov usw.)");
  });
  EXPECT_TRUE(help);
  EXPECT_TRUE(tip);
  EXPECT_TRUE(HasLabel(manager, wxString::FromUTF8("Dateien w\xC3\xA4hlen ...")));
  EXPECT_FALSE(HasLabel(manager, wxT("Select file(s) ...")));
  // The documents list's heading and the search box's label.
  bool heading = false;
  ForEachWindow(manager, [&](wxWindow* w) {
    if (auto* list = dynamic_cast<wxListCtrl*>(w)) {
      wxListItem column;
      column.SetMask(wxLIST_MASK_TEXT);
      heading |= list->GetColumn(0, column) && column.GetText() == wxT("Datei/Pfad");
    }
  });
  EXPECT_TRUE(heading);
  EXPECT_TRUE(HasLabel(manager, wxT("Suche")));
  manager->Raise();
  uitest::Screenshot(manager, "page-labels-multidoc-manager.png");
  manager->Hide();
}

// The question a filter element action asks before it runs on every
// matching node, as the user sees it: the catalogue's sentences around the
// action's label and the count.
TEST_F(PageLabelsTest, AFilterActionsQuestionShowsTheChosenCataloguesTexts) {
  frame->Documents().OpenDocument(sample, true, true);
  CSection* s = Section();
  ASSERT_NE(nullptr, s);
  s->MakeDeferredPages();
  CFilter* pane = tShownFilterPane(s);
  ASSERT_NE(nullptr, pane);
  // A condition that matches nodes of the termbase.
  tcFilter* matching = nullptr;
  for (size_t i = 0; !matching && i < s->Filters().ConditionCount(); ++i) {
    tcFilter* f = s->Filters().ConditionFilter(i);
    for (int e = 0; !matching && e < s->Model().Section()->GetNumEntries(); ++e)
      if (!tCollectFilterMatches(f, s->Model().Section()->GetEntry(e)).empty()) matching = f;
  }
  ASSERT_NE(nullptr, matching);
  pane->Model()->m_FilterConditionsI = {matching};
  pane->Model()->m_nModeI = 1;
  const auto& actions = tFilterElementActions();
  size_t row = 0;
  while (row < actions.size() && std::string(actions[row].labelKey) != "FILTER_ACTION_MOVE_TO_END") ++row;
  ASSERT_LT(row, actions.size());
  services->messages->answers = {wxNO};
  tApp()->SetNoUserInteraction(false);
  pane->DoCommand(tCommands().Find(std::string("section.filter.element_action"))->id + static_cast<int>(row));
  tApp()->SetNoUserInteraction(true);
  ASSERT_EQ(1u, services->messages->asked.size()) << "no question was asked";
  const tcRecordingMessages::tsShown question = services->messages->asked[0];
  const wxString told(question.text);
  // The question as the program asks it (a message box of its buttons).
  uitest::ModalAnswers shot({[](wxDialog* d) {
    uitest::Screenshot(d, "page-labels-filter-action-question.png", 600);
    d->EndModal(wxID_NO);
  }});
  wxGenericMessageDialog box(frame, told, wxString(question.caption), question.style);
  frame->Hide();  // without a window manager it may stay above the box
  EXPECT_EQ(box.ShowModal(), wxID_NO);
  frame->Show();
  EXPECT_NE(wxNOT_FOUND, told.Find(wxString::FromUTF8("ACHTUNG! Wollen Sie die folgende Aktion wirklich auf ALLE")))
      << told;
  EXPECT_NE(wxNOT_FOUND,
            told.Find(wxString::FromUTF8("* [Vorsicht!] Passende Knoten ans Ende verschieben [nicht ODBC-f\xC3\xA4hig]")))
      << told;
  EXPECT_NE(wxNOT_FOUND, told.Find(wxT("Anzahl der passenden Elemente: "))) << told;
  EXPECT_EQ(wxNOT_FOUND, told.Find(wxT("CAUTION!"))) << told;
}

// The options page's preferences: a setting's description in the chosen
// catalogue's words.
TEST_F(PageLabelsTest, PreferenceDescriptionsShowTheChosenCataloguesTexts) {
  // Every setting the page lists with a description, and every setting of
  // the TBX import's options, has its catalogue text (a percent sign of
  // the description "%%" there).
  tcProperties* options = tOptions();
  ASSERT_NE(nullptr, options);
  tcProperties tbx;
  SetupSettingsTBX(&tbx);
  ASSERT_GT(tbx.GetNumProperties(), 0u);
  for (const tcProperties* store : {static_cast<const tcProperties*>(options), static_cast<const tcProperties*>(&tbx)})
    for (uint32_t i = 0; i < store->GetNumProperties(); ++i) {
      const tcVar var = store->GetPropertyVar(i);
      if (var.GetDescription().empty()) continue;
      EXPECT_EQ(var.GetDescription(), tFormatCatalogText(g_LocEngine.FindEnglish(tPropertyDescriptionKey(var).c_str()), {}))
          << tPropertyDescriptionKey(var);
    }
  // The one that names "%n" shows in the chosen catalogue's words, the
  // marker as the user types it; the English text holds it as declared.
  tcVar percent;
  for (uint32_t i = 0; i < tbx.GetNumProperties(); ++i)
    if (tbx.GetPropertyVar(i).GetName() == L"ReplaceNewlinesWithOurPercentMarkup") percent = tbx.GetPropertyVar(i);
  ASSERT_NE(std::wstring::npos, percent.GetDescription().find(L"markup %n,"));
  EXPECT_EQ(L"Zeilenumbr\u00FCche als Markup %n speichern", tShownPropertyDescription(percent));
  g_LocEngine.ResetLocStrings();
  EXPECT_EQ(percent.GetDescription(), tShownPropertyDescription(percent));
  ASSERT_EQ(L"", tLoadChosenCatalog());
  CDlgOptions* optionsDialog = new CDlgOptions(frame);
  wxNotebook* pages = optionsDialog->GetNotebook();
  ASSERT_EQ(4u, pages->GetPageCount());
  auto* preferences = Find<wxListCtrl>(pages->GetPage(3));
  ASSERT_NE(nullptr, preferences);
  bool described = false, untranslated = false;
  for (long r = 0; r < preferences->GetItemCount(); ++r)
    for (int c = 0; c < preferences->GetColumnCount(); ++c) {
      described |= preferences->GetItemText(r, c) == wxT("Breite der Eintragsliste in Pixeln");
      untranslated |= preferences->GetItemText(r, c) == wxT("Width in pixels of the entry-list side panel");
    }
  EXPECT_TRUE(described);
  EXPECT_FALSE(untranslated);
  pages->SetSelection(3);
  optionsDialog->Show();
  uitest::Screenshot(optionsDialog, "page-labels-preferences.png");
  optionsDialog->Destroy();
  wxTheApp->ProcessIdle();
}

// The character helper's and the user statistics' own labels are the
// chosen catalogue's (but the name search's, which is the same in every
// language).
TEST_F(PageLabelsTest, TheCharacterHelperAndTheUserStatisticsShowTheChosenCataloguesTexts) {
  CDlgCharacterHelper* helper = tShowCharacterHelper(nullptr, L"A", 600, 500);
  ASSERT_NE(nullptr, helper);
  // Its name search's label is the same in every language.
  EXPECT_TRUE(HasLabel(helper, wxT("Search [Name]")));
  uitest::Screenshot(helper, "page-labels-character-helper.png");
  helper->Destroy();
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(nullptr, tApp()->GetCurrentDoc());
  tApp()->SetNoUserInteraction(false);
  {
    uitest::ModalAnswers answers({[](wxDialog* d) {
      EXPECT_TRUE(HasLabel(d, wxT("Ausgeben")));
      EXPECT_FALSE(HasLabel(d, wxT("Export")));
      uitest::Screenshot(d, "page-labels-user-statistics.png");
      d->EndModal(wxID_OK);
    }});
    CDlgUserStats stats(frame, tApp()->GetCurrentDoc(), wxSize(600, 400));
    stats.ShowModal();
    EXPECT_EQ(1u, answers.titles.size()) << "the dialog did not come up";
  }
  tApp()->SetNoUserInteraction(true);
}
