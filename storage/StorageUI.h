#pragma once
// What the database storage needs from the windows and the rest of the
// application beyond the common services (messages, questions, the
// data-source form and the logon go through the IO's reporter, the reconnect
// window is a progress window of tProgress()): the storage windows service,
// installed at start-up. Without windows the storage behaves as when nobody
// is there to answer: prompts are cancelled and nothing is backed up or
// ended.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "common/Services.h"

class tcDocument;


// What "Force logoff" of the document-lock wait may do: whether the user
// may force logons off now (an administrator, where the document has user
// management), and the forcing off of the names listed, which asks that
// again.
struct tsForceLogoff {
  std::function<bool()> allowed;
  std::function<void(const std::vector<std::wstring>&)> run;
};

// The window of the document-lock wait: it lists the users who still have
// to log off, offers "Force logoff" for stale logons and can be closed,
// which gives the wait up.
class tcDocLockWindow {
 public:
  virtual ~tcDocLockWindow() = default;
  virtual void SetNames(const std::vector<std::wstring>& names) = 0;
  // Closed or cancelled by the user.
  virtual bool IsClosed() const = 0;
  // Handles the window's events for about that long.
  virtual void Pause(int milliseconds) = 0;
};

// What the database storage needs of the windows and of the application: a
// service of one subsystem (common/Services.h). Its own bodies are the
// answers without windows: no wait window, nothing backed up or ended.
class tiStorageWindows : public tiService {
 public:
  static constexpr const char* kServiceName = "storage_windows";
  const char* ImplementationName() const override { return "unattended"; }
  // A new document-lock wait window (owned by the caller), or null for
  // none; its "Force logoff" is enabled as forceLogoff.allowed says and
  // calls forceLogoff.run with the names listed.
  virtual tcDocLockWindow* DocLockWindow(tsForceLogoff forceLogoff) {
    return nullptr;
  }
  // The main window's automatic backup of the open document, written
  // before the program ends (even while an operation such as a save holds
  // the document). True when every open document's backup was written; a
  // backup that failed was told to the user already.
  virtual bool CreateAutoBackup() { return false; }
  // Asks the application to end once control is back in its event loop.
  virtual void ExitApplication() {}
  // The users dialog with user management switched on, for a document
  // without users that goes into a database for the first time: the first
  // administrator and the other users are set up there.
  virtual void SetUpUsers(tcDocument* doc) {}
};

// How long a reconnect without user interaction keeps trying (seconds;
// default 300).
int tGetUnattendedReconnectSeconds();
void tSetUnattendedReconnectSeconds(int seconds);
