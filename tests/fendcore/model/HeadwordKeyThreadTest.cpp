// The keys made on a thread of their own are the section's own keys: for
// every headword handed over (numbers skipped, many batches or fewer than
// one, headwords empty, beyond the first plane, with a lone surrogate that
// UTF-8 can not keep, long enough for a key past the short buffer), the key
// is the one tcLanguage::AppendEntrySortKey makes, byte for byte, and so is
// the headword kept as UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelFixture.h"
#include "fendcore/model/HeadwordKeyThread.h"
#include "fendcore/base/Text.h"

namespace {

TEST(HeadwordKeyThreadTest, KeysAndKeptHeadwordsAreTheSectionsOwnByteForByte) {
  const std::wstring words[] = {L"w1",
                                L"",
                                L"W1",
                                L"\u00e4rger",
                                L"Zebra",
                                L"\u4e2d\u6587",
                                L"x\U0001F600",
                                std::wstring(L"a") + (wchar_t)0xD800 + L"b",
                                std::wstring(300, L'q') + L"\u00e9",
                                L"w1\u00ad"};
  // Of these languages' collations ("sv" puts "\u00e4" after "z"); three
  // batches and a part, and fewer than one (made without a thread).
  struct tsCase {
    const wchar_t* language;
    size_t count;
  };
  const size_t many = 3 * tcHeadwordKeyThread::kPerBatch + 17;
  for (const tsCase& c : {tsCase{L"", many}, tsCase{L"sv", many}, tsCase{L"sv", 50}}) {
    const wchar_t* language = c.language;
    SCOPED_TRACE(tToUTF8(language) + " " + std::to_string(c.count));
    tsModelFixture f;
    const size_t count = c.count;
    std::vector<tcEntry*> entries;
    for (size_t i = 0; i < count; ++i) {
      std::wstring w = words[i % (sizeof words / sizeof words[0])];
      if (!w.empty() && i % 7 == 0) w += std::to_wstring(i);
      entries.push_back(f.NewEntry(w, false));
    }
    tcHeadwordKeyThread thread(language);
    std::vector<bool> handed(count);
    for (size_t i = 0; i < count; ++i) {
      if (i % 5 == 3) continue;  // an entry finished at the end, not keyed
      handed[i] = true;
      ASSERT_TRUE(f.sec->AppendEntrySortText(entries[i], thread.Text((uint32_t)i)));
      thread.Add();
    }
    tsHeadwordKeys made;
    ASSERT_TRUE(thread.Finish(made));
    ASSERT_EQ(count, made.keyEnds.size());
    ASSERT_EQ(count, made.headwordEnds.size());
    ASSERT_EQ(count, made.flags.size());
    for (size_t i = 0; i < count; ++i) {
      const uint32_t keyFrom = i ? made.keyEnds[i - 1] : 0, wordFrom = i ? made.headwordEnds[i - 1] : 0;
      const std::string key = made.keys.substr(keyFrom, made.keyEnds[i] - keyFrom);
      const std::string word = made.headwords.substr(wordFrom, made.headwordEnds[i] - wordFrom);
      if (!handed[i]) {
        EXPECT_EQ(tsHeadwordKeys::kNone, made.flags[i]) << i;
        EXPECT_TRUE(key.empty() && word.empty()) << i;
        continue;
      }
      std::string wantKey, wantWord;
      bool empty = false, kept = false;
      ASSERT_TRUE(f.sec->AppendEntrySortKey(entries[i], language, wantKey, &empty, &wantWord, &kept));
      ASSERT_EQ(wantKey, key) << i;
      ASSERT_TRUE(made.flags[i] & tsHeadwordKeys::kKeyed) << i;
      ASSERT_EQ(empty, (made.flags[i] & tsHeadwordKeys::kEmpty) != 0) << i;
      ASSERT_EQ(!empty && kept, (made.flags[i] & tsHeadwordKeys::kKept) != 0) << i;
      if (made.flags[i] & tsHeadwordKeys::kKept) ASSERT_EQ(wantWord, word) << i;
      else ASSERT_TRUE(word.empty()) << i;
    }
    EXPECT_GT(made.keys.size(), 0u);
    for (tcEntry* e : entries) f.doc.DeleteTreeFromMem(e);
  }
}

}  // namespace
