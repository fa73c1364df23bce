#include "preview/PreviewToolbars.h"

#include "common/CommandRegistry.h"
#include "common/DataImages.h"
#include "common/HtmlPages.h"
#include "common/TextUtils.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/render/Render.h"

namespace {

std::string U8(const std::wstring& s) { return tToUTF8(s); }
std::string EscHtml(const std::wstring& s) { return tToUTF8(tEscapeHTML(s)); }

// The link of a command of the window (with its arguments).
std::string Link(const char* command, const std::vector<std::wstring>& arguments = {}) {
  return tCommandLink(command, arguments);
}

// The URL of a picture of the data folder (the icon theme's when the
// installation lacks it); "" when there is none.
std::string ImageURL(const tsPreviewHeaderInput& in, const wchar_t* file) {
  const std::wstring path = tDataImageFile(in.dataFolder, file);
  return path.empty() ? std::string() : U8(tMakeHTMLFileURL(path));
}

// A toolbar link; the line break after it keeps the links apart where the
// view ignores the style sheet's margins (the simple HTML view).
std::string Anchor(const std::string& href, const char* title, const char* text) {
  return std::string("<a href=\"") + href + "\" title=\"" + title + "\">" + text + "</a>\n";
}

const char* const kCell =
    "style=\"overflow:hidden;background-color:#e2e0d3;color:black;margin:0;padding:1px 2px 1px 2px;";
// The grey line under the header's row: every cell of the row draws it, so
// that it runs to the page's right edge (it stopped where the last cell
// with text ended, short of the columns button).
const std::string kHeaderRule = "border-bottom:1px solid #D0D0D0;";

std::string Icon(const tsPreviewHeaderInput& in, const wchar_t* file) {
  const std::string url = ImageURL(in, file);
  return url.empty() ? std::string() : "<img src=\"" + url + "\" border=0 width=16 height=16 align=middle alt=\"\">";
}

// The menu text before its first tab, without "&".
std::wstring MenuText(std::wstring s) {
  const size_t tab = s.find(L'\t');
  if (tab != std::wstring::npos) s.resize(tab);
  tStrReplace(s, L"&", L"");
  return s;
}

}  // namespace

void tAppendWaypointToolbar(std::string& page, const std::wstring& caption, int mode, bool canRestore) {
  if (mode == 1) return;
  const bool full = mode != 3;
  page += "<div class=\"waypoint-toolbar\">";
  if (!caption.empty()) page += "<b>" + EscHtml(caption) + ":</b>";
  if (full) {
    if (canRestore)
      page += Anchor(tCommandLink("edit.restore"),
                     "Undo all current unsaved edits and restore to this last-saved-version snapshot", "Restore");
    page += Anchor(Link("section.quick_filter.snapshots"),
                   "Quick-filter to find and show all entries with snapshots of original", "Show all");
  }
  page += Anchor(Link("section.quick_filter.text_differences"),
                 "Quick-filter: Show entries with text-output differences with their original-snapshots (waypoints)",
                 "All with diffs");
  if (full) {
    page += Anchor(Link("section.snapshots.first"),
                   "Jump to first entry in the Entry List that has a local original-snapshot", "First");
    page += Anchor(Link("section.snapshots.first", {L"1"}),
                   "Jump to first entry in the Entry List that has a local original-snapshot and Show Differences",
                   "First+Diffs");
    page += Anchor(Link("section.snapshots.next"), "Jump to next entry in the Entry List that has a local original-snapshot",
                   "Next");
    page += Anchor(Link("section.snapshots.next", {L"1"}),
                   "Jump to next entry in the Entry List that has a local original-snapshot and Show Differences",
                   "Next+Diffs");
  }
  page += Anchor(Link("section.snapshots.diff_original"), "Show differences between current unsaved version and original",
                 "<b>Show Differences</b>");
  if (full) {
    page += Anchor(Link("section.snapshots.toggle_pause"), "Pause/Unpause creating of snapshots", "Pause");
    page += Anchor(Link("section.snapshots.settings"), "Change local user settings for the snapshot system", "Settings");
    page += Anchor(Link("section.snapshots.toggle_shown"), "Hide/show original-snapshot in Preview Area", "Hide/Show");
  }
  page += "</div>";
}

