/*
 * Turns HTML into plain text in two passes. The first walks the source, drops tags, comments and
 * the contents of skipped elements, and puts line ends and decoded characters into a raw string.
 * The second squeezes blanks and line ends while copying that string to the result. Input that
 * breaks off inside a tag, comment or skipped element loses the rest from there on, while the text
 * before it is kept.
 */
#include "common/HtmlText.h"

#include <cwctype>

#include "fendcore/base/StrUtil.h"

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == 0xA0; }

// The lower-case tag name of a tag's text ("br", "/p", "!--").
std::wstring TagName(const std::wstring& tag) {
  // A leading slash stays part of the name, which lets callers tell end tags apart: "/P class=x"
  // gives "/p", and "br/" gives "br".
  size_t i = 0;
  std::wstring name;
  if (i < tag.size() && tag[i] == L'/') name += tag[i++];
  while (i < tag.size() && !IsBlank(tag[i]) && tag[i] != L'/' && tag[i] != L'>')
    name += static_cast<wchar_t>(std::towlower(tag[i++]));
  return name;
}

bool BreaksLine(const std::wstring& name) {
  static const wchar_t* const names[] = {L"br", L"p", L"/p", L"div", L"/div", L"tr", L"/tr", L"li", L"/li",
                                          L"h1", L"/h1", L"h2", L"/h2", L"h3", L"/h3", L"table", L"/table", L"hr"};
  for (const wchar_t* n : names)
    if (name == n) return true;
  return false;
}

void AppendEntity(const std::wstring& entity, std::wstring& out) {
  if (entity.size() > 1 && entity[0] == L'#') {
    unsigned long code = 0;
    if (entity[1] == L'x' || entity[1] == L'X')
      code = std::wcstoul(entity.c_str() + 2, nullptr, 16);
    else
      code = std::wcstoul(entity.c_str() + 1, nullptr, 10);
    // Zero, surrogates and values above 0x10FFFF add nothing; "#65" and "#x41" both give "A".
    if (code > 0 && code < 0x110000 && !(code >= 0xD800 && code < 0xE000)) out += static_cast<wchar_t>(code);
    return;
  }
  static const struct {
    const wchar_t* name;
    wchar_t c;
  } named[] = {{L"lt", L'<'}, {L"gt", L'>'}, {L"amp", L'&'}, {L"quot", L'"'}, {L"apos", L'\''}, {L"nbsp", L' '}};
  for (const auto& n : named)
    if (entity == n.name) {
      out += n.c;
      return;
    }
  // An unknown name goes back as it was written, so no text is lost.
  out += L'&' + entity + L';';
}

}  // namespace

std::wstring tHTMLStringToTextString(const std::wstring& html) {
  std::wstring raw;
  raw.reserve(html.size());
  std::wstring skipUntil;  // the end tag that ends a skipped element
  for (size_t i = 0; i < html.size();) {
    const wchar_t c = html[i];
    if (!skipUntil.empty()) {
      // Script and style text ends only at its own end tag.
      size_t end = i;
      while ((end = html.find(L"</", end)) != std::wstring::npos) {
        const size_t close = html.find(L'>', end);
        if (close == std::wstring::npos) break;
        // The name includes the slash, so an end tag "/b" inside a script differs from "/script"
        // and the search moves on past it.
        if (TagName(html.substr(end + 1, close - end - 1)) == skipUntil) break;
        end += 2;
      }
      if (end == std::wstring::npos) break;
      const size_t close = html.find(L'>', end);
      if (close == std::wstring::npos) break;
      i = close + 1;
      skipUntil.clear();
      continue;
    }
    if (c == L'<') {
      // Comments come before the general tag case because they may contain ">".
      if (html.compare(i, 4, L"<!--") == 0) {
        const size_t end = html.find(L"-->", i + 4);
        i = end == std::wstring::npos ? html.size() : end + 3;
        continue;
      }
      const size_t end = html.find(L'>', i + 1);
      if (end == std::wstring::npos) break;
      const std::wstring name = TagName(html.substr(i + 1, end - i - 1));
      i = end + 1;
      if (!skipUntil.empty()) {
        if (name == skipUntil) skipUntil.clear();
        continue;
      }
      if (name == L"script" || name == L"style" || name == L"head" || name == L"title") {
        skipUntil = L"/" + name;
        continue;
      }
      if (BreaksLine(name)) raw += L'\n';
      continue;
    }
    if (!skipUntil.empty()) {
      ++i;
      continue;
    }
    if (c == L'&') {
      const size_t semi = html.find(L';', i + 1);
      // The limit keeps a plain ampersand from pairing with a distant semicolon. In "a & b; c" the
      // distance is 3, so " b" is looked up, found unknown and written back unchanged.
      if (semi != std::wstring::npos && semi - i <= 10) {
        AppendEntity(html.substr(i + 1, semi - i - 1), raw);
        i = semi + 1;
        continue;
      }
    }
    // Line ends in the source are blanks to a reader.
    raw += (c == L'\r' || c == L'\n' || c == L'\t') ? L' ' : c;
    ++i;
  }
  // One blank between words, no blanks around line ends, no empty lines
  // at either end.
  std::wstring out;
  out.reserve(raw.size());
  for (wchar_t c : raw) {
    if (c == L'\n') {
      while (!out.empty() && out.back() == L' ') out.pop_back();
      // At most two line ends in a row are kept, that is one empty line: raw "\na\n\n\nb\n" ends
      // as "a\n\nb".
      if (!out.empty() && !(out.size() >= 2 && out[out.size() - 1] == L'\n' && out[out.size() - 2] == L'\n'))
        out += L'\n';
      continue;
    }
    if (c == L' ' || c == 0xA0) {
      if (out.empty() || out.back() == L' ' || out.back() == L'\n') continue;
      out += L' ';
      continue;
    }
    out += c;
  }
  while (!out.empty() && (out.back() == L' ' || out.back() == L'\n')) out.pop_back();
  return out;
}
