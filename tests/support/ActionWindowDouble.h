#pragma once
// A window for the entry-list actions that shows nothing: no tags, no
// snapshots, no entries, no selection. A test overrides what its action
// reads (the document, the section, the entries of a scope).
#include <string>
#include <vector>

#include "section/EntryActions.h"

struct tsQuietActionWindow : tiActionWindow {
  tcDocument* GetDocument() const override { return nullptr; }
  tcNode* GetActionSection() const override { return nullptr; }
  tcEntry* GetSelectedEntry() const override { return nullptr; }
  void Tag(tcEntry*) override {}
  void Untag(tcEntry*) override {}
  const tcSnapshots* Snapshots() const override { return nullptr; }
  void ClearSnapshotOfEntry(tcEntry*) override {}
  void GetEntryHTML(std::string&, tcEntry*, bool) override {}
  void CreateSnapshotOfEntry(tcEntry*) override {}
  void RefreshPreview() override {}
  void RequestListRedraw() override {}
  void RecreateLemmaTree() override {}
  void GetEntriesAll(std::vector<tcEntry*>& out) const override { out.clear(); }
  void GetEntriesFiltered(std::vector<tcEntry*>& out) const override { out.clear(); }
  void GetEntriesTagged(std::vector<tcEntry*>& out) const override { out.clear(); }
  void GetEntriesSelected(std::vector<tcEntry*>& out) const override { out.clear(); }
};
