/*
 * These helpers mostly work on wide strings and report a change through their return value or an
 * output parameter. Reference expansion runs on three levels: ReplaceMatches does the editing, the
 * string functions supply the value rules, and tExpandNumericEntities applies both to a document
 * field. Replace-as-you-type is split in two: tReplaceAsYouTypeRules fetches rules through the
 * registered callbacks, and tRAYT matches them against typed text. The shared state is the
 * registered field options and g_UnicodeBlocks; both start empty and have to be filled before they
 * are of use.
 */
#include "common/TextUtils.h"

#include <wx/defs.h>
#include <wx/string.h>

#include <algorithm>
#include <cstdint>

#include "fendcore/base/Hex.h"
#include "fendcore/base/Regex.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Node.h"
#include "fendcore/unicode/UnicodeDB.h"

unsigned tLevenshteinDistance(const std::wstring& a, const std::wstring& b, unsigned deleteCost, unsigned insertCost,
                              unsigned substituteCost, const std::function<bool()>& stopped) {
  const size_t m = b.size();
  // prev[k] holds the cost of turning the part of a read so far into the first k characters of b,
  // so two rows are enough.
  std::vector<unsigned> prev(m + 1), cur(m + 1);
  for (size_t k = 0; k <= m; ++k)
    prev[k] = unsigned(k) * insertCost;
  for (wchar_t ca : a) {
    if (stopped && stopped())
      return kLevenshteinStopped;
    cur[0] = prev[0] + deleteCost;
    for (size_t k = 1; k <= m; ++k) {
      const unsigned diagonal = prev[k - 1] + (ca == b[k - 1] ? 0 : substituteCost);
      cur[k] = std::min({diagonal, cur[k - 1] + insertCost, prev[k] + deleteCost});
    }
    // The finished row becomes prev, which is why the result is read from prev after the loop; the
    // old row is overwritten next time round.
    prev.swap(cur);
  }
  return prev[m];
}

unsigned tLevenshteinDistance(const std::wstring& a, const std::wstring& b, unsigned deleteCost, unsigned insertCost,
                              unsigned substituteCost, unsigned transposeCost, const std::function<bool()>& stopped) {
  const size_t n = a.size(), m = b.size();
  if (n == 0)
    return unsigned(m);
  if (m == 0)
    return unsigned(n);
  // Rows i - 2, i - 1 and i of the table.
  std::vector<unsigned> before(m + 1), prev(m + 1), cur(m + 1);
  for (size_t k = 0; k <= m; ++k)
    prev[k] = unsigned(k);
  for (size_t i = 1; i <= n; ++i) {
    if (stopped && stopped())
      return kLevenshteinStopped;
    cur[0] = unsigned(i);
    for (size_t k = 1; k <= m; ++k) {
      unsigned v = std::min({prev[k - 1] + (a[i - 1] == b[k - 1] ? 0 : substituteCost), cur[k - 1] + insertCost,
                             prev[k] + deleteCost});
      // Both texts need two characters before this point's pair, so before[k - 2] is a finished
      // cell. With unit costs "abc" to "acb" costs 1, as the pair is swapped at i = k = 3, while
      // "ab" to "ba" costs 2. Each character that does not match its swapped partner adds 1.
      if (i > 2 && k > 2) {
        const unsigned t = before[k - 2] + transposeCost + (a[i - 2] != b[k - 1] ? 1 : 0) +
                           (b[k - 2] != a[i - 1] ? 1 : 0);
        v = std::min(v, t);
      }
      cur[k] = v;
    }
    // After the two swaps before is row i - 1, prev is row i, and cur is the oldest row, free to
    // be overwritten.
    before.swap(prev);
    prev.swap(cur);
  }
  return prev[m];
}

