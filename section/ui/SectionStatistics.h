#pragma once
// The statistics part of a section window: the window's statistics view
// (the figures of its last statistics page and the pages its links open),
// the statistics page in the preview, and the filters the view's links hand
// back (SectionStatistics.cpp).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "section/ui/SectionPart.h"
#include "statistics/StatsController.h"

class tcStatisticsView;
struct tsStatsLink;
class tcElement;
class tcFilter;
class tcNode;
class CPreviewPart;

class CStatisticsPart : public CSectionPart, public tiStatsFilterTarget {
 public:
  // preview: where its pages show; applyUserFilter: makes a filter the
  // window's new user filter.
  CStatisticsPart(CSection& host, CPreviewPart& preview, std::function<void(tcFilter*)> applyUserFilter);
  ~CStatisticsPart() override;

  void CreateView();
  void DestroyView();
  // The view has the figures of a statistics page; its flag of the next
  // page (1: the extended figures).
  bool HasFigures() const;
  int StatsFlag() const;
  // Shows the statistics page (extended: the extended figures) in the
  // preview once every entry is loaded.
  // Whether the figures are shown (false: a window without a view, or the
  // load of the entries was cancelled or refused, which said why).
  bool ShowStatistics(bool extended);
  // Whether the preview shows the statistics page (a selection replaces it).
  bool IsShown() const { return m_bShown; }
  // The view's flag of its next page (1: the extended figures).
  void SetStatsFlag(int flag);
  // The element's details over the nodes.
  void ShowElemDetails(tcElement* element, const std::vector<tcNode*>& nodes);
  // The page of the element's children's values in the filtered entries.
  void ShowChildValuesFiltered(tcElement* element);
  // A page of the statistics view (an element type's details, sibling
  // patterns or children's values); nothing without the view.
  void OpenPage(const tsStatsLink& page);
  // The statistics part of the preview page: the main statistics page, or
  // only the statistics command bar.
  void GenerateStats(std::string& page, bool statistics, bool extended);
  // A filter from a link of the view: the window's new user filter.
  void TakeStatsFilter(tcFilter* filter) override;

  // Asks for a file and writes the statistics text file of every section.
  void SaveStatistics();

 private:
  // The commands of the statistics pages' link words.
  static void DeclareLinks(tcCommandDeclarations& d);
  CPreviewPart& m_Preview;
  std::function<void(tcFilter*)> m_ApplyUserFilter;
  std::unique_ptr<tcStatisticsView> m_pView;
  bool m_bShown = false;
};
