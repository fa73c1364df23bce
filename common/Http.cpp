#include "common/Http.h"

#include <curl/curl.h>

#include <cwctype>
#include <mutex>

#include "fendcore/base/Regex.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/settings/Config.h"
#include "common/Services.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/misc/Shell.h"

const wchar_t* const kEndpointGroup = L"/Network/Endpoints";
const wchar_t* const kEndpointErrorReport = L"ErrorReport";
const wchar_t* const kEndpointReportUpload = L"ReportUpload";
const wchar_t* const kEndpointVersionCheck = L"VersionCheck";

namespace {

const char* const kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/72.0.3626.121 "
    "Safari/537.36";
const size_t kMaxProxyBytes = 8191;

// Guards everything below: the option list is shared by every thread that
// transfers.
std::mutex g_mutex;
bool g_bCURLInitialized = false;
std::wstring g_sSystemProxy;
// Each entry is a kind and an address: 0 with an empty address is the direct connection, 1 is a
// proxy. The order is the order of the attempts.
std::vector<tcIntStringPair> g_aConnectionOptions;

std::wstring ReadSetting(const wchar_t* key) {
  tcConfig* cfg = tApp()->Settings();
  // Without a settings object each key reads as absent, so the defaults apply.
  if (!cfg) return std::wstring();
  wxString v;
  cfg->Read(wxString(L"/Network/") + key, &v, wxString());
  return v.ToStdWstring();
}

void WriteSetting(const wchar_t* key, const std::wstring& value) {
  tcConfig* cfg = tApp()->Settings();
  if (cfg) cfg->Write(wxString(L"/Network/") + key, wxString(value));
}

// The form stored in PreferredConnection and split again at the comma by BuildConnectionOptions:
// "1,host:8080" for a proxy, "0," for direct.
std::wstring OptionText(const tcIntStringPair& o) {
  return std::to_wstring(o.first) + L"," + o.second;
}

// Puts option o first: inserted at the front when missing, else swapped with
// the first one.
void BringToFront(const tcIntStringPair& o) {
  for (size_t i = 0; i < g_aConnectionOptions.size(); ++i) {
    if (g_aConnectionOptions[i] == o) {
      if (i > 0) std::swap(g_aConnectionOptions[i], g_aConnectionOptions[0]);
      return;
    }
  }
  g_aConnectionOptions.insert(g_aConnectionOptions.begin(), o);
}

// The caller holds g_mutex and passes in an empty list, since entries are appended. With system
// proxy "p:80" and a stored preference "0,", the list starts as proxy, direct and ends as direct,
// proxy.
void BuildConnectionOptions() {
  if (!g_sSystemProxy.empty()) g_aConnectionOptions.push_back(tcIntStringPair(1, g_sSystemProxy));
  g_aConnectionOptions.push_back(tcIntStringPair(0, std::wstring()));
  const std::wstring useProxy = ReadSetting(L"UseProxy");
  // A UseProxy setting overrides the stored preference: it is written over PreferredConnection
  // before that key is read below.
  if (!useProxy.empty()) {
    BringToFront(tcIntStringPair(1, useProxy));
    WriteSetting(L"PreferredConnection", OptionText(g_aConnectionOptions[0]));
  }
  for (const tcIntStringPair& o : g_aConnectionOptions) kwLog(L"NETCONN:%ls", OptionText(o).c_str());
  const std::wstring preferred = ReadSetting(L"PreferredConnection");
  if (preferred.empty()) {
    WriteSetting(L"PreferredConnection", OptionText(g_aConnectionOptions[0]));
    return;
  }
  std::vector<std::wstring> pieces;
  if (tStrTok(preferred, pieces, L",", L'"') == 0) return;
  int kind = 0;
  // std::stoi throws on text that is no number or is out of range; such a preference counts as
  // kind 0.
  try {
    size_t used = 0;
    kind = std::stoi(pieces[0], &used, 10);
  } catch (...) {
    kind = 0;
  }
  BringToFront(tcIntStringPair(kind, pieces.size() > 1 ? pieces[1] : std::wstring()));
}

struct tcGetBuffers {
  std::string body;
  std::vector<std::string> headers;
};

// A body within a limit: a chunk that would pass it ends the transfer
// (libcurl fails it with a write error).
struct tsCappedBody {
  std::string* body;
  size_t max;
};

size_t AppendCapped(char* ptr, size_t size, size_t nmemb, void* userdata) {
  tsCappedBody* b = static_cast<tsCappedBody*>(userdata);
  const size_t n = size * nmemb;
  // Testing the size first keeps the unsigned subtraction from wrapping around. With max 100 and
  // 90 bytes held, a chunk of 10 fits and one of 11 is refused.
  if (b->max && (b->body->size() > b->max || n > b->max - b->body->size())) return 0;
  b->body->append(ptr, n);
  return n;
}

// The limit on a handle: the write callback, and a refusal before the body
// when the answer announces a longer one.
void SetAnswerLimit(CURL* curl, tsCappedBody* capped) {
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendCapped);
  // libcurl keeps only the pointer, so capped must live until the transfer has ended; both callers
  // hold it on their stack.
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, capped);
  if (capped->max) curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(capped->max));
}