// "Robert" gives R163: B, R and T add 1, 6 and 3, and the vowels add nothing. Short codes are
// padded with zeros, so "Lee" gives L000.
std::wstring tSoundex(const std::wstring& text) {
  static const char kCodes[] = "01230120022455012623010202";
  const std::wstring up = tMakeUpper(text);
  // A comma ends the walk, the first character included.
  if (up.empty() || up[0] == L',')
    return std::wstring();
  std::wstring code(1, up[0]);
  wchar_t previous = up[0];
  for (size_t i = 1; i < up.size() && code.size() < 4; ++i) {
    const wchar_t c = up[i];
    if (c == L',')
      break;
    // The range test keeps the index into kCodes within its 26 entries. Skipped characters leave
    // previous alone, so a letter repeated across a hyphen still counts as a repeat.
    if (c < L'A' || c > L'Z' || c == previous)
      continue;
    previous = c;
    const wchar_t digit = wchar_t(kCodes[c - L'A']);
    // The comparison is with the last digit written, not the last letter read, so letters coded 0
    // do not separate equal digits: "Tymczak" gives T520.
    if (digit != L'0' && digit != code.back())
      code += digit;
  }
  code.resize(4, L'0');
  return code;
}

namespace {
// Surrogates are refused because they are halves of a UTF-16 pair, not characters.
bool IsValidCodePoint(uint32_t c) { return c != 0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Replaces each match from the last to the first; value() reads a match and
// gives the replacement, or false to leave the match as written.
template <class F>
bool ReplaceMatches(std::wstring& text, const std::wstring& pattern, F value) {
  if (text.empty())
    return false;
  const std::vector<tcMatch> matches = tRegSearch(text, pattern);
  bool changed = false;
  // Going backwards keeps the positions of the matches still to come valid, since a replacement
  // may change the length of the text after them.
  for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
    std::wstring replacement;
    if (!value(it->GetStrW(), replacement))
      continue;
    text.replace(size_t(it->GetPos()), size_t(it->GetLen()), replacement);
    changed = true;
  }
  return changed;
}
}  // namespace

bool tStrExpandHexEntities(std::wstring& text) {
  return ReplaceMatches(text, L"(&#x[0-9a-fA-F]+;)", [](const std::wstring& m, std::wstring& out) {
    uint64_t v = 0;
    // The loop skips "&#x" and stops before the semicolon: "&#x41;" gives 4 * 16 + 1 = 65, the
    // letter A. Setting bit 0x20 folds A-F to a-f. Leaving as soon as the value is too large keeps
    // a long run of digits from overflowing.
    for (size_t i = 3; i + 1 < m.size(); ++i) {
      const wchar_t c = m[i];
      v = v * 16 + unsigned(c <= L'9' ? c - L'0' : (c | 0x20) - L'a' + 10);
      if (v > 0x10FFFF)
        return false;
    }
    // An empty replacement with true deletes the reference and counts as a change.
    if (v == 0) {
      out.clear();
      return true;
    }
    if (!IsValidCodePoint(uint32_t(v)))
      return false;
    out.assign(1, wchar_t(v));
    return true;
  });
}

bool tStrExpandNumericEntities(std::wstring& text) {
  return ReplaceMatches(text, L"&([0-9]+);", [](const std::wstring& m, std::wstring& out) {
    uint32_t v = 0;  // the low 16 bits of the value, kept while reading
    // Masking at each step gives the same low bits as masking at the end, without overflow.
    // "&65601;" becomes 65, the letter A; "&65536;" becomes 0 and so stays as written.
    for (size_t i = 1; i + 1 < m.size(); ++i)
      v = (v * 10 + unsigned(m[i] - L'0')) & 0xFFFF;
    if (!IsValidCodePoint(v))
      return false;
    out.assign(1, wchar_t(v));
    return true;
  });
}

bool tStrExpandNumericEntities(wxString& text) {
  std::wstring s = text.ToStdWstring();
  if (!tStrExpandNumericEntities(s))
    return false;
  text = wxString(s);
  return true;
}

