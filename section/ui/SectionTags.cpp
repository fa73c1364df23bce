// The tags part of a section window.
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/utils.h>

#include "app/Preferences.h"
#include "common/DocumentHelpers.h"
#include "common/HtmlPages.h"
#include "common/Modify.h"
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
#include "fendcore/io/CheckoutController.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/sort/SortedEntry.h"
#include "section/EntryActions.h"
#include "section/LinkFilters.h"
#include "section/SectionCommands.h"
#include "section/SectionModel.h"
#include "section/ui/SectionPreview.h"
#include "section/ui/SectionStatistics.h"
#include "section/ui/SectionTags.h"
#include "section/ui/ZVListCtrl.h"
#include "statistics/StatisticsView.h"

using loc::Tr;

// Passes tagging on to the model's Marks(), which holds the tagged IDs, so this part keeps no
// copy. Range, inversion and tag-set file change the set inside ChangeTags, which hands it to
// them. Tagged entries are read back either by a walk from the window's node or by looking up the
// IDs in the section, which drops IDs without an entry. ViewTagged loads those entries and puts
// them on one page in the preview.
void CTagsPart::Tag(tcEntry* entry) { Model().Marks().Tag(entry); }
void CTagsPart::Untag(tcEntry* entry) { Model().Marks().Untag(entry); }
bool CTagsPart::IsTagged(const tcEntry* entry) const { return Model().Marks().IsTagged(entry); }
void CTagsPart::ClearAllTags() { Model().Marks().ClearTags(); }
size_t CTagsPart::GetNumTagged() const { return Model().Marks().NumTagged(); }

void CTagsPart::GetEntriesTagged(std::vector<tcEntry*>& out) const {
  tGetEntriesTagged(Model().WindowNode(), Model().Marks().TagSet(), out);
}

// Works on the rows, so the range follows the list as it stands now, with its present filter and
// order.
void CTagsPart::TagRangeToSelectedEntry() {
  tcSectionModel& model = Model();
  model.Marks().ChangeTags([&model](tcTagSet& tags) { tTagRangeToRow(model.List().Rows(), model.Selection().CurrentRow(), tags); });
}

// Works on the section, not the rows, unlike the range command.
void CTagsPart::InvertTagged() {
  tcSectionModel& model = Model();
  model.Marks().ChangeTags([&model](tcTagSet& tags) { tInvertSectionTags(model.Section(), tags); });
}

void CTagsPart::LoadTagset() {
  const std::wstring path = tFileChoosers().OpenFile(std::wstring(), std::wstring(), std::wstring(), L"*.txt", Window());
  tcSectionModel& model = Model();
  // A cancelled dialog gives an empty path and ends here without a message, as do a missing file
  // and a window without a section.
  if (path.empty() || !tFileExists(path) || !model.Section()) return;
  // Read before ChangeTags, so the change to the tags covers the tagging alone.
  const auto ids = tReadTagsetFile(path);
  model.Marks().ChangeTags([&model, &ids](tcTagSet& tags) {
    bool selected = false;
    tTagEntriesByID(model.WindowNode(), ids, tags, model.Selection().SelectedEntry(), &selected);
  });
}

void CTagsPart::StatsElemDetailsTagged(tcElement* element) {
  if (!element) return;
  std::vector<tcEntry*> tagged;
  GetTaggedEntries(tagged);
  // A vector of entries does not convert to a vector of nodes; the range constructor converts the
  // pointers one by one.
  m_Statistics.ShowElemDetails(element, std::vector<tcNode*>(tagged.begin(), tagged.end()));
}

// An entry the filter hides has no row, so FirstRowOf gives a negative number and the entry counts
// as not visible.
bool CTagsPart::IsEntryVisible(const tcEntry* entry) const { return entry && Model().List().FirstRowOf(entry) >= 0; }

