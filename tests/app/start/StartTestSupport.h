#pragma once
// A settings store in memory handed to the context for one test, and a
// private configuration folder for the credential file.
#include <memory>

#include "support/TestContext.h"
#include "support/TestSupport.h"

class ScopedMemoryConfig {
 public:
  explicit ScopedMemoryConfig(const std::wstring& defaults = std::wstring())
      : m_home(), m_env("XDG_CONFIG_HOME", m_home.file("config")), m_cfg(m_context.UseSettings(defaults)) {}
  tcConfig& operator*() { return m_cfg; }
  tcConfig* operator->() { return &m_cfg; }
  const testsupport::TempDir& dir() const { return m_home; }

 private:
  testsupport::TempDir m_home;
  testsupport::ScopedEnv m_env;
  tcTestContext m_context;
  tcConfig& m_cfg;
};
