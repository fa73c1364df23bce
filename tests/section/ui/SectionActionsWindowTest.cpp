// The section window's coded commands, preview commands, snapshots, menus
// and batch actions on a real display, and the story of a user who tags
// entries, takes an instant full snapshot, edits an entry, looks at the
// differences and keeps the tag set.
#include <gtest/gtest.h>
#include <wx/menu.h>

#include <algorithm>
#include <functional>
#include <set>

#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include "app/InterfaceFonts.h"
#include "app/LinkCommands.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "common/CommandRegistry.h"
#include "common/Privileges.h"
#include "common/TextUtils.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/misc/Snapshots.h"
#include "fendcore/model/Users.h"
#include "fendcore/sort/SortedEntry.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/registry/LiveObjects.h"
#include "common/ui/HtmlProvider.h"
#include "section/SectionCommands.h"
#include "section/SnapshotCommands.h"
#include "support/HtmlViewText.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "section/ui/SectionInterface.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/SectionMenus.h"
#include "section/ui/SectionPart.h"
#include "app/ui/CommandMenus.h"
#include "fendcore/base/StrUtil.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"
#include "DictWindow.h"
#include "SampleInMainWindow.h"

namespace {

bool Has(const std::vector<std::wstring>& labels, const std::wstring& text) {
  for (const std::wstring& l : labels)
    if (l.find(text) != std::wstring::npos) return true;
  return false;
}

TEST(SectionActions, CodedCommandsAndPreviewToggles) {
  DictWindow t({L"ant", L"bee"});
  tcServiceDoubles services;
  // Arrows of ids 12403-12405.
  const wchar_t* arrows[] = {L" \u2192 ", L" \u21D2 ", L" \u21E8 "};
  for (int i = 0; i < 3; ++i) {
    t.w->PreviewTools().SetReferenceArrow(i);
    EXPECT_EQ(tOptions()->GetString(L"/TermDisplay", L"ReferenceArrowString", L""), arrows[i]);
  }
  // The columns toggle of a dictionary: 0, 1, 0, 1; stays 0 without exporter 1.
  tApp()->Switches().nFormattedExporter = 0;
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    t.w->PreviewTools().ToggleColumnsMode(tApp()->Switches());
    seen.push_back(tApp()->Switches().nFormattedExporter);
  }
  if (tcFormattedExporterRegistry::IsValidExporterID(1))
    EXPECT_EQ(seen, (std::vector<int>{1, 0, 1, 0}));
  else
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 0, 0}));
  // Code 1 copies the rows, code 3 the entry's XML; code 5 without
  // interchange text shows nothing without a user.
  t.w->Entries().CopyShownRows();
  EXPECT_EQ(services.clipboard->text, L"ant\r\nbee");
  services.clipboard->text.clear();
  t.w->EntryEdit().CopyEntryXML();  // nothing selected
  EXPECT_TRUE(services.clipboard->text.empty());
  t.w->Corpus().PasteExamples();
  EXPECT_TRUE(services.messages->shown.empty());
  // The preview interface answers its names only.
  tcInterface* p = t.w->Preview().GetPreviewInterface();
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->ICallMethod0("Print"));
  const bool notes = t.w->Model().Settings().Format().ExportOptions.bNotes;
  EXPECT_TRUE(p->ICallMethod0("ToggleNotes"));
  EXPECT_NE(t.w->Model().Settings().Format().ExportOptions.bNotes, notes);
  EXPECT_TRUE(t.w->DispatchLink(L"plov://COMMAND/preview_area/ToggleNotes", false));
  EXPECT_EQ(t.w->Model().Settings().Format().ExportOptions.bNotes, notes);
  // The preview's multi-columns button names its command; the spelling a
  // stored page carries runs the same one.
  ASSERT_NE(tOptions(), nullptr);
  const bool columns = tOptions()->GetBool(L"/Preview", L"MultipleStyleSetsColumnView", false);
  EXPECT_TRUE(t.w->DispatchLink(
      tFromUTF8(tCommandLink("preview_area.toggle_multiple_style_sets_columns_view")), true));
  EXPECT_NE(tOptions()->GetBool(L"/Preview", L"MultipleStyleSetsColumnView", false), columns);
  EXPECT_TRUE(t.w->DispatchLink(L"plov://COMMAND/preview_area/toggle_multiple_style_sets_columns_view", true));
  EXPECT_EQ(tOptions()->GetBool(L"/Preview", L"MultipleStyleSetsColumnView", false), columns);
}

