#include "support/WxTestEnvironment.h"

namespace {
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);
}
