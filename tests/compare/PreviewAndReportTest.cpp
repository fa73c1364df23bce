// Text differences, the preview page, the report and the structure pages.
#include <gtest/gtest.h>

#include "CompareFixture.h"
#include <algorithm>
#include "support/ServiceDoubles.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/HalvorFile.h"
#include "compare/ComparePreview.h"
#include "compare/MergeDTD.h"
#include "common/Privileges.h"
#include "compare/TextDiff.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/DocumentLock.h"
#include "fendcore/io/IO.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Users.h"
#include "fendcore/styles/Styles.h"
#include "support/HardLinks.h"
#include "support/ScopedTranslation.h"
#include "support/TestSupport.h"
#include "support/TestReporter.h"

namespace {

// Counts occurrences that don't overlap, since the search goes on behind the whole match: "aa" is
// counted twice in "aaaa". The part must not be empty, because an empty match has no length to
// step over and the loop would stay at one place.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + part.size())) ++n;
  return n;
}

TEST(TextDifference, EdgeTable) {
  // [ and ] stand for a run's frame, | for the bar.
  struct tsCase {
    const wchar_t *first, *second;
    const char *firstMarked, *secondMarked;
  };
  // Extra text in the first string alone is framed and the walk finds its way back: for abXcd
  // against abcd the frame holds only X and the bar stands where X is missing. A replaced letter,
  // or one added in the second string, ends the matching: hello against hallo frames ello although
  // llo is common to both. Text that only the second string has at its end, as in ab against
  // abcdef, is marked on neither side.
  const tsCase cases[] = {
      {L"abc", L"abc", "abc", "abc"},
      {L"abXcd", L"abcd", "ab[X]cd", "ab|cd"},
      {L"hello", L"hallo", "h[ello]", "h|allo"},
      {L"abc", L"abXc", "ab[c]", "ab|Xc"},
      {L"ab", L"abcdef", "ab", "abcdef"},
      {L"abcd", L"ab", "ab[cd]", "ab|"},
      {L"", L"abc", "", "abc"},
      {L"abc", L"", "[abc]", "|"},
      {L"a<b&", L"a<c&", "a&lt;[b&amp;]", "a&lt;|c&amp;"},
      {L"___zvinsstart___x", L"___zvinsstart___y", "___zvinsstart___[x]", "___zvinsstart___|y"},
  };
  for (const tsCase& c : cases) {
    std::vector<tsTextRun> runs;
    std::vector<int32_t> points;
    tTextDifferenceWalk(c.first, c.second, runs, points);
    // One walk serves both strings: the runs belong to the first text and the points to the
    // second, so each call gets the other list empty. The text is escaped and the marks are not,
    // which is how a<b& comes out as a&lt;[b&amp;].
    EXPECT_EQ(tMarkTextDifferences(c.first, runs, {}, "[", "]", "|"), c.firstMarked) << tToUTF8(c.first);
    EXPECT_EQ(tMarkTextDifferences(c.second, {}, points, "[", "]", "|"), c.secondMarked) << tToUTF8(c.first);
  }
  std::string a, b;
  // The same pair as the table's second row, now through the helper that supplies the HTML marks
  // itself: a navy frame around the run in the first text, a red bar at the point in the second.
  tDoTextCompareHelper(L"abXcd", L"abcd", a, b);
  EXPECT_EQ(a, "ab<u><span style=\"border:1px solid navy\">X</span></u>cd");
  EXPECT_EQ(b, "ab<u><span style=\"border:1px solid red\">|</span></u>cd");
}

TEST(ComparePreview, ShowsTheLastFiveSelectedNewestFirst) {
  tsCompareSessionFixture f;
  const wchar_t* words[] = {L"w1", L"w2", L"w3", L"w4", L"w5", L"w6"};
  for (const wchar_t* w : words) f.left.Add(w);
  f.Compare();
  // Nothing is selected yet, so the comparison alone must not bring a table into the page.
  EXPECT_EQ(Count(tBuildComparePreviewPage(*f.session), "<table"), 0u);
  // Six selections for five places: w1, the oldest, has to fall out, and w6 has to come first.
  for (const wchar_t* w : words) f.session->Select(f.ItemOf(w));
  const std::string page = tBuildComparePreviewPage(*f.session);
  EXPECT_FALSE(f.session->m_bPreviewStale);
  EXPECT_EQ(Count(page, "<table border=1"), 5u);
  EXPECT_EQ(page.find("w1</font>"), std::string::npos);
  const size_t p6 = page.find("\"#007700\">w6<");
  const size_t p2 = page.find("\"#007700\">w2<");
  ASSERT_NE(p6, std::string::npos);
  ASSERT_NE(p2, std::string::npos);
  // Positions in the page stand for the order shown. Both were checked against npos before, as a
  // missing word would otherwise make this comparison meaningless.
  EXPECT_LT(p6, p2);
  EXPECT_NE(page.find(" DIR=\"LTR\""), std::string::npos);
}

TEST(ComparePreview, StructuredViewMarksDifferences) {
  tsCompareSessionFixture f;
  tcEntry* l = f.left.Add(L"cat", {L"animal"});
  f.right.Add(L"cat", {L"animals"});
  f.Compare();
  tsCompareItem* item = f.ItemOf(L"cat");
  std::string page;
  tWriteComparePreviewItem(*f.session, page, item);
  // The two entries are paired by their headword although their definitions differ, and 1 is the
  // result such a pair gets here. The page then shows the equal headword in #007700 and both
  // differing definitions in #FF00FF.
  EXPECT_EQ(item->nResult, 1);
  EXPECT_NE(page.find("<b>Lemma</b>"), std::string::npos);
  EXPECT_NE(page.find("=\"<font color=\"#007700\">cat</font>\""), std::string::npos);
  EXPECT_NE(page.find("=\"<font color=\"#FF00FF\">animal</font>\""), std::string::npos);
  EXPECT_NE(page.find("=\"<font color=\"#FF00FF\">animals</font>\""), std::string::npos);
  EXPECT_NE(page.find("<font color=\"#FF3030\">"), std::string::npos);
  (void)l;

  // The counterpart with equal entries: neither of the two difference colours may turn up, so the
  // checks above can't be met by colours the page writes for every pair.
  tsCompareSessionFixture same;
  same.left.Add(L"dog", {L"pet"});
  same.right.Add(L"dog", {L"pet"});
  same.Compare();
  std::string equal;
  tWriteComparePreviewItem(*same.session, equal, same.ItemOf(L"dog"));
  EXPECT_EQ(equal.find("#FF3030"), std::string::npos);
  EXPECT_EQ(equal.find("#FF00FF"), std::string::npos);
}

