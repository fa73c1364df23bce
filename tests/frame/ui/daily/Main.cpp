// The display, started once for the whole program.
#include "support/WxTestEnvironment.h"

namespace {
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);
}  // namespace
