// Tagging ranges, inverting tags, the tagged-entries filter, tag-set files
// and deleting entries (check-out, references, homonyms, the pre-delete
// event) on small dictionaries, without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "common/Modify.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/events/Events.h"
#include "fendcore/filter/CoreFilters.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/References.h"
#include "fendcore/render/Render.h"
#include "fendcore/sort/SortedEntry.h"
#include "common/EntryList.h"
#include "common/EntrySets.h"
#include "section/SectionCommands.h"
#include "fendcore/model/Users.h"
#include "support/ServiceDoubles.h"
#include "section/SectionDocs.h"
#include "support/TestSupport.h"

namespace {

using sectiontest::Dict;
using sectiontest::Words;

// Returns the headwords of the tagged entries in the order tGetEntriesTagged delivers them. The
// tests compare whole vectors, so both the set of tagged entries and their order matter.
std::vector<std::wstring> Tagged(const Dict& d, const tcTagSet& tags) {
  std::vector<tcEntry*> out;
  tGetEntriesTagged(d.section, tags, out);
  std::vector<std::wstring> words;
  for (tcEntry* e : out) words.push_back(e->GetLemmaSignL());
  return words;
}

// The range runs from the nearest tagged row at or above the selected one, or from row 0 if there
// is none, down to the selected row. With rows 1 and 5 tagged and row 6 selected, the fill starts
// at 5, so a2 to a4 stay untagged. A selection of -1 or past the last row, as 10 is for ten rows,
// changes no tags.
TEST(SectionTags, TagRangeToTheSelectedRow) {
  Dict d({L"a0", L"a1", L"a2", L"a3", L"a4", L"a5", L"a6", L"a7", L"a8", L"a9"});
  tcEntryRows rows;
  rows.Rebuild(d.doc.get(), d.section);
  struct Case {
    const char* what;
    std::vector<int> taggedBefore;
    int selected;
    std::vector<std::wstring> after;
  } cases[] = {
      {"from the nearest tagged row above", {3}, 7, {L"a3", L"a4", L"a5", L"a6", L"a7"}},
      {"from the first row without a tagged row above", {}, 7, {L"a0", L"a1", L"a2", L"a3", L"a4", L"a5", L"a6", L"a7"}},
      {"nearest of two tagged rows", {1, 5}, 6, {L"a1", L"a5", L"a6"}},
      {"selected row tagged: nothing", {7}, 7, {L"a7"}},
      {"no selected row", {2}, -1, {L"a2"}},
      {"row past the list", {}, 10, {}},
      {"tagged rows below are left alone", {9}, 2, {L"a0", L"a1", L"a2", L"a9"}},
  };
  // Each case gets a fresh tag set, so tags from one case cannot leak into the next; the row list
  // is shared because tagging does not alter it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tcTagSet tags;
    for (int r : c.taggedBefore) tags.Tag(rows.GetLemmaListEntry(r));
    tTagRangeToRow(rows, c.selected, tags);
    EXPECT_EQ(Tagged(d, tags), c.after);
  }
}

TEST(SectionTags, InvertAndTheTaggedFilter) {
  Dict d({L"apple", L"banana", L"cherry"});
  tcTagSet tags;
  tags.Tag(d.Find(L"banana"));
  tInvertSectionTags(d.section, tags);
  EXPECT_EQ(Tagged(d, tags), (std::vector<std::wstring>{L"apple", L"cherry"}));
  // Not a section: nothing changes.
  tInvertSectionTags(d.doc->GetDocumentRoot(), tags);
  // A second inversion would have left only banana tagged, a count of 1; a count of 2 shows that
  // the call on the root changed nothing.
  EXPECT_EQ(tags.GetNumTagged(), 2u);

  tcFilterTagged filter(&tags);
  EXPECT_TRUE(filter.Pass(d.Find(L"apple"), nullptr));
  EXPECT_FALSE(filter.Pass(d.Find(L"banana"), nullptr));
  EXPECT_FALSE(filter.Pass(nullptr, nullptr));
  EXPECT_EQ(filter.GetFilterString(), L"[Tagged entries]");
  EXPECT_FALSE(filter.RequiresLoadedEntries());
  // The list under the filter shows only the tagged entries.
  d.doc->SetFilter(0, &filter);
  tcEntryRows rows;
  rows.Rebuild(d.doc.get(), d.section);
  ASSERT_EQ(rows.GetNum(), 2);
  EXPECT_EQ(rows.GetRowValue(0), L"apple");
  EXPECT_EQ(rows.GetRowValue(1), L"cherry");
  // The filter is destroyed before the document, because d was declared first. Taking it off here
  // leaves the document no pointer to a dead object.
  d.doc->SetFilter(0, nullptr);
}

