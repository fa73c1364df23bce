// The section window following its document and its entry commands, on a
// real display: the events it subscribes to and its reactions, the idle
// pass, new entries, duplicates, navigation, lookups, copies and the
// guarded edits.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>

#include <wx/sizer.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>

#include "common/CommandRegistry.h"
#include "common/Http.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/model/Users.h"
#include "fendcore/settings/Config.h"
#include "app/ControllerCommands.h"
#include "app/Preferences.h"
#include "fendcore/log/Log.h"
#include "support/ScopedTranslation.h"
#include "support/ServiceDoubles.h"
#include "support/TestContext.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"
#include "DictWindow.h"
#include "corpus/Corpus.h"
#include "corpus/CorpusSearch.h"
#include "corpus/ui/DlgCorpSearch.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/SectionControls.h"
#include "section/ui/SectionTree.h"
#include "section/ui/SectionPart.h"
#include <wx/grid.h>
#include "fendcore/app/AppContext.h"

namespace {


// The window's model and parts follow the document's events while it
// lives, and every one of them lets go when it goes: no event keeps a
// handler that would reach a window that is gone.
TEST(SectionEvents, TheWindowFollowsTheDocumentWhileItLivesAndLetsGoOfEveryEvent) {
  std::map<const tcEvent*, size_t> before;
  for (const tsNamedEvent& n : tGetNamedEvents()) before[n.event] = n.event->GetNumHandlers();
  {
    DictWindow t({L"ant"});
    // The entries' events (the model and the list), the structure's (the
    // tree, the panes, the preview, the filters) and the user's rights.
    for (tcEvent* e : {&Evt_EntryChanged, &Evt_EntryPreDelete, &Evt_LemmaInserted, &Evt_NodeInserted,
                       &Evt_NodeModified, &Evt_IndexBy, &Evt_DTDStructureHasChanged, &Evt_ElementDeleted,
                       &Evt_StylesChanged, &Evt_PrivilegesChanged, &Evt_OptionsFontsChanged,
                       &Evt_InterfaceLanguageChanged, &Evt_DeleteIO})
      EXPECT_GT(e->GetNumHandlers(), before[e]) << e->GetName();
  }
  for (const tsNamedEvent& n : tGetNamedEvents()) EXPECT_EQ(n.event->GetNumHandlers(), before[n.event]) << n.name;
}

TEST(SectionEvents, EntryChangesInsertionsAndBulkInsertions) {
  DictWindow t({L"ant", L"bee", L"dog"});
  CSection* w = t.w;
  w->Model().Selection().SelectEntry(t.d.Find(L"dog")->GetID(), false);
  w->Refreshes().DoIdleWork();
  ASSERT_FALSE(w->Preview().RebuildPending());
  // The window's own editors change only the entry's row.
  Evt_EntryChanged.Trigger(w->GetNotebook()->GetPage(0), t.d.Find(L"dog"));
  EXPECT_FALSE(w->Preview().RebuildPending());
  // Another window's change of the selected entry rebuilds the preview.
  Evt_EntryChanged.Trigger(nullptr, t.d.Find(L"dog"));
  EXPECT_TRUE(w->Preview().RebuildPending());

  // An entry inserted above the selected row: the same entry stays selected.
  Evt_LemmaInserted.Trigger(nullptr, t.d.Add(L"cat"));
  EXPECT_EQ(t.Rows(), (std::vector<std::wstring>{L"ant", L"bee", L"cat", L"dog"}));
  EXPECT_EQ(t.ListSelection(), 3);
  EXPECT_EQ(w->Model().Selection().SelectedEntry(), t.d.Find(L"dog"));
  Evt_LemmaInserted.Trigger(nullptr, t.d.Add(L"eel"));
  EXPECT_EQ(t.ListSelection(), 3);

  // Entries inserted in bulk under a filter: the filter goes, all rows show.
  w->Tags().Tag(t.d.Find(L"ant"));
  w->Filters().FilterTagged();
  ASSERT_EQ(t.Rows(), std::vector<std::wstring>{L"ant"});
  t.d.Add(L"fox");
  Evt_LemmasInserted.Trigger(nullptr, t.d.section);
  EXPECT_FALSE(w->Filters().IsFiltered());
  EXPECT_EQ(t.Rows().size(), 6u);
}

TEST(SectionEvents, RemovedSubtreeMovesTheSelectedNodeToItsParent) {
  DictWindow t({L"ant", L"bee"});
  tcEntry* ant = t.d.Find(L"ant");
  tcDocument* doc = t.d.doc.get();
  tcElement* sense = doc->GetDTD()->AddElement(L"sense");
  tcElement* part = doc->GetDTD()->AddElement(L"part");
  tcNode* s = doc->AllocateElement(sense);
  tcNode* p = doc->AllocateElement(part);
  tcNode* deep = doc->AllocateElement(part);
  ant->AddChildLast(s);
  s->AddChildLast(p);
  p->AddChildLast(deep);
  t.w->Model().Selection().SelectEntry(ant->GetID(), false);
  // A node deeper inside the removed subtree.
  t.w->Model().Selection().SelectNode(deep, true);
  ASSERT_EQ(t.w->Model().Selection().SelectedNode(), deep);
  doc->DeleteTreeFromDoc(p);
  doc->DeleteTreeFromMem(p);
  EXPECT_EQ(t.w->Model().Selection().SelectedNode(), s);
  // The removed node itself: its parent, the entry.
  doc->DeleteTreeFromDoc(s);
  doc->DeleteTreeFromMem(s);
  EXPECT_EQ(t.w->Model().Selection().SelectedNode(), ant);
}

TEST(SectionIdle, RequestsAreCarriedOutOnceAndSavedNoticesCrossThreads) {
  DictWindow t({L"ant", L"bee"});
  CSection* w = t.w;
  ASSERT_NE(tShownPreview(w), nullptr);
  w->Refreshes().DoIdleWork();
  const int builds = w->Preview().BuildCount();
  for (int i = 0; i < 5; ++i) w->Preview().Refresh();
  w->Refreshes().DoIdleWork();
  w->Refreshes().DoIdleWork();
  EXPECT_EQ(w->Preview().BuildCount(), builds + 1);

  // Two saved notices from another thread: one refresh.
  w->Model().Selection().SelectEntry(t.d.Find(L"ant")->GetID(), false);
  w->Refreshes().DoIdleWork();
  std::thread saver([w] {
    w->Refreshes().OnDocumentSaved();
    w->Refreshes().OnDocumentSaved();
  });
  saver.join();
  const int before = w->Preview().BuildCount();
  w->Refreshes().DoIdleWork();
  w->Refreshes().DoIdleWork();
  EXPECT_EQ(w->Preview().BuildCount(), before + 1);
  // The word count follows the selected entry; none without one.
  EXPECT_GE(w->Preview().GetWordCount(), 1);
  w->Model().Selection().SelectEntry(0, false);
  w->Refreshes().DoIdleWork();
  EXPECT_EQ(w->Preview().GetWordCount(), -1);
}

TEST(SectionEntries, NewDuplicateAndNavigation) {
  DictWindow t({L"bee", L"cow"});
  CSection* w = t.w;
  tcServiceDoubles services;
  w->EntryEdit().EntryNew(L"ant\r\nyak\n\neel");  // unattended: the headword field holds the lines
  EXPECT_EQ(t.Rows(), (std::vector<std::wstring>{L"ant", L"bee", L"cow", L"eel", L"yak"}));
  ASSERT_NE(w->Model().Selection().SelectedEntry(), nullptr);
  EXPECT_EQ(w->Model().Selection().SelectedEntry()->GetLemmaSignL(), L"eel");  // the last one made
  EXPECT_TRUE(w->Model().Selection().SelectedEntry()->IsNew());

  w->Model().Selection().SelectEntry(t.d.Find(L"cow")->GetID(), false);
  w->EntryEdit().EntryDuplicate();
  EXPECT_EQ(t.Rows(), (std::vector<std::wstring>{L"ant", L"bee", L"cow", L"cow", L"eel", L"yak"}));
  ASSERT_NE(w->Model().Selection().SelectedEntry(), t.d.Find(L"cow"));
  EXPECT_EQ(w->Model().Selection().SelectedEntry()->GetLemmaSignL(), L"cow");
  EXPECT_TRUE(w->Model().Selection().SelectedEntry()->IsIncomplete());

  auto selected = [&] { return w->Model().Selection().SelectedEntry() ? w->Model().Selection().SelectedEntry()->GetLemmaSignL() : L"-"; };
  w->EntryEdit().EntryLast();
  EXPECT_EQ(selected(), L"yak");
  w->EntryEdit().EntryNext();  // at the end: stays
  EXPECT_EQ(selected(), L"yak");
  w->EntryEdit().EntryPrevious();
  EXPECT_EQ(selected(), L"eel");
  w->EntryEdit().EntryFirst();
  EXPECT_EQ(selected(), L"ant");
  EXPECT_EQ(t.ListSelection(), 0);
  w->EntryEdit().EntryPrevious();  // at the start: stays
  EXPECT_EQ(selected(), L"ant");
  w->EntryEdit().EntryNext();
  EXPECT_EQ(selected(), L"bee");
}

// An entry holding a field some users may not see or edit: one who may not
// see it gets no XML of the entry on the clipboard, one who may only read
// it gets the XML but no duplicate (a copy would set the field for him);
// each is told why, the duplicate's refusal naming the field. A user with
// every right copies and duplicates.
TEST(SectionEntries, ACopyOfAnEntryKeepsAFieldTheUserMayNotSeeOrEdit) {
  // The refusal is one catalogue text, the field's name filled in where its
  // marker stands (a translation may put it anywhere).
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
  DictWindow t({L"bee", L"cow"});
  CSection* w = t.w;
  tcServiceDoubles services;
  tcEntry* cow = t.d.Find(L"cow");
  tcAttribute* status = t.d.lemma->AddAttribute(L"Status", ATTR_CDATA, ATTRDEF_IMPLIED);
  ASSERT_TRUE(cow && status);
  cow->SetStoredValue(status->GetID(), L"approved");
  const std::wstring field = t.d.lemma->GetName() + L"/Status";
  tcUserManager* users = t.d.doc->GetUserManager();
  users->SetEnabled(true);
  enum { kMayNotSee, kMayOnlyRead, kAllRights };
  const wchar_t* names[] = {L"may not see the status", L"may only read the status", L"all rights"};
  for (const int setting : {kMayNotSee, kMayOnlyRead, kAllRights}) {
    tcUser* u = users->AddUser(names[setting], L"pw");
    ASSERT_NE(u, nullptr);
    u->SetAllPrivileges(true);
    if (setting != kAllRights)
      u->SetAttrPrivileges(t.d.lemma->GetID(), status->GetID(), setting == kMayOnlyRead ? ATTRRIGHT_SHOW : 0);
  }
  // All rights last: its duplicate stays.
  for (const int setting : {kMayNotSee, kMayOnlyRead, kAllRights}) {
    SCOPED_TRACE(tToUTF8(names[setting]));
    users->Logoff();
    ASSERT_TRUE(users->Logon(names[setting], L"pw"));
    w->Model().Selection().SelectEntry(cow->GetID(), false);
    services.clipboard->text.clear();
    services.messages->shown.clear();
    w->EntryEdit().CopyEntryXML();
    EXPECT_EQ(services.clipboard->text.find(L"approved") != std::wstring::npos, setting != kMayNotSee)
        << tToUTF8(services.clipboard->text);
    EXPECT_EQ(services.messages->shown.size(), setting == kMayNotSee ? 1u : 0u);
    services.messages->shown.clear();
    w->EntryEdit().EntryDuplicate();
    EXPECT_EQ(t.Rows().size(), setting == kAllRights ? 3u : 2u);
    ASSERT_EQ(services.messages->shown.size(), setting == kAllRights ? 0u : 1u);
    if (setting != kAllRights)
      EXPECT_EQ(L"The entry was not duplicated: it holds the field " + field +
                    L", which your user account may not edit.",
                services.messages->shown[0].text);
    if (setting == kMayOnlyRead) {
      const testsupport::tcScopedTranslation localised(
          "ENTRY_NOT_DUPLICATED_LOCKED_FIELD", L"Das Feld %ls darf Ihr Konto nicht bearbeiten: kein Duplikat.");
      services.messages->shown.clear();
      w->EntryEdit().EntryDuplicate();
      EXPECT_EQ(t.Rows().size(), 2u);
      ASSERT_EQ(services.messages->shown.size(), 1u);
      EXPECT_EQ(L"Das Feld " + field + L" darf Ihr Konto nicht bearbeiten: kein Duplikat.",
                services.messages->shown[0].text);
    }
  }
  users->Logoff();
  users->SetEnabled(false);
}

// The entry list as a user who may not see the headword and the homonym
// number sees it: no row shows either, each names its entry by its id in
// brackets as the entry's tree does, while one who may see them reads them
// all.
TEST(SectionEntries, TheListShowsNoHeadwordTheUserMayNotSee) {
  DictWindow t({L"bank", L"bank", L"apple"});
  CSection* w = t.w;
  tcServiceDoubles services;
  struct tsCase {
    const wchar_t* user;
    std::vector<testsupport::tsFieldRight> rights;
    std::vector<std::wstring> rows;
  } const cases[] = {
      {L"sees the headwords", {}, {L"apple", L"bank [1]", L"bank [2]"}},
      {L"may not see the headwords", {{4, 1, 0}, {4, 6, 0}}, {}},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(tToUTF8(c.user));
    testsupport::LogOnWithFieldRights(*t.d.doc, c.user, c.rights);
    w->Model().Refresh(kViewList);
    w->Refreshes().DoIdleWork();
    std::vector<std::wstring> rows, named = c.rows;
    for (int i = 0; i < w->Model().List().NumRows(); ++i) {
      rows.push_back(w->Entries().ShownText(i, 0));
      if (c.rows.empty()) named.push_back(L"(" + std::to_wstring(w->Model().List().RowEntry(i)->GetID()) + L")");
    }
    EXPECT_EQ(named, rows);
    if (c.rights.empty()) continue;
    // With an entry selected: its tree and preview name it by its id, its
    // list row as its tree's top row does.
    w->Model().Selection().SelectEntry(w->Model().List().RowEntry(1)->GetID(), true);
    w->Refreshes().DoIdleWork();
    if (!w->Tree().IsShown()) w->Tree().ToggleTreeView();
    w->Refreshes().DoIdleWork();
    CLemmaTree* tree = tShownEntryTree(w);
    ASSERT_NE(tree, nullptr);
    tree->ThawNow();
    const wxTreeItemId top = tree->FindItemForNode(w->Model().List().RowEntry(1));
    ASSERT_TRUE(top.IsOk());
    EXPECT_NE(std::wstring::npos, tree->GetItemText(top).ToStdWstring().find(L": " + rows[1] + L" "))
        << tree->GetItemText(top) << " names " << rows[1];
    uitest::Screenshot(t.frame, "entry_list_hidden_headwords", 300);
  }
  t.d.doc->GetUserManager()->Logoff();
  t.d.doc->GetUserManager()->SetEnabled(false);
}

// "cow" in the default structure with a sense that may hold usage
// examples, in its own window, and the services' doubles.
struct tsCowWithASense {
  DictWindow t{{L"cow"}, true};
  tcServiceDoubles services;
  tcDocument* doc = t.d.doc.get();
  tcEntry* cow = t.d.Find(L"cow");
  tcNode* sense = doc->AllocateElement(doc->GetDTD()->FindElementByID(5));
  tsCowWithASense() { cow->AddChildLast(sense); }
};

// Usage examples from the corpus (pasted from the clipboard's tagged text,
// or sent by the linked corpus program) set the example's fields: a user
// who may only read the example's text, or who may not edit entries, gets
// no example and is told why, the field named; a user with every right
// gets it with its source.
TEST(SectionEntries, AnExampleFromTheCorpusKeepsAFieldTheUserMayNotEdit) {
  tsCowWithASense c;
  CSection* w = c.t.w;
  tcServiceDoubles& services = c.services;
  tcDocument* doc = c.doc;
  tcEntry* cow = c.cow;
  tcNode* sense = c.sense;
  tcElement* example = doc->GetDTD()->FindElementByID(9);
  ASSERT_TRUE(example && example->FindAttributeByID(1));
  const std::wstring field = example->GetName() + L"/" + example->FindAttributeByID(1)->GetName();
  const auto examples = [&] {
    std::vector<tcNode*> found;
    cow->FindDescendantsOfElementType(9, found);
    return found.size();
  };
  const std::wstring xml = L"<Sarvio><sentence>The cow moos.<source>Book</source></sentence></Sarvio>";
  tcUserManager* users = doc->GetUserManager();
  users->SetEnabled(true);
  enum { kReadsTheText, kMayNotEdit, kAllRights };
  const wchar_t* names[] = {L"reads the example's text", L"may not edit entries", L"all rights"};
  for (const int setting : {kReadsTheText, kMayNotEdit, kAllRights}) {
    tcUser* u = users->AddUser(names[setting], L"pw");
    ASSERT_NE(u, nullptr);
    u->SetAllPrivileges(setting != kMayNotEdit);
    if (setting == kReadsTheText) u->SetAttrPrivileges(9, 1, ATTRRIGHT_SHOW);
  }
  for (const int setting : {kReadsTheText, kMayNotEdit, kAllRights}) {
    SCOPED_TRACE(tToUTF8(names[setting]));
    users->Logoff();
    ASSERT_TRUE(users->Logon(names[setting], L"pw"));
    w->Model().Selection().SelectEntry(cow->GetID(), false);
    w->Model().Selection().SelectNode(sense, false);
    for (const bool pasted : {true, false}) {
      services.messages->shown.clear();
      const size_t before = examples();
      if (pasted) {
        services.clipboard->text = xml;
        w->Corpus().PasteExamples();
      } else {
        w->Corpus().AddExampleFromXML(xml);
      }
      EXPECT_EQ(examples(), before + (setting == kAllRights ? 1u : 0u)) << pasted;
      ASSERT_EQ(services.messages->shown.size(), setting == kAllRights ? 0u : 1u) << pasted;
      if (setting == kReadsTheText)
        EXPECT_NE(services.messages->shown[0].text.find(field), std::wstring::npos)
            << tToUTF8(services.messages->shown[0].text);
    }
  }
  std::vector<tcNode*> made;
  cow->FindDescendantsOfElementType(9, made);
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(made[0]->GetAttributeSByID(1), L"The cow moos.");
  users->Logoff();
  users->SetEnabled(false);
}

// A translation the corpus line gave that the usage example has no field
// for is told the user (the messages record it without user interaction),
// and the log keeps the line: the example goes in without it; with the
// field it goes in with it and nothing is told.
TEST(SectionEntries, ACorpusTranslationWithoutItsFieldIsToldTheUser) {
  tsCowWithASense cow;
  CSection* w = cow.t.w;
  tcServiceDoubles& services = cow.services;
  tcElement* example = cow.doc->GetDTD()->FindElementByID(9);
  ASSERT_NE(example, nullptr);
  ASSERT_EQ(example->FindAttributeByName(L"Translation"), nullptr) << "the default structure has none";
  tOptions()->SetString(L"/Corpus", L"RegexExtractTranslation", L"\\[(.*)\\]");
  const std::wstring dropped = L"Extracted translation (Die Kuh muht.) but no attribute named Translation: the "
                               L"example was added without its translation.";
  struct tsCase {
    const char* name;
    bool withField;
    std::vector<std::wstring> told;
  } const cases[] = {
      {"no Translation field", false, {dropped}},
      {"a Translation field", true, {}},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.withField) ASSERT_NE(example->AddAttribute(L"Translation"), nullptr);
    w->Model().Selection().SelectEntry(cow.cow->GetID(), false);
    w->Model().Selection().SelectNode(cow.sense, false);
    services.messages->shown.clear();
    const size_t before = kwVisibleWarningCount();
    tcNode* added = w->Corpus().AddExample(L"The cow moos. [Die Kuh muht.]", L"Book");
    ASSERT_NE(added, nullptr) << "the example goes in either way";
    const tcAttribute* field = example->FindAttributeByName(L"Translation");
    EXPECT_EQ(field ? added->GetAttributeS(field) : std::wstring(), c.withField ? L"Die Kuh muht." : L"");
    EXPECT_EQ(services.messages->Texts(), c.told);
    const std::vector<std::wstring> logged = kwVisibleWarnings(before);
    for (const std::wstring& text : c.told)
      EXPECT_NE(std::find(logged.begin(), logged.end(), text), logged.end()) << tToUTF8(text);
  }
  tOptions()->SetString(L"/Corpus", L"RegexExtractTranslation", L"");

}

