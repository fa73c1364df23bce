#pragma once
// Pieces the stress tester's window tests share: the log read back, and a
// scope in which a stress test counts as running.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fendcore/io/IORegistry.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"
#include "stresstest/StressTests.h"
#include "support/TestSupport.h"

namespace stresstest {

// The log of the test from its start.
struct LogCapture {
  testsupport::TempDir dir;
  std::wstring path = dir.wpath() + L"/log.txt";
  LogCapture() { kwLogInit(path); }
  ~LogCapture() { kwLogDone(); }
  std::wstring Text() const {
    std::ifstream in(tToUTF8(path));
    return tFromUTF8(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  bool Has(const std::wstring& s) const { return Text().find(s) != std::wstring::npos; }
  int Count(const std::wstring& s) const {
    const std::wstring t = Text();
    int n = 0;
    for (size_t p = t.find(s); p != std::wstring::npos; p = t.find(s, p + s.size())) ++n;
    return n;
  }
};

// A stress test counts as running for the scope (the actions' windows see
// it as the program does); the random generator is seeded.
struct RunningScope {
  explicit RunningScope(unsigned seed = 1) {
    std::srand(seed);
    tStressRun().bStressTestsRunning = true;
    tSetStressTestRunning(true);
  }
  ~RunningScope() {
    tStressTestClearStack();
    tStressRun().bStressTestsRunning = false;
    tSetStressTestRunning(false);
  }
};

}  // namespace stresstest

#include <memory>
#include <vector>

#include "app/Controller.h"
#include "app/Preferences.h"
#include "app/ZVWindowList.h"
#include "app/main/IORegistration.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/settings/Config.h"
#include "frame/ui/FrameWindow.h"
#include "section/SectionDocs.h"
#include "section/ui/Section.h"
#include "support/TestContext.h"

namespace stresstest {

// A small dictionary (default structure: senses, cross-references, notes
// that hold text) written to a file and opened in the main window, as a
// user opens it; everything is undone by the destructor.
struct DictInMainWindow {
  testsupport::TempDir dir;
  tcTestContext context;
  tcConfig& cfg = context.UseSettings();
  tcController* controller = nullptr;
  CFrameWindow* frame = nullptr;
  CSection* window = nullptr;
  std::wstring path = dir.wpath() + L"/Dict.nomyra";

  explicit DictInMainWindow(const std::vector<std::wstring>& words) {
    g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
    tRegisterAllIOTypes();
    controller = tStartController(tOptions());
    tApp()->SetNoUserInteraction(true);
    {
      sectiontest::Dict d({}, true);
      tcDTD* dtd = d.doc->GetDTD();
      for (const auto& w : words) {
        tcEntry* e = d.Add(w);
        tcNode* sense = d.doc->AllocateElementByID(5);
        e->AddChildLast(sense);
        tcNode* notes = d.doc->AllocateElementByID(14);
        e->AddChildLast(notes);
      }
      d.section->m_aSenseDesc.push_back(tcAttributeDesc(5, 0));
      (void)dtd;
      std::vector<uint8_t> bytes;
      std::wstring error;
      EXPECT_TRUE(tHalvorFileWrite(*d.doc, bytes, error)) << tToUTF8(error);
      testsupport::WriteFile(tToUTF8(path), std::string(bytes.begin(), bytes.end()));
    }
    frame = new CFrameWindow(*g_pIORegistry, "Nomyra", wxDefaultPosition, wxSize(1200, 800));
    frame->Show();
    frame->Documents().OpenDocument(path, true, true);
    wxYield();
    window = tGetNumZVWindows() > 0 ? dynamic_cast<CSection*>(tGetZVWindow(0)) : nullptr;
  }
  ~DictInMainWindow() {
    delete frame;
    tStopController(controller);
    tUnregisterAllIOTypes();
    tApp()->SetNoUserInteraction(false);
  }
  tcLanguage* Section() const { return window ? static_cast<tcLanguage*>(window->GetSectionNode()) : nullptr; }
};

}  // namespace stresstest
