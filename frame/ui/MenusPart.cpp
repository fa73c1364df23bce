// The menus part of the main window: building the menu bar, relabelling it
// after a change of the interface language, the item states, the recent
// files and the Tools menu's plug-in items with their commands.
#include "frame/ui/MenusPart.h"

#include <wx/bitmap.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/menu.h>

#include <set>

#include "common/MenuStrings.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/props/Properties.h"
#include "app/Privileges.h"
#include "app/RecentDocuments.h"
#include "app/ZVWindowList.h"
#include "app/ui/CommandMenus.h"
#include "common/HtmlPages.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "common/UsageLog.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/registry/Interface.h"
#include "fendcore/misc/PluginRegistry.h"
#include "fendcore/settings/Config.h"
#include "frame/AppServices.h"
#include "common/CommandIds.h"
#include "frame/MenuPlan.h"
#include "frame/ui/FrameCommands.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/Toolbar.h"
#include "frame/ui/StartPage.h"
#include "frame/ui/SectionHost.h"

using namespace frameid;

namespace {
using loc::Tr;
wxString Tr2(const char* key) { return wxString(g_LocEngine.FindTranslation(std::string(key) + "2")); }
// A label that is itself looked up in the catalog.
wxString Look(const wchar_t* text) { return wxString(g_LocEngine.FindTranslation(std::wstring(text))); }

// Appends an item whose label and help come from key and key + "2".
wxMenuItem* Item(wxMenu* m, int id, const char* key, const wxString& icon = wxString()) {
  return AppendMenuItem(m, id, Tr(key), Tr2(key), icon);
}
wxMenuItem* Check(wxMenu* m, int id, const char* key, bool checked) {
  wxMenuItem* item = AppendCheckItem(m, id, Tr(key), Tr2(key));
  if (item) item->Check(checked);
  return item;
}

void AppendPlanned(wxMenu* m, const std::vector<tsMenuItemPlan>& items, std::vector<int>& ids) {
  for (const tsMenuItemPlan& p : items) {
    AppendMenuItem(m, p.id, wxString(p.label), wxString(p.help), wxString(p.icon));
    ids.push_back(p.id);
  }
}

bool AutoUpdateOn() {
  tcConfig* cfg = tApp()->Settings();
  bool on = false;
  if (cfg) cfg->Read(wxString("/Settings/AutoUpdate"), &on, false);
  return on;
}

// Sets an item when a menu of the bar holds it.
void EnableItem(wxMenu* menu, int id, bool on) {
  if (menu && menu->FindItem(id)) menu->Enable(id, on);
}
}  // namespace

// ---------------------------------------------------------------- building

void CMenusPart::Init() {
  tcDebugInfo scope("CFrameWindow::InitMenus");
  kwLog(L"CFrameWindow::InitMenus");
  RegisterCommands();
  BuildFileMenu();
  BuildViewMenu();
  BuildEditMenu();
  BuildOtherMenus();

  wxMenuBar* bar = new wxMenuBar;
  const std::pair<wxMenu*, const char*> menus[] = {
      {m_pFileMenu, "MENU_FILE"},         {m_pEditMenu, "MENU_EDIT"},     {m_pViewMenu, "MENU_VIEW"},
      {m_pEntryMenu, "MENU_ENTRY"},       {m_pDatabaseMenu, "MENU_DATABASE"}, {m_pFormatMenu, "MENU_FORMAT"},
      {m_pToolsMenu, "MENU_TOOLS"},       {m_pWindowMenu, "MENU_WINDOW"}, {m_pHelpMenu, "MENU_HELP"}};
  for (const auto& m : menus) bar->Append(m.first, Tr(m.second));
  Host().SetMenuBar(bar);
}

void CMenusPart::RegisterCommands() {
  // Opening by IO type, the recent files and the plug-ins: blocks of ids
  // whose handler is told which one was chosen.
  typedef void (CMenusPart::*tHandler)(int id);
  const struct {
    int id, count;
    const char* name;
    tHandler handler;
    const char* usage;
  } blocks[] = {
      {kIOOpen, kIOBlockSize, "file.open", &CMenusPart::OnFileIO_Open, nullptr},
      {kRecentFirst, kRecentLast - kRecentFirst + 1, "file.recent", &CMenusPart::OnFileMRU, "OnFileMRU"},
      {kToolsPluginFirst, kToolsPluginLast - kToolsPluginFirst + 1, "tools.plugin", &CMenusPart::OnToolsPlugin, nullptr},
  };
  for (const auto& b : blocks) {
    tsCommand command;
    command.id = b.id;
    command.count = b.count;
    command.name = b.name;
    if (b.usage) command.usage = tFrameUsage(b.usage);
    const tHandler handler = b.handler;
    command.run = [this, handler](int id) { (this->*handler)(id); };
    tRegisterFrameCommand(&Host(), std::move(command));
  }
}