std::string tPreviewDashboard(const tsPreviewHeaderInput& in) {
  const bool sortInfo = !in.termbase && !in.sortByText.empty();
  if (!in.filtered && in.tagged == 0 && !sortInfo && !in.showAll && !in.fullScreen && !in.columnsView) return "";
  std::string d = "<div align=center class=\"dashboard2\">";
  if (sortInfo) d += "<span class=\"dash_sortby_info\">" + EscHtml(in.sortByText) + "</span>";
  if (in.tagged > 0) {
    d += "<span class=\"dash_tagged_info\"> <b><span style=\"color:red\">[</span>&nbsp;" +
         Icon(in, L"Images/Menu/Tag.png") + "&nbsp;Tagged&nbsp;entries:&nbsp;" +
         U8(tStrFormat(L"%d&nbsp;/&nbsp;%d", in.tagged, in.tagTotal)) +
         "&nbsp;<span style=\"color:red\">]</span></b>\r\n</span>";
  }
  if (in.filtered) {
    d += "<span class=\"dash_filter_info\"><b>[" + Icon(in, L"Images/Menu/Filter.png");
    const std::string label =
        "<a href=\"plov://FILTERED/\"><font color=\"#000000\">" + EscHtml(in.filteredLabel) + "</font></a>: ";
    if (in.matches > 0)
      d += label + U8(tStrFormat(L"(%d) in %d / %d", in.matches, in.passed, in.entries));
    else
      d += label + U8(tStrFormat(L"%d / %d", in.passed, in.entries));
    if (in.overrides > 0) d += "; " + EscHtml(in.overridesLabel) + ": " + std::to_string(in.overrides);
    d += " (<a href=\"plov://FILTER_UNAPPLY/\">" + EscHtml(in.unapplyLabel) + "</a>)";
    d += " <a href=\"" + tCommandLink("edit.next_filter_match") + "\" title=\"Go to next filter match (Ctrl+G)\">Next " +
         Icon(in, L"Images/Menu/Next.png") + "</a>]</b>\r\n</span>";
  }
  if (in.showAll) d += " [<a href=\"" + tCommandLink("format.show_all") + "\">" + EscHtml(MenuText(in.showAllLabel)) + "</a>] ";
  if (in.fullScreen)
    d += " [<a href=\"" + tCommandLink("view.full_screen") + "\"><img align=middle border=0 alt=\"\" src=\"" +
         ImageURL(in, L"Images/Menu/Fullscreen.png") + "\"> " + EscHtml(MenuText(in.fullScreenLabel)) + "</a>] ";
  if (in.columnsView)
    d += " [<a title=\"" + EscHtml(in.columnsViewDescription) +
         "\" href=\"" + tCommandLink("preview_area.toggle_multiple_style_sets_columns_view") + "\"><img align=middle src=\"" +
         ImageURL(in, L"Images/Columns.png") + "\" border=0 width=16 height=16> Multi-Columns View</a>] ";
  d += "</div>";
  return d;
}

