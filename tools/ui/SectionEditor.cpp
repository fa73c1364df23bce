/*
 * Shows a document's sections in a list and runs the toolbar's commands on the selected one. A
 * click goes through the command registry with the panel as target, comes back to RunTool, and
 * from there to tSectionEditorCommand, which gets the document, the tool's name and the selected
 * row. The list is then refilled from the document and the tools are enabled anew. List rows and
 * section indexes are the same numbers, which lets a chosen row select its section's window.
 * Changes of the selection and events of the rights group also update the tools.
 */
#include "tools/ui/SectionEditor.h"

#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "common/DialogCommands.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/DialogHelpers.h"
#include "common/ui/PropertiesDialogs.h"
#include "fendcore/events/Event.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/UIControlMap.h"
#include "fendcore/model/Document.h"
#include "tools/Sections.h"
#include "tools/ToolHost.h"

namespace {

// The toolbar's tools: each runs its command on the panel that chose it
// (its tool, a script's or the stress tester's run in its scope).
struct tsSectionTool {
  const char* label;  // its catalogue key
  const wchar_t* tool;  // its name in the control map, what tSectionEditorCommand does
  const char* command;
};
// The order here is the toolbar's order. RunTool compares the same tool names, so a name changed
// here must be changed there too.
const tsSectionTool kSectionTools[] = {{"SECTION_EDITOR_EDIT", L"Edit", "section_editor.edit"},
                                       {"SECTION_EDITOR_MOVE_UP", L"MoveUp", "section_editor.move_up"},
                                       {"SECTION_EDITOR_MOVE_DOWN", L"MoveDown", "section_editor.move_down"},
                                       {"SECTION_EDITOR_DELETE", L"Delete", "section_editor.delete"},
                                       {"SECTION_EDITOR_ADD", L"Add", "section_editor.add"}};

void DeclareSectionEditorCommands(tcCommandDeclarations& d) {
  for (const tsSectionTool& t : kSectionTools) {
    // A copy of the name for the two lambdas below, which are kept by the declaration and run long
    // after this loop.
    const std::wstring tool = t.tool;
    d.Add(t.command).Label(t.label).RefusedWith([](const tsCommandState& s, int) {
      // The target may be null or something other than this panel; then no reason is given.
      const CEditSections* panel = dynamic_cast<const CEditSections*>(s.target);
      return panel ? panel->ToolRefusal() : std::wstring();
    });
    tOnDialog<CEditSections>(
        d, [tool](const CEditSections& p) { return p.ToolEnabled(tool); }, [tool](CEditSections& p) { p.RunTool(tool); });
  }
}

// The commands come with the first editor and go with the last.
tcDialogCommands& SectionEditorCommands() {
  static tcDialogCommands commands(&DeclareSectionEditorCommands);
  return commands;
}

}  // namespace

CEditSections::CEditSections(wxWindow* parent, tcDocument* doc)
    : wxPanel(parent, wxID_ANY), m_pDoc(doc), m_pControls(new tcUIControlMap) {
  tcLog::LogStr("CEditSections::CEditSections");
  m_pContext.reset(new tcDebugContext("SectionEditorDialog"));
  // Construction goes on after the assertion if that returns; RefreshSectionList and
  // OnListItemActivated check for a null document themselves.
  if (!m_pDoc) tAssert(__FILE__, __LINE__, "m_pDoc!=NULL");
  // Must come before the toolbar is filled, because the loop below looks the commands up in the
  // registry. Each call is matched by Destroyed in the destructor.
  SectionEditorCommands().Made();
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  m_pToolBar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxTB_HORIZONTAL | wxTB_FLAT | wxTB_TEXT | wxTB_NOICONS);
  // Each tool is its command: its id and label are the command's.
  for (const tsSectionTool& t : kSectionTools) {
    const tsCommand* command = tCommands().Find(t.command);
    if (!command) {
      kwLog(L"Section editor: no command %s: no tool", t.command);
      continue;
    }
    // Using the command's id as the tool's id lets OnCommandGeneric find the command from the
    // event alone.
    m_pToolBar->AddTool(command->id, wxString(tCommandLabel(*command)), wxNullBitmap);
    m_pControls->AddControl(t.tool, m_pToolBar, command->id);
    Bind(wxEVT_TOOL, &CEditSections::OnCommandGeneric, this, command->id);
  }
  // wxToolBar needs this after its tools are added, or they may not appear.
  m_pToolBar->Realize();
  m_pList = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
  tFrameAsTheToolkitsLists(m_pList);
  m_pList->InsertColumn(0, wxString(loc::Tr("SECTION_EDITOR_COLUMN_NUMBER")));
  m_pList->InsertColumn(1, wxString(loc::Tr("SECTION_EDITOR_COLUMN_NAME")), wxLIST_FORMAT_LEFT, 300);
  m_pList->InsertColumn(2, wxString(loc::Tr("SECTION_EDITOR_COLUMN_LANG")));
  m_pList->InsertColumn(3, wxString(loc::Tr("SECTION_EDITOR_COLUMN_ID")));
  sizer->Add(m_pToolBar, 0, wxLEFT | wxRIGHT, 0);
  sizer->Add(m_pList, 1, wxEXPAND | wxALL, 0);
  SetSizer(sizer);
  RefreshSectionList();
  m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CEditSections::OnListItemActivated, this);
  // Selecting a row is enough to bring its window forward; activating it does the same.
  m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, &CEditSections::OnListItemActivated, this);
  // Moving follows the selected row.
  m_pList->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateToolStates(); });
  // The panel is registered as owner and comes back as the owner argument of the static handler.
  g_EvtGroupRights.AddHandlerAll(this, &CEditSections::OnRightsEvent);
  UpdateToolStates();
}