void CMenusPart::BuildFileMenu() {
  const tsIOMenuPlan plan = g_pIORegistry ? tPlanIOMenus(*g_pIORegistry) : tsIOMenuPlan();
  m_mapImportMergeOnly = plan.importMergeOnly;
  wxMenu* f = m_pFileMenu = new wxMenu(wxString(), wxMENU_TEAROFF);
  Item(f, kFileNew, "MENU_FILE_NEW", "NewDocument.png");
  AppendPlanned(f, plan.open, m_aOpenIDs);
  AppendMenuItem(f, kFileMultiDocument, "Open for Multi-Document Smart-Search", "Open for Multi-Document Smart-Search",
                 "MultiDocument.png");
  m_pRecentMenu = new wxMenu;
  f->Append(kFileRecentMenu, Tr("MENU_FILE_RECENT"), m_pRecentMenu, wxString());
  UpdateRecentFilesMenu();
  f->AppendSeparator();
  Item(f, kFileClose, "MENU_FILE_CLOSE");
  Item(f, kFileSave, "MENU_FILE_SAVE", "Save.png");
  AppendPlanned(f, plan.saveAs, m_aSaveAsIDs);
  m_pSaveACopyMenu = new wxMenu;
  AppendPlanned(m_pSaveACopyMenu, plan.saveACopy, m_aCopyAndExportIDs);
  f->Append(kFileSaveACopyMenu, Tr("MENU_FILE_SAVEACOPY"), m_pSaveACopyMenu, wxString());
  f->Enable(kFileSaveACopyMenu, !plan.saveACopy.empty());
  f->AppendSeparator();
  m_pImportMenu = new wxMenu;
  AppendPlanned(m_pImportMenu, plan.import, m_aImportIDs);
  f->Append(kFileImportMenu, Tr("MENU_FILE_IMPORT"), m_pImportMenu, wxString());
  f->Enable(kFileImportMenu, !plan.import.empty());
  m_pExportMenu = new wxMenu;
  AppendPlanned(m_pExportMenu, plan.exportItems, m_aCopyAndExportIDs);
  f->Append(kFileExportMenu, Tr("MENU_FILE_EXPORT"), m_pExportMenu, wxString());
  m_pExportEntryMenu = new wxMenu;
  AppendPlanned(m_pExportEntryMenu, plan.exportEntry, m_aExportEntryIDs);
  f->Append(kFileExportEntryMenu, "Export entry", m_pExportEntryMenu, wxString());
  f->AppendSeparator();
  Item(f, kFileBackup, "MENU_FILE_CREATEBACKUP");
  f->AppendSeparator();
  Item(f, kFileCompare, "MENU_FILE_COMPAREMERGE", "Compare.png");
  AppendMenuItem(f, kFileCompareOutputText, "Compare/Merge as formatted output text [beta]",
                 "Compare/Merge as formatted output text");
  f->AppendSeparator();
  Item(f, kExit, "MENU_FILE_EXIT", "Exit.png");
}

void CMenusPart::BuildViewMenu() {
  wxMenu* v = m_pViewMenu = new wxMenu;
  Check(v, kViewFanouts, "MENU_VIEW_FANOUTS", tInterfaceOptions().ViewFanouts);
  AppendCheckItem(v, kViewToggleXML, Look(L"Toggle XML view"), Look(L"Toggle XML view"));
  v->AppendSeparator();
  Check(v, kViewStatusBar, "MENU_VIEW_STATUSBAR", Host().Status().IsStatusBarVisible());
  Item(v, kWindowExpanded, "MENU_WINDOW_EXPANDED", "SideBySideView.png");
  Item(v, kViewFullscreen, "MENU_VIEW_FULLSCREEN", "Fullscreen.png");
  v->AppendSeparator();
  m_pEngineMenu = new wxMenu(Tr("MENU_VIEW_HTMLPROVIDER"));
  AppendCheckItem(m_pEngineMenu, kViewHtmlWX, "wxWidgets [not recommended - last resort or low-power-usage selection]",
                  Tr("MENU_VIEW_HTMLPROVIDER_WX"));
  AppendCheckItem(m_pEngineMenu, kViewHtmlIE,
                  Tr("MENU_VIEW_HTMLPROVIDER_IE") + " [use as fallback IF wxWebView and/or CEF3 fail]",
                  Tr("MENU_VIEW_HTMLPROVIDER_IE"));
  const wxString webView = wxString("wxWebView [Edge / Internet Explorer]") + " [recommended default]";
  AppendCheckItem(m_pEngineMenu, kViewHtmlWebView, webView, webView);
  m_pEngineMenu->Check(kViewHtmlWX, tApp()->Switches().nWebLayoutEngine == 0);
  m_pEngineMenu->Check(kViewHtmlIE, tApp()->Switches().nWebLayoutEngine == 1);
  m_pEngineMenu->Check(kViewHtmlWebView, tApp()->Switches().nWebLayoutEngine == 2);
  v->Append(kViewHtmlProviderMenu, Tr("MENU_VIEW_HTMLPROVIDER"), m_pEngineMenu, Tr2("MENU_VIEW_HTMLPROVIDER"));
  v->AppendSeparator();
  Check(v, kViewAttributeColours, "MENU_VIEW_ATTRIBUTECOLOURS", tInterfaceOptions().UseColoursInAttributesWindow);
  Check(v, kViewWideToolsWindow, "MENU_VIEW_WIDETOOLSWINDOW", tInterfaceOptions().WideToolsWindow);
  v->AppendSeparator();
  Check(v, kViewTreeDragAndDrop, "MENU_VIEW_TREEVIEWDRAGANDDROP", tInterfaceOptions().TreeViewDragAndDrop);
  Item(v, kViewToggleTree, "MENU_VIEW_TOGGLETREEVIEW");
  Item(v, kViewTreeView, "MENU_VIEW_TREEVIEW", "Tree.png");
  v->AppendSeparator();
  AppendMenuItem(v, kViewFocusPreview, "Focus Preview Area\tCtrl+Shift+P", "Set focus to Preview Area");
  v->AppendSeparator();
  Item(v, kViewZoomDefault, "MENU_VIEW_ZOOMDEFAULT", "Zoom.png");
  Item(v, kViewZoomIn, "MENU_VIEW_ZOOMIN", "ZoomIn.png");
  Item(v, kViewZoomOut, "MENU_VIEW_ZOOMOUT", "ZoomOut.png");
}

