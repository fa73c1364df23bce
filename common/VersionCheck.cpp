/*
 * Finds out whether a newer program version exists, without making the start wait for the network.
 * tCheckIfNewVersionStart reports the version remembered in the settings and, when a check is due,
 * hands a download to a work queue. tCheckIfNewVersionDone later takes the answer from the queue,
 * parses it and stores the outcome, so a newly found version is reported by the next start. The
 * queue pointer links the two calls: it is set while a check is under way, and Done deletes the
 * queue and resets it.
 */
#include "common/VersionCheck.h"

#include <wx/datetime.h>

#include <cstdint>
#include <vector>

#include "common/ErrorReport.h"
#include "common/Http.h"
#include "common/PageHeader.h"
#include "common/Services.h"
#include "fendcore/base/Regex.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/settings/Config.h"

namespace {

// The one work queue of the version check, from start to shut-down.
tcWorkQueue* g_pVersionCheckQueue = nullptr;

// Gives exactly four pieces, filling up with "0" and dropping what follows the fourth: "7.2"
// becomes 7, 2, 0, 0.
std::vector<std::wstring> VersionPieces(const std::wstring& v) {
  std::vector<std::wstring> pieces;
  tStrTok(v, pieces, L".");
  pieces.resize(4);
  for (std::wstring& p : pieces)
    if (p.empty()) p = L"0";
  return pieces;
}

// Reads leading digits, so "12b" counts as 12; text without a number, or one too large for long
// long, counts as 0.
long long PieceNumber(const std::wstring& p) {
  try {
    return std::stoll(p);
  } catch (...) {
    return 0;
  }
}

// Without settings the result is empty, the same as for a key that was not stored.
std::wstring ReadText(const wchar_t* key) {
  tcConfig* cfg = tApp()->Settings();
  wxString v;
  if (cfg) cfg->Read(wxString(L"/CheckIfNewVersion/") + key, &v, wxString());
  return v.ToStdWstring();
}

void WriteText(const wchar_t* key, const std::wstring& value) {
  tcConfig* cfg = tApp()->Settings();
  if (cfg) cfg->Write(wxString(L"/CheckIfNewVersion/") + key, wxString(value));
}

long ReadLong(const wchar_t* key, long def) {
  tcConfig* cfg = tApp()->Settings();
  long v = def;
  if (cfg) cfg->Read(wxString(L"/CheckIfNewVersion/") + key, &v, def);
  return v;
}

uint32_t NowSeconds() { return static_cast<uint32_t>(wxDateTime::Now().GetTicks()); }

// Returns the first match's bracketed part, or an empty string when nothing matches.
std::wstring FirstGroup(const std::wstring& text, const wchar_t* pattern) {
  const std::vector<tcMatch> m = tRegSearch(text, pattern, true);
  return m.empty() ? std::wstring() : m[0].GetSubmatch(1).GetStrW();
}

}  // namespace

