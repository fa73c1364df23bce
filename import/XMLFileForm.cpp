#include "import/XMLFileForm.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/Threads.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"

namespace {

const wchar_t* const kEncodingProperty = L"XMLEncoding";
const wchar_t* const kByteOrderMarkProperty = L"XMLByteOrderMark";
const wchar_t* const kLineEndProperty = L"XMLLineEnd";
const wchar_t* const kDeclarationProperty = L"XMLDeclaration";
const wchar_t* const kDeclarationLineProperty = L"XMLDeclarationEndsLine";  // "0" only: absent is a line end

bool SameNoCase(const std::wstring& a, const wchar_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return i == a.size() && !b[i];
}

bool IsUTF8Name(const std::wstring& name) { return name.empty() || SameNoCase(name, L"UTF-8") || SameNoCase(name, L"UTF8"); }

// The value of the declaration's encoding, as written ("" for none).
std::wstring DeclaredEncoding(const std::wstring& decl) {
  const size_t at = decl.find(L"encoding");
  if (at == std::wstring::npos) return std::wstring();
  size_t i = at + 8;
  while (i < decl.size() && (decl[i] == L' ' || decl[i] == L'\t' || decl[i] == L'\n' || decl[i] == L'\r')) ++i;
  if (i >= decl.size() || decl[i] != L'=') return std::wstring();
  ++i;
  while (i < decl.size() && (decl[i] == L' ' || decl[i] == L'\t' || decl[i] == L'\n' || decl[i] == L'\r')) ++i;
  if (i >= decl.size() || (decl[i] != L'"' && decl[i] != L'\'')) return std::wstring();
  const size_t end = decl.find(decl[i], i + 1);
  return end == std::wstring::npos ? std::wstring() : decl.substr(i + 1, end - i - 1);
}

// A code page through the C library's converter: the bytes of each
// character, looked up once.
class tcCodePage {
 public:
  explicit tcCodePage(const std::wstring& name) : m_cd(iconv_open(tToUTF8(name).c_str(), "UTF-32LE")) {}
  ~tcCodePage() {
    if (Ok()) iconv_close(m_cd);
  }
  tcCodePage(const tcCodePage&) = delete;
  tcCodePage& operator=(const tcCodePage&) = delete;
  bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

  // Appends the bytes of c; false when the code page has none for it.
  bool Put(wchar_t c, std::string& out) {
    auto known = m_Known.find(c);
    if (known == m_Known.end()) known = m_Known.emplace(c, Convert(c)).first;
    if (!known->second.first) return false;
    out += known->second.second;
    return true;
  }

 private:
  std::pair<bool, std::string> Convert(wchar_t c) {
    const uint32_t u = static_cast<uint32_t>(c);
    char in[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF), static_cast<char>((u >> 16) & 0xFF),
                  static_cast<char>(u >> 24)};
    char buf[32];
    char* ip = in;
    char* op = buf;
    size_t inLeft = sizeof in, outLeft = sizeof buf;
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    const size_t r = iconv(m_cd, &ip, &inLeft, &op, &outLeft);
    // A converter that substitutes a character (counted as irreversible)
    // has no byte for it either.
    if (r == static_cast<size_t>(-1) || r > 0 || inLeft != 0) return {false, std::string()};
    // Back to the initial shift state, so that each character's bytes stand alone.
    if (iconv(m_cd, nullptr, nullptr, &op, &outLeft) == static_cast<size_t>(-1)) return {false, std::string()};
    return {true, std::string(buf, op)};
  }

  iconv_t m_cd;
  std::unordered_map<wchar_t, std::pair<bool, std::string>> m_Known;
};

bool StartsAt(const std::wstring& s, size_t i, const wchar_t* what) {
  return i <= s.size() && s.compare(i, wcslen(what), what) == 0;
}

// Where the markup closed by close, searched from from, ends (the text's
// end when it is not closed).
size_t EndOf(const std::wstring& text, size_t from, const wchar_t* close) {
  const size_t e = text.find(close, from);
  return e == std::wstring::npos ? text.size() : e + wcslen(close);
}

// Where the declaration starting at i ("<!DOCTYPE ...") ends: past its
// closing ">", beyond its internal subset with its literals, comments and
// instructions; the text's end when it is not closed.
size_t EndOfDeclaration(const std::wstring& text, size_t i) {
  const size_t n = text.size();
  size_t e = i + 2;
  int depth = 0;
  wchar_t quote = 0;
  while (e < n) {
    const wchar_t c = text[e];
    if (quote) {
      if (c == quote) quote = 0;
      ++e;
    } else if (c == L'"' || c == L'\'') {
      quote = c;
      ++e;
    } else if (StartsAt(text, e, L"<!--")) {
      e = EndOf(text, e + 4, L"-->");
    } else if (StartsAt(text, e, L"<?")) {
      e = EndOf(text, e + 2, L"?>");
    } else {
      ++e;
      if (c == L'[') ++depth;
      if (c == L']') --depth;
      if (c == L'>' && depth <= 0) return e;
    }
  }
  return n;
}

// The XML text in the code page. Characters it has no bytes for become
// character references where XML reads them (text, attribute values, CDATA
// sections split around them); false with the character when one stands
// elsewhere (a name, a comment, a processing instruction, the DOCTYPE).
bool EncodeInCodePage(tcCodePage& page, const std::wstring& text, std::string& out, wchar_t& failed) {
  enum { kMarkup, kData, kCDATA };
  auto put = [&](wchar_t c, int place) {
    if (page.Put(c, out)) return true;
    if (place == kMarkup) {
      failed = c;
      return false;
    }
    wchar_t hex[16];
    swprintf(hex, 16, L"%X", static_cast<unsigned>(c));
    std::wstring ref = std::wstring(L"&#x") + hex + L";";
    if (place == kCDATA) ref = L"]]>" + ref + L"<![CDATA[";
    for (wchar_t r : ref)
      if (!page.Put(r, out)) {
        failed = c;
        return false;
      }
    return true;
  };
  auto run = [&](size_t from, size_t to, int place) {
    for (size_t k = from; k < to; ++k)
      if (!put(text[k], place)) return false;
    return true;
  };
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    size_t e;
    if (text[i] != L'<') {
      e = text.find(L'<', i);
      if (e == std::wstring::npos) e = n;
      if (!run(i, e, kData)) return false;
    } else if (StartsAt(text, i, L"<!--")) {
      e = EndOf(text, i + 4, L"-->");
      if (!run(i, e, kMarkup)) return false;
    } else if (StartsAt(text, i, L"<![CDATA[")) {
      const size_t close = std::min(text.find(L"]]>", i + 9), n);
      e = std::min(close + 3, n);
      if (!run(i, i + 9, kMarkup) || !run(i + 9, close, kCDATA) || !run(close, e, kMarkup)) return false;
    } else if (StartsAt(text, i, L"<?")) {
      e = EndOf(text, i + 2, L"?>");
      if (!run(i, e, kMarkup)) return false;
    } else if (StartsAt(text, i, L"<!")) {
      e = EndOfDeclaration(text, i);
      if (!run(i, e, kMarkup)) return false;
    } else {
      // A tag: its names are markup, its attribute values data.
      e = i;
      wchar_t quote = 0;
      while (e < n) {
        const wchar_t c = text[e++];
        if (quote && c != quote) {
          if (!put(c, kData)) return false;
          continue;
        }
        if (quote)
          quote = 0;
        else if (c == L'"' || c == L'\'')
          quote = c;
        if (!put(c, kMarkup)) return false;
        if (!quote && c == L'>') break;
      }
    }
    i = e;
  }
  return true;
}

std::wstring Hex(wchar_t c) {
  wchar_t hex[16];
  swprintf(hex, 16, L"U+%04X", static_cast<unsigned>(c));
  return hex;
}

}  // namespace

namespace {

// Bytes of a code page as text, as far as they convert (a character cut
// at the end of the bytes read is left out).
std::wstring FromCodePage(const std::string& bytes, const std::wstring& encoding) {
  std::wstring out;
  iconv_t cd = iconv_open("UTF-32LE", tToUTF8(encoding).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  std::string wide(bytes.size() * 4 + 16, '\0');
  char* ip = const_cast<char*>(bytes.data());
  char* op = &wide[0];
  size_t inLeft = bytes.size(), outLeft = wide.size();
  iconv(cd, &ip, &inLeft, &op, &outLeft);
  iconv_close(cd);
  const size_t units = (wide.size() - outLeft) / 4;
  for (size_t k = 0; k < units; ++k) {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(wide.data()) + 4 * k;
    out += static_cast<wchar_t>(u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<uint32_t>(u[3]) << 24));
  }
  return out;
}

// UTF-32 bytes from start as text (a character cut at the end of the bytes
// read, or one past U+10FFFF, is left out).
std::wstring FromUTF32(const std::string& bytes, size_t start, bool littleEndian) {
  std::wstring out;
  out.reserve((bytes.size() - start) / 4);
  const unsigned char* u = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = start; i + 4 <= bytes.size(); i += 4) {
    const uint32_t c = littleEndian ? u[i] | (u[i + 1] << 8) | (u[i + 2] << 16) | (uint32_t(u[i + 3]) << 24)
                                    : u[i + 3] | (u[i + 2] << 8) | (u[i + 1] << 16) | (uint32_t(u[i]) << 24);
    if (c <= 0x10FFFF) out += static_cast<wchar_t>(c);
  }
  return out;
}

// Text as UTF-32 bytes of the order.
std::string ToUTF32(const std::wstring& text, bool littleEndian) {
  std::string out;
  out.reserve(text.size() * 4);
  for (wchar_t w : text) {
    const uint32_t c = static_cast<uint32_t>(w);
    const char b[4] = {static_cast<char>(c >> 24), static_cast<char>((c >> 16) & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                       static_cast<char>(c & 0xFF)};
    if (littleEndian)
      out.append({b[3], b[2], b[1], b[0]});
    else
      out.append(b, 4);
  }
  return out;
}

// The bytes from to to as characters of the same numbers (the ASCII of a
// declaration, the text of a code page the system cannot convert).
std::wstring Widened(const std::string& b, size_t from, size_t to) {
  std::wstring out(to - from, L'\0');
  for (size_t i = from; i < to; ++i) out[i - from] = static_cast<wchar_t>(static_cast<unsigned char>(b[i]));
  return out;
}

enum { kPrologRead, kPrologNone, kPrologNeedsMore };

// Where the tag at text[at] ("<" and a name) ends (its ">"), text.size()
// when it does not end in text.
size_t EndOfTag(const std::wstring& text, size_t at) {
  for (wchar_t quote = 0; at < text.size(); ++at) {
    const wchar_t c = text[at];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == L'"' || c == L'\'') {
      quote = c;
    } else if (c == L'>') {
      return at;
    }
  }
  return text.size();
}

// The character a reference at text[at] ("&#...;") stands for and its
// length; 0 where it is none.
// The predefined entities ("&quot;", "&apos;", "&lt;", "&gt;", "&amp;")
// count as their characters' references.
template <class S>
std::pair<uint32_t, size_t> ReferenceAtIn(const S& text, size_t at) {
  const auto is = [&](size_t i, const char* what) {
    for (size_t k = 0; what[k]; ++k)
      if (i + k >= text.size() || static_cast<uint32_t>(text[i + k]) != static_cast<unsigned char>(what[k])) return false;
    return true;
  };
  if (is(at, "&quot;")) return {L'"', 6};
  if (is(at, "&apos;")) return {L'\'', 6};
  if (is(at, "&gt;")) return {L'>', 4};
  if (is(at, "&lt;")) return {L'<', 4};
  if (is(at, "&amp;")) return {L'&', 5};
  if (!is(at, "&#")) return {0, 0};
  const bool hex = at + 2 < text.size() && text[at + 2] == 'x';
  const auto digit = [](uint32_t d) { return d >= '0' && d <= '9'; };
  const auto hexDigit = [&](uint32_t d) { return digit(d) || ((d | 0x20) >= 'a' && (d | 0x20) <= 'f'); };
  uint32_t c = 0;
  size_t i = at + (hex ? 3 : 2);
  const size_t digits = i;
  for (; i < text.size() && i - digits < 8 && hexDigit(static_cast<uint32_t>(text[i])); ++i) {
    const uint32_t d = static_cast<uint32_t>(text[i]);
    if (!hex && !digit(d)) return {0, 0};
    c = c * (hex ? 16 : 10) + (digit(d) ? d - '0' : (d | 0x20) - 'a' + 10);
  }
  if (i == digits || i >= text.size() || text[i] != ';' || c == 0 || c > 0x10FFFF) return {0, 0};
  return {c, i + 1 - at};
}

std::pair<uint32_t, size_t> ReferenceAt(const std::wstring& text, size_t at) { return ReferenceAtIn(text, at); }

// The general entities that the prolog's internal subset declares with a
// text of their own (<!ENTITY org "Example Org">; not a parameter entity nor
// an external one), past its comments: each name and its literal as
// written, the first declaration of a name (the one XML takes).
std::map<std::wstring, std::wstring> InternalEntities(const std::wstring& prolog) {
  std::map<std::wstring, std::wstring> entities;
  const auto space = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; };
  for (size_t i = prolog.find(L'<'); i != std::wstring::npos; i = prolog.find(L'<', i + 1)) {
    if (prolog.compare(i, 4, L"<!--") == 0) {
      i = prolog.find(L"-->", i + 4);
      if (i == std::wstring::npos) break;
      continue;
    }
    if (prolog.compare(i, 8, L"<!ENTITY") != 0) continue;
    size_t k = i + 8;
    while (k < prolog.size() && space(prolog[k])) ++k;
    if (k == i + 8 || k >= prolog.size() || prolog[k] == L'%') continue;
    const size_t name = k;
    while (k < prolog.size() && !space(prolog[k]) && prolog[k] != L'"' && prolog[k] != L'\'') ++k;
    const size_t end = k;
    while (k < prolog.size() && space(prolog[k])) ++k;
    if (end <= name || k >= prolog.size() || (prolog[k] != L'"' && prolog[k] != L'\'')) continue;
    const size_t close = prolog.find(prolog[k], k + 1);
    if (close == std::wstring::npos) break;
    entities.emplace(prolog.substr(name, end - name), prolog.substr(k + 1, close - k - 1));
  }
  return entities;
}

// The longest text of an entity whose references are written back.
constexpr size_t kKeptEntityText = 60;

// Whether a reference to an entity of this literal can be written back in
// the place of its text: plain text (no reference, markup or quote in it, no
// line break or tab, which the file's layout could hold too), not too long.
bool IsPlainEntityText(const std::wstring& literal) {
  if (literal.empty() || literal.size() > kKeptEntityText) return false;
  for (wchar_t c : literal)
    if (c == L'&' || c == L'<' || c == L'>' || c == L'"' || c == L'\'' || c == L'%' || c == L'\n' || c == L'\r' ||
        c == L'\t')
      return false;
  return true;
}

// The entities of the prolog whose texts are plain (IsPlainEntityText), in
// the code units of a scan: each name and its text.
template <class Ch>
std::vector<std::pair<std::wstring, std::basic_string<Ch>>> PlainEntities(const std::wstring& prolog);
// The text a reference to an entity of this literal stands for in
// content: its character references read, the entities it refers to
// (declared in the internal subset too) put in as their texts; false
// where that is no plain text (markup, a predefined entity, an entity not
// declared there, one that refers to itself, longer than kKeptEntityText).
// references is what may still be followed: entities of empty texts that
// each refer to the next many times (a file made to exhaust its reader)
// would otherwise be followed in their billions while the text stays empty.
bool EntityText(const std::map<std::wstring, std::wstring>& entities, const std::wstring& literal, int depth,
                std::wstring& out, size_t& references) {
  if (depth > 8) return false;
  for (size_t i = 0; i < literal.size(); ++i) {
    const wchar_t c = literal[i];
    if (c != L'&') {
      out += c;
    } else if (literal.compare(i, 2, L"&#") == 0) {
      const std::pair<uint32_t, size_t> ref = ReferenceAt(literal, i);
      if (!ref.second) return false;
      out += static_cast<wchar_t>(ref.first);
      i += ref.second - 1;
    } else {
      const size_t end = literal.find(L';', i);
      if (end == std::wstring::npos) return false;
      if (references == 0) return false;
      --references;
      const auto named = entities.find(literal.substr(i + 1, end - i - 1));
      if (named == entities.end() || !EntityText(entities, named->second, depth + 1, out, references)) return false;
      i = end;
    }
    if (out.size() > kKeptEntityText) return false;
  }
  return true;
}

template <>
std::vector<std::pair<std::wstring, std::wstring>> PlainEntities<wchar_t>(const std::wstring& prolog) {
  std::vector<std::pair<std::wstring, std::wstring>> out;
  const std::map<std::wstring, std::wstring> entities = InternalEntities(prolog);
  for (const auto& e : entities) {
    std::wstring text;
    size_t references = kKeptEntityText * 4;
    if (EntityText(entities, e.second, 0, text, references) && IsPlainEntityText(text)) out.emplace_back(e.first, text);
  }
  return out;
}
template <>
std::vector<std::pair<std::wstring, std::string>> PlainEntities<char>(const std::wstring& prolog) {
  std::vector<std::pair<std::wstring, std::string>> out;
  for (const auto& e : PlainEntities<wchar_t>(prolog)) out.emplace_back(e.first, tToUTF8(e.second));
  return out;
}

// Where the comment, CDATA section or processing instruction at text[at]
// ends (past its end), npos where none starts there; text.size() where it
// does not end in text.
size_t PastSkippedMarkup(const std::wstring& text, size_t at) {
  const wchar_t* end = text.compare(at, 4, L"<!--") == 0         ? L"-->"
                       : text.compare(at, 9, L"<![CDATA[") == 0 ? L"]]>"
                       : text.compare(at, 2, L"<?") == 0        ? L"?>"
                                                                : nullptr;
  if (!end) return std::wstring::npos;
  const size_t close = text.find(end, at + 2);
  return close == std::wstring::npos ? text.size() : close + std::wcslen(end);
}

// Calls tag with the position of each end of a tag of text from from on
// (its ">"), past comments, processing instructions and CDATA sections,
// while it answers true.
template <class Tag>
void EachTagEnd(const std::wstring& text, size_t from, Tag tag) {
  for (size_t i = text.find(L'<', from); i != std::wstring::npos && i < text.size(); i = text.find(L'<', i)) {
    size_t end;
    if (text.compare(i, 4, L"<!--") == 0)
      end = text.find(L"-->", i + 4);
    else if (text.compare(i, 9, L"<![CDATA[") == 0)
      end = text.find(L"]]>", i + 9);
    else if (text.compare(i, 2, L"<?") == 0)
      end = text.find(L"?>", i + 2);
    else if (i + 1 < text.size() && text[i + 1] != L'/' && text[i + 1] != L'!') {
      end = EndOfTag(text, i + 1);
      if (end >= text.size() || !tag(end)) return;
    } else {
      end = i + 1;
    }
    if (end == std::wstring::npos) return;
    i = end + 1;
  }
}

// The name of the start tag whose ">" stands at end (a "<" stands in no
// value), and where the name ends.
std::wstring TagNameBefore(const std::wstring& text, size_t end, size_t& nameEnd) {
  const size_t lt = text.rfind(L'<', end);
  nameEnd = text.find_first_of(L" \t\r\n/>", lt + 1);
  return text.substr(lt + 1, nameEnd - lt - 1);
}

// The prolog of text (what stands between f's declaration and the root)
// into f: read, none (the root not where a prolog ends), or the text ends
// before the root. rootEnd receives the index after the root's start tag
// where its end is in text.
int ReadProlog(const std::wstring& text, tsXMLFileForm& f, size_t& rootEnd) {
  // The declaration read from the bytes begins the text unless the bytes
  // lie: characters beyond ASCII in it, which the encoding it names reads
  // as fewer or other characters. The prolog is then not known.
  size_t i = f.declaration.size();
  if (text.size() < i) return kPrologNeedsMore;
  if (text.compare(0, i, f.declaration) != 0) return kPrologNone;
  for (;;) {
    while (i < text.size() && std::iswspace(text[i])) ++i;
    size_t e = i;
    if (StartsAt(text, i, L"<!--"))
      e = EndOf(text, i + 4, L"-->");
    else if (StartsAt(text, i, L"<?"))
      e = EndOf(text, i + 2, L"?>");
    else if (StartsAt(text, i, L"<!DOCTYPE")) {
      e = EndOfDeclaration(text, i);
      f.documentType = true;
    }
    if (e >= text.size()) return kPrologNeedsMore;
    if (e > i) {
      i = e;
      continue;
    }
    if (text[i] != L'<') return kPrologNone;
    // The root: the prolog with its line ends as line feeds, without the
    // one that ends the declaration's line (the writer puts it there).
    std::wstring prolog;
    for (size_t k = f.declaration.size(); k < i; ++k) {
      if (text[k] == L'\r' && k + 1 < i && text[k + 1] == L'\n') continue;
      prolog += text[k] == L'\r' ? L'\n' : text[k];
    }
    f.declarationEndsLine = f.declaration.empty() || (!prolog.empty() && prolog[0] == L'\n');
    if (!f.declaration.empty() && !prolog.empty() && prolog[0] == L'\n') prolog.erase(0, 1);
    f.prolog = prolog;
    f.prologRead = true;
    // The root's start tag, up to the ">" outside its values.
    const size_t end = EndOfTag(text, i + 1);
    if (end < text.size()) {
      for (size_t c = i; c <= end; ++c) {
        if (text[c] == L'\r' && c + 1 <= end && text[c + 1] == L'\n') continue;
        f.rootStartTag += text[c] == L'\r' ? L'\n' : text[c];
      }
      // How the file spells its markup after it is read from all of it
      // (tcFormConventions), from here on.
      rootEnd = end + 1;
    }
    return kPrologRead;
  }
}

// The form from the file's first bytes; more says whether more of them
// are needed to find the first line end and the root, lineEndOnly (when
// given) whether only the line end of a UTF-8 file is missing: the rest of
// the form is read. rootEnd: as ReadProlog's, the index counted from the
// file's first character (after a byte order mark), of a UTF-8 file its
// first byte. The line end and the
// conventions after the root are told again from the whole file
// (tcFormConventions).
bool ReadForm(const std::string& b, tsXMLFileForm& form, bool& more, bool* lineEndOnly, size_t& rootEnd) {
  more = false;
  if (lineEndOnly) *lineEndOnly = false;
  auto at = [&](size_t i) { return i < b.size() ? static_cast<unsigned char>(b[i]) : 0x100u; };
  tsXMLFileForm f;
  size_t start = 0;
  int utf16 = 0;  // kwENCODING_UTF16LE or kwENCODING_UTF16BE
  int utf32 = 0;  // 1 little-endian, 2 big-endian
  // UTF-32 in either order, with a mark or by its first character "<"
  // (looked at before UTF-16, whose little-endian mark begins the same).
  if (at(0) == 0xFF && at(1) == 0xFE && at(2) == 0 && at(3) == 0) {
    f.byteOrderMark = true;
    start = 4;
    utf32 = 1;
  } else if (at(0) == 0 && at(1) == 0 && at(2) == 0xFE && at(3) == 0xFF) {
    f.byteOrderMark = true;
    start = 4;
    utf32 = 2;
  } else if (at(0) == 0x3C && at(1) == 0 && at(2) == 0 && at(3) == 0) {
    utf32 = 1;
  } else if (at(0) == 0 && at(1) == 0 && at(2) == 0 && at(3) == 0x3C) {
    utf32 = 2;
  } else if (at(0) == 0 && at(1) == 0) {
    return false;  // an order of UTF-32 no writer makes (2143, 3412)
  } else if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
    f.byteOrderMark = true;
    start = 3;
  } else if (at(0) == 0xFF && at(1) == 0xFE) {
    f.byteOrderMark = true;
    start = 2;
    utf16 = kwENCODING_UTF16LE;
  } else if (at(0) == 0xFE && at(1) == 0xFF) {
    f.byteOrderMark = true;
    start = 2;
    utf16 = kwENCODING_UTF16BE;
  } else if (at(0) == 0x3C && at(1) == 0 && at(2) == 0x3F && at(3) == 0) {
    utf16 = kwENCODING_UTF16LE;
  } else if (at(0) == 0 && at(1) == 0x3C && at(2) == 0 && at(3) == 0x3F) {
    utf16 = kwENCODING_UTF16BE;
  }
  // The declaration from the bytes as they stand (it is ASCII), then the
  // text in the encoding it names. A file of bytes (UTF-8, a code page) has
  // its declaration read from the bytes themselves.
  const bool ofBytes = !utf16 && !utf32;
  std::wstring text;
  if (utf32)
    text = FromUTF32(b, start, utf32 == 1);
  else if (utf16)
    text = kwMBToWC(b.data() + start, (b.size() - start) & ~size_t(1), utf16);
  if (ofBytes) {
    if (b.compare(start, 5, "<?xml") == 0 && b.size() > start + 5 &&
        std::iswspace(static_cast<wchar_t>(static_cast<unsigned char>(b[start + 5])))) {
      const size_t end = b.find("?>", start);
      if (end == std::string::npos) {
        more = true;
        return false;
      }
      f.declaration = Widened(b, start, end + 2);
    }
  } else if (text.compare(0, 5, L"<?xml") == 0 && text.size() > 5 && std::iswspace(text[5])) {
    const size_t end = text.find(L"?>");
    if (end == std::wstring::npos) {
      more = true;
      return false;
    }
    f.declaration = text.substr(0, end + 2);
  }
  const std::wstring declared = DeclaredEncoding(f.declaration);
  bool utf8 = false;
  if (utf32) {
    f.encoding = utf32 == 1 ? L"UTF-32LE" : L"UTF-32BE";
  } else if (utf16) {
    f.encoding = utf16 == kwENCODING_UTF16LE ? L"UTF-16LE" : L"UTF-16BE";
  } else if (f.byteOrderMark || IsUTF8Name(declared)) {
    f.encoding = L"UTF-8";
    utf8 = true;
  } else if (SameNoCase(declared.substr(0, 6), L"UTF-16") || SameNoCase(declared.substr(0, 3), L"UCS")) {
    return false;  // the bytes say otherwise
  } else {
    f.encoding = declared;
    const std::wstring converted = FromCodePage(b.substr(start), declared);
    text = converted.empty() ? Widened(b, start, b.size()) : converted;
  }
  if (utf8) {
    // In UTF-8 a line feed or a carriage return is that byte and no other
    // (nor part of another character), so the line end is found among the
    // bytes: a file written on one line is not decoded whole for it.
    const size_t lf = b.find('\n', start);
    if (lf != std::string::npos)
      f.lineEnd = lf > start && b[lf - 1] == '\r' ? L"\r\n" : L"\n";
    else if (b.find('\r', start) != std::string::npos)
      f.lineEnd = L"\r";
    else if (lineEndOnly)
      more = *lineEndOnly = true;
    else
      more = true;
  } else {
    const size_t lf = text.find(L'\n');
    if (lf != std::wstring::npos)
      f.lineEnd = lf > 0 && text[lf - 1] == L'\r' ? L"\r\n" : L"\n";
    else if (text.find(L'\r') != std::wstring::npos)
      f.lineEnd = L"\r";
    else
      more = true;
  }
  // What stands between the declaration and the root, as written: white
  // space, comments, processing instructions, the DOCTYPE, and the root's
  // start tag. UTF-8 is decoded as far as they need, the first 4 KiB and
  // twice as much while their end is not among them, each time up to a
  // character's first byte (a small file's head is not decoded whole; what
  // is read is what the whole of the bytes gives).
  size_t decoded = utf8 ? start : b.size();
  for (;;) {
    if (decoded < b.size()) {
      size_t upTo = decoded == start ? start + 4 * 1024 : start + 2 * (decoded - start);
      if (upTo >= b.size()) {
        upTo = b.size();
      } else {
        for (int back = 0; back < 3 && upTo > start && (static_cast<unsigned char>(b[upTo]) & 0xC0) == 0x80; ++back)
          --upTo;
      }
      text.clear();
      tFromUTF8Append(text, b.data() + start, upTo - start);
      decoded = upTo;
    }
    rootEnd = std::wstring::npos;
    const int prolog = ReadProlog(text, f, rootEnd);
    // UTF-8 is looked through as bytes (ReadSpelling).
    if (utf8 && rootEnd != std::wstring::npos) rootEnd = tToUTF8(text.substr(0, rootEnd)).size();
    // A root start tag cut by the end of the text decoded is read whole
    // from more of it.
    if ((prolog == kPrologNeedsMore || (prolog == kPrologRead && rootEnd == std::wstring::npos)) && decoded < b.size())
      continue;
    if (prolog == kPrologNeedsMore) {
      more = true;
      if (lineEndOnly) *lineEndOnly = false;
    }
    break;
  }
  form = f;
  return true;
}

}  // namespace