// A page's preview-area link runs its command as the user's choice on the
// window whose page it is, and as the page's when the page chose it: a run
// his rights refuse tells him the rights sentence, as the menu would.
TEST(SectionActions, APreviewAreaLinkRunsItsCommandAsTheUsersChoice) {
  DictWindow t({L"ant", L"bee"});
  tcServiceDoubles services;
  static const char owner = 0;
  int ran = 0;
  bool ranFromPage = false;
  tiCommandTarget* ranOn = nullptr;
  {
    tcCommandDeclarations d(tCommands(), &owner);
    d.Add("preview_area.probe_edits").Text(L"Probe edits").Rights(kRightEditEntries).Run(
        [&ran](const tsCommandContext&, int) { ++ran; });
    d.Add("preview_area.probe_page").Text(L"Probe page").Run(
        [&](const tsCommandContext& c, int) {
          ++ran;
          ranFromPage = c.fromPage;
          ranOn = c.target;
        });
  }
  // No host names rights here: the account holds none.
  EXPECT_TRUE(t.w->DispatchLink(L"plov://COMMAND/preview_area/probe_edits", false));
  EXPECT_EQ(0, ran);
  ASSERT_EQ(1u, services.messages->shown.size()) << "the refusal passed in silence";
  std::wstring why = tPrivilegeRefusalText(PRIV_EDITENTRIES);
  why.pop_back();
  EXPECT_EQ(why + L": \"Probe edits\" was not run.", services.messages->shown[0].text);
  for (const bool fromPage : {false, true}) {
    SCOPED_TRACE(fromPage ? "from the page" : "from the window");
    EXPECT_TRUE(t.w->DispatchLink(L"plov://COMMAND/preview_area/probe_page", fromPage));
    EXPECT_EQ(fromPage, ranFromPage);
    EXPECT_EQ(static_cast<tiCommandTarget*>(t.w), ranOn);
  }
  EXPECT_EQ(2, ran);
  tCommands().RemoveOwner(&owner);
}

TEST(SectionActions, SnapshotsThroughMenusAndLinks) {
  DictWindow t({L"ant", L"bee", L"cat"});
  tcServiceDoubles services;
  tcInterface* s = t.w->GetSectionInterface();
  // Snapshots of bee and cat.
  for (tcEntry* e : {t.d.Find(L"bee"), t.d.Find(L"cat")}) t.w->Snapshots().CreateSnapshotOfEntry(e);
  // A command list naming the interface by handle reaches the same method.
  const std::string link =
      tPlovCommandsHexLink(L"," + tPointerToStringDec(s) + L",FirstSnapshot");
  const std::string prefix = "plov://COMMANDS_HEX/";
  ASSERT_EQ(link.compare(0, prefix.size(), prefix), 0);
  EXPECT_EQ(tDoCommandsHex(tFromUTF8(link.substr(prefix.size()))), 1);
  EXPECT_EQ(t.ListSelection(), 1);
  EXPECT_TRUE(s->ICallMethod0("NextSnapshot"));
  EXPECT_EQ(t.ListSelection(), 2);
  EXPECT_FALSE(t.w->Snapshots().SelectNextWithSnapshot());  // on the last row: no wrap
  EXPECT_EQ(t.ListSelection(), 2);
  // Paused creation stores nothing.
  EXPECT_TRUE(s->ICallMethod0("TogglePauseSnapshots"));
  t.w->Snapshots().CreateSnapshotOfEntry(t.d.Find(L"ant"));
  EXPECT_FALSE(t.w->Model().Marks().Snapshots().HaveSnapshot(t.d.Find(L"ant")->GetID()));
  EXPECT_TRUE(s->ICallMethod0("TogglePauseSnapshots"));
  // Unchanged: IDENTICAL.
  EXPECT_TRUE(s->ICallMethod0("DiffOriginal"));
  ASSERT_EQ(services.html->popups.size(), 1u);
  EXPECT_EQ(services.html->popups[0].title, L"IDENTICAL");
}

