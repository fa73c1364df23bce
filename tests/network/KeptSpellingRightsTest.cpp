// What an import keeps of a file to write it back (a term's markup and
// CDATA section, a field's content as written, the comments between
// elements), judged for the users of a served document: a kept spelling
// takes the rights of the fields it spells, the layout kept between
// elements spells none.
#include "ServerFixture.h"

#include "fendcore/dtd/DTD.h"
#include "fendcore/model/FieldRights.h"
#include "network/FieldRights.h"

namespace {

class KeptSpellingRightsTest : public tcServerTest {
 protected:
  void BuildDocument() override {
    tcServerTest::BuildDocument();
    // A term line with its term as the file wrote it, and the comment the
    // file had before it.
    m_text = AddTermsOfHeadwords({7});
    m_term = m_text->GetOwnerElement();
    m_markup = m_term->AddAttribute(L"termMarkup");
    m_cdata = m_term->AddAttribute(L"nomyra-term-as-written");
    m_before = m_term->AddAttribute(L"nomyra-markup-before");
    // A definition whose content holds highlights of a type: its content as
    // written spells the highlights' types too.
    tcDTD* dtd = m_doc.GetDTD();
    m_def = dtd->AddElement(L"Def");
    m_def->SetAllowPCDATA(true);
    m_hi = dtd->AddElement(L"Hi");
    m_hi->SetAllowPCDATA(true);
    m_type = m_hi->AddAttribute(L"type");
    m_def->AddChildElement(m_hi, CHILD_ZEROORMORE);
    m_entryElement->AddChildElement(m_def, CHILD_ZEROORMORE);
    m_content = m_def->AddAttribute(L"nomyra-text-as-written");

    tcEntry* e = tNodeCast<tcEntry>(m_doc.FindNodeInTree(7));
    m_line = e->GetChild(e->GetNumChildren() - 1);
    m_line->SetAttributeS(m_text, L"secretterm");
    m_line->SetAttributeS(m_markup, L"<hi>secretterm</hi>");
    m_line->SetAttributeS(m_cdata, L"<![CDATA[secretterm]]>");
    m_line->SetAttributeS(m_before, L"<!-- checked -->");
    // One definition with a highlight, one spelt with a reference alone.
    tcNode* def = m_doc.AllocateElement(m_def);
    def->AddChildLast(m_doc.AllocateTextNodeWithValue(L"a "));
    tcNode* hi = m_doc.AllocateElement(m_hi);
    hi->SetAttributeS(m_type, L"secrettype");
    hi->AddChildLast(m_doc.AllocateTextNodeWithValue(L"pear"));
    def->AddChildLast(hi);
    def->SetAttributeS(m_content, L"a <hi type='secrettype'>pear</hi>");
    e->AddChildLast(def);
    m_plainDef = m_doc.AllocateElement(m_def);
    m_plainDef->AddChildLast(m_doc.AllocateTextNodeWithValue(L"a pear"));
    m_plainDef->SetAttributeS(m_content, L"a p&#101;ar");
    e->AddChildLast(m_plainDef);

    tcUserManager* users = m_doc.GetUserManager();
    m_carl = users->AddUser(L"carl", L"pw");
    m_dora = users->AddUser(L"dora", L"pw");
    m_bob->SetAttrPrivileges(m_term->GetID(), m_text->GetID(), 0);            // may not see the term
    m_carl->SetAttrPrivileges(m_term->GetID(), m_text->GetID(), ATTRRIGHT_SHOW);  // sees it, may not edit it
    m_dora->SetAttrPrivileges(m_hi->GetID(), m_type->GetID(), 0);              // may not see a highlight's type
  }
  tcAttribute *m_text = nullptr, *m_markup = nullptr, *m_cdata = nullptr, *m_before = nullptr, *m_type = nullptr,
              *m_content = nullptr;
  tcElement *m_term = nullptr, *m_def = nullptr, *m_hi = nullptr;
  tcNode *m_line = nullptr, *m_plainDef = nullptr;
  tcUser *m_carl = nullptr, *m_dora = nullptr;
};

// Each kept attribute is hidden and read-only with what it spells, for the
// server's sessions and for the user at work alike; the comment kept
// before the term spells no field and goes to everyone.
TEST_F(KeptSpellingRightsTest, AKeptSpellingIsHiddenAndLockedWithTheFieldsItSpells) {
  enum teLimit { kNone, kReadOnly, kHidden };
  const struct {
    tcUser* user;
    const tcAttribute* kept;
    teLimit limit;
  } cases[] = {
      {m_ann, m_markup, kNone},      {m_ann, m_content, kNone},    {m_bob, m_markup, kHidden},
      {m_bob, m_cdata, kHidden},     {m_bob, m_before, kNone},     {m_bob, m_content, kNone},
      {m_carl, m_markup, kReadOnly}, {m_carl, m_cdata, kReadOnly}, {m_carl, m_before, kNone},
      {m_dora, m_content, kHidden},  {m_dora, m_markup, kNone},
  };
  tcUserManager* users = m_doc.GetUserManager();
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.user->GetName() + L" " + c.kept->GetName()));
    const tcElement* e = c.kept->GetOwnerElement();
    const tcFieldLimits limits(&m_doc, c.user);
    EXPECT_EQ(c.limit == kHidden, limits.Hidden(e->GetID(), c.kept->GetID()));
    EXPECT_EQ(c.limit == kReadOnly, limits.ReadOnly(e->GetID(), c.kept->GetID()));
    // The window, its user at work logged on.
    ASSERT_TRUE(users->Logon(c.user->GetName(), L"pw"));
    EXPECT_EQ(c.limit == kHidden, tFieldHiddenFromUser(&m_doc, e, c.kept));
    EXPECT_EQ(c.limit != kNone, tFieldLockedForUser(&m_doc, e, c.kept));
    const std::vector<const tcAttribute*> hidden = tFieldsHiddenFromUser(&m_doc);
    EXPECT_EQ(c.limit == kHidden, std::find(hidden.begin(), hidden.end(), c.kept) != hidden.end());
    users->Logoff();
  }
}