namespace {

// How the writers write a carriage return of a text or value.
const wchar_t* const kCarriageReturn = L"&#13;";

// How the writers write a markup character of a text or value ("<", "&",
// ">"; "" for any other).
const wchar_t* WritersMarkupReference(wchar_t c) {
  return c == L'<' ? L"&lt;" : c == L'&' ? L"&amp;" : c == L'>' ? L"&gt;" : L"";
}

// What a file's spelling of its markup tells, read once through all of it
// as it is decoded, a piece at a time: the line ends of the whole file, and
// from its root's start tag on how its empty elements end, which it writes
// with an end tag, how it quotes values and which characters it always
// writes as references (tsXMLFileForm). Each of these holds for the whole
// file or not at all, so a file that differs only past its first bytes
// (its first empty element, its first reference, its first value in double
// quotes far into it) is told by what it holds there.

// How often each character stands as it is: a table of 256 characters for
// each block of them the file uses, made as its first character comes. A
// table of every character at once took 4.4 MiB for a file of any size, and
// its going back to the system moved the heap's own thresholds so far that
// the import's worker thread kept its freed pages (5 MiB in a window).
class tcCharCounts {
 public:
  void Count(uint32_t c) {
    if (c < 256) {
      ++m_Low[c];
      return;
    }
    if (c > kLast) return;
    std::unique_ptr<uint32_t[]>& block = m_Blocks[c >> 8];
    if (!block) block.reset(new uint32_t[256]());
    ++block[c & 0xFF];
  }
  // The characters of s from k on up to the first that stop holds (every
  // byte from 128 on among them) or to end, counted; where it stopped.
  // Four at a time, each of four tables counting every fourth, so that a
  // character met again soon does not wait for its last count to be written.
  size_t CountASCIIUntil(const unsigned char* s, size_t k, size_t end, const bool* stop) {
    for (; k + 4 <= end; k += 4) {
      const unsigned char a = s[k], b = s[k + 1], c = s[k + 2], d = s[k + 3];
      if (stop[a] | stop[b] | stop[c] | stop[d]) break;
      ++m_Low[a];
      ++m_Low1[b];
      ++m_Low2[c];
      ++m_Low3[d];
    }
    for (; k < end && !stop[s[k]]; ++k) ++m_Low[s[k]];
    return k;
  }
  uint32_t operator[](uint32_t c) const {
    if (c < 128) return m_Low[c] + m_Low1[c] + m_Low2[c] + m_Low3[c];
    if (c < 256) return m_Low[c];
    if (c > kLast) return 0;
    const std::unique_ptr<uint32_t[]>& block = m_Blocks[c >> 8];
    return block ? block[c & 0xFF] : 0;
  }

 private:
  static constexpr uint32_t kLast = 0x10FFFF;
  uint32_t m_Low[256] = {};
  uint32_t m_Low1[128] = {}, m_Low2[128] = {}, m_Low3[128] = {};
  std::vector<std::unique_ptr<uint32_t[]>> m_Blocks = std::vector<std::unique_ptr<uint32_t[]>>((kLast >> 8) + 1);
};

template <class Ch>
class tcFormConventions {
  using tString = std::basic_string<Ch>;

 public:
  // from: the index of the first character after the root's start tag;
  // npos where that tag was not found (only the line ends are told).
  // plain: the internal subset's entities of plain text, whose text the
  // file may write nowhere as it is (their references are then kept).
  explicit tcFormConventions(size_t from, std::vector<std::pair<std::wstring, tString>> plain = {})
      : m_From(from), m_Plain(std::move(plain)), m_Literal(m_Plain.size(), 0) {}

  // The next n characters of the file; last: no more follow.
  void Feed(const Ch* text, size_t n, bool last) {
    CountLineEnds(text, n, last);
    if (m_From == std::wstring::npos) return;
    size_t skip = 0;
    if (m_At + m_Buf.size() < m_From) {
      // Characters before the root's start tag's end are not looked at.
      skip = std::min(n, m_From - m_At - m_Buf.size());
      m_At += skip;
    }
    m_Buf.append(text + skip, n - skip);
    // A step looks at most this far ahead (a reference "&#x0010FFFF;", a
    // CDATA section's opening, an entity's name or text); an end tag is
    // followed as it comes.
    constexpr size_t kAhead = 4 * kKeptEntityText + 2;
    const size_t upTo = last ? m_Buf.size() : (m_Buf.size() > kAhead ? m_Buf.size() - kAhead : 0);
    size_t i = 0;
    while (i < upTo) {
      i = Run(i, upTo);
      if (i < upTo) i = Step(i);
    }
    if (i > 0) {
      // The one before the last from the piece before where only one was looked at here.
      m_Before2 = i > 1 ? m_Buf[i - 2] : m_Before;
      m_Before = m_Buf[i - 1];
    }
    // The plain entities' texts as they are, each counted where it begins
    // (what follows i is kept for the next piece, more than such a text).
    for (size_t k = 0; k < m_Plain.size(); ++k)
      for (size_t p = m_Buf.find(m_Plain[k].second); p != tString::npos && p < i; p = m_Buf.find(m_Plain[k].second, p + 1))
        ++m_Literal[k];
    m_Buf.erase(0, std::min(i, m_Buf.size()));
    m_At += i;
  }

  // Whether the file spells alike things in more than one way after its
  // root's start tag: values in both quotes, empty elements ended both ways,
  // a character written as a reference and so otherwise (as it is, where it
  // may stand so, or in another spelling); or lays a start tag out
  // otherwise than the writers do (its attributes on lines of their own).
  bool SpeltInMoreWays() const {
    if (m_From == std::wstring::npos) return false;
    if ((m_Single && m_Double) || (m_EmptyBlank && m_EmptyNone) || m_TagLaidOut) return true;
    for (const tsReference& r : m_References)
      if (r.otherwise > 0 || (r.spelt > 0 && r.c != L'<' && r.c != L'&' && m_AsItIs[r.c] > 0)) return true;
    return false;
  }

  void Apply(tsXMLFileForm& f) const {
    if (m_LineEnds[0] + m_LineEnds[1] + m_LineEnds[2] > 0) {
      // The line end most of the file's lines end with, the first met where
      // two are as many: a file of one kind keeps its own, one whose header
      // and units two tools wrote has the fewest lines changed.
      int best = m_FirstLineEnd;
      for (int k = 0; k < 3; ++k)
        if (m_LineEnds[k] > m_LineEnds[best]) best = k;
      static const wchar_t* const kEnds[] = {L"\n", L"\r\n", L"\r"};
      f.lineEnd = kEnds[best];
    }
    if (m_From == std::wstring::npos) return;
    // Each spelling where more than half of what it applies to is spelt so:
    // the writer spells all alike, so that the most come back as written.
    f.emptyTagsEndWithBlank = m_EmptyBlank > m_EmptyNone;
    f.singleQuotes = m_Single > m_Double;
    f.emptyWithEndTag.clear();
    for (const auto& name : m_Ended) {
      const auto closed = m_Closed.find(name.first);
      if (name.second > (closed == m_Closed.end() ? 0 : closed->second)) f.emptyWithEndTag += Wide(name.first) + L' ';
    }
    f.characterReferences.clear();
    for (const tsReference& each : m_References) {
      const tsReference r = each.Most();
      // A carriage return in a text or value is always a reference (one as
      // it is is a line end): its spelling where most are spelt so, unless
      // it is the writer's own ("&#13;").
      if (r.c == L'\r') {
        if (r.spelt > r.otherwise && Wide(r.spelling) != kCarriageReturn) f.characterReferences += Wide(r.spelling);
        continue;
      }
      // Not line ends and blanks, which between elements are layout (a tab
      // is layout too where it stands as it is).
      if (r.c == L'\n' || r.c == L' ') continue;
      // The markup characters, always references but a greater-than sign,
      // in the file's spelling where most are spelt so ("&#60;b&#62;" of
      // a tool that writes them by number), unless it is the writer's own.
      if ((r.c == L'<' || r.c == L'&' || r.c == L'>') && Wide(r.spelling) == WritersMarkupReference(r.c)) continue;
      if (r.spelt > r.otherwise + m_AsItIs[r.c]) f.characterReferences += Wide(r.spelling);
    }
    // A greater-than sign as it is where more are so than as references.
    size_t greaterThan = 0;
    for (const tsReference& r : m_References)
      if (r.c == L'>') greaterThan = r.spelt + r.otherwise;
    f.greaterThanAsIs = m_AsItIs[L'>'] > greaterThan;
    // Only those the internal subset gives a text of its own: one of an
    // external entity not read is told by the load already. Those of plain
    // text that the file writes nowhere as it is are written back as the
    // file wrote them; the others go as their text.
    f.entityReferences.clear();
    f.entityReferencesKept.clear();
    const std::map<std::wstring, std::wstring> declared = InternalEntities(f.prolog);
    for (const auto& e : m_Entities) {
      const std::wstring name = Wide(e.first);
      if (!declared.count(name)) continue;
      bool kept = false;
      for (size_t k = 0; k < m_Plain.size(); ++k) kept = kept || (m_Plain[k].first == name && m_Literal[k] == 0);
      std::wstring& list = kept ? f.entityReferencesKept : f.entityReferences;
      if (!list.empty()) list += L' ';
      list += kept ? name : name + L' ' + std::to_wstring(e.second);
    }
  }

 private:
  enum teState { kText, kTagName, kTag, kValue, kOtherTag, kSkip };

  // Only a line feed, a carriage return and the character after a
  // carriage return tell anything: the characters between are passed over
  // by the C library's search.
  void CountLineEnds(const Ch* text, size_t n, bool last) {
    size_t feed = Find(text, 0, n, Ch('\n')), ret = Find(text, 0, n, Ch('\r'));
    for (size_t k = 0; k < n;) {
      if (m_CarriageReturn) {
        const Ch c = text[k];
        LineEnd(c == '\n' ? 1 : 2);
        m_CarriageReturn = c == '\r';
        ++k;
        continue;
      }
      if (feed < k) feed = Find(text, k, n, Ch('\n'));
      if (ret < k) ret = Find(text, k, n, Ch('\r'));
      k = std::min(feed, ret);
      if (k == n) break;
      if (k == feed)
        LineEnd(0);
      else
        m_CarriageReturn = true;
      ++k;
    }
    if (last && m_CarriageReturn) LineEnd(2);
  }
  // The index of the first c in text from `from` on, n where none is.
  static size_t Find(const Ch* text, size_t from, size_t n, Ch c) {
    if (from >= n) return n;
    const Ch* at;
    if constexpr (sizeof(Ch) == 1)
      at = static_cast<const Ch*>(std::memchr(text + from, static_cast<unsigned char>(c), n - from));
    else
      at = std::wmemchr(text + from, c, n - from);
    return at ? static_cast<size_t>(at - text) : n;
  }
  void LineEnd(int kind) {
    if (m_LineEnds[0] + m_LineEnds[1] + m_LineEnds[2] == 0) m_FirstLineEnd = kind;
    ++m_LineEnds[kind];
  }

  // Whether the ASCII what (n characters) stands at i.
  bool Has(size_t i, const char* what, size_t n) const {
    if (i + n > m_Buf.size()) return false;
    for (size_t k = 0; k < n; ++k)
      if (m_Buf[i + k] != static_cast<Ch>(what[k])) return false;
    return true;
  }
  static std::wstring Wide(const tString& s);
  // The character at i and its length in code units (UTF-8 decoded; a byte
  // no sequence begins with counts as itself).
  std::pair<uint32_t, size_t> CharAt(size_t i) const;

  // A character of a text or a value at i, as a reference or as it is; the
  // index after it.
  size_t Data(size_t i) {
    const Ch c = m_Buf[i];
    if (c == '&') {
      const std::pair<uint32_t, size_t> ref = ReferenceAtIn(m_Buf, i);
      if (ref.second) {
        // A value in double quotes cannot hold a quote as it is: its
        // "&quot;" tells nothing of how the file writes one.
        if (m_State == kValue && ref.first == L'"') return i + ref.second;
        const auto known = m_ReferenceAt.find(ref.first);
        if (known == m_ReferenceAt.end()) {
          m_ReferenceAt.emplace(ref.first, m_References.size());
          m_References.push_back({ref.first, m_Buf.substr(i, ref.second), 1, 0});
        } else {
          tsReference& r = m_References[known->second];
          if (r.spelling.compare(0, std::wstring::npos, m_Buf, i, ref.second) == 0) {
            ++r.spelt;
          } else {
            ++r.otherwise;
            auto o = r.others.begin();
            while (o != r.others.end() && o->first.compare(0, std::wstring::npos, m_Buf, i, ref.second) != 0) ++o;
            if (o == r.others.end())
              r.others.emplace_back(m_Buf.substr(i, ref.second), 1);
            else
              ++o->second;
          }
        }
        return i + ref.second;
      }
      if (const size_t n = EntityReferenceAt(i)) return i + n;
    }
    const std::pair<uint32_t, size_t> u = CharAt(i);
    m_AsItIs.Count(u.first);
    return i + u.second;
  }

  // A reference at i to a general entity ("&org;": none of the predefined
  // ones, no character), counted by its name; its length, 0 for none (a
  // name longer than a step looks ahead is not told).
  size_t EntityReferenceAt(size_t i) {
    const auto nameChar = [](Ch c, bool first) {
      const uint32_t u = static_cast<uint32_t>(static_cast<std::make_unsigned_t<Ch>>(c));
      return u >= 0x80 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' ||
             (!first && ((u >= '0' && u <= '9') || u == '-' || u == '.'));
    };
    size_t k = i + 1;
    while (k < m_Buf.size() && k - i <= kEntityNameAhead && nameChar(m_Buf[k], k == i + 1)) ++k;
    if (k == i + 1 || k >= m_Buf.size() || m_Buf[k] != ';') return 0;
    const tString name = m_Buf.substr(i + 1, k - i - 1);
    static const char* const kPredefined[] = {"amp", "lt", "gt", "quot", "apos"};
    for (const char* p : kPredefined)
      if (name.size() == std::strlen(p) && std::equal(name.begin(), name.end(), p)) return 0;
    const auto at = m_EntityAt.emplace(name, m_Entities.size());
    if (at.second) m_Entities.emplace_back(name, 0);
    ++m_Entities[at.first->second].second;
    return k + 1 - i;
  }

  // Past the characters from i on (before upTo) that need no step: the
  // text or value characters before the next "<", "&" or quote, counted as
  // they are, and what a comment, section or instruction holds before its
  // end; i where the next one needs a step.
  size_t Run(size_t i, size_t upTo) {
    if (m_Expecting) return i;
    const Ch* const b = m_Buf.data();
    switch (m_State) {
      case kText:
      case kValue: {
        const Ch quote = m_State == kValue ? m_Quote : Ch('<');
        if constexpr (sizeof(Ch) == 1) {
          // The ASCII characters up to the next stop (or a character beyond
          // ASCII, taken apart) found first, then counted at once.
          const bool* const stop = StopsOf(quote);
          const unsigned char* const u = reinterpret_cast<const unsigned char*>(b);
          size_t k = i;
          for (;;) {
            k = m_AsItIs.CountASCIIUntil(u, k, upTo, stop);
            if (k >= upTo || u[k] < 0x80) return k;
            const std::pair<uint32_t, size_t> c = CharAt(k);
            m_AsItIs.Count(c.first);
            k += c.second;
          }
        }
        size_t k = i;
        while (k < upTo) {
          const Ch c = b[k];
          if (c == '<' || c == '&' || c == quote) break;
          if (sizeof(Ch) == 1 && static_cast<unsigned char>(c) >= 0x80) {
            const std::pair<uint32_t, size_t> u = CharAt(k);
            m_AsItIs.Count(u.first);
            k += u.second;
            continue;
          }
          const uint32_t u = static_cast<uint32_t>(c);
          m_AsItIs.Count(u);
          ++k;
        }
        return k;
      }
      case kTagName: {
        // The name up to the blank, "/" or ">" after it, at once.
        size_t k = i;
        while (k < upTo) {
          const Ch c = b[k];
          if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>') break;
          ++k;
        }
        m_Name.append(b + i, k - i);
        return k;
      }
      case kTag: {
        // Attribute names, "=" and blanks tell nothing: up to the next value or the tag's end.
        // A tab or a line end between them lays the tag out otherwise
        // than the writers do.
        size_t k = i;
        while (k < upTo) {
          const Ch c = b[k];
          if (c == '"' || c == '\'' || c == '>') break;
          if (c == '\n' || c == '\r' || c == '\t') m_TagLaidOut = true;
          ++k;
        }
        return k;
      }
      case kSkip: {
        const size_t end = m_Buf.find(m_SkipEnd, i);
        return end == std::wstring::npos ? upTo : std::min(end, upTo);
      }
      case kOtherTag: {
        const size_t end = m_Buf.find(Ch('>'), i);
        return end == std::wstring::npos ? upTo : std::min(end, upTo);
      }
      default:
        return i;
    }
  }

  // The bytes a run of a text or value stops at: "<", "&", the value's
  // quote (quote "<": in a text) and every byte beyond ASCII.
  static const bool* StopsOf(Ch quote) {
    struct tsStops {
      bool text[256] = {}, doubleQuoted[256] = {}, singleQuoted[256] = {};
      tsStops() {
        for (bool* t : {text, doubleQuoted, singleQuoted}) {
          for (int c = 0x80; c < 256; ++c) t[c] = true;
          t[static_cast<unsigned char>('<')] = t[static_cast<unsigned char>('&')] = true;
        }
        doubleQuoted[static_cast<unsigned char>('"')] = true;
        singleQuoted[static_cast<unsigned char>('\'')] = true;
      }
    };
    static const tsStops stops;
    return quote == Ch('"') ? stops.doubleQuoted : quote == Ch('\'') ? stops.singleQuoted : stops.text;
  }

  // The code unit at k of the end tag of m_Name, "</" m_Name ">".
  Ch ExpectedAt(size_t k) const { return k == 0 ? Ch('<') : k == 1 ? Ch('/') : k < m_Name.size() + 2 ? m_Name[k - 2] : Ch('>'); }

  Ch Before(size_t i, size_t back) const {
    if (i >= back) return m_Buf[i - back];
    return back - i == 1 ? m_Before : m_Before2;
  }

  // One step from i; the index after it.
  size_t Step(size_t i) {
    const Ch c = m_Buf[i];
    // An end tag right after a start tag, followed as it comes.
    if (m_Expecting) {
      if (c != ExpectedAt(m_Matched))
        m_Expecting = false;
      else if (++m_Matched == m_Name.size() + 3) {
        const auto at = m_EndedAt.emplace(m_Name, m_Ended.size());
        if (at.second) m_Ended.emplace_back(m_Name, 0);
        ++m_Ended[at.first->second].second;
        m_Expecting = false;
      }
    }
    switch (m_State) {
      case kSkip:
        if (Has(i, m_SkipEndText, m_SkipEnd.size())) {
          m_State = kText;
          return i + m_SkipEnd.size();
        }
        return i + 1;
      case kText:
        if (c != '<') return Data(i);
        // Most often a start or an end tag: what follows "<" says which
        // openings to look for.
        switch (i + 1 < m_Buf.size() ? m_Buf[i + 1] : Ch(0)) {
          case '!':
            if (Has(i, "<!--", 4)) return Skip(i + 4, "-->");
            if (Has(i, "<![CDATA[", 9)) return Skip(i + 9, "]]>");
            m_Expecting = false;
            m_State = kOtherTag;
            break;
          case '?':
            return Skip(i + 2, "?>");
          case '/':
            m_State = kOtherTag;
            break;
          default:
            m_Expecting = false;
            m_State = kTagName;
            m_Name.clear();
        }
        return i + 1;
      case kTagName:
        if (!(c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'/' || c == L'>')) {
          m_Name += c;
          return i + 1;
        }
        m_State = kTag;
        [[fallthrough]];
      case kTag:
        if (c == L'"' || c == L'\'') {
          ++(c == L'"' ? m_Double : m_Single);
          m_Quote = c;
          m_State = kValue;
        } else if (c == L'\n' || c == L'\r' || c == L'\t') {
          m_TagLaidOut = true;
        } else if (c == L'>') {
          // "<x a=\"1\" >": a blank before the end.
          const Ch before = Before(i, 1);
          if (before == ' ') m_TagLaidOut = true;
          m_State = kText;
          if (Before(i, 1) == L'/') {
            const Ch blank = Before(i, 2);
            ++(blank == ' ' || blank == '\t' || blank == '\n' || blank == '\r' ? m_EmptyBlank : m_EmptyNone);
            // Empty elements come in runs of one name: the last one's count at hand.
            if (!m_LastClosed || m_Name != m_LastClosedName) {
              m_LastClosed = &m_Closed[m_Name];
              m_LastClosedName = m_Name;
            }
            ++*m_LastClosed;
          } else {
            m_Expecting = true;
            m_Matched = 0;
          }
        }
        return i + 1;
      case kValue:
        if (c != m_Quote) return Data(i);
        m_State = kTag;
        return i + 1;
      case kOtherTag:
        if (c == L'>') m_State = kText;
        return i + 1;
    }
    return i + 1;
  }

  size_t Skip(size_t from, const char* end) {
    m_Expecting = false;
    m_State = kSkip;
    m_SkipEndText = end;
    m_SkipEnd.assign(end, end + std::strlen(end));
    return from;
  }

  struct tsReference {
    uint32_t c;
    tString spelling;  // as the file first wrote it
    size_t spelt;           // how often so
    size_t otherwise;       // how often as another reference
    // The other spellings met, each as written and how often.
    std::vector<std::pair<tString, size_t>> others;
    // The spelling most of its references have (the first met where two
    // are as many), with how often it stands and how often the others do.
    tsReference Most() const {
      tsReference most = *this;
      for (const auto& o : others)
        if (o.second > most.spelt) {
          most.spelling = o.first;
          most.spelt = o.second;
        }
      most.otherwise = spelt + otherwise - most.spelt;
      return most;
    }
  };
  const size_t m_From;
  const std::vector<std::pair<std::wstring, tString>> m_Plain;
  std::vector<size_t> m_Literal;  // how often each plain entity's text stands as it is
  tString m_Buf;
  size_t m_At = 0;  // the index in the file of m_Buf's first character
  Ch m_Before = 0, m_Before2 = 0;  // the two code units before m_Buf
  teState m_State = kText;
  const char* m_SkipEndText = "";
  tString m_SkipEnd;
  Ch m_Quote = 0;
  tString m_Name;    // of the start tag last read
  bool m_Expecting = false;  // while what follows its ">" may be its end tag (ExpectedAt)
  size_t m_Matched = 0;
  bool m_CarriageReturn = false;
  size_t m_LineEnds[3] = {0, 0, 0};  // "\n", "\r\n", "\r"
  int m_FirstLineEnd = 0;
  size_t m_EmptyBlank = 0, m_EmptyNone = 0, m_Single = 0, m_Double = 0;
  bool m_TagLaidOut = false;  // a start tag of a tab or line end between its attributes, or a blank before ">"
  // The elements written empty with an end tag, in the order first met,
  // and how often; those written as an empty-element tag.
  std::vector<std::pair<tString, size_t>> m_Ended;
  std::unordered_map<tString, size_t> m_EndedAt, m_Closed;
  size_t* m_LastClosed = nullptr;  // m_Closed's count of m_LastClosedName (the map's items stay where they are)
  tString m_LastClosedName;
  // The longest name of an entity whose references are told.
  static constexpr size_t kEntityNameAhead = 62;
  // The general entities referred to, in the order first met, and how often.
  std::vector<std::pair<tString, size_t>> m_Entities;
  std::unordered_map<tString, size_t> m_EntityAt;
  std::vector<tsReference> m_References;  // in the order first met
  std::unordered_map<uint32_t, size_t> m_ReferenceAt;
  // How often each character stands as it is in the texts and values.
  tcCharCounts m_AsItIs;
};

template <>
std::wstring tcFormConventions<wchar_t>::Wide(const std::wstring& s) {
  return s;
}
template <>
std::wstring tcFormConventions<char>::Wide(const std::string& s) {
  return tFromUTF8(s);
}
template <>
std::pair<uint32_t, size_t> tcFormConventions<wchar_t>::CharAt(size_t i) const {
  return {static_cast<uint32_t>(m_Buf[i]), 1};
}
template <>
std::pair<uint32_t, size_t> tcFormConventions<char>::CharAt(size_t i) const {
  const unsigned char b = static_cast<unsigned char>(m_Buf[i]);
  const size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  if (length == 1 || i + length > m_Buf.size()) return {b, 1};
  uint32_t c = b & (0x3F >> (length - 1));
  for (size_t k = 1; k < length; ++k) {
    const unsigned char n = static_cast<unsigned char>(m_Buf[i + k]);
    if ((n & 0xC0) != 0x80) return {b, 1};
    c = (c << 6) | (n & 0x3F);
  }
  return {c <= 0x10FFFF ? c : 0xFFFD, length};
}


// Each text and start tag of a file whose spelling differs from place to
// place (values in single quotes here and double ones there, "é" written
// "&#xE9;" in some texts and "&#233;" in others) as the file wrote it,
// where the writers would write it otherwise: a save puts it back in its
// place while what it says is unchanged, and writes the rest in the file's
// spelling of most places (tsXMLFileForm::spellings).
//
// An item is a start tag after the root's, or a run of text between two
// pieces of markup; it is known by what it says (a tag's name, its
// attributes and their values, whether it is empty; a text's characters)
// and by how many items before it said something of the same hash, so that
// the file's reading and the writer's text, gone through the same way,
// meet on each item. A text referring to an entity of the DOCTYPE says its
// name where it refers to it (the writers write such a reference where the
// file had it, or its text in its place, which is another item).

// The counts by hash: a table of a fixed size, whose slots a few items'
// hashes share; the read and the save count alike, so they meet all the
// same.
constexpr size_t kItemSlots = 1 << 16;

// The most of the file's spellings kept where its size is not known, in
// bytes of UTF-8 of the items as written (their places and neighbours
// besides); past it the rest is written in the file's spelling of most
// places (tMostSpellingsKept).
constexpr size_t kMostSpellingsKept = 8 * 1024 * 1024;

// How much of an item left out past the most kept the import names.
constexpr size_t kLeftOutNamed = 60;

struct tsItem {
  bool tag = false;
  bool empty = false;  // a tag ending "/>"
  std::wstring name;   // a tag's; a text's characters
  std::vector<std::pair<std::wstring, std::wstring>> attributes;
};

bool IsXMLBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }

// The mark before an entity's name in an item's characters (a
// noncharacter, which no file's text holds as it is).
constexpr wchar_t kEntityMark = L'\xFDD0';

// The characters of s[from, to) with their references read, one to an
// entity as kEntityMark, its name and ";"; false where one is no reference. In a value (value true) a
// blank, a tab or a line end as it is is a blank, as XML reads a value.
bool ReadItemCharacters(const std::wstring& s, size_t from, size_t to, bool value, std::wstring& out) {
  for (size_t i = from; i < to; ++i) {
    const wchar_t c = s[i];
    if (c == L'&') {
      const std::pair<uint32_t, size_t> ref = ReferenceAtIn(s, i);
      if (!ref.second) {
        // A reference to an entity: its name after a mark no text holds.
        const size_t end = s.find(L';', i);
        if (end == std::wstring::npos || end >= to || end == i + 1) return false;
        for (size_t k = i + 1; k < end; ++k)
          if (IsXMLBlank(s[k]) || s[k] == L'&' || s[k] == L'<' || s[k] == L'"' || s[k] == L'\'') return false;
        out += kEntityMark;
        out.append(s, i + 1, end - i);
        i = end;
        continue;
      }
      if (i + ref.second > to) return false;
      out += static_cast<wchar_t>(ref.first);
      i += ref.second - 1;
    } else if (c == kEntityMark) {
      return false;
    } else {
      out += value && IsXMLBlank(c) ? L' ' : c;
    }
  }
  return true;
}