TEST(SectionTags, TagsetFileTagsListedEntriesOfTheSection) {
  Dict d({L"ant", L"bee", L"cat", L"dog"});
  const uint32_t bee = d.Find(L"bee")->GetID(), dog = d.Find(L"dog")->GetID();
  testsupport::TempDir dir;
  const std::string path = dir.path() + "/tags.txt";
  // Binary mode keeps each line end a bare \n on every platform, so the reader sees the same bytes
  // everywhere.
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // An entry-list export line (ID, tab, headword), blanks, a word, zero, an
  // ID of no entry, and a last line without a line end.
  std::fprintf(f, "  %u\tbee\n\nword\n0\n999999\n%u", bee, dog);
  std::fclose(f);
  const std::set<uint32_t> ids = tReadTagsetFile(tFromUTF8(path));
  // Leading blanks are skipped and the text after the number is ignored. "word" and 0 yield no ID,
  // while 999999 is kept, since reading the file does not look the IDs up in a dictionary.
  EXPECT_EQ(ids, (std::set<uint32_t>{bee, 999999, dog}));

  tcTagSet tags;
  tags.Tag(d.Find(L"ant"));
  bool selected = false;
  // The result counts the entries found for the IDs: bee and dog make 2. 999999 matches no entry,
  // and ant, tagged beforehand, keeps its tag without being counted. The flag turns true because
  // dog, passed as the selected entry, is among those tagged.
  EXPECT_EQ(tTagEntriesByID(d.section, ids, tags, d.Find(L"dog"), &selected), 2);
  EXPECT_TRUE(selected);
  EXPECT_EQ(Tagged(d, tags), (std::vector<std::wstring>{L"ant", L"bee", L"dog"}));
  EXPECT_TRUE(tReadTagsetFile(L"/nonexistent/tags.txt").empty());
}

TEST(SectionTags, EntrySetFilterPassesTheEntriesKept) {
  Dict d({L"ant", L"bee", L"cat"});
  d.Find(L"bee")->SetNew(true);
  // The caller owns the returned filter, hence the unique_ptr. The predicate picks the entries
  // that pass, here just bee, which was marked new above.
  std::unique_ptr<tcFilter> f(tNewEntrySetFilter(d.section, [](const tcEntry* e) { return e->IsNew(); }));
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->Pass(d.Find(L"bee"), nullptr));
  EXPECT_FALSE(f->Pass(d.Find(L"ant"), nullptr));
  EXPECT_FALSE(f->RequiresLoadedEntries());
  // The predicate accepts everything, so the null result comes from the node not being a section.
  EXPECT_EQ(tNewEntrySetFilter(d.doc->GetDocumentRoot(), [](const tcEntry*) { return true; }), nullptr);
}

// The count is the number of rows left after the deletion. The new row is the selected one minus
// the removed rows above it, held within the list: selecting 5 and removing 1 and 5 gives 5 - 1 =
// 4, while selecting 4 with four rows left gives 3. Without a selection the first row is taken,
// and an empty list gives -1.
TEST(SectionTags, RowAfterDeletingTheSelectedEntry) {
  struct Case {
    int selected;
    std::vector<int> removed;
    int count;
    int expected;
  } cases[] = {
      {3, {3}, 5, 3},     // the row that takes its place
      {4, {4}, 4, 3},     // the last row was deleted
      {5, {1, 5}, 6, 4},  // a removed row above moves it up
      {-1, {2}, 3, 0},    // nothing was selected
      {0, {0}, 0, -1},    // the list is empty now
  };
  for (const Case& c : cases) EXPECT_EQ(tRowAfterDelete(c.selected, c.removed, c.count), c.expected);
}

