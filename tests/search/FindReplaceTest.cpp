// The find-and-replace engine: compiling the search, scope, Find next,
// Replace and Replace all.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fendcore/app/AppContext.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/dtd/Bookkeeping.h"
#include "fendcore/events/Events.h"
#include "fendcore/filter/Filter.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/search/OperandCompare.h"
#include "search/FindReplace.h"
#include "fendcore/model/Users.h"
#include "fendcore/props/Properties.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"
#include "fendcore/app/Service.h"
#include "section/SectionDocs.h"

namespace {

// A section of entries, each with one sense holding a text and a note
// attribute; the entry element also has a fixed and an autonumber attribute.
struct tsDoc {
  // The pointers below lead into this document and are usable only as long as it lives.
  tcDocument doc;
  tcElement* lemma = nullptr;
  tcElement* sense = nullptr;
  tcAttribute *note = nullptr, *fixed = nullptr, *number = nullptr, *autonum = nullptr;
  tcLanguage* section = nullptr;
  // Makes one entry per text. The DTD is completed before CreateDoc, and the entries are allocated
  // from its elements.
  explicit tsDoc(const std::vector<std::wstring>& texts) {
    doc.CreateEmptyPlovDTD();
    tcDTD* dtd = doc.GetDTD();
    // The cast to tcEntry further down relies on element 4 of the empty DTD being the entry
    // element.
    lemma = dtd->FindElementByID(4);
    sense = dtd->AddElement(L"Sense", NODE_SENSE, 0, ELEMENTFLAG_PCDATA);
    note = sense->AddAttribute(L"Note");
    fixed = sense->AddAttribute(L"Fixed", ATTR_CDATA, ATTRDEF_FIXED);
    number = sense->AddAttribute(L"Number", ATTR_NDATA);
    autonum = sense->AddAttribute(L"Auto", ATTR_NDATA, ATTRDEF_AUTONUMBER);
    lemma->AddChildElement(sense, CHILD_ZEROORMORE);
    doc.CreateDoc(L"Find");
    section = doc.GetDictionary()->AddLanguage(L"en");
    int n = 0;
    for (const std::wstring& t : texts) {
      tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(lemma));
      // The signs w0, w1 and so on rise with the index, in step with Entry(i) standing for the
      // text at index i.
      e->SetLemmaSign(L"w" + std::to_wstring(n++));
      tcNode* s = doc.AllocateElement(sense);
      // An empty string still gets a text node, which the test for empty matches needs.
      s->AddChildLast(doc.AllocateTextNodeWithValue(t));
      e->AddChildLast(s);
      section->InsertEntry(e);
    }
    // Building the document is not a change under test; from here on the dirty flag tells only
    // what find and replace did.
    doc.SetDirty(false);
  }
  tcEntry* Entry(int i) { return section->GetEntry(i); }
  tcNode* Sense(int i) { return Entry(i)->GetChild(0); }
  // Returns the text as stored, so a typed "%" shows up here as "%%".
  std::wstring Text(int i) { return Sense(i)->GetText(); }
};

// The entries of d that Tag all finds with f, by index, in their order.
bool TaggedEntries(tsDoc& d, tcFindReplace& f, std::vector<int>& got) {
  std::vector<std::pair<int, tcEntry*>> tagged;
  if (!f.CollectMatchingEntries(tagged)) return false;
  for (const auto& t : tagged)
    for (int e = 0; e < d.section->GetNumEntries(); ++e)
      if (d.Entry(e) == t.second) got.push_back(e);
  return true;
}

// The IO keeps the document for the scope.
struct tsKeptBy {
  // Declare this after the document and the IO, so that the keeper is destroyed before the two
  // objects it was given.
  tsKeptBy(tcDocument* doc, tcIO* io) : keeper(doc) { keeper.SetIO(io); }
  tcCheckoutController keeper;
};

}  // namespace

TEST(FindReplace, WordBoundariesAndBulkPairs) {
  EXPECT_EQ(L"\\bcat\\b", tAddWordBoundaries(L"cat"));
  // A boundary that is already there is not doubled, whichever side it is on.
  EXPECT_EQ(L"\\bcat\\b", tAddWordBoundaries(L"\\bcat"));
  EXPECT_EQ(L"\\bcat\\b", tAddWordBoundaries(L"cat\\b"));
  EXPECT_EQ(L"\\bcat\\b", tAddWordBoundaries(L"\\bcat\\b"));

  // Lines are paired by position. The second search line has no partner, so "b" is paired with an
  // empty replacement.
  const std::vector<tsBulkPair> pairs = tMakeBulkPairs(L"a\nb", L"x");
  ASSERT_EQ(2u, pairs.size());
  EXPECT_EQ(L"a", pairs[0].sFind);
  EXPECT_EQ(L"x", pairs[0].sReplace);
  EXPECT_EQ(L"b", pairs[1].sFind);
  EXPECT_EQ(L"", pairs[1].sReplace);
}

TEST(FindReplace, RecentTextsAreCaseSensitiveAndAtMostTwenty) {
  std::vector<std::wstring> recent;
  // Fills the list to its limit with the newest in front: t19 down to t0. The next text pushes out
  // t0, which leaves t1 at the end.
  for (int i = 0; i < 20; ++i) tAddRecentFindText(recent, L"t" + std::to_wstring(i));
  tAddRecentFindText(recent, L"new");
  ASSERT_EQ(20u, recent.size());
  EXPECT_EQ(L"new", recent.front());
  EXPECT_EQ(L"t1", recent.back()) << "the oldest went";
  tAddRecentFindText(recent, L"t5");
  EXPECT_EQ(L"t5", recent.front());
  EXPECT_EQ(20u, recent.size()) << "moved, not copied";
  // Differs from "t5" in case only and therefore counts as a new text; the old one moves to second
  // place.
  tAddRecentFindText(recent, L"T5");
  EXPECT_EQ(L"T5", recent[0]);
  EXPECT_EQ(L"t5", recent[1]);
}

TEST(FindReplace, HighlightColours) {
  // The tests below recognise highlights by these codes: FF9473 for the current match, FFFF00 for
  // a further one and 73D69B for a replaced one.
  const tcStyle current = tFindCurrentMatchStyle();
  EXPECT_EQ(L"3C331C", current.sColourF);
  EXPECT_EQ(L"FF9473", current.sColourB);
  EXPECT_EQ(L"FFFF00", current.BorderB.sColour);
  EXPECT_EQ(BORDER_DOTTED, current.BorderB.nStyle);
  const tcStyle further = tFindFurtherMatchStyle();
  EXPECT_EQ(L"70B020", further.BorderL.sColour);
  EXPECT_EQ(L"", further.sColourB);
  EXPECT_EQ(std::wstring(L"73D69B"), kFindReplacedColour);
}

TEST(FindReplace, InvalidExpressionShowsErrorThenSearchesLiterally) {
  // Records message boxes and questions, so the test can count them and set the answer beforehand.
  tcServiceDoubles doubles;
  tsDoc d({L"one (two)", L"three"});
  tcFindReplace f(&d.doc);
  f.bRegEx = true;
  // An unclosed group does not compile. Taken literally, it stands at index 4 of "one (two)".
  f.sLiveFind = L"(";
  ASSERT_TRUE(f.DoFind());
  EXPECT_EQ(1u, doubles.messages->shown.size()) << "the expression's error";
  EXPECT_EQ(d.Entry(0), f.pFoundEntry);
  EXPECT_EQ(4, f.nMatchPos);
  EXPECT_TRUE(f.bRegEx) << "the option stays on";

  // Replace all stops after the error box.
  f.sReplace = L"[";
  // Cleared so that the count below covers the box of Replace all alone.
  doubles.messages->shown.clear();
  const auto r = f.ReplaceAll(nullptr);
  EXPECT_EQ(0, r.nCollected);
  EXPECT_EQ(1u, doubles.messages->shown.size());
  // The run ends before the confirmation question, so the user is not asked about a search that
  // could not be compiled.
  EXPECT_TRUE(doubles.messages->asked.empty());
  EXPECT_EQ(L"one (two)", d.Text(0));
}

TEST(FindReplace, FindNextWalksMatchesAndWraps) {
  tsDoc d({L"cat and cat", L"dog", L"cat"});
  tcFindReplace f(&d.doc);
  f.sLiveFind = L"cat";
  std::vector<std::pair<tcEntry*, int>> seen;
  // Four presses: entry 0 at 0, entry 0 at 8, entry 2 at 0, then nothing. The entry with "dog" is
  // passed over, and the failed press also takes the highlights away.
  for (int i = 0; i < 4; ++i) {
    if (f.DoFind()) {
      seen.emplace_back(f.pFoundEntry, f.nMatchPos);
      ASSERT_FALSE(tFindHighlights().empty());
      // The current match comes first in the highlight list.
      EXPECT_EQ(L"FF9473", tFindHighlights()[0].style.sColourB);
    } else {
      seen.emplace_back(nullptr, -1);
      EXPECT_TRUE(tFindHighlights().empty());
    }
  }
  const std::vector<std::pair<tcEntry*, int>> want = {
      {d.Entry(0), 0}, {d.Entry(0), 8}, {d.Entry(2), 0}, {nullptr, -1}};
  EXPECT_EQ(want, seen);
  ASSERT_TRUE(f.DoFind()) << "the press after the end starts over";
  EXPECT_EQ(d.Entry(0), f.pFoundEntry);
  EXPECT_EQ(0, f.nMatchPos);
}

TEST(FindReplace, EmptyMatchIsNotFoundTwice) {
  tsDoc d({L"", L"x"});
  tcFindReplace f(&d.doc);
  f.bRegEx = true;
  // Matches the empty text at position 0 with length 0. A search that merely resumed at the end of
  // the match would stay on the same spot.
  f.sLiveFind = L"^$";
  ASSERT_TRUE(f.DoFind());
  EXPECT_EQ(d.Entry(0), f.pFoundEntry);
  // The next press does not report the same empty match again.
  const bool again = f.DoFind();
  // Finding nothing is fine, and so is any other place. The highlight list is read last, and only
  // after a successful find, so it has a first element.
  EXPECT_TRUE(!again || f.pFoundEntry != d.Entry(0) || f.nMatchPos != 0 || f.pMatchNode != tFindHighlights()[0].pNode);
}

TEST(FindReplace, FilterModeTwoWithoutFilterFindsNothing) {
  tsDoc d({L"cat"});
  tcFindReplace f(&d.doc);
  f.bUseFilters = true;
  // Mode 2 limits matches to the nodes a filter picks out; without a filter there are none to
  // search in.
  f.nFilterMode = 2;
  f.sLiveFind = L"cat";
  EXPECT_TRUE(f.UsesNodeRestriction());
  EXPECT_FALSE(f.DoFind());
  f.nFilterMode = 0;
  EXPECT_TRUE(f.DoFind()) << "without a filter the plain filter check lets every entry in";
}

