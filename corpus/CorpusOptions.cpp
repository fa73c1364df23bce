/*
 * Keeps the concordance search's preferences in a property store, names the result sort keys,
 * counts the words of a corpus and lists the file types offered for a folder. The preference
 * functions share one group and fall back to the program's store when given none; reading clamps
 * the numbers, so the search gets no sample step below 1. A word list is made in stages:
 * tGenerateWordlist feeds the texts to one counter, ConvertToSortedWordlist turns its counts into
 * a sorted map, and tSaveWordlist writes that map. The pattern functions take apart the strings
 * tCorpusFolderTextTypes builds.
 */
#include "corpus/CorpusOptions.h"

#include <chrono>
#include <cstdio>

#include "common/FileTargets.h"
#include "common/PreferenceStore.h"
#include "corpus/Corpus.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/props/Properties.h"
#include "fendcore/words/WordParser.h"

namespace {
const wchar_t* const kGroup = L"/Corpus/Search";
tcProperties* Store(tcProperties* store) { return store ? store : tPreferenceStore(); }
constexpr int kProgressStyle = 237;
}  // namespace

// The names and defaults here are repeated in tCorpusSearchOptions_ReadOptions, so a change to
// either has to be made in both places.
void tCorpusSearchOptions_SetupOptions(tcProperties* store) {
  tcProperties* p = Store(store);
  p->AddProperty(tTYPE_BOOL, kGroup, L"CaseSensitive", L"0", L"Case-sensitive search (default is case-insensitive)");
  p->AddProperty(tTYPE_BOOL, kGroup, L"WholeWordOnlyBoundaryTags", L"1",
                 L"Whole word only search; disable to enable partial-string matching (by automatically adding regular "
                 L"expression word boundary tags at front/back of search query). This is the default.");
  p->AddProperty(tTYPE_INTEGER, kGroup, L"MaxResults", L"10000",
                 L"Maximum number of results to display (too many may cause search to take long)");
  p->AddProperty(tTYPE_INTEGER, kGroup, L"SampleEveryNthResult", L"1",
                 L"Return only every Nth result found - for a large corpus or common search word, increasing this "
                 L"value will give results from a broader spread across the corpus (instead of only mostly from the "
                 L"first few texts)");
}

void tCorpusSearchOptions_ReadOptions(tsCorpusSearchOptions& o, tcProperties* store) {
  tcProperties* p = Store(store);
  o.bCaseSensitive = p->GetBool(kGroup, L"CaseSensitive", false);
  o.bWholeWord = p->GetBool(kGroup, L"WholeWordOnlyBoundaryTags", true);
  // Held as unsigned, so a negative value compares as a huge one and ends at the limit: -1 is
  // 4294967295, which becomes 100000000. A stored 0 passes through; the search thread raises it to
  // 1.
  const uint32_t max = p->GetInt(kGroup, L"MaxResults", 10000);
  o.nMaxResults = max > static_cast<uint32_t>(kCorpusMaxResultsLimit) ? kCorpusMaxResultsLimit
                                                                       : static_cast<int32_t>(max);
  // Read back as signed, so 0 and negative values become 1. The search takes the match count
  // modulo this step, which must not be 0.
  const int32_t step = static_cast<int32_t>(p->GetInt(kGroup, L"SampleEveryNthResult", 1));
  o.nSampleStep = step < 1 ? 1 : step;
}

void tCorpusSearchOptions_WriteSampleStep(int step, tcProperties* store) {
  Store(store)->SetInt(kGroup, L"SampleEveryNthResult", static_cast<uint32_t>(step < 1 ? 1 : step));
}

// The position in the table is the key's number, so the entries have to stay in the order of the
// sort keys: 0 the keyword, 1 to 4 the words before, 5 to 8 the words after, 9 the file path.
std::wstring tGetCorpusSortKeyName(unsigned key) {
  static const wchar_t* const kNames[] = {
      L"Search Term Match",
      L"(B1) Word Before Search Term",
      L"(B2) 2nd Word Before Search Term",
      L"(B3) 3rd Word Before Search Term",
      L"(B4) 4th Word Before Search Term",
      L"(A1) Word After Search Term",
      L"(A2) 2nd Word After Search Term",
      L"(A3) 3rd Word After Search Term",
      L"(A4) 4th Word After Search Term",
      L"Source",
  };
  return key < 10 ? kNames[key] : L"?";
}

