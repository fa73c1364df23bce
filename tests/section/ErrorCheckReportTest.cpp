// The document error check: the checks and the report page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SectionDocs.h"
#include "common/ElementCreation.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/FieldRights.h"
#include "preview/Format.h"
#include "search/ErrorChecks.h"
#include "section/ErrorCheckReport.h"
#include "support/UserAtWork.h"

using sectiontest::Dict;

namespace {

// Counts overlapping matches, because the search resumes one character after the last hit: "aa" is
// found twice in "aaa". The needles used below cannot overlap themselves, so for them the result
// is the plain number of occurrences.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

// A sense element (not allowed under the entry at first) holding text.
struct tsChecks : Dict {
  tcElement* sense = nullptr;
  tsChecks() : Dict({L"alpha", L"beta"}) {
    sense = doc->GetDTD()->AddElement(L"Sense", NODE_SENSE, 0, ELEMENTFLAG_PCDATA);
  }
  // Attaches the sense whether or not the DTD allows it there, which is how the child relation
  // tests get their violations. Returns the sense, not the text node inside it;
  // tFindUndefinedEntities lists the text node when the reference is in the text.
  tcNode* AddSense(tcEntry* e, const std::wstring& text) {
    tcNode* s = doc->AllocateElement(sense);
    s->AddChildLast(doc->AllocateTextNodeWithValue(text));
    e->AddChildLast(s);
    return s;
  }
  // Runs the checks on the whole fixture section and renders what they found, so a test sees both
  // halves together. The options hold a pointer to the local format, which therefore has to live
  // until the report has been built.
  std::string Report(bool canFix, tsErrCheckResults* out = nullptr) {
    tsErrCheckResults r;
    tRunErrorChecks(doc.get(), section, nullptr, r);
    SFormat format;
    tsErrCheckReportOptions o;
    o.format = &format;
    o.bCanFix = canFix;
    // Copied before rendering, so a test can compare the findings themselves with what the page
    // shows of them.
    if (out) *out = r;
    return tErrCheckReport(doc.get(), section, r, o);
  }
};

}  // namespace

TEST(ErrorCheckReport, CleanSectionShowsElevenGreyZeroLines) {
  tsChecks t;
  tsErrCheckResults r;
  const std::string page = t.Report(true, &r);
  EXPECT_EQ(0u, r.Total());
  // A check without findings still gets its summary line, greyed and with a zero; a check left out
  // of the summary would lower this count.
  EXPECT_EQ(11u, Count(page, "<br><font color=\"#B0B0B0\">"));
  EXPECT_EQ(11u, Count(page, "</font>: 0"));
  EXPECT_NE(std::string::npos, page.find("<p>_____________________________________________<p>"));
  // Detail headings carry the anchors, and a heading with a count of zero is not written, so a
  // page without findings has none.
  EXPECT_EQ(std::string::npos, page.find("<a name="));
  EXPECT_NE(std::string::npos, page.find("</body></html>"));
}

TEST(ErrorCheckReport, ChildRelationFixLinksNeedThePermission) {
  tsChecks t;
  t.AddSense(t.Find(L"alpha"), L"text");
  tsErrCheckResults r;
  std::string page = t.Report(true, &r);
  // Stops the test here if the count is off, since the next line reads the first element.
  ASSERT_EQ(1u, r.bc.size());
  EXPECT_EQ(kChildNotAllowed, r.bc[0].nRule);
  EXPECT_NE(std::string::npos, page.find("Fix missing child relation in DTD"));
  EXPECT_NE(std::string::npos, page.find("[FIX IN DTD]"));
  // The 4 is in the place where the relations test below puts the lemma's ID, so this text depends
  // on the ID the fixture's lemma gets.
  EXPECT_NE(std::string::npos, page.find("plov://FILTER_CHILD_NUM:4,"));
  EXPECT_NE(std::string::npos, page.find("<a name=\"bc\"></a>"));

  // Same document and same violation as before; just the permission differs, so any text that
  // disappears was tied to it.
  page = t.Report(false);
  EXPECT_EQ(std::string::npos, page.find("Fix missing child relation in DTD"));
  EXPECT_EQ(std::string::npos, page.find("[FIX IN DTD]"));
  EXPECT_NE(std::string::npos, page.find("plov://FILTER_CHILD_NUM:4,")) << "the filter links stay";
}