TEST(FindReplace, KeepAllowedResults) {
  tsDoc d({L"a"});
  tcFindReplace f(&d.doc);
  tcNode* in = d.Sense(0);
  tcNode* out = d.Entry(0);
  f.aAllowed = {in};
  // The entry is the parent of the allowed sense and is still dropped: permission does not extend
  // upwards. A result without a node is kept, and the remaining results stay in order.
  std::vector<tsSearchResult> results = {{out, nullptr, 0, 1}, {nullptr, nullptr, 0, 1}, {in, nullptr, 2, 1}};
  f.KeepAllowedResults(results);
  ASSERT_EQ(2u, results.size());
  EXPECT_EQ(nullptr, results[0].pNode);
  EXPECT_EQ(in, results[1].pNode);
}

TEST(FindReplace, ReplaceTextLiteralAndExpression) {
  tsDoc d({L"x"});
  tcFindReplace f(&d.doc);
  // With all unset, one occurrence is replaced, searched from pos: "aaa" from 2 gives "aab". In
  // "xcatcat cat" from 3, the "cat" at 4 follows a letter and fails \b, so the one at 8 is
  // replaced.
  struct Case {
    bool regex, whole, cs, all;
    int pos;
    const wchar_t *find, *repl, *text, *want;
    bool replaced;
  } cases[] = {
      {true, false, true, true, 0, L"(\\w+)@(\\w+)", L"$2 at $1", L"me@home", L"home at me", true},
      {false, false, true, true, 0, L"(\\w+)@(\\w+)", L"$2 at $1", L"(\\w+)@(\\w+)!", L"$2 at $1!", true},
      {false, false, false, true, 0, L"CAT", L"dog", L"Cat cat", L"dog dog", true},
      {false, false, true, true, 0, L"CAT", L"dog", L"Cat cat", L"Cat cat", false},
      // A failed whole-word occurrence does not end the scan.
      {false, true, true, true, 0, L"cat", L"dog", L"cats cat", L"cats dog", true},
      {false, false, true, false, 2, L"a", L"b", L"aaa", L"aab", true},
      {false, true, true, false, 0, L"cat", L"dog", L"cats", L"cats", false},
      // One occurrence from the match position with the left context seen.
      {true, false, true, false, 3, L"\\bcat", L"dog", L"xcatcat cat", L"xcatcat dog", true},
      {true, false, true, false, 0, L"zzz", L"y", L"abc", L"abc", false},
  };
  for (const Case& c : cases) {
    f.bRegEx = c.regex;
    f.bWholeWord = c.whole;
    f.bCaseSensitive = c.cs;
    // Sets the search text itself, as no DoFind runs here to take over the live text.
    f.sFind = c.find;
    f.sReplace = c.repl;
    // Prepares the search from the options and texts, so it has to run again for each case, after
    // they are set.
    f.InitSearchContext();
    f.nMatchPos = c.pos;
    // ReplaceInText works on its argument in place, hence a fresh copy.
    std::wstring text = c.text;
    EXPECT_EQ(c.replaced, f.ReplaceInText(text, c.all)) << c.text << " / " << c.find;
    EXPECT_EQ(c.want, text) << c.text << " / " << c.find;
  }
}

TEST(FindReplace, BulkPairsApplyInOrder) {
  tsDoc d({L"a"});
  tcFindReplace f(&d.doc);
  f.bBulk = true;
  // Gives the pairs a to b and b to c. The second works on the result of the first, so "a" ends as
  // "c"; in the reverse order it would end as "b".
  f.sFind = L"a\nb";
  f.sReplace = L"b\nc";
  f.InitSearchContext();
  ASSERT_EQ(2u, f.GetBulkPairs().size());
  std::wstring text = L"a";
  EXPECT_TRUE(f.ReplaceInText(text, true));
  EXPECT_EQ(L"c", text);
  EXPECT_EQ(L"a\nb", f.sFind) << "the texts are put back";
}