// Whenever this returns false the list is empty, also after a cancel halfway. A true result can
// still come with an empty list, when no word reaches minCount.
bool tGenerateWordlist(tcCorpus* corpus, tCorpusWordList& out, int minCount) {
  kwLog(L"tGenerateWordlist");
  out.clear();
  if (!corpus || corpus->GetNumTexts() == 0) return false;
  tcWordCounter counter;
  counter.Reset();
  tcProgressDialog progress;
  progress.Init(g_LocEngine.FindTranslation("GENERIC_PLEASEWAIT"), std::wstring(126, L' '), 1000, kProgressStyle);
  const auto started = std::chrono::steady_clock::now();
  uint64_t bytesTotal = 0;
  // Bytes per millisecond stand for KB/s: 5000000 bytes after 2000 ms give 2500. Nothing is shown
  // during the first second, which also keeps the division away from 0 ms.
  auto speed = [&]() -> std::wstring {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                        .count();
    if (ms <= 1000) return std::wstring();
    return L"{" + tCommafyIntC(bytesTotal / static_cast<uint64_t>(ms)) + L"KB/s} ";
  };
  for (int i = 0; i < corpus->GetNumTexts(); ++i) {
    std::wstring path, encName;
    {
      // The lock is held just long enough to copy the path and the encoding name. The slow reading
      // below runs without it, and the text pointer is not used after this block.
      tcMutexLocker lock(corpus->GetLock());
      tcCorpusText* text = corpus->GetText(i);
      if (!text) continue;
      text->GetReadableFile(path, encName);
    }
    // A text whose converted copy does not exist yet has an empty path. It is passed over without
    // an error, as is a file that is missing or can't be opened.
    if (path.empty() || !tFileExists(path)) continue;
    const int n = corpus->GetNumTexts();
    // The count is asked again on each pass because the corpus can change while files are read.
    // The bar runs to 1000: the third of four texts (i = 2) shows 500.
    if (progress.ShouldUpdate() && !progress.Update(n ? i * 1000 / n : 0, speed() + path)) return false;
    const int64_t size = tGetFileSize(path);
    bytesTotal += size > 0 ? static_cast<uint64_t>(size) : 0;
    int enc = tGetEncodingByName(encName, kwDEFAULT_ENCODING);
    FILE* f = tOpenTextFile(path, enc, enc);
    if (!f) continue;
    // The counter is reset once, before the loop, and started and ended for each file, so the
    // counts add up over all texts.
    counter.CountWordsStart(true);
    std::wstring buf;
    for (;;) {
      buf.clear();
      if (tReadChars(f, enc, buf, 16384) == 0) break;
      counter.CountWordsNext(buf.data(), static_cast<int>(buf.size()));
      if (progress.ShouldUpdate()) {
        std::wstring msg = speed() + path;
        if (size > 0) {
          // The position and the size are both in bytes, while the pieces read are counted in
          // characters. The product is made in 64 bits; 300 of 1200 bytes shows 25%.
          const int64_t pos = ftell(f);
          msg += tStrFormat(L" %d%% [%ls / %ls] (%ls) [%ls %ls]", static_cast<int>(pos * 100 / size),
                            tCommafyIntC(static_cast<uint64_t>(pos)).c_str(),
                            tCommafyIntC(static_cast<uint64_t>(size)).c_str(), tCommafyIntC(bytesTotal).c_str(),
                            tCommafyIntC(counter.GetTotalNumWords()).c_str(),
                            tCommafyIntC(counter.GetNumUniqueWords()).c_str());
        }
        // A cancel has to close the file before leaving, since f is a plain FILE pointer that
        // nothing else closes.
        if (!progress.Update(n ? i * 1000 / n : 0, msg)) {
          tCloseTextFile(f);
          return false;
        }
      }
    }
    tCloseTextFile(f);
    counter.CountWordsEnd();
  }
  if (counter.GetNumUniqueWords() == 0) return false;
  return ConvertToSortedWordlist(counter, out, true, minCount);
}

