/*
 * Opens the statistics pages that links ask for. Each row of kPageLinks becomes a command; when it
 * runs, the link's text is parsed into a tsStatsLink, checked and handed with the view to
 * tStatsOpenPage. That function finds the command's row in kPages, loads the document if the row
 * asks for it, and builds header, body and end of the page in one string for the view or a popup.
 * The two tables meet in teStatsCommand, so a new page needs a row in both. Filtering the child
 * section is the exception: it acts on the view and has no page row.
 */
#include "statistics/StatsPages.h"

#include <algorithm>

#include "common/CommandRegistry.h"
#include "common/RequestLoad.h"
#include "common/Services.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "statistics/StatsDetailsPage.h"
#include "statistics/StatsFieldDistribution.h"
#include "statistics/StatsMiscPages.h"
#include "statistics/StatsValuesPages.h"

namespace {

// TO_VIEW puts the page in the statistics view itself, TO_POPUP in a window of its own.
enum teDelivery { TO_VIEW, TO_POPUP };

// One page: its writer returns false when the user cancelled.
struct tsPage {
  teStatsCommand command;
  // Asks for the whole document to be loaded before the writer runs, and for the busy notice while
  // it works.
  bool load;
  // Chooses the header alone and is independent of delivery: the sibling patterns and child values
  // pages have the popup header but are shown in the view.
  bool popupHeader;
  bool bar;
  teDelivery delivery;
  const wchar_t* title;  // popup title
  // Appends to a page that already holds the header and perhaps the command bar. On false the
  // whole string is thrown away, so a writer may stop halfway through its markup.
  bool (*write)(tcStatisticsView* view, const tsStatsLink& link, std::string& page);
};

// Each command has one row. The search stops at the first match, so a second row for the same
// command would never be used.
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

// A row without a writer counts as no page, so the caller can call write without testing it.
const tsPage* FindPage(teStatsCommand command) {
  for (const tsPage& p : kPages)
    if (p.command == command && p.write) return &p;
  return nullptr;
}

}  // namespace

// The result is true on every path, even when no page was shown, so it can't be used to tell
// whether one opened.
bool tStatsOpenPage(tcStatisticsView* view, const tsStatsLink& link) {
  const tsPage* p = FindPage(link.command);
  if (!p) {
    kwLog(L"Statistics page %d: no such page", static_cast<int>(link.command));
    return true;
  }
  // A load result of zero or less ends the request quietly, before any notice or page exists.
  if (p->load && tRequestLoadAll(view->m_pDoc, nullptr, true) <= 0) return true;
  // Declared outside the condition so that the notice lasts until the function returns, through
  // writing and showing the page. It stays null for pages that need no load.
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
    if (link.command == STATSCMD_FIELD_DISTRIBUTION) {
      // The field distribution page is sized from the screen: 1920 by 1080 gives a width of
      // min(1820, 1000) = 1000 and a height of 880, and 1024 by 768 gives 924 by 568. Just the
      // width is capped. In a stress test, or without a screen size callback, both stay at 100.
      width = height = 100;
      if (!stress && view->m_ScreenSize) {
        view->m_ScreenSize(width, height);
        width = std::min(width - 100, 1000);
        height -= 200;
      }
    }
    // The page is built as UTF-8, and the popup takes wide text, so it is converted here.
    tHtmlWindows().Popup(tFromUTF8(page), p->title, width, height);
  }
  return true;
}

