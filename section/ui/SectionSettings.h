#pragma once
// The settings part of a section window: it reads and keeps the settings of
// the data source (the format, the search flags, the preview's limits; the
// model holds them), owns the format pane (F4) and answers it as its owner
// (SectionSettings.cpp).
#include <functional>
#include <string>
#include <vector>

#include "preview/Format.h"
#include "preview/ui/FormatPane.h"
#include "section/ui/SectionPart.h"

class wxNotebook;

class CSettingsPart : public CSectionPart, public tcFormatPaneOwner {
 public:
  // makeDeferredPages: makes the window's pages left for later (the F4
  // pane among them).
  CSettingsPart(CSection& host, std::function<void()> makeDeferredPages);

  // Reads the section's settings of the data source (defaults first) into
  // the model; writes them back.
  void LoadPerDatasourceSettings();
  void SavePerDatasourceSettings();
  // The format pane as a page of the notebook (made once), and its set-up
  // once the notebook is complete.
  // The F4 pane as the notebook's page at (once), filled in.
  void AddPage(wxNotebook* notebook, size_t at);
  // The format pane's sort-by choice takes text (as the user's choice does).
  void DoSortBy(const std::wstring& text) override;
  const tcAttribute* GetFormatSortBy() override;
  // The texts the sort-by choice offers.
  std::vector<std::wstring> SortByChoices() const;

 private:
  // tcFormatPaneOwner: what its own pane edits.
  const SFormat& FormatShown() const override;
  tcDocument* GetFormatDocument() override;
  void ChangeFormat(const std::function<void(SFormat&)>& change) override;
  void RunFormatCommand(const char* name) override;
  void OnDocumentEvent(tcEvent* evt, void* p1, void* p2) override;
  std::function<void()> m_MakeDeferredPages;
  CFormat* m_pFormatPane = nullptr;
};
