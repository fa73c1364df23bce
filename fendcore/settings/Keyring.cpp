/*
 * Stores, looks up and clears secrets in the session's Secret Service through synchronous
 * libsecret calls. Each of these operations first asks tKeyringAvailable, which combines the
 * process-wide switch g_allowed with a probe result cached in g_probed. Text is wide at the
 * interface and UTF-8 towards libsecret. Errors from the service are logged and reach the caller
 * as false.
 */
#include "fendcore/settings/Keyring.h"

#include <libsecret/secret.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"

namespace {

// Whether the desktop keyring may be asked (tests and unattended runs say no).
std::atomic<bool> g_allowed{true};

const SecretSchema* Schema() {
  static const SecretSchema schema = {"org.nomyra.Credential",
                                      SECRET_SCHEMA_NONE,
                                      {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// Takes over the error and frees it. Null is accepted, so callers can pass their error pointer
// without testing it.
void LogError(const char* what, GError* error) {
  if (!error) return;
  kwLog(L"Keyring: %s: %ls", what, tFromUTF8(error->message ? error->message : "").c_str());
  g_error_free(error);
}

bool Probe() {
  const char* bus = getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus || !*bus) return false;
  // A lookup of a name nobody stores: an error means there is no service.
  GError* error = nullptr;
  // A null result without an error still proves that the service answered, so only the error
  // decides.
  gchar* found = secret_password_lookup_sync(Schema(), nullptr, &error, "name", "nomyra-probe", nullptr);
  if (found) secret_password_free(found);
  if (error) {
    LogError("not available", error);
    return false;
  }
  return true;
}

}  // namespace

// -1: not probed yet; else the answer of the last probe.
std::atomic<int> g_probed{-1};

void tSetKeyringAllowed(bool allowed) {
  g_allowed = allowed;
  g_probed = -1;  // allowed again: asked again
}

bool tKeyringAvailable() {
  if (!g_allowed) return false;
  int probed = g_probed;
  // A negative answer is cached as well: a service that starts later goes unnoticed until
  // tSetKeyringAllowed resets the value to -1.
  if (probed < 0) g_probed = probed = Probe() ? 1 : 0;
  return probed == 1;
}

bool tKeyringStore(const std::wstring& name, const std::wstring& secret) {
  if (!tKeyringAvailable()) return false;
  GError* error = nullptr;
  const std::string n = tToUTF8(name), s = tToUTF8(secret), label = "Nomyra: " + n;
  const gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), s.c_str(),
                                                 nullptr, &error, "name", n.c_str(), nullptr);
  LogError("store", error);
  return ok;
}

// On failure, or when nothing is found, secret keeps its previous content.
bool tKeyringLookup(const std::wstring& name, std::wstring& secret, bool& found) {
  found = false;
  if (!tKeyringAvailable()) return false;
  GError* error = nullptr;
  gchar* value = secret_password_lookup_sync(Schema(), nullptr, &error, "name", tToUTF8(name).c_str(), nullptr);
  if (error) {
    LogError("lookup", error);
    return false;
  }
  if (value) {
    secret = tFromUTF8(value);
    found = true;
    secret_password_free(value);
  }
  return true;
}

bool tKeyringClear(const std::wstring& name) {
  if (!tKeyringAvailable()) return false;
  GError* error = nullptr;
  // libsecret reports whether something was removed, so clearing an unknown name gives false with
  // nothing logged.
  const gboolean ok = secret_password_clear_sync(Schema(), nullptr, &error, "name", tToUTF8(name).c_str(), nullptr);
  LogError("clear", error);
  return ok;
}