// Runs before each connection option, so part of a failed attempt's body is not joined to the next
// answer, and the size limit counts anew for each attempt.
void ClearGetBuffers(void* data) {
  tcGetBuffers* b = static_cast<tcGetBuffers*>(data);
  b->body.clear();
  b->headers.clear();
}

}  // namespace

size_t tCurlAppendToString(char* ptr, size_t size, size_t nmemb, void* userdata) {
  // The chunk has no terminating zero, so its length is passed along. Returning any other count
  // would make libcurl fail the transfer.
  static_cast<std::string*>(userdata)->append(ptr, size * nmemb);
  return size * nmemb;
}

size_t tCurlAppendHeaderLine(char* ptr, size_t size, size_t nmemb, void* userdata) {
  // Lines are stored as libcurl delivers them, line ending included; status lines come through
  // this callback as well.
  static_cast<std::vector<std::string>*>(userdata)->emplace_back(ptr, size * nmemb);
  return size * nmemb;
}

bool CURLInit() {
  tcDebugInfo scope("CURLInit");
  kwLog(L"CURLInit");
  // Held across the global initialisation, so two threads that start together cannot both run it.
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_bCURLInitialized) return true;
  if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) return false;
  g_bCURLInitialized = true;
  // CURLDone leaves the list in place, so a later start keeps its order; it is rebuilt only when
  // empty.
  if (g_aConnectionOptions.empty()) BuildConnectionOptions();
  return true;
}

// Call it after the last transfer has ended, because easy handles must not be used once libcurl is
// cleaned up. The flag ensures one clean-up for each successful initialisation.
void CURLDone() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_bCURLInitialized) curl_global_cleanup();
  g_bCURLInitialized = false;
}

bool tCURLIsInitialized() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_bCURLInitialized;
}

std::vector<tcIntStringPair> tGetConnectionOptions() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_aConnectionOptions;
}

void tResetConnectionOptions() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_aConnectionOptions.clear();
  // While libcurl is running the list is rebuilt at once, since GETs would otherwise find no
  // option to try; if not, the next CURLInit does it.
  if (g_bCURLInitialized) BuildConnectionOptions();
}

// Only stores the value. A list that is already built does not change until
// tResetConnectionOptions and a rebuild.
void tSetSystemProxy(const std::wstring& proxy) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_sSystemProxy = proxy;
}

std::wstring tGetSystemProxy() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_sSystemProxy;
}

std::wstring tGetEndpointSetting(const wchar_t* key, const wchar_t* feature) {
  tcConfig* cfg = tApp()->Settings();
  std::wstring v;
  if (cfg) {
    wxString s;
    cfg->Read(wxString(kEndpointGroup) + L"/" + key, &s, wxString());
    // Trimmed at both ends, so a setting of blanks counts as unset.
    v = s.Trim(true).Trim(false).ToStdWstring();
  }
  if (v.empty()) kwLog(L"%ls: no endpoint set", feature);
  return v;
}

bool tOpenEndpointPage(const wchar_t* key, const std::wstring& what) {
  const std::wstring address = tGetEndpointSetting(key, key);
  if (address.empty()) {
    tMessageBox(loc::TrFill("HTTP_NO_ADDRESS_SET", {what, std::wstring(kEndpointGroup) + L"/" + key}),
                g_LocEngine.FindTranslation("MESSAGETITLE_INFO"), tMB_ICON_INFORMATION);
    return false;
  }
  tShellExecute(address);
  return true;
}

