#pragma once
// The word-processor integration: what the small always-on-top window does
// without its window. A word source reads the word at the caret (or the
// selection) and its sentence from the running word processor; every tick
// the lookup compares them with the last ones and, when something changed,
// searches the open document for the word and for phrases around it and
// builds the result page. The page's links are the window's commands.
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "fendcore/render/ResultsHTML.h"
#include "fendcore/words/WordParser.h"

class tcDocument;
class tcNode;

// The running word processor, as far as the integration reads it.
class tiWordSource {
 public:
  virtual ~tiWordSource();
  // Looks for the word processor's automation; false when there is none.
  virtual bool Init() = 0;
  virtual bool IsInitialised() const = 0;
  // Appends the selection or the word at the caret to words and gives its
  // sentence and the sentence's start, end and the caret's offset in it
  // (-1 when unknown); false when the word processor is not reachable.
  virtual bool GetWordText(std::vector<std::wstring>& words, std::wstring& sentence, int& sentenceStart,
                           int& sentenceEnd, int& caretInSentence) = 0;
  // Inserts text after the selection; false when not reachable.
  virtual bool InsertText(const std::wstring& text) = 0;
  // Why the last call failed, in words for the user (how to start the word
  // processor so that it answers, or what is missing); "" after a call
  // that worked.
  virtual std::wstring GetProblem() const { return std::wstring(); }
};

// The word processor's automation: LibreOffice Writer over the office
// layer (office/Office.h), reached anew by every call through the user's
// pipe; it is never started from here. Init finds the UNO runtime; without
// it every call returns false at once.
class tcMSWord : public tiWordSource {
 public:
  // pipe: the office's pipe (tOfficePipeName() when empty).
  explicit tcMSWord(std::wstring pipe = std::wstring());
  bool Init() override;
  bool IsInitialised() const override { return m_bInitialised; }
  void SetInitialised(bool on) { m_bInitialised = on; }
  bool GetWordText(std::vector<std::wstring>& words, std::wstring& sentence, int& sentenceStart, int& sentenceEnd,
                   int& caretInSentence) override;
  bool InsertText(const std::wstring& text) override;
  std::wstring GetProblem() const override { return m_sProblem; }
  // A word (or selection) longer than this is cut to it.
  static constexpr size_t kMaxWordLength = 100000000;

 private:
  std::wstring m_sPipe;
  bool m_bInitialised = false;
  std::wstring m_sProblem;
};

// Splits a sentence into words and finds the word under the caret (the
// last one when several hold it).
class tcSentenceParser : public tcWordParser {
 public:
  void GotWord(const wchar_t* word, int start, int length) override;
  int m_nCaret = 0;
  std::vector<std::wstring> m_aWords;
  int m_nCurrentWord = -1;
  // Parses sentence with the caret at caret.
  void Parse(const std::wstring& sentence, int caret);
};

// The phrases searched around word c of words: the l words before it with
// it (l = 1..min(c,10)), each followed by those with r words after it
// (r = 1..min(n-c-1,10)); then the word with r words after it. Words joined
// by single blanks, trailing white space removed. kind is "L", "BOTH" or
// "R".
struct tsWordPhrase {
  std::wstring kind;
  std::wstring text;
};
std::vector<tsWordPhrase> tWordPhrases(const std::vector<std::wstring>& words, int c);

// Placement of the window: the stored position and size (-1: none) in a
// work area (left, top, right, bottom). A missing size is 320 by 200, one
// below 30 pixels becomes 320 (width) or 200 (height); a position that is
// negative or at or beyond the right or bottom edge goes to a corner: top
// right when a task bar is at the top, bottom left when one is at the left,
// else bottom right. The size is then cut to end inside the work area.
struct tsWordRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const tsWordRect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
tsWordRect tPlaceWordWindow(int x, int y, int w, int h, int left, int top, int right, int bottom);

// Internal links of an entry rendering carry their section and entry:
// "plov://L" becomes "plov://[S]L" and "plov://A" becomes "plov://[S]L[E]A".
std::string tRewriteWordLinks(const std::string& html, int section, uint32_t entryID);
// The section, the entry (0 when none) and the link left once the markers
// are taken out; false when the link has no section marker.
bool tParseWordSectionLink(const std::wstring& address, int& section, uint32_t& entryID, std::wstring& rest);

// The page's style sheet: links keep their colour, or are light blue when
// the document's entries have a dark background.
std::string tWordPaneCSS(const tcDocument* doc);

// One match of a lookup.
struct tsWordMatch {
  const tcDocument* doc = nullptr;
  tcNode* node = nullptr;  // the entry (or subentry); null for a unit of a loaded file
  int section = 0;
  std::wstring headword;
  std::wstring path;  // the document's path when it is not the open one
  std::vector<tsLineInfo> lines;  // result lines (units and terms of loaded documents)
};

// How the open document is searched: whole terms or headwords, letter case
// ignored. In a termbase a term of the index-by language (or of any language
// with allTermLanguages); elsewhere an entry's headword, and with
// subentries a subentry's too. With useFilters only entries that the
// section's current filter passes; incomplete entries only with
// includeIncomplete.
struct tsWordSearch {
  bool allTermLanguages = false;
  bool useFilters = false;
  bool includeIncomplete = true;
  bool subentries = false;
};