TEST(ErrorCheckReport, MarkupAndWhitespaceLinesCarryFilterLinks) {
  tsChecks t;
  // Allows the sense under the lemma, so the two senses below are wrong in their text alone.
  t.lemma->AddChildElement(t.sense, CHILD_ZEROORMORE);
  // The bracket is opened and not closed, which gives one markup or bracket finding; the doubled
  // space in the next text gives one whitespace finding.
  t.AddSense(t.Find(L"alpha"), L"%b(%b)");
  t.AddSense(t.Find(L"beta"), L"two  spaces");
  tsErrCheckResults r;
  const std::string page = t.Report(true, &r);
  EXPECT_EQ(1u, r.bm.size());
  EXPECT_EQ(1u, r.rw.size());
  EXPECT_NE(std::string::npos, page.find("plov://FILTER/tcFilterMarkupOrBracketError"));
  EXPECT_NE(std::string::npos, page.find("plov://FILTER/tcFilterRedundantWhitespace"));
  EXPECT_NE(std::string::npos, page.find("plov://FIX_REDUNDANTWHITESPACE:ALL/"));
  // Beside the link that fixes all, there is one for the single place, and it carries the ID of
  // the entry, not of the sense or text node that holds the spaces.
  EXPECT_NE(std::string::npos,
            page.find("plov://FIX_REDUNDANTWHITESPACE:" + std::to_string(t.Find(L"beta")->GetID()) + "/"));
}

// Pins both sides of the limit: 400 items get a plain heading, 401 get the note while still
// stating the true total, and zero items produce no heading at all.
TEST(ErrorCheckReport, HeadingShowsOnlyFourHundred) {
  std::string page;
  tErrCheckSectionHeader(page, "bc", L"Rel", 400);
  EXPECT_EQ("<p><a name=\"bc\"></a><b>Rel: 400</b><p>", page);
  // The comparisons are on the whole string, so each call starts from an empty page.
  page.clear();
  tErrCheckSectionHeader(page, "bc", L"Rel", 401);
  EXPECT_EQ("<p><a name=\"bc\"></a><b>Rel: 401 (Showing only 400)</b><p>", page);
  page.clear();
  tErrCheckSectionHeader(page, "bc", L"Rel", 0);
  EXPECT_EQ("", page);
}

TEST(ErrorCheckReport, FourHundredAndOneItemsListFourHundred) {
  tsChecks t;
  tcEntry* e = t.Find(L"alpha");
  // Gives w0 to w400, each with one sense that is not allowed, hence 401 violations, one more than
  // the page lists. alpha gets no sense and adds nothing.
  for (int i = 0; i < 401; ++i) {
    tcEntry* x = t.Add(L"w" + std::to_wstring(i));
    t.AddSense(x, L"a");
  }
  (void)e;
  tsErrCheckResults r;
  const std::string page = t.Report(false, &r);
  // The limit belongs to the page: the results keep all 401 while the details below stop at 400.
  EXPECT_EQ(401u, r.bc.size());
  EXPECT_NE(std::string::npos, page.find(": 401 (Showing only 400)"));
  EXPECT_EQ(400u, Count(page, "(Invalid child type in DTD: "));
}

