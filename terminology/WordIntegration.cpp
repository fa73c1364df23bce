#include "terminology/WordIntegration.h"

#include "common/CommandRegistry.h"

#include "terminology/TermbaseWalk.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "common/DocumentHelpers.h"
#include "common/HtmlPages.h"
#include "common/PageHeader.h"
#include "common/RequestLoad.h"
#include "common/ValuePatterns.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/System.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/log/Debug.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/model/Users.h"
#include "fendcore/filter/Filter.h"
#include "fendcore/render/Render.h"
#include "fendcore/styles/Colours.h"
#include "fendcore/styles/Styles.h"
#include "office/ControlExcel.h"
#include "office/Office.h"
#include "search/MultiDocManager.h"

tiWordSource::~tiWordSource() = default;

// ---------------------------------------------------------------- word processor

tcMSWord::tcMSWord(std::wstring pipe) : m_sPipe(pipe.empty() ? tOfficePipeName() : std::move(pipe)) {}

// Checks the office runtime and keeps no connection: GetWordText and InsertText each fetch the
// running application anew, and both refuse to work until this has succeeded.
bool tcMSWord::Init() {
  tcDebugInfo scope("CMSWord::Init");
  m_bInitialised = tOfficeRuntimeReady(m_sProblem);
  if (!m_bInitialised) kwLogError(L"WARNING: Failed to initialize Word automation control (%ls)", m_sProblem.c_str());
  return m_bInitialised;
}

// Appends one word to words without clearing it. The sentence and its positions are filled in when
// at most one character is selected; with a longer selection they stay empty and -1. The word is
// pushed last, so a false return leaves words untouched, though sentence and the positions may
// already be changed; Tick resets them in that case.
bool tcMSWord::GetWordText(std::vector<std::wstring>& words, std::wstring& sentence, int& sentenceStart,
                           int& sentenceEnd, int& caretInSentence) {
  tcDebugInfo scope("CMSWord::GetWordText");
  if (!m_bInitialised) return false;
  std::unique_ptr<tiWordApplication> app = tGetActiveWordApplication(m_sPipe, m_sProblem);
  if (!app) return false;
  try {
    std::unique_ptr<tiWordSelection> selection = app->Selection(m_sProblem);
    if (!selection) {
      tcLog::LogStr("Delete WordApp", false);
      tcStopWatch watch;
      // Released here rather than at the end of the scope, so that the stop watch measures how
      // long letting go takes.
      app.reset();
      kwLog(L"Delete WordApp:Done:Took %dms", static_cast<int>(watch.Time()));
      return false;
    }
    sentence.clear();
    // -1 means that no sentence is known. Lookup searches no phrases around the caret as long as
    // the caret position is negative.
    sentenceStart = sentenceEnd = caretInSentence = -1;
    std::wstring word = selection->Text();
    tStrTrimR(word);
    tStrTrimL(word);
    if (word.size() <= 1) {
      // The word at the caret (a one-character selection counts as the
      // caret): the word after it, else the one that ends there.
      std::unique_ptr<tiWordRange> range = selection->Range();
      if (!range) {
        m_sProblem = std::wstring(kWordProcessorName) + L" has no text selected.";
        return false;
      }
      // The caret has to be read before the first Expand, which moves the range's start to the
      // start of the word.
      const long caret = range->Start();
      range->Expand(teWordUnit::Word);
      word = range->Text();
      tStrTrim(word);
      // Nothing but white space at the caret, as behind the last word of a paragraph: the start
      // goes back one character and the range is expanded again, which takes in the word that ends
      // there. At position 0 there is nothing in front to step back to.
      if (word.empty() && range->Start() > 0) {
        range->SetStart(range->Start() - 1);
        range->Expand(teWordUnit::Word);
        word = range->Text();
        tStrTrim(word);
      }
      tcDebugInfo sentenceScope("DCWordGetSentenceInfo");
      // The range is reused and grows from the word to its sentence, so the word must have been
      // copied out by now.
      range->Expand(teWordUnit::Sentence);
      sentence = range->Text();
      kwLogN(L"[Sentence:%ls]", sentence.substr(0, 512).c_str());
      tStrTrim(sentence);
      if (!sentence.empty()) {
        const long start = range->Start(), end = range->End();
        sentenceStart = static_cast<int>(start);
        sentenceEnd = static_cast<int>(end);
        kwLogN(L"[SentenceSTART]:%d ", sentenceStart);
        kwLogN(L"[SentenceEND]:%d", sentenceEnd);
        // The caret's offset in the sentence, kept inside the range and then inside the trimmed
        // text. With start 100, end 121, 19 characters left after trimming and the caret at 121,
        // the offset is 21 and becomes 18, the last character.
        long relative = std::min(std::max(caret, start), end) - start;
        if (relative >= static_cast<long>(sentence.size())) relative = static_cast<long>(sentence.size()) - 1;
        caretInSentence = static_cast<int>(relative);
        kwLogN(L"(RelPos=%d)", caretInSentence);
      }
    }
    if (word.size() > kMaxWordLength) word.resize(kMaxWordLength);
    // An empty word is pushed too and counts as success; Tick then keeps the word it had before.
    words.push_back(word);
    m_sProblem.clear();
    return true;
  } catch (const tcOfficeError& e) {
    kwLogError(L"CMSWord::GetWordText: %hs", e.what());
    m_sProblem = std::wstring(kWordProcessorName) + L" did not answer: " + tFromUTF8(e.what());
    return false;
  }
}

