// The Database menu part of the main window: commands on the open document
// as a whole (properties, structure, structure file, lock, users, sorting,
// statistics, error check).
#include <algorithm>

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "common/FileTargets.h"
#include "common/Reporters.h"
#include "common/ui/StressTestDialogs.h"
#include "common/Services.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "common/RequestLoad.h"
#include "common/UsageLog.h"
#include "common/ui/MessageBoxDontShowAgain.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "section/ui/Section.h"
#include "fendcore/props/Properties.h"
#include "fendcore/docstyles/DTDAndStyles.h"
#include "statistics/ui/DlgUserStats.h"
#include "frame/ExportImport.h"
#include "app/Controller.h"
#include "app/DocController.h"
#include "common/CommandIds.h"
#include "docconfig/DocumentProperties.h"
#include "docconfig/ui/DlgDTD.h"
#include "docconfig/ui/SortingConfig.h"
#include "frame/ui/DocumentProperties.h"
#include "frame/ui/FrameDialogs.h"
#include "frame/ui/FrameCommands.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/DatabaseMenuPart.h"

#include "common/Privileges.h"
#include "frame/ui/DocumentPart.h"
#include "frame/ui/TermbaseDialogs.h"
#include "fendcore/io/SharedStorage.h"

using namespace frameid;

namespace {
using loc::Tr;

// A message of these commands: shown, or logged as a visible warning
// without user interaction.
void Inform(const std::wstring& text, wxWindow* parent) {
  if (tNoUserInteraction())
    kwLogVisibleWarning(L"%ls", text.c_str());
  else
    tMessageBox(text, Tr("MESSAGETITLE_INFO"), wxOK | tMB_ICON_INFORMATION, parent);
}

}  // namespace

namespace {
// Whether the open document comes from a data source shared over the
// network (a database, the document server).
bool NetworkDocument(const tcIORegistry& formats, tcIO* io) {
  return io && (formats.GetIOFlags(io) & IOFLAG_NETWORK);
}

// The Database menu's part of the main window a command runs for (null:
// none).
CDatabaseMenuPart* DatabaseMenuOf(CFrameWindow* frame) { return frame ? &frame->DatabaseMenu() : nullptr; }
}  // namespace