TEST(SectionTags, RealTimeFilterCheckReportsMatches) {
  Dict d({L"bee", L"cat"});
  tcFilterText bee(L"bee");
  tcFilterTool tool;
  std::vector<tcError> errors;
  tRealTimeFilterCheck(tool, d.Find(L"bee"), errors);  // no conditions ticked
  EXPECT_TRUE(errors.empty());

  tool.SelectFilterConditionI(&bee, true);
  tRealTimeFilterCheck(tool, d.Find(L"cat"), errors);
  EXPECT_TRUE(errors.empty());
  tRealTimeFilterCheck(tool, d.Find(L"bee"), errors);
  ASSERT_FALSE(errors.empty());
  for (const tcError& e : errors) {
    EXPECT_EQ(e.sText, L"Filter auto-check condition match");
    EXPECT_NE(e.pNode, nullptr);
  }
  // A null entry must be tolerated; the call only has to return.
  tRealTimeFilterCheck(tool, nullptr, errors);

  // An excluding condition passes other entries without highlights: one
  // error names the entry.
  tcFilterTool exclude;
  exclude.SelectFilterConditionE(&bee, true);
  // Emptied so that the count below covers the excluding check alone.
  errors.clear();
  tRealTimeFilterCheck(exclude, d.Find(L"cat"), errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].pNode, d.Find(L"cat"));
  EXPECT_EQ(errors[0].pAttribute, nullptr);
}

// A dictionary whose check-out requests reach a controller that answers as
// told; the entries carry cross-references (element 6). The fixture is the
// window the deletion runs for.
class EntryDeleteTest : public testing::Test, public tiEntryDeleteView {
 protected:
  // Stands in for the real check-out: it records each request, runs the test's hook and then
  // answers from refuse and status. The using declaration keeps the base class's other
  // RequestModify overloads visible, which the override would otherwise hide.
  class Controller : public tcCheckoutController {
   public:
    explicit Controller(tcDocument* doc) : tcCheckoutController(doc) {}
    using tcCheckoutController::RequestModify;
    bool RequestModify(tcNode* node, teChangedStatus& changed, int, void*, void*) override {
      requested.push_back(static_cast<tcEntry*>(node));
      // The hook may free the node, so after this call the pointer is only compared and no longer
      // dereferenced.
      if (onRequest) onRequest(node);
      changed = status;
      return node != refuse;
    }
    std::vector<tcEntry*> requested;
    tcNode* refuse = nullptr;
    teChangedStatus status = CHANGED_NONE;
    std::function<void(tcNode*)> onRequest;
  };

  void SetUp() override {
    io.AttachDoc(d.doc.get());
    controller = new Controller(d.doc.get());
    controller->SetIO(&io);  // the IO keeps the document
    // The lambda captures nothing and reaches the fixture through the owner pointer, which is also
    // the key for removing the handler in TearDown.
    Evt_EntryPreDelete.AddHandler(this, [](tcEvent*, void* owner, void* sender, void* entry) {
      auto* self = static_cast<EntryDeleteTest*>(owner);
      self->preDeleted.push_back(static_cast<tcEntry*>(entry));
      self->preDeleteSender = sender;
    });
    services.messages->answer = wxYES;
    req.doc = d.doc.get();
    req.section = d.section;
    req.sender = this;
  }
  // The event outlives the fixture, so a handler left behind would be called with a dead owner in
  // a later test. The controller goes here, while the document and the IO it was given still exist
  // as members.
  void TearDown() override {
    Evt_EntryPreDelete.RemoveHandler(this);
    delete controller;
  }

  void RefreshRow(tcEntry* e) override { refreshed.push_back(e->GetLemmaSignL()); }
  void ChangedElsewhere(tcEntry* e) override { changedElsewhere.push_back(e); }
  void RemoveRows(tcEntry* e) override {
    // Still in the section when the window drops its rows.
    removedWhileInSection = d.section->FindLemmaIndex(e) >= 0;
  }
  void AfterDelete() override { ++afterDelete; }