bool tExpandNumericEntities(tcNode* node, const tcAttribute* attribute) {
  if (!node)
    return false;
  std::wstring text;
  tcText* textNode = nullptr;
  // A text node takes precedence: attribute is then ignored and may be null.
  if (node->GetClassType() == NODE_TEXTNODE) {
    textNode = static_cast<tcText*>(node);
    text = textNode->GetTextW();
  } else if (attribute && node->GetElement()) {
    text = node->GetAttributeDisplayAsString(attribute, L",");
  } else {
    return false;
  }
  if (text.empty())
    return false;
  // Both passes must run, so their results are kept apart rather than joined with a
  // short-circuiting "or". The order matters too: "&38;#x41;" first becomes "&#x41;" and then "A".
  const bool decimal = tStrExpandNumericEntities(text);
  const bool hex = tStrExpandHexEntities(text);
  if (!decimal && !hex)
    return false;
  if (textNode)
    textNode->SetText(text);
  else
    node->SetAttributeDisplayByString(attribute, text, false, L",");
  return true;
}

namespace {
bool EndsWith(const std::wstring& s, const std::wstring& tail) {
  // The size test comes first because the subtraction is unsigned and would wrap for a tail longer
  // than s.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The longest non-empty rule text of the kind that ends s; the first in list
// order among equally long ones.
const tsRAYTRule* LongestEnding(const std::vector<tsRAYTRule>& rules, bool wordRule, const std::wstring& s) {
  // The result points into rules and is valid only while that list is unchanged.
  const tsRAYTRule* best = nullptr;
  for (const tsRAYTRule& r : rules) {
    if (r.bWordRule != wordRule || r.sText.empty() || !EndsWith(s, r.sText))
      continue;
    if (!best || r.sText.size() > best->sText.size())
      best = &r;
  }
  return best;
}
}  // namespace

bool tRAYT(const std::vector<tsRAYTRule>& rules, const std::wstring& beforeCaret, int typed, int& caretPos,
           std::wstring& replacement) {
  tcDebugInfo scope("tRAYT");
  replacement.clear();
  std::wstring s = beforeCaret;
  s += wchar_t(typed);
  if (const tsRAYTRule* r = LongestEnding(rules, false, s)) {
    // The typed character is not in the field yet, hence the extra 1. With rule text "(c)", "(c"
    // before the caret and ")" typed, the caret goes from 2 to 0, and the caller replaces those
    // two characters.
    caretPos += 1 - int(r->sText.size());
    replacement = r->sReplacement;
    return true;
  }
  // Word rules are tried only when no other rule matched, and against the text without the typed
  // character. For "teh" and a space the caret goes from 3 to 0; the result stays false so that
  // the space is still inserted.
  if (typed == 32 || typed == 44 || typed == 46 || typed == 59) {
    if (const tsRAYTRule* r = LongestEnding(rules, true, beforeCaret)) {
      caretPos -= int(r->sText.size());
      replacement = r->sReplacement;
    }
  }
  return false;
}

std::string tPlovCommandsHexLink(const std::wstring& commands) {
  const std::string utf8 = tToUTF8(commands);
  // The link carries the hexadecimal form of the UTF-8 bytes, so "A" becomes 41; the outer tToUTF8
  // only narrows the digits.
  return "plov://COMMANDS_HEX/" + tToUTF8(tBinToHex(utf8.data(), utf8.size()));
}

bool tIsNonEditingKey(int keyCode) {
  switch (keyCode) {
    case 9:
    case 300:
    case 308:
    case 309:
    case 310:
    case 366:
    case 367:
      return true;
    default:
      return (keyCode >= 312 && keyCode <= 318) || (keyCode >= 393 && keyCode <= 395);
  }
}

bool tKeyEditsText(const tsFieldKey& key, bool multiLine) {
  const int code = key.code;
  // Deletion and Enter are decided before the general Ctrl test below, which would otherwise
  // answer false for Ctrl+Backspace.
  if (code == WXK_BACK || code == WXK_DELETE || code == WXK_NUMPAD_DELETE) return !key.alt;
  if (code == WXK_RETURN || code == WXK_NUMPAD_ENTER) return multiLine && !key.ctrl && !key.alt;
  if ((code == WXK_INSERT || code == WXK_NUMPAD_INSERT) && key.shift && !key.ctrl && !key.alt) return true;
  if (key.ctrl && !key.alt) {
    // Ctrl with a letter arrives as the control character (V 22, X 24,
    // Y 25, Z 26) or as the letter.
    for (int letter : {'V', 'X', 'Y', 'Z'})
      if (code == letter - 'A' + 1 || code == letter || code == letter - 'A' + 'a') return true;
    return false;
  }
  if (key.alt) return false;
  // Keys are ruled out by code before the character is looked at, so one that also carries a
  // printable character is still refused.
  if (tIsNonEditingKey(code) || (code >= WXK_F1 && code <= WXK_F24)) return false;
  return key.character >= 32 && key.character != 127;
}

float tGetUTF8Likelihood(const void* data, size_t length) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  int invalid = 0, ascii = 0, two = 0, three = 0, four = 0;
  auto continuation = [&](size_t i) { return (p[i] & 0xC0) == 0x80; };
  size_t i = 0;
  while (i < length) {
    const unsigned char c = p[i];
    size_t extra = 0;
    if (c < 0x80) {
      ++ascii;
      ++i;
      continue;
    }
    // The lead byte's high bits tell how many continuation bytes must follow: C3 needs one, E2 two
    // and F0 three.
    if ((c & 0xE0) == 0xC0)
      extra = 1;
    else if ((c & 0xF0) == 0xE0)
      extra = 2;
    else if ((c & 0xF8) == 0xF0)
      extra = 3;
    if (extra == 0) {  // stray continuation byte or 11111xxx
      ++invalid;
      ++i;
      continue;
    }
    if (i + extra >= length) {
      // Cut off by the end of the buffer (a file's first block read alone):
      // neither the lead byte nor the continuation bytes after it count.
      ++i;
      while (i < length && continuation(i))
        ++i;
      continue;
    }
    bool ok = true;
    for (size_t k = 1; k <= extra; ++k)
      ok = ok && continuation(i + k);
    if (!ok) {
      ++invalid;
      // Only the lead byte is skipped, so the bytes after it are judged afresh: in C3 41 the C3 is
      // invalid and the 41 counts as ASCII.
      ++i;
      continue;
    }
    (extra == 1 ? two : extra == 2 ? three : four)++;
    i += extra + 1;
  }
  kwLog(L"UTF8: %d [%d, %d, %d, %d]", invalid, ascii, two, three, four);
  if (invalid)
    return 0.0f;
  // A buffer whose only high bytes belong to a cut-off sequence also scores 0.95, as nothing was
  // counted for it.
  return (two || three || four) ? 1.0f : 0.95f;
}

// The read-only table of Unicode blocks, loaded once.
std::vector<tsUnicodeBlock> g_UnicodeBlocks;

bool tInitUnicodeBlocks() {
  // The assignment copies the rows, so calling this again replaces them rather than adding
  // duplicates.
  g_UnicodeBlocks = tcUnicodeDatabase::GetBlockTable();
  return true;
}

namespace {
tsTextFieldOptions& TextFieldOptions() {
  // A function-local static is built on first use, so options can be registered even while other
  // files' globals are being initialised.
  static tsTextFieldOptions options;
  return options;
}
}  // namespace

void tSetTextFieldOptions(const tsTextFieldOptions& options) { TextFieldOptions() = options; }
const tsTextFieldOptions& tTextFieldOptions() { return TextFieldOptions(); }

bool tReplaceAsYouTypeRules(std::vector<tsRAYTRule>& rules) {
  // Clearing first means that a missing callback leaves no rules from an earlier call behind.
  rules.clear();
  const tsTextFieldOptions& o = TextFieldOptions();
  return o.raytRules && o.raytRules(rules) && !rules.empty();
}
