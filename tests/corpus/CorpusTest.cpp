// The corpus: its block, text handles, the text reader, the concordance
// search, result order, tagged texts, options and the word list.
#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "support/HardLinks.h"
#include "support/TestReporter.h"
#include "common/PreferenceStore.h"
#include "corpus/Corpus.h"
#include "corpus/CorpusOptions.h"
#include "corpus/CorpusSearch.h"
#include "corpus/POSTags.h"
#include "corpus/TextAccess.h"
#include "corpus/TextCrypt.h"
#include "fendcore/base/Stream.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/MemoryCache.h"
#include "fendcore/props/Properties.h"
#include "CorpusTestSupport.h"
#include "support/ServiceDoubles.h"
#include "support/TestContext.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

using corpustest::WaitFor;

// A preference store of the test's own and the settings store, installed
// for the test's length.
class CorpusTest : public ::testing::Test {
 protected:
  // The store is made the current one first, then the search options are set up in that same
  // store, so what SetOption writes later lands where the searches of the test read their options.
  void SetUp() override {
    tSetPreferenceStore(&prefs);
    tCorpusSearchOptions_SetupOptions(&prefs);
    config = &context.UseSettings();
  }
  // The current store is a pointer to a member of this fixture, so it is cleared before the
  // fixture is destroyed; otherwise it would point at a dead object until the next SetUp.
  void TearDown() override { tSetPreferenceStore(nullptr); }
  // Returns the wide path that AddText takes. A name can be used again within a test, as ScanCases
  // does with t.txt; the new text then stands in the same path.
  std::wstring File(const std::string& name, const std::string& text) {
    WriteFile(dir.file(name), text);
    return tFromUTF8(dir.file(name));
  }
  // Widens byte by byte without decoding, so the result is the right path as long as the folder
  // and file names are ASCII.
  static std::wstring tFromUTF8(const std::string& s) { return std::wstring(s.begin(), s.end()); }
  // Runs a search to its end and returns its ID.
  int SearchToEnd(tcCorpus& c, const std::wstring& query) {
    const int id = c.Search(query, nullptr);
    // There may be no current search, and then there is nothing to wait for. A kept search that is
    // brought back has its worker finished already, so the wait ends at the first check.
    tcCorpusSearchThread* w = c.GetCurrentSearch() ? c.GetCurrentSearch()->GetWorker() : nullptr;
    if (w) WaitFor([w] { return w->IsFinished(); }, "the search to finish");
    return id;
  }
  // Reads column 1, the keyword, in the order of the table's rows. The lists that tests expect
  // therefore depend on the sort order; a test that doesn't care sorts the result itself. Without
  // a current search the list is empty.
  std::vector<std::wstring> Keywords(tcCorpus& c) {
    std::vector<std::wstring> k;
    tcCorpusSearch* s = c.GetCurrentSearch();
    for (int i = 0; s && i < s->GetNumberRows(); ++i) k.push_back(s->GetValue(i, 1));
    return k;
  }
  // The tests call this before they start the search it is meant for, and the value holds for
  // later searches of the test until it is set again.
  void SetOption(const wchar_t* key, uint32_t v) { prefs.SetInt(L"/Corpus/Search", key, v); }

  tcProperties prefs;
  tcTestContext context;
  tcConfig* config = nullptr;  // the test's settings, fresh in each test
  TempDir dir;
};

// Lets body write into a stream in memory and copies the bytes out, since the stream's buffer goes
// when the function returns.
std::vector<uint8_t> Block(const std::function<void(wxMemoryOutputStream&)>& body) {
  wxMemoryOutputStream out;
  body(out);
  std::vector<uint8_t> b(out.GetSize());
  out.CopyTo(b.data(), b.size());
  return b;
}

// The input stream reads straight from the vector's bytes without copying them, so b has to stay
// unchanged until ReadBlocks returns.
void ReadBlock(tcCorpus& c, const std::vector<uint8_t>& b) {
  wxMemoryInputStream in(b.data(), b.size());
  c.ReadBlocks(in);
}

// ---------------------------------------------------------------------------
// The block
// ---------------------------------------------------------------------------