CEditSections::~CEditSections() {
  tcLog::LogStr("CEditSections::~CEditSections");
  // Without this, the next rights event would call UpdateToolStates on a deleted panel.
  g_EvtGroupRights.RemoveHandlerAll(this);
  SectionEditorCommands().Destroyed();
  m_pContext.reset();
}

void CEditSections::OnRightsEvent(tcEvent*, void* owner, void*, void*) {
  static_cast<CEditSections*>(owner)->UpdateToolStates();
}

// Two separate rules: the refusal depends on the document alone, the second also on the tool and
// the row. With no row selected, that row is -1.
bool CEditSections::ToolEnabled(const std::wstring& tool) const {
  return ToolRefusal().empty() && tSectionEditorCommandApplies(m_pDoc, tool, SelectedRow());
}

std::wstring CEditSections::ToolRefusal() const { return tSectionEditorRefusal(m_pDoc); }

void CEditSections::UpdateToolStates() {
  tcCommandRegistry& registry = tCommands();
  // Makes this panel the target the commands' rules are asked about. It needs a name to last
  // through the loop; an unnamed temporary would end at once.
  tcCommandRegistry::tcTargetScope on(registry, this);
  for (const tsSectionTool& t : kSectionTools) {
    const tsCommand* command = registry.Find(t.command);
    m_pToolBar->EnableTool(GetToolID(t.tool), command && registry.Enabled(*command));
  }
}

int CEditSections::GetToolID(const std::wstring& command) const { return m_pControls->GetControlID(command); }

// Emptying the list also drops the selection, so a caller that wants a row selected must select it
// again afterwards, as RunTool does.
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

int CEditSections::SelectedRow() const {
  // GetNextItem gives -1 when nothing is selected. The list allows a single selection, so the
  // first hit is the only one.
  return static_cast<int>(m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

void CEditSections::OnListItemActivated(wxListEvent& event) {
  // Done before the checks, so that the tools follow the row even without a main window.
  UpdateToolStates();
  const long row = event.GetIndex();
  if (!m_pDoc || row < 0 || row >= m_pDoc->GetNumSections() || !tToolHost().HasMainWindow()) return;
  tToolHost().SelectSectionWindow(m_pDoc, static_cast<int>(row));
}

void CEditSections::OnCommandGeneric(wxCommandEvent& event) {
  // The tool's id is its command's: run through the registry on this panel.
  tcCommandRegistry& registry = tCommands();
  const tsCommand* command = registry.Find(event.GetId());
  // An id that is not one of this editor's commands is passed on to other handlers.
  if (!command || command->owner != &SectionEditorCommands()) {
    event.Skip();
    return;
  }
  tcCommandRegistry::tcTargetScope on(registry, this);
  registry.Run(event.GetId(), true);
}

void CEditSections::RunTool(const std::wstring& tool) {
  const int select = tSectionEditorCommand(m_pDoc, tool, SelectedRow());
  // select is the row to select afterwards, negative for none. Edit, Delete and Add refill the
  // list in either case; a move does so only when it gives a row. If MoveDown answers 2, the list
  // is refilled and row 2 is selected, so a further click moves the same section on.
  if (tool == L"Edit" || tool == L"Delete" || tool == L"Add" || select >= 0) RefreshSectionList();
  // Checked against the refilled list, whose length may have changed.
  if (select >= 0 && select < m_pList->GetItemCount()) {
    m_pList->SetItemState(select, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_pList->EnsureVisible(select);
  }
  // Needed even when no row was selected again: a refill has cleared the selection the tools'
  // rules depend on.
  UpdateToolStates();
}

void tSectionEditor(tcDocument* doc, wxWindow* parent) {
  if (!doc) return;
  if (tToolHost().HasMainWindow()) tToolHost().EnsureNotInExpandedView();
  CDlgGeneric dialog(parent ? wxGetTopLevelParent(parent) : nullptr, wxString(loc::Tr("SECTION_EDITOR_TITLE")));
  // Made with new because the dialog, as its parent window, deletes it. The dialog is on the
  // stack, so the panel's destructor runs when this function returns.
  CEditSections* panel = new CEditSections(&dialog, doc);
  dialog.Init(panel);
  tFitToMinSize(&dialog, 800, 700);
  dialog.Centre(wxBOTH);
  // Returns once the dialog is closed. The result is not used, as each tool has already changed
  // the document by then.
  dialog.ShowModal();
}
