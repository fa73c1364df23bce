/*
 * Pins down how the Str_ functions put numbers, text and dates into a wxWidgets stream and get
 * them back. One test fixes the exact bytes, and the others build on that form: values are written
 * to a memory stream, its bytes are copied out, and a new input stream over them feeds the
 * readers. Reads must follow the order of the writes, since the expected bytes hold no type tags
 * or separators. Round trips and refusals run over a sized and an unsized stream, because a reader
 * can check a count against the remaining length only in the first.
 */
#include <gtest/gtest.h>

#include <wx/datetime.h>
#include <wx/mstream.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "fendcore/base/PackedText.h"
#include "fendcore/base/Stream.h"

namespace {

std::string Bytes(const wxMemoryOutputStream& out) {
  std::string s(out.GetLength(), '\0');
  out.CopyTo(&s[0], s.size());
  return s;
}

// A stream that hands out its bytes but cannot tell its length, like a
// decompressing or network stream.
class UnsizedStream : public wxInputStream {
 public:
  explicit UnsizedStream(std::string data) : m_data(std::move(data)) {}

 protected:
  // Hands out at most what is left and reports EOF only on a read that yields nothing, so a short
  // final read still delivers its bytes without an error.
  size_t OnSysRead(void* buffer, size_t size) override {
    size_t n = std::min(size, m_data.size() - m_pos);
    std::memcpy(buffer, m_data.data() + m_pos, n);
    m_pos += n;
    if (n == 0) m_lasterror = wxSTREAM_EOF;
    return n;
  }

 private:
  std::string m_data;
  size_t m_pos = 0;
};

// Holds the code point in a single wchar_t, which needs the 32-bit wchar_t of Linux; 0x1F600 would
// not fit in 16 bits.
std::wstring AstralStream(char32_t c) { return std::wstring(1, static_cast<wchar_t>(c)); }

}  // namespace

TEST(Stream, ByteFormsAreFixed) {
  wxMemoryOutputStream out;
  ASSERT_TRUE(Str_WriteInt32(out, -2));
  ASSERT_TRUE(Str_WriteByte(out, 0xAB));
  ASSERT_TRUE(Str_WriteString(out, L"A" + AstralStream(0x1F600)));
  ASSERT_TRUE(Str_WriteFloat(out, 2.4f));
  ASSERT_TRUE(Str_WriteInt64(out, 0x0102030405060708LL));
  ASSERT_TRUE(Str_WriteDateTime(out, wxDateTime()));
  // The explicit length, 35 in all, is needed because the bytes contain zeros, at which a plain
  // literal would end. Splitting the literals also keeps a hex escape from swallowing a following
  // letter such as the "A".
  const std::string expect(
      "\xFE\xFF\xFF\xFF"                  // Int32 -2
      "\xAB"                              // Byte
      "\x03\x00\x00\x00" "A\x00"          // 3 UTF-16 units: "A", then
      "\x3D\xD8\x00\xDE"                  // U+1F600 as D83D DE00
      "\x9A\x99\x19\x40"                  // binary32 2.4
      "\x08\x07\x06\x05\x04\x03\x02\x01"  // Int64
      "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF",  // invalid time = -1
      4 + 1 + 4 + 2 + 4 + 4 + 8 + 8);
  EXPECT_EQ(Bytes(out), expect);
}