// What the item s (a text, or a start tag from "<" to ">") says; false
// where it cannot be told.
bool ReadItem(const std::wstring& s, tsItem& item) {
  item = tsItem();
  if (s.empty() || s[0] != L'<') return ReadItemCharacters(s, 0, s.size(), false, item.name);
  item.tag = true;
  size_t i = 1;
  while (i < s.size() && !IsXMLBlank(s[i]) && s[i] != L'/' && s[i] != L'>') ++i;
  item.name = s.substr(1, i - 1);
  for (;;) {
    while (i < s.size() && IsXMLBlank(s[i])) ++i;
    if (i >= s.size()) return false;
    if (s[i] == L'>') return i + 1 == s.size();
    if (s[i] == L'/') {
      item.empty = true;
      return i + 2 == s.size() && s[i + 1] == L'>';
    }
    const size_t name = i;
    while (i < s.size() && !IsXMLBlank(s[i]) && s[i] != L'=') ++i;
    const size_t nameEnd = i;
    while (i < s.size() && IsXMLBlank(s[i])) ++i;
    if (i >= s.size() || s[i] != L'=' || nameEnd == name) return false;
    ++i;
    while (i < s.size() && IsXMLBlank(s[i])) ++i;
    if (i >= s.size() || (s[i] != L'"' && s[i] != L'\'')) return false;
    const size_t close = s.find(s[i], i + 1);
    if (close == std::wstring::npos) return false;
    std::wstring value;
    if (!ReadItemCharacters(s, i + 1, close, true, value)) return false;
    item.attributes.emplace_back(s.substr(name, nameEnd - name), std::move(value));
    i = close + 1;
  }
}

// The hash of what an item says, a character at a time.
struct tsItemHash {
  uint64_t h = 1469598103934665603ull;
  void Add(uint32_t c) {
    h ^= c;
    h *= 1099511628211ull;
  }
};

uint64_t ItemHash(const tsItem& item) {
  tsItemHash h;
  h.Add(item.tag ? 1 : 2);
  for (wchar_t c : item.name) h.Add(static_cast<uint32_t>(c));
  for (const auto& a : item.attributes) {
    h.Add(3);
    for (wchar_t c : a.first) h.Add(static_cast<uint32_t>(c));
    h.Add(4);
    for (wchar_t c : a.second) h.Add(static_cast<uint32_t>(c));
  }
  h.Add(item.empty ? 5 : 6);
  return h.h;
}

bool SameItem(const tsItem& a, const tsItem& b) {
  return a.tag == b.tag && a.empty == b.empty && a.name == b.name && a.attributes == b.attributes;
}

// How the writers write an item in the file's spelling of most places.
class tcMostPlacesSpelling {
 public:
  explicit tcMostPlacesSpelling(const tsXMLFileForm& f)
      : m_GreaterThanAsIs(f.greaterThanAsIs), m_Single(f.singleQuotes), m_Blank(f.emptyTagsEndWithBlank) {
    for (size_t i = 0; i < f.characterReferences.size();) {
      const std::pair<uint32_t, size_t> ref = ReferenceAtIn(f.characterReferences, i);
      if (!ref.second) break;
      m_Spelt[static_cast<wchar_t>(ref.first)] = f.characterReferences.substr(i, ref.second);
      if (ref.first < 128)
        m_SpeltASCII[ref.first] = true;
      else
        m_SpeltBeyondASCII = true;
      i += ref.second;
    }
  }
  // Whether the writers write c as a reference of the file's.
  bool Spelt(uint32_t c) const {
    if (c < 128) return m_SpeltASCII[c];
    return m_SpeltBeyondASCII && m_Spelt.count(static_cast<wchar_t>(c)) > 0;
  }
  bool SingleQuotes() const { return m_Single; }
  bool BlankBeforeEmptyEnd() const { return m_Blank; }

  std::wstring Of(const tsItem& item) const {
    if (!item.tag) return Characters(item.name, false);
    std::wstring out = L"<" + item.name;
    const wchar_t quote = m_Single ? L'\'' : L'"';
    for (const auto& a : item.attributes) out += L" " + a.first + L"=" + quote + Characters(a.second, true) + quote;
    out += item.empty ? (m_Blank ? L" />" : L"/>") : L">";
    return out;
  }

 private:
  std::wstring Characters(const std::wstring& s, bool value) const {
    std::wstring out;
    for (size_t i = 0; i < s.size(); ++i) {
      const wchar_t c = s[i];
      if (c == kEntityMark) {
        const size_t end = s.find(L';', i);
        out += L'&';
        out.append(s, i + 1, end - i);
        i = end;
        continue;
      }
      const auto spelt = m_Spelt.find(c);
      if (spelt != m_Spelt.end() && !(value && c == (m_Single ? L'"' : L'\'')))
        out += spelt->second;
      else if (c == L'&')
        out += L"&amp;";
      else if (c == L'<')
        out += L"&lt;";
      else if (c == L'>')
        out += m_GreaterThanAsIs ? L">" : L"&gt;";
      else if (c == L'\r')
        out += L"&#13;";
      else if (value && c == L'"' && !m_Single)
        out += L"&quot;";
      else if (value && c == L'\'' && m_Single)
        out += L"&apos;";
      else if (value && c == L'\n')
        out += L"&#10;";
      else if (value && c == L'\t')
        out += L"&#9;";
      else
        out += c;
    }
    return out;
  }
  std::unordered_map<wchar_t, std::wstring> m_Spelt;
  bool m_SpeltASCII[128] = {};
  bool m_SpeltBeyondASCII = false;
  bool m_GreaterThanAsIs, m_Single, m_Blank;
};

// Whether the item s (a file's, line ends as line feeds) is written as the
// writers write it in the file's spelling of most places, told without
// reading it into an item: a text of no reference, markup character or
// character the file spells as a reference, or a start tag of one blank
// before each attribute, none around "=", values in the quotes of most of
// the file holding none of those, and its end as most end. Its hash
// (ItemHash of ReadItem's item) then into hash; false for any other item.
template <class Ch>
bool PlainItemHash(const std::basic_string<Ch>& s, const tcMostPlacesSpelling& most, uint64_t& hash) {
  const size_t n = s.size();
  size_t i = 0;
  // The character at i, UTF-8 decoded; false for a byte no sequence holds.
  const auto next = [&](uint32_t& c) -> bool {
    if constexpr (sizeof(Ch) == 1) {
      const unsigned char b = static_cast<unsigned char>(s[i]);
      if (b < 0x80) {
        c = b;
        ++i;
        return true;
      }
      const size_t length = b >= 0xF8 ? 0 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
      if (length == 0 || i + length > n) return false;
      c = b & (0x3F >> (length - 1));
      for (size_t k = 1; k < length; ++k) {
        const unsigned char more = static_cast<unsigned char>(s[i + k]);
        if ((more & 0xC0) != 0x80) return false;
        c = (c << 6) | (more & 0x3F);
      }
      i += length;
      return c >= 0x80 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    } else {
      c = static_cast<uint32_t>(s[i++]);
      return true;
    }
  };
  const uint32_t quote = most.SingleQuotes() ? '\'' : '"';
  const auto plain = [&](uint32_t c, bool value) {
    if (c == '&' || c == '<' || c == '>' || c == '\r' || most.Spelt(c)) return false;
    return !value || (c != '\n' && c != '\t' && c != quote);
  };
  const auto is = [&](size_t k, char c) { return k < n && s[k] == static_cast<Ch>(c); };
  tsItemHash h;
  if (n == 0) return false;
  if (!is(0, '<')) {
    h.Add(2);
    for (uint32_t c = 0; i < n;) {
      if (!next(c) || !plain(c, false)) return false;
      h.Add(c);
    }
    h.Add(6);
    hash = h.h;
    return true;
  }
  h.Add(1);
  i = 1;
  const auto nameEnds = [&](size_t k) {
    return k >= n || is(k, ' ') || is(k, '\t') || is(k, '\n') || is(k, '/') || is(k, '>') || is(k, '=') || is(k, '"') ||
           is(k, '\'');
  };
  for (uint32_t c = 0; !nameEnds(i);) {
    if (!next(c)) return false;
    h.Add(c);
  }
  if (i == 1) return false;
  for (;;) {
    if (is(i, '>') && i + 1 == n) {
      h.Add(6);
      break;
    }
    if (most.BlankBeforeEmptyEnd() ? (i + 3 == n && is(i, ' ') && is(i + 1, '/') && is(i + 2, '>'))
                                   : (i + 2 == n && is(i, '/') && is(i + 1, '>'))) {
      h.Add(5);
      break;
    }
    if (!is(i, ' ')) return false;
    ++i;
    const size_t name = i;
    h.Add(3);
    for (uint32_t c = 0; !nameEnds(i);) {
      if (!next(c)) return false;
      h.Add(c);
    }
    if (i == name || !is(i, '=') || i + 1 >= n || static_cast<uint32_t>(s[i + 1]) != quote) return false;
    i += 2;
    h.Add(4);
    for (uint32_t c = 0; i < n && static_cast<uint32_t>(s[i]) != quote;) {
      if (!next(c) || !plain(c, true)) return false;
      h.Add(c);
    }
    if (i >= n) return false;
    ++i;
  }
  hash = h.h;
  return true;
}

// Goes through a file's text, or a writer's, a piece at a time from the
// index from on (the character after the root's start tag), its line ends
// as line feeds, and hands each item over as it ends: item(text, tag, end),
// end the index after it in what was fed.
template <class Ch, class Item>
class tcItemScanner {
  using tString = std::basic_string<Ch>;

 public:
  tcItemScanner(size_t from, Item item) : m_From(from), m_Handle(std::move(item)) {}

  // How many elements inside the root are open: after the item handed on
  // (a start tag's own element counted where it is no empty one).
  long Depth() const { return m_Depth; }

  // last: no more follow (what follows the root's end tag is no item).
  void Feed(const Ch* text, size_t n, bool /*last*/) {
    for (size_t k = 0; k < n; ++k) {
      if (m_At < m_From) {
        const size_t skip = std::min(n - k, m_From - m_At);
        m_At += skip;
        k += skip - 1;
        continue;
      }
      // Most of a text, of a start tag and of an end tag needs no step:
      // taken (or passed) at once up to what ends it or a carriage return.
      if (!m_Return && (m_State == kText || m_State == kStart || m_State == kEnd)) {
        size_t e = k;
        if (m_State == kEnd) {
          while (e < n && text[e] != Ch('>') && text[e] != Ch('\r')) ++e;
        } else if (m_State == kText) {
          while (e < n && text[e] != Ch('<') && text[e] != Ch('\r')) ++e;
          if (m_Depth >= 0) m_Item.append(text + k, e - k);
        } else {
          if (m_Quote)
            while (e < n && text[e] != m_Quote && text[e] != Ch('\r')) ++e;
          else
            while (e < n && text[e] != Ch('"') && text[e] != Ch('\'') && text[e] != Ch('>') && text[e] != Ch('\r')) ++e;
          m_Item.append(text + k, e - k);
        }
        m_At += e - k;
        k = e;
        if (k == n) break;
      }
      ++m_At;
      Ch c = text[k];
      if (c == Ch('\r')) {
        c = Ch('\n');
        m_Return = true;
      } else if (c == Ch('\n') && m_Return) {
        m_Return = false;
        continue;
      } else {
        m_Return = false;
      }
      Step(c);
    }
  }

 private:
  enum teState { kText, kOpen, kBang, kStart, kEnd, kComment, kSection, kInstruction };

  void Step(Ch c) {
    switch (m_State) {
      case kText:
        if (c != Ch('<')) {
          if (m_Depth >= 0) m_Item += c;
          return;
        }
        if (!m_Item.empty()) m_Handle(m_Item, false, m_At - 1);
        m_Item.assign(1, c);
        m_State = kOpen;
        return;
      case kOpen:
        m_Item += c;
        m_State = c == Ch('/') ? kEnd : c == Ch('?') ? kInstruction : c == Ch('!') ? kBang : kStart;
        if (m_State == kStart && c == Ch('>')) Ended();
        return;
      case kBang: {
        m_Item += c;
        static const char* const kCommentOpen = "<!--";
        static const char* const kSectionOpen = "<![CDATA[";
        const auto opens = [this](const char* what) {
          for (size_t k = 0; k < m_Item.size(); ++k)
            if (!what[k] || m_Item[k] != Ch(what[k])) return false;
          return true;
        };
        if (opens(kCommentOpen) && m_Item.size() == 4) {
          m_State = kComment;
          m_Tail.clear();
        } else if (opens(kSectionOpen) && m_Item.size() == 9) {
          m_State = kSection;
          m_Tail.clear();
        } else if (!opens(kCommentOpen) && !opens(kSectionOpen)) {
          m_State = kEnd;  // a declaration: up to its ">"
          if (c == Ch('>')) Ended();
        }
        return;
      }
      case kStart:
        m_Item += c;
        if (m_Quote) {
          if (c == m_Quote) m_Quote = 0;
        } else if (c == Ch('"') || c == Ch('\'')) {
          m_Quote = c;
        } else if (c == Ch('>')) {
          if (m_Item.size() < 2 || m_Item[m_Item.size() - 2] != Ch('/')) ++m_Depth;
          if (m_Depth >= 0) m_Handle(m_Item, true, m_At);
          Ended();
        }
        return;
      case kEnd:
        if (c != Ch('>')) return;
        // The root's end tag: nothing after it is the root's.
        if (m_Item.size() > 1 && m_Item[1] == Ch('/')) --m_Depth;
        Ended();
        return;
      case kComment:
      case kSection:
      case kInstruction: {
        m_Tail += c;
        if (m_Tail.size() > 3) m_Tail.erase(0, 1);
        const char* end = m_State == kComment ? "-->" : m_State == kSection ? "]]>" : "?>";
        const size_t n = std::strlen(end);
        if (m_Tail.size() >= n && std::equal(m_Tail.end() - n, m_Tail.end(), end)) Ended();
        return;
      }
    }
  }
  void Ended() {
    m_State = kText;
    m_Item.clear();
    m_Quote = 0;
  }

  const size_t m_From;
  Item m_Handle;
  size_t m_At = 0;
  // How many elements are open inside the root (-1 past its end tag).
  long m_Depth = 0;
  bool m_Return = false;
  teState m_State = kText;
  tString m_Item, m_Tail;
  Ch m_Quote = 0;
};

std::wstring WideItem(const std::wstring& s) { return s; }
std::wstring WideItem(const std::string& s) { return tFromUTF8(s); }

// Whether an item (as written, or what a text read says) is a text of
// white space alone (layout between elements), which says nothing of where
// an item stands.
template <class Ch>
bool IsBlankItem(const std::basic_string<Ch>& s) {
  for (const Ch c : s)
    if (c != Ch(' ') && c != Ch('\t') && c != Ch('\n') && c != Ch('\r')) return false;
  return true;
}

// The part of an item's hash that tells its neighbours (tsXMLFileForm::spellings).
uint32_t NeighbourHash(uint64_t hash) { return static_cast<uint32_t>(hash ^ (hash >> 32)); }

// How many items that are no layout a kept item's surroundings take on
// either side: enough to reach the texts of a unit of a memory (its
// source and target) from one of its start tags, so that units alike in
// their tags and unlike in their texts are told apart.
constexpr size_t kSurroundingItems = 8;

// The hash of an item's surroundings on one side: the NeighbourHashes of
// the items there that are no layout, the nearest first.
class tcSurroundingHash {
 public:
  void Add(uint32_t neighbour) {
    m_Hash = (m_Hash ^ neighbour) * 16777619u;
    ++m_Items;
  }
  bool Full() const { return m_Items >= kSurroundingItems; }
  bool Empty() const { return m_Items == 0; }
  uint32_t Value() const { return m_Hash; }

 private:
  uint32_t m_Hash = 2166136261u;
  size_t m_Items = 0;
};

// The children of the element with the most children (a memory's units, a
// termbase's entries), each as its first item's place among all items
// after the root's start tag, how many items it takes and a hash of what
// they say (ItemHash of each, in order, however they are spelt). Told the
// same way of the file as it was read and of the writer's text, so that a
// unit the user left alone is known in the writer's text by what it says
// and its place among the units, not by a guess at how far the items
// before it moved.
struct tsUnitSpan {
  size_t first = 0;
  size_t length = 0;
  uint32_t hash = 0;
  // What its start tag says (its id), folded to 16 bits; unknown of a
  // document kept before it was.
  uint16_t start = 0;
  bool startKnown = false;
  bool operator==(const tsUnitSpan& o) const { return hash == o.hash && length == o.length; }
};

class tcUnitSpans {
 public:
  // An item handed on in order: depthAfter as tcItemScanner::Depth() tells
  // it after the item; tag and startTag as tsWritersElements::Add takes them.
  void Add(long depthAfter, bool startTag, bool tag, uint64_t hash) {
    const long before = depthAfter - (startTag ? 1 : 0);
    const size_t at = m_Items++;
    if (m_Open.empty()) m_Open.emplace_back();  // the root's content
    while (m_Open.size() > 1 && static_cast<long>(m_Open.size()) - 1 > before) Close(at);
    if (tag) ++m_Open.back().children;
    if (tag && startTag) {
      m_Open.emplace_back();
      m_Open.back().first = at;
      m_Open.back().start = Start(hash);
    } else if (tag) {
      m_Open.back().spans.push_back({at, 1, Fold(Mixed(kBasis, hash)), Start(hash), true});
    }
    tsOpen& into = m_Open.back();
    into.hash = Mixed(into.hash, hash);
  }
  // After the last item: the children of the element with the most.
  std::vector<tsUnitSpan> Take() {
    while (m_Open.size() > 1) Close(m_Items);
    if (!m_Open.empty() && m_Open.back().children > m_Most.children) m_Most = std::move(m_Open.back());
    m_Open.clear();
    if (m_Most.children < 2) return {};
    return std::move(m_Most.spans);
  }

 private:
  static constexpr uint64_t kBasis = 1469598103934665603ull;
  static uint64_t Mixed(uint64_t h, uint64_t x) { return (h ^ x) * 1099511628211ull + (x >> 29); }
  static uint32_t Fold(uint64_t h) { return static_cast<uint32_t>(h ^ (h >> 32)); }
  static uint16_t Start(uint64_t h) { return static_cast<uint16_t>(Fold(h) ^ (Fold(h) >> 16)); }
  struct tsOpen {
    size_t children = 0, first = 0;
    uint16_t start = 0;
    uint64_t hash = kBasis;
    std::vector<tsUnitSpan> spans;
  };
  // The innermost element open ends before the item at end.
  void Close(size_t end) {
    tsOpen done = std::move(m_Open.back());
    m_Open.pop_back();
    tsOpen& parent = m_Open.back();
    parent.spans.push_back({done.first, end - done.first, Fold(done.hash), done.start, true});
    parent.hash = Mixed(parent.hash, done.hash);
    if (done.children > m_Most.children) m_Most = std::move(done);
  }
  size_t m_Items = 0;
  std::vector<tsOpen> m_Open;
  tsOpen m_Most;
};

// The items of a file spelt otherwise than the writers would, each as
// "<index> <count>/<before>/<after>/<surroundings before>/<surroundings
// after> <length>:<item as written>" (tsXMLFileForm::spellings; a
// document of before holds no surroundings).
template <class Ch>
class tcSpellingKeeper {
 public:
  tcSpellingKeeper(size_t from, const tsXMLFileForm& f, size_t most)
      : m_Most(f), m_Counts(kItemSlots, 0), m_Scanner(from, [this](const std::basic_string<Ch>& s, bool tag, size_t) { Item(s, tag); }),
        m_MostKept(most) {}
  void Feed(const Ch* text, size_t n, bool last) { m_Scanner.Feed(text, n, last); }
  // "<items>;" (how many items the file holds), then each item kept.
  std::wstring TakeSpellings() {
    Neighbour(0);
    if (m_Blocks.empty()) return std::wstring();
    // Made in place: a wide copy of them is four times their bytes. Each
    // block is let go of once it is in, so that the bytes and the wide
    // text are not held whole at once.
    std::wstring wide = std::to_wstring(m_Items) + L';';
    // The units, "#<gap>,<length>,<hash>:<start>." each (gap: the items
    // between the one before and it; hash and start in hex), then ";".
    const std::vector<tsUnitSpan> units = m_Units.Take();
    if (!units.empty()) {
      wide.reserve(wide.size() + m_Bytes + 21 * units.size());
      wide += L'#';
      size_t end = 0;
      wchar_t hex[9];
      for (const tsUnitSpan& u : units) {
        tAppendDecimal(wide, u.first - end);
        wide += L',';
        tAppendDecimal(wide, u.length);
        wide += L',';
        for (int d = 0; d < 8; ++d) hex[d] = L"0123456789abcdef"[(u.hash >> (28 - 4 * d)) & 0xF];
        wide.append(hex, 8);
        wide += L':';
        for (int d = 0; d < 4; ++d) hex[d] = L"0123456789abcdef"[(u.start >> (12 - 4 * d)) & 0xF];
        wide.append(hex, 4);
        wide += L'.';
        end = u.first + u.length;
      }
      wide += L';';
    }
    wide.reserve(wide.size() + m_Bytes);
    for (std::string& block : m_Blocks) {
      tFromUTF8Append(wide, block.data(), block.size());
      block = std::string();
    }
    m_Blocks = std::vector<std::string>();
    m_Bytes = 0;
    return wide;
  }
  // Whether items spelt otherwise were left out (past the most kept), how
  // many and the first of them (tsXMLFileForm::spellingsCut).
  void TellCut(tsXMLFileForm& out) const {
    out.spellingsCut = m_Full;
    out.spellingsKeptBytes = m_Full ? m_MostKept : 0;
    out.spellingsLeftOut = m_LeftOut;
    out.firstSpellingLeftOut = m_FirstLeftOut;
  }

 private:
  void Item(const std::basic_string<Ch>& s, bool tag) {
    // Most texts and tags are spelt as the writers spell them: counted alone.
    uint64_t hash = 0;
    const bool startTag = tag && s.size() > 1 && s[s.size() - 2] != Ch('/');
    if (PlainItemHash(s, m_Most, hash)) {
      m_Units.Add(m_Scanner.Depth(), startTag, tag, hash);
      ++m_Counts[hash % kItemSlots];
      ++m_Items;
      if (!IsBlankItem(s)) {
        Neighbour(NeighbourHash(hash));
        Recent(NeighbourHash(hash));
      }
      return;
    }
    const std::wstring written = WideItem(s);
    tsItem item;
    if (!ReadItem(written, item)) return;
    hash = ItemHash(item);
    m_Units.Add(m_Scanner.Depth(), startTag, tag, hash);
    const uint32_t count = m_Counts[hash % kItemSlots]++;
    const size_t index = m_Items++;
    // White space written as references ("&#32;") is white space too.
    const bool blank = !item.tag && IsBlankItem(item.name);
    if (!blank) Neighbour(NeighbourHash(hash));
    if (m_Most.Of(item) != written) {
      const std::string bytes = m_Full ? std::string() : tToUTF8(written);
      if (m_Full || m_Kept + bytes.size() > m_MostKept) {
        // Left out, counted for the import's warning.
        m_Full = true;
        if (m_LeftOut++ == 0)
          m_FirstLeftOut = written.size() > kLeftOutNamed ? written.substr(0, kLeftOutNamed) + L"..." : written;
      } else {
        m_Kept += bytes.size();
        // Written once the items after it that are no layout are known.
        tcSurroundingHash before;
        for (size_t r = 0; r < m_RecentCount; ++r)
          before.Add(m_Recent[(m_RecentNext + kSurroundingItems - 1 - r) % kSurroundingItems]);
        tsWaiting w;
        w.start = std::to_string(index) + ' ' + std::to_string(count) + '/' + std::to_string(m_Before) + '/';
        w.surroundingBefore = before.Value();
        w.end = ' ' + std::to_string(written.size()) + ':' + bytes;
        m_Waiting.push_back(std::move(w));
      }
    }
    if (!blank) Recent(NeighbourHash(hash));
  }
  void Recent(uint32_t neighbour) {
    m_Before = neighbour;
    m_Recent[m_RecentNext] = neighbour;
    m_RecentNext = (m_RecentNext + 1) % kSurroundingItems;
    if (m_RecentCount < kSurroundingItems) ++m_RecentCount;
  }
  // An item after the waiting ones that is no layout (its NeighbourHash;
  // 0 at the end): the first is their neighbour, and those whose
  // surroundings after them are whole (all at the end) are written.
  void Neighbour(uint32_t after) {
    const bool end = after == 0;
    for (tsWaiting& w : m_Waiting) {
      if (!w.neighbour) {
        w.neighbour = true;
        w.after = after;
      }
      if (!end) w.surroundingAfter.Add(after);
    }
    while (!m_Waiting.empty() && (end || m_Waiting.front().surroundingAfter.Full())) {
      const tsWaiting& w = m_Waiting.front();
      const std::string numbers = std::to_string(w.after) + '/' + std::to_string(w.surroundingBefore) + '/' +
                                  std::to_string(w.surroundingAfter.Value());
      const size_t n = w.start.size() + numbers.size() + w.end.size();
      // An item whole in one block, so that no character is split between two.
      if (m_Blocks.empty() || m_Blocks.back().size() + n > m_Blocks.back().capacity()) {
        m_Blocks.emplace_back();
        m_Blocks.back().reserve(std::max(n, kSpellingBlock));
      }
      std::string& block = m_Blocks.back();
      block += w.start;
      block += numbers;
      block += w.end;
      m_Bytes += n;
      m_Waiting.pop_front();
    }
  }
  size_t m_Items = 0;  // the items read so far
  using tcHandle = std::function<void(const std::basic_string<Ch>&, bool, size_t)>;
  const tcMostPlacesSpelling m_Most;
  std::vector<uint32_t> m_Counts;
  tcUnitSpans m_Units;
  tcItemScanner<Ch, tcHandle> m_Scanner;
  // In UTF-8 while they are gathered, a byte for most characters: a
  // quarter of the memory of the wide text they become at the end. In
  // blocks of their own size rather than one text that grows: a grown
  // text holds its old and its new room at once, and the C library, once
  // such a large room is given back, keeps as much again of freed memory
  // in the reading thread's pool for good.
  static constexpr size_t kSpellingBlock = 64 * 1024;
  std::vector<std::string> m_Blocks;
  size_t m_Bytes = 0;
  bool m_Full = false;
  uint32_t m_Before = 0;  // NeighbourHash of the last item that is no layout
  // The NeighbourHashes of the last items that are no layout, in a ring.
  std::array<uint32_t, kSurroundingItems> m_Recent{};
  size_t m_RecentNext = 0, m_RecentCount = 0;
  // An item kept whose surroundings after it are not whole yet: its text
  // before and after the numbers those give.
  struct tsWaiting {
    std::string start, end;
    bool neighbour = false;
    uint32_t after = 0;
    uint32_t surroundingBefore = 0;
    tcSurroundingHash surroundingAfter;
  };
  std::deque<tsWaiting> m_Waiting;
  size_t m_Kept = 0;  // the bytes of the items kept, as written
  const size_t m_MostKept;
  size_t m_LeftOut = 0;  // the items spelt otherwise left out
  std::wstring m_FirstLeftOut;
};

