/*
 * Posts a local file as a multipart form through libcurl. One handle and one form serve the first
 * attempt and all retries, while the callbacks append the answer to m_sResponse and m_aHeaders.
 * Once the attempts are over and the libcurl objects are freed, OnSendDone gets the last code, so
 * a failed upload is reported there and in m_sError, not by DoWork's result.
 */
#include "common/WorkSendFile.h"

#include <curl/curl.h>
#include <wx/stopwatch.h>

#include "common/Http.h"
#include "fendcore/base/ConnectionString.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"

namespace {

// Handed to tGetURLPerformHelper with the work item as data. The receiving callbacks only append,
// so emptying both members keeps a broken attempt's partial answer out of the next one.
void ClearAnswer(void* data) {
  tcWorkSendFile* w = static_cast<tcWorkSendFile*>(data);
  w->m_sResponse.clear();
  w->m_aHeaders.clear();
}

// libcurl copies the name and the value, so neither has to outlive the call. The explicit size
// lets a value contain zero bytes.
void AddTextPart(curl_mime* form, const char* name, const std::string& value) {
  curl_mimepart* part = curl_mime_addpart(form);
  curl_mime_name(part, name);
  curl_mime_data(part, value.data(), value.size());
}

}  // namespace

tcWorkSendFile::tcWorkSendFile(const std::wstring& file, const std::string& url,
                               const std::map<std::string, std::string>* formFields, int retries)
    : m_nRetriesLeft(retries), m_sFile(file), m_sURL(url) {
  if (formFields) m_aFormFields = *formFields;
}

tcWorkSendFile::~tcWorkSendFile() = default;

void tcWorkSendFile::OnSendDone(int, const std::wstring&, const std::string&) {}

bool tcWorkSendFile::DoWork() {
  tcDebugInfo scope("SendFileDoWork");
  wxStopWatch watch;
  kwLog(L">>> SendFile: 0: %ls", tMaskCredentials(tFromUTF8(m_sURL)).c_str());
  if (m_sFile.empty() || !tFileExists(m_sFile)) return true;
  const int64_t size = tGetFileSizeW(m_sFile);
  kwLog(L">>> SendFile: 1 %ls (filesize:%ls)", m_sFile.c_str(),
        tCommafyIntC(size < 0 ? 0 : static_cast<uint64_t>(size)).c_str());
  CURL* curl = tNewHttpHandle(m_nConnectTimeout, m_nTotalTimeout);
  if (!curl) return false;
  kwLog(L">>> SendFile: 3");
  std::string url = m_sURL;
  if (url.size() > kHttpMaxURLBytes) url.resize(kHttpMaxURLBytes);
  kwLog(L">>> SendFile: 4");

  curl_mime* form = curl_mime_init(curl);
  curl_mimepart* filePart = curl_mime_addpart(form);
  curl_mime_name(filePart, "file1");
  // libcurl stores the path and reads the file during the transfer, so the file must stay in place
  // until the last attempt ends.
  curl_mime_filedata(filePart, tToUTF8(m_sFile).c_str());
  AddTextPart(form, "submit", "send");
  for (const auto& f : m_aFormFields) AddTextPart(form, f.first.c_str(), f.second);  // map: name order

  // The handle refers to the form without owning it; the form must live until the last attempt is
  // done and is freed separately.
  curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, tCurlAppendToString);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &m_sResponse);
  m_aHeaders.clear();
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, tCurlAppendHeaderLine);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &m_aHeaders);
  kwLog(L">>> SendFile: Perform");
  int code = tGetURLPerformHelper(curl, ClearAnswer, this);
  kwLog(L">>> SendFile:RET:%d%ls", code, code != 0 ? L" (FAILED)" : L"");
  // With two retries there are at most three calls of the helper. Each retry moves one from left
  // to done, so their sum stays 2 and the log reads "1 of 2", then "2 of 2".
  while (code != 0) {
    if (m_nRetriesLeft <= 0) {
      wchar_t buf[512];
      const std::wstring text = tCURLGetErrorFriendlyString(code);
      if (m_nRetriesDone > 0)
        swprintf(buf, 512, L"LibCURL error code %d (%ls) (Retries attempted: %d)", code, text.c_str(),
                 m_nRetriesDone);
      else
        swprintf(buf, 512, L"LibCURL error code %d (%ls)", code, text.c_str());
      m_sError = buf;
      break;
    }
    --m_nRetriesLeft;
    ++m_nRetriesDone;
    kwLog(L">>> SendFile:RETRY ATTEMPT %d of %d", m_nRetriesDone, m_nRetriesDone + m_nRetriesLeft);
    code = tGetURLPerformHelper(curl, ClearAnswer, this);
  }
  m_nElapsed = static_cast<int>(watch.Time());
  const size_t n = m_aHeaders.size();
  for (size_t i = 0; i < n; ++i)
    kwLog(L">>> HEADER[%d/%d]: %ls", static_cast<int>(i + 1), static_cast<int>(n),
          tFromUTF8(m_aHeaders[i]).c_str());
  curl_mime_free(form);
  curl_easy_cleanup(curl);
  kwLog(L">>> SendFile RESULT: %ls", tFromUTF8(m_sResponse).c_str());
  // Called after success and failure alike. The elapsed time, the headers and any error text are
  // already set, so an override can read them.
  OnSendDone(code, m_sFile, m_sResponse);
  return true;
}
