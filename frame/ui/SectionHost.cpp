#include "frame/ui/SectionHost.h"

#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"

tsSectionWindowHooks& tSectionWindowHooks() {
  static tsSectionWindowHooks hooks;
  return hooks;
}

CSectionStandIn::CSectionStandIn(wxWindow* parent, tcDocument* doc, tcNode* node)
    : CZVWindow(parent), m_pDoc(doc), m_pNode(node) {
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  std::wstring title;
  if (node) title = node->GetAttributeSByID(1);
  sizer->Add(new wxStaticText(this, wxID_ANY, wxString(title)), 0, wxALL, 4);
  m_pList = new wxListBox(this, wxID_ANY);
  sizer->Add(m_pList, 1, wxEXPAND | wxALL, 4);
  SetSizer(sizer);
  RefreshControls();
}

void CSectionStandIn::RefreshControls() {
  m_pList->Clear();
  tcLanguage* section = dynamic_cast<tcLanguage*>(m_pNode);
  if (!section) return;
  wxArrayString items;
  for (int i = 0; i < section->GetNumEntries(); ++i)
    if (tcEntry* e = section->GetEntry(i)) items.Add(wxString(e->GetLemmaSignL()));
  if (!items.empty()) m_pList->Append(items);
}

int CSectionStandIn::GetNumListed() const { return (int)m_pList->GetCount(); }

CZVWindow* tCreateSectionWindow(wxWindow* parent, tcDocument* doc, tcNode* node) {
  if (tSectionWindowHooks().create) return tSectionWindowHooks().create(parent, doc, node);
  return new CSectionStandIn(parent, doc, node);
}

tcNode* tSectionWindowNode(CZVWindowBase* w) {
  if (tSectionWindowHooks().sectionNode) return tSectionWindowHooks().sectionNode(w);
  CSectionStandIn* s = dynamic_cast<CSectionStandIn*>(w);
  return s ? s->GetSectionNode() : nullptr;
}

tcNode* tSectionWindowCurrentEntry(CZVWindowBase* w) {
  return tSectionWindowHooks().currentEntry ? tSectionWindowHooks().currentEntry(w) : nullptr;
}

void tSectionWindowDocumentSaved(CZVWindowBase* w) {
  if (tSectionWindowHooks().onDocumentSaved) tSectionWindowHooks().onDocumentSaved(w);
}

void tSectionWindowShowDefaultPreviewPage(CZVWindowBase* w) {
  if (tSectionWindowHooks().showDefaultPreviewPage) tSectionWindowHooks().showDefaultPreviewPage(w);
}
