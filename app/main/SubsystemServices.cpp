#include "app/ControllerInterface.h"
#include "common/HtmlPages.h"
#include "frame/MultiDocPage.h"
#include "app/main/SubsystemServices.h"

#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/windowid.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/ControllerCommands.h"
#include "app/LaunchInterfaces.h"
#include "app/NodeCommands.h"
#include "app/SectionWindowOps.h"
#include "app/main/CommandServices.h"
#include "app/main/CoreServices.h"
#include "app/main/EditingServices.h"
#include "app/main/WebEngineModule.h"
#include "app/ZVWindowList.h"
#include "common/CommandRegistry.h"
#include "common/DocumentHelpers.h"
#include "editing/EditingWindows.h"
#include "common/Services.h"
#include "fendcore/model/Language.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/IO.h"
#include "import/ImportUIHooks.h"
#include "import/WatchFolders.h"
#include "import/ui/DlgImportCSV.h"
#include "import/ui/DlgImportProperties.h"
#include "fendcore/model/Node.h"
#include "frame/ui/FrameServices.h"
#include "frame/ui/FrameCommands.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/SectionCalls.h"
#include "preview/ui/PreviewAreaController.h"
#include "section/ui/Section.h"
#include "section/ui/SectionPart.h"
#include "stresstest/StressTests.h"
#include "terminology/AIController.h"
#include "stresstest/ui/StressTesterWindows.h"
#include "common/StressTester.h"
#include "fendcore/app/UnattendedScope.h"

using framecalls::AsSection;

namespace {

class tcDocumentWindows : public tiDocumentWindows {
 public:
  const char* ImplementationName() const override { return "window"; }
  bool ExecJavascript(const tsScriptWindow& of, const std::wstring& script, std::wstring& result) override {
    // The page of the window the script runs for (the one whose page, key,
    // menu or command started it), never another once that one has gone.
    // Only a script no window started (a start-up script, a document's
    // opening script, a dropped script file) runs in the selected one of
    // the main window the command running it acts in.
    CSection* section = nullptr;
    if (of.named)
      section = dynamic_cast<CSection*>(of.window);
    else if (CFrameWindow* frame = dynamic_cast<CFrameWindow*>(tCommandMainWindow()))
      section = AsSection(frame->SectionWindows().GetSelectedSectionWindow());
    return section && section->Preview().RunPageScript(script, result);
  }
  void LemmaSignHasChanged(tcEntry* entry, const std::vector<tcEntry*>& affected, bool quiet) override {
    const tcLanguage* section = entry ? tGetNodeSection(entry) : nullptr;
    for (int i = 0; section && i < tGetNumZVWindows(); ++i)
      if (CSection* s = AsSection(tGetZVWindow(static_cast<uint32_t>(i))))
        if (s->GetSectionNode() == section) s->EntryEdit().OnLemmaSignHasChanged(entry, affected, quiet);
  }
  // In the status bar of the main window that holds the document the
  // caller acts for, never the one the registry names at the moment.
  void MainStatusText(const tcDocument* of, const std::wstring& text) override {
    if (CFrameWindow* frame = tFrameWindowHolding(of)) frame->Status().SetStatusTextSafe(text, 0);
  }
};

// Whether the section window shows the node (its section, or a node in it).
bool Shows(CSection* window, const tcNode* node) {
  const tcNode* section = window ? window->GetSectionNode() : nullptr;
  return section && node && (node == section || node->IsDescendantOf(section));
}

// The section window that shows the node, the asking command's window
// (tSectionCommandTarget of its context) before any other; for a node no
// window shows (or none), that window where it is of the node's document;
// null for none: never the window the registry names at the moment.
CSection* WindowOfNode(const tcNode* node, const tsCommandContext& asking) {
  CSection* target = tSectionCommandTarget(asking);
  if (Shows(target, node)) return target;
  for (CSection* window : tSectionWindows())
    if (Shows(window, node)) return window;
  return target && (!node || target->GetDocument() == tGetNodeDoc(node)) ? target : nullptr;
}

class tcSectionWindows : public tiSectionWindows {
 public:
  const char* ImplementationName() const override { return "window"; }
  bool ShowPage(const std::string& page, const tcNode* of, const tsCommandContext& asking) override {
    CSection* section = WindowOfNode(of, asking);
    if (!section) return false;
    section->Preview().DisplayHTML(page);
    return true;
  }
  bool TakeFilter(tcFilter* filter, const tcNode* of, const tsCommandContext& asking) override {
    CSection* section = WindowOfNode(of, asking);
    if (!section) return false;
    section->Filters().ApplyNewUserFilter(filter);
    return true;
  }
  void TakeFilterEach(const tcDocument* doc, const std::function<tcFilter*()>& make) override {
    framecalls::ForEachSection([doc, &make](CSection* section) {
      if (section->GetDocument() == doc) section->Filters().ApplyNewUserFilter(make());
    });
  }
  void NodeReplaced(tcNode* parent, tcNode* fresh) override { tSectionWindowNodeReplaced(parent, fresh); }
};

class tcImportWindows : public tiImportWindows {
 public:
  const char* ImplementationName() const override { return "window"; }
  bool ShowsDialogs() const override { return true; }
  bool CSVImportDialog(tcDocument* doc, const std::wstring& path, teCSVImportSource source,
                       tsCSVImportSettings& settings, std::wstring& separator, std::wstring& qualifier,
                       tiReporter& reporter) override {
    return tShowCSVImportDialog(doc, path, source, settings, separator, qualifier, reporter);
  }
  bool PropertiesDialog(tcProperties* store, const std::wstring& title, const std::wstring& group,
                        const std::wstring& note) override {
    return tShowImportPropertiesDialog(store, title, group, note);
  }
};

// The main window that holds the document; null for none (or one closing).

// The watch folders' merge into the watched document, its save and its data
// source, each through the main window that holds that document, whichever
// is the selected one. A watch folder merges unattended and leaves the
// recent list alone.
class tcWatchFolderWindows : public tiWatchFolderWindows {
 public:
  const char* ImplementationName() const override { return "window"; }
  int MergeDatasource(tcDocument* doc, const std::wstring& path, const tGUID& ioType,
                      tiReporter& reporter) override {
    CFrameWindow* frame = tFrameWindowHolding(doc);
    if (!frame) return 0;
    const tcUnattendedScope quiet;
    bool refused = false;
    const int merged = frame->ExportImport().MergeInto(doc, reporter, path, ioType, true, &refused);
    return refused ? kRefused : merged;
  }
  bool Save(tcDocument* doc, tiReporter& reporter) override {
    CFrameWindow* frame = tFrameWindowHolding(doc);
    return frame && frame->Documents().Save(&reporter);
  }
  tcIO* DocumentIO(tcDocument* doc) override {
    CFrameWindow* frame = tFrameWindowHolding(doc);
    return frame ? frame->Documents().IO() : nullptr;
  }
};

}  // namespace