// The preview shows nothing of a field the user at work may not see in his
// document: "limited" may not see the definitions' text, so the left
// entry's definition is not in the page (the other file's, which is his
// own, is); "reader" sees both.
TEST(ComparePreview, AFieldTheUserMayNotSeeIsNotShown) {
  tsCompareSessionFixture f;
  f.left.Add(L"cat", {L"secret meaning"});
  f.right.Add(L"cat", {L"public meaning"});
  // The ID is the left document's own, because the right is set in that document. IDs are counted
  // per document and can't be carried over to the other one.
  const uint32_t def = f.left.def->GetID();
  f.Compare();
  // The comparison is finished before either user logs on, so it is the writing of the page that
  // has to ask for the rights. Both rounds use the same session and item; only the user differs,
  // and the right file's text has to appear in both.
  for (const bool sees : {true, false}) {
    SCOPED_TRACE(sees ? "reader" : "limited");
    testsupport::LogOnWithFieldRights(*f.session->m_pDocLeft, sees ? L"reader" : L"limited",
                                      sees ? std::vector<testsupport::tsFieldRight>{}
                                           : std::vector<testsupport::tsFieldRight>{{def, 1, 0}});
    std::string page;
    tWriteComparePreviewItem(*f.session, page, f.ItemOf(L"cat"));
    EXPECT_EQ(sees, page.find("secret meaning") != std::string::npos);
    EXPECT_NE(page.find("public meaning"), std::string::npos);
  }
}

TEST(ComparePreview, ReferredEntriesStopAfterThirtyRows) {
  tsCompareSessionFixture f;
  tcEntry* hub = f.left.Add(L"hub");
  // Forty references, ten more than the page shows. Each has its own target entry, t0 to t39, with
  // a definition, so there is something to show for every one of them.
  for (int i = 0; i < 40; ++i) {
    tcEntry* target = f.left.Add(L"t" + std::to_wstring(i), {L"d"});
    tcReferences* r = static_cast<tcReferences*>(f.left.doc->AllocateElement(f.left.refs));
    hub->AddChildLast(r);
    r->AddRefEntry(target, 1);
  }
  f.Compare();
  std::string page;
  tWriteComparePreviewItem(*f.session, page, f.ItemOf(L"hub"));
  // One row for the entry, 30 referred rows, one "..." row.
  EXPECT_EQ(Count(page, "<tr>"), 32u);
  // The closing row has the dots on the left and a blank cell on the right, so it keeps the two
  // columns of the rows above it.
  EXPECT_NE(page.find("<tr><td valign=top width=\"50%\">...</td><td valign=top width=\"50%\">&nbsp;</td></tr>"),
            std::string::npos);
}

TEST(CompareReport, HeadingRowsAndVerdicts) {
  tsCompareSessionFixture f;
  // One entry in both files, one only on the left and one only on the right: each verdict can be
  // expected exactly once.
  f.left.Add(L"same", {L"x"});
  f.left.Add(L"left");
  f.right.Add(L"same", {L"x"});
  f.right.Add(L"right");
  f.Compare();
  std::string page;
  ASSERT_TRUE(tBuildCompareReport(*f.session, true, L"/data/left.nomyra", L"2026-01-02 03:04:05", nullptr, page));
  EXPECT_NE(page.find("Compared: Left (/data/left.nomyra)<br>\nTo: Right (/tmp/other.nomyra)<br>Date: 2026-01-02 03:04:05"),
            std::string::npos);
  EXPECT_EQ(Count(page, "<tr><td>EQUAL</td>"), 1u);
  // An entry of one side says which: its cell of the other side is empty.
  EXPECT_EQ(Count(page, "<tr><td>ONLY LEFT</td><td valign=top>"), 1u);
  EXPECT_EQ(Count(page, "<tr><td>ONLY RIGHT</td><td>&nbsp;</td><td valign=top>"), 1u);
  // A row with both cells empty would be an entry of neither side.
  EXPECT_EQ(Count(page, "<td>&nbsp;</td><td>&nbsp;</td>"), 0u);
  f.session->m_Settings.bShowSame = false;
  // The page still holds the first report with its EQUAL row. Finding none now shows both that the
  // setting is obeyed and that the builder replaces the text it is given instead of adding to it.
  ASSERT_TRUE(tBuildCompareReport(*f.session, false, L"", L"", nullptr, page));
  EXPECT_EQ(Count(page, "EQUAL"), 0u);
  tcProgress cancelled;
  // Cancelled before the build begins, so the result does not depend on how far the work would
  // have got. The builder reports this by returning false, and a caller must look at that before
  // using the page.
  cancelled.Cancel();
  EXPECT_FALSE(tBuildCompareReport(*f.session, true, L"", L"", &cancelled, page));

  testsupport::TempDir dir;
  std::wstring error;
  // A report replacing a file with another name (a hard link) leaves that
  // name the old file, and says so.
  const testsupport::tsHardLinkedTarget linked(dir.file("Compare results.html"), dir.file("other name.html"));
  const std::wstring path = tFromUTF8(dir.file("Compare results.html"));
  tcTestReporter reporter;
  ASSERT_TRUE(tSaveCompareReport(*f.session, path, true, L"", nullptr, error, reporter)) << tToUTF8(error);
  // The closing tags are the last thing of a report, so finding them in the file shows that it was
  // written to its end.
  EXPECT_NE(testsupport::ReadFile(dir.file("Compare results.html")).find("</table></body></html>"), std::string::npos);
  linked.ExpectLeftAndTold(reporter);
  // The folder "missing" was never made in the temporary directory. The save has to return false
  // and fill in the error text, not just leave a file out.
  EXPECT_FALSE(
      tSaveCompareReport(*f.session, tFromUTF8(dir.file("missing/x.html")), true, L"", nullptr, error, reporter));
  EXPECT_FALSE(error.empty());
  // Nor onto a document open in this program (the compared one's file, say).
  testsupport::WriteFile(dir.file("open.nomyra"), "the document");
  // The lock stays held until the end of the test, so the path counts as open in this program
  // during the save and still when the file is read back.
  tcDocumentLock open;
  ASSERT_TRUE(open.Acquire(tFromUTF8(dir.file("open.nomyra"))));
  EXPECT_FALSE(
      tSaveCompareReport(*f.session, tFromUTF8(dir.file("open.nomyra")), true, L"", nullptr, error, reporter));
  // Position 0 means that the message begins with these words; what follows them is left open. The
  // content check after it shows that the refusal comes before the file is touched.
  EXPECT_EQ(0u, error.find(L"The file " + tFromUTF8(dir.file("open.nomyra")) + L" is a document open in this program."))
      << tToUTF8(error);
  EXPECT_EQ(testsupport::ReadFile(dir.file("open.nomyra")), "the document");
}

