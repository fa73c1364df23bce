#pragma once
// The statistics view of a section window: the figures of its last
// computation, the dispatcher of the links that open statistics pages, and
// the pieces every statistics page shares (headers, link style, command
// bar, text helpers). Pages are UTF-8 text; they go to the window's HTML
// view or to the program's HTML popup. No window here: the section window
// hands in what the view needs of it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "statistics/Statistics.h"

class tcDocument;
class tcDTD;
class tcElement;

class tcCommandRegistry;

class tcStatisticsView {
 public:
  // page: shows a finished page in the window's HTML view; empty when the
  // window has none (pages meant for it are dropped). The command bar's
  // links show the label and help of the window's commands they run, as
  // the registry handed in declares them.
  tcStatisticsView(tcDocument* doc, const tcCommandRegistry& commands, std::function<void(const std::string& page8)> page);

  // 1: the main page orders element types by their whole-document count.
  void SetStatsFlag(int n) { m_nSortByCount = n; }
  void ShowPage(const std::string& page8);
  bool HasHTMLView() const { return static_cast<bool>(m_pHTML); }

  // The overview of parents and children (the last part of the extended
  // main page).
  void AppendParentAndChildStatistics(std::string& html);
  // The details page of an element type over the given nodes (tagged
  // entries, for example).
  void ShowElemDetails(tcElement* element, const std::vector<tcNode*>& nodes);
  // The child-parent table: every node type under every parent type, per
  // section and in the whole document.
  void DoStatsChildParent(std::string& html);
  // The fonts the document's styles name, the styles with their font, and
  // the fonts this machine lacks.
  void AppendFontStatistics(std::string& html);
  // The field distribution of every section, offering to save the page
  // after each.
  void DoStatsFieldDistribution(std::string& html);
  void DoStatsFieldDistribution_Section(std::string& html, tcLanguage* section);

  tcDocument* m_pDoc;
  const tcCommandRegistry& m_Commands;
  std::function<void(const std::string& page8)> m_pHTML;
  int m_nSortByCount = 0;
  std::vector<tsElementStats> m_aElementStats;
  tsDocStats m_DocStats;
  int m_nNodes = 0;
  int m_nNodesTotal = 0;

  // What the window supplies: the friendly name of an element type (empty
  // when none), and the child-parent filter of the document's windows
  // (section index, or the number of sections for all of them).
  std::function<std::wstring(uint32_t elementID)> m_FriendlyName;
  std::function<void(int section, tcElement* parent, tcElement* child)> m_FilterChildParent;
  // The screen's size in pixels (the field-distribution popup is sized by it).
  std::function<void(int& width, int& height)> m_ScreenSize;
};

// The commands of the page-opening links.
enum teStatsCommand {
  STATSCMD_NONE,
  STATSCMD_LUA,
  STATSCMD_DOC_FONTS,
  STATSCMD_DOC_MEMORY_USAGE,
  STATSCMD_CHILDPARENT,
  STATSCMD_FIELD_DISTRIBUTION,
  STATSCMD_ENTITIES,
  STATSCMD_FILTER_CHILD_SECTION,
  STATSCMD_SHOW_DETAILS,
  STATSCMD_SHOW_SIBLING_PATTERNS,
  STATSCMD_SHOW_CHARACTERS,
  STATSCMD_SHOW_VALUES,
  STATSCMD_SHOW_CHILD_VALUES,
};

struct tsStatsLink {
  teStatsCommand command = STATSCMD_NONE;
  std::wstring args;   // the text after the first ":"
  int elementID = 0;   // the leading number of the arguments; 0 when none
  int attributeID = 0;  // characters and values: the number after ","
  int side = 0;         // child values: -1 left, +1 right
  bool between = false;
  bool filtered = false;
};

// A page command with its link's argument text, its numbers read (the
// child values' side, between and filtered are the link word's, set by
// the caller).
tsStatsLink tStatsLinkOf(teStatsCommand command, const std::wstring& args);

// Whether the link's arguments are of its command's shape: none for the
// bar's pages, an element's ID (a whole number; -1 for all) for an
// element's page, "<element>[,<attribute>]" for characters and values,
// "<section>,<parent>,<child>" for the child-parent filter.
bool tStatsLinkArgumentsFit(const tsStatsLink& link);

// The child-parent filter a FILTER_CHILD_SECTION link names
// ("<section>,<parent>,<child>"), handed to the window's filter; nothing
// for a type the document does not have.
void tStatsFilterChildSection(tcStatisticsView* view, const std::wstring& args);

// Page headers: the statistics style sheet and, for pages in the window,
// the document's colours and link style; popups are black on white.
void tStatsPageHeader(std::string& page, const tcDocument* doc);
void tStatsPopupPageHeader(std::string& page);
// Link style rules: blue links when the entry style's background is dark.
std::string tGetStatsLinkStyleCSS(const tcDocument* doc);
// The statistics command bar: a link for each of the view's pages that the
// view's registry declares (none without a view).
void StatsViewAppendCommandBar(tcStatisticsView* view, std::string& page);

// 'text' with its blanks as U+00A0.
std::wstring tStatsQuoteNbsp(const std::wstring& text);
// HTML escape that keeps layout: tabs, line ends and blanks stay visible.
std::wstring tStatsEscapeHTMLSpaces(const wchar_t* text);
// The occurrence sign of a child relation kind: "1", "*", "+", "?".
std::wstring tChildRelationSymbol(int kind);
// Whole-document count, larger first.
bool tStatsElementStatsCountGreater(const tsElementStats& a, const tsElementStats& b);
// Element types of the structure; all = false leaves out the special ones.
int tStatsCountNonSpecialElements(const tcDTD* dtd, bool all);

// The main statistics page's body: computes the figures for the scope and
// writes the element table and, extended, the list, parent->child and
// overview tables. totals adds the whole-document column.
void StatsViewAppendMain(tcStatisticsView* view, std::string& html, bool extended, bool totals, tcNode* scopeNode,
                         tcLanguage* section);
// The three tables of the extended main page.
void StatsViewAppendList(tcStatisticsView* view, std::string& html, bool totals);
void StatsViewAppendParentChild(tcStatisticsView* view, std::string& html, bool totals);