TEST(Stream, ValuesRoundTrip) {
  const std::wstring texts[] = {L"", L"plain", L"\u00e9\u4e2d\uFFFF",
                                AstralStream(0x10000) + L"x" + AstralStream(0x10FFFF) + AstralStream(0x1F600)};
  const int32_t ints[] = {0, 1, -1, INT32_MIN, INT32_MAX};
  const float floats[] = {0.0f, -1.5f, 2.4f, std::numeric_limits<float>::infinity()};
  // The second time ends in 123 ms, so a loss of sub-second precision would show; the third lies
  // one day before the epoch and covers negative values.
  const wxDateTime times[] = {wxDateTime(wxLongLong(0)), wxDateTime(wxLongLong(1797206400123LL)),
                              wxDateTime(wxLongLong(-86400000LL))};

  wxMemoryOutputStream out;
  for (const auto& t : texts) ASSERT_TRUE(Str_WriteString(out, t));
  for (int32_t v : ints) ASSERT_TRUE(Str_WriteInt32(out, v));
  for (float f : floats) ASSERT_TRUE(Str_WriteFloat(out, f));
  for (const auto& t : times) ASSERT_TRUE(Str_WriteDateTime(out, t));
  ASSERT_TRUE(Str_WriteDateTime(out, wxDateTime()));
  ASSERT_TRUE(Str_WriteInt64(out, INT64_MIN));
  // Steps through 0, 85, 170 and 255, so both ends of the byte range are covered.
  for (int b = 0; b < 256; b += 85) ASSERT_TRUE(Str_WriteByte(out, static_cast<uint8_t>(b)));

  const std::string bytes = Bytes(out);
  // Both the sized memory stream and a stream of unknown length read it back.
  for (int pass = 0; pass < 2; ++pass) {
    wxMemoryInputStream mem(bytes.data(), bytes.size());
    UnsizedStream unsized(bytes);
    // The cast gives both branches the common base type; two unrelated derived classes would not
    // compile in one conditional.
    wxInputStream& in = pass == 0 ? static_cast<wxInputStream&>(mem) : unsized;
    SCOPED_TRACE(pass);
    for (const auto& t : texts) {
      // Starts non-empty so that a reader that appends, or leaves the target alone for an empty
      // text, is caught.
      std::wstring s = L"junk";
      ASSERT_TRUE(Str_ReadString(in, s));
      EXPECT_EQ(s, t);
    }
    for (int32_t v : ints) {
      int32_t r;
      ASSERT_TRUE(Str_ReadInt32(in, r));
      EXPECT_EQ(r, v);
    }
    for (float f : floats) {
      float r;
      ASSERT_TRUE(Str_ReadFloat(in, r));
      EXPECT_EQ(r, f);
    }
    for (const auto& t : times) {
      wxDateTime r;
      ASSERT_TRUE(Str_ReadDateTime(in, r));
      EXPECT_EQ(r.GetValue(), t.GetValue());
    }
    // Starts out valid, so the check below passes only if the read really makes it invalid.
    wxDateTime invalid = wxDateTime::Now();
    ASSERT_TRUE(Str_ReadDateTime(in, invalid));
    EXPECT_FALSE(invalid.IsValid());
    int64_t big;
    ASSERT_TRUE(Str_ReadInt64(in, big));
    EXPECT_EQ(big, INT64_MIN);
    for (int b = 0; b < 256; b += 85) {
      uint8_t r;
      ASSERT_TRUE(Str_ReadByte(in, r));
      EXPECT_EQ(r, b);
    }
    // The stream must be used up exactly here: a leftover byte would mean that some reader took
    // fewer bytes than its writer produced.
    uint8_t extra;
    EXPECT_FALSE(Str_ReadByte(in, extra));
  }
}

TEST(Stream, MalformedUnitsAndCodePointsBecomeReplacement) {
  // Unpaired surrogates in the stream, and values no UTF-16 can carry on the
  // way out, turn into U+FFFD rather than into broken text.
  struct Case { std::string units; std::wstring text; };
  // In the last case D83D D83D DE00, the first unit is replaced alone and the second must still
  // pair with DE00: a bad unit may not consume its successor.
  const Case cases[] = {
      {std::string("\x3D\xD8" "A\x00", 4), L"\xFFFD" L"A"},      // high surrogate, then a letter
      {std::string("\x00\xDE", 2), L"\xFFFD"},                   // lone low surrogate
      {std::string("\x3D\xD8", 2), L"\xFFFD"},                   // high surrogate at the end
      {std::string("\x3D\xD8\x3D\xD8\x00\xDE", 6), L"\xFFFD" + AstralStream(0x1F600)},
  };
  for (const auto& c : cases) {
    // Builds the little-endian count by hand: 6 bytes of units give 3 in the first byte, and the
    // other three stay zero. This holds only for small counts.
    std::string bytes(4, '\0');
    bytes[0] = static_cast<char>(c.units.size() / 2);
    bytes += c.units;
    wxMemoryInputStream in(bytes.data(), bytes.size());
    std::wstring s;
    ASSERT_TRUE(Str_ReadString(in, s));
    EXPECT_EQ(s, c.text);
  }

  wxMemoryOutputStream out;
  std::wstring bad;
  bad.push_back(static_cast<wchar_t>(0xD800));
  bad.push_back(static_cast<wchar_t>(0x110000));
  ASSERT_TRUE(Str_WriteString(out, bad));
  const std::string bytes = Bytes(out);
  wxMemoryInputStream in(bytes.data(), bytes.size());
  std::wstring s;
  ASSERT_TRUE(Str_ReadString(in, s));
  EXPECT_EQ(s, L"\xFFFD\xFFFD");
}