TEST(StructureReport, RowColoursAndCells) {
  struct tsCase {
    const wchar_t *first, *second;
    const char* colour;
  };
  // The colour follows from which side has a value: only the first is green, only the second navy,
  // two different ones red. Equal values are black, and two empty ones count as equal.
  const tsCase cases[] = {
      {L"a", L"", "green"}, {L"", L"a", "navy"}, {L"a", L"b", "red"}, {L"a", L"a", "black"}, {L"", L"", "black"}};
  for (const tsCase& c : cases) {
    std::string page;
    tCompareHelper(page, L"elem", c.first, c.second, false, 0);
    // Three cells make up a row and all of them carry its colour. The semicolon in the searched
    // text ends the colour's name.
    EXPECT_EQ(Count(page, std::string("color:") + c.colour + ";"), 3u) << c.colour;
    EXPECT_NE(page.find("font-weight:bold"), std::string::npos);
  }
  std::string page;
  tCompareHelper(page, L"x", L"same", L"same", true, 1);
  // With the fifth argument true an equal row is left out entirely, so the page stays empty and
  // the next call can use it again.
  EXPECT_TRUE(page.empty());
  // A value of several lines, and an empty one beside it: both columns get a pre block all the
  // same. The text is escaped, the pair \r\n becomes a single br, and depth 2 gives two em of
  // padding, where depth 0 in the loop above gave bold type.
  tCompareHelper(page, L"LuaModifier", L"a<b\r\nc", L"", true, 2);
  EXPECT_EQ(Count(page, "<pre style="), 2u);
  EXPECT_NE(page.find("a&lt;b<br>c"), std::string::npos);
  EXPECT_NE(page.find("padding-left:2em"), std::string::npos);
}

TEST(StructureReport, ElementsAttributesAndStylesByPosition) {
  tsCompareDoc a(L"A"), b(L"B");
  // One attribute that only the first document has and one that only the second has: the first
  // must give a green row, the second a navy one, both indented by one level below their element.
  a.lemma->AddAttribute(L"OnlyFirst");
  b.lemma->AddAttribute(L"OnlySecond");
  b.def->FindAttributeByID(1);
  tcTestReporter told;
  tcMergeDTD merge(told);
  const std::string page = merge.BuildCompareDTD(a.doc.get(), b.doc.get());
  EXPECT_NE(page.find("color:green;border-top:1px dotted #808080;padding-left:1em\">attr</td>"), std::string::npos);
  EXPECT_NE(page.find("Lemma/OnlyFirst"), std::string::npos);
  EXPECT_NE(page.find("color:navy;border-top:1px dotted #808080;padding-left:1em\">attr</td>"), std::string::npos);
  EXPECT_NE(page.find("<p>Element Styles</p>"), std::string::npos);
  // Without a second document there is nothing to compare, and the answer is an empty page.
  EXPECT_TRUE(merge.BuildCompareDTD(a.doc.get(), nullptr).empty());

  // Three style sets against five: three positions, paired by place.
  for (tcDocument* d : {a.doc.get(), b.doc.get()})
    while (d->GetNumStyleSets() > 0) d->DeleteStyleSet(0);
  // Three names against five, with no name in common, so a pairing by name would find nothing.
  // Only the place can bring A1 to B1 and A3 to B3.
  for (const wchar_t* n : {L"A1", L"A2", L"A3"}) a.doc->AddStyleSet(new tcStyles(n));
  for (const wchar_t* n : {L"B1", L"B2", L"B3", L"B4", L"B5"}) b.doc->AddStyleSet(new tcStyles(n));
  // A style for the headword's element in A3 that B3 lacks. It is the one difference among the
  // paired sets, and the red STYLE row expected at the end comes from it.
  a.doc->GetStyleSet(2)->AddStyle(new tcStyleElement((int32_t)a.lemma->GetID()));
  const std::string styled = merge.BuildCompareDTD(a.doc.get(), b.doc.get());
  // Cuts off everything before the element styles, so that the counts below can't include rows of
  // earlier sections. If the heading were missing, substr would throw, as its start would be npos.
  const std::string elements = styled.substr(styled.find("<p>Element Styles</p>"));
  // Each pair of sets gets one row for every element type, so the count of a pair's label equals
  // the number of elements. B4 and B5 have no partner in the first document and must not appear at
  // all.
  EXPECT_EQ(Count(elements, ">A1 : B1</td>"), (size_t)a.doc->GetDTD()->GetNumElements());
  EXPECT_EQ(Count(elements, ">A3 : B3</td>"), (size_t)a.doc->GetDTD()->GetNumElements());
  EXPECT_EQ(Count(elements, "B4"), 0u);
  EXPECT_NE(elements.find("color:red;border-top:1px dotted #808080;font-weight:bold\">STYLE</td>"), std::string::npos);
}

// The visible warnings logged while it lives.
struct tsWarnings {
  // The collecting is switched by static calls and the object holds nothing itself. Two of these
  // should not overlap: the one that goes first calls StopCollecting while the other still relies
  // on it.
  tsWarnings() { tsCollectedWarnings::StartCollecting(); }
  ~tsWarnings() { tsCollectedWarnings::StopCollecting(); }
  bool Has(const std::wstring& part) const { return tsCollectedWarnings::WarnedAbout(part); }
};