TEST_F(CorpusTest, BlockRoundTripsTextsKeysAndKeptSections) {
  const std::wstring a = File("a.txt", "alpha"), b = File("b.txt", "beta");
  const auto legacy = Block([&](wxMemoryOutputStream& o) {
    Str_WriteString(o, L"---BEGINBLOCKS---");
    Str_WriteString(o, L"Files");
    Str_WriteInt32(o, 2);
    // The older three-field entry.
    for (const wchar_t* s : {a.c_str(), L"A", L"", L"--ENDSECTION--"}) Str_WriteString(o, s);
    // After the path and name come the old password field, the right-to-left flag and one string
    // more than the reader knows. That extra string has to turn up in the kept strings instead of
    // being lost.
    for (const wchar_t* s : {b.c_str(), L"B", L"oldcipher", L"1", L"kept1", L"--ENDSECTION--"}) Str_WriteString(o, s);
    Str_WriteString(o, L"Sort Orders");
    Str_WriteInt32(o, 2);
    // The entry for key 9 carries the extra string "later" before its end marker. The reader has
    // to pass over it, or the 0 of the second entry would be read from the wrong place.
    Str_WriteInt32(o, 9);
    Str_WriteString(o, L"later");
    Str_WriteString(o, L"--ENDSECTION--");
    Str_WriteInt32(o, 0);
    Str_WriteString(o, L"--ENDSECTION--");
    // A section of a name the reader doesn't know, placed before the end mark, so the reader has
    // to find its way to the end of it by the markers.
    Str_WriteString(o, L"Future");
    Str_WriteInt32(o, 1);
    Str_WriteString(o, L"x");
    Str_WriteString(o, L"--ENDSECTION--");
    Str_WriteString(o, L"---ENDBLOCKS---");
  });
  tcCorpus c(nullptr, nullptr, L"");
  ReadBlock(c, legacy);
  ASSERT_EQ(c.GetNumTexts(), 2);
  EXPECT_FALSE(c.GetText(0)->IsRightToLeft());
  EXPECT_TRUE(c.GetText(1)->IsRightToLeft());
  EXPECT_EQ(c.GetText(1)->GetKeptStrings(), std::vector<std::wstring>{L"kept1"});
  EXPECT_EQ(c.GetText(1)->GetLegacyPassword(), L"oldcipher");
  // Keys named in the block come first, in the block's order, and the missing ones follow in their
  // default order. The default is 0, 5, 1, 9, 2, 3, 4, 6, 7, 8; with 9 and 0 taken to the front,
  // 5, 1, 2, 3, 4, 6, 7, 8 are left.
  EXPECT_EQ(c.GetSortOrders(), (std::vector<int>{9, 0, 5, 1, 2, 3, 4, 6, 7, 8}));

  const std::vector<uint8_t> written = c.WriteBlockData();
  tcCorpus again(nullptr, nullptr, L"");
  ReadBlock(again, written);
  // Two written blocks are compared, not the written one with the legacy one, whose first entry
  // has the shorter form. This shows that writing and reading agree; what the first reading took
  // in is checked above.
  EXPECT_EQ(again.WriteBlockData(), written);
  EXPECT_EQ(again.GetText(0)->GetName(), L"A");
}

TEST_F(CorpusTest, BadHeaderIsIgnoredAndTruncatedBlockKeepsWhatWasRead) {
  const std::wstring a = File("a.txt", "alpha");
  tcCorpus c(nullptr, nullptr, L"");
  // The first string differs from the expected "---BEGINBLOCKS---", so the Files section after it
  // isn't read and the sort orders keep their full default.
  ReadBlock(c, Block([](wxMemoryOutputStream& o) {
              Str_WriteString(o, L"---BEGIN---");
              Str_WriteString(o, L"Files");
            }));
  EXPECT_EQ(c.GetNumTexts(), 0);
  EXPECT_EQ(c.GetSortOrders(), (std::vector<int>{0, 5, 1, 9, 2, 3, 4, 6, 7, 8}));
  ReadBlock(c, Block([&](wxMemoryOutputStream& o) {
              Str_WriteString(o, L"---BEGINBLOCKS---");
              Str_WriteString(o, L"Files");
              // The count promises three texts, but the data ends inside the second entry, after
              // its first string. The complete first entry stays and the half-read one adds no
              // text.
              Str_WriteInt32(o, 3);
              for (const wchar_t* s : {a.c_str(), L"A", L"", L"0", L"--ENDSECTION--"}) Str_WriteString(o, s);
              Str_WriteString(o, L"cut");
            }));
  EXPECT_EQ(c.GetNumTexts(), 1);
}

TEST_F(CorpusTest, PasswordsNeverReachTheBlock) {
  const std::wstring a = File("a.tecrypt", "x");
  // Points the configuration folder at the test's own, so the user's real one is neither read nor
  // changed while a password is set.
  testsupport::ScopedEnv home("XDG_CONFIG_HOME", dir.path());
  tcCorpus c(nullptr, nullptr, L"");
  tcCorpusText* t = c.AddText(a, L"A");
  t->SetPassword(L"s3cret-pass");
  const std::vector<uint8_t> b = c.WriteBlockData();
  const std::string bytes(b.begin(), b.end());
  // Strings are UTF-16LE in the block.
  std::string needle;
  // Each ASCII character becomes itself and a zero byte, so the six characters make twelve bytes.
  // The needle is the start of the password, so a block holding the whole password would contain
  // it too.
  for (char ch : std::string("s3cret")) needle += {ch, '\0'};
  EXPECT_EQ(bytes.find(needle), std::string::npos);
  EXPECT_EQ(t->GetPassword(), L"s3cret-pass");
}

TEST_F(CorpusTest, MaxCachedSearchesReadFromSettings) {
  // A negative number of searches to keep has to come out as 0, not as -5 or as a huge unsigned
  // count.
  tApp()->Settings()->Write(wxT("/Settings/MaxCorpusCachedResults"), -5L);
  tcCorpus c(nullptr, nullptr, L"");
  EXPECT_EQ(c.GetMaxCachedSearches(), 0);
}

