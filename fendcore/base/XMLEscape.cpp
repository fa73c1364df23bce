/*
 * Escapes text for XML character by character and turns the predefined entities back.
 * tAppendXMLEscaped does the escaping: its switch settles markup and white space by place, and its
 * default branch settles the remaining characters by the unfit mode. tXMLEscaped wraps it for a
 * fresh string. The predicates at the top are shared with the functions that tell callers which
 * characters can't stand as themselves. No state is kept between calls; counts add up in the
 * caller's struct.
 */
#include "fendcore/base/XMLEscape.h"

#include <cstdint>

namespace {

// What no XML version holds: NUL, surrogates (where wchar_t is 16 bits wide
// they are the halves of pairs), U+FFFE, U+FFFF, values above U+10FFFF.
bool UnfitForAnyXML(uint32_t v) {
  const bool surrogate = sizeof(wchar_t) > 2 && v >= 0xD800 && v <= 0xDFFF;
  return v == 0 || surrogate || v == 0xFFFE || v == 0xFFFF || v > 0x10FFFF;
}

// What a file declared XML 1.1 holds only as a character reference, or as
// a reference keeps from becoming a line feed (tab, line feed and carriage
// return are handled by the callers).
bool ReferencedInXML11(uint32_t v) { return (v >= 0x01 && v < 0x20) || (v >= 0x7F && v <= 0x9F) || v == 0x2028; }

void AppendReference(std::wstring& out, uint32_t v) {
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  wchar_t digits[8];
  int n = 0;
  // Digits come out lowest first and are then written backwards: 0x85 stores "5", "8" and gives
  // "&#x85;". Eight digits hold any 32-bit value.
  do {
    digits[n++] = kHex[v & 0xF];
    v >>= 4;
  } while (v);
  out += L"&#x";
  while (n) out.push_back(digits[--n]);
  out.push_back(L';');
}

}  // namespace

bool tIsUnfitForXML(wchar_t c) {
  // Where wchar_t is signed, a negative value becomes a huge unsigned one and so counts as above
  // U+10FFFF.
  const uint32_t v = static_cast<uint32_t>(c);
  return (v < 0x20 && c != L'\t' && c != L'\n' && c != L'\r') || UnfitForAnyXML(v);
}

bool tNeedsEscapeOutsideCDATA(wchar_t c, teXMLUnfit unfit) {
  const uint32_t v = static_cast<uint32_t>(c);
  return c == L'\r' || tIsUnfitForXML(c) || (unfit == teXMLUnfit::Reference && ReferencedInXML11(v));
}

void tAppendXMLEscaped(std::wstring& out, const std::wstring& s, teXMLPlace place, teXMLUnfit unfit,
                       tsXMLEscapeCount* count) {
  // Leaves an eighth more room for the longer escapes; a text that needs more just makes the
  // string grow.
  out.reserve(out.size() + s.size() + s.size() / 8);
  const bool attribute = place == teXMLPlace::Attribute;
  const bool anywhere = place == teXMLPlace::Anywhere;
  const bool entity = place == teXMLPlace::EntityValue;
  const bool drop = unfit == teXMLUnfit::Drop;
  const bool reference = unfit == teXMLUnfit::Reference;
  for (wchar_t c : s) {
    switch (c) {
      case L'&': out += entity ? L"&#38;" : L"&amp;"; break;
      case L'<': out += entity ? L"&#60;" : L"&lt;"; break;
      case L'>':
        if (entity) out.push_back(c);
        else out += L"&gt;";
        break;
      case L'%':
        if (entity) out += L"&#37;";
        else out.push_back(c);
        break;
      case L'"':
        if (entity) out += L"&#34;";
        else if (attribute || anywhere) out += L"&quot;";
        else out.push_back(c);
        break;
      case L'\'':
        if (anywhere) out += L"&apos;";
        else out.push_back(c);
        break;
      case L'\r':
        // In an attribute the carriage return becomes a reference even under Keep, unlike in the
        // other places.
        if (attribute || unfit != teXMLUnfit::Keep) out += L"&#13;";
        else out.push_back(c);
        break;
      case L'\n':
        if (attribute) out += L"&#10;";
        else out.push_back(c);
        break;
      case L'\t':
        if (attribute) out += L"&#9;";
        else out.push_back(c);
        break;
      default: {
        const uint32_t v = static_cast<uint32_t>(c);
        // Tested before the unfit check, since U+0001 is fit for XML 1.1 as "&#x1;" though XML 1.0
        // can't hold it. NUL is not in the referenced range, so it falls through to the next
        // branch and is dropped. Tab, line feed and carriage return never get here; the cases
        // above take them.
        if (reference && ReferencedInXML11(v)) {
          AppendReference(out, v);
          // References from U+007F up aren't counted, because XML 1.0 readers accept those too.
          if (count && v < 0x20) ++count->xml11Only;
        } else if ((drop && tIsUnfitForXML(c)) || (reference && UnfitForAnyXML(v))) {
          if (count) ++count->dropped;
        } else {
          // Under Keep both tests above fail, so even unfit characters are copied.
          out.push_back(c);
        }
      }
    }
  }
}

std::wstring tXMLEscaped(const std::wstring& s, teXMLPlace place, teXMLUnfit unfit, tsXMLEscapeCount* count) {
  std::wstring out;
  tAppendXMLEscaped(out, s, place, unfit, count);
  return out;
}

std::wstring tXMLUnescaped(const std::wstring& s, unsigned entities) {
  if (s.find(L'&') == std::wstring::npos) return s;
  static const struct {
    unsigned flag;
    const wchar_t* name;  // after the "&"
    size_t length;
    // The names include the semicolon, so "&lt" without one is no match and stays as it is.
    wchar_t c;
  } kEntities[] = {{kXMLEntityLt, L"lt;", 3, L'<'},
                   {kXMLEntityGt, L"gt;", 3, L'>'},
                   {kXMLEntityAmp, L"amp;", 4, L'&'},
                   {kXMLEntityApos, L"apos;", 5, L'\''},
                   {kXMLEntityQuot, L"quot;", 5, L'"'}};
  std::wstring out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const size_t amp = s.find(L'&', i);
    if (amp == std::wstring::npos) {
      out.append(s, i, std::wstring::npos);
      break;
    }
    out.append(s, i, amp - i);
    // For "&amp;lt;" i becomes 1, "amp;" matches, "&" is written and i moves to 5. The search goes
    // on from there, finds no further "&" and copies "lt;" as plain text.
    i = amp + 1;
    bool replaced = false;
    for (const auto& e : kEntities)
      if ((entities & e.flag) && s.compare(i, e.length, e.name) == 0) {
        out += e.c;
        i += e.length;
        replaced = true;
        break;
      }
    // Just the "&" is put back; what follows it is copied in the next round.
    if (!replaced) out += L'&';
  }
  return out;
}
