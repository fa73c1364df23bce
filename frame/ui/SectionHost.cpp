/*
 * Forwards the main window's calls to CSection by a checked cast, so that a null pointer or
 * another kind of window gives null, false or no action.
 */
#include "frame/ui/SectionHost.h"

#include "fendcore/model/Node.h"
#include "section/ui/Section.h"

CZVWindow* tCreateSectionWindow(wxWindow* parent, tcDocument* doc, tcNode* node,
                                std::shared_ptr<std::vector<tcSection>> slots) {
  // The parameter is already this call's own share of the slots; moving it on leaves the caller's
  // pointer intact.
  return new CSection(parent, tSectionWindowID(node), doc, node, std::move(slots));
}

tcNode* tSectionWindowNode(CZVWindowBase* w) {
  CSection* s = dynamic_cast<CSection*>(w);
  return s ? s->GetSectionNode() : nullptr;
}

tcNode* tSectionWindowCurrentEntry(CZVWindowBase* w) {
  CSection* s = dynamic_cast<CSection*>(w);
  return s ? s->Model().Selection().SelectedEntry() : nullptr;
}

void tSectionWindowDocumentSaved(CZVWindowBase* w) {
  if (CSection* s = dynamic_cast<CSection*>(w)) s->Refreshes().OnDocumentSaved();
}

bool tSectionWindowEscapeKey(CZVWindowBase* w, wxKeyEvent& event) {
  CSection* s = dynamic_cast<CSection*>(w);
  return s && s->Entries().HandleEscapeKey(event);
}
