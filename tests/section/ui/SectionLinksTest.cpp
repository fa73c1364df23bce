// The section window's internal links on a real display: what the view is
// told, the links that leave the program, command scripts in trusted and
// untrusted documents, the click script, structure fixes, entry links
// across sections, quick filters in every target window, the user-filter
// list, tags and match navigation.
#include <sstream>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/notebook.h>

#include "app/DocumentSetup.h"
#include "app/ZVWindowList.h"
#include "common/Privileges.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/filter/CoreFilters.h"
#include "fendcore/filter/MoreFilters.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "fendcore/props/Properties.h"
#include "fendcore/script/Lua.h"
#include "fendcore/script/Trust.h"
#include "common/CommandRegistry.h"
#include "search/MarkupChecks.h"
#include "section/LinkFilters.h"
#include "section/ui/SectionLinks.h"
#include "section/SectionDocs.h"
#include "section/ui/Section.h"
#include "support/ServiceDoubles.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"
#include "DictWindow.h"

namespace {

// The log of the test from its start, read back on demand.
struct LogCapture {
  // The member order matters: path is built from dir, so dir must stay declared first. The
  // destructor closes the log before either member is destroyed, so the log file is no longer open
  // when dir goes.
  testsupport::TempDir dir;
  std::wstring path = dir.wpath() + L"/log.txt";
  LogCapture() { EXPECT_TRUE(kwLogInit(path)); }
  ~LogCapture() { kwLogDone(); }
  // Reads the whole file again on each call, so a check made after a further link sees what that
  // link added. Has() goes through here too.
  std::wstring Text() const {
    std::ifstream in(tToUTF8(path));
    return tFromUTF8(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  bool Has(const std::wstring& s) const { return Text().find(s) != std::wstring::npos; }
};

// Document scripts are trusted only as the test says; answers are kept in
// a file of the test's own.
struct TrustScope {
  // Holds the trust store for this scope, so answers recorded by one test case do not turn up in
  // another.
  testsupport::TempDir dir;
  explicit TrustScope(bool trustAll) {
    tLuaInit();
    tcLuaTrust::SetStorePath(dir.wpath() + L"/trust.txt");
    tcLuaTrust::SetTrustAllDocuments(trustAll);
  }
  // Both settings are static and outlive the object. Putting them back here keeps a case that
  // trusts all documents from changing the result of the next one.
  ~TrustScope() {
    tcLuaTrust::SetTrustAllDocuments(false);
    tcLuaTrust::SetStorePath(L"");
  }
};

TEST(SectionLinks, WhatTheViewIsToldAndWhereLinksGo) {
  tcServiceDoubles doubles;
  DictWindow t({L"ant", L"bee"});
  LogCapture log;
  testsupport::ScopedEnv noShell("NOMYRA_NO_SHELL", "1");
  testsupport::TempDir media;
  ASSERT_EQ(0, system(("mkdir -p '" + media.path() + "/snd/sounds' && touch '" + media.path() +
                       "/snd/sounds/a.mp3' '" + media.path() + "/snd/a.wav.exe' '" + media.path() + "/x.mp3'")
                          .c_str()));
  t.d.doc->GetDictionary()->SetDocumentSoundPath(media.wpath() + L"/snd");
  wxNotebook* nb = t.w->GetNotebook();
  const std::wstring notOpened = L"This link was not opened: only web and mail addresses open from a page.\n";
  const std::wstring mediaNotOpened = L"The media file ../x.mp3 was not opened: only files in the document's sound "
                                      L"folder (" + media.wpath() + L"/snd) open from a page, and this one is not there.";
  struct Case {
    const wchar_t* link;
    bool handled;
    int page;  // the notebook page after the link; -1: unchanged
    std::wstring told;  // the warning the user is shown, if any
  } cases[] = {
      {L"plov://FILTERED/", true, 4, L""},
      {L"FILTERED", true, 4, L""},
      {L"plov://FILTERED/x", true, -1, L""},
      {L"plov://FILTER_UNAPPLY//", true, -1, L""},
      {L"plov://NO_SUCH_WORD:1", true, -1, L""},
      {L"plov://page#anchor", false, -1, L""},
      {L"file:///tmp/page.html", false, -1, L""},
      {L"https://x.example/", true, -1, L""},
      {L"ftp://x.example/", true, -1, notOpened + L"ftp://x.example/"},
      {L"/usr/bin/xterm", true, -1, notOpened + L"/usr/bin/xterm"},
      {L"plov://sounds/a.mp3", true, -1, L""},
      {L"plov://a.wav.exe", true, -1, L""},
      {L"plov://../x.mp3", true, -1, mediaNotOpened},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(tToUTF8(c.link));
    nb->SetSelection(0);
    doubles.messages->shown.clear();
    EXPECT_EQ(tSectionLinkClick(t.w, c.link), c.handled);
    EXPECT_EQ(nb->GetSelection(), c.page < 0 ? 0 : c.page);
    if (c.told.empty()) {
      EXPECT_TRUE(doubles.messages->shown.empty()) << tToUTF8(doubles.messages->shown[0].text);
    } else {
      ASSERT_EQ(1u, doubles.messages->shown.size());
      EXPECT_EQ(c.told, doubles.messages->shown[0].text);
    }
  }
  // Only the web address and the media file inside the sound folder went
  // to the desktop's handler.
  const std::wstring text = log.Text();
  EXPECT_NE(text.find(L"ShellExecute (not started, no user interaction): https://x.example/"), std::wstring::npos);
  // The media file as checked, in a copy of its own the desktop opens.
  bool mediaOpened = false;
  std::wstringstream lines(text);
  for (std::wstring line; std::getline(lines, line);)
    mediaOpened = mediaOpened || (line.find(L"ShellExecute") != std::wstring::npos &&
                                  line.find(L"/a-") != std::wstring::npos && line.find(L".mp3") != std::wstring::npos);
  EXPECT_TRUE(mediaOpened) << tToUTF8(text);
  EXPECT_EQ(text.find(L"a.wav.exe"), std::wstring::npos) << "an internal link with no word";
}

// The three cases separate trust from origin: an untrusted document's script is held back when the
// link comes through the page click, yet runs when the same link is dispatched directly.
TEST(SectionLinks, CommandScriptsRunForTrustedDocumentsFromPages) {
  DictWindow t({L"ant"});
  struct Case {
    bool trusted;
    bool fromPage;
    bool runs;
  } cases[] = {{false, true, false}, {true, true, true}, {false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.trusted) + "/" + std::to_string(c.fromPage));
    // Trust and log are made anew for each case. With one log for all, the RET[42] of the second
    // case would still be found in the third and hide a script that did not run.
    TrustScope trust(c.trusted);
    LogCapture log;
    const std::wstring link = L"plov://LUA_CMD:return 6*7";
    // Both routes must return true, also in the first case where the script is held back. A
    // refused command counts as handled.
    EXPECT_TRUE(c.fromPage ? tSectionLinkClick(t.w, link) : t.w->DispatchLink(link, false));
    // The result 42 of 6*7 does not occur in the link text, so finding it in the log proves that
    // the script was executed and not merely that the link was logged.
    EXPECT_EQ(log.Has(L"RET[42]"), c.runs) << tToUTF8(log.Text());
    EXPECT_TRUE(log.Has(L"LUA_CMD:"));
  }
}

// The script decides before the link is followed: a refusal gives false and leaves the notebook on
// page 0, while a link let through returns true and reaches page 4.
TEST(SectionLinks, TheClickScriptMayDeclineALink) {
  DictWindow t({L"ant"});
  wxNotebook* nb = t.w->GetNotebook();
  struct Case {
    const wchar_t* script;
    bool trusted;
    bool handled;
    int page;
  } cases[] = {
      {L"local w, link = ...%nif link == 'plov://FILTERED' then return 'true' end%nreturn 'no'", true, true, 4},
      {L"return 'no'", true, false, 0},
      {L"return 'TRUE'", true, false, 0},  // only the text "true" lets it through
      {L"return 'no'", false, true, 4},  // an untrusted document's script does not run
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(tToUTF8(c.script));
    TrustScope trust(c.trusted);
    t.d.section->SetClickScript(c.script);
    // Back to page 0, since the first case ends on page 4 and the refused cases after it expect no
    // movement.
    nb->SetSelection(0);
    EXPECT_EQ(tSectionLinkClick(t.w, L"plov://FILTERED"), c.handled);
    EXPECT_EQ(nb->GetSelection(), c.page);
  }
  t.d.section->SetClickScript(L"");
}

// A structure with a parent element and three children a, b, c.
struct StructureWindow : DictWindow {
  tcElement* parent;
  // loose belongs to the DTD like the others but is not made a child of parent, which gives the
  // missing-relation link something to add.
  tcElement *a, *b, *c, *loose;
  // As a member this is made after the DictWindow base and destroyed before it.
  tcServiceDoubles services;
  StructureWindow() : DictWindow({L"ant"}) {
    tcDTD* dtd = d.doc->GetDTD();
    parent = dtd->AddElement(L"p");
    a = dtd->AddElement(L"a");
    b = dtd->AddElement(L"b");
    c = dtd->AddElement(L"c");
    loose = dtd->AddElement(L"loose");
    // The order of this list is the child order the tests start from: a, b, c.
    for (tcElement* e : {a, b, c}) parent->AddChildElement(e, CHILD_ZEROORMORE);
  }
  // Builds the list from the DTD on each call, so a comparison after a link shows the present
  // order.
  std::vector<tcElement*> Children() const {
    std::vector<tcElement*> out;
    for (int i = 0; i < parent->GetNumChildElements(); ++i) out.push_back(parent->GetChildElement(i).GetElement());
    return out;
  }
  // The links name elements by their decimal ID, not by name.
  std::wstring Id(const tcElement* e) const { return std::to_wstring(e->GetID()); }
};

TEST(SectionLinks, StructureFixesNeedThePrivilegeAndAYes) {
  StructureWindow s;
  const std::wstring addLoose = L"plov://FIX_MISSINGCHILDRELATIONINDTD:" + s.Id(s.parent) + L"," + s.Id(s.loose);
  const std::wstring moveAAfterC = L"plov://FIX_ELEMENTORDERINDTD:" + s.Id(s.parent) + L"-" + s.Id(s.c) + L"," + s.Id(s.a);

  // A user without privilege 100 is not asked and changes nothing: he is
  // told why, once for each link.
  tcUserManager* users = s.d.doc->GetUserManager();
  users->SetEnabled(true);
  tcUser* user = users->AddUser(L"ann", L"pw");
  user->RemovePrivilege(PRIV_STRUCTURE);
  ASSERT_TRUE(users->Logon(L"ann", L"pw"));
  s.services.messages->answer = wxYES;
  EXPECT_TRUE(s.w->DispatchLink(addLoose, false));
  EXPECT_TRUE(s.w->DispatchLink(moveAAfterC, false));
  EXPECT_TRUE(s.services.messages->asked.empty());
  EXPECT_EQ(s.parent->FindChildByID(s.loose->GetID()), -1);
  const std::wstring why = tPrivilegeRefusalText(PRIV_STRUCTURE);
  EXPECT_EQ(2, std::count_if(s.services.messages->shown.begin(), s.services.messages->shown.end(),
                             [&](const auto& m) { return m.text == why; }));
  users->Logoff();
  users->SetEnabled(false);

  // What a run of the fix's command answers (a script's, the stress
  // tester's): NotDone where it changed nothing.
  const auto run = [&](teLinkWord word, const std::wstring& link) {
    tcCommandRegistry::tcTargetScope chosen(tCommands(), s.w);
    return tCommands().Run(tLinkCommandName(word), tsCommandArguments{link.substr(link.find(L':', 7) + 1)}, false);
  };
  // No: nothing changes, and the runs say so.
  s.services.messages->answer = wxNO;
  EXPECT_EQ(run(LINK_FIX_MISSINGCHILDRELATIONINDTD, addLoose), teCommandRun::NotDone);
  EXPECT_EQ(run(LINK_FIX_ELEMENTORDERINDTD, moveAAfterC), teCommandRun::NotDone);
  ASSERT_EQ(s.services.messages->asked.size(), 2u);
  EXPECT_EQ(s.services.messages->asked[0].text, L"Are you sure you want to change this child relation in the DTD?");
  EXPECT_EQ(s.services.messages->asked[1].text, L"Are you sure you want to change child element ordering in the DTD?");
  EXPECT_EQ(s.parent->FindChildByID(s.loose->GetID()), -1);
  EXPECT_EQ(s.Children(), (std::vector<tcElement*>{s.a, s.b, s.c}));

  // Yes: the relation is added once, a moves to right after c, and moving
  // an element that already stands after the other changes nothing.
  s.services.messages->answer = wxYES;
  s.d.doc->ClearDirty();
  EXPECT_EQ(run(LINK_FIX_MISSINGCHILDRELATIONINDTD, addLoose), teCommandRun::Ran);
  EXPECT_EQ(run(LINK_FIX_MISSINGCHILDRELATIONINDTD, addLoose), teCommandRun::NotDone) << "added twice";
  EXPECT_EQ(s.parent->GetNumChildElements(), 4);
  EXPECT_TRUE(s.d.doc->IsDirty());
  s.w->DispatchLink(L"plov://FIX_ELEMENTORDERINDTD:" + s.Id(s.parent) + L"-" + s.Id(s.b) + L"," + s.Id(s.a), false);
  EXPECT_EQ(s.Children(), (std::vector<tcElement*>{s.b, s.a, s.c, s.loose}));
  s.w->DispatchLink(L"plov://FIX_ELEMENTORDERINDTD:" + s.Id(s.parent) + L"-" + s.Id(s.b) + L"," + s.Id(s.c), false);
  EXPECT_EQ(s.Children(), (std::vector<tcElement*>{s.b, s.a, s.c, s.loose}));
  s.d.doc->ClearDirty();
}

// One document with three sections, each in its own window.
struct ThreeSections {
  sectiontest::Dict d{{L"ant", L"bee"}};
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxT("Sections"), wxDefaultPosition, wxSize(900, 700));
  std::vector<CSection*> w;
  std::vector<tcLanguage*> sections;
  ThreeSections() {
    tApp()->SetNoUserInteraction(true);
    sections.push_back(d.section);
    for (const wchar_t* name : {L"de", L"fr"}) {
      tcLanguage* s = d.doc->GetDictionary()->AddLanguage(name);
      for (const wchar_t* word : {L"eins", L"zwei"}) {
        tcEntry* e = static_cast<tcEntry*>(d.doc->AllocateElement(d.lemma));
        e->SetLemmaSign(std::wstring(word) + name);
        s->InsertEntry(e);
      }
      sections.push_back(s);
    }
    tDeclareDocumentSettings(d.doc.get());
    tApp()->AppSetDoc(d.doc.get());
    frame->Show();
    for (tcLanguage* s : sections) {
      w.push_back(new CSection(frame, tSectionWindowID(s), d.doc.get(), s));
      tAddZVWindow(w.back());
    }
  }
  ~ThreeSections() {
    tApp()->Switches().bAllSections = false;
    CloseSectionWindows(w, frame);
  }
};

TEST(SectionLinks, EntryLinksReachOtherSectionsWhenAllowed) {
  ThreeSections t;
  // The target lives in the "fr" section while the link is sent from window 0, so following it has
  // to cross sections.
  tcEntry* target = t.sections[2]->GetEntry(1);
  const std::wstring link = L"plov://L:" + std::to_wstring(target->GetID());
  for (bool allowed : {false, true}) {
    SCOPED_TRACE(allowed);
    t.d.doc->GetProperties()->SetBool(L"References", L"AllowRefsToAllSections", allowed);
    for (CSection* w : t.w) w->Model().Selection().SelectEntry(0, true);
    // Handled in both rounds: a link that may not leave its section still returns true and just
    // selects nothing in the other window.
    EXPECT_TRUE(t.w[0]->DispatchLink(link, false));
    EXPECT_EQ(t.w[2]->Model().Selection().SelectedEntry() == target, allowed);
    EXPECT_NE(t.w[0]->Model().Selection().SelectedEntry(), target);
  }
}

TEST(SectionLinks, QuickFiltersInEveryTargetWindow) {
  ThreeSections t;
  const std::wstring link = L"plov://FILTER_CHILD:" + std::to_wstring(t.d.lemma->GetID()) + L",0,13/";
  // One window: only the dispatching one.
  EXPECT_TRUE(t.w[1]->DispatchLink(link, false));
  EXPECT_EQ(t.w[0]->Filters().GetUserFilters().size(), 0u);
  EXPECT_EQ(t.w[1]->Filters().GetUserFilters().size(), 1u);
  EXPECT_EQ(t.w[1]->Filters().GetCurrentFilter(), t.w[1]->Filters().GetUserFilters()[0]);
  // Every section window: each gets a filter of its own, applied.
  tApp()->Switches().bAllSections = true;
  EXPECT_TRUE(t.w[0]->DispatchLink(L"plov://FILTER_PARSEERRORTYPE:0", false));
  for (CSection* w : t.w) {
    ASSERT_EQ(w->Filters().GetUserFilters().size(), w == t.w[1] ? 2u : 1u);
    EXPECT_EQ(w->Filters().GetCurrentFilter(), w->Filters().GetUserFilters().back());
    EXPECT_NE(dynamic_cast<tcFilterDTDValidate*>(w->Filters().GetCurrentFilter()), nullptr);
  }
  EXPECT_NE(t.w[0]->Filters().GetCurrentFilter(), t.w[2]->Filters().GetCurrentFilter());
  // Arguments that do not resolve give no filter anywhere.
  EXPECT_TRUE(t.w[0]->DispatchLink(L"plov://FILTER_CHILD:12", false));
  EXPECT_EQ(t.w[0]->Filters().GetUserFilters().size(), 1u);
  // Undone everywhere; the filters stay listed.
  EXPECT_TRUE(t.w[2]->DispatchLink(L"plov://FILTER_UNAPPLY/", false));
  for (CSection* w : t.w) {
    EXPECT_EQ(w->Filters().GetCurrentFilter(), nullptr);
    EXPECT_FALSE(w->Filters().GetUserFilters().empty());
  }
}

// Each quick-filter word is a command of its own, which the stored page's
// text (its old spelling) reaches through the one link dispatcher.
TEST(SectionLinks, EachQuickFilterWordIsACommandOfItsOwn) {
  DictWindow t({L"ant", L"bee"});
  tcCommandRegistry& registry = tCommands();
  std::set<std::string> names;
  for (const tsLinkFilterWord& row : tLinkFilterWords()) {
    const tsCommand* command = registry.FindLink(kSectionLinksPage, tLinkWordName(row.word));
    ASSERT_NE(command, nullptr) << tToUTF8(tLinkWordName(row.word));
    EXPECT_TRUE(names.insert(command->name).second) << command->name << " follows two words";
    EXPECT_NE(row.build != nullptr, row.findReady != nullptr) << command->name << ": builds or picks, not both";
    EXPECT_EQ(row.findReady != nullptr, row.newReady != nullptr) << command->name;
  }
  const std::wstring lemma = std::to_wstring(t.d.lemma->GetID());
  const struct {
    std::wstring link;
    const char* command;
    std::function<bool(tcFilter*)> made;
  } cases[] = {
      {L"plov://FILTER_ELEMENT:" + lemma, "link.filter_element",
       [&](tcFilter* f) { auto* e = dynamic_cast<tcFilterElement*>(f); return e && e->m_pElement == t.d.lemma; }},
      // (The statistics' "part of the set" link, which once made the
      // exact-set filter.)
      {L"plov://FILTER_CHILD_PATTERN_SUB:" + lemma, "link.filter_child_pattern_sub",
       [](tcFilter* f) { auto* p = dynamic_cast<tcFilterChildPattern*>(f); return p && p->m_bSub; }},
      {L"plov://FILTER_CHILD_PATTERN:" + lemma, "link.filter_child_pattern",
       [](tcFilter* f) { auto* p = dynamic_cast<tcFilterChildPattern*>(f); return p && !p->m_bSub; }},
      {L"plov://FILTER/tcFilterMarkupOrBracketError/", "link.filter",
       [](tcFilter* f) { return dynamic_cast<tcFilterMarkupOrBracketError*>(f) != nullptr; }},
      {L"plov://FILTER_REFTYPE/0", "link.filter_reftype",
       [](tcFilter* f) { return dynamic_cast<tcFilterRefType*>(f) != nullptr; }},
      {L"plov://FILTER_NUMREFSCOUNT/1,0", "link.filter_numrefscount",
       [](tcFilter* f) { return dynamic_cast<tcFilterNumRefsCount*>(f) != nullptr; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.link));
    const tsCommand* command = registry.FindLink(kSectionLinksPage, tLinkWordName(tParseLink(c.link).word));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->name, c.command);
    t.w->Filters().UnapplyFilterIfAny();
    EXPECT_TRUE(t.w->DispatchLink(c.link, true));
    EXPECT_TRUE(c.made(t.w->Filters().GetCurrentFilter()));
  }
  // A class name the error check does not write makes no filter.
  t.w->Filters().UnapplyFilterIfAny();
  EXPECT_TRUE(t.w->DispatchLink(L"plov://FILTER/tcFilterText/", true));
  EXPECT_EQ(t.w->Filters().GetCurrentFilter(), nullptr);
}

