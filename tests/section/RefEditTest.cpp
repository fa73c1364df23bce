// The cross-reference editor's model: layout, row texts, sense strings,
// search, the edits and the preview page.
#include <gtest/gtest.h>

#include "SectionDocs.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/References.h"
#include "fendcore/model/Users.h"
#include "section/RefEdit.h"

namespace {

struct RefDoc : sectiontest::Dict {
  tcEntry *bank1, *bank2, *cat, *dog;
  tcReferences* refs;
  RefDoc() : sectiontest::Dict({L"bank", L"bank", L"cat", L"dog"}, true) {
    bank1 = section->GetEntry(0);
    bank2 = section->GetEntry(1);
    cat = Find(L"cat");
    dog = Find(L"dog");
    for (int i = 0; i < 2; ++i) cat->AddChildLast(doc->AllocateElementByID(5));
    refs = static_cast<tcReferences*>(doc->AllocateElementByID(6));
    dog->AddChildLast(refs);
  }
  // Logs on a new user with every right but to see the entries' field of
  // that ID (0: none).
  bool LogOn(const wchar_t* name, uint32_t hidden) {
    tcUserManager* users = doc->GetUserManager();
    tcUser* u = users->AddUser(name, L"pw");
    if (!u) return false;
    u->SetAllPrivileges(true);
    if (hidden) u->SetAttrPrivileges(lemma->GetID(), hidden, ATTRRIGHT_EDIT);
    users->Logoff();
    return users->Logon(name, L"pw");
  }
  std::vector<std::wstring> Texts(const tcRefEditModel& m) const {
    std::vector<std::wstring> out;
    for (const tsRefRow& r : m.BuildRefRows()) out.push_back(r.text);
    return out;
  }
};

TEST(RefEditTest, LayoutAndSize) {
  int w = 0, h = 0;
  tGetRefEditDialogSize(1920, 1080, w, h);
  EXPECT_EQ(w, 1680);
  EXPECT_EQ(h, 945);
  tGetRefEditDialogSize(600, 400, w, h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 440);
  const tsRefEditLayout l = tRefEditLayout(1000, 700, false);
  EXPECT_EQ(l.L, 250);
  EXPECT_EQ(l.B, 450);
  EXPECT_EQ(l.R, 250 + (1000 - 500 - 268) / 4);
  EXPECT_EQ(l.entries.h, 425);
  EXPECT_EQ(l.close.x, 450);
  EXPECT_LE(l.close.y + l.close.h, 700 - 2) << "the Close button whole above the window's foot";
  const tsRefEditLayout small = tRefEditLayout(300, 300, true);
  EXPECT_EQ(small.L, 120) << "the client raised to 400 first, the columns no narrower than 120";
  EXPECT_EQ(small.T, 25);
  EXPECT_EQ(small.R, small.L) << "no room for a wider right column";
  // The dialog on an 800 x 600 screen: the right column ends inside it.
  const tsRefEditLayout screen = tRefEditLayout(698, 498, false);
  EXPECT_LT(screen.L, 250);
  EXPECT_LE(screen.refs.x + screen.refs.w, 698);
  EXPECT_LE(screen.moveDown.x + screen.moveDown.w, 698);
  // Its preview, B - 104 = 144 px there, showed the entry and little more:
  // on a short window the middle and right columns move down into the
  // room above the Close button and the preview takes it, with the
  // section choice's row as without it; a taller window is laid out as
  // before.
  for (const bool sections : {false, true}) {
    SCOPED_TRACE(sections ? "with the section choice" : "without it");
    const tsRefEditLayout s = tRefEditLayout(698, 498, sections);
    EXPECT_GE(s.preview.h, 190);
    EXPECT_LE(s.preview.y + s.preview.h, s.refs.y) << "the preview over the references list";
    EXPECT_LE(s.preview.y + s.preview.h, s.add.y) << "the preview over the Add button";
    EXPECT_EQ(s.remove.y - s.add.y, 44);
    EXPECT_EQ(s.addSense.y - s.remove.y, 44);
    EXPECT_EQ(s.moveUp.y, s.refs.y + 225) << "the references' controls move with their list";
    EXPECT_LE(s.moveUp.y + s.moveUp.h + 6, s.close.y) << "the Move buttons clear of Close";
    EXPECT_LE(s.addSense.y + s.addSense.h, s.senses.y + s.senses.h) << "Add sense beside the senses";
  }
  EXPECT_EQ(l.preview.h, l.B - 104) << "the 1000x700 window as it was";
  EXPECT_EQ(l.refs.y, l.B - 100);
}

TEST(RefEditTest, RowTextsEditsAndSearch) {
  RefDoc d;
  tcRefEditModel m(d.section, d.refs);
  EXPECT_TRUE(m.BuildRefRows().empty());
  EXPECT_EQ(m.TypeNames().front(), L"-");
  EXPECT_EQ(m.EntryListText(1), L"bank [2]");
  // A new target gets the structure's first type (or "-").
  ASSERT_TRUE(m.AddEntry(d.bank2));
  EXPECT_FALSE(m.AddEntry(d.bank2)) << "already a target";
  const std::wstring first = m.TypeNames().size() > 1 ? m.TypeNames()[1] : L"-";
  const std::wstring all = g_LocEngine.FindTranslation("EDITREFERENCE_ALL_SENSES");
  EXPECT_EQ(d.Texts(m), std::vector<std::wstring>{L"bank [2] [" + all + L"] (" + first + L")"});
  EXPECT_TRUE(m.ChangesMade());
  EXPECT_TRUE(d.doc->IsDirty());
  // The second sense of cat: an entry row and a sense row.
  tcNode* second = d.cat->GetChild(1);
  ASSERT_TRUE(m.AddSense(second));
  std::vector<tsRefRow> rows = m.BuildRefRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].text.substr(0, 13), L"cat (" + first + L")");
  EXPECT_TRUE(rows[2].isSense);
  EXPECT_EQ(rows[2].text.substr(0, 5), L"  2 :");
  // Moves of targets; sense rows don't move.
  EXPECT_FALSE(m.Move(rows[0], true)) << "the first target stays";
  EXPECT_FALSE(m.Move(rows[2], true));
  EXPECT_TRUE(m.Move(rows[1], true));
  rows = m.BuildRefRows();
  EXPECT_EQ(rows[0].node, d.cat);
  // A type the structure doesn't define, and an entry that went away.
  d.refs->SetRefType(d.bank2->GetID(), 999);
  EXPECT_NE(m.FormatRefsString(d.bank2).find(L"(Error: Invalid cross-reference type)"), std::wstring::npos);
  const uint32_t senseID = second->GetID();
  d.cat->RemoveNode();
  rows = m.BuildRefRows();
  EXPECT_EQ(rows[0].text, L"[INVALID CROSS-REFERENCE]");
  EXPECT_EQ(rows.size(), 2u) << "an invalid target's senses get no rows";
  d.section->InsertEntry(d.cat);
  second->RemoveNode();
  rows = m.BuildRefRows();
  EXPECT_EQ(rows[1].text, L"  UNKNOWN[ID=" + std::to_wstring(senseID) + L"]");
  // Removing through the stored IDs: the unknown sense, then its target.
  EXPECT_TRUE(m.Remove(rows[1]));
  EXPECT_EQ(d.refs->GetNumRefSenses(d.cat->GetID()), 0);
  d.doc->DeleteTreeFromMem(second);
  // Search: homonyms lead to the first; past the end to the last.
  EXPECT_EQ(m.Search(L"bank"), 0);
  EXPECT_EQ(m.Search(L"c"), 2);
  EXPECT_EQ(m.Search(L"zzz"), 3);
  tcRefEditModel none(nullptr, d.refs);
  EXPECT_EQ(none.Search(L"a"), -1);
}

