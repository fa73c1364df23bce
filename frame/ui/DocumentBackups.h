#pragma once
// The backups of the main window's open document, owned by its document
// part: the automatic backup (its clock, countdown and status text), the
// backup written before the program ends and the File menu's backup into a
// folder of its own. The document part hands it the document and IO each
// time; it reads neither itself. Files: DocumentBackups.cpp.
#include <wx/stopwatch.h>

#include <string>

#include "common/CommandRegistry.h"

class CFrameWindow;
class tcDocument;
class tcIO;
class tcIORegistry;

class CDocumentBackups {
 public:
  // busy: the document part's counter of saves and backups in progress.
  CDocumentBackups(CFrameWindow& host, tcIORegistry& formats, int& busy);

  // An automatic backup of doc (kept by io, null: none) now.
  void CreateAutoBackup(tcDocument* doc, tcIO* io);
  // The backup written when the program is about to end; the path, "" when
  // nothing was.
  std::wstring CreateBackupBeforeExit(tcDocument* doc, tcIO* io);
  // The countdown or outcome shown in the title and the status bar.
  const std::wstring& Text() const { return m_sText; }
  // The main tick's share: the automatic backup when due (not while
  // loading), and the message's time in the status bar.
  void Tick(int interval, tcDocument* doc, tcIO* io, bool loading);
  // The clock starts again and the message goes.
  void Restart();
  // The File menu's backup of the context's document, beside its IO.
  void OnFileBackup(const tsCommandContext& context);

 private:
  void Step(tcDocument* doc, tcIO* io);
  // why: what a failed write said (the file and the reason), else "".
  int WriteBackup(tcDocument* doc, tcIO* current, const std::wstring& path, bool writeLock, std::wstring& why);
  std::wstring NewAutoBackupFile(const tcDocument* doc, const tcIO* io, const std::wstring& folder) const;

  CFrameWindow& m_Host;
  tcIORegistry& m_Formats;
  int& m_nBusy;
  wxStopWatch m_swClock;
  std::wstring m_sText;
  int m_nTextTimeLeft = -1;
  // The cause of the failed automatic backup the user was last warned of
  // ("" since one was written, or since the clock started again).
  std::wstring m_sWarnedCause;
};
