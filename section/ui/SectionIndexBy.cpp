// The section window's answer to the main toolbar's index-by choice: the
// entry list is rebuilt with the new sort-by attribute (or, for TMX
// documents, the new index language), keeping the selected entry.
#include "section/ui/SectionIndexBy.h"

#include <wx/utils.h>

#include "fendcore/events/Events.h"
#include "section/SectionModel.h"

CIndexByPart::CIndexByPart(CSection& host) : CSectionPart(host) { FollowEvents({&Evt_IndexBy}); }

void CIndexByPart::OnDocumentEvent(tcEvent* evt, void*, void*) {
  if (evt == &Evt_IndexBy) OnIndexBy();
}

void CIndexByPart::OnIndexBy() {
  wxBusyCursor busy;
  Model().List().FollowIndexBy();
}