TEST(RefEditTest, SenseStringsAndPreview) {
  RefDoc d;
  tcRefEditModel m(d.section, d.refs);
  tcNode* s = d.cat->GetChild(0);
  tcNode* def = d.doc->AllocateElementByID(10);
  def->SetAttributeSByName(L"Definition", L"a small feline");
  s->AddChildLast(def);
  const std::wstring str = m.GetSenseString(s);
  EXPECT_EQ(str.substr(0, 19), L"1 : a small feline1") << str;
  EXPECT_NE(str.find(L"[ID " + std::to_wstring(s->GetID()) + L"]"), std::wstring::npos);
  EXPECT_EQ(HelperNodeDataString(nullptr), L"");
  // The senses list: senses only (all node types off).
  const std::vector<tsSenseRow> senses = m.BuildSenseRows(d.cat);
  ASSERT_EQ(senses.size(), 2u);
  EXPECT_EQ(senses[0].node, s);
  // The preview ends with the settings footer.
  m.AddSense(s);
  const std::string page = m.PreviewPage(SFormat());
  EXPECT_NE(page.find("AllowRefsToAllNodeTypes:OFF; AllowRefsToAllSections:OFF"), std::string::npos);
  EXPECT_NE(page.find("cat"), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 14), "</body></html>");
}