TEST(CorpusMemory, CacheSizeTable) {
  const uint64_t MiB = 1048576;
  struct {
    // Totals are multiples of MiB while available memory is in plain bytes; mib is the expected
    // cache size in MiB and is multiplied before the comparison.
    uint64_t total, avail, mib;
  } rows[] = {{200 * MiB, 0, 30},        {500 * MiB, 0, 64},        {800 * MiB, 0, 80},
              {64000 * MiB, 33000000000ull, 4096}, {64000 * MiB, 8000000000ull, 1024},  {16000 * MiB, 4000000000ull, 340},
              {16000 * MiB, 700000000ull, 180},   {16000 * MiB, 100000000ull, 150}};
  // With the same total of 16000 MiB the size falls with the memory available: 4000000000 bytes
  // give 340 MiB, 700000000 give 180 and 100000000 give 150. The three smallest machines get 30,
  // 64 and 80 MiB with nothing reported as available.
  for (const auto& r : rows)
    EXPECT_EQ(tCorpusCacheSizeForMemory(r.total, r.avail), r.mib * MiB) << r.total << " " << r.avail;
  TempDir d;
  // The figures are in kB and come back in bytes, times 1024. MemFree stands between the two
  // wanted lines with a very different value, so taking it for the available memory would give
  // 102400 and fail.
  WriteFile(d.file("meminfo"), "MemTotal: 16000000 kB\nMemFree: 100 kB\nMemAvailable: 4000000 kB\n");
  uint64_t total = 0, avail = 0;
  ASSERT_TRUE(tReadMemInfo(d.file("meminfo").c_str(), total, avail));
  EXPECT_EQ(total, 16000000ull * 1024);
  EXPECT_EQ(avail, 4000000ull * 1024);
}

// ---------------------------------------------------------------------------
// Handles and the reader
// ---------------------------------------------------------------------------

TEST_F(CorpusTest, HandlesDuplicatesAndPendingTexts) {
  const std::wstring a = File("a.txt", "alpha beta"), b = File("b.txt", "gamma");
  tcCorpus c(nullptr, nullptr, L"");
  std::vector<tTEXT_HANDLE> added;
  c.sigTextAdded.Connect([&](tTEXT_HANDLE h) { added.push_back(h); });
  tcCorpusText* ta = c.AddText(a, L"A");
  ASSERT_NE(ta, nullptr);
  // A path that is in the corpus already is refused even under another name, and no second signal
  // is sent for it.
  EXPECT_EQ(c.AddText(a, L"again"), nullptr);
  EXPECT_EQ(added.size(), 1u);
  const tTEXT_HANDLE ha = ta->GetHandle();

  // A reader holds the cached contents; removing the text leaves its handle
  // pending until the reader lets go and the upkeep runs.
  tcCorpusTextReader r1, r2;
  GetTextAccess(r1, &c, ha);
  GetTextAccess(r2, &c, ha);
  ASSERT_TRUE(r1.m_bOpened);
  // Each opened reader counts once for the handle and Cleanup gives its count back: two readers
  // make 2, and one is left after r2 lets go.
  EXPECT_EQ(c.GetAccessCount(ha), 2);
  r2.Cleanup();
  EXPECT_EQ(c.GetAccessCount(ha), 1);
  c.RemoveTextByIndex(0);
  EXPECT_TRUE(c.IsHandlePending(ha));
  // The handle stops leading to a text at once on removal, although it stays reserved while r1
  // reads.
  EXPECT_EQ(c.GetTextByTextHandle(ha), nullptr);
  tcCorpusText* tb = c.AddText(b, L"B");
  // The cache is keyed by handle, so giving the pending handle to the new text could serve it the
  // contents of the removed one.
  EXPECT_NE(tb->GetHandle(), ha);
  ASSERT_TRUE(r1.m_pCached);
  EXPECT_EQ(*r1.m_pCached, L" alpha beta");
  // The first upkeep runs while r1 still holds the contents and must leave the handle pending. The
  // second, after Cleanup, frees the handle and drops its cached contents.
  c.OnIdle();
  EXPECT_TRUE(c.IsHandlePending(ha));
  r1.Cleanup();
  c.OnIdle();
  EXPECT_FALSE(c.IsHandlePending(ha));
  EXPECT_FALSE(c.GetMemoryCache()->HaveCachedItem(ha));
}

