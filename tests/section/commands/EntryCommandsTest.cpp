// Creating entries from the new-entry text, duplicating, the insertion
// step, restoring from the stored state, navigation targets, the bilingual
// references and the rows of index nodes, on small documents without a
// window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/EntryList.h"
#include "common/Modify.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/References.h"
#include "fendcore/model/Users.h"
#include "fendcore/sort/SortedEntry.h"
#include "section/BilingualRefs.h"
#include "section/EntryCommands.h"
#include "section/SectionDocs.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"

namespace {

using sectiontest::Dict;
using sectiontest::Words;
using sectiontest::Termbase;

std::vector<std::wstring> Words(const std::vector<tcEntry*>& entries) {
  std::vector<std::wstring> words;
  for (tcEntry* e : entries) words.push_back(e->GetLemmaSignL());
  return words;
}


TEST(NewEntries, LinesColumnsAndUsageEvents) {
  EXPECT_EQ(tSplitNewEntryLines(L"one\r\ntwo\n\rthree\n\nfour\rfive\n"),
            (std::vector<std::wstring>{L"one", L"two", L"three", L"four", L"five"}));
  EXPECT_TRUE(tSplitNewEntryLines(L"\n\r\n").empty());
  struct Case {
    const wchar_t* line;
    bool termbase, preserve;
    std::vector<std::wstring> columns;
  } cases[] = {
      {L" a\t#b ", false, true, {L" a\t#b "}},  // a dictionary line is one headword
      {L"word\t\tsecond", true, true, {L"word", L"", L"second"}},
      {L"word\t\tsecond", true, false, {L"word", L"second"}},
      {L"a\t\t\t\tb##c", true, false, {L"a", L"b", L"c"}},  // every empty column goes
      {L" a # b\t c ", true, true, {L"a", L"b", L"c"}},
      {L"\t", true, false, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(tNewEntryColumns(c.line, c.termbase, c.preserve), c.columns) << c.line;
  EXPECT_EQ(tNewEntryUsageEvent(0), "");
  EXPECT_EQ(tNewEntryUsageEvent(1), "cmd,EntryNew");
  EXPECT_EQ(tNewEntryUsageEvent(3), "cmd,EntryNewMultiple,3");
  EXPECT_EQ(tNewEntryConfirmText(6).rfind(L"You are about to create 6 new entries.\r\n\r\n", 0), 0u);
}

TEST(NewEntries, OneEntryPerLineAskingFromSixOn) {
  Dict d({L"bee"});
  tcServiceDoubles services;
  std::vector<std::wstring> inserted;
  auto create = [&](const std::wstring& text, bool unattended) {
    tsNewEntriesRequest req;
    req.doc = d.doc.get();
    req.section = d.section;
    req.text = text;
    req.noUserInteraction = unattended;
    return tCreateNewEntries(req, [&](tcEntry* e) {
      EXPECT_TRUE(e->IsNew() && e->HasChanged());
      EXPECT_GE(d.section->FindLemmaIndex(e), 0);
      inserted.push_back(e->GetLemmaSignL());
    });
  };
  EXPECT_EQ(create(L"cow\r\n\r\nant\nyak", false), 3);
  EXPECT_EQ(inserted, (std::vector<std::wstring>{L"cow", L"ant", L"yak"}));  // in the order of the lines
  EXPECT_EQ(Words(d), (std::vector<std::wstring>{L"ant", L"bee", L"cow", L"yak"}));
  EXPECT_TRUE(services.messages->asked.empty());

  const std::wstring six = L"a1\na2\na3\na4\na5\na6";
  EXPECT_EQ(create(six, false), 0);  // answered No
  ASSERT_EQ(services.messages->asked.size(), 1u);
  EXPECT_EQ(services.messages->asked[0].text.rfind(L"You are about to create 6 new entries.", 0), 0u);
  services.messages->answer = wxYES;
  EXPECT_EQ(create(six, false), 6);
  EXPECT_EQ(create(six, true), 6);  // nobody to ask
  EXPECT_EQ(services.messages->asked.size(), 2u);
}

TEST(NewEntries, TermbaseColumnsGoToTheTermFields) {
  Termbase t;
  // A third term language, for the column beyond the fields.
  tcElement* fr = t.doc->GetDTD()->AddElement(L"fr");
  tcAttribute* frTerm = fr->AddAttribute(L"Term");
  t.entry->AddChildElement(fr, CHILD_ZEROORMORE);
  t.doc->GetDTD()->FindSpecial(SPECIAL_TERM_TERM, true)->Select(tcAttributeDesc(fr->GetID(), frTerm->GetID()));
  auto term = [&](tcEntry* e, tcElement* el, tcAttribute* a) {
    std::vector<tcNode*> nodes;
    e->FindDescendantsOfElementType(el->GetID(), nodes);
    return nodes.empty() ? std::wstring(L"<none>") : nodes[0]->GetAttributeS(a);
  };
  struct Case {
    const wchar_t* line;
    bool preserve;
    const wchar_t *de, *en, *fr;  // the chosen field (de) comes first
  } cases[] = {
      {L"Wort\t\tword", true, L"Wort", L"", L"word"},
      {L"Wort\t\tword", false, L"Wort", L"word", L"<none>"},
      {L"Wort#word#mot#extra", true, L"extra", L"word", L"mot"},  // beyond the fields: the chosen one again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    tsNewEntriesRequest req;
    req.doc = t.doc.get();
    req.section = t.section;
    req.text = c.line;
    req.termField = t.deTerm;
    req.preserveEmptyColumns = c.preserve;
    tcEntry* created = nullptr;
    ASSERT_EQ(tCreateNewEntries(req, [&](tcEntry* e) { created = e; }), 1);
    EXPECT_EQ(term(created, t.de, t.deTerm), c.de);
    EXPECT_EQ(term(created, t.en, t.enTerm), c.en);
    EXPECT_EQ(term(created, fr, frTerm), c.fr);
  }
  const std::vector<tcAttributeDesc> fields = tNewEntryTermFields(t.doc->GetDTD(), t.deTerm);
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0], tcAttributeDesc(t.de->GetID(), t.deTerm->GetID()));
  EXPECT_EQ(fields[1], tcAttributeDesc(t.en->GetID(), t.enTerm->GetID()));
}

// A concept's headword kept as its first term follows that term after an
// edit; one the user set apart stays; nothing changes in a dictionary or
// without terms.
TEST(ConceptHeadword, FollowsTheFirstTermWhileItIsKeptAsIt) {
  Termbase t;
  tcEntry* concept = t.Add({L"valve", L"gate"}, {L"Ventil"});
  tsConceptHeadword before = tConceptHeadwordOf(concept);
  EXPECT_TRUE(before.keptAsFirstTerm);
  EXPECT_FALSE(tSyncConceptHeadword(t.doc.get(), concept, before)) << "headed by its first term already";
  std::vector<tcNode*> lines;
  concept->FindDescendantsOfElementType(t.en->GetID(), lines);
  ASSERT_EQ(lines.size(), 2u);
  lines[0]->SetAttributeS(t.enTerm, L"stop valve");
  EXPECT_TRUE(tSyncConceptHeadword(t.doc.get(), concept, before));
  EXPECT_EQ(concept->GetLemmaSignL(), L"stop valve");
  // A later term is no headword; with the first line emptied, the next
  // term heads the concept.
  before = tConceptHeadwordOf(concept);
  lines[1]->SetAttributeS(t.enTerm, L"sluice");
  EXPECT_FALSE(tSyncConceptHeadword(t.doc.get(), concept, before));
  lines[0]->SetAttributeS(t.enTerm, L"");
  EXPECT_TRUE(tSyncConceptHeadword(t.doc.get(), concept, before));
  EXPECT_EQ(concept->GetLemmaSignL(), L"sluice");
  // Set apart from its first term, the headword stays, and so does one the
  // edit changed itself.
  concept->SetLemmaSign(L"lock gate");
  before = tConceptHeadwordOf(concept);
  EXPECT_FALSE(before.keptAsFirstTerm);
  lines[1]->SetAttributeS(t.enTerm, L"weir");
  EXPECT_FALSE(tSyncConceptHeadword(t.doc.get(), concept, before));
  EXPECT_EQ(concept->GetLemmaSignL(), L"lock gate");
  concept->SetLemmaSign(L"weir");
  before = tConceptHeadwordOf(concept);
  concept->SetLemmaSign(L"dam");
  lines[1]->SetAttributeS(t.enTerm, L"barrage");
  EXPECT_FALSE(tSyncConceptHeadword(t.doc.get(), concept, before));
  EXPECT_EQ(concept->GetLemmaSignL(), L"dam");
  tcEntry* bare = t.Add({}, {});
  EXPECT_FALSE(tSyncConceptHeadword(t.doc.get(), bare, tConceptHeadwordOf(bare)));
  EXPECT_FALSE(tSyncConceptHeadword(nullptr, concept, tConceptHeadwordOf(concept)));
}

// A headword the user at work may not edit, or not see, stays as stored
// when the first term changes; one he may edit follows it.
TEST(ConceptHeadword, StaysWhereTheUserMayNotEditIt) {
  struct tsCase {
    const wchar_t* user;
    int rights;  // on the headword field
    std::wstring headword;
  } const cases[] = {
      {L"may edit it", ATTRRIGHT_SHOW | ATTRRIGHT_EDIT, L"stop valve"},
      {L"may only see it", ATTRRIGHT_SHOW, L"valve"},
      {L"may not see it", 0, L"valve"},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(std::string(c.user, c.user + std::wcslen(c.user)));
    Termbase t;
    // A structure that names the headword field, as rights name fields.
    t.entry->AddAttribute(L"Headword", ATTR_CDATA, ATTRDEF_IMPLIED, 1);
    tcEntry* concept = t.Add({L"valve"}, {L"Ventil"});
    testsupport::LogOnWithFieldRights(*t.doc, c.user, {{4, 1, c.rights}});
    const tsConceptHeadword before = tConceptHeadwordOf(concept);
    concept->GetChild(0)->SetAttributeS(t.enTerm, L"stop valve");
    EXPECT_EQ(c.headword != L"valve", tSyncConceptHeadword(t.doc.get(), concept, before));
    EXPECT_EQ(c.headword, concept->GetLemmaSignL());
  }
}

// A message names an entry by what the user at work may see of it: a
// concept by its first term he may see, a dictionary entry by its
// headword, else by its id; the check-out refusal too.
TEST(EntryNames, AMessageNamesAnEntryByWhatTheUserMaySee) {
  Dict d({L"bank"});
  Termbase t;
  tcEntry* bank = d.Find(L"bank");
  tcEntry* house = t.Add({L"house"}, {L"Haus"});
  const std::wstring bankID = L"(" + std::to_wstring(bank->GetID()) + L")";
  const std::wstring houseID = L"(" + std::to_wstring(house->GetID()) + L")";
  const uint32_t en = t.en->GetID(), enTerm = t.enTerm->GetID(), de = t.de->GetID(), deTerm = t.deTerm->GetID();
  struct tsCase {
    const wchar_t* user;
    std::vector<testsupport::tsFieldRight> rights;
    std::wstring bank, house;
  } const cases[] = {
      {L"sees all", {}, L"bank", L"house"},
      {L"may not see the English terms", {{en, enTerm, 0}}, L"bank", L"Haus"},
      {L"may not see a headword or term", {{4, 1, 0}, {en, enTerm, 0}, {de, deTerm, 0}}, bankID, houseID},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(std::string(c.user, c.user + std::wcslen(c.user)));
    for (tcDocument* doc : {d.doc.get(), t.doc.get()}) testsupport::LogOnWithFieldRights(*doc, c.user, c.rights);
    EXPECT_EQ(c.bank, tEntryNameForUser(bank));
    EXPECT_EQ(c.house, tEntryNameForUser(house));
    EXPECT_EQ(0u, tHeldByText(bank, L"bob", 0).find(L"\u201C" + c.bank + L"\u201D is checked out by bob"));
  }
}

TEST(NewEntries, InsertionNumbersHomonymsAndChecksThemOut) {
  Dict d({L"bank", L"cat"});
  tcIO io;
  io.AttachDoc(d.doc.get());
  sectiontest::Checkouts controller(d.doc.get());
  controller.SetIO(&io);  // the IO keeps the document
  tcServiceDoubles services;
  tcEntry* old = d.Find(L"bank");
  // What the window was asked: "rows:<headword>", "row:<number>",
  // "select:<number>".
  struct tcView : tiInsertLemmaView {
    void InsertRows(tcEntry* e) override { log.push_back(L"rows:" + e->GetLemmaSignL()); }
    void RefreshRow(tcEntry* e) override { log.push_back(L"row:" + std::to_wstring(e->GetHomNum())); }
    void Select(tcEntry* e) override { log.push_back(L"select:" + std::to_wstring(e->GetHomNum())); }
    std::vector<std::wstring> log;
  } view;
  const std::vector<std::wstring>& log = view.log;
  tcEntry* fresh = d.Add(L"bank");
  d.doc->SetDirty(false);
  tInsertNewLemma(d.doc.get(), fresh, false, view);
  EXPECT_TRUE(d.doc->IsDirty());
  EXPECT_EQ(old->GetHomNum() + fresh->GetHomNum(), 3);
  EXPECT_EQ(controller.requested, std::vector<tcNode*>{old});  // the new entry needs no check-out
  EXPECT_EQ(log.front(), L"rows:bank");
  EXPECT_EQ(log.back(), L"select:" + std::to_wstring(fresh->GetHomNum()));
  EXPECT_TRUE(services.messages->shown.empty());

  // Homonyms that cannot be checked out are reported once.
  tcEntry* third = d.Add(L"bank");
  old->SetHomNum(7);  // out of step: renumbered with the new one
  controller.refuseAll = true;
  controller.requested.clear();
  tInsertNewLemma(d.doc.get(), third, false, view);
  EXPECT_GE(controller.requested.size(), 1u);
  ASSERT_EQ(services.messages->shown.size(), 1u);
  EXPECT_EQ(services.messages->shown[0].text, L"Could not check out or modify all required entries.");
  // Unattended: only the log says so.
  tcEntry* fourth = d.Add(L"bank");
  old->SetHomNum(7);
  tInsertNewLemma(d.doc.get(), fourth, true, view);
  EXPECT_EQ(services.messages->shown.size(), 1u);
}

TEST(NewEntries, DuplicateCopiesTheWholeEntry) {
  Dict d({L"cat", L"dog"}, true);
  tcEntry* cat = d.Find(L"cat");
  tcNode* sense = d.doc->AllocateElementByID(5);
  ASSERT_NE(sense, nullptr);
  cat->AddChildLast(sense);
  EXPECT_EQ(tDuplicateEntry(d.doc.get(), d.section, nullptr), nullptr);
  tcEntry* dup = tDuplicateEntry(d.doc.get(), d.section, cat);
  ASSERT_NE(dup, nullptr);
  EXPECT_NE(dup->GetID(), cat->GetID());
  EXPECT_EQ(dup->GetLemmaSignL(), L"cat");
  EXPECT_EQ(dup->GetNumChildren(), cat->GetNumChildren());
  EXPECT_TRUE(dup->IsIncomplete() && dup->HasChanged() && dup->IsNew());
  EXPECT_FALSE(cat->IsIncomplete() || cat->HasChanged());
  tiInsertLemmaView noWindow;
  tInsertNewLemma(d.doc.get(), dup, true, noWindow);
  EXPECT_EQ(Words(d), (std::vector<std::wstring>{L"cat", L"cat", L"dog"}));
  EXPECT_EQ(cat->GetHomNum() + dup->GetHomNum(), 3);
}

// An IO whose stored state of an entry is its headword "stored", either
// written into the entry itself or as a new node without an ID (which
// takes the entry's ID once the changed entry is gone), keeping the senses
// listed in keepSenses.
class RestoreIO : public tcIO {
 public:
  bool CanRestore() override { return true; }
  tcEntry* Restore(tcEntry* entry) override {
    ++calls;
    if (inPlace) {
      entry->SetLemmaSign(L"stored");
      return entry;
    }
    tcDocument* doc = entry->GetDoc();
    tcEntry* e = static_cast<tcEntry*>(doc->AllocateElement(doc->GetDTD()->FindElementByID(4), false));
    e->SetLemmaSign(L"stored");
    for (tcNode* c : entry->GetChildren())
      if (std::find(keepSenses.begin(), keepSenses.end(), c->GetID()) != keepSenses.end()) {
        // The sense as stored, under its own ID.
        tcNode* s = doc->AllocateElement(c->GetElement(), false);
        e->AddChildLast(s);
        movedSenses.push_back({s, c->GetID()});
      }
    return e;
  }
  bool inPlace = false;
  int calls = 0;
  std::vector<uint32_t> keepSenses;
  std::vector<std::pair<tcNode*, uint32_t>> movedSenses;
};

// The fixture is the window: its silent deletion and selection.
class RestoreTest : public testing::Test, public tiRestoreView {
 protected:
  void SetUp() override {
    io.AttachDoc(d.doc.get());
    tApp()->AppSetIO(&io);
    entry = d.Find(L"cat");
    for (int i = 0; i < 2; ++i) {
      senses.push_back(d.doc->AllocateElementByID(5));
      entry->AddChildLast(senses.back());
    }
    services.messages->answer = wxYES;
  }
  void DeleteSilently(tcEntry* e) override {
    // The window's silent deletion drops the references to the entry.
    for (tcEntry* r : {d.Find(L"ant"), d.Find(L"dog")})
      static_cast<tcReferences*>(r->GetChild(0))->RemoveRefEntry(e->GetID());
    d.doc->DeleteTreeFromDoc(e);
    d.doc->DeleteTreeFromMem(e);
    // The stored senses are the entry's senses again.
    for (auto& s : io.movedSenses) s.first->SetID(s.second);
  }
  void Select(tcEntry* e, bool) override { selected = e; }
  void LemmaSignChanged(tcEntry* e) override {
    if (onSignChanged) onSignChanged(e);
  }
  std::function<void(tcEntry*)> onSignChanged;
  size_t Confirmations() const { return services.messages->asked.size(); }
  void TearDown() override { tApp()->AppSetIO(nullptr); }
  tcReferences* Refer(tcEntry* from) {
    tcReferences* refs = static_cast<tcReferences*>(d.doc->AllocateElementByID(6));
    from->AddChildLast(refs);
    return refs;
  }
  Dict d{{L"ant", L"cat", L"dog"}, true};
  RestoreIO io;
  tcEntry* entry = nullptr;
  std::vector<tcNode*> senses;
  tcServiceDoubles services;
  tcEntry* selected = nullptr;
};

TEST_F(RestoreTest, OnlyChangedEntriesThatAreNotNew) {
  EXPECT_EQ(tRestoreEntry(&io, d.section, entry, false, *this), nullptr);  // unchanged
  entry->SetChanged(true, false);
  entry->SetNew(true);
  EXPECT_EQ(tRestoreEntry(&io, d.section, entry, false, *this), nullptr);  // new
  EXPECT_EQ(io.calls, 0);
  EXPECT_EQ(Confirmations(), 0u);
  entry->SetNew(false);
  io.inPlace = true;
  EXPECT_EQ(tRestoreEntry(&io, d.section, entry, false, *this), entry);
  EXPECT_EQ(Confirmations(), 1u);
  EXPECT_EQ(services.messages->asked[0].text, g_LocEngine.FindTranslation("ENTRY_RESTORE_ARE_YOU_SURE"));
  EXPECT_EQ(entry->GetLemmaSignL(), L"stored");
  EXPECT_EQ(selected, entry);
  // Without user interaction nobody is asked; a refusal restores nothing.
  services.messages->answer = wxNO;
  EXPECT_EQ(tRestoreEntry(&io, d.section, entry, false, *this), nullptr);
  EXPECT_NE(tRestoreEntry(&io, d.section, entry, true, *this), nullptr);
}

// Another user deletes the entry while it is restored in place: the restore
// stops, and the user is told, unless the restore runs without user
// interaction; the log has the line.
TEST_F(RestoreTest, AnEntryDeletedElsewhereMeanwhileIsTold) {
  const std::wstring lost =
      L"It seems that the entry you attempted to restore has been deleted.(Usually this means another user has "
      L"remotely deleted the entry. Also, this usually only happens if the entry was somehow modified locally "
      L"without being checked out.)";
  const auto remove = [this](tcEntry* e) {
    d.doc->DeleteTreeFromDoc(e);
    d.doc->DeleteTreeFromMem(e);
  };
  for (const bool noUserInteraction : {false, true}) {
    SCOPED_TRACE(noUserInteraction ? "without user interaction" : "with user interaction");
    tcEntry* e = d.Add(L"eel");
    e->SetChanged(true, false);
    e->SetNew(false);
    io.inPlace = true;
    onSignChanged = remove;
    services.messages->shown.clear();
    const size_t before = kwVisibleWarningCount();
    EXPECT_EQ(tRestoreEntry(&io, d.section, e, noUserInteraction, *this), nullptr);
    const std::vector<std::wstring> warned = kwVisibleWarnings(before);
    EXPECT_EQ(std::count(warned.begin(), warned.end(), lost), 1);
    const std::vector<std::wstring> shown =
        noUserInteraction ? std::vector<std::wstring>() : std::vector<std::wstring>{lost};
    EXPECT_EQ(services.messages->Texts(), shown);
  }
  onSignChanged = nullptr;
}

TEST_F(RestoreTest, ReferencesToTheEntryAndItsKeptSensesComeBack) {
  const uint32_t id = entry->GetID(), kept = senses[0]->GetID(), dropped = senses[1]->GetID();
  tcReferences* whole = Refer(d.Find(L"ant"));
  whole->AddRefEntry(id, 7);
  tcReferences* bySense = Refer(d.Find(L"dog"));
  bySense->AddRefSense(id, kept, 3);
  bySense->AddRefSense(id, dropped, 3);
  // A reference of the entry to an entry that no longer exists goes.
  tcReferences* outgoing = Refer(entry);
  outgoing->AddRefEntry(999999, 1);
  io.keepSenses = {kept};
  entry->SetChanged(true, false);

  tcEntry* restored = tRestoreEntry(&io, d.section, entry, true, *this);
  ASSERT_NE(restored, nullptr);
  EXPECT_NE(restored, entry);
  EXPECT_EQ(restored->GetID(), id);
  EXPECT_EQ(restored->GetLemmaSignL(), L"stored");
  EXPECT_EQ(selected, restored);
  EXPECT_EQ(Words(d), (std::vector<std::wstring>{L"ant", L"dog", L"stored"}));
  EXPECT_TRUE(whole->HasRefEntry(id));
  EXPECT_EQ(whole->GetRefTypeByEntry(id), 7u);
  EXPECT_TRUE(bySense->HasRefSense(id, kept));
  EXPECT_FALSE(bySense->HasRefSense(id, dropped));
}

TEST(EntryNavigation, TargetRows) {
  struct Case {
    teEntryNavigation where;
    int rows, selected, current, target;
  } cases[] = {
      {tNavFirst, 0, -1, -1, -1}, {tNavFirst, 5, 3, 3, 0},     {tNavLast, 0, -1, -1, -1},
      {tNavLast, 5, 0, 0, 4},     {tNavNext, 0, -1, -1, -1},   {tNavNext, 5, -1, -1, 0},  // none selected: the first
      {tNavNext, 5, 2, 2, 3},     {tNavNext, 5, 4, 4, -1},     // the last row stays
      {tNavPrevious, 5, 3, 3, 2}, {tNavPrevious, 5, 0, 0, -1},  // the first row stays
      {tNavPrevious, 1, 0, 0, -1}, {tNavPrevious, 5, -1, -1, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tEntryNavigationTarget(c.where, c.rows, c.selected, c.current), c.target)
        << c.where << " rows " << c.rows << " selected " << c.selected;
}

TEST(EntryCommandsText, WebSearchTextHasEntitiesExpandedAndNoMarkup) {
  Dict d({});
  d.doc->GetDTD()->AddEntity(L"heart", L"love");
  EXPECT_EQ(tWebSearchTextOfValue(d.doc->GetDTD(), L"<b>my</b> &heart; &amp; %ibold%I"), L"my love & bold");
  EXPECT_EQ(tWebSearchTextOfValue(nullptr, L"a &lt; b"), L"a < b");
}

// Two sections; the first's translation equivalents are attribute "TE" of
// element "Sense".
struct Bilingual {
  Dict d{{L"huis", L"boom"}, true};
  tcLanguage* other = d.doc->GetDictionary()->AddLanguage(L"en");
  tcElement* sense = d.doc->GetDTD()->FindElementByID(5);
  tcAttribute* te = sense->AddAttribute(L"TE");
  Bilingual() { d.section->m_aTEFields.push_back(tcAttributeDesc(sense->GetID(), te->GetID())); }
  tcEntry* Other(const std::wstring& w) {
    tcEntry* e = static_cast<tcEntry*>(d.doc->AllocateElementByID(4));
    e->SetLemmaSign(w);
    other->InsertEntry(e);
    return e;
  }
  void AddTE(tcEntry* e, const std::wstring& text) {
    tcNode* s = d.doc->AllocateElement(sense);
    s->SetAttributeS(te, text);
    e->AddChildLast(s);
  }
};

TEST(BilingualReferences, ExactBeforeInexactEachOnce) {
  Bilingual b;
  b.Other(L"house");
  b.Other(L"House");
  b.Other(L"home");
  tcEntry* huis = b.d.Find(L"huis");
  b.AddTE(huis, L"house");
  b.AddTE(huis, L"home");
  b.AddTE(huis, L"house");  // found again: listed once
  const tsBilingualRefs refs = tFindBilingualReferences(b.d.doc.get(), b.d.section, huis, b.other);
  EXPECT_EQ(Words(refs.exact), (std::vector<std::wstring>{L"house", L"home"}));
  EXPECT_EQ(Words(refs.inexact), std::vector<std::wstring>{L"House"});
  // Nothing selected, or no translation equivalents: nothing.
  EXPECT_TRUE(tFindBilingualReferences(b.d.doc.get(), b.d.section, nullptr, b.other).exact.empty());
  const tsBilingualRefs none = tFindBilingualReferences(b.d.doc.get(), b.d.section, b.d.Find(L"boom"), b.other);
  EXPECT_TRUE(none.exact.empty() && none.inexact.empty());
}

TEST(BilingualReferences, TEIndexFindsEntriesNamingTheHeadword) {
  Bilingual b;
  // The other section's translation equivalents point back at "huis".
  b.other->m_aTEFields.push_back(tcAttributeDesc(b.sense->GetID(), b.te->GetID()));
  tcEntry* house = b.Other(L"house");
  tcEntry* home = b.Other(L"home");
  b.Other(L"tree");
  b.AddTE(house, L"huis");
  b.AddTE(home, L"huis");
  b.AddTE(home, L"thuis");
  tcTEIndex index;
  EXPECT_EQ(Words(index.Find(b.d.doc.get(), b.other, b.d.section, L"huis")),
            (std::vector<std::wstring>{L"home", L"house"}));
  EXPECT_EQ(Words(index.Find(b.d.doc.get(), b.other, b.d.section, L"thuis")), std::vector<std::wstring>{L"home"});
  EXPECT_TRUE(index.Find(b.d.doc.get(), b.other, b.d.section, L"boom").empty());
  // The index is kept until cleared.
  b.AddTE(house, L"boom");
  EXPECT_TRUE(index.Find(b.d.doc.get(), b.other, b.d.section, L"boom").empty());
  index.Clear();
  EXPECT_EQ(Words(index.Find(b.d.doc.get(), b.other, b.d.section, L"boom")), std::vector<std::wstring>{L"house"});
}

// The bilingual references and the TE-linked view's matches go by what the
// user at work may see: an entry of the other section is found by no
// headword he may not see, the selected entry's hidden headword finds
// nothing, and a translation equivalent he may not see looks up nothing.
TEST(BilingualReferences, NothingIsFoundByAFieldTheUserMayNotSee) {
  Bilingual b;
  b.other->m_aTEFields.push_back(tcAttributeDesc(b.sense->GetID(), b.te->GetID()));
  tcEntry* house = b.Other(L"house");
  b.Other(L"House");
  tcEntry* home = b.Other(L"home");
  tcEntry* huis = b.d.Find(L"huis");
  b.AddTE(huis, L"house");
  b.AddTE(huis, L"home");
  b.AddTE(house, L"huis");
  b.AddTE(home, L"huis");
  using V = std::vector<std::wstring>;
  struct Case {
    const wchar_t* user;
    std::vector<testsupport::tsFieldRight> rights;
    V exact, inexact, linked;
  } const cases[] = {
      {L"sees them", {}, {L"house", L"home"}, {L"House"}, {L"home", L"house"}},
      {L"may not see the headwords", {{4, kHeadwordAttributeID, 0}}, {}, {}, {}},
      {L"may not see the translations", {{b.sense->GetID(), b.te->GetID(), 0}}, {}, {}, {}},
      {L"sees them again", {}, {L"house", L"home"}, {L"House"}, {L"home", L"house"}},
  };
  // One index throughout: another user at work gets it built again.
  tcTEIndex index;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user, c.user + std::wcslen(c.user)));
    testsupport::LogOnWithFieldRights(*b.d.doc, c.user, c.rights);
    const tsBilingualRefs refs = tFindBilingualReferences(b.d.doc.get(), b.d.section, huis, b.other);
    EXPECT_EQ(Words(refs.exact), c.exact);
    EXPECT_EQ(Words(refs.inexact), c.inexact);
    EXPECT_EQ(Words(index.FindFor(b.d.doc.get(), b.other, b.d.section, huis)), c.linked);
  }
  b.d.doc->GetUserManager()->Logoff();
  b.d.doc->GetUserManager()->SetEnabled(false);
}

