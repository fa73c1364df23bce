/*
 * Registers the wx environment with GoogleTest during static initialisation, before tests run.
 */
#include "support/WxTestEnvironment.h"

namespace {
const auto* const g_envMain = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);
}