bool CTagsPart::SelectNextTagged() {
  tcDebugContext scope("CSection::SelectNextTagged");
  tcSectionModel& model = Model();
  if (model.List().NumRows() <= 0) return false;
  const int row = tFindNextTaggedRow(model.List().Rows(), model.Selection().CurrentRow(),
                                     [&model](const tcEntry* e) { return model.Marks().IsTagged(e); });
  if (row < 0) return false;
  // The list shows the row; its report of the choice selects the entry.
  model.Selection().ShowRow(row);
  model.Selection().SelectRow(row, false);
  return true;
}

void CTagsPart::ViewTagged() {
  tcDebugContext scope("CSection::ViewTagged");
  const tcSectionModel& model = Model();
  // Tests the number of tags, not of entries found: tags whose IDs the section no longer has pass
  // here and are dropped below.
  if (model.Marks().NumTagged() == 0) {
    tMessageBox(Tr("SECTION_NO_TAGGED_ENTRIES"), Tr("SECTION_NO_TAGGED_ENTRIES_TITLE"), tMB_ICON_INFORMATION, Window());
    return;
  }
  // Sorted with the section's own comparison, so the page does not come out in ID order.
  tcSortedEntryList list;
  if (tcLanguage* section = model.Section()) {
    const tcLemmaCmp cmp(section);
    for (uint32_t id : model.Marks().TagSet().GetIDs())
      if (tcEntry* e = section->FindEntryByID(id)) list.AddEntry(e, &cmp);
  }
  const int total = static_cast<int>(list.size());
  tcProgressDialog progress;
  // With total + 1 the range is 1, not 0, when no entry was found.
  progress.Init(Tr("GENERIC_PLEASEWAIT"), std::wstring(126, L' '), total + 1, 237);
  std::string body;
  std::vector<std::wstring> leftOut;
  // A load may learn of entries deleted elsewhere and free them: those of
  // the list it freed are not touched again, and count as left out.
  tcNodeSet listed;
  for (int i = 0; i < total; ++i) listed.AddNode(list[static_cast<size_t>(i)]);
  size_t gone = 0;
  for (int i = 0; i < total; ++i) {
    // Three entries show as 0/3, 1/3 and 2/3. Cancelling ends the loop, but the entries rendered
    // so far are still shown.
    if (!progress.Update(i, tStrFormat(L"%d/%d", i, total))) break;
    tcEntry* e = list[static_cast<size_t>(i)];
    // Has to come before the calls below, which use the entry itself and not just its address.
    if (listed.NodeNotInSet(e)) {
      ++gone;
      continue;
    }
    if (!tRequestLoadSafe(e)) {
      // The name is taken now because a later load may free the entry.
      leftOut.push_back(tEntryNameForUser(e));
      continue;
    }
    std::string html;
    m_Preview.GetEntryHTML(html, e, true);
    body += "<p style=\"font-size:6px;margin:0;padding:0\">&nbsp;</p>";
    body += html;
  }
  std::string page;
  tHTMLPageHeader(page, nullptr, false, "style=\"font-family: Arial; margin: 6px; font-size: 1em\"", nullptr, nullptr,
                  nullptr, nullptr, Model().Document() ? Model().Document()->GetCurrentStyles() : nullptr);
  page += body;
  page += "</body></html>";
  m_Preview.DisplayHTML(page);
  // Told after the page is up. Entries not reached because of a cancel are in neither count.
  tTellEntriesLeftOut(tDocumentIO(Model().Document()), leftOut, gone);
}

// Appends to out without clearing it; without a section out stays as it was.
void CTagsPart::GetTaggedEntries(std::vector<tcEntry*>& out) const {
  const tcLanguage* section = Model().Section();
  if (!section) return;
  const std::vector<uint32_t>& ids = Model().Marks().TagSet().GetIDs();
  out.reserve(out.size() + ids.size());
  for (uint32_t id : ids)
    if (tcEntry* e = section->FindEntryByID(id)) out.push_back(e);
}

// Merges the IDs as stored, without looking them up, so it can hold IDs for which GetTaggedEntries
// finds no entry.
void CTagsPart::GetTaggedEntryIDSet(std::set<uint32_t>& out) const {
  if (!Model().Section()) return;
  const std::vector<uint32_t>& ids = Model().Marks().TagSet().GetIDs();
  out.insert(ids.begin(), ids.end());
}
