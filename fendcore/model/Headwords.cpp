/*
 * Orders headwords and turns them into byte strings or 64-bit prefixes that sort the same way. The
 * comparisons use the section's sort method if there is one, while the key functions return false
 * for such a section before they touch their output. Otherwise the work goes to a collation set to
 * the section's language, one object per thread that the free functions share. Inexact matching
 * stands apart from this: it compares folded texts and knows no section.
 */
#include "fendcore/model/Headwords.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include "fendcore/collate/Sort.h"
#include "fendcore/collate/SortLocale.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Query.h"
#include "fendcore/words/StrSearch.h"

namespace {

// The locale a section of this language collates by.
std::wstring CollationLocale(const std::wstring& language) { return language.empty() ? L"und" : language; }

// The calling thread's collation for a section without a sort method: its
// language's, the root collation when it names none ("Dänemark" beside
// "Danmark", not after Z). tcSortWindows keeps the opened collators (per
// thread and locale).
tcSortWindows& CollationOfLanguage(const std::wstring& language) {
  // One object serves all calls on this thread, and a call with another language changes its
  // locale. A reference returned earlier then collates by the new language, so it must be used
  // before the next such call.
  thread_local tcSortWindows collation;
  collation.SetLocale(CollationLocale(language));
  return collation;
}
tcSortWindows& SectionCollation(const tcLanguage* section) {
  return CollationOfLanguage(section ? tGetXMLLang(section) : std::wstring());
}

}  // namespace

int tCmpHeadwordsBySection(const tcLanguage* section, const std::wstring& a, const std::wstring& b) {
  const tcSortMethod* m = section ? section->GetSectionSortMethod() : nullptr;
  if (m) return m->Cmp(a, b);
  return SectionCollation(section).Cmp(a, b);
}

tcHeadwordComparison::tcHeadwordComparison(const tcLanguage* section)
    : m_pMethod(section ? section->GetSectionSortMethod() : nullptr) {
  // With a sort method the collation is never asked, so its locale is left unset.
  if (m_pMethod) return;
  m_Collation.SetLocale(CollationLocale(section ? tGetXMLLang(section) : std::wstring()));
}

int tcHeadwordComparison::operator()(const std::wstring& a, const std::wstring& b) const {
  return m_pMethod ? m_pMethod->Cmp(a, b) : m_Collation.Cmp(a, b);
}

bool tHeadwordSortKeysBySection(const tcLanguage* section, size_t n,
                                const std::function<void(size_t, std::wstring&)>& sign, std::string& keys,
                                std::vector<size_t>& ends) {
  if (section && section->GetSectionSortMethod()) return false;
  // The collation is held through the whole loop, so sign must not lead to a call here for a
  // section of another language on the same thread.
  tcSortWindows& collation = SectionCollation(section);
  keys.clear();
  // 16 bytes a key is only a first reservation; longer keys make the buffer grow.
  keys.reserve(n * 16);
  ends.clear();
  ends.reserve(n);
  std::wstring text;
  for (size_t i = 0; i < n; ++i) {
    text.clear();
    sign(i, text);
    collation.AppendSortKey(text, keys);
    ends.push_back(keys.size());
  }
  return true;
}

bool tHeadwordSortPrefixesBySection(const tcLanguage* section, size_t n,
                                    const std::function<void(size_t, std::wstring&)>& sign,
                                    std::vector<uint64_t>& prefixes) {
  if (section && section->GetSectionSortMethod()) return false;
  tcSortWindows& collation = SectionCollation(section);
  prefixes.resize(n);
  std::wstring text;
  std::string key;
  for (size_t i = 0; i < n; ++i) {
    text.clear();
    sign(i, text);
    // One key buffer is used for all headwords, so only eight bytes of each key are kept.
    key.clear();
    collation.AppendSortKey(text, key);
    prefixes[i] = tSortKeyPrefix(key.data(), key.size());
  }
  return true;
}

uint64_t tSortKeyPrefix(const char* key, size_t length) {
  uint64_t prefix = 0;
  // A key of the two bytes 2A 45 gives 0x2A45000000000000. The cast to unsigned char keeps a byte
  // of 0x80 or more from being sign-extended over the bytes before it.
  for (size_t i = 0; i < 8; ++i) prefix = (prefix << 8) | (i < length ? static_cast<unsigned char>(key[i]) : 0u);
  return prefix;
}

bool tHeadwordSortKeyBySection(const tcLanguage* section, const std::wstring& sign, std::string& key) {
  if (section && section->GetSectionSortMethod()) return false;
  SectionCollation(section).AppendSortKey(sign, key);
  return true;
}

bool tHeadwordSortKeyBySection(const tcLanguage* section, const std::wstring& language, const std::wstring& sign,
                               std::string& key) {
  if (section && section->GetSectionSortMethod()) return false;
  // The section serves only for the sort method test; language alone picks the collation, so a
  // caller may pass a null section.
  CollationOfLanguage(language).AppendSortKey(sign, key);
  return true;
}

bool tHeadwordSortPrefixBySection(const tcLanguage* section, const std::wstring& sign, uint64_t& prefix) {
  if (section && section->GetSectionSortMethod()) return false;
  thread_local std::string key;
  key.clear();
  SectionCollation(section).AppendSortKey(sign, key);
  prefix = tSortKeyPrefix(key.data(), key.size());
  return true;
}

std::wstring tFoldCaseAndAccents(const std::wstring& text) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    // Surrogates and values outside Unicode add nothing to the result.
    if (c < 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) continue;
    UChar buf[32];
    int32_t n = U_SUCCESS(status) ? unorm2_getDecomposition(nfd, c, buf, 32, &status) : -1;
    // A negative length also means that the character has no decomposition, as for a plain "a"; it
    // is then folded as it is.
    if (n < 0 || U_FAILURE(status)) {
      status = U_ZERO_ERROR;
      if (u_charType(c) != U_NON_SPACING_MARK) out += tFoldCase(c);
      continue;
    }
    // U16_NEXT moves i on by one or two units. "É" decomposes to "E" and U+0301; the accent is a
    // nonspacing mark and is dropped, so "É" folds as "E" does.
    for (int32_t i = 0; i < n;) {
      UChar32 d;
      U16_NEXT(buf, i, n, d);
      if (u_charType(d) != U_NON_SPACING_MARK) out += tFoldCase(static_cast<wchar_t>(d));
    }
  }
  return out;
}

bool tHeadwordsMatchInexactly(const std::wstring& headword, const std::wstring& text) {
  return tFoldCaseAndAccents(headword) == tFoldCaseAndAccents(text);
}
