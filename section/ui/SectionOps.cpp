// The section window's answers to the application core, the entry actions
// and the filter element commands: what the window shows comes from its
// model, what it does from the part that does it.
#include "section/ui/SectionOps.h"

#include "common/DocumentHelpers.h"
#include "common/EntrySets.h"
#include "fendcore/model/Language.h"
#include "section/SectionModel.h"
#include "section/ui/EntryEditPart.h"
#include "section/ui/SectionAttributes.h"
#include "section/ui/SectionMenus.h"
#include "section/ui/SectionFilter.h"
#include "section/ui/SectionPreview.h"
#include "section/ui/SectionSearch.h"
#include "section/ui/SectionSnapshots.h"
#include "section/ui/SectionStatistics.h"
#include "section/ui/SectionTags.h"
#include "section/ui/SectionTree.h"

// Forwards requests from the application core, entry actions and filter commands, keeping no
// window state of its own. Reads of document, selection, rows and tags go to the model, and so do
// single tag changes; wider operations such as tagging a range or deleting an entry go to the part
// that runs them. Entry sets are gathered from the window's node by shared helpers, except the
// selected ones, which the selection supplies. A settings change reaches its part first, where one
// is involved, and then refreshes views by a mask of kView flags.
tcDocument* CSectionOps::GetDocument() const { return Model().Document(); }
tcNode* CSectionOps::GetSectionNode() const { return Model().WindowNode(); }
tcEntry* CSectionOps::GetSelectedEntry() const { return Model().Selection().SelectedEntry(); }
tcNode* CSectionOps::GetSelectedNode() const { return Model().Selection().SelectedNode(); }
void CSectionOps::SetSelectedEntry(uint32_t id, bool force) { Model().Selection().SelectEntry(id, force); }
int CSectionOps::GetNumSortedEntries() const { return Model().List().NumRows(); }
// The row counts in the same list that GetNumSortedEntries measures, so take both afresh after the
// list changes.
tcNode* CSectionOps::GetSortedEntry(int row) const { return Model().List().RowNode(row); }
bool CSectionOps::IsTagged(const tcEntry* entry) const { return Model().Marks().IsTagged(entry); }
void CSectionOps::Tag(tcEntry* entry) { Model().Marks().Tag(entry); }
void CSectionOps::Untag(tcEntry* entry) { Model().Marks().Untag(entry); }
void CSectionOps::TagRangeToSelectedEntry() { m_Parts.tags.TagRangeToSelectedEntry(); }
void CSectionOps::ClearAllTags() { m_Parts.tags.ClearAllTags(); }
void CSectionOps::InvertTagged() { m_Parts.tags.InvertTagged(); }
void CSectionOps::FilterTagged() { m_Parts.filters.FilterTagged(); }
void CSectionOps::RefreshPreview() { Model().Refresh(kViewPreview); }
void CSectionOps::RequestListRedraw() { Model().List().RedrawRows(); }
bool CSectionOps::EntryDelete(tcEntry* entry, bool silent) { return m_Parts.entryEdit.EntryDelete(entry, silent); }
// The dispatcher comes from the constructor and must not be empty: calling an empty std::function
// throws std::bad_function_call.
bool CSectionOps::OnLinkClicked(const std::wstring& link) { return m_FollowLink(link); }
void CSectionOps::StatsElemDetailsTagged(tcElement* element) { m_Parts.tags.StatsElemDetailsTagged(element); }

void CSectionOps::ShowChildValuesFiltered(tcElement* element) { m_Parts.statistics.ShowChildValuesFiltered(element); }
// Callers must pair this with EndEntryListBulkRemoval themselves, on early returns too; no scope
// object does it for them.
void CSectionOps::BeginEntryListBulkRemoval() { Model().List().BeginBulkRemoval(); }
void CSectionOps::EndEntryListBulkRemoval() { Model().List().EndBulkRemoval(); }
void CSectionOps::ApplySettingsChange_AttributesWindow() {
  // Settings go to the part before the refresh, so that the views are not refreshed ahead of it.
  m_Parts.attributes.ApplySettings();
  Model().Refresh(kViewTree | kViewPreview | kViewList);
}
void CSectionOps::ApplySettingsChange_Preview() { Model().Refresh(kViewPreview); }
void CSectionOps::ApplySettingsChange_TreeView() {
  // Unlike the attribute settings, the mask here leaves out kViewTree: the tree is handled by its
  // part's ApplySettings.
  m_Parts.tree.ApplySettings();
  Model().Refresh(kViewPreview | kViewList);
}
void CSectionOps::RefreshAllControls() { Model().Refresh(kViewAll); }
void CSectionOps::ReinitializePreviewArea() { m_Parts.preview.Reinitialize(); }
void CSectionOps::PreviewViewCommand(tePreviewViewCommand command) { m_Parts.preview.PreviewViewCommand(command); }
void CSectionOps::PopulateMenuMiniConfigTreeView(std::vector<tcCommandItem>& items) {
  m_Parts.tree.PopulateMenuMiniConfigTreeView(items);
}
void CSectionOps::PopulateAttributesMenu(wxMenu* menu, tcEvtHandlerTest* handler) {
  // Host() is a reference, so the window passed is never null and the items that need a window are
  // offered.
  tPopulateSectionAttributesMenu(menu, handler, &Host());
}

// Answers with the model's Section(), while GetSectionNode and the entry sets use WindowNode();
// don't swap one for the other.
tcNode* CSectionOps::GetActionSection() const { return Model().Section(); }
// Never null; the pointer leads into the model's marks, so it must not be kept beyond them.
const tcSnapshots* CSectionOps::Snapshots() const { return &Model().Marks().Snapshots(); }

// Clearing goes straight to the model's marks, whereas creating a snapshot goes through the
// snapshot part.
void CSectionOps::ClearSnapshotOfEntry(tcEntry* entry) { Model().Marks().ClearSnapshot(entry); }
void CSectionOps::GetEntryHTML(std::string& out, tcEntry* entry, bool bare) {
  m_Parts.preview.GetEntryHTML(out, entry, bare);
}
void CSectionOps::CreateSnapshotOfEntry(tcEntry* entry) { m_Parts.snapshots.CreateSnapshotOfEntry(entry); }
void CSectionOps::GetEntriesAll(std::vector<tcEntry*>& out) const { tGetEntriesAll(Model().WindowNode(), out); }
void CSectionOps::GetEntriesFiltered(std::vector<tcEntry*>& out) const {
  tGetEntriesFiltered(Model().Document(), Model().WindowNode(), out);
}
void CSectionOps::GetEntriesTagged(std::vector<tcEntry*>& out) const {
  tGetEntriesTagged(Model().WindowNode(), Model().Marks().TagSet(), out);
}
void CSectionOps::GetEntriesSelected(std::vector<tcEntry*>& out) const { Model().Selection().EntriesSelected(out); }
void CSectionOps::RecreateLemmaTree() { m_Parts.tree.RecreateLemmaTree(); }
// A moved entry goes as a deletion would: its rows, tag, recent-entry row,
// check-out mark and the selection.
void CSectionOps::ForgetMovedEntry(tcEntry* entry) { Model().ForgetMovedEntry(entry); }

// Only passes the pointer on; nothing here keeps or deletes the filter.
void CSectionOps::AddAndApplyUserFilter(tcFilter* filter) { m_Parts.filters.ApplyNewUserFilter(filter); }
