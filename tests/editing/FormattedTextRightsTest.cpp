// An entry written as plain text for the user at work (comparisons, find
// and replace, an online export's word index): the markup kept of what could
// not be read is left out where it may hold a field he may not see, and
// stays where a field is left out by the caller's choice alone.
#include <gtest/gtest.h>

#include "TreeDocs.h"
#include "common/DocumentHelpers.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Users.h"

namespace {

class FormattedTextRightsTest : public TreeFixture {};

TEST_F(FormattedTextRightsTest, AnErrorTextGoesWithTheFieldsTheUserMayNotSee) {
  tcEntry* e = AddEntry(L"dog");
  tcNode* s = Add(e, sense);
  s->SetAttributeS(gloss, L"hound");
  s->AddChildLast(doc.AllocateErrorNode(PARSEERROR_BAD_TAG, L"kept markup"));
  tcUserManager* users = doc.GetUserManager();
  users->SetEnabled(true);
  tcUser* sees = users->AddUser(L"sees the note", L"pw");
  tcUser* blind = users->AddUser(L"may not see the note", L"pw");
  ASSERT_TRUE(sees && blind);
  sees->SetAllPrivileges(true);
  blind->SetAllPrivileges(true);
  blind->SetAttrPrivileges(sense->GetID(), note->GetID(), ATTRRIGHT_EDIT);
  const struct {
    const wchar_t* user;
    bool glossLeftOut;  // by the caller's choice
    bool shown;
  } cases[] = {
      {L"sees the note", false, true},
      {L"sees the note", true, true},
      {L"may not see the note", false, false},
      {L"may not see the note", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.user) + (c.glossLeftOut ? ", the gloss left out" : ""));
    ASSERT_TRUE(users->Logon(c.user, L"pw"));
    std::vector<const tcAttribute*> leftOut = tFieldsHiddenFromUser(&doc);
    if (c.glossLeftOut) leftOut.push_back(gloss);
    const std::wstring text = tEntryToFormattedText(section, e, &leftOut, false);
    EXPECT_NE(std::wstring::npos, text.find(L"dog")) << tToUTF8(text);
    EXPECT_EQ(c.shown, text.find(L"kept markup") != std::wstring::npos) << tToUTF8(text);
    EXPECT_EQ(!c.glossLeftOut, text.find(L"hound") != std::wstring::npos) << tToUTF8(text);
  }
}

}  // namespace
