/*
 * Turns entry text into scored search keys and into a padded form for full-text search.
 * AddSearchKeys works one text down in stages: inline codes out, brackets out, prefixes and
 * suffixes off, replacements in. Headwords add phrases along the way, and both kinds of text end
 * in words scored by frequency. The keys gather in the caller's set, where SearchKey's order puts
 * an entry's best scores first and drops exact repeats.
 */
#include "export/OnlineSearchKeys.h"

#include <algorithm>
#include <cmath>

#include "export/OnlineExportOptions.h"
#include "fendcore/base/Regex.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/words/WordParser.h"

// Two keys are the same only if all five fields match, so one word can stay in the set twice with
// different scores.
bool SearchKey::operator<(const SearchKey& o) const {
  if (nEntryID != o.nEntryID) return nEntryID < o.nEntryID;
  if (nScore != o.nScore) return nScore > o.nScore;
  if (nTitleID != o.nTitleID) return nTitleID < o.nTitleID;
  if (nNodeID != o.nNodeID) return nNodeID < o.nNodeID;
  return sWord < o.sWord;
}

// The backslash matters as much as the quote: at the end of a text it would otherwise escape the
// closing quote.
std::wstring EscapeSQLText(const std::wstring& text) { return tEscapeCharsWith(text, L"'\\"); }

std::wstring tStripOnlineMarkupCodes(const std::wstring& text) {
  std::wstring t = text;
  for (const wchar_t* code : {L"%i", L"%b", L"%u", L"%s", L"%l", L"%I", L"%B"}) tStrReplace(t, code, L"");
  tStrReplace(t, L"%n", L" ");
  return t;
}

namespace {

// One left-to-right pass of " <len non-blanks> " -> " <word><pad> ", the
// matches not overlapping (a match takes its closing blank along).
std::wstring PadWords(const std::wstring& t, size_t len, const wchar_t* pad) {
  std::wstring out;
  out.reserve(t.size() + t.size() / 2);
  size_t i = 0;
  while (i < t.size()) {
    if (t[i] == L' ' && i + len + 1 < t.size() && t[i + len + 1] == L' ') {
      bool word = true;
      for (size_t k = 1; k <= len && word; ++k) word = t[i + k] != L' ';
      if (word) {
        out += L' ';
        out.append(t, i + 1, len);
        out += pad;
        out += L' ';
        i += len + 2;
        continue;
      }
    }
    out += t[i++];
  }
  return out;
}

bool IsFullTextBlank(wchar_t c) {
  static const std::wstring kBlanks = L"=*^/\";:&0123456789%#@'(){}[]|_+";
  return kBlanks.find(c) != std::wstring::npos;
}

}  // namespace

std::wstring tNormaliseFullText(const std::wstring& text) {
  // The outer blanks let the first and last words match in PadWords, which needs a blank on both
  // sides.
  std::wstring t = L" " + tStrToLower(text) + L" ";
  for (wchar_t& c : t)
    if (c == L'\r' || c == L'\n' || c == L',' || c == L'.') c = L' ';
  tStrReplace(t, L"- ", L" ");
  std::wstring u;
  u.reserve(t.size());
  for (wchar_t c : t)
    if (c != L'\u00B7') u += IsFullTextBlank(c) ? L' ' : c;
  // A match uses up its closing blank, so the next short word is missed in that pass: " a b "
  // becomes " a___ b " in the first round and " a___ b___ " in the second.
  for (int round = 0; round < 2; ++round) {
    u = PadWords(u, 1, L"___");
    u = PadWords(u, 2, L"__");
    u = PadWords(u, 3, L"_");
  }
  std::wstring out;
  out.reserve(u.size());
  for (wchar_t c : u)
    if (c != L' ' || out.empty() || out.back() != L' ') out += c;
  return out;
}

namespace {

struct tsKeyAdder {
  tcSearchKeySet& keys;
  uint32_t entryID;
  int titleID;
  uint32_t nodeID;
  int minScore;

  void Phrase(const std::wstring& text) {
    if (minScore <= 100) keys.insert(SearchKey{text, entryID, 100, titleID, nodeID});
  }
  void Word(const std::wstring& word, int score) {
    if (score >= minScore) keys.insert(SearchKey{word, entryID, score, titleID, 0});
  }
  // Each non-empty part of a hyphenated word.
  void Parts(const std::wstring& word, int score) {
    if (word.find(L'-') == std::wstring::npos) return;
    for (const std::wstring& part : tcStrTok::StrTokFast(word, L'-')) Word(part, score);
  }
};

std::wstring Trimmed(std::wstring s) { return tStrTrim(s); }

// "(" opens and ")" closes a part that is left out; after an unmatched ")"
// characters are dropped until the depth is back at 0.
std::wstring WithoutBracketedParts(const std::wstring& text) {
  std::wstring out;
  // Depth may go negative: "a) b (c" gives "ac", while "colo(u)r" gives "color".
  int depth = 0;
  for (wchar_t c : text) {
    if (c == L'(')
      ++depth;
    else if (c == L')')
      --depth;
    else if (depth == 0)
      out += c;
  }
  return out;
}

}  // namespace

