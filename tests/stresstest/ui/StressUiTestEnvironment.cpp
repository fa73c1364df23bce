// The one wx start of the stress tester's window tests.
#include "support/WxTestEnvironment.h"

namespace {
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new WxTestEnvironmentWithSettings);
}