// Whether a shown window other than the main one says the text (the
// notice's label).
bool NoticeSays(const wxString& text) {
  std::function<bool(wxWindow*)> says = [&](wxWindow* w) {
    if (auto* label = dynamic_cast<wxStaticText*>(w); label && label->GetLabelText() == text) return true;
    for (wxWindow* child : w->GetChildren())
      if (says(child)) return true;
    return false;
  };
  for (wxWindow* top : wxTopLevelWindows)
    if (top != wxTheApp->GetTopWindow() && top->IsShown() && says(top)) return true;
  return false;
}

// Pausing snapshots says so in a notice that closes itself: the window
// answers while it shows (what is posted to it runs), and a second toggle
// replaces it by its own.
TEST(SectionActions, ThePauseNoticeLeavesTheWindowAnswering) {
  DictWindow t({L"ant", L"bee"});
  tcServiceDoubles services;
  tApp()->SetNoUserInteraction(false);
  t.w->Snapshots().TogglePauseSnapshots();
  EXPECT_TRUE(t.w->Model().Marks().SnapshotsPaused());
  EXPECT_TRUE(NoticeSays(loc::Tr("SNAPSHOTS_PAUSED"))) << "the notice shows once the toggle is back";
  bool answered = false;
  t.frame->CallAfter([&] { answered = true; });
  EXPECT_TRUE(uitest::PumpUntil([&] { return answered; }, 1000)) << "the window did not answer within a second";
  EXPECT_TRUE(NoticeSays(loc::Tr("SNAPSHOTS_PAUSED")));
  t.w->Snapshots().TogglePauseSnapshots();
  EXPECT_FALSE(t.w->Model().Marks().SnapshotsPaused());
  EXPECT_FALSE(NoticeSays(loc::Tr("SNAPSHOTS_PAUSED")));
  EXPECT_TRUE(NoticeSays(loc::Tr("SNAPSHOTS_UNPAUSED")));
  EXPECT_TRUE(uitest::PumpUntil([] { return !NoticeSays(loc::Tr("SNAPSHOTS_UNPAUSED")); }, 10000))
      << "the notice did not close itself";
  tApp()->SetNoUserInteraction(true);
}

// The preview's "Restore" link is offered only where the document can
// restore an entry, as Edit > Restore is: a file document cannot.
TEST(SectionActions, RestoreLinkOnlyWhereTheDocumentCanRestore) {
  class RestoringIO : public tcIO {
   public:
    bool CanRestore() override { return true; }
  };
  g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
  DictWindow t({L"ant", L"bee"});
  // Edit > Restore, as the main window declares it.
  static const char owner = 0;
  std::unique_ptr<tcCommandDeclarations> restore;
  if (!tCommands().Find(std::string("edit.restore"))) {
    restore.reset(new tcCommandDeclarations(tCommands(), &owner));
    restore->Add("edit.restore").Label("MENU_EDIT_RESTORE").Run([](const tsCommandContext&, int) {});
    restore->Done();
  }
  tOptions()->SetInt(L"/UserInterface", L"Snapshots", 2);
  tcIO fileIO;
  RestoringIO databaseIO;
  tcCheckoutController keeper(t.d.doc.get());  // each IO in turn keeps the document
  for (tcIO* io : {static_cast<tcIO*>(nullptr), &fileIO, static_cast<tcIO*>(&databaseIO)}) {
    keeper.SetIO(io);
    const bool can = io == &databaseIO;
    std::string page;
    t.w->PreviewTools().AppendPreviewHeaderToolbar(page);
    EXPECT_EQ(page.find(">Restore</a>") != std::string::npos, can) << page;
    EXPECT_NE(page.find(">All with diffs</a>"), std::string::npos);
    EXPECT_EQ(t.w->Snapshots().CanRestoreEntries(), can);
  }
  keeper.SetIO(nullptr);
  tOptions()->SetInt(L"/UserInterface", L"Snapshots", 0);
  if (restore) tCommands().RemoveOwner(&owner);
}