// Bulk Find next takes each line of the find text as its own text (its
// own pattern in regular-expression mode), as the bulk replace does, and
// walks the hits of all lines in document order; empty lines are none.
TEST(FindReplace, BulkFindNextSearchesEachLineOnItsOwn) {
  tcServiceDoubles doubles;
  tsDoc d({L"red fox", L"a blue sky", L"green", L"gray dog and red"});
  struct tsHit {
    int entry, pos, len;
    bool operator==(const tsHit& o) const { return entry == o.entry && pos == o.pos && len == o.len; }
  };
  const struct {
    const char* name;
    const wchar_t* find;
    bool regex;
    std::vector<tsHit> want;
  } cases[] = {
      {"one line", L"red", false, {{0, 0, 3}, {3, 13, 3}}},
      {"several lines, in the order of the text", L"red\ndog\nblue", false,
       {{0, 0, 3}, {1, 2, 4}, {3, 5, 3}, {3, 13, 3}}},
      {"empty lines and a line end of two characters", L"\n\nred\r\n\n\ngreen\n", false,
       {{0, 0, 3}, {2, 0, 5}, {3, 13, 3}}},
      {"a line that is a regular expression", L"^gr[a-z]+\nfox$", true, {{0, 4, 3}, {2, 0, 5}, {3, 0, 4}}},
      {"the same line without regular expressions", L"^gr[a-z]+\nfox$", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tcFindReplace f(&d.doc);
    f.bBulk = true;
    f.bRegEx = c.regex;
    f.sLiveFind = c.find;
    std::vector<tsHit> seen;
    for (size_t i = 0; i <= c.want.size() + 1 && f.DoFind(); ++i) {
      int entry = 0;
      while (entry < d.section->GetNumEntries() && d.Entry(entry) != f.pFoundEntry) ++entry;
      seen.push_back({entry, f.nMatchPos, f.nMatchLen});
      ASSERT_FALSE(tFindHighlights().empty());
      EXPECT_EQ(f.nMatchPos, tFindHighlights()[0].nStart);
    }
    EXPECT_EQ(c.want.size(), seen.size());
    for (size_t i = 0; i < seen.size(); ++i)
      EXPECT_TRUE(i < c.want.size() && c.want[i] == seen[i])
          << "hit " << i << ": entry " << seen[i].entry << " at " << seen[i].pos << " length " << seen[i].len;
    EXPECT_TRUE(doubles.messages->shown.empty()) << "no error box for the lines taken together";
  }
}

// Tag all with bulk pairs tags the entries where any line finds something,
// as Find next steps through them; the lines taken together find nothing.
TEST(FindReplace, BulkTagAllTakesEachLineOnItsOwn) {
  tcServiceDoubles doubles;
  tsDoc d({L"red fox", L"a blue sky", L"green", L"gray dog and red"});
  const struct {
    const char* name;
    const wchar_t* find;
    bool regex;
    std::vector<int> want;
  } cases[] = {
      {"several lines", L"fox\ndog", false, {0, 3}},
      {"empty lines", L"\n\nblue\r\n", false, {1}},
      {"a line that is a regular expression", L"^gr[a-z]+$\nnothing", true, {2}},
      {"no line finds anything", L"cat\nmouse", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tcFindReplace f(&d.doc);
    f.bBulk = true;
    f.bRegEx = c.regex;
    f.sLiveFind = c.find;
    f.sFind = c.find;
    std::vector<int> got;
    ASSERT_TRUE(TaggedEntries(d, f, got));
    EXPECT_EQ(c.want, got);
  }
}

// Filter + keeps exactly the entries Tag all tags, Filter - the others, in
// every mode the filter is offered in: the field search (a text, a pattern,
// whole words), each bulk line on its own (not the lines taken together),
// the entry's markup in the XML mode and its formatted text in the
// formatted mode.
TEST(FindReplace, FilterPlusAndMinusKeepWhatTagAllFindsInEachMode) {
  tcServiceDoubles doubles;
  tsDoc d({L"red fox", L"a blue sky", L"green", L"gray dog and red"});
  const struct {
    const char* name;
    int mode;
    bool bulk, regex, wholeWord, caseSensitive;
    const wchar_t* find;
    std::vector<int> want;
  } cases[] = {
      {"fields, a text", FINDMODE_FIELDS, false, false, false, false, L"red", {0, 3}},
      {"fields, a pattern of whole words", FINDMODE_FIELDS, false, true, true, false, L"re[a-z]", {0, 3}},
      {"bulk, several lines", FINDMODE_FIELDS, true, false, false, false, L"fox\ndog", {0, 3}},
      {"bulk, a line that is a pattern", FINDMODE_FIELDS, true, true, false, false, L"^gr[a-z]+$\nnothing", {2}},
      {"bulk, no line finds anything", FINDMODE_FIELDS, true, false, false, false, L"cat\nmouse", {}},
      {"XML, a start tag and its text", FINDMODE_XML, false, false, false, false, L"<Sense>gr", {2, 3}},
      {"XML, case-sensitive", FINDMODE_XML, false, false, false, true, L"<sense>", {}},
      {"XML, a pattern over the end tag", FINDMODE_XML, false, false, false, false, L"(sky|red)</Sense>", {1, 3}},
      {"formatted, a text", FINDMODE_FORMATTED, false, false, false, false, L"blue", {1}},
      {"formatted, a pattern", FINDMODE_FORMATTED, false, true, false, false, L"d$", {3}},
      {"formatted, the headword and its text", FINDMODE_FORMATTED, false, false, false, false, L"w1a blue", {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tcFindReplace f(&d.doc);
    f.nSearchMode = c.mode;
    f.bBulk = c.bulk;
    f.bRegEx = c.regex;
    f.bWholeWord = c.wholeWord;
    f.bCaseSensitive = c.caseSensitive;
    f.sLiveFind = c.find;
    f.sFind = c.find;
    std::vector<int> got;
    ASSERT_TRUE(TaggedEntries(d, f, got));
    EXPECT_EQ(c.want, got) << "Tag all";
    // As the dialog's Filter + and Filter - make their filters.
    f.InitSearchContext();
    f.LeaveOutWhatReplaceLeaves();
    const std::unique_ptr<tcFilter> keep = f.NewFilterOfMatches(true), hide = f.NewFilterOfMatches(false);
    for (int e = 0; e < d.section->GetNumEntries(); ++e) {
      const bool tag = std::find(got.begin(), got.end(), e) != got.end();
      EXPECT_EQ(tag, keep->Pass(d.Entry(e), nullptr)) << "Filter + of entry " << e;
      EXPECT_EQ(!tag, hide->Pass(d.Entry(e), nullptr)) << "Filter - of entry " << e;
    }
    EXPECT_NE(keep->GetFilterString(), hide->GetFilterString());
  }
}

// A Replace after a bulk Find next replaces the match it found with the
// replacement of the line that found it, and nothing else in the field.
TEST(FindReplace, BulkReplaceTakesTheLineOfTheMatch) {
  tcServiceDoubles doubles;
  tsDoc d({L"red fox", L"gray dog and red"});
  tcFindReplace f(&d.doc);
  f.bBulk = true;
  f.sLiveFind = L"red\ndog";
  f.sReplace = L"pink\ncat";
  ASSERT_TRUE(f.DoFind());
  EXPECT_EQ(tcFindReplace::REPLACE_DONE, f.Replace(nullptr));
  EXPECT_EQ(L"pink fox", d.Text(0));
  ASSERT_TRUE(f.DoFind());
  EXPECT_EQ(d.Entry(1), f.pFoundEntry);
  EXPECT_EQ(5, f.nMatchPos);
  EXPECT_EQ(tcFindReplace::REPLACE_DONE, f.Replace(nullptr));
  EXPECT_EQ(L"gray cat and red", d.Text(1)) << "the later red is the next match, not replaced with it";
  ASSERT_TRUE(f.DoFind());
  EXPECT_EQ(13, f.nMatchPos);
  EXPECT_EQ(tcFindReplace::REPLACE_DONE, f.Replace(nullptr));
  EXPECT_EQ(L"gray cat and pink", d.Text(1));
  EXPECT_FALSE(f.DoFind());
}

TEST(FindReplace, ReplaceableAttributes) {
  tsDoc d({L"a"});
  tcDTD* dtd = d.doc.GetDTD();
  tcAttribute* list = d.sense->AddAttribute(L"L", ATTR_LIST);
  tcAttribute* listn = d.sense->AddAttribute(L"LN", ATTR_LISTN);
  tcAttribute* lua = d.sense->AddAttribute(L"S", ATTR_LUASCRIPT);
  (void)dtd;
  EXPECT_TRUE(tcFindReplace::IsReplaceableAttribute(d.note));
  EXPECT_FALSE(tcFindReplace::IsReplaceableAttribute(d.fixed));
  EXPECT_TRUE(tcFindReplace::IsReplaceableAttribute(d.number));
  // Has the same type as the number attribute above; the autonumber default is what rules it out,
  // just as the fixed default rules out a text attribute.
  EXPECT_FALSE(tcFindReplace::IsReplaceableAttribute(d.autonum));
  EXPECT_TRUE(tcFindReplace::IsReplaceableAttribute(list));
  EXPECT_TRUE(tcFindReplace::IsReplaceableAttribute(listn));
  EXPECT_FALSE(tcFindReplace::IsReplaceableAttribute(lua));
  // A number is stored as an integer and searched as its decimal text.
  d.Sense(0)->SetAttributeI(d.number, 42);
  EXPECT_EQ(L"42", tcFindReplace::GetAttributeText(d.Sense(0), d.number));
}

TEST(FindReplace, ReplaceSequenceOverThreeLetters) {
  tcServiceDoubles doubles;
  tsDoc d({L"aaa"});
  tcFindReplace f(&d.doc);
  f.sLiveFind = L"a";
  f.sReplace = L"b";
  ASSERT_TRUE(f.DoFind());
  // All matches in the text are highlighted at once, not just the current one.
  ASSERT_EQ(3u, tFindHighlights().size());
  // REPLACE_DONE means that the current match was replaced. REPLACE_FIND means that there was none
  // to replace and the caller should find the next one first.
  EXPECT_EQ(tcFindReplace::REPLACE_DONE, f.Replace(nullptr));
  EXPECT_EQ(L"baa", d.Text(0));
  EXPECT_EQ(L"73D69B", tFindHighlights()[0].style.sColourB);
  EXPECT_EQ(L"FFFF00", tFindHighlights()[1].style.sColourB);
  EXPECT_TRUE(d.doc.IsDirty());
  EXPECT_TRUE(d.Entry(0)->HasChanged());
  // The next press finds the second letter; the one after replaces it.
  EXPECT_EQ(tcFindReplace::REPLACE_FIND, f.Replace(nullptr));
  ASSERT_TRUE(f.DoFind());
  // The search goes on behind the inserted "b", so replaced text is not searched again.
  EXPECT_EQ(1, f.nMatchPos);
  EXPECT_EQ(tcFindReplace::REPLACE_DONE, f.Replace(nullptr));
  EXPECT_EQ(L"bba", d.Text(0));
}

TEST(FindReplace, OwnEntryChangeIsMarkedWithTheSender) {
  tsDoc d({L"cat"});
  tcFindReplace f(&d.doc);
  // Only its address matters, as a mark that the receiver can compare.
  int dummy = 0;
  f.pSender = &dummy;
  struct Seen {
    // The handler is a plain function, so the list to fill arrives as the owner pointer given to
    // AddHandler; p1 carries the sender.
    static void On(tcEvent*, void* owner, void* p1, void*) { static_cast<std::vector<void*>*>(owner)->push_back(p1); }
  };
  std::vector<void*> senders;
  Evt_EntryChanged.AddHandler(&senders, &Seen::On);
  f.sLiveFind = L"cat";
  f.sReplace = L"dog";
  ASSERT_TRUE(f.DoFind());
  f.Replace(nullptr);
  // The event outlives this test, so the handler must go before the list it writes to does. The
  // same address that registered it removes it.
  Evt_EntryChanged.RemoveHandler(&senders);
  // The handler was in place before DoFind, so this also shows that finding alone reports no
  // change.
  ASSERT_EQ(1u, senders.size());
  EXPECT_EQ(&dummy, senders[0]);
}

TEST(FindReplace, ReplaceAllNothingFoundLeavesDocumentClean) {
  tcServiceDoubles doubles;
  tsDoc d({L"dog"});
  tcFindReplace f(&d.doc);
  f.sLiveFind = L"cat";
  f.sReplace = L"x";
  const auto r = f.ReplaceAll(nullptr);
  EXPECT_EQ(0, r.nCollected);
  ASSERT_EQ(1u, doubles.messages->shown.size());
  EXPECT_FALSE(d.doc.IsDirty());
}

TEST(FindReplace, ReplaceAllAsksAndLeavesFixedAttributes) {
  tcServiceDoubles doubles;
  tsDoc d({L"cat", L"a cat", L"dog"});
  // Would be a third match if fixed attributes were searched; the count of 2 below depends on
  // their being left out.
  d.Sense(2)->SetAttributeS(d.fixed, L"cat");
  tcFindReplace f(&d.doc);
  f.sLiveFind = L"cat";
  f.sReplace = L"lion";
  // With this answer the matches are counted but nothing is written, and the document stays clean.
  doubles.messages->answer = wxNO;
  auto r = f.ReplaceAll(nullptr);
  EXPECT_TRUE(r.bDeclined);
  EXPECT_EQ(2, r.nCollected) << "the fixed attribute is not searched";
  EXPECT_EQ(L"cat", d.Text(0));
  EXPECT_FALSE(d.doc.IsDirty());

  doubles.messages->answer = wxYES;
  // The same object collects again from scratch after the refusal.
  r = f.ReplaceAll(nullptr);
  EXPECT_EQ(2, r.nChanged);
  EXPECT_EQ(L"lion", d.Text(0));
  EXPECT_EQ(L"a lion", d.Text(1));
  EXPECT_EQ(L"cat", d.Sense(2)->GetAttributeS(d.fixed));
  EXPECT_TRUE(d.doc.IsDirty());
}

// The fields hold the model's markup ("%%" a "%", "%n" a line break); the
// find and replacement texts are what the user typed and read.
TEST(FindReplace, TypedPercentFindsAndReplacesTheStoredMarkupOnce) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  const std::vector<std::wstring> stored = {L"100%% stacked column chart", L"printf %%n specifier",
                                            L"two-line%nlabel", L"100 stacked"};
  // Each case lists all four texts afterwards, so unwanted hits show too. Typed "100%" looks for
  // the stored "100%%" and leaves "100 stacked" alone; a typed line break looks for "%n".
  // Replacements are converted the same way: "a\nb 5%" is stored as "a%nb 5%%".
  const struct {
    const wchar_t *find, *replace;
    std::vector<std::wstring> want;
  } cases[] = {
      {L"100%", L"50%", {L"50%% stacked column chart", stored[1], stored[2], stored[3]}},
      {L"100%", L"100 percent", {L"100 percent stacked column chart", stored[1], stored[2], stored[3]}},
      {L"%n", L"%d", {stored[0], L"printf %%d specifier", stored[2], stored[3]}},
      {L"-line\nlabel", L" lines", {stored[0], stored[1], L"two lines", stored[3]}},
      {L"stacked", L"a\nb 5%", {L"100%% a%nb 5%% column chart", stored[1], stored[2], L"100 a%nb 5%%"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.find) + " -> " + tToUTF8(c.replace));
    // A new document for each case, since Replace all alters the texts.
    tsDoc d(stored);
    tcFindReplace f(&d.doc);
    f.sLiveFind = c.find;
    f.sReplace = c.replace;
    f.ReplaceAll(nullptr);
    for (int i = 0; i < (int)stored.size(); ++i) EXPECT_EQ(d.Text(i), c.want[(size_t)i]) << i;
  }

  // Find next and Replace: the typed "%" is found where the model has it,
  // the highlight covers the stored markup.
  tsDoc d(stored);
  tcFindReplace f(&d.doc);
  f.sLiveFind = L"%n";
  ASSERT_TRUE(f.DoFind());
  EXPECT_EQ(f.pFoundEntry, d.Entry(1)) << "the typed \"%n\", not the line break";
  // Two characters were typed, but they are stored as "%%n", and the length counts stored
  // characters.
  EXPECT_EQ(f.nMatchLen, 3);
  f.sReplace = L"%s";
  f.Replace(nullptr);
  EXPECT_EQ(d.Text(1), L"printf %%s specifier");
  EXPECT_EQ(d.Text(2), stored[2]);
}

TEST(FindReplace, ReplaceAllRemovesEmptiedTextAndParsesMarkup) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  tsDoc d({L"gone", L"x y"});
  // The ID is kept because the node is freed below and a pointer to it could no longer be used.
  const uint32_t emptied = d.Sense(0)->GetChild(0)->GetID();
  tcFindReplace f(&d.doc);
  f.sLiveFind = L"gone";
  // Puts the current match on the very node that Replace all is about to remove, so the clean-up
  // of that match can be checked.
  ASSERT_TRUE(f.DoFind());
  ASSERT_EQ(d.Sense(0)->GetChild(0), f.pMatchNode);
  f.sReplace = L"";
  f.ReplaceAll(nullptr);
  EXPECT_EQ(0, d.Sense(0)->GetNumChildren()) << "the emptied text node went";
  EXPECT_EQ(nullptr, d.doc.FindNodeByID(emptied)) << "and was freed, not kept floating";
  // The match lay on the freed node: it went with it, so Replace has
  // nothing to work on and the highlights name nothing.
  EXPECT_EQ(nullptr, f.pMatchNode);
  EXPECT_TRUE(tFindHighlights().empty());
  EXPECT_EQ(tcFindReplace::REPLACE_FIND, f.Replace(nullptr));
  f.sLiveFind = L"y";
  // The "y" of "x y" turns into an element, not into literal angle brackets: the remaining text is
  // the first child and the new sense the second.
  f.sReplace = L"<Sense>z</Sense>";
  f.ReplaceAll(nullptr);
  ASSERT_EQ(2, d.Sense(1)->GetNumChildren());
  EXPECT_TRUE(d.Sense(1)->GetChild(1)->IsClass(NODE_SENSE));
}

// A text node holds plain text: its "<" and "&" are characters (what a
// file wrote as "&lt;b&gt;" or "&amp;amp;"). Replace all keeps them so,
// with or without markup in the replacement, which alone is read as markup;
// a find text that names such characters puts its replacement in as text.
TEST(FindReplace, ReplaceAllKeepsTheTextsOwnMarkupCharacters) {
  const struct {
    const wchar_t* text;
    const wchar_t* find;
    const wchar_t* replace;
    const wchar_t* textAfter;  // the text node's text
    int senses;                // Sense nodes made from the replacement
  } cases[] = {
      {L"Write &amp; for &, <b>bold</b> and AT&T; see", L"see", L"compare",
       L"Write &amp; for &, <b>bold</b> and AT&T; compare", 0},
      {L"a <Sense>tag</Sense> & &lt; here", L"here", L"there", L"a <Sense>tag</Sense> & &lt; there", 0},
      {L"x < y & &amp; z", L"z", L"<Sense>w</Sense>", L"x < y & &amp; ", 1},
      {L"if a<b then", L"a<b", L"<Sense>c</Sense>", L"if <Sense>c</Sense> then", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.text));
    tcServiceDoubles doubles;
    doubles.messages->answer = wxYES;
    tsDoc d({c.text});
    tcFindReplace f(&d.doc);
    f.sLiveFind = c.find;
    f.sReplace = c.replace;
    const auto r = f.ReplaceAll(nullptr);
    EXPECT_EQ(1, r.nChanged);
    tcNode* sense = d.Sense(0);
    ASSERT_GE(sense->GetNumChildren(), 1);
    ASSERT_TRUE(sense->GetChild(0)->IsClass(NODE_TEXTNODE));
    EXPECT_EQ(c.textAfter, static_cast<tcText*>(sense->GetChild(0))->GetTextW());
    EXPECT_EQ(1 + c.senses, sense->GetNumChildren()) << "no nodes but the replacement's";
    for (int i = 1; i < sense->GetNumChildren(); ++i) EXPECT_TRUE(sense->GetChild(i)->IsClass(NODE_SENSE));
  }
}

namespace {
// Writes nothing; at each save it notes how many entries are marked as changed by then.
struct SavingIO : tcIO {
  std::vector<int> changedAtSave;
  tcDocument* doc = nullptr;
  // Sets the save interval: with 3, Replace all saves after every third entry, counted from the
  // first.
  int GetMaximumEntriesAllowedInMemory() override { return 3; }
  // Leaves the changed marks standing, so the counts add up over the saves: 1, then 4, 7 and 10.
  // Returning 0 lets the replacing go on.
  int Save(std::vector<tcEntry*>&) override {
    int n = 0;
    for (int i = 0; i < doc->GetSection(0)->GetNumEntries(); ++i)
      if (doc->GetSection(0)->GetEntry(i)->HasChanged()) ++n;
    changedAtSave.push_back(n);
    return 0;
  }
};
}  // namespace

TEST(FindReplace, ReplaceAllSavesEveryNEntries) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  tsDoc d(std::vector<std::wstring>(10, L"cat"));
  SavingIO io;
  io.doc = &d.doc;
  // Connects the IO to the document; it must exist before Replace all for the saves to take place.
  tsKeptBy kept(&d.doc, &io);
  tcFindReplace f(&d.doc);
  f.sLiveFind = L"cat";
  f.sReplace = L"dog";
  const auto r = f.ReplaceAll(nullptr);
  EXPECT_EQ(2u, doubles.messages->asked.size()) << "the count question and the irreversible-changes warning";
  EXPECT_EQ(10, r.nChanged);
  // Saves after the entries with the indexes 0, 3, 6 and 9.
  EXPECT_EQ((std::vector<int>{1, 4, 7, 10}), io.changedAtSave);
}