TEST(StructureMerge, ListsEntitiesElementsAndPrivileges) {
  tcServiceDoubles services;
  tsWarnings warnings;
  tsCompareDoc target(L"T"), source(L"S");
  // The target's list is b, c and the source's is a, b. Merged it has to read b, c, a: what the
  // target has keeps its place and its ID, and only the missing a is added, at the end.
  tcAttrList* tl = target.doc->GetDTD()->AddAttrList(L"Colours");
  const uint32_t bID = tl->AddListItem(L"b");
  tl->AddListItem(L"c");
  tcAttrList* sl = source.doc->GetDTD()->AddAttrList(L"Colours");
  sl->AddListItem(L"a");
  sl->AddListItem(L"b");
  // The entity co exists on both sides with different values, so the target's has to win and the
  // user has to hear of it. The entity new is in the source only and simply comes along.
  target.doc->GetDTD()->AddEntity(L"co", L"company");
  source.doc->GetDTD()->AddEntity(L"co", L"corporation");
  source.doc->GetDTD()->AddEntity(L"new", L"fresh");
  tcElement* extra = source.doc->GetDTD()->AddElement(L"Etymology");
  extra->AddAttribute(L"Origin");
  // The new element type is also a child of the headword in the source. The merge has to bring the
  // type, its attribute and this link, and the link has to lead to the target's own copy.
  source.lemma->AddChildElement(extra, CHILD_ZEROORONE);
  tcTestReporter told;
  tcMergeDTD merge(told);
  ASSERT_TRUE(merge.DoMergeDTD(target.doc.get(), source.doc.get()));
  ASSERT_EQ(tl->GetNumItems(), 3);
  EXPECT_EQ(tl->GetItemText(0), L"b");
  EXPECT_EQ(tl->GetItemText(1), L"c");
  EXPECT_EQ(tl->GetItemText(2), L"a");
  EXPECT_EQ(tl->GetItem(0)->nID, bID);
  EXPECT_NE(tl->GetItem(2)->nID, bID);
  // What the merge could not take over is told, once, not left to the log.
  const std::vector<std::wstring> merged = told.Texts(teReportSeverity::Warning);
  // ASSERT and not EXPECT, because the next line reads the first warning and would go past the end
  // of an empty list.
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_NE(merged[0].find(L"The entity co keeps its value here (company, not corporation)"), std::wstring::npos)
      << tToUTF8(merged[0]);
  EXPECT_FALSE(warnings.Has(L"Entity value differs")) << "nothing the user must see went to the log alone";
  {
    // Told in the catalogue's words, the names and values filled in.
    testsupport::tcScopedTranslation localised({
        {"MERGE_DTD_NOT_ALL", L"<Nicht alles:>"},
        {"MERGE_DTD_ENTITY_KEPT", L"<%ls bleibt %ls, nicht %ls>"},
    });
    tcTestReporter again;
    tcMergeDTD second(again);
    // By now lists, elements and the new entity are all in the target. Only the value of co still
    // differs, so the whole message is known and can be compared word for word.
    ASSERT_TRUE(second.DoMergeDTD(target.doc.get(), source.doc.get()));
    EXPECT_EQ(again.Texts(teReportSeverity::Warning),
              std::vector<std::wstring>{L"<Nicht alles:>\n<co bleibt company, nicht corporation>"});
  }
  EXPECT_EQ(target.doc->GetDTD()->FindEntity(L"co")->GetValue(), L"company");
  EXPECT_EQ(target.doc->GetDTD()->FindEntity(L"new")->GetValue(), L"fresh");
  tcElement* added = target.doc->GetDTD()->FindElementByName(L"Etymology");
  ASSERT_NE(added, nullptr);
  EXPECT_NE(added->FindAttributeByName(L"Origin"), nullptr);
  EXPECT_TRUE(target.lemma->HasChild(added));
  EXPECT_TRUE(target.doc->IsDirty());

  // A user without the structure privilege.
  tcUserManager* users = target.doc->GetUserManager();
  ASSERT_NE(users, nullptr);
  // The first merge ran before the user management was switched on. From here on the rights of the
  // user logged on decide, so the order is: switch on, add the user, take the two rights away, log
  // on.
  users->SetEnabled(true);
  tcUser* u = users->AddUser(L"editor", L"pw");
  u->RemovePrivilege(PRIV_STRUCTURE);
  u->RemovePrivilege(PRIV_USERMANAGEMENT);
  ASSERT_TRUE(users->Logon(L"editor", L"pw"));
  EXPECT_FALSE(merge.DoMergeDTD(target.doc.get(), source.doc.get()));
  // This reporter has been collecting since the first merge, so the refusal is its latest warning
  // and not its only one.
  EXPECT_EQ(told.Texts(teReportSeverity::Warning).back(), L"Sorry, you do not have DTD edit privileges");
  // A refusal is -1, which keeps it apart from 0, a merge that was allowed and found no users.
  EXPECT_EQ(merge.DoMergeUsers(target.doc.get(), source.doc.get()), -1);
  EXPECT_EQ(told.Texts(teReportSeverity::Warning).back(), L"Sorry, you do not have user management privileges");
  {
    // Told in the catalogue's words; refused, neither merge changes the
    // open document.
    testsupport::tcScopedTranslation localised({
        {"MERGE_DTD_NO_RIGHT", L"<Keine Rechte am Aufbau>"},
        {"MERGE_USERS_NO_RIGHT", L"<Keine Rechte an den Benutzern>"},
    });
    // Gives the source something the target lacks, both an element type and a user. Without them
    // the unchanged counts below would prove nothing, as a merge that did run would have had
    // nothing to add.
    source.doc->GetDTD()->AddElement(L"Usage");
    source.doc->GetUserManager()->AddUser(L"guest", L"pw");
    const int elements = target.doc->GetDTD()->GetNumElements(), accounts = users->GetNumUsers();
    EXPECT_FALSE(merge.DoMergeDTD(target.doc.get(), source.doc.get()));
    EXPECT_EQ(told.Texts(teReportSeverity::Warning).back(), L"<Keine Rechte am Aufbau>");
    EXPECT_EQ(merge.DoMergeUsers(target.doc.get(), source.doc.get()), -1);
    EXPECT_EQ(told.Texts(teReportSeverity::Warning).back(), L"<Keine Rechte an den Benutzern>");
    EXPECT_EQ(elements, target.doc->GetDTD()->GetNumElements());
    EXPECT_EQ(nullptr, target.doc->GetDTD()->FindElementByName(L"Usage"));
    EXPECT_EQ(accounts, users->GetNumUsers());
    EXPECT_EQ(nullptr, users->FindUserByName(L"guest"));
  }
}

