#pragma once
// A work item that uploads one local file as a multipart form POST (parts
// "file1" with the file, "submit" with "send", then the extra fields in
// ascending name order), trying every connection option, with a number of
// whole retries, and reports the outcome to OnSendDone on the worker thread.
#include <map>
#include <string>
#include <vector>

#include "fendcore/work/WorkQueue.h"

class tcWorkSendFile : public tcWork {
 public:
  tcWorkSendFile(const std::wstring& file, const std::string& url,
                 const std::map<std::string, std::string>* formFields, int retries);
  ~tcWorkSendFile() override;
  // False only when libcurl can't make a handle; a missing file sends
  // nothing and doesn't call OnSendDone.
  bool DoWork() override;
  // code: libcurl's code of the last attempt (0 = sent). Runs on the worker
  // thread: touch no window here.
  virtual void OnSendDone(int code, const std::wstring& file, const std::string& response);

  int m_nRetriesLeft;
  int m_nRetriesDone = 0;
  int m_nElapsed = 0;
  std::wstring m_sError;
  std::wstring m_sFile;
  std::string m_sResponse;
  std::vector<std::string> m_aHeaders;
  std::string m_sURL;
  std::map<std::string, std::string> m_aFormFields;
  // Time-outs of each attempt, in seconds.
  unsigned m_nConnectTimeout = 30;
  unsigned m_nTotalTimeout = 600;
};
