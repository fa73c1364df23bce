#pragma once
// The quick filters of a section window: the ready-made filters of the
// entry list's menus, the filter pane's quick-filter and quick-set menus and
// the filter link words, each applied through the window's filter part as a
// user filter (SectionQuickFilters.cpp, FilterLinks.cpp).
#include <functional>
#include <string>

#include "section/ui/SectionPart.h"

class CFilterPart;
class CSearchPart;
class tcEntry;
struct tsLink;
struct tsLinkFilterWord;

class CQuickFilterPart : public CSectionPart {
 public:
  // filters: what applies, unapplies and resets the section's filter;
  // search: whose field restriction a search quick-set takes.
  CQuickFilterPart(CSection& host, CFilterPart& filters, CSearchPart& search);
  ~CQuickFilterPart() override;

  // Quick filters: 0 incomplete entries, 1 complete ones, 2 none, 3 the
  // selected entry, 4 the filter visualisation page.
  void DoQuickFilter(int index);
  // Applies the entries that search quick-set index matches as a filter
  // (the command "section.quick_filter.search_quickset", a block of
  // kSearchQuicksetRows ids, the quick-set's index after its first).
  static constexpr int kSearchQuicksetRows = 100;
  void DoQuickFilter_SearchQuickset(int index);
  // Quick filters of this section's entries: checked out by this user since
  // the last save, new, changed (not new), new or changed, with a snapshot.
  // Nothing when the window shows no section.
  void QuickFilterCheckedOutToSelf();
  void QuickFilterNew();
  void QuickFilterModified();
  void QuickFilterNewOrModified();
  void QuickFilterSnapshots();
  // Applies the entries of the section that keep passes as a user filter.
  void ApplyQuickFilter(const std::function<bool(const tcEntry*)>& keep);
  // A link's ready-made filter: the window's own condition of that kind,
  // else a new user filter (nothing when the link names none).
  void ApplyReadyFilter(const tsLink& link);
  // The quick filter a filter word and its arguments build (a ready one of
  // the window's list, or a new one), in every target window of the link
  // (FilterLinks.cpp); nothing for a word that makes no filter.
  void QuickFilter(const tsLink& link);
  // What a quick-filter word's command does: the filter its row builds, or
  // the ready one it picks, in every target window.
  void ApplyLinkFilter(const tsLinkFilterWord& word, const tsLink& link);
  // "<type>,<first ID>,<distance>,<second ID>" and "<ID>,<ID>,...": the
  // statistics' sibling patterns, in every target window.
  void LinkSiblingPatternAdjacent(const std::wstring& args);
  void LinkSiblingPattern(const std::wstring& args);

 private:
  // The quick filters' commands; the commands of the filter words
  // (FilterLinks.cpp).
  static void DeclareCommands(tcCommandDeclarations& d);
  static void DeclareLinks(tcCommandDeclarations& d);
  CFilterPart& m_Filters;
  CSearchPart& m_Search;
};
