/*
 * Builds a page with a field list beside a settings panel and carries the choices into the
 * caller's options record by two routes. Each selection change in the field list goes into the
 * record at once, through a static handler that receives the page as its owner. The settings are
 * read from the preference store only in OnOK. The record and the document are held as plain
 * pointers, so both must outlive the page.
 */
#include "export/ui/OnlineExportOptionsPage.h"

#include <wx/checklst.h>
#include <wx/sizer.h>

#include "common/PreferenceStore.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/ControlIds.h"
#include "common/ui/PropertiesDialogs.h"
#include "export/OnlineExportOptions.h"
#include "export/OnlineSettings.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/model/Document.h"
#include "search/ui/FieldList.h"

COnlineExportOptions::COnlineExportOptions(wxWindow* parent, SOnlineExportOptions* options, tcDocument* doc)
    : CExportPanel(parent), m_pOptions(options), m_pDocument(doc) {
  tASSERT(m_pOptions != nullptr);
  // Called from a constructor, this runs this class's LoadPage even if a derived class overrides
  // it.
  LoadPage();
}

COnlineExportOptions::~COnlineExportOptions() {
  // The list is a child window and is normally destroyed after this body, so it can still be
  // reached here. Without the removal its event would keep a pointer to a page that is gone.
  if (m_pFieldList) m_pFieldList->m_EventSelectionChanged.RemoveHandler(this);
}

void COnlineExportOptions::LoadPage() {
  wxBoxSizer* outer = new wxBoxSizer(wxVERTICAL);
  wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
  outer->Add(row, 1, wxEXPAND | wxALL, 2);
  // The fields at their own width, the settings in the rest of the room.
  // Sharing it a quarter to three quarters, the page asked four times the
  // field list's least width, and the settings their every column (the
  // descriptions run long): the dialog opened as wide as the screen.
  m_pFieldList = new CFieldList(m_pDocument, false, false, this, FieldListId(), false);
  row->Add(m_pFieldList, 0, wxEXPAND | wxALL, 2);
  // Attached before the default exclusions are unchecked below, so any selection event those calls
  // raise already finds the handler.
  m_pFieldList->m_EventSelectionChanged.AddHandler(this, &COnlineExportOptions::OnSelectionChanged);
  m_pSettings = new CPropertiesPanel(this, tPreferenceStore(), kOnlineGroup, wxDefaultSize, L"");
  m_pSettings->AskNoWiderThan(320);
  tRoomForScrollBars(m_pSettings);
  row->Add(m_pSettings, 1, wxEXPAND | wxALL, 2);
  SetSizer(outer);
  // Without a document there is no DTD to take default exclusions from; the page keeps its
  // controls but gets neither these nor the tooltip.
  if (!m_pDocument) return;
  const tcDTD* dtd = m_pDocument->GetDTD();
  // Fields are element and attribute pairs, so each attribute is tested under each element that
  // has it.
  for (int i = 0; i < dtd->GetNumElements(); ++i) {
    const tcElement* e = dtd->GetElement(i);
    for (int k = 0; k < e->GetNumAttributes(); ++k)
      if (tIsDefaultOnlineExclusion(m_pDocument, e->GetAttribute(k))) m_pFieldList->UncheckField(e, e->GetAttribute(k));
  }
  if (wxCheckListBox* list = m_pFieldList->GetCheckList())
    list->SetToolTip(loc::Tr("EXPORT_ONLINE_EXCLUDED_FIELDS_TIP"));
}

void COnlineExportOptions::OnSelectionChanged(tcEvent*, void* owner, void* p1, void*) {
  COnlineExportOptions* page = static_cast<COnlineExportOptions*>(owner);
  // p1 must be this page's own list; events from another source are ignored.
  if (!page || p1 != page->m_pFieldList || !page->m_pOptions) return;
  std::vector<const tcAttribute*> unchecked;
  bool allText = true;
  // The unchecked fields are collected afresh on each change and handed over as a whole, not as a
  // difference. allText is there because the call needs it and is not used afterwards.
  page->m_pFieldList->FillInExcludesFromFieldListUI(unchecked, allText, nullptr);
  tSetOnlineExclusions(*page->m_pOptions, page->m_pDocument, unchecked);
}

void COnlineExportOptions::OnOK() {
  // Reads the store the panel was built on, not the panel's controls.
  if (m_pOptions) tReadOnlineSettings(*m_pOptions, tPreferenceStore());
}

int COnlineExportOptions::FieldListId() {
  static const CControlIds ids(1);
  return ids.Id(0);
}