void CMenusPart::BuildEditMenu() {
  const wxString all = "[" + Tr("GENERIC_ALL_SECTIONS") + "] ";
  const wxString cur = "[" + Tr("GENERIC_CURRENT_SECTION") + "] ";
  wxMenu* e = m_pEditMenu = new wxMenu;
  Item(e, kEditRestore, "MENU_EDIT_RESTORE", "Restore.png");
  e->AppendSeparator();
  Item(e, kEditFind, "MENU_EDIT_FIND", "Search.png");
  Item(e, kEditReplace, "MENU_EDIT_SEARCHANDREPLACE");
  AppendMenuItem(e, kEditNextFilterMatch, Look(L"Go to next filter match\tCtrl+G"),
                 Look(L"Select next matching filtered node"));
  e->AppendSeparator();
  tAppendMenuItem(e, tCommandId("edit.multi_document_search"), "Multi-Document Smart-Search", "",
                  wxFileName(wxString(g_AppFolders.sDataPath) + "/Images/Menu", "MultiDocument.png").GetFullPath());
  e->AppendSeparator();
  Item(e, kEditTag, "MENU_EDIT_TAG", "Tag.png");
  const char* tagKeys[] = {"MENU_EDIT_TAG_ALL", "MENU_EDIT_TAG_RANGE", "MENU_EDIT_TAGS_CLEAR", "MENU_EDIT_TAGS_INVERT",
                           "MENU_EDIT_TAGS_FILTER"};
  const char* tagIcons[] = {"", "", "ClearTags.png", "", "Filter.png"};
  for (int i = 0; i < 5; ++i) AppendMenuItem(e, kEditTagAllSections + i, all + Tr(tagKeys[i]), Tr2(tagKeys[i]), tagIcons[i]);
  for (int i = 0; i < 5; ++i)
    AppendMenuItem(e, kEditTagCurrentSection + i, cur + Tr(tagKeys[i]) + (i == 1 ? "\tCtrl+Shift+Enter" : ""),
                   Tr2(tagKeys[i]), tagIcons[i]);
  Check(e, kEditShowTagged, "MENU_EDIT_SHOW_TAGGED", tInterfaceOptions().ShowTagged);
  Item(e, kEditNextTagged, "MENU_EDIT_NEXT_TAGGED");
  AppendMenuItem(e, kEditViewTagged, "View tagged entries",
                 "Display all tagged entries to the Preview Area (warning: this can be slow)");
  e->AppendSeparator();
  AppendMenuItem(e, kEditPasteExamples, "Paste Examples From Sarvio\tCtrl+Shift+F7", Look(L"Paste Examples From Sarvio"),
                 "Sarvio.png");
  e->AppendSeparator();
  AppendMenuItem(e, kEditCopyEntryList, "Copy entry list", "Copy entire entry list to clipboard");
  tAppendMenuItem(e, tCommandId("edit.copy_section_names"), "Copy section names",
                  "Copy all section names for current document to clipboard", "");
  e->AppendSeparator();
  Item(e, kEditCopyLemmaSign, "MENU_EDIT_COPYMAINKEY", "Clipboard.png");
  Item(e, kEditCopyArticle, "MENU_EDIT_COPYENTRYTEXT");
  Item(e, kEditCopyArticleHTML, "MENU_EDIT_COPYENTRYHTML");
  AppendMenuItem(e, kEditCopyEntryXML, "Copy entry &XML", "Copy entry XML");
}

