#include "fendcore/base/XMLEscape.h"

#include <cstdint>

bool tIsUnfitForXML(wchar_t c) {
  const uint32_t v = static_cast<uint32_t>(c);
  // Where wchar_t is 16 bits wide, surrogates are the halves of pairs.
  const bool surrogate = sizeof(wchar_t) > 2 && v >= 0xD800 && v <= 0xDFFF;
  return (v < 0x20 && c != L'\t' && c != L'\n' && c != L'\r') || surrogate || v == 0xFFFE || v == 0xFFFF ||
         v > 0x10FFFF;
}

void tAppendXMLEscaped(std::wstring& out, const std::wstring& s, teXMLPlace place, teXMLUnfit unfit) {
  out.reserve(out.size() + s.size() + s.size() / 8);
  const bool attribute = place == teXMLPlace::Attribute;
  const bool anywhere = place == teXMLPlace::Anywhere;
  const bool entity = place == teXMLPlace::EntityValue;
  const bool drop = unfit == teXMLUnfit::Drop;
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
        if (attribute || drop) out += L"&#13;";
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
      default:
        if (!drop || !tIsUnfitForXML(c)) out.push_back(c);
    }
  }
}

std::wstring tXMLEscaped(const std::wstring& s, teXMLPlace place, teXMLUnfit unfit) {
  std::wstring out;
  tAppendXMLEscaped(out, s, place, unfit);
  return out;
}