namespace {

// The links that open the view's pages: the word a page writes, its
// command's name and label (a catalogue key; the help is the key with
// "2"), the page, and the child values' side of the word.
struct tsPageLink {
  const wchar_t* word;
  const char* name;
  const char* label;
  teStatsCommand command;
  // -1 for the left side, 1 for the right, 0 when the link picks no side.
  int side;
  bool between;
  bool filtered;
};

// Five rows share STATSCMD_SHOW_CHILD_VALUES and open the same page; they differ in side, between
// and filtered, which reach the writer through the link.
const tsPageLink kPageLinks[] = {
    {L"STATS_LUA", "link.stats_lua", "STATISTICS_LINK_LUA", STATSCMD_LUA, 0, false, false},
    {L"STATS_DOC_FONTS", "link.stats_doc_fonts", "STATISTICS_LINK_FONTS", STATSCMD_DOC_FONTS, 0, false, false},
    {L"STATS_DOC_MEMORY_USAGE", "link.stats_doc_memory_usage", "STATISTICS_LINK_MEMORY", STATSCMD_DOC_MEMORY_USAGE,
     0, false, false},
    {L"STATS_CHILDPARENT", "link.stats_childparent", "STATISTICS_LINK_CHILDPARENT", STATSCMD_CHILDPARENT, 0, false,
     false},
    {L"STATS_FIELD_DISTRIBUTION", "link.stats_field_distribution", "STATISTICS_LINK_FIELD_DISTRIBUTION",
     STATSCMD_FIELD_DISTRIBUTION, 0, false, false},
    {L"STATS_ENTITIES", "link.stats_entities", "STATISTICS_LINK_ENTITIES", STATSCMD_ENTITIES, 0, false, false},
    {L"FILTER_CHILD_SECTION", "link.filter_child_section", "STATISTICS_LINK_FILTER_CHILD_SECTION",
     STATSCMD_FILTER_CHILD_SECTION, 0, false, false},
    {L"SHOW_DETAILS", "link.show_details", "STATISTICS_LINK_DETAILS", STATSCMD_SHOW_DETAILS, 0, false, false},
    {L"SHOW_SIBLING_PATTERNS", "link.show_sibling_patterns", "STATISTICS_LINK_SIBLING_PATTERNS",
     STATSCMD_SHOW_SIBLING_PATTERNS, 0, false, false},
    {L"SHOW_CHARACTERS", "link.show_characters", "STATISTICS_LINK_CHARACTERS", STATSCMD_SHOW_CHARACTERS, 0, false,
     false},
    {L"SHOW_VALUES", "link.show_values", "STATISTICS_LINK_VALUES", STATSCMD_SHOW_VALUES, 0, false, false},
    {L"SHOW_CHILD_VALUES_BETWEEN", "link.show_child_values_between", "STATISTICS_LINK_CHILD_VALUES_BETWEEN",
     STATSCMD_SHOW_CHILD_VALUES, 0, true, false},
    {L"SHOW_CHILD_VALUES_L", "link.show_child_values_l", "STATISTICS_LINK_CHILD_VALUES_LEFT",
     STATSCMD_SHOW_CHILD_VALUES, -1, false, false},
    {L"SHOW_CHILD_VALUES_R", "link.show_child_values_r", "STATISTICS_LINK_CHILD_VALUES_RIGHT",
     STATSCMD_SHOW_CHILD_VALUES, 1, false, false},
    {L"SHOW_CHILD_VALUES", "link.show_child_values", "STATISTICS_LINK_CHILD_VALUES", STATSCMD_SHOW_CHILD_VALUES, 0,
     false, false},
    {L"FILTERED_SHOW_CHILD_VALUES", "link.filtered_show_child_values", "STATISTICS_LINK_CHILD_VALUES_FILTERED",
     STATSCMD_SHOW_CHILD_VALUES, 0, false, true},
};

}  // namespace

void tDeclareStatsPageLinks(tcCommandDeclarations& d, const std::string& page,
                            std::function<tcStatisticsView*(const tsCommandContext& c)> viewOf,
                            std::function<bool(const tsCommandState& state)> when) {
  for (const tsPageLink& row : kPageLinks) {
    d.Add(row.name).Link(page, row.word).Label(row.label);
    // An empty condition is not attached, so the command is then declared without one.
    if (when) d.When(when);
    d.RunWith(
        [row, viewOf](const tsCommandContext& c, const tsCommandArguments& a) {
          tcDebugContext scope(row.name);
          tsStatsLink link = tStatsLinkOf(row.command, a.Text(0));
          // These three come from the table row, not from the link's text, so they are set after
          // the parse and override what it left there.
          link.side = row.side;
          link.between = row.between;
          link.filtered = row.filtered;
          // Arguments are checked before the view is looked up, so a malformed link is refused
          // without touching a view.
          if (!tStatsLinkArgumentsFit(link)) {
            kwLog(L"Statistics: the link %ls:%ls has no arguments of its page: not followed", row.word,
                  link.args.c_str());
            a.Refuse(row.name, L"no arguments of its page");
            return;
          }
          // An empty viewOf is treated like one that finds no view: the command is refused.
          tcStatisticsView* view = viewOf ? viewOf(c) : nullptr;
          if (!view) {
            a.Refuse(row.name, L"no page of the statistics view");
            return;
          }
          // This command has no row in kPages, so tStatsOpenPage would just log it as unknown; it
          // has to be caught here.
          if (link.command == STATSCMD_FILTER_CHILD_SECTION)
            tStatsFilterChildSection(view, link.args);
          else
            tStatsOpenPage(view, link);
        },
        {teArgumentKind::Text}, 0);
  }
}