TEST(FindReplace, XMLModeReplaceAll) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  tsCollectedWarnings::StartCollecting();
  tsDoc d({L"cat", L"dog"});
  tcFindReplace f(&d.doc);
  f.nSearchMode = FINDMODE_XML;
  f.sLiveFind = L"cat";
  f.sReplace = L"cats";
  auto r = f.ReplaceAll(nullptr);
  EXPECT_FALSE(tsCollectedWarnings::WarnedAbout(L"Possible infinite replacement broken"));
  EXPECT_EQ(1, r.nChanged);
  EXPECT_EQ(L"cats", d.Text(0)) << "a replacement that holds the search text replaces once";

  // Passes that keep making new matches out of what they put in and the
  // text beside it (the q's before a z, doubled and joined with the next
  // z, twice as many in each pass) stop once the text has grown out of
  // bounds, not after 2^30 copies.
  tsDoc grows({L"q" + std::wstring(30, L'z')});
  tcFindReplace g(&grows.doc);
  g.nSearchMode = FINDMODE_XML;
  g.sLiveFind = L"(q+)z";
  g.sReplace = L"$1$1";
  r = g.ReplaceAll(nullptr);
  EXPECT_TRUE(tsCollectedWarnings::WarnedAbout(L"Possible infinite replacement broken"));
  EXPECT_LT(grows.Text(0).size(), 1000000u);

  // A replacement that breaks the entry's XML is refused and counted.
  f.sLiveFind = L"dog";
  f.sReplace = L"<Sense>";
  r = f.ReplaceAll(nullptr);
  EXPECT_EQ(1, r.nSkipped);
  EXPECT_EQ(L"dog", d.Text(1));
  tsCollectedWarnings::StopCollecting();
}

// A replacement that holds the search text replaces each occurrence of
// the text as it was once, in the field search and in the XML search
// alike, and the count told is that of the entries changed. Where a pass
// joins text into a new match, the XML search takes further passes.
TEST(FindReplace, AReplacementHoldingTheSearchTextReplacesEachOccurrenceOnce) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  struct tsCase {
    const char* name;
    std::vector<std::wstring> texts;
    std::wstring find, replace;
    std::vector<std::wstring> field, xml;  // the texts after each search
    std::wstring told;
  } const cases[] = {
      {"one entry", {L"colour"}, L"colour", L"colours", {L"colours"}, {L"colours"}, L"1 entry was changed."},
      {"several occurrences in several entries",
       {L"a a a", L"b", L"xa"},
       L"a",
       L"aa",
       {L"aa aa aa", L"b", L"xaa"},
       {L"aa aa aa", L"b", L"xaa"},
       L"2 entries were changed."},
      {"overlapping occurrences", {L"aaa"}, L"aa", L"aaa", {L"aaaa"}, {L"aaaa"}, L"1 entry was changed."},
      {"a replacement holding the search text twice",
       {L"cat cat", L"cat"},
       L"cat",
       L"catcat",
       {L"catcat catcat", L"catcat"},
       {L"catcat catcat", L"catcat"},
       L"2 entries were changed."},
      {"a replacement that joins text into a new match",
       {L"x     y"},
       L"  ",
       L" ",
       {L"x   y"},
       {L"x y"},
       L"1 entry was changed."},
  };
  for (const tsCase& c : cases)
    for (const int mode : {int(FINDMODE_FIELDS), int(FINDMODE_XML)}) {
      SCOPED_TRACE(std::string(c.name) + (mode == FINDMODE_XML ? ", XML search" : ", field search"));
      tsCollectedWarnings::StartCollecting();
      tsDoc d(c.texts);
      tcFindReplace f(&d.doc);
      f.nSearchMode = mode;
      f.sLiveFind = c.find;
      f.sReplace = c.replace;
      doubles.messages->shown.clear();
      const auto r = f.ReplaceAll(nullptr);
      std::vector<std::wstring> after;
      for (size_t i = 0; i < c.texts.size(); ++i) after.push_back(d.Text(static_cast<int>(i)));
      EXPECT_EQ(mode == FINDMODE_XML ? c.xml : c.field, after);
      int changed = 0;
      for (size_t i = 0; i < c.texts.size(); ++i) changed += after[i] != c.texts[i];
      EXPECT_EQ(changed, r.nChanged);
      EXPECT_EQ(0, r.nSkipped);
      EXPECT_EQ(std::vector<std::wstring>{c.told}, doubles.messages->Texts());
      EXPECT_FALSE(tsCollectedWarnings::WarnedAbout(L"Possible infinite replacement broken"));
      tsCollectedWarnings::StopCollecting();
    }
}

