// The model of a section window without a window: its rows, the shown row,
// the selection, the marks and the filter, the notices the parts follow,
// and the document's events it follows itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SectionDocs.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/events/Events.h"
#include "fendcore/filter/CoreFilters.h"
#include "fendcore/misc/Snapshots.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Users.h"
#include "fendcore/work/Locks.h"
#include "section/EntryActions.h"
#include "section/SectionModel.h"
#include "support/ServiceDoubles.h"

using sectiontest::Dict;

namespace {

std::string Name(const tcNode* node) {
  if (!node) return "-";
  const tcEntry* e = tNodeCast<const tcEntry>(node);
  return e ? tToUTF8(e->GetLemmaSignL()) : "node";
}

// Every notice of the model, in the order given, as short lines.
struct Notices {
  std::vector<std::string> lines;
  explicit Notices(tcSectionModel& m) {
    m.List().RowsRebuilt.Connect([this] { lines.push_back("rebuilt"); });
    m.List().RowsMoved.Connect([this](int from) { lines.push_back("moved " + std::to_string(from)); });
    m.List().RowChanged.Connect([this](int row) { lines.push_back("row " + std::to_string(row)); });
    m.List().RowsStale.Connect([this] { lines.push_back("stale rows"); });
    m.Selection().RowShown.Connect([this](int row) { lines.push_back("shown " + std::to_string(row)); });
    m.List().BulkRemoval.Connect([this](bool begins) { lines.push_back(begins ? "bulk begins" : "bulk ends"); });
    m.EntryLeaving.Connect([this](tcEntry* e) { lines.push_back("leaving " + Name(e)); });
    m.EntryChanged.Connect([this](tcEntry* e) { lines.push_back("changed " + Name(e)); });
    m.Marks().MarksChanged.Connect([this](const tcEntry* e, teSectionMark mark) {
      const char* kinds[] = {"tags", "check-out", "snapshot", "saved"};
      lines.push_back(std::string("marks ") + kinds[static_cast<int>(mark)] + " " + Name(e));
    });
    m.Selection().NodeSelected.Connect([this](tcNode* n, bool follow) { lines.push_back("node " + Name(n) + (follow ? "" : " later")); });
    m.Selection().EntrySelected.Connect([this](tcEntry* e) { lines.push_back("entry " + Name(e)); });
    m.Filtering().FilterChanged.Connect([this] { lines.push_back("filter"); });
    m.Stale.Connect([this](int views) { lines.push_back("stale " + std::to_string(views)); });
  }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(lines);
    return out;
  }
};

std::vector<std::string> Rows(const tcSectionModel& m) {
  std::vector<std::string> out;
  for (int i = 0; i < m.List().NumRows(); ++i) out.push_back(Name(m.List().RowEntry(i)));
  return out;
}

typedef std::vector<std::string> Lines;

// A check-out controller that can tell its status notice.
class NoticeCheckouts : public sectiontest::Checkouts {
 public:
  using sectiontest::Checkouts::Checkouts;
  void StatusChanged(tcEntry* entry) { NotifyStatusChange(entry); }
};