// Feeds conventions with the characters of the bytes that read gives
// (read(buffer, room): how many it put there, 0 at the end), decoded in the
// form's encoding from its first character on (the bytes of a byte order
// mark left out), as ReadForm decodes the file's first bytes.
template <class Read, class Conventions>
void DecodeInPieces(Read read, const tsXMLFileForm& f, Conventions& conventions) {
  constexpr size_t kPiece = 256 * 1024;
  std::string bytes;
  std::wstring text;
  size_t kept = 0;  // bytes of a character cut by the piece's end, carried to the next
  const bool utf8 = SameNoCase(f.encoding, L"UTF-8");
  const bool utf16 = f.encoding.compare(0, 6, L"UTF-16") == 0;
  const bool utf32 = f.encoding.compare(0, 6, L"UTF-32") == 0;
  const bool big = f.encoding.size() > 2 && f.encoding.compare(f.encoding.size() - 2, 2, L"BE") == 0;
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  if (!utf8 && !utf16 && !utf32) cd = iconv_open("UTF-32LE", tToUTF8(f.encoding).c_str());
  std::string wide;
  size_t skip = f.byteOrderMark ? (utf8 ? 3 : utf16 ? 2 : 4) : 0;
  for (bool last = false; !last;) {
    bytes.resize(kept + kPiece);
    const size_t got = read(&bytes[kept], kPiece);
    last = got == 0;
    bytes.resize(kept + got);
    size_t from = std::min(skip, bytes.size());
    skip -= from;
    size_t to = bytes.size();
    text.clear();
    if (utf8) {
      // A character cut by the piece's end waits for its other bytes.
      if (!last) {
        size_t lead = to;
        while (lead > from && to - lead < 4 && (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80) --lead;
        if (lead > from) {
          const unsigned char b = static_cast<unsigned char>(bytes[lead - 1]);
          const size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
          if (to - (lead - 1) < length) to = lead - 1;
        }
      }
      tFromUTF8Append(text, bytes.data() + from, to - from);
    } else if (utf16) {
      to = from + ((to - from) & ~size_t(1));
      // A high surrogate waits for its pair.
      if (!last && to - from >= 2) {
        const unsigned hi = static_cast<unsigned char>(bytes[to - (big ? 2 : 1)]);
        if (hi >= 0xD8 && hi <= 0xDB) to -= 2;
      }
      text = kwMBToWC(bytes.data() + from, to - from, big ? kwENCODING_UTF16BE : kwENCODING_UTF16LE);
    } else if (utf32) {
      to = from + ((to - from) & ~size_t(3));
      text = FromUTF32(bytes.substr(from, to - from), 0, !big);
    } else if (cd != reinterpret_cast<iconv_t>(-1)) {
      wide.resize((to - from) * 4 + 16);
      char* ip = &bytes[from];
      char* op = &wide[0];
      size_t inLeft = to - from, outLeft = wide.size();
      while (inLeft > 0) {
        if (iconv(cd, &ip, &inLeft, &op, &outLeft) != static_cast<size_t>(-1)) break;
        if (errno == EINVAL && !last) break;  // a character cut by the piece's end
        if (errno == E2BIG) break;
        ++ip;  // a byte the code page does not read
        --inLeft;
      }
      to = static_cast<size_t>(ip - bytes.data());
      const size_t units = (wide.size() - outLeft) / 4;
      text.reserve(units);
      for (size_t k = 0; k < units; ++k) {
        const unsigned char* u = reinterpret_cast<const unsigned char*>(wide.data()) + 4 * k;
        text += static_cast<wchar_t>(u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<uint32_t>(u[3]) << 24));
      }
    } else {
      text = Widened(bytes, from, to);
    }
    conventions.Feed(text.data(), text.size(), last);
    kept = bytes.size() - to;
    bytes.erase(0, to);
    if (last) break;
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
}

// The form f with the line ends and the ways of spelling the bytes that
// read gives tell (rootEnd: as ReadForm's). A UTF-8 file is looked through
// as its bytes, the characters beyond ASCII taken apart only where they
// are counted. A file that spells alike things in more than one way is
// read once more from its start (rewind() goes back there, false where it
// cannot), for the items spelt otherwise than most (tsXMLFileForm::spellings).
template <class Read, class Rewind>
tsXMLFileForm ReadSpelling(Read read, Rewind rewind, size_t rootEnd, const tsXMLFileForm& f, size_t mostKept) {
  tsXMLFileForm out = f;
  if (!SameNoCase(f.encoding, L"UTF-8")) {
    tcFormConventions<wchar_t> conventions(rootEnd, PlainEntities<wchar_t>(f.prolog));
    DecodeInPieces(read, f, conventions);
    conventions.Apply(out);
    if (conventions.SpeltInMoreWays() && rewind()) {
      tcSpellingKeeper<wchar_t> keeper(rootEnd, out, mostKept);
      DecodeInPieces(read, f, keeper);
      out.spellings = keeper.TakeSpellings();
      keeper.TellCut(out);
    }
    return out;
  }
  constexpr size_t kPiece = 256 * 1024;
  std::string bytes(kPiece, '\0');
  const auto feed = [&](auto& to) {
    size_t skip = f.byteOrderMark ? 3 : 0;
    for (bool last = false; !last;) {
      const size_t got = read(&bytes[0], kPiece);
      last = got == 0;
      const size_t from = std::min(skip, got);
      skip -= from;
      to.Feed(bytes.data() + from, got - from, last);
    }
  };
  tcFormConventions<char> conventions(rootEnd, PlainEntities<char>(f.prolog));
  feed(conventions);
  conventions.Apply(out);
  if (conventions.SpeltInMoreWays() && rewind()) {
    tcSpellingKeeper<char> keeper(rootEnd, out, mostKept);
    feed(keeper);
    out.spellings = keeper.TakeSpellings();
    keeper.TellCut(out);
  }
  return out;
}

}  // namespace

size_t tMostSpellingsKept(uint64_t fileBytes) {
  return static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(kMostSpellingsKept, 2 * fileBytes), SIZE_MAX / 4));
}

bool tReadXMLFileFormOfBytes(const std::string& b, tsXMLFileForm& form, size_t pieceBytes, size_t mostSpellingsKept) {
  bool more = false;
  size_t rootEnd = std::wstring::npos;
  if (!ReadForm(b, form, more, nullptr, rootEnd)) return false;
  size_t at = 0;
  form = ReadSpelling(
      [&](char* to, size_t room) {
        const size_t n = std::min(pieceBytes ? std::min(room, pieceBytes) : room, b.size() - at);
        std::memcpy(to, b.data() + at, n);
        at += n;
        return n;
      },
      [&] {
        at = 0;
        return true;
      },
      rootEnd, form, mostSpellingsKept ? mostSpellingsKept : tMostSpellingsKept(b.size()));
  return true;
}

namespace {

// The head of the file into form (see tReadXMLFileForm), the index after
// its root's start tag into rootEnd.
bool ReadHead(FILE* file, tsXMLFileForm& form, size_t& rootEnd) {
  // The first bytes, more while the root is not among them, up to 16 MiB
  // (a prolog longer than that is the parser's).
  std::string bytes;
  size_t want = 64 * 1024;
  const size_t most = 16 * 1024 * 1024;
  bool ok = false;
  rootEnd = std::wstring::npos;
  for (;;) {
    const size_t had = bytes.size();
    bytes.resize(want);
    const size_t got = std::fread(&bytes[had], 1, want - had, file);
    bytes.resize(had + got);
    bool more = false, lineEndOnly = false;
    tsXMLFileForm read;
    size_t end = std::wstring::npos;
    ok = ReadForm(bytes, read, more, &lineEndOnly, end);
    if (ok) {
      form = read;
      rootEnd = end;
    }
    if (!more || had + got < want || want >= most || (ok && (lineEndOnly || read.prologRead))) break;
    want *= 2;
  }
  return ok;
}

// The line ends and the ways of spelling of the file, read from its start
// in pieces and not kept, into form; stop (may be null) ends it early.
void ReadWhole(FILE* file, size_t rootEnd, tsXMLFileForm& form, const std::atomic<bool>* stop, size_t mostKept) {
  if (std::fseek(file, 0, SEEK_SET) != 0) return;
  bool stopped = false;
  tsXMLFileForm whole = ReadSpelling(
      [&](char* to, size_t room) -> size_t {
        if (stop && stop->load(std::memory_order_relaxed)) {
          stopped = true;
          return 0;
        }
        return std::fread(to, 1, room, file);
      },
      [&] { return !stopped && std::fseek(file, 0, SEEK_SET) == 0; }, rootEnd, form, mostKept);
  if (!stopped && !std::ferror(file)) form = std::move(whole);
}

}  // namespace

bool tReadXMLFileForm(const std::wstring& path, tsXMLFileForm& form) {
  FILE* file = std::fopen(tToUTF8(path).c_str(), "rb");
  if (!file) return false;
  size_t rootEnd = std::wstring::npos;
  const bool ok = ReadHead(file, form, rootEnd);
  if (ok) ReadWhole(file, rootEnd, form, nullptr, tMostSpellingsKept(static_cast<uint64_t>(std::max<int64_t>(0, tGetFileSizeW(path)))));
  std::fclose(file);
  return ok;
}

struct tcXMLFileFormReader::tsState {
  FILE* file = nullptr;
  bool ok = false;
  bool begun = false;
  size_t rootEnd = std::wstring::npos;
  tsXMLFileForm head, whole;
  std::atomic<bool> stop{false};
  std::thread reader;
  size_t mostKept = 0;
};

tcXMLFileFormReader::tcXMLFileFormReader(const std::wstring& path, bool beside, size_t mostSpellingsKept)
    : m_pState(new tsState) {
  tsState& s = *m_pState;
  s.mostKept = mostSpellingsKept ? mostSpellingsKept
                                 : tMostSpellingsKept(static_cast<uint64_t>(std::max<int64_t>(0, tGetFileSizeW(path))));
  s.file = std::fopen(tToUTF8(path).c_str(), "rb");
  if (!s.file) return;
  s.ok = ReadHead(s.file, s.head, s.rootEnd);
  if (!s.ok) return;
  s.whole = s.head;
  if (beside) Begin();
}

void tcXMLFileFormReader::Begin() {
  tsState& s = *m_pState;
  if (!s.ok || s.begun) return;
  s.begun = true;
  s.reader = std::thread([&s] { ReadWhole(s.file, s.rootEnd, s.whole, &s.stop, s.mostKept); });
}

tcXMLFileFormReader::~tcXMLFileFormReader() {
  m_pState->stop = true;
  if (m_pState->reader.joinable()) m_pState->reader.join();
  if (m_pState->file) std::fclose(m_pState->file);
}

bool tcXMLFileFormReader::Head(tsXMLFileForm& form) const {
  if (m_pState->ok) form = m_pState->head;
  return m_pState->ok;
}

tsXMLFileForm tcXMLFileFormReader::Whole() {
  tsState& s = *m_pState;
  if (s.ok && !s.begun) {
    s.begun = true;
    ReadWhole(s.file, s.rootEnd, s.whole, nullptr, s.mostKept);
  }
  if (s.reader.joinable()) s.reader.join();
  return s.ok ? std::move(s.whole) : tsXMLFileForm();
}

namespace {

// The code unit's size and order, by the encoding; any other encoding
// writes the characters of markup as single bytes.
struct tsCodeUnit {
  size_t size = 1;
  bool bigEndian = false;
};
tsCodeUnit CodeUnitOf(const std::wstring& e) {
  tsCodeUnit u;
  u.size = e.compare(0, 6, L"UTF-16") == 0 ? 2 : e.compare(0, 6, L"UTF-32") == 0 ? 4 : 1;
  u.bigEndian = e.size() > 2 && e.compare(e.size() - 2, 2, L"BE") == 0;
  return u;
}

// The head of the file at path from its first 64 KiB: its encoding,
// declaration, prolog and DOCTYPE. How it spells its markup is not looked
// at (what asks for the head, before an import's parse, needs none of it).
bool ReadHeadForm(const std::wstring& path, tsXMLFileForm& form) {
  FILE* file = std::fopen(tToUTF8(path).c_str(), "rb");
  if (!file) return false;
  std::string bytes(64 * 1024, '\0');
  bytes.resize(std::fread(&bytes[0], 1, bytes.size(), file));
  std::fclose(file);
  bool more = false;
  size_t rootEnd = std::wstring::npos;
  return ReadForm(bytes, form, more, nullptr, rootEnd);
}

}  // namespace

namespace {

// The last code units of the file at path (up to about want bytes, whole
// units), in the encoding form gives; false when it cannot be read.
bool ReadLastCodeUnits(const std::wstring& path, const tsXMLFileForm& form, long want, std::string& bytes,
                       tsCodeUnit& code) {
  bytes.clear();
  if (!form.Known()) return false;
  code = CodeUnitOf(form.encoding);
  const long unit = static_cast<long>(code.size);
  FILE* file = std::fopen(tToUTF8(path).c_str(), "rb");
  if (!file) return false;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    want = std::min<long>(size - size % unit, want + unit);
    if (size >= 0 && std::fseek(file, size - want, SEEK_SET) == 0) {
      bytes.resize(static_cast<size_t>(want));
      bytes.resize(std::fread(&bytes[0], 1, bytes.size(), file));
    }
  }
  std::fclose(file);
  return true;
}

}  // namespace

bool tReadXMLFileTail(const std::wstring& path, const tsXMLFileForm& form, std::wstring& tail) {
  tail.clear();
  std::string bytes;
  tsCodeUnit code;
  if (!ReadLastCodeUnits(path, form, 4096, bytes, code)) return false;
  const size_t unit = code.size;
  const bool bigEndian = code.bigEndian;
  std::wstring reversed;
  for (size_t end = bytes.size(); end >= unit; end -= unit) {
    uint32_t c = 0;
    for (size_t i = 0; i < unit; ++i) {
      const uint32_t b = static_cast<unsigned char>(bytes[end - unit + (bigEndian ? i : unit - 1 - i)]);
      c = (c << 8) | b;
    }
    if (c == L'>') {
      // Line ends as line feeds: the writer's text, which tEncodeXMLFile
      // gives the file's line ends.
      for (size_t i = reversed.size(); i-- > 0;) {
        const wchar_t ch = reversed[i];
        if (ch == L'\r' && i > 0 && reversed[i - 1] == L'\n') continue;
        tail += ch == L'\r' ? L'\n' : ch;
      }
      return true;
    }
    if (c != L' ' && c != L'\t' && c != L'\n' && c != L'\r') return false;
    reversed += static_cast<wchar_t>(c);
  }
  return false;
}

namespace {

// tReadXMLFileEpilogRuns from the file's last `want` bytes or so; false
// where the root's end tag does not lie among them.
bool EpilogRunsOfLast(const std::wstring& path, const tsXMLFileForm& form, long want, std::vector<std::wstring>& runs) {
  runs.clear();
  std::string bytes;
  tsCodeUnit code;
  if (!ReadLastCodeUnits(path, form, want, bytes, code)) return false;
  // The code units as characters: markup and white space are ASCII in
  // every form, what else a comment holds is never taken for them.
  std::u32string text;
  text.reserve(bytes.size() / code.size);
  for (size_t at = bytes.size() % code.size; at + code.size <= bytes.size(); at += code.size) {
    uint32_t c = 0;
    for (size_t i = 0; i < code.size; ++i)
      c = (c << 8) | static_cast<unsigned char>(bytes[at + (code.bigEndian ? i : code.size - 1 - i)]);
    text += static_cast<char32_t>(c);
  }
  const auto space = [](char32_t c) { return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r'; };
  const auto endsWith = [&](size_t end, const char32_t* s) {
    const size_t n = std::char_traits<char32_t>::length(s);
    return end >= n && text.compare(end - n, n, s) == 0;
  };
  size_t end = text.size();
  while (end > 0 && space(text[end - 1])) --end;  // the file's tail
  // Back from the end: each comment or instruction and the run before it,
  // up to the root's end tag.
  std::vector<std::wstring> back;
  for (;;) {
    size_t start = std::u32string::npos;
    if (endsWith(end, U"-->"))
      start = end >= 7 ? text.rfind(U"<!--", end - 7) : std::u32string::npos;
    else if (endsWith(end, U"?>"))
      start = end >= 4 ? text.rfind(U"<?", end - 4) : std::u32string::npos;
    else if (endsWith(end, U">"))
      break;
    if (start == std::u32string::npos) return false;
    size_t from = start;
    while (from > 0 && space(text[from - 1])) --from;
    if (from == 0) return false;  // the root's end lies before what was read
    std::wstring run;
    for (size_t i = from; i < start; ++i)
      if (text[i] != U'\r' || i + 1 >= start || text[i + 1] != U'\n') run += text[i] == U'\r' ? L'\n' : static_cast<wchar_t>(text[i]);
    back.push_back(run);
    end = from;
  }
  runs.assign(back.rbegin(), back.rend());
  return true;
}

}  // namespace

bool tReadXMLFileEpilogRuns(const std::wstring& path, const tsXMLFileForm& form, std::vector<std::wstring>& runs) {
  // Most files end at their root's end tag, or a comment or two after it:
  // the last 4 KiB, the walk back from the end being the same in more of
  // the file; 64 KiB where the root's end tag lies before them.
  return EpilogRunsOfLast(path, form, 4 * 1024, runs) || EpilogRunsOfLast(path, form, 64 * 1024, runs);
}

bool tXMLFileHasNoDocumentType(const std::wstring& path) {
  tsXMLFileForm form;
  return ReadHeadForm(path, form) && form.prologRead && !form.documentType;
}

namespace {

// The prolog's DOCTYPE when it is an external identifier alone (see
// tsXMLExternalDocumentType); false for any other, and for none.
bool ReadExternalDocumentType(const std::wstring& prolog, tsXMLExternalDocumentType& out) {
  const auto space = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; };
  size_t i = 0;
  int items = 0;
  for (;;) {
    while (i < prolog.size() && space(prolog[i])) ++i;
    if (StartsAt(prolog, i, L"<!--"))
      i = EndOf(prolog, i + 4, L"-->");
    else if (StartsAt(prolog, i, L"<?"))
      i = EndOf(prolog, i + 2, L"?>");
    else
      break;
    ++items;
  }
  if (!StartsAt(prolog, i, L"<!DOCTYPE")) return false;
  size_t at = i + 9;
  const auto skipSpace = [&] {
    const size_t from = at;
    while (at < prolog.size() && space(prolog[at])) ++at;
    return at > from;
  };
  const auto word = [&] {
    const size_t from = at;
    while (at < prolog.size() && !space(prolog[at]) && prolog[at] != L'>' && prolog[at] != L'[' &&
           prolog[at] != L'"' && prolog[at] != L'\'')
      ++at;
    return prolog.substr(from, at - from);
  };
  const auto literal = [&](std::wstring& value) {
    if (at >= prolog.size() || (prolog[at] != L'"' && prolog[at] != L'\'')) return false;
    const size_t close = prolog.find(prolog[at], at + 1);
    if (close == std::wstring::npos) return false;
    value = prolog.substr(at + 1, close - at - 1);
    at = close + 1;
    return value.find_first_of(L"[>") == std::wstring::npos;
  };
  tsXMLExternalDocumentType d;
  if (!skipSpace()) return false;
  d.name = word();
  if (d.name.empty() || !skipSpace()) return false;
  const std::wstring keyword = word();
  if (keyword == L"PUBLIC") {
    d.isPublic = true;
    if (!skipSpace() || !literal(d.publicId)) return false;
  } else if (keyword != L"SYSTEM") {
    return false;
  }
  if (!skipSpace() || !literal(d.systemId) || d.systemId.empty()) return false;
  skipSpace();
  if (at >= prolog.size() || prolog[at] != L'>') return false;
  d.itemsBefore = items;
  out = d;
  return true;
}

// Whether the bytes from at on begin a reference to an entity other than a
// character or the five predefined ones; the bytes after "&" that are
// there, so a reference cut by the end of what was read counts as one.
bool NamedEntityReferenceAt(const char* at, const char* end) {
  static const char* const kPredefined[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};
  const size_t left = static_cast<size_t>(end - at);
  if (left > 0 && at[0] == '#') return false;
  for (const char* name : kPredefined) {
    const size_t n = std::strlen(name);
    if (left >= n && std::memcmp(at, name, n) == 0) return false;
  }
  return true;
}

// What one stretch of a file in single-byte code units holds of "=" and
// "<": the "=" before its first "<" (all of them where it has none), those
// after its last "<", whether a run between two of its "<" reached the
// count looked for; and, where asked, whether it refers to an entity by
// name (NamedEntityReferenceAt).
struct tsEqualsRuns {
  bool read = false;  // opened and read without an error
  bool opens = false;
  bool crowded = false;
  bool named = false;
  uint64_t before = 0;
  uint64_t after = 0;
};

// The "=" of a run that is not yet known to have reached the count: added
// to the stretch's first run or to the run since its last "<".
void AddEquals(tsEqualsRuns& runs, const char* from, const char* to, size_t attributes) {
  const uint64_t n = static_cast<uint64_t>(std::count(from, to, '='));
  if (!runs.opens)
    runs.before += n;
  else if ((runs.after += n) >= attributes)
    runs.crowded = true;
}

// One piece of a stretch, [at, end), into runs. A run of that many "=" is
// at least that many bytes without a "<": the "=" are counted only in the
// piece's first run and its last (which go on across its bounds) and in a
// run between two of its "<" that is that long. Between its first and its
// last "<" the piece is passed over a window of that many bytes at a time,
// from the window's end back to the last "<" in it: in a file of tags of a
// few attributes a few bytes of each window are looked at, not every one.
void EqualsRunsOfPiece(const char* at, const char* end, size_t attributes, tsEqualsRuns& runs) {
  const char* first = static_cast<const char*>(std::memchr(at, '<', static_cast<size_t>(end - at)));
  if (!first) return AddEquals(runs, at, end, attributes);
  AddEquals(runs, at, first, attributes);
  runs.opens = true;
  runs.after = 0;
  const char* last = static_cast<const char*>(memrchr(first, '<', static_cast<size_t>(end - first)));
  for (const char* open = first; !runs.crowded && static_cast<size_t>(last - open) > attributes;) {
    // The next "<" at most that many bytes on: this run is shorter.
    if (const void* near = memrchr(open + 1, '<', attributes)) {
      open = static_cast<const char*>(near);
      continue;
    }
    const char* from = open + 1 + attributes;
    const char* next = static_cast<const char*>(std::memchr(from, '<', static_cast<size_t>(last + 1 - from)));
    if (static_cast<size_t>(std::count(open + 1, next, '=')) >= attributes) runs.crowded = true;
    open = next;
  }
  AddEquals(runs, last + 1, end, attributes);
}

tsEqualsRuns EqualsRunsIn(const std::wstring& path, int64_t from, int64_t to, int attributes, bool references) {
  tsEqualsRuns runs;
  FILE* file = std::fopen(tToUTF8(path).c_str(), "rb");
  if (!file) return runs;
  if (from > 0 && fseeko(file, static_cast<off_t>(from), SEEK_SET) != 0) {
    std::fclose(file);
    return runs;
  }
  // Read in pieces of 64 KiB, not cleared first: a small file costs no
  // more than its bytes. The stretch's last piece takes a few bytes of the
  // next one with it, so that a reference across their bound is read
  // whole (the next stretch looks at those bytes itself); a reference cut
  // by a piece's end is taken for a named one.
  constexpr size_t kPiece = 64 * 1024;
  constexpr size_t kBeyond = 8;
  const std::unique_ptr<char[]> bytes(new char[kPiece + kBeyond]);
  int64_t left = to - from;
  while (!runs.crowded && left > 0) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(left, kPiece));
    const size_t got = std::fread(bytes.get(), 1, want + (static_cast<int64_t>(want) == left ? kBeyond : 0), file);
    if (got == 0) break;
    const size_t n = std::min(got, want);
    left -= static_cast<int64_t>(n);
    const char* at = bytes.get();
    const char* const end = at + n;
    for (const char* amp = at; references && !runs.named && amp < end;) {
      amp = static_cast<const char*>(std::memchr(amp, '&', static_cast<size_t>(end - amp)));
      if (!amp) break;
      ++amp;
      runs.named = NamedEntityReferenceAt(amp, bytes.get() + got);
    }
    EqualsRunsOfPiece(at, end, static_cast<size_t>(attributes), runs);
  }
  runs.read = std::ferror(file) == 0;
  std::fclose(file);
  return runs;
}

// The look through the file of tXMLFileHasCrowdedStartTag; with named
// given (a form of single-byte code units only), also whether the file
// refers to an entity by name (NamedEntityReferenceAt), anywhere, a
// comment's text included.
bool ScanStartTagsAndReferences(const std::wstring& path, const tsXMLFileForm& form, int attributes, bool* named) {
  const tsCodeUnit code = CodeUnitOf(form.encoding);
  if (named) *named = code.size != 1;
  // A start tag holds no "<" (not in its values either): the "=" since
  // the last "<" are at least its attributes so far.
  if (code.size == 1) {
    // The whole file at the speed of a copy, in parts on the processors
    // for a large one (nothing else runs before its parse begins), the
    // runs of "=" across the parts' bounds put together in their order.
    const int64_t size = tGetFileSizeW(path);
    if (size < 0) return true;
    constexpr size_t kBytesPerPart = 16 * 1024 * 1024;
    const int parts = tPartsFor(static_cast<size_t>(size), kBytesPerPart);
    std::vector<tsEqualsRuns> found(static_cast<size_t>(parts));
    tRunParts(parts, [&](int part) {
      const int64_t from = size * part / parts;
      const int64_t to = part + 1 == parts ? INT64_MAX : size * (part + 1) / parts;
      found[static_cast<size_t>(part)] = EqualsRunsIn(path, from, to, attributes, named != nullptr);
    });
    uint64_t run = 0;
    for (const tsEqualsRuns& part : found) {
      if (!part.read || part.crowded || run + part.before >= static_cast<uint64_t>(attributes)) return true;
      run = part.opens ? part.after : run + part.before;
      if (named && part.named) *named = true;
    }
    return false;
  }
  FILE* file = std::fopen(tToUTF8(path).c_str(), "rb");
  if (!file) return true;
  constexpr size_t kPiece = 64 * 1024;
  const std::unique_ptr<char[]> bytes(new char[kPiece]);
  int run = 0;
  bool crowded = false;
  size_t kept = 0;  // bytes of a code unit split between two reads
  for (size_t n; !crowded && (n = std::fread(bytes.get() + kept, 1, kPiece - kept, file)) > 0;) {
    n += kept;
    const char* at = bytes.get();
    const size_t units = n / code.size;
    for (size_t i = 0; i < units; ++i) {
      uint32_t c = 0;
      for (size_t k = 0; k < code.size; ++k)
        c = (c << 8) | static_cast<unsigned char>(at[i * code.size + (code.bigEndian ? k : code.size - 1 - k)]);
      if (c == '<') {
        run = 0;
      } else if (c == '=' && ++run >= attributes) {
        crowded = true;
        break;
      }
    }
    kept = n - units * code.size;
    std::memmove(bytes.get(), at + units * code.size, kept);
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return crowded || failed;
}

}  // namespace

bool tXMLFileHasCrowdedStartTag(const std::wstring& path, const tsXMLFileForm& form, int attributes) {
  // A count of none is no crowding: the look counts "=" up to the count,
  // and one of none would find a crowded tag in a file without any "=".
  if (attributes < 1) return false;
  return ScanStartTagsAndReferences(path, form, attributes, nullptr);
}

static_assert(kXMLCrowdedStartTag > 0, "the scanner's choice counts attributes up to a positive count");

bool tXMLFileSuitsWellFormednessScanner(const std::wstring& path, tsXMLExternalDocumentType* doctype, bool* crowded) {
  if (doctype) *doctype = tsXMLExternalDocumentType();
  if (crowded) *crowded = false;
  tsXMLFileForm form;
  if (!ReadHeadForm(path, form) || !form.prologRead) return false;
  if (!form.documentType) {
    const bool many = tXMLFileHasCrowdedStartTag(path, form, kXMLCrowdedStartTag);
    if (crowded) *crowded = many;
    return !many;
  }
  tsXMLExternalDocumentType found;
  if (!doctype || !ReadExternalDocumentType(form.prolog, found)) return false;
  bool named = true;
  if (ScanStartTagsAndReferences(path, form, kXMLCrowdedStartTag, &named) || named) return false;
  *doctype = found;
  return true;
}

