#pragma once
// A settings store in memory handed to the context for one test, and a
// private configuration folder for the credential file.
#include <memory>

#include "fendcore/app/AppContext.h"
#include "fendcore/settings/Config.h"
#include "support/TestSupport.h"

class ScopedMemoryConfig {
 public:
  explicit ScopedMemoryConfig(const std::wstring& defaults = std::wstring())
      : m_home(), m_env("XDG_CONFIG_HOME", m_home.file("config")), m_cfg(tcConfig::CreateInMemory(defaults)) {
    m_old = tApp()->Settings();
    tApp()->SetSettings(m_cfg.get());
  }
  ~ScopedMemoryConfig() { tApp()->SetSettings(m_old); }
  tcConfig& operator*() { return *m_cfg; }
  tcConfig* operator->() { return m_cfg.get(); }
  const testsupport::TempDir& dir() const { return m_home; }

 private:
  testsupport::TempDir m_home;
  testsupport::ScopedEnv m_env;
  std::unique_ptr<tcConfig> m_cfg;
  tcConfig* m_old = nullptr;
};
