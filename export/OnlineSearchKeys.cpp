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

bool SearchKey::operator<(const SearchKey& o) const {
  if (nEntryID != o.nEntryID) return nEntryID < o.nEntryID;
  if (nScore != o.nScore) return nScore > o.nScore;
  if (nTitleID != o.nTitleID) return nTitleID < o.nTitleID;
  if (nNodeID != o.nNodeID) return nNodeID < o.nNodeID;
  return sWord < o.sWord;
}

std::wstring EscapeSQLText(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size() + 8);
  for (wchar_t c : text) {
    out += c;
    if (c == L'\'' || c == L'\\') out += c;
  }
  return out;
}

std::wstring tStripOnlineMarkupCodes(const std::wstring& text) {
  std::wstring t = text;
  for (const wchar_t* code : {L"%i", L"%b", L"%u", L"%s", L"%l", L"%I", L"%B"}) tStrReplace(t, code, L"");
  tStrReplace(t, L"%n", L" ");
  return t;
}

std::wstring tNormaliseFullText(const std::wstring& text) {
  std::wstring t = L" " + tStrToLower(text) + L" ";
  for (const wchar_t* s : {L"\r", L"\n", L",", L".", L"- ", L"+"}) tStrReplace(t, s, L" ");
  tStrReplace(t, L"\u00B7", L"");
  for (const wchar_t* s : {L"=", L"*", L"^", L"/", L"\"", L";", L":", L"&", L"0", L"1", L"2", L"3", L"4", L"5", L"6",
                           L"7", L"8", L"9", L"%", L"#", L"@", L"'", L"(", L")", L"{", L"}", L"[", L"]", L"|", L"_"})
    tStrReplace(t, s, L" ");
  for (int round = 0; round < 2; ++round) {
    t = tRegReplaceW(t, L" ([^ ]) ", L" \\1___ ");
    t = tRegReplaceW(t, L" ([^ ][^ ]) ", L" \\1__ ");
    t = tRegReplaceW(t, L" ([^ ][^ ][^ ]) ", L" \\1_ ");
  }
  while (t.find(L"  ") != std::wstring::npos) tStrReplace(t, L"  ", L" ");
  return t;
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
  if (text.empty() || !headword) {
    tStrReplace(text, L"+", L" ");
  } else {
    tStrReplace(text, L"+", L"");
    tStrReplace(text, L"\u00B7", L"");
  }
  tStrTrim(text);
  tStrReplace(text, L"  ", L" ");

  if (headword) {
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
        add.Word(wc.first, (int)(share * 5) + 90);
        add.Parts(wc.first, (int)(share * 4) + 90);
      }
  }

  for (const std::wstring& p : settings.Prefixes)
    if (!p.empty() && tStrStartsWithW(text, p)) text.erase(0, p.size());
  for (const std::wstring& s : settings.Suffixes)
    if (!s.empty() && text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0)
      text.erase(text.size() - s.size());
  if (text != cleaned && !text.empty() && headword) add.Phrase(text);

  for (const auto& kv : settings.Replacements)
    if (!kv.first.empty()) tStrReplace(text, kv.first, kv.second);
  text = Trimmed(tStrToLower(text));

  tcWordCounter counter;
  counter.CountWords(text, true);
  if (counter.GetTotalNumWords() == 0) return;
  const bool lemmaSign = source && source->GetElementTypeID() == 4 && attribute && attribute->GetID() == 1;
  const double total = (double)counter.GetTotalNumWords();
  for (const auto& wc : counter.GetMapWordCount()) {
    if (!lemmaSign && stopWords.count(wc.first)) continue;
    const double c = (double)wc.second;
    const double r = std::min(c, 10.0) / 10.0;
    add.Word(wc.first, (int)(r * 35 + std::min(5.0, c / total * 20)) + 50);
    add.Parts(wc.first, (int)(r * 30 + std::min(4.0, c / total * 18)) + 50);
  }
}