namespace {

// The code units of a file, one at a time, with a look ahead.
class tcCodeUnitReader {
 public:
  tcCodeUnitReader(FILE* file, tsCodeUnit code) : m_pFile(file), m_Code(code), m_Bytes(64 * 1024) {}
  // The unit `ahead` places on (0: the next one); -1 past the end.
  int64_t Peek(size_t ahead = 0) {
    while (m_Ahead.size() <= ahead) {
      int64_t c = ReadOne();
      if (c < 0) return -1;
      m_Ahead.push_back(static_cast<uint32_t>(c));
    }
    return m_Ahead[ahead];
  }
  int64_t Next() {
    const int64_t c = Peek();
    if (c >= 0) m_Ahead.erase(m_Ahead.begin());
    return c;
  }
  // The next units are text's (ASCII), which are then passed.
  bool Skip(const char* text) {
    const size_t n = std::strlen(text);
    for (size_t i = 0; i < n; ++i)
      if (Peek(i) != static_cast<unsigned char>(text[i])) return false;
    for (size_t i = 0; i < n; ++i) Next();
    return true;
  }
  // Passes the units up to and with text.
  void SkipPast(const char* text) {
    while (Peek() >= 0 && !Skip(text)) Next();
  }
  // Passes the units up to the next "<" or "&" (left unread): in
  // single-byte units straight through the buffer, at the speed of a copy.
  void SkipToMarkup() {
    for (;;) {
      if (!m_Ahead.empty() || m_Code.size != 1) {
        const int64_t c = Peek();
        if (c < 0 || c == '<' || c == '&') return;
        Next();
        continue;
      }
      if (m_nAt == m_nGot && !Refill()) return;
      const char* p = m_Bytes.data() + m_nAt;
      const char* end = m_Bytes.data() + m_nGot;
      while (p < end && *p != '<' && *p != '&') ++p;
      m_nAt = static_cast<size_t>(p - m_Bytes.data());
      if (p < end) return;
    }
  }
  bool Failed() const { return std::ferror(m_pFile) != 0; }

 private:
  bool Refill() {
    m_nGot = std::fread(m_Bytes.data(), 1, m_Bytes.size(), m_pFile);
    m_nAt = 0;
    return m_nGot > 0;
  }
  int64_t ReadOne() {
    uint32_t c = 0;
    for (size_t k = 0; k < m_Code.size; ++k) {
      if (m_nAt == m_nGot && !Refill()) return -1;
      const uint32_t b = static_cast<unsigned char>(m_Bytes[m_nAt++]);
      c = m_Code.bigEndian ? (c << 8) | b : c | (b << (8 * k));
    }
    return c;
  }
  FILE* m_pFile;
  tsCodeUnit m_Code;
  std::vector<char> m_Bytes;
  size_t m_nAt = 0, m_nGot = 0;
  std::vector<uint32_t> m_Ahead;
};

// Whether c ends an entity's name being read (it is no part of a name).
bool EndsEntityName(uint32_t c) {
  return c == ';' || c == '<' || c == '>' || c == '&' || c == '"' || c == '\'' || c == ' ' || c == '\t' ||
         c == '\n' || c == '\r' || c == '=';
}

// The DOCTYPE after its "<!DOCTYPE": up to its ">", over its literals, its
// internal subset and the comments there.
void SkipDocumentType(tcCodeUnitReader& in) {
  int depth = 0;
  for (int64_t c; (c = in.Peek()) >= 0;) {
    if (in.Skip("<!--")) {
      in.SkipPast("-->");
      continue;
    }
    in.Next();
    if (c == '"' || c == '\'') {
      for (int64_t q; (q = in.Next()) >= 0 && q != c;) {
      }
    } else if (c == '[') {
      ++depth;
    } else if (c == ']') {
      if (depth > 0) --depth;
    } else if (c == '>' && depth == 0) {
      return;
    }
  }
}

}  // namespace

std::vector<std::wstring> tXMLEntityReferencesIn(const std::wstring& path) {
  std::vector<std::wstring> names;
  tsXMLFileForm form;
  if (!ReadHeadForm(path, form)) return names;
  const tsCodeUnit code = CodeUnitOf(form.encoding);
  FILE* file = std::fopen(tToUTF8(path).c_str(), "rb");
  if (!file) return names;
  tcCodeUnitReader in(file, code);
  // A byte-order mark is no text.
  if (in.Peek() == 0xFEFF || (code.size == 1 && in.Peek() == 0xEF && in.Peek(1) == 0xBB && in.Peek(2) == 0xBF))
    for (int i = code.size == 1 ? 3 : 1; i > 0; --i) in.Next();
  // In single-byte units a name is read as its bytes: UTF-8, else Latin-1.
  const bool utf8 = code.size == 1 && (form.encoding.empty() || tStrToUpper(form.encoding) == L"UTF-8" ||
                                       tStrToUpper(form.encoding) == L"UTF8");
  static const wchar_t* const kPredefined[] = {L"amp", L"lt", L"gt", L"quot", L"apos"};
  std::set<std::wstring> seen;
  for (int64_t c; (in.SkipToMarkup(), c = in.Peek()) >= 0;) {
    if (c == '<') {
      if (in.Skip("<!--")) {
        in.SkipPast("-->");
      } else if (in.Skip("<![CDATA[")) {
        in.SkipPast("]]>");
      } else if (in.Skip("<?")) {
        in.SkipPast("?>");
      } else if (in.Skip("<!DOCTYPE")) {
        SkipDocumentType(in);
      } else {
        in.Next();
      }
      continue;
    }
    in.Next();
    if (c != '&' || in.Peek() == '#') continue;
    std::string bytes;
    std::wstring name;
    int64_t u;
    // A name longer than any real one is not taken as a reference.
    while ((u = in.Peek()) >= 0 && !EndsEntityName(static_cast<uint32_t>(u)) && name.size() + bytes.size() < 256) {
      in.Next();
      if (code.size == 1)
        bytes.push_back(static_cast<char>(u));
      else
        name.push_back(static_cast<wchar_t>(u));
    }
    if (u != ';') continue;
    in.Next();
    if (code.size == 1) {
      if (utf8)
        name = tFromUTF8(bytes);
      else
        for (char b : bytes) name.push_back(static_cast<wchar_t>(static_cast<unsigned char>(b)));
    }
    if (name.empty()) continue;
    if (std::find(std::begin(kPredefined), std::end(kPredefined), name) != std::end(kPredefined)) continue;
    if (seen.insert(name).second) names.push_back(name);
  }
  const bool failed = in.Failed();
  std::fclose(file);
  if (failed) names.clear();
  return names;
}

tsXMLFileForm tInterchangeFileForm(const tcDocument& doc, const wchar_t* group) {
  tsXMLFileForm form;
  tcProperties* props = doc.GetProperties();
  if (!props) return form;
  form.encoding = props->GetValue(group, kEncodingProperty, L"");
  if (!form.Known()) return form;
  form.byteOrderMark = props->GetValue(group, kByteOrderMarkProperty, L"") == L"1";
  const std::wstring end = props->GetValue(group, kLineEndProperty, L"");
  form.lineEnd = end == L"CRLF" ? L"\r\n" : end == L"CR" ? L"\r" : L"\n";
  form.declaration = props->GetValue(group, kDeclarationProperty, L"");
  form.declarationEndsLine = props->GetValue(group, kDeclarationLineProperty, L"") != L"0";
  return form;
}

void tKeepInterchangeLineEnd(tcDocument& doc, const wchar_t* group, const tsXMLFileForm& form) {
  tcProperties* props = doc.GetProperties();
  if (!props || !form.Known()) return;
  props->SetString(group, kLineEndProperty, form.lineEnd == L"\r\n" ? L"CRLF" : form.lineEnd == L"\r" ? L"CR" : L"LF");
}

void tKeepInterchangeFileForm(tcDocument& doc, const wchar_t* group, const tsXMLFileForm& form) {
  tcProperties* props = doc.GetProperties();
  if (!props || !form.Known()) return;
  props->SetString(group, kEncodingProperty, form.encoding);
  props->SetString(group, kByteOrderMarkProperty, form.byteOrderMark ? L"1" : L"");
  tKeepInterchangeLineEnd(doc, group, form);
  props->SetString(group, kDeclarationProperty, form.declaration);
  // Kept only where the file goes on on the declaration's line (a document
  // read before holds nothing of it, and reads as a line of its own).
  if (!form.declarationEndsLine || !props->GetValue(group, kDeclarationLineProperty, L"").empty())
    props->SetString(group, kDeclarationLineProperty, form.declarationEndsLine ? L"" : L"0");
}

namespace {

// The tag as a writer lays it out (see tStartTagAsWritten); empty when it
// is no start tag whose values close.
std::wstring WritersLayout(const std::wstring& tag) {
  std::wstring out;
  const auto space = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; };
  for (size_t i = 0; i < tag.size();) {
    const wchar_t c = tag[i];
    if (c == L'"' || c == L'\'') {
      const size_t close = tag.find(c, i + 1);
      if (close == std::wstring::npos) return std::wstring();
      out += L'"';
      out.append(tag, i + 1, close - i - 1);
      out += L'"';
      i = close + 1;
    } else if (space(c)) {
      while (i < tag.size() && space(tag[i])) ++i;
      // One blank between a name and what follows, none around "=" and
      // before the end.
      if (i < tag.size() && tag[i] != L'=' && tag[i] != L'>' && tag[i] != L'/' && !out.empty() && out.back() != L'=')
        out += L' ';
    } else {
      out += c;
      ++i;
    }
  }
  return out.size() > 2 && out[0] == L'<' && out.back() == L'>' ? out : std::wstring();
}

}  // namespace

namespace {

// Whether the white space at xml[at] (after a tag's ">") runs up to the
// next tag and holds a line end: the layout between two tags.
bool LayoutRunAt(const std::wstring& xml, size_t at) {
  if (at == 0 || xml[at - 1] != L'>') return false;
  bool lineEnd = false;
  for (size_t i = at; i < xml.size(); ++i) {
    const wchar_t c = xml[i];
    if (c == L'<') return lineEnd;
    if (c == L'\n' || c == L'\r')
      lineEnd = true;
    else if (c != L' ' && c != L'\t')
      return false;
  }
  return false;
}

}  // namespace

namespace {

// Writes xml again from from on: what stands in its texts and attribute
// values (not in names, comments, instructions, CDATA sections, nor, with
// layout, in the white space alone between two tags that holds a line
// end) goes through put(xml, i, out), which appends for xml[i] and returns
// how many characters it took (0: the character is copied as it is).
template <class Put>
void RewriteTextsAndValues(std::wstring& xml, size_t from, bool layout, Put put) {
  std::wstring out(xml, 0, from);
  out.reserve(xml.size() + xml.size() / 16);
  bool inTag = false;
  wchar_t quote = 0;
  for (size_t i = from; i < xml.size(); ++i) {
    const wchar_t c = xml[i];
    if (!inTag && c == L'<') {
      const size_t past = PastSkippedMarkup(xml, i);
      if (past != std::wstring::npos) {
        out.append(xml, i, past - i);
        i = past - 1;
        continue;
      }
      inTag = true;
    } else if (inTag && !quote && (c == L'"' || c == L'\'')) {
      quote = c;
    } else if (inTag && quote && c == quote) {
      quote = 0;
    } else if (inTag && !quote && c == L'>') {
      inTag = false;
    } else if (layout && !inTag && (c == L'\n' || c == L'\r' || c == L' ' || c == L'\t') && LayoutRunAt(xml, i)) {
      // White space alone between tags, holding a line end: layout.
      const size_t end = xml.find(L'<', i);
      const size_t to = end == std::wstring::npos ? xml.size() : end;
      out.append(xml, i, to - i);
      i = to - 1;
      continue;
    } else if (!inTag || quote) {
      const size_t took = put(xml, i, out);
      if (took > 0) {
        i += took - 1;
        continue;
      }
    }
    out += c;
  }
  xml.swap(out);
}

}  // namespace

void tWriteCharactersAsReferences(std::wstring& xml, size_t from, const std::wstring& references) {
  std::unordered_map<wchar_t, std::wstring> spelt;
  for (size_t i = 0; i < references.size();) {
    const std::pair<uint32_t, size_t> ref = ReferenceAt(references, i);
    if (!ref.second) return;
    spelt[static_cast<wchar_t>(ref.first)] = references.substr(i, ref.second);
    i += ref.second;
  }
  if (spelt.empty() || from > xml.size()) return;
  const auto carriageReturn = spelt.find(L'\r');
  RewriteTextsAndValues(xml, from, true, [&](const std::wstring& text, size_t i, std::wstring& out) -> size_t {
    if (text[i] == L'&') {
      // A carriage return or a markup character the writer wrote as its
      // reference; any other reference stays as it is.
      if (carriageReturn != spelt.end() && text.compare(i, 5, kCarriageReturn) == 0) {
        out += carriageReturn->second;
        return 5;
      }
      for (const wchar_t c : {L'<', L'&', L'>'}) {
        const std::wstring own = WritersMarkupReference(c);
        const auto s = text.compare(i, own.size(), own) == 0 ? spelt.find(c) : spelt.end();
        if (s == spelt.end()) continue;
        out += s->second;
        return own.size();
      }
      return 0;
    }
    const auto s = spelt.find(text[i]);
    if (s == spelt.end()) return 0;
    out += s->second;
    return 1;
  });
}

void tWriteEntityReferences(std::wstring& xml, size_t from, const std::wstring& prolog, const std::wstring& names) {
  if (names.empty() || from > xml.size()) return;
  // The longer texts first, so that one holding another's is taken whole.
  std::vector<std::pair<std::wstring, std::wstring>> kept;
  std::wistringstream in(names);
  std::set<std::wstring> named;
  for (std::wstring name; in >> name;) named.insert(name);
  for (const auto& e : PlainEntities<wchar_t>(prolog))
    if (named.count(e.first)) kept.emplace_back(e.first, e.second);
  if (kept.empty()) return;
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
  RewriteTextsAndValues(xml, from, true, [&](const std::wstring& text, size_t i, std::wstring& out) -> size_t {
    for (const auto& e : kept)
      if (text[i] == e.second[0] && text.compare(i, e.second.size(), e.second) == 0) {
        out += L"&" + e.first + L";";
        return e.second.size();
      }
    return 0;
  });
}

void tWriteGreaterThanAsIs(std::wstring& xml, size_t from) {
  if (from > xml.size() || xml.find(L"&gt;", from) == std::wstring::npos) return;
  RewriteTextsAndValues(xml, from, false, [](const std::wstring& text, size_t i, std::wstring& out) -> size_t {
    if (text[i] != L'&' || text.compare(i, 4, L"&gt;") != 0) return 0;
    // After "]]" it would end a CDATA section.
    if (out.size() >= 2 && out.compare(out.size() - 2, 2, L"]]") == 0) return 0;
    out += L'>';
    return 4;
  });
}

void tWriteEmptyElementsWithEndTag(std::wstring& xml, size_t from, const std::wstring& names) {
  if (names.empty()) return;
  std::wstring out;
  size_t copied = 0;
  EachTagEnd(xml, from, [&](size_t end) {
    if (end < 2 || xml[end - 1] != L'/') return true;
    size_t nameEnd = 0;
    const std::wstring name = TagNameBefore(xml, end, nameEnd);
    for (size_t at = names.find(name); at != std::wstring::npos; at = names.find(name, at + 1)) {
      if ((at == 0 || names[at - 1] == L' ') && at + name.size() < names.size() && names[at + name.size()] == L' ') {
        // "<name .../>" as "<name ...></name>", a blank before "/" gone.
        size_t slash = end - 1;
        while (slash > nameEnd && xml[slash - 1] == L' ') --slash;
        out.append(xml, copied, slash - copied);
        out += L"></" + name + L">";
        copied = end + 1;
        break;
      }
    }
    return true;
  });
  if (copied == 0) return;
  out.append(xml, copied, std::wstring::npos);
  xml.swap(out);
}

void tWriteValuesInSingleQuotes(std::wstring& xml, size_t from) {
  std::wstring out;
  size_t copied = 0;
  EachTagEnd(xml, from, [&](size_t end) {
    const size_t lt = xml.rfind(L'<', end);
    for (size_t i = lt + 1; i < end; ++i) {
      if (xml[i] == L'\'') {
        i = xml.find(L'\'', i + 1);
        continue;
      }
      if (xml[i] != L'"') continue;
      const size_t close = xml.find(L'"', i + 1);
      if (close == std::wstring::npos || close > end) break;
      // The value between: an apostrophe as its entity, a quote as it is.
      out.append(xml, copied, i - copied);
      out += L'\'';
      for (size_t k = i + 1; k < close; ++k) {
        if (xml[k] == L'\'')
          out += L"&apos;";
        else if (xml.compare(k, 6, L"&quot;") == 0) {
          out += L'"';
          k += 5;
        } else
          out += xml[k];
      }
      out += L'\'';
      copied = close + 1;
      i = close;
    }
    return true;
  });
  if (copied == 0) return;
  out.append(xml, copied, std::wstring::npos);
  xml.swap(out);
}

void tWriteEmptyTagsWithBlank(std::wstring& xml, size_t from) {
  std::wstring out;
  size_t copied = 0;
  EachTagEnd(xml, from, [&](size_t end) {
    if (end >= 2 && xml[end - 1] == L'/' && xml[end - 2] != L' ') {
      out.append(xml, copied, end - 1 - copied);
      out += L' ';
      copied = end - 1;
    }
    return true;
  });
  if (copied == 0) return;
  out.append(xml, copied, std::wstring::npos);
  xml.swap(out);
}

size_t tEndOfTag(const std::wstring& text, size_t at) { return EndOfTag(text, at); }

std::wstring tStartTagAsWritten(const std::wstring& written, const std::wstring& kept) {
  return !kept.empty() && !written.empty() && WritersLayout(kept) == written ? kept : written;
}

std::wstring tStartTagWorthKeeping(const std::wstring& kept) {
  const std::wstring layout = WritersLayout(kept);
  return layout.empty() || layout == kept ? std::wstring() : kept;
}

std::string tEncodeXMLFile(const std::string& utf8, const tsXMLFileForm& form, std::wstring* warning) {
  if (warning) warning->clear();
  if (!form.Known()) return utf8;
  const std::wstring xml = tFromUTF8(utf8);
  // The writer's declaration, and the line feed after it.
  std::wstring own;
  size_t body = 0;
  if (xml.compare(0, 5, L"<?xml") == 0) {
    const size_t end = xml.find(L"?>");
    if (end != std::wstring::npos) {
      own = xml.substr(0, end + 2);
      body = end + 2;
      if (body < xml.size() && xml[body] == L'\n') ++body;
    }
  }
  auto compose = [&](const std::wstring& declaration) {
    std::wstring text;
    text.reserve(xml.size() + xml.size() / 16);
    if (!declaration.empty()) text += declaration + (form.declarationEndsLine ? form.lineEnd : std::wstring());
    for (size_t i = body; i < xml.size(); ++i) {
      if (xml[i] == L'\n')
        text += form.lineEnd;
      else
        text += xml[i];
    }
    return text;
  };
  const std::wstring text = compose(form.declaration);
  if (form.encoding == L"UTF-8") return (form.byteOrderMark ? "\xEF\xBB\xBF" : "") + tToUTF8(text);
  if (form.encoding == L"UTF-16LE" || form.encoding == L"UTF-16BE") {
    const bool le = form.encoding == L"UTF-16LE";
    return (form.byteOrderMark ? std::string(le ? "\xFF\xFE" : "\xFE\xFF") : std::string()) +
           kwWCToMB(text, le ? kwENCODING_UTF16LE : kwENCODING_UTF16BE);
  }
  if (form.encoding == L"UTF-32LE" || form.encoding == L"UTF-32BE") {
    const bool le = form.encoding == L"UTF-32LE";
    return (form.byteOrderMark ? std::string(le ? "\xFF\xFE\0\0" : "\0\0\xFE\xFF", 4) : std::string()) + ToUTF32(text, le);
  }
  tcCodePage page(form.encoding);
  std::wstring why;
  if (page.Ok()) {
    std::string out;
    wchar_t failed = 0;
    if (EncodeInCodePage(page, text, out, failed)) return out;
    why = loc::TrFill("INTERCHANGE_ENCODING_NO_BYTE", {Hex(failed), form.encoding});
  } else {
    why = loc::TrFill("INTERCHANGE_ENCODING_NO_CONVERTER", {form.encoding});
  }
  if (warning)
    *warning = loc::TrFill("INTERCHANGE_ENCODING_SAVED_AS_UTF8", {form.encoding, why});
  return tToUTF8(compose(own));
}

namespace {

// An item of tsXMLFileForm::spellings: its place among all of the file's,
// its hash and count, and its neighbours' hashes (a spelling kept before
// they were has none).
struct tsKeptSpelling {
  size_t index = 0;
  uint32_t count = 0;
  bool neighbours = false;
  uint32_t before = 0, after = 0;
  // Its surroundings on either side (tcSurroundingHash), where kept.
  bool surroundings = false;
  uint32_t surroundingBefore = 0, surroundingAfter = 0;
  uint64_t hash = 0;
  std::wstring written;
};

// The items spellings keeps, in the order it holds them, and how many
// items the file held; false where it holds nothing that can be read.
bool ReadKeptSpellings(const std::wstring& spellings, unsigned long long& items, std::vector<tsKeptSpelling>& kept,
                       std::vector<tsUnitSpan>* units = nullptr) {
  const auto number = [&](size_t& i, const wchar_t* after, unsigned long long& n) {
    wchar_t* end = nullptr;
    n = std::wcstoull(spellings.c_str() + i, &end, 10);
    const size_t at = static_cast<size_t>(end - spellings.c_str());
    if (at == i || at >= spellings.size() || !std::wcschr(after, spellings[at])) return false;
    i = at + 1;
    return true;
  };
  size_t i = 0;
  items = 0;
  if (!number(i, L";", items)) return false;
  // The units (a document of before has none; one that cannot be read
  // tells nothing of them).
  if (i < spellings.size() && spellings[i] == L'#') {
    std::vector<tsUnitSpan> read;
    size_t end = 0;
    bool whole = true;
    for (++i; i < spellings.size() && spellings[i] != L';';) {
      unsigned long long gap = 0, length = 0;
      // (A document kept before the start tags were has none.)
      if (!number(i, L",", gap) || !number(i, L",", length) || i + 9 > spellings.size() ||
          (spellings[i + 8] != L'.' && (spellings[i + 8] != L':' || i + 14 > spellings.size() || spellings[i + 13] != L'.'))) {
        whole = false;
        break;
      }
      const auto hex = [&](size_t from, size_t digits, uint32_t& out) {
        out = 0;
        for (size_t d = 0; d < digits && whole; ++d) {
          const wchar_t c = spellings[from + d];
          whole = std::iswxdigit(c) != 0;
          out = (out << 4) | static_cast<uint32_t>(c <= L'9' ? c - L'0' : (c | 0x20) - L'a' + 10);
        }
      };
      uint32_t hash = 0, start = 0;
      hex(i, 8, hash);
      const bool startKnown = spellings[i + 8] == L':';
      if (startKnown) hex(i + 9, 4, start);
      if (!whole) break;
      i += startKnown ? 14 : 9;
      read.push_back({end + static_cast<size_t>(gap), static_cast<size_t>(length), hash, static_cast<uint16_t>(start), startKnown});
      end = read.back().first + read.back().length;
    }
    if (!whole) {
      i = spellings.find(L';', i);
      if (i == std::wstring::npos) return false;
      read.clear();
    }
    ++i;
    if (units && end <= items) *units = std::move(read);
  }
  while (i < spellings.size()) {
    unsigned long long index = 0, count = 0, length = 0, before = 0, after = 0;
    if (!number(i, L" ", index) || !number(i, L" /", count)) return false;
    tsKeptSpelling k;
    if (spellings[i - 1] == L'/') {
      if (!number(i, L"/", before) || !number(i, L" /", after)) return false;
      k.neighbours = true;
      k.before = static_cast<uint32_t>(before);
      k.after = static_cast<uint32_t>(after);
      if (spellings[i - 1] == L'/') {
        unsigned long long surroundingBefore = 0, surroundingAfter = 0;
        if (!number(i, L"/", surroundingBefore) || !number(i, L" ", surroundingAfter)) return false;
        k.surroundings = true;
        k.surroundingBefore = static_cast<uint32_t>(surroundingBefore);
        k.surroundingAfter = static_cast<uint32_t>(surroundingAfter);
      }
    }
    if (!number(i, L":", length) || length > spellings.size() - i) return false;
    k.index = static_cast<size_t>(index);
    k.count = static_cast<uint32_t>(count);
    k.written = spellings.substr(i, static_cast<size_t>(length));
    i += static_cast<size_t>(length);
    tsItem item;
    if (!ReadItem(k.written, item)) continue;
    k.hash = ItemHash(item);
    kept.push_back(std::move(k));
  }
  return true;
}

// The elements of the writer's text, item by item: whether items added
// there can be whole elements. The writer adds whole elements (a unit, a
// note, a text where there was none), one or more between two items of the
// file, and never a run that ends the element it begins in and goes on in
// the next: a unit added after one just like it is not taken for one added
// between the first one's source and target (whose kept spellings would
// then be the added unit's).
struct tsWritersElements {
  std::vector<int32_t> depth;           // open elements before each item
  std::vector<uint32_t> nextShallower;  // the first item after it at a lesser depth (the items' count: none)

  // The file as a list of elements alike (a memory's units, a termbase's
  // entries): of the element with the most children, how many of the
  // writer's items each child takes with the white space between them (0:
  // none has two).
  long long pitch = 0;

  // tag: a start tag or an empty element's; startTag: not an empty one.
  void Add(long after, bool startTag, bool tag) {
    const long before = after - (startTag ? 1 : 0);
    const size_t at = depth.size();
    depth.push_back(static_cast<int32_t>(before));
    if (open.empty()) open.emplace_back();  // the root's content
    while (open.size() > 1 && static_cast<long>(open.size()) - 1 > before) Close(at - 1);
    if (!tag) return;
    tsOpen& parent = open.back();
    if (parent.children++ == 0) parent.firstChild = at;
    if (startTag) {
      open.emplace_back();
      open.back().childDepth = before + 1;
    } else
      parent.lastChildEnd = at;
  }
  void Done() {
    while (open.size() > 1) Close(depth.size() - 1);
    if (!open.empty() && open.back().children > most.children) most = open.back();
    open.clear();
    if (most.children > 1 && most.lastChildEnd >= most.firstChild)
      pitch = static_cast<long long>((most.lastChildEnd - most.firstChild + 1 + most.children / 2) / most.children);
    const size_t n = depth.size();
    nextShallower.assign(n, static_cast<uint32_t>(n));
    std::vector<uint32_t> waiting;
    for (size_t x = 0; x < n; ++x) {
      while (!waiting.empty() && depth[waiting.back()] > depth[x]) {
        nextShallower[waiting.back()] = static_cast<uint32_t>(x);
        waiting.pop_back();
      }
      waiting.push_back(static_cast<uint32_t>(x));
    }
  }
  // The items that begin those children (and any other item between them
  // but white space): in a file without white space between elements, the
  // places where a unit begins.
  std::vector<size_t> ChildStarts(const std::vector<bool>& blanks) const {
    std::vector<size_t> out;
    if (most.children < 2) return out;
    for (size_t p = most.firstChild; p <= most.lastChildEnd && p < depth.size(); ++p)
      if (depth[p] == most.childDepth && !blanks[p]) out.push_back(p);
    return out;
  }
  // The most items added that can be whole elements beginning somewhere
  // from from to last: a run of added beginning there can be whole
  // elements where added is no more (none of them stands outside the
  // element its first stands in); past kLooked places, any.
  long long MostWholeFrom(long long from, long long last) const {
    constexpr long long kLooked = 256;
    if (depth.empty() || last - from >= kLooked) return std::numeric_limits<long long>::max();
    const long long n = static_cast<long long>(depth.size());
    long long most = 0;
    for (long long p = std::max(from, 0LL); p <= last && p < n; ++p)
      most = std::max(most, static_cast<long long>(nextShallower[static_cast<size_t>(p)]) - p);
    return most;
  }

