// Smart-reference elements (structure, order, styles, second runs) and the
// media-file linking (names, homonyms, variants, reports).
#include <fstream>
#include <sstream>

#include <wx/datetime.h>

#include "ToolsFixture.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "support/TestSupport.h"
#include "tools/MediaLinking.h"
#include "tools/ToolCommon.h"
#include "tools/SmartRefElements.h"

namespace {

// Checks two tools on small documents: the one that builds the smart-reference elements with their
// attributes, order and styles, and the one that links media files to entries by file name. The
// smart-reference tests find elements and attributes by fixed IDs and run the tool again, or over
// existing elements, to see what it leaves alone. The media tests create files in a temporary
// folder, run the linking and read back the sound attributes and the written report. There the
// entries and their homonym numbers must be in place before the linking runs, since file names
// refer to them.
class SmartRefTest : public ToolsFixture {
 protected:
  void SetUp() override {
    ToolsFixture::SetUp();
    // The tests read style set 0, so one is added if the document has none.
    if (doc.GetNumStyleSets() == 0) doc.AddStyleSet(new tcStyles(L"Default"));
    tCreateDefaultStyles(&doc, doc.GetStyleSet(0));
  }
  // Gives -1 when child is not among the parent's children; a negative index must not reach
  // GetChildElement().
  int Constraint(const tcElement* parent, const tcElement* child) {
    const int i = parent->FindChild(child);
    return i < 0 ? -1 : parent->GetChildElement(i).nConstraint;
  }
};

TEST_F(SmartRefTest, CreatesElementsAttributesRelationsAndOrderOnce) {
  tcDTD* dtd = doc.GetDTD();
  // Taken before the first run, so the check after the second run expects exactly two more: the
  // group and the reference.
  const int elementsBefore = dtd->GetNumElements();
  doc.SetDirty(false);
  ASSERT_TRUE(tCreateSmartRefElementsIn(&doc));
  EXPECT_TRUE(doc.IsDirty());
  tcElement* group = dtd->GetElementByID(7500);
  tcElement* ref = dtd->GetElementByID(7501);
  ASSERT_TRUE(group && ref);
  EXPECT_EQ(group->GetName(), L"_autogen_refgroup");
  EXPECT_EQ(ref->GetName(), L"_autogen_ref");
  EXPECT_EQ(group->GetClass(), NODE_NODE);
  const std::pair<tcElement*, std::pair<uint32_t, const wchar_t*>> attrs[] = {
      {group, {7510, L"reftype"}}, {ref, {7520, L"ref"}}, {ref, {7521, L"homnum"}}, {ref, {7522, L"sensenum"}}};
  for (const auto& a : attrs) {
    const tcAttribute* at = a.first->FindAttributeByID(a.second.first);
    ASSERT_NE(at, nullptr) << a.second.first;
    EXPECT_EQ(at->GetName(), a.second.second);
    EXPECT_EQ(at->GetDefaultType(), ATTRDEF_IMPLIED);
  }
  // The new group hangs below element 6, any number of times, and each group holds at most one
  // reference element.
  tcElement* refs = dtd->GetElementByID(6);
  EXPECT_EQ(Constraint(refs, group), CHILD_ZEROORMORE);
  EXPECT_EQ(Constraint(group, ref), CHILD_ZEROORONE);
  tcStyles* set = doc.GetStyleSet(0);
  EXPECT_NE(set->FindElementStyle(7500), nullptr);
  EXPECT_EQ(set->FindElementStyle(7500)->sBetween, L", ");

  // A second run creates nothing and repeats nothing.
  const int refChildren = refs->GetNumChildElements();
  // Both counts are taken after the first run, so a relation or order item added twice would show
  // as a difference.
  const int groupOrder = set->GetOrder().GetOrderElement(6)->GetNumOrderItems();
  ASSERT_TRUE(tCreateSmartRefElementsIn(&doc));
  EXPECT_EQ(dtd->GetNumElements(), elementsBefore + 2);
  EXPECT_EQ(refs->GetNumChildElements(), refChildren);
  EXPECT_EQ(group->GetNumChildElements(), 1);
  EXPECT_EQ(set->GetOrder().GetOrderElement(6)->GetNumOrderItems(), groupOrder);
  EXPECT_EQ(set->GetOrder().GetOrderElement(7500)->GetNumOrderItems(), 1);
}

TEST_F(SmartRefTest, HomonymNumberStyleAndPlaceFollowTheEntry) {
  tcDTD* dtd = doc.GetDTD();
  // An existing 7500 keeps its name; the reference element is made here with
  // its attributes so that its order can be checked.
  tcElement* group = AddElement(&doc, L"mygroup", NODE_NODE, 7500, 0, false, nullptr);
  // Attribute 7522 is left out on purpose, so that the end of the test can tell whether the tool
  // adds it to an element that already exists.
  tcElement* ref = AddElement(&doc, L"_autogen_ref", NODE_NODE, 7501, 0, false, nullptr);
  for (const auto& a : {std::make_pair(7520u, L"ref"), std::make_pair(7521u, L"homnum")})
    AddElementAttribute(&doc, ref, a.second, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, a.first, 0, false, true);
  tcStyles* set = doc.GetStyleSet(0);
  // Run again because the two elements did not exist during SetUp(); the order items and attribute
  // styles looked up below are needed for them too.
  tCreateDefaultStyles(&doc, set);
  tcOrder& order = set->GetOrder();
  tcElementOrderItems* entryItems = order.GetOrderElement(4);
  ASSERT_NE(entryItems, nullptr);
  // The entry shows its homonym number, hidden, before its headword.
  while (entryItems->FindIndexAttribute(6) > entryItems->FindIndexAttribute(1))
    entryItems->SwopItems(entryItems->FindIndexAttribute(6), entryItems->FindIndexAttribute(6) - 1);
  // Both the place and the visibility of attribute 6 now differ from a plain order, so the
  // reference's homonym number must take over both.
  entryItems->GetOrderItem(entryItems->FindIndexAttribute(6))->SetVisible(false);
  tcStyle* entryHom = set->FindAttributeStyle(4, 6);
  ASSERT_NE(entryHom, nullptr);
  // The entry's style sets the superscript and the font but leaves the size at 0. The reference's
  // own style below starts with size 9 and a subscript flag, so the result shows which values are
  // taken over and which are kept.
  entryHom->nSup = 1;
  entryHom->fSize = 0;
  entryHom->sFont = L"Serif";
  tcStyle* hom = set->FindAttributeStyle(7501, 7521);
  ASSERT_NE(hom, nullptr);
  hom->fSize = 9;
  hom->nSub = 1;
  ASSERT_TRUE(tCreateSmartRefElementsIn(&doc));
  EXPECT_EQ(group->GetName(), L"mygroup");
  tcElementOrderItems* refItems = order.GetOrderElement(7501);
  // The homonym number must stand directly before the reference text, not just somewhere ahead of
  // it.
  EXPECT_EQ(refItems->FindIndexAttribute(7521) + 1, refItems->FindIndexAttribute(7520));
  EXPECT_FALSE(refItems->GetOrderItem(refItems->FindIndexAttribute(7521))->IsVisible());
  EXPECT_EQ(hom->nSup, 1);
  EXPECT_EQ(hom->sFont, L"Serif");
  EXPECT_EQ(hom->fSize, 9);  // a size of 0 is not taken
  EXPECT_EQ(hom->nSub, 1);   // nor an inherited flag
  // Existing elements get no missing attributes.
  EXPECT_EQ(ref->FindAttributeByID(7522), nullptr);
  EXPECT_EQ(dtd->GetElementByID(7500)->FindAttributeByID(7510), nullptr);
}

// A fixed time makes the report's file name predictable; its seconds, 10, end the time part of
// that name.
wxDateTime TestClock() { return wxDateTime(1, wxDateTime::May, 2024, 13, 45, 10); }

class MediaTest : public ToolsFixture {
 protected:
  void SetUp() override {
    ToolsFixture::SetUp();
    // Reports go to a folder of their own, so they do not turn up among the media files being
    // linked.
    host.documentsFolder = reports.wpath();
    tSetToolClock(&TestClock);
    // The two sound attributes sit on different elements, the lemma and the sense. A name with ^2
    // means the second of them, so the order in which they are added here matters.
    sound1 = AddElementAttribute(&doc, lemma, L"Sound", ATTR_CDATA, ATTRDEF_SOUNDFILE, nullptr, 0, 0, false, true);
    sound2 = AddElementAttribute(&doc, sense, L"Sound2", ATTR_CDATA, ATTRDEF_SOUNDFILE, nullptr, 0, 0, false, true);
  }
  void TearDown() override {
    // The clock is set outside the fixture object, so it has to be taken back for the tests that
    // follow.
    tSetToolClock(nullptr);
    ToolsFixture::TearDown();
  }
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // the linking looks for it.
  void File(const std::string& name) { std::ofstream(media.file(name)) << "x"; }
  // A file that cannot be opened gives an empty string, so a missing report fails the text
  // comparison.
  std::string Read(const std::wstring& path) {
    std::ifstream in(tToUTF8(path));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  testsupport::TempDir media, reports;
  tcAttribute *sound1 = nullptr, *sound2 = nullptr;
};

TEST_F(MediaTest, NamesPickEntryHomonymAndVariant) {
  tcEntry* cat1 = AddEntry(L"cat");
  tcEntry* cat2 = AddEntry(L"cat");
  tcNode* cat1Sense = Add(cat1, sense);
  tcEntry* dog = AddEntry(L"dog");
  tcEntry* emu = AddEntry(L"emu");
  // Numbers the two cats 1 and 2, which the _1 and _2 in the file names refer to.
  section->FixHomonymNumbers(false);
  for (const char* f : {"cat_2.mp3", "cat_1^2.wav", "dog.mp3", "dog_3.mp3", "yak.ogg", "cat_1^5.mp3", "x.txt"}) File(f);
  std::vector<std::wstring> written;
  tMapMediaFilesIn(&doc, section, media.wpath(), tsMediaLinkSettings(), &written);
  EXPECT_EQ(cat2->GetAttributeS(sound1), L"cat_2.mp3");
  // In cat_1^2.wav the 1 picks the first cat and the ^2 the second sound attribute, so the link
  // lands on that cat's sense node and its lemma attribute stays empty.
  EXPECT_EQ(cat1Sense->GetAttributeS(sound2), L"cat_1^2.wav");
  EXPECT_EQ(cat1->GetAttributeS(sound1), L"");
  EXPECT_EQ(dog->GetAttributeS(sound1), L"dog.mp3");
  EXPECT_TRUE(cat2->HasChanged());
  // An entry without a file is not marked as changed.
  EXPECT_FALSE(emu->HasChanged());
  // One report: the structure has sound attributes only.
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0], reports.wpath() + L"/AutoLinkFilesReport 2024-05-01 13-45-10 (SOUND).txt");
  const std::string text = Read(written[0]);
  // The first cat counts as linked through its sense. Among the files only yak.ogg is listed as
  // not linked; dog_3.mp3, cat_1^5.mp3 and x.txt do not appear.
  EXPECT_EQ(text, "SUCCESSFULLY LINKED ENTRIES:\ncat [1]\ncat [2]\ndog\n\nFILES THAT WERE NOT LINKED TO ENTRIES:\n" +
                      media.path() + "/yak.ogg\n\nENTRIES THAT WERE NOT MATCHED TO FILES:\nemu\n")
      << text;
}

