// The Word count command's counting: the whole document and, with more than
// one section, each section with its rendered words; a cancel ends the run.
#include <gtest/gtest.h>

#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "frame/WordCountPage.h"

namespace {
// Builds a small document in memory and checks the word counts taken over it, the page made from
// them and the stopping of a run. The fixture makes up to three sections, each with one entry that
// holds a text of one, two or three words by position. Each test hands over a callback that is
// asked section by section and adds to a running count, and reads the results from three vectors.
// In the records and the styled totals, index 0 is the whole document; the names hold sections
// only.
struct tsThreeSections {
  tcDocument doc;
  tsThreeSections(int sections) {
    doc.CreateDefaultPlovDTD();
    doc.CreateDoc(L"");
    const wchar_t* names[] = {L"English", L"French", L"German"};
    const wchar_t* words[] = {L"one", L"two words", L"three more words"};
    // Both arrays have three items, so sections must not exceed 3.
    for (int i = 0; i < sections; ++i) {
      tcLanguage* sec = doc.GetDictionary()->AddLanguage(names[i]);
      tcNode* entry = doc.AllocateElementByID(4);
      sec->InsertEntry(static_cast<tcEntry*>(entry));
      entry->InsertChild(doc.AllocateTextNodeWithValue(words[i]), 0);
    }
  }
};
}  // namespace

TEST(WordCountRun, ThreeSectionsGiveTotalAndOneRecordEach) {
  tsThreeSections f(3);
  std::vector<tcLanguage*> asked;
  auto styled = [&asked](tcLanguage* s, uint64_t& total) {
    asked.push_back(s);
    // The size already includes this section, so the calls add 10, 20 and 30, which makes the
    // order of asking visible.
    total += 10 * asked.size();
    return true;
  };
  std::vector<tsWordCounts> records;
  std::vector<uint64_t> styledTotals;
  std::vector<std::wstring> names;
  ASSERT_TRUE(tCountDocumentWords(&f.doc, styled, records, styledTotals, names));
  ASSERT_EQ(4u, records.size());
  // 60 is 10 + 20 + 30, and each section keeps only its own share.
  EXPECT_EQ((std::vector<uint64_t>{60, 10, 20, 30}), styledTotals);
  EXPECT_EQ((std::vector<std::wstring>{L"English", L"French", L"German"}), names);
  EXPECT_EQ(6u, records[0].nTextWords);
  EXPECT_EQ(1u, records[1].nTextWords);
  EXPECT_EQ(3u, records[3].nTextWords);
  EXPECT_EQ(3u, asked.size());

  const std::string page = tWordCountPage(records, styledTotals, names, nullptr);
  EXPECT_NE(std::string::npos, page.find("<b>Section 3/3 German</b>"));
  EXPECT_NE(std::string::npos, page.find("<b>Section 3/3</b>"));
}

TEST(WordCountRun, OneSectionCountsIntoTheTotalOnly) {
  tsThreeSections f(1);
  std::vector<tsWordCounts> records;
  std::vector<uint64_t> styledTotals;
  std::vector<std::wstring> names;
  ASSERT_TRUE(tCountDocumentWords(
      &f.doc, [](tcLanguage*, uint64_t& t) { return (t += 7), true; }, records, styledTotals, names));
  // A lone section would repeat the total, so it gets neither a record nor a name.
  EXPECT_EQ(1u, records.size());
  EXPECT_EQ((std::vector<uint64_t>{7}), styledTotals);
  EXPECT_TRUE(names.empty());
}

TEST(WordCountRun, CancelEndsTheRunWithoutResults) {
  tsThreeSections f(3);
  int calls = 0;
  std::vector<tsWordCounts> records;
  std::vector<uint64_t> styledTotals;
  std::vector<std::wstring> names;
  EXPECT_FALSE(tCountDocumentWords(
      &f.doc, [&calls](tcLanguage*, uint64_t&) { return ++calls < 2; }, records, styledTotals, names));
  // The first call returns true and the second false, so the third section is not asked. What was
  // counted before the stop is dropped.
  EXPECT_EQ(2, calls);
  EXPECT_TRUE(records.empty());
  EXPECT_TRUE(styledTotals.empty());
}
