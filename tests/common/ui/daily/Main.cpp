// The display, started once for the whole program.
#include "support/WxTestEnvironment.h"

namespace {
const auto* const g_envMain = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);
}  // namespace