// Puts the text behind the selection and leaves the selected text in place; with a bare caret it
// goes in at the caret. On failure m_sProblem holds the reason for the page to show.
bool tcMSWord::InsertText(const std::wstring& text) {
  tcDebugInfo scope("CMSWord::InsertText");
  tcLog::Log(L"CMSWord::InsertText");
  kwLog(L"InsertText:%ls", text.c_str());
  if (!m_bInitialised) return false;
  std::unique_ptr<tiWordApplication> app = tGetActiveWordApplication(m_sPipe, m_sProblem);
  if (!app) return false;
  try {
    std::unique_ptr<tiWordSelection> selection = app->Selection(m_sProblem);
    std::unique_ptr<tiWordRange> range = selection ? selection->Range() : nullptr;
    if (!range) {
      // Without a selection m_sProblem is left alone, because Selection was handed it for its own
      // message.
      if (selection) m_sProblem = std::wstring(kWordProcessorName) + L" has no text selected to insert after.";
      return false;
    }
    range->InsertAfter(text);
    m_sProblem.clear();
    return true;
  } catch (const tcOfficeError& e) {
    kwLogError(L"CMSWord::InsertText: %hs", e.what());
    m_sProblem = std::wstring(kWordProcessorName) + L" did not answer: " + tFromUTF8(e.what());
    return false;
  }
}

// Keeps the word and notes its index when the caret lies on it, the end not included: a word at 4
// with length 5 takes carets 4 to 8. A caret at 9, on the space behind it, matches no word, and
// m_nCurrentWord stays as it was. The index is the list's size before the push, and a null word is
// stored as empty text so that the indexes stay in step.
void tcSentenceParser::GotWord(const wchar_t* word, int start, int length) {
  if (start <= m_nCaret && m_nCaret < start + length) m_nCurrentWord = static_cast<int>(m_aWords.size());
  m_aWords.push_back(word ? word : L"");
}

void tcSentenceParser::Parse(const std::wstring& sentence, int caret) {
  // The caret and the emptied results must be in place before the parsing starts, since GotWord
  // compares with the one and appends to the other.
  m_nCaret = caret;
  m_nCurrentWord = -1;
  m_aWords.clear();
  Start(nullptr, false);
  ParseWordsNext(sentence);
  ParseWordsEnd();
}

// ---------------------------------------------------------------- phrases, placement, links

std::vector<tsWordPhrase> tWordPhrases(const std::vector<std::wstring>& words, int c) {
  // Joins the word at c with its neighbours to phrases of two words or more. For the words a b c d
  // and c = 1 the result is "a b", "a b c", "a b c d", "b c", "b c d". The order matters to
  // Lookup, which stops when its time is used up: the phrases that run to the right alone are the
  // first to be dropped.
  std::vector<tsWordPhrase> out;
  const int n = static_cast<int>(words.size());
  // An index of -1, from a caret that lies on no word, gives no phrases.
  if (c < 0 || c >= n) return out;
  auto join = [&](int from, int to) {
    std::wstring s;
    for (int i = from; i <= to; ++i) {
      if (i > from) s += L" ";
      s += words[i];
    }
    while (!s.empty() && iswspace(s.back())) s.pop_back();
    return s;
  };
  // At most 10 words on either side, which limits the list to 10 * 11 + 10 = 120 phrases.
  const int L = std::min(c, 10), R = std::min(n - c - 1, 10);
  for (int l = 1; l <= L; ++l) {
    out.push_back({L"L", join(c - l, c)});
    for (int r = 1; r <= R; ++r) out.push_back({L"BOTH", join(c - l, c + r)});
  }
  for (int r = 1; r <= R; ++r) out.push_back({L"R", join(c, c + r)});
  return out;
}

tsWordRect tPlaceWordWindow(int x, int y, int w, int h, int left, int top, int right, int bottom) {
  tsWordRect r;
  // A size of -1 in either direction replaces both by 320 x 200, while a single value below 30 is
  // replaced on its own.
  if (w == -1 || h == -1) {
    w = 320;
    h = 200;
  } else {
    if (w < 30) w = 320;
    if (h < 30) h = 200;
  }
  // A position outside the area sends the window to a corner: the upper right one when the area
  // starts below the screen's top, the lower left one when it starts right of the screen's left
  // edge, else the lower right one. In an area of 1920 x 1040 from 0, 0 a window of 320 x 200 with
  // x = -1 lands at 1600, 840.
  if (x < 0 || y < 0 || x >= right || y >= bottom) {
    if (top >= 1) {
      x = right - w;
      y = top;
    } else if (left >= 1) {
      x = left;
      y = bottom - h;
    } else {
      x = right - w;
      y = bottom - h;
    }
  }
  // A window that sticks out is made smaller, not moved: at x = 1800 with a right edge of 1920 a
  // width of 320 becomes 120.
  if (x + w > right) w = right - x;
  if (y + h > bottom) h = bottom - y;
  r.x = x;
  r.y = y;
  r.w = w;
  r.h = h;
  return r;
}

std::string tRewriteWordLinks(const std::string& html, int section, uint32_t entryID) {
  const std::string s = std::to_string(section);
  const std::string l = "plov://[" + s + "]L";
  const std::string a = "plov://[" + s + "]L[" + std::to_string(entryID) + "]A";
  std::string out;
  out.reserve(html.size());
  for (size_t i = 0; i < html.size();) {
    if (html.compare(i, 8, "plov://L") == 0) {
      out += l;
      i += 8;
    } else if (html.compare(i, 8, "plov://A") == 0) {
      out += a;
      i += 8;
    } else {
      out += html[i++];
    }
  }
  return out;
}

