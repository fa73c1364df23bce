/*
 * Turns a clicked statistics link into an HTML page by table lookup. The link's command picks a
 * row, and the row's flags decide whether the entries are loaded first, which header and command
 * bar open the page, and whether it ends up in the view or in a popup. The row's writer appends
 * the body between header and closing tags; when it returns false, the half-built page is dropped
 * and nothing is shown.
 */
#include "statistics/StatsPages.h"

#include <algorithm>

#include "common/RequestLoad.h"
#include "common/Services.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "statistics/StatsDetailsPage.h"
#include "statistics/StatsFieldDistribution.h"
#include "statistics/StatsMiscPages.h"
#include "statistics/StatsValuesPages.h"

namespace {

enum teDelivery { TO_VIEW, TO_POPUP };

// One page: its writer returns false when the user cancelled.
struct tsPage {
  teStatsCommand command;
  bool load;
  // Independent of delivery: the sibling-pattern and child-value rows take the popup header, yet
  // are shown in the view.
  bool popupHeader;
  bool bar;
  teDelivery delivery;
  const wchar_t* title;  // popup title
  bool (*write)(tcStatisticsView* view, const tsStatsLink& link, std::string& page);
};

const tsPage kPages[] = {
    {STATSCMD_FIELD_DISTRIBUTION, false, true, false, TO_POPUP, L"Stats: Field distribution",
     tStatsWriteFieldDistributionPage},
    {STATSCMD_LUA, false, true, false, TO_POPUP, L"Lua scripts", tStatsWriteLuaPage},
    {STATSCMD_DOC_FONTS, false, false, true, TO_VIEW, L"", tStatsWriteFontsPage},
    {STATSCMD_DOC_MEMORY_USAGE, true, false, true, TO_VIEW, L"", tStatsWriteMemoryPage},
    {STATSCMD_ENTITIES, true, true, false, TO_POPUP, L"Stats: Entities", tStatsWriteEntitiesPage},
    {STATSCMD_SHOW_CHARACTERS, true, true, false, TO_POPUP, L"Characters", tStatsWriteCharactersPage},
    {STATSCMD_SHOW_VALUES, true, true, false, TO_POPUP, L"Values", tStatsWriteValuesPage},
    {STATSCMD_CHILDPARENT, true, false, true, TO_VIEW, L"", tStatsWriteChildParentPage},
    {STATSCMD_SHOW_DETAILS, true, false, true, TO_VIEW, L"", tStatsWriteDetailsPage},
    {STATSCMD_SHOW_SIBLING_PATTERNS, true, true, true, TO_VIEW, L"", tStatsWriteSiblingPatternsPage},
    {STATSCMD_SHOW_CHILD_VALUES, true, true, true, TO_VIEW, L"", tStatsWriteChildValuesPage},
};

const tsPage* FindPage(teStatsCommand command) {
  // A row without a writer counts as no page, so the caller can call write unchecked.
  for (const tsPage& p : kPages)
    if (p.command == command && p.write) return &p;
  return nullptr;
}

}  // namespace

bool tStatsOpenPage(tcStatisticsView* view, const tsStatsLink& link) {
  const tsPage* p = FindPage(link.command);
  if (!p) {
    kwLog(L"Statistics page %d: no such page", static_cast<int>(link.command));
    return true;
  }
  // A load result of zero or less ends here without a page.
  if (p->load && tRequestLoadAll(view->m_pDoc, nullptr, true) <= 0) return true;
  // Declared at function level so that the notice lasts through writing and showing, not just
  // loading.
  std::unique_ptr<tcBusyNoticeScope> busy;
  if (p->load) busy.reset(new tcBusyNoticeScope(g_LocEngine.FindTranslation("GENERIC_PLEASEWAIT")));
  std::string page;
  if (p->popupHeader)
    tStatsPopupPageHeader(page);
  else
    tStatsPageHeader(page, view->m_pDoc);
  if (p->bar) StatsViewAppendCommandBar(view, page);
  if (!p->write(view, link, page)) return true;
  page += "</body></html>";
  if (p->delivery == TO_VIEW) {
    view->ShowPage(page);
  } else {
    const bool stress = tIsStressTestRunning();
    int width = stress ? 80 : -1, height = stress ? 70 : -1;
    // The field distribution is sized from the screen: 1920 by 1080 gives 1000 by 880. In a stress
    // test, or without a screen callback, it stays 100 by 100.
    if (link.command == STATSCMD_FIELD_DISTRIBUTION) {
      width = height = 100;
      if (!stress && view->m_ScreenSize) {
        view->m_ScreenSize(width, height);
        width = std::min(width - 100, 1000);
        height -= 200;
      }
    }
    tHtmlWindows().Popup(tFromUTF8(page), p->title, width, height);
  }
  return true;
}