 private:
  struct tsOpen {
    size_t children = 0, firstChild = 0, lastChildEnd = 0;
    long childDepth = 0;  // open elements before each child
  };
  std::vector<tsOpen> open;  // the root's content, then each element open
  tsOpen most;
  // The innermost element open ends with the item at last.
  void Close(size_t last) {
    if (open.back().children > most.children) most = open.back();
    open.pop_back();
    open.back().lastChildEnd = last;
  }
};

// Where a file says the same items again and again (units without an id
// of their own that say the same texts between the same tags), the places
// the save takes one after another above may follow a like item of the
// next unit after a unit was deleted or added, and take each unit's
// spelling for the next one's. A kept item stands where it stood in the
// file, shifted by what was added and deleted before it: so the places are
// chosen again among a few shifts (those taken, none, the file's end's,
// each of an item whose text says it in one place alone, and those several
// items without a place share to their nearest like items), the kept
// items in the file's order, each at its shift (found there when the
// writer's item there says what it says and, where the file's surroundings
// of it were kept, stands in the same surroundings on one side at least:
// units alike in their tags are told apart by their texts; else edited)
// or deleted with
// the items around it (as many at most as the shift after them is less).
// The choice is the one of the fewest changes (a shift changed, an item
// edited), then of the fewest deletions and additions that split units
// (splitsUnits, and the white space looked for where a shift changes),
// then of the most found (an item found where a deletion beside it could
// have taken it counting against), then of the shifts moved least in all
// (where the texts cannot tell, each item stays nearest its own place),
// then of the most places taken above:
// the items a unit deleted held have no place, and the units after it keep
// their own. Past kMostShifts shifts, stretch by stretch (below).
template <class Kept, class SaysAt, class Fits, class OnlyPlace, class NearestPlace>
void RealignKeptItems(const std::vector<Kept>& kept, std::vector<size_t>& placeOf, std::vector<bool>& gone,
                      unsigned long long items, const std::vector<bool>& blanks, const tsWritersElements& elements,
                      SaysAt saysAt, Fits fits, OnlyPlace onlyPlace, NearestPlace nearestPlace) {
  const size_t written = blanks.size();
  constexpr size_t kNone = std::wstring::npos;
  constexpr size_t kMostShifts = 16;
  constexpr size_t kRecent = 16;  // the items found last that a deletion after them is weighed against
  // How near to an item items added or deleted stand for its surroundings
  // on that side to tell nothing of its place.
  constexpr long long kNear = 2 * static_cast<long long>(kSurroundingItems);
  std::vector<size_t> seq;  // into kept: those that know their neighbours
  std::vector<size_t> nearest;  // into kept: of those, the ones without a place yet
  std::vector<long long> shifts{0, static_cast<long long>(written) - static_cast<long long>(items)};
  for (size_t n = 0; n < kept.size(); ++n) {
    if (!kept[n].neighbours) continue;
    seq.push_back(n);
    const size_t at = placeOf[n] != kNone ? placeOf[n] : onlyPlace(kept[n]);
    if (at != kNone) shifts.push_back(static_cast<long long>(at) - static_cast<long long>(kept[n].index));
    else nearest.push_back(n);
  }
  // Those the text says in several places and that have none yet: the like
  // places nearest where they stood, so that the shifts of deletions and
  // additions between items alike in every unit are weighed too. Only a
  // shift that several share: that of one alone (an item of a unit deleted,
  // its like item a unit far off) would only crowd the shifts out.
  // Then, while there is room among the shifts, the like places next
  // nearest (on the other side): where the same texts come back every few
  // units, after as many deletions the nearest like item is another unit's.
  // So too where every place taken is at one shift and the file's end is
  // at it: a unit added and one deleted a few units after it.
  {
    std::unordered_map<long long, size_t> nearer, farther;
    for (const size_t n : nearest) {
      const auto [near, far] = nearestPlace(kept[n], kept[n].index);
      const long long index = static_cast<long long>(kept[n].index);
      if (near != kNone) ++nearer[static_cast<long long>(near) - index];
      if (far != kNone) ++farther[static_cast<long long>(far) - index];
    }
    for (const auto& [shift, count] : nearer)
      if (count > 1) shifts.push_back(shift);
    std::sort(shifts.begin(), shifts.end());
    shifts.erase(std::unique(shifts.begin(), shifts.end()), shifts.end());
    std::vector<std::pair<size_t, long long>> others;  // the most shared first
    for (const auto& [shift, count] : farther)
      if (count > 1 && !std::binary_search(shifts.begin(), shifts.end(), shift)) others.emplace_back(count, shift);
    std::sort(others.begin(), others.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    const size_t room = shifts.size() < kMostShifts ? kMostShifts - shifts.size() : 0;
    for (size_t o = 0; o < others.size() && o < room; ++o) shifts.push_back(others[o].second);
  }
  std::sort(shifts.begin(), shifts.end());
  shifts.erase(std::unique(shifts.begin(), shifts.end()), shifts.end());
  if (seq.empty() || shifts.size() < 2) return;
  std::vector<size_t> onlyAt(seq.size());  // of seq: the one place the writer's text says it, if one
  for (size_t i = 0; i < seq.size(); ++i) onlyAt[i] = onlyPlace(kept[seq[i]]);
  const long long fileEnd = static_cast<long long>(written) - static_cast<long long>(items);
  // The writer's white space alone between elements: where the file has
  // such, a unit deleted went with the white space before it, and the
  // writer's text goes on where it was with the white space after it.
  std::vector<size_t> layout;
  for (size_t at = 0; at < written; ++at)
    if (blanks[at]) layout.push_back(at);
  // A file without such white space: the units' start tags stand where a
  // unit added begins, and where the text goes on after one deleted.
  if (layout.empty()) layout = elements.ChildStarts(blanks);
  // A shift changed counts as one change for each of the file's units
  // (elements.pitch) it adds or deletes, one at least: where units say the
  // same texts again every few units, a shift far off fits as well as the
  // right one, and a jump there that spares a change or two would take
  // many units for others.
  const auto changeCost = [&](long long delta) -> long long {
    const long long unit = elements.pitch;
    return unit <= 0 ? 1 : std::max(1LL, (std::llabs(delta) + unit / 2) / unit);
  };
  // The places of seq[first] to seq[last - 1] chosen among the shifts,
  // after the item of the file's place startIndex at the writer's startAt
  // (-1 for the file's start), at startShift, and before the text goes on
  // at endShift.
  const auto solve = [&](size_t first, size_t last, std::vector<long long> shifts, long long startShift,
                         long long startAt, long long startIndex, long long endShift) {
    std::sort(shifts.begin(), shifts.end());
    shifts.erase(std::unique(shifts.begin(), shifts.end()), shifts.end());
    const size_t m = shifts.size();
    const size_t none = static_cast<size_t>(std::find(shifts.begin(), shifts.end(), startShift) - shifts.begin());
    // (m where the text's going on is not known: kOpenEnd.)
    const size_t end = static_cast<size_t>(std::find(shifts.begin(), shifts.end(), endShift) - shifts.begin());
    // A state: the item at shift s (s < m), or deleted before shift
    // (s - m) / kRuns: runs of deleted items before one shift are told
    // apart by where they may still reach (below).
    struct tsScore {
      long long broken = 0;  // items added that no run of whole elements can be
      long long changes = 0, found = 0, agreed = 0;
      long long split = 0;  // runs deleted that no white space of the writer's follows
      // How far the shifts moved in all (each change's size): where the
      // texts cannot tell, the items stay nearest their own places.
      long long span = 0;
      bool Better(const tsScore& o) const {
        if (broken != o.broken) return broken < o.broken;
        if (changes != o.changes) return changes < o.changes;
        if (split != o.split) return split < o.split;
        if (found != o.found) return found > o.found;
        if (span != o.span) return span < o.span;
        return agreed > o.agreed;
      }
    };
    struct tsState {
      bool reached = false;
      tsScore score;
      long long lastAt = -1;     // the writer's place of the last item at its shift
      long long firstGone = 0;   // deleted: the file's place of the first deleted item
      long long room = 0;        // deleted: the items the shift before them leaves room for
      long long lastGone = 0;    // deleted: the file's place of the last deleted item
      size_t runStart = 0, runFrom = 0;  // deleted: the run's first item, the state of the one before it
      long long runBlank = -1;   // deleted: the last white space of the writer's up to where the text goes on
      long long against = 0;     // deleted: takenFromTheRun so far
      bool split = false;        // deleted: SplitsUnits so far
      long long reach = -1;      // at a shift: where the last run deleted may have reached in the file
      long long near = -1;       // at a shift: the file's place of the item, where it was taken as edited
                                 // between its nearest neighbours as they were (below)
      // The file's places of the last items found before it (before the run,
      // for a deletion), the latest last.
      std::array<long long, kRecent> recent{};
      size_t recentCount = 0;
      void Found(long long index) {
        if (recentCount == kRecent) {
          std::move(recent.begin() + 1, recent.end(), recent.begin());
          --recentCount;
        }
        recent[recentCount++] = index;
      }
    };
    // A run of deleted items holds as many items of the file at most as its
    // shift leaves room for, counted from its first: one begun earlier, and
    // cheaper so far, may end before the items a later one would take, so
    // each shift keeps a few runs, none of which another both costs less
    // than and reaches as far as.
    constexpr size_t kRuns = 4;
    const size_t states = m + m * kRuns;
    static_assert(kMostShifts * (1 + kRuns) <= 256, "a state's number fits the byte that points back to it");
    std::vector<uint8_t> back((last - first) * states, 0);
    std::vector<tsState> was(states), now(states);
    // Before the first item: at no shift, nothing written yet.
    was[none].reached = true;
    was[none].lastAt = startAt;
    // A run of deleted items ended, from the state from of the item before
    // item i: the items found shortly before the run, that the deletion could
    // have taken with the run, count against the choice: a like item of the
    // next unit stands where they stood, and the unit would be merged with
    // the next rather than gone whole.
    // (The places found stand in the file's order, the latest last.)
    const auto takenFromTheRun = [&](const tsState& before, long long lastGone, long long room) {
      const auto* end = before.recent.data() + before.recentCount;
      return 2 * static_cast<long long>(end - std::upper_bound(before.recent.data(), end, lastGone - room));
    };
    // Whether no white space of the writer's stands where a deletion of the
    // run (its first item seq[runStart], after the state runFrom) may have
    // ended (a file laid out so): the run would have taken the end of one
    // unit and the start of the next. (A shift changed between two items
    // found is weighed so too, below.) blank: the last white space of the
    // writer's up to where the text goes on after the run (lastBlankUpTo).
    const auto splitsUnits = [&](size_t runStart, size_t runFrom, long long firstGone, long long lastGone,
                                 long long room, long long blank) {
      if (layout.empty()) return false;
      const long long before = runStart == first ? startIndex : static_cast<long long>(kept[seq[runStart - 1]].index);
      const long long from = std::max(before + 1, lastGone - room + 1) + shifts[runFrom];
      const long long to = firstGone + shifts[runFrom];
      return to < 0 || from > to || blank < std::max(from, 0LL);
    };
    // The last white space of the writer's at or before to (-1: none).
    const auto lastBlankUpTo = [&](long long to) -> long long {
      if (to < 0) return -1;
      const auto at = std::upper_bound(layout.begin(), layout.end(), static_cast<size_t>(to));
      return at == layout.begin() ? -1 : static_cast<long long>(*(at - 1));
    };
    // The slot of a run deleted before shift to whose score, reach in the
    // file (firstGone + room) and place it leaves the writer's text at
    // (lastAt) are those given; kRuns where it is not kept. It is kept
    // unless another costs no more, reaches as far in the file and leaves
    // the writer's text as early; it takes the place of those it so
    // outdoes, else of the costliest.
    const auto runSlot = [&](size_t to, const tsScore& score, long long reach, long long lastAt) {
      const auto outdoes = [](const tsScore& a, long long reachA, long long atA, const tsScore& b, long long reachB,
                              long long atB) { return !b.Better(a) && reachA >= reachB && atA <= atB; };
      tsState* runs = &now[m + to * kRuns];
      for (size_t r = 0; r < kRuns; ++r)
        if (runs[r].reached &&
            outdoes(runs[r].score, runs[r].firstGone + runs[r].room, runs[r].lastAt, score, reach, lastAt))
          return kRuns;
      size_t into = kRuns;
      for (size_t r = 0; r < kRuns; ++r)
        if (runs[r].reached &&
            outdoes(score, reach, lastAt, runs[r].score, runs[r].firstGone + runs[r].room, runs[r].lastAt))
          runs[r].reached = false;
      for (size_t r = 0; r < kRuns && into == kRuns; ++r)
        if (!runs[r].reached) into = r;
      if (into == kRuns) {
        into = 0;
        for (size_t r = 1; r < kRuns; ++r)
          if (runs[into].score.Better(runs[r].score)) into = r;
        if (!score.Better(runs[into].score)) return kRuns;
      }
      return into;
    };
    // Of the item at each shift: its place in the writer's text, and how
    // it fits there (fits; 0 where the text says otherwise there; -1 not
    // yet asked): the same for every state it is reached from.
    std::vector<long long> atOf(m);
    std::vector<int> fitOf(m);
    for (size_t i = first; i < last; ++i) {
      const Kept& k = kept[seq[i]];
      const long long index = static_cast<long long>(k.index);
      for (tsState& s : now) s.reached = false;
      for (size_t to = 0; to < m; ++to) {
        atOf[to] = index + shifts[to];
        fitOf[to] = -1;
      }
      const auto fitAt = [&](size_t to) {
        if (fitOf[to] < 0) {
          const size_t at = static_cast<size_t>(atOf[to]);
          fitOf[to] = saysAt(at, k.hash) ? fits(at, k) : 0;
        }
        return fitOf[to];
      };
      for (size_t from = 0; from < states; ++from) {
        const tsState& w = was[from];
        if (!w.reached) continue;
        const bool gone = from >= m;
        const size_t fromShift = gone ? (from - m) / kRuns : from;
        // Where the writer's text goes on after the item before (not
        // deleted): the most items added there that can be whole elements,
        // and the first white space of the writer's from there on (both
        // asked once, for the shifts that need them).
        long long mostWhole = -1;
        bool blankKnown = false;
        long long blank = -1;  // -1: none
        // At a shift: the same one after an item at it or after a deletion
        // before it, another after an item at its own.
        for (size_t to = gone ? fromShift : 0; to < (gone ? fromShift + 1 : m); ++to) {
          const long long at = atOf[to];
          if (at <= w.lastAt || at < 0 || at >= static_cast<long long>(written)) continue;
          // No step adds fewer broken runs or changes than none: one that
          // cannot do better than the state it would replace is not weighed.
          const tsState& there = now[to];
          if (there.reached && (there.score.broken < w.score.broken ||
                                (there.score.broken == w.score.broken && there.score.changes < w.score.changes)))
            continue;
          tsScore score = w.score;
          if (to != fromShift) {
            score.changes += changeCost(shifts[to] - shifts[fromShift]);
            if (w.near >= 0 && index - w.near <= kNear) --score.changes;
            score.span += std::llabs(shifts[to] - shifts[fromShift]);
            // Items added or deleted between the two (none of them kept):
            // where the file is laid out, white space of the writer's stands
            // where they begin (added) or where the text goes on after them
            // (deleted), else they would end one unit and begin the next.
            const long long added = shifts[to] - shifts[fromShift];
            if (!gone && added > 0) {
              if (mostWhole < 0) mostWhole = elements.MostWholeFrom(w.lastAt + 1, index + shifts[fromShift]);
              if (added > mostWhole) ++score.broken;
            }
            if (!gone && !layout.empty()) {
              const long long from = w.lastAt + 1, last = at - std::max(added, 0LL);
              if (!blankKnown) {
                const auto b = std::lower_bound(layout.begin(), layout.end(), static_cast<size_t>(std::max(from, 0LL)));
                blank = b == layout.end() ? -1 : static_cast<long long>(*b);
                blankKnown = true;
              }
              if (last < from || blank < 0 || blank > last) ++score.split;
            }
          }
          const long long reach = gone ? w.firstGone + w.room : w.reach;
          const int fit = fitAt(to);
          bool found = false;
          long long near = -1;
          if (fit == 2) {
            // Found where the deletion before it could have taken it: a like
            // item of the unit after it, the deleted one merged with it (not
            // an item the writer's text says in this place alone).
            score.found += index < reach && onlyAt[i] != static_cast<size_t>(at) ? -1 : 1;
            found = true;
            if (placeOf[seq[i]] == static_cast<size_t>(at)) ++score.agreed;
          } else if (fit == 1 && (gone ? index - w.lastGone : at - w.lastAt) <= kNear &&
                     (gone || to != fromShift)) {
            // Between its nearest neighbours as they were, where items were
            // added or deleted just before it: its surroundings on that side
            // tell nothing, and on the other a text beside it may have
            // changed (so an item between a text edited and a unit deleted
            // or added).
          } else {
            ++score.changes;
            // Where items are added or deleted just after it, that side of
            // its surroundings tells nothing either (below).
            if (fit == 1) near = index;
          }
          tsState& into = now[to];
          if (into.reached && !score.Better(into.score)) continue;
          into = tsState();
          into.reached = true;
          into.score = score;
          into.lastAt = at;
          into.recent = w.recent;
          into.recentCount = w.recentCount;
          if (found) into.Found(index);
          into.reach = reach;
          into.near = near;
          back[(i - first) * states + to] = static_cast<uint8_t>(from);
        }
        // Deleted: a run begun after an item at a greater shift, or going on.
        if (gone) {
          if (index - w.firstGone + 1 > w.room) continue;
          tsScore score = w.score;
          const long long against = takenFromTheRun(w, index, w.room);
          score.found += w.against - against;
          const bool split = splitsUnits(w.runStart, w.runFrom, w.firstGone, index, w.room, w.runBlank);
          score.split += (split ? 1 : 0) - (w.split ? 1 : 0);
          const size_t slot = runSlot(fromShift, score, w.firstGone + w.room, w.lastAt);
          if (slot == kRuns) continue;
          tsState& into = now[m + fromShift * kRuns + slot];
          into = w;
          into.score = score;
          into.lastGone = index;
          into.against = against;
          into.split = split;
          back[(i - first) * states + m + fromShift * kRuns + slot] = static_cast<uint8_t>(from);
          continue;
        }
        const long long runBlank = layout.empty() ? -1 : lastBlankUpTo(index + shifts[fromShift]);
        for (size_t to = 0; to < m; ++to) {
          if (shifts[to] >= shifts[fromShift]) continue;
          // A run begun here adds a change or none (a refund beside an
          // edit): where every run kept before shift to has fewer broken
          // runs or changes, it is not kept.
          const tsState* runs = &now[m + to * kRuns];
          bool cheaper = true;
          for (size_t r = 0; r < kRuns && cheaper; ++r)
            cheaper = runs[r].reached && (runs[r].score.broken < w.score.broken ||
                                          (runs[r].score.broken == w.score.broken && runs[r].score.changes < w.score.changes));
          if (cheaper) continue;
          tsScore score = w.score;
          score.changes += changeCost(shifts[fromShift] - shifts[to]);
          if (w.near >= 0 && index - w.near <= kNear) --score.changes;
          score.span += shifts[fromShift] - shifts[to];
          const long long room = shifts[fromShift] - shifts[to];
          const long long against = takenFromTheRun(w, index, room);
          score.found -= against;
          const bool split = splitsUnits(i, from, index, index, room, runBlank);
          if (split) ++score.split;
          const size_t slot = runSlot(to, score, index + room, w.lastAt);
          if (slot == kRuns) continue;
          tsState& into = now[m + to * kRuns + slot];
          into = w;
          into.score = score;
          into.near = -1;
          into.firstGone = index;
          into.room = room;
          into.lastGone = index;
          into.runStart = i;
          into.runFrom = from;
          into.against = against;
          into.split = split;
          into.runBlank = runBlank;
          back[(i - first) * states + m + to * kRuns + slot] = static_cast<uint8_t>(from);
        }
      }
      was.swap(now);
    }
    // After the last: at the shift of the file's end, the writer's text ends.
    size_t best = states;
    tsScore bestScore;
    for (size_t s = 0; s < states; ++s) {
      if (!was[s].reached) continue;
      tsScore score = was[s].score;
      const size_t at = s >= m ? (s - m) / kRuns : s;
      if (end < m && at != end) {
        score.changes += changeCost(shifts[at] - shifts[end]);
        score.span += std::llabs(shifts[at] - shifts[end]);
      }
      if (best == states || score.Better(bestScore)) {
        best = s;
        bestScore = score;
      }
    }
    if (best == states) return;
    for (size_t i = last; i-- > first;) {
      const size_t n = seq[i];
      if (best < m) {
        const long long at = static_cast<long long>(kept[n].index) + shifts[best];
        placeOf[n] = saysAt(static_cast<size_t>(at), kept[n].hash) ? static_cast<size_t>(at) : kNone;
      } else {
        placeOf[n] = kNone;
        gone[n] = true;
      }
      best = back[(i - first) * states + best];
    }
  };
  // Where the writer says no item in one place alone that was found there
  // (no text of the file unique), a long file is chosen window by window
  // (below): the shifts of many units deleted or added far apart would be
  // more than kMostShifts, and the ones weighed above may leave out those
  // of the stretches between.
  constexpr size_t kWindow = 512, kLookedAhead = 128;
  bool anchored = false;
  for (size_t i = 0; i < seq.size() && !anchored; ++i)
    anchored = placeOf[seq[i]] != kNone && onlyAt[i] == placeOf[seq[i]];
  if (shifts.size() <= kMostShifts && (anchored || seq.size() <= kWindow + kLookedAhead))
    return solve(0, seq.size(), shifts, 0, -1, -1, fileEnd);
  // More shifts (many units added and deleted far apart): the places are
  // chosen again between the items the writer says in one place alone and
  // found there, each stretch among its own shifts; a stretch of more
  // than kMostShifts even so, and a file without such items, window by
  // window.
  const auto shiftOf = [&](size_t n, size_t at) {
    return static_cast<long long>(at) - static_cast<long long>(kept[n].index);
  };
  // The items of a window of kWindow, each at a shift it takes or shares to
  // its nearest like items (the most taken and shared first, kMostShifts
  // in all with the one the window before ended at), weighed with as many
  // items after them again, which the next window weighs anew: the shifts
  // where each item stands stay few, however many the stretch has.
  constexpr long long kOpenEnd = std::numeric_limits<long long>::min();
  // Each item's shift where it has a place (kOpenEnd: none).
  std::vector<long long> own(seq.size(), kOpenEnd);
  for (size_t j = 0; j < seq.size(); ++j) {
    const size_t at = placeOf[seq[j]] != kNone ? placeOf[seq[j]] : onlyAt[j];
    if (at != kNone) own[j] = shiftOf(seq[j], at);
  }
  const auto solveByWindows = [&](size_t first, size_t last, long long startShift, long long startAt,
                                  long long startIndex, long long endShift) {
    std::vector<size_t> savedPlaces;
    std::vector<bool> savedGone;
    for (size_t from = first; from < last;) {
      const size_t to = std::min(last, from + kWindow + kLookedAhead);
      const size_t chosen = to == last ? last : from + kWindow;  // those whose places this window chooses
      // Every item at the shift the window begins at, taken there, and the
      // text going on there: nothing to choose.
      bool still = to != last || endShift == startShift;
      for (size_t j = from; j < to && still; ++j) still = own[j] == startShift && placeOf[seq[j]] != kNone;
      if (still) {
        startAt = static_cast<long long>(placeOf[seq[chosen - 1]]);
        startIndex = static_cast<long long>(kept[seq[chosen - 1]].index);
        from = chosen;
        continue;
      }
      // Each item's shift, and those to the like items nearest where the
      // shift the window begins at puts it (after many deletions alike, the
      // ones nearest its place in the file are other units', and so may be
      // the one it has taken).
      std::unordered_map<long long, size_t> count;
      for (size_t j = from; j < to; ++j) {
        if (own[j] != kOpenEnd) ++count[own[j]];
        const long long around = static_cast<long long>(kept[seq[j]].index) + startShift;
        if (onlyAt[j] != kNone || around < 0 || around >= static_cast<long long>(written)) continue;
        const auto [near, far] = nearestPlace(kept[seq[j]], static_cast<size_t>(around));
        if (near != kNone && shiftOf(seq[j], near) != own[j]) ++count[shiftOf(seq[j], near)];
        if (far != kNone && shiftOf(seq[j], far) != own[j]) ++count[shiftOf(seq[j], far)];
      }
      std::vector<std::pair<size_t, long long>> ranked;
      for (const auto& [shift, n] : count)
        if (n > 1 && shift != startShift && (to != last || shift != endShift)) ranked.emplace_back(n, shift);
      std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
      });
      std::vector<long long> window{startShift};
      if (to == last) window.push_back(endShift);
      for (size_t r = 0; r < ranked.size() && window.size() < kMostShifts; ++r) window.push_back(ranked[r].second);
      savedPlaces.clear();
      savedGone.clear();
      for (size_t j = chosen; j < to; ++j) {
        savedPlaces.push_back(placeOf[seq[j]]);
        savedGone.push_back(gone[seq[j]]);
      }
      solve(from, to, window, startShift, startAt, startIndex, to == last ? endShift : kOpenEnd);
      for (size_t j = chosen; j < to; ++j) {
        placeOf[seq[j]] = savedPlaces[j - chosen];
        gone[seq[j]] = savedGone[j - chosen];
      }
      // The next window goes on after the last item this one took a place for.
      for (size_t j = chosen; j-- > from;)
        if (placeOf[seq[j]] != kNone) {
          startShift = shiftOf(seq[j], placeOf[seq[j]]);
          startAt = static_cast<long long>(placeOf[seq[j]]);
          startIndex = static_cast<long long>(kept[seq[j]].index);
          break;
        }
      from = chosen;
    }
  };
  size_t first = 0;
  long long startShift = 0, startAt = -1, startIndex = -1;
  for (size_t i = 0; i <= seq.size(); ++i) {
    const bool anchor = i < seq.size() && placeOf[seq[i]] != kNone && onlyPlace(kept[seq[i]]) == placeOf[seq[i]];
    if (i < seq.size() && !anchor) continue;
    const long long endShift = i < seq.size() ? shiftOf(seq[i], placeOf[seq[i]]) : fileEnd;
    std::vector<long long> stretch{startShift, endShift};
    for (size_t j = first; j < i; ++j) {
      const size_t at = placeOf[seq[j]] != kNone ? placeOf[seq[j]] : onlyAt[j];
      if (at != kNone) stretch.push_back(shiftOf(seq[j], at));
    }
    std::sort(stretch.begin(), stretch.end());
    stretch.erase(std::unique(stretch.begin(), stretch.end()), stretch.end());
    if (stretch.size() <= kMostShifts && anchored) {
      if (first < i) solve(first, i, stretch, startShift, startAt, startIndex, endShift);
    } else {
      solveByWindows(first, i, startShift, startAt, startIndex, endShift);
    }
    if (i == seq.size()) break;
    startShift = endShift;
    startAt = static_cast<long long>(placeOf[seq[i]]);
    startIndex = static_cast<long long>(kept[seq[i]].index);
    first = i + 1;
  }
}

// The units of a and b paired by a shortest edit script between the two
// (Myers' O(ND) difference in linear space, each half's middle snake
// found from both ends): the pairs (i, j) of units alike, in order; false
// where finding them takes more than budget steps (so many units changed
// that the pairing would cost more than it spares).
class tcUnitPairing {
 public:
  tcUnitPairing(const std::vector<tsUnitSpan>& a, const std::vector<tsUnitSpan>& b, long long budget)
      : m_A(a), m_B(b), m_Budget(budget) {}
  bool Pair(std::vector<std::pair<size_t, size_t>>& out) {
    out.clear();
    m_Out = &out;
    const size_t most = m_A.size() + m_B.size() + 3;
    m_Forward.assign(most + 2, 0);
    m_Backward.assign(most + 2, 0);
    return Run(0, static_cast<long>(m_A.size()), 0, static_cast<long>(m_B.size()));
  }