void CMenusPart::BuildOtherMenus() {
  wxMenu* n = m_pEntryMenu = new wxMenu;
  Item(n, kEntryNew, "MENU_ENTRY_NEWENTRY", "NewEntry.png");
  Item(n, kEntryDuplicate, "MENU_ENTRY_DUPLICATE");
  Item(n, kEntryDelete, "MENU_ENTRY_DELETE", "Dustbin.png");
  Item(n, kEntryDeleteTagged, "CMD_DELETE_TAGGED");
  n->AppendSeparator();
  Item(n, kEntryToggleIncomplete, "MENU_ENTRY_TOGGLEINCOMPLETE");
  n->AppendSeparator();
  AppendMenuItem(n, kEntryFirst, Tr("MENU_ENTRY_FIRST"), "", "First.png");
  AppendMenuItem(n, kEntryPrevious, Tr("MENU_ENTRY_PREVIOUS"), "", "Previous.png");
  AppendMenuItem(n, kEntryNext, Tr("MENU_ENTRY_NEXT"), "", "Next.png");
  AppendMenuItem(n, kEntryLast, Tr("MENU_ENTRY_LAST"), "", "Last.png");
  n->AppendSeparator();
  Item(n, kEntryWebSearch, "MENU_ENTRY_WEBSEARCH", "Google.png");
  Item(n, kEntryImageSearch, "MENU_ENTRY_IMAGESEARCH");

  wxMenu* d = m_pDatabaseMenu = new wxMenu;
  Item(d, kDatabaseProperties, "MENU_DATABASE_PROPERTIES");
  Item(d, kDatabaseCustomiseDTD, "MENU_DATABASE_DTD", "EditDtd.png");
  tAppendMenuItem(d, tCommandId("database.edit_sections"), "Edit sections", "", "");
  Item(d, kDatabaseSaveDTD, "MENU_DATABASE_SAVEDTD");
  d->AppendSeparator();
  Check(d, kDatabaseLock, "MENU_DATABASE_LOCK", false);
  d->AppendSeparator();
  Item(d, kDatabaseUserManagement, "MENU_DATABASE_USERMANAGEMENT", "Users.png");
  d->AppendSeparator();
  Item(d, kDatabaseSorting, "MENU_DATABASE_SORTING", "Sort.png");
  d->AppendSeparator();
  Item(d, kDatabaseFullStatistics, "MENU_DATABASE_FULLSTATISTICS", "Statistics.png");
  Item(d, kDatabaseElementStatistics, "MENU_DATABASE_ELEMENTSTATISTICS");
  Item(d, kToolsWordCount, "MENU_TOOLS_WORDCOUNT");
  Item(d, kDatabaseUserStatistics, "MENU_DATABASE_USERSTATISTICS", "UserStatistics.png");
  d->AppendSeparator();
  Item(d, kDatabaseErrorCheck, "MENU_DATABASE_ERRORCHECK", "ErrorCheck.png");

  wxMenu* r = m_pFormatMenu = new wxMenu;
  Item(r, kFormatStyles, "MENU_FORMAT_STYLES", "Styles.png");
  r->AppendSeparator();
  Item(r, kFormatLoadColourScheme, "MENU_FORMAT_COLOURSCHEME");
  Item(r, kFormatSaveColourScheme, "MENU_FORMAT_SAVECOLOURSCHEME");
  r->AppendSeparator();
  Check(r, kFormatHighlightSelected, "MENU_FORMAT_HIGHLIGHTSELECTED", tInterfaceOptions().HighlightSelected);
  Check(r, kFormatClickToSelect, "MENU_FORMAT_CLICKTOSELECT", tInterfaceOptions().ClickToSelect);
  Check(r, kFormatPreviewSelectedOnly, "MENU_FORMAT_PREVIEWSELECTEDONLY", tInterfaceOptions().PreviewSelectedOnly);
  Check(r, kFormatPreviewSelectedSubtree, "MENU_FORMAT_PREVIEWSELECTEDSUBTREE", tInterfaceOptions().PreviewSelectedSubtree);
  Check(r, kFormatUnderlineLinks, "MENU_FORMAT_UNDERLINEHYPERLINKS", tInterfaceOptions().UnderlineLinks);
  r->AppendSeparator();
  Check(r, kFormatShowAll, "MENU_FORMAT_SHOWALL", tInterfaceOptions().ShowAll);
  r->AppendSeparator();
  Check(r, kFormatPreviewAllStyleSets, "MENU_FORMAT_PREVIEWALLSTYLESETS", tInterfaceOptions().PreviewAllStyleSets);
  Item(r, kFormatToggleStyleSet, "MENU_FORMAT_STYLESET");

  wxMenu* t = m_pToolsMenu = new wxMenu;
  Item(t, kPreferences, "MENU_TOOLS_OPTIONS", "Options.png");
  t->AppendSeparator();
  Item(t, kToolsCharacter, "MENU_TOOLS_CHARACTER", "Character.png");
  AppendMenuItem(t, kToolsCharacterWebsite, "Unicode character table (external tool)", "Open unicode-table.com");
  Item(t, kToolsWordCount, "MENU_TOOLS_WORDCOUNT");
  AppendMenuItem(t, kToolsWordCountTagged, Tr("MENU_TOOLS_WORDCOUNT") + " (Tagged)", Tr2("MENU_TOOLS_WORDCOUNT"));
  t->AppendSeparator();
  Item(t, kToolsAdministration, "MENU_TOOLS_ADMIN");
  t->AppendSeparator();
  UpdateToolsPluginsMenu();
  // No word-processor integration item: it needs automation this platform
  // does not have.
  t->AppendSeparator();
  Check(t, kToolsRAYT, "MENU_TOOLS_RAYT", tInterfaceOptions().EnableRAYT);
  Item(t, kToolsRAYTHelp, "MENU_TOOLS_RAYTHELP");

  wxMenu* w = m_pWindowMenu = new wxMenu;
  Item(w, kWindowNext, "MENU_WINDOW_NEXT");
  Item(w, kWindowPrevious, "MENU_WINDOW_PREVIOUS");
  AppendMenuItem(w, tCommandId("window.first_section"), "First window",
                 "Select first section window of a multi-section document");
  AppendMenuItem(w, tCommandId("window.last_section"), "Last window",
                 "Select last section window of a multi-section document");
  w->AppendSeparator();
  wxMenuItem* tabbed = AppendCheckItem(w, kWindowTabbed, "Use &tabbed window mode", "Use tabbed window mode");
  if (tabbed) tabbed->Check(Host().SectionWindows().IsTabbedMode());
  Check(w, kWindowAlwaysOnTop, "MENU_WINDOW_ALWAYSONTOP", false);
  w->AppendSeparator();
  Item(w, kWindowSwop, "MENU_WINDOW_SWOP");
  Item(w, kWindowExpanded, "MENU_WINDOW_EXPANDED", "SideBySideView.png");

  wxMenu* h = m_pHelpMenu = new wxMenu;
  Item(h, kHelpUserGuide, "MENU_HELP_USERGUIDE", "Help.png");
  Item(h, kHelpFAQ, "MENU_HELP_FAQ");
  Item(h, kHelpVideos, "MENU_HELP_VIDEOS", "Videos.png");
  h->AppendSeparator();
  Item(h, kHelpWebsite, "MENU_HELP_WEBSITE", "Website.png");
  Item(h, kHelpSupport, "MENU_HELP_SUPPORT");
  h->AppendSeparator();
  Item(h, kHelpUpdates, "MENU_HELP_UPDATES");
  if (AutoUpdateOn()) Item(h, kHelpAutoUpdate, "MENU_HELP_AUTOUPDATE");
  h->AppendSeparator();
  AppendMenuItem(h, kAbout, wxString::Format(wxString(Tr("MENU_HELP_ABOUT")), wxString(g_AppFolders.sAppName)), Tr2("MENU_HELP_ABOUT"));
}