// Styles and output orders follow their sets by name, with the target's
// own IDs: an extra element type and attribute in the target shift its IDs
// away from the source's.
TEST(StructureMerge, StylesAndOrdersFollowTheirSetsByName) {
  tcServiceDoubles services;
  tsCompareDoc target(L"T"), source(L"S");
  // Empties both documents first, so that the sets made below have known places: Main is 0 and
  // Print is 1 in the target.
  for (tsCompareDoc* d : {&target, &source})
    while (d->doc->GetNumStyleSets() > 0) d->doc->DeleteStyleSet(0);
  tcDTD* dt = target.doc->GetDTD();
  tcDTD* ds = source.doc->GetDTD();
  tcElement* pad = dt->AddElement(L"Pad");
  target.lemma->AddAttribute(L"PadAttr");
  tcAttribute* sLevel = source.lemma->AddAttribute(L"Level");
  tcElement* sEty = ds->AddElement(L"Etymology");
  tcAttribute* sOrigin = sEty->AddAttribute(L"Origin");
  source.lemma->AddChildElement(sEty, CHILD_ZEROORONE);
  // The two sides disagree on whether notes may hold text, and the source's answer is to win. Both
  // sets of the target order that text, so its item has to be taken out of each.
  target.notes->SetAllowPCDATA(true);
  source.notes->SetAllowPCDATA(false);

  tcStyles* tMain = new tcStyles(L"Main");
  tcStyles* tPrint = new tcStyles(L"Print");
  target.doc->AddStyleSet(tMain);
  target.doc->AddStyleSet(tPrint);
  tcStyleElement* padStyle = new tcStyleElement((int32_t)pad->GetID());
  // A style for an element type the source doesn't know. It sits in the target's first set and
  // shows later which sets are given that set's styles: Web is, Print is not.
  padStyle->SetSmallCaps(1);
  tMain->AddStyle(padStyle);
  tMain->GetOrder().AddElementOrderPCDATA((int32_t)target.notes->GetID(), true);
  tPrint->GetOrder().AddElementOrderPCDATA((int32_t)target.notes->GetID(), true);
  // Print already orders the headword, with an item of its own, while Main has no order for it
  // yet. The merge therefore has to add to the one and build the other.
  tPrint->GetOrder().AddElementOrderChild((int32_t)target.lemma->GetID(), (int32_t)target.sense->GetID());

  tcStyles* sMain = new tcStyles(L"Main");
  tcStyles* sWeb = new tcStyles(L"Web");
  source.doc->AddStyleSet(sMain);
  source.doc->AddStyleSet(sWeb);
  tcStyleElement* etyStyle = new tcStyleElement((int32_t)sEty->GetID());
  etyStyle->SetBold(1);
  sMain->AddStyle(etyStyle);
  tcStyleAttribute* originStyle = new tcStyleAttribute((int32_t)sEty->GetID(), (int32_t)sOrigin->GetID());
  originStyle->SetItalics(1);
  sMain->AddStyle(originStyle);
  tcStyleElement* lemmaWeb = new tcStyleElement((int32_t)source.lemma->GetID());
  lemmaWeb->SetUnderline(1);
  sWeb->AddStyle(lemmaWeb);
  tcOrder& so = sMain->GetOrder();
  const int32_t sLemmaID = (int32_t)source.lemma->GetID();
  // Added as not visible, unlike the attribute below it. The flag has to survive the translation
  // of the IDs.
  so.AddElementOrderChild(sLemmaID, (int32_t)sEty->GetID(), false);
  so.AddElementOrderAttribute(sLemmaID, (int32_t)sLevel->GetID(), true);
  so.AddElementOrderPCDATA(sLemmaID, true);

  tcTestReporter told;
  tcMergeDTD merge(told);
  ASSERT_TRUE(merge.DoMergeDTD(target.doc.get(), source.doc.get()));
  // Main exists on both sides, Print only in the target and Web only in the source. That makes
  // three sets, the new one at the end with index 2.
  ASSERT_EQ(target.doc->GetNumStyleSets(), 3);
  tcStyles* tWeb = target.doc->GetStyleSet(2);
  EXPECT_EQ(tWeb->GetName(), L"Web");

  const tcElement* tEty = dt->FindElementByName(L"Etymology");
  ASSERT_NE(tEty, nullptr);
  // If the IDs happened to be equal, a merge that copied the source's IDs unchanged would pass the
  // checks below. That is why it is a condition for going on.
  ASSERT_NE(tEty->GetID(), sEty->GetID());
  const tcAttribute* tOrigin = tEty->FindAttributeByName(L"Origin");
  const tcAttribute* tLevel = target.lemma->FindAttributeByName(L"Level");
  ASSERT_TRUE(tOrigin && tLevel);
  ASSERT_NE(tLevel->GetID(), sLevel->GetID());
  const int32_t etyID = (int32_t)tEty->GetID(), lemmaID = (int32_t)target.lemma->GetID();

  // Styles: copied from the set of the same name, made empty in a set
  // without one, and the first set's styles given to the sets that have a
  // counterpart.
  ASSERT_NE(tMain->FindElementStyle(etyID), nullptr);
  EXPECT_EQ(tMain->FindElementStyle(etyID)->GetBold(), 1);
  EXPECT_EQ(tMain->FindElementStyle(etyID)->GetElementID(), etyID);
  ASSERT_NE(tMain->FindAttributeStyle(etyID, (int32_t)tOrigin->GetID()), nullptr);
  EXPECT_EQ(tMain->FindAttributeStyle(etyID, (int32_t)tOrigin->GetID())->GetItalics(), 1);
  EXPECT_EQ(tMain->FindAttributeStyle(etyID, (int32_t)tOrigin->GetID())->GetAttributeID(), (int32_t)tOrigin->GetID());
  ASSERT_NE(tPrint->FindElementStyle(etyID), nullptr);
  // Print has no set of its name in the source, so it gets a style for the new element, but a
  // plain one: the bold of the source's Main must not reach it. A default object tells what plain
  // means.
  EXPECT_EQ(tPrint->FindElementStyle(etyID)->GetBold(), tcStyleElement().GetBold()) << "a fresh style";
  ASSERT_NE(tPrint->FindAttributeStyle(etyID, (int32_t)tOrigin->GetID()), nullptr);
  // Print has no counterpart in the source, so the first set's style for Pad is not handed to it.
  // Web has one and does receive the style, small capitals included, as checked below.
  EXPECT_EQ(tPrint->FindElementStyle((int32_t)pad->GetID()), nullptr);
  ASSERT_NE(tWeb->FindElementStyle(lemmaID), nullptr);
  EXPECT_EQ(tWeb->FindElementStyle(lemmaID)->GetUnderline(), 1);
  // The source's Web has no style for Etymology, so this one is made fresh too, although Main's is
  // bold.
  EXPECT_EQ(tWeb->FindElementStyle(etyID)->GetBold(), tcStyleElement().GetBold());
  ASSERT_NE(tWeb->FindElementStyle((int32_t)pad->GetID()), nullptr);
  EXPECT_EQ(tWeb->FindElementStyle((int32_t)pad->GetID())->GetSmallCaps(), 1);

  // Text no longer allowed leaves every order.
  EXPECT_FALSE(target.notes->AllowsPCDATA());
  for (tcStyles* set : {tMain, tPrint}) {
    const tcElementOrderItems* notes = set->GetOrder().GetOrderElement((int32_t)target.notes->GetID());
    // Either the set no longer orders notes at all, or it does without a text item; a negative
    // index means there is none.
    EXPECT_TRUE(!notes || notes->FindIndexPCDATA() < 0) << set->GetName();
  }

  // Output order: the source's items with the target's IDs, visibility kept;
  // the other sets that order the element type take the first set's items.
  for (tcStyles* set : {tMain, tPrint}) {
    const tcElementOrderItems* lemma = set->GetOrder().GetOrderElement(lemmaID);
    ASSERT_NE(lemma, nullptr) << set->GetName();
    const int ety = lemma->FindIndexElement(etyID);
    ASSERT_GE(ety, 0) << set->GetName();
    EXPECT_FALSE(lemma->GetOrderItem(ety)->IsVisible());
    EXPECT_GE(lemma->FindIndexAttribute((int32_t)tLevel->GetID()), 0) << set->GetName();
    EXPECT_GE(lemma->FindIndexPCDATA(), 0) << set->GetName();
  }
  // The item Print had before is still there, so the source's items were added to its order and
  // did not replace it.
  EXPECT_GE(tPrint->GetOrder().GetOrderElement(lemmaID)->FindIndexElement((int32_t)target.sense->GetID()), 0);
  // The source's Web has no order for the headword, so none is made up for it here.
  EXPECT_EQ(tWeb->GetOrder().GetOrderElement(lemmaID), nullptr);

  // A second merge adds nothing twice.
  const int items = tMain->GetOrder().GetOrderElement(lemmaID)->GetNumOrderItems();
  const int styles = tWeb->GetNumStyles();
  ASSERT_TRUE(merge.DoMergeDTD(target.doc.get(), source.doc.get()));
  EXPECT_EQ(tMain->GetOrder().GetOrderElement(lemmaID)->GetNumOrderItems(), items);
  EXPECT_EQ(tWeb->GetNumStyles(), styles);
  EXPECT_EQ(target.doc->GetNumStyleSets(), 3);
}