TEST(SectionActions, MenuContents) {
  DictWindow t({L"ant", L"bee"});
  // No selected row: the tag items are disabled, no node commands, count 0.
  std::vector<tsSectionMenuRow> rows = t.w->Entries().EntryListMenuRows();
  ASSERT_GE(rows.size(), 2u);
  EXPECT_FALSE(rows[0].enabled);
  EXPECT_FALSE(rows[1].enabled);
  std::vector<std::wstring> labels = tSectionMenuLabels(rows);
  EXPECT_TRUE(Has(labels, L"Apply action to selected entry(ies) (0)"));
  EXPECT_TRUE(Has(labels, L"Apply action to all entries (2)"));
  // A scope of no entry is greyed, its actions with it; one of some is not.
  const auto scopeRow = [](const std::vector<tsSectionMenuRow>& menu, const std::wstring& label) {
    for (const tsSectionMenuRow& r : menu)
      if (r.kind == tsSectionMenuRow::kSubmenu && r.label == label) return r.enabled ? 1 : 0;
    return -1;
  };
  EXPECT_EQ(0, scopeRow(rows, L"Apply action to selected entry(ies) (0)"));
  EXPECT_EQ(0, scopeRow(rows, L"Apply action to tagged entries (0)"));
  EXPECT_EQ(1, scopeRow(rows, L"Apply action to filtered entries (~2)"));
  EXPECT_EQ(1, scopeRow(rows, L"Apply action to all entries (2)"));
  {
    // Built as the window's popup builds it, its commands judged on it.
    tcSectionChoosingScope chosenIn(t.w);
    wxMenu menu;
    tcEvtHandlerTest handler;
    tAppendSectionMenuRows(&menu, rows, &handler);
    for (wxMenuItem* item : menu.GetMenuItems()) {
      if (!item->GetSubMenu() || item->GetItemLabelText().Find("Apply action to") == wxNOT_FOUND) continue;
      const bool some = item->GetItemLabelText().Find("(0)") == wxNOT_FOUND;
      EXPECT_EQ(some, item->IsEnabled()) << item->GetItemLabelText();
      for (wxMenuItem* action : item->GetSubMenu()->GetMenuItems()) {
        const std::vector<std::wstring> arguments = handler.GetTables().GetCommandArguments(action->GetId());
        if (!arguments.empty() && arguments[0] == L"Tag") EXPECT_EQ(some, action->IsEnabled()) << item->GetItemLabelText();
      }
    }
  }
  EXPECT_FALSE(Has(labels, L"[All sections]"));
  EXPECT_TRUE(Has(labels, L"  Create instant full snapshot backup (text+html+xml)"));
  // One section: no side-by-side item in the preview menu.
  labels = tSectionMenuLabels(t.w->PreviewTools().ConfigMenuRows());
  EXPECT_FALSE(Has(labels, g_LocEngine.FindTranslation("MENU_WINDOW_EXPANDED")));
  EXPECT_TRUE(Has(labels, L"Use synonym auto-references arrow"));
  t.d.doc->GetDictionary()->AddLanguage(L"de");
  labels = tSectionMenuLabels(t.w->PreviewTools().ConfigMenuRows());
  EXPECT_TRUE(Has(labels, g_LocEngine.FindTranslation("MENU_WINDOW_EXPANDED")));
  labels = tSectionMenuLabels(t.w->Entries().EntryListMenuRows());
  EXPECT_TRUE(Has(labels, L"[All sections] Apply action to all entries"));

  // Tree-view font size 0 stored: labels "[0.0]", decrease to 8.
  tInterfaceOptions().BuildUIItems();
  tInterfaceOptions().SetUIItem(UI_ID_TREE, L"", 0);
  std::vector<tcCommandItem> items;
  tPopulateMenuMiniConfigTreeView(items, nullptr, t.w);
  const tcCommandItem& decrease = items[items.size() - 3];
  EXPECT_EQ(decrease.m_sLabel, L"[0.0] Tree View font size: Decrease -");
  ASSERT_EQ(decrease.m_aParameters.size(), 1u);
  EXPECT_FLOAT_EQ(tStringToFloat(decrease.m_aParameters[0]), 8.0f);
  // No tree interface: no expand or collapse items.
  for (const tcCommandItem& i : items) EXPECT_EQ(i.m_sLabel.find(L"Expand all"), std::wstring::npos);
  // Without a window the attribute items leave out the hidden attributes.
  items.clear();
  tPopulateAttributesMenuItems(items, nullptr);
  for (const tcCommandItem& i : items) EXPECT_EQ(i.m_sLabel.find(L"Show hidden"), std::wstring::npos);
  EXPECT_EQ(items.back().m_sCommand, "view.wide_tools_window");
}

