/*
 * Runs concordance searches on worker threads and keeps their results sorted while they arrive.
 * tcCorpus::Search reuses a cached search or makes a new one and pauses the others; each started
 * search owns a worker, which walks the texts, finds matches through a matcher and inserts them
 * with their context. The worker's results lock guards the list, and a changed flag tells the
 * display to look again. Dropped searches are cancelled without waiting and deleted by
 * CollectCancelled once their thread has ended.
 */
#include "corpus/CorpusSearch.h"
#include "fendcore/base/UserText.h"

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <locale>
#include <map>
#include <mutex>
#include <memory>

#include "common/Reporters.h"
#include "corpus/POSTags.h"
#include "corpus/TextAccess.h"
#include "fendcore/base/Regex.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Files.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Node.h"
#include "fendcore/words/WordParser.h"


namespace {

// Characters of context kept on each side of a keyword.
constexpr size_t kContext = 150;
// Characters gathered past the scan position before each search.
constexpr size_t kChunk = 65536;
// A possible match still open after this many characters is settled with
// what has been read.
constexpr size_t kMaxPending = 1048576;

// What a bare "." in a query stands for: one character that is not a blank, punctuation or "|".
// Inside the brackets "|" is an ordinary character. This keeps ".*" from running across words.
const wchar_t* const kDotClass = L"[^[:space:]|[:punct:]]";

// Two missing entries count as the same, one missing entry does not; otherwise the whole trees are
// compared.
bool SameEntry(const tcNode* a, const tcNode* b) {
  if (!a && !b) return true;
  if (!a || !b) return false;
  tsCompareContext ctx;
  return a->CompareTree(b, ctx);
}

}  // namespace

// Places n to 4 away go to index n - 1 before the keyword and n + 3 after it, which is the sort
// key less one. Left "the quick brown" gives "brown", "quick", "the" and an empty string at 0 to
// 3; right "jumps over" puts "jumps" at 4 and "over" at 5. Missing words stay empty.
void tFillCorpusSortWords(tsCorpusResult& r) {
  std::vector<std::wstring> left, right;
  tcWordParser p;
  p.Start(&left);
  p.ParseWordsNext(r.sLeft);
  p.ParseWordsEnd();
  p.Start(&right);
  p.ParseWordsNext(r.sRight);
  p.ParseWordsEnd();
  r.asWords.assign(8, std::wstring());
  for (size_t n = 1; n <= 4; ++n) {
    if (n <= left.size()) r.asWords[n - 1] = left[left.size() - n];
    if (n <= right.size()) r.asWords[n + 3] = right[n - 1];
  }
}

namespace {

class tcRegexMatcher : public tcCorpusMatcher {
 public:
  explicit tcRegexMatcher(tcRegEx* re) : m_pRe(re) {}
  teFound Find(const std::wstring& buf, size_t from, size_t end, bool partial, size_t& M,
               size_t& O) const override {
    boost::match_flag_type flags = boost::match_default;
    // Lets a word boundary look at the character before the starting point. Without it, a search
    // resumed inside "prefix" could take "fix" for the start of a word.
    if (from > 0) flags |= boost::match_prev_avail;
    // Asks the expression to report a match that is still open at the end of the buffer, so that
    // the caller can read more text before deciding.
    if (partial) flags |= boost::match_partial;
    boost::match_results<std::wstring::const_iterator> m;
    const auto first = buf.cbegin() + static_cast<std::ptrdiff_t>(from);
    if (!boost::regex_search(first, buf.cbegin() + static_cast<std::ptrdiff_t>(end), m, *m_pRe, flags))
      return kNone;
    // Both matchers return M counted from the start of the buffer, not from the starting point.
    // For a partial match it is the place where the open match begins.
    M = static_cast<size_t>(m[0].first - buf.cbegin());
    O = static_cast<size_t>(m[0].second - m[0].first);
    return m[0].matched ? kFull : kPartial;
  }