TEST_F(MediaTest, MissingTargetElementAndQueryMatching) {
  tcEntry* cat = AddEntry(L"cat");  // no sense: the second attribute has no node
  tcEntry* other = AddEntry(L"other");
  File("cat_1^2.mp3");
  tMapMediaFilesIn(&doc, section, media.wpath(), tsMediaLinkSettings());
  // The file is not put into the first attribute instead: the entry stays as it was and a warning
  // names the element it lacks.
  EXPECT_EQ(cat->GetAttributeS(sound1), L"");
  EXPECT_FALSE(cat->HasChanged());
  ASSERT_EQ(Warnings().size(), 1u);
  EXPECT_NE(Warnings()[0].find(L"Could not find an instance of element type [Sense]"), std::wstring::npos);
  // With a query, the query's value on each entry is compared with the name.
  File("OTHER_1.mp3");
  tsMediaLinkSettings s;
  s.query = L"@LemmaSign";
  tMapMediaFilesIn(&doc, section, media.wpath(), s);
  // The query gives "other" and the file name "OTHER", which differ in case; the link is made only
  // after the headword is changed to match.
  EXPECT_EQ(other->GetAttributeS(sound1), L"");  // exact comparison
  other->SetLemmaSign(L"OTHER");
  tMapMediaFilesIn(&doc, section, media.wpath(), s);
  EXPECT_EQ(other->GetAttributeS(sound1), L"OTHER_1.mp3");
}

