#pragma once
// A test program's own user configuration folder: the stress tester's
// password settings are stored there (in the credential file, the desktop
// keyring switched off) instead of in the user's real one.
#include <memory>

#include <gtest/gtest.h>

#include "fendcore/settings/Keyring.h"
#include "support/TestSupport.h"

class PrivateCredentialsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    m_home = std::make_unique<testsupport::TempDir>();
    m_env = std::make_unique<testsupport::ScopedEnv>("XDG_CONFIG_HOME", m_home->path());
    tSetKeyringAllowed(false);
  }
  void TearDown() override {
    m_env.reset();
    m_home.reset();
  }

 private:
  std::unique_ptr<testsupport::TempDir> m_home;
  std::unique_ptr<testsupport::ScopedEnv> m_env;
};
