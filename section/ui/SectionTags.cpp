// The tags part of a section window.
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/utils.h>

#include "app/Preferences.h"
#include "common/DocHelpers.h"
#include "common/HtmlPages.h"
#include "common/PageHeader.h"
#include "common/RequestLoad.h"
#include "common/Services.h"
#include "common/UsageLog.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/filter/Filter.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/sort/SortedEntry.h"
#include "section/LinkFilters.h"
#include "section/SectionCommands.h"
#include "section/ui/Section.h"
#include "section/ui/SectionTags.h"
#include "section/ui/ZVListCtrl.h"
#include "statistics/StatisticsView.h"

using loc::Tr;

void CTagsPart::GetEntriesTagged(std::vector<tcEntry*>& out) const {
  tGetEntriesTagged(Host().GetSectionNode(), m_Tags, out);
}

void CTagsPart::TagRangeToSelectedEntry() { tTagRangeToRow(Host().Entries().Rows(), Host().Entries().GetCurrentEntryListIndex(), m_Tags); }

void CTagsPart::InvertTagged() {
  tInvertSectionTags(Host().IsSectionNode() ? Host().GetSectionNode() : nullptr, m_Tags);
  Host().Refreshes().RefreshPreview();
  Host().Entries().RequestListRedraw();
}

void CTagsPart::LoadTagset() {
  const std::wstring path = tFileChoosers().OpenFile(std::wstring(), std::wstring(), std::wstring(), L"*.txt", &Host());
  if (path.empty() || !tFileExists(path) || !Host().IsSectionNode()) return;
  bool selected = false;
  tTagEntriesByID(Host().GetSectionNode(), tReadTagsetFile(path), m_Tags, Host().Selection().GetSelectedEntry(), &selected);
  if (selected) Host().Refreshes().RefreshPreview();
  Host().Entries().RequestListRedraw();
}

void CTagsPart::StatsElemDetailsTagged(tcElement* element) {
  if (!element || !Host().Statistics().GetView()) return;
  std::vector<tcEntry*> tagged;
  GetTaggedEntries(tagged);
  Host().Statistics().GetView()->ShowElemDetails(element, std::vector<tcNode*>(tagged.begin(), tagged.end()));
}

bool CTagsPart::IsEntryVisible(const tcEntry* entry) const {
  for (int i = 0; i < Host().Entries().Rows().GetNum(); ++i)
    if (Host().Entries().Rows().GetLemmaListEntry(i) == entry) return true;
  return false;
}

bool CTagsPart::SelectNextTagged() {
  tcDebugContext scope("CSection::SelectNextTagged");
  if (Host().Entries().Rows().GetNum() <= 0) return false;
  const int row = tFindNextTaggedRow(Host().Entries().Rows(), Host().Entries().GetCurrentEntryListIndex(),
                                     [this](const tcEntry* e) { return m_Tags.IsTagged(e); });
  if (row < 0) return false;
  Host().Entries().GetEntryList()->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  Host().Entries().GetEntryList()->EnsureVisible(row);
  return true;
}

void CTagsPart::SelectNextFilterMatch(tcFilter* filter, bool focus) {
  tcDebugContext scope("tCMD_SELECT_NEXT_FILTER_MATCH");
  tcLog::LogStr("tCMD_SELECT_NEXT_FILTER_MATCH");
  GetImprovementProgram().LogUsageEvent("cmd,tCMD_SELECT_NEXT_FILTER_MATCH");
  if (tDocIsGenericXML(Host().GetDocument())) return;
  if (!filter) {
    // The filter pane's ticked conditions, whether applied or not.
    Host().Filters().Filter_Goto();
    return;
  }
  if (Host().Entries().Rows().GetNum() <= 0) return;
  int row = Host().Entries().GetCurrentEntryListIndex();
  if (!Host().Selection().GetSelectedEntry() || row < 0) {
    tcLog::LogStr("Select first");
    tcEntry* first = Host().Entries().Rows().GetLemmaListEntry(0);
    row = 0;
    if (!first || !Host().Selection().SetNodeSelection(first, first, 0, focus, true)) {
      kwLog(L"Next-filter-match: Skipping, please try again");
      return;
    }
  }
  tcNode* start = Host().Selection().GetSelectedNode() ? Host().Selection().GetSelectedNode() : Host().Selection().GetSelectedEntry();
  tsFilterMatch match;
  if (!tFindNextFilterMatch(filter, Host().Entries().Rows(), row, start, match)) {
    tcLog::LogStr("Infinite loop protection");
    return;
  }
  const uint32_t attrID = match.attr ? match.attr->GetID() : 0;
  kwLog(L"Set next match: %d %d %d", static_cast<int>(match.entry->GetID()),
        match.node ? static_cast<int>(match.node->GetID()) : 0, static_cast<int>(attrID));
  if (!Host().Selection().SetNodeSelection(match.entry, match.node, attrID, focus, true)) {
    kwLog(L"Next-filter-match: Unselecting entry due to remote changes, please try again");
    return;
  }
  Host().Selection().SoftHighlightNode(match.node, false);
}

void CTagsPart::ViewTagged() {
  tcDebugContext scope("CSection::ViewTagged");
  if (m_Tags.GetNumTagged() == 0) return;
  tcSortedEntryList list;
  if (Host().IsSectionNode()) {
    tcLanguage* section = static_cast<tcLanguage*>(Host().GetSectionNode());
    const tcLemmaCmp cmp(section);
    for (uint32_t id : m_Tags.GetIDs())
      if (tcEntry* e = section->FindEntryByID(id)) list.AddEntry(e, &cmp);
  }
  const int total = static_cast<int>(list.size());
  tcProgressDialog progress;
  progress.Init(Tr("GENERIC_PLEASEWAIT"), std::wstring(126, L' '), total + 1, 237);
  std::string body;
  for (int i = 0; i < total; ++i) {
    if (!progress.Update(i, tStrFormat(L"%d/%d", i, total))) break;
    tcEntry* e = list[static_cast<size_t>(i)];
    if (!tRequestLoadSafe(e)) continue;
    std::string html;
    Host().Preview().GetEntryHTML(html, e, true);
    body += "<p style=\"font-size:6px;margin:0;padding:0\">&nbsp;</p>";
    body += html;
  }
  std::string page;
  tHTMLPageHeader(page, nullptr, false, "style=\"font-family: Arial; margin: 6px; font-size: 1em\"", nullptr, nullptr,
                  nullptr, nullptr);
  page += body;
  page += "</body></html>";
  Host().Preview().DisplayHTML(page);
}

void CTagsPart::GetTaggedEntries(std::vector<tcEntry*>& out) const {
  if (!Host().IsSectionNode() || !Host().GetSectionNode()) return;
  const tcLanguage* section = static_cast<const tcLanguage*>(Host().GetSectionNode());
  const std::vector<uint32_t>& ids = m_Tags.GetIDs();
  out.reserve(out.size() + ids.size());
  for (uint32_t id : ids)
    if (tcEntry* e = section->FindEntryByID(id)) out.push_back(e);
}

void CTagsPart::GetTaggedEntryIDSet(std::set<uint32_t>& out) const {
  if (!Host().IsSectionNode() || !Host().GetSectionNode()) return;
  const std::vector<uint32_t>& ids = m_Tags.GetIDs();
  out.insert(ids.begin(), ids.end());
}