bool tParseWordSectionLink(const std::wstring& address, int& section, uint32_t& entryID, std::wstring& rest) {
  const size_t open = address.find(L'[');
  const size_t close = open == std::wstring::npos ? open : address.find(L']', open);
  if (close == std::wstring::npos || close == open + 1) return false;
  const std::wstring digits = address.substr(open + 1, close - open - 1);
  // Digits alone, and six at most, so that the number fits an int.
  if (!std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }) ||
      digits.size() > 6)
    return false;
  section = tStringToInt(digits);
  rest = address.substr(0, open) + address.substr(close + 1);
  entryID = 0;
  const size_t l = rest.find(L"L[");
  if (l != std::wstring::npos) {
    const size_t end = rest.find(L']', l);
    if (end != std::wstring::npos) {
      entryID = static_cast<uint32_t>(tStringToInt(rest.substr(l + 2, end - l - 2)));
      rest = rest.substr(0, l) + rest.substr(end + 1);
    }
  }
  return true;
}

// ---------------------------------------------------------------- lookup

bool tcWordLookup::SetOption(const std::wstring& name, bool on) {
  // An unknown name returns false and changes nothing. A known one asks for a new lookup even when
  // the option already had that value.
  if (name == L"SubentrySearch") bSubentrySearch = on;
  else if (name == L"UseFilters") bUseFilters = on;
  else if (name == L"ExcelOn") {
    // Switched off, the spreadsheet is no longer read, so its last value is dropped here;
    // otherwise Lookup would go on searching for it.
    bExcelOn = on;
    if (!on) m_sExcelValue.clear();
  } else if (name == L"WordOn") bWordOn = on;
  else if (name == L"IncludeIncomplete") bIncludeIncomplete = on;
  else if (name == L"SearchAllTermLanguages") bSearchAllTermLanguages = on;
  else return false;
  // Any value from 1 to 200 runs out at the next Tick, which then forgets the last word and looks
  // everything up again.
  m_nCountdown = 1;
  return true;
}

// True means that a new page is in m_sPage. False means that nothing changed or that the page was
// given up, and m_sPage is then still the previous one.
bool tcWordLookup::Tick() {
  tcDebugInfo scope("DlgWordTick");
  std::wstring word, sentence;
  int start = -1, end = -1, caret = -1;
  std::wstring problem;
  if (bWordOn && m_pSource && m_pSource->IsInitialised()) {
    std::vector<std::wstring> words;
    tcStopWatch watch;
    if (m_pSource->GetWordText(words, sentence, start, end, caret)) {
      tMultiDocuments().TimingStats().Set(L"Word.GetWordText", watch.Time());
      if (!words.empty()) word = words[0];
    } else {
      // A failed read may have left part of a sentence behind, so the values go back to "no
      // sentence".
      sentence.clear();
      start = end = caret = -1;
    }
  }
  // With the switch off, the problem of a source that works is not asked for and a note on the
  // page disappears; a source that could not be initialised shows its problem either way.
  if (m_pSource && (bWordOn || !m_pSource->IsInitialised())) problem = m_pSource->GetProblem();
  // What keeps the word processor away is on the page: a change shows.
  if (problem != m_sWordProblem) {
    m_sWordProblem = problem;
    m_bRebuild = true;
  }
  // A stress test now and then looks up words of its own and flips options.
  const bool stress = tIsStressTestRunning();
  static const wchar_t* const kTestWords[] = {L"the",   L"house", L"term",   L"entry", L"dog",
                                              L"big",   L"word",  L"search", L"test",  L"a"};
  if (stress && m_Random() % 100 < 3) word = kTestWords[m_Random() % 10];
  // Each call takes 200 off, and the reload falls due at the call that finds 200 or less: from 500
  // the calls see 500, 300 and 100, and the third one acts. The remembered word and sentence are
  // forgotten then, so that the same text counts as new and is searched with the present options.
  if (m_nCountdown > 0) {
    const bool due = m_nCountdown <= 200;
    m_nCountdown -= 200;
    if (due) {
      m_nCountdown = -1;
      m_sLastWord.clear();
      m_sLastSentence.clear();
      m_nLastStart = m_nLastEnd = m_nLastCaret = -1;
      m_bRebuild = true;
      m_aResultStrings.clear();
    }
  }
  // The caret counts as well as the sentence, because the phrases are built around it: a step to
  // the next character rebuilds the page even if the word stays the same.
  if (sentence != m_sLastSentence || start != m_nLastStart || end != m_nLastEnd || caret != m_nLastCaret) {
    m_bRebuild = true;
    m_sLastSentence = sentence;
    m_nLastStart = start;
    m_nLastEnd = end;
    m_nLastCaret = caret;
  }
  if (stress) {
    for (bool* option : {&bSubentrySearch, &bUseFilters, &bIncludeIncomplete})
      if (m_Random() % 1000 < 10) {
        *option = !*option;
        // The countdown was already handled above, so a flipped option takes effect at the next
        // call.
        m_nCountdown = 1;
      }
    if (++m_nStressTicks % 11 == 0) m_bRebuild = true;
  }
  // An empty word does not replace the last one, so the results stay on the page when there is no
  // word at the caret or the read failed.
  if (!word.empty() && word != m_sLastWord) {
    m_bRebuild = true;
    m_sLastWord = word;
  }
  // Must run before the test of m_bRebuild, since a new cell value or a new problem sets it.
  if (bExcelOn) ReadSpreadsheet(stress);
  if (!m_bRebuild) return false;
  m_bRebuild = false;
  // RenderEntry numbers its links by the size of this list, so it has to be empty before the page
  // is built.
  m_aResultStrings.clear();
  Lookup();
  std::string page;
  tcStopWatch built;
  // Built in a local string, so that a page given up half way does not touch the one in m_sPage.
  if (!BuildPage(page)) {
    kwLog(L"Word: page abandoned (an entry could not be loaded or went meanwhile)");
    return false;
  }
  tMultiDocuments().TimingStats().Set(L"Word.GenHTML", built.Time());
  m_sPage = std::move(page);
  return true;
}

