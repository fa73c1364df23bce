#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <wx/mstream.h>
#include <wx/string.h>

#include "fendcore/base/CatalogueText.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "support/Sanitizers.h"
#include "support/TestSupport.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Needs a wchar_t wide enough for the whole code point: the cast would cut 0x1F600 down to 0xF600
// in 16 bits.
std::wstring AstralTextFile(char32_t c) { return std::wstring(1, static_cast<wchar_t>(c)); }

// Reads the way callers do: read a line, then test for the end.
std::vector<std::wstring> ReadAllLines(FILE* f, int enc) {
  std::vector<std::wstring> lines;
  tcTextFileLineReader reader(f, enc, kwDEFAULT_ENCODING);
  std::wstring line;
  reader.ReadLineIntoStr(line);
  // IsEOF() has to stay false after a last line without a line end, and turn true only when a read
  // finds nothing more. If it turned true sooner, the "d" in "c\nd" would be lost.
  while (!reader.IsEOF()) {
    lines.push_back(line);
    reader.ReadLineIntoStr(line);
  }
  return lines;
}

struct FileCase {
  const char* what;
  std::string bytes;
  // The encoding tOpenTextFile is expected to find, not one it is given.
  int encoding;
  std::vector<std::wstring> lines;
};

const std::string kBomLE("\xFF\xFE", 2);
const std::string kBomBE("\xFE\xFF", 2);

// Bytes that hold zeros are given with their length, since a plain literal would end at the first
// zero. "\n\r\n\r" holds three line ends, LF, CR LF and CR, hence three empty lines. In the
// UTF-16LE case "=\xD8\0\xDE" is the pair D83D DE00, which is U+1F600.
std::vector<FileCase> Cases() {
  return {
      {"LF", "a\nb\n", kwENCODING_UTF8, {L"a", L"b"}},
      {"mixed ends, no final end", "a\r\nb\rc\nd", kwENCODING_UTF8, {L"a", L"b", L"c", L"d"}},
      {"empty lines", "\n\r\n\r", kwENCODING_UTF8, {L"", L"", L""}},
      {"CR then CRLF", "a\r\r\n", kwENCODING_UTF8, {L"a", L""}},
      {"empty file", "", kwENCODING_UTF8, {}},
      {"UTF-8 without mark", "caf\xC3\xA9 \xF0\x9F\x98\x80\n", kwENCODING_UTF8, {L"caf\u00e9 " + AstralTextFile(0x1F600)}},
      {"UTF-8 mark", "\xEF\xBB\xBF\xC3\xA9\n", kwENCODING_UTF8, {L"\u00e9"}},
      {"Latin-1", "caf\xE9\r\nna\xEFve", kwENCODING_LATIN1, {L"caf\u00e9", L"na\u00efve"}},
      {"broken UTF-8 is Latin-1", "ok\n\xC3(", kwENCODING_LATIN1, {L"ok", L"\u00c3("}},
      {"UTF-16LE mark", kBomLE + std::string("a\0\r\0\n\0=\xD8\0\xDE", 10), kwENCODING_UTF16LE,
       {L"a", AstralTextFile(0x1F600)}},
      {"UTF-16BE mark", kBomBE + std::string("\0x\0\n\0y", 6), kwENCODING_UTF16BE, {L"x", L"y"}},
      {"UTF-16LE odd last byte", kBomLE + std::string("a\0b", 3), kwENCODING_UTF16LE, {L"a"}},
  };
}

}  // namespace

TEST(TextFile, DetectsEncodingAndReadsLines) {
  TempDir dir;
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.what);
    WriteFile(dir.file("t.txt"), c.bytes);
    int enc = -1;
    FILE* f = tOpenTextFile(dir.wpath() + L"/t.txt", enc, kwDEFAULT_ENCODING);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(enc, c.encoding);
    EXPECT_EQ(ReadAllLines(f, enc), c.lines);
    // Back to the start, past the mark, and the same lines again.
    ASSERT_TRUE(tResetTextFilePointer(f, enc));
    // ReadAllLines makes a new reader, so only the file position has to be put back.
    EXPECT_EQ(ReadAllLines(f, enc), c.lines);
    tCloseTextFile(f);
  }
  int enc = 0;
  EXPECT_EQ(tOpenTextFile(dir.wpath() + L"/missing.txt", enc), nullptr);
}