void tAppendPreviewHeaderToolbar(std::string& page, const tsPreviewHeaderInput& in) {
  tAppendWaypointToolbar(page, std::wstring(), in.snapshots, in.canRestore);
  if (in.advancedSearch != 1) {
    page += "<div class=\"generic-toolbar\" style=\"background-color:#48785b !important;\">";
    page += Anchor(Link("preview.xml_view"), "", "xml");
    page += Anchor(Link("preview.xml_tree_view"), "", "tree-xml");
    page += Anchor(Link("tree.parser.filter_matches", {L"FindAllMatching", in.document, L"0", L"UseDialog"}),
                   "Create complex search and filter queries with document node tree parsing rules",
                   "<b>Advanced-Search</b>");
    for (const char* scope : {"filtered", "tagged", "selected"})
      page += Anchor(Link("section.apply_action", {L"ParserApplyActions", tFromUTF8(scope)}),
                     "Parser-filter: Apply parser-filter actions (ADVANCED)",
                     (std::string("Apply Actions (") + scope + ")").c_str());
    page += "</div>";
  }
  if (in.adminFeatures)
    page += "<p align=center style=\"margin:2px;font-size:1em;padding:2px;font-weight:bold;border:1px dotted "
            "blue;background-color:white;color:blue\">[Administration features enabled]</p>";
  page += "<table class=\"preview-header\" width=\"100%\" border=0 cellspacing=0 cellpadding=0 style=\"margin:0;padding:0\"><tr>";
  if (in.plovDocument || (in.termbase && !in.sortByText.empty())) {
    page += std::string("<td valign=top align=left ") + kCell + "font-size:1em;" + kHeaderRule + "\">";
    if (in.termbase)
      page += "<span class=\"dash_sortby_info\">" + EscHtml(in.sortByText) + "</span>";
    else
      page += std::string(in.sideBySide ? "<span style=\"font-size:0.7em;font-weight:bold\">"
                                        : "<span style=\"font-size:0.9em;font-weight:bold\">") +
              EscHtml(in.sectionName) + "</span>";
    page += "</td>\r\n";
  }
  if (!in.xmlMode.empty())
    page += std::string("<td valign=top align=center style=\"font-weight:bold;") + (kCell + 7) +
            kHeaderRule + "\">" + EscHtml(in.xmlMode) + " [beta]</td>";
  const std::string emptyCell =
      "<td valign=top align=center style=\"background-color:#e2e0d3;color:black;margin:0;padding:0;" + kHeaderRule +
      "\">&nbsp;</td>";
  if (!in.quickLinks.empty())
    page += std::string("<td valign=top align=center ") + kCell + kHeaderRule + "\">" +
            in.quickLinks + "</td>\r\n";
  else
    page += emptyCell;
  if (in.styleSets.size() < 2) {
    page += emptyCell;
  } else {
    page += "<td class=\"pseudo_toolbar\" valign=top align=right style=\"background-color:#e2e0d3;color:black;font-size:0.9em;" + kHeaderRule +
            "\"><div class=\"pseudo_toolbar\" style=\"width:auto\">";
    const int current = in.currentStyleSet;
    if (in.styleSets.size() > 4) {
      page += "<a title=\"Select next styleset\" href=\"" + tCommandLink("format.next_style_set") + "\">" +
              EscHtml(current >= 0 && current < static_cast<int>(in.styleSets.size()) ? in.styleSets[current] : L"") +
              "</a>";
    } else {
      for (size_t i = 0; i < in.styleSets.size(); ++i) {
        page += "<span style=\"display:inline-block;padding-left:0.2em;padding-right:0.2em\"> ";
        if (static_cast<int>(i) == current)
          page += "<span style=\"text-shadow:1px 1px black\">" + EscHtml(in.styleSets[i]) + "</span>";
        else
          page += "<a title=\"Select style-set to preview\" href=\"plov://DOC_CMD/6," + std::to_string(i) + "\">" +
                  EscHtml(in.styleSets[i]) + "</a>";
        page += " </span>";
      }
    }
    if (!in.sideBySide)
      page += std::string("<a class=\"") + (in.columnsView ? "ctl_selected" : "ctl_notselected") + "\" title=\"" +
              EscHtml(in.columnsViewDescription) +
              "\" href=\"" + tCommandLink("preview_area.toggle_multiple_style_sets_columns_view") +
              "\"><img class=\"ctl\" align=top src=\"" +
              ImageURL(in, L"Images/Columns.png") + "\" border=0 width=16 height=16></a>";
    page += "</div></td>";
  }
  if (in.termbase)
    page += std::string("<td style=\"width:16px;padding:0;background-color:") +
            (in.currentExporter == 1 ? "yellow;" : "#e2e0d3;") + kHeaderRule + "\">" +
            "<a title=\"" + EscHtml(in.columnsModeDescription) +
            "\" href=\"" + tCommandLink("preview.columns_mode") + "\"><img src=\"" + ImageURL(in, L"Images/Columns.png") +
            "\" border=0 width=16 height=16></a></td>";
  page += "</tr>";
  if (!in.customRow.empty()) {
    const std::string side = "<td style=\"background-color:#e2e0d3;" + kHeaderRule + "\"></td>";
    page += "<tr>" + side + "<td valign=top align=left " + kCell + kHeaderRule + "\">" + in.customRow + "</td>" + side +
            side + "</tr>";
  }
  page += "</table>";
  page += tPreviewDashboard(in);
}
