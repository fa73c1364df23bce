#include "section/ui/Section.h"

void CPanePart::Show() {
  CSection& host = Window();
  host.List().Count();
  host.List().Text(0).size();
  host.List().RowEntry(0)->GetID();
  host.List().Title().empty();
  // A comment that names host.List().GetControl()->Refresh() is no call.
  host.List().GetControl()->Refresh();
}
