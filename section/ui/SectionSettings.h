#pragma once
// The settings part of a section window: the settings kept per data source
// (the format, the search flags, the preview's limits), and the owner the
// format pane (F4) reports its changes to (SectionSettings.cpp).
#include <string>

#include "preview/Format.h"
#include "preview/ui/FormatPane.h"
#include "section/ui/SectionPart.h"

class CSettingsPart : public CSectionPart, public tcFormatPaneOwner {
 public:
  explicit CSettingsPart(CSection& host);

  const SFormat& GetFormat() const { return m_Settings.format; }
  const tsSectionSettings& Get() const { return m_Settings; }
  // Reads the section's settings of the data source (defaults first).
  void LoadPerDatasourceSettings();
  void SavePerDatasourceSettings();
  // The format pane on the notebook (made once).
  CFormat* CreateFormatPane(wxWindow* notebook);
  CFormat* GetFormatPane() const { return m_pFormatPane; }

  // tcFormatPaneOwner.
  SFormat& GetFormatRecord() override { return m_Settings.format; }
  tcDocument* GetFormatDocument() override;
  void OnFormatSettingsChanged() override;
  void DoSortBy(const std::wstring& text) override;

 private:
  tsSectionSettings m_Settings;
  CFormat* m_pFormatPane = nullptr;
};