// The corpus page's Ctrl+F7 is the window's command
// "section.corpus.add_examples": its id, sent from the page, runs it on the
// window, and the selected row's sentence goes into the selected entry; a
// script names the command too. Its Ctrl+C is "section.corpus.copy".
TEST(SectionEntries, TheCorpusPagesAddKeyRunsItsCommandOnTheWindow) {
  tsCowWithASense cow;
  CSection* w = cow.t.w;
  testsupport::TempDir texts;
  testsupport::WriteFile(texts.file("farm.txt"), "The cow moos loudly.\n");
  CDlgCorpSearch* page = tShownCorpusPage(w);
  ASSERT_NE(page, nullptr);
  tcCorpus* corpus = w->Corpus().GetCorpus();
  ASSERT_NE(corpus, nullptr);
  corpus->AddText(texts.wpath() + L"/farm.txt", L"farm.txt");
  w->Model().Selection().SelectEntry(cow.cow->GetID(), false);
  w->Model().Selection().SelectNode(cow.sense, false);
  page->SearchFor(wxT("cow"));
  ASSERT_TRUE(uitest::PumpUntil(
      [&] {
        page->Poll();
        return page->GetGrid()->GetNumberRows() == 1 && corpus->GetCurrentSearch()->GetWorker()->IsFinished();
      },
      20000))
      << "the search found no row";
  page->GetGrid()->SelectRow(0);
  const tsCommand* add = tCommands().Find(std::string("section.corpus.add_examples"));
  ASSERT_NE(add, nullptr);
  // The keys are those the commands declare, in the page's own table.
  const auto keyCommand = [page](int code) {
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = code;
    key.SetControlDown(true);
    const wxAcceleratorTable* table = page->GetAcceleratorTable();
    return table && table->IsOk() ? table->GetCommand(key) : -1;
  };
  const tsCommand* copyCommand = tCommands().Find(std::string("section.corpus.copy"));
  ASSERT_NE(copyCommand, nullptr);
  EXPECT_EQ(add->id, keyCommand(WXK_F7)) << "Ctrl+F7 is no key of the page";
  EXPECT_EQ(copyCommand->id, keyCommand('C')) << "Ctrl+C is no key of the page";
  EXPECT_EQ(L"Ctrl+F7", add->shortcut);
  EXPECT_EQ(L"Ctrl+C", copyCommand->shortcut);
  wxCommandEvent key(wxEVT_MENU, add->id);
  page->GetEventHandler()->ProcessEvent(key);
  std::vector<tcNode*> examples;
  cow.cow->FindDescendantsOfElementType(9, examples);
  ASSERT_EQ(examples.size(), 1u) << "Ctrl+F7 added no example";
  EXPECT_EQ(examples[0]->GetAttributeSByID(1), L"The cow moos loudly.");
  {
    tcSectionChoosingScope on(w);
    EXPECT_EQ(tCommands().Run("section.corpus.add_examples"), teCommandRun::Ran);
  }
  examples.clear();
  cow.cow->FindDescendantsOfElementType(9, examples);
  EXPECT_EQ(examples.size(), 2u);

  // Ctrl+C is the window's command "section.corpus.copy" too: the selected
  // row's copy text on the clipboard, from the page's key and by name; with
  // no row selected it copies nothing.
  tcServiceDoubles& services = cow.services;
  const tsCommand* copy = tCommands().Find(std::string("section.corpus.copy"));
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(tCommandHelp(*copy).empty());
  const std::wstring text = page->GetSelectionCopyText();
  ASSERT_NE(text.find(L"moos loudly."), std::wstring::npos) << tToUTF8(text);
  wxCommandEvent ctrlC(wxEVT_MENU, copy->id);
  page->GetEventHandler()->ProcessEvent(ctrlC);
  EXPECT_EQ(services.clipboard->text, text) << "Ctrl+C copied nothing";
  services.clipboard->text.clear();
  {
    tcSectionChoosingScope on(w);
    EXPECT_TRUE(tCommands().Enabled(*copy));
    EXPECT_EQ(tCommands().Run("section.corpus.copy"), teCommandRun::Ran);
  }
  EXPECT_EQ(services.clipboard->text, text);
  services.clipboard->text.clear();
  page->GetGrid()->ClearSelection();
  page->GetEventHandler()->ProcessEvent(ctrlC);
  EXPECT_TRUE(services.clipboard->text.empty());
}

