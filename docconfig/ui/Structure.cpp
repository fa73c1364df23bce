#include "docconfig/ui/Structure.h"

#include <wx/sizer.h>

#include "common/ui/ControlHelpers.h"
#include "docconfig/ui/DlgDTD.h"
#include "docconfig/ui/StructureAttributes.h"
#include "docconfig/ui/StructureChildren.h"
#include "docconfig/ui/StructureElementTypes.h"
#include "fendcore/model/Document.h"

CStructure::CStructure(wxWindow* parent)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxHSCROLL | wxVSCROLL),
      m_pChildren(new CStructureChildren(*this)),
      m_pAttributes(new CStructureAttributes(*this)),
      m_pElementTypes(new CStructureElementTypes(*this)) {
  DeclareCommands();
}

CStructure::~CStructure() {
  FlushDefaultValueNotice();
  RemoveCommands();
  // The parts go before the controls their handlers are bound to.
  m_pElementTypes.reset();
  m_pAttributes.reset();
  m_pChildren.reset();
}

void CStructure::Init(tcDocument* doc) {
  m_pDoc = doc;
  m_pDTD = doc ? doc->GetDTD() : nullptr;
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_pChildren->Build(m_ControlMap), 2, wxEXPAND | wxALL, 1);
  sizer->Add(m_pAttributes->Build(m_ControlMap), 3, wxEXPAND | wxALL, 1);
  BindButtons();
  SetSizer(sizer);
  // On a small screen the page scrolls down, rather than its buttons and
  // fields being squeezed to nothing; its lists and rows narrow to the
  // page's width, so that it never scrolls sideways too.
  tScrollWhereSmaller(this, false);
}

const tcDocDTDInfo* CStructure::GetNames() const { return m_pDlg ? m_pDlg->GetNames() : nullptr; }

tsStructureEdit CStructure::Edit() { return tsStructureEdit{m_pDoc, this, this}; }

void CStructure::ShowElement(int row, tcElement* e) {
  FlushDefaultValueNotice();
  SetShownElement(row, e);
  m_pChildren->ShowElement();
  m_pAttributes->ShowElement();
}

void CStructure::InsertElementListRow(int row, tcElement* e) { m_pChildren->InsertTypeRow(row, e); }

// Does nothing once the destructor has released the attributes part.
void CStructure::FlushDefaultValueNotice() {
  if (m_pAttributes) m_pAttributes->FlushDefaultValueNotice();
}

const CControlIds& CStructure::Ids() {
  static const CControlIds ids(ID_COUNT);
  return ids;
}