// A Replace all whose replacement gives a text back as it was counts and
// marks only the entries it really changed, in the field search (texts and
// fields) and in the XML search alike; a document with no real change
// stays unchanged.
TEST(FindReplace, AReplacementGivingTheTextBackChangesNothing) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  struct tsCase {
    const char* name;
    std::vector<std::wstring> texts;
    std::wstring find, replace, note;  // note: a field value of the first entry
    bool regex, caseSensitive;
    std::vector<std::wstring> after;
  } const cases[] = {
      {"the same text", {L"cat", L"dog"}, L"cat", L"cat", L"", false, false, {L"cat", L"dog"}},
      {"a group put back", {L"a cat sat"}, L"(c|s)at", L"$1at", L"", true, false, {L"a cat sat"}},
      {"the same case, the search ignoring it", {L"Cat"}, L"cat", L"Cat", L"", false, false, {L"Cat"}},
      {"in a field too", {L"cat"}, L"cat", L"cat", L"cat note", false, false, {L"cat"}},
      {"one entry changed, one given back", {L"cat", L"cot"}, L"c[ao]t", L"cat", L"", true, true, {L"cat", L"cat"}},
  };
  for (const tsCase& c : cases)
    for (const int mode : {int(FINDMODE_FIELDS), int(FINDMODE_XML)}) {
      SCOPED_TRACE(std::string(c.name) + (mode == FINDMODE_XML ? ", XML search" : ", field search"));
      tsDoc d(c.texts);
      if (!c.note.empty()) d.Sense(0)->SetAttributeS(d.note, c.note);
      d.doc.SetDirty(false);
      tcFindReplace f(&d.doc);
      f.nSearchMode = mode;
      f.bRegEx = c.regex;
      f.bCaseSensitive = c.caseSensitive;
      f.sLiveFind = c.find;
      f.sReplace = c.replace;
      const auto r = f.ReplaceAll(nullptr);
      int changed = 0;
      for (size_t i = 0; i < c.texts.size(); ++i) {
        EXPECT_EQ(c.after[i], d.Text(static_cast<int>(i))) << i;
        const bool really = c.after[i] != c.texts[i];
        EXPECT_EQ(really, d.Entry(static_cast<int>(i))->HasChanged()) << i;
        changed += really;
      }
      if (!c.note.empty()) EXPECT_EQ(c.note, d.Sense(0)->GetAttributeS(d.note));
      EXPECT_EQ(changed, r.nChanged);
      EXPECT_EQ(changed > 0, d.doc.IsDirty());
    }
}

// A single Replace whose replacement gives the field's text back as it was
// leaves the entry as it was: not taken out for editing, not marked, the
// document unchanged, and the next press goes on to the next match; a real
// change is made and marked as before.
TEST(FindReplace, AReplaceGivingTheTextBackChangesNothing) {
  class tcCountingIO : public tcIO {
   public:
    int checkouts = 0;  // the check-outs asked for, and their status read before
    void ReadCheckoutStatus(tcNode* node, tcCheckout& status) override {
      ++checkouts;
      tcIO::ReadCheckoutStatus(node, status);
    }
    bool RequestCheckout(tcNode* node, tcCheckout& status, teChangedStatus& changed) override {
      ++checkouts;
      return tcIO::RequestCheckout(node, status, changed);
    }
  };
  tcServiceDoubles doubles;
  struct tsCase {
    const char* name;
    std::wstring text, find, replace;
    bool regex, caseSensitive;
    std::wstring after;
  } const cases[] = {
      {"replaced by itself, found ignoring the case", L"a Cat sat", L"cat", L"Cat", false, false, L"a Cat sat"},
      {"an expression given its own match", L"a cat sat", L"(c|s)at", L"$1at", true, false, L"a cat sat"},
      {"the whole match put back", L"a cat sat", L"c.t", L"$0", true, true, L"a cat sat"},
      {"a real change", L"a cat sat", L"cat", L"dog", false, false, L"a dog sat"},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    tsDoc d({c.text, L"cat"});
    tcCountingIO io;
    tcCheckoutControllerIO kept(&d.doc, &io);
    tcFindReplace f(&d.doc);
    f.bRegEx = c.regex;
    f.bCaseSensitive = c.caseSensitive;
    f.sLiveFind = c.find;
    f.sReplace = c.replace;
    ASSERT_TRUE(f.DoFind());
    ASSERT_EQ(d.Entry(0), f.pFoundEntry);
    const bool really = c.after != c.text;
    EXPECT_EQ(really ? tcFindReplace::REPLACE_DONE : tcFindReplace::REPLACE_NONE, f.Replace(nullptr));
    EXPECT_EQ(c.after, d.Text(0));
    EXPECT_EQ(really, d.Entry(0)->HasChanged());
    EXPECT_EQ(really, d.doc.IsDirty());
    EXPECT_EQ(really, io.checkouts > 0) << "taken out for editing: " << io.checkouts;
    // The next press finds the next match rather than replacing this one again.
    EXPECT_EQ(tcFindReplace::REPLACE_FIND, f.Replace(nullptr));
  }
}

// A field whose values come from a list takes only items of that list: Replace
// all leaves a value whose replacement is no item and tells how many it left
// in its closing count, a single Replace refuses it with a message naming the
// value; a replacement that is an item is made. The list never grows. A free
// text field takes any replacement.
TEST(FindReplace, AListFieldTakesOnlyItemsOfItsList) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  enum class Kind { Text, List, MultiList };
  struct tsCase {
    const char* name;
    Kind kind;
    std::wstring value, find, replace, after;
  } const cases[] = {
      {"free text, any word", Kind::Text, L"noun", L"noun", L"name", L"name"},
      {"list, a word outside it", Kind::List, L"noun", L"noun", L"name", L"noun"},
      {"list, another item", Kind::List, L"noun", L"noun", L"verb", L"verb"},
      {"list, part of an item to a word outside it", Kind::List, L"adjective", L"adj", L"x", L"adjective"},
      {"multi-value list, one value outside it", Kind::MultiList, L"noun,verb", L"verb", L"adverb", L"noun,verb"},
      {"multi-value list, another item", Kind::MultiList, L"noun,verb", L"verb", L"adjective", L"noun,adjective"},
  };
  for (const tsCase& c : cases)
    for (const bool all : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (all ? ", Replace all" : ", Replace"));
      tsDoc d({L"x"});
      tcAttrList* list = d.doc.GetDTD()->AddAttrList(L"Parts");
      for (const wchar_t* item : {L"noun", L"verb", L"adjective"}) list->AddListItem(item);
      tcAttribute* field = d.note;
      if (c.kind != Kind::Text) {
        field = d.sense->AddAttribute(L"Part", c.kind == Kind::List ? ATTR_LIST : ATTR_LISTN);
        field->SetList(list);
      }
      ASSERT_TRUE(d.Sense(0)->SetAttributeS(field, c.value));
      d.doc.SetDirty(false);
      doubles.messages->shown.clear();
      tcFindReplace f(&d.doc);
      f.sLiveFind = c.find;
      f.sReplace = c.replace;
      const bool refused = c.after == c.value;
      if (all) {
        const auto r = f.ReplaceAll(nullptr);
        EXPECT_EQ(refused ? 1 : 0, r.nNotInList);
        EXPECT_EQ(refused ? 0 : 1, r.nChanged);
        ASSERT_FALSE(doubles.messages->shown.empty());
        EXPECT_EQ(refused ? L"0 entries were changed.\n1 value not replaced: not in the field's list"
                          : L"1 entry was changed.",
                  doubles.messages->shown.back().text);
      } else {
        ASSERT_TRUE(f.DoFind());
        ASSERT_EQ(field, f.pMatchAttr);
        EXPECT_EQ(refused ? tcFindReplace::REPLACE_NONE : tcFindReplace::REPLACE_DONE, f.Replace(nullptr));
        std::vector<std::wstring> told;
        if (refused) {
          std::wstring value = c.value;
          value.replace(value.find(c.find), c.find.size(), c.replace);
          told.push_back(L"Not replaced: \"" + value + L"\" is not in the list of the field Part. Choose a value " +
                         L"of the list, or add it to the list first.");
        }
        EXPECT_EQ(told, doubles.messages->Texts());
        // The next press goes on rather than trying this one again.
        EXPECT_EQ(tcFindReplace::REPLACE_FIND, f.Replace(nullptr));
      }
      EXPECT_EQ(c.after, d.Sense(0)->GetAttributeS(field));
      EXPECT_EQ(!refused, d.doc.IsDirty());
      EXPECT_EQ(3, list->GetNumItems()) << "no item added to the list";
    }
}

// The XML search's Replace all replaces every match of the entries' XML
// that is not the work of an earlier pass: the matches a pass joins out of
// what it put in and the text around it are replaced in further passes,
// also in an entry where a match lies inside a replacement; a match inside
// a replacement or cutting into one is left, so that nothing is replaced
// twice and nothing grows; and the case is as asked. The senses hold
// inline markup: a match split by a tag is no match, one across tags is.
TEST(FindReplace, XMLReplaceAllReplacesEveryMatchOutsideEarlierReplacements) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  struct tsCase {
    const char* name;
    std::vector<std::wstring> markup;  // each entry's sense content
    std::wstring find, replace;
    bool caseSensitive;
    std::vector<std::wstring> after;
  } const cases[] = {
      // The one branch gives its text back, a match inside its replacement
      // in every pass; the other joins blanks.
      {"joined blanks beside a replacement that gives its text back",
       {L"Colour  and   colour", L"Colour  x"},
       L"( ) |(colour)",
       L"$1$2",
       false,
       {L"Colour and colour", L"Colour x"}},
      {"the same, the case kept", {L"Colour   x   colour"}, L"( ) |(colour)", L"$1$2", true, {L"Colour x colour"}},
      {"a replacement holding the search text in another case",
       {L"Colour and colour", L"COLOUR", L"none"},
       L"colour",
       L"COLOURS",
       false,
       {L"COLOURS and COLOURS", L"COLOURS", L"none"}},
      {"the same, the case kept", {L"Colour and colour"}, L"colour", L"COLOURS", true, {L"Colour and COLOURS"}},
      {"matches cutting into a replacement",
       {L"aab", L"qqz"},
       L"ab|qz",
       L"b$&",
       true,
       {L"abab", L"qbqz"}},
      {"blanks joined in passes, inside and outside markup",
       {L"<Hi>a     b</Hi>   c", L"d  e"},
       L"  ",
       L" ",
       true,
       {L"<Hi>a b</Hi> c", L"d e"}},
      {"dashes joined in passes", {L"a-----b--c"}, L"--", L"-", true, {L"a-b-c"}},
      {"a match split by a tag, and one that holds the search text",
       {L"col<Hi>our</Hi> colour"},
       L"colour",
       L"colours",
       true,
       {L"col<Hi>our</Hi> colours"}},
      {"a match across tags",
       {L"x <Hi>a</Hi> <Hi>b</Hi> <Hi>c</Hi>", L"<Hi>d</Hi>"},
       L"</Hi> <Hi>",
       L" ",
       true,
       {L"x <Hi>a b c</Hi>", L"<Hi>d</Hi>"}},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    tsCollectedWarnings::StartCollecting();
    tsDoc d(std::vector<std::wstring>(c.markup.size(), L""));
    tcElement* hi = d.doc.GetDTD()->AddElement(L"Hi", NODE_NODE, 0, ELEMENTFLAG_PCDATA);
    d.sense->AddChildElement(hi, CHILD_ZEROORMORE);
    for (size_t i = 0; i < c.markup.size(); ++i) {
      ASSERT_EQ(0, d.Sense(static_cast<int>(i))->ParseXML(c.markup[i], &d.doc)) << c.markup[i];
      ASSERT_EQ(c.markup[i], d.Sense(static_cast<int>(i))->GenerateXMLChildren(false));
    }
    d.doc.SetDirty(false);
    tcFindReplace f(&d.doc);
    f.nSearchMode = FINDMODE_XML;
    f.bCaseSensitive = c.caseSensitive;
    f.sLiveFind = c.find;
    f.sReplace = c.replace;
    const auto r = f.ReplaceAll(nullptr);
    std::vector<std::wstring> after;
    int changed = 0;
    for (size_t i = 0; i < c.markup.size(); ++i) {
      after.push_back(d.Sense(static_cast<int>(i))->GenerateXMLChildren(false));
      changed += after.back() != c.markup[i];
    }
    EXPECT_EQ(c.after, after);
    EXPECT_EQ(changed, r.nChanged);
    EXPECT_EQ(0, r.nSkipped);
    EXPECT_FALSE(tsCollectedWarnings::WarnedAbout(L"Possible infinite replacement broken"));
    tsCollectedWarnings::StopCollecting();
  }
}

