#pragma once
// Sending the SQL files of a publishing run to the receiving script: each
// file zipped as "commands.sql" and posted, in order, by one background
// worker; the monitor takes the finished transfers, reads the script's
// answers and reports the outcome.
#include <memory>
#include <string>
#include <vector>

#include "common/WorkSendFile.h"

struct SOnlineExportOptions;
class tcWorkQueue;
class tiReporter;

// The fixed tag by which the receiving script knows this application (not
// a credential).
extern const char* const kOnlinePublishMagic;

class tcOnlineUploadMonitor {
 public:
  tcOnlineUploadMonitor(tcWorkQueue* queue, unsigned total, const std::wstring& header);
  ~tcOnlineUploadMonitor();
  tcOnlineUploadMonitor(const tcOnlineUploadMonitor&) = delete;
  tcOnlineUploadMonitor& operator=(const tcOnlineUploadMonitor&) = delete;

  // Takes every finished transfer from the queue and logs its outcome;
  // true when at least one was taken.
  bool Poll();
  // Drops the transfers that have not started; they count as failed.
  void Cancel();
  bool IsDone() const { return m_Finished.size() >= m_nTotal; }
  unsigned GetTotal() const { return m_nTotal; }
  unsigned GetNumFinished() const { return (unsigned)m_Finished.size(); }
  unsigned GetNumSucceeded() const { return m_nSucceeded; }
  const std::vector<std::wstring>& GetMessages() const { return m_Messages; }
  // The text shown for n finished transfers.
  std::wstring GetStatusText(unsigned n) const;
  // Once every transfer has finished: the window title of the outcome.
  std::wstring GetCompletionTitle() const;
  // Logs the outcome and tells the user through the reporter: a success as
  // information, failures and warnings as a warning with the transfers'
  // lines; then runs the OnExport script.
  void ReportCompletion(tiReporter& reporter);

 private:
  void Take(tcWorkSendFile* item);

  tcWorkQueue* m_pQueue;
  unsigned m_nTotal;
  std::wstring m_sHeader;
  std::vector<std::unique_ptr<tcWorkSendFile>> m_Finished;
  std::vector<std::wstring> m_Messages;
  unsigned m_nSucceeded = 0;
};

// The upload being followed, or null; GUI thread only.
tcOnlineUploadMonitor*& tCurrentUploadMonitor();
// Ends the monitor of the current upload (deleted, pointer cleared).
void tEndCurrentUpload();

// Queues the files (in order) for PublishURL and starts following them: a
// progress window when one can be opened, else the calling thread waits
// until every transfer has ended (each is bounded by its time-outs).
// Returns the number of files queued. Every file is packed first (an
// empty one is left out): one whose archive can't be written sends none.
// Refusals, questions and the outcome (when the calling thread waits) go
// to the reporter given, else to the windows' one; a window reports the
// outcome to the windows' one. When the files were to be sent and could
// not be (the transfer library did not start, a file could not be packed)
// the reason is an error to the reporter, or, when failure is given, is
// handed back there for the caller to tell, untold; failure is cleared
// otherwise (sent, no address, or the sending refused).
unsigned tUploadSQLFiles(const std::vector<std::wstring>& files, const SOnlineExportOptions& settings,
                         unsigned connectTimeout = 30, unsigned totalTimeout = 600, tiReporter* reporter = nullptr,
                         std::wstring* failure = nullptr);