// Reads the active cell through a control that lives for this one call, and asks for a rebuild
// when the value or the problem differs from the last one.
void tcWordLookup::ReadSpreadsheet(bool stress) {
  tcDebugInfo scope("DoExcel");
  tcStopWatch watch;
  tcControlExcel excel(m_sSpreadsheetPipe);
  std::wstring problem;
  if (excel.Init()) {
    const std::wstring value = excel.GetActiveCellValue();
    // An empty cell, or one that could not be read, keeps the last value, as an empty word does in
    // Tick.
    if (!value.empty() && value != m_sExcelValue) {
      m_sExcelValue = value;
      m_bRebuild = true;
    }
  }
  problem = excel.GetProblem();
  excel.Done();
  tMultiDocuments().TimingStats().Set(L"Excel.GetCellValue", watch.Time());
  static const wchar_t* const kTestValues[] = {L"cell", L"house", L"term", L"value", L"dog",
                                               L"sheet", L"word", L"row", L"test", L"a"};
  if (stress && m_Random() % 100 < 3) {
    m_sExcelValue = kTestValues[m_Random() % 10];
    m_bRebuild = true;
  }
  if (problem != m_sExcelProblem) {
    m_sExcelProblem = problem;
    m_bRebuild = true;
  }
}

tsWordSearch tcWordLookup::SearchOptions() const {
  tsWordSearch how;
  how.allTermLanguages = bSearchAllTermLanguages;
  how.useFilters = bUseFilters;
  how.includeIncomplete = bIncludeIncomplete;
  how.subentries = bSubentrySearch;
  return how;
}

namespace {

// A link of the window's bar ("plov://DOCOMMAND/<word>") with the label
// and help of the bar's command; "" where it is not declared.
std::string BarAnchor(const tcCommandRegistry& commands, const char* name, const char* word) {
  const tsCommandLinkTexts t = tCommandLinkTexts(commands, name);
  return t.found ? "<a href=\"plov://DOCOMMAND/" + std::string(word) + "\"" + t.Title() + ">" + t.label + "</a>" : "";
}

// Whether the document may be searched: not while its user management has
// active users and nobody is logged on.
bool MaySearch(const tcDocument* doc) {
  return doc && !(tUserManagementApplies(doc) && !doc->GetUserManager()->GetCurrentUser());
}

}  // namespace

void tcWordLookup::Lookup() {
  // Matches are collected in the order the page shows them: the open document for the word and the
  // cell value, then the phrases around the caret, then the loaded documents for the word and the
  // cell value. BuildPage stops at 200, so what comes late may be counted without being shown.
  m_aMatches.clear();
  m_aPhrasesSearched.clear();
  tcDocument* doc = CurrentDocument ? CurrentDocument() : nullptr;
  const tsWordSearch how = SearchOptions();
  // Search and SearchLoaded, when set, take the place of the built-in searches. A null key leaves
  // a single search out of the timing statistics; phrases are searched that way and timed together
  // as SentenceSearch.
  auto search = [&](const std::wstring& text, const wchar_t* key) {
    tcStopWatch watch;
    if (Search)
      Search(text, m_aMatches);
    else if (MaySearch(doc))
      tWordSearchDocument(doc, text, how, m_aMatches);
    if (key) tMultiDocuments().TimingStats().Set(std::wstring(key) + L":" + text, watch.Time());
  };
  auto searchLoaded = [&](const std::wstring& text, const wchar_t* key) {
    tcStopWatch watch;
    if (SearchLoaded)
      SearchLoaded(text, m_aMatches);
    else
      tWordSearchLoadedDocuments(text, how, m_aMatches);
    if (key) tMultiDocuments().TimingStats().Set(key, watch.Time());
  };
  // A cell value equal to the word is not searched a second time, which would list its matches
  // twice.
  const bool excel = !m_sExcelValue.empty() && m_sExcelValue != m_sLastWord;
  if (!m_sLastWord.empty()) search(m_sLastWord, L"Search_WordText");
  if (excel) search(m_sExcelValue, L"Search_ExcelValue");
  if (!m_sLastSentence.empty() && m_nLastCaret >= 0) {
    kwLog(L"[[[nRelCursorPos=%d sentence=%ls]]]", m_nLastCaret, m_sLastSentence.substr(0, 512).c_str());
    // Phrases around the caret share a time budget: a phrase starting after
    // it has run out is not searched (nor any after it).
    const std::function<int64_t()> clock = Clock ? Clock : [] {
      // The steady clock is not moved by a change of the system time, so such a change cannot use
      // up or stretch the budget.
      return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now().time_since_epoch())
                                      .count());
    };
    const int64_t start = clock();
    tcSentenceParser parser;
    parser.Parse(m_sLastSentence, m_nLastCaret);
    kwLog(L"[NUMWORDS=%d CurrentWordIndex=%d]", static_cast<int>(parser.m_aWords.size()), parser.m_nCurrentWord);
    for (const tsWordPhrase& p : tWordPhrases(parser.m_aWords, parser.m_nCurrentWord)) {
      // Checked between phrases and not during a search: a phrase that has begun is finished in
      // both the open and the loaded documents, and the total may exceed the budget by that much.
      if (clock() - start > kPhraseBudgetMs) break;
      kwLog(L"COMBINATION_%ls[[[%ls]]]", p.kind.c_str(), p.text.c_str());
      m_aPhrasesSearched.push_back(p.text);
      search(p.text, nullptr);
      searchLoaded(p.text, nullptr);
    }
    const int64_t took = clock() - start;
    kwLog(L"SENTENCE SEARCH TOOK:%d", static_cast<int>(took));
    tMultiDocuments().TimingStats().Set(L"SentenceSearch", took);
  }
  if (!m_sLastWord.empty()) searchLoaded(m_sLastWord, L"MDMSearch_WordText");
  if (excel) searchLoaded(m_sExcelValue, L"MDMSearch_ExcelValue");
}