// The preview's print command with a user there, in a window whose preview
// is no web view: nothing is printed, and the user is told.
TEST(SectionEntries, PrintingAPreviewThatIsNoWebViewIsToldTheUser) {
  tApp()->Switches().nWebLayoutEngine = 0;
  DictWindow t({L"cow"});
  tApp()->Switches().nWebLayoutEngine = 2;
  tcServiceDoubles services;
  const size_t before = kwVisibleWarningCount();
  tApp()->SetNoUserInteraction(false);
  t.w->Preview().Print();
  tApp()->SetNoUserInteraction(true);
  const std::wstring print = L"The Preview Area print command requires the web view: please select 'wxWebView' in "
                             L"the 'View/Preview engine' menu";
  EXPECT_EQ(services.messages->Texts(), std::vector<std::wstring>{print});
  const std::vector<std::wstring> logged = kwVisibleWarnings(before);
  EXPECT_NE(std::find(logged.begin(), logged.end(), print), logged.end());
}

TEST(SectionEntries, CopyWebSearchAndGuardedEdits) {
  DictWindow t({L"ant", L"bee"});
  CSection* w = t.w;
  tcServiceDoubles services;
  tcTestContext context;
  tcConfig& settings = context.UseSettings();
  testsupport::ScopedEnv noShell("NOMYRA_NO_SHELL", "1");
  tcIO io;
  io.AttachDoc(t.d.doc.get());
  sectiontest::Checkouts controller(t.d.doc.get());
  controller.SetIO(&io);  // the IO keeps the document

  w->EntryEdit().CopySelectedArticleToClipboard();  // nothing selected
  EXPECT_EQ(services.clipboard->sets, 0);
  tcEntry* bee = t.d.Find(L"bee");
  w->Model().Selection().SelectEntry(bee->GetID(), false);
  w->EntryEdit().CopySelectedArticleToClipboard();
  EXPECT_NE(services.clipboard->text.find(L"bee"), std::wstring::npos);
  w->EntryEdit().EntryWebSearch();
  EXPECT_TRUE(services.messages->shown.empty());
  settings.Write(wxString(kEndpointGroup) + L"/google_images", wxString());
  w->EntryEdit().EntryWebImageSearch();
  ASSERT_EQ(services.messages->shown.size(), 1u);
  EXPECT_NE(services.messages->shown[0].text.find(L"google_images"), std::wstring::npos);

  // The incomplete flag: toggled twice it is back, the entry changed.
  tcAttribute* incomplete = bee->GetElement()->FindAttributeByID(8);
  ASSERT_NE(incomplete, nullptr);
  w->EntryEdit().LemmaToggleIncomplete();
  EXPECT_TRUE(bee->IsIncomplete());
  w->EntryEdit().LemmaToggleIncomplete();
  EXPECT_FALSE(bee->IsIncomplete());
  EXPECT_TRUE(bee->HasChanged());

  // Granted; refused as changed elsewhere (the panes were rebuilt, the
  // control keeps its state); refused otherwise (the control reverts).
  EXPECT_TRUE(w->Attributes().DoEdit_SetAttributeI(bee, bee, incomplete, 1));
  EXPECT_TRUE(bee->IsIncomplete());
  controller.refuse = bee;
  controller.status = CHANGED_DELETED;
  w->Refreshes().DoIdleWork();
  EXPECT_TRUE(w->Attributes().DoEdit_SetAttributeI(bee, bee, incomplete, 0));
  EXPECT_TRUE(w->Preview().RebuildPending());
  EXPECT_TRUE(bee->IsIncomplete());
  controller.status = CHANGED_CONTENT;
  EXPECT_FALSE(w->Attributes().DoEdit_SetAttributeI(bee, bee, incomplete, 0));
  EXPECT_FALSE(w->Attributes().DoEdit_SetMultiListItem(bee, bee, incomplete, 1, true));
  controller.status = CHANGED_DELETED;
  EXPECT_TRUE(w->Attributes().DoEdit_SetMultiListItem(bee, bee, incomplete, 1, true));
  EXPECT_FALSE(w->Attributes().OnAttemptEditCallback());
}

}  // namespace