// ---------------------------------------------------------------- language

void CMenusPart::RelabelMenuItem(wxMenu* menu, int id, const wxString& label, const wxString& help) {
  if (!menu) return;
  wxMenuItem* item = menu->FindItem(id);
  if (!item) return;
  item->SetItemLabel(label);
  item->SetHelp(help);
}

void CMenusPart::UILangChanged() {
  tcDebugInfo scope("UILangChanged");
  g_AppFolders.sAppName = g_LocEngine.FindTranslation("APPLICATION_NAME");
  if (CStartPage* page = Host().SectionWindows().GetStartPage()) page->UpdateAndCentre();
  wxMenuBar* bar = Host().GetMenuBar();
  if (!bar) return;
  const char* titles[] = {"MENU_FILE",   "MENU_EDIT",  "MENU_VIEW",   "MENU_ENTRY", "MENU_DATABASE",
                          "MENU_FORMAT", "MENU_TOOLS", "MENU_WINDOW", "MENU_HELP"};
  for (int i = 0; i < 9 && i < (int)bar->GetMenuCount(); ++i) bar->SetMenuLabel(i, Tr(titles[i]));

  auto byKey = [&](wxMenu* m, int id, const char* key) { RelabelMenuItem(m, id, Tr(key), Tr2(key)); };
  wxMenu* v = m_pViewMenu;
  byKey(v, kViewFanouts, "MENU_VIEW_FANOUTS");
  byKey(v, kViewStatusBar, "MENU_VIEW_STATUSBAR");
  byKey(v, kWindowExpanded, "MENU_WINDOW_EXPANDED");
  byKey(v, kViewFullscreen, "MENU_VIEW_FULLSCREEN");
  RelabelMenuItem(m_pEngineMenu, kViewHtmlWX, "wxWidgets", Tr("MENU_VIEW_HTMLPROVIDER_WX"));
  RelabelMenuItem(m_pEngineMenu, kViewHtmlIE, Tr("MENU_VIEW_HTMLPROVIDER_IE"), Tr("MENU_VIEW_HTMLPROVIDER_IE"));
  byKey(v, kViewHtmlProviderMenu, "MENU_VIEW_HTMLPROVIDER");
  RelabelMenuItem(v, kViewToggleXML, Look(L"Toggle XML view"), Look(L"Toggle XML view"));
  const std::pair<int, const char*> view[] = {{kViewAttributeColours, "MENU_VIEW_ATTRIBUTECOLOURS"},
                                              {kViewWideToolsWindow, "MENU_VIEW_WIDETOOLSWINDOW"},
                                              {kViewTreeDragAndDrop, "MENU_VIEW_TREEVIEWDRAGANDDROP"},
                                              {kViewToggleTree, "MENU_VIEW_TOGGLETREEVIEW"},
                                              {kViewTreeView, "MENU_VIEW_TREEVIEW"},
                                              {kViewZoomDefault, "MENU_VIEW_ZOOMDEFAULT"},
                                              {kViewZoomIn, "MENU_VIEW_ZOOMIN"},
                                              {kViewZoomOut, "MENU_VIEW_ZOOMOUT"}};
  for (const auto& p : view) byKey(v, p.first, p.second);

  wxMenu* e = m_pEditMenu;
  byKey(e, kEditRestore, "MENU_EDIT_RESTORE");
  byKey(e, kEditFind, "MENU_EDIT_FIND");
  byKey(e, kEditReplace, "MENU_EDIT_SEARCHANDREPLACE");
  RelabelMenuItem(e, kEditNextFilterMatch, Look(L"Next filter match\tCtrl+G"), Look(L"Select next matching filtered node"));
  byKey(e, kEditTag, "MENU_EDIT_TAG");
  const char* tagKeys[] = {"MENU_EDIT_TAG_ALL", "MENU_EDIT_TAG_RANGE", "MENU_EDIT_TAGS_CLEAR", "MENU_EDIT_TAGS_INVERT",
                           "MENU_EDIT_TAGS_FILTER"};
  const wxString all = "[" + Tr("GENERIC_ALL_SECTIONS") + "] ";
  const wxString cur = "[" + Tr("GENERIC_CURRENT_SECTION") + "] ";
  for (int i = 0; i < 5; ++i) RelabelMenuItem(e, kEditTagAllSections + i, all + Tr(tagKeys[i]), Tr2(tagKeys[i]));
  for (int i = 0; i < 5; ++i) RelabelMenuItem(e, kEditTagCurrentSection + i, cur + Tr(tagKeys[i]), Tr2(tagKeys[i]));
  byKey(e, kEditShowTagged, "MENU_EDIT_SHOW_TAGGED");
  byKey(e, kEditNextTagged, "MENU_EDIT_NEXT_TAGGED");
  RelabelMenuItem(e, kEditViewTagged, "View tagged entries",
                  "Display all tagged entries to the Preview Area (warning: this can be slow)");
  RelabelMenuItem(e, kEditPasteExamples, "Paste Examples From Sarvio\tCtrl+Shift+F7", Look(L"Paste Examples From Sarvio"));
  byKey(e, kEditCopyLemmaSign, "MENU_EDIT_COPYMAINKEY");
  byKey(e, kEditCopyArticle, "MENU_EDIT_COPYENTRYTEXT");
  byKey(e, kEditCopyArticleHTML, "MENU_EDIT_COPYENTRYHTML");
  RelabelMenuItem(e, kEditCopyEntryXML, "Copy entry XML", "Copy entry XML");

  const std::pair<int, const char*> entry[] = {{kEntryNew, "MENU_ENTRY_NEWENTRY"},
                                               {kEntryDuplicate, "MENU_ENTRY_DUPLICATE"},
                                               {kEntryDelete, "MENU_ENTRY_DELETE"},
                                               {kEntryDeleteTagged, "CMD_DELETE_TAGGED"},
                                               {kEntryToggleIncomplete, "MENU_ENTRY_TOGGLEINCOMPLETE"},
                                               {kEntryWebSearch, "MENU_ENTRY_WEBSEARCH"},
                                               {kEntryImageSearch, "MENU_ENTRY_IMAGESEARCH"}};
  for (const auto& p : entry) byKey(m_pEntryMenu, p.first, p.second);
  const std::pair<int, const char*> database[] = {
      {kDatabaseProperties, "MENU_DATABASE_PROPERTIES"},         {kDatabaseCustomiseDTD, "MENU_DATABASE_DTD"},
      {kDatabaseSaveDTD, "MENU_DATABASE_SAVEDTD"},               {kDatabaseLock, "MENU_DATABASE_LOCK"},
      {kDatabaseUserManagement, "MENU_DATABASE_USERMANAGEMENT"}, {kDatabaseSorting, "MENU_DATABASE_SORTING"},
      {kDatabaseElementStatistics, "MENU_DATABASE_ELEMENTSTATISTICS"},
      {kDatabaseFullStatistics, "MENU_DATABASE_FULLSTATISTICS"}, {kToolsWordCount, "MENU_TOOLS_WORDCOUNT"},
      {kDatabaseUserStatistics, "MENU_DATABASE_USERSTATISTICS"}, {kDatabaseErrorCheck, "MENU_DATABASE_ERRORCHECK"}};
  for (const auto& p : database) byKey(m_pDatabaseMenu, p.first, p.second);
  const std::pair<int, const char*> format[] = {{kFormatStyles, "MENU_FORMAT_STYLES"},
                                                {kFormatLoadColourScheme, "MENU_FORMAT_COLOURSCHEME"},
                                                {kFormatSaveColourScheme, "MENU_FORMAT_SAVECOLOURSCHEME"},
                                                {kFormatHighlightSelected, "MENU_FORMAT_HIGHLIGHTSELECTED"},
                                                {kFormatClickToSelect, "MENU_FORMAT_CLICKTOSELECT"},
                                                {kFormatPreviewSelectedSubtree, "MENU_FORMAT_PREVIEWSELECTEDSUBTREE"},
                                                {kFormatPreviewSelectedOnly, "MENU_FORMAT_PREVIEWSELECTEDONLY"},
                                                {kFormatUnderlineLinks, "MENU_FORMAT_UNDERLINEHYPERLINKS"},
                                                {kFormatShowAll, "MENU_FORMAT_SHOWALL"},
                                                {kFormatPreviewAllStyleSets, "MENU_FORMAT_PREVIEWALLSTYLESETS"},
                                                {kFormatToggleStyleSet, "MENU_FORMAT_STYLESET"}};
  for (const auto& p : format) byKey(m_pFormatMenu, p.first, p.second);

  wxMenu* t = m_pToolsMenu;
  RelabelMenuItem(t, kPreferences, wxString(ProcessMenuString(Tr("MENU_TOOLS_OPTIONS"))),
                  Tr2("MENU_TOOLS_OPTIONS"));
  byKey(t, kToolsCharacter, "MENU_TOOLS_CHARACTER");
  byKey(t, kToolsWordCount, "MENU_TOOLS_WORDCOUNT");
  RelabelMenuItem(t, kToolsWordCountTagged, Tr("MENU_TOOLS_WORDCOUNT") + " (Tagged)", Tr2("MENU_TOOLS_WORDCOUNT"));
  byKey(t, kToolsAdministration, "MENU_TOOLS_ADMIN");
  byKey(t, kToolsRAYT, "MENU_TOOLS_RAYT");
  byKey(t, kToolsRAYTHelp, "MENU_TOOLS_RAYTHELP");

  wxMenu* w = m_pWindowMenu;
  byKey(w, kWindowNext, "MENU_WINDOW_NEXT");
  byKey(w, kWindowPrevious, "MENU_WINDOW_PREVIOUS");
  RelabelMenuItem(w, kWindowTabbed, "Use &tabbed window mode", "Use tabbed window mode");
  byKey(w, kWindowAlwaysOnTop, "MENU_WINDOW_ALWAYSONTOP");
  byKey(w, kWindowSwop, "MENU_WINDOW_SWOP");
  byKey(w, kWindowExpanded, "MENU_WINDOW_EXPANDED");

  const std::pair<int, const char*> help[] = {{kHelpUserGuide, "MENU_HELP_USERGUIDE"}, {kHelpFAQ, "MENU_HELP_FAQ"},
                                              {kHelpVideos, "MENU_HELP_VIDEOS"},       {kHelpWebsite, "MENU_HELP_WEBSITE"},
                                              {kHelpSupport, "MENU_HELP_SUPPORT"},     {kHelpUpdates, "MENU_HELP_UPDATES"}};
  for (const auto& p : help) byKey(m_pHelpMenu, p.first, p.second);
  if (AutoUpdateOn()) byKey(m_pHelpMenu, kHelpAutoUpdate, "MENU_HELP_AUTOUPDATE");
  RelabelMenuItem(m_pHelpMenu, kAbout, wxString::Format(wxString(Tr("MENU_HELP_ABOUT")), wxString(g_AppFolders.sAppName)),
                  Tr2("MENU_HELP_ABOUT"));
  Host().Status().UpdateTitle();
  // The start page is rebuilt here once it exists.
}