// A replace that does not do what was asked tells the user (one message
// for a Replace all or a search's setup, a warning given again there told
// once), and the log has each line: a replace in a search mode that has
// none, a bulk pair whose pattern does not compile (its pair replaces
// nothing), a replacement cut after its passes, and a match whose node
// left its entry meanwhile.
TEST(FindReplace, AReplaceNotDoneAsAskedIsToldTheUser) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  const std::wstring unsupported =
      L"Sorry, this is not presently supported ('replace' does not work with 'compare' or 'formatted-text' search)";
  tsDoc d({L"cat", L"cat"});
  tcNode* elsewhere = d.Sense(1);
  struct tsCase {
    const char* name;
    std::function<void(tcFindReplace&)> act;
    std::wstring told;
    std::vector<std::wstring> after;  // what the command tells after it
  } const cases[] = {
      {"Replace in the formatted-text search",
       [&](tcFindReplace& f) {
         f.nSearchMode = FINDMODE_FORMATTED;
         f.pMatchEntry = d.Entry(0);
         f.pMatchNode = d.Sense(0);
         EXPECT_EQ(tcFindReplace::REPLACE_UNSUPPORTED, f.Replace(nullptr));
       },
       unsupported, {}},
      {"Replace all in the compare search",
       [&](tcFindReplace& f) {
         f.nSearchMode = FINDMODE_COMPARE;
         f.sLiveFind = L"cat";
         f.ReplaceAll(nullptr);
       },
       unsupported, {}},
      {"bulk pairs whose patterns do not compile",
       [&](tcFindReplace& f) {
         f.bBulk = true;
         f.bRegEx = true;
         f.sFind = L"(\na\n[";
         f.sReplace = L"x\ny\nz";
         f.InitSearchContext();
       },
       L"BAD REGULAR EXPRESSION: (\n\nBAD REGULAR EXPRESSION: [",
       {}},
      {"a replacement cut after its passes, in two entries",
       [&](tcFindReplace&) {
         // Each pass makes new matches out of the text around what it put
         // in, and the text grows out of bounds.
         tsDoc grows({L"q" + std::wstring(30, L'z'), L"q" + std::wstring(30, L'z')});
         tcFindReplace g(&grows.doc);
         g.nSearchMode = FINDMODE_XML;
         g.sLiveFind = L"(q+)z";
         g.sReplace = L"$1$1";
         EXPECT_EQ(2, g.ReplaceAll(nullptr).nChanged);
       },
       L"Possible infinite replacement broken",
       {L"2 entries were changed."}},
      {"a match whose node left its entry",
       [&](tcFindReplace& f) {
         f.sFind = L"cat";
         f.pMatchEntry = d.Entry(0);
         f.pMatchNode = elsewhere;
         f.nMatchPos = 0;
         EXPECT_EQ(tcFindReplace::REPLACE_RESET, f.Replace(nullptr));
       },
       L"Sorry, something went wrong - please try again (dangling matchnode on matchentry)", {}},
      {"a Replace all of one bad pair among good ones",
       [&](tcFindReplace& f) {
         f.bBulk = true;
         f.bRegEx = true;
         f.sLiveFind = L"cat\n(";
         f.sReplace = L"dog\nx";
         EXPECT_EQ(2, f.ReplaceAll(nullptr).nChanged) << "the good pair replaces";
         EXPECT_EQ(d.Text(1).rfind(L"dog", 0), 0u) << tToUTF8(d.Text(1));
       },
       L"BAD REGULAR EXPRESSION: (",
       {L"2 entries were changed."}},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    tcFindReplace f(&d.doc);
    doubles.messages->shown.clear();
    const size_t before = kwVisibleWarningCount();
    c.act(f);
    std::vector<std::wstring> told = {c.told};
    told.insert(told.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(doubles.messages->Texts(), told) << "one message each, naming what was not done";
    const std::vector<std::wstring> logged = kwVisibleWarnings(before);
    for (const std::wstring& line : tcStrTok::StrTokFast(c.told, L'\n'))
      if (!line.empty()) EXPECT_NE(std::find(logged.begin(), logged.end(), line), logged.end()) << tToUTF8(line);
  }
}

namespace {
// Lets every entry through and highlights the entry's second sense.
struct SecondSense : tcFilter {
  bool Pass(tcNode* node, std::vector<tsHighlight>* highlights) override {
    // The list may be null when the caller wants just the verdict. An entry with a single child
    // passes too but contributes no node.
    if (highlights && node->GetNumChildren() > 1) {
      tsHighlight h;
      h.pNode = node->GetChild(1);
      highlights->push_back(h);
    }
    return true;
  }
};
}  // namespace

TEST(FindReplace, NodeFilterModeMatchesOnlyInsideTheFilteredNodes) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  tsDoc d({L"cat"});
  tcNode* second = d.doc.AllocateElement(d.sense);
  second->AddChildLast(d.doc.AllocateTextNodeWithValue(L"cat too"));
  d.Entry(0)->AddChildLast(second);
  tcFindReplace f(&d.doc);
  f.bUseFilters = true;
  f.nFilterMode = 2;
  f.sFind = L"cat";
  // Runs before the filter check, which in turn has to precede GetEntryMatches: the check takes
  // over the highlighted nodes that limit the matches.
  f.InitSearchContext();
  SecondSense filter;
  ASSERT_TRUE(f.DoFilterOrMaskCheck(&filter, d.Entry(0)));
  std::vector<tsSearchResult> results;
  ASSERT_TRUE(f.GetEntryMatches(d.Entry(0), results));
  ASSERT_EQ(1u, results.size()) << "the first sense's text is out of scope";
  // The match is on the text node while the filter named its parent, so the scope takes in what
  // lies below a filtered node.
  EXPECT_EQ(second, results[0].pNode->GetParent());
  bool changed = false;
  // Can be set after InitSearchContext, as the replacement text is read when replacing.
  f.sReplace = L"dog";
  // Replacing keeps to the same scope as finding: "cat" in the first sense stays, "cat too" in the
  // second becomes "dog too".
  f.DoReplaceAll(d.Entry(0), d.Entry(0), changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(L"cat", d.Text(0));
  EXPECT_EQ(L"dog too", second->GetText());
}

// A field the user at work may not see is not searched: the first sense's
// note holds "cat" too, and "reader" finds it there first, while "limited",
// who may not see the senses' notes, finds only the text of the second
// entry; neither may change the note through a replacement.
TEST(FindReplace, AFieldTheUserMayNotSeeIsNotFound) {
  tsDoc d({L"dog", L"cat"});
  d.Sense(0)->SetAttributeS(d.note, L"a cat");
  for (const bool sees : {true, false}) {
    SCOPED_TRACE(sees ? "reader" : "limited");
    testsupport::LogOnWithFieldRights(
        d.doc, sees ? L"reader" : L"limited",
        sees ? std::vector<testsupport::tsFieldRight>{}
             : std::vector<testsupport::tsFieldRight>{{d.sense->GetID(), d.note->GetID(), 0}});
    tcFindReplace f(&d.doc);
    f.sLiveFind = L"cat";
    ASSERT_TRUE(f.DoFind());
    EXPECT_EQ(sees ? d.Entry(0) : d.Entry(1), f.pFoundEntry);
  }
  d.doc.GetUserManager()->Logoff();
  d.doc.GetUserManager()->SetEnabled(false);
}

// The find-and-replace dialog's Find next passes over a field Replace would
// leave, here one the user may see but not edit, and a field whose value is
// fixed; the find dialog (no replace mode) stops there as before.
TEST(FindReplace, FindNextInTheReplaceModeStopsOnlyWhereReplaceMay) {
  tcServiceDoubles doubles;
  tsDoc d({L"dog", L"cat"});
  d.Sense(0)->SetAttributeS(d.note, L"a cat");
  testsupport::LogOnWithFieldRights(d.doc, L"reader", {{d.sense->GetID(), d.note->GetID(), ATTRRIGHT_SHOW}});
  for (const bool replaceMode : {true, false}) {
    SCOPED_TRACE(replaceMode ? "replace mode" : "find mode");
    tcFindReplace f(&d.doc);
    f.bReplaceMode = replaceMode;
    f.sLiveFind = L"cat";
    f.sReplace = L"cow";
    ASSERT_TRUE(f.DoFind());
    EXPECT_EQ(replaceMode ? d.Entry(1) : d.Entry(0), f.pFoundEntry);
    EXPECT_EQ(replaceMode ? nullptr : d.note, f.pMatchAttr);
  }
  d.doc.GetUserManager()->Logoff();
  d.doc.GetUserManager()->SetEnabled(false);
}

