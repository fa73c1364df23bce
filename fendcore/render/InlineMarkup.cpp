/*
 * Cuts a text with percent markup into a flat list of text, line break, open and close pieces. One
 * pass over the characters keeps the open toggles in order, and neighbouring literal characters
 * share one text piece. With a null code list no letter is a toggle.
 */
#include "fendcore/render/InlineMarkup.h"

#include <algorithm>
#include <cwchar>

const wchar_t* const kInlineMarkupCodes = L"iIbBurlk";

std::vector<tsMarkupPiece> tParseInlineMarkup(const std::wstring& s, const wchar_t* codes) {
  std::vector<tsMarkupPiece> out;
  std::vector<wchar_t> open;  // outermost first
  auto text = [&](wchar_t c) {
    if (out.empty() || out.back().kind != tsMarkupPiece::TEXT) out.push_back(tsMarkupPiece());
    out.back().text += c;
  };
  auto tag = [&](tsMarkupPiece::eKind kind, wchar_t code) {
    tsMarkupPiece p;
    p.kind = kind;
    p.code = code;
    out.push_back(p);
  };
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != L'%' || i + 1 >= s.size()) {
      text(s[i]);
      continue;
    }
    wchar_t c = s[i + 1];
    if (c == L'%') {
      text(L'%');
      ++i;
    } else if (c == L'n') {
      tag(tsMarkupPiece::LINEBREAK, 0);
      ++i;
    } else if (codes && std::wcschr(codes, c)) {
      ++i;
      auto pos = std::find(open.begin(), open.end(), c);
      if (pos == open.end()) {
        tag(tsMarkupPiece::OPEN, c);
        open.push_back(c);
        continue;
      }
      // Copied because the erase below removes them from open. "%bx%iy%bz" gives open b, x, open
      // i, y, close i, close b, open i, z, close i.
      std::vector<wchar_t> inner(pos + 1, open.end());
      for (auto it = inner.rbegin(); it != inner.rend(); ++it) tag(tsMarkupPiece::CLOSE, *it);
      tag(tsMarkupPiece::CLOSE, c);
      open.erase(pos, open.end());
      for (wchar_t x : inner) {
        tag(tsMarkupPiece::OPEN, x);
        open.push_back(x);
      }
    } else {
      text(L'%');
    }
  }
  for (auto it = open.rbegin(); it != open.rend(); ++it) tag(tsMarkupPiece::CLOSE, *it);
  return out;
}
