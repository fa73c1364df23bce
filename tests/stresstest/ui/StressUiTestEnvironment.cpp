// The one wx start of the stress tester's window tests; their settings'
// secrets stay in a folder of their own.
#include "../PrivateCredentials.h"
#include "support/WxTestEnvironment.h"

namespace {
const auto* const g_envStressUiTestEnvironment = ::testing::AddGlobalTestEnvironment(new WxTestEnvironmentWithSettings);
const auto* const g_credentials = ::testing::AddGlobalTestEnvironment(new PrivateCredentialsEnvironment);
}
