// The Database menu part of the main window: commands on the open document
// as a whole (properties, structure, structure file, lock, users, sorting,
// statistics, error check).
#include <algorithm>

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/utils.h>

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
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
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
#include "frame/ui/FrameWindow.h"
#include "frame/ui/DatabaseMenuPart.h"
#include "frame/ui/DocumentPart.h"
#include "frame/ui/TermbaseDialogs.h"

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

void CDatabaseMenuPart::Init() {
  CFrameWindow& host = Host();
  host.Bind(wxEVT_MENU, &CDatabaseMenuPart::OnProperties, this, kDatabaseProperties);
  host.Bind(wxEVT_MENU, &CDatabaseMenuPart::OnCustomiseDTD, this, kDatabaseCustomiseDTD);
  host.Bind(wxEVT_MENU, &CDatabaseMenuPart::OnSaveDTD, this, kDatabaseSaveDTD);
  host.Bind(wxEVT_MENU, &CDatabaseMenuPart::OnLock, this, kDatabaseLock);
  host.Bind(wxEVT_MENU, &CDatabaseMenuPart::OnUserManagement, this, kDatabaseUserManagement);
  host.Bind(wxEVT_MENU, &CDatabaseMenuPart::OnConfigureSorting, this, kDatabaseSorting);
  host.Bind(wxEVT_MENU, &CDatabaseMenuPart::OnShowFullStatistics, this, kDatabaseFullStatistics);
  host.Bind(wxEVT_MENU, &CDatabaseMenuPart::OnShowStatistics, this, kDatabaseElementStatistics);
  host.Bind(wxEVT_MENU, &CDatabaseMenuPart::OnUserStats, this, kDatabaseUserStatistics);
  host.Bind(wxEVT_MENU, &CDatabaseMenuPart::OnErrorCheck, this, kDatabaseErrorCheck);
}

