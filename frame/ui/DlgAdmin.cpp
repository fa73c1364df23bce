#include "frame/ui/DlgAdmin.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "common/FileTargets.h"
#include "common/CommandRegistry.h"
#include "common/DialogCommands.h"
#include "common/DocumentHelpers.h"
#include "common/Privileges.h"
#include "common/Reporters.h"
#include "fendcore/io/CheckoutController.h"
#include "frame/ui/FrameWindow.h"
#include "app/Controller.h"
#include "app/ZVWindowList.h"
#include "app/ui/ZVWindow.h"
#include "common/HtmlPages.h"
#include "common/Services.h"
#include "common/ui/HtmlProvider.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/filter/CoreFilters.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/SharedStorage.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "section/ui/Section.h"
#include "storage/ODBC.h"

namespace {

using loc::Tr;

// The HTML window knows its owner only as a plain pointer, so this cast relies on the constructor
// passing a CDlgAdmin. A null link counts as not handled.
bool LinkCallback(void* owner, const wchar_t* link) {
  return link && static_cast<CDlgAdmin*>(owner)->OnLinkClicked(link);
}

// The commands of the dialog's buttons (the actions on the document and its
// store, Analyse, Repair and Optimise indexes, and the pages it shows, Save
// report, Information and Help): each runs on the dialog that chose it (its
// button, a script's or the stress tester's run in its scope).
struct tsAdminCommand {
  const char* name;
  int action;
};
const tsAdminCommand kAdminCommands[] = {
    {"admin.analyse", ID_ADMIN_ANALYSE},
    {"admin.repair", ID_ADMIN_REPAIR},
    {"admin.optimise_indexes", ID_ADMIN_OPTIMISE},
    {"admin.save_report", ID_ADMIN_SAVE_REPORT},
    {"admin.info", ID_ADMIN_INFO},
    {"admin.help", ID_ADMIN_HELP},
};

// The window's two switches: showing node IDs (in the entry trees, the XML
// view and the report) and the administration features (the entry tree's
// ID repairs). Each command flips its switch, its box shows it; the box
// runs the command as the user's choice, as scripts, the menu walk and the
// stress tester do.
const tsDialogSwitch kAdminSwitches[] = {
    {"admin.show_node_ids", "ADMIN_SHOW_NODE_IDS", ID_ADMIN_SHOW_IDS},
    {"admin.advanced", "ADMIN_ADVANCED", ID_ADMIN_ADVANCED},
};

// Each on the window, whoever may open it; checked as its switch is.
void DeclareAdminSwitches(tcCommandDeclarations& d) {
  for (const tsDialogSwitch& sw : kAdminSwitches) {
    const int offset = sw.offset;
    tDeclareSwitchCommand<CDlgAdmin>(d, sw).Check([offset] { return CDlgAdmin::SwitchOn(offset); });
  }
}

void DeclareAdminCommands(tcCommandDeclarations& d) {
  for (const tsAdminCommand& c : kAdminCommands) {
    const int action = c.action;
    d.Add(c.name);
    switch (action) {
      case ID_ADMIN_ANALYSE:
        d.Label("ADMIN_ANALYSE");
        break;
      case ID_ADMIN_REPAIR: d.Label("ADMIN_REPAIR"); break;
      case ID_ADMIN_SAVE_REPORT: d.Label("ADMIN_SAVE_REPORT"); break;
      case ID_ADMIN_INFO: d.Label("ADMIN_DATABASE_INFO"); break;
      case ID_ADMIN_HELP: d.Label("ADMIN_HELP"); break;
      default: d.Label("ADMIN_OPTIMISE_INDEXES"); break;
    }
    tOnDialog<CDlgAdmin>(
        d, [action](const CDlgAdmin& dialog) { return dialog.ActionEnabled(action); },
        [action](CDlgAdmin& dialog) { dialog.RunAction(action); });
  }
  // The report's links: the analysis for duplicate IDs alone, and every
  // section window filtered to the node of an ID the report lists.
  d.Add("admin.analyse_duplicate_ids").Link("admin", L"ANALYZE_DUP_IDS");
  d.Label("ADMIN_ANALYSE_DUP_IDS");
  tOnDialog<CDlgAdmin>(
      d, [](const CDlgAdmin& dialog) { return dialog.ActionEnabled(ID_ADMIN_ANALYSE); },
      [](CDlgAdmin& dialog) { dialog.AnalyseDuplicateIDs(); });
  d.Add("admin.filter_node_id").Link("admin", L"FILTER_NODE_ID");
  d.Label("ADMIN_FILTER_NODE_ID");
  d.When([](const tsCommandState& s) {
    const CDlgAdmin* dialog = dynamic_cast<const CDlgAdmin*>(s.target);
    return dialog && dialog->ActionEnabled(ID_ADMIN_ANALYSE);
  });
  d.RunWith(
      [](const tsCommandContext& c, const tsCommandArguments& a) {
        if (CDlgAdmin* dialog = dynamic_cast<CDlgAdmin*>(c.target)) dialog->FilterNodeID(a.Entry(0));
      },
      {teArgumentKind::Entry}, 1);
  DeclareAdminSwitches(d);
}

// The commands come with the first dialog and go with the last.
tcDialogCommands& AdminCommands() {
  static tcDialogCommands commands(&DeclareAdminCommands);
  return commands;
}

}  // namespace