TEST(SectionLinks, AFullUserFilterListStillAppliesTheFilter) {
  DictWindow t({L"ant", L"bee"});
  // The limit counts every condition of the window, the tree's own too.
  while (t.w->Filters().ConditionCount() <= CFilterPart::kMaxUserFilters)
    ASSERT_TRUE(t.w->Filters().AddTemporaryUserFilter(new tcFilterText(L"x")));
  // The loop ends at the first count above kMaxUserFilters, one past the limit.
  EXPECT_EQ(t.w->Filters().ConditionCount(), 10001u);
  const size_t full = t.w->Filters().GetUserFilters().size();
  EXPECT_FALSE(t.w->Filters().AddTemporaryUserFilter(nullptr));
  for (const wchar_t* link : {L"plov://FILTER_NUMREFSCOUNT/-2,4", L"plov://FILTER_NUMREFSCOUNT/1,0"}) {
    EXPECT_TRUE(t.w->DispatchLink(link, false));
    // The filter is applied without being listed: the size stays as it was while the current
    // filter is of the link's class.
    EXPECT_EQ(t.w->Filters().GetUserFilters().size(), full);
    ASSERT_NE(dynamic_cast<tcFilterNumRefsCount*>(t.w->Filters().GetCurrentFilter()), nullptr);
  }
  // The mode is the first number of the last link, "1,0". It shows that the second link's filter
  // replaced the one made from "-2,4".
  EXPECT_EQ(dynamic_cast<tcFilterNumRefsCount*>(t.w->Filters().GetCurrentFilter())->m_nMode, 1);
  EXPECT_EQ(t.w->Model().List().NumRows(), 2) << "no entry has fewer than 4 references";
}