TEST_F(CorpusTest, ReaderMissingFileCacheAndSizeLimit) {
  const std::wstring a = File("a.txt", "one\ntwo");
  tcCorpus c(nullptr, nullptr, L"");
  tcCorpusText* t = c.AddText(a, L"A");
  tcCorpusTextReader r;
  GetTextAccess(r, &c, t->GetHandle());
  ASSERT_TRUE(r.m_bOpened);
  EXPECT_FALSE(r.m_bFromCache);  // read from disk, kept on the way
  r.Cleanup();
  EXPECT_TRUE(c.GetMemoryCache()->HaveCachedItem(t->GetHandle()));
  GetTextAccess(r, &c, t->GetHandle());
  ASSERT_TRUE(r.m_bOpened);
  EXPECT_TRUE(r.m_bFromCache);
  ASSERT_TRUE(r.m_pCached);
  // The line break has become a blank and another blank stands before the text, so a query that
  // starts with a blank can match the first word as well.
  EXPECT_EQ(*r.m_pCached, L" one two");  // as the search reads it
  r.Cleanup();

  const std::wstring gone = File("gone.txt", "x");
  tcCorpusText* g = c.AddText(gone, L"G");
  // Deleted after AddText, so the text is in the corpus and its file is found missing when the
  // reader opens it.
  std::remove(dir.file("gone.txt").c_str());
  GetTextAccess(r, &c, g->GetHandle());
  EXPECT_FALSE(r.m_bOpened);
  ASSERT_EQ(r.m_asErrors.size(), 1u);
  EXPECT_EQ(r.m_asErrors[0], L"File does not exist: " + gone);
  // A failed opening must leave no count behind, or the handle would stay pending after the text's
  // removal with no reader to release it.
  EXPECT_EQ(c.GetAccessCount(g->GetHandle()), 0);

  // Over 20 MiB: read from disk each time.
  const std::wstring big = File("big.txt", std::string(21 * 1024 * 1024, 'a'));
  tcCorpusText* bt = c.AddText(big, L"Big");
  GetTextAccess(r, &c, bt->GetHandle());
  ASSERT_TRUE(r.m_bOpened);
  EXPECT_FALSE(r.m_bFromCache);
  r.Cleanup();
  EXPECT_FALSE(c.GetMemoryCache()->HaveCachedItem(bt->GetHandle()));

  // A converted type without its copy is skipped without a message.
  tcCorpusText* h = c.AddText(File("p.html", "<p>x</p>"), L"H");
  GetTextAccess(r, &c, h->GetHandle());
  EXPECT_FALSE(r.m_bOpened);
  // The reader held a message after the missing file; none is left here, so errors aren't carried
  // over from one text to the next.
  EXPECT_TRUE(r.m_asErrors.empty());
}

// ---------------------------------------------------------------------------
// Encrypted texts
// ---------------------------------------------------------------------------

TEST_F(CorpusTest, EncryptedTextsReadBackAndWrongPasswordFails) {
  const std::wstring plain = File("p.txt", "secret words here\nline two");
  const std::wstring enc = tFromUTF8(dir.file("p.tecrypt"));
  std::wstring error;
  ASSERT_TRUE(tEncryptFile(plain, enc, L"pw", error)) << std::string(error.begin(), error.end());
  std::string back;
  ASSERT_TRUE(tDecryptFileToString(enc, L"pw", back));
  EXPECT_EQ(back, "secret words here\nline two");
  EXPECT_THROW(tDecryptFileToString(enc, L"wrong", back), teInvalidKeyError);
  // A changed byte is found too.
  std::string bytes = testsupport::ReadFile(dir.file("p.tecrypt"));
  // Flips a single bit near the end, so the file keeps its length and the password is right. The
  // damage has to be found from the contents, and it gives the same exception as a wrong password.
  bytes[bytes.size() - 3] ^= 1;
  WriteFile(dir.file("q.tecrypt"), bytes);
  EXPECT_THROW(tDecryptFileToString(tFromUTF8(dir.file("q.tecrypt")), L"pw", back), teInvalidKeyError);

  tcCorpus c(nullptr, nullptr, L"");
  tcCorpusText* t = c.AddText(enc, L"E");
  t->SetPassword(L"pw");
  SearchToEnd(c, L"words");
  EXPECT_EQ(Keywords(c), std::vector<std::wstring>{L"words"});
  t->SetPassword(L"bad");
  // Without this the text decrypted under the good password would still be in the cache and "here"
  // would be found. The query is a new one too, since repeating "words" would bring the kept
  // results back.
  c.GetMemoryCache()->Clear();
  SearchToEnd(c, L"here");
  EXPECT_TRUE(Keywords(c).empty());
  // A text that can't be decrypted is left out of the results without an error in the worker.
  EXPECT_TRUE(c.GetCurrentSearch()->GetWorker()->GetErrors().empty());
}

// ---------------------------------------------------------------------------
// Search
// ---------------------------------------------------------------------------