// Declared once, by the first main window's part, for every main window.
void CDatabaseMenuPart::Init() {
  if (!Host().DeclaresCommands()) return;
  tcCommandDeclarations d(tCommands(), tMainWindowCommandsOwner());
  const teCommandNeed doc = teCommandNeed::Document;
  const struct {
    int id;
    const char* name;
    const char* key;
    const wchar_t* icon;
    int privilege;
    const char* usage;
    const char* scope;
    void (CDatabaseMenuPart::*run)(const tsCommandContext&);
  } commands[] = {
      {kDatabaseProperties, "database.properties", "MENU_DATABASE_PROPERTIES", L"", 0, "OnDictionaryProperties", "Prop",
       &CDatabaseMenuPart::OnProperties},
      {kDatabaseCustomiseDTD, "database.customise_structure", "MENU_DATABASE_DTD", L"EditDtd.png", 100,
       "OnDictionaryCustomiseDTD", "CustDTD", &CDatabaseMenuPart::OnCustomiseDTD},
      {kDatabaseSaveDTD, "database.save_structure", "MENU_DATABASE_SAVEDTD", L"", 0, "OnDictionarySaveDTD", nullptr,
       &CDatabaseMenuPart::OnSaveDTD},
      {kDatabaseUserManagement, "database.user_management", "MENU_DATABASE_USERMANAGEMENT", L"Users.png", 200,
       "OnDictionaryUserManagement", "UserManagement", &CDatabaseMenuPart::OnUserManagement},
      {kDatabaseSorting, "database.sorting", "MENU_DATABASE_SORTING", L"Sort.png", 0, "OnDictionaryConfigureSorting",
       "ConfigureSorting", &CDatabaseMenuPart::OnConfigureSorting},
      {kDatabaseFullStatistics, "database.full_statistics", "MENU_DATABASE_FULLSTATISTICS", L"Statistics.png", 0,
       "ui,CToolWindowsPart::ShowStatistics", nullptr, &CDatabaseMenuPart::OnShowFullStatistics},
      {kDatabaseElementStatistics, "database.element_statistics", "MENU_DATABASE_ELEMENTSTATISTICS", L"", 0,
       "ui,CToolWindowsPart::ShowStatistics", nullptr, &CDatabaseMenuPart::OnShowStatistics},
      {kDatabaseUserStatistics, "database.user_statistics", "MENU_DATABASE_USERSTATISTICS", L"UserStatistics.png", 0,
       "OnDictionaryUserStats", "OnDUserStats", &CDatabaseMenuPart::OnUserStats},
      {kDatabaseErrorCheck, "database.error_check", "MENU_DATABASE_ERRORCHECK", L"ErrorCheck.png", 0,
       "cmd,CToolWindowsPart::ErrorCheck", nullptr, &CDatabaseMenuPart::OnErrorCheck},
  };
  for (const auto& c : commands) {
    void (CDatabaseMenuPart::*run)(const tsCommandContext&) = c.run;
    d.Add(c.name, c.id).Label(c.key).Icon(c.icon).Needs(doc).Privilege(c.privilege).Usage(tFrameUsage(c.usage));
    d.Scope(c.scope).Run([run](const tsCommandContext& context, int) {
      if (CDatabaseMenuPart* p = DatabaseMenuOf(tCommandFrame(context))) (p->*run)(context);
    });
    // The error check reads entries: a memory's or an XML document's units
    // have none to check.
    if (c.id == kDatabaseErrorCheck) d.When([](const tsCommandState& s) { return s.entryRows; });
    // The main toolbar's statistics and error check.
    if (c.id == kDatabaseFullStatistics) d.Tool(c.icon, L"TOOLBAR_STATISTICS");
    if (c.id == kDatabaseUserStatistics) d.Tool(c.icon, L"TOOLBAR_USER_STATISTICS");
    if (c.id == kDatabaseErrorCheck) d.Tool(c.icon, L"TOOLBAR_ERROR_CHECK");
  }
  // The lock of a shared document: for a user who may edit the structure
  // and manage users.
  d.Add("database.lock", kDatabaseLock).Label("MENU_DATABASE_LOCK").Needs(doc).Privilege(200);
  d.When([](const tsCommandState& s) {
    CDatabaseMenuPart* p = DatabaseMenuOf(tCommandFrame(s));
    return p && s.hasPrivilege && s.hasPrivilege(100) && NetworkDocument(p->m_Formats, p->Host().Documents().IO());
  });
  // A shared document's user without both rights is told which they are
  // (a script's tDoCommand, a shortcut), as a script's RequestDocLock is.
  d.RefusedWith([](const tsCommandState& s, int) {
    CDatabaseMenuPart* p = DatabaseMenuOf(tCommandFrame(s));
    const bool may = s.hasPrivilege && s.hasPrivilege(PRIV_STRUCTURE) && s.hasPrivilege(PRIV_USERMANAGEMENT);
    return may || !p || !NetworkDocument(p->m_Formats, p->Host().Documents().IO()) ? std::wstring() : tDocLockRefused();
  });
  // (A file's own lock is no shared document's lock.)
  // Of the main window whose menus show their states.
  d.Check([](const tsCommandContext& c) {
    CFrameWindow* frame = tCommandFrame(c);
    tiSharedStorage* shared = frame ? tSharedStorage(frame->Documents().IO()) : nullptr;
    return shared && shared->CheckDocLock();
  });
  d.Usage(tFrameUsage("OnDictionaryLock")).Scope("DLock").Run([](const tsCommandContext& c, int) {
    if (CDatabaseMenuPart* p = DatabaseMenuOf(tCommandFrame(c))) p->OnLock(c);
  });
}

