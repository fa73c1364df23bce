/*
 * Cuts HTML into text, tags and comments one character at a time and hands each finished piece to
 * a virtual callback. The state and the gathered characters stay in the object between Parse
 * calls, so a tag may be split across two chunks. One derived parser gathers readable text; the
 * other picks links, images and meta values out of the tag text with a regular expression. Flush
 * belongs after the last Parse, since text is held back until the next "<".
 */
#include "common/HtmlParser.h"

#include <algorithm>
#include <cwctype>

#include "fendcore/base/Regex.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/misc/Converters.h"

namespace {

bool StartsWith(const std::wstring& s, const wchar_t* prefix) { return s.compare(0, wcslen(prefix), prefix) == 0; }

// The value of an attribute in a tag's text: quoted, or unquoted up to the
// next blank; "" when absent.
std::wstring Find(const std::wstring& tag, const wchar_t* name) {
  // One capture group for each way of quoting; the loop below takes the group that matched, so
  // src='a b' gives "a b" from group 2.
  const std::wstring pattern =
      std::wstring(L"\\b") + name + L"[ \\t]*=[ \\t]*(?:\"([^\"<>]+)\"|'([^'<>]+)'|([^\"'<>\\s]+))";
  const std::vector<tcMatch> m = tRegSearch(tag, pattern, false);
  if (m.empty()) return std::wstring();
  for (int k = 1; k < m[0].GetNumSubmatches(); ++k)
    if (m[0].GetSubmatch(k).Matched() && !m[0].GetSubmatch(k).GetStrW().empty()) return m[0].GetSubmatch(k).GetStrW();
  return std::wstring();
}

void AddOnce(std::vector<std::wstring>& list, const std::wstring& v) {
  if (!v.empty() && std::find(list.begin(), list.end(), v) == list.end()) list.push_back(v);
}

}  // namespace

tcHTMLParser::~tcHTMLParser() = default;

void tcHTMLParser::Reset() {
  m_state = kText;
  m_sPending.clear();
}

void tcHTMLParser::EmitText() {
  const std::wstring text = tUnescapeHTMLCharacters(nullptr, m_sPending.c_str());
  if (!text.empty()) Content(text);
}

void tcHTMLParser::Parse(const wchar_t* chars, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    const wchar_t c = chars[i];
    if (m_state == kComment) {
      m_sPending += c;
      const size_t n = m_sPending.size();
      // Testing the tail after each added character finds "-->" even when it spans two calls;
      // "x-->" has n = 4 and reports "x".
      if (n >= 3 && m_sPending.compare(n - 3, 3, L"-->") == 0) {
        Comment(m_sPending.substr(0, n - 3));
        m_sPending.clear();
        m_state = kText;
      }
    } else if (c == L'<') {
      if (m_state == kText && !m_sPending.empty()) EmitText();
      m_sPending.clear();
      m_state = kStartTag;
    } else if (c == L'>') {
      if (m_state == kStartTag) {
        std::wstring tag = m_sPending;
        tStrTrim(tag);
        if (!tag.empty()) Element(tag);
      } else if (m_state == kEndTag) {
        EndTag(std::wstring());
      }
      m_sPending.clear();
      m_state = kText;
    } else if (m_state == kText) {
      m_sPending += c;
    } else if (m_state == kStartTag) {
      m_sPending += c;
      // Both tests compare everything gathered since "<", so a slash counts only as the first
      // character: "br/" stays a start tag.
      if (m_sPending == L"/") {
        m_state = kEndTag;
        m_sPending.clear();
      } else if (m_sPending == L"!--") {
        m_state = kComment;
        m_sPending.clear();
        CommentBegin();
      }
    }
    // In an end tag the name is dropped.
  }
}

void tcHTMLParser::Flush() {
  if (m_state == kText && !m_sPending.empty()) EmitText();
  m_sPending.clear();
  m_state = kText;
}

void tcHTMLToTextParser::Content(const std::wstring& text) {
  if (!m_bSkipping) m_sOutput += text;
}

void tcHTMLToTextParser::Element(const std::wstring& tagIn) {
  const std::wstring tag = tStrToUpper(tagIn);
  // Skipping lasts until the next end tag of whatever name, because end tags come without one.
  // Breaks and blanks go through Content too, so none are added meanwhile.
  if (StartsWith(tag, L"SCRIPT") || StartsWith(tag, L"STYLE"))
    m_bSkipping = true;
  else if (tag == L"BR" || tag == L"BR/" || tag == L"BR /" || tag == L"P" || tag == L"TR")
    Content(L"\r\n");
  else if (tag == L"TD" || StartsWith(tag, L"TD ") || StartsWith(tag, L"DIV"))
    Content(L" ");
  else if (StartsWith(tag, L"LI"))
    Content(L"\r\n");
}

void tcHTMLToTextParser::TakeText(std::wstring& out) {
  std::replace(m_sOutput.begin(), m_sOutput.end(), L'\t', L' ');
  std::wstring squeezed;
  squeezed.reserve(m_sOutput.size());
  for (wchar_t c : m_sOutput)
    if (!(c == L' ' && !squeezed.empty() && squeezed.back() == L' ')) squeezed += c;
  out.swap(squeezed);
  m_sOutput.clear();
}

void tcLinkParser::Content(const std::wstring& text) {
  if (m_sPendingKey.empty()) return;
  // Parse holds text until the next "<", so the title arrives in one piece; clearing the key keeps
  // later text from replacing it.
  m_Values[m_sPendingKey] = text;
  m_sPendingKey.clear();
}

void tcLinkParser::Element(const std::wstring& tag) {
  // The lower-case copy serves only to recognise the tag; values are read from the original, so
  // addresses keep their case.
  const std::wstring lower = tStrToLower(tag);
  if (StartsWith(lower, L"a ")) {
    AddOnce(m_asLinks, Find(tag, L"href"));
  } else if (StartsWith(lower, L"img ")) {
    AddOnce(m_asImages, Find(tag, L"src"));
  } else if (StartsWith(lower, L"title")) {
    m_sPendingKey = L"title";
  } else if (StartsWith(lower, L"meta")) {
    const std::wstring name = Find(tag, L"name");
    const std::wstring content = Find(tag, L"content");
    if (!name.empty() && !content.empty()) m_Values[tStrToLower(name)] = content;
  }
}