CDlgAdmin::CDlgAdmin(wxWindow* parent, tcDocument* doc)
    : wxDialog(parent, wxID_ANY, Tr("ADMIN_TITLE"), wxDefaultPosition, wxSize(600, 450),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX),
      m_pDoc(doc), m_Pages(doc, tCommands()) {
  kwLog(L"CDlgAdmin::CDlgAdmin");
  wxBoxSizer* main = new wxBoxSizer(wxVERTICAL);
  wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
  // The buttons and the pages' links are the dialog's commands, run
  // through the registry on it, under their declared label and help.
  AdminCommands().Made();
  auto button = [&](int action) {
    const char* name = "";
    for (const tsAdminCommand& c : kAdminCommands)
      if (c.action == action) name = c.name;
    const tsCommand* command = tCommands().Find(name);
    wxButton* b = new wxButton(this, AdminId(action), command ? wxString(tCommandLabel(*command)) : wxString(name));
    if (command) b->SetToolTip(wxString(tCommandHelp(*command)));
    row->Add(b, 0, wxALL, 1);
    return b;
  };
  for (int action : {ID_ADMIN_ANALYSE, ID_ADMIN_REPAIR, ID_ADMIN_SAVE_REPORT, ID_ADMIN_INFO, ID_ADMIN_OPTIMISE, ID_ADMIN_HELP})
    button(action);
  main->Add(row, 0, wxALL, 2);
  // The switches' boxes, under their commands' labels and help.
  for (const tsDialogSwitch& sw : kAdminSwitches) {
    const tsCommand* command = tCommands().Find(sw.name);
    wxCheckBox* box = new wxCheckBox(this, AdminId(sw.offset), command ? wxString(tCommandLabel(*command)) : wxString(sw.name));
    if (command) box->SetToolTip(wxString(tCommandHelp(*command)));
    box->SetValue(SwitchOn(sw.offset));
    main->Add(box, 0, wxALL, 2);
  }
  m_pHTML = CreateHTMLWindow(this, this, LinkCallback, nullptr, -1);
  main->Add(m_pHTML->GetWindow(), 1, wxEXPAND | wxALL, 2);
  main->Add(new wxButton(this, wxID_OK, Tr("DIALOG_CLOSE")), 0, wxALIGN_CENTER | wxALL, 2);
  SetSizer(main);
  Layout();

  for (const tsAdminCommand& c : kAdminCommands) {
    const int action = c.action;
    Bind(wxEVT_BUTTON, [this, action](wxCommandEvent&) { RunCommand(action); }, AdminId(action));
  }
  // A tick runs the switch's command; the box then shows the switch, also
  // where the command did not run.
  for (const tsDialogSwitch& sw : kAdminSwitches) {
    const char* name = sw.name;
    Bind(wxEVT_CHECKBOX, [this, name](wxCommandEvent&) {
      tcDialogCommands::RunOn(this, name);
      ShowSwitches();
    }, AdminId(sw.offset));
  }
  // Closing only hides the window: results and switches stay.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); }, wxID_OK);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    if (e.CanVeto()) {
      e.Veto();
      Hide();
    } else {
      Destroy();
    }
  });

  // The user's rights, which another session may change, decide what they
  // may do: asked again at idle time too.
  for (const tsAdminCommand& c : kAdminCommands)
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(CommandEnabled(e.GetId())); }, AdminId(c.action));
  m_Pages.Help();
  ShowReport();
  Centre(wxBOTH);
}