 private:
  std::unique_ptr<tcRegEx> m_pRe;
};

// A query without any pattern characters: found by a scan for its first
// character, compared as the regular expression would compare it (the
// same case folding and word characters).
class tcLiteralMatcher : public tcCorpusMatcher {
 public:
  // The text must not be empty, as its first and last characters are read here; tMakeCorpusMatcher
  // sees to that.
  tcLiteralMatcher(const std::wstring& text, bool wholeWord, bool caseSensitive)
      : m_bWholeWord(wholeWord), m_bCase(caseSensitive), m_ctype(std::use_facet<std::ctype<wchar_t>>(tUnicodeLocale())) {
    m_sLower = text;
    if (!m_bCase)
      for (wchar_t& c : m_sLower) c = m_ctype.tolower(c);
    if (m_bCase)
      m_aFirst = {text[0]};
    else
      m_aFirst = Folding(m_sLower[0]);
    if (m_aFirst.empty()) m_aFirst = {text[0]};
    // Has to follow the filling of m_aFirst, whose size sets the size of both position lists.
    Reset();
    m_bFirstWord = IsWord(text[0]);
    m_bLastWord = IsWord(text.back());
  }
  // Forgets the remembered positions. It has to be called whenever the buffer's contents are moved
  // or replaced, since Find by itself notices just a changed address. The positions are mutable
  // state behind const methods, so one matcher must not serve two threads at once.
  void Reset() const override {
    m_aNext.assign(m_aFirst.size(), std::wstring::npos);
    m_aScanned.assign(m_aFirst.size(), 0);
  }
  teFound Find(const std::wstring& buf, size_t from, size_t end, bool partial, size_t& M,
               size_t& O) const override {
    const size_t n = m_sLower.size();
    const wchar_t* b = buf.data();
    if (b != m_pData) Reset();
    m_pData = b;
    for (;;) {
      // The next place of each character that can start the text; places
      // found and stretches without one are kept between calls.
      size_t p = std::wstring::npos;
      for (size_t k = 0; k < m_aFirst.size(); ++k) {
        // A remembered place before the starting point is of no use any more; scanning for this
        // character starts again from there.
        if (m_aNext[k] != std::wstring::npos && m_aNext[k] < from) {
          m_aNext[k] = std::wstring::npos;
          m_aScanned[k] = from;
        }
        if (m_aNext[k] == std::wstring::npos) {
          // A stretch already known not to hold the character is not scanned again. This matters
          // when one form, say the capital, is rare: its long fruitless scan is done once and not
          // after each hit of the other form.
          const size_t start = std::max(from, m_aScanned[k]);
          const wchar_t* q = start < end ? std::wmemchr(b + start, m_aFirst[k], end - start) : nullptr;
          if (q) m_aNext[k] = static_cast<size_t>(q - b);
          m_aScanned[k] = q ? static_cast<size_t>(q - b) : std::max(start, end);
        }
        p = std::min(p, m_aNext[k]);
      }
      if (p == std::wstring::npos) return kNone;
      for (size_t k = 0; k < m_aFirst.size(); ++k)
        if (m_aNext[k] == p) {
          m_aNext[k] = std::wstring::npos;
          m_aScanned[k] = p + 1;
        }
      from = p + 1;
      size_t k = 1;
      while (k < n && p + k < end && Same(b[p + k], m_sLower[k])) ++k;
      if (p + k == end && k < n) {
        // The text ends inside the words: more text may complete them.
        if (partial) {
          M = p;
          return kPartial;
        }
        continue;
      }
      if (k < n) continue;
      if (m_bWholeWord) {
        const bool before = p > 0 && IsWord(b[p - 1]);
        // Same rule as "\b" in an expression: the characters on the two sides of the edge must
        // differ in being word characters. "fix" is refused in "prefix", because "e" and "f" are
        // both word characters. For "-fix" it is the other way round: it needs a word character in
        // front. The start of the buffer counts as no word character.
        if (before == m_bFirstWord) continue;
        const bool after = p + n < end && IsWord(b[p + n]);
        if (after == m_bLastWord) continue;
      }
      M = p;
      O = n;
      return kFull;
    }
    return kNone;
  }

 private:
  // Every character whose lower case is c (c itself included).
  std::vector<wchar_t> Folding(wchar_t lower) const {
    // Shared by all matchers and guarded by the mutex, since several search threads can build one
    // at the same time. The walk over all characters is done once for each distinct lower-case
    // letter.
    static std::mutex mutex;
    static std::map<wchar_t, std::vector<wchar_t>> known;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = known.find(lower);
    if (it != known.end()) return it->second;
    std::vector<wchar_t> all;
    for (wchar_t c = 1; c < 0x110000; ++c) {
      // Jumps over the surrogate range, which holds no characters.
      if (c == 0xD800) c = 0xE000;
      if (m_ctype.tolower(c) == lower) all.push_back(c);
    }
    return known[lower] = all;
  }
  bool Same(wchar_t c, wchar_t lower) const {
    if (c == lower) return true;
    if (m_bCase) return false;
    // Settles ASCII without the locale: "A" (65) plus 32 is "a" (97). The second argument must
    // already be lower case, as m_sLower is.
    if (c < 0x80) return c >= L'A' && c <= L'Z' && c + 32 == lower;
    return m_ctype.tolower(c) == lower;
  }
  bool IsWord(wchar_t c) const { return c == L'_' || m_ctype.is(std::ctype_base::alnum, c); }

  std::wstring m_sLower;
  std::vector<wchar_t> m_aFirst;  // the characters that can start a match
  mutable const wchar_t* m_pData = nullptr;
  mutable std::vector<size_t> m_aNext, m_aScanned;
  bool m_bWholeWord, m_bCase, m_bFirstWord = false, m_bLastWord = false;
  const std::ctype<wchar_t>& m_ctype;
};

}  // namespace

tcCorpusMatcher::~tcCorpusMatcher() = default;

tcCorpusMatcher* tMakeCorpusMatcher(const std::wstring& query, const std::wstring& pos, bool wholeWord,
                                    bool caseSensitive, std::wstring& error) {
  // "fox" is searched literally, "f.x" as an expression. A part-of-speech pattern or an empty
  // query goes to the expression too. The caller owns the matcher returned; null comes with the
  // reason in error.
  if (pos.empty() && !query.empty() && query.find_first_of(L"\\^$.|?*+()[]{}") == std::wstring::npos)
    return new tcLiteralMatcher(query, wholeWord, caseSensitive);
  std::unique_ptr<tcRegEx> re(tAllocRegEx(tBuildCorpusPattern(query, pos, wholeWord), caseSensitive));
  if (!re->IsCompiled()) {
    error = re->GetErrorText();
    return nullptr;
  }
  return new tcRegexMatcher(re.release());
}