TEST_F(CorpusTest, ScanCases) {
  // The expected counts fit a scan that goes on one character past the end of a match. In "aaaa"
  // the first "aa" and that step leave a single "a", hence one match; in "aaaaa" they leave "aa",
  // hence two.
  struct {
    const char* text;
    const wchar_t* query;
    bool wholeWord;
    // For "a.c" only "abc" is expected, because an unescaped dot stands for neither a blank nor
    // punctuation, so "a c" and "a,c" don't match.
    std::vector<std::wstring> keywords;
  } cases[] = {
      {"aaaa", L"aa", false, {L"aa"}},
      {"aaaaa", L"aa", false, {L"aa", L"aa"}},
      {"abc a c a,c", L"a.c", true, {L"abc"}},
      {"cat at the start", L"cat", true, {L"cat"}},
      {"concatenate cat", L"cat", true, {L"cat"}},
      {"concatenate cat", L"cat", false, {L"cat", L"cat"}},
      {"C++ and c++", L"c\\+\\+", false, {L"c++", L"C++"}},  // nothing after c++ sorts first
      {"a\\.b a.b axb", L"a\\.b", false, {L"a.b"}},
      {"  lead", L" lead", false, {L" lead"}},
  };
  for (const auto& k : cases) {
    // A new corpus for each case: the path stays the same, so a shared one would refuse the text
    // as a duplicate and could still hold the contents of the case before.
    tcCorpus c(nullptr, nullptr, L"");
    c.AddText(File("t.txt", k.text), L"T");
    SetOption(L"WholeWordOnlyBoundaryTags", k.wholeWord);
    SearchToEnd(c, k.query);
    EXPECT_EQ(Keywords(c), k.keywords) << k.text << " / " << std::string(k.query, k.query + wcslen(k.query));
  }
}

TEST_F(CorpusTest, ContextIDsStepAndMaximum) {
  tcCorpus c(nullptr, nullptr, L"");
  c.AddText(File("t.txt", "the cat sat"), L"T");
  const int id = SearchToEnd(c, L"cat");
  // IDs start well clear of 0, which Search returns when an empty query starts nothing.
  EXPECT_EQ(id, 101);
  tsCorpusResult r = c.GetResult(0);
  // The left context includes the blank that stands before the text; the sentence checked below
  // comes without it.
  EXPECT_EQ(r.sLeft, L" the ");
  EXPECT_EQ(r.sKeyword, L"cat");
  EXPECT_EQ(r.sRight.substr(0, 4), L" sat");
  EXPECT_EQ(c.GetResultSentence(0), L"the cat sat");

  std::string ten;
  for (int i = 0; i < 10; ++i) ten += "w" + std::to_string(i) + " ";
  tcCorpus s(nullptr, nullptr, L"");
  s.AddText(File("ten.txt", ten), L"T");
  SetOption(L"SampleEveryNthResult", 3);
  SearchToEnd(s, L"w\\d");
  std::vector<std::wstring> k = Keywords(s);
  std::sort(k.begin(), k.end());
  // With a step of 3 the third, sixth and ninth of the ten matches are kept, and the tenth begins
  // a group that isn't full. They are sorted first because the table's order goes by more than the
  // keyword.
  EXPECT_EQ(k, (std::vector<std::wstring>{L"w2", L"w5", L"w8"}));
  SetOption(L"SampleEveryNthResult", 1);
  SetOption(L"MaxResults", 2);
  tcCorpus m(nullptr, nullptr, L"");
  m.AddText(File("ten2.txt", ten), L"T");
  SearchToEnd(m, L"w\\d");
  EXPECT_EQ(Keywords(m).size(), 2u);
  // A search that stops early at its maximum still reports its progress as complete.
  EXPECT_EQ(m.GetSearchProgress(), m.GetSearchTotal());
}

TEST_F(CorpusTest, BadPatternGivesOneError) {
  tcCorpus c(nullptr, nullptr, L"");
  c.AddText(File("a.txt", "a (b"), L"A");
  c.AddText(File("b.txt", "a (b"), L"B");
  SearchToEnd(c, L"(b");
  // The query has an unclosed group and fails for the search as a whole, so two texts still give
  // one error.
  EXPECT_EQ(c.GetCurrentSearch()->GetWorker()->GetErrors().size(), 1u);
  EXPECT_TRUE(Keywords(c).empty());
  EXPECT_EQ(c.Search(L"", nullptr), 0);
}

// What the search could not do is told the user when its errors are taken
// (the window's poll), in one message, the log having each line: a query
// that does not compile, and texts whose files are gone (the first ten,
// and how many more).
TEST_F(CorpusTest, SearchErrorsAreToldTheUserInOneMessage) {
  tcServiceDoubles doubles;
  struct tsCase {
    const char* name;
    int gone;  // texts whose files are not there
    const wchar_t* query;
    // Twelve missing texts make eleven lines: the first ten by name and one that counts the other
    // two.
    size_t lines;  // of the message
  } const cases[] = {{"a query that does not compile", 0, L"(b", 1}, {"twelve texts gone", 12, L"a", 11}};
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    tcCorpus corpus(nullptr, nullptr, L"");
    corpus.AddText(File("a.txt", "a (b"), L"A");
    // These files are never written, yet AddText accepts their paths; the missing files show up
    // when the search opens them.
    for (int i = 0; i < c.gone; ++i) corpus.AddText(tFromUTF8(dir.file("gone")) + std::to_wstring(i), L"G");
    doubles.messages->shown.clear();
    // Remembers where the log stands, so the warnings read below are those of this case alone.
    const size_t before = kwVisibleWarningCount();
    SearchToEnd(corpus, c.query);
    corpus.FlushSearchErrors();
    const std::vector<std::wstring> shown = doubles.messages->Texts();
    ASSERT_EQ(shown.size(), 1u);
    std::vector<std::wstring> lines;
    for (const std::wstring& l : tcStrTok::StrTokFast(shown[0], L'\n'))
      if (!l.empty()) lines.push_back(l);
    EXPECT_EQ(lines.size(), c.lines) << tToUTF8(shown[0]);
    if (c.gone > 10) EXPECT_EQ(lines.back(), L"... and 2 more (the log has them)");
    const std::vector<std::wstring> logged = kwVisibleWarnings(before);
    // The log has to name each missing text, including the two that the message merely counts.
    for (int i = 0; i < c.gone; ++i) {
      const std::wstring line = L"File does not exist: " + tFromUTF8(dir.file("gone")) + std::to_wstring(i);
      EXPECT_NE(std::find(logged.begin(), logged.end(), line), logged.end()) << i;
    }
    // The first call took the errors out, so a second one has nothing to tell and the count of
    // messages stays at 1.
    corpus.FlushSearchErrors();
    EXPECT_EQ(doubles.messages->Texts().size(), 1u) << "told once";
  }
}