// In a generic XML document the values its DTD declares as ids, references
// to them or names of entities (ATTRFLAG_DTD_NAME), or fixes (#FIXED), are
// left by Replace all and passed over by the replace mode's Find next, as
// its list-valued ones are; a plain text attribute is replaced. The same
// flag in a dictionary of the program's own (no generic XML) is no bar.
TEST(FindReplace, AGenericXMLFilesIdsAndReferencesAreLeft) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  for (const bool generic : {true, false}) {
    SCOPED_TRACE(generic ? "generic XML" : "own dictionary");
    tsDoc d({L"x"});
    if (generic) d.doc.SetDocumentType(L"XML");
    tcAttribute* id = d.sense->AddAttribute(L"id");
    tcAttribute* ref = d.sense->AddAttribute(L"ref");
    tcAttribute* refs = d.sense->AddAttribute(L"refs");
    for (tcAttribute* a : {id, ref, refs}) a->EnableFlags(ATTRFLAG_DTD_NAME);
    tcNode* sense = d.Sense(0);
    sense->SetAttributeS(id, L"e1");
    sense->SetAttributeS(ref, L"e2");
    sense->SetAttributeS(refs, L"e1 e2");
    sense->SetAttributeS(d.fixed, L"release");
    sense->SetAttributeS(d.note, L"see e1");
    d.doc.SetDirty(false);
    tcFindReplace f(&d.doc);
    f.sLiveFind = L"e";
    f.sReplace = L"E";
    int stops = 0;
    while (f.DoFind()) {
      ASSERT_LT(++stops, 50) << "Find next never came to the end";
      if (generic && f.pMatchAttr) EXPECT_EQ(d.note, f.pMatchAttr) << tToUTF8(f.pMatchAttr->GetName());
    }
    EXPECT_EQ(generic ? 3 : 7, stops);
    EXPECT_EQ(1, f.ReplaceAll(nullptr).nChanged);
    EXPECT_EQ(L"sEE E1", sense->GetAttributeS(d.note));
    EXPECT_EQ(generic ? L"e1" : L"E1", sense->GetAttributeS(id));
    EXPECT_EQ(generic ? L"e2" : L"E2", sense->GetAttributeS(ref));
    EXPECT_EQ(generic ? L"e1 e2" : L"E1 E2", sense->GetAttributeS(refs));
    EXPECT_EQ(L"release", sense->GetAttributeS(d.fixed));
  }
}

// A field the user at work may not see is not searched, in any mode: its
// text finds no entry (nor tags one), while a text he sees still does; an
// entry holding such a field is not searched in its XML, which he is not
// shown. A user who may see the field, or a document without users, finds
// it there.
TEST(FindReplace, AFieldTheUserMayNotSeeIsNotSearched) {
  tcServiceDoubles doubles;
  tsDoc d({L"plain", L"other"});
  d.Sense(0)->SetAttributeS(d.note, L"secret");
  const struct {
    int mode;
    const wchar_t* find;
  } modes[] = {{FINDMODE_FIELDS, L"secret"}, {FINDMODE_XML, L"secret"}, {FINDMODE_FORMATTED, L"secret"},
               {FINDMODE_COMPARE, nullptr}};
  for (const auto who : testsupport::kFieldViewers) {
    testsupport::LogOnAsFieldViewer(d.doc, who, d.sense->GetID(), d.note->GetID());
    const bool hidden = who == testsupport::teFieldViewer::MayNotSeeIt;
    for (const auto& m : modes) {
      SCOPED_TRACE(tToUTF8(testsupport::FieldViewerName(who)) + ", mode " + std::to_string(m.mode));
      tcFindReplace f(&d.doc);
      f.nSearchMode = m.mode;
      // The compare mode: the note holds "secret".
      f.compare.m_pAttr1 = d.note;
      f.compare.m_sValue = L"secret";
      f.compare.m_nOperator = OPCMP_EQUAL;
      f.sLiveFind = m.find ? m.find : L"-";
      EXPECT_EQ(!hidden, f.DoFind());
      if (!hidden) EXPECT_EQ(d.Entry(0), f.pFoundEntry);
      std::vector<std::pair<int, tcEntry*>> tagged;
      ASSERT_TRUE(f.CollectMatchingEntries(tagged));
      EXPECT_EQ(hidden ? 0u : 1u, tagged.size()) << "Tag all";
      if (m.mode == FINDMODE_COMPARE) continue;
      // A text the user sees is found as before.
      tcFindReplace other(&d.doc);
      other.nSearchMode = m.mode;
      other.sLiveFind = L"other";
      EXPECT_TRUE(other.DoFind());
      EXPECT_EQ(d.Entry(1), other.pFoundEntry);
    }
  }
  testsupport::LogOnAsFieldViewer(d.doc, testsupport::teFieldViewer::NoUsers, 0, 0);
}

// The comparison by query expressions reads the entry as the user at work
// may see it: a note he may not see is no value to either expression, so
// that no comparison with it finds anything ("contains" would tell it a
// letter at a time). Who may see the note finds the entry as before.
TEST(FindReplace, ACompareByExpressionReadsAFieldTheUserMayNotSeeAsNoValue) {
  tcServiceDoubles doubles;
  tsDoc d({L"plain", L"other"});
  d.Sense(0)->SetAttributeS(d.note, L"plain secret");
  const struct {
    const char* what;
    const wchar_t *expr1, *expr2, *value;
    int op;
  } cases[] = {
      {"expression 1 holds a value", L"Sense/@Note", L"", L"sec", OPCMP_CONTAINS},
      {"expression 1 is a value", L"Sense/@Note", L"", L"plain secret", OPCMP_EQUAL},
      {"expression 2 holds expression 1", L"Sense/text()", L"Sense/@Note", L"", OPCMP_CONTAINEDIN},
  };
  for (const auto who : testsupport::kFieldViewers) {
    testsupport::LogOnAsFieldViewer(d.doc, who, d.sense->GetID(), d.note->GetID());
    const bool hidden = who == testsupport::teFieldViewer::MayNotSeeIt;
    for (const auto& c : cases) {
      SCOPED_TRACE(tToUTF8(testsupport::FieldViewerName(who)) + ", " + c.what);
      tcFindReplace f(&d.doc);
      f.nSearchMode = FINDMODE_COMPARE;
      f.compare.m_sExpr1 = c.expr1;
      f.compare.m_sExpr2 = c.expr2;
      f.compare.m_sValue = c.value;
      f.compare.m_nOperator = c.op;
      f.sLiveFind = L"-";
      EXPECT_EQ(!hidden, f.DoFind());
      if (!hidden) EXPECT_EQ(d.Entry(0), f.pFoundEntry);
      std::vector<std::pair<int, tcEntry*>> tagged;
      ASSERT_TRUE(f.CollectMatchingEntries(tagged));
      EXPECT_EQ(hidden ? 0u : 1u, tagged.size()) << "Tag all";
    }
  }
  testsupport::LogOnAsFieldViewer(d.doc, testsupport::teFieldViewer::NoUsers, 0, 0);
}

// An entry that comes to hold a field the user may not see as the Replace
// all of the XML search takes it out (read again from its store, where
// another session set it) is skipped and counted: the pattern would run
// over the field's value, here copying it into the text. Who may see the
// field gets the replacement as before.
TEST(FindReplace, AnXMLReplaceAllSkipsAnEntryThatCameToHoldAHiddenField) {
  class tcFillingIO : public tcIO {
   public:
    std::function<void()> fill;
    void ReadCheckoutStatus(tcNode* node, tcCheckout& status) override {
      if (fill) fill();
      tcIO::ReadCheckoutStatus(node, status);
    }
    bool RequestCheckout(tcNode* node, tcCheckout& status, teChangedStatus& changed) override {
      if (fill) fill();
      return tcIO::RequestCheckout(node, status, changed);
    }
  };
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  for (const auto who : testsupport::kFieldViewers) {
    SCOPED_TRACE(tToUTF8(testsupport::FieldViewerName(who)));
    const bool hidden = who == testsupport::teFieldViewer::MayNotSeeIt;
    tsDoc d({L"plain"});
    tcFillingIO io;
    tcCheckoutControllerIO kept(&d.doc, &io);
    io.fill = [&d] { d.Sense(0)->SetAttributeS(d.note, L"secret"); };
    testsupport::LogOnAsFieldViewer(d.doc, who, d.sense->GetID(), d.note->GetID());
    tcFindReplace f(&d.doc);
    f.nSearchMode = FINDMODE_XML;
    f.bRegEx = true;
    f.sLiveFind = L"<Sense([^>]*)>plain";
    f.sReplace = L"<Sense$1>$1";
    const tcFindReplace::tsReplaceAllResult r = f.ReplaceAll(nullptr);
    testsupport::LogOnAsFieldViewer(d.doc, testsupport::teFieldViewer::NoUsers, 0, 0);
    EXPECT_EQ(1, r.nCollected);
    EXPECT_EQ(hidden ? 1 : 0, r.nSkipped);
    EXPECT_EQ(hidden ? L"plain" : L" Note=\"secret\"", d.Text(0));
    EXPECT_EQ(L"secret", d.Sense(0)->GetAttributeS(d.note));
  }
}

// What a Replace all parses as markup holds to the checks of every other
// edit of markup: a value of a field the user at work may see but not edit
// stays as it is in the XML search too (the entry is skipped and counted),
// and markup that would make an entry inside an entry, in either search,
// changes nothing there either.
TEST(FindReplace, MarkupAReplaceAllParsesHoldsToTheChecks) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  const struct {
    const char* what;
    int mode;
    const wchar_t* find;
    const wchar_t* replace;
    bool readOnlyNote;  // the user may see the senses' notes, not edit them
  } cases[] = {
      {"a read-only field's value in the XML", FINDMODE_XML, L"cat", L"dog", true},
      {"an entry made inside an entry, in the XML", FINDMODE_XML, L"cat",
       L"<Lemma LemmaSign=\"inner\">cat</Lemma>", false},
      {"an entry made inside an entry, in a text", FINDMODE_FIELDS, L"cat", L"<Lemma LemmaSign=\"inner\"/>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tsDoc d({L"a cat", L"no match"});
    if (c.readOnlyNote) d.Sense(0)->SetAttributeS(d.note, L"a cat");
    if (c.readOnlyNote)
      testsupport::LogOnWithFieldRights(d.doc, L"limited", {{d.sense->GetID(), d.note->GetID(), ATTRRIGHT_SHOW}});
    const std::wstring before = d.Entry(0)->GenerateXML(true, true);
    tcFindReplace f(&d.doc);
    f.nSearchMode = c.mode;
    f.sLiveFind = c.find;
    f.sReplace = c.replace;
    const auto r = f.ReplaceAll(nullptr);
    EXPECT_EQ(0, r.nChanged);
    EXPECT_EQ(1, r.nSkipped);
    EXPECT_EQ(tToUTF8(before), tToUTF8(d.Entry(0)->GenerateXML(true, true)));
    std::vector<tcNode*> below;
    d.Entry(0)->GetAllDescendants(below);
    for (const tcNode* n : below) EXPECT_FALSE(n->IsKindOfClass(NODE_ENTRY)) << "no entry inside the entry";
    if (c.readOnlyNote) {
      d.doc.GetUserManager()->Logoff();
      d.doc.GetUserManager()->SetEnabled(false);
    }
  }
}