  // Only the entry and the silent flag are set per call. The other request fields keep their
  // values from SetUp or from the test, so noUserInteraction stays on once a test sets it.
  bool Delete(tcEntry* e, bool silent) {
    req.entry = e;
    req.silent = silent;
    return tEntryDeleteInternal(req, *this);
  }
  // The questions asked, as "<title>: <text>".
  std::vector<std::wstring> Questions() const {
    std::vector<std::wstring> q;
    for (const auto& a : services.messages->asked) q.push_back(a.caption + L": " + a.text);
    return q;
  }
  // Entry `from` refers to entry `to`.
  void Refer(tcEntry* from, tcEntry* to) {
    tcReferences* refs = static_cast<tcReferences*>(d.doc->AllocateElementByID(6));
    from->AddChildLast(refs);
    refs->AddRefEntry(to, 1);
  }

  // Declared first and so destroyed last, after the IO that has the document attached. The three
  // equal headwords serve as homonyms; the counts of 5 in the tests refer to this list.
  Dict d{{L"bank", L"bank", L"bank", L"cat", L"dog"}};
  tcIO io;
  Controller* controller = nullptr;
  tcServiceDoubles services;
  tsEntryDeleteRequest req;
  std::vector<std::wstring> refreshed;
  std::vector<tcEntry*> changedElsewhere, preDeleted;
  void* preDeleteSender = nullptr;
  bool removedWhileInSection = false;
  int afterDelete = 0;
};

TEST_F(EntryDeleteTest, SilentDeletionRemovesTheEntryAfterTheEvent) {
  tcEntry* cat = d.Find(L"cat");
  // Cleared first, so that the dirty flag checked at the end can only come from the deletion.
  d.doc->SetDirty(false);
  EXPECT_TRUE(Delete(cat, true));
  EXPECT_EQ(Words(d), (std::vector<std::wstring>{L"bank", L"bank", L"bank", L"dog"}));
  EXPECT_TRUE(Questions().empty());
  ASSERT_EQ(preDeleted.size(), 1u);
  EXPECT_EQ(preDeleted[0], cat);
  EXPECT_EQ(preDeleteSender, this);
  EXPECT_TRUE(removedWhileInSection);
  EXPECT_EQ(afterDelete, 1);
  EXPECT_TRUE(d.doc->IsDirty());
  EXPECT_EQ(controller->requested.front(), cat);
}

TEST_F(EntryDeleteTest, ConfirmationDecides) {
  tcEntry* dog = d.Find(L"dog");
  services.messages->answer = wxNO;
  EXPECT_FALSE(Delete(dog, false));
  EXPECT_EQ(d.section->GetNumEntries(), 5);
  ASSERT_EQ(Questions().size(), 1u);
  EXPECT_NE(Questions()[0].find(L"dog"), std::wstring::npos) << Questions()[0];
  EXPECT_TRUE(preDeleted.empty());
  services.messages->answer = wxYES;
  EXPECT_TRUE(Delete(dog, false));
  EXPECT_EQ(d.section->GetNumEntries(), 4);
  // Without user interaction nobody is asked.
  services.messages->asked.clear();
  // Even with silent off, this flag suppresses the question and the deletion goes ahead.
  req.noUserInteraction = true;
  EXPECT_TRUE(Delete(d.Find(L"cat"), false));
  EXPECT_TRUE(Questions().empty());
}

// Deleting number 2 of 1, 2, 3 moves the third down to 2 and marks it changed. When a single
// homonym remains, its number becomes 0, which stands for no number.
TEST_F(EntryDeleteTest, HomonymsAreRenumbered) {
  std::vector<tcEntry*> banks = d.section->FindEntries(L"bank");
  ASSERT_EQ(banks.size(), 3u);
  ASSERT_EQ(banks[1]->GetHomNum(), 2);
  EXPECT_TRUE(Delete(banks[1], true));
  EXPECT_EQ(banks[0]->GetHomNum(), 1);
  EXPECT_EQ(banks[2]->GetHomNum(), 2);
  EXPECT_TRUE(banks[2]->HasChanged());
  EXPECT_FALSE(banks[0]->HasChanged());  // its number stayed
  // The one left of two loses its number.
  EXPECT_TRUE(Delete(banks[0], true));
  EXPECT_EQ(banks[2]->GetHomNum(), 0);
}