// The query reads each entry as the user may see it: a field he may not
// see matches no file (a link made by it would tell its value). Who may
// see it gets the link as before.
TEST_F(MediaTest, AQueryByAFieldTheUserMayNotSeeMatchesNoFile) {
  tcAttribute* code = AddElementAttribute(&doc, lemma, L"Code", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 0, 0, false, true);
  File("abc.mp3");
  tsMediaLinkSettings s;
  s.query = L"@Code";
  for (const auto who : testsupport::kFieldViewers) {
    SCOPED_TRACE(tToUTF8(testsupport::FieldViewerName(who)));
    // The entry is made and filled before the viewer logs on, so the viewer's rights affect the
    // linking and not the setup.
    testsupport::LogOnAsFieldViewer(doc, testsupport::teFieldViewer::NoUsers, 0, 0);
    tcEntry* e = AddEntry(L"x");
    e->SetAttributeS(code, L"abc");
    // The two IDs name the field in question, here Code on the lemma. The sound attribute is
    // another field.
    testsupport::LogOnAsFieldViewer(doc, who, lemma->GetID(), code->GetID());
    tMapMediaFilesIn(&doc, section, media.wpath(), s);
    EXPECT_EQ(e->GetAttributeS(sound1), who == testsupport::teFieldViewer::MayNotSeeIt ? L"" : L"abc.mp3");
    testsupport::LogOnAsFieldViewer(doc, testsupport::teFieldViewer::NoUsers, 0, 0);
    // Removed after each pass, so the next viewer finds only the entry made for it.
    doc.DeleteTree(e);
  }
}

