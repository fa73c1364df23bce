#include "app/main/SubsystemServices.h"

#include <memory>

#include "app/ZVWindowList.h"
#include "common/DocHelpers.h"
#include "common/Services.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/SectionCalls.h"
#include "preview/ui/PreviewAreaController.h"
#include "section/ui/Section.h"

using framecalls::AsSection;

namespace {

class tcDocumentWindows : public tiDocumentWindows {
 public:
  const char* ImplementationName() const override { return "window"; }
  bool ExportByIOTag(const std::wstring& tag) override {
    CFrameWindow* frame = tFrameWindow();
    if (!frame) return false;
    frame->DoExportByIOTag(tag);
    return true;
  }
  bool ExecJavascript(const std::wstring& script, std::wstring& result) override {
    CFrameWindow* frame = tFrameWindow();
    CSection* section = frame ? AsSection(frame->GetSelectedSectionWindow()) : nullptr;
    CPreviewAreaController* preview = section ? section->GetPreviewArea() : nullptr;
    CPreviewViewPage* page = preview ? preview->GetPage() : nullptr;
    if (!page) return false;
    result = page->RunScriptResult(script, "ExecJavascript");
    return true;
  }
  void LemmaSignHasChanged(tcEntry* entry, const std::vector<tcEntry*>& affected, bool quiet) override {
    const tcLanguage* section = entry ? tGetNodeSection(entry) : nullptr;
    for (int i = 0; section && i < tGetNumZVWindows(); ++i)
      if (CSection* s = AsSection(tGetZVWindow(static_cast<uint32_t>(i))))
        if (s->GetSectionNode() == section) s->OnLemmaSignHasChanged(entry, affected, quiet);
  }
};

const char* const kNames[] = {tiDocumentWindows::kServiceName, nullptr};

}  // namespace

void tInstallSubsystemServices() { tInstallService<tiDocumentWindows>(std::make_shared<tcDocumentWindows>()); }

const char* const* tSubsystemServiceNames() { return kNames; }