namespace {

// A termbase concept is headed by its first term: a Replace all that
// changes that term, in the field search and in the XML search, moves the
// headword with it, to its sorted place with its homonym number, and the
// windows are told once; one that changes a later term leaves it.
TEST(FindReplace, AConceptsHeadwordFollowsItsReplacedFirstTerm) {
  const struct {
    const char* what;
    int mode;
    std::wstring find, replace, headword;
    int number;  // the homonym number of the concept after the run (the
                 // other "pump" is then 1)
  } cases[] = {
      {"field search, first term", FINDMODE_FIELDS, L"valve", L"pump", L"pump", 2},
      {"XML search, first term", FINDMODE_XML, L"valve", L"pump", L"pump", 2},
      {"field search, a later term", FINDMODE_FIELDS, L"gate", L"door", L"valve", 0},
      {"XML search, a later term", FINDMODE_XML, L"gate", L"door", L"valve", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tcServiceDoubles doubles;
    doubles.messages->answer = wxYES;
    auto windows = std::make_shared<sectiontest::HeadwordWindows>();
    tcScopedService<tiDocumentWindows> told(windows);
    sectiontest::Termbase t;
    t.Add({L"pump"}, {L"Pumpe"});
    tcEntry* concept = t.Add({L"valve", L"gate"}, {L"Ventil"});
    t.Add({L"zebra"}, {});
    tcFindReplace f(t.doc.get());
    f.nSearchMode = c.mode;
    f.sLiveFind = c.find;
    f.sReplace = c.replace;
    EXPECT_EQ(1, f.ReplaceAll(nullptr).nChanged);
    EXPECT_EQ(concept->GetLemmaSignL(), c.headword);
    EXPECT_EQ(concept->GetHomNum(), c.number);
    // In the section's order: the concept after the other "pump".
    std::vector<std::wstring> order;
    for (int i = 0; i < t.section->GetNumEntries(); ++i) order.push_back(t.section->GetEntry(i)->GetLemmaSignL());
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << tToUTF8(order[0] + L"," + order[1]);
    if (c.headword == L"pump") {
      EXPECT_EQ(t.section->GetEntry(1), concept);
      EXPECT_EQ(t.section->GetEntry(0)->GetHomNum(), 1);
      EXPECT_EQ(windows->told, std::vector<tcEntry*>{concept});
    } else {
      EXPECT_TRUE(windows->told.empty());
    }
  }
}

}  // namespace

// The own text of an inline code is left by the replace mode's searches and
// by Replace all, by the code names of the format the document was read
// from and in its namespace: TMX's and XLIFF 1.2's bpt, ept, ph, it, ut,
// XLIFF 2's original data, TBX's bpt, ept, ph (TBX has no it: a termbase
// names Italian's element type "it"). An element of another vocabulary
// (its prefix bound to a tool's namespace, or to none the document
// declares) holds text to replace, whatever its local name; one whose
// prefix the document binds to the format's namespace is the format's code.
TEST(FindReplace, AnInlineCodeIsTheFormatsByNameAndNamespace) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  enum Format { Own, TMX, XLIFF, TBX };
  const struct {
    Format format;
    const wchar_t* element;
    const wchar_t* prefix;     // a prefix the section declares ("" none)
    const wchar_t* namespace_;  // for it
    bool code;
  } cases[] = {
      {TMX, L"ph", L"", L"", true},
      {TMX, L"it", L"", L"", true},
      {TMX, L"sub", L"", L"", false},
      {TMX, L"x:ph", L"x", L"urn:example:tool", false},
      {XLIFF, L"bpt", L"", L"", true},
      {XLIFF, L"data", L"", L"", true},
      {XLIFF, L"g", L"", L"", false},
      {XLIFF, L"okp:ph", L"okp", L"okapi-framework:xliff-extensions", false},
      {XLIFF, L"okp:ph", L"", L"", false},
      {XLIFF, L"xlf:bpt", L"xlf", L"urn:oasis:names:tc:xliff:document:1.2", true},
      {XLIFF, L"x2:data", L"x2", L"urn:oasis:names:tc:xliff:document:2.0", true},
      {TBX, L"bpt", L"", L"", true},
      {TBX, L"ph", L"", L"", true},
      {TBX, L"it", L"", L"", false},
      {TBX, L"ut", L"", L"", false},
      {TBX, L"data", L"", L"", false},
      {TBX, L"x:it", L"x", L"urn:example:x", false},
      {TBX, L"tbx:ept", L"tbx", L"urn:iso:std:iso:30042:ed-2", true},
      {Own, L"bpt", L"", L"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.element) + " of format " + std::to_string(c.format));
    tsDoc d({L"x"});
    if (c.format == TMX) d.doc.SetDocumentType(L"TMX");
    if (c.format == XLIFF) d.doc.SetDocumentType(L"XLIFF");
    if (c.format == TBX) d.doc.GetProperties()->SetString(L"/TBX", L"XMLEncoding", L"UTF-8");
    if (*c.prefix) {
      tcAttribute* xmlns = d.doc.GetDTD()->FindElementByID(2)->AddAttribute(std::wstring(L"xmlns:") + c.prefix);
      d.section->SetAttributeS(xmlns, c.namespace_);
    }
    tcElement* code = d.doc.GetDTD()->AddElement(c.element, NODE_NODE, 0, ELEMENTFLAG_PCDATA);
    d.sense->AddChildElement(code, CHILD_ZEROORMORE);
    tcNode* n = d.doc.AllocateElement(code);
    n->AddChildLast(d.doc.AllocateTextNodeWithValue(L"{\\b code}"));
    d.Sense(0)->AddChildLast(n);
    d.doc.SetDirty(false);
    tcFindReplace f(&d.doc);
    f.sLiveFind = L"code";
    f.sReplace = L"CODE";
    EXPECT_EQ(!c.code, f.DoFind()) << "Find next of the replace mode";
    f.ResetMatch();
    f.bReplaceMode = false;
    EXPECT_TRUE(f.DoFind()) << "the find dialog finds it all the same";
    f.ResetMatch();
    f.bReplaceMode = true;
    EXPECT_EQ(c.code ? 0 : 1, f.ReplaceAll(nullptr).nChanged);
    EXPECT_EQ(c.code ? L"{\\b code}" : L"{\\b CODE}", n->GetText());
  }
}

// The inline-code rule goes by each element's namespace, as the document
// keeps the declarations on the elements: of two elements of one type, a
// code's name, in one field, the one the file wrote bare is a code (where
// no prefix names another vocabulary), the other (declared on it or on the
// field above it) holds text Find next, Tag all, Filter + and Replace all
// take where its namespace is another.
TEST(FindReplace, AnInlineCodeGoesByTheNamespaceDeclaredOnItOrAbove) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  enum Format { TMX, XLIFF, TBX };
  const std::wstring xliff12 = L"urn:oasis:names:tc:xliff:document:1.2";
  const struct {
    Format format;
    const wchar_t* element;
    const wchar_t* declaration;  // the attribute the document keeps
    std::wstring uri;
    bool above;  // on the field holding the element, else on the element
    bool code;
  } cases[] = {
      {XLIFF, L"ph", L"xmlns", L"urn:example:cms", false, false},
      {XLIFF, L"ph", L"xmlns", L"urn:example:cms", true, false},
      {XLIFF, L"ph", L"xmlns", xliff12, false, true},
      {XLIFF, L"data", L"xmlns", L"urn:oasis:names:tc:xliff:document:2.0", true, true},
      {XLIFF, L"bpt", L"nomyra-no-namespace", L"1", false, false},
      {XLIFF, L"bpt", L"nomyra-prefix", L"x", false, true},
      {XLIFF, L"x:ph", L"xmlns:x", xliff12, false, true},
      {XLIFF, L"x:ph", L"xmlns:x", L"urn:example:cms", true, false},
      {TMX, L"ph", L"xmlns", L"urn:example:cms", false, false},
      {TMX, L"ut", L"nomyra-no-namespace", L"1", true, true},
      {TBX, L"bpt", L"xmlns", L"urn:iso:std:iso:30042:ed-2", true, true},
      {TBX, L"bpt", L"xmlns", L"urn:example:cms", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.element) + " " + tToUTF8(c.declaration) + "=" + tToUTF8(c.uri) +
                 (c.above ? " above" : " on it"));
    tsDoc d({L"x", L"y"});
    if (c.format == TMX) d.doc.SetDocumentType(L"TMX");
    if (c.format == XLIFF) d.doc.SetDocumentType(L"XLIFF");
    if (c.format == TBX) d.doc.GetProperties()->SetString(L"/TBX", L"XMLEncoding", L"UTF-8");
    tcElement* type = d.doc.GetDTD()->AddElement(c.element, NODE_NODE, 0, ELEMENTFLAG_PCDATA);
    d.sense->AddChildElement(type, CHILD_ZEROORMORE);
    tcElement* holder = c.above ? d.sense : type;
    tcAttribute* declaration = holder->AddAttribute(c.declaration);
    // Entry 0: a bare element of the type; entry 1: one the declaration is on or above.
    tcNode* codes[2];
    for (int i = 0; i < 2; ++i) {
      codes[i] = d.doc.AllocateElement(type);
      codes[i]->AddChildLast(d.doc.AllocateTextNodeWithValue(L"{\\b code}"));
      d.Sense(i)->AddChildLast(codes[i]);
    }
    (c.above ? d.Sense(1) : codes[1])->SetAttributeS(declaration, c.uri);
    d.doc.SetDirty(false);
    tcFindReplace f(&d.doc);
    f.bReplaceMode = true;
    f.sLiveFind = L"code";
    f.sFind = L"code";
    f.sReplace = L"CODE";
    // A prefix no declaration names is another vocabulary's.
    const bool bareCode = std::wstring(c.element).find(L':') == std::wstring::npos;
    std::vector<int> want;
    if (!bareCode) want.push_back(0);
    if (!c.code) want.push_back(1);
    std::vector<int> tagged;
    ASSERT_TRUE(TaggedEntries(d, f, tagged));
    EXPECT_EQ(want, tagged) << "Tag all";
    EXPECT_EQ(!want.empty(), f.DoFind()) << "Find next";
    if (!want.empty()) EXPECT_EQ(d.Entry(want[0]), f.pFoundEntry);
    f.ResetMatch();
    f.InitSearchContext();
    f.LeaveOutWhatReplaceLeaves();
    const std::unique_ptr<tcFilter> keep = f.NewFilterOfMatches(true);
    EXPECT_EQ(!bareCode, keep->Pass(d.Entry(0), nullptr)) << "Filter +";
    EXPECT_EQ(!c.code, keep->Pass(d.Entry(1), nullptr)) << "Filter +";
    EXPECT_EQ((int)want.size(), f.ReplaceAll(nullptr).nChanged);
    EXPECT_EQ(bareCode ? L"{\\b code}" : L"{\\b CODE}", codes[0]->GetText());
    EXPECT_EQ(c.code ? L"{\\b code}" : L"{\\b CODE}", codes[1]->GetText());
  }
}
