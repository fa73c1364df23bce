/*
 * Checks the search for duplicate IDs within an entry and their repair. Each test builds the same
 * damaged entry through Damaged, runs the search or the repair on it and compares the outcome with
 * the group of three nodes that share ID 7000. The message double supplies the user's answer and
 * keeps the questions and reports, while the recording controller decides how the check-out turns
 * out.
 */
#include "ProtocolFixture.h"
#include "support/ScopedTranslation.h"
#include "support/TestSupport.h"
#include "common/DuplicateIDs.h"

namespace {

class DuplicateIDsTest : public ProtocolFixture {
 protected:
  // Two senses and a text node sharing an ID (damaged data), and two nodes with ID 0.
  tcEntry* Damaged(std::vector<tcNode*>& group) {
    tcEntry* e = AddEntry(L"w");
    tcNode* a = new tcElementNode(sense);
    tcNode* b = new tcElementNode(sense);
    tcText* t = new tcText(L"t");
    a->AddChildLast(new tcText(L"zero"));
    b->AddChildLast(t);
    b->AddChildLast(new tcText(L"zero too"));
    e->AddChildLast(a);
    e->AddChildLast(b);
    // The group spans two levels, a and b under the entry and t under b, so a search of the
    // entry's direct children alone would miss t. The cast is needed because the braced list must
    // have a single element type.
    for (tcNode* n : {a, b, static_cast<tcNode*>(t)}) testsupport::ForceNodeID(n, 7000);
    // Document order: the tests rely on group[0] being the node that keeps its ID.
    group = {a, b, t};
    return e;
  }
  // The repair of e, answered Yes: the question it asked.
  std::wstring RepairAnsweredYes(tcEntry* e) {
    services->messages->answer = wxYES;
    tFixDuplicateIDsWithinEntry(e);
    EXPECT_EQ(services->messages->asked.size(), 1u);
    // EXPECT_EQ doesn't end the function, so an empty list must not be indexed here.
    return services->messages->asked.empty() ? std::wstring() : services->messages->asked[0].text;
  }
};

TEST_F(DuplicateIDsTest, FindsWholeGroupsAndNeverZero) {
  std::vector<tcNode*> group;
  tcEntry* e = Damaged(group);
  std::set<tcNode*> found = {e};  // emptied first
  tFindDuplicateIDsWithinEntry(e, found);
  EXPECT_EQ(found, std::set<tcNode*>(group.begin(), group.end()));
  tFindDuplicateIDsWithinEntry(nullptr, found);
  EXPECT_TRUE(found.empty());
}

TEST_F(DuplicateIDsTest, RepairKeepsTheFirstID) {
  std::vector<tcNode*> group;
  tcEntry* e = Damaged(group);
  const std::wstring asked = RepairAnsweredYes(e);
  // The count takes in the node that keeps its ID: 3 nodes share 7000, though only 2 get new IDs.
  EXPECT_NE(asked.find(L"Number of nodes with duplicate IDs: 3"), std::wstring::npos);
  EXPECT_NE(asked.find(L"Sense (ID:7000) (Parent node: Lemma ParentID="), std::wstring::npos);
  EXPECT_EQ(group[0]->GetID(), 7000u);
  EXPECT_NE(group[1]->GetID(), 7000u);
  EXPECT_NE(group[2]->GetID(), 7000u);
  EXPECT_NE(group[1]->GetID(), group[2]->GetID());
  EXPECT_EQ(doc.FindNodeByID(7000), group[0]);
  EXPECT_EQ(doc.FindNodeByID(group[1]->GetID()), group[1]);
  EXPECT_TRUE(e->HasChanged());
  ASSERT_FALSE(Messages().empty());
  // rfind from position 0 matches only at the start of the text. The new number after the arrow is
  // left open, as it is given out at run time.
  EXPECT_EQ(Messages().back().rfind(L"New IDs generated: 7000=>", 0), 0u);
  std::set<tcNode*> found;
  tFindDuplicateIDsWithinEntry(e, found);
  EXPECT_TRUE(found.empty());
}

// The question and the report are in the interface's language, the
// numbers and names where the translation puts them.
TEST_F(DuplicateIDsTest, TheQuestionAndTheReportAreInTheTranslationsWords) {
  const testsupport::tcScopedTranslation localised({{"DUPLICATE_IDS_COUNT", L"<%d Knoten mit doppelter ID>"},
                                                    {"DUPLICATE_IDS_PARENT", L"<in %ls Nr. %d>"},
                                                    {"DUPLICATE_IDS_NEW_IDS", L"<Neue IDs:>"}});
  std::vector<tcNode*> group;
  tcEntry* e = Damaged(group);
  const std::wstring asked = RepairAnsweredYes(e);
  EXPECT_NE(asked.find(L"<3 Knoten mit doppelter ID>"), std::wstring::npos) << tToUTF8(asked);
  EXPECT_NE(asked.find(L"Sense (ID:7000) <in Lemma Nr. " + std::to_wstring(e->GetID()) + L">"), std::wstring::npos)
      << tToUTF8(asked);
  ASSERT_FALSE(Messages().empty());
  EXPECT_EQ(Messages().back().rfind(L"<Neue IDs:> 7000=>", 0), 0u) << tToUTF8(Messages().back());
}

TEST_F(DuplicateIDsTest, DeclinedRefusedAndUnattended) {
  std::vector<tcNode*> group;
  tcEntry* e = Damaged(group);
  services->messages->answer = wxNO;
  tFixDuplicateIDsWithinEntry(e);
  EXPECT_EQ(group[1]->GetID(), 7000u);
  EXPECT_TRUE(Messages().empty());

  // The controller still grants the request, but reports changed content, and that alone stops the
  // repair. The answer is still No, so the message also shows that the check-out comes before the
  // question.
  controller->answerStatus = CHANGED_CONTENT;
  tFixDuplicateIDsWithinEntry(e);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], L"Entry could not be checked out, so no changes have been made");
  EXPECT_EQ(group[1]->GetID(), 7000u);

  // Without user interaction the repair runs without asking.
  controller->answerStatus = CHANGED_NONE;
  services->messages->answer = wxYES;
  // Drops the questions of the earlier runs, so that the last check sees this run alone.
  services->messages->asked.clear();
  tApp()->SetNoUserInteraction(true);
  tFixDuplicateIDsWithinEntry(e);
  EXPECT_NE(group[1]->GetID(), 7000u);
  EXPECT_TRUE(services->messages->asked.empty());
}

}  // namespace