TEST(TextFile, EndOfFileShowsAfterTheLastLine) {
  // Callers that test feof() on the file after each read still get a last
  // line that has no line end, or ends in a lone CR.
  TempDir dir;
  for (const char* bytes : {"one\ntwo", "one\ntwo\r", "one\ntwo\n"}) {
    WriteFile(dir.file("e.txt"), bytes);
    int enc = 0;
    FILE* f = tOpenTextFile(dir.wpath() + L"/e.txt", enc);
    ASSERT_NE(f, nullptr);
    tcTextFileLineReader reader(f, enc);
    // Four places hold three characters and the closing zero, so "one" and "two" just fit.
    tcStrBufManager buf(4);
    ASSERT_NE(buf.szBuf, nullptr);
    std::vector<std::wstring> lines;
    reader.ReadLineIntoStr(buf);
    // The read of "two" in "one\ntwo" runs into the end of the file, yet feof() must still be
    // false here, or the loop would stop before storing it.
    while (!std::feof(f)) {
      lines.push_back(buf.szBuf);
      reader.ReadLineIntoStr(buf);
    }
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"one", L"two"})) << bytes;
    tCloseTextFile(f);
  }
  // A line longer than the buffer is cut to it.
  WriteFile(dir.file("long.txt"), "abcdefgh\n");
  int enc = 0;
  FILE* f = tOpenTextFile(dir.wpath() + L"/long.txt", enc);
  tcTextFileLineReader reader(f, enc);
  tcStrBufManager buf(4);
  // Cutting a line is not a failure: the call still returns true.
  ASSERT_TRUE(reader.ReadLineIntoStr(buf));
  EXPECT_EQ(std::wstring(buf.szBuf), L"abc");
  tCloseTextFile(f);
}

TEST(TextFile, ReadCharsAndLoadIntoString) {
  TempDir dir;
  // The literal is split after the mark because a hex escape takes in all hex digits that follow,
  // and "a" and "b" are such digits.
  WriteFile(dir.file("c.txt"), "\xEF\xBB\xBF" "ab\xC3\xA9\ncd");
  int enc = 0;
  FILE* f = tOpenTextFile(dir.wpath() + L"/c.txt", enc);
  ASSERT_NE(f, nullptr);
  std::wstring out;
  // The limit and the result count characters, not bytes: the last of these three takes two bytes,
  // and the mark is not counted.
  EXPECT_EQ(tReadChars(f, enc, out, 3), 3u);
  EXPECT_EQ(out, L"ab\u00e9");
  // Text is appended to out, while the result counts only what this call added: the line feed, "c"
  // and "d".
  EXPECT_EQ(tReadChars(f, enc, out, 100), 3u);
  EXPECT_EQ(out, L"ab\u00e9\ncd");
  EXPECT_EQ(tReadChars(f, enc, out, 100), 0u);
  tCloseTextFile(f);

  struct Case { std::string bytes, text; };
  // Each line kept gets one "\n", whatever ended it in the file, and the result is UTF-8 even when
  // the file is Latin-1: the byte E9 becomes C3 A9.
  const Case cases[] = {
      {"a\nb", "a\nb\n"},
      {"a\nb\n", "a\nb\n"},
      {"a\n\n", "a\n"},  // a last, empty line is left out
      {"a\r\n\r\nb", "a\n\nb\n"},
      {"caf\xE9", "caf\xC3\xA9\n"},
      {"", ""},
  };
  for (const auto& c : cases) {
    WriteFile(dir.file("l.txt"), c.bytes);
    // The ">" shows that the text is added to what the string already holds.
    std::string text = ">";
    ASSERT_TRUE(tLoadFileIntoString(dir.wpath() + L"/l.txt", text));
    EXPECT_EQ(text, ">" + c.text) << c.bytes;
  }
  std::string untouched = "x";
  EXPECT_FALSE(tLoadFileIntoString(dir.wpath() + L"/missing", untouched));
  EXPECT_EQ(untouched, "x");
}

TEST(TextFile, CreatesUTF8FilesWithoutMark) {
  TempDir dir;
  const std::wstring path = dir.wpath() + L"/out.txt";
  FILE* f = tCreateUTF8TextFile(path, false);
  ASSERT_NE(f, nullptr);
  std::string line = tToUTF8(L"\u00e9t\u00e9\n");
  std::fwrite(line.data(), 1, line.size(), f);
  tCloseTextFile(f);
  // With true the file is appended to, with false it was started anew.
  f = tCreateUTF8TextFile(path, true);
  ASSERT_NE(f, nullptr);
  std::fputs("more\n", f);
  tCloseTextFile(f);
  // The exact comparison also shows that no mark stands at the front or where the second part
  // begins.
  EXPECT_EQ(ReadFile(dir.file("out.txt")), line + "more\n");
  f = tCreateTextFile(path);  // replaces
  ASSERT_NE(f, nullptr);
  tCloseTextFile(f);
  EXPECT_EQ(ReadFile(dir.file("out.txt")), "");
  // Folders that do not exist are not created; the call gives null.
  EXPECT_EQ(tCreateUTF8TextFile(dir.wpath() + L"/no/such/folder/x.txt"), nullptr);
}