// Everything the window shows and keeps between ticks.
class tcCommandRegistry;

class tcWordLookup {
 public:
  // The page's links show the label and help of the window's commands
  // they run, as the registry handed in declares them.
  tcWordLookup(tiWordSource* source, const tcCommandRegistry& commands) : m_pSource(source), m_Commands(commands) {}

  // Options the page toggles.
  bool bWordOn = false;
  bool bExcelOn = false;
  bool bSubentrySearch = false;
  bool bUseFilters = false;
  bool bIncludeIncomplete = true;
  bool bSearchAllTermLanguages = false;

  // One timer tick: reads the word processor (when its switch is on), runs
  // the countdown and, when something changed, the lookup and the page.
  // True when the page was rebuilt.
  bool Tick();
  // Refresh countdown in milliseconds (-1 idle): 1000 after an entry
  // change, 1 after a load or an index-by change.
  void SetCountdown(int ms) { m_nCountdown = ms; }
  // "OPTION/<name>/<value>"; true for a known option (the countdown is 1).
  bool SetOption(const std::wstring& name, bool on);

  // The document searched (null: none). A document whose user management
  // applies (tUserManagementApplies) with nobody logged on is not searched.
  std::function<tcDocument*()> CurrentDocument;
  // Searches the open document for a text (matches appended); when not set,
  // tWordSearchDocument with the options above.
  std::function<void(const std::wstring& text, std::vector<tsWordMatch>& matches)> Search;
  // Searches the documents loaded for the multi-document search; when not
  // set, that search's own over its documents (the options above apply).
  std::function<void(const std::wstring& text, std::vector<tsWordMatch>& matches)> SearchLoaded;
  // A millisecond clock for the phrases' time budget (a steady clock when
  // not set): once more than kPhraseBudgetMs have passed since the phrases
  // began, no further phrase is searched.
  std::function<int64_t()> Clock;
  static constexpr int64_t kPhraseBudgetMs = 300;
  // The page of the current state (UTF-8), into page. False when it was
  // abandoned: an entry to render could not be loaded or was deleted while
  // loading; the page shown stays as it was.
  bool BuildPage(std::string& page);
  // The search options of the page's toggles.
  tsWordSearch SearchOptions() const;

  const std::wstring& GetLastWord() const { return m_sLastWord; }
  const std::wstring& GetAddWord() const { return m_sAddWord; }
  const std::wstring& GetExcelValue() const { return m_sExcelValue; }
  const std::vector<std::wstring>& GetResultStrings() const { return m_aResultStrings; }
  std::vector<tsWordMatch>& Matches() { return m_aMatches; }
  const std::string& GetPage() const { return m_sPage; }
  std::vector<std::wstring>& PhrasesSearched() { return m_aPhrasesSearched; }
  // What keeps the word processor or the spreadsheet away ("" when nothing).
  const std::wstring& GetWordProblem() const { return m_sWordProblem; }
  const std::wstring& GetSpreadsheetProblem() const { return m_sExcelProblem; }
  // The office's pipe the spreadsheet is read through ("": the user's).
  std::wstring m_sSpreadsheetPipe;
  // The application's name on the page's bar.
  std::wstring m_sAppName = L"Nomyra";
  // The HTML engine the pane's entry renderings are written for.
  int m_nHTMLEngine = 0;
  // The page's picture folder ("" or missing files: no pictures).
  std::wstring m_sImageFolder;
  std::function<std::wstring(const std::wstring& path)> FileURL;

 private:
  void Lookup();
  // The spreadsheet's active cell: a new value rebuilds the page.
  void ReadSpreadsheet(bool stress);
  // One match's entry as the pane shows it (termbase: its terms, each a
  // link to its text commands; otherwise the headword and its equivalents,
  // one link to the entry). False when the entry could not be loaded or
  // went while it was loading.
  bool RenderEntry(const tsWordMatch& match, const tcDocument* current, std::string& out);
  tiWordSource* m_pSource;
  const tcCommandRegistry& m_Commands;
  std::minstd_rand m_Random{7349};
  int m_nStressTicks = 0;
  bool m_bRebuild = true;
  int m_nCountdown = -1;
  std::wstring m_sLastWord, m_sExcelValue, m_sAddWord, m_sLastSentence;
  std::wstring m_sWordProblem, m_sExcelProblem;
  int m_nLastStart = -1, m_nLastEnd = -1, m_nLastCaret = -1;
  std::vector<tsWordMatch> m_aMatches;
  std::vector<std::wstring> m_aResultStrings;
  std::vector<std::wstring> m_aPhrasesSearched;
  std::string m_sLastMatchesHtml;
  std::string m_sPage;
};

// The lookup of a text in a document (see tsWordSearch).
void tWordSearchDocument(const tcDocument* doc, const std::wstring& text, const tsWordSearch& how,
                         std::vector<tsWordMatch>& matches);
// The lookup in the documents loaded for the multi-document search: their
// units, terms and entries holding the text, with their lines and paths.
void tWordSearchLoadedDocuments(const std::wstring& text, const tsWordSearch& how, std::vector<tsWordMatch>& matches);