tcSignal<tcCorpusSearch*>& tCorpusSearchPreDelete() {
  // Made on first use, so it does not depend on the order in which static objects are constructed.
  static tcSignal<tcCorpusSearch*> signal;
  return signal;
}

// Replaces each bare "." by kDotClass and copies the rest. Whole-word "f.x" becomes
// "(\b)f[^[:space:]|[:punct:]]x(\b)", while "f\.x" and "f[.]x" keep their dots. The part-of-speech
// pattern is appended first, so its dots are rewritten as well.
std::wstring tBuildCorpusPattern(const std::wstring& query, const std::wstring& pos, bool wholeWord) {
  const std::wstring raw = wholeWord ? L"(\\b)" + query + pos + L"(\\b)" : query + pos;
  std::wstring out;
  out.reserve(raw.size() + 16);
  bool inBracket = false;
  for (size_t i = 0; i < raw.size(); ++i) {
    const wchar_t c = raw[i];
    // An escaped pair is copied as a unit, so neither an escaped dot nor an escaped bracket is
    // taken for a special one. A lone backslash at the end is copied as it stands.
    if (c == L'\\' && i + 1 < raw.size()) {
      out += c;
      out += raw[++i];
      continue;
    }
    if (inBracket) {
      out += c;
      if (c == L'[' && i + 1 < raw.size() && (raw[i + 1] == L':' || raw[i + 1] == L'.' || raw[i + 1] == L'=')) {
        // A class name such as [:alpha:] inside the brackets.
        const wchar_t kind = raw[i + 1];
        // The class name is copied up to its own closing pair, or its "]" would be taken for the
        // end of the brackets. In "[[:alpha:].]" the later dot is thus still inside and stays a
        // dot.
        const size_t close = raw.find(std::wstring(1, kind) + L"]", i + 2);
        if (close != std::wstring::npos) {
          out.append(raw, i + 1, close + 2 - (i + 1));
          i = close + 1;
        }
      } else if (c == L']') {
        inBracket = false;
      }
      continue;
    }
    if (c == L'[') {
      inBracket = true;
      out += c;
      // A "]" right after "[" or "[^" is a literal member.
      if (i + 1 < raw.size() && raw[i + 1] == L'^') out += raw[++i];
      if (i + 1 < raw.size() && raw[i + 1] == L']') out += raw[++i];
      continue;
    }
    if (c == L'.')
      out += kDotClass;
    else
      out += c;
  }
  return out;
}

// ---------------------------------------------------------------------------
// tcCorpusSearchThread
// ---------------------------------------------------------------------------

tcCorpusSearchThread::tcCorpusSearchThread(tcCorpus* corpus, const std::wstring& query, tcNode* entry,
                                         const tsCorpusSearchOptions& options)
    : m_pCorpus(corpus),
      m_sQuery(query),
      m_pEntry(entry),
      m_bCaseSensitive(options.bCaseSensitive),
      m_bWholeWord(options.bWholeWord),
      m_nSampleStep(options.nSampleStep < 1 ? 1 : options.nSampleStep),
      m_nMaxResults(options.nMaxResults < 1 ? 1 : options.nMaxResults) {
  // The worker sorts by its own copy of the keys, because the dialog reorders the corpus's list in
  // place. ResortResults is the way new keys get in.
  if (corpus) m_aSortKeys = corpus->GetSortOrders();
}

tcCorpusSearchThread::~tcCorpusSearchThread() {
  // Cancel is set before the pause is lifted, so a paused thread wakes to leave and not to go on
  // searching. The results and the entry are deleted after the join, as the thread uses both.
  m_bCancel = true;
  m_bPaused = false;
  Wait();
  for (tsCorpusResult* r : m_results) delete r;
  tDeleteNode(m_pEntry);
}

void tcCorpusSearchThread::Run() {
  // A worker runs once; a later call does nothing. The finished flag is set after Entry returns,
  // whichever way it ends.
  if (m_bStarted) return;
  m_bStarted = true;
  m_thread = std::thread([this] {
    Entry();
    m_bFinished = true;
  });
}

void tcCorpusSearchThread::Wait() {
  if (m_thread.joinable()) m_thread.join();
}

