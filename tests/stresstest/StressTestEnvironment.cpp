// The stress tester's headless tests keep their settings' secrets apart.
#include "PrivateCredentials.h"

namespace {
const auto* const g_envStressTestEnvironment = ::testing::AddGlobalTestEnvironment(new PrivateCredentialsEnvironment);
}