TEST(ErrorCheckReport, EntityReferences) {
  // A reference runs from an ampersand to a semicolon, and what lies between is taken as it
  // stands: "&;" gives an empty name and "& b;" keeps its blank. Without a semicolon, as in
  // "AT&T", there is no reference.
  const struct {
    const wchar_t* text;
    std::vector<std::wstring> names;
  } cases[] = {
      {L"Q&A", {}},
      {L"AT&T", {}},
      {L"&x; and &y;", {L"x", L"y"}},
      {L"&;", {L""}},
      {L"& b;", {L" b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.names, tEntityReferences(c.text)) << tToUTF8(c.text);

  tsChecks t;
  t.lemma->AddChildElement(t.sense, CHILD_ZEROORMORE);
  // Declares one of the three names used below, so "&ok;" is passed over and "&nope;" and "&gone;"
  // remain, giving two results.
  t.doc->GetDTD()->AddEntity(L"ok", L"fine");
  t.AddSense(t.Find(L"alpha"), L"&nope; &ok; &gone;");
  std::vector<tcNode*> nodes;
  tFindUndefinedEntities(t.section, nodes);
  ASSERT_EQ(2u, nodes.size()) << "the text node once per undefined reference";
  // The list may hold the same node more than once, so its size is a number of references, not of
  // nodes.
  EXPECT_EQ(nodes[0], nodes[1]);
}

// The summary groups broken relations by parent and child with the filter
// links their relation offers, and required attributes by attribute; the
// details name the broken rule, the order met and the attribute missing,
// with the fix links only where fixing is allowed.
TEST(ErrorCheckReport, RelationsOrdersAndRequiredAttributesSummedAndDetailed) {
  tsChecks t;
  tcElement* notes = t.doc->GetDTD()->AddElement(L"Notes", NODE_NODE, 0, ELEMENTFLAG_PCDATA);
  tcElement* gloss = t.doc->GetDTD()->AddElement(L"Gloss", NODE_NODE, 0, ELEMENTFLAG_PCDATA);
  t.lemma->AddChildElement(t.sense, CHILD_ONE);
  t.lemma->AddChildElement(notes, CHILD_ONEORMORE);
  t.lemma->AddChildElement(gloss, CHILD_ZEROORONE);
  tcAttribute* level = t.lemma->AddAttribute(L"Level");
  tcEntry* alpha = t.Find(L"alpha");
  tcEntry* beta = t.Find(L"beta");
  const std::string lemmaID = std::to_string(t.lemma->GetID());
  auto ids = [&](const tcElement* child) { return lemmaID + "," + std::to_string(child->GetID()); };

  // The results are filled by hand rather than by the checks, so the document itself need not
  // contain these faults and the test covers the rendering alone.
  tsErrCheckResults r;
  // Two entries with the same parent, child and rule: the summary has to merge them into one line
  // counting 2, while the details keep one line for each.
  for (tcEntry* e : {alpha, beta}) {
    SConstraintViolation v;
    v.pNode = e;
    v.pParent = t.lemma;
    v.pChild = t.sense;
    v.nRule = CHILD_ONE;
    r.bc.push_back(v);
  }
  SConstraintViolation more;
  more.pNode = alpha;
  more.pParent = t.lemma;
  more.pChild = notes;
  more.nRule = CHILD_ONEORMORE;
  r.bc.push_back(more);
  // A copy of the previous violation with another child and rule, so node and parent stay alpha
  // and the lemma.
  SConstraintViolation once = more;
  once.pChild = gloss;
  once.nRule = CHILD_ZEROORONE;
  r.bc.push_back(once);
  SOrderViolation order;
  order.pNode = beta;
  order.pParent = t.lemma;
  order.pElement = t.sense;
  order.pNext = notes;
  r.bo.push_back(order);
  for (tcEntry* e : {alpha, beta}) {
    SRequiredAttribute m;
    m.pNode = e;
    m.pElement = t.lemma;
    m.pAttribute = level;
    r.mr.push_back(m);
  }
  SFormat format;
  tsErrCheckReportOptions o;
  o.format = &format;
  o.bCanFix = true;
  std::string page = tErrCheckReport(t.doc.get(), t.section, r, o);
  // Starts with the quote and bracket that close the href, so it can be put straight after a
  // link's address.
  const std::string colour = "\"><font color=\"#" + tToUTF8(o.sLinkColour) + "\">";
  const std::string filter = tToUTF8(loc::Tr("STATISTICS_FILTER"));
  // Builds the expected filter link: parent ID, child ID, then the tail. The tail "0,0" goes with
  // entries that have no such child, "2,1" with those that have two or more.
  auto link = [&](const tcElement* child, const char* tail, const std::string& text) {
    return "<a href=\"plov://FILTER_CHILD_NUM:" + ids(child) + "," + tail + "/" + colour + text + "</font></a>";
  };
  const std::string mode = tToUTF8(tGetDTDChildModeName(CHILD_ONE));
  // CHILD_ONE can be broken in two directions, none or too many, so it offers two links with
  // suffixed labels. The two relations after it can each be broken in one direction and offer one
  // link without a suffix: one-or-more by having none, zero-or-one by having two.
  EXPECT_NE(page.find("2 : Lemma-&gt;Sense [ Specified child relation in DTD: \"" + mode + "\" | " +
                      link(t.sense, "0,0", filter + "_0") + " | " + link(t.sense, "2,1", filter + "_&gt;=2") +
                      " ]<br>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("1 : Lemma-&gt;Notes [ Specified child relation in DTD: \"" +
                      tToUTF8(tGetDTDChildModeName(CHILD_ONEORMORE)) + "\" | " + link(notes, "0,0", filter) + " ]"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("1 : Lemma-&gt;Gloss [ Specified child relation in DTD: \"" +
                      tToUTF8(tGetDTDChildModeName(CHILD_ZEROORONE)) + "\" | " + link(gloss, "2,1", filter) + " ]"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("2 : Lemma::Level<br>"), std::string::npos) << page;
  EXPECT_EQ(Count(page, " <b>(Rule: " + mode + ": Lemma-&gt;Sense)</b><br>"), 2u);
  // Here a hyphen follows the parent ID and a comma separates the two siblings, in the order they
  // were met; the filter links use commas throughout.
  const std::string fixOrder = " <a href=\"plov://FIX_ELEMENTORDERINDTD:" + lemmaID + "-" +
                               std::to_string(t.sense->GetID()) + "," + std::to_string(notes->GetID()) + "/" + colour +
                               "[FIX IN DTD]</font></a>";
  EXPECT_NE(page.find(" <b>(Invalid order in relation to next sibling: <a href=\"plov://L:" +
                      std::to_string(beta->GetID()) + "/\">Lemma:Sense-Notes</a>" + fixOrder + ")</b><br>"),
            std::string::npos)
      << page;
  EXPECT_EQ(Count(page, " (Lemma::Level)<br>"), 2u);

  o.bCanFix = false;
  page = tErrCheckReport(t.doc.get(), t.section, r, o);
  EXPECT_EQ(page.find("FIX_ELEMENTORDERINDTD"), std::string::npos);
  // Without the permission the link to the entry stays and the closing bracket follows it
  // directly, so the fix link leaves no gap behind.
  EXPECT_NE(page.find("/\">Lemma:Sense-Notes</a>)</b><br>"), std::string::npos);
}

// A field the user at work may not see is not looked into by the checks:
// an undefined entity in a note, or a cross-reference field naming no
// headword, lists its node for a user who may see the field and for none
// who may not, whose list would tell him of its value.
TEST(ErrorCheckReport, AFieldTheUserMayNotSeeListsNoNode) {
  tsChecks t;
  t.lemma->AddChildElement(t.sense, CHILD_ZEROORMORE);
  const tcAttribute* note = t.sense->AddAttribute(L"Note");
  const tcAttribute* target = t.sense->AddAttribute(L"Target");
  // Makes Target the field whose value is read as a cross-reference; tFindInvalidInlineRefs
  // depends on this selection to report it.
  t.doc->FindSpecial(SPECIAL_REFTARGET, true)->Select(tcAttributeDesc(t.sense->GetID(), target->GetID()));
  tcNode* s = t.AddSense(t.Find(L"alpha"), L"text");
  s->SetAttributeS(note, L"&nope;");
  s->SetAttributeS(target, L"no such headword");
  tcUserAtWork clerk(t.doc.get(), L"clerk");
  ASSERT_TRUE(clerk.LoggedOn());
  // The shown pass has to come first: the locks set in the second are not lifted again within the
  // test.
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "shown" : "hidden");
    if (!shown)
      for (const tcAttribute* a : {note, target}) clerk.LockField(t.sense->GetID(), a->GetID());
    std::vector<tcNode*> entities, refs;
    tFindUndefinedEntities(t.section, entities);
    tFindInvalidInlineRefs(t.section, refs);
    // The faulty values sit in attributes, so the sense itself is listed, once in each list. Its
    // text is harmless and cannot account for a result.
    EXPECT_EQ(shown ? std::vector<tcNode*>{s} : std::vector<tcNode*>{}, entities);
    EXPECT_EQ(shown ? std::vector<tcNode*>{s} : std::vector<tcNode*>{}, refs);
  }
}

// A cross-reference to a headword the user at work may not see is one to
// no headword he may see: it is listed as a reference that names none,
// whether the headword exists or not, so the list tells him nothing of
// the headwords hidden from him. Where he may see them, only the one that
// names no headword is listed.
TEST(ErrorCheckReport, AReferenceToAHeadwordTheUserMayNotSeeNamesNone) {
  tsChecks t;
  t.lemma->AddChildElement(t.sense, CHILD_ZEROORMORE);
  const tcAttribute* target = t.sense->AddAttribute(L"Target");
  t.doc->FindSpecial(SPECIAL_REFTARGET, true)->Select(tcAttributeDesc(t.sense->GetID(), target->GetID()));
  tcNode* toBeta = t.AddSense(t.Find(L"alpha"), L"text");
  // beta is one of the fixture's headwords and gamma is not, so with nothing hidden just the
  // second reference fails.
  toBeta->SetAttributeS(target, L"beta");
  tcNode* toNone = t.AddSense(t.Find(L"alpha"), L"text");
  toNone->SetAttributeS(target, L"gamma");
  tcUserAtWork clerk(t.doc.get(), L"clerk");
  ASSERT_TRUE(clerk.LoggedOn());
  // Makes sure the headword attribute exists under this ID, so that the lock below applies to a
  // real field.
  ASSERT_NE(nullptr, t.lemma->FindAttributeByID(kHeadwordAttributeID));
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "headwords hidden" : "headwords shown");
    if (hidden) clerk.LockField(t.lemma->GetID(), kHeadwordAttributeID);
    std::vector<tcNode*> refs;
    tFindInvalidInlineRefs(t.section, refs);
    // The vectors are compared element by element, so the order counts too: toBeta was added to
    // alpha before toNone and is expected first.
    const std::vector<tcNode*> listed = hidden ? std::vector<tcNode*>{toBeta, toNone} : std::vector<tcNode*>{toNone};
    EXPECT_EQ(listed, refs);
  }
}
