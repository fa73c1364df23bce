// The markup and whitespace checks and their filters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fendcore/dtd/DTD.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Users.h"
#include "search/MarkupChecks.h"

// Each row is one text and whether it is well nested. Toggles and brackets must close in the
// reverse order of their opening: in "%b%B%b%B" the second %b arrives while %B is still open and
// fails, whereas "%b%B%B%b" unwinds in order. A lone "%" fails, but "%%" and "%n" pass without
// opening anything.
TEST(MarkupChecks, Nesting) {
  const struct {
    const wchar_t* text;
    bool passes;
  } cases[] = {
      {L"", true},
      {L"plain text", true},
      {L"%b(%b)", false},  // the toggle closes inside a bracket opened after it
      {L"%b()%b", true},
      {L"100%", false},
      {L"100%% sure%n", true},
      {L"%x", false},
      {L"%U", false},
      {L"%b open", false},
      {L"a)", false},
      {L"%b%B%b%B", false},
      {L"%b%B%B%b", true},
      {L"[(a){b}]", true},
      {L"[(a]", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.passes, tCheckMarkupNesting(std::wstring(c.text))) << c.text;
  // A null text passes like the empty one. It can't be a row of the table, because the loop builds
  // a std::wstring from each text and that must not be done from null.
  EXPECT_TRUE(tCheckMarkupNesting(nullptr));
}

TEST(MarkupChecks, RemoveRedundantWhitespace) {
  EXPECT_EQ(L"", tRemoveRedundantWhitespace(L" "));
  // Runs at either end vanish, while an inner run shrinks to one space: the three spaces between
  // "a" and "b" become one.
  EXPECT_EQ(L"a b c", tRemoveRedundantWhitespace(L"  a   b c  "));
  EXPECT_EQ(L"\ta", tRemoveRedundantWhitespace(L"\ta")) << "only spaces count";
}

namespace {
// An entry with a text attribute, a fixed text attribute, a list attribute
// and a child element holding text.
struct tsEntry {
  tcDocument doc;
  tcElement* lemma = nullptr;
  tcElement* sense = nullptr;
  tcAttribute *note = nullptr, *fixed = nullptr, *list = nullptr;
  tcEntry* entry = nullptr;
  tcText* text = nullptr;
  tsEntry() {
    doc.CreateEmptyPlovDTD();
    tcDTD* dtd = doc.GetDTD();
    lemma = dtd->FindElementByID(4);
    sense = dtd->AddElement(L"Sense", NODE_SENSE, 0, ELEMENTFLAG_PCDATA);
    note = sense->AddAttribute(L"Note");
    fixed = sense->AddAttribute(L"Fixed", ATTR_CDATA, ATTRDEF_FIXED);
    list = sense->AddAttribute(L"Kind", ATTR_LIST);
    lemma->AddChildElement(sense, CHILD_ZEROORMORE);
    doc.CreateDoc(L"Checks");
    tcLanguage* section = doc.GetDictionary()->AddLanguage(L"en");
    // The static_cast is unchecked, so element type 4 must be one whose nodes really are tcEntry
    // objects.
    entry = static_cast<tcEntry*>(doc.AllocateElement(lemma));
    entry->SetLemmaSign(L"word");
    tcNode* s = doc.AllocateElement(sense);
    text = static_cast<tcText*>(doc.AllocateTextNodeWithValue(L"fine"));
    s->AddChildLast(text);
    entry->AddChildLast(s);
    section->InsertEntry(entry);
  }
  // The constructor gives the entry a single child, so index 0 is the sense; a child added before
  // it would break this.
  tcNode* Sense() { return entry->GetChild(0); }
};
}  // namespace

TEST(MarkupChecks, WhitespaceCheckAndFix) {
  tsEntry t;
  // With false as the last argument the call only reports. With true, further down, it also
  // rewrites the values.
  EXPECT_FALSE(tCheckRedundantWhitespace(&t.doc, t.entry, false));
  t.text->SetText(L"\tleading tab is fine");
  EXPECT_FALSE(tCheckRedundantWhitespace(&t.doc, t.entry, false));

  t.text->SetText(L"two  spaces");
  t.Sense()->SetAttributeS(t.note, L" note ");
  tcFilterRedundantWhitespace filter;
  std::vector<tsHighlight> highlights;
  // Pass returns true for a faulty entry. Text and attribute are both faulty here, yet the entry
  // gets one highlight, on itself.
  EXPECT_TRUE(filter.Pass(t.entry, &highlights));
  ASSERT_EQ(1u, highlights.size());
  EXPECT_EQ(t.entry, highlights[0].pNode);
  EXPECT_EQ(BORDER_DOUBLE, highlights[0].style.BorderL.nStyle);

  // The result tells that faults were found, even when this same call mended them, so the check
  // must run again to see a clean entry.
  EXPECT_TRUE(tCheckRedundantWhitespace(&t.doc, t.entry, true));
  EXPECT_EQ(L"two spaces", t.text->GetTextW());
  EXPECT_EQ(L"note", t.Sense()->GetAttributeS(t.note));
  EXPECT_FALSE(tCheckRedundantWhitespace(&t.doc, t.entry, false));

  // A fixed attribute's value stays as it is, and stays faulty.
  t.Sense()->SetAttributeS(t.fixed, L"x ");
  // The second call still returns true, so a loop that repeats the fix until it returns false
  // would never end here.
  EXPECT_TRUE(tCheckRedundantWhitespace(&t.doc, t.entry, true));
  EXPECT_TRUE(tCheckRedundantWhitespace(&t.doc, t.entry, true));
  EXPECT_EQ(L"x ", t.Sense()->GetAttributeS(t.fixed));
}

TEST(MarkupChecks, MarkupFilterHighlightsEachFailure) {
  tsEntry t;
  tcFilterMarkupOrBracketError filter;
  // Highlights are optional: null asks for the verdict alone.
  EXPECT_FALSE(filter.Pass(t.entry, nullptr));
  t.text->SetText(L"%b(%b)");
  t.Sense()->SetAttributeS(t.note, L"(open");
  std::vector<tsHighlight> highlights;
  EXPECT_TRUE(filter.Pass(t.entry, &highlights));
  // This must be an ASSERT, since the lines below index both highlights. Unlike the whitespace
  // filter, this one reports every fault at its own place, the sense's attribute before the text
  // inside it.
  ASSERT_EQ(2u, highlights.size());
  EXPECT_EQ(t.Sense(), highlights[0].pNode);
  EXPECT_EQ(t.note, highlights[0].pAttr);
  EXPECT_EQ(BORDER_DASHED, highlights[0].style.BorderB.nStyle);
  EXPECT_EQ(t.text, highlights[1].pNode);
  EXPECT_EQ(BORDER_DOUBLE, highlights[1].style.BorderB.nStyle);
  EXPECT_EQ(L"404090", highlights[1].style.BorderT.sColour);
}

// The checks follow the rights of the user at work: a field he may not see
// is neither checked nor fixed (what they found there would tell him of its
// value), and a field he may see but not edit is found faulty and left as
// it is, as a fixed one is.
TEST(MarkupChecks, AFieldTheUserMayNotSeeOrEditIsNeitherToldOfNorChanged) {
  tsEntry t;
  tcUserManager* users = t.doc.GetUserManager();
  users->SetEnabled(true);
  tcUser* clerk = users->AddUser(L"clerk", L"pw");
  ASSERT_NE(nullptr, clerk);
  clerk->SetAllPrivileges(true);
  ASSERT_TRUE(users->Logon(L"clerk", L"pw"));
  const struct {
    const char* what;
    int rights;  // the clerk's of the note
    bool found;  // by the whitespace and the markup checks
    const wchar_t* after;
  } cases[] = {
      {"seen and edited", ATTRRIGHT_SHOW | ATTRRIGHT_EDIT, true, L"(note"},
      {"seen, not edited", ATTRRIGHT_SHOW, true, L" (note "},
      {"not seen", ATTRRIGHT_EDIT, false, L" (note "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clerk->SetAttrPrivileges(t.sense->GetID(), t.note->GetID(), c.rights);
    t.Sense()->SetAttributeS(t.note, L" (note ");
    EXPECT_EQ(c.found, tcFilterMarkupOrBracketError().Pass(t.entry, nullptr));
    EXPECT_EQ(c.found, tCheckRedundantWhitespace(&t.doc, t.entry, true));
    EXPECT_EQ(c.after, t.Sense()->GetAttributeS(t.note));
  }
  users->Logoff();
}
