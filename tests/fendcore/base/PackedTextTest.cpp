#include <gtest/gtest.h>

#include "fendcore/base/PackedText.h"
#include "fendcore/base/Text.h"

namespace {
std::wstring Chars(std::initializer_list<uint32_t> cs) {
  std::wstring s;
  for (uint32_t c : cs) s.push_back(static_cast<wchar_t>(c));
  return s;
}
}  // namespace

// Every wchar_t value comes back as it went in: the model keeps list item
// IDs as characters, and texts may hold lone surrogates or 0.
TEST(PackedText, EveryValueRoundTrips) {
  const std::wstring edges = Chars({0, 1, 0x7F, 0x80, 0x7FF, 0x800, 0xD800, 0xDBFF, 0xDC00, 0xFFFD, 0xFFFF, 0x10000,
                                    0x10FFFF, 0x110000, 0x1FFFFF, 0x200000, 0x3FFFFFF, 0x4000000, 0x7FFFFFFF,
                                    0x80000000, 0xFFFFFFFF});
  const std::string packed = tPackText(edges);
  EXPECT_EQ(tUnpackText(packed), edges);
  EXPECT_EQ(tPackedTextLength(packed), edges.size());
  for (wchar_t c : edges) {
    SCOPED_TRACE((uint32_t)c);
    const std::string one = tPackText(std::wstring(1, c));
    EXPECT_EQ(tUnpackText(one), std::wstring(1, c));
    EXPECT_EQ(tPackedTextFirst(one + "x"), c);
  }
  EXPECT_EQ(tPackedTextFirst(std::string()), 0);

  // A long text of sequences of every length, some across each point where
  // the packer passes its bytes on, packs as its characters one by one.
  std::wstring longText;
  std::string oneByOne = "kept";
  for (size_t i = 0; i < 700; ++i) {
    longText += edges[i % edges.size()];
    oneByOne += tPackText(std::wstring(1, edges[i % edges.size()]));
  }
  std::string appended = "kept";
  tPackTextAppend(appended, longText.data(), longText.size());
  EXPECT_EQ(appended, oneByOne);
  EXPECT_EQ(tUnpackText(tPackText(longText)), longText);
}

// For Unicode text the packed form is its UTF-8; packing appends, so a text
// packed in pieces equals the text packed whole.
TEST(PackedText, UnicodeTextPacksAsUTF8AndPiecesJoin) {
  const std::wstring text = L"Geh\u00e4use \u2192 \u4e2d" + Chars({0x1F30A}) + L" end";
  EXPECT_EQ(tPackText(text), tToUTF8(text));
  std::string pieces;
  for (size_t i = 0; i < text.size(); i += 3) {
    const std::wstring part = text.substr(i, 3);
    tPackTextAppend(pieces, part.data(), part.size());
  }
  EXPECT_EQ(pieces, tPackText(text));
  EXPECT_EQ(tPackedTextLength(pieces), text.size());
  std::wstring out = L">";
  tUnpackTextAppend(out, pieces.data(), pieces.size());
  EXPECT_EQ(out, L">" + text);
}
