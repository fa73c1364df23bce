#include <gtest/gtest.h>

#include <string>

#include "fendcore/base/Text.h"
#include "fendcore/base/XMLEscape.h"

namespace {
// One character by its value (a literal "\x01" would swallow hex digits after it).
std::wstring EscapeTestChar(uint32_t v) { return std::wstring(1, static_cast<wchar_t>(v)); }
}  // namespace

TEST(XMLEscape, EachCharacterByPlaceAndChoice) {
  const std::wstring astral = L"\U0001F375";
  const std::wstring controls = L"x" + EscapeTestChar(0x01) + L"y" + EscapeTestChar(0x1F) + EscapeTestChar(0x0B) + L"z";
  const std::wstring unfit = EscapeTestChar(0) + EscapeTestChar(0xFFFE) + EscapeTestChar(0xFFFF) + EscapeTestChar(0xD800) + EscapeTestChar(0x110000);
  const std::wstring fit = astral + EscapeTestChar(0xFFFD) + EscapeTestChar(0xE000) + EscapeTestChar(0x10FFFF);
  struct Case {
    std::wstring in;
    // Drop: text, attribute, anywhere, entity value; Keep: text, attribute.
    std::wstring dropText, dropAttr, dropAny, dropEntity, keepText, keepAttr;
  } cases[] = {
      {L"a & <b>", L"a &amp; &lt;b&gt;", L"a &amp; &lt;b&gt;", L"a &amp; &lt;b&gt;", L"a &#38; &#60;b>",
       L"a &amp; &lt;b&gt;", L"a &amp; &lt;b&gt;"},
      {L"\"q\" 'x'", L"\"q\" 'x'", L"&quot;q&quot; 'x'", L"&quot;q&quot; &apos;x&apos;", L"&#34;q&#34; 'x'",
       L"\"q\" 'x'", L"&quot;q&quot; 'x'"},
      // In an entity value "%" would start a parameter entity and "&amp;" would stay as it is.
      {L"50% &amp; %p;", L"50% &amp;amp; %p;", L"50% &amp;amp; %p;", L"50% &amp;amp; %p;", L"50&#37; &#38;amp; &#37;p;",
       L"50% &amp;amp; %p;", L"50% &amp;amp; %p;"},
      {L"\n\t", L"\n\t", L"&#10;&#9;", L"\n\t", L"\n\t", L"\n\t", L"&#10;&#9;"},
      // Other readers turn a raw carriage return into a line feed; the program's own reader keeps it.
      {L"a\r\nb", L"a&#13;\nb", L"a&#13;&#10;b", L"a&#13;\nb", L"a&#13;\nb", L"a\r\nb", L"a&#13;&#10;b"},
      {controls, L"xyz", L"xyz", L"xyz", L"xyz", controls, controls},
      {unfit, L"", L"", L"", L"", unfit, unfit},
      {fit, fit, fit, fit, fit, fit, fit},
      {L"", L"", L"", L"", L"", L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(tToUTF8(c.dropAttr));
    struct {
      teXMLPlace place;
      teXMLUnfit unfit;
      const std::wstring& expected;
    } runs[] = {{teXMLPlace::Text, teXMLUnfit::Drop, c.dropText},
                {teXMLPlace::Attribute, teXMLUnfit::Drop, c.dropAttr},
                {teXMLPlace::Anywhere, teXMLUnfit::Drop, c.dropAny},
                {teXMLPlace::EntityValue, teXMLUnfit::Drop, c.dropEntity},
                {teXMLPlace::Text, teXMLUnfit::Keep, c.keepText},
                {teXMLPlace::Attribute, teXMLUnfit::Keep, c.keepAttr}};
    for (const auto& r : runs) {
      // Appends to what is there.
      std::wstring out = L"<";
      tAppendXMLEscaped(out, c.in, r.place, r.unfit);
      EXPECT_EQ(out, L"<" + r.expected) << "place " << static_cast<int>(r.place) << ", keep "
                                        << (r.unfit == teXMLUnfit::Keep);
    }
  }
}