int tGetURLPerformHelper(CURL* curl, tPROC_HTTPATTEMPT beforeAttempt, void* data) {
  tcDebugInfo scope("tGetURLPerformHelper");
  // A copy lets the slow transfers run without the lock. Every failure moves on to the next
  // option, HTTP errors included when the handle fails on them. The time-outs apply to each
  // attempt, so two options with a total of 300 seconds can take up to 600.
  const std::vector<tcIntStringPair> options = tGetConnectionOptions();
  int code = 0;
  for (size_t i = 0; i < options.size(); ++i) {
    const tcIntStringPair& o = options[i];
    kwLog(L"TRY:%ls", OptionText(o).c_str());
    // The same handle serves each attempt, so the proxy must be set again every time or the
    // previous option's proxy would stay in force.
    if (o.first == 0) {
      // Back to libcurl's default: the environment's proxy, if any.
      curl_easy_setopt(curl, CURLOPT_PROXY, static_cast<char*>(nullptr));
    } else if (o.first == 1) {
      std::string proxy = tToUTF8(o.second);
      if (proxy.size() > kMaxProxyBytes) proxy.resize(kMaxProxyBytes);
      curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());  // libcurl copies it
    }
    if (beforeAttempt) beforeAttempt(data);
    kwLog(L"curlperf:");
    code = curl_easy_perform(curl);
    kwLog(L"RET:%d", code);
    if (code == CURLE_OK) {
      // The lock is taken only now, to record the success. If the proxy in front fails and direct
      // works, the two change places and "0," is stored, so the next GET starts with direct.
      std::lock_guard<std::mutex> lock(g_mutex);
      // Another thread may have reordered the list meanwhile: move this
      // option to the front wherever it is now.
      if (!g_aConnectionOptions.empty() && !(g_aConnectionOptions[0] == o)) {
        BringToFront(o);
        WriteSetting(L"PreferredConnection", OptionText(g_aConnectionOptions[0]));
      }
      return 0;
    }
  }
  if (!options.empty()) kwLog(L"GetURL:All failed");
  return code;
}

bool tIsHttpURL(const std::wstring& url) {
  const size_t colon = url.find(L"://");
  if (colon == std::wstring::npos) return false;
  // The whole text before the first "://" must be the scheme: "HTTPS" passes after lower-casing,
  // while a leading blank makes the test fail.
  std::wstring scheme = url.substr(0, colon);
  for (wchar_t& c : scheme) c = static_cast<wchar_t>(std::towlower(c));
  return scheme == L"http" || scheme == L"https";
}

CURL* tNewHttpHandle(unsigned connectTimeout, unsigned totalTimeout) {
  // The library and its TLS are set up for the first request.
  if (!CURLInit()) return nullptr;
  CURL* curl = curl_easy_init();
  if (!curl) return nullptr;
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectTimeout));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(totalTimeout));
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 30L);
  // Addresses come from settings, pages and answers: never file://, ftp://
  // and the like, not even through a redirect.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  return curl;
}

std::string tGetURL(const wchar_t* url, std::vector<std::string>* headers, unsigned connectTimeout,
                    unsigned totalTimeout) {
  // Building a std::wstring from a null pointer is undefined, so null becomes an empty address.
  // The default limits mean no size cap and redirects followed.
  return tGetURL(url ? std::wstring(url) : std::wstring(), headers, connectTimeout, totalTimeout, tsHttpGetLimits());
}