namespace {

// A search option's switch: a variant of the window's option command,
// named by its catalogue key (its help the key with "2"), with the state
// it is in; none where the window declares no option command.
std::string Toggle(const tcCommandRegistry& commands, const char* key, const char* option, bool on) {
  if (!tPageWordTexts(commands, "word_integration", L"OPTION").found) return std::string();
  // The label tells the present state and the address asks for the opposite: with filters on, the
  // link ends in "UseFilters/OFF".
  return "<a title=\"" + loc::TrHtml((std::string(key) + "2").c_str()) + "\" href=\"plov://OPTION/" + option + "/" +
         (on ? "OFF" : "ON") + "\">" + loc::TrHtml(key) + ": " + loc::TrHtml(on ? "GENERIC_ON" : "GENERIC_OFF") + "</a>";
}

// The title of a box's program icon: the catalogue's text, the program's
// name in it.
std::string IconTitle(const char* key, const wchar_t* program) {
  return tEscapeHTMLUTF8(tFormatCatalogText(loc::Tr(key), {program}));
}

// Shows both words, the present state as plain text and the other one as the link that switches to
// it.
std::string Switch(const char* option, bool on) {
  std::string s = "<span style=\"font-size:0.8em\">";
  s += on ? "ON" : std::string("<a href=\"plov://OPTION/") + option + "/ON\">ON</a>";
  s += "&nbsp;";
  s += on ? std::string("<a href=\"plov://OPTION/") + option + "/OFF\">OFF</a>" : "OFF";
  return s + "</span> ";
}

// Why a program does not answer, under its box: its lines as they are
// (the command line to start it among them).
std::string ProblemNote(const std::wstring& problem) {
  std::string note = "<div style=\"font-size:0.85em;color:#AD0000\"><br>";
  // Escaped before the line feeds become tags; the other way round the "<br>" would show as text.
  std::string text = tEscapeHTMLUTF8(problem);
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) text.replace(at, 1, "<br>");
  return note + text + "</div>";
}

const char* const kBox = "<div style=\"box-shadow:0.2em 0.2em 0.5em #808080;margin:0.4em;padding:0.2em;border:1px dotted grey;\">";
const char* const kEntryBox =
    "<div style=\"border:1px dotted grey;box-shadow:0.1em 0.1em 0.3em #808080;margin:0.5em 0.3em 0.5em 0.3em;\">";

}  // namespace

// Only an sColourB of six characters is judged. If it is darkish, links get a fixed light blue; in
// every other case, also without a document, they keep the browser's colour, and the keepcolor
// class lets a term's link take the colour of the term's style.
std::string tWordPaneCSS(const tcDocument* doc) {
  const tcStyles* styles = doc ? doc->GetCurrentStyles() : nullptr;
  const tcStyleElement* entry = styles ? styles->FindElementStyle(4) : nullptr;
  if (entry && entry->sColourB.size() == 6 && tIsColourDarkish(entry->sColourB))
    return "a{color:#5060FF;text-decoration:none;}\r\na:hover{color:#5060FF;text-decoration:underline}";
  return "a.keepcolor{color:inherit;}a{text-decoration:none;}\r\na:hover{text-decoration:underline}";
}