TEST(SectionModel, ASelectionIsToldNodeFirstThenEntryAndPublishedInTheSlotsHandedIn) {
  tcServiceDoubles services;
  Dict d({L"cat", L"dog", L"emu"});
  std::vector<tcSection> slots;
  tcSectionModel m(d.doc.get(), d.section, &slots);
  m.List().RebuildRows();
  Notices n(m);
  ASSERT_EQ(Rows(m), (Lines{"cat", "dog", "emu"}));

  m.Selection().SelectEntry(d.Find(L"dog")->GetID(), false);
  EXPECT_EQ(n.Take(), (Lines{"shown 1", "node dog", "entry dog"}));
  EXPECT_EQ(m.Selection().SelectedEntry(), d.Find(L"dog"));
  EXPECT_EQ(m.Selection().SelectedEntryLoad(), teEntryLoad::Loaded);
  EXPECT_EQ(m.Selection().CurrentRow(), 1);
  ASSERT_GE(slots.size(), 1u);
  EXPECT_EQ(slots[0].pLanguage, d.section);
  EXPECT_EQ(slots[0].pSelectedEntry, d.Find(L"dog"));
  const unsigned serial = m.Selection().SelectionSerial();

  // The same entry again is nothing to do, unless forced or unless the
  // views showed something else meanwhile.
  m.Selection().SelectEntry(d.Find(L"dog")->GetID(), false);
  EXPECT_EQ(n.Take(), (Lines{"shown 1"}));
  EXPECT_EQ(m.Selection().SelectionSerial(), serial);
  m.Selection().ExpectReselect();
  m.Selection().SelectEntry(d.Find(L"dog")->GetID(), false);
  EXPECT_EQ(n.Take(), (Lines{"shown 1", "entry dog"}));
  m.Selection().SelectEntry(d.Find(L"dog")->GetID(), true);
  EXPECT_EQ(n.Take(), (Lines{"shown 1", "node dog", "entry dog"}));

  // A node of another entry is not selected; one of the entry is.
  m.Selection().SelectNode(d.Find(L"cat"), true);
  EXPECT_EQ(m.Selection().SelectedNode(), nullptr);
  n.Take();
  m.Selection().SelectNode(d.Find(L"dog"), true);
  EXPECT_EQ(n.Take(), (Lines{"node dog"}));

  m.Selection().SelectEntry(0, false);
  EXPECT_EQ(n.Take(), (Lines{"node -", "entry -"}));
  EXPECT_EQ(slots[0].pSelectedEntry, nullptr);
  EXPECT_EQ(m.Selection().CurrentRow(), -1);
}

// The main window shows one document (its first section's "dog" selected);
// a model of another document, which no window hands slots (a listing, a
// server session's), selects its own entries: the main window's slot keeps
// its section and entry, so what acts on the selected entry (the entry's
// export, the entries kept from being reloaded) acts on the window's.
TEST(SectionModel, AModelHandedNoSlotsLeavesTheMainWindowsSelectionAlone) {
  tcServiceDoubles services;
  Dict shown({L"cat", L"dog"}), other({L"ant", L"bee"});
  tApp()->AppSetDoc(shown.doc.get());
  tcSection slot;
  slot.pLanguage = shown.section;
  slot.pSelectedEntry = slot.pSelectedNode = shown.Find(L"dog");
  tApp()->aSections = {slot};
  tApp()->SetSelectedSection(0);
  {
    tcSectionModel m(other.doc.get(), other.section);
    m.List().RebuildRows();
    m.Selection().SelectEntry(other.Find(L"bee")->GetID(), false);
    ASSERT_EQ(m.Selection().SelectedEntry(), other.Find(L"bee"));
    m.Selection().SelectEntry(0, false);
  }
  ASSERT_EQ(tApp()->aSections.size(), 1u);
  EXPECT_EQ(tApp()->aSections[0].pLanguage, shown.section);
  EXPECT_EQ(tApp()->aSections[0].pSelectedEntry, shown.Find(L"dog"));
  EXPECT_EQ(tApp()->aSections[0].pSelectedNode, shown.Find(L"dog"));
  tApp()->AppSetDoc(nullptr);
}

// The rows and the selection follow an entry deleted elsewhere (another
// window, a script, the document server); the window's own deletion only
// leaves the marks, its list follows what the window does itself.
TEST(SectionModel, AnEntryDeletedElsewhereTakesItsRowsMarksAndTheSelectionAlong) {
  tcServiceDoubles services;
  Dict d({L"cat", L"dog", L"emu", L"gnu"});
  tcSectionModel m(d.doc.get(), d.section);
  int window = 0;
  m.SetWindow(&window);
  m.List().RebuildRows();
  m.FollowDocument();
  m.Selection().SelectEntry(d.Find(L"dog")->GetID(), false);
  m.Marks().Tag(d.Find(L"dog"));
  m.Marks().Tag(d.Find(L"emu"));
  Notices n(m);

  Evt_EntryPreDelete.Trigger(nullptr, d.Find(L"dog"));
  EXPECT_EQ(Rows(m), (Lines{"cat", "emu", "gnu"}));
  EXPECT_FALSE(m.Marks().IsTagged(d.Find(L"dog")));
  EXPECT_EQ(m.Selection().SelectedEntry(), nullptr);
  // The list keeps a row marked where the entry was.
  EXPECT_EQ(m.Selection().ShownRow(), 1);
  EXPECT_EQ(n.Take(), (Lines{"leaving dog", "moved 0", "shown 1", "node -",
                             "stale " + std::to_string(kViewTree | kViewReferences | kViewPreview | kViewList)}));

  // Sent by the window itself: marks go, the rows stay for the window.
  Evt_EntryPreDelete.Trigger(&window, d.Find(L"emu"));
  EXPECT_EQ(Rows(m), (Lines{"cat", "emu", "gnu"}));
  EXPECT_FALSE(m.Marks().IsTagged(d.Find(L"emu")));
  EXPECT_EQ(n.Take(), (Lines{"leaving emu"}));

  // An entry of another section is none of the model's.
  tcLanguage* other = d.doc->GetDictionary()->AddLanguage(L"de");
  tcEntry* eins = static_cast<tcEntry*>(d.doc->AllocateElement(d.lemma));
  eins->SetLemmaSign(L"eins");
  other->InsertEntry(eins);
  Evt_EntryPreDelete.Trigger(nullptr, eins);
  EXPECT_EQ(n.Take(), Lines{});

  // Once it stops following, the document's events pass it by.
  m.StopFollowing();
  Evt_EntryPreDelete.Trigger(nullptr, d.Find(L"cat"));
  EXPECT_EQ(Rows(m), (Lines{"cat", "emu", "gnu"}));
  EXPECT_EQ(n.Take(), Lines{});
}

