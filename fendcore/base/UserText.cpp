#include "fendcore/base/UserText.h"

#include <cstdint>
#include <cwctype>

#include <cwchar>
#include <utility>
#include <vector>

#include "fendcore/base/StrUtil.h"

namespace {
const wchar_t* const kStyleCodes = L"bBiIurlk";
bool IsStyleCode(wchar_t c) { return c && std::wcschr(kStyleCodes, c) != nullptr; }
}  // namespace

namespace {

// The markup as the user sees it; with places, after each character or
// code of the markup the length of the text shown so far and where the
// markup goes on.
std::wstring ShownText(const std::wstring& markup, teUserText form, std::vector<std::pair<size_t, size_t>>* places) {
  const bool keepCodes = form == teUserText::Edit || form == teUserText::EditLine;
  const bool oneLine = form == teUserText::EditLine || form == teUserText::Line;
  const std::wstring lineBreak = oneLine ? std::wstring(1, kUserLineBreakMark) : std::wstring(L"\n");
  std::wstring out;
  out.reserve(markup.size());
  for (size_t i = 0; i < markup.size(); ++i) {
    // Where the previous piece ended (the loop's step runs after it).
    if (places) places->emplace_back(out.size(), i);
    const wchar_t c = markup[i];
    if (c == L'\r' || c == L'\n') {
      // A raw line break (older imports) shows as one; a carriage return an
      // XML file kept before a line break ("\r%n") is part of that break.
      if (c == L'\r' && markup.compare(i + 1, 2, L"%n") == 0) continue;
      if (c == L'\r' && i + 1 < markup.size() && markup[i + 1] == L'\n') ++i;
      out += lineBreak;
      continue;
    }
    if (c != L'%' || i + 1 >= markup.size()) {
      out.push_back(c);
      continue;
    }
    const wchar_t n = markup[i + 1];
    if (n == L'%') {
      ++i;
      // In edited text a "%" stays doubled where the next character would
      // otherwise read as a code: another "%" or a style-code letter.
      const wchar_t next = i + 1 < markup.size() ? markup[i + 1] : 0;
      out += keepCodes && (next == L'%' || IsStyleCode(next)) ? L"%%" : L"%";
    } else if (n == L'n') {
      ++i;
      out += lineBreak;
    } else if (IsStyleCode(n)) {
      ++i;
      if (keepCodes) out += {c, n};
    } else {
      out.push_back(c);  // a single "%" of older imports
    }
  }
  if (places) places->emplace_back(out.size(), markup.size());
  return out;
}

}  // namespace

std::wstring tMarkupToUserText(const std::wstring& markup, teUserText form) { return ShownText(markup, form, nullptr); }


std::wstring tUserTextToMarkup(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'\r' || c == L'\n' || c == kUserLineBreakMark) {
      if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
      out += L"%n";
    } else if (c == L'%') {
      const wchar_t n = i + 1 < text.size() ? text[i + 1] : 0;
      if (n == L'%') {
        ++i;
        out += L"%%";
      } else if (IsStyleCode(n)) {
        ++i;
        out += {c, n};
      } else {
        out += L"%%";
      }
    } else {
      out.push_back(c);
    }
  }
  return out;
}


std::wstring tUserTextOverMarkup(const std::wstring& markup, const std::wstring& typed, teUserText form) {
  std::vector<std::pair<size_t, size_t>> places;
  const std::wstring shown = ShownText(markup, form, &places);
  if (shown == typed) return markup;
  // The shown text's start and end that the typed text still has, each at
  // the edge of a piece of the markup.
  size_t head = 0;
  while (head < shown.size() && head < typed.size() && shown[head] == typed[head]) ++head;
  size_t tail = 0;
  while (tail < shown.size() - head && tail < typed.size() - head &&
         shown[shown.size() - 1 - tail] == typed[typed.size() - 1 - tail])
    ++tail;
  size_t headMarkup = 0, headShown = 0, tailMarkup = markup.size(), tailShown = shown.size();
  // Of the places at one length shown, both take the first: a piece shown
  // as nothing (a carriage return before its line break) goes with the
  // break after it.
  for (const auto& [shownLen, markupAt] : places)
    if (shownLen <= head && shownLen > headShown) headShown = shownLen, headMarkup = markupAt;
  for (const auto& [shownLen, markupAt] : places)
    if (shownLen >= shown.size() - tail && markupAt >= headMarkup) {
      tailShown = shownLen, tailMarkup = markupAt;
      break;
    }
  const size_t typedEnd = typed.size() - (shown.size() - tailShown);
  if (tailMarkup < headMarkup || typedEnd < headShown) return tUserTextToMarkup(typed);
  const std::wstring out = markup.substr(0, headMarkup) + tUserTextToMarkup(typed.substr(headShown, typedEnd - headShown)) +
                           markup.substr(tailMarkup);
  // The parts kept must read as the user typed them (a "%" at an edge could
  // make a code of the next letter): else the typed text alone.
  return ShownText(out, form, nullptr) == typed ? out : tUserTextToMarkup(typed);
}

namespace {
constexpr wchar_t kRightToLeftIsolate = 0x2067;
constexpr wchar_t kPopDirectionalIsolate = 0x2069;
}  // namespace

std::wstring tRightToLeftIsolated(const std::wstring& text) {
  if (text.empty()) return text;
  return kRightToLeftIsolate + text + kPopDirectionalIsolate;
}

std::wstring tWithoutRightToLeftIsolate(const std::wstring& text) {
  if (text.size() < 2 || text.front() != kRightToLeftIsolate || text.back() != kPopDirectionalIsolate) return text;
  return text.substr(1, text.size() - 2);
}

bool tIsRightToLeftLetter(wchar_t c) {
  const uint32_t u = static_cast<uint32_t>(c);
  if ((u >= 0x0660 && u <= 0x0669) || (u >= 0x06F0 && u <= 0x06F9)) return false;
  return (u >= 0x0590 && u <= 0x08FF) || (u >= 0xFB1D && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFE) ||
         (u >= 0x10800 && u <= 0x10FFF) || (u >= 0x1E800 && u <= 0x1EFFF) || u == 0x200F;
}

bool tIsLeftToRightLetter(wchar_t c) {
  return c == 0x200E || (!tIsRightToLeftLetter(c) && std::iswalpha(static_cast<wint_t>(c)));
}

int tFirstLetterDirection(const std::wstring& text) {
  for (wchar_t c : text) {
    if (tIsRightToLeftLetter(c)) return 1;
    if (tIsLeftToRightLetter(c)) return -1;
  }
  return 0;
}