std::string tGetURL(const std::wstring& url, std::vector<std::string>* headers, unsigned connectTimeout,
                    unsigned totalTimeout, const tsHttpGetLimits& limits) {
  tcDebugInfo scope("tGetURL");
  CURL* curl = tNewHttpHandle(connectTimeout, totalTimeout);
  if (!curl) return std::string();
  kwLog(L"GetURL: 3");
  std::string u = tToUTF8(url);
  if (u.size() > kHttpMaxURLBytes) u.resize(kHttpMaxURLBytes);
  curl_easy_setopt(curl, CURLOPT_URL, u.c_str());
  if (!limits.followRedirects) curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  tcGetBuffers buffers;
  tsCappedBody capped{&buffers.body, limits.maxAnswerBytes};
  SetAnswerLimit(curl, &capped);
  if (headers) {
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, tCurlAppendHeaderLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &buffers.headers);
  }
  curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
  struct curl_slist* sent = nullptr;
  for (const std::string& h : limits.sendHeaders) sent = curl_slist_append(sent, h.c_str());
  if (sent) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, sent);
  if (limits.errorStatus) *limits.errorStatus = 0;
  if (limits.errorAnswer) {
    limits.errorAnswer->clear();
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 0L);
  }
  const int code = tGetURLPerformHelper(curl, ClearGetBuffers, &buffers);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  curl_slist_free_all(sent);
  if (headers) headers->insert(headers->end(), buffers.headers.begin(), buffers.headers.end());
  // A failed transfer gives no body: a part of one is not an answer.
  if (code != 0) {
    if (code == CURLE_WRITE_ERROR || code == CURLE_FILESIZE_EXCEEDED)
      kwLog(L"GetURL: the answer passed %u bytes", static_cast<unsigned>(limits.maxAnswerBytes));
    return std::string();
  }
  // A redirect not followed is no answer either.
  if (!limits.followRedirects && status >= 300 && status < 400) return std::string();
  if (status >= 400) {
    if (limits.errorAnswer) limits.errorAnswer->swap(buffers.body);
    if (limits.errorStatus) *limits.errorStatus = status;
    return std::string();
  }
  return buffers.body;
}

std::string tGetURL(const std::wstring& url, std::vector<std::string>* headers, unsigned connectTimeout,
                    unsigned totalTimeout) {
  // Goes through the pointer overload, which adds the default limits and calls the overload that
  // does the work.
  return tGetURL(url.c_str(), headers, connectTimeout, totalTimeout);
}

namespace {
int CancelProgress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const std::atomic<bool>* cancel = static_cast<const std::atomic<bool>*>(data);
  // A result other than 0 makes libcurl abort the transfer, and curl_easy_perform then returns
  // with an error.
  return cancel && cancel->load() ? 1 : 0;
}
}  // namespace

bool tPostURL(const tsHttpPost& post, std::string& answer, std::wstring& error) {
  tcDebugInfo scope("tPostURL");
  answer.clear();
  error.clear();
  CURL* curl = tNewHttpHandle(post.connectTimeout, post.totalTimeout);
  if (!curl) {
    error = L"HTTP is not available";
    return false;
  }
  std::string u = tToUTF8(post.url);
  if (u.size() > kHttpMaxURLBytes) u.resize(kHttpMaxURLBytes);
  curl_easy_setopt(curl, CURLOPT_URL, u.c_str());
  // Headers may carry credentials: no redirect takes them anywhere else.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // The server's own error text is the best reason to show.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 0L);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, post.body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post.body.size()));
  struct curl_slist* list = nullptr;
  for (const std::string& h : post.headers) list = curl_slist_append(list, h.c_str());
  if (list) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
  tsCappedBody capped{&answer, post.maxAnswerBytes};
  SetAnswerLimit(curl, &capped);
  if (post.cancel) {
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CancelProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(post.cancel));
  }
  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  if (post.status) *post.status = code == CURLE_OK ? status : 0;
  const bool cancelled = code != CURLE_OK && post.cancel && post.cancel->load();
  if (post.cancelled) *post.cancelled = cancelled;
  if (code != CURLE_OK) {
    error = cancelled ? loc::Tr("HTTP_CANCELLED") : tFromUTF8(curl_easy_strerror(code));
    if (post.maxAnswerBytes && (code == CURLE_WRITE_ERROR || code == CURLE_FILESIZE_EXCEEDED))
      error = loc::TrFill("HTTP_ANSWER_TOO_LARGE", {std::to_wstring(post.maxAnswerBytes)});
    answer.clear();
    return false;
  }
  if (status >= 400) {
    error = tStrFormat(L"HTTP %d", static_cast<int>(status));
    return false;
  }
  return true;
}

std::wstring tCURLGetErrorFriendlyString(int code) {
  const char* text = curl_easy_strerror(static_cast<CURLcode>(code));
  return L"?" + (text ? tFromUTF8(text) : std::wstring());
}

std::wstring tURIGetRoot(const std::wstring& url) {
  // Everything between "://" and the next slash counts as the host, so a port such as ":8080"
  // stays in the root.
  const std::vector<tcMatch> m = tRegSearch(url, L"^(?:(http|https):\\/\\/)([^\\/]*)\\/", false);
  if (m.empty()) return std::wstring();
  return m[0].GetStrW();
}