TEST(SectionModel, AnEntryChangedIsListedAgainAndTheViewsToldOnlyWhenTheChangeCameFromElsewhere) {
  tcServiceDoubles services;
  int window = 0, field = 0;
  const struct {
    const char* from;
    const void* sender;
    Lines told;
  } cases[] = {
      {"elsewhere", nullptr, {"row 1", "changed dog", "stale rows"}},
      {"the window itself", &window, {}},
      {"a field of its own panes", &field, {"row 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    Dict d({L"cat", L"dog"});
    tcSectionModel m(d.doc.get(), d.section);
    m.SetWindow(&window);
    m.SetOwnEditorTest([&field](const void* sender) { return sender == &field; });
    m.List().RebuildRows();
    m.FollowDocument();
    Notices n(m);
    Evt_EntryChanged.Trigger(const_cast<void*>(c.sender), d.Find(L"dog"));
    Lines told = n.Take();
    // The row's text: without an index the row is drawn again.
    EXPECT_EQ(told, c.told);
  }
}

TEST(SectionModel, AFilterListsItsEntriesAndAnEntryItHidesGetsItsRowWhenSelected) {
  tcServiceDoubles services;
  Dict d({L"cat", L"cow", L"dog"});
  tcSectionModel m(d.doc.get(), d.section);
  m.List().RebuildRows();
  m.FollowDocument();
  m.Selection().SelectEntry(d.Find(L"cat")->GetID(), false);
  Notices n(m);
  tcFilterText filter(L"c");
  m.Filtering().SetFilter(&filter);
  EXPECT_EQ(Rows(m), (Lines{"cat", "cow"}));
  EXPECT_TRUE(m.Filtering().IsFiltered());
  Lines told = n.Take();
  EXPECT_EQ(told.back(), "filter");
  // The rebuilt list selects the entry again at the idle pass.
  EXPECT_EQ(m.Selection().SelectedEntry(), nullptr);
  m.DoIdleWork();
  EXPECT_EQ(m.Selection().SelectedEntry(), d.Find(L"cat"));

  m.Selection().SelectEntry(d.Find(L"dog")->GetID(), false);
  EXPECT_EQ(Rows(m), (Lines{"cat", "cow", "dog"}));
  EXPECT_EQ(m.Selection().SelectedEntry(), d.Find(L"dog"));

  // Entries inserted in bulk under a filter remove the filter: the new
  // entries are listed with the others, the selection kept.
  d.Add(L"ant");
  Evt_LemmasInserted.Trigger(nullptr, d.section);
  EXPECT_FALSE(m.Filtering().IsFiltered());
  EXPECT_EQ(Rows(m), (Lines{"ant", "cat", "cow", "dog"}));
  EXPECT_EQ(m.Selection().SelectedEntry(), d.Find(L"dog"));
  m.StopFollowing();
  d.doc->SetFilter(0, nullptr);
}

// A filter that leaves the selected entry out lists only what it picks,
// also after the idle pass: the entry is not selected again with a row of
// its own, and nothing is selected.
TEST(SectionModel, AFilterThatLeavesTheSelectedEntryOutDoesNotListItAtTheIdlePass) {
  tcServiceDoubles services;
  Dict d({L"cat", L"cow", L"dog"});
  tcSectionModel m(d.doc.get(), d.section);
  m.List().RebuildRows();
  m.FollowDocument();
  const struct {
    const wchar_t* text;
    Lines rows;
  } cases[] = {{L"c", {"cat", "cow"}}, {L"zebra", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.text));
    d.doc->SetFilter(0, nullptr);
    m.List().RebuildRows();
    m.Selection().SelectEntry(d.Find(L"dog")->GetID(), false);
    ASSERT_EQ(m.Selection().SelectedEntry(), d.Find(L"dog"));
    tcFilterText filter(c.text);
    m.Filtering().SetFilter(&filter);
    m.DoIdleWork();
    EXPECT_EQ(Rows(m), c.rows);
    EXPECT_EQ(m.Selection().SelectedEntry(), nullptr);
    m.Filtering().SetFilter(nullptr);
  }
  m.StopFollowing();
  d.doc->SetFilter(0, nullptr);
}

TEST(SectionModel, ABulkRemovalClosesTheRowsUpOnceAndSelectsTheRowAfterTheSelectedEntry) {
  tcServiceDoubles services;
  Dict d({L"a", L"b", L"c", L"d", L"e"});
  tcSectionModel m(d.doc.get(), d.section);
  m.List().RebuildRows();
  m.Selection().SelectEntry(d.Find(L"c")->GetID(), false);
  Notices n(m);
  m.List().BeginBulkRemoval();
  m.List().BeginBulkRemoval();
  for (const wchar_t* w : {L"b", L"c"}) {
    m.List().UnlistEntry(d.Find(w));
    m.Selection().ForgetEntry(d.Find(w));
  }
  m.List().EndBulkRemoval();
  EXPECT_TRUE(m.List().InBulkRemoval());
  EXPECT_EQ(n.Take(), (Lines{"bulk begins", "node -"}));
  m.List().EndBulkRemoval();
  EXPECT_FALSE(m.List().InBulkRemoval());
  EXPECT_EQ(Rows(m), (Lines{"a", "d", "e"}));
  EXPECT_EQ(m.Selection().SelectedEntry(), d.Find(L"d"));
  Lines told = n.Take();
  ASSERT_GE(told.size(), 3u);
  EXPECT_EQ(told[0], "moved 0");
  EXPECT_EQ(told[1], "bulk ends");
  EXPECT_EQ(told.back(), "stale rows");
}

TEST(SectionModel, MarksAreToldAndASaveTakesTheCheckOutMarks) {
  tcServiceDoubles services;
  Dict d({L"cat", L"dog"});
  NoticeCheckouts checkouts(d.doc.get());
  tcSectionModel m(d.doc.get(), d.section);
  m.List().RebuildRows();
  m.FollowDocument();
  Notices n(m);
  m.Marks().Tag(d.Find(L"cat"));
  m.Marks().ChangeTags([&](tcTagSet& tags) { tags.Tag(d.Find(L"dog")); });
  EXPECT_EQ(m.Marks().NumTagged(), 2u);
  checkouts.StatusChanged(d.Find(L"dog"));
  EXPECT_EQ(m.Marks().CheckedOut().count(d.Find(L"dog")), 1u);
  m.Marks().DocumentSaved();
  EXPECT_TRUE(m.Marks().CheckedOut().empty());
  EXPECT_EQ(n.Take(), (Lines{"marks tags cat", "marks tags -", "marks check-out dog", "marks saved -"}));
  m.StopFollowing();
  checkouts.StatusChanged(d.Find(L"cat"));
  EXPECT_TRUE(m.Marks().CheckedOut().empty()) << "no notice after it stopped following";
}

// Snapshots change only through the model, each change told once: a pause
// stops the snapshots taken as entries change but not those read from a
// file, and keeps its count; clearing an entry without one tells nothing.
TEST(SectionModel, SnapshotsChangeThroughTheModelAndAreTold) {
  tcServiceDoubles services;
  Dict d({L"cat", L"dog", L"emu"});
  tcSectionModel m(d.doc.get(), d.section);
  Notices n(m);
  tcEntry* cat = d.Find(L"cat");
  tcEntry* dog = d.Find(L"dog");
  tcEntry* emu = d.Find(L"emu");
  EXPECT_TRUE(m.Marks().TakeSnapshot(cat, "<p>cat</p>"));
  EXPECT_TRUE(m.Marks().Snapshots().HaveSnapshot(cat->GetID()));

  EXPECT_TRUE(m.Marks().TogglePauseSnapshots());
  EXPECT_TRUE(m.Marks().SnapshotsPaused());
  EXPECT_FALSE(m.Marks().TakeSnapshot(dog, "<p>dog</p>"));
  m.Marks().TakeSnapshots({{dog->GetID(), "<p>dog</p>"}, {emu->GetID(), "<p>emu</p>"}});
  EXPECT_TRUE(m.Marks().Snapshots().HaveSnapshot(dog->GetID()));
  EXPECT_TRUE(m.Marks().SnapshotsPaused()) << "reading snapshots keeps the pause";
  EXPECT_FALSE(m.Marks().TogglePauseSnapshots());

  m.Marks().ClearSnapshot(emu);
  m.Marks().ClearSnapshot(emu);
  EXPECT_FALSE(m.Marks().Snapshots().HaveSnapshot(emu->GetID()));
  EXPECT_EQ(n.Take(), (Lines{"marks snapshot cat", "marks snapshot -", "marks snapshot emu"}));

  bool toldFormat = false;
  m.Settings().SettingsChanged.Connect([&](bool format) { toldFormat = format; });
  m.Settings().ChangeFormat([](SFormat& f) { f.bTimestamps = !f.bTimestamps; });
  EXPECT_TRUE(toldFormat);
}

// A node inserted into the selected entry while the document is locked for
// writing (a save, a server's update) is shown once the lock is gone: the
// idle pass selects the entry again.
TEST(SectionModel, UnderTheWriteLockTheSelectedEntryIsSelectedAgainAtTheIdlePass) {
  tcServiceDoubles services;
  Dict d({L"cat", L"dog"});
  tcSectionModel m(d.doc.get(), d.section);
  m.List().RebuildRows();
  m.FollowDocument();
  tcEntry* dog = d.Find(L"dog");
  m.Selection().SelectEntry(dog->GetID(), false);
  tcNode* added = d.doc->AllocateElement(d.lemma);
  dog->AddChildLast(added);
  Notices n(m);
  d.doc->GetLock().LockWrite();
  Evt_NodeInserted.Trigger(nullptr, added);
  d.doc->GetLock().UnlockWrite();
  EXPECT_EQ(n.Take(), Lines{});
  m.DoIdleWork();
  EXPECT_EQ(n.Take(), (Lines{"shown 1", "node dog", "entry dog"}));
  m.StopFollowing();
}

// The selected entry's term, which the program copies and hands to text
// commands, is empty where the user at work may not see the headword; its
// label, which the status bar shows, is then the entry's id in brackets.
TEST(SectionModel, TheSelectedEntryIsNamedByWhatTheUserMaySeeOfIt) {
  tcServiceDoubles services;
  Dict d({L"cat", L"dog"}, true);
  tcSectionModel m(d.doc.get(), d.section);
  m.List().RebuildRows();
  tcEntry* dog = d.Find(L"dog");
  m.Selection().SelectEntry(dog->GetID(), false);
  ASSERT_EQ(m.Selection().SelectedEntry(), dog);
  tcUserManager* users = d.doc->GetUserManager();
  users->SetEnabled(true);
  for (const bool sees : {true, false}) {
    SCOPED_TRACE(sees ? "sees the headword" : "may not see it");
    const wchar_t* name = sees ? L"sees" : L"blind";
    tcUser* u = users->AddUser(name, L"pw");
    ASSERT_NE(u, nullptr);
    u->SetAllPrivileges(true);
    if (!sees) u->SetAttrPrivileges(d.lemma->GetID(), kHeadwordAttributeID, ATTRRIGHT_EDIT);
    users->Logoff();
    ASSERT_TRUE(users->Logon(name, L"pw"));
    EXPECT_EQ(m.Selection().SelectedEntryTerm(), sees ? L"dog" : L"");
    EXPECT_EQ(tSelectedEntryLabel(m.Selection(), m.IsTermbase()), sees ? L"dog" : L"(" + std::to_wstring(dog->GetID()) + L")");
  }
  users->Logoff();
  users->SetEnabled(false);
}

// An open list follows a change of the rights of the user at work at its
// next idle pass: entries made "dog", "cat", "bank" are listed by their
// headwords while he sees them, by their IDs once his rights say he may
// not (told by the users window, Evt_PrivilegesChanged), and by the
// headwords again once he may (told as the poll tells it, by logging him
// off and on again); a change that leaves the order as it is draws the
// rows again.
TEST(SectionModel, ThePlainListFollowsAChangeOfRightsAtTheIdlePass) {
  tcServiceDoubles services;
  Dict d({L"dog", L"cat", L"bank"}, true);
  tcUserManager* users = d.doc->GetUserManager();
  users->SetEnabled(true);
  tcUser* u = users->AddUser(L"bob", L"pw");
  ASSERT_NE(u, nullptr);
  ASSERT_TRUE(users->Logon(L"bob", L"pw"));
  tcSectionModel m(d.doc.get(), d.section);
  m.List().RebuildRows();
  m.FollowDocument();
  Notices n(m);
  ASSERT_EQ(Rows(m), (Lines{"bank", "cat", "dog"}));
  struct Step {
    const char* what;
    uint32_t hidden;  // the entries' field he may not see, 0: none
    bool byPoll;
    Lines rows;
    const char* told;  // the list's notice
  } const steps[] = {
      {"the headword taken from him", kHeadwordAttributeID, false, {"dog", "cat", "bank"}, "rebuilt"},
      {"given back, the users read again", 0, true, {"bank", "cat", "dog"}, "rebuilt"},
      {"the number taken: the order stands", kHomNumAttributeID, false, {"bank", "cat", "dog"}, "stale rows"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    u->ClearAttrPrivileges();
    if (step.hidden) u->SetAttrPrivileges(d.lemma->GetID(), step.hidden, ATTRRIGHT_EDIT);
    if (step.byPoll) {
      users->Logoff();
      ASSERT_TRUE(users->Logon(L"bob", L"pw"));
    } else {
      Evt_PrivilegesChanged.Trigger(u, d.doc.get());
    }
    n.Take();
    m.DoIdleWork();
    EXPECT_EQ(Rows(m), step.rows);
    const Lines told = n.Take();
    EXPECT_NE(std::find(told.begin(), told.end(), step.told), told.end());
  }
  m.StopFollowing();
  users->Logoff();
  users->SetEnabled(false);
}

// Copy headword's text of a termbase's concept, which has no headword of
// its own: the term of the field the list goes by, else (the concept has
// none of that field) its first term the user at work may see; where he
// may see no term, nothing, and the command says why.
TEST(SectionModel, AConceptIsCopiedByATermTheUserMaySee) {
  tcServiceDoubles services;
  sectiontest::Termbase t;
  tcEntry* both = t.Add({L"spell checker"}, {L"Rechtschreibprüfung"});
  tcEntry* german = t.Add({}, {L"Silbentrennung"});
  tcUserManager* users = t.doc->GetUserManager();
  users->SetEnabled(true);
  struct Case {
    const wchar_t* user;
    std::vector<tcAttribute*> hidden;
    std::wstring both, german;
    std::wstring why;
  } const cases[] = {
      {L"sees every term", {}, L"spell checker", L"Silbentrennung", L""},
      {L"may not see the English terms", {t.enTerm}, L"Rechtschreibprüfung", L"Silbentrennung", L""},
      {L"may see no term", {t.enTerm, t.deTerm}, L"", L"", L"The selected concept has no term you may see: nothing was copied."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.user));
    tcUser* u = users->AddUser(c.user, L"pw");
    ASSERT_NE(u, nullptr);
    for (tcAttribute* a : c.hidden) u->SetAttrPrivileges(a->GetOwnerElement()->GetID(), a->GetID(), ATTRRIGHT_EDIT);
    users->Logoff();
    ASSERT_TRUE(users->Logon(c.user, L"pw"));
    tcSectionModel m(t.doc.get(), t.section);
    m.List().SetSortBy(t.enTerm);
    m.List().RebuildRows();
    ASSERT_TRUE(m.IsTermbase());
    for (tcEntry* e : {both, german}) {
      m.Selection().SelectEntry(e->GetID(), false);
      ASSERT_EQ(m.Selection().SelectedEntry(), e);
      const std::wstring& term = e == both ? c.both : c.german;
      const tcNode* from = e;
      EXPECT_EQ(m.Selection().SelectedEntryTerm(&from), term);
      EXPECT_EQ(tWhyNoSelectedEntryTerm(m.Selection(), true), term.empty() ? c.why : L"");
      // The node the term stands in, whose language the text commands give
      // it: the German term's where the English one is not copied.
      const tcNode* stands = nullptr;
      for (const tcNode* n : e->GetChildren())
        if (!stands && n->GetAttributeDisplayAsString(n->GetElement() == t.en ? t.enTerm : t.deTerm) == term) stands = n;
      EXPECT_EQ(from, term.empty() ? nullptr : stands);
    }
  }
  users->Logoff();
  users->SetEnabled(false);
}

// A dictionary entry: its headword, or why there is none to copy.
TEST(SectionModel, CopyHeadwordSaysWhyThereIsNothingToCopy) {
  tcServiceDoubles services;
  Dict d({L"dog", L""}, true);
  tcSectionModel m(d.doc.get(), d.section);
  m.List().RebuildRows();
  tcUserManager* users = d.doc->GetUserManager();
  users->SetEnabled(true);
  tcUser* u = users->AddUser(L"blind", L"pw");
  ASSERT_NE(u, nullptr);
  u->SetAttrPrivileges(d.lemma->GetID(), kHeadwordAttributeID, ATTRRIGHT_EDIT);
  ASSERT_TRUE(users->Logon(L"blind", L"pw"));
  struct Case {
    const wchar_t* headword;
    std::wstring why;
  } const cases[] = {
      {L"dog", L"The selected entry's headword is a field you may not see: nothing was copied."},
      {L"", L"The selected entry has no headword: nothing was copied."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.headword));
    tcEntry* e = nullptr;
    for (int i = 0; i < d.section->GetNumEntries(); ++i)
      if (d.section->GetEntry(i)->GetLemmaSignL() == c.headword) e = d.section->GetEntry(i);
    ASSERT_TRUE(e);
    m.Selection().SelectEntry(e->GetID(), false);
    EXPECT_EQ(m.Selection().SelectedEntryTerm(), L"");
    EXPECT_EQ(tWhyNoSelectedEntryTerm(m.Selection(), false), c.why);
  }
  users->Logoff();
  users->SetEnabled(false);
}

}  // namespace

