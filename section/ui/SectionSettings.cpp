// The settings part of a section window.
#include "section/ui/SectionSettings.h"

#include <wx/utils.h>

#include "common/RequestLoad.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "section/ui/Section.h"

CSettingsPart::CSettingsPart(CSection& host) : CSectionPart(host) {
  tInitSectionFormat(m_Settings.format);
  m_Settings.bShowHeadwordPreview = false;
  m_Settings.nMaxPreviewEntries = 100;
}

void CSettingsPart::LoadPerDatasourceSettings() {
  tLoadSectionSettings(Host().GetDocument(), Host().GetSectionNode(), m_Settings);
  tSearchFlagsToContext(m_Settings, Host().Search().GetContext());
}

void CSettingsPart::SavePerDatasourceSettings() {
  tSearchFlagsFromContext(Host().Search().GetContext(), m_Settings);
  tSaveSectionSettings(Host().GetSectionNode(), m_Settings);
}

CFormat* CSettingsPart::CreateFormatPane(wxWindow* notebook) {
  if (!m_pFormatPane) m_pFormatPane = new CFormat(this, notebook);
  return m_pFormatPane;
}

tcDocument* CSettingsPart::GetFormatDocument() { return Host().GetDocument(); }

void CSettingsPart::OnFormatSettingsChanged() {
  Host().Commands().UpdateToolbar2Status();
  SavePerDatasourceSettings();
  Host().Tree().RecreateLemmaTree();
  Host().Refreshes().RefreshPreview();
}

void CSettingsPart::DoSortBy(const std::wstring& text) {
  wxBusyCursor busy;
  if (Host().IsSectionNode() && tRequestLoadAll(static_cast<tcLanguage*>(Host().GetSectionNode()), true) <= 0) return;
  tcDocument* doc = Host().GetDocument();
  Host().Entries().SetSortByAttribute(doc ? tSortByAttributeFromChoice(doc->GetDTD(), text) : nullptr);
  Host().Refreshes().RefreshEverything();
}