namespace {

// A two-section dictionary, each section in its own window of one frame;
// the first section's translation equivalents are attribute "TE" of
// element "Sense".
struct BilingualWindows {
  sectiontest::Dict d{{L"boom", L"huis"}, true};
  tcLanguage* en = d.doc->GetDictionary()->AddLanguage(L"en");
  tcElement* sense = d.doc->GetDTD()->FindElementByID(5);
  tcAttribute* te = sense->AddAttribute(L"TE");
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxT("Sections"), wxDefaultPosition, wxSize(900, 700));
  CSection* nl = nullptr;
  CSection* other = nullptr;
  BilingualWindows() {
    d.section->m_aTEFields.push_back(tcAttributeDesc(sense->GetID(), te->GetID()));
    for (const wchar_t* w : {L"home", L"house", L"House", L"tree"}) Add(w);
    tApp()->SetNoUserInteraction(true);
    tApp()->AppSetDoc(d.doc.get());
    frame->Show();
    nl = new CSection(frame, tSectionWindowID(d.section), d.doc.get(), d.section);
    other = new CSection(frame, tSectionWindowID(en), d.doc.get(), en);
    tAddZVWindow(nl);
    tAddZVWindow(other);
  }
  ~BilingualWindows() { CloseSectionWindows({nl, other}, frame); }
  tcEntry* Add(const std::wstring& w) {
    tcEntry* e = static_cast<tcEntry*>(d.doc->AllocateElementByID(4));
    e->SetLemmaSign(w);
    en->InsertEntry(e);
    return e;
  }
  tcEntry* English(const std::wstring& w) {
    std::vector<tcEntry*> found = en->FindEntries(w);
    return found.empty() ? nullptr : found[0];
  }
  void AddTE(tcEntry* e, const std::wstring& text) {
    tcNode* s = d.doc->AllocateElement(sense);
    s->SetAttributeS(te, text);
    e->AddChildLast(s);
  }
  std::vector<std::wstring> References() const { return nl->Bilingual().ShownTexts(); }
};