TEST(StructureMerge, UsersMergeByNameAndKeepTheirIDs) {
  tsCompareDoc target(L"T"), source(L"S");
  tcUserManager* tu = target.doc->GetUserManager();
  tcUserManager* su = source.doc->GetUserManager();
  // anna is known to the target with another password, and bob is not. The source lists them the
  // other way round, so places in the list can't be what matches them.
  tcUser* existing = tu->AddUser(L"anna", L"old");
  const uint32_t annaID = existing->GetID();
  tcUser* s1 = su->AddUser(L"bob", L"bobpw");
  tcUser* s2 = su->AddUser(L"anna", L"newpw");
  s2->SetFullName(L"Anna A.");
  (void)s1;
  tcTestReporter told;
  tcMergeDTD merge(told);
  // Two users were handled, one added and one updated. The account anna stays the same object with
  // its old ID, and takes only the full name and the password from the source.
  EXPECT_EQ(merge.DoMergeUsers(target.doc.get(), source.doc.get()), 2);
  EXPECT_EQ(existing->GetID(), annaID);
  EXPECT_EQ(existing->GetFullName(), L"Anna A.");
  EXPECT_TRUE(existing->CheckPassword(L"newpw"));
  ASSERT_NE(tu->FindUserByName(L"bob"), nullptr);
  EXPECT_TRUE(tu->FindUserByName(L"bob")->CheckPassword(L"bobpw"));
  // Nothing left out: a note, not a warning.
  EXPECT_EQ(told.Texts(teReportSeverity::Info),
            std::vector<std::wstring>{L"The users were merged:\nAdded: bob\nUpdated: anna"});
  EXPECT_TRUE(told.Texts(teReportSeverity::Warning).empty());

  // A source without users merges nothing and says nothing.
  tsCompareDoc empty(L"E");
  tcTestReporter quiet;
  tcMergeDTD none(quiet);
  EXPECT_EQ(none.DoMergeUsers(target.doc.get(), empty.doc.get()), 0);
  EXPECT_TRUE(quiet.Reports().empty());
}

