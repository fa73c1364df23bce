// Stream form of a document's style sets.
#include "fendcore/model/Document.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "fendcore/styles/StylesStream.h"

bool tWriteStyleSets(wxOutputStream& out, const tcDocument& doc) {
  std::vector<tcStyles*> sets;
  for (int i = 0; i < doc.GetNumStyleSets(); ++i) sets.push_back(doc.GetStyleSet(i));
  return tWriteStyleSetList(out, sets, doc.GetCurrentStyleSet());
}

bool tReadStyleSets(wxInputStream& in, tcDocument& doc) {
  std::vector<tcStyles*> sets;
  int current = -1;
  // Nothing in the document is touched before the whole list has been read, so a failed read keeps
  // the old sets.
  if (!tReadStyleSetList(in, sets, current)) return false;
  while (doc.GetNumStyleSets() > 0) doc.DeleteStyleSet(doc.GetNumStyleSets() - 1);
  for (tcStyles* s : sets) {
    s->SetDTD(doc.GetDTD());
    doc.AddStyleSet(s);
  }
  // Must follow the additions, since the index refers to the new sets; a negative one selects the
  // first.
  doc.SetCurrentStyleSet(current < 0 ? 0 : current);
  return true;
}