TEST(SectionLinks, TagsFromResultsNextTaggedAndViewTagged) {
  DictWindow t({L"a0", L"a1", L"a2", L"a3", L"a4", L"a5"});
  auto id = [&](int row) { return std::to_wstring(t.w->Model().List().RowEntry(row)->GetID()); };
  // The link toggles: row 1 is tagged once, row 4 is tagged and then untagged. With row 3 added
  // below, two tags remain.
  for (int row : {1, 4, 4}) t.w->DispatchLink(L"plov://SEARCH_TAG_ENTRY:" + id(row), false);
  EXPECT_TRUE(t.w->Tags().IsTagged(t.w->Model().List().RowEntry(1)));
  EXPECT_FALSE(t.w->Tags().IsTagged(t.w->Model().List().RowEntry(4))) << "tagged, then untagged";
  t.w->DispatchLink(L"plov://SEARCH_TAG_ENTRY:" + id(3), false);
  EXPECT_TRUE(t.w->DispatchLink(L"plov://SEARCH_TAG_ENTRY:999999", false)) << "no such entry: handled, nothing";
  EXPECT_EQ(t.w->Tags().GetNumTagged(), 2u);

  // Starts on row 0, ahead of both tagged rows, so the search has to give row 1, then row 3, then
  // nothing.
  t.w->Model().Selection().SelectEntry(t.w->Model().List().RowEntry(0)->GetID(), true);
  wxYield();
  ASSERT_TRUE(t.w->Tags().SelectNextTagged());
  EXPECT_EQ(t.ListSelection(), 1);
  wxYield();
  ASSERT_TRUE(t.w->Tags().SelectNextTagged());
  EXPECT_EQ(t.ListSelection(), 3);
  wxYield();
  EXPECT_FALSE(t.w->Tags().SelectNextTagged()) << "no wrap-around";
  EXPECT_EQ(t.ListSelection(), 3);

  t.w->Tags().ViewTagged();
  const std::string page = t.w->Preview().GetPreviewPage();
  EXPECT_NE(page.find("a1"), std::string::npos);
  EXPECT_NE(page.find("a3"), std::string::npos);
  EXPECT_EQ(page.find("a5"), std::string::npos);
  // The tagged entries are written in list order.
  EXPECT_LT(page.find("a1"), page.find("a3"));
  EXPECT_NE(page.find("font-family: Arial; margin: 6px; font-size: 1em"), std::string::npos);
  t.w->Tags().ClearAllTags();
  // A known page is put up first, so that the check below can tell "left alone" from "replaced by
  // an empty page".
  t.w->Preview().DisplayHTML("<html><body>before</body></html>");
  t.w->Tags().ViewTagged();
  EXPECT_EQ(t.w->Preview().GetPreviewPage(), "<html><body>before</body></html>") << "an empty set shows nothing";
}