// The entry list's menu of a dictionary entry "bank" with a homonym number
// and a part of speech, which has a text-command submenu for each of its
// texts ("bank", "1", "noun"), built as the list pops it up: on a screen of
// 1024x768 or shorter it is no taller than the room it has, every item of it
// stays with its state and its command, and the batch actions, the load
// rows and Cancel stay in sight. On a tall screen it is as built.
TEST(SectionActions, TheEntryListMenuFitsAShortScreenAndKeepsEveryItem) {
  DictWindow t({L"apple", L"bank", L"cat"});
  tcAttribute* hom = t.d.lemma->AddAttribute(L"HomNum", ATTR_CDATA, ATTRDEF_IMPLIED);
  tcAttribute* pos = t.d.lemma->AddAttribute(L"POS", ATTR_CDATA, ATTRDEF_IMPLIED);
  tcEntry* bank = t.d.Find(L"bank");
  ASSERT_NE(bank, nullptr);
  bank->SetAttributeS(hom, L"1");
  bank->SetAttributeS(pos, L"noun");
  CSection* w = t.w;
  w->Model().Selection().SelectRow(1, true);
  ASSERT_EQ(w->Model().Selection().SelectedEntry(), bank);
  const std::vector<tsSectionMenuRow> rows = w->Entries().EntryListMenuRows();
  int texts = 0;
  for (const tsSectionMenuRow& r : rows) texts += r.label.rfind(L"Search / AI / Text Commands for:", 0) == 0;
  ASSERT_EQ(texts, 3);
  const std::wstring more = g_LocEngine.FindTranslation("TREEVIEW_MENU_ADD_MORE");
  // Every item but the overflows: its label, state and command words.
  std::function<void(const wxMenu*, tcEvtHandlerTest&, std::multiset<std::wstring>&)> leaves =
      [&](const wxMenu* m, tcEvtHandlerTest& h, std::multiset<std::wstring>& out) {
        for (const wxMenuItem* i : m->GetMenuItems()) {
          if (i->IsSeparator()) continue;
          const std::wstring label = i->GetItemLabelText().ToStdWstring();
          if (label != more || !i->GetSubMenu()) {
            std::wstring words;
            for (const std::wstring& a : h.GetTables().GetCommandArguments(i->GetId())) words += L" " + a;
            out.insert(label + (i->IsEnabled() ? L" on" : L" off") + words);
          }
          if (i->GetSubMenu()) leaves(i->GetSubMenu(), h, out);
        }
      };
  tcSectionChoosingScope chosenIn(w);
  wxMenu whole;
  tcEvtHandlerTest wholeHandler;
  tAppendSectionMenuRows(&whole, rows, &wholeHandler);
  std::multiset<std::wstring> all;
  leaves(&whole, wholeHandler, all);
  const int itemHeight = tMenuItemHeight(w);
  const int separatorHeight = std::max(2, itemHeight / 3);
  const auto height = [&](const wxMenu& m) {
    int h = itemHeight / 2;
    for (const wxMenuItem* i : m.GetMenuItems()) h += i->IsSeparator() ? separatorHeight : itemHeight;
    return h;
  };
  ASSERT_GT(height(whole), 768) << "the menu fits a short screen as built: nothing to fit";
  for (int room : {768, 600}) {
    wxMenu menu;
    tcEvtHandlerTest handler;
    tBuildSectionPopup(&menu, rows, &handler, *w, room);
    EXPECT_LE(height(menu), room) << "room " << room;
    std::multiset<std::wstring> fitted;
    leaves(&menu, handler, fitted);
    EXPECT_EQ(fitted, all) << "room " << room;
    std::vector<std::wstring> top;
    for (const wxMenuItem* i : menu.GetMenuItems()) top.push_back(i->GetItemLabelText().ToStdWstring());
    for (const wxString& kept : {wxString("Tag entry"), wxString("Apply action to all entries (3)"),
                                 wxString(g_LocEngine.FindTranslation("DIALOG_CANCEL"))})
      EXPECT_NE(std::find(top.begin(), top.end(), kept.ToStdWstring()), top.end())
          << "room " << room << ": " << kept << " went into an overflow";
  }
  wxMenu tall;
  tcEvtHandlerTest tallHandler;
  tBuildSectionPopup(&tall, rows, &tallHandler, *w, 4000);
  EXPECT_EQ(tall.GetMenuItemCount(), whole.GetMenuItemCount());
  // The preview's configuration menu too: fitted, every item kept, Cancel
  // still its last row in sight.
  const std::vector<tsSectionMenuRow> config = w->PreviewTools().ConfigMenuRows();
  wxMenu configWhole;
  tcEvtHandlerTest configWholeHandler;
  tAppendSectionMenuRows(&configWhole, config, &configWholeHandler);
  std::multiset<std::wstring> configAll;
  leaves(&configWhole, configWholeHandler, configAll);
  const int room = height(configWhole) - 4 * itemHeight;
  wxMenu configMenu;
  tcEvtHandlerTest configHandler;
  tBuildSectionPopup(&configMenu, config, &configHandler, *w, room);
  EXPECT_LE(height(configMenu), room);
  std::multiset<std::wstring> configFitted;
  leaves(&configMenu, configHandler, configFitted);
  EXPECT_EQ(configFitted, configAll);
  ASSERT_GT(configMenu.GetMenuItemCount(), 0u);
  const wxMenuItem* last = configMenu.FindItemByPosition(configMenu.GetMenuItemCount() - 1);
  EXPECT_EQ(last->GetItemLabelText().ToStdWstring(), g_LocEngine.FindTranslation("DIALOG_CANCEL"));
}