// Compares piece by piece as numbers, not as text: 1.10 is newer than 1.9, and 2.1 equals 2.1.0.0.
// The first differing piece decides; -1 means that a is older.
int tCompareVersions(const std::wstring& a, const std::wstring& b) {
  const std::vector<std::wstring> pa = VersionPieces(a), pb = VersionPieces(b);
  for (size_t i = 0; i < 4; ++i) {
    const long long x = PieceNumber(pa[i]), y = PieceNumber(pb[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// The endpoint must come without a query part, since the "?" is added here. Version "7.2" ends the
// request with v1=7&v2=2&v3=0&v4=0.
std::wstring tBuildVersionCheckRequest(const std::wstring& endpoint, const std::wstring& appId,
                                       const std::wstring& version) {
  const std::vector<std::wstring> p = VersionPieces(version);
  return endpoint + L"?mode=app&app=" + tURLEscape(appId) + L"&v1=" + p[0] + L"&v2=" + p[1] + L"&v3=" + p[2] +
         L"&v4=" + p[3];
}

tsVersionAnswer tParseVersionAnswer(const std::wstring& answer) {
  tsVersionAnswer a;
  // Asking for the closing result tag as well makes an answer cut off in transfer count as failed.
  // Success without newVersion means that the program is up to date.
  a.success = answer.find(L"</result>") != std::wstring::npos &&
              answer.find(L"<succeeded>true</succeeded>") != std::wstring::npos;
  if (!a.success) return a;
  a.newVersion = answer.find(L"<newversion>true</newversion>") != std::wstring::npos;
  if (a.newVersion) {
    a.latest = FirstGroup(answer, L"<latestversion>(.+)</latestversion>");
    a.url = FirstGroup(answer, L"<url>(.+)</url>");
  }
  return a;
}

tcWorkCheckVersion::tcWorkCheckVersion(const std::wstring& appId, const std::wstring& version,
                                       const std::wstring& endpoint)
    : m_sAppId(appId), m_sVersion(version), m_sEndpoint(endpoint) {}

// Only fetches the answer and keeps it in m_sAnswer; parsing and settings are left to
// tCheckIfNewVersionDone. True means that the request was made, not that it succeeded: an unusable
// answer shows up only when parsed.
bool tcWorkCheckVersion::DoWork() {
  tcDebugInfo scope("CheckVersion");
  kwLog(L">>> CheckVersion");
  if (m_sAppId.empty() || m_sVersion.empty() || m_sEndpoint.empty()) return false;
  kwLog(L">>> CheckVersion: 1 %ls %ls %ls", m_sAppId.c_str(), m_sVersion.c_str(), m_sEndpoint.c_str());
  const std::wstring request = tBuildVersionCheckRequest(m_sEndpoint, m_sAppId, m_sVersion);
  kwLog(L">>> CheckVersion: %ls", request.c_str());
  m_sAnswer = tGetURL(request, nullptr, 30, 60);
  kwLog(L">>> CheckVersion: RESULT: %ls", tFromUTF8(m_sAnswer).c_str());
  return true;
}

tcWorkQueue* tGetVersionCheckQueue() { return g_pVersionCheckQueue; }

bool tCheckIfNewVersionHelper(const std::wstring& appId, const std::wstring& version,
                              const std::wstring& endpoint, bool userInteraction) {
  kwLog(L"tCheckIfNewVersionHelper");
  if (tIsDevBuild()) return false;
  std::wstring latest, url;
  const bool result = tCheckIfNewVersionStart(appId, version, endpoint, latest, url);
  // Goes by latest, not by result: a remembered newer version is shown even when no new check
  // could be started.
  if (userInteraction && !latest.empty())
    tHtmlWindows().Popup(tFromUTF8(tNewVersionPageHTML(appId, version, latest, url)),
                         g_LocEngine.FindTranslation("UPDATECHECK_TITLE"), -1, -1);
  return result;
}

// False means that checking is switched off, or that a check was due but had no endpoint or no
// CURL. True also covers a check that is not yet due or already under way. latest and url are
// filled only from the settings, never from the check started here.
bool tCheckIfNewVersionStart(const std::wstring& appId, const std::wstring& version,
                             const std::wstring& endpoint, std::wstring& latest, std::wstring& url) {
  tcDebugInfo scope("tCheckIfNewVersionStart");
  bool enabled = true;
  if (tApp()->Settings()) tApp()->Settings()->Read(L"/CheckIfNewVersion/Enabled", &enabled, true);
  if (!enabled) return false;
  kwLog(L">>> CHECK VERSION");
  const std::wstring stored = ReadText(L"LatestVersion");
  if (!stored.empty()) {
    kwLog(L">>> CHECK VERSION[%ls]", stored.c_str());
    // Running 7.2 with 7.3 stored gives -1 and reports 7.3. Once the program has caught up, the
    // stored pair is cleared so that it is not offered again.
    if (tCompareVersions(version, stored) < 0) {
      latest = stored;
      url = ReadText(L"NewVersionURL");
    } else {
      WriteText(L"LatestVersion", std::wstring());
      WriteText(L"NewVersionURL", std::wstring());
    }
  }
  uint32_t last = static_cast<uint32_t>(ReadLong(L"LastChecked", 0));
  const long days = ReadLong(L"CheckEveryNDays", 30);
  // A negative number of days counts as 0, which checks at every start. The 64-bit product keeps
  // large settings from wrapping: 50000 days are 4,320,000,000 seconds, more than 32 bits hold.
  const uint64_t interval = static_cast<uint64_t>(days < 0 ? 0 : days) * 86400u;
  const uint32_t now = NowSeconds();
  // A last check that lies in the future means the clock was set back. The unsigned difference
  // would be meaningless then, so a check is made at once.
  const bool clockBack = now < last;
  if (clockBack) last = 0;
  // The comparison is strict: with 30 days, a check is due only after more than 2,592,000 seconds.
  // With nothing stored, last is 0 and the default interval has long passed.
  if (!(interval == 0 || now - last > interval || clockBack)) return true;
  kwLog(L">>> CHECK VERSION: CheckNow");
  if (endpoint.empty()) {
    kwLog(L"Version check: no endpoint set");
    return false;
  }
  if (!CURLInit()) {
    kwLog(L">>> tCURLInit failed");
    return false;
  }
  kwLog(L">>> CHECK VERSION: %ls %ls %ls", appId.c_str(), version.c_str(), endpoint.c_str());
  // One check at a time: a queue still waiting for tCheckIfNewVersionDone is not replaced.
  if (g_pVersionCheckQueue) return true;
  g_pVersionCheckQueue = new tcWorkQueue;
  g_pVersionCheckQueue->EnqueueWork(new tcWorkCheckVersion(appId, version, endpoint));
  kwLog(L">>> CHECK VERSION QUEUE START");
  g_pVersionCheckQueue->Start(1, 0);
  return true;
}

void tCheckIfNewVersionDone() {
  tcDebugInfo scope("tCheckIfNewVersionDone");
  tcConfig* cfg = tApp()->Settings();
  if (!g_pVersionCheckQueue) return;
  // The result is taken only from a finished queue. Otherwise done stays null, nothing is stored
  // and LastChecked keeps its old value, so the next start finds the check still due.
  tcWork* done = g_pVersionCheckQueue->IsFinished() ? g_pVersionCheckQueue->PopResult() : nullptr;
  if (tcWorkCheckVersion* w = dynamic_cast<tcWorkCheckVersion*>(done)) {
    const std::wstring answer = tFromUTF8(w->m_sAnswer);
    kwLog(L">>> CheckVersion: PROCESS_RESULT: %ls", answer.c_str());
    const tsVersionAnswer a = tParseVersionAnswer(answer);
    if (a.success) {
      if (a.newVersion) {
        if (!a.latest.empty()) {
          kwLog(L">>> CheckVersion: Latest version is: %ls", a.latest.c_str());
          WriteText(L"LatestVersion", a.latest);
          if (!a.url.empty()) WriteText(L"NewVersionURL", a.url);
        }
      } else {
        kwLog(L">>> CheckVersion: Application is up to date");
        WriteText(L"LatestVersion", std::wstring());
        WriteText(L"NewVersionURL", std::wstring());
      }
      // Written after any successful answer, whether or not it names a new version. A failed one
      // leaves the time alone, so the check is repeated at the next start instead of after the
      // full interval.
      if (cfg) cfg->Write(L"/CheckIfNewVersion/LastChecked", static_cast<long>(NowSeconds()));
    }
  }
  // Popping handed the work item over, so it is deleted here apart from the queue; deleting null
  // does nothing.
  delete done;
  delete g_pVersionCheckQueue;
  g_pVersionCheckQueue = nullptr;
}

// Translated texts, versions and the link are HTML-escaped before they are joined into the UTF-8
// page, so characters such as & or < cannot break the markup.
std::string tNewVersionPageHTML(const std::wstring& appId, const std::wstring& version, const std::wstring& latest,
                                const std::wstring& url) {
  auto loc = [](const char* key) { return tToUTF8(tEscapeHTMLChars(g_LocEngine.FindTranslation(key))); };
  auto esc = [](const std::wstring& s) { return tToUTF8(tEscapeHTMLChars(s)); };
  std::string page;
  tHTMLPageHeader(page, "-", false, nullptr, "000000", "FFFFFF",
                            "\r\nbody{margin:0;padding:0}"
                            "\r\ndiv,td,tr{margin:0;padding:0}"
                            "\r\ndiv.vercheck_heading{font-family:arial;font-size:1.1em;margin:0 0 10px 0;box-shadow:"
                            "0px 0px 7px #808080;padding:8px 30px 8px 10px;background-color:#ccd8cd;font-weight:bold;"
                            "border-bottom:1px solid #b1c0b2;}"
                            "\r\np{margin:15px 10px 10px 10px;}",
                            nullptr, nullptr);
  page += "<div class=\"vercheck_heading\">" + loc("UPDATECHECK_NEW_VERSION_AVAILABLE") + "</div>";
  page += "<p style=\"font-family:arial;font-size:1.1em\">Application: <b>" + esc(appId) + "</b>";
  page += "<br />" + loc("UPDATECHECK_YOURVERSION") + " <b>" + esc(version) + "</b>";
  page += "<br />" + loc("UPDATECHECK_NEWVERSION") + " <b>" + esc(latest) + "</b></p>";
  // The link goes to the browser; an https address keeps its scheme.
  std::wstring link = url;
  // A plain http address loses its seven-character scheme behind the openlink prefix. An address
  // with any other beginning goes into the page without the prefix.
  if (link.compare(0, 7, L"http://") == 0)
    link = L"plov://openlink:" + link.substr(7);
  else if (link.compare(0, 8, L"https://") == 0)
    link = L"plov://openlink:" + link;
  page += "<p style=\"font-family:arial;font-size:1.1em\"><a href=\"" + esc(link) + "\">Download Now &raquo;</a></p>";
  page += "<p style=\"font-family:arial;font-size:1.1em\">" + loc("UPDATECHECK_MESSAGE") + "</p>";
  page += "</body></html>";
  return page;
}
