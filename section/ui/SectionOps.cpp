// The section window's answers to the application core, the entry actions
// and the filter element commands: each asks the part that owns it.
#include "section/ui/SectionOps.h"

#include "common/DocHelpers.h"
#include "common/EntrySets.h"
#include "fendcore/model/Language.h"
#include "section/ui/Section.h"

tcDocument* CSectionOps::GetDocument() const { return Host().GetDocument(); }
tcNode* CSectionOps::GetSectionNode() const { return Host().GetSectionNode(); }
tcEntry* CSectionOps::GetSelectedEntry() const { return Host().Selection().GetSelectedEntry(); }
tcNode* CSectionOps::GetSelectedNode() const { return Host().Selection().GetSelectedNode(); }
void CSectionOps::SetSelectedEntry(uint32_t id, bool force) { Host().Selection().SetSelectedEntry(id, force); }
int CSectionOps::GetNumSortedEntries() const { return Host().Entries().GetNumSortedEntries(); }
tcNode* CSectionOps::GetSortedEntry(int row) const { return Host().Entries().GetSortedEntry(row); }
bool CSectionOps::IsTagged(const tcEntry* entry) const { return Host().Tags().IsTagged(entry); }
void CSectionOps::Tag(tcEntry* entry) { Host().Tags().Tag(entry); }
void CSectionOps::Untag(tcEntry* entry) { Host().Tags().Untag(entry); }
void CSectionOps::TagRangeToSelectedEntry() { Host().Tags().TagRangeToSelectedEntry(); }
void CSectionOps::ClearAllTags() { Host().Tags().ClearAllTags(); }
void CSectionOps::InvertTagged() { Host().Tags().InvertTagged(); }
void CSectionOps::FilterTagged() { Host().Filters().FilterTagged(); }
void CSectionOps::RefreshPreview() { Host().Refreshes().RefreshPreview(); }
void CSectionOps::RequestListRedraw() { Host().Entries().RequestListRedraw(); }
bool CSectionOps::EntryDelete(tcEntry* entry, bool silent) { return Host().EntryEdit().EntryDelete(entry, silent); }
void CSectionOps::SearchF3(const std::wstring& text) { Host().Search().SearchF3(text); }
bool CSectionOps::OnLinkClicked(const std::wstring& link) { return Host().Links().DispatchLink(link, false); }
void CSectionOps::StatsElemDetailsTagged(tcElement* element) { Host().Tags().StatsElemDetailsTagged(element); }
void CSectionOps::BeginEntryListBulkRemoval() { Host().Entries().BeginBulkRemoval(); }
void CSectionOps::EndEntryListBulkRemoval() { Host().Entries().EndBulkRemoval(); }
void CSectionOps::ApplySettingsChange_AttributesWindow() { Host().Refreshes().ApplySettingsChange_AttributesWindow(); }
void CSectionOps::ApplySettingsChange_Preview() { Host().Refreshes().RefreshPreview(); }
void CSectionOps::ApplySettingsChange_TreeView() { Host().Refreshes().ApplySettingsChange_TreeView(); }
void CSectionOps::RefreshAllControls() { Host().Refreshes().RefreshControls(true, true, true, true); }
void CSectionOps::ReinitializePreviewArea() { Host().Preview().Reinitialize(); }
void CSectionOps::PreviewViewCommand(tePreviewViewCommand command) { Host().Preview().PreviewViewCommand(command); }
void CSectionOps::PopulateMenuMiniConfigTreeView(std::vector<tcCommandItem>& items) {
  Host().Tree().PopulateMenuMiniConfigTreeView(items);
}
void CSectionOps::PopulateAttributesMenu(wxMenu* menu, tcEvtHandlerTest* handler) {
  tPopulateSectionAttributesMenu(menu, handler, &Host());
}

tcNode* CSectionOps::GetActionSection() const {
  return Host().IsSectionNode() ? Host().GetSectionNode() : nullptr;
}
tcSnapshots* CSectionOps::GetSnapshots() const { return Host().Snapshots().GetSnapshots(); }
void CSectionOps::GetEntryHTML(std::string& out, tcEntry* entry, bool bare) {
  Host().Preview().GetEntryHTML(out, entry, bare);
}
void CSectionOps::CreateSnapshotOfEntry(tcEntry* entry) { Host().Snapshots().CreateSnapshotOfEntry(entry); }
void CSectionOps::GetEntriesAll(std::vector<tcEntry*>& out) const { tGetEntriesAll(Host().GetSectionNode(), out); }
void CSectionOps::GetEntriesFiltered(std::vector<tcEntry*>& out) const {
  tGetEntriesFiltered(Host().GetDocument(), Host().GetSectionNode(), out);
}
void CSectionOps::GetEntriesTagged(std::vector<tcEntry*>& out) const { Host().Tags().GetEntriesTagged(out); }
void CSectionOps::GetEntriesSelected(std::vector<tcEntry*>& out) const { Host().Selection().GetEntriesSelected(out); }
void CSectionOps::RecreateLemmaTree() { Host().Tree().RecreateLemmaTree(); }
// A moved entry goes as a deletion would: its rows, tag, recent-entry row,
// check-out mark and the selection.
void CSectionOps::ForgetMovedEntry(tcEntry* entry) {
  CSection& w = Host();
  if (!entry || !w.IsSectionNode() || tGetNodeSection(entry) != w.GetSectionNode()) return;
  w.Tags().Untag(entry);
  w.Entries().RemoveRecent(entry);
  w.Entries().RefreshMRUList();
  w.CoreEvents().ForgetCheckoutChange(entry);
  w.Entries().LC_EntryPreDelete(entry);
  w.Selection().ForgetEntry(entry);
}

void CSectionOps::AddAndApplyUserFilter(tcFilter* filter) { Host().Filters().ApplyNewUserFilter(filter); }