// Writes the whole page: the bar, the spreadsheet box, the word box and the matches. It returns
// false when RenderEntry gives up on an entry, and page is then incomplete and must not be shown.
bool tcWordLookup::BuildPage(std::string& page) {
  tcDocument* doc = CurrentDocument ? CurrentDocument() : nullptr;
  const bool termbase = doc && tIsTermDocument(doc);
  page.clear();
  const std::string css = tWordPaneCSS(doc);
  tHTMLPageHeader(page, "-", false, "style=\"font-family:Arial;margin:6px;font-size:1em;margin-top:2px\"", nullptr,
                  nullptr, css.c_str(), nullptr, doc ? doc->GetCurrentStyles() : nullptr);
  page += "<p style=\"margin-left:9px\">";
  // Gives an empty address when no image folder is set, the file is not there or no FileURL is
  // set; the icon is then left out.
  auto picture = [&](const wchar_t* file) {
    const std::wstring path = m_sImageFolder.empty() ? std::wstring() : tPathCombineW(m_sImageFolder, file);
    return !path.empty() && tFileExists(path) && FileURL ? tToUTF8(FileURL(path)) : std::string();
  };
  page += "<div style=\"border-bottom:1px solid blue;padding-left:8px;padding-bottom:2px\">";
  const std::string wordIcon = picture(L"MicrosoftWord.png");
  if (!wordIcon.empty())
    page += "<img src=\"" + wordIcon + "\" border=0 width=16 height=16 style=\"display:inline-block\">&nbsp;";
  // The bar's links show their commands' labels and help (the main
  // window's link the program's name).
  const tsCommandLinkTexts open = tPageWordTexts(m_Commands, "word_integration", L"OPEN");
  page += "[ ";
  if (open.found) page += "<a href=\"plov://OPEN/\"" + open.Title() + ">" + tEscapeHTMLUTF8(m_sAppName) + "</a> | ";
  for (const std::string& link : {tPageWordAnchor(m_Commands, "word_integration", L"CLOSE", "plov://CLOSE/"),
                                  BarAnchor(m_Commands, "word_integration.multi_document_search", "MDM")})
    if (!link.empty()) page += link + " | ";
  page += Toggle(m_Commands, "WORD_INTEGRATION_USE_FILTERS", "UseFilters", bUseFilters) + " | " +
          Toggle(m_Commands, "WORD_INTEGRATION_INCLUDE_INCOMPLETE", "IncludeIncomplete", bIncludeIncomplete);
  // A termbase offers the switch for term languages where other documents offer the one for
  // subentries, because tWordSearchDocument looks at term fields in the first case and at
  // headwords in the second.
  if (termbase)
    page += " | " + Toggle(m_Commands, "WORD_INTEGRATION_ALL_TERM_LANGUAGES", "SearchAllTermLanguages",
                           bSearchAllTermLanguages);
  else
    page += " || " + Toggle(m_Commands, "WORD_INTEGRATION_SUBENTRY_SEARCH", "SubentrySearch", bSubentrySearch);
  page += " ]";
  // Names the field by which the termbase is indexed. With SearchAllTermLanguages off it is the
  // one field tWordSearchDocument compares.
  if (termbase)
    if (const tcAttribute* a = tIndexByOf(doc))
      if (a->GetOwnerElement()) page += " <b>" + tEscapeHTMLUTF8(a->GetOwnerElement()->GetName()) + "</b>";
  page += "</div>";

  page += kBox + Switch("ExcelOn", bExcelOn);
  const std::string excelIcon = picture(L"Excel.png");
  if (!excelIcon.empty())
    page += "<img  src=\"" + excelIcon +
            "\" border=0 width=16 height=16 style=\"display:inline-block\" title=\"" +
            IconTitle("WORD_INTEGRATION_SPREADSHEET_ICON", kSpreadsheetName) + "\">&nbsp;";
  page += "<strong>";
  page += m_sExcelValue.empty() ? std::string()
                                : "<a href=\"plov://DOCOMMAND/EXCELVALUE_MENU\">" + tEscapeHTMLUTF8(m_sExcelValue) + "</a>";
  page += "</strong>";
  // The problem stays remembered after the spreadsheet is switched off, so the switch is tested
  // here. The word processor's note below needs no such test, as Tick itself empties that problem.
  if (bExcelOn && !m_sExcelProblem.empty()) page += ProblemNote(m_sExcelProblem);
  page += "</div>";

  page += kBox + Switch("WordOn", bWordOn);
  if (!wordIcon.empty())
    page += "<img src=\"" + wordIcon +
            "\" border=0 width=16 height=16 style=\"display:inline-block\" title=\"" +
            IconTitle("WORD_INTEGRATION_WORD_ICON", kWordProcessorName) + "\">&nbsp;";
  const bool haveWord = !m_sLastWord.empty();
  page += "<strong>";
  page += haveWord ? "<a href=\"plov://DOCOMMAND/WORDVALUE_MENU\">" + tEscapeHTMLUTF8(m_sLastWord) + "</a>" : std::string();
  page += "</strong> &middot; ";
  // Without a word the searches are their labels alone.
  for (const auto& search : {std::make_pair("word_integration.search_f6", "F6"), std::make_pair("word_integration.search_f3", "F3")}) {
    if (std::string(search.second) == "F3") page += " &middot; ";
    page += haveWord ? BarAnchor(m_Commands, search.first, search.second)
                     : tCommandLinkTexts(m_Commands, search.first).label;
  }
  if (!m_sWordProblem.empty()) page += ProblemNote(m_sWordProblem);
  page += "</div>";

  if (m_aMatches.empty()) {
    // Remembers the word for which nothing was found, the one the note with the ADD link names.
    // Pages with matches leave it unchanged.
    m_sAddWord = m_sLastWord;
    page += "<div style=\"border-bottom:1px solid blue;color:#AD0000;padding-top:2px;padding-bottom:2px\"><b>" +
            tEscapeHTMLUTF8(m_sLastWord) + "</b>: " + loc::TrHtml("WORD_INTEGRATION_NO_RESULTS") + " [ " +
            tPageWordAnchor(m_Commands, "word_integration", L"ADD", "plov://ADD/") + " ]";
    // The options that may have kept results away.
    if (bUseFilters) page += " " + loc::TrHtml("WORD_INTEGRATION_FILTERS_ARE_ON");
    if (!bIncludeIncomplete) page += " " + loc::TrHtml("WORD_INTEGRATION_INCOMPLETE_IS_OFF");
    page += "</div>";
    // The matches of the last successful page are repeated from their stored HTML, without
    // searching or rendering again.
    if (!m_sLastMatchesHtml.empty()) page += "<p>" + loc::TrHtml("WORD_INTEGRATION_LAST_MATCHES") + "</p>" + m_sLastMatchesHtml;
  } else {
    std::string block = "<div style=\"border-bottom:1px solid blue;padding-top:2px;padding-bottom:2px\">";
    const int n = static_cast<int>(m_aMatches.size());
    // At most 200 matches are written, but the numbering tells the full count, as in "200/350". A
    // match without a document is skipped and keeps its number, so that i remains the position in
    // m_aMatches which the menu link carries.
    for (int i = 0; i < n && i < 200; ++i) {
      const tsWordMatch& m = m_aMatches[i];
      if (!m.doc) continue;
      block += "<strong>" + std::to_string(i + 1) + "/" + std::to_string(n) + ": ";
      block += m.headword.empty() ? "&middot;"
                                  : "<a href=\"plov://TEXT_COMMAND_MENU/" + std::to_string(i) + "\">" +
                                        tEscapeHTMLUTF8(m.headword) + "</a>";
      block += "</strong><br>";
      if (!m.path.empty()) block += "<div style=\"font-size:0.8em\">" + tEscapeHTMLUTF8(m.path) + "</div>";
      // Matches from the loaded documents can bring their lines along; these are formatted
      // directly and no entry is rendered.
      if (!m.lines.empty()) {
        std::wstring lines;
        tcResultsHTMLGenerator::GenerateLines(lines, i, m.lines);
        block += kEntryBox + tToUTF8(lines) + "</div>";
        continue;
      }
      if (!m.node) continue;
      std::string entry;
      // One entry that is gone ends the whole page. The stored matches are replaced after the
      // loop, so they are still those of the last complete page.
      if (!RenderEntry(m, doc, entry)) return false;
      block += kEntryBox + tRewriteWordLinks(entry, m.section, m.node->GetID()) + "</div>";
    }
    block += "</div>";
    m_sLastMatchesHtml = block;
    page += block;
  }
  const std::string wp = tToUTF8(kWordProcessorName);
  page += "</p><p><i>Please avoid closing " + wp + " while this window is open. Please close this tool first, then " +
          wp + ".</i></p></body></html>";
  return true;
}

