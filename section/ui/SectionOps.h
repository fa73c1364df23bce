#pragma once
// What the application core, the entry actions and the filter element
// commands ask of a section window, answered by the window's model (what it
// shows) and parts (what they do): the window hands this object out where
// those interfaces are wanted (tSectionOps, the entry actions' window list,
// the filter actions). Code that holds a CSection reads the model and calls
// the parts.
#include <functional>
#include <string>

#include "app/SectionWindowOps.h"
#include "section/EntryActions.h"
#include "section/FilterElementActions.h"
#include "section/ui/SectionPart.h"

class CAttributesPart;
class CEntryEditPart;
class CFilterPart;
class CPreviewPart;
class CSearchPart;
class CSnapshotPart;
class CStatisticsPart;
class CTagsPart;
class CTreePart;

// The parts that answer what the window is asked to do.
struct tsSectionOpsParts {
  CTagsPart& tags;
  CFilterPart& filters;
  CEntryEditPart& entryEdit;
  CSearchPart& search;
  CStatisticsPart& statistics;
  CAttributesPart& attributes;
  CTreePart& tree;
  CPreviewPart& preview;
  CSnapshotPart& snapshots;
};

class CSectionOps : public CSectionPart,
                    public tcSectionWindowOps,
                    public tiActionWindow,
                    public tiFilterWindow {
 public:
  // followLink: the window's dispatcher of links.
  CSectionOps(CSection& host, const tsSectionOpsParts& parts, std::function<bool(const std::wstring&)> followLink)
      : CSectionPart(host), m_Parts(parts), m_FollowLink(std::move(followLink)) {}

 private:
  // The interfaces are reached through their own types only (tSectionOps,
  // the entry actions' window list, the filter actions).
  // tcSectionWindowOps and tiActionWindow.
  tcDocument* GetDocument() const override;
  tcNode* GetSectionNode() const override;
  tcEntry* GetSelectedEntry() const override;
  tcNode* GetSelectedNode() const override;
  void SetSelectedEntry(uint32_t id, bool force) override;
  int GetNumSortedEntries() const override;
  tcNode* GetSortedEntry(int row) const override;
  bool IsTagged(const tcEntry* entry) const override;
  void Tag(tcEntry* entry) override;
  void Untag(tcEntry* entry) override;
  void TagRangeToSelectedEntry() override;
  void ClearAllTags() override;
  void InvertTagged() override;
  void FilterTagged() override;
  void RefreshPreview() override;
  void RequestListRedraw() override;
  bool EntryDelete(tcEntry* entry, bool silent) override;
  bool OnLinkClicked(const std::wstring& link) override;
  void StatsElemDetailsTagged(tcElement* element) override;
  void ShowChildValuesFiltered(tcElement* element) override;
  void BeginEntryListBulkRemoval() override;
  void EndEntryListBulkRemoval() override;
  void ApplySettingsChange_AttributesWindow() override;
  void ApplySettingsChange_Preview() override;
  void ApplySettingsChange_TreeView() override;
  void RefreshAllControls() override;
  void ReinitializePreviewArea() override;
  void PreviewViewCommand(tePreviewViewCommand command) override;
  void PopulateMenuMiniConfigTreeView(std::vector<tcCommandItem>& items) override;
  void PopulateAttributesMenu(wxMenu* menu, tcEvtHandlerTest* handler) override;

  // tiActionWindow.
  tcNode* GetActionSection() const override;
  const tcSnapshots* Snapshots() const override;
  void ClearSnapshotOfEntry(tcEntry* entry) override;
  void GetEntryHTML(std::string& out, tcEntry* entry, bool bare) override;
  void CreateSnapshotOfEntry(tcEntry* entry) override;
  void GetEntriesAll(std::vector<tcEntry*>& out) const override;
  void GetEntriesFiltered(std::vector<tcEntry*>& out) const override;
  void GetEntriesTagged(std::vector<tcEntry*>& out) const override;
  void GetEntriesSelected(std::vector<tcEntry*>& out) const override;
  void RecreateLemmaTree() override;
  void ForgetMovedEntry(tcEntry* entry) override;

  // tiFilterWindow.
  void AddAndApplyUserFilter(tcFilter* filter) override;

  tsSectionOpsParts m_Parts;
  std::function<bool(const std::wstring&)> m_FollowLink;
};