// The editor's list of entries to refer to names each by what the user at
// work may see of it: its headword and homonym number, else its id in
// brackets and no number.
TEST(RefEditTest, AnEntryIsListedByWhatTheUserMaySeeOfIt) {
  RefDoc d;
  tcRefEditModel m(d.section, d.refs);
  tcUserManager* users = d.doc->GetUserManager();
  users->SetEnabled(true);
  const std::wstring id = L"(" + std::to_wstring(d.bank2->GetID()) + L")";
  struct Case {
    const wchar_t* user;
    uint32_t hidden;  // the field he may not see, 0: none
    std::wstring row;
  } const cases[] = {
      {L"sees both", 0, L"bank [2]"},
      {L"may not see the headword", kHeadwordAttributeID, id + L" [2]"},
      {L"may not see the number", kHomNumAttributeID, L"bank"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.user));
    ASSERT_TRUE(d.LogOn(c.user, c.hidden));
    EXPECT_EQ(m.EntryListText(1), c.row);
  }
  users->Logoff();
  users->SetEnabled(false);
}


// The editor's search finds an entry by the headword the user at work may
// see: one who may not see the headwords finds none by them and is led to
// the last row, as by a text past every headword.
TEST(RefEditTest, TheSearchFindsNoEntryByAHeadwordTheUserMayNotSee) {
  RefDoc d;
  tcRefEditModel m(d.section, d.refs);
  tcUserManager* users = d.doc->GetUserManager();
  users->SetEnabled(true);
  struct Case {
    const wchar_t* user;
    uint32_t hidden;  // the field he may not see, 0: none
    int cat, c, bank;  // the rows "cat", "c" and "bank" lead to
  } const cases[] = {
      {L"sees the headwords", 0, 2, 2, 0},
      {L"may not see the number", kHomNumAttributeID, 2, 2, 0},
      {L"may not see the headword", kHeadwordAttributeID, 3, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.user));
    ASSERT_TRUE(d.LogOn(c.user, c.hidden));
    EXPECT_EQ(m.Search(L"cat"), c.cat);
    EXPECT_EQ(m.Search(L"c"), c.c);
    EXPECT_EQ(m.Search(L"bank"), c.bank);
    EXPECT_EQ(m.Search(L""), 0);
  }
  users->Logoff();
  users->SetEnabled(false);
}