namespace {

// The output generator of the pane's entry renderings.
class tcHTMLGeneratorCustom : public tcHTMLGenerator {};

SExportOptions PaneExportOptions() {
  SExportOptions o;
  o.bNotes = o.bTimestamps = o.bHyperlink = o.bIncompleteMarker = o.bFrequency = false;
  o.bUnderlineLinks = o.bClickToSelect = false;
  o.bExpandTildes = o.bEntities = o.bNoTransforms = o.bShowAll = true;
  return o;
}

}  // namespace

// False means that the entry could not be loaded or has gone. A missing exporter, or one that
// fails to start, returns true with out unchanged, which BuildPage shows as an empty box.
bool tcWordLookup::RenderEntry(const tsWordMatch& m, const tcDocument* current, std::string& out) {
  tcDocument* doc = const_cast<tcDocument*>(m.doc);
  tcEntry* entry = tGetNodeEntry(m.node);
  // The open document's entry is loaded first (a database document keeps
  // only some in memory); an entry deleted meanwhile ends the page.
  tcNodeSet guard;
  // The node goes into the set before the load, so that the set can tell afterwards whether it
  // still exists. Nothing may use m.node between the load and that test.
  guard.AddNode(m.node);
  if (doc == current && entry && !tRequestLoadSafe(entry)) return false;
  if (guard.NodeNotInSet(m.node)) return false;
  tcHTMLGeneratorCustom gen;
  gen.InitGenerator(m_nHTMLEngine);
  std::unique_ptr<tcExportFormatted> x(tAllocExporter(0));
  // The fields the user at work may not see stay out of the pane, as out
  // of the preview.
  SExportOptions options = PaneExportOptions();
  tLeaveOutHiddenFields(options, doc);
  if (!x || !x->Init(doc, static_cast<wxOutputStream*>(nullptr), options, &gen)) return true;
  x->SetLanguage(m.section);
  const tcStyles* styles = doc->GetCurrentStyles();
  if (tIsTermDocument(doc)) {
    // Writes the terms field by field: a comma separates values of the same element, a bullet
    // starts the next element. Two English terms and a German one in the open document read "[
    // Edit ] >> cat, tomcat • Kater"; in another document the part up to the arrows is missing.
    bool first = true;
    for (const tcAttribute* a : tTermAttributes(doc)) {
      const tcElement* e = a->GetOwnerElement();
      if (tFieldHiddenFromUser(doc, e, a)) continue;  // neither shown nor offered to insert
      std::vector<tcNode*> lines;
      m.node->FindDescendantsOfElementType(e->GetID(), lines);
      bool firstOfElement = true;
      for (const tcNode* line : lines) {
        const std::wstring v = line->GetAttributeDisplayAsString(a, L",");
        if (v.empty()) continue;
        // The position the value is about to take, which the link carries as its number. It runs
        // on across all entries of the page, and empty values take no number.
        const int r = static_cast<int>(m_aResultStrings.size());
        m_aResultStrings.push_back(v);
        if (first) {
          if (doc == current)
            gen.WriteStr("[ <a href=\"plov://EDIT:" + std::to_string(m.node->GetID()) +
                         "/\">Edit</a> ] <span style=\"color:green\"><b>&gt;&gt;</b></span> ");
        } else {
          gen.WriteStr(firstOfElement ? " &bull; " : ", ");
        }
        const tcStyle* style = styles ? styles->FindElementStyle(static_cast<int32_t>(e->GetID())) : nullptr;
        x->BeginElement(line, style);
        gen.WriteStr("<a class=\"keepcolor\" href=\"plov://RESULTSTRING_POPUP/" + std::to_string(r) + "\">");
        x->WriteAttribute(line, a);
        gen.WriteStr("</a>");
        x->EndElement(line, style);
        first = false;
        firstOfElement = false;
      }
    }
  } else {
    // The headword and its equivalents in green, all one link to the entry
    // (an entry of a loaded document has no window to go to).
    const bool link = doc == current;
    if (link) gen.WriteStr("<a href=\"plov://L:" + std::to_string(entry ? entry->GetID() : m.node->GetID()) + "/\">");
    if (const tcAttribute* head = m.node->GetElement() ? m.node->GetElement()->FindAttributeByID(1) : nullptr)
      x->WriteAttribute(m.node, head);
    std::vector<std::wstring> equivalents;
    FindAllTEs(doc, tGetNodeSection(m.node), m.node, equivalents);
    // When FindAllTEs gives nothing, the equivalents are read from the node's descendants of type
    // 10. A field hidden from the user yields an empty value here and is left out.
    if (equivalents.empty()) {
      std::vector<tcNode*> nodes;
      m.node->FindDescendantsOfElementType(10, nodes);
      for (const tcNode* n : nodes) {
        const tcAttribute* a = n->GetElement() ? n->GetElement()->FindAttributeByID(1) : nullptr;
        const bool shown = a && !tFieldHiddenFromUser(doc, n->GetElement(), a);
        const std::wstring v = shown ? n->GetAttributeDisplayAsString(a, L",") : std::wstring();
        if (!v.empty()) equivalents.push_back(v);
      }
    }
    for (size_t k = 0; k < equivalents.size(); ++k) {
      if (k > 0) gen.WriteStr(",");
      gen.WriteStr(" <font color=\"008800\">" + tEscapeHTMLUTF8(equivalents[k]) + "</font>");
    }
    if (link) gen.WriteStr("</a>");
  }
  out = gen.GetOutput();
  return true;
}

