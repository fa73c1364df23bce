#pragma once
// HTTP access over libcurl: process-wide initialisation, the synchronous
// fetch with the list of connection options (tried in order; the one that
// works moves to the front and is remembered in "/Network"
// "PreferredConnection"), and small URL helpers.
//
// Proxies given in the environment (http_proxy, https_proxy, no_proxy) apply
// to the direct option. Every transfer has a connect time-out and an overall
// time-out, so no caller waits on the network for ever.
#include <atomic>
#include <string>
#include <utility>
#include <vector>

typedef void CURL;
typedef std::pair<int, std::wstring> tcIntStringPair;

// Overall time-out of a transfer, in seconds, unless the caller gives one.
const unsigned kHttpDefaultTotalTimeout = 300;

// Initialises libcurl once per process and builds the connection options
// (see Http.cpp). Later calls return true at once. A request sets the
// library up itself (tNewHttpHandle): the program does not at start-up, so
// a session that fetches nothing never loads its TLS.
bool CURLInit();
// Global clean-up; the option list stays. A request after it sets the
// library up again.
void CURLDone();
bool tCURLIsInitialized();
// Whether url is an http or https address ("http://" or "https://", in any
// case): the only kinds the HTTP helpers fetch.
bool tIsHttpURL(const std::wstring& url);

// The body of the answer (bytes); empty on failure. headers, when given,
// gets every header line of every response (not cleared first). Each
// connection option is tried in turn; each attempt starts from an empty
// body and the header lines of the attempt that answered are kept.
std::string tGetURL(const wchar_t* url, std::vector<std::string>* headers, unsigned connectTimeout,
                    unsigned totalTimeout = kHttpDefaultTotalTimeout);
std::string tGetURL(const std::wstring& url, std::vector<std::string>* headers, unsigned connectTimeout,
                    unsigned totalTimeout = kHttpDefaultTotalTimeout);

// What a caller that takes answers as data (not pages) asks of a GET: at
// most maxAnswerBytes of body (0: no limit; a longer answer fails the
// transfer as it passes the limit), whether redirects are followed, and
// header lines ("Name: value") to send.
struct tsHttpGetLimits {
  size_t maxAnswerBytes = 0;
  bool followRedirects = true;
  std::vector<std::string> sendHeaders;
  // Where given, the body of an HTTP error (status 400 and up), which is no
  // answer, is put here (a server's reason for a refusal); else dropped.
  std::string* errorAnswer = nullptr;
  // Where given, the HTTP status of that error (a busy server's 503 from a
  // refusal's 400 or 413); 0 when the answer was none.
  long* errorStatus = nullptr;
};
// The body as tGetURL gives it, within the limits; empty when a limit was
// passed (a redirect not followed is a failed transfer) and for an HTTP
// error.
std::string tGetURL(const std::wstring& url, std::vector<std::string>* headers, unsigned connectTimeout,
                    unsigned totalTimeout, const tsHttpGetLimits& limits);

// One POST: the address, header lines ("Name: value") and body. cancel,
// when given, ends the transfer once it turns true (from another thread).
// An answer longer than maxAnswerBytes (0: no limit) fails the transfer.
struct tsHttpPost {
  std::wstring url;
  std::vector<std::string> headers;
  std::string body;
  unsigned connectTimeout = 10;
  unsigned totalTimeout = kHttpDefaultTotalTimeout;
  const std::atomic<bool>* cancel = nullptr;
  size_t maxAnswerBytes = 0;
  // Where given, the answer's HTTP status (0 when none came).
  long* status = nullptr;
  // Where given, set to whether the transfer ended because cancel turned
  // true ("HTTP_CANCELLED" its reason): what tells a cancel from a failure.
  bool* cancelled = nullptr;
};
// Sends the POST directly (no redirects, so headers stay with the address
// given). True with the answer's body for a 2xx/3xx status; false with the
// reason in error ("HTTP <status>" with the server's body in answer, or the
// transfer's error and an empty answer). Any thread.
bool tPostURL(const tsHttpPost& post, std::string& answer, std::wstring& error);

// A new easy handle set up as every transfer of the program is: no
// progress meter or signals, HTTP errors fail the transfer, the time-outs
// in seconds, redirects followed (at most 30), and only the http and https
// protocols, for the address and for every redirect. Null when libcurl
// can't make one; the caller cleans it up.
CURL* tNewHttpHandle(unsigned connectTimeout, unsigned totalTimeout);

// Called before each attempt, so that the caller's buffers start empty.
typedef void (*tPROC_HTTPATTEMPT)(void* data);
// Performs a prepared easy handle once per connection option until one
// succeeds; returns the libcurl code of the last attempt (0 = success).
int tGetURLPerformHelper(CURL* curl, tPROC_HTTPATTEMPT beforeAttempt = nullptr, void* data = nullptr);

// libcurl write and header callbacks: append the chunk to a std::string, or
// the header line to a std::vector<std::string>.
size_t tCurlAppendToString(char* ptr, size_t size, size_t nmemb, void* userdata);
size_t tCurlAppendHeaderLine(char* ptr, size_t size, size_t nmemb, void* userdata);
// Longest URL handed to libcurl, in bytes of UTF-8; longer ones are cut.
const size_t kHttpMaxURLBytes = 16383;

// "?" followed by libcurl's text for the code.
std::wstring tCURLGetErrorFriendlyString(int code);
// Scheme, "://", host and the first "/" after it; "" when the URL is not
// http(s) or has no "/" after the host.
std::wstring tURIGetRoot(const std::wstring& url);

// The connection options in their current order (a copy).
std::vector<tcIntStringPair> tGetConnectionOptions();
// Forgets the option list so that the next CURLInit builds it again from
// the settings (tests, and a settings reset).
void tResetConnectionOptions();
// The system proxy ("server:port"), tried before the direct connection when
// set before the first CURLInit. Empty by default: the environment's proxy
// settings reach libcurl through the direct option.
void tSetSystemProxy(const std::wstring& proxy);
std::wstring tGetSystemProxy();

// Reads a maker endpoint from the settings ("" when unset). With none set
// the feature sends nothing and logs "<feature>: no endpoint set".
std::wstring tGetEndpointSetting(const wchar_t* key, const wchar_t* feature);
// Opens the address of the endpoint key in the browser; when none is set
// the user is told where it is set (what: the page, "the videos page").
// True when there was an address.
bool tOpenEndpointPage(const wchar_t* key, const std::wstring& what);
// The settings group of the endpoints and their keys.
extern const wchar_t* const kEndpointGroup;        // "/Network/Endpoints"
extern const wchar_t* const kEndpointErrorReport;  // "ErrorReport"
extern const wchar_t* const kEndpointReportUpload; // "ReportUpload"
extern const wchar_t* const kEndpointVersionCheck; // "VersionCheck"