// Matched by headword, an entry whose headword the user may not see is no
// match, and the report names it by its ID rather than by that headword.
TEST_F(MediaTest, AHeadwordTheUserMayNotSeeMatchesNoFileNorIsReported) {
  File("secretword.mp3");
  for (const auto who : testsupport::kFieldViewers) {
    SCOPED_TRACE(tToUTF8(testsupport::FieldViewerName(who)));
    const bool hidden = who == testsupport::teFieldViewer::MayNotSeeIt;
    testsupport::LogOnAsFieldViewer(doc, testsupport::teFieldViewer::NoUsers, 0, 0);
    tcEntry* e = AddEntry(L"secretword");
    testsupport::LogOnAsFieldViewer(doc, who, lemma->GetID(), lemmaSign->GetID());
    // A new list for each pass, so the single report expected below is the one from this run.
    std::vector<std::wstring> written;
    tMapMediaFilesIn(&doc, section, media.wpath(), tsMediaLinkSettings(), &written);
    // Logged off before the checks, so they read the entry without the viewer's restrictions.
    testsupport::LogOnAsFieldViewer(doc, testsupport::teFieldViewer::NoUsers, 0, 0);
    EXPECT_EQ(e->GetAttributeS(sound1), hidden ? L"" : L"secretword.mp3");
    ASSERT_EQ(written.size(), 1u);
    const std::string text = Read(written[0]);
    // The line breaks on both sides make this look for the headword as a whole line; the file name
    // secretword.mp3 in a path does not count. Both sides are true when the headword is hidden and
    // absent, and both false when it is visible and listed.
    EXPECT_EQ(hidden, text.find("\nsecretword\n") == std::string::npos) << text;
    if (hidden) EXPECT_NE(text.find("(" + std::to_string(e->GetID()) + ")"), std::string::npos) << text;
    doc.DeleteTree(e);
  }
}

}  // namespace
