#pragma once
// A work item that fetches one URL, reads the content type, length and
// location from the answer's headers, follows up to three HTML meta-refresh
// redirects to "http://" targets, and can save the body to a file: under a
// given name, or below a base folder in a path that mirrors the URL's host
// and path. It runs on a work queue or is called directly.
#include <cstdint>
#include <string>
#include <vector>

#include "common/Http.h"
#include "fendcore/work/WorkQueue.h"

class tcWorkGetURL : public tcWork {
 public:
  tcWorkGetURL(const std::wstring& url, const std::wstring& savePath, int pauseAfter, bool mirror,
               int connectTimeout);
  ~tcWorkGetURL() override;
  // False only when the URL is empty.
  bool DoWork() override;
  // The charset named by the first content-type header line that has one.
  std::wstring GetHTTPHeaderCharSet() const;

  // The output file name that saving would start from (before the
  // extension and the "(002)" numbering): the save path, or with mirroring
  // the mirrored path below it. Empty when a mirrored path would hold a "."
  // or ".." segment.
  std::wstring GetOutputName() const;

  // An answer taken as data (a server's reply, not a page): the GET keeps
  // to these limits (size, redirects, the request's own header lines) and
  // the total time-out, no refresh tag in it is followed and its bytes stay
  // out of the log. Set before DoWork.
  void TakeAnswerAsData(const tsHttpGetLimits& limits, unsigned totalTimeout);

  std::wstring m_sURL;
  std::wstring m_sSavePath;
  int m_nPauseAfter;
  bool m_bMirror;
  int m_nConnectTimeout;
  std::wstring m_sSavedFile;
  std::string m_sBody;
  std::vector<std::string> m_aHeaders;
  std::wstring m_sContentType;
  int64_t m_nContentLength = -1;
  std::wstring m_sLocation;
  int64_t m_nStartTime = 0;
  int64_t m_nEndTime = 0;
  bool m_bAnswerIsData = false;
  tsHttpGetLimits m_Limits;
  unsigned m_nTotalTimeout = kHttpDefaultTotalTimeout;

  // Meta refreshes followed at most, and the part of a page searched.
  static const int kMaxMetaRefresh = 3;
  static const size_t kMetaSearchChars = 150000;

 private:
  void ReadHeaders();
  // The "http://" target of a refresh meta tag in the first part of the
  // page, or "".
  static std::wstring FindMetaRefresh(std::wstring page);
  void Save();
};