TEST(BilingualReferencesWindow, ListFollowsTheSelectionAndSelectsInTheOtherWindow) {
  BilingualWindows b;
  ASSERT_TRUE(b.nl->Bilingual().IsShown());
  EXPECT_EQ(b.nl->Bilingual().FindOtherSectionWindow(), b.other);
  EXPECT_EQ(b.other->Bilingual().FindOtherSectionWindow(), b.nl);
  tcEntry* huis = b.d.Find(L"huis");
  b.AddTE(huis, L"house");
  b.AddTE(huis, L"home");
  b.nl->Model().Selection().SelectEntry(b.d.Find(L"boom")->GetID(), false);
  EXPECT_EQ(b.References(), std::vector<std::wstring>{L"-----------------"});  // nothing found
  b.nl->Model().Selection().SelectEntry(huis->GetID(), false);
  EXPECT_EQ(b.References(), (std::vector<std::wstring>{L"house", L"home", L"-----------------", L"House"}));
  b.nl->Model().Selection().SelectEntry(0, false);
  EXPECT_TRUE(b.References().empty());  // nothing selected: not even the separator

  b.nl->Model().Selection().SelectEntry(huis->GetID(), false);
  wxListEvent pick(wxEVT_LIST_ITEM_SELECTED, SectionId(ID_BILINGUALREFS));
  pick.m_itemIndex = 1;
  b.nl->Bilingual().OnBilingualRefs(pick);
  EXPECT_EQ(b.other->Model().Selection().SelectedEntry(), b.English(L"home"));
  pick.m_itemIndex = 2;  // the separator selects nothing
  b.nl->Bilingual().OnBilingualRefs(pick);
  EXPECT_EQ(b.other->Model().Selection().SelectedEntry(), b.English(L"home"));

  // An entry of the other section that goes leaves the list at once.
  EXPECT_TRUE(b.other->EntryEdit().EntryDelete(b.English(L"home"), true));
  EXPECT_EQ(b.References(), (std::vector<std::wstring>{L"house", L"-----------------", L"House"}));
}

