#include <gtest/gtest.h>

#include <wx/mstream.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fendcore/collate/SortLocale.h"

namespace {

// Answers with a locale of its own.
class ChoosingLocale : public tiSortLocaleChooser {
 public:
  explicit ChoosingLocale(const std::wstring& locale) : m_locale(locale) {}
  const char* ImplementationName() const override { return "test"; }
  bool Choose(std::wstring& locale) override {
    locale = m_locale;
    return true;
  }

 private:
  std::wstring m_locale;
};

// The user picks from every locale ICU collates for, by its English name,
// the system's own first.
TEST(SortLocale, TheLocalesOnOfferAreNamedInEnglish) {
  const std::vector<tsSortLocale> all = tSortLocales();
  ASSERT_GT(all.size(), 20u);
  EXPECT_EQ(all[0].id, L"");
  auto named = [&](const std::wstring& id) {
    for (const tsSortLocale& l : all)
      if (l.id == id) return l.name;
    return std::wstring();
  };
  EXPECT_EQ(named(L"de"), L"German");
  EXPECT_EQ(named(L"sv"), L"Swedish");
  EXPECT_TRUE(std::is_sorted(all.begin() + 1, all.end(),
                             [](const tsSortLocale& a, const tsSortLocale& b) { return a.name < b.name; }));
}

std::vector<std::wstring> Sorted(tcSort& s, std::vector<std::wstring> words) {
  std::sort(words.begin(), words.end(),
            [&](const std::wstring& a, const std::wstring& b) { return s.Cmp(a, b) < 0; });
  return words;
}

TEST(SortLocale, OrdersFollowTheLocale) {
  struct Case {
    std::wstring locale;
    std::vector<std::wstring> expected;
  };
  const std::vector<Case> cases = {
      // German: umlauts sort with their base letters.
      {L"de", {L"Affe", L"\u00c4pfel", L"Bach", L"Ofen", L"\u00d6l", L"Zug"}},
      // Swedish: å, ä and ö come after z.
      {L"sv", {L"Arg", L"zebra", L"\u00e5l", L"\u00e4pple", L"\u00f6l"}},
      // Spanish: ñ is a letter after n.
      {L"es", {L"nube", L"nu\u00f1ez", L"\u00f1u", L"oso"}},
      // Lower case before upper case, then code point order for texts that
      // collate equal.
      {L"en", {L"a", L"A", L"ab", L"co-op", L"coop", L"Coop"}},
  };
  for (const Case& c : cases) {
    tcSortWindows s(c.locale);
    std::vector<std::wstring> shuffled(c.expected.rbegin(), c.expected.rend());
    EXPECT_EQ(Sorted(s, shuffled), c.expected) << std::string(c.locale.begin(), c.locale.end());
  }
  tcSortWindows en(L"en");
  EXPECT_EQ(en.Cmp(L"same", L"same"), 0);
  // Canonically equal texts still differ by code point.
  EXPECT_NE(en.Cmp(L"e\u0301", L"\u00e9"), 0);
}

TEST(SortLocale, TextsBeyondTheFirstPlaneAndBrokenCharactersCollate) {
  // The collation reads UTF-16: a character beyond the first plane is its
  // surrogate pair, a lone surrogate or a value past U+10FFFF stands as
  // U+FFFD. The keys and the comparison agree on every pair.
  tcSortWindows en(L"en");
  auto key = [&](const std::wstring& s) {
    std::string k;
    en.AppendSortKey(s, k);
    return k;
  };
  const std::wstring emoji = L"a\U0001F600b";
  const std::wstring replaced = L"a\uFFFDb";
  const std::wstring lone = std::wstring(L"a") + static_cast<wchar_t>(0xD800) + L"b";
  const std::wstring past = std::wstring(L"a") + static_cast<wchar_t>(0x110000) + L"b";
  EXPECT_EQ(key(lone), key(replaced));
  EXPECT_EQ(key(past), key(replaced));
  EXPECT_NE(key(emoji), key(replaced));
  EXPECT_EQ(key(emoji), key(std::wstring(L"a\U0001F600b")));
  EXPECT_FALSE(key(emoji).empty());
  // Equal keys, then the code points: the lone surrogate is not U+FFFD.
  EXPECT_NE(en.Cmp(lone, replaced), 0);
  const std::vector<std::wstring> texts = {L"", L"a", emoji, replaced, L"a\U00010000", L"a\uFFFF", L"b\U0001F600",
                                           L"\U0001F600\U0001F601", L"\U0001F601"};
  for (const std::wstring& a : texts)
    for (const std::wstring& b : texts) {
      const int c = en.Cmp(a, b);
      const std::string ka = key(a), kb = key(b);
      if (ka != kb) EXPECT_EQ(c < 0, ka < kb);
      EXPECT_EQ(c, -en.Cmp(b, a));
      if (a == b) EXPECT_EQ(c, 0);
    }
}

TEST(SortLocale, ConfigurationBlockAndRegistration) {
  tcSortWindows sv(L"sv");
  wxMemoryOutputStream out;
  sv.SaveCfgBlock(out);
  std::vector<char> block(out.GetLength());
  out.CopyTo(block.data(), block.size());

  ASSERT_TRUE(tRegisterSortPluginWindows());
  EXPECT_FALSE(tRegisterSortPluginWindows());
  SSortPlugin rec;
  ASSERT_TRUE(g_pSortRegistry->FindSortPlugin(tGUIDFromString(kwSORT_WINDOWS_GUID), rec));
  EXPECT_EQ(rec.sName, L"Windows built-in");
  EXPECT_EQ(rec.sDescription, L"Windows built-in (locale-based)");

  tcSortMethod m;
  m.Init(tGUIDFromString(kwSORT_WINDOWS_GUID));
  ASSERT_TRUE(m.InitUsingCfgData(block.data(), static_cast<unsigned>(block.size())));
  auto* s = dynamic_cast<tcSortWindows*>(m.GetSort());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetLocale(), L"sv");
  EXPECT_GT(m.Cmp(L"\u00f6l", L"zebra"), 0);

  // A block of another version is refused and asks for a re-sort.
  const char bad[] = {2, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(tcSortWindows().InitializeSort(const_cast<char*>(bad), sizeof(bad)), 1);
  // Nobody to ask: nothing changes.
  EXPECT_TRUE(s->CanConfigure());
  {
    tcScopedService<tiSortLocaleChooser> none(std::make_shared<tiSortLocaleChooser>());
    EXPECT_FALSE(s->ConfigureSortMethod());
    EXPECT_EQ(s->GetLocale(), L"sv");
  }
  {
    tcScopedService<tiSortLocaleChooser> german(std::make_shared<ChoosingLocale>(L"de"));
    EXPECT_TRUE(s->ConfigureSortMethod());
    EXPECT_EQ(s->GetLocale(), L"de");
  }
  EXPECT_TRUE(tUnregisterSortPluginWindows());
}

TEST(SortLocale, SameResultsFromSeveralThreads) {
  tcSortWindows sv(L"sv");
  std::vector<std::wstring> words;
  for (int i = 0; i < 200; ++i)
    words.push_back(std::wstring(1, L"a\u00e5\u00e4\u00f6zAZ"[i % 7]) + std::to_wstring(i % 13));
  const std::vector<std::wstring> expected = Sorted(sv, words);
  std::vector<std::vector<std::wstring>> results(4);
  std::vector<std::thread> threads;
  for (auto& r : results)
    threads.emplace_back([&sv, &words, &r] {
      for (int k = 0; k < 20; ++k) r = Sorted(sv, words);
    });
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, expected);
}

}  // namespace
