#pragma once
// The headword comparison of a section, its sort keys, and inexact matching.
// A section compares headwords by its sort method or, without one, by the
// ICU collation of its language; sort keys stand for the collation only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fendcore/collate/SortLocale.h"

class tcLanguage;
class tcSortMethod;

// How a section compares headwords: by its sort method, else by the
// collation of its language (the root collation when it names none).
int tCmpHeadwordsBySection(const tcLanguage* section, const std::wstring& a, const std::wstring& b);
// The same comparison for many pairs of one section (a list's order checked
// or sorted): the section's sort method, else its language, looked up once
// when made instead of at every pair. It compares as the section sorted
// when it was made; any thread may use it (each with its own collator).
class tcHeadwordComparison {
 public:
  explicit tcHeadwordComparison(const tcLanguage* section);
  int operator()(const std::wstring& a, const std::wstring& b) const;

 private:
  const tcSortMethod* m_pMethod;
  mutable tcSortWindows m_Collation;
};
// Sort keys for n headwords of a section at once, for a section without a
// sort method (its language's collation): sign(i, text) puts the i-th
// headword into text (one buffer for all, so the texts need not be kept);
// its key is keys[ends[i-1] .. ends[i]) (from 0 for the first). Keys compared
// bytewise, then equal keys by teStrcmp of the texts, order as
// tCmpHeadwordsBySection does. False (nothing made) for a section with a
// sort method, whose plug-in has only its comparison.
bool tHeadwordSortKeysBySection(const tcLanguage* section, size_t n,
                                const std::function<void(size_t, std::wstring&)>& sign, std::string& keys,
                                std::vector<size_t>& ends);
// The prefixes (tSortKeyPrefix) of the sort keys of n headwords at once, as
// tHeadwordSortKeysBySection gives the headwords and makes the keys, without
// keeping the whole keys: prefixes[i] for the i-th. False for a section with
// a sort method.
bool tHeadwordSortPrefixesBySection(const tcLanguage* section, size_t n,
                                    const std::function<void(size_t, std::wstring&)>& sign,
                                    std::vector<uint64_t>& prefixes);
// The first eight bytes of a sort key as a big-endian number, a shorter key
// padded with zero bytes. Two headwords whose prefixes differ compare in the
// order of their prefixes; equal prefixes leave the order open.
uint64_t tSortKeyPrefix(const char* key, size_t length);
// One headword's whole sort key, as tHeadwordSortKeysBySection makes it,
// appended to key. False for a section with a sort method.
bool tHeadwordSortKeyBySection(const tcLanguage* section, const std::wstring& sign, std::string& key);
// The same for a section whose language (tGetXMLLang) the caller has read
// already: language is that value, so it is not read again.
bool tHeadwordSortKeyBySection(const tcLanguage* section, const std::wstring& language, const std::wstring& sign,
                               std::string& key);
// The prefix of one headword's sort key, as tHeadwordSortKeysBySection would
// make it. False for a section with a sort method.
bool tHeadwordSortPrefixBySection(const tcLanguage* section, const std::wstring& sign, uint64_t& prefix);
// Headword text with case and accents folded (for inexact matching).
std::wstring tFoldCaseAndAccents(const std::wstring& text);
// Whether a headword matches a text inexactly: equal once case and accents
// are folded.
bool tHeadwordsMatchInexactly(const std::wstring& headword, const std::wstring& text);