// The worker's checkpoint: true means leave now. While paused it waits here, looking every 20 ms,
// and cancel is tested first so that a paused search can end. It is called with neither the corpus
// lock nor the results lock held, because the wait can last as long as the pause.
bool tcCorpusSearchThread::TestDestroy() {
  std::this_thread::yield();
  for (;;) {
    if (m_bCancel) {
      kwLog(L"CorpusThread:Exiting thread KILL [%ls][this=%p]", m_sQuery.c_str(), static_cast<void*>(this));
      return true;
    }
    if (!m_bPaused) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void tcCorpusSearchThread::AddError(const std::wstring& e) {
  std::lock_guard<std::mutex> lock(m_errorsLock);
  m_errors.push_back(e);
}

std::vector<std::wstring> tcCorpusSearchThread::TakeErrors() {
  std::lock_guard<std::mutex> lock(m_errorsLock);
  // Copying and clearing under one lock hands over each error once, even while the worker adds
  // more.
  std::vector<std::wstring> out(m_errors.begin(), m_errors.end());
  m_errors.clear();
  return out;
}

std::vector<std::wstring> tcCorpusSearchThread::GetErrors() {
  std::lock_guard<std::mutex> lock(m_errorsLock);
  return std::vector<std::wstring>(m_errors.begin(), m_errors.end());
}

// Reads and clears the flag in one step, so a change made at the same moment is not lost.
bool tcCorpusSearchThread::TakeResultsChanged() { return m_bChanged.exchange(false); }
void tcCorpusSearchThread::SetResultsChanged() { m_bChanged = true; }

int tcCorpusSearchThread::GetNumResults() {
  std::lock_guard<std::mutex> lock(m_resultsLock);
  return static_cast<int>(m_results.size());
}

bool tcCorpusSearchThread::GetResult(int n, tsCorpusResult& out) {
  std::lock_guard<std::mutex> lock(m_resultsLock);
  if (n < 0 || static_cast<size_t>(n) >= m_results.size()) return false;
  // Gives out a copy made under the lock, as the worker can insert into the list at any time.
  out = *m_results[static_cast<size_t>(n)];
  return true;
}

void tcCorpusSearchThread::Entry() {
  const int numTextsAtStart = m_pCorpus->GetNumTexts();
  // Progress counts 1000 for each text present at the start.
  m_nTotal = numTextsAtStart * 1000;
  // The progress one result is worth. With 50 texts and at most 10000 results the total is 50000
  // and the step 5, so 200 results weigh as much as one text. With fewer than 10 texts it is 0 and
  // the texts alone move the progress.
  const int step = m_nTotal / m_nMaxResults;
  m_nMatchCount = 0;
  std::unique_ptr<tcCorpusMatcher> matcher;
  std::wstring matcherPOS;
  for (int i = 0; i < m_pCorpus->GetNumTexts(); ++i) {
    if (TestDestroy()) return;
    (void)numTextsAtStart;
    tTEXT_HANDLE handle = 0;
    {
      // The handle is taken under the lock and the text pointer is not kept, because the text can
      // be removed while it is being searched.
      tcMutexLocker lock(m_pCorpus->GetLock());
      tcCorpusText* text = m_pCorpus->GetText(i);
      if (!text) continue;
      handle = text->GetHandle();
    }
    tcCorpusTextReader reader;
    GetTextAccess(reader, m_pCorpus, handle);
    // A text that can't be read is reported and skipped, whereas a pattern that does not compile
    // ends the whole search below.
    if (!reader.m_bOpened) {
      for (const std::wstring& e : reader.m_asErrors) AddError(e);
      continue;
    }
    // Texts with the same alternatives share one matcher.
    const std::wstring pos = tBuildPOSTagPattern(reader.m_sFilePath, m_pEntry);
    if (!matcher || pos != matcherPOS) {
      std::wstring error;
      matcher.reset(tMakeCorpusMatcher(m_sQuery, pos, m_bWholeWord, m_bCaseSensitive, error));
      matcherPOS = pos;
      if (!matcher) {
        AddError(error.empty() ? std::wstring(L"Invalid regular expression") : error);
        return;
      }
    }
    if (!ScanText(reader, *matcher, i)) return;
    reader.Cleanup();
    const int done = (i + 1) * 1000;
    const int held = step * GetNumResults();
    // Progress follows whichever is further on, the texts done or the share of the result limit
    // already used.
    m_nProgress = done > held ? done : held;
  }
  kwLog(L"Corpus:Exiting Thread  END[%ls]", m_sQuery.c_str());
}

bool tcCorpusSearchThread::RecordMatch(const std::wstring& buf, size_t end, size_t m, size_t len,
                                      const tcCorpusTextReader& reader) {
  // Up to 150 characters on each side, cut at the buffer's ends. A match of 3 at 200 takes 50 to
  // 353 and has offset 150; one at 10 starts its context at 0 and has offset 10.
  const size_t start = m > kContext ? m - kContext : 0;
  const size_t stop = std::min(m + len + kContext, end);
  if (!AddResult(buf.substr(start, stop - start), static_cast<int>(m - start), static_cast<int>(len),
                 reader.m_idHandle, reader.m_sFilePath, reader.m_bRightToLeft)) {
    // The result limit ends the search early, so progress is set to the total to show it as
    // complete.
    m_nProgress = m_nTotal.load();
    kwLog(L"Corpus:Exiting Thread CORPUS LIMIT HIT[%d] [%ls]", m_nMaxResults, m_sQuery.c_str());
    return false;
  }
  return true;
}

bool tcCorpusSearchThread::ScanText(tcCorpusTextReader& reader, const tcCorpusMatcher& matcher, int textIndex) {
  // The text as the search sees it: a blank, then its lines joined by
  // blanks. A cached text is held that way and searched where it lies;
  // any other is read into a sliding buffer.
  matcher.Reset();
  // Returning false from here on ends the whole search, not just this text; true goes on to the
  // next one. For a cached text the buffer is a reference and nothing is copied.
  std::wstring own;
  const bool cached = reader.m_pCached != nullptr;
  const std::wstring& buf = cached ? *reader.m_pCached : own;
  std::wstring line;
  bool eof = false;
  size_t end = 0;  // how much of buf is available
  if (!cached) {
    // The leading blank gives the first word of the text a character before it that is no word
    // character.
    own = L" ";
    if (reader.ReadLine(line))
      own += line;
    else
      eof = true;
    end = own.size();
  }
  // Makes at least target characters available if the text has that many. For a cached text this
  // just moves end, which never goes back; otherwise whole lines are appended, so the buffer can
  // grow past the target.
  auto fill = [&](size_t target) {
    if (cached) {
      end = std::min(buf.size(), std::max(end, target));
      eof = end == buf.size();
      return;
    }
    while (!eof && own.size() < target) {
      if (reader.ReadLine(line)) {
        own += L' ';
        own += line;
      } else {
        eof = true;
      }
    }
    end = own.size();
  };
  size_t K = 0;     // where the next match may begin
  size_t need = 0;  // read at least this far before searching again
  const int step = m_nTotal / m_nMaxResults;
  for (;;) {
    fill(std::max(K + kChunk, need));
    if (K > end) break;
    const size_t L = end;
    // Limits how much an open match can make the buffer grow. After more than 1048576 characters
    // from K the matcher is asked without the partial option and has to decide on what is there.
    const bool settle = !eof && L - K > kMaxPending;
    size_t M = 0, O = 0;
    tcCorpusMatcher::teFound found;
    try {
      found = matcher.Find(buf, K, L, !eof && !settle, M, O);
    } catch (const std::exception&) {
      // The expression library throws when matching takes too much work. The same pattern would be
      // used on the other texts, so the search stops.
      AddError(L"Invalid regular expression: the pattern is too complex for the text");
      return false;
    }
    if (found == tcCorpusMatcher::kNone) {
      if (eof) break;
      K = L;
    } else if (found == tcCorpusMatcher::kPartial) {
      // A match may begin at M: read on and look again.
      K = M;
      // More has to be read than the buffer holds now. K + kChunk may lie within it already, and
      // the same search would then repeat without end.
      need = L + kChunk;
    } else if (!eof && !settle && M + O + kContext >= L) {
      // The match may grow, and its right context is not read yet.
      K = M;
      need = M + O + kContext + 1;
    } else {
      if (TestDestroy()) return false;
      // A settled match can lie close to the end of what is read, so its right context is fetched
      // before it is recorded.
      fill(M + O + kContext);
      if (!RecordMatch(buf, end, M, O, reader)) return false;
      // The extra one makes an empty match move forward too; without it the loop would stay in
      // place. A match of 3 at 10 continues at 14.
      K = M + O + 1;
      if (K > end) {
        if (eof) break;
        need = K;
      }
    }
    if (!cached && K > kContext + kChunk) {
      // Drop what no match or context can need any more.
      const size_t drop = K - kContext;
      // The 150 characters before K stay as left context for a match found there. With K at 70000,
      // 69850 characters go and K becomes 150; need counts from the buffer's start and moves by
      // the same amount.
      own.erase(0, drop);
      // Erasing at the front can leave the buffer at the same address, so the matcher could not
      // tell that its remembered positions are out of date.
      matcher.Reset();
      K -= drop;
      need = need > drop ? need - drop : 0;
      end = own.size();
    }
    if (end >= K + kChunk || eof) {
      const int held = step * GetNumResults();
      // Progress is raised here when the results held outweigh the texts already finished, so it
      // does not fall back within a text.
      if (held > textIndex * 1000) m_nProgress = held;
      if (TestDestroy()) return false;
    }
  }
  return true;
}

bool tcCorpusSearchThread::AddResult(const std::wstring& context, int offset, int length, tTEXT_HANDLE handle,
                                    const std::wstring& filePath, bool rightToLeft) {
  std::lock_guard<std::mutex> lock(m_resultsLock);
  // Tested before the sampling, so the first match after the list is full ends the search, even
  // one that would have been left out.
  if (static_cast<int>(m_results.size()) >= m_nMaxResults) return false;
  const int count = ++m_nMatchCount;
  // With a step of 3, matches 3, 6 and 9 are kept. A match left out still returns true, since the
  // search goes on.
  if (count % m_nSampleStep != 0) return true;
  // Set before the result is in the list, but the lock is held until it is. A reader that sees the
  // flag and then takes the lock finds the new result.
  m_bChanged = true;
  auto* r = new tsCorpusResult;
  r->sLeft = context.substr(0, static_cast<size_t>(offset));
  r->sRight = context.substr(static_cast<size_t>(offset + length));
  r->sKeyword = context.substr(static_cast<size_t>(offset), static_cast<size_t>(length));
  // Offset and length refer to the context as read; for a tagged text they still count the tags
  // stripped below.
  r->nOffset = offset;
  r->nLength = length;
  r->idText = handle;
  r->bRightToLeft = rightToLeft;
  r->sFilePath = filePath;
  r->nArrival = static_cast<int32_t>(m_results.size());
  if (tIsPOSTaggedPath(filePath)) {
    tStripPOSTags(r->sLeft);
    tStripPOSTags(r->sRight);
    tStripPOSTags(r->sKeyword);
  }
  // Has to come after the tags are stripped, or they could be taken for words, and before the
  // insertion, which sorts by these words.
  tFillCorpusSortWords(*r);
  InsertResult(r);
  return true;
}

void tcCorpusSearchThread::InsertResult(tsCorpusResult* r) {
  // True when a does not sort before b, so equal results give true both ways round. The caller
  // holds the results lock.
  auto cmp = [this](const tsCorpusResult* a, const tsCorpusResult* b) {
    return m_pCorpus->CompareResults(*a, *b, m_aSortKeys);
  };
  auto& R = m_results;
  if (R.empty() || cmp(r, R.back())) {
    R.push_back(r);
    return;
  }
  if (cmp(R.front(), r)) {
    R.push_front(r);
    return;
  }
  // Looks for neighbours with the new result between them. At this point it sorts before the last
  // entry and after the first. Inserting 6 into 2, 5, 9 tries the middle: 6 is not before 5 and 9
  // is not before 6, so it goes to index 2. The guard ends the loop if the comparisons contradict
  // each other.
  size_t lo = 0, hi = R.size() - 1;
  for (size_t guard = 0; guard < 200 && lo < hi; ++guard) {
    const size_t mid = (lo + hi) / 2;
    if (cmp(r, R[mid])) {
      if (cmp(R[mid + 1], r)) {
        R.insert(R.begin() + static_cast<std::ptrdiff_t>(mid + 1), r);
        return;
      }
      lo = mid;
    } else {
      if (mid == 0 || cmp(r, R[mid - 1])) {
        R.insert(R.begin() + static_cast<std::ptrdiff_t>(mid), r);
        return;
      }
      hi = mid;
    }
  }
  // An order that is not consistent: a linear walk still finds a place.
  size_t k = 0;
  while (k < R.size() && cmp(r, R[k])) ++k;
  R.insert(R.begin() + static_cast<std::ptrdiff_t>(k), r);
}

void tcCorpusSearchThread::ResortResults(const std::vector<int>& keys) {
  {
    std::lock_guard<std::mutex> lock(m_resultsLock);
    m_aSortKeys = keys;
    std::deque<tsCorpusResult*> old;
    // The pointers are taken out and inserted again one by one, without copying a result. The lock
    // is held throughout, so no reader sees a half-filled list.
    old.swap(m_results);
    for (tsCorpusResult* r : old) InsertResult(r);
  }
  m_bChanged = true;
}

// ---------------------------------------------------------------------------
// tcCorpusSearch
// ---------------------------------------------------------------------------

tcCorpusSearch::tcCorpusSearch(tcCorpus* corpus, const std::wstring& query, tcNode* entry,
                             const tsCorpusSearchOptions& options)
    : m_pEntry(entry), m_sQuery(query), m_options(options), m_pCorpus(corpus) {}

tcCorpusSearch::~tcCorpusSearch() {
  kwLog(L"~srch: Deleting Thread [%ls][this=%p worker=%p]", m_sQuery.c_str(), static_cast<void*>(this),
        static_cast<void*>(m_pWorker));
  // Raised first, while the worker and its results still exist for the slots to use.
  tCorpusSearchPreDelete().Emit(this);
  if (m_pWorker) {
    if (m_pWorker->IsPaused()) {
      kwLog(L"~srch: Resuming paused thread to allow proper deletion [%ls]", m_sQuery.c_str());
    } else if (m_pWorker->IsRunning()) {
      kwLog(L"~srch: Deleting running thread [%ls]", m_sQuery.c_str());
    } else {
      kwLog(L"~srch: Deleting closed thread [%ls]", m_sQuery.c_str());
    }
    m_pWorker->SetCancel();
    m_pWorker->SetPaused(false);
    delete m_pWorker;  // waits for the thread
  } else {
    // The entry is still here just when no worker was made; after Start it belongs to the worker,
    // which deletes it.
    tDeleteNode(m_pEntry);
  }
}

void tcCorpusSearch::Start() {
  // Also resumes a paused search. When the worker has finished, nothing is run again and its
  // results remain.
  if (m_pWorker) {
    if (m_pWorker->IsPaused()) {
      kwLog(L"Corpus:Resuming Thread [%ls]", m_sQuery.c_str());
      m_pWorker->SetPaused(false);
    }
    return;
  }
  m_pWorker = new tcCorpusSearchThread(m_pCorpus, m_sQuery, m_pEntry, m_options);
  m_pEntry = nullptr;  // the worker owns it now
  kwLog(L"srch: NEW THREAD [%ls][this=%p worker=%p]", m_sQuery.c_str(), static_cast<void*>(this),
        static_cast<void*>(m_pWorker));
  kwLog(L"srch:Starting Thread [%ls]", m_sQuery.c_str());
  m_pWorker->Run();
}

void tcCorpusSearch::Stop() {
  // Asks for a pause and returns at once; the worker stops at its next checkpoint and keeps its
  // results.
  if (m_pWorker && m_pWorker->IsRunning() && !m_pWorker->IsPaused()) {
    kwLog(L"srch: Pausing Thread [%ls][this=%p worker=%p]", m_sQuery.c_str(), static_cast<void*>(this),
          static_cast<void*>(m_pWorker));
    m_pWorker->SetPaused(true);
    kwLog(L"Thread Paused [%ls]", m_sQuery.c_str());
  }
}

void tcCorpusSearch::Cancel() {
  if (!m_pWorker) return;
  // Does not wait for the thread. Lifting the pause after setting cancel lets a paused worker
  // reach its end sooner.
  m_pWorker->SetCancel();
  if (m_pWorker->IsPaused()) m_pWorker->SetPaused(false);
}

void tcCorpusSearch::Resort() {
  if (!m_pWorker) return;
  // A search that was already paused or finished is sorted without being set going. The pause need
  // not have taken effect yet when the sorting starts; the results lock keeps the list consistent.
  const bool running = m_pWorker->IsRunning() && !m_pWorker->IsPaused();
  if (running) Stop();
  m_pWorker->ResortResults(m_pCorpus->GetSortOrders());
  if (running) Start();
}

bool tcCorpusSearch::Matches(const std::wstring& query, const tcNode* entry,
                            const tsCorpusSearchOptions& options) const {
  // Once started, the search has given its entry to the worker. The result maximum and the sample
  // step take no part in the comparison below.
  const tcNode* mine = m_pWorker ? m_pWorker->GetEntry() : m_pEntry;
  return m_sQuery == query && SameEntry(mine, entry) && m_options.bCaseSensitive == options.bCaseSensitive &&
         m_options.bWholeWord == options.bWholeWord;
}

int tcCorpusSearch::GetNumberRows() { return m_pWorker ? m_pWorker->GetNumResults() : 0; }

std::wstring tcCorpusSearch::GetValue(int row, int col) {
  if (!m_pWorker) return std::wstring();
  // Held until the cell is built, because r refers to an entry of the list. The lock is not
  // recursive, so the list is read directly and not through GetNumResults, which takes it too.
  std::lock_guard<std::mutex> lock(m_pWorker->ResultsLock());
  const auto& R = m_pWorker->ResultsUnlocked();
  if (row < 0 || static_cast<size_t>(row) >= R.size()) return std::wstring();
  const tsCorpusResult& r = *R[static_cast<size_t>(row)];
  // A right-to-left line reads from the right: its right context stands in
  // the first column, each cell set right to left without mirroring the
  // Latin words in it.
  switch (col) {
    case 0:
      return r.bRightToLeft ? tRightToLeftIsolated(r.sRight) : r.sLeft;
    case 1:
      return r.bRightToLeft ? tRightToLeftIsolated(r.sKeyword) : r.sKeyword;
    case 2:
      return r.bRightToLeft ? tRightToLeftIsolated(r.sLeft) : r.sRight;
    case 3:
      return r.sFilePath;
    default:
      return L"?";
  }
}

// ---------------------------------------------------------------------------
// The corpus's searches
// ---------------------------------------------------------------------------

int tcCorpus::AssignSearchID(tcCorpusSearch* search) {
  do {
    // The member holds the number given last, so the first search gets 101. Zero is left out
    // because FindSearchID returns it for an unknown search, and numbers still in use are skipped.
    m_nNextSearchID = m_nNextSearchID == -1 ? 1 : m_nNextSearchID + 1;
    if (m_nNextSearchID == 0) m_nNextSearchID = 1;
  } while (m_searchByID.count(m_nNextSearchID));
  m_searchByID[m_nNextSearchID] = search;
  return m_nNextSearchID;
}

int tcCorpus::FindSearchID(const tcCorpusSearch* search) const {
  for (const auto& kv : m_searchByID)
    if (kv.second == search) return kv.first;
  return 0;
}

void tcCorpus::DropSearch(tcCorpusSearch* search) {
  const int id = FindSearchID(search);
  // Raised while the search is still in the lists, so slots can look it up by its number.
  if (id) sigSearchRemoved.Emit(id);
  search->Cancel();
  // Kept for CollectCancelled and not deleted here, since deleting would wait for a thread that
  // may still be running.
  m_cancelled.push_back(search);
  m_searches.remove(search);
  // A reused search has a number for each time it was asked for, so the whole map is walked.
  for (auto it = m_searchByID.begin(); it != m_searchByID.end();) {
    if (it->second == search)
      it = m_searchByID.erase(it);
    else
      ++it;
  }
  if (m_pCurrentSearch == search) m_pCurrentSearch = nullptr;
}

int tcCorpus::Search(const std::wstring& query, tcNode* entryCopy) {
  if (query.empty()) {
    // Search owns the entry it is given on every path: it deletes it here and when a cached search
    // matches, and otherwise hands it to the new search.
    tDeleteNode(entryCopy);
    return 0;
  }
  tsCorpusSearchOptions options;
  tCorpusSearchOptions_ReadOptions(options);
  if (m_nMaxSearches == 0) {
    // Only the current search is kept.
    if (m_pCurrentSearch) DropSearch(m_pCurrentSearch);
    auto* s = new tcCorpusSearch(this, query, entryCopy, options);
    m_pCurrentSearch = s;
    s->Start();
    m_searches.push_back(s);
    return AssignSearchID(s);
  }
  m_pCurrentSearch = nullptr;
  tcCorpusSearch* matched = nullptr;
  for (tcCorpusSearch* s : m_searches) {
    if (!matched && s->Matches(query, entryCopy, options)) {
      matched = s;
      s->Start();
      m_pCurrentSearch = s;
      // A finished search adds nothing more, so the flag is set by hand to make the display load
      // its results.
      if (s->GetWorker()) s->GetWorker()->SetResultsChanged();
    } else {
      s->Stop();
    }
  }
  if (matched) {
    // Moving the search to the back makes the front of the list the one longest unused, which is
    // the one dropped below.
    m_searches.remove(matched);
    m_searches.push_back(matched);
    tDeleteNode(entryCopy);
  } else {
    auto* s = new tcCorpusSearch(this, query, entryCopy, options);
    m_pCurrentSearch = s;
    s->Start();
    m_searches.push_back(s);
  }
  const int id = AssignSearchID(m_pCurrentSearch);
  // With a maximum of 20, the 21st search drops the oldest. The current one is last in the list
  // and the maximum is at least 1 here, so it is not the one to go.
  if (static_cast<int>(m_searches.size()) > m_nMaxSearches) {
    kwLog(L"CORPUS: Maximum cache size hit - removing one search from cache");
    DropSearch(m_searches.front());
  }
  return id;
}

void tcCorpus::ClearSearches() {
  kwLog(L"(ClearSearches(%d)(", static_cast<int>(m_searches.size()));
  kwLogIndentInc();
  m_pCurrentSearch = nullptr;
  while (!m_searches.empty()) DropSearch(m_searches.front());
  kwLogIndentDec();
}

void tcCorpus::StartCurrentSearch() {
  if (m_pCurrentSearch) m_pCurrentSearch->Start();
}

void tcCorpus::StopCurrentSearch() {
  if (m_pCurrentSearch) m_pCurrentSearch->Stop();
}

// Progress and total are both 0 without a current search, so test the total before dividing by it.
int tcCorpus::GetSearchProgress() {
  return m_pCurrentSearch && m_pCurrentSearch->GetWorker() ? m_pCurrentSearch->GetWorker()->GetProgress() : 0;
}

int tcCorpus::GetSearchTotal() {
  return m_pCurrentSearch && m_pCurrentSearch->GetWorker() ? m_pCurrentSearch->GetWorker()->GetTotal() : 0;
}

// The return value tells whether results changed since the last call, not whether there were
// errors. Of 13 errors ten are shown, three go to the log, and the last line says "... and 3
// more".
bool tcCorpus::FlushSearchErrors() {
  if (!m_pCurrentSearch || !m_pCurrentSearch->GetWorker()) return false;
  // A text the search could not read, or a query it could not run, is told
  // to the user in one message (the first ten, and how many more the log
  // has).
  const std::vector<std::wstring> errors = m_pCurrentSearch->GetWorker()->TakeErrors();
  const size_t kShown = 10;
  tcLostWorkWarnings told(nullptr);
  {
    const tcLostWorkWarnings::tcHold hold(told);
    for (size_t i = 0; i < errors.size(); ++i) {
      if (i < kShown)
        told.Warn(errors[i]);
      else
        kwLogVisibleWarning(L"%ls", errors[i].c_str());
    }
    if (errors.size() > kShown)
      told.Warn(tStrFormat(L"... and %d more (the log has them)", static_cast<int>(errors.size() - kShown)));
  }
  return m_pCurrentSearch->GetWorker()->TakeResultsChanged();
}

tsCorpusResult tcCorpus::GetResult(int n) {
  tsCorpusResult r;
  tcCorpusSearchThread* w = m_pCurrentSearch ? m_pCurrentSearch->GetWorker() : nullptr;
  if (!w || !w->GetResult(n, r)) {
    tSOFTASSERT(false, L"nResult>=0 && nResult<m_pCurrentSearch->m_pWorker->m_paResults->size()");
    return tsCorpusResult();
  }
  return r;
}

// Cuts the context at the nearest sentence breaks, leaving out the left one and keeping the right
// one. Left "It ran. The ", keyword "dog" and right " barked. Then" give "The dog barked." Without
// a break the whole context on that side is used. The blanks next to the keyword are kept.
std::wstring tcCorpus::GetResultSentence(int n) {
  tsCorpusResult r;
  tcCorpusSearchThread* w = m_pCurrentSearch ? m_pCurrentSearch->GetWorker() : nullptr;
  if (!w || !w->GetResult(n, r)) {
    tSOFTASSERT(false, L"nResult>=0 && nResult<m_pCurrentSearch->m_pWorker->m_paResults->size()");
    return std::wstring();
  }
  std::wstring left = r.sLeft, right = r.sRight;
  const int lb = tFindSentenceBreakCharacterFromEnd(left);
  if (lb >= 0) left = left.substr(static_cast<size_t>(lb) + 1);
  const int rb = tFindSentenceBreakCharacter(right);
  if (rb >= 0) right = right.substr(0, static_cast<size_t>(rb) + 1);
  size_t a = 0;
  while (a < left.size() && iswspace(left[a])) ++a;
  left.erase(0, a);
  while (!right.empty() && iswspace(right.back())) right.pop_back();
  return left + r.sKeyword + right;
}

void tcCorpus::ResortSearches() {
  kwLog(L"Corpus: - Resort");
  // Cached searches are sorted too, since Search can bring one back without sorting it again.
  for (tcCorpusSearch* s : m_searches) s->Resort();
}

void tcCorpus::CollectCancelled() {
  for (auto it = m_cancelled.begin(); it != m_cancelled.end();) {
    tcCorpusSearch* s = *it;
    // Waits for the thread to end by itself, so that the join in the destructor does not hold up
    // the caller.
    if (!s->GetWorker() || !s->GetWorker()->IsAlive()) {
      // Taken out of the list before the delete, because the destructor raises a signal whose
      // slots may call back into the corpus.
      it = m_cancelled.erase(it);
      delete s;
    } else {
      ++it;
    }
  }
}