// A document whose entries load on demand, every load answered but those
// of the entries listed (deleted elsewhere, a store that failed).
class tcFailingLoadIO : public tcIO {
 public:
  bool LoadEntry(tcNode* entry, bool& invalidated, bool) override {
    invalidated = false;
    return failing.count(entry->GetID()) == 0;
  }
  std::set<uint32_t> failing;
};

// The IO keeps the document for the scope, telling the test's reporter.
struct tsKeptBy {
  tcIO& io;
  tcTestReporter reporter;
  std::unique_ptr<tcCheckoutController> controller;
  tsKeptBy(tcIO& keeping, tcDocument* doc) : io(keeping) {
    io.SetReporter(&reporter);
    io.AttachDoc(doc);
    controller = std::make_unique<tcCheckoutController>(doc);
    controller->SetIO(&io);
  }
  ~tsKeptBy() {
    controller.reset();
    io.SetReporter(nullptr);
    io.DetachDoc();
  }
};

// A tagged entry that cannot be loaded is left off the page of the tagged
// entries, and the user is told which, so the page does not look whole.
TEST(SectionLinks, ViewTaggedTellsTheEntriesItLeftOff) {
  DictWindow t({L"a0", L"a1", L"a2", L"a3"});
  tcFailingLoadIO io;
  tsKeptBy kept(io, t.d.doc.get());
  tcTestReporter& reporter = kept.reporter;
  for (const wchar_t* hw : {L"a1", L"a2", L"a3"})
    t.w->DispatchLink(L"plov://SEARCH_TAG_ENTRY:" + std::to_wstring(t.d.Find(hw)->GetID()), false);
  io.failing = {t.d.Find(L"a2")->GetID()};
  t.w->Tags().ViewTagged();
  const std::string page = t.w->Preview().GetPreviewPage();
  EXPECT_NE(page.find("a1"), std::string::npos);
  EXPECT_EQ(page.find("a2"), std::string::npos);
  EXPECT_NE(page.find("a3"), std::string::npos);
  EXPECT_EQ(reporter.Texts(teReportSeverity::Warning),
            std::vector<std::wstring>{L"1 of the entries could not be loaded and were left out of the run: a2."});
  // Every tagged entry there: nothing more is told.
  io.failing.clear();
  t.w->Tags().ViewTagged();
  EXPECT_NE(t.w->Preview().GetPreviewPage().find("a2"), std::string::npos);
  EXPECT_EQ(reporter.Texts(teReportSeverity::Warning).size(), 1u);
}