// What a client was never handed of an entry (its kept spellings, hidden
// from him with the term) comes back as stored at his save: the owner's
// file is written as it was read. A node whose only value hidden from him
// is a kept spelling (a definition spelt with a reference) is his to take
// away; one holding a field he may not see is not. (The client's record is
// read into the stored entry, as the server's store reads it.)
TEST_F(KeptSpellingRightsTest, AClientsSaveKeepsTheKeptSpellingsHeWasNotHanded) {
  tcEntry* stored = tNodeCast<tcEntry>(m_doc.FindNodeInTree(7));
  {
    const tcFieldLimits limits(&m_doc, m_bob);
    const tcLimitedFieldsKeeper keeper(limits, stored);
    // As he holds it: none of the term, nor of its spellings.
    for (const tcAttribute* a : {m_text, m_markup, m_cdata}) m_line->RemoveAttribute(a->GetID());
    std::wstring refused;
    ASSERT_TRUE(keeper.Apply(stored, &refused)) << tToUTF8(refused);
    EXPECT_EQ(L"secretterm", m_line->GetAttributeS(m_text));
    EXPECT_EQ(L"<hi>secretterm</hi>", m_line->GetAttributeS(m_markup));
    EXPECT_EQ(L"<![CDATA[secretterm]]>", m_line->GetAttributeS(m_cdata));
  }
  for (const bool plain : {true, false}) {
    SCOPED_TRACE(plain ? "the definition spelt with a reference" : "the definition with a highlight");
    const tcFieldLimits limits(&m_doc, m_dora);
    const tcLimitedFieldsKeeper keeper(limits, stored);
    tcNode* gone = stored->GetChild(stored->GetNumChildren() - 1);
    ASSERT_EQ(m_def, gone->GetElement());
    ASSERT_EQ(plain, gone == m_plainDef);
    stored->RemoveChild(gone);
    m_doc.DeleteTreeFromMem(gone);
    std::wstring refused;
    EXPECT_EQ(plain, keeper.Apply(stored, &refused)) << tToUTF8(refused);
    EXPECT_EQ(plain ? L"" : L"Hi/type", refused);
  }
}

// A client's copy holds none of what the user may not see: the term's
// spellings go to ann alone, and the comment before the term to both.
TEST_F(KeptSpellingRightsTest, AClientsCopyOfTheEntryHoldsNoSpellingOfAHiddenTerm) {
  for (const char* user : {"ann", "bob"}) {
    SCOPED_TRACE(user);
    const std::string id = Logon(user);
    ASSERT_FALSE(id.empty());
    const tcPTree r = Result("GetEntryStructuredJSON", "{\"id\":\"7\",\"authsessionid\":\"" + id + "\"}");
    const std::wstring json = r.get<std::wstring>(L"entryjson", L"");
    ASSERT_NE(std::wstring::npos, json.find(L"checked")) << tToUTF8(json);
    EXPECT_EQ(std::string(user) == "ann", json.find(L"secretterm") != std::wstring::npos) << tToUTF8(json);
  }
}

}  // namespace