// The scopes of the batch actions count the entries they act on, each once:
// a concept listed by two of its terms is one entry of the filtered scope
// (the list's rows counted it twice); a window of no section (a TMX, XLIFF or XML document's,
// whose rows are its units) holds none in any scope.
TEST(SectionModel, TheActionScopesCountTheEntriesTheyActOn) {
  tcServiceDoubles services;
  sectiontest::Termbase t;
  tcEntry* two = t.Add({L"spell checker", L"speller"}, {L"Rechtschreibprüfung"});
  tcEntry* one = t.Add({L"hyphenation"}, {L"Silbentrennung"});
  t.Add({}, {L"Wörterbuch"});
  tcSectionModel m(t.doc.get(), t.section);
  m.List().SetSortBy(t.enTerm);
  m.List().RebuildRows();
  ASSERT_EQ(m.List().NumRows(), 4);  // two rows of one concept, and one without English terms
  const auto counts = [&m](bool any) {
    std::vector<size_t> out;
    for (teActionScope s : {tScopeSelected, tScopeTagged, tScopeFiltered, tScopeAll})
      out.push_back(tScopeEntriesShown(m, s, any));
    return out;
  };
  EXPECT_EQ(counts(false), (std::vector<size_t>{0, 0, 3, 3}));
  m.Selection().SelectEntry(two->GetID(), false);
  m.Marks().Tag(two);
  m.Marks().Tag(one);
  EXPECT_EQ(counts(false), (std::vector<size_t>{1, 2, 3, 3}));
  EXPECT_EQ(counts(true), (std::vector<size_t>{1, 1, 1, 1}));
  tcSectionModel root(t.doc.get(), t.doc->GetDocumentRoot());
  ASSERT_FALSE(root.IsSection());
  for (bool any : {false, true})
    for (teActionScope s : {tScopeSelected, tScopeTagged, tScopeFiltered, tScopeAll})
      EXPECT_EQ(0u, tScopeEntriesShown(root, s, any)) << s;
}
