/*
 * Shows a document's sections as list rows and turns toolbar clicks into calls of
 * tSectionEditorCommand, after which the rows are read again from tSectionRows. The control map
 * links the two sides: the constructor stores each tool's id under a command name, and
 * OnCommandGeneric looks the name up from the id. A row's index serves as the section index, so
 * the list must keep the document's order. The panel does not own the document, which must outlive
 * it.
 */
#include "tools/ui/SectionEditor.h"

#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "common/ui/DialogHelpers.h"
#include "common/ui/PropertiesDialogs.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/UIControlMap.h"
#include "fendcore/model/Document.h"
#include "tools/Sections.h"
#include "tools/ToolHost.h"

CEditSections::CEditSections(wxWindow* parent, tcDocument* doc)
    : wxPanel(parent, wxID_ANY), m_pDoc(doc), m_pControls(new tcUIControlMap) {
  tcLog::LogStr("CEditSections::CEditSections");
  m_pContext.reset(new tcDebugContext("SectionEditorDialog"));
  if (!m_pDoc) tAssert(__FILE__, __LINE__, "m_pDoc!=NULL");
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  m_pToolBar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxTB_HORIZONTAL | wxTB_FLAT | wxTB_TEXT | wxTB_NOICONS);
  const struct {
    const wchar_t* label;
    const wchar_t* command;
  } tools[] = {{L"Rename/Edit", L"Edit"},
               {L"Move up", L"MoveUp"},
               {L"Move down", L"MoveDown"},
               {L"Delete", L"Delete"},
               {L"Add", L"Add"}};
  // Each tool gets a fresh id, and one handler serves them all. A new tool needs a row in the
  // table above and a command name that tSectionEditorCommand knows.
  for (const auto& t : tools) {
    const int id = wxWindow::NewControlId();
    m_pToolBar->AddTool(id, wxString(t.label), wxNullBitmap);
    m_pControls->AddControl(t.command, m_pToolBar, id);
    Bind(wxEVT_TOOL, &CEditSections::OnCommandGeneric, this, id);
  }
  // The toolbar lays out its tools only on Realize, so it has to come after the last AddTool.
  m_pToolBar->Realize();
  m_pList = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
  m_pList->InsertColumn(0, wxString(L"Number"));
  m_pList->InsertColumn(1, wxString(L"Name"), wxLIST_FORMAT_LEFT, 300);
  m_pList->InsertColumn(2, wxString(L"xml:lang"));
  m_pList->InsertColumn(3, wxString(L"ID"));
  sizer->Add(m_pToolBar, 0, wxLEFT | wxRIGHT, 0);
  sizer->Add(m_pList, 1, wxEXPAND | wxALL, 0);
  SetSizer(sizer);
  RefreshSectionList();
  m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CEditSections::OnListItemActivated, this);
  // Selecting a row runs the same handler as activating it, so a single click or an arrow key
  // already switches the main window to that section.
  m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, &CEditSections::OnListItemActivated, this);
}

CEditSections::~CEditSections() {
  tcLog::LogStr("CEditSections::~CEditSections");
  m_pContext.reset();
}

int CEditSections::GetToolID(const std::wstring& command) const { return m_pControls->GetControlID(command); }

// Empties the list and fills it again, which loses the selection; a caller that needs one must set
// it afterwards.
void CEditSections::RefreshSectionList() {
  if (!m_pDoc) return;
  m_pList->DeleteAllItems();
  const std::vector<tsSectionRow> rows = tSectionRows(m_pDoc);
  for (size_t i = 0; i < rows.size(); ++i) {
    const long item = m_pList->InsertItem(static_cast<long>(i), wxString(rows[i].number));
    m_pList->SetItem(item, 1, wxString(rows[i].name));
    m_pList->SetItem(item, 2, wxString(rows[i].lang));
    m_pList->SetItem(item, 3, wxString(rows[i].id));
  }
}

// Gives -1 when no row is selected, and OnCommandGeneric passes that on unchanged.
int CEditSections::SelectedRow() const {
  return static_cast<int>(m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

void CEditSections::OnListItemActivated(wxListEvent& event) {
  const long row = event.GetIndex();
  // The rows are a copy made at the last refresh, so the index is checked against the document's
  // present number of sections before it is used.
  if (!m_pDoc || row < 0 || row >= m_pDoc->GetNumSections() || !tToolHost().HasMainWindow()) return;
  tToolHost().SelectSectionWindow(m_pDoc, static_cast<int>(row));
}

void CEditSections::OnCommandGeneric(wxCommandEvent& event) {
  const std::wstring command = m_pControls->GetControlNameFromID(event.GetId());
  // The result is the row to select afterwards; a negative one leaves the selection alone.
  const int select = tSectionEditorCommand(m_pDoc, command, SelectedRow());
  // Edit, Delete and Add refresh the list whatever the result, while the moves do so only when a
  // row comes back.
  if (command == L"Edit" || command == L"Delete" || command == L"Add" || select >= 0) RefreshSectionList();
  // Compared with the row count after the refresh: if row 2 is asked for and only two rows are
  // left, nothing is selected.
  if (select >= 0 && select < m_pList->GetItemCount()) {
    m_pList->SetItemState(select, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_pList->EnsureVisible(select);
  }
}

void tSectionEditor(tcDocument* doc) {
  if (!doc) return;
  if (tToolHost().HasMainWindow()) tToolHost().EnsureNotInExpandedView();
  CDlgGeneric dialog(wxGetActiveWindow(), wxString(L"Section Editor [Advanced]"));
  // The panel is a child of the dialog, which deletes it. ShowModal returns only when the dialog
  // is closed, so doc has to stay alive just for this call.
  CEditSections* panel = new CEditSections(&dialog, doc);
  dialog.Init(panel);
  tFitToMinSize(&dialog, 800, 700);
  dialog.Centre(wxBOTH);
  dialog.ShowModal();
}
