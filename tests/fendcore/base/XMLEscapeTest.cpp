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
  const std::wstring c1 = EscapeTestChar(0x7F) + EscapeTestChar(0x80) + EscapeTestChar(0x85) + EscapeTestChar(0x9F) + EscapeTestChar(0x2028);
  const std::wstring fit = astral + EscapeTestChar(0xFFFD) + EscapeTestChar(0xE000) + EscapeTestChar(0x10FFFF);
  struct Case {
    std::wstring in;
    // Drop: text, attribute, anywhere, entity value; Keep: text, attribute;
    // Reference: text, attribute.
    std::wstring dropText, dropAttr, dropAny, dropEntity, keepText, keepAttr, refText, refAttr;
  } cases[] = {
      {L"a & <b>", L"a &amp; &lt;b&gt;", L"a &amp; &lt;b&gt;", L"a &amp; &lt;b&gt;", L"a &#38; &#60;b>",
       L"a &amp; &lt;b&gt;", L"a &amp; &lt;b&gt;", L"a &amp; &lt;b&gt;", L"a &amp; &lt;b&gt;"},
      {L"\"q\" 'x'", L"\"q\" 'x'", L"&quot;q&quot; 'x'", L"&quot;q&quot; &apos;x&apos;", L"&#34;q&#34; 'x'",
       L"\"q\" 'x'", L"&quot;q&quot; 'x'", L"\"q\" 'x'", L"&quot;q&quot; 'x'"},
      // In an entity value "%" would start a parameter entity and "&amp;" would stay as it is.
      {L"50% &amp; %p;", L"50% &amp;amp; %p;", L"50% &amp;amp; %p;", L"50% &amp;amp; %p;", L"50&#37; &#38;amp; &#37;p;",
       L"50% &amp;amp; %p;", L"50% &amp;amp; %p;", L"50% &amp;amp; %p;", L"50% &amp;amp; %p;"},
      {L"\n\t", L"\n\t", L"&#10;&#9;", L"\n\t", L"\n\t", L"\n\t", L"&#10;&#9;", L"\n\t", L"&#10;&#9;"},
      // Other readers turn a raw carriage return into a line feed; the program's own reader keeps it.
      {L"a\r\nb", L"a&#13;\nb", L"a&#13;&#10;b", L"a&#13;\nb", L"a&#13;\nb", L"a\r\nb", L"a&#13;&#10;b", L"a&#13;\nb",
       L"a&#13;&#10;b"},
      // XML 1.1 holds the controls as references.
      {controls, L"xyz", L"xyz", L"xyz", L"xyz", controls, controls, L"x&#x1;y&#x1F;&#xB;z", L"x&#x1;y&#x1F;&#xB;z"},
      // XML 1.1 reads U+007F to U+009F only as references, and U+0085 and
      // U+2028 written as they are as line feeds.
      {c1, c1, c1, c1, c1, c1, c1, L"&#x7F;&#x80;&#x85;&#x9F;&#x2028;", L"&#x7F;&#x80;&#x85;&#x9F;&#x2028;"},
      {unfit, L"", L"", L"", L"", unfit, unfit, L"", L""},
      {fit, fit, fit, fit, fit, fit, fit, fit, fit},
      {L"", L"", L"", L"", L"", L"", L"", L"", L""},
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
                {teXMLPlace::Attribute, teXMLUnfit::Keep, c.keepAttr},
                {teXMLPlace::Text, teXMLUnfit::Reference, c.refText},
                {teXMLPlace::Attribute, teXMLUnfit::Reference, c.refAttr}};
    for (const auto& r : runs) {
      // Appends to what is there.
      std::wstring out = L"<";
      tAppendXMLEscaped(out, c.in, r.place, r.unfit);
      EXPECT_EQ(out, L"<" + r.expected) << "place " << static_cast<int>(r.place) << ", unfit "
                                        << static_cast<int>(r.unfit);
    }
  }
}

// What was left out and what only XML 1.1 reads are added up over the texts
// of a file, for the writers to say what a file could not keep and which
// version it needs.
TEST(XMLEscape, CountsWhatWasLeftOutAndWhatOnlyXML11Reads) {
  const std::wstring text = L"a" + EscapeTestChar(0x01) + EscapeTestChar(0) + L"\r\t" + EscapeTestChar(0x85) +
                            EscapeTestChar(0x1B) + EscapeTestChar(0xFFFF);
  const struct {
    teXMLUnfit unfit;
    size_t dropped, xml11Only;
  } cases[] = {{teXMLUnfit::Drop, 4, 0}, {teXMLUnfit::Keep, 0, 0}, {teXMLUnfit::Reference, 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.unfit));
    tsXMLEscapeCount count;
    tXMLEscaped(text, teXMLPlace::Text, c.unfit, &count);
    tXMLEscaped(text, teXMLPlace::Attribute, c.unfit, &count);
    EXPECT_EQ(count.dropped, 2 * c.dropped);
    EXPECT_EQ(count.xml11Only, 2 * c.xml11Only);
  }
}

// The unescaper reads what the escaper writes, in one pass: a text escaped
// twice comes back escaped once, and only the entities asked for go.
TEST(XMLEscape, UnescapesThePredefinedEntitiesInOnePass) {
  const struct {
    const wchar_t* in;
    unsigned entities;
    const wchar_t* out;
  } cases[] = {
      {L"a &lt;b&gt; &amp; &apos;c&quot;", kXMLEntitiesAll, L"a <b> & 'c\""},
      {L"&amp;lt;", kXMLEntitiesAll, L"&lt;"},  // escaped twice: one level stays
      {L"&amp;amp;", kXMLEntitiesAll, L"&amp;"},
      {L"&&lt;;&", kXMLEntitiesAll, L"&<;&"},  // a lone "&" stays
      {L"&#60; &nbsp; &lt", kXMLEntitiesAll, L"&#60; &nbsp; &lt"},
      {L"&amp;lt; &lt;", kXMLEntitiesAll & ~kXMLEntityAmp, L"&amp;lt; <"},
      {L"&apos;&lt;&quot;", kXMLEntityApos | kXMLEntityQuot, L"'&lt;\""},
      {L"", kXMLEntitiesAll, L""},
  };
  for (const auto& c : cases) EXPECT_EQ(tXMLUnescaped(c.in, c.entities), c.out) << c.in;
  // What any text escaped for any place gives back is the text.
  const std::wstring text = L"if a<b && c>\"d\" then 'e' &amp;";
  for (teXMLPlace place : {teXMLPlace::Text, teXMLPlace::Anywhere})
    EXPECT_EQ(tXMLUnescaped(tXMLEscaped(text, place, teXMLUnfit::Keep)), text);
}