void AddSearchKeys(tcDocument* doc, const tcEntry* entry, int titleID, const tcNode* source,
                   const tcAttribute* attribute, const std::wstring& input, tcSearchKeySet& keys,
                   const SOnlineExportOptions& settings, const tcStopWordSet& stopWords, bool headword) {
  if (input.empty() || !entry) return;
  std::wstring text = input;
  if (source && doc) doc->GetDTD()->ExpandEntities(text);
  const uint32_t nodeID =
      headword && source && source != static_cast<const tcNode*>(entry) ? source->GetID() : 0;
  tsKeyAdder add{keys, entry->GetID(), titleID, nodeID, settings.nMinScorePercent};

  text = tStripOnlineMarkupCodes(text);
  // Headwords lose "+" without a gap, so "foot+ball" is indexed as one word; in other text it
  // separates two.
  if (text.empty() || !headword) {
    tStrReplace(text, L"+", L" ");
  } else {
    tStrReplace(text, L"+", L"");
    tStrReplace(text, L"\u00B7", L"");
  }
  tStrTrim(text);
  tStrReplace(text, L"  ", L" ");

  if (headword) {
    // The bracketed form is added before brackets and capitals go, so "Colo(u)r" gives both that
    // phrase and "color".
    if (text.find_first_of(L"()") != std::wstring::npos) add.Phrase(text);
    for (const std::wstring& expr : settings.HeadwordRegexSplitters) {
      if (expr.empty()) continue;
      for (const tcMatch& m : tRegSearch(text, expr, false))
        for (int k = 0; k < m.GetNumSubmatches(); ++k) {
          const std::wstring piece = Trimmed(m.GetSubmatch(k).GetStrW());
          if (!piece.empty() && piece != text) add.Phrase(piece);
        }
    }
  }

  text = Trimmed(WithoutBracketedParts(text));
  tStrReplace(text, L"  ", L" ");
  text = Trimmed(tStrToLower(text));
  const std::wstring cleaned = text;

  if (headword && !cleaned.empty()) {
    add.Phrase(cleaned);
    tcWordCounter counter;
    counter.CountWords(cleaned, true);
    const double total = (double)counter.GetTotalNumWords();
    if (counter.GetTotalNumWords() > 1)
      for (const auto& wc : counter.GetMapWordCount()) {
        const double share = (double)wc.second / total;
        // Of two different words each has a share of 0.5, which gives 90 + 2 = 92; only a single
        // word repeated throughout reaches 95.
        add.Word(wc.first, (int)(share * 5) + 90);
        add.Parts(wc.first, (int)(share * 4) + 90);
      }
  }

  // Each prefix is tried on what the earlier ones left, so several can go and their order counts.
  // The suffix comparison is exact on lower-case text, so suffixes need to be in lower case.
  for (const std::wstring& p : settings.Prefixes)
    if (!p.empty() && tStrStartsWithW(text, p)) text.erase(0, p.size());
  for (const std::wstring& s : settings.Suffixes)
    if (!s.empty() && text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0)
      text.erase(text.size() - s.size());
  if (text != cleaned && !text.empty() && headword) add.Phrase(text);

  // Replacements come after the last phrase, so they affect just the frequency-scored words.
  for (const auto& kv : settings.Replacements)
    if (!kv.first.empty()) tStrReplace(text, kv.first, kv.second);
  text = Trimmed(tStrToLower(text));

  tcWordCounter counter;
  counter.CountWords(text, true);
  if (counter.GetTotalNumWords() == 0) return;
  // Words from attribute 1 of element 4 are exempt from the stop list, so a headword such as "the"
  // keeps its word keys.
  const bool lemmaSign = source && source->GetElementTypeID() == 4 && attribute && attribute->GetID() == 1;
  const double total = (double)counter.GetTotalNumWords();
  for (const auto& wc : counter.GetMapWordCount()) {
    if (!lemmaSign && stopWords.count(wc.first)) continue;
    const double c = (double)wc.second;
    // A word found 3 times among 50 gives 10.5 + 1.2, cut to 11, so 61; its hyphen parts get 9 +
    // 1.08, so 60. From ten occurrences on, the first term stops growing.
    const double r = std::min(c, 10.0) / 10.0;
    add.Word(wc.first, (int)(r * 35 + std::min(5.0, c / total * 20)) + 50);
    add.Parts(wc.first, (int)(r * 30 + std::min(4.0, c / total * 18)) + 50);
  }
}