CDlgAdmin::~CDlgAdmin() {
  AdminCommands().Destroyed();
  g_DebugSwitches.bShowIDs = false;
  tApp()->Switches().bAdminFeaturesEnabled = false;
  DeleteHTMLWindow(m_pHTML);
}

void CDlgAdmin::ShowReport() {
  if (m_pHTML) m_pHTML->SetPage8(m_Pages.Report());
  // Every page changes what Repair may do.
  UpdateButtonStates();
}

bool CDlgAdmin::CommandEnabled(int id) {
  for (const tsAdminCommand& c : kAdminCommands)
    if (AdminId(c.action) == id) return tcDialogCommands::EnabledOn(this, c.name);
  return false;
}

void CDlgAdmin::UpdateButtonStates() {
  // Each button is enabled as its command's rule says on this dialog.
  for (const tsAdminCommand& c : kAdminCommands)
    if (wxWindow* b = FindWindow(AdminId(c.action))) b->Enable(CommandEnabled(b->GetId()));
}

bool CDlgAdmin::ActionEnabled(int action) const {
  switch (action) {
    case ID_ADMIN_ANALYSE: return m_pDoc != nullptr;
    // A repair changes entries: once per analysis, by a user who may edit
    // them and, in a shared store, may take the document lock it runs under.
    case ID_ADMIN_REPAIR: return m_pDoc && !m_Pages.IsRepaired() && MayRepair();
    // Only a database has indexes to optimise, and its users share them:
    // the rights of a repair.
    case ID_ADMIN_OPTIMISE: return m_pDoc && tDatabaseIO(tDocumentIO(m_pDoc)) != nullptr && MayRepair();
    // The report is saved, or the user told there is none yet, and the
    // document's information shown, with a document; the help always.
    case ID_ADMIN_SAVE_REPORT:
    case ID_ADMIN_INFO: return m_pDoc != nullptr;
    case ID_ADMIN_HELP: return true;
    default: return false;
  }
}

bool CDlgAdmin::MayRepair() const { return m_pDoc && tRepairRefusal(m_pDoc).empty(); }

void CDlgAdmin::Refuse() {
  tMessages().Message(tRepairRefusal(m_pDoc), g_LocEngine.FindTranslation("MESSAGETITLE_INFO"), wxOK | tMB_ICON_INFORMATION, this);
}

void CDlgAdmin::RunCommand(int action) {
  for (const tsAdminCommand& c : kAdminCommands)
    if (c.action == action) tcDialogCommands::RunOn(this, c.name);
}

void CDlgAdmin::RunAction(int action) {
  switch (action) {
    case ID_ADMIN_ANALYSE: Analyse(); break;
    case ID_ADMIN_REPAIR: Repair(); break;
    case ID_ADMIN_SAVE_REPORT: SaveReport(); break;
    case ID_ADMIN_INFO: ShowInfo(); break;
    case ID_ADMIN_HELP: ShowHelp(); break;
    case ID_ADMIN_OPTIMISE: OptimiseIndexes(); break;
    default: break;
  }
}

void CDlgAdmin::Analyse() {
  wxBusyCursor busy;
  m_Pages.Analyze();
  ShowReport();
}

void CDlgAdmin::Repair() {
  if (m_Pages.IsRepaired()) return;
  // The rule asks it too: a run that comes anyway changes nothing.
  if (!MayRepair()) {
    Refuse();
    return;
  }
  if (!m_Pages.IsAnalysed()) {
    tMessages().Message(g_LocEngine.FindTranslation("ADMIN_MUST_ANALYSE"),
                        g_LocEngine.FindTranslation("MESSAGETITLE_INFO"), wxOK | tMB_ICON_INFORMATION, this);
    return;
  }
  if (m_Pages.TotalErrors() == 0) {
    tMessages().Message(g_LocEngine.FindTranslation("ADMIN_NO_ERRORS_FOUND"),
                        g_LocEngine.FindTranslation("MESSAGE_NOTHING_TO_DO"), wxOK | tMB_ICON_INFORMATION, this);
    return;
  }
  wxBusyCursor busy;
  if (!m_Pages.Repair()) return;
  ShowReport();
  tRefreshAllZVWindows();
}

