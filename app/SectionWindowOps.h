#pragma once
// What the application core asks of a section window. A listed window
// hands out its implementation (CZVWindowBase::SectionOps); the
// controller's commands reach it through tSectionOps. Every operation has a
// neutral default, so a window answers only what it has. GUI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/Services.h"

class CZVWindowBase;
class tcCommandItem;
class tcDocument;
class tcElement;
class tcEntry;
class tcEvtHandlerTest;
class tcFilter;
class tcNode;
class wxMenu;
struct tsCommandContext;

// The preview view's own commands, in the view's slot order.
enum tePreviewViewCommand { tPreviewCopy = 0, tPreviewPrint, tPreviewViewSource, tPreviewDevTools };

class tcSectionWindowOps {
 public:
  virtual ~tcSectionWindowOps();

  // The document the window shows.
  virtual tcDocument* GetDocument() const { return nullptr; }
  // The section node the window shows (null when none).
  virtual tcNode* GetSectionNode() const { return nullptr; }
  // The selected entry and the node selected in the entry tree.
  virtual tcEntry* GetSelectedEntry() const { return nullptr; }
  virtual tcNode* GetSelectedNode() const { return nullptr; }
  // Selects an entry by ID and refreshes panes and preview.
  virtual void SetSelectedEntry(uint32_t id, bool flag) { (void)id, (void)flag; }

  // The sorted entry list.
  virtual int GetNumSortedEntries() const { return 0; }
  // The entry (or, in a document without sections, the node) of a row.
  virtual tcNode* GetSortedEntry(int row) const { (void)row; return nullptr; }

  // Tags.
  virtual bool IsTagged(const tcEntry* entry) const { (void)entry; return false; }
  virtual void Tag(tcEntry* entry) { (void)entry; }
  virtual void Untag(tcEntry* entry) { (void)entry; }
  virtual void TagRangeToSelectedEntry() {}
  virtual void ClearAllTags() {}
  virtual void InvertTagged() {}
  virtual void FilterTagged() {}

  // Requests a preview rebuild at idle time.
  virtual void RefreshPreview() {}
  // Marks the entry list for a redraw at idle time.
  virtual void RequestListRedraw() {}
  // Checks the delete privilege and deletes the entry; false when it did not.
  virtual bool EntryDelete(tcEntry* entry, bool flag) { (void)entry, (void)flag; return false; }
  // Around the deletion of many entries: the entry list stays frozen and
  // drops the rows of every deleted entry in one pass at the end, then
  // selects the row after the selected entry if that went. Calls nest.
  // Follows an internal link as a click in the window's preview would.
  virtual bool OnLinkClicked(const std::wstring& link) { (void)link; return false; }
  // The statistics view's details of the element over the tagged entries.
  virtual void StatsElemDetailsTagged(tcElement* element) { (void)element; }
  // The statistics view's page of the element's children's values in the
  // filtered entries.
  virtual void ShowChildValuesFiltered(tcElement* element) { (void)element; }
  virtual void BeginEntryListBulkRemoval() {}
  virtual void EndEntryListBulkRemoval() {}

  // Re-read a pane's preferences and rebuild the pane.
  virtual void ApplySettingsChange_AttributesWindow() {}
  virtual void ApplySettingsChange_Preview() {}
  virtual void ApplySettingsChange_TreeView() {}

  // Refreshes linked view, tree and attribute panes (every refresh flag).
  virtual void RefreshAllControls() {}
  // Destroys and re-creates the preview area.
  virtual void ReinitializePreviewArea() {}

  // One of the preview view's own commands.
  virtual void PreviewViewCommand(tePreviewViewCommand command) { (void)command; }
  // The tree view's configuration items (for its command interface).
  virtual void PopulateMenuMiniConfigTreeView(std::vector<tcCommandItem>& items) { (void)items; }
  // Appends the attribute-pane configuration entries bound through handler.
  virtual void PopulateAttributesMenu(wxMenu* menu, tcEvtHandlerTest* handler) { (void)menu, (void)handler; }
};

// What the application's analyses ask of the section windows (a service,
// common/Services.h). Its own bodies are what happens without windows: no
// page is shown and no filter is taken.
class tiSectionWindows : public tiService {
 public:
  static constexpr const char* kServiceName = "section_windows";
  const char* ImplementationName() const override { return "unattended"; }
  // Shows a page (UTF-8) in the preview of the section window that shows
  // the node: the window the asking command's context names
  // (tSectionWindowOf) where it shows the node, else the first that does;
  // for a null node, or one no window shows, that context's window where it
  // is of the node's document. False without one: never the selected
  // window in its stead.
  virtual bool ShowPage(const std::string&, const tcNode* of, const tsCommandContext& asking) { return false; }
  // Hands a new filter to the section window chosen as ShowPage chooses it,
  // which owns and applies it from then on; false (filter not taken)
  // without one.
  virtual bool TakeFilter(tcFilter*, const tcNode* of, const tsCommandContext& asking) { return false; }
  // Gives every section window of the document its own filter made by make.
  virtual void TakeFilterEach(const tcDocument*, const std::function<tcFilter*()>&) {}
  // A node under parent was replaced by fresh: the window whose selected
  // entry holds parent rebuilds its entry tree and selects fresh.
  virtual void NodeReplaced(tcNode*, tcNode*) {}
};

// The section-window side of a listed window, or null for none.
tcSectionWindowOps* tSectionOps(CZVWindowBase* window);