TEST_F(EntryDeleteTest, IncomingReferencesAreListedAndRemoved) {
  tcEntry* dog = d.Find(L"dog");
  std::vector<tcEntry*> referrers;
  // Creates r100 to r124. The question lists the first 20, up to r119, followed by the total in
  // brackets, so r120 must not appear.
  for (int i = 0; i < 25; ++i) {
    referrers.push_back(d.Add(L"r" + std::to_wstring(100 + i)));
    Refer(referrers.back(), dog);
  }
  Refer(dog, d.Find(L"cat"));  // an outgoing reference stays with the entry
  services.messages->answer = wxNO;
  EXPECT_FALSE(Delete(dog, false));
  ASSERT_EQ(Questions().size(), 1u);
  const std::wstring q = Questions()[0];
  EXPECT_NE(q.find(L"r119\n"), std::wstring::npos) << q;
  EXPECT_EQ(q.find(L"r120"), std::wstring::npos) << q;  // 20 listed
  EXPECT_NE(q.find(L"... [25]"), std::wstring::npos) << q;
  EXPECT_TRUE(d.section->FindLemmaIndex(dog) >= 0);
  EXPECT_TRUE(referrers[0]->GetChild(0) && static_cast<tcReferences*>(referrers[0]->GetChild(0))->HasRefEntry(dog->GetID()));

  // The ID is read now because the entry is gone after the deletion, while the referrers are still
  // checked against it.
  const uint32_t id = dog->GetID();
  EXPECT_TRUE(Delete(dog, true));
  for (tcEntry* r : referrers) {
    EXPECT_FALSE(static_cast<tcReferences*>(r->GetChild(0))->HasRefEntry(id));
    EXPECT_TRUE(r->HasChanged());
  }
}

TEST_F(EntryDeleteTest, RefusedOrVanishedEntriesAreNotDeleted) {
  tcEntry* cat = d.Find(L"cat");
  // Refused, and found changed elsewhere: the window catches up.
  controller->refuse = cat;
  controller->status = CHANGED_CONTENT;
  EXPECT_FALSE(Delete(cat, true));
  EXPECT_EQ(changedElsewhere, std::vector<tcEntry*>{cat});
  EXPECT_EQ(refreshed, std::vector<std::wstring>{L"cat"});
  EXPECT_EQ(d.section->GetNumEntries(), 5);

  // A referrer that cannot be checked out stops the deletion.
  controller->status = CHANGED_NONE;
  tcEntry* dog = d.Find(L"dog");
  // cat is still the refused node, but now as a referrer: its reference to dog cannot be removed,
  // so dog has to stay.
  Refer(cat, dog);
  EXPECT_FALSE(Delete(dog, true));
  EXPECT_TRUE(d.section->FindLemmaIndex(dog) >= 0);
  const std::vector<std::wstring> messages = services.messages->Texts();
  EXPECT_TRUE(messages.size() == 1 && messages[0].find(L"could not check out") != std::wstring::npos);

  // Another user deletes the entry while its check-out is asked for.
  controller->refuse = nullptr;
  tcEntry* bank = d.section->FindEntries(L"bank")[0];
  // Detaches and frees bank in the middle of its own check-out request, leaving the caller with a
  // dangling pointer. The deletion must notice this before it raises the pre-delete event.
  controller->onRequest = [&](tcNode* n) {
    if (n != bank) return;
    d.doc->DeleteTreeFromDoc(bank);
    d.doc->DeleteTreeFromMem(bank);
  };
  EXPECT_FALSE(Delete(bank, true));
  EXPECT_TRUE(preDeleted.empty());
  // The count dropped from 5 to 4 through the hook, not through the deletion, which reported
  // false.
  EXPECT_EQ(d.section->GetNumEntries(), 4);
}

