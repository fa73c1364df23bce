#pragma once
// The stress tester as the rest of the program reaches it: the controls of
// the Tools menu and of scripts, its step on every main tick and its status
// for the title, what it does to new and saved documents and to logons, and
// the testers it attaches to modal dialogs. A service (common/Services.h)
// that the composition root installs in every run; its own bodies are a
// program without a stress tester.
#include <cstdint>
#include <string>

#include "common/Services.h"

class tcDocument;
class wxDialog;

class tiStressTester : public tiService {
 public:
  static constexpr const char* kServiceName = "stress_tester";
  const char* ImplementationName() const override { return "unattended"; }

  // The controls: start, stop, the settings dialog, and an action queued
  // for the time dueMs after the start (action name, parameter). False when
  // the program has no stress tester.
  virtual bool Start() { return false; }
  virtual bool Stop() { return false; }
  virtual bool Options() { return false; }
  virtual bool AddProgrammedAction(uint32_t /*dueMs*/, const std::wstring& /*name*/,
                                   const std::wstring& /*parameter*/) {
    return false;
  }
  // Lets the program run (its events, timers and idle time) until every
  // queued action has been performed and no action is still at work in
  // the background, for at most ms milliseconds: 1 when that was reached,
  // 0 when the time ran out, -1 when the program has no stress tester.
  virtual int WaitUntilDone(uint32_t /*ms*/) { return -1; }

  // One step of the main tick of mainWindow (the main window whose timer
  // fired); whether a stress test runs there (its title then follows the
  // status). Only the main window the run drives steps it.
  virtual bool Tick(const void* /*mainWindow*/) { return false; }
  // A main window closes: a run that drives it stops (one that drives
  // another main window goes on there).
  virtual void MainWindowClosing(const void* /*mainWindow*/) {}
  // The status for mainWindow's title while a stress test drives it, else
  // empty (another main window's title does not show it).
  virtual std::wstring StatusText(const void* /*mainWindow*/) { return std::wstring(); }

  // A new document made for a running stress test gets its test users.
  virtual void CreateTestUsers(tcDocument* /*doc*/) {}
  // A running stress test saved its untitled document under path.
  virtual void AutoSaved(const std::wstring& /*path*/) {}
  // The user a running stress test logs on with (user, password); false
  // when it has none. The caller wipes the password.
  virtual bool LogonUser(std::wstring& /*user*/, std::wstring& /*password*/) { return false; }

  // A modal dialog that carries a tester of its own while a stress test
  // runs (kind "dtd": the structure dialog, "refedit": the cross-reference
  // editor) hands itself over when it opens: the tester, or null.
  virtual void* AttachDialogTester(const std::string& /*kind*/, wxDialog* /*dialog*/) { return nullptr; }
  // ... and gives the tester back when it closes (null does nothing).
  virtual void DetachDialogTester(void* /*tester*/) {}
};