// A long text of many lines: matches that fall on the cuts of the sliding
// buffer are found once each, with their context, like a scan of the whole.
TEST_F(CorpusTest, LongTextMatchesAcrossBufferCuts) {
  std::string text;
  int expected = 0;
  for (int i = 0; i < 40000; ++i) {
    text += (i % 7 == 0) ? "needle filler text\n" : "some filler words on a line\n";
    // Every seventh line counts, from 0 to 39998, which makes 5715 matches in a text of about a
    // million characters.
    if (i % 7 == 0) ++expected;
  }
  tcCorpus c(nullptr, nullptr, L"");
  c.AddText(File("long.txt", text), L"L");
  // Has to be above the 5715 matches, or the search would stop early and the comparison would say
  // nothing about the cuts.
  SetOption(L"MaxResults", 1000000);
  SearchToEnd(c, L"needle");
  EXPECT_EQ(static_cast<int>(Keywords(c).size()), expected);
  // A pattern that may span lines, starting with a blank.
  SearchToEnd(c, L" filler text some");
  EXPECT_EQ(static_cast<int>(Keywords(c).size()), expected);
}

TEST_F(CorpusTest, SearchesAreKeptBroughtBackAndDropped) {
  config->Write(wxT("/Settings/MaxCorpusCachedResults"), 2L);
  std::vector<int> removed;  // outlives the corpus, whose slot fills it
  tcCorpus c(nullptr, nullptr, L"");
  c.AddText(File("t.txt", "one two three"), L"T");
  c.sigSearchRemoved.Connect([&](int id) { removed.push_back(id); });
  const int a = SearchToEnd(c, L"one");
  tcCorpusSearch* first = c.GetCurrentSearch();
  SearchToEnd(c, L"two");
  const int again = SearchToEnd(c, L"one");
  EXPECT_NE(again, a);
  // The repeated query gets a new ID but the same search object, which also makes it the most
  // recently used one.
  EXPECT_EQ(c.GetCurrentSearch(), first);
  EXPECT_TRUE(removed.empty());
  SearchToEnd(c, L"three");  // drops "two", now the oldest
  EXPECT_EQ(removed.size(), 1u);
  EXPECT_EQ(c.GetNumSearches(), 2u);
  WaitFor(
      [&] {
        // The worker of a dropped search may still be running, so the search waits among the
        // cancelled ones until OnIdle can delete it; without these calls the count would not be
        // seen to fall.
        c.OnIdle();
        return c.GetNumCancelledSearches() == 0;
      },
      "the dropped search to go");
}