void tInstallSubsystemServices() {
  // The one command registry; installed once, so that a second call keeps
  // what the open windows registered. Its ids are reserved from the
  // toolkit's pool for the rest of the process.
  if (!tNamedService(tcCommandRegistry::kServiceName)) {
    auto commands = std::make_shared<tcCommandRegistry>();
    commands->SetIdAllocator([](int count) {
      // A reference to each id keeps it out of the pool even after the
      // last menu item or window with it is gone.
      static std::vector<wxWindowIDRef> kept;
      const int first = wxIdManager::ReserveId(count);
      if (first == wxID_NONE) return 0;
      for (int k = 0; k < count; ++k) kept.emplace_back(first + k);
      return first;
    });
    // Posted commands run once the event loop is back.
    commands->SetPoster([](std::function<void()> later) {
      if (wxTheApp)
        wxTheApp->CallAfter(later);
      else
        later();
    });
    tInstallService<tcCommandRegistry>(commands);
    tRegisterTextCommands(*commands);
    tRegisterNodeCommands(*commands);
    tRegisterAICommands(*commands);
    tDeclareControllerCommands(*commands);
    tDeclareMultiDocResultsCommands(*commands);
    tDeclareCommonLinks(*commands);
  }
  tInstallService<tiDocumentWindows>(std::make_shared<tcDocumentWindows>());
  tInstallService<tiSectionWindows>(std::make_shared<tcSectionWindows>());
  tInstallService<tiImportWindows>(std::make_shared<tcImportWindows>());
  tInstallService<tiWatchFolderWindows>(std::make_shared<tcWatchFolderWindows>());
  tInstallService<tiEditingWindows>(tEditingWindows());
  // the stress tester
  tInstallService<tiStressTester>(tMakeStressTester());
  // The run follows the document of the main window it drives.
  tInstallService<tiStressTestWindows>(tMakeStressTestWindows([] {
    CFrameWindow* f = tStressTestFrame();
    return f ? f->Documents().Document() : nullptr;
  }));
  // the main window's dialogs and preview toolbars (the document server's
  // service comes with the server, tInstallServerServices)
  tInstallService<tiFrameDialogs>(tMakeFrameDialogs());
  tInstallService<tiPreviewToolbars>(tMakePreviewToolbars());
  // the web views' engine, its module loaded with the first web view (kept
  // where it is installed already: it may have loaded the module)
  if (!tNamedService(tiWebEngine::kServiceName)) tInstallService<tiWebEngine>(tMakeWebEngine(tWebEngineModulePaths()));
  // the core library's services
  tInstallCoreServices();
  // The commands' and the storage's services.
  tInstallCommandServices();
}