TEST(BilingualReferencesWindow, LinkedViewsShowTheMatchesInTheOtherPreview) {
  BilingualWindows b;
  tcEntry* huis = b.d.Find(L"huis");
  b.AddTE(huis, L"house");
  b.en->m_aTEFields.push_back(tcAttributeDesc(b.sense->GetID(), b.te->GetID()));
  b.AddTE(b.English(L"tree"), L"huis");  // names "huis" back
  tApp()->Switches().bLinkedViewMode = true;
  tApp()->Switches().bLinkedViewModeTE = true;
  b.other->Refreshes().DoIdleWork();
  b.nl->Model().Selection().SelectEntry(huis->GetID(), false);
  std::wstring page = tFromUTF8(b.other->Preview().GetPreviewPage());
  EXPECT_NE(page.find(L"[huis]"), std::wstring::npos) << page;
  EXPECT_NE(page.find(L"Inexact matches:"), std::wstring::npos) << page;
  EXPECT_NE(page.find(L"TE-Linked-View matches:"), std::wstring::npos) << page;
  EXPECT_NE(page.find(L"tree"), std::wstring::npos) << page;
  // The page's headings are the catalogue's, escaped.
  {
    const testsupport::tcScopedTranslation words(
        {{"SECTION_LINKED_INEXACT_MATCHES", L"Ungef\u00E4hr <&>:"}, {"SECTION_LINKED_TE_MATCHES", L"\u00DCbersetzungen <&>:"}});
    b.nl->Model().Selection().SelectEntry(huis->GetID(), true);
    page = tFromUTF8(b.other->Preview().GetPreviewPage());
    b.frame->SetSizer(new wxBoxSizer(wxHORIZONTAL));
    b.frame->GetSizer()->Add(b.nl, 1, wxEXPAND);
    b.frame->GetSizer()->Add(b.other, 1, wxEXPAND);
    b.frame->Layout();
    uitest::Screenshot(b.frame, "linked-view-translated.png");
  }
  tApp()->Switches().bLinkedViewMode = false;
  tApp()->Switches().bLinkedViewModeTE = false;
  EXPECT_NE(page.find(L"<b>Ungef\u00E4hr &lt;&amp;&gt;:</b>"), std::wstring::npos) << page;
  EXPECT_NE(page.find(L"<b>\u00DCbersetzungen &lt;&amp;&gt;:</b>"), std::wstring::npos) << page;
  EXPECT_EQ(page.find(L"Inexact matches:"), std::wstring::npos) << page;
  EXPECT_EQ(page.find(L"TE-Linked-View matches:"), std::wstring::npos) << page;
}

