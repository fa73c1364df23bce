/*
 * Tests the probes that guess the encoding and the script of a text file, and small helpers for
 * hex text, dialog sizes, prefixes and stop watches. The probes read real files, so the fixture
 * provides a folder and its Write puts exact bytes there and returns the path. The script probe
 * takes the name of an encoding, which can be the encoding probe's own answer, as the UTF-16 case
 * shows. The remaining tests work on values alone.
 */
#include <gtest/gtest.h>
#include <wx/stopwatch.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/TextProbes.h"
#include "fendcore/base/Hex.h"
#include "fendcore/base/StrUtil.h"

namespace {

namespace fs = std::filesystem;

class TextProbesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    m_dir = fs::temp_directory_path() / ("nomyra_probes_" + std::to_string(::getpid()));
    fs::create_directories(m_dir);
  }
  void TearDown() override {
    // With an error code given, remove_all reports a failure there instead of throwing out of
    // TearDown.
    std::error_code ec;
    fs::remove_all(m_dir, ec);
  }
  std::wstring Write(const std::string& name, const std::string& bytes) {
    fs::path p = m_dir / name;
    FILE* f = fopen(p.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return p.wstring();
  }
  fs::path m_dir;
};

TEST_F(TextProbesTest, EncodingNames) {
  std::string longUtf8(40000, 'a');  // the first non-ASCII byte lies past the part read
  longUtf8 += "\xC3\xA9";
  // Byte strings that contain a zero need an explicit length, or they would end at it. The literal
  // after the UTF-8 mark is split because c, a and f are hex digits and would be read as part of
  // the escape before them.
  struct Case {
    const char* label;
    std::string bytes;
    const wchar_t* expected;
  } cases[] = {
      {"utf8 mark, then Latin-1 bytes", std::string("\xEF\xBB\xBF" "caf\xE9", 7), L"utf-8"},
      {"utf16le mark", std::string("\xFF\xFE" "a\0", 4), L"unicode"},
      {"utf16be mark", std::string("\xFE\xFF\0a", 4), L"unicodeFFFE"},
      {"empty", std::string(), L""},
      {"ascii", "plain text\r\nline two", L"us-ascii"},
      {"unmarked utf8", "caf\xC3\xA9 cr\xC3\xA8me", L"utf-8"},
      {"latin1 accents", "caf\xE9 cr\xE8me", L""},
      {"utf8 cut at the end", "caf\xC3\xA9 \xE2\x82", L"utf-8"},
      {"ascii in the part read", longUtf8, L"us-ascii"},
  };
  int i = 0;
  for (const Case& c : cases) {
    std::wstring path = Write("enc" + std::to_string(i++) + ".txt", c.bytes);
    // A byte order mark settles the answer even when the bytes after it are not valid UTF-8.
    // Without a mark, pure ASCII and valid UTF-8 are named, a character cut off at the end is
    // tolerated, and anything else gives an empty name.
    EXPECT_EQ(tAutoDetectEncoding(path), c.expected) << c.label;
  }
  EXPECT_EQ(tAutoDetectEncoding((m_dir / "missing.txt").wstring()), L"");
}

std::string Utf8(const std::wstring& s) { return kwWCToMB(s, kwENCODING_UTF8); }

std::wstring Repeat(const std::wstring& s, int n) {
  std::wstring out;
  while (n-- > 0) out += s;
  return out;
}

TEST_F(TextProbesTest, DominantScript) {
  const std::wstring arabic = L"\x0645\x0631\x062D\x0628\x0627";  // five Arabic letters
  // More than ten Persian letters turn ar into fa, counted over different letters together: 6 + 5
  // = 11 does, 10 does not. A script has to outnumber the characters of no known script, so 2
  // against 2 gives nothing. In the last row 2 Greek letters beat 1 Latin one, which they would
  // not if the blanks counted.
  struct Case {
    const char* label;
    std::wstring text;
    const wchar_t* expected;
  } cases[] = {
      {"greek", L"\x03B1\x03BB\x03C6\x03B1 \x03B2\x03B7\x03C4\x03B1 abc", L"el"},
      {"arabic, ten persian letters", Repeat(arabic, 5) + Repeat(L"\x067E", 10), L"ar"},
      {"arabic, eleven persian letters", Repeat(arabic, 5) + Repeat(L"\x06AF", 6) + Repeat(L"\x0686", 5), L"fa"},
      {"latin only", L"The quick brown fox jumps over the lazy dog", L""},
      {"mostly latin", L"alphabet \x03B1\x03B2", L""},
      {"tie keeps characters in no row", L"ab\x03B1\x03B2", L""},
      {"spaces are not counted", L"   \x03B1\x03B2     a  ", L"el"},
  };
  int i = 0;
  for (const Case& c : cases) {
    std::wstring path = Write("script" + std::to_string(i++) + ".txt", Utf8(c.text));
    EXPECT_EQ(tAutoDetectScript(path, L"utf-8"), c.expected) << c.label;
  }
  EXPECT_EQ(tAutoDetectScript((m_dir / "missing.txt").wstring(), L"utf-8"), L"");

  // A UTF-16 file is read as characters, not bytes.
  std::wstring utf16 = Write("script16.txt", "\xFF\xFE" + kwWCToMB(Repeat(arabic, 3), kwENCODING_UTF16LE));
  // The mark written above makes the encoding probe answer unicode, and that name has to make the
  // script probe decode two bytes per character.
  EXPECT_EQ(tAutoDetectScript(utf16, tAutoDetectEncoding(utf16)), L"ar");
}