TEST(EntryRows, DeletingTheLastIndexNodePutsBackAPlainRow) {
  Termbase t;
  tcEntry* two = t.Add({L"alpha", L"beta"}, {});
  t.Add({L"gamma"}, {});
  tcEntryRows rows;
  rows.m_pSortBy = t.enTerm;
  rows.Rebuild(t.doc.get(), t.section);
  ASSERT_EQ(rows.GetNum(), 3);
  std::vector<tcNode*> terms;
  two->FindDescendantsOfElementType(t.en->GetID(), terms);
  EXPECT_EQ(rows.RemoveNodeRows(terms[0], t.section), 1);
  EXPECT_EQ(rows.GetNum(), 2);
  EXPECT_EQ(rows.RemoveNodeRows(terms[1], t.section), 1);
  ASSERT_EQ(rows.GetNum(), 2);  // one plain row for the entry
  EXPECT_EQ(rows.GetLemmaListEntry(rows.FindFirstRow(two)), two);
  EXPECT_EQ(rows.GetRowValue(rows.FindFirstRow(two)), L"-");
  EXPECT_EQ(rows.RemoveNodeRows(two, t.section), 1);  // the entry itself takes its rows along
  EXPECT_EQ(rows.FindFirstRow(two), -1);
}

}  // namespace
