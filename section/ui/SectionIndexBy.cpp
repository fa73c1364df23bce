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
#include "section/ui/SectionIndexBy.h"

void CIndexByPart::OnIndexBy() {
  if (!Host().GetDocument()) return;
  if (tDocIsTMX(Host().GetDocument())) {
    if (!tGetTMXLanguage().empty()) Host().Entries().RebuildLemmaList();
    return;
  }
  const int index = Host().SectionIndex();
  tcLog::Log(L"CIndexByPart::OnIndexBy(%d)", index);
  wxBusyCursor busy;
  const uint32_t selected = Host().Selection().GetSelectedEntry() ? Host().Selection().GetSelectedEntry()->GetID() : 0;
  const bool hadSelection = Host().Selection().GetSelectedEntry() != nullptr;
  Host().Entries().SetSortByAttribute(tGetIndexBy());
  if (Host().IsSectionNode()) tRequestLoadAll(static_cast<tcLanguage*>(Host().GetSectionNode()), false);
  Host().Refreshes().RefreshEverything();
  Host().Entries().RefreshMRUStrings();
  if (index == 0) Host().Settings().SavePerDatasourceSettings();
  if (hadSelection) Host().Selection().SetSelectedEntry(selected, false);
}