// ---------------------------------------------------------------- states

void CMenusPart::UpdateMenuStates(bool documentOpen) {
  if (!Host().GetMenuBar()) return;
  tcDocument* doc = tApp()->GetCurrentDoc();
  tcIO* io = tApp()->GetCurrentIO();
  tsMenuStateInput in;
  in.bDocumentOpen = documentOpen;
  in.nSections = doc ? doc->GetNumSections() : 0;
  in.nStyleSets = doc ? doc->GetNumStyleSets() : 0;
  in.bPrivStructure = tUserHasPrivilege(100, doc);
  in.bPrivUserManagement = tUserHasPrivilege(200, doc);
  in.bCanExport = tCanExport(doc);
  in.bNetworkIO = io && g_pIORegistry && (g_pIORegistry->GetIOFlags(io) & IOFLAG_NETWORK);
  in.bDocLocked = io && io->CheckDocLock();
  in.nWindows = tGetNumZVWindows();
  const tsMenuStates states = tComputeMenuStates(in);
  wxMenuBar* bar = Host().GetMenuBar();
  for (const auto& s : states.enabled)
    if (bar->FindItem(s.first)) bar->Enable(s.first, s.second);
  if (bar->FindItem(kDatabaseLock)) bar->Check(kDatabaseLock, states.bLockChecked);
  for (int id : m_aSaveAsIDs) EnableItem(m_pFileMenu, id, documentOpen);
  int exports = 0;
  for (int id : m_aCopyAndExportIDs) {
    if (m_pSaveACopyMenu->FindItem(id)) m_pSaveACopyMenu->Enable(id, documentOpen);
    if (m_pExportMenu->FindItem(id) && !m_pSaveACopyMenu->FindItem(id)) {
      m_pExportMenu->Enable(id, documentOpen && in.bCanExport);
      ++exports;
    }
  }
  EnableItem(m_pFileMenu, kFileExportMenu, documentOpen && exports > 0 && in.bCanExport);
  EnableItem(m_pFileMenu, kFileSaveACopyMenu, documentOpen && !m_pSaveACopyMenu->GetMenuItems().empty());
  UpdateEntryMenuStates();
}

