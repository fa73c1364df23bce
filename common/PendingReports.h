#pragma once
// Uploads of the zips waiting in the Pending logs folder, one at a time on
// one worker thread. A ".busy" marker next to a zip (its name plus ".busy")
// keeps other running instances off it; a marker older than a day is taken
// as left over from a run that ended mid-upload and no longer blocks its
// zip. A sent zip is deleted; one that could not be sent moves to the
// CouldNotSend logs folder. The upload endpoint is a setting, empty by
// default (then nothing is queued).
#include <string>

#include "common/WorkSendFile.h"

class tcWorkQueue;

class tcWorkSendErrorLogFile : public tcWorkSendFile {
 public:
  tcWorkSendErrorLogFile(const std::wstring& zip, const std::string& url);
  bool DoWork() override;
  void OnSendDone(int code, const std::wstring& file, const std::string& response) override;
};

class tcErrorReportSender {
 public:
  tcErrorReportSender();
  virtual ~tcErrorReportSender();
  // True when uploads were queued and the queue started.
  bool SendPendingReports();
  void Done();
  tcWorkQueue* GetQueue() const { return m_pQueue; }

 private:
  tcWorkQueue* m_pQueue = nullptr;
};

// The marker of a zip, and whether it still blocks the zip.
std::wstring tBusyMarkerPath(const std::wstring& zip);
bool tBusyMarkerBlocks(const std::wstring& zip);
// Makes the zip's marker, for one sender alone: false when another has it
// (a marker less than a day old). A stale one is replaced.
bool tClaimBusyMarker(const std::wstring& zip);
// Age after which a marker no longer blocks, in seconds.
const long kBusyMarkerStaleSeconds = 24 * 60 * 60;

// Start-up (when "/App/FaultReports" "AllowSend" is on) and exit.
void tErrReportSenderStart();
void tErrReportSenderDone();