// A text made in memory reaches its file byte for byte, also past stdio's
// buffer. When memory runs out while it is made (a child process whose
// address space is limited to a little more than it holds), the failure is
// told and the file keeps what it held: a cut-short text is never written
// as if whole. A text that fits under the same limit is still written.
TEST(TextFile, ATextMadeInMemoryIsWrittenWholeOrNotAtAll) {
#if defined(NOMYRA_TEST_ADDRESS_SANITIZER) || defined(NOMYRA_TEST_THREAD_SANITIZER)
  GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address space limit";
#else
  TempDir dir;
  const std::string path = dir.file("text.txt");
  const std::string block = std::string((1 << 20) - 1, 'x') + "\n";
  auto write = [&](size_t blocks, std::wstring& error) {
    return tWriteTextFileAtomically(
        tFromUTF8(path),
        [&](FILE* f) {
          for (size_t i = 0; i < blocks; ++i) std::fputs(block.c_str(), f);
          std::fputs("end\n", f);
        },
        error);
  };
  auto expected = [&](size_t blocks) {
    std::string all;
    for (size_t i = 0; i < blocks; ++i) all += block;
    return all + "end\n";
  };
  std::wstring error;
  ASSERT_TRUE(write(3, error)) << error;
  EXPECT_EQ(expected(3), ReadFile(path));

  // The limit: what the process maps now, and 64 MB.
  const std::uint64_t mapped = testsupport::AddressSpaceMappedNow();
  ASSERT_GT(mapped, 0u);
  const rlim_t limit = static_cast<rlim_t>(mapped + (64u << 20));
  struct tsCase {
    const char* what;
    size_t blocks;
    bool written;
  } const cases[] = {{"fits", 8, true}, {"does not fit", 1024, false}};
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(path, "old\n");
    const bool asExpected = testsupport::AlongsideAChildProcess(
        [&] {
          const rlimit small{limit, limit};
          if (setrlimit(RLIMIT_AS, &small) != 0) return false;
          std::wstring why;
          const bool ok = write(c.blocks, why);
          return ok == c.written && (ok || why == tCatalogueText("TEXT_NOT_MADE_IN_MEMORY"));
        },
        [] {}, 120);
    EXPECT_TRUE(asExpected) << "the write's answer or its reason";
    const std::string now = ReadFile(path);
    if (c.written)
      EXPECT_TRUE(now == expected(c.blocks)) << now.size() << " bytes";
    else
      EXPECT_EQ("old\n", now.substr(0, 64)) << now.size() << " bytes";
  }
#endif
}