TEST_F(CorpusTest, PausedSearchIsDeletedPromptly) {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "word again and again\n";
  tcCorpus c(nullptr, nullptr, L"");
  c.AddText(File("big.txt", text), L"B");
  // The text has 400000 matches, so this limit keeps the search from ending by itself before it is
  // stopped.
  SetOption(L"MaxResults", 100000000);
  c.Search(L"again", nullptr);
  c.StopCurrentSearch();
  const auto t0 = std::chrono::steady_clock::now();
  // Destroy has to bring the stopped worker to its end as well; one that kept waiting to be
  // resumed would hang here or overrun the five seconds.
  c.Destroy();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

// ---------------------------------------------------------------------------
// Order and table
// ---------------------------------------------------------------------------

TEST_F(CorpusTest, OrderByWordAfterAndCaseWithoutSection) {
  tcCorpus c(nullptr, nullptr, L"");
  c.AddText(File("t.txt", "key zebra. key apple. key mango."), L"T");
  SearchToEnd(c, L"key");
  tcCorpusSearch* s = c.GetCurrentSearch();
  ASSERT_EQ(s->GetNumberRows(), 3);
  // All keywords are equal, so the next key of the default order, the word after the search term,
  // decides: apple, mango, zebra.
  EXPECT_EQ(s->GetValue(0, 2).substr(0, 6), L" apple");
  EXPECT_EQ(s->GetValue(2, 2).substr(0, 6), L" zebra");
  // A row past the end gives an empty string and a column that doesn't exist gives a question
  // mark.
  EXPECT_EQ(s->GetValue(3, 0), L"");
  EXPECT_EQ(s->GetValue(0, 7), L"?");

  tsCorpusResult x, y;
  x.sKeyword = L"Apple";
  y.sKeyword = L"apple";
  // The comparison is true both ways, so the two results tie under key 0 although their case
  // differs.
  EXPECT_TRUE(c.CompareResults(x, y, {0}));
  EXPECT_TRUE(c.CompareResults(y, x, {0}));

  // Re-sorting by the file (all equal) keeps the order they had.
  c.GetSortOrders() = {9};
  c.ResortSearches();
  EXPECT_EQ(s->GetValue(0, 2).substr(0, 6), L" apple");  // equals keep their order
}

TEST_F(CorpusTest, RightToLeftRowsReadFromTheRightWithoutMirroring) {
  tcCorpus c(nullptr, nullptr, L"");
  tcCorpusText* t = c.AddText(File("t.txt", "left key right"), L"T");
  t->SetRightToLeft(true);
  SearchToEnd(c, L"key");
  tcCorpusSearch* s = c.GetCurrentSearch();
  // Each cell isolated right to left (no override, which would mirror the
  // Latin words of the line).
  EXPECT_EQ(s->GetValue(0, 0), L"\u2067 right\u2069");
  EXPECT_EQ(s->GetValue(0, 1), L"\u2067key\u2069");
}

// ---------------------------------------------------------------------------
// Tagged texts
// ---------------------------------------------------------------------------

TEST(CorpusTags, Alternatives) {
  using V = std::vector<uint32_t>;
  const V none;
  const V n{4}, nv{4, 6};
  EXPECT_EQ(tPOSTagAlternativesFor(&n, none, none, L"x"), L"_N|_N_PROP");
  // The second list adds its ending to each alternative of the first: "+ng" goes on both _N and
  // _N_PROP.
  EXPECT_EQ(tPOSTagAlternativesFor(&n, V{166}, none, L"x"), L"_N+ng|_N_PROP+ng");
  // The word matters as well: with "kang" the alternatives of each of the two tags end with
  // _ka+eng, which "x" does not get.
  EXPECT_EQ(tPOSTagAlternativesFor(&nv, none, none, L"kang"), L"_N|_N_PROP|_ka+eng|_V|_V+eng|_ka+eng");
  EXPECT_EQ(tPOSTagAlternativesFor(nullptr, none, none, L"x").substr(0, 10), L"_ADJ|_ADV|");
  const V other{999};
  // A tag number without an entry falls back to the same full list as having no tag list at all.
  EXPECT_EQ(tPOSTagAlternativesFor(&other, none, none, L"x"), tPOSTagAlternativesFor(nullptr, none, none, L""));
  const V cp{209}, asp{183};
  EXPECT_EQ(tPOSTagAlternativesFor(&cp, none, V{108}, L"x"), L"_CP15");
  EXPECT_EQ(tPOSTagAlternativesFor(&asp, V{192}, none, L"x"), L"_ASP+go");

  std::wstring s = L"word_N another_V+eng";
  tStripPOSTags(s);
  EXPECT_EQ(s, L"word another");
  EXPECT_TRUE(tIsPOSTaggedPath(L"/x/a.pos"));
  // The extension is compared with its case, so ".POS" doesn't count as a tagged text.
  EXPECT_FALSE(tIsPOSTaggedPath(L"/x/a.POS"));
  EXPECT_EQ(tBuildPOSTagPattern(L"/x/a.txt", nullptr), L"");
}

// A plain query is scanned for without the regular-expression engine: it
// must find exactly what the engine finds.
TEST(CorpusPattern, PlainQueriesMatchLikeTheEngine) {
  // Collects position and length of each match and goes on one character past its end, so both
  // matchers are stepped in the same way and their lists can be compared directly.
  auto all = [](const tcCorpusMatcher& m, const std::wstring& buf) {
    std::vector<std::pair<size_t, size_t>> found;
    size_t M = 0, O = 0;
    for (size_t K = 0; K <= buf.size() && m.Find(buf, K, buf.size(), false, M, O) == tcCorpusMatcher::kFull;
         K = M + O + 1)
      found.emplace_back(M, O);
    return found;
  };
  // Holds letters whose case pairs lie outside ASCII, such as the Kelvin sign and the dotted
  // capital I, and words that touch digits, letters or an underscore, where the two ways of
  // finding a word's edge could differ.
  const std::wstring text =
      L" Kelvin \u212Aelvin kelvin_x xkelvin KELVIN. caf\u00E9 CAF\u00C9 caf\u00E9s \u0130stanbul istanbul "
      L"the cat, the  cat; 2cat cat2 cat";
  const wchar_t* queries[] = {L"kelvin", L"caf\u00E9", L"istanbul", L"the cat", L"cat", L" cat", L"2cat"};
  for (const wchar_t* q : queries)
    for (int flags = 0; flags < 4; ++flags) {
      // The two low bits run through the four combinations; flags 2, for example, is a
      // case-sensitive search that also matches inside words.
      const bool whole = flags & 1, cs = flags & 2;
      std::wstring e1, e2;
      std::unique_ptr<tcCorpusMatcher> plain(tMakeCorpusMatcher(q, L"", whole, cs, e1));
      // The group doesn't change what the query means, but its special characters stop it from
      // counting as plain, so this matcher uses the engine.
      std::unique_ptr<tcCorpusMatcher> engine(tMakeCorpusMatcher(std::wstring(L"(?:") + q + L")", L"", whole, cs, e2));
      ASSERT_TRUE(plain && engine);
      EXPECT_EQ(all(*plain, text), all(*engine, text)) << tToUTF8(q) << " whole=" << whole << " case=" << cs;
    }
}

TEST(CorpusPattern, DotRewriteSkipsEscapesAndBrackets) {
  const std::wstring dot = L"[^[:space:]|[:punct:]]";
  EXPECT_EQ(tBuildCorpusPattern(L"a.c", L"", false), L"a" + dot + L"c");
  EXPECT_EQ(tBuildCorpusPattern(L"a\\.c", L"", false), L"a\\.c");
  EXPECT_EQ(tBuildCorpusPattern(L"[.,]x", L"", false), L"[.,]x");
  // The bracket that closes [:alpha:] must not be taken for the end of the whole set, or the dot
  // after it would be rewritten.
  EXPECT_EQ(tBuildCorpusPattern(L"[[:alpha:].]", L"", false), L"[[:alpha:].]");
  // The tag goes between the word and the closing boundary, so the boundary is checked after the
  // tag and not between word and tag.
  EXPECT_EQ(tBuildCorpusPattern(L"w", L"(_N)", true), L"(\\b)w(_N)(\\b)");
}

// ---------------------------------------------------------------------------
// Options and the word list
// ---------------------------------------------------------------------------

TEST_F(CorpusTest, OptionsClamp) {
  struct {
    // The store holds unsigned values and the options signed ones. 4294967295 has to be limited
    // before it is turned into an int32_t, where it would become -1; a step of 0 becomes 1, while
    // a maximum of 0 is kept.
    uint32_t max, step;
    int32_t wantMax, wantStep;
  } rows[] = {{500000000, 0, 100000000, 1}, {static_cast<uint32_t>(-1), 4, 100000000, 4}, {0, 1, 0, 1}};
  for (const auto& r : rows) {
    SetOption(L"MaxResults", r.max);
    SetOption(L"SampleEveryNthResult", r.step);
    tsCorpusSearchOptions o;
    tCorpusSearchOptions_ReadOptions(o, &prefs);
    EXPECT_EQ(o.nMaxResults, r.wantMax);
    EXPECT_EQ(o.nSampleStep, r.wantStep);
  }
  EXPECT_EQ(tGetCorpusSortKeyName(5), L"(A1) Word After Search Term");
  EXPECT_EQ(tGetCorpusSortKeyName(10), L"?");
}

TEST_F(CorpusTest, WordListCountsAndWritesLines) {
  tcCorpus c(nullptr, nullptr, L"");
  c.AddText(File("a.txt", "Zed apple apple"), L"A");
  c.AddText(File("h.html", "<p>never converted</p>"), L"H");
  tCorpusWordList words;
  ASSERT_TRUE(tGenerateWordlist(&c, words, 1));
  const std::wstring out = tFromUTF8(dir.file("words.txt"));
  tcTestReporter reporter;
  ASSERT_TRUE(tSaveWordlist(words, out, reporter));
  // Capitals come before small letters, so "Zed" precedes "apple". The page without a converted
  // copy adds none of its words and doesn't make the run fail.
  EXPECT_EQ(testsupport::ReadFile(dir.file("words.txt")), "Zed,1\napple,2\n");
  EXPECT_FALSE(tSaveWordlist(words, tFromUTF8(dir.file("no/such/folder/w.txt")), reporter));
  // A write that fails (past the file-size limit) leaves the list saved before.
  {
    // The list with zebra takes 22 bytes and the limit allows 4, so the write has to fail partway.
    // The limit ends with this block, and the saves after it work again.
    testsupport::FileSizeLimit limit(4);
    ASSERT_TRUE(limit.ok());
    words[L"zebra"] = 3;
    EXPECT_FALSE(tSaveWordlist(words, out, reporter));
  }
  EXPECT_EQ(testsupport::ReadFile(dir.file("words.txt")), "Zed,1\napple,2\n");
  {
    // A list that has another name (a hard link) is replaced at this name
    // only, and the reporter handed in is told so.
    testsupport::TempDir elsewhere;
    const testsupport::tsHardLinkedTarget target(dir.file("words.txt"), elsewhere.file("other name"));
    tcTestReporter told;
    ASSERT_TRUE(tSaveWordlist(words, out, told));
    target.ExpectLeftAndTold(told);
  }
  // A corpus without texts gives no word list, which is reported as a failure.
  tcCorpus empty(nullptr, nullptr, L"");
  EXPECT_FALSE(tGenerateWordlist(&empty, words, 1));
}

}  // namespace