// An administrator merges the users of a document with user management into
// another: a new user holds the rights it has in the source, asked as the
// program asks them; a user the target knows keeps the rights it has there.
TEST(StructureMerge, UsersMergeCarriesTheSourcesRightsNotEveryRight) {
  tcServiceDoubles services;
  tsCompareDoc target(L"T"), source(L"S");
  // An extra element type in the target moves its IDs away from the source's.
  target.doc->GetDTD()->AddElement(L"Padding");
  tcElement* sUsage = source.doc->GetDTD()->AddElement(L"Usage");
  tcAttribute* sNote = tCreateAttribute(source.doc.get(), sUsage, L"Note");
  tcElement* tUsage = target.doc->GetDTD()->AddElement(L"Usage");
  tcAttribute* tNote = tCreateAttribute(target.doc.get(), tUsage, L"Note");
  ASSERT_TRUE(sNote && tNote);
  ASSERT_NE(sUsage->GetID(), tUsage->GetID());

  tcUserManager* from = source.doc->GetUserManager();
  from->SetEnabled(true);
  tcUser* reader = from->AddUser(L"reader", L"readpw");
  // Takes every right away first, so that the rights given below are all the reader has. The
  // checks on him at the end depend on this.
  reader->SetAllPrivileges(false);
  reader->SetAttrPrivileges(sUsage->GetID(), sNote->GetID(), ATTRRIGHT_SHOW);
  // A field the target lacks: its right cannot come along.
  tcAttribute* sRegister = tCreateAttribute(source.doc.get(), sUsage, L"Register");
  ASSERT_TRUE(sRegister);
  reader->SetAttrPrivileges(sUsage->GetID(), sRegister->GetID(), ATTRRIGHT_SHOW);
  tcUser* sEditor = from->AddUser(L"editor", L"newpw");  // every right in the source
  ASSERT_TRUE(from->AddUserLoad(from->GetNextID(), L"nopw", std::string()));
  // Marked as deleted but still in the source's list: the merge has to pass this user over, and
  // say so, not bring the account back.
  from->AddUser(L"gone", L"gonepw")->SetDeleted(true);
  // Its hash no password matches: the target's password for it stays.
  ASSERT_TRUE(from->AddUserLoad(from->GetNextID(), L"blank", std::string()));
  (void)sEditor;

  tcUserManager* to = target.doc->GetUserManager();
  to->SetEnabled(true);
  ASSERT_TRUE(to->AddUser(L"admin", L"adminpw"));
  tcUser* editor = to->AddUser(L"editor", L"oldpw");
  // The editor has fewer rights here than in the source. If the merge took the source's over, he
  // would gain the structure and user rights, which the texts saved below would reveal.
  editor->RemovePrivilege(PRIV_STRUCTURE);
  editor->RemovePrivilege(PRIV_USERMANAGEMENT);
  editor->SetAttrPrivileges(tUsage->GetID(), tNote->GetID(), 0);
  ASSERT_TRUE(to->AddUser(L"blank", L"keptpw"));
  const std::wstring editorRights = editor->GetPermissionsText(), editorFields = editor->GetFieldRightsText();
  // The merge asks for the rights of the user logged on to the target, so the administrator has to
  // be logged on there before it runs.
  ASSERT_TRUE(to->Logon(L"admin", L"adminpw"));

  tcTestReporter told;
  tcMergeDTD merge(told);
  // Four accounts: reader and nopw are added, editor and blank are updated. The deleted one is
  // reported but not counted.
  EXPECT_EQ(merge.DoMergeUsers(target.doc.get(), source.doc.get()), 4);
  EXPECT_TRUE(target.doc->IsDirty());
  EXPECT_EQ(to->FindUserByName(L"gone"), nullptr) << "a deleted user is no account to hand out";
  EXPECT_EQ(to->FindUserByName(L"nopw")->GetPasswordHashed(), "");
  // An empty hash is taken over as it stands, and it must mean that nobody gets in. Trying the
  // empty password is the way to tell this from an account with an empty password.
  EXPECT_EQ(to->Authenticate(L"nopw", L""), nullptr) << "no password, not the empty one";
  EXPECT_EQ(editor->GetPermissionsText(), editorRights);
  EXPECT_EQ(editor->GetFieldRightsText(), editorFields);
  EXPECT_TRUE(editor->CheckPassword(L"newpw"));
  EXPECT_TRUE(to->FindUserByName(L"blank")->CheckPassword(L"keptpw"));
  // The administrator is told which accounts came in, which were updated and
  // what was left out, in one warning.
  EXPECT_TRUE(told.Texts(teReportSeverity::Info).empty());
  EXPECT_EQ(told.Texts(teReportSeverity::Warning),
            std::vector<std::wstring>{
                L"The users were merged:\nAdded: reader, nopw\nUpdated: editor, blank\n"
                L"Password kept, the other document's could not be used: blank\n"
                L"Left out, deleted in the other document: gone\n"
                L"The right of reader on the field Usage::Register was left out: there is no such field here. "
                L"If a structure merge adds the field later, it is not restricted for this user."});
  {
    // In the catalogue's words, the names in their places.
    testsupport::tcScopedTranslation localised({
        {"MERGE_USERS_DONE", L"<Benutzer:>"},
        {"MERGE_USERS_ADDED", L"<neu %ls>"},
        {"MERGE_USERS_UPDATED", L"<erneuert %ls>"},
        {"MERGE_USERS_PASSWORD_KEPT", L"<Kennwort behalten %ls>"},
        {"MERGE_USERS_DELETED_LEFT_OUT", L"<gelöscht %ls>"},
        {"MERGE_USERS_RIGHT_DROPPED", L"<%ls ohne %ls::%ls>"},
    });
    tcTestReporter again;
    tcMergeDTD second(again);
    // All four are known to the target now, so all four are updated and none is added. The
    // reader's rights are no longer taken from the source, so the message about the field Register
    // doesn't come again either.
    EXPECT_EQ(second.DoMergeUsers(target.doc.get(), source.doc.get()), 4);
    // nopw has no password on either side now: nothing was kept against the source.
    EXPECT_EQ(again.Texts(teReportSeverity::Warning),
              std::vector<std::wstring>{
                  L"<Benutzer:>\n<erneuert reader, editor, nopw, blank>\n<Kennwort behalten blank>\n<gelöscht gone>"})
        << "a second merge only updates, and an updated user keeps its rights here";
  }

  struct tsRight {
    const wchar_t* user;
    const wchar_t* password;
    int privilege;
    bool may;
  };
  // The reader brought his lack of rights along. The editor kept the two losses he had here, and
  // his right to edit entries, while his password is now the source's. The last row has nobody
  // logged on.
  const tsRight rights[] = {
      {L"reader", L"readpw", PRIV_STRUCTURE, false},      {L"reader", L"readpw", PRIV_USERMANAGEMENT, false},
      {L"reader", L"readpw", PRIV_ADDENTRIES, false},     {L"reader", L"readpw", PRIV_EDITENTRIES, false},
      {L"reader", L"readpw", PRIV_DELETEENTRIES, false},  {L"reader", L"readpw", PRIV_EXPORT, false},
      {L"editor", L"newpw", PRIV_STRUCTURE, false},       {L"editor", L"newpw", PRIV_USERMANAGEMENT, false},
      {L"editor", L"newpw", PRIV_EDITENTRIES, true},      {L"nopw", L"", PRIV_EDITENTRIES, false},
  };
  for (const tsRight& r : rights) {
    // Logging off first matters for nopw: if the attempt fails, no earlier user may remain whose
    // rights would then be answered for.
    to->Logoff();
    const bool logged = to->Logon(r.user, r.password);
    EXPECT_EQ(logged, std::wstring(r.user) != L"nopw") << tToUTF8(r.user);
    EXPECT_EQ(tUserHasPrivilege(r.privilege, target.doc.get()), r.may) << tToUTF8(r.user) << " " << r.privilege;
  }
  // The reader's field right follows the field by name to the target's IDs.
  ASSERT_TRUE(to->Logon(L"reader", L"readpw"));
  EXPECT_TRUE(tHasAttrPrivileges(target.doc.get(), tUsage->GetID(), tNote->GetID(), ATTRRIGHT_SHOW));
  EXPECT_FALSE(tHasAttrPrivileges(target.doc.get(), tUsage->GetID(), tNote->GetID(), ATTRRIGHT_EDIT));
  // One right and not two: the one on Register found no field here and was dropped, not kept under
  // an ID that means something else in this document.
  EXPECT_EQ(to->FindUserByName(L"reader")->GetFieldRights().size(), 1u);

  // The reader, now in the target, may not merge users in turn.
  const int accounts = to->GetNumUsers();
  // A user the target lacks, so that a merge which wrongly went ahead would change the number of
  // accounts.
  from->AddUser(L"guest", L"pw");
  EXPECT_EQ(merge.DoMergeUsers(target.doc.get(), source.doc.get()), -1);
  EXPECT_EQ(told.Texts(teReportSeverity::Warning).back(), L"Sorry, you do not have user management privileges");
  EXPECT_EQ(to->GetNumUsers(), accounts);
}

// With two documents open, each kept by its IO with the reporter its owner
// handed in, a comparison started over one tells that one's reporter: not
// the other document's, not the windows'.
TEST(CompareReporterTest, TheComparisonTellsTheReporterOfItsLeftDocumentsIO) {
  tcServiceDoubles services;
  tsCompareDoc a{L"A"}, b{L"B"};
  // The controller holds a pointer to the IO beside it. Members are destroyed in reverse order, so
  // with this order the controller goes before the IO even when the test ends early.
  struct tsKept {
    tcIO io;
    std::unique_ptr<tcCheckoutController> controller;
  } kept[2];
  tcDocument* docs[2] = {a.doc.get(), b.doc.get()};
  for (int i = 0; i < 2; ++i) {
    kept[i].io.AttachDoc(docs[i]);
    kept[i].controller = std::make_unique<tcCheckoutController>(docs[i]);
    kept[i].controller->SetIO(&kept[i].io);
  }
  // Each document is the left one once. A session that simply took the reporter set last, or the
  // first document's, would be right in one round and wrong in the other.
  for (int left = 0; left < 2; ++left) {
    SCOPED_TRACE(left);
    tcTestReporter told[2];
    for (int i = 0; i < 2; ++i) kept[i].io.SetReporter(&told[i]);
    // The path leads into a folder that doesn't exist, so loading fails and there is exactly one
    // error to tell. It has to reach the left document's reporter, with nothing in the other one
    // and no message shown by the windows' service.
    tcCompareSession session(docs[left], L"/no/such/folder/other.nomyra", false);
    EXPECT_EQ(&session.Reporter(), &told[left]);
    EXPECT_FALSE(session.LoadAndDoCompare());
    EXPECT_EQ(told[left].Texts(teReportSeverity::Error).size(), 1u);
    EXPECT_TRUE(told[1 - left].Reports().empty());
    EXPECT_TRUE(services.messages->shown.empty());
    // The reporters belong to this round and go at its end, while the IOs live on. They must not
    // keep pointers to them.
    for (tsKept& k : kept) k.io.SetReporter(nullptr);
  }
  // Taken down in the reverse order of setting up: first the controller that uses the IO, then the
  // link between IO and document, while the documents still exist.
  for (int i = 0; i < 2; ++i) {
    kept[i].controller.reset();
    kept[i].io.DetachDoc();
  }
}