 private:
  bool Same(long i, long j) const { return m_A[static_cast<size_t>(i)] == m_B[static_cast<size_t>(j)]; }
  // The alike ends are paired from the end first: where one of two alike
  // units next to each other went, the first is taken for it (the one
  // left keeps the spelling of the one after it).
  bool Run(long a0, long a1, long b0, long b1) {
    long tail = 0;
    while (a0 < a1 - tail && b0 < b1 - tail && Same(a1 - 1 - tail, b1 - 1 - tail)) ++tail;
    while (a0 < a1 - tail && b0 < b1 - tail && Same(a0, b0)) m_Out->emplace_back(a0++, b0++);
    if (a0 < a1 - tail && b0 < b1 - tail) {
      long x = 0, y = 0, u = 0, v = 0;
      if (!Middle(a0, a1 - tail, b0, b1 - tail, x, y, u, v)) return false;
      if (!Run(a0, a0 + x, b0, b0 + y)) return false;
      for (long k = 0; k < u - x; ++k) m_Out->emplace_back(a0 + x + k, b0 + y + k);
      if (!Run(a0 + u, a1 - tail, b0 + v, b1 - tail)) return false;
    }
    for (long k = tail; k > 0; --k) m_Out->emplace_back(a1 - k, b1 - k);
    return true;
  }
  // The middle snake of a[a0, a1) against b[b0, b1), both not empty and
  // neither's first nor last alike: from (x, y) to (u, v) along a diagonal.
  bool Middle(long a0, long a1, long b0, long b1, long& x, long& y, long& u, long& v) {
    const long n = a1 - a0, m = b1 - b0, delta = n - m;
    const bool odd = (delta & 1) != 0;
    const long most = (n + m + 1) / 2;
    const long off = most + 1;
    long* f = m_Forward.data();
    long* r = m_Backward.data();
    f[off + 1] = 0;
    r[off + 1] = 0;
    for (long d = 0; d <= most; ++d) {
      if ((m_Steps += 2 * d + 1) > m_Budget) return false;
      for (long k = -d; k <= d; k += 2) {
        long px = k == -d || (k != d && f[off + k - 1] < f[off + k + 1]) ? f[off + k + 1] : f[off + k - 1] + 1;
        long py = px - k;
        const long sx = px, sy = py;
        while (px < n && py < m && Same(a0 + px, b0 + py)) ++px, ++py;
        m_Steps += px - sx;
        f[off + k] = px;
        const long c = delta - k;
        if (odd && c >= -(d - 1) && c <= d - 1 && px + r[off + c] >= n) {
          x = sx, y = sy, u = px, v = py;
          return true;
        }
      }
      for (long k = -d; k <= d; k += 2) {
        long px = k == -d || (k != d && r[off + k - 1] < r[off + k + 1]) ? r[off + k + 1] : r[off + k - 1] + 1;
        long py = px - k;
        const long sx = px, sy = py;
        while (px < n && py < m && Same(a1 - 1 - px, b1 - 1 - py)) ++px, ++py;
        m_Steps += px - sx;
        r[off + k] = px;
        const long c = delta - k;
        if (!odd && c >= -d && c <= d && px + f[off + c] >= n) {
          x = n - px, y = m - py, u = n - sx, v = m - sy;
          return true;
        }
      }
    }
    return false;
  }
  const std::vector<tsUnitSpan>& m_A;
  const std::vector<tsUnitSpan>& m_B;
  const long long m_Budget;
  long long m_Steps = 0;
  std::vector<long> m_Forward, m_Backward;
  std::vector<std::pair<size_t, size_t>>* m_Out = nullptr;
};

// The places of the kept items where the file's units were kept with its
// spellings: the units the user left alone are paired with the writer's
// units that say the same, in order (tcUnitPairing), and each kept item of
// such a unit takes the place it had in it, whatever was added or deleted
// around it, however alike the units are. A kept item of no such unit (of
// one edited or deleted, or between units) keeps the place the choice
// above gave it only where that lies between the writer's units paired
// with the nearest units before it and after it that were left alone; one
// between two units left alone, as many items between them as in the file,
// takes its own place there. The kept items of a unit changed (a note
// added to it, a text of it edited) that the choice gave no place there
// are found in the writer's unit that unit became: the units changed and
// deleted around it shift the items after them, and the choice above may
// take it for one of those deleted. That is the writer's unit between
// those paired units whose start tag says what its own said (its id),
// where no other unit there not paired said it; each of its kept items
// must find the one item there that says what it says between its
// neighbours as they were, all in their order, where no other unit's kept
// items find one: a unit deleted beside one alike in its codes that was
// changed is known from it by its id alone. Nor does a kept item keep a
// place the choice gave it in the unit another unit there became. A text
// taken for a kept one changed is not one in a unit left alone. saysAt(at, hash): the writer's item at says what an item of
// hash says; onlyLike(k, from, to): the one place among the writer's items
// from to to that says what k says between its neighbours as they were,
// npos where none or more do.
template <class SaysAt, class OnlyLike>
void PlaceByUnits(const std::vector<tsKeptSpelling>& kept, const std::vector<tsUnitSpan>& fileUnits,
                  const std::vector<tsUnitSpan>& writersUnits, unsigned long long items, size_t written,
                  std::vector<size_t>& placeOf, std::unordered_map<size_t, size_t>& editedAt, SaysAt saysAt,
                  OnlyLike onlyLike) {
  constexpr size_t kNone = std::wstring::npos;
  if (fileUnits.empty() || writersUnits.empty()) return;
  // Past so many steps, too many units changed for the pairing to be worth
  // its time (a tenth of a second or so): the choice above stands.
  const long long budget = 64LL * static_cast<long long>(fileUnits.size() + writersUnits.size()) + 32000000LL;
  std::vector<std::pair<size_t, size_t>> pairs;
  if (!tcUnitPairing(fileUnits, writersUnits, budget).Pair(pairs) || pairs.empty()) return;
  std::vector<size_t> pairOf(fileUnits.size(), kNone);
  std::vector<bool> writersPaired(writersUnits.size(), false);
  for (const auto& [i, j] : pairs) {
    pairOf[i] = j;
    writersPaired[j] = true;
  }
  const size_t units = fileUnits.size();
  // The nearest paired units at or before each file unit and at or after it.
  std::vector<size_t> pairedUpTo(units), pairedFrom(units + 1, kNone);
  for (size_t i = 0, last = kNone; i < units; ++i) pairedUpTo[i] = last = pairOf[i] != kNone ? i : last;
  for (size_t i = units; i-- > 0;) pairedFrom[i] = pairOf[i] != kNone ? i : pairedFrom[i + 1];
  const auto endOf = [](const tsUnitSpan& u) { return u.first + u.length; };
  // The writer's unit whose span holds at, paired; false where none.
  const auto inPairedUnit = [&](size_t at) {
    const auto after = std::upper_bound(writersUnits.begin(), writersUnits.end(), at,
                                        [](size_t p, const tsUnitSpan& u) { return p < u.first; });
    if (after == writersUnits.begin()) return false;
    const size_t j = static_cast<size_t>(after - writersUnits.begin()) - 1;
    return at < endOf(writersUnits[j]) && writersPaired[j];
  };
  size_t u = 0;  // the first file unit that does not end before the kept item
  std::vector<bool> inPairedFileUnit(kept.size(), false);
  // Of the kept items of units changed: the one like place, and the units
  // of the file and of the writer's text it lies in.
  struct tsClaim {
    size_t n, at, fileUnit, writersUnit;
  };
  std::vector<tsClaim> claims;
  std::vector<bool> unitFound(units, true);  // whether each of its kept items found one
  // The start tags of the units not paired, by the paired unit after them.
  std::map<std::pair<size_t, uint16_t>, int> starts;
  for (size_t f = 0; f < units; ++f)
    if (pairOf[f] == kNone && fileUnits[f].startKnown) ++starts[{pairedFrom[f], fileUnits[f].start}];
  // The writer's unit that holds at (npos: none).
  const auto writersUnitAt = [&](size_t at) {
    const auto holder = std::upper_bound(writersUnits.begin(), writersUnits.end(), at,
                                         [](size_t p, const tsUnitSpan& w) { return p < w.first; });
    const size_t j = static_cast<size_t>(holder - writersUnits.begin()) - 1;
    return at == kNone || holder == writersUnits.begin() || at >= endOf(writersUnits[j]) ? kNone : j;
  };
  for (size_t n = 0; n < kept.size(); ++n) {
    const tsKeptSpelling& k = kept[n];
    const size_t x = k.index;
    while (u < units && endOf(fileUnits[u]) <= x) ++u;
    const bool inside = u < units && fileUnits[u].first <= x;
    if (inside && pairOf[u] != kNone) {
      const size_t at = writersUnits[pairOf[u]].first + (x - fileUnits[u].first);
      placeOf[n] = k.neighbours && saysAt(at, k.hash) ? at : kNone;
      inPairedFileUnit[n] = true;
      continue;
    }
    // The paired units nearest before it and after it, and the writer's
    // items between theirs.
    const size_t before = u > 0 ? pairedUpTo[u - 1] : kNone;
    const size_t after = inside ? pairedFrom[u + 1] : pairedFrom[u];
    const size_t fileFrom = before == kNone ? 0 : endOf(fileUnits[before]);
    const size_t fileTo = after == kNone ? static_cast<size_t>(items) : fileUnits[after].first;
    const size_t from = before == kNone ? 0 : endOf(writersUnits[pairOf[before]]);
    const size_t to = after == kNone ? written : writersUnits[pairOf[after]].first;
    // Between two units left alone and next to each other on both sides
    // (or the file's start or end), as many items between as in the file.
    const bool nextToEachOther =
        !inside && (before == kNone ? u == 0 && (after == kNone || pairOf[after] == 0)
                                    : (after == kNone ? before + 1 == units && pairOf[before] + 1 == writersUnits.size()
                                                      : after == before + 1 && pairOf[after] == pairOf[before] + 1));
    if (nextToEachOther && k.neighbours && fileTo - fileFrom == to - from && saysAt(from + (x - fileFrom), k.hash)) {
      placeOf[n] = from + (x - fileFrom);
      continue;
    }
    if (placeOf[n] != kNone && (placeOf[n] < from || placeOf[n] >= to)) placeOf[n] = kNone;
    // Nor in the unit another unit changed or deleted there became, known
    // by its start tag (a unit of alike codes noted beside the deleted
    // unit of this item).
    if (placeOf[n] != kNone && inside && fileUnits[u].startKnown) {
      const size_t j = writersUnitAt(placeOf[n]);
      if (j != kNone && writersUnits[j].start != fileUnits[u].start && starts.count({pairedFrom[u], writersUnits[j].start}))
        placeOf[n] = kNone;
    }
    if (placeOf[n] == kNone && inside && k.neighbours) {
      const size_t at = onlyLike(k, from, to);
      const size_t j = writersUnitAt(at);
      if (j == kNone) unitFound[u] = false;
      else claims.push_back({n, at, u, j});
    }
  }
  // Each unit's claims, where all of its kept items found one, all in one
  // of the writer's units whose start tag says what its own said, and no
  // other unit between the same paired ones said, in order, which no other
  // unit claims; a place another kept item has is not taken.
  if (!claims.empty()) {
    for (const tsClaim& c : claims) {
      const tsUnitSpan& f = fileUnits[c.fileUnit];
      const tsUnitSpan& w = writersUnits[c.writersUnit];
      if (!f.startKnown || f.start != w.start || starts[{pairedFrom[c.fileUnit], f.start}] != 1)
        unitFound[c.fileUnit] = false;
    }
    std::unordered_map<size_t, size_t> claimedBy;  // the writer's units: by which file unit (npos: more)
    for (const tsClaim& c : claims) {
      const auto [it, made] = claimedBy.emplace(c.writersUnit, c.fileUnit);
      if (!made && it->second != c.fileUnit) it->second = kNone;
    }
    std::unordered_set<size_t> taken;
    for (size_t n = 0; n < kept.size(); ++n)
      if (placeOf[n] != kNone) taken.insert(placeOf[n]);
    for (size_t c = 0; c < claims.size();) {
      size_t end = c + 1;
      bool fits = unitFound[claims[c].fileUnit] && claimedBy[claims[c].writersUnit] == claims[c].fileUnit &&
                  !taken.count(claims[c].at);
      for (; end < claims.size() && claims[end].fileUnit == claims[c].fileUnit; ++end)
        fits = fits && claims[end].writersUnit == claims[c].writersUnit && claims[end].at > claims[end - 1].at &&
               !taken.count(claims[end].at);
      for (size_t m = c; fits && m < end; ++m) placeOf[claims[m].n] = claims[m].at;
      c = end;
    }
  }
  for (auto e = editedAt.begin(); e != editedAt.end();) {
    if (inPairedFileUnit[e->second] || inPairedUnit(e->first))
      e = editedAt.erase(e);
    else
      ++e;
  }
}

// A text as written, piece by piece: each character as it stands or as
// its reference, and each reference to an entity ("&org;", no character's),
// which is known by its name.
struct tsSpelt {
  uint32_t c = 0;  // the character; kEntity for an entity's reference
  size_t from = 0, length = 0;
};
constexpr uint32_t kEntity = 0xFFFFFFFF;
std::vector<tsSpelt> SpeltPieces(const std::wstring& text) {
  std::vector<tsSpelt> out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == L'&') {
      const auto [c, length] = ReferenceAt(text, i);
      if (length > 0) {
        out.push_back({c, i, length});
        i += length;
        continue;
      }
      const size_t end = text.find(L';', i);
      if (end != std::wstring::npos) {
        out.push_back({kEntity, i, end + 1 - i});
        i = end + 1;
        continue;
      }
    }
    out.push_back({static_cast<uint32_t>(text[i]), i, 1});
    ++i;
  }
  return out;
}

// A text changed since the file was read (now, as the writer spells it),
// which the file wrote as was in a spelling of its own (caf&#233; where
// most of the file writes caf&#xE9;, &quot; where it writes a quote): the
// characters before the first change and after the last as was spells
// them, and each character of the changed part as was spells that
// character, where it does (else as the writer does); "" where the two
// share no character or either holds markup.
std::wstring ChangedTextAsSpelt(const std::wstring& was, const std::wstring& now) {
  if (was.find(L'<') != std::wstring::npos || now.find(L'<') != std::wstring::npos) return std::wstring();
  const std::vector<tsSpelt> a = SpeltPieces(was), b = SpeltPieces(now);
  const auto same = [&](const tsSpelt& x, const tsSpelt& y) {
    return x.c == y.c && (x.c != kEntity || was.compare(x.from, x.length, now, y.from, y.length) == 0);
  };
  size_t head = 0;
  while (head < a.size() && head < b.size() && same(a[head], b[head])) ++head;
  size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && same(a[a.size() - 1 - tail], b[b.size() - 1 - tail])) ++tail;
  if (head == 0 && tail == 0) return std::wstring();
  std::unordered_map<uint32_t, std::wstring_view> spelling;
  for (const tsSpelt& p : a)
    if (p.c != kEntity) spelling.emplace(p.c, std::wstring_view(was).substr(p.from, p.length));
  std::wstring out = was.substr(0, head == 0 ? 0 : a[head - 1].from + a[head - 1].length);
  for (size_t i = head; i < b.size() - tail; ++i) {
    const tsSpelt& p = b[i];
    const auto found = p.c == kEntity ? spelling.end() : spelling.find(p.c);
    // A ">" as it is after "]]" would end a CDATA section that is none.
    const bool closes = p.c == L'>' && out.size() >= 2 && out.compare(out.size() - 2, 2, L"]]") == 0;
    if (found != spelling.end() && !closes) out += found->second;
    else out.append(now, p.from, p.length);
  }
  if (tail > 0) {
    const size_t from = a[a.size() - tail].from;
    if (was[from] == L'>' && out.size() >= 2 && out.compare(out.size() - 2, 2, L"]]") == 0) return std::wstring();
    out.append(was, from, std::wstring::npos);
  }
  return out;
}

}  // namespace