// Two windows declare each part's commands once: a command, a link word
// and a window-wide command chosen in one window run on that window's part
// and leave the other's alone.
TEST(PartCommands, RunOnThePartOfTheWindowThatChoseThem) {
  BilingualWindows b;
  tcCommandRegistry& registry = tCommands();
  auto notes = [](CSection* w) { return w->Model().Settings().Format().ExportOptions.bNotes; };
  const bool nlNotes = notes(b.nl), otherNotes = notes(b.other);
  {
    tcSectionChoosingScope chosen(b.other);
    EXPECT_EQ(registry.Run("preview_area.ToggleNotes"), teCommandRun::Ran);
  }
  EXPECT_EQ(notes(b.nl), nlNotes);
  EXPECT_NE(notes(b.other), otherNotes);
  {
    tcSectionChoosingScope chosen(b.nl);
    EXPECT_EQ(registry.Run("preview_area.ToggleNotes"), teCommandRun::Ran);
  }
  EXPECT_NE(notes(b.nl), nlNotes);
  EXPECT_NE(notes(b.other), otherNotes);
  // A page's entry link selects in the window whose page it is.
  tcEntry* tree = b.English(L"tree");
  ASSERT_NE(tree, nullptr);
  b.nl->Model().Selection().SelectEntry(b.d.Find(L"boom")->GetID(), false);
  EXPECT_TRUE(b.other->DispatchLink(L"plov://L:" + std::to_wstring(tree->GetID()), false));
  EXPECT_EQ(b.other->Model().Selection().SelectedEntry(), tree);
  EXPECT_EQ(b.nl->Model().Selection().SelectedEntry(), b.d.Find(L"boom"));
  // The window's own keys: a page of the window that chose it.
  {
    tcSectionChoosingScope chosen(b.other);
    EXPECT_EQ(registry.Run("section.page.2"), teCommandRun::Ran);
  }
  EXPECT_EQ(b.other->GetNotebook()->GetSelection(), 1);
  EXPECT_EQ(b.nl->GetNotebook()->GetSelection(), 0);
}

}  // namespace