// A translation memory kept where its entries load on demand: the entries
// that hold its units are read before its list is made. One that cannot be
// read (deleted elsewhere, a store that failed) leaves its units out of the
// list, and the user is told which, so that the list does not look whole.
class tcOnDemandIO : public tcIO {
 public:
  bool IsNodeLoaded(const tcNode* node) override { return read.count(node->GetID()) > 0; }
  bool LoadEntry(tcNode* entry, bool& invalidated, bool) override {
    invalidated = false;
    if (failing.count(entry->GetID())) return false;
    read.insert(entry->GetID());
    return true;
  }
  std::set<uint32_t> read, failing;
};

TEST(InterchangeList, AnEntryWhoseUnitsCannotBeReadIsToldLeftOutOfTheList) {
  DictWindow t({L"a0", L"a1", L"a2"});
  t.d.doc->SetDocumentType(L"TMX");
  tcOnDemandIO io;
  tsKeptBy kept(io, t.d.doc.get());
  tcTestReporter& reporter = kept.reporter;
  const uint32_t a1 = t.d.Find(L"a1")->GetID();
  io.failing = {a1};
  t.w->Model().List().RebuildRows();
  EXPECT_EQ(io.read, (std::set<uint32_t>{t.d.Find(L"a0")->GetID(), t.d.Find(L"a2")->GetID()}));
  EXPECT_EQ(reporter.Texts(teReportSeverity::Warning),
            std::vector<std::wstring>{
                L"1 of the entries that hold units of the list could not be read, and their units are not listed: a1."});
  // Read now: nothing more is told.
  io.failing.clear();
  t.w->Model().List().RebuildRows();
  EXPECT_EQ(io.read.count(a1), 1u);
  EXPECT_EQ(reporter.Texts(teReportSeverity::Warning).size(), 1u);
}