void CMenusPart::UpdatePrivilegeMenuStates() {
  wxMenuBar* bar = Host().GetMenuBar();
  if (!bar) return;
  const bool o = tApp()->GetCurrentDoc() != nullptr;
  tcIO* io = tApp()->GetCurrentIO();
  const bool priv100 = tUserHasPrivilege(100, tApp()->GetCurrentDoc());
  EnableItem(m_pDatabaseMenu, kDatabaseCustomiseDTD, o && priv100);
  if (bar->FindItem(kDatabaseLock)) bar->Check(kDatabaseLock, io && io->CheckDocLock());
  EnableItem(m_pDatabaseMenu, kDatabaseLock,
         o && priv100 && io && g_pIORegistry && (g_pIORegistry->GetIOFlags(io) & IOFLAG_NETWORK));
  EnableItem(m_pDatabaseMenu, kDatabaseUserManagement, o && tUserHasPrivilege(200, tApp()->GetCurrentDoc()));
  const bool canExport = o && tCanExport(tApp()->GetCurrentDoc());
  int exports = 0;
  for (int id : m_aCopyAndExportIDs) {
    if (m_pSaveACopyMenu->FindItem(id) || !m_pExportMenu->FindItem(id)) continue;
    m_pExportMenu->Enable(id, canExport);
    ++exports;
  }
  EnableItem(m_pFileMenu, kFileExportMenu, canExport && exports > 0);
  EnableItem(m_pFormatMenu, kFormatStyles, o && priv100);
  EnableItem(m_pFormatMenu, kFormatLoadColourScheme, o && priv100);
}