void CDlgAdmin::SaveReport() {
  if (!m_Pages.IsAnalysed() && !m_Pages.IsRepaired()) {
    tMessages().Message(g_LocEngine.FindTranslation("ADMIN_NO_RESULTS"),
                        g_LocEngine.FindTranslation("MESSAGE_NOTHING_TO_DO"), wxOK | tMB_ICON_INFORMATION, this);
    return;
  }
  const std::wstring name =
      g_LocEngine.FindTranslation(m_Pages.IsRepaired() ? "ADMIN_FILENAME_REPAIR" : "ADMIN_FILENAME_ANALYSE");
  const std::wstring filter = g_LocEngine.FindTranslation("FILETYPE_HTML") + L" (*.html;*.htm)|*.html;*.htm|" +
                              g_LocEngine.FindTranslation("FILETYPE_ALL") + L" (*.*)|*.*";
  const std::wstring path =
      tFileChoosers().SaveFile(g_LocEngine.FindTranslation("DLG_FILE_SELECTOUTPUTFILE"), L"", name, filter, this);
  if (path.empty()) return;
  std::wstring error;
  if (!tWriteChosenFile(path, m_Pages.Report(), error, tReporterOf(tDocumentIO(m_pDoc))))
    tMessages().Message(tCouldNotSaveText(path, error), g_LocEngine.FindTranslation("MESSAGETITLE_ERROR"),
                        wxOK | tMB_ICON_ERROR, this);
}

void CDlgAdmin::ShowInfo() {
  m_Pages.Info();
  ShowReport();
}

void CDlgAdmin::OptimiseIndexes() {
  // As a repair: the rule asks it too.
  if (!MayRepair()) {
    Refuse();
    return;
  }
  m_Pages.Discard();
  if (m_pHTML) m_pHTML->SetPage8("<html><body><p><b>Optimising indexes...</b></p></body></html>");
  wxSafeYield(this);
  m_Pages.OptimiseIndexes(tDocumentIO(m_pDoc));
  ShowReport();
}

void CDlgAdmin::ShowHelp() {
  m_Pages.Help();
  ShowReport();
}

bool CDlgAdmin::SwitchOn(int offset) {
  switch (offset) {
    case ID_ADMIN_SHOW_IDS: return g_DebugSwitches.bShowIDs;
    case ID_ADMIN_ADVANCED: return tApp()->Switches().bAdminFeaturesEnabled;
    default: return false;
  }
}

void CDlgAdmin::FlipSwitch(int offset, const tsCommandContext& c) {
  switch (offset) {
    case ID_ADMIN_SHOW_IDS: g_DebugSwitches.bShowIDs = !g_DebugSwitches.bShowIDs; break;
    case ID_ADMIN_ADVANCED: c.switches->bAdminFeaturesEnabled = !c.switches->bAdminFeaturesEnabled; break;
    default: return;
  }
  ShowSwitches();
  tRefreshAllZVWindows();
}

void CDlgAdmin::ShowSwitches() {
  for (const tsDialogSwitch& sw : kAdminSwitches)
    if (wxCheckBox* box = dynamic_cast<wxCheckBox*>(FindWindow(AdminId(sw.offset)))) box->SetValue(SwitchOn(sw.offset));
}

bool CDlgAdmin::OnLinkClicked(const std::wstring& url) {
  tcDebugInfo scope("CDlgAdmin::OnLinkClicked");
  kwLog(L"DLGADMIN:LINK:%ls", url.c_str());
  if (tHandleCommonLink(url)) return true;
  return tRunPageLink(tCommands(), url, this, "admin") != teCommandRun::Unknown;
}

void CDlgAdmin::AnalyseDuplicateIDs() {
  wxBusyCursor busy;
  m_Pages.Analyze(true);
  ShowReport();
}

void CDlgAdmin::FilterNodeID(uint32_t id) {
  kwLog(L"FILTER_NODE_ID:%u", id);
  std::vector<CZVWindowBase*> windows;
  if (tcController* c = tController()) c->GetAllSectionWindows(windows);
  for (CZVWindowBase* w : windows)
    if (CSection* s = dynamic_cast<CSection*>(CZVWindow::FromBase(w))) {
      if (s->GetDocument() != m_pDoc) continue;
      tcFilter* f = new tcFilterNodeID(id);
      s->Filters().AddTemporaryUserFilter(f);
      s->Filters().ApplySpecialFilter(f);
    }
}

// Built on the first call and shared from then on, so all callers work with the same ids.
const CControlIds& AdminControlIds() {
  static const CControlIds ids(ID_ADMIN_COUNT);
  return ids;
}