// A file of the program's own name (a log, a report) is written only as a
// plain file at that name: a link put there (to a file of the user's, or
// leading nowhere), a folder or a pipe is refused, in either mode, and what
// a link leads to keeps its bytes and its mode; nothing is made where a
// dangling link leads, and a pipe nobody reads does not hold the caller.
TEST(TextFile, AFileOfItsOwnNameIsNeverWrittenThroughALinkOrOntoNoFile) {
  TempDir dir;
  const std::string keep = dir.file("keep.txt"), nowhere = dir.file("nowhere.txt");
  WriteFile(keep, "the user's own words\n");
  ASSERT_EQ(0, ::chmod(keep.c_str(), 0644));
  ASSERT_EQ(0, ::symlink(keep.c_str(), dir.file("to-keep.log").c_str()));
  ASSERT_EQ(0, ::symlink(nowhere.c_str(), dir.file("to-nowhere.log").c_str()));
  ASSERT_EQ(0, ::mkdir(dir.file("folder.log").c_str(), 0755));
  ASSERT_EQ(0, ::mkfifo(dir.file("pipe.log").c_str(), 0644));
  for (const char* name : {"to-keep.log", "to-nowhere.log", "folder.log", "pipe.log"}) {
    for (bool append : {true, false}) {
      for (int mode : {-1, 0600}) {
        SCOPED_TRACE(std::string(name) + (append ? " appended" : " written") + " mode " + std::to_string(mode));
        bool notAFile = false;
        FILE* f = tOpenOwnFileForWriting(tFromUTF8(dir.file(name)), append, mode, &notAFile);
        if (f) std::fclose(f);
        EXPECT_EQ(nullptr, f);
        EXPECT_TRUE(notAFile);
        EXPECT_EQ(nullptr, tCreateUTF8TextFile(tFromUTF8(dir.file(name)), append));
      }
    }
  }
  EXPECT_EQ("the user's own words\n", ReadFile(keep));
  struct stat st{};
  ASSERT_EQ(0, ::stat(keep.c_str(), &st));
  EXPECT_EQ(0644u, st.st_mode & 07777u);
  EXPECT_NE(0, ::access(nowhere.c_str(), F_OK)) << "a file was made where the dangling link leads";
  // A plain file there is appended to and given the mode asked for; a
  // folder that is not there is no refusal of the name.
  WriteFile(dir.file("own.log"), "before\n");
  ASSERT_EQ(0, ::chmod(dir.file("own.log").c_str(), 0644));
  bool notAFile = true;
  FILE* f = tOpenOwnFileForWriting(tFromUTF8(dir.file("own.log")), true, 0600, &notAFile);
  ASSERT_NE(nullptr, f);
  EXPECT_FALSE(notAFile);
  std::fputs("after\n", f);
  std::fclose(f);
  EXPECT_EQ("before\nafter\n", ReadFile(dir.file("own.log")));
  ASSERT_EQ(0, ::stat(dir.file("own.log").c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 07777u);
  EXPECT_EQ(nullptr, tOpenOwnFileForWriting(tFromUTF8(dir.file("no/such.log")), true, -1, &notAFile));
  EXPECT_FALSE(notAFile);
}

TEST(TextFile, StreamReaderOverMemory) {
  struct Case { std::string bytes; int enc; std::vector<std::wstring> lines; std::vector<size_t> sizes; };
  // The sizes are bytes per line with its line end but without the mark: "x\r" after a UTF-8 mark
  // counts 2, and "hi" with CR LF in UTF-16 counts 8.
  const Case cases[] = {
      {"a\r\n\xC3\xA9\nlast", kwENCODING_UTF8, {L"a", L"\u00e9", L"last"}, {3, 3, 4}},
      {"\xEF\xBB\xBFx\r", kwENCODING_UTF8, {L"x"}, {2}},
      {std::string("\xFF\xFEh\0i\0\r\0\n\0=\xD8\0\xDE", 14), kwENCODING_UTF16LE, {L"hi", AstralTextFile(0x1F600)}, {8, 4}},
      {std::string("a\0\n\0", 4), kwENCODING_UTF16LE, {L"a"}, {4}},
      {"caf\xE9", kwENCODING_LATIN1, {L"caf\u00e9"}, {4}},
      {"", kwENCODING_UTF8, {}, {}},
  };
  for (const auto& c : cases) {
    wxMemoryInputStream mem(c.bytes.data(), c.bytes.size());
    tcTextFileInputStream in(mem, c.enc, -1);
    std::vector<std::wstring> lines;
    std::vector<size_t> sizes;
    std::wstring line;
    while (in.GetLineW(line)) {
      lines.push_back(line);
      sizes.push_back(in.LastRead());
    }
    // The call that finds no more lines sets the count back to 0.
    EXPECT_EQ(in.LastRead(), 0u);
    EXPECT_EQ(lines, c.lines) << c.bytes;
    EXPECT_EQ(sizes, c.sizes) << c.bytes;
  }
}

TEST(TextFile, StreamReaderAcrossBufferRefills) {
  // Several buffers' worth of text, with multi-byte characters and CR LF
  // pairs falling on every offset, in both stream encodings.
  std::vector<std::wstring> want;
  std::wstring all;
  for (int i = 0; i < 12000; ++i) {
    // Zero to six two-byte characters, a four-byte one and a number of growing length keep
    // shifting where the next line starts in the UTF-8 bytes.
    std::wstring line = std::wstring(i % 7, L'\u00e9') + AstralTextFile(0x1F600) + std::to_wstring(i);
    want.push_back(line);
    // A lone CR is followed by a line that starts with a non-ASCII character, so it can't join
    // with an LF into one line end.
    all += line + (i % 3 == 0 ? L"\r\n" : i % 3 == 1 ? L"\n" : L"\r");
  }
  for (int enc : {kwENCODING_UTF8, kwENCODING_UTF16LE}) {
    std::string bytes = kwWCToMB(all, enc);
    wxMemoryInputStream mem(bytes.data(), bytes.size());
    tcTextFileInputStream in(mem, enc, 2);
    std::vector<std::wstring> got;
    wxString line;
    size_t total = 0;
    while (in.GetLine(line)) {
      got.push_back(line.ToStdWstring());
      total += in.LastRead();
    }
    EXPECT_EQ(got, want) << enc;
    // The sizes add up to the whole input, so no byte is skipped or counted twice at a refill.
    EXPECT_EQ(total, bytes.size()) << enc;
  }
}