// A compare whose log-on to the other file the user cancels tells him that
// the compare was cancelled, through the reporter of the left document's
// IO, and leaves what the window showed as it was; so does a run without
// user interaction, where nobody can log on; a log-on he gives, after a
// wrong password too, compares with the file.
TEST(CompareReporterTest, ACancelledLogonToTheOtherFileIsToldAndChangesNothing) {
  tcServiceDoubles services;
  tcIORegistry registry;
  registry.RegisterIO(kGuidHalvorFile, kHalvorFileFlags, HALVORFILE_TAG, L"Native", tAllocateHalvorFile);
  tcIORegistry* const savedRegistry = g_pIORegistry;
  g_pIORegistry = &registry;
  // Puts the program's registry back however the test ends, as a failed ASSERT returns at once. It
  // is declared after the local registry and so destroyed before it, which leaves no moment in
  // which the global pointer leads to a registry that is gone.
  struct tsRegistryBack {
    tcIORegistry* saved;
    ~tsRegistryBack() { g_pIORegistry = saved; }
  } back{savedRegistry};

  testsupport::TempDir dir;
  const std::wstring other = dir.wpath() + L"/Other.nomyra";
  {
    tsCompareDoc b{L"B"};
    b.Add(L"bank");
    b.Add(L"bond");
    tcUserManager* users = b.doc->GetUserManager();
    users->SetEnabled(true);
    // Without this the file could be opened with no log-on, and there would be nothing to cancel.
    users->SetAllowWithoutLogon(false);
    ASSERT_TRUE(users->AddUser(L"anna", L"annapw"));
    tcHalvorFile io;
    // The IO is attached only for the save and detached again before the document goes at the end
    // of the block. From here on only the file matters, with its two entries and its one user.
    io.AttachDoc(b.doc.get());
    ASSERT_EQ(io.SaveAs(other), 0);
    io.DetachDoc();
  }
  tsCompareDoc a{L"A"};
  a.Add(L"bank");
  tcIO io;
  io.AttachDoc(a.doc.get());
  tcCheckoutController controller(a.doc.get());
  controller.SetIO(&io);
  // What the window shows before: a comparison with a document of one entry.
  tcCompareSession session(a.doc.get(), other, false);
  tsCompareDoc shown{L"C"};
  shown.Add(L"cash");
  // Moves the document into the session, so shown.doc is empty afterwards and must not be used.
  // The session now shows a comparison without having loaded the file.
  session.AdoptRightDocument(std::move(shown.doc));
  // Pointer and row count are the mark of what the window showed before. They describe the adopted
  // document only, so the case that does compare has to stay last in the table: it replaces that
  // document, and later cases would have nothing valid to compare with.
  const tcDocument* const right = session.GetRight();
  const int rows = session.GetNumRows();
  ASSERT_GT(rows, 0);
  const struct {
    const char* what;
    // The reporter hands these out one after another when it is asked. With anna/wrong alone the
    // first answer fails and the second question finds the list empty, which counts as cancelling.
    std::vector<std::pair<std::wstring, std::wstring>> logons;  // given in turn; then cancelled
    bool compared;
    // The case that sets this has the right password waiting. It must stay unused, which shows
    // that nobody was asked, not that the answer was wrong.
    bool unattended = false;  // a run without user interaction: nobody is asked
  } cases[] = {
      {"cancelled at once", {}, false},
      {"cancelled after a wrong password", {{L"anna", L"wrong"}}, false},
      {"nobody to ask", {{L"anna", L"annapw"}}, false, true},
      {"logged on", {{L"anna", L"wrong"}, {L"anna", L"annapw"}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tcTestReporter told;
    told.logons.assign(c.logons.begin(), c.logons.end());
    io.SetReporter(&told);
    // The flag belongs to the whole program, so it is kept and put back right after the one call
    // that needs it. The EXPECT in between doesn't leave the loop when it fails.
    const bool wasUnattended = tApp()->GetNoUserInteraction();
    tApp()->SetNoUserInteraction(c.unattended);
    EXPECT_EQ(c.compared, session.LoadAndDoCompare());
    tApp()->SetNoUserInteraction(wasUnattended);
    io.SetReporter(nullptr);
    // Every log-on given must have been used up, the wrong one included: two for the last case,
    // none for the unattended one.
    EXPECT_EQ(told.answered.size(), c.unattended ? 0u : c.logons.size()) << "the log-ons asked";
    const std::vector<std::wstring> infos = told.Texts(teReportSeverity::Info);
    const std::wstring cancelled = L"The compare was cancelled: you did not log on to " + other + L".";
    // Works in both directions: the message has to be there when nothing was compared, and must be
    // missing when the comparison went through.
    EXPECT_EQ(!c.compared, std::find(infos.begin(), infos.end(), cancelled) != infos.end())
        << (infos.empty() ? std::string("nothing told") : tToUTF8(infos.back()));
    EXPECT_TRUE(told.Texts(teReportSeverity::Error).empty());
    if (c.compared) {
      // A new document has taken the place of the adopted one, and its two entries, against the
      // one adopted before, show that it came from the file.
      EXPECT_NE(session.GetRight(), right);
      ASSERT_NE(session.GetRight(), nullptr);
      EXPECT_EQ(session.GetRight()->GetSection(0)->GetNumEntries(), 2);
    } else {
      EXPECT_EQ(session.GetRight(), right) << "the comparison shown went";
      EXPECT_EQ(session.GetNumRows(), rows);
    }
  }
  // The session lets go first, then the controller drops its pointer to the IO, and last the IO
  // its document, all while the document still lives.
  session.Detach();
  controller.SetIO(nullptr);
  io.DetachDoc();
}

}  // namespace