void CDatabaseMenuPart::OnProperties(const tsCommandContext& context) {
  tcDocument* doc = context.document;
  if (!doc || !doc->GetDictionary()) {
    context.NotDone(L"no document");
    return;
  }
  CFrameWindow& frame = Host();
  frame.ToolWindows().CloseDocumentDialogs();
  tcDictionary* root = doc->GetDictionary();
  int result;
  bool mayChange = false, changedMeanwhile = false;
  const tsDocumentProperties before = tLoadDocumentProperties(root);
  const uintptr_t stamp = doc->GetChangeStamp();
  tsDocumentProperties values;
  {
    // Gone (with its command binding) as soon as it closes.
    CDlgDocumentProperties dialog(root, Tr("PROPERTIES_TITLE"), &frame);
    result = dialog.ShowModal();
    values = dialog.GetValues();
    mayChange = dialog.MayChange();
    // What the advanced page changed, and the languages its button added,
    // are kept whatever ends the dialog.
    changedMeanwhile = dialog.AdvancedChanged() || (Host().Documents().Document() == doc && doc->GetChangeStamp() != stamp);
  }
  if (result != wxID_OK || Host().Documents().Document() != doc) {
    if (!changedMeanwhile) context.NotDone(L"the properties were not taken");
    return;
  }
  // Without the right to edit the structure and styles the dialog only
  // showed the properties: nothing is written back. Taken as they stood,
  // they change nothing either.
  if (!mayChange || values == before) {
    if (!changedMeanwhile)
      context.NotDone(mayChange ? L"the properties were left as they were" : L"the properties were only shown");
    return;
  }
  // The right may have gone while the dialog was open (an administrator
  // took it): nothing is written back, and the user is told.
  if (!tCanEditDTD(doc)) {
    tTellWarning(loc::TrFill("DOCUMENT_PROPERTIES_LEFT_AS_THEY_WERE", {tPrivilegeRefusalText(PRIV_STRUCTURE)}), &frame);
    context.NotDone(L"the right to edit the structure went");
    return;
  }
  doc->SetDirty();
  doc->m_bPropertiesChanged = true;
  if (root->GetNumSections() == 1 && values.bilingual == 1 &&
      tMessages().Ask(Tr("DOCUMENT_CONVERT_TO_BILINGUAL_CONFIRM"),
                      Tr("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT, &frame) == wxYES) {
    root->AddLanguage(values.sections[1].name, values.sections[1].options);
    frame.SectionWindows().OnSectionsChanged();
  }
  tApplyDocumentProperties(root, values);
  frame.SectionWindows().UpdateTabTitles();
  for (int i = 0; i < doc->GetNumSections(); ++i)
    if (CSection* section = dynamic_cast<CSection*>(frame.GetSectionWindow(doc->GetSection(i))))
      section->RefreshControls();
}

void CDatabaseMenuPart::OnCustomiseDTD(const tsCommandContext& context) {
  tcDocument* doc = context.document;
  CFrameWindow& frame = Host();
  if (tSOFTASSERT(doc != nullptr, L"GetDoc()!=NULL")) return;
  if (doc->GetNumDeleted() > 0) {
    Inform(Tr("DTD_EDIT_UNSAVED_DELETIONS"),
           &frame);
    context.NotDone(L"unsaved deletions");
    return;
  }
  if (!tHoldsDocumentLock(context.io)) {
    Inform(Tr("DTD_EDIT_LOCK_FIRST"), &frame);
    context.NotDone(L"the document is not locked");
    return;
  }
  if (!tNoUserInteraction()) {
    tcProperties* options = tOptions();
    if (options)
      options->AddProperty(tTYPE_BOOL, L"/UserInterface", L"DontShowDTDEditorOpenWarning", L"0",
                           g_LocEngine.FindEnglish("PREF_USERINTERFACE_DONTSHOWDTDEDITOROPENWARNING"));
    const int answer = tMessageBoxDontShowAgain(options, L"/UserInterface", L"DontShowDTDEditorOpenWarning",
                                                Tr("DTD_EDIT_WARNING"), Tr("MESSAGETITLE_CONFIRM"),
                                                wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, &frame, true);
    if (answer != wxYES) {
      context.NotDone(L"the warning was declined");
      return;
    }
  }
  if (tRequestLoadAll(doc, nullptr, false) != 1)
    tMessageBox(Tr("DTD_EDIT_LOAD_ALL_INCOMPLETE"),
                Tr("MESSAGETITLE_WARNING"), tMB_ICON_INFORMATION, &frame);
  const wxSize main = frame.GetSize();
  const wxSize size(std::max(620, main.GetWidth() * 8 / 9), std::max(440, main.GetHeight() * 8 / 9));
  tcDocController* dc = tController() ? tController()->GetDocController(doc) : nullptr;
  CDlgDTD* dialog = new CDlgDTD(&frame, doc, size, CDlgDTD::MODE_STRUCTURE, nullptr,
                                dc ? dc->GetDocInfo().GetDocDTDInfo() : nullptr);
  tShowModalUnderStressTest(dialog, "dtd");
  // Gone at once, not at the next idle pass: its pages follow the
  // document's events, and a document closed and another opened before
  // then (a script, a test) would reach them with the closed document.
  delete dialog;
}

void CDatabaseMenuPart::OnSaveDTD(const tsCommandContext& context) {
  tcDocument* doc = context.document;
  if (!doc) {
    tAssert(__FILE__, __LINE__, "GetDoc() && GetDoc()->GetDTD()");
    return;
  }
  const std::wstring name = tMakeValidFilename(L"DTD.zvdtd");
  const wxString folder = wxGetCwd();
  const std::wstring path = tDlgFileSave(Tr("FILETYPE_HALVOR_DTD") + L" (*.zvdtd)|*.zvdtd", L"", name);
  wxSetWorkingDirectory(folder);
  if (path.empty()) {
    context.NotDone(L"no file chosen");
    return;
  }
  // Written whole or not at all: a file it would replace stays as it was.
  std::wstring linksLeft, error = tChosenFileRefusal(path);
  const bool saved = error.empty() && tSaveDTDAndStylesFile(doc, path, &linksLeft, &error);
  tTellHardLinksLeft(*context.reporter, linksLeft);
  if (!saved) {
    context.NotDone(L"the structure was not saved");
    context.reporter->Message(teReportSeverity::Error, tCouldNotSaveText(path, error), Tr("MESSAGETITLE_ERROR"));
  }
}

void CDatabaseMenuPart::OnLock(const tsCommandContext& context) {
  tcIO* io = context.io;
  tcDocument* doc = context.document;
  CFrameWindow& frame = Host();
  tiSharedStorage* shared = tSharedStorage(io);
  if (!doc || !shared) {
    context.NotDone(L"no shared document");
    return;
  }
  if (shared->CheckDocLock()) {
    if (doc->IsDirty()) {
      const int answer = tNoUserInteraction()
                             ? wxNO
                             : tMessages().Ask(Tr("DOC_UNSAVED_CHANGES"), Tr("MESSAGETITLE_CONFIRM"), wxYES_NO, &frame);
      if (answer != wxYES || !frame.Documents().Save()) {
        context.NotDone(L"the document was not saved first");
        return;
      }
    }
    if (!shared->RequestDocUnlock()) context.NotDone(L"the lock was not given back");
  } else if (!shared->RequestDocLock()) {
    context.NotDone(L"the lock was refused");
  }
  Evt_PreviewOptionChanged.Trigger(&frame, nullptr);
}

void CDatabaseMenuPart::OnUserManagement(const tsCommandContext& context) {
  tcDocument* doc = context.document;
  if (!doc) {
    tAssert(__FILE__, __LINE__, "GetDoc()");
    return;
  }
  int width = 0, height = 0;
  tFiveSixthsSize(Host().GetSize().GetWidth(), Host().GetSize().GetHeight(), width, height);
  if (tNoUserInteraction()) {
    kwLog(L"OnDictionaryUserManagement: the users dialog needs user interaction");
    context.NotDone(L"the users dialog needs user interaction");
    return;
  }
  tRunUsersDialog(doc, NetworkDocument(m_Formats, Host().Documents().IO()), &Host(), width, height);
}

void CDatabaseMenuPart::OnConfigureSorting(const tsCommandContext& context) {
  tcDocument* doc = context.document;
  if (!doc) {
    tAssert(__FILE__, __LINE__, "GetDoc()");
    return;
  }
  int width = 0, height = 0;
  tFiveSixthsSize(Host().GetSize().GetWidth(), Host().GetSize().GetHeight(), width, height);
  CDlgConfigureSorting* dialog =
      new CDlgConfigureSorting(&Host(), doc, wxSize(std::max(620, width), std::max(440, height)));
  dialog->ShowModal();
  // Gone at once, not at the next idle pass: its page follows the user's
  // rights, and a database document closed before then (its user logged
  // off) would reach it with the closed document.
  delete dialog;
}

void CDatabaseMenuPart::OnShowFullStatistics(const tsCommandContext& context) {
  if (!Host().ToolWindows().ShowStatistics(context.document, true)) context.NotDone(L"no statistics shown");
}

void CDatabaseMenuPart::OnShowStatistics(const tsCommandContext& context) {
  if (!Host().ToolWindows().ShowStatistics(context.document, false)) context.NotDone(L"no statistics shown");
}

void CDatabaseMenuPart::OnUserStats(const tsCommandContext& context) {
  tcDocument* doc = context.document;
  if (!doc || tRequestLoadAll(doc, nullptr, false) != 1) {
    context.NotDone(L"the entries were not all loaded");
    return;
  }
  const wxSize size = Host().GetSize();
  int width = 0, height = 0;
  tEightNinthsSize(size.GetWidth(), size.GetHeight(), width, height);
  tRunUserStatsDialog(&Host(), doc, wxSize(std::max(width, 620), std::max(height, 440)));
}

void CDatabaseMenuPart::OnErrorCheck(const tsCommandContext& context) {
  if (!Host().ToolWindows().ErrorCheck(context.document)) context.NotDone(L"no error check run");
}