void CDatabaseMenuPart::OnProperties(wxCommandEvent&) {
  tcDebugInfo scope("Prop");
  tcDocument* doc = tApp()->GetCurrentDoc();
  if (!doc || !doc->GetDictionary()) return;
  CFrameWindow& frame = Host();
  frame.ToolWindows().CloseDocumentDialogs();
  tcDictionary* root = doc->GetDictionary();
  int result;
  tsDocumentProperties values;
  {
    // Gone (with its command binding) as soon as it closes.
    CDlgDocumentProperties dialog(root, Tr("PROPERTIES_TITLE"), &frame);
    result = dialog.ShowModal();
    values = dialog.GetValues();
  }
  if (result != wxID_OK || tApp()->GetCurrentDoc() != doc) return;
  doc->SetDirty();
  doc->m_bPropertiesChanged = true;
  if (root->GetNumSections() == 1 && values.bilingual == 1 &&
      tMessages().Ask(L"Are you absolutely sure that you want to convert this to a bilingual database? (This cannot "
                      L"easily be undone - make sure you back up your data first.)",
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

void CDatabaseMenuPart::OnCustomiseDTD(wxCommandEvent&) {
  tcDebugInfo scope("CustDTD");
  tcDocument* doc = tApp()->GetCurrentDoc();
  CFrameWindow& frame = Host();
  if (tSOFTASSERT(doc != nullptr, L"GetDoc()!=NULL")) return;
  if (doc->GetNumDeleted() > 0) {
    Inform(L"Sorry, you cannot currently edit the DTD if there are unsaved entry DELETIONS. You'll need to either save "
           L"the changes, or discard the changes by closing and re-opening the database, or saving the document under "
           L"a new name. We are working on a fix for this for future versions of the software.",
           &frame);
    return;
  }
  tcIO* io = tApp()->GetCurrentIO();
  if (io && !io->CheckDocLock()) {
    Inform(L"You must first lock the database before you can edit the DTD.", &frame);
    return;
  }
  if (!tNoUserInteraction()) {
    tcProperties* options = tOptions();
    if (options)
      options->AddProperty(tTYPE_BOOL, L"/UserInterface", L"DontShowDTDEditorOpenWarning", L"0",
                           L"Don't show warning every time");
    const int answer = tMessageBoxDontShowAgain(options, L"/UserInterface", L"DontShowDTDEditorOpenWarning",
                                                Tr("DTD_EDIT_WARNING"), Tr("MESSAGETITLE_CONFIRM"),
                                                wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, &frame, true);
    if (answer != wxYES) return;
  }
  if (tRequestLoadAll(nullptr, false) != 1)
    tMessageBox(L"WARNING: The 'load all entries' process did not complete (it was either cancelled, or there was an "
                L"error). If you proceed, some types of DTD changes may result in lost data (though minor DTD changes, "
                L"e.g. new list items, should be safe). It is recommended you close the dialog and try open it again.",
                Tr("MESSAGETITLE_WARNING"), tMB_ICON_INFORMATION, &frame);
  const wxSize main = frame.GetSize();
  const wxSize size(std::max(620, main.GetWidth() * 8 / 9), std::max(440, main.GetHeight() * 8 / 9));
  tcDocController* dc = tController() ? tController()->GetDocController(doc) : nullptr;
  CDlgDTD* dialog = new CDlgDTD(&frame, doc, size, CDlgDTD::MODE_STRUCTURE, nullptr,
                                dc ? dc->GetDocInfo().GetDocDTDInfo() : nullptr);
  tShowModalUnderStressTest(dialog, "dtd");
  dialog->Destroy();
}

void CDatabaseMenuPart::OnSaveDTD(wxCommandEvent&) {
  tcDocument* doc = tApp()->GetCurrentDoc();
  if (!doc) {
    tAssert(__FILE__, __LINE__, "GetDoc() && GetDoc()->GetDTD()");
    return;
  }
  const std::wstring name = tMakeValidFilename(L"DTD.zvdtd");
  const wxString folder = wxGetCwd();
  const std::wstring path = tDlgFileSave(Tr("FILETYPE_HALVOR_DTD") + L" (*.zvdtd)|*.zvdtd", L"", name);
  wxSetWorkingDirectory(folder);
  if (path.empty()) return;
  bool saved;
  {
    wxLogNull quiet;  // the failure is reported below
    saved = tSaveDTDAndStylesFile(doc, path);
    // Nothing half-written stays behind.
    if (!saved && wxFileExists(wxString(path))) wxRemoveFile(wxString(path));
  }
  if (!saved) {
    if (tNoUserInteraction())
      kwLogVisibleWarning(L"%ls", Tr("FILE_COULD_NOT_SAVE").c_str());
    else
      tMessageBox(Tr("FILE_COULD_NOT_SAVE"), Tr("MESSAGETITLE_ERROR"), wxOK | tMB_ICON_ERROR, &Host());
  }
}

void CDatabaseMenuPart::OnLock(wxCommandEvent&) {
  tcDebugInfo scope("DLock");
  tcIO* io = tApp()->GetCurrentIO();
  tcDocument* doc = tApp()->GetCurrentDoc();
  CFrameWindow& frame = Host();
  if (!doc || !io) return;
  if (io->CheckDocLock()) {
    if (doc->IsDirty()) {
      const int answer = tNoUserInteraction()
                             ? wxNO
                             : tMessages().Ask(Tr("DOC_UNSAVED_CHANGES"), Tr("MESSAGETITLE_CONFIRM"), wxYES_NO, &frame);
      if (answer != wxYES || !frame.Documents().Save()) {
        if (frame.GetMenuBar() && frame.GetMenuBar()->FindItem(kDatabaseLock))
          frame.GetMenuBar()->Check(kDatabaseLock, io->CheckDocLock());
        return;
      }
    }
    io->RequestDocUnlock();
  } else {
    io->RequestDocLock();
  }
  if (frame.GetMenuBar() && frame.GetMenuBar()->FindItem(kDatabaseLock))
    frame.GetMenuBar()->Check(kDatabaseLock, io->CheckDocLock());
  Evt_PreviewOptionChanged.Trigger(&frame, nullptr);
}

void CDatabaseMenuPart::OnUserManagement(wxCommandEvent&) {
  tcDebugInfo scope("UserManagement");
  tcDocument* doc = tApp()->GetCurrentDoc();
  if (!doc) {
    tAssert(__FILE__, __LINE__, "GetDoc()");
    return;
  }
  int width = 0, height = 0;
  tFiveSixthsSize(Host().GetSize().GetWidth(), Host().GetSize().GetHeight(), width, height);
  if (tNoUserInteraction()) {
    kwLog(L"OnDictionaryUserManagement: the users dialog needs user interaction");
    return;
  }
  tRunUsersDialog(doc, &Host(), width, height);
}

void CDatabaseMenuPart::OnConfigureSorting(wxCommandEvent&) {
  tcDebugInfo scope("ConfigureSorting");
  tcDocument* doc = tApp()->GetCurrentDoc();
  if (!doc) {
    tAssert(__FILE__, __LINE__, "GetDoc()");
    return;
  }
  int width = 0, height = 0;
  tFiveSixthsSize(Host().GetSize().GetWidth(), Host().GetSize().GetHeight(), width, height);
  CDlgConfigureSorting* dialog =
      new CDlgConfigureSorting(&Host(), doc, wxSize(std::max(620, width), std::max(440, height)));
  dialog->ShowModal();
  dialog->Destroy();
}

void CDatabaseMenuPart::OnShowFullStatistics(wxCommandEvent&) { Host().ToolWindows().ShowStatistics(true); }

void CDatabaseMenuPart::OnShowStatistics(wxCommandEvent&) { Host().ToolWindows().ShowStatistics(false); }

void CDatabaseMenuPart::OnUserStats(wxCommandEvent&) {
  tcDebugInfo scope("OnDUserStats");
  tcDocument* doc = tApp()->GetCurrentDoc();
  if (!doc || tRequestLoadAll(nullptr, false) != 1) return;
  const wxSize size = Host().GetSize();
  int width = 0, height = 0;
  tEightNinthsSize(size.GetWidth(), size.GetHeight(), width, height);
  tRunUserStatsDialog(&Host(), doc, wxSize(std::max(width, 620), std::max(height, 440)));
}

void CDatabaseMenuPart::OnErrorCheck(wxCommandEvent&) { Host().ToolWindows().ErrorCheck(); }
