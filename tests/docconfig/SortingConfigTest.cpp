// Sort methods and their sections: labels, enabling, adding, assigning,
// deleting, configuring and the ".zvsort" files.
#include <gtest/gtest.h>

#include <wx/stream.h>

#include <cstring>

#include "StructureFixture.h"
#include "common/FileTargets.h"
#include "docconfig/SortingConfig.h"
#include "fendcore/collate/Sort.h"
#include "support/HardLinks.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

// A configurable plug-in of the tests: its block is one byte, 1 for
// descending order. Configuring flips the order and answers as told.
class tcFlipSort : public tcSort {
 public:
  // Static because the registry makes the instances through MakeFlip and a test has no other way
  // to pass in its answer. SetUp puts it back to true.
  static bool s_answer;
  int Cmp(const std::wstring& a, const std::wstring& b) override {
    const int c = tcStrCmp::Cmp(a, b);
    return m_nDescending ? -c : c;
  }
  // The first byte of the block is the order; an empty block means ascending.
  int InitializeSort(void* data, unsigned size) override {
    m_nDescending = size > 0 ? static_cast<unsigned char*>(data)[0] : 0;
    return 0;
  }
  bool CanConfigure() override { return true; }
  // The order flips before the answer is given, so after false the instance is changed all the
  // same. Putting the old state back is left to the caller.
  bool ConfigureSortMethod() override {
    m_nDescending = m_nDescending ? 0 : 1;
    return s_answer;
  }
  void SaveCfgBlock(wxOutputStream& out) override { out.PutC((char)m_nDescending); }
  bool ReadCfgBlock(wxInputStream& in) override {
    const int c = in.GetC();
    if (c == wxEOF) return false;
    m_nDescending = (unsigned char)c;
    return true;
  }
  unsigned char m_nDescending = 0;
};
bool tcFlipSort::s_answer = true;

tcSort* MakeFlip() { return new tcFlipSort; }

// A static inside the function is built on first use, so the identity is ready whichever code asks
// for it first.
const tGUID& FlipGUID() {
  static const tGUID g = tGUIDFromString(L"{7D0C2A5E-3B1F-4C55-9E2A-6B8D1C0F4A11}");
  return g;
}

class SortingConfigTest : public StructureFixture {
 protected:
  void SetUp() override {
    StructureFixture::SetUp();
    g_pSortRegistry->RegisterSortPlugin(FlipGUID(), L"Flip", L"Flips on configure", &MakeFlip);
    // Other plug-ins may be registered too, so the row is found by identity and not assumed. It
    // stays -1 if the plug-in is missing, which the first test checks.
    m_nRow = -1;
    for (int i = 0; i < g_pSortRegistry->GetNumSortPlugins(); ++i)
      if (g_pSortRegistry->GetSortPlugin(i).guid == FlipGUID()) m_nRow = i;
    // Not among the events the base fixture listens to. Its TearDown takes this handler off again,
    // as it goes through all named events.
    Evt_LemmasResorted.AddHandler(this, &Record);
    tcFlipSort::s_answer = true;
  }
  void TearDown() override {
    g_pSortRegistry->UnregisterSortPlugin(FlipGUID());
    StructureFixture::TearDown();
  }
  // Answers the question for the name in advance and then adds a method of the flip plug-in. This
  // name hides the Add of the base fixture, which makes nodes.
  tcSortMethod* Add(const wchar_t* name) {
    Answer(name);
    return tSortAddMethod(&doc, m_nRow, nullptr);
  }
  std::vector<std::wstring> Headwords() {
    std::vector<std::wstring> out;
    for (int i = 0; i < section->GetNumEntries(); ++i) out.push_back(section->GetEntry(i)->GetLemmaSignL());
    return out;
  }
  int m_nRow = -1;
};

