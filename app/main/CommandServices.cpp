#include "app/main/CommandServices.h"

#include <wx/app.h>

#include <memory>

#include "app/ControllerCommands.h"
#include "app/LaunchInterfaces.h"
#include "app/Preferences.h"
#include "app/main/PlovdarApp.h"
#include "common/Privileges.h"
#include "common/Services.h"
#include "common/ui/PropertiesDialogs.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "frame/ui/FrameCommands.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/LaunchWindows.h"
#include "frame/ui/TermbaseDialogs.h"
#include "frame/ui/TerminologyWiring.h"
#include "network/LinkedMode.h"
#include "network/ServerManagement.h"
#include "section/EntryActions.h"
#include "section/ui/EntryActionWindows.h"
#include "storage/StorageUI.h"
#include "storage/ui/StorageDialogs.h"
#include "terminology/AIController.h"
#include "terminology/ui/DlgWord.h"
#include "terminology/ui/DupFinderDialog.h"

namespace {

class tcControllerWindows : public tiControllerWindows {
 public:
  const char* ImplementationName() const override { return "window"; }
  void PropertiesDialog(const std::wstring& title, const std::wstring& group, const std::wstring& intro,
                        const std::wstring& picture, const tsCommandContext& asking) override {
    // Over the main window the command runs for.
    CDlgProperties dialog(tCommandFrame(asking), tOptions(), wxString(title), group, intro, picture);
    dialog.ShowModal();
  }
  bool ServerIsRunning() override { return tServerRunning(); }
  // The server serves the document of the main window it is started for
  // (the one the command runs for), which hands it anew as it opens and
  // closes documents (another main window's do not).
  // A shared document is served through this session to every client
  // and guest the server lets in: that takes the right to export it.
  std::wstring ServerStartRefusal(const tsCommandState& asking) override {
    CFrameWindow* frame = tCommandFrame(asking);
    return tMayServe(frame ? frame->Documents().Document() : nullptr) ? std::wstring()
                                                                       : loc::Tr("SERVER_NOT_STARTED_NO_EXPORT");
  }
  void StartServer(bool withSettingsDialog, const tsCommandContext& asking) override {
    CFrameWindow* frame = tCommandFrame(asking);
    const bool running = tServerRunning();
    if (!running && !tMayServe(frame ? frame->Documents().Document() : nullptr)) {
      kwLog(L"The document server was not started: the user may not serve the document");
      if (asking.reporter)
        asking.reporter->Message(teReportSeverity::Warning, loc::Tr("SERVER_NOT_STARTED_NO_EXPORT"),
                                 loc::Tr("MESSAGETITLE_WARNING"));
      return;
    }
    if (tStartPlovServer(withSettingsDialog, frame ? frame->Documents().Document() : nullptr) && !running && frame)
      frame->Documents().ServeFromHere();
  }
  void StopServer() override { tStopPlovServer(); }
  void ToggleLowPowerMode() override { tToggleLowPowerMode(); }
  CFrameWindowBase* CommandHostWindow() override { return tCommandFrame(); }
  void RecreateToolbars(bool mainToolbar) override {
    for (CFrameWindow* frame : tFrameWindows()) {
      if (mainToolbar) frame->RecreateToolbar();
      frame->RecreateSectionWindows();
    }
  }
  tcDupFinder* NewDupFinder() override { return tFrameNewDupFinder(); }
  CFrameWindowBase* MainWindowHolding(const tcDocument* doc) override { return tFrameWindowHolding(doc); }
};

class tcStorageWindows : public tiStorageWindows {
 public:
  const char* ImplementationName() const override { return "window"; }
  tcDocLockWindow* DocLockWindow(tsForceLogoff forceLogoff) override {
    return tNewDocLockWindow(std::move(forceLogoff));
  }
  bool CreateAutoBackup() override {
    // The storage asks for it only when the program is about to end: every
    // main window's document goes with it. Written only where there was a
    // document to write and none of them failed.
    bool any = false, failed = false;
    for (CFrameWindow* frame : tFrameWindows()) {
      if (!frame->Documents().Document()) continue;
      any = true;
      if (frame->Documents().CreateBackupBeforeExit().empty()) failed = true;
    }
    return any && !failed;
  }
  void ExitApplication() override {
    if (wxTheApp) wxTheApp->Exit();
  }
  void SetUpUsers(tcDocument* doc) override {
    if (tApp()->GetNoUserInteraction()) return;
    // The document's own IO, over the main window that holds it.
    CFrameWindow* holding = tFrameWindowHolding(doc);
    tcIO* io = holding ? holding->Documents().IO() : tDocumentIO(doc);
    tRunFirstUsersDialog(doc, io && (g_pIORegistry->GetIOFlags(io) & IOFLAG_NETWORK),
                         holding ? holding : tCommandFrame());
  }
};

}  // namespace

void tInstallCommandServices() {
  // The template argument names the interface and not the class made, because the interface is the
  // type callers ask for.
  tInstallService<tiControllerWindows>(std::make_shared<tcControllerWindows>());
  tInstallService<tiLaunchWindows>(tFrameLaunchWindows());
  tInstallService<tiLinkedModeWindows>(tFrameLinkedModeWindows());
  tInstallService<tiStorageWindows>(std::make_shared<tcStorageWindows>());
  tInstallService<tiDupFinderWindows>(tFrameDupFinderWindows());
  tInstallService<tiWordWindowLinks>(tFrameWordWindowLinks());
  tInstallService<tiAIWindows>(tFrameAIWindows());
  tInstallService<tiEntryActionWindows>(tSectionEntryActionWindows());
}
