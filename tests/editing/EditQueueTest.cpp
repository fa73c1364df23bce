// The edit queue: delays counted down per tick, one edit per tick, merging
// by node, flushing, and edits of deleted nodes or closed documents dropped.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "EditingDocs.h"
#include "editing/EditQueue.h"
#include "editing/XMLText.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/UserText.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Users.h"
#include "support/ScopedTranslation.h"
#include "support/ServiceDoubles.h"
#include "fendcore/app/Service.h"
#include "section/SectionDocs.h"

namespace {

using editingtest::Dict;

struct EditQueueTest : ::testing::Test {
  Dict d;
  tcEditController queue;
  EditEvent Edit(tcNode* node, const std::wstring& text) const { return EditIn(d, node, text); }
  static EditEvent EditIn(const Dict& in, tcNode* node, const std::wstring& text) {
    EditEvent e;
    e.m_pDoc = in.doc.get();
    e.m_pNode = node;
    e.m_pEntry = node ? tGetNodeEntry(node) : nullptr;
    e.m_sText = text;
    return e;
  }
  // Runs ticks until the node's text is the wanted one; the tick count (0
  // when it never became so within max ticks).
  int TicksUntil(tcNode* node, const std::wstring& text, int tickMs, int max = 10) {
    for (int t = 1; t <= max; ++t) {
      queue.ProcessQueue(tickMs);
      if (node->GetText() == text) return t;
    }
    return 0;
  }
};

TEST_F(EditQueueTest, AnEditRunsWhenItsDelayGoesBelowZero) {
  struct Case {
    int delay, tick, expectedTick;
  } cases[] = {{100, 100, 2}, {20, 100, 1}, {60, 100, 1}, {100, 500, 1}, {20, 500, 1}, {0, 100, 1}};
  for (const Case& c : cases) {
    queue.AddEditEvent(Edit(d.notes, L"v" + std::to_wstring(c.delay)), c.delay);
    EXPECT_EQ(TicksUntil(d.notes, L"v" + std::to_wstring(c.delay), c.tick), c.expectedTick)
        << "delay " << c.delay << " at " << c.tick << " ms ticks";
    EXPECT_EQ(queue.GetNumEvents(), 0u);
  }
}

TEST_F(EditQueueTest, OneEditPerTickTheFirstExpiredFirst) {
  // A (100) then B (20): B runs at the first tick, A at the second.
  queue.AddEditEvent(Edit(d.notes, L"A"), 100);
  queue.AddEditEvent(Edit(d.definition, L"B"), 20);
  queue.ProcessQueue(100);
  EXPECT_EQ(d.definition->GetText(), L"B");
  EXPECT_EQ(d.notes->GetText(), L"old");
  queue.ProcessQueue(100);
  EXPECT_EQ(d.notes->GetText(), L"A");

  // Low-power ticks: both run out at once, still one per tick, in order.
  queue.AddEditEvent(Edit(d.notes, L"A2"), 100);
  queue.AddEditEvent(Edit(d.definition, L"B2"), 20);
  queue.ProcessQueue(500);
  EXPECT_EQ(d.notes->GetText(), L"A2");
  EXPECT_EQ(d.definition->GetText(), L"B");
  queue.ProcessQueue(500);
  EXPECT_EQ(d.definition->GetText(), L"B2");
}

TEST_F(EditQueueTest, EditsOfOneNodeMergeInPlaceWithTheLastText) {
  queue.AddEditEvent(Edit(d.notes, L"a"), 100);
  queue.AddEditEvent(Edit(d.definition, L"x"), 100);
  queue.AddEditEvent(Edit(d.notes, L"ab"), 20);
  ASSERT_EQ(queue.GetNumEvents(), 2u);
  EXPECT_EQ(queue.GetEvents()[0].m_pNode, d.notes) << "the merged edit keeps its place";
  EXPECT_EQ(queue.GetEvents()[0].m_sText, L"ab");
  EXPECT_EQ(queue.GetEvents()[0].m_nDelay, 20);
  // Edits without a node are queued on their own every time, and change nothing.
  queue.AddEditEvent(Edit(nullptr, L"n"), 0);
  queue.AddEditEvent(Edit(nullptr, L"n"), 0);
  EXPECT_EQ(queue.GetNumEvents(), 4u);
}

TEST_F(EditQueueTest, FlushCarriesOutEverythingAndClearDiscards) {
  queue.AddEditEvent(Edit(d.notes, L"typed"), 100);
  queue.AddEditEvent(Edit(d.definition, L"more"), 100);
  queue.Flush();
  EXPECT_EQ(queue.GetNumEvents(), 0u);
  EXPECT_EQ(d.notes->GetText(), L"typed");
  EXPECT_EQ(d.definition->GetText(), L"more");
  EXPECT_TRUE(d.entry->HasChanged());

  queue.AddEditEvent(Edit(d.notes, L"lost"), 0);
  queue.Clear();
  queue.ProcessQueue(100);
  EXPECT_EQ(d.notes->GetText(), L"typed");
}

TEST_F(EditQueueTest, PaneFieldLineBreaksBecomeMarkup) {
  EditEvent e = Edit(d.notes, L"one\r\ntwo");
  e.m_bPaneField = true;
  queue.AddEditEvent(e, 0);
  queue.ProcessQueue(100);
  EXPECT_EQ(d.notes->GetText(), L"one%ntwo");
}

// A node deleted before its edit's turn (in another window, by a script,
// by another user of the termbase): the edit is not carried out, and the
// user is told once, with what he typed; the other edits go through.
TEST_F(EditQueueTest, EditsOfDeletedNodesAndClosedDocumentsAreDroppedAndTold) {
  tcServiceDoubles doubles;
  const std::wstring prefix = L"The XML text was not applied: what it changes was deleted";
  auto told = [&doubles, &prefix](size_t from) {
    std::vector<std::wstring> found;
    const std::vector<std::wstring> texts = doubles.messages->Texts();
    for (size_t i = from; i < texts.size(); ++i)
      if (texts[i].rfind(prefix, 0) == 0) found.push_back(texts[i]);
    return found;
  };
  // A field deleted (its sibling's edit still goes through), or the whole
  // entry with both edits waiting (one message with both texts); carried
  // out at ticks or by a flush; nothing more at the next ticks.
  struct Case {
    const char* name;
    bool wholeEntry, byFlush;
  } cases[] = {{"a field, at a tick", false, false},
               {"a field, at a flush", false, true},
               {"the entry, at a tick", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dict doc;
    queue.AddEditEvent(EditIn(doc, doc.notes, L"gone text"), 100);
    queue.AddEditEvent(EditIn(doc, doc.definition, L"second"), 100);
    tcNode* gone = c.wholeEntry ? static_cast<tcNode*>(doc.entry) : doc.notes;
    gone->GetParent()->RemoveChild(gone);
    doc.doc->DeleteTreeFromDoc(gone);
    const size_t before = doubles.messages->Texts().size();
    const size_t warnedBefore = kwVisibleWarningCount();
    if (c.byFlush)
      queue.Flush();
    for (int t = 0; t < 3; ++t) queue.ProcessQueue(100);
    EXPECT_EQ(queue.GetNumEvents(), 0u);
    if (!c.wholeEntry) EXPECT_EQ(doc.definition->GetText(), L"second");
    const std::vector<std::wstring> msgs = told(before);
    ASSERT_EQ(msgs.size(), 1u) << "told once";
    EXPECT_NE(msgs[0].find(L"gone text"), std::wstring::npos) << tToUTF8(msgs[0]);
    EXPECT_EQ(msgs[0].find(L"second") != std::wstring::npos, c.wholeEntry) << tToUTF8(msgs[0]);
    const std::vector<std::wstring> warned = kwVisibleWarnings(warnedBefore);
    EXPECT_NE(std::find(warned.begin(), warned.end(), msgs[0]), warned.end()) << "and logged";
    doc.doc->DeleteTreeFromMem(gone);
  }

  // A document freed under its edits (its nodes replaced as a whole): the
  // edit goes, and the user hears of it too. A document the user closes
  // empties the queue first (Clear), which tells nothing.
  {
    auto other = std::make_unique<Dict>();
    queue.AddEditEvent(EditIn(*other, other->notes, L"freed"), 0);
    other.reset();
    const size_t before = doubles.messages->Texts().size();
    queue.ProcessQueue(100);
    EXPECT_EQ(queue.GetNumEvents(), 0u);
    EXPECT_EQ(told(before).size(), 1u);
  }
  queue.AddEditEvent(Edit(d.notes, L"closing"), 100);
  const size_t before = doubles.messages->Texts().size();
  queue.Clear();
  queue.ProcessQueue(100);
  EXPECT_EQ(doubles.messages->Texts().size(), before);
  EXPECT_EQ(d.notes->GetText(), L"old");
}

TEST_F(EditQueueTest, NoEditStartsWhileAParseRuns) {
  queue.AddEditEvent(Edit(d.notes, L"later"), 0);
  queue.SetNodeBeingParsed(d.definition);
  queue.ProcessQueue(100);
  queue.SetNodeBeingParsed(nullptr);
  EXPECT_EQ(d.notes->GetText(), L"old");
  queue.ProcessQueue(100);
  EXPECT_EQ(d.notes->GetText(), L"later");
}

// An edit that is not carried out, or whose node another handler deleted
// while it ran, tells the user; the log keeps the line.
TEST_F(EditQueueTest, ANodeOfAnotherDocumentIsNotParsed) {
  tcServiceDoubles doubles;
  Dict other;
  EditEvent e = Edit(other.notes, L"wrong");
  queue.AddEditEvent(e, 0);
  size_t before = kwVisibleWarningCount();
  queue.ProcessQueue(100);
  EXPECT_EQ(other.notes->GetText(), L"old");
  EXPECT_EQ(queue.GetNumEvents(), 0u) << "the refused edit still leaves the queue";
  ASSERT_EQ(doubles.messages->Texts().size(), 1u);
  const std::wstring refused = doubles.messages->Texts()[0];
  EXPECT_EQ(refused.rfind(L"The XML edit control encountered an error.", 0), 0u) << tToUTF8(refused);
  std::vector<std::wstring> warned = kwVisibleWarnings(before);
  EXPECT_NE(std::find(warned.begin(), warned.end(), refused), warned.end());

  // Deleted by a handler of the change while the edit runs.
  const std::wstring deleted =
      L"Warning: Edit control node deleted from inside edit handler, you may need to reselect the entry or node";
  tcNode* notes = d.notes;
  Evt_NodeModified.AddHandler(this, [](tcEvent*, void* owner, void* sender, void*) {
    auto* self = static_cast<EditQueueTest*>(owner);
    if (sender != self->d.notes) return;
    self->d.notes = nullptr;
    tcNode* n = static_cast<tcNode*>(sender);
    n->GetParent()->RemoveChild(n);
    self->d.doc->DeleteTreeFromDoc(n);
    self->d.doc->DeleteTreeFromMem(n);
  });
  queue.AddEditEvent(Edit(notes, L"lost"), 0);
  before = kwVisibleWarningCount();
  queue.ProcessQueue(100);
  Evt_NodeModified.RemoveHandler(this);
  ASSERT_EQ(d.notes, nullptr) << "the handler ran";
  ASSERT_EQ(doubles.messages->Texts().size(), 2u);
  EXPECT_EQ(doubles.messages->Texts()[1], deleted);
  warned = kwVisibleWarnings(before);
  EXPECT_NE(std::find(warned.begin(), warned.end(), deleted), warned.end());
}

// An edit queued for a user who may edit entries but not the definition's
// field, carried out once he may not: the node keeps its field and its
// text, the entry is not marked changed and he is told why; his edit of
// the notes goes through.
TEST_F(EditQueueTest, AQueuedEditOfAFieldTheUserMayNotEditLeavesTheNode) {
  tcElement* element = d.Element(10);
  tcUserManager* users = d.doc->GetUserManager();
  users->SetEnabled(true);
  tcUser* user = users->AddUser(L"limited", L"pw");
  ASSERT_NE(user, nullptr);
  user->SetAllPrivileges(true);
  ASSERT_TRUE(users->Logon(L"limited", L"pw"));
  const std::wstring sense = d.sense->GenerateXML(true, true, false);
  std::wstring changed = sense;
  ASSERT_EQ(tStrReplace(changed, L"an animal", L"a cat"), 1u);
  queue.AddEditEvent(Edit(d.entry, changed + d.notes->GenerateXML(true, true, false)), 0);
  user->SetAttrPrivileges(element->GetID(), 1, ATTRRIGHT_SHOW);
  d.entry->ClearEditedFlags();
  tcServiceDoubles doubles;
  queue.Flush();
  EXPECT_EQ(d.definition->GetAttributeSByName(L"Definition"), L"an animal");
  EXPECT_EQ(d.entry->GetChild(0), d.sense);
  EXPECT_FALSE(d.entry->HasChanged());
  // He is told, the field named.
  ASSERT_EQ(doubles.messages->shown.size(), 1u);
  EXPECT_NE(doubles.messages->shown[0].text.find(element->GetName() + L"/"), std::wstring::npos)
      << tToUTF8(doubles.messages->shown[0].text);
  queue.AddEditEvent(Edit(d.notes, L"new"), 0);
  queue.Flush();
  EXPECT_EQ(d.notes->GetText(), L"new");
  EXPECT_EQ(doubles.messages->shown.size(), 1u);
  users->Logoff();
  users->SetEnabled(false);
}

// An edit queued while the user might edit entries, carried out once that
// right was taken (an administrator took it from his account, or another
// user without it logged on): the node keeps its text, the entry is not
// marked changed, and he is told once with the whole of what he typed,
// however long. Given the right back, an edit goes through again.
TEST_F(EditQueueTest, AQueuedEditIsNotCarriedOutOnceTheRightToEditEntriesWasTaken) {
  tcUserManager* users = d.doc->GetUserManager();
  users->SetEnabled(true);
  tcUser* editor = users->AddUser(L"editor", L"pw");
  tcUser* reader = users->AddUser(L"reader", L"pw");
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(reader, nullptr);
  editor->SetAllPrivileges(true);
  reader->SetAllPrivileges(true);
  reader->RemovePrivilege(PRIV_EDITENTRIES);
  const struct {
    const char* name;
    bool logOnAsReader;  // else the administrator takes the right from the editor
    size_t length;       // of the text typed
  } cases[] = {{"the right taken from the account", false, 20},
               {"another user without the right logged on", true, 20},
               {"the right taken, a long text typed", false, 5000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    editor->SetPrivilege(PRIV_EDITENTRIES);
    ASSERT_TRUE(users->Logon(L"editor", L"pw"));
    const std::wstring before = d.notes->GetText();
    std::wstring typed = L"typed by the editor ";
    while (typed.size() < c.length) typed += L"and more words ";
    typed += L"END";
    queue.AddEditEvent(Edit(d.notes, typed), 0);
    if (c.logOnAsReader)
      ASSERT_TRUE(users->Logon(L"reader", L"pw"));
    else
      editor->RemovePrivilege(PRIV_EDITENTRIES);
    d.entry->ClearEditedFlags();
    tcServiceDoubles doubles;
    queue.Flush();
    EXPECT_EQ(d.notes->GetText(), before) << "the edit was carried out";
    EXPECT_FALSE(d.entry->HasChanged());
    EXPECT_EQ(queue.GetNumEvents(), 0u);
    ASSERT_EQ(doubles.messages->shown.size(), 1u);
    const std::wstring told = doubles.messages->shown[0].text;
    EXPECT_EQ(told.rfind(L"The XML text was not applied: your user account may no longer edit entries", 0), 0u)
        << tToUTF8(told);
    EXPECT_NE(told.find(typed), std::wstring::npos) << "not the whole of what was typed: " << tToUTF8(told);
  }
  ASSERT_TRUE(users->Logon(L"editor", L"pw"));
  editor->SetPrivilege(PRIV_EDITENTRIES);
  tcServiceDoubles doubles;
  queue.AddEditEvent(Edit(d.notes, L"given back"), 0);
  queue.Flush();
  EXPECT_EQ(d.notes->GetText(), L"given back");
  EXPECT_TRUE(doubles.messages->shown.empty());
  users->Logoff();
  users->SetEnabled(false);
}

// An edit whose text would make a node where the tree has no place for
// its kind (an entry inside the entry) leaves the node as it was, and the
// user is told why.
TEST_F(EditQueueTest, AQueuedEditThatMakesANodeWithoutAPlaceLeavesTheNode) {
  const std::wstring text = d.sense->GenerateXML(true, true, false) + d.notes->GenerateXML(true, true, false) + L"<" +
                            d.entry->GetElementName() + L"/>";
  queue.AddEditEvent(Edit(d.entry, text), 0);
  d.entry->ClearEditedFlags();
  tcServiceDoubles doubles;
  queue.Flush();
  EXPECT_EQ(d.entry->GetNumChildren(), 2);
  EXPECT_EQ(d.entry->GetChild(0), d.sense);
  EXPECT_FALSE(d.entry->HasChanged());
  ASSERT_EQ(doubles.messages->shown.size(), 1u);
  EXPECT_NE(doubles.messages->shown[0].text.find(L"an entry has no place for an entry"), std::wstring::npos)
      << tToUTF8(doubles.messages->shown[0].text);
  // In the interface's language, as its catalogue says it.
  {
    const testsupport::tcScopedTranslation localised({{"XML_EDIT_NOT_APPLIED_NO_PLACE", L"[nicht angewandt: %ls]"},
                                                      {"NODE_PLACE_REFUSED", L"%ls hat keinen Platz f\u00fcr %ls"},
                                                      {"NODE_PLACE_KIND_ENTRY", L"ein Eintrag"}});
    queue.AddEditEvent(Edit(d.entry, text), 0);
    queue.Flush();
  }
  ASSERT_EQ(doubles.messages->shown.size(), 2u);
  EXPECT_EQ(doubles.messages->shown[1].text.rfind(L"[nicht angewandt: ein Eintrag hat keinen Platz f\u00fcr ein Eintrag"), 0u)
      << tToUTF8(doubles.messages->shown[1].text);
  EXPECT_EQ(d.entry->GetNumChildren(), 2);
}

// A termbase concept is headed by its first term: an XML editor edit of
// that term moves the headword with it, to its sorted place with its
// homonym number, and the windows are told; an edit of a later term leaves
// it.
TEST(EditQueueHeadword, AConceptsHeadwordFollowsItsEditedFirstTerm) {
  const struct {
    const char* what;
    std::wstring first, later, headword;
  } cases[] = {
      {"the first term", L"pump", L"gate", L"pump"},
      {"a later term", L"valve", L"door", L"valve"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tcServiceDoubles doubles;
    auto windows = std::make_shared<sectiontest::HeadwordWindows>();
    tcScopedService<tiDocumentWindows> told(windows);
    sectiontest::Termbase t;
    tcEntry* other = t.Add({L"pump"}, {});
    tcEntry* concept = t.Add({L"valve", L"gate"}, {});
    std::wstring text;
    for (const auto& term : {c.first, c.later})
      text += L"<en Term=\"" + term + L"\" Count=\"0\"/>";
    tcEditController queue;
    EditEvent e;
    e.m_pDoc = t.doc.get();
    e.m_pNode = concept;
    e.m_pEntry = concept;
    e.m_sText = text;
    queue.AddEditEvent(e, 0);
    queue.Flush();
    ASSERT_EQ(concept->GetNumChildren(), 2);
    EXPECT_EQ(concept->GetChild(1)->GetAttributeS(t.enTerm), c.later);
    EXPECT_EQ(concept->GetLemmaSignL(), c.headword);
    if (c.headword == L"pump") {
      EXPECT_EQ(t.section->GetEntry(1), concept);
      EXPECT_EQ(other->GetHomNum(), 1);
      EXPECT_EQ(concept->GetHomNum(), 2);
      EXPECT_EQ(windows->told, std::vector<tcEntry*>{concept});
    } else {
      EXPECT_EQ(t.section->GetEntry(1), concept);
      EXPECT_EQ(concept->GetHomNum(), 0);
      EXPECT_TRUE(windows->told.empty());
    }
  }
}

// The XML editor's text naming element types and fields the structure
// lacks. With the quick settings' switch on, for a user with the right to
// edit the structure, the editor's check lets it through and its parse
// makes them where the text needs them: the text reads back as typed, no
// error node in it. Without the right, or where the text puts a value of
// a field the user may not edit inside the new elements, the check tells
// why; a parse of it all the same (an edit queued before) makes nothing,
// tells the user the same, and leaves the error nodes the parse leaves
// with the switch off, as it does while the switch is off.
TEST(XMLEditorTypes, TheEditorsTextMakesWhatTheStructureLacksWhileTheSwitchIsOn) {
  const std::wstring made = L"<Usage kind=\"x\">at <Hi>home</Hi></Usage>";
  const std::wstring locked = L"<Usage><Definition Definition=\"a cat\"></Definition></Usage>";
  const std::wstring noRight =
      L"The element types and fields the XML names were not added to the structure (Usage, Hi): Your user account "
      L"may not edit the structure and styles of this document.";
  const std::wstring noField =
      L"The element types and fields the XML names were not added to the structure (Usage): Your user account may "
      L"not edit the field Definition/Definition, and the text changes, adds or removes a value of it.";
  const struct {
    const char* name;
    bool on;
    const wchar_t* user;  // anna may do everything, bob not edit the structure, carol not the definitions
    const std::wstring& typed;
    bool makes;
    const std::wstring& told;  // empty: the check's parse error
  } cases[] = {
      {"switch off", false, L"anna", made, false, std::wstring()},
      {"switch on, with the right", true, L"anna", made, true, std::wstring()},
      {"switch on, without the right", true, L"bob", made, false, noRight},
      {"switch on, a locked field inside", true, L"carol", locked, false, noField},
      {"switch off, a locked field inside", false, L"carol", locked, false, std::wstring()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The entry as the parse leaves it with the switch off, for the user.
    std::wstring withoutSwitch;
    for (const bool on : {false, c.on}) {
      Dict d;
      tcUserManager* users = d.doc->GetUserManager();
      users->SetEnabled(true);
      for (const wchar_t* name : {L"anna", L"bob", L"carol"}) users->AddUser(name, L"pw")->SetAllPrivileges(true);
      users->FindUserByName(L"bob")->RemovePrivilege(PRIV_STRUCTURE);
      users->FindUserByName(L"carol")->SetAttrPrivileges(10, 1, ATTRRIGHT_SHOW);
      ASSERT_TRUE(users->Logon(c.user, L"pw"));
      tApp()->Switches().bParseAutoCreateElements = on;
      const int types = d.doc->GetDTD()->GetNumElements();
      const int firstChild = d.entry->GetNumChildren();
      const tsEditorParseCheck check = tCheckEditorXML(d.entry, d.doc.get(), c.typed, firstChild);
      tcServiceDoubles doubles;
      tcEditController queue;
      EXPECT_EQ(0, queue.ParseEditText(d.entry, d.doc.get(), tUserTextToMarkup(c.typed), firstChild, "doc", 0));
      const std::wstring parsed = d.entry->GenerateXMLChildren(false);
      tApp()->Switches().bParseAutoCreateElements = false;
      users->Logoff();
      if (!on) {
        withoutSwitch = parsed;
        EXPECT_FALSE(check.ok);
        EXPECT_EQ(types, d.doc->GetDTD()->GetNumElements());
        EXPECT_TRUE(doubles.messages->shown.empty());
        continue;
      }
      EXPECT_EQ(c.makes, check.ok) << tToUTF8(check.message);
      if (c.makes) {
        EXPECT_EQ(d.sense->GenerateXML(false, true, false) + d.notes->GenerateXML(false, true, false) + c.typed, parsed);
        EXPECT_EQ(types + 2, d.doc->GetDTD()->GetNumElements());
        EXPECT_TRUE(d.doc->GetDTD()->FindElementByName(L"Lemma")->HasChild(d.doc->GetDTD()->FindElementByName(L"Usage")));
        EXPECT_TRUE(doubles.messages->shown.empty());
        EXPECT_NE(withoutSwitch, parsed);
        continue;
      }
      EXPECT_EQ(c.told, check.what);
      EXPECT_EQ(withoutSwitch, parsed) << "the error nodes of the parse without the switch";
      EXPECT_EQ(types, d.doc->GetDTD()->GetNumElements());
      ASSERT_EQ(1u, doubles.messages->shown.size());
      EXPECT_EQ(c.told, doubles.messages->shown[0].text);
    }
  }
}

// A structure whose types are numbered up to the highest number there is
// (a type of that number read from a file) has no number left for a type
// the XML editor's text names: with the switch on the check lets the text
// through, the queued parse makes nothing, and the user is told what could
// not be made, while its markup stays error nodes.
TEST(XMLEditorTypes, WhatTheStructureHasNoNumberLeftForIsToldNotMade) {
  Dict d;
  tcDTD* dtd = d.doc->GetDTD();
  ASSERT_NE(nullptr, dtd->AddElement(L"Last", 0, 0xFFFFFFFFu, 0));
  const std::wstring typed = L"<Usage>at home</Usage>";
  const int types = dtd->GetNumElements();
  const int firstChild = d.entry->GetNumChildren();
  tApp()->Switches().bParseAutoCreateElements = true;
  const tsEditorParseCheck check = tCheckEditorXML(d.entry, d.doc.get(), typed, firstChild);
  tcServiceDoubles doubles;
  tcEditController queue;
  queue.ParseEditText(d.entry, d.doc.get(), tUserTextToMarkup(typed), firstChild, "doc", 0);
  tApp()->Switches().bParseAutoCreateElements = false;
  EXPECT_TRUE(check.ok) << tToUTF8(check.message);
  EXPECT_EQ(types, dtd->GetNumElements());
  EXPECT_EQ(nullptr, dtd->FindElementByName(L"Usage"));
  EXPECT_EQ(doubles.messages->Texts(),
            std::vector<std::wstring>{L"These element types and fields the XML names could not be added to the "
                                      L"structure, which has no free number left for them: Usage. Their markup "
                                      L"stays text the structure does not know."});
}

}  // namespace