// The editor's list of entries goes by what the user at work sees of the
// headwords: for one who may not see them, entries made "dog", "cat",
// "bank" are listed by their IDs, not in the section's order of the hidden
// headwords; a user who sees them gets the section's order. Its search,
// its first target's row and the entry a row adds go by that list.
TEST(RefEditTest, TheEntryListGivesNoOrderOfHeadwordsTheUserMayNotSee) {
  sectiontest::Dict d({L"dog", L"cat", L"bank"}, true);
  tcEntry* dog = d.Find(L"dog");
  tcEntry* cat = d.Find(L"cat");
  tcEntry* bank = d.Find(L"bank");
  ASSERT_LT(dog->GetID(), cat->GetID());
  ASSERT_LT(cat->GetID(), bank->GetID());
  auto* refs = static_cast<tcReferences*>(d.doc->AllocateElementByID(6));
  bank->AddChildLast(refs);
  ASSERT_TRUE(refs->AddRefEntry(cat, 0));
  tcUserManager* users = d.doc->GetUserManager();
  users->SetEnabled(true);
  auto id = [](const tcEntry* e) { return L"(" + std::to_wstring(e->GetID()) + L")"; };
  struct Case {
    const wchar_t* user;
    bool seesHeadwords;
    std::vector<tcEntry*> rows;
    std::vector<std::wstring> texts;
  } const cases[] = {
      {L"sees the headwords", true, {bank, cat, dog}, {L"bank", L"cat", L"dog"}},
      {L"may not see them", false, {dog, cat, bank}, {id(dog), id(cat), id(bank)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.user));
    tcUser* u = users->AddUser(c.user, L"pw");
    ASSERT_NE(u, nullptr);
    u->SetAllPrivileges(true);
    if (!c.seesHeadwords) u->SetAttrPrivileges(d.lemma->GetID(), kHeadwordAttributeID, ATTRRIGHT_EDIT);
    users->Logoff();
    ASSERT_TRUE(users->Logon(c.user, L"pw"));
    tcRefEditModel m(d.section, refs);
    ASSERT_EQ(m.NumEntries(), 3);
    std::vector<tcEntry*> rows;
    std::vector<std::wstring> texts;
    for (int r = 0; r < m.NumEntries(); ++r) {
      rows.push_back(m.EntryAt(r));
      texts.push_back(m.EntryListText(r));
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(m.EntryAt(m.FirstTargetRow()), cat);
    EXPECT_EQ(m.EntryAt(m.Search(L"dog")), c.seesHeadwords ? dog : bank) << "a hidden headword leads nowhere";
    EXPECT_EQ(m.EntryAt(3), nullptr);
    // Another section chosen and back: listed the same way again.
    m.SetSection(d.section);
    EXPECT_EQ(m.EntryAt(0), c.rows[0]);
  }
  users->Logoff();
  users->SetEnabled(false);
}

// The senses list and the node rows tell nothing of a field the user at
// work may not see: a definition he may not see is left out of its sense's
// row and of the definition node's own row.
TEST(RefEditTest, TheSenseRowsShowNoFieldTheUserMayNotSee) {
  RefDoc d;
  tcNode* s = d.cat->GetChild(0);
  tcNode* def = d.doc->AllocateElementByID(10);
  const tcAttribute* definition = def->GetElement()->FindAttributeByName(L"Definition");
  ASSERT_TRUE(definition);
  def->SetAttributeSByName(L"Definition", L"a small feline");
  s->AddChildLast(def);
  tcUserManager* users = d.doc->GetUserManager();
  users->SetEnabled(true);
  for (const bool sees : {true, false}) {
    SCOPED_TRACE(sees ? "sees the definitions" : "may not see them");
    const wchar_t* name = sees ? L"sees" : L"blind";
    tcUser* u = users->AddUser(name, L"pw");
    ASSERT_NE(u, nullptr);
    if (!sees) u->SetAttrPrivileges(def->GetElement()->GetID(), definition->GetID(), 0);
    users->Logoff();
    ASSERT_TRUE(users->Logon(name, L"pw"));
    tcRefEditModel m(d.section, d.refs);
    for (const std::wstring& row : {m.GetSenseString(s), GetDefDefinition(def), HelperNodeDataString(def)})
      EXPECT_EQ(sees, row.find(L"a small feline") != std::wstring::npos) << tToUTF8(row);
  }
  users->Logoff();
  users->SetEnabled(false);
}

}  // namespace
