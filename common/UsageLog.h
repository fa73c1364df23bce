#pragma once
// The usage log of the improvement programme: while the user takes part,
// one line per usage event goes into a UTF-8 text file; at exit the file is
// packed into a zip in the Pending logs folder, from where the pending-report
// uploads send it. The participation choice lives in the vendor-wide
// settings, group "/ImprovementProgram" ("AlreadyAsked", "Participate").
#include <cstdio>
#include <string>

#include "fendcore/work/Locks.h"

class wxDateTime;

// The folder name below the logs folder ("Pending", "CouldNotSend"),
// created when missing; "" when it can't be made. The logs folder is "Logs"
// next to the user data folder (below "Quennell") unless set otherwise.
std::wstring tGetLogsSubfolder(const std::wstring& name);
void tSetLogsFolder(const std::wstring& folder);

// "USAGELOG_LD-2026-12-14_07h05-09.txt.zip" ("USAGELOGDEV_LD-..." in a
// developer run).
std::wstring tUsageLogZipName(const wxDateTime& when, bool devBuild);
// Packs the usage log into a new archive of that name in folder ("... (2).zip"
// when one of the same second is there: another instance's, not replaced).
// The archive's path, or "" (and no archive left) when it can't be written.
std::wstring tPackUsageLog(const std::wstring& log, const std::wstring& folder, const wxDateTime& when,
                           bool devBuild);

class tcImprovementProgram {
 public:
  // The first run with a user asks whether to take part (Yes/No) and
  // remembers the answer; a run without user interaction doesn't ask and
  // doesn't take part.
  void InitImprovementProgram(const std::wstring& vendor, const std::wstring& application,
                              const std::wstring& logPath);
  void LogUsageEvent(const char* line);
  void LogUsageEvent(const std::string& line) { LogUsageEvent(line.c_str()); }
  void SetParticipating(bool on);
  bool IsParticipating() const { return m_bParticipating; }
  // Closes the log; with pack, a log this run opened goes into an archive
  // in the pending reports' folder.
  void CloseUsageLog(bool pack);
  // The zip written by the last CloseUsageLog, or "".
  const std::wstring& GetLastZip() const { return m_sLastZip; }

 private:
  std::wstring m_sVendor;
  std::wstring m_sApplication;
  bool m_bParticipating = false;
  tcMutex m_mutex;
  std::wstring m_sLogPath;
  FILE* m_pLog = nullptr;
  std::wstring m_sLastZip;
};

tcImprovementProgram& GetImprovementProgram();
// Logs the use of a window command ("ui,<name>").
void tLogUiUsage(const char* name);