TEST(TextProbesHexTest, BinaryAsHexText) {
  // The values cover leading zeros and the step from digit to letter in either half of a byte.
  const unsigned char bytes[] = {0x00, 0x9F, 0xA0, 0xFF};
  EXPECT_EQ(tBinToHex(bytes, 4), L"009FA0FF");
  EXPECT_EQ(tBinToHex(bytes, 0), L"");
  std::wstring s = L"A:";
  tAppendBinAsHex(s, bytes + 1, 2);
  EXPECT_EQ(s, L"A:9FA0");
}

TEST(TextProbesSizeTest, DialogSizes) {
  // The height is a share of the screen but at least the last argument: 1000 * 0.5 = 500 is raised
  // to 600, while 1000 * 0.8 = 800 stands. A negative share also ends at the minimum.
  EXPECT_EQ(tCalcDialogHeightFor(1000, 0.5, 600), 600u);
  EXPECT_EQ(tCalcDialogHeightFor(1000, 0.8, 600), 800u);
  EXPECT_EQ(tCalcDialogHeightFor(999, 0.5, 0), 499u);  // truncated
  EXPECT_EQ(tCalcDialogHeightFor(1000, -1.0, 300), 300u);
  // Width: height times aspect, capped at 95 % of the screen width.
  EXPECT_EQ(tCalcDialogWidthFor(2000, 1000, 0.8, 600, 1.5), 1200u);
  // The height of 800 would ask for 1200, more than the 950 allowed on this screen.
  EXPECT_EQ(tCalcDialogWidthFor(1000, 1000, 0.8, 600, 1.5), 950u);
  // The height is raised to 600 and asks for 1200; 95 % of 1001 is 950.95, which is cut to 950.
  EXPECT_EQ(tCalcDialogWidthFor(1001, 1000, 0.5, 600, 2.0), 950u);
}

TEST(TextProbesMiscTest, PrefixTest) {
  struct Case {
    const wchar_t* text;
    const wchar_t* prefix;
    bool expected;
  } cases[] = {
      {nullptr, nullptr, false}, {nullptr, L"a", false}, {L"", nullptr, true}, {L"abc", nullptr, true},
      {L"abc", L"", true},       {L"abc", L"ab", true},  {L"abc", L"Ab", false}, {L"ab", L"abc", false},
  };
  // A null text has no prefix, not even a null one, while a null or empty prefix fits any text
  // that is not null. Case matters.
  for (const Case& c : cases)
    EXPECT_EQ(TextStartsWith(c.text, c.prefix), c.expected)
        << (c.text ? "text" : "null") << " / " << (c.prefix ? "prefix" : "null");
}

// Spins until the other watch shows ms more milliseconds (bounded by it).
void Spin(wxStopWatch& clock, long ms) {
  const long until = clock.Time() + ms;
  while (clock.Time() < until) {
  }
}

TEST(TextProbesMiscTest, StopWatchWrappers) {
  // This watch is never paused and serves as the reference for the waits; only sw is paused and
  // started.
  wxStopWatch clock;
  wxStopWatch sw;
  Spin(clock, 5);
  PauseTimer(sw);
  const long paused = GetTimeMS(sw);
  EXPECT_GE(paused, 4);  // the two watches round apart by up to a millisecond
  Spin(clock, 20);
  EXPECT_EQ(GetTimeMS(sw), paused) << "a paused watch stands still";
  StartTimer(sw);
  Spin(clock, 20);
  // The bound is 15 of the 20 ms just waited, in microseconds. It holds whether the watch goes on
  // from the paused time or begins again at zero.
  EXPECT_GE(GetTimeMicro(sw), 15000) << "a started watch runs";
}

}  // namespace