TEST_F(SortingConfigTest, LabelsAndButtonsWithNoneOneAndTwoMethods) {
  ASSERT_GE(m_nRow, 0);
  // None: nothing to select for a section; the method buttons are off.
  EXPECT_FALSE(tGetSortSectionButtons(&doc, 0).select);
  EXPECT_TRUE(tGetSortSectionButtons(&doc, 0).resort);
  EXPECT_FALSE(tGetSortMethodButtons(&doc, 0).rename);
  EXPECT_EQ(tSortSectionMethodText(&doc, section), L"-");

  tcSortMethod* first = Add(L"First");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(doc.m_bSortMethodsChanged);
  EXPECT_EQ(tSortMethodLabel(&doc, first), L"(1) First");
  EXPECT_TRUE(tGetSortSectionButtons(&doc, 0).select);
  EXPECT_FALSE(tGetSortMethodButtons(&doc, 0).remove);
  EXPECT_TRUE(tGetSortMethodButtons(&doc, 0).configure);
  // The first number is the section and the second the method, both counted from 0, while the
  // label shows the method counted from 1.
  ASSERT_TRUE(tSortAssignMethod(&doc, 0, 0));
  EXPECT_EQ(tSortSectionMethodText(&doc, section), L"(1) First");
  // One method, already in use: nothing else to choose.
  EXPECT_FALSE(tGetSortSectionButtons(&doc, 0).select);
  EXPECT_TRUE(tGetSortSectionButtons(&doc, 0).noSort);

  Add(L"Second");
  EXPECT_TRUE(tGetSortSectionButtons(&doc, 0).select);
  EXPECT_TRUE(tGetSortMethodButtons(&doc, 1).remove);
  EXPECT_FALSE(tGetSortSectionButtons(&doc, 7).resort);
  // A cancelled name adds nothing.
  Messages().textAnswer.reset();
  EXPECT_EQ(tSortAddMethod(&doc, m_nRow, nullptr), nullptr);
  EXPECT_EQ(doc.GetNumSortMethods(), 2);
}

TEST_F(SortingConfigTest, DeletingMovesSectionsAndNeverLeavesTheDeletedMethodAssigned) {
  tcSortMethod* first = Add(L"First");
  tcSortMethod* second = Add(L"Second");
  tSortAssignMethod(&doc, 0, 1);
  // The only method with a plug-in can't go.
  tcSortMethod* orphan = new tcSortMethod;
  // No plug-in has this identity. The method stays in the list with its name and number but can't
  // sort, so it does not count as a replacement for First.
  orphan->Init(tGUIDFromString(L"{00000000-0000-0000-0000-0000000000AB}"));
  orphan->SetName(L"Unknown");
  doc.AddSortMethod(orphan);
  services->messages->answer = wxYES;
  ASSERT_TRUE(tSortDeleteMethod(&doc, 1, nullptr));
  EXPECT_EQ(section->GetSectionSortMethod(), first);
  EXPECT_EQ(tSortMethodLabel(&doc, orphan), L"(2) Unknown");
  // First is the only method left that has a plug-in, so it is kept although the list still has
  // two methods and the question would be answered with yes.
  EXPECT_FALSE(tSortDeleteMethod(&doc, 0, nullptr));
  EXPECT_EQ(Messages().Texts(), std::vector<std::wstring>{g_LocEngine.FindTranslation("SORTMETHOD_NEED_ONE")});
  // A section of a deleted method goes to the first other method with a
  // plug-in; without one it is left unsorted.
  section->SetSortMethod(orphan);
  ASSERT_TRUE(tSortDeleteMethod(&doc, 1, nullptr));
  EXPECT_EQ(section->GetSectionSortMethod(), first);
  tcSortMethod* orphan2 = new tcSortMethod;
  orphan2->Init(tGUIDFromString(L"{00000000-0000-0000-0000-0000000000AC}"));
  doc.AddSortMethod(orphan2);
  // Deletes First on the document itself, past the check that has just refused it. That leaves
  // orphan2 alone at index 0, and as it has no plug-in the check lets it go; the section then has
  // no method to move to.
  doc.DeleteSortMethod(0);
  section->SetSortMethod(orphan2);
  ASSERT_TRUE(tSortDeleteMethod(&doc, 0, nullptr));
  EXPECT_EQ(section->GetSectionSortMethod(), nullptr);
  EXPECT_EQ(doc.GetNumSortMethods(), 0);
  (void)second;
}

