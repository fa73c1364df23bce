#pragma once
// The search part of a section window: the F3 pane, the search runs behind
// it, the results page and the page's links (SectionSearch.cpp).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fendcore/filter/Filter.h"
#include "fendcore/search/Search.h"
#include "search/SectionSearch.h"
#include "section/ui/SectionPart.h"

class wxNotebook;
class wxString;
class wxWindow;
class CSearch;
struct tsLink;
class CFilterPart;

class CSearchPart : public CSectionPart {
 public:
  // filters: where a search made a filter applies it; makeDeferredPages:
  // makes the window's pages left for later (the search page among them);
  // showSearchPage: brings the search page to the front (false: there is
  // none).
  // The part holds the commands of the results page's links while it lives.
  CSearchPart(CSection& host, CFilterPart& filters, std::function<void()> makeDeferredPages,
              std::function<bool()> showSearchPage);
  ~CSearchPart() override;

  // Reads the search options kept for the data source (with the window).
  void LoadOptions();
  // Creates the F3 pane as the notebook's page at (once) and shows the
  // last results in it.
  void AddPage(wxNotebook* notebook, size_t at);
  // The options the pane's boxes set; setting one keeps it for the data
  // source.
  tsSearchContext GetOptions() const { return m_SearchContext; }
  void SetOption(bool tsSearchContext::*option, bool on);
  // The last search's results (a copy).
  tcSectionSearchResults LastResults() const { return m_SearchResults; }
  // The text of the last search (what its results page shows).
  const std::wstring& LastSearchText() const { return m_SearchResults.m_sSearchText; }
  // The results page shows the entry's tag (its cell's border).
  void MarkResultTagged(uint32_t entryID, bool tagged);
  uint32_t GetResultsFirst() const { return m_nSearchResultsFirst; }
  // The results page last handed to the pane's view.
  const std::string& GetResultsPage() const { return m_sSearchResultsPage; }
  // Searches the section (the listed entries while "UseFilters" is on) and
  // shows the results page; an empty text searches nothing.
  void DoSearch(const wxString& text, bool showFieldBreakdown);
  // The pane's search ("section.search", its button, its box's icon and
  // Enter): whether the pane holds a text and the window lists what a search
  // reads (the command's rule); the search of the pane's text (its
  // handler); the command run through the registry on this window, as the
  // user's choice; whether its rule lets it run on this window now.
  bool CanSearchPaneText() const;
  void SearchPaneText();
  void ChooseSearch();
  bool SearchEnabled();
  // Tags (untags) every entry that matches the pane's text.
  void DoSearchTag(bool tag);
  // Tags (untags) every entry that matches text.
  void SearchTag(bool tag, const std::wstring& text);
  // Shows (hides) the entries that match text as the window's filter.
  void ApplySearchFilter(const std::wstring& text, const tsSearchContext& context, bool show);
  // Narrows the window's filter by a search's filter of the entries that
  // match (tNewSearchFilter, the find dialog's of its mode): the entries
  // that pass both are shown (CFilterPart::NarrowUserFilter).
  void NarrowBySearchFilter(std::unique_ptr<tcFilter> filter);
  void RefreshResultsHTML();
  // Shows a page (the error check's report) in the results view.
  void ShowPageInResults(const std::string& page);
  // The main window's F3 search: the search page, then the search.
  void SearchF3(const std::wstring& text);
  // The pane's page was selected.
  void OnPageSelected();
  // The field restriction of the pane's list into a search context.
  void FillInSearchExcludes(tsSearchContext& ctx) const;
  // The search links of the results page.
  void LinkSearchAsFilter(const tsLink& link);
  void LinkSearchResultsPage(const std::wstring& args);
  // The search again with the field breakdown (the page's link).
  void SearchWithFieldBreakdown();

 private:
  // The commands of the results page's link words, of the pane's search.
  static void DeclareLinks(tcCommandDeclarations& d);
  static void DeclareCommands(tcCommandDeclarations& d);
  // The results page's tag link: the entry's tag flips.
  void ToggleTag(uint32_t entryID);
  CFilterPart& m_Filters;
  std::function<void()> m_MakeDeferredPages;
  std::function<bool()> m_ShowSearchPage;
  // The entries a search walks; all holds them when the run needs a copy.
  void SetSearchedEntries(tsSectionSearchRun& run, std::vector<tcEntry*>& all) const;
  CSearch* m_pSearch = nullptr;
  tsSearchContext m_SearchContext;
  tcSectionSearchResults m_SearchResults;
  uint32_t m_nSearchResultsFirst = 0;
  std::string m_sSearchResultsPage;
};
