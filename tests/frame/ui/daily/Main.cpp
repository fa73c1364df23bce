// The display, started once for the whole program, with a window manager on
// it when one can be started (openbox): the windows are placed, framed and
// activated as on a user's desktop.
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

namespace daily {
// Why no window manager runs on the display (empty when one does).
std::string g_noWindowManager;
}  // namespace daily

namespace {
class WindowManagerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    daily::g_noWindowManager = testsupport::StartWindowManager();
    // One that runs but never got ready would leave the windows unplaced.
    if (!daily::g_noWindowManager.empty() && testsupport::WindowManagerRuns())
      ADD_FAILURE() << daily::g_noWindowManager;
  }
  void TearDown() override { testsupport::StopWindowManager(); }
};

// The window manager first: the display's windows are made after it.
const auto* const g_wmMain = ::testing::AddGlobalTestEnvironment(new WindowManagerEnvironment);
const auto* const g_envMain = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);
}  // namespace
