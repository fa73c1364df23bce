#pragma once
// Runs a scope without user interaction: raises the program's one
// no-user-interaction flag (tAppUnattended) when `on`, and restores it as it
// was at the end of the scope. GUI thread only.
#include "fendcore/app/AppContext.h"

class tcUnattendedScope {
 public:
  explicit tcUnattendedScope(bool on = true) : m_on(on && tApp()) {
    if (!m_on) return;
    m_before = tApp()->GetNoUserInteraction();
    tApp()->SetNoUserInteraction(true);
  }
  ~tcUnattendedScope() {
    if (m_on) tApp()->SetNoUserInteraction(m_before);
  }
  tcUnattendedScope(const tcUnattendedScope&) = delete;
  tcUnattendedScope& operator=(const tcUnattendedScope&) = delete;

 private:
  bool m_on;
  bool m_before = false;
};
