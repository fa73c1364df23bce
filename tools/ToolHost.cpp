#include "tools/ToolHost.h"

#include "common/Reporters.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"

tiToolHost::~tiToolHost() = default;

std::wstring tiToolHost::DocumentsFolder() { return tGetUserDocumentsFolder(); }

// A null document asks for the window whatever it shows. With no window selected, doc is null and
// is passed on as null.
tiReporter& tiToolHost::Reporter() { return tReporterOf(tDocumentIO(SelectedWindow(nullptr).doc)); }

namespace {

// Answers for a program without a main window.
class tcNoHost : public tiToolHost {
 public:
  bool HasMainWindow() override { return false; }
  tsToolWindow SelectedWindow(const tcDocument*) override { return tsToolWindow(); }
  tcNode* SelectedSection(const tcDocument*) override { return nullptr; }
  void* SectionWindowOf(tcNode*) override { return nullptr; }
  void SelectSectionWindow(const tcDocument*, int) override {}
  void TagEntry(void*, tcEntry*) override {}
  void RefreshTaggedWindow(void*) override {}
  void EnsureNotInExpandedView() override {}
  void SectionsChanged(const tcDocument*) override {}
  void SwapSectionWindows(const tcDocument*, int, int) override {}
  void UpdateTabTitles(const tcDocument*) override {}
  void RefreshAllPreviews() override {}
  bool UserHasPrivilege(int, const tcDocument*) override { return false; }
  bool CanEditEntries(const tcDocument*) override { return false; }
  bool AskForm(tsToolForm&) override { return false; }
  void DocumentChanged(tcDocument*) override {}
  std::vector<std::wstring> AskFiles(const std::wstring&, const std::wstring&) override { return {}; }
  tcDocument* OpenDocument(const std::wstring&) override { return nullptr; }
  void CloseCurrentDocument() override {}
  void ProcessPendingEvents(int) override {}
  tiReporter& Reporter() override { return m_Reporter; }

 private:
  tcUnattendedReporter m_Reporter;
};

tiToolHost*& Installed() {
  static tiToolHost* host = nullptr;
  return host;
}

}  // namespace

tiToolHost& tToolHost() {
  if (tiToolHost* host = Installed()) return *host;
  // Set before the log call, so a call back into tToolHost from there does not report again. It is
  // not reset when a host comes or goes.
  static bool reported = false;
  if (!reported) {
    reported = true;
    kwLog(L"Service not installed: tool host");
    tSoftAssert(false, __FILE__, __LINE__, "tool host", L"Service not installed");
  }
  static tcNoHost none;
  return none;
}

void tSetToolHost(tiToolHost* host) { Installed() = host; }