// The sorting is done by the map itself as the words are inserted. The list is not cleared at the
// start, but a cancel empties it. With minCount 2, a word counted 5 times is kept and one counted
// once is left out.
bool ConvertToSortedWordlist(tcWordCounter& counter, tCorpusWordList& out, bool showProgress, int minCount) {
  const auto& words = counter.GetMapWordCount();
  if (words.empty()) return true;
  tcProgressDialog progress;
  if (showProgress) progress.Init(g_LocEngine.FindTranslation("GENERIC_PLEASEWAIT"), L"-", 10000, kProgressStyle);
  const size_t n = words.size();
  size_t k = 0;
  int last = -1;
  for (const auto& kv : words) {
    // Runs from 0 to 9999, and the dialog is updated when the value changes: with 1000000 words
    // that is once per 100 words. The early return for an empty map keeps n above 0.
    const int pos = static_cast<int>(k * 10000 / n);
    if (showProgress && pos != last) {
      last = pos;
      if (!progress.Update(pos, loc::Tr("CORPUS_SORTING"))) {
        out.clear();
        return false;
      }
    }
    ++k;
    if (kv.second >= static_cast<uint64_t>(minCount < 0 ? 0 : minCount))
      out[kv.first] = static_cast<int32_t>(kv.second);
  }
  return true;
}

bool tSaveWordlist(const tCorpusWordList& words, const std::wstring& path, tiReportMessages& messages,
                   std::wstring* why) {
  kwLog(L"tSaveWordlist");
  std::string text;
  for (const auto& kv : words) text += tToUTF8(kv.first) + "," + std::to_string(kv.second) + "\n";
  // Written whole: a file replaced stays as it was when the write fails.
  std::wstring error;
  if (tWriteChosenFile(path, text, error, messages)) return true;
  if (why) *why = error;
  return false;
}

// tCorpusTextTypePatternList depends on the form of these strings: the first "(" opens the
// patterns and the last character is the closing ")". A description must therefore hold no "(" of
// its own.
std::vector<std::wstring> tCorpusFolderTextTypes() {
  const std::wstring text = g_LocEngine.FindTranslation("FILETYPE_TEXT");
  return {text + L" (*.txt)",
          L"HTML (*.html;*.htm)",
          L"PDF (*.pdf)",
          L"Microsoft Word (*.doc;*.docx;*.rtf)",
          text + L" (*.txt;*.pdf;*.htm;*.html;*.doc;*.docx;*.rtf;*.mobi;*.chm;*.epub;*.odt;*.fb2;*.srt)",
          g_LocEngine.FindTranslation("FILETYPE_CORPUS_ENCRYPTED") + L" (*.tecrypt)",
          g_LocEngine.FindTranslation("FILETYPE_CORPUS_TAGGED") + L" (*.pos)",
          L"MOBI (*.mobi)",
          L"CHM (*.chm)",
          L"EPUB (*.epub)",
          L"FictionBook (*.fb2)",
          L"OpenDocument Text (*.odt)",
          L"SRT Subtitles (*.srt)",
          g_LocEngine.FindTranslation("FILETYPE_ALL") + L" (*.*)"};
}

// Takes what lies between the first "(" and the last character. In "PDF (*.pdf)" the parenthesis
// is at 4 and the length is 11, so 5 characters from 5 on give "*.pdf". Without a "(", or with
// nothing after it, the result is empty.
std::wstring tCorpusTextTypePatternList(const std::wstring& choice) {
  const size_t open = choice.find(L'(');
  if (open == std::wstring::npos || choice.size() < open + 2) return std::wstring();
  return choice.substr(open + 1, choice.size() - open - 2);
}

std::vector<std::wstring> tCorpusSplitPatterns(const std::wstring& list) {
  std::vector<std::wstring> fields, out;
  tStrTok(list, fields, L";");
  for (const std::wstring& f : fields)
    if (!f.empty()) out.push_back(f);
  return out;
}