TEST(SectionActions, SectionToolbar) {
  DictWindow t({L"ant"});
  wxToolBar* bar = tShownSectionToolbar(t.w);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetToolsCount(), 11u);  // nine tools, two separators
  t.w->PreviewTools().CreateToolbar2(bar->GetParent());
  EXPECT_EQ(bar->GetToolsCount(), 11u);
  const int notes = t.w->PreviewTools().GetToolbar2ToolID(L"preview_area/ToggleNotes");
  ASSERT_NE(notes, 0);
  const bool before = t.w->Model().Settings().Format().ExportOptions.bNotes;
  wxCommandEvent click(wxEVT_TOOL, notes);
  bar->ProcessWindowEvent(click);
  EXPECT_NE(t.w->Model().Settings().Format().ExportOptions.bNotes, before);
  EXPECT_EQ(bar->GetToolState(notes), t.w->Model().Settings().Format().ExportOptions.bNotes);
}

TEST(SectionActions, DiffPageRunsInTheWebView) {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxT("Diff"), wxDefaultPosition, wxSize(800, 600));
  frame->Show();
  CHtmlProvider* view = CreateHTMLWindow(frame, nullptr, nullptr, nullptr, 2);
  ASSERT_NE(view, nullptr);
  view->GetWindow()->SetSize(0, 0, 780, 580);
  const std::wstring folder = tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Mergely");
  const std::string left = "<p>it's a \\ back\xE2\x80\xA8slash &lt;/script&gt;end</p>";
  const std::string right = "<p>it's a \\ back\xE2\x80\xA8slash &lt;/script&gt;end</p><p>added line</p>";
  const tsSnapshotDiffPage page = tBuildSnapshotDiffPage(folder, left, right, false);
  EXPECT_EQ(page.title, L"Differences");
  view->SetPage8(page.page);
  const wxString text = uitest::HtmlViewText(view);
  EXPECT_NE(text.Find("it's a \\ back"), wxNOT_FOUND) << text;
  EXPECT_NE(text.Find("</script>end"), wxNOT_FOUND) << text;
  EXPECT_NE(text.Find("added line"), wxNOT_FOUND) << text;
  DeleteHTMLWindow(view);
  frame->Destroy();
  wxYield();
}

