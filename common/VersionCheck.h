#pragma once
// The new-version check: at start-up, at most once every "CheckEveryNDays"
// days, one background request asks the version-check endpoint (a setting,
// empty by default) whether a newer version exists; the answer is read at
// exit and kept in "/CheckIfNewVersion"; the next start shows it through
// the show hook.
#include <string>

#include "fendcore/work/WorkQueue.h"

// -1, 0 or 1: the first four "."-separated numbers compared in order (a
// missing piece counts 0).
int tCompareVersions(const std::wstring& a, const std::wstring& b);

// The request: endpoint?mode=app&app=<escaped id>&v1=..&v2=..&v3=..&v4=..
std::wstring tBuildVersionCheckRequest(const std::wstring& endpoint, const std::wstring& appId,
                                       const std::wstring& version);

struct tsVersionAnswer {
  bool success = false;
  bool newVersion = false;
  std::wstring latest;  // empty when not found
  std::wstring url;
};
tsVersionAnswer tParseVersionAnswer(const std::wstring& answer);

class tcWorkCheckVersion : public tcWork {
 public:
  tcWorkCheckVersion(const std::wstring& appId, const std::wstring& version, const std::wstring& endpoint);
  bool DoWork() override;
  std::wstring m_sAppId;
  std::wstring m_sVersion;
  std::wstring m_sEndpoint;
  std::string m_sAnswer;
};

// The page that tells of a newer version (UTF-8). The download link goes to
// the browser through "plov://openlink:".
std::string tNewVersionPageHTML(const std::wstring& appId, const std::wstring& version, const std::wstring& latest,
                                const std::wstring& url);

// Start-up: false in a developer run, else tCheckIfNewVersionStart; shows
// a known newer version in the HTML popup when userInteraction is on.
bool tCheckIfNewVersionHelper(const std::wstring& appId, const std::wstring& version,
                              const std::wstring& endpoint, bool userInteraction);
// False when checks are off, no endpoint is set or libcurl can't start;
// latest and url are filled only when a newer version is known.
bool tCheckIfNewVersionStart(const std::wstring& appId, const std::wstring& version,
                             const std::wstring& endpoint, std::wstring& latest, std::wstring& url);
// Exit: stores a finished answer and deletes the queue.
void tCheckIfNewVersionDone();
// The queue of the running check, or null.
tcWorkQueue* tGetVersionCheckQueue();