void tWordSearchDocument(const tcDocument* doc, const std::wstring& text, const tsWordSearch& how,
                         std::vector<tsWordMatch>& matches) {
  // Compares whole values without regard to case: "House" finds "house" but not "houses". Matches
  // are appended, so those of earlier searches stay in front.
  if (!doc || text.empty()) return;
  const std::wstring wanted = tStrToLower(text);
  const bool termbase = tIsTermDocument(doc);
  std::vector<const tcAttribute*> terms;
  if (termbase) {
    // Without an index field all term fields are searched, whatever the option says.
    const tcAttribute* indexBy = tIndexByOf(doc);
    // A term the user at work may not see finds nothing: the match would
    // tell him its value.
    for (const tcAttribute* a : tTermAttributes(doc))
      if ((how.allTermLanguages || !indexBy || a == indexBy) && !tFieldHiddenFromUser(doc, a->GetOwnerElement(), a))
        terms.push_back(a);
  }
  auto add = [&](int s, tcNode* node, const std::wstring& found) {
    tsWordMatch m;
    m.doc = doc;
    m.node = node;
    m.section = s;
    m.headword = found;
    matches.push_back(m);
  };
  // One list serves all entries of the walk, so it is cleared before each find; nodes left from
  // another entry would otherwise be compared as well.
  std::vector<tcNode*> nodes;
  tForEachEntry(doc, [&](int s, tcNode* node) {
    const tcEntry* entry = tNodeCast<const tcEntry>(node);
    if (!entry) return;
    // Leaving here, or at the filter below, passes over the entry's subentries too, as they are
    // searched further down in the same call.
    if (!how.includeIncomplete && entry->IsIncomplete()) return;
    if (how.useFilters)
      if (tcFilter* filter = doc->GetCurrentFilter(s))
        if (!filter->Pass(node, nullptr)) return;
    if (termbase) {
      std::wstring found;
      for (const tcAttribute* a : terms) {
        nodes.clear();
        node->FindDescendantsOfElementType(a->GetOwnerElement()->GetID(), nodes);
        for (const tcNode* line : nodes) {
          const std::wstring v = line->GetAttributeDisplayAsString(a, L",");
          // The first equal value gives the match its headword in its own spelling: a search for
          // "cat" in an entry with "Cat" and "CAT" shows "Cat". An entry of a termbase is
          // therefore added once at most.
          if (found.empty() && tStrToLower(v) == wanted) found = v;
        }
      }
      if (!found.empty()) add(s, node, found);
      return;
    }
    const std::wstring h = tHeadwordShownToUser(entry);
    if (tStrToLower(h) == wanted) add(s, node, h);
    // The entry's own headword need not match for its subentries to be searched, and each subentry
    // that matches is added on its own.
    if (!how.subentries) return;
    nodes.clear();
    node->FindDescendantsOfClassType(NODE_SUBENTRY, nodes);
    for (tcNode* sub : nodes) {
      const std::wstring sh = tHeadwordShownToUser(static_cast<const tcEntry*>(sub));
      if (tStrToLower(sh) == wanted) add(s, sub, sh);
    }
  });
}

void tWordSearchLoadedDocuments(const std::wstring& text, const tsWordSearch& how, std::vector<tsWordMatch>& matches) {
  if (text.empty() || tMultiDocuments().GetNumDocuments() == 0) return;
  // A copy: the four options of this window replace those of the multi-document search for this
  // one call, and the rest are taken over as set there.
  tsSearchOptions options = tMultiDocuments().GetSearchOptions();
  options.bSubentrySearch = how.subentries;
  options.bUseFilters = how.useFilters;
  options.bIncludeIncompleteEntries = how.includeIncomplete;
  options.bSearchAllTermLanguages = how.allTermLanguages;
  tsResultsTest results;
  DoSearchHelperMDMTest(tMultiDocuments(), text, results, options);
  for (tsMatchInfo& r : results.aMatches) {
    tsWordMatch m;
    m.doc = r.pDoc;
    m.node = r.pNode;
    const tcLanguage* section = r.pNode ? tGetNodeSection(r.pNode) : nullptr;
    // A match without a node or section, or with a negative index, is put in section 0, so that
    // the number is usable in a link.
    m.section = section ? std::max(0, section->FindOurIndex()) : 0;
    m.headword = r.sText;
    // Tells on the page which document the match comes from; tWordSearchDocument leaves the path
    // empty, and BuildPage then writes none.
    m.path = tMultiDocuments().GetDocumentPath(r.pDoc);
    // The lines are moved out, which the local results allow, as they are not read again
    // afterwards.
    m.lines = std::move(r.aLines);
    matches.push_back(std::move(m));
  }
}
