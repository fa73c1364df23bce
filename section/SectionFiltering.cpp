// The filter applied to a section window's entry list.
#include "section/SectionFiltering.h"

#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "section/SectionModel.h"

tcSectionFiltering::tcSectionFiltering(tcSectionModel& model) : m_Model(model) {}

tcFilter* tcSectionFiltering::Filter() const {
  tcDocument* doc = m_Model.Document();
  return doc ? doc->GetCurrentFilter(m_Model.SectionIndex()) : nullptr;
}

void tcSectionFiltering::SetFilter(tcFilter* filter) {
  tcDocument* doc = m_Model.Document();
  if (!doc) return;
  doc->SetFilter(m_Model.SectionIndex(), filter);
  m_Model.List().Relist();
  // The idle pass selects the entry again only when the new filter lists
  // it: an entry the filter leaves out gets no row of its own.
  m_Model.Selection().KeepReselectIfListed();
  FilterChanged.Emit();
}

void tcSectionFiltering::RemoveFilter() {
  if (!IsFiltered()) return;
  const tcEntry* selected = m_Model.Selection().SelectedEntry();
  const uint32_t id = selected ? selected->GetID() : 0;
  m_Model.Document()->SetFilter(m_Model.SectionIndex(), nullptr);
  m_Model.List().Relist();
  m_Model.Selection().SelectEntryAgain(id);
  FilterChanged.Emit();
}
