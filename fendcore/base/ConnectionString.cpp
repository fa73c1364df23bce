#include "fendcore/base/ConnectionString.h"

#include <cwctype>
#include <vector>

namespace {

// One attribute of a connection string as it stands in the text: [begin,
// end) includes its ";" when one follows; the value's text without the
// braces (and with "}}" undone) in value.
struct tsAttribute {
  size_t begin = 0, end = 0;
  size_t valueEnd = 0;  // just past the value (its closing brace)
  std::wstring key;  // lower case, blanks around it dropped
  std::wstring value;
  bool hasKey = false;  // false for a tail without "="
};

std::wstring Trimmed(const std::wstring& s) {
  const size_t a = s.find_first_not_of(L" \t");
  if (a == std::wstring::npos) return std::wstring();
  const size_t b = s.find_last_not_of(L" \t");
  return s.substr(a, b - a + 1);
}

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

std::vector<tsAttribute> Parse(const std::wstring& text) {
  std::vector<tsAttribute> out;
  size_t i = 0;
  while (i < text.size()) {
    tsAttribute a;
    a.begin = i;
    const size_t eq = text.find(L'=', i);
    const size_t semi = text.find(L';', i);
    if (eq == std::wstring::npos || (semi != std::wstring::npos && semi < eq)) {
      // A piece without "=": kept as it stands.
      a.end = semi == std::wstring::npos ? text.size() : semi + 1;
      out.push_back(a);
      i = a.end;
      continue;
    }
    a.hasKey = true;
    a.key = Lower(Trimmed(text.substr(i, eq - i)));
    size_t j = eq + 1;
    while (j < text.size() && (text[j] == L' ' || text[j] == L'\t')) ++j;
    if (j < text.size() && text[j] == L'{') {
      // In braces: "}}" is a "}", a single "}" ends the value.
      ++j;
      while (j < text.size()) {
        if (text[j] == L'}') {
          if (j + 1 < text.size() && text[j + 1] == L'}') {
            a.value += L'}';
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        a.value += text[j++];
      }
      a.valueEnd = j;
      // Anything up to the next ";" belongs to this attribute too.
      const size_t next = text.find(L';', j);
      a.end = next == std::wstring::npos ? text.size() : next + 1;
    } else {
      const size_t next = text.find(L';', j);
      a.valueEnd = next == std::wstring::npos ? text.size() : next;
      a.value = text.substr(j, a.valueEnd - j);
      a.end = next == std::wstring::npos ? text.size() : next + 1;
    }
    out.push_back(a);
    i = a.end;
  }
  return out;
}

bool IsSecret(const tsAttribute& a) { return a.hasKey && (a.key == L"pwd" || a.key == L"password"); }

}  // namespace

bool tIsConnectionString(const std::wstring& text) { return text.find(L'=') != std::wstring::npos; }

std::wstring tMaskConnectionString(const std::wstring& text) {
  if (!tIsConnectionString(text)) return text;
  std::wstring out;
  for (const tsAttribute& a : Parse(text)) {
    if (!IsSecret(a)) {
      out += text.substr(a.begin, a.end - a.begin);
      continue;
    }
    // What follows a value in braces (a data source's "|prefix") stays.
    out += text.substr(a.begin, text.find(L'=', a.begin) + 1 - a.begin) + L"***" +
           text.substr(a.valueEnd, a.end - a.valueEnd);
  }
  return out;
}

bool tSplitConnectionSecret(const std::wstring& text, std::wstring& rest, std::wstring& secret) {
  rest = text;
  secret.clear();
  if (!tIsConnectionString(text)) return false;
  bool found = false;
  std::wstring kept;
  for (const tsAttribute& a : Parse(text)) {
    if (IsSecret(a)) {
      secret = a.value;
      found = true;
    } else {
      kept += text.substr(a.begin, a.end - a.begin);
    }
  }
  if (!found) return false;
  // No ";" left dangling where the secret was the last attribute.
  while (!kept.empty() && kept.back() == L';') kept.pop_back();
  rest = kept;
  return true;
}

std::wstring tConnectionStringValue(const std::wstring& text, const std::wstring& key, const std::wstring& otherKey) {
  if (!tIsConnectionString(text)) return std::wstring();
  const std::wstring k = Lower(key), o = Lower(otherKey);
  for (const tsAttribute& a : Parse(text))
    if (a.hasKey && (a.key == k || (!o.empty() && a.key == o))) return a.value;
  return std::wstring();
}

std::wstring tConnectionValue(const std::wstring& value) {
  const bool plain = value.find_first_of(L";{}") == std::wstring::npos &&
                     (value.empty() || (!std::iswspace(value.front()) && !std::iswspace(value.back())));
  return plain ? value : tQuoteConnectionValue(value);
}

std::wstring tQuoteConnectionValue(const std::wstring& value) {
  std::wstring out = L"{";
  for (wchar_t c : value) {
    out += c;
    if (c == L'}') out += L'}';
  }
  return out + L"}";
}

namespace {

// Where the user information of "scheme://user:password@host/..." (or of
// "user:password@host/..." without a scheme) stands: from begin to the "@"
// at. False when there is none (a "me@work.nomyra" without a scheme or a
// password is a name, not credentials).
bool FindCredentials(const std::wstring& text, size_t& begin, size_t& at, bool& hasPassword) {
  begin = 0;
  bool scheme = false;
  const size_t sep = text.find(L"://");
  if (sep != std::wstring::npos) {
    begin = sep + 3;
    scheme = true;
  }
  size_t end = text.find_first_of(L"/\\", begin);
  if (end == std::wstring::npos) end = text.size();
  at = text.rfind(L'@', end == 0 ? 0 : end - 1);
  if (at == std::wstring::npos || at < begin || at >= end) return false;
  hasPassword = text.find(L':', begin) < at;
  return hasPassword || scheme;
}

}  // namespace

std::wstring tMaskCredentials(const std::wstring& text) {
  size_t begin = 0, at = 0;
  bool hasPassword = false;
  if (!FindCredentials(text, begin, at, hasPassword)) return text;
  return text.substr(0, begin) + (hasPassword ? L"***:***" : L"***") + text.substr(at);
}

std::wstring tDropCredentials(const std::wstring& text) {
  size_t begin = 0, at = 0;
  bool hasPassword = false;
  if (!FindCredentials(text, begin, at, hasPassword)) return text;
  return text.substr(0, begin) + text.substr(at + 1);
}