TEST(Stream, APackedTextIsWrittenAsItsWideForm) {
  // The packed form (the model's) gives the bytes of the wide form: counts,
  // pairs past U+FFFF, U+FFFD for what UTF-16 cannot carry, and texts longer
  // than the writer's buffer, with a pair across its end.
  std::wstring awkward;
  // D800 and DFFF are adjacent on purpose, as together they look like a valid pair. The final 0
  // checks that an embedded NUL counts as text instead of ending it.
  for (wchar_t c : {0xD800, 0xDFFF, 0x110000, 0x7FFFFFFF, 0}) awkward.push_back(c);
  std::wstring longMix;
  for (int i = 0; i < 700; ++i) longMix += i % 3 ? AstralStream(0x1F600) : L"\u00e9";
  // With 511 letters in front, the pair takes units 511 and 512, counted from zero, and so
  // straddles a 512-unit boundary. The last text comes to 234 single units and 466 pairs, 1166
  // units.
  const std::wstring texts[] = {L"",
                                L"plain ASCII",
                                L"\u00c4rger \u4e2d\u6587 \uFFFF",
                                AstralStream(0x10000) + L"x" + AstralStream(0x10FFFF),
                                awkward,
                                std::wstring(3000, L'a'),
                                std::wstring(511, L'a') + AstralStream(0x1F600) + L"z",
                                longMix};
  for (const auto& t : texts) {
    SCOPED_TRACE(t.size());
    wxMemoryOutputStream wide, packed;
    ASSERT_TRUE(Str_WriteString(wide, t));
    ASSERT_TRUE(Str_WritePackedString(packed, tPackText(t)));
    EXPECT_EQ(Bytes(packed), Bytes(wide));
  }
}

TEST(Stream, ShortOrCorruptInputIsRefused) {
  struct Case { const char* what; std::string bytes; };
  // The counts are in UTF-16 units, not bytes: a count of 3 needs 6 bytes where only 4 follow. The
  // huge count is INT32_MAX, which the unsized stream can't disprove until its data runs out.
  const Case cases[] = {
      {"empty", std::string()},
      {"count cut short", std::string("\x02\x00", 2)},
      {"negative count", std::string("\xFF\xFF\xFF\xFF", 4)},
      {"count past the end", std::string("\x03\x00\x00\x00" "a\x00" "b\x00", 8)},
      {"odd trailing byte", std::string("\x01\x00\x00\x00" "a", 5)},
      {"huge count, little data", std::string("\xFF\xFF\xFF\x7F" "a\x00", 6)},
  };
  for (const auto& c : cases) {
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(std::string(c.what) + (pass ? " (unsized)" : " (sized)"));
      wxMemoryInputStream mem(c.bytes.data(), c.bytes.size());
      UnsizedStream unsized(c.bytes);
      wxInputStream& in = pass == 0 ? static_cast<wxInputStream&>(mem) : unsized;
      // A refused read must leave the caller's string as it was, even when some units could be
      // read first.
      std::wstring s = L"kept";
      EXPECT_FALSE(Str_ReadString(in, s));
      EXPECT_EQ(s, L"kept");
    }
  }

  const std::string three("\x01\x02\x03", 3);
  wxMemoryInputStream in(three.data(), three.size());
  int32_t v = 7;
  EXPECT_FALSE(Str_ReadInt32(in, v));
  EXPECT_EQ(v, 7);
  // Each attempt gets its own stream, since a failed read can use up bytes and leave the stream in
  // an error state, which would make the next refusal meaningless.
  wxMemoryInputStream in2(three.data(), three.size());
  float f = 1.0f;
  EXPECT_FALSE(Str_ReadFloat(in2, f));
  wxMemoryInputStream in3(three.data(), three.size());
  wxDateTime t;
  EXPECT_FALSE(Str_ReadDateTime(in3, t));
}