TEST(SectionActions, EndToEndOnTheSample) {
  testsupport::TempDir dir;
  testsupport::ScopedEnv home("HOME", dir.path());
  const std::wstring tagset = dir.wpath() + L"/Tagset.txt";
  std::set<uint32_t> tagged;
  {
    tsSampleInMainWindow s;
    ASSERT_NE(s.window, nullptr);
    tcServiceDoubles services;
    CSection* w = s.window;
    tcInterface* iface = w->GetSectionInterface();
    ASSERT_GE(w->Model().List().NumRows(), 3);
    // Tag two entries through the batch action on the selected entry.
    for (int row : {0, 2}) {
      w->Model().Selection().SelectRow(row, true);
      EXPECT_TRUE(iface->ICallMethod("ApplyActionToEntries", {L"Tag", L"selected"}));
      tagged.insert(w->Model().Selection().SelectedEntry()->GetID());
    }
    EXPECT_EQ(w->Tags().GetNumTagged(), 2u);
    // An instant full snapshot of the tagged entries, as the menu sends it.
    services.messages->textAnswer.reset(new std::wstring(L"story"));
    EXPECT_TRUE(iface->ICallMethod("ApplyActionToEntries", {L"ExportInstaSnapshots", L"xml,text,html", L"tagged"}));
    EXPECT_TRUE(tFolderExists(dir.wpath() + L"/Snapshots"));
    // Snapshot the selected entry, edit one of its values: the differences show.
    tcEntry* e = w->Model().Selection().SelectedEntry();
    ASSERT_NE(e, nullptr);
    iface->ICallMethod0("CreateSnapshotNow");
    ASSERT_TRUE(w->Model().Marks().Snapshots().HaveSnapshot(e->GetID()));
    iface->ICallMethod0("DiffOriginal");
    ASSERT_EQ(services.html->popups.size(), 1u);
    EXPECT_EQ(services.html->popups.back().title, L"IDENTICAL");
    // A value the preview shows.
    std::string shown;
    w->Preview().GetEntryHTML(shown, e, true);
    tcNode* field = nullptr;
    const tcAttribute* attr = nullptr;
    e->ForAllNodes([&](tcNode* n) {
      if (field || n == e || !n->GetElement()) return true;
      for (int i = 0; i < n->GetElement()->GetNumAttributes(); ++i)
        if (n->GetAttributeS(n->GetElement()->GetAttribute(i)).size() > 3 &&
            shown.find(">" + tToUTF8(n->GetAttributeS(n->GetElement()->GetAttribute(i))) + "<") != std::string::npos) {
          field = n;
          attr = n->GetElement()->GetAttribute(i);
          break;
        }
      return true;
    });
    ASSERT_NE(field, nullptr);
    field->SetAttributeS(attr, field->GetAttributeS(attr) + L" edited");
    iface->ICallMethod0("DiffOriginal");
    ASSERT_EQ(services.html->popups.size(), 2u);
    EXPECT_EQ(services.html->popups.back().title, L"Differences");
    // Save the tag set.
    services.files->answers.push_back(tagset);
    EXPECT_TRUE(iface->ICallMethod("ApplyActionToEntries", {L"SaveTagset", L"tagged"}));
    EXPECT_EQ(tReadTagsetFile(tagset), tagged);
  }
  // After a restart the tag set loads back.
  tsSampleInMainWindow s;
  ASSERT_NE(s.window, nullptr);
  tcServiceDoubles services;
  EXPECT_EQ(s.window->Tags().GetNumTagged(), 0u);
  services.files->answers.push_back(tagset);
  EXPECT_TRUE(s.window->GetSectionInterface()->ICallMethod0("LoadTagset"));
  EXPECT_EQ(s.window->Tags().GetNumTagged(), 2u);
  std::vector<tcEntry*> now;
  s.window->Tags().GetTaggedEntries(now);
  std::set<uint32_t> ids;
  for (tcEntry* t : now) ids.insert(t->GetID());
  EXPECT_EQ(ids, tagged);
}

}  // namespace

