// The section window's answer to the main toolbar's index-by choice: the
// entry list is rebuilt with the new sort-by attribute (or, for TMX
// documents, the new index language), keeping the selected entry.
#include <wx/utils.h>

#include "common/DocHelpers.h"
#include "common/RequestLoad.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Language.h"
#include "common/EntryList.h"
#include "section/ui/Section.h"

void CSection::OnIndexBy() {
  if (!m_pDoc) return;
  if (tDocIsTMX(m_pDoc)) {
    if (!tGetTMXLanguage().empty()) RebuildLemmaList();
    return;
  }
  const int index = SectionIndex();
  tcLog::Log(L"CSection::OnIndexBy(%d)", index);
  wxBusyCursor busy;
  const uint32_t selected = m_pSelectedEntry ? m_pSelectedEntry->GetID() : 0;
  const bool hadSelection = m_pSelectedEntry != nullptr;
  m_Rows.m_pSortBy = tGetIndexBy();
  if (m_bSectionNode) tRequestLoadAll(static_cast<tcLanguage*>(m_pNode), false);
  RefreshEverything();
  RefreshMRUStrings();
  if (index == 0) SavePerDatasourceSettings();
  if (hadSelection) SetSelectedEntry(selected, false);
}
