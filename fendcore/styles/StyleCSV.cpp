// The CSV text form of a style: one RFC 4180 record whose fields follow a
// fixed, versioned member order. The first field names the version ("v1").
// Switches and other integers are decimal, reals use "%g" (more digits only
// when "%g" would not read back to the same value), booleans are 0/1 and
// every text is quoted. Fields after the last one a version knows are kept
// in m_asFutureStyles and written back unchanged.
//
// v1 field order:
//   v1, font, size, bold, italic, underline, superscript, subscript,
//   smallcaps, caps, colourF, colourB, beforeI, afterI, beforeO, afterO,
//   beforeG, afterG, between, paragraph, alignment, indentNested, indent,
//   indentL, indentR, spaceA, spaceB,
//   4 x border (top, bottom, left, right): style, width, padding, colour,
//   HTML style, content override, Lua modifier,
//   table, tableB, tableE, tableG, row, rowB, rowE, col, colB, colE,
//   table headings, table width, table width unit, cell width, cell width unit,
//   table border (style, width, padding, colour), hidden
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "fendcore/styles/Styles.h"

namespace {

const size_t kV1Fields = 66;

void AddText(std::wstring& out, const std::wstring& s) {
  out += L",\"";
  for (wchar_t c : s) {
    if (c == L'"') out += L'"';
    out += c;
  }
  out += L'"';
}

// The decimal digits "%ld" gives, made here: a style has some thirty
// integers and twenty reals, and the formatted output of the C library
// (through the locale, for wide characters) cost more than the rest of a
// save's style sets.
void AddInt(std::wstring& out, long v) {
  wchar_t buf[24];
  wchar_t* const end = buf + 24;
  wchar_t* p = end;
  unsigned long u = v < 0 ? 0ul - (unsigned long)v : (unsigned long)v;
  do {
    *--p = (wchar_t)(L'0' + u % 10);
    u /= 10;
  } while (u);
  if (v < 0) *--p = L'-';
  out += L',';
  out.append(p, end);
}

void AddReal(std::wstring& out, float f) {
  // A whole number of at most six digits (most sizes, indents and widths)
  // is what "%g" writes: its digits, no point, no exponent, read back
  // exactly. Negative zero keeps its sign through "%g" and goes that way.
  if (f > -1e6f && f < 1e6f && f == (float)(long)f && !(f == 0 && std::signbit(f))) return AddInt(out, (long)f);
  wchar_t buf[64];
  std::swprintf(buf, 64, L"%g", (double)f);
  if (std::wcstof(buf, nullptr) != f) std::swprintf(buf, 64, L"%.9g", (double)f);
  out += L',';
  out += buf;
}

void AddBorder(std::wstring& out, const tcBorder& b) {
  AddInt(out, b.nStyle);
  AddReal(out, b.fWidth);
  AddReal(out, b.fPadding);
  AddText(out, b.sColour);
}

// Splits one RFC 4180 record. Returns false for a malformed text (a quote
// inside an unquoted field, text after a closing quote, an unclosed quote).
bool SplitRecord(const std::wstring& s, std::vector<std::wstring>& fields, std::vector<bool>& quoted) {
  fields.clear();
  quoted.clear();
  size_t i = 0, n = s.size();
  for (;;) {
    std::wstring f;
    bool q = false;
    if (i < n && s[i] == L'"') {
      q = true;
      ++i;
      for (;;) {
        if (i >= n) return false;
        if (s[i] == L'"') {
          if (i + 1 < n && s[i + 1] == L'"') {
            f += L'"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        f += s[i++];
      }
      if (i < n && s[i] != L',') {
        // only a line break may end the record after a quoted field
        size_t j = i;
        while (j < n && (s[j] == L'\r' || s[j] == L'\n')) ++j;
        if (j != n) return false;
        i = n;
      }
    } else {
      while (i < n && s[i] != L',') {
        if (s[i] == L'"') return false;
        if (s[i] == L'\r' || s[i] == L'\n') {
          size_t j = i;
          while (j < n && (s[j] == L'\r' || s[j] == L'\n')) ++j;
          if (j != n) return false;
          i = n;
          break;
        }
        f += s[i++];
      }
    }
    fields.push_back(f);
    quoted.push_back(q);
    if (i >= n) break;
    ++i;  // the comma
    if (i == n) {
      fields.emplace_back();
      quoted.push_back(false);
      break;
    }
  }
  return true;
}

class tcFieldReader {
 public:
  tcFieldReader(const std::vector<std::wstring>& f) : m_f(f) {}
  bool ok() const { return m_ok; }
  std::wstring Text() { return m_i < m_f.size() ? m_f[m_i++] : Fail(); }
  int32_t Int(long lo, long hi) {
    if (m_i >= m_f.size()) return Fail(), 0;
    const std::wstring& s = m_f[m_i++];
    if (s.empty()) return Fail(), 0;
    wchar_t* end = nullptr;
    errno = 0;
    long v = std::wcstol(s.c_str(), &end, 10);
    if (errno || *end || v < lo || v > hi) return Fail(), 0;
    return (int32_t)v;
  }
  bool Bool() { return Int(0, 1) != 0; }
  float Real() {
    if (m_i >= m_f.size()) return Fail(), 0.0f;
    const std::wstring& s = m_f[m_i++];
    if (s.empty()) return Fail(), 0.0f;
    wchar_t* end = nullptr;
    errno = 0;
    float v = std::wcstof(s.c_str(), &end);
    if (errno || *end || v != v) return Fail(), 0.0f;
    return v;
  }
  void Border(tcBorder& b) {
    b.nStyle = Int(BORDER_NONE, BORDER_MAX - 1);
    b.fWidth = Real();
    b.fPadding = Real();
    b.sColour = Text();
  }
  size_t pos() const { return m_i; }

 private:
  std::wstring Fail() {
    m_ok = false;
    return std::wstring();
  }
  const std::vector<std::wstring>& m_f;
  size_t m_i = 0;
  bool m_ok = true;
};

}  // namespace

std::wstring tcStyle::GetStyleAsCSVString() const {
  std::wstring out = L"v1";
  AddText(out, sFont);
  AddReal(out, fSize);
  for (int32_t v : {nB, nI, nU, nSup, nSub, nSC, nC}) AddInt(out, v);
  for (const std::wstring* s : {&sColourF, &sColourB, &sBeforeI, &sAfterI, &sBeforeO, &sAfterO, &sBeforeG,
                                &sAfterG, &sBetween})
    AddText(out, *s);
  AddInt(out, bParagraph ? 1 : 0);
  AddInt(out, eAlignment);
  for (float f : {fIndentNested, fIndent, fIndentL, fIndentR, fSpaceA, fSpaceB}) AddReal(out, f);
  for (const tcBorder* b : {&BorderT, &BorderB, &BorderL, &BorderR}) AddBorder(out, *b);
  AddText(out, sHTMLStyle);
  AddText(out, m_sContentOverride);
  AddText(out, m_sLuaModifier);
  for (bool b : {bTable, bTableB, bTableE, bTableG, bRow, bRowB, bRowE, bCol, bColB, bColE}) AddInt(out, b ? 1 : 0);
  AddText(out, sTableHeadings);
  AddReal(out, fTableWidth);
  AddInt(out, nTableWidthUnit);
  AddReal(out, fCellWidth);
  AddInt(out, nCellWidthUnit);
  AddBorder(out, TableBorder);
  AddInt(out, bHidden ? 1 : 0);
  for (const std::wstring& s : m_asFutureStyles) AddText(out, s);
  return out;
}

bool tcStyle::SetStyleFromCSVString(const std::wstring& s) {
  std::vector<std::wstring> f;
  std::vector<bool> quoted;
  if (!SplitRecord(s, f, quoted)) return false;
  if (f.size() < kV1Fields || f[0] != L"v1" || quoted[0]) return false;

  tcStyle t(*this);  // parse into a copy: the style stays unchanged on failure
  tcFieldReader r(f);
  r.Text();
  t.sFont = r.Text();
  t.fSize = r.Real();
  for (int32_t* v : {&t.nB, &t.nI, &t.nU, &t.nSup, &t.nSub, &t.nSC, &t.nC}) *v = r.Int(STYLE_INHERIT, STYLE_INVERT);
  for (std::wstring* p : {&t.sColourF, &t.sColourB, &t.sBeforeI, &t.sAfterI, &t.sBeforeO, &t.sAfterO, &t.sBeforeG,
                          &t.sAfterG, &t.sBetween})
    *p = r.Text();
  t.bParagraph = r.Bool();
  t.eAlignment = (teAlignment)r.Int(ALIGN_LEFT, ALIGN_JUSTIFY);
  for (float* p : {&t.fIndentNested, &t.fIndent, &t.fIndentL, &t.fIndentR, &t.fSpaceA, &t.fSpaceB}) *p = r.Real();
  for (tcBorder* b : {&t.BorderT, &t.BorderB, &t.BorderL, &t.BorderR}) r.Border(*b);
  t.sHTMLStyle = r.Text();
  t.m_sContentOverride = r.Text();
  std::wstring lua = r.Text();
  for (bool* b : {&t.bTable, &t.bTableB, &t.bTableE, &t.bTableG, &t.bRow, &t.bRowB, &t.bRowE, &t.bCol, &t.bColB,
                  &t.bColE})
    *b = r.Bool();
  t.sTableHeadings = r.Text();
  t.fTableWidth = r.Real();
  t.nTableWidthUnit = r.Int(tUNIT_PT, tUNIT_PIXELS);
  t.fCellWidth = r.Real();
  t.nCellWidthUnit = r.Int(tUNIT_PT, tUNIT_PIXELS);
  r.Border(t.TableBorder);
  t.bHidden = r.Bool();
  if (!r.ok()) return false;
  t.m_asFutureStyles.assign(f.begin() + r.pos(), f.end());
  if (t.m_sLuaModifier != lua) t.SetLuaModifier(lua);

  tcStyles* owner = GetOwner();
  *this = t;
  SetOwner(owner);
  return true;
}