TEST(SectionLinks, NextFilterMatchMovesTheSelection) {
  DictWindow t({L"ant", L"bee", L"cat", L"dog"});
  LogCapture log;
  tcFilterText filter(L"o");  // dog only
  // Starting on bee makes the search pass over cat, which has no "o", before it reaches dog.
  t.w->Model().Selection().SelectEntry(t.d.Find(L"bee")->GetID(), true);
  t.w->Filters().SelectNextFilterMatch(&filter, false);
  EXPECT_EQ(t.w->Model().Selection().SelectedEntry(), t.d.Find(L"dog"));
  tcFilterText none(L"zzz");
  // With no matching entry the search has to end by itself; the selection stays on dog and the log
  // records the loop protection.
  t.w->Filters().SelectNextFilterMatch(&none, false);
  EXPECT_EQ(t.w->Model().Selection().SelectedEntry(), t.d.Find(L"dog"));
  EXPECT_TRUE(log.Has(L"Infinite loop protection"));
  EXPECT_TRUE(log.Has(L"tCMD_SELECT_NEXT_FILTER_MATCH"));
}

TEST(SectionLinks, PagesNeverCarryCommandLinksFromDocumentValues) {
  // Two forms of the same danger: a headword that is a complete anchor element, and one that is
  // nothing but a command address.
  DictWindow t({L"<a href=\"plov://LUA_CMD:os.exit(1)\">x</a>", L"plov://UI_CMD:1"});
  for (int row = 0; row < t.w->Model().List().NumRows(); ++row) {
    std::string html;
    t.w->Preview().GetEntryHTML(html, t.w->Model().List().RowEntry(row), false);
    // Only a live href is ruled out. The headword's text may still appear in the page as plain
    // characters.
    EXPECT_EQ(html.find("href=\"plov://LUA_CMD"), std::string::npos) << html;
    EXPECT_EQ(html.find("href=\"plov://UI_CMD"), std::string::npos) << html;
  }
}

}  // namespace
