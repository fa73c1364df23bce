#pragma once
// The preference store: every user preference is declared once (type, group
// path, key, default, description, editing hint) and mirrored into the
// user's settings store (the context's Settings()). A declaration takes the
// stored value, or writes the default when none is stored; every later change is written back and
// then reaches the change listeners (which the value loaded by a declaration
// never does). The first declaration of a key wins.
//
// Secrets (editing hint tMETATYPE_PASSWORD) never reach the settings store or
// the log: they are kept in the credential file when one can be written,
// else only for the session.
#include <string>

#include "fendcore/props/Properties.h"

class tcOptions : public tcProperties {
 public:
  tcOptions() = default;
  ~tcOptions() override = default;

  void OnPropertyValueChanged(uint32_t index) override;
  void OnPropertyAdded(uint32_t index) override;

  // Change listeners (kept by the base in the order added).
  tListenerHandle AddChangeListener(tChangeListener listener) {
    return tcProperties::AddChangeListener(std::move(listener));
  }

  // The credential name under which a secret preference is kept.
  static std::wstring CredentialName(const std::wstring& path, const std::wstring& key);

 private:
  void WriteToConfig(const tcVar& var, const std::wstring& value);
  bool m_bAddingProperty = false;
};

// The one preference store, valid for the whole run.
tcOptions* tOptions();