void tWriteSpellingsAsWritten(std::wstring& xml, size_t from, const std::wstring& spellings) {
  if (spellings.empty() || from >= xml.size()) return;
  using tsKept = tsKeptSpelling;
  std::vector<tsKept> kept;
  unsigned long long items = 0;
  std::vector<tsUnitSpan> fileUnits;
  if (!ReadKeptSpellings(spellings, items, kept, &fileUnits)) return;
  std::stable_sort(kept.begin(), kept.end(), [](const tsKept& a, const tsKept& b) { return a.index < b.index; });
  std::unordered_set<uint64_t> keptHashes;
  for (const tsKept& k : kept) keptHashes.insert(k.hash);
  // Past the root's start tag, as the file's reading began.
  size_t start = from;
  for (;;) {
    start = xml.find(L'<', start);
    if (start == std::wstring::npos) return;
    if (start + 1 < xml.size() && xml[start + 1] != L'?' && xml[start + 1] != L'!') break;
    const size_t end = xml.find(L'>', start);
    if (end == std::wstring::npos) return;
    start = end + 1;
  }
  start = EndOfTag(xml, start);
  if (start >= xml.size()) return;
  ++start;
  // Most items are told without reading them (PlainItemHash).
  const tcMostPlacesSpelling writers{tsXMLFileForm()};
  using tcHandle = std::function<void(const std::wstring&, bool, size_t)>;
  const auto hashOf = [&](const std::wstring& s, tsItem& item, bool& read, uint64_t& hash) {
    read = false;
    if (PlainItemHash(s, writers, hash)) return true;
    if (!ReadItem(s, item)) return false;
    hash = ItemHash(item);
    read = true;
    return true;
  };
  // The writer's items that say what a kept one says, in their order: each
  // place, its count among the items of its hash, and its neighbours'
  // hashes as the file's were told.
  struct tsPlace {
    size_t index = 0;
    uint32_t count = 0;
    uint32_t before = 0, after = 0;
    uint64_t hash = 0;
  };
  std::vector<tsPlace> all;
  std::unordered_map<uint64_t, std::vector<size_t>> places;  // by hash, into all
  size_t written = 0;
  // Of every item of the writer's text, the hash its neighbours know it by
  // (none for one of white space alone): what stands around a place.
  std::vector<uint32_t> neighbourHashes;
  std::vector<bool> blanks;
  tsWritersElements elements;
  std::vector<tsUnitSpan> writersUnits;
  {
    tcUnitSpans units;
    std::vector<uint32_t> counts(kItemSlots, 0);
    const tcItemScanner<wchar_t, tcHandle>* scanning = nullptr;
    size_t waiting = 0;  // all's places from here on wait for the item after them
    uint32_t before = 0;
    tcItemScanner<wchar_t, tcHandle> counter(0, [&](const std::wstring& s, bool tag, size_t) {
      tsItem item;
      bool read = false;
      uint64_t hash = 0;
      if (!hashOf(s, item, read, hash)) return;
      const size_t at = written++;
      const uint32_t count = counts[hash % kItemSlots]++;
      const bool blank = read ? !item.tag && IsBlankItem(item.name) : IsBlankItem(s);
      const bool startTag = tag && s.size() > 1 && s[s.size() - 2] != L'/';
      elements.Add(scanning->Depth(), startTag, tag);
      if (!fileUnits.empty()) units.Add(scanning->Depth(), startTag, tag, hash);
      neighbourHashes.push_back(blank ? 0 : NeighbourHash(hash));
      blanks.push_back(blank);
      if (!blank) {
        for (; waiting < all.size(); ++waiting) all[waiting].after = NeighbourHash(hash);
      }
      if (keptHashes.count(hash)) {
        places[hash].push_back(all.size());
        all.push_back({at, count, before, 0, hash});
      }
      if (!blank) before = NeighbourHash(hash);
    });
    scanning = &counter;
    counter.Feed(xml.data() + start, xml.size() - start, true);
    elements.Done();
    if (!fileUnits.empty()) writersUnits = units.Take();
  }
  // Each kept item's place in the writer's text (written: none). First
  // those whose neighbours on both sides are as they were, in the order of
  // the file, nearest where the ones before put it; then, between two of
  // those that as many items stand between as in the file (nothing added
  // or deleted there), one in its own place. A spelling kept before the
  // neighbours were is found as it was: in its place where the text holds
  // as many items as the file, else by its count.
  std::vector<size_t> placeOf(kept.size(), std::wstring::npos);
  // The writer's items that are kept ones changed since (a text of the
  // file's own spelling that a replace changed): its place, the kept one.
  std::unordered_map<size_t, size_t> editedAt;
  const auto candidates = [&](const tsKept& k) -> const std::vector<size_t>* {
    const auto found = places.find(k.hash);
    return found == places.end() ? nullptr : &found->second;
  };
  const bool inPlace = written == items;
  {
    long long drift = 0;
    size_t last = 0;  // the writer's items before it are taken
    // Those found by their neighbours, or known edited where they stood.
    std::vector<bool> placed(kept.size(), false);
    // Whether kept[n], whose text no longer says what it says, was deleted
    // with items after it (a unit of the other tool without an id, its
    // tags like the others'): where it was expected, at, stands a kept
    // item that comes later in the file, the same of its hash, between its
    // neighbours as they were. Those after it are then looked for that
    // much earlier (drift); and those found since the last that says what
    // no other item of the text says were found by a like item of a unit
    // after the deletion where they were expected: they are the deleted
    // unit's own (its start tags), and have no place.
    const auto deletedBefore = [&](size_t n, size_t at) {
      const auto there =
          std::lower_bound(all.begin(), all.end(), at, [](const tsPlace& p, size_t i) { return p.index < i; });
      if (there == all.end() || there->index != at) return false;
      constexpr size_t kLaterLooked = 16;
      size_t m = n + 1;
      for (; m < kept.size() && m <= n + kLaterLooked; ++m)
        if (kept[m].neighbours && kept[m].hash == there->hash && kept[m].count == there->count &&
            kept[m].before == there->before && kept[m].after == there->after)
          break;
      if (m >= kept.size() || m > n + kLaterLooked) return false;
      drift = static_cast<long long>(at) - static_cast<long long>(kept[m].index);
      // Among the few found before it: no further back than those.
      constexpr size_t kAnchorLooked = 64;
      size_t anchor = std::wstring::npos;
      for (size_t j = n, looked = 0; j-- > 0 && looked++ < kAnchorLooked;) {
        if (placeOf[j] == std::wstring::npos) continue;
        const std::vector<size_t>* like = candidates(kept[j]);
        if (like && like->size() == 1) {
          anchor = j;
          break;
        }
      }
      if (anchor == std::wstring::npos) return true;
      last = placeOf[anchor] + 1;
      for (size_t j = anchor + 1; j < n; ++j) {
        placeOf[j] = std::wstring::npos;
        placed[j] = false;
      }
      return true;
    };
    for (size_t n = 0; n < kept.size(); ++n) {
      const tsKept& k = kept[n];
      const std::vector<size_t>* same = candidates(k);
      if (!same) {
        constexpr size_t kClose = 16;
        const long long expected = static_cast<long long>(k.index) + drift;
        if (n > 0 && placed[n - 1] && k.index - kept[n - 1].index <= kClose && k.neighbours &&
            expected >= static_cast<long long>(last) && expected < static_cast<long long>(written) &&
            deletedBefore(n, static_cast<size_t>(expected)))
          placed[n] = true;
        continue;
      }
      if (!k.neighbours) {
        for (const size_t p : *same)
          if (inPlace ? all[p].index == k.index : all[p].count == k.count) placeOf[n] = all[p].index;
        continue;
      }
      const long long expected = static_cast<long long>(k.index) + drift;
      const auto mid = std::lower_bound(same->begin(), same->end(), expected,
                                        [&](size_t p, long long e) { return static_cast<long long>(all[p].index) < e; });
      // Right after the kept item before it, found where it was expected
      // (nothing added or deleted between the two, at most 16 items apart):
      // where it is expected, an item that says the same with a neighbour
      // as it was is it (a text beside it was edited); one that says
      // otherwise between its neighbours as they were is it edited. Neither
      // is looked for elsewhere, where a like item of another unit stands
      // between the same neighbours.
      constexpr size_t kCloseItems = 16;
      const bool vouched = n > 0 && placed[n - 1] && k.index - kept[n - 1].index <= kCloseItems;
      if (vouched && expected >= static_cast<long long>(last) && expected < static_cast<long long>(written)) {
        const size_t at = static_cast<size_t>(expected);
        uint32_t before = 0, after = 0;
        for (size_t b = at; b-- > 0;)
          if (!blanks[b]) {
            before = neighbourHashes[b];
            break;
          }
        for (size_t a = at + 1; a < written; ++a)
          if (!blanks[a]) {
            after = neighbourHashes[a];
            break;
          }
        const bool here = mid != same->end() && all[*mid].index == at;
        if (here && (before == k.before || after == k.after)) {
          placeOf[n] = at;
          last = at + 1;
          placed[n] = true;
          continue;
        }
        // Items deleted between the two (a unit without an id of its own,
        // like its neighbours): it stands before where it is expected, the
        // same of its hash as in the file, between its neighbours as they
        // were. A like item there that comes before it in the file has a
        // lower count. It may stand before the last one found: that and
        // the others found since the last that only one item of the text
        // says were found by a like item of the unit after theirs (a tag
        // of units without ids), and are looked for again that much
        // earlier.
        if (!here) {
          // Among the few found before it (else no further back than the
          // last found: a file whose kept items are all alike).
          constexpr size_t kAnchorLooked = 64;
          size_t anchor = std::wstring::npos, floor = last;
          for (size_t j = n, looked = 0; j-- > 0 && looked++ < kAnchorLooked;) {
            if (placeOf[j] == std::wstring::npos) continue;
            const std::vector<size_t>* like = candidates(kept[j]);
            if (like && like->size() == 1) {
              anchor = j;
              floor = placeOf[j] + 1;
              break;
            }
          }
          size_t shifted = std::wstring::npos;
          for (auto p = mid; p != same->begin();) {
            const tsPlace& place = all[*--p];
            if (place.index < floor) break;
            if (place.count == k.count && place.before == k.before && place.after == k.after) {
              shifted = place.index;
              break;
            }
          }
          if (shifted != std::wstring::npos) {
            drift = static_cast<long long>(shifted) - static_cast<long long>(k.index);
            if (shifted < last && anchor != std::wstring::npos)
              for (size_t j = anchor + 1; j < n; ++j) {
                if (placeOf[j] == std::wstring::npos) continue;
                placeOf[j] = std::wstring::npos;
                const long long want = static_cast<long long>(kept[j].index) + drift;
                const std::vector<size_t>* like = candidates(kept[j]);
                if (!like || want < 0) continue;
                const auto at = std::lower_bound(like->begin(), like->end(), want, [&](size_t q, long long w) {
                  return static_cast<long long>(all[q].index) < w;
                });
                if (at != like->end() && static_cast<long long>(all[*at].index) == want) placeOf[j] = all[*at].index;
              }
            placeOf[n] = shifted;
            last = shifted + 1;
            placed[n] = true;
            continue;
          }
        }
        if (!here && before == k.before && after == k.after) {
          placed[n] = true;
          editedAt.emplace(at, n);
          continue;
        }
      }
      // Outwards from where it is expected, a bounded number of each side.
      constexpr long kLooked = 4096;
      size_t best = std::wstring::npos;
      long long bestDistance = 0;
      const auto look = [&](size_t p) {
        const tsPlace& place = all[p];
        if (place.index < last || place.before != k.before || place.after != k.after) return;
        const long long d = std::llabs(static_cast<long long>(place.index) - expected);
        if (best == std::wstring::npos || d < bestDistance) {
          best = place.index;
          bestDistance = d;
        }
      };
      const long forward = static_cast<long>(same->end() - mid);
      for (long m = 0; m < std::min(forward, kLooked) && (best == std::wstring::npos || bestDistance > 0); ++m) {
        const size_t p = *(mid + m);
        if (best != std::wstring::npos && static_cast<long long>(all[p].index) - expected >= bestDistance) break;
        look(p);
      }
      const long backward = static_cast<long>(mid - same->begin());
      for (long m = 1; m <= std::min(backward, kLooked) && (best == std::wstring::npos || bestDistance > 0); ++m) {
        const size_t p = *(mid - m);
        if (all[p].index < last) break;
        if (best != std::wstring::npos && expected - static_cast<long long>(all[p].index) >= bestDistance) break;
        look(p);
      }
      if (best == std::wstring::npos) continue;
      placeOf[n] = best;
      last = best + 1;
      drift = static_cast<long long>(best) - static_cast<long long>(k.index);
      placed[n] = true;
    }
    // Those the choice takes for deleted with the items around them.
    std::vector<bool> gone(kept.size(), false);
    RealignKeptItems(kept, placeOf, gone, items, blanks, elements, [&](size_t at, uint64_t hash) {
      const auto there =
          std::lower_bound(all.begin(), all.end(), at, [](const tsPlace& p, size_t i) { return p.index < i; });
      return there != all.end() && there->index == at && there->hash == hash;
    }, [&](size_t at, const tsKept& k) {
      // 2: in the same surroundings on one side at least; 1: not, but
      // between its nearest neighbours as they were; 0: neither.
      if (!k.surroundings) return 2;
      tcSurroundingHash before, after;
      uint32_t nearBefore = 0, nearAfter = 0;
      for (size_t b = at; b-- > 0 && !before.Full();)
        if (!blanks[b]) {
          if (before.Empty()) nearBefore = neighbourHashes[b];
          before.Add(neighbourHashes[b]);
        }
      for (size_t a = at + 1; a < written && !after.Full(); ++a)
        if (!blanks[a]) {
          if (after.Empty()) nearAfter = neighbourHashes[a];
          after.Add(neighbourHashes[a]);
        }
      if (before.Value() == k.surroundingBefore || after.Value() == k.surroundingAfter) return 2;
      return nearBefore == k.before && nearAfter == k.after ? 1 : 0;
    }, [&](const tsKept& k) -> size_t {
      const std::vector<size_t>* like = candidates(k);
      return like && like->size() == 1 ? all[(*like)[0]].index : std::wstring::npos;
    }, [&](const tsKept& k, size_t around) -> std::pair<size_t, size_t> {
      // The like places nearest around (its place in the file, or where a
      // shift puts it): the nearest, and the nearest on the other side of
      // around (the one at around aside).
      constexpr size_t kNo = std::wstring::npos;
      const std::vector<size_t>* like = candidates(k);
      if (!like) return {kNo, kNo};
      const auto from = std::lower_bound(like->begin(), like->end(), around,
                                         [&](size_t p, size_t i) { return all[p].index < i; });
      const size_t before = from != like->begin() ? all[*(from - 1)].index : kNo;
      if (from != like->end() && all[*from].index == around) {
        const size_t after = from + 1 != like->end() ? all[*(from + 1)].index : kNo;
        const size_t other = before == kNo ? after : after == kNo ? before
                           : around - before <= after - around ? before : after;
        return {around, other};
      }
      const size_t after = from != like->end() ? all[*from].index : kNo;
      if (before == kNo || (after != kNo && after - around < around - before)) return {after, before};
      return {before, after};
    });
    // Between two found by their neighbours (the file's start and end
    // count as found), the others where nothing was added or deleted.
    size_t fromKept = std::wstring::npos;  // kept[fromKept] found (npos: the file's start)
    for (size_t n = 0; n <= kept.size(); ++n) {
      if (n < kept.size() && (placeOf[n] == std::wstring::npos || !kept[n].neighbours)) continue;
      const long long fileFrom = fromKept == std::wstring::npos ? -1 : static_cast<long long>(kept[fromKept].index);
      const long long textFrom = fromKept == std::wstring::npos ? -1 : static_cast<long long>(placeOf[fromKept]);
      const long long fileTo = n < kept.size() ? static_cast<long long>(kept[n].index) : static_cast<long long>(items);
      const long long textTo = n < kept.size() ? static_cast<long long>(placeOf[n]) : static_cast<long long>(written);
      if (fileTo - fileFrom == textTo - textFrom)
        for (size_t m = fromKept == std::wstring::npos ? 0 : fromKept + 1; m < n; ++m) {
          if (!kept[m].neighbours || placeOf[m] != std::wstring::npos) continue;
          const std::vector<size_t>* same = candidates(kept[m]);
          const size_t want = static_cast<size_t>(textFrom + (static_cast<long long>(kept[m].index) - fileFrom));
          // Said otherwise in its place: changed since.
          if (!same) {
            if (!gone[m]) editedAt.emplace(want, m);
            continue;
          }
          const auto at = std::lower_bound(same->begin(), same->end(), want, [&](size_t p, size_t w) { return all[p].index < w; });
          if (at != same->end() && all[*at].index == want) placeOf[m] = want;
        }
      // Where items were added or deleted between the two, then one that
      // says what nothing before it says, in the file as in the text,
      // whose neighbour on one side is as it was (a unit's own start tag
      // after a unit deleted before it).
      const size_t first = fromKept == std::wstring::npos ? 0 : fromKept + 1;
      for (size_t m = first; m < n && fileTo - fileFrom != textTo - textFrom; ++m) {
        const tsKept& k = kept[m];
        const std::vector<size_t>* same = candidates(k);
        if (!k.neighbours || placeOf[m] != std::wstring::npos || !same || k.count != 0) continue;
        // Deleted with the item right after it, which the text no longer
        // says anywhere: its unit is gone, and a like item of the next unit
        // is not it.
        if (gone[m] && m + 1 < kept.size() && gone[m + 1] && kept[m + 1].index == k.index + 1 &&
            !candidates(kept[m + 1]))
          continue;
        bool alone = true;
        for (size_t o = first; o < n && alone; ++o) alone = o == m || kept[o].hash != k.hash;
        const auto from = std::upper_bound(same->begin(), same->end(), textFrom,
                                           [&](long long f, size_t p) { return f < static_cast<long long>(all[p].index); });
        if (!alone || from == same->end() || static_cast<long long>(all[*from].index) >= textTo) continue;
        const auto next = from + 1;
        if (next != same->end() && static_cast<long long>(all[*next].index) < textTo) continue;
        const tsPlace& place = all[*from];
        if (place.count == 0 && (place.before == k.before || place.after == k.after)) placeOf[m] = place.index;
      }
      fromKept = n;
    }
    // Inside an element whose start tag the writer's text says in one place
    // alone, taken there (a unit's with an id of its own), the kept items
    // after it in the file that have no place yet: where the writer added
    // items inside it (a note before a unit's variants), they stand later in
    // it than its start tag puts them, and no kept item after them tells
    // how much later. Each is taken, in the file's order, at the first item
    // after the one before it that says what it says beside a neighbour as
    // it was, no nearer to the start tag than in the file, inside the
    // element and before the next of its kept items that has a place; a
    // kept item of another part of the file taken there (a like item of a
    // unit deleted after it) gives way.
    std::unordered_map<size_t, size_t> keptAt;  // the places taken: of which kept item (made when first asked)
    bool keptAtMade = false;
    std::vector<size_t> nextWithout(kept.size() + 1, kept.size());  // the first kept item from n on without a place
    for (size_t n = kept.size(); n-- > 0;) nextWithout[n] = placeOf[n] == std::wstring::npos ? n : nextWithout[n + 1];
    constexpr size_t kMostInside = 256;  // the items of an element looked through
    for (size_t a = 0; a < kept.size(); ++a) {
      const size_t start = placeOf[a];
      const size_t without = nextWithout[a + 1];
      if (start == std::wstring::npos || !kept[a].neighbours || without == kept.size() ||
          kept[without].index - kept[a].index >= kMostInside)
        continue;
      const std::vector<size_t>* only = candidates(kept[a]);
      if (!only || only->size() != 1) continue;
      size_t end = start + 1;  // the first of the writer's items after the element
      while (end < written && end - start < kMostInside && elements.depth[end] > elements.depth[start]) ++end;
      const size_t length = end - start;
      if (length < 2 || end - start >= kMostInside) continue;
      size_t last = a + 1;  // the kept items the element may hold: to last
      while (last < kept.size() && kept[last].index - kept[a].index < length) ++last;
      size_t before = start;  // the place of the one before
      for (size_t n = a + 1; n < last; ++n) {
        if (placeOf[n] != std::wstring::npos) {
          if (placeOf[n] > before && placeOf[n] < end) before = placeOf[n];
          continue;
        }
        const std::vector<size_t>* like = candidates(kept[n]);
        if (!kept[n].neighbours || !like) continue;
        size_t bound = end;  // the next of the element's kept items with a place
        for (size_t o = n + 1; o < last && bound == end; ++o)
          if (placeOf[o] != std::wstring::npos && placeOf[o] > before && placeOf[o] < end) bound = placeOf[o];
        const size_t from = std::max(before + 1, start + (kept[n].index - kept[a].index));
        size_t at = std::wstring::npos;
        for (auto p = std::lower_bound(like->begin(), like->end(), from, [&](size_t q, size_t f) { return all[q].index < f; });
             p != like->end() && all[*p].index < bound; ++p)
          if (all[*p].before == kept[n].before || all[*p].after == kept[n].after) {
            at = all[*p].index;
            break;
          }
        if (at == std::wstring::npos) continue;
        if (!keptAtMade) {
          for (size_t k = 0; k < kept.size(); ++k)
            if (placeOf[k] != std::wstring::npos) keptAt.emplace(placeOf[k], k);
          keptAtMade = true;
        }
        const auto taken = keptAt.find(at);
        if (taken != keptAt.end()) {
          if (taken->second >= a && taken->second < last) continue;
          placeOf[taken->second] = std::wstring::npos;
        }
        placeOf[n] = at;
        keptAt[at] = n;
        before = at;
      }
    }
  }
  PlaceByUnits(kept, fileUnits, writersUnits, items, written, placeOf, editedAt,
               [&](size_t at, uint64_t hash) {
                 const auto there = std::lower_bound(all.begin(), all.end(), at,
                                                     [](const tsPlace& p, size_t i) { return p.index < i; });
                 return there != all.end() && there->index == at && there->hash == hash;
               },
               [&](const tsKept& k, size_t from, size_t to) {
                 // A few of the like items there looked at: in a long run of
                 // units changed, each kept item would look through all.
                 constexpr size_t kMostLooked = 256;
                 size_t found = std::wstring::npos;
                 const std::vector<size_t>* like = candidates(k);
                 if (!like) return found;
                 auto p = std::lower_bound(like->begin(), like->end(), from,
                                           [&](size_t q, size_t f) { return all[q].index < f; });
                 for (size_t looked = 0; p != like->end() && all[*p].index < to; ++p) {
                   if (++looked > kMostLooked) return std::wstring::npos;
                   if (all[*p].before != k.before || all[*p].after != k.after) continue;
                   if (found != std::wstring::npos) return std::wstring::npos;
                   found = all[*p].index;
                 }
                 return found;
               });
  std::unordered_map<size_t, const tsKept*> byPlace;
  for (size_t n = 0; n < kept.size(); ++n)
    if (placeOf[n] != std::wstring::npos) byPlace.emplace(placeOf[n], &kept[n]);
  // A text taken for a kept one changed is that one only where the kept
  // items found nearest before and after it stand as far from it as in the
  // file (nothing added or deleted between them): else it may be another
  // unit's text, and is written as the writer spells it.
  // The nearest kept item found before each and after each (npos: none).
  std::vector<size_t> foundBefore(kept.size(), std::wstring::npos), foundAfter(kept.size(), std::wstring::npos);
  if (!editedAt.empty()) {
    for (size_t n = 1; n < kept.size(); ++n)
      foundBefore[n] = placeOf[n - 1] != std::wstring::npos ? n - 1 : foundBefore[n - 1];
    for (size_t n = kept.size() - 1; n-- > 0;)
      foundAfter[n] = placeOf[n + 1] != std::wstring::npos ? n + 1 : foundAfter[n + 1];
  }
  for (auto e = editedAt.begin(); e != editedAt.end();) {
    const size_t n = e->second;
    const long long at = static_cast<long long>(e->first), index = static_cast<long long>(kept[n].index);
    const size_t b = foundBefore[n], a = foundAfter[n];
    const long long fileBefore = b == std::wstring::npos ? -1 : static_cast<long long>(kept[b].index);
    const long long textBefore = b == std::wstring::npos ? -1 : static_cast<long long>(placeOf[b]);
    const long long fileAfter = a == std::wstring::npos ? static_cast<long long>(items) : static_cast<long long>(kept[a].index);
    const long long textAfter = a == std::wstring::npos ? static_cast<long long>(written) : static_cast<long long>(placeOf[a]);
    if (byPlace.count(e->first) || at - textBefore != index - fileBefore || textAfter - at != fileAfter - index)
      e = editedAt.erase(e);
    else
      ++e;
  }
  std::wstring out;
  size_t copied = 0, index = 0;
  const auto put = [&](const std::wstring& s, bool, size_t end) {
    tsItem item;
    bool read = false;
    uint64_t hash = 0;
    if (!hashOf(s, item, read, hash)) return;
    const size_t at = index++;
    const auto found = byPlace.find(at);
    if (found == byPlace.end()) {
      // A text changed since: what did not change in the file's spelling.
      const auto edited = editedAt.find(at);
      if (edited == editedAt.end() || end < s.size()) return;
      const std::wstring& was = kept[edited->second].written;
      const size_t begin = start + end - s.size();
      if (s.empty() || s[0] == L'<' || was.empty() || was[0] == L'<' || xml.compare(begin, s.size(), s) != 0) return;
      const std::wstring spelt = ChangedTextAsSpelt(was, s);
      if (spelt.empty() || spelt == s) return;
      out.append(xml, copied, begin - copied);
      out += spelt;
      copied = start + end;
      return;
    }
    const tsKept* k = found->second;
    if (!read && !ReadItem(s, item)) return;
    tsItem was;
    const size_t begin = start + end - s.size();
    if (k->written == s || end < s.size() || xml.compare(begin, s.size(), s) != 0 || !ReadItem(k->written, was) ||
        !SameItem(was, item))
      return;
    out.append(xml, copied, begin - copied);
    out += k->written;
    copied = start + end;
  };
  tcItemScanner<wchar_t, tcHandle> scanner(0, put);
  scanner.Feed(xml.data() + start, xml.size() - start, true);
  if (copied == 0) return;
  out.append(xml, copied, std::wstring::npos);
  xml.swap(out);
}

bool tSameItem(const std::wstring& a, const std::wstring& b) {
  tsItem x, y;
  return ReadItem(a, x) && ReadItem(b, y) && SameItem(x, y);
}

size_t tItemCount(const std::wstring& xml) {
  size_t n = 0;
  const tcMostPlacesSpelling writers{tsXMLFileForm()};
  using tcHandle = std::function<void(const std::wstring&, bool, size_t)>;
  tcItemScanner<wchar_t, tcHandle> counter(0, [&](const std::wstring& s, bool, size_t) {
    uint64_t hash = 0;
    tsItem item;
    if (PlainItemHash(s, writers, hash) || ReadItem(s, item)) ++n;
  });
  counter.Feed(xml.data(), xml.size(), false);
  static const wchar_t kEnd[] = L"</>";
  counter.Feed(kEnd, 3, true);
  return n;
}

// The items a document's spellings keep, read for the parts of it its
// fields show: in the file's order, those that know their neighbours by
// hash, and the start tags by name.
struct tcKeptSpellingsIndex {
  std::vector<tsKeptSpelling> kept;
  std::unordered_multimap<uint64_t, size_t> byHash;          // into kept
  std::map<std::wstring, std::vector<size_t>> tagsByName;    // into kept, in order
};

std::shared_ptr<const tcKeptSpellingsIndex> tReadKeptSpellings(const std::wstring& spellings) {
  auto index = std::make_shared<tcKeptSpellingsIndex>();
  unsigned long long items = 0;
  if (!ReadKeptSpellings(spellings, items, index->kept)) index->kept.clear();
  std::stable_sort(index->kept.begin(), index->kept.end(),
                   [](const tsKeptSpelling& a, const tsKeptSpelling& b) { return a.index < b.index; });
  for (size_t n = 0; n < index->kept.size(); ++n) {
    const tsKeptSpelling& k = index->kept[n];
    if (!k.neighbours) continue;
    index->byHash.emplace(k.hash, n);
    tsItem item;
    if (!k.written.empty() && k.written[0] == L'<' && ReadItem(k.written, item) && item.tag)
      index->tagsByName[item.name].push_back(n);
  }
  return index;
}

std::wstring tPartSpeltAsWritten(const std::wstring& context, size_t from, size_t to,
                                 const tcKeptSpellingsIndex& spellings, const std::wstring& unitTag,
                                 const std::function<size_t(const std::wstring&)>& itemsOfUnit,
                                 const std::function<size_t(std::wstring&, std::wstring&)>& unitAsWritten,
                                 const std::function<std::wstring()>& preceding) {
  to = std::min(to, context.size());
  if (from >= to) return std::wstring();
  std::wstring part = context.substr(from, to - from);
  const tcKeptSpellingsIndex* index = &spellings;
  const std::vector<tsKeptSpelling>& kept = index->kept;
  const std::unordered_multimap<uint64_t, size_t>& byHash = index->byHash;
  if (byHash.empty()) return part;
  // A part has no place among all of the file's items: a kept one is found
  // by what it says and its neighbours on both sides, in the unit it stood
  // in. The unit's start tags the file kept, in its order.
  tsItem unit;
  const bool hasUnit = !unitTag.empty() && ReadItem(unitTag, unit) && unit.tag;
  const uint64_t unitHash = hasUnit ? ItemHash(unit) : 0;
  static const std::vector<size_t> kNone;
  const auto named = hasUnit ? index->tagsByName.find(unit.name) : index->tagsByName.end();
  const std::vector<size_t>& unitTags = named == index->tagsByName.end() ? kNone : named->second;
  // Where the unit's own start tag was kept, the part's items are those
  // after it up to the next unit's kept; else those of no unit whose tag
  // was kept: before the first such tag, or past the items of the unit of
  // the last such tag before them (where that unit is known).
  size_t ownTag = std::wstring::npos;
  std::unordered_map<size_t, size_t> unitItemsOf;  // kept unit tag: its unit's items (0: not known)
  for (const size_t n : unitTags)
    if (kept[n].hash == unitHash) ownTag = n;
  const auto inTheUnit = [&](size_t n) {
    if (!hasUnit) return true;
    const auto after = std::upper_bound(unitTags.begin(), unitTags.end(), kept[n].index,
                                        [&](size_t at, size_t t) { return at < kept[t].index; });
    const bool none = after == unitTags.begin();
    const size_t last = none ? std::wstring::npos : *(after - 1);
    if (ownTag != std::wstring::npos) return last == ownTag;
    if (none) return true;
    const auto known = unitItemsOf.find(last);
    const size_t items = known != unitItemsOf.end()
                             ? known->second
                             : unitItemsOf.emplace(last, itemsOfUnit ? itemsOfUnit(kept[last].written) : 0).first->second;
    return items > 0 && kept[n].index - kept[last].index >= items;
  };
  struct tsMet {
    size_t begin = 0, end = 0;
    uint64_t hash = 0;
    bool blank = false;
    std::wstring s;
  };
  const tcMostPlacesSpelling writers{tsXMLFileForm()};
  // The items of a text (a text at its end ends there).
  const auto itemsOf = [&writers](const std::wstring& text) {
    std::vector<tsMet> items;
    using tcHandle = std::function<void(const std::wstring&, bool, size_t)>;
    tcItemScanner<wchar_t, tcHandle> scanner(0, [&](const std::wstring& s, bool, size_t end) {
      tsItem item;
      uint64_t hash = 0;
      bool read = false;
      if (!PlainItemHash(s, writers, hash)) {
        if (!ReadItem(s, item)) return;
        hash = ItemHash(item);
        read = true;
      }
      const bool blank = read ? !item.tag && IsBlankItem(item.name) : IsBlankItem(s);
      items.push_back({end >= s.size() ? end - s.size() : std::wstring::npos, end, hash, blank, s});
    });
    scanner.Feed(text.data(), text.size(), false);
    static const wchar_t kEnd[] = L"</>";
    scanner.Feed(kEnd, 3, true);
    return items;
  };
  const std::vector<tsMet> met = itemsOf(context);
  // The unit's items that are no blank, and how many of them stand before
  // the part (npos: the unit not given).
  std::vector<tsMet> unitSays;
  size_t unitItemsBefore = std::wstring::npos;
  std::wstring unitText, unitBefore;
  const size_t unitItems = ownTag != std::wstring::npos && unitAsWritten ? unitAsWritten(unitText, unitBefore) : 0;
  if (unitItems > 0 && !unitText.empty()) {
    for (tsMet& i : itemsOf(unitText))
      if (!i.blank && i.begin != std::wstring::npos) unitSays.push_back(std::move(i));
    unitItemsBefore = 0;
    for (const tsMet& i : itemsOf(unitBefore)) unitItemsBefore += !i.blank && i.begin != std::wstring::npos;
  }
  const auto isText = [](const std::wstring& s) { return !s.empty() && s[0] != L'<'; };
  // The kept text of the unit that stands where the part's text m (the
  // part's nth item that is no blank) stands among the unit's texts
  // between the same neighbours; null where the unit says more or fewer
  // there than the file kept, or the unit is not known.
  const auto keptInItsOrder = [&](const tsMet& m, size_t nth, uint32_t before, uint32_t after) -> const tsKeptSpelling* {
    const size_t at = unitItemsBefore + nth;
    if (unitItemsBefore == std::wstring::npos || at == 0 || at + 1 >= unitSays.size() ||
        unitSays[at].hash != m.hash || !isText(m.s))
      return nullptr;
    const auto between = [&](size_t p) {
      return isText(unitSays[p].s) && NeighbourHash(unitSays[p - 1].hash) == before &&
             NeighbourHash(unitSays[p + 1].hash) == after;
    };
    size_t ordinal = 0, said = 0;
    for (size_t p = 1; p + 1 < unitSays.size(); ++p)
      if (between(p)) ordinal += p < at, ++said;
    // The unit's kept items: from its start tag on, as many as the save
    // writes of it.
    std::vector<const tsKeptSpelling*> there;
    for (size_t k = ownTag + 1; k < kept.size() && kept[k].index < kept[ownTag].index + unitItems; ++k) {
      const tsKeptSpelling& c = kept[k];
      if (c.neighbours && isText(c.written) && c.before == before && c.after == after) there.push_back(&c);
    }
    return there.size() == said && ordinal < said ? there[ordinal] : nullptr;
  };
  // The neighbour hashes of the items before the context's, in the
  // file's order (made when first asked).
  std::optional<std::vector<uint32_t>> precedingItems;
  std::wstring out;
  size_t copied = from;
  size_t nth = 0;  // of the part's items that are no blank
  for (size_t n = 0; n < met.size(); ++n) {
    const tsMet& m = met[n];
    if (m.begin == std::wstring::npos || m.begin < from || m.end > to || m.blank) continue;
    const size_t ofThePart = nth++;
    const auto same = byHash.equal_range(m.hash);
    const bool changed = same.first == same.second;
    // Only a text can be one the file kept changed since.
    if (changed && (ownTag == std::wstring::npos || m.s.empty() || m.s[0] == L'<')) continue;
    uint32_t before = 0, after = 0;
    bool hasBefore = false, hasAfter = false;
    for (size_t b = n; b-- > 0 && !hasBefore;)
      if (!met[b].blank) before = NeighbourHash(met[b].hash), hasBefore = true;
    for (size_t a = n + 1; a < met.size() && !hasAfter; ++a)
      if (!met[a].blank) after = NeighbourHash(met[a].hash), hasAfter = true;
    if (!hasBefore) continue;
    if (changed) {
      // A text changed since, in its unit where the file kept texts of their
      // own spelling between the same neighbours: what did not change is
      // written as they were, as the save writes it, where they all tell
      // the same spelling of it.
      if (!hasAfter || context.compare(m.begin, m.s.size(), m.s) != 0) continue;
      if (const tsKeptSpelling* own = keptInItsOrder(m, ofThePart, before, after)) {
        const std::wstring spelt = ChangedTextAsSpelt(own->written, m.s);
        if (spelt.empty() || spelt == m.s) continue;
        out.append(context, copied, m.begin - copied);
        out += spelt;
        copied = m.end;
        continue;
      }
      const auto next = std::upper_bound(unitTags.begin(), unitTags.end(), ownTag);
      const size_t past = next == unitTags.end() ? kept.size() : *next;
      std::wstring spelt;
      bool one = true;
      for (size_t k = ownTag + 1; k < past && one; ++k) {
        const tsKeptSpelling& c = kept[k];
        if (!c.neighbours || c.written.empty() || c.written[0] == L'<' || c.before != before || c.after != after) continue;
        const std::wstring as = ChangedTextAsSpelt(c.written, m.s);
        one = !as.empty() && (spelt.empty() || as == spelt);
        spelt = as;
      }
      if (!one || spelt.empty() || spelt == m.s) continue;
      out.append(context, copied, m.begin - copied);
      out += spelt;
      copied = m.end;
      continue;
    }
    // The first kept in the file's order between the same neighbours; in
    // a unit whose start tag the file kept, one of its own whose
    // neighbour was edited since too, as the save finds it in its place.
    const tsKeptSpelling* own = hasAfter ? keptInItsOrder(m, ofThePart, before, after) : nullptr;
    const bool inItsOrder = own && own->hash == m.hash;
    const tsKeptSpelling* found = inItsOrder ? own : nullptr;
    int foundScore = found ? 2 : -1;
    std::vector<size_t> oneSide;  // kept between one of its neighbours as they were
    for (auto k = same.first; k != same.second && !inItsOrder; ++k) {
      const tsKeptSpelling& c = kept[k->second];
      const int score = (c.before == before ? 1 : 0) + (!hasAfter || c.after == after ? 1 : 0);
      if (score < 2 && ownTag == std::wstring::npos) {
        if (score == 1 && hasAfter) oneSide.push_back(k->second);
        continue;
      }
      if (score < foundScore || (score == foundScore && c.index > found->index) || !inTheUnit(k->second)) continue;
      {
        found = &c;
        foundScore = score;
      }
    }
    // In a unit whose start tag the file did not keep, a text whose
    // neighbour after it went or came (a text between the same codes
    // removed or added since): the kept one between the neighbour before
    // it as it was, in the same surroundings before it (the items of the
    // file up to it as they were), as the save finds it in its place.
    if (!found && !oneSide.empty() && preceding) {
      tcSurroundingHash around;
      for (size_t b = n; b-- > 0 && !around.Full();)
        if (!met[b].blank) around.Add(NeighbourHash(met[b].hash));
      if (!around.Full()) {
        if (!precedingItems) {
          precedingItems.emplace();
          for (const tsMet& i : itemsOf(preceding()))
            if (!i.blank && i.begin != std::wstring::npos) precedingItems->push_back(NeighbourHash(i.hash));
        }
        for (size_t p = precedingItems->size(); p-- > 0 && !around.Full();) around.Add((*precedingItems)[p]);
      }
      std::sort(oneSide.begin(), oneSide.end());
      for (const size_t k : oneSide) {
        const tsKeptSpelling& c = kept[k];
        if (c.before == before && c.surroundings && c.surroundingBefore == around.Value() && inTheUnit(k)) {
          found = &c;
          break;
        }
      }
    }
    tsItem item, was;
    if (!found || found->written == m.s || context.compare(m.begin, m.s.size(), m.s) != 0 || !ReadItem(m.s, item) ||
        !ReadItem(found->written, was) || !SameItem(was, item))
      continue;
    out.append(context, copied, m.begin - copied);
    out += found->written;
    copied = m.end;
  }
  if (copied == from) return part;
  out.append(context, copied, to - copied);
  return out;
}