// A deletion is a change of the entry: a user who may delete entries but
// not edit them deletes nothing, and is told why (in the log, without user
// interaction), not left with a list that did nothing.
TEST_F(EntryDeleteTest, AUserWhoMayNotEditEntriesIsToldWhyNothingWasDeleted) {
  tcUserManager* users = d.doc->GetUserManager();
  users->AddUser(L"dora", L"pw")->RemovePrivilege(PRIV_EDITENTRIES);
  users->SetEnabled(true);
  ASSERT_TRUE(users->Logon(L"dora", L"pw"));
  tcEntry* cat = d.Find(L"cat");
  for (const bool unattended : {false, true}) {
    SCOPED_TRACE(unattended ? "without user interaction" : "with user interaction");
    req.noUserInteraction = unattended;
    services.messages->shown.clear();
    tsCollectedWarnings::StartCollecting();
    EXPECT_FALSE(Delete(cat, false));
    EXPECT_TRUE(tsCollectedWarnings::WarnedAbout(L"The entry was not deleted: your user account may not edit entries."));
    tsCollectedWarnings::StopCollecting();
    EXPECT_EQ(unattended ? 0u : 1u, services.messages->shown.size());
    EXPECT_TRUE(Questions().empty()) << "dora was asked";
    EXPECT_TRUE(d.section->FindLemmaIndex(cat) >= 0);
    EXPECT_TRUE(preDeleted.empty());
  }
  users->Logoff();
}

// Another user deletes an entry while the deletion runs: the entry being
// deleted (it stays deleted, nothing else is done) or a homonym whose number
// was to change (skipped, the deletion goes on). The user is told, unless the
// deletion runs without user interaction, and the log has the line.
TEST_F(EntryDeleteTest, EntriesDeletedElsewhereMeanwhileAreTold) {
  const std::wstring gone = L"Sorry, entry may have remotely deleted";
  const std::wstring skipped = L"Couldn't update a homonym number of a homonym as it's either checked out to "
                               L"someone else or has been remotely deleted - skipping";
  const struct {
    int deleted, vanishing, requestedBy;  // indexes into the banks
    bool noUserInteraction, deletes;
    std::wstring told;
  } cases[] = {
      {0, 0, 0, false, false, gone},
      {0, 0, 0, true, false, gone},
      {0, 2, 1, false, true, skipped},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.told) + (c.noUserInteraction ? " (no user interaction)" : ""));
    Dict dict{{L"bank", L"bank", L"bank"}};
    req.doc = dict.doc.get();
    req.section = dict.section;
    tcIO dictIO;
    dictIO.AttachDoc(dict.doc.get());
    Controller dictController(dict.doc.get());
    dictController.SetIO(&dictIO);
    std::vector<tcEntry*> banks = dict.section->FindEntries(L"bank");
    ASSERT_EQ(banks.size(), 3u);
    tcEntry* vanishing = banks[c.vanishing];
    tcEntry* trigger = banks[c.requestedBy];
    dictController.onRequest = [&](tcNode* n) {
      if (n != trigger || !vanishing) return;
      dict.doc->DeleteTreeFromDoc(vanishing);
      dict.doc->DeleteTreeFromMem(vanishing);
      vanishing = nullptr;
    };
    req.noUserInteraction = c.noUserInteraction;
    services.messages->shown.clear();
    const size_t before = kwVisibleWarningCount();
    EXPECT_EQ(Delete(banks[c.deleted], true), c.deletes);
    EXPECT_EQ(dict.section->GetNumEntries(), c.deletes ? 1 : 2);
    const std::vector<std::wstring> warned = kwVisibleWarnings(before);
    EXPECT_NE(std::find(warned.begin(), warned.end(), c.told), warned.end());
    if (c.noUserInteraction)
      EXPECT_TRUE(services.messages->Texts().empty());
    else
      EXPECT_EQ(services.messages->Texts(), std::vector<std::wstring>{c.told});
  }
}

// A null entry and a document of type TMX are both turned down before any check-out is requested,
// as the empty request list shows.
TEST_F(EntryDeleteTest, DocumentsNotEditedEntryByEntry) {
  EXPECT_FALSE(Delete(nullptr, true));
  d.doc->SetDocumentType(L"TMX");
  EXPECT_FALSE(Delete(d.Find(L"cat"), true));
  EXPECT_EQ(d.section->GetNumEntries(), 5);
  EXPECT_TRUE(controller->requested.empty());
}

}  // namespace