TEST_F(SortingConfigTest, AssigningResortsAndAnnounces) {
  for (const wchar_t* hw : {L"b", L"c", L"a"}) AddEntry(hw);
  Add(L"Flip");
  events.clear();
  ASSERT_TRUE(tSortAssignMethod(&doc, 0, 0));
  EXPECT_EQ(Headwords(), (std::vector<std::wstring>{L"a", L"b", L"c"}));
  EXPECT_EQ(Count("Evt_LemmasResorted"), 1);

  // Configuring flips the order and re-sorts the sections that use it.
  ASSERT_TRUE(tSortConfigureMethod(&doc, 0));
  EXPECT_EQ(Headwords(), (std::vector<std::wstring>{L"c", L"b", L"a"}));
  EXPECT_EQ(doc.GetSortMethod(0)->GetCfgSize(), 1u);

  // No auto-sorting: the order stays. Unattended, nothing is asked.
  tApp()->SetNoUserInteraction(true);
  Messages().asked.clear();
  ASSERT_TRUE(tSortRemoveSectionMethod(&doc, 0));
  EXPECT_EQ(section->GetSectionSortMethod(), nullptr);
  EXPECT_EQ(Headwords(), (std::vector<std::wstring>{L"c", L"b", L"a"}));
  // A manual re-sort marks the document dirty but not the methods changed.
  doc.m_bSortMethodsChanged = false;
  doc.ClearDirty();
  EXPECT_TRUE(tSortResortSection(&doc, 0));
  EXPECT_TRUE(doc.IsDirty());
  EXPECT_FALSE(doc.m_bSortMethodsChanged);
  EXPECT_TRUE(Messages().asked.empty());
}

TEST_F(SortingConfigTest, ACancelledConfigurationPutsTheOldBlockBack) {
  tcSortMethod* m = Add(L"Flip");
  const unsigned char descending = 1;
  m->InitUsingCfgData(&descending, 1);
  doc.ClearDirty();
  doc.m_bSortMethodsChanged = false;
  // From here the flag goes from 1 to 0 by the flip, and the false answer has to bring back the 1.
  // The document's flags were cleared after Add had set them, so they show what the cancelled call
  // does.
  tcFlipSort::s_answer = false;
  EXPECT_FALSE(tSortConfigureMethod(&doc, 0));
  EXPECT_EQ(static_cast<tcFlipSort*>(m->GetSort())->m_nDescending, 1);
  EXPECT_FALSE(doc.IsDirty());
  EXPECT_FALSE(doc.m_bSortMethodsChanged);
}

TEST_F(SortingConfigTest, SortFilesRoundTripAndACorruptOneIsReported) {
  TempDir dir;
  tcSortMethod* m = Add(L"Mine");
  const unsigned char descending = 1;
  m->InitUsingCfgData(&descending, 1);
  const std::wstring path = tFromUTF8(dir.file("mine.zvsort"));
  tcTestReporter reporter;
  ASSERT_TRUE(tSortSaveMethodFile(m, path, nullptr, reporter));
  tcSortMethod* loaded = tSortLoadMethodFile(&doc, path, nullptr);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(doc.GetNumSortMethods(), 2);
  EXPECT_EQ(loaded->GetName(), L"Mine");
  EXPECT_EQ(loaded->GetID(), FlipGUID());
  ASSERT_NE(loaded->GetSort(), nullptr);
  EXPECT_EQ(static_cast<tcFlipSort*>(loaded->GetSort())->m_nDescending, 1);

  WriteFile(dir.file("bad.zvsort"), "ZVSORT1 and then nonsense");
  EXPECT_EQ(tSortLoadMethodFile(&doc, tFromUTF8(dir.file("bad.zvsort")), nullptr), nullptr);
  EXPECT_EQ(doc.GetNumSortMethods(), 2);
  const std::wstring nowhere = tFromUTF8(dir.file("no/such/folder/x.zvsort"));
  EXPECT_FALSE(tSortSaveMethodFile(m, nowhere, nullptr, reporter));
  ASSERT_EQ(Messages().shown.size(), 2u);
  // Which file and why.
  EXPECT_EQ(Messages().shown[1].text,
            tCouldNotSaveText(nowhere, L"Could not create a file in the folder: " + tFromUTF8(strerror(ENOENT))));
}

// A save over a file with another name (a hard link) leaves that name the
// old file and tells the reporter of the document's window, not the
// windows' one.
TEST_F(SortingConfigTest, AHardLinkLeftBySavingASortFileIsToldToTheCallersReporter) {
  TempDir dir;
  tcSortMethod* m = Add(L"Mine");
  const testsupport::tsHardLinkedTarget linked(dir.file("mine.zvsort"), dir.file("other name"));
  tcTestReporter reporter;
  ASSERT_TRUE(tSortSaveMethodFile(m, tFromUTF8(dir.file("mine.zvsort")), nullptr, reporter));
  linked.ExpectLeftAndTold(reporter);
  EXPECT_TRUE(Messages().shown.empty());
}

}  // namespace