void CMenusPart::UpdateEntryMenuStates() {
  // The main toolbar's tools follow the same commands.
  if (CZVMainToolbar* toolbar = Host().Toolbar().GetMainToolbar()) toolbar->UpdateEnabledStates();
  if (!Host().GetMenuBar()) return;
  tcDocument* doc = tApp()->GetCurrentDoc();
  tcIO* io = tApp()->GetCurrentIO();
  CZVWindow* w = Host().SectionWindows().GetSelectedSectionWindow();
  tsEntryStateInput in;
  in.bSectionWindow = w != nullptr;
  in.bEntry = w && tSectionWindowCurrentEntry(w);
  in.rights = tDocumentRights(doc);
  in.bCanRestore = io && io->CanRestore();
  wxMenuBar* bar = Host().GetMenuBar();
  // The window's own rules first; then what the commands need, from the
  // registry (it only greys the items those rules cover).
  std::set<int> ownRule;
  for (const auto& s : tComputeMenuStates(tsMenuStateInput()).enabled) ownRule.insert(s.first);
  for (const auto& s : tComputeEntryMenuStates(in)) {
    if (bar->FindItem(s.first)) bar->Enable(s.first, s.second);
    ownRule.insert(s.first);
  }
  tApplyCommandStates(bar, ownRule);
}

void CMenusPart::UpdateRestoreMenuItem(bool allowed) {
  tcIO* io = tApp()->GetCurrentIO();
  EnableItem(m_pEditMenu, kEditRestore, allowed && tCanEditEntries(tApp()->GetCurrentDoc()) && io && io->CanRestore());
}

void CMenusPart::SetMenuCheck(int id, bool on) {
  if (wxMenuBar* bar = Host().GetMenuBar())
    if (wxMenuItem* item = bar->FindItem(id))
      if (item->IsCheckable()) item->Check(on);
}

// ---------------------------------------------------------------- recent files and plug-ins

void CMenusPart::UpdateRecentFilesMenu() {
  if (!m_pRecentMenu) return;
  for (int id = kRecentFirst; id < kRecentFirst + m_nRecentMaximum; ++id)
    if (wxMenuItem* item = m_pRecentMenu->FindChildItem(id)) m_pRecentMenu->Destroy(item);
  const std::vector<tsMenuItemPlan> items =
      tPlanRecentFiles(Host().Documents().GetMRU() ? Host().Documents().GetMRU()->GetFiles() : std::vector<std::wstring>(), m_nRecentMaximum, g_pIORegistry);
  for (size_t i = 0; i < items.size(); ++i)
    m_pRecentMenu->Insert(i, items[i].id, wxString(items[i].label), wxString(items[i].help));
  if (items.empty()) {
    m_pRecentMenu->Insert(0, kRecentFirst, Tr("MENU_RECENT_NO_ITEMS"), Tr("MENU_RECENT_LIST"));
    m_pRecentMenu->Enable(kRecentFirst, false);
  }
}

void CMenusPart::UpdateToolsPluginsMenu() {
  tcDebugInfo scope("CFrameWindow::UpdateToolsPluginsMenu");
  if (!m_pToolsMenu) return;
  if (!m_aPluginIDs.empty()) {
    for (int id : m_aPluginIDs)
      if (wxMenuItem* item = m_pToolsMenu->FindChildItem(id)) m_pToolsMenu->Destroy(item);
    m_aPluginIDs.clear();
    if (m_pToolsMenu->GetMenuItemCount() > 9) m_pToolsMenu->Destroy(m_pToolsMenu->FindItemByPosition(9));
  }
  if (!g_pPluginRegistry) return;
  const std::vector<tsToolPluginItem> items = tPlanToolPlugins(*g_pPluginRegistry);
  for (size_t n = 0; n < items.size(); ++n) {
    const tsToolPluginItem& p = items[n];
    wxMenuItem* item = new wxMenuItem(m_pToolsMenu, p.item.id, wxString(p.item.label), wxString(p.item.help));
    {
      tcDebugInfo icon("ToolIcon");
      auto it = tToolPluginIcons().find(p.plugin->GetHandler());
      if (it != tToolPluginIcons().end() && !it->second.empty() && tFileExists(it->second)) {
        wxImage img;
        if (img.LoadFile(wxString(it->second), wxBITMAP_TYPE_PNG) && img.GetWidth() > 0) item->SetBitmap(wxBitmap(img));
      }
    }
    m_pToolsMenu->Insert(9 + n, item);
    m_aPluginIDs.push_back(p.item.id);
  }
  if (!items.empty()) m_pToolsMenu->InsertSeparator(9 + items.size());
}

void CMenusPart::OnToolsPlugin(int id) {
  kwLog(L"ui,CFrameWindow::OnToolsPlugin");
  if (!g_pPluginRegistry) return;
  const tcPlugin* plugin = tToolPluginForId(*g_pPluginRegistry, id);
  if (!plugin) return;
  tcDebugContext ctx(L"Plugin(" + plugin->GetName() + L")");
  kwLog(L"OnToolsPlugin: Invoking plugin %ls", plugin->GetName().c_str());
  g_pPluginRegistry->InvokePlugin(plugin, nullptr);
}

void CMenusPart::OnFileMRU(int id) {
  const int index = id - kRecentFirst;
  kwLog(L"Frm: OnFileMRU: %d", index);
  tcMRU* recent = Host().Documents().GetMRU();
  if (!recent || index < 0 || index >= recent->GetCount()) return;
  tcDebugInfo scope("CFrameWindow::LoadMRUItem");
  kwLog(L"CFrameWindow::LoadMRUItem");
  Host().Documents().LoadMRUItem(recent->GetFile(index));
}

void CMenusPart::OnFileIO_Open(int id) {
  if (!g_pIORegistry) return;
  Host().Documents().DoFileOpen(g_pIORegistry->GetIOType(id - kIOOpen));
}