namespace {
// The terminology layouts from the preview's menu on the sample termbase:
// the columns toggle shows every language in its own column, the arrow
// items choose the text of a later synonym's cross-reference.
TEST(SectionActions, TerminologyLayoutsOnTheSample) {
  tsSampleInMainWindow s;
  ASSERT_NE(s.window, nullptr);
  tcServiceDoubles services;
  CSection* w = s.window;
  const bool xrefs = tApp()->Switches().bTermSynonymsAsXRefs;
  ASSERT_EQ(tApp()->Switches().nFormattedExporter, 2) << "a termbase starts with its own layout";
  auto page = [&] {
    w->Preview().Refresh();
    w->Refreshes().DoIdleWork();
    return w->Preview().GetPreviewPage();
  };
  // A synonym for the first concept: the list gets a row for it.
  w->Model().Selection().SelectRow(0, true);
  tcEntry* concept = w->Model().Selection().SelectedEntry();
  ASSERT_NE(concept, nullptr);
  tcNode* firstTerm = concept->GetChild(0);
  ASSERT_NE(firstTerm->GetElement(), nullptr);
  const std::wstring first = firstTerm->GetAttributeSByName(L"Term");
  tcNode* synonym = w->GetDocument()->AllocateElement(firstTerm->GetElement());
  synonym->SetAttributeSByName(L"Term", L"zz synonym");
  concept->InsertChild(synonym, 1);
  w->Model().List().Relist();
  w->Refreshes().DoIdleWork();  // the list's selection comes back
  int synonymRow = -1;
  for (int i = 0; i < w->Model().List().NumRows(); ++i)
    if (w->Model().List().Row(i)->GetValNode() == synonym) synonymRow = i;
  ASSERT_GE(synonymRow, 0) << "the synonym has its own row";

  // Synonyms as cross-references with the double arrow.
  if (!tApp()->Switches().bTermSynonymsAsXRefs) w->PreviewTools().ToggleSynonymsAsReferences(tApp()->Switches());
  w->PreviewTools().SetReferenceArrow(1);
  // A click on the synonym's row.
  tShownEntryList(w)->SetItemState(synonymRow, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                  wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  ASSERT_EQ(w->Model().Selection().CurrentRow(), synonymRow);
  std::string html = page();
  EXPECT_NE(html.find("zz synonym"), std::string::npos);
  EXPECT_NE(html.find(" \xe2\x87\x92 "), std::string::npos) << "the chosen arrow";
  EXPECT_NE(html.find(tToUTF8(first)), std::string::npos);
  w->PreviewTools().SetReferenceArrow(0);
  html = page();
  EXPECT_NE(html.find(" \xe2\x86\x92 "), std::string::npos);
  EXPECT_EQ(html.find("\xe2\x87\x92"), std::string::npos);

  // The columns: the selected concept in a table, one heading per language.
  w->Model().Selection().SelectRow(0, true);
  w->PreviewTools().ToggleColumnsMode(tApp()->Switches());
  EXPECT_EQ(tApp()->Switches().nFormattedExporter, 1);
  html = page();
  const size_t table = html.find("<table class=\"TermColumns\"");
  ASSERT_NE(table, std::string::npos);
  for (const char* language : {">English</th>", ">German</th>", ">French</th>"})
    EXPECT_NE(html.find(language, table), std::string::npos) << language;
  w->PreviewTools().ToggleColumnsMode(tApp()->Switches());
  EXPECT_EQ(tApp()->Switches().nFormattedExporter, 2);
  EXPECT_EQ(page().find("TermColumns"), std::string::npos);
  if (tApp()->Switches().bTermSynonymsAsXRefs != xrefs) w->PreviewTools().ToggleSynonymsAsReferences(tApp()->Switches());
}

TEST(SectionActions, WindowStepsWrap) {
  tsSampleInMainWindow s;
  ASSERT_NE(s.window, nullptr);
  tApp()->GetCurrentDoc()->GetDictionary()->AddLanguage(L"French");
  tApp()->GetCurrentDoc()->GetDictionary()->AddLanguage(L"German");
  s.frame->SectionWindows().OnSectionsChanged();
  ASSERT_EQ(tGetNumZVWindows(), 3);
  tcInterface* steps = FindNamedInterface("WindowCommands");
  ASSERT_NE(steps, nullptr);
  auto selected = [] { return tApp()->nSelectedSection; };
  // Next and Previous start from the window that has the focus.
  auto focusOn = [&](int i) {
    return uitest::PumpUntil([&] { return s.frame->SectionWindows().GetSelectedWindow() == tGetZVWindow(i); }, 30000);
  };
  EXPECT_TRUE(steps->ICallMethodNew("SectionWindowLast", {}).GetBool());
  EXPECT_EQ(selected(), 2);
  ASSERT_TRUE(focusOn(2)) << "window 2 never got the focus";
  steps->ICallMethodNew("SectionWindowNext", {});
  EXPECT_EQ(selected(), 0);
  ASSERT_TRUE(focusOn(0)) << "window 0 never got the focus";
  steps->ICallMethodNew("SectionWindowPrevious", {});
  EXPECT_EQ(selected(), 2);
  steps->ICallMethodNew("SectionWindowFirst", {});
  EXPECT_EQ(selected(), 0);
  EXPECT_FALSE(steps->ICallMethodNew("SectionWindowNowhere", {}).GetBool());
  tApp()->GetCurrentDoc()->ClearDirty();
}
}  // namespace
