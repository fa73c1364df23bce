/*
 * Turns a run's SQL files into zip archives and posts them one after another to the configured
 * address, after checking that the address and the document permit it. The upload call packs
 * everything, queues the transfers and creates a monitor; the monitor pulls finished transfers
 * from the queue, judges each by the text of the answer and gathers message lines for the status
 * text and the final report. The queue and the current monitor are function-level statics shared
 * by successive uploads. Following works by repeated polling, from the window or from the wait
 * loop here, until as many transfers have been taken as were queued.
 */
#include "export/OnlineUpload.h"

#include <wx/utils.h>

#include <cstdarg>
#include <cwchar>
#include <map>

#include "common/Http.h"
#include "common/PreferenceStore.h"
#include "common/Services.h"
#include "export/OnlineExportOptions.h"
#include "export/OnlineSettings.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/ConnectionString.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Regex.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/props/Properties.h"
#include "fendcore/script/Lua.h"
#include "fendcore/script/Trust.h"
#include "fendcore/work/WorkQueue.h"
#include "common/Reporters.h"

const char* const kOnlinePublishMagic = "NomyraPublish01";

namespace {

// Searched for as exact bytes anywhere in the answer, so other output around it does no harm, but
// a change of case or spacing makes the transfer count as failed.
const char* const kSuccess = "<result>Success</result>";

bool Succeeded(const tcWorkSendFile& w) { return w.m_sResponse.find(kSuccess) != std::string::npos; }

// Meant for counters and other short pieces: the result has to fit 4096 wide characters with its
// terminator. Callers append message lines outside the call for that reason.
std::wstring Format(const wchar_t* format, ...) {
  wchar_t buf[4096];
  va_list ap;
  va_start(ap, format);
  std::vswprintf(buf, 4096, format, ap);
  va_end(ap);
  return buf;
}

// Created and started on first use, then kept for later uploads. The single worker keeps the
// transfers in the order they were queued, which matters because the files are one sequence of
// commands.
tcWorkQueue* UploadQueue() {
  static std::unique_ptr<tcWorkQueue> queue;
  if (!queue) {
    queue.reset(new tcWorkQueue);
    queue->Start(1, 0);
  }
  return queue.get();
}

bool IsLoopbackHost(const std::wstring& url) {
  std::wstring rest = url.substr(url.find(L"://") + 3);
  const size_t at = rest.find_first_of(L"/?#");
  std::wstring host = tStrToLower(rest.substr(0, at));
  if (const size_t u = host.rfind(L'@'); u != std::wstring::npos) host = host.substr(u + 1);
  // A bracketed IPv6 host has colons of its own, so it is settled before the port is cut off.
  if (!host.empty() && host[0] == L'[') return host.rfind(L"[::1]", 0) == 0;
  host = host.substr(0, host.find(L':'));
  return host == L"localhost" || host.rfind(L"127.", 0) == 0;
}

void Refused(tiReporter& reporter, const std::wstring& text) {
  reporter.Message(teReportSeverity::Warning, text, g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"));
}

// Whether the files may go to the address: http or https only; a plain
// http address elsewhere than this computer sends the password readable,
// so the user must agree, and without a user it is refused. An address the
// document's profile names goes only from a document trusted as it is now
// (the user is asked when there is one; the address is part of what is
// trusted), and without a user only a trusted document is published. A
// refusal is a warning: the files stay in the output folder.
bool MaySend(const SOnlineExportOptions& o, tiReporter& reporter) {
  // The lower-case copy serves only to recognise the scheme; the address itself is used as the
  // user wrote it.
  const std::wstring lower = tStrToLower(o.sPublishURL);
  const bool https = lower.rfind(L"https://", 0) == 0;
  if (!https && lower.rfind(L"http://", 0) != 0) {
    Refused(reporter, g_LocEngine.FindTranslation("PUBLISH_ADDRESS_NOT_HTTP"));
    return false;
  }
  const bool noUser = tApp()->GetNoUserInteraction();
  if (!https && !IsLoopbackHost(o.sPublishURL)) {
    if (noUser) {
      Refused(reporter, g_LocEngine.FindTranslation("PUBLISH_ADDRESS_NOT_ENCRYPTED_UNATTENDED"));
      return false;
    }
    const std::wstring q =
        tFormatCatalogText(g_LocEngine.FindTranslation("PUBLISH_ADDRESS_NOT_ENCRYPTED_ASK"), {tMaskCredentials(o.sPublishURL)});
    // A "no" ends the upload without a further warning, since the user has just decided it.
    if (!reporter.Ask(q, g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"), false)) return false;
  }
  // With a user present and an address that doesn't come from the document, trust isn't asked for;
  // either an unattended run or a document's address is enough to require it.
  const bool mustTrust = noUser || o.bPublishURLFromDocument;
  if (mustTrust && !tcLuaTrust::IsTrusted(o.trust)) {
    Refused(reporter, g_LocEngine.FindTranslation("PUBLISH_UPLOAD_SKIPPED_NOT_TRUSTED"));
    return false;
  }
  return true;
}

// The lines of the transfers listed in the report at the end, at most.
const size_t kReportedLines = 20;

}  // namespace

// Hands out a reference so that callers can set and clear the pointer as well as read it. It
// starts as null.
tcOnlineUploadMonitor*& tCurrentUploadMonitor() {
  static tcOnlineUploadMonitor* current = nullptr;
  return current;
}

// The pointer is cleared before the deletion, so nobody can reach a half-destroyed monitor through
// it. With no current upload this does nothing.
void tEndCurrentUpload() {
  tcOnlineUploadMonitor* m = tCurrentUploadMonitor();
  tCurrentUploadMonitor() = nullptr;
  delete m;
}

tcOnlineUploadMonitor::tcOnlineUploadMonitor(tcWorkQueue* queue, unsigned total, const std::wstring& header)
    : m_pQueue(queue), m_nTotal(total), m_sHeader(header) {}

tcOnlineUploadMonitor::~tcOnlineUploadMonitor() = default;

// Takes ownership of the item and settles its outcome. An error reported by the script goes before
// a "Fail" result, and that before a transport error, so the most specific cause is the one told.
// Success is judged separately: an answer holding both an error and the success mark counts as
// succeeded and still leaves a message.
void tcOnlineUploadMonitor::Take(tcWorkSendFile* item) {
  m_Finished.emplace_back(item);
  // Counted after the item was added, so the first transfer is number 1.
  const unsigned n = (unsigned)m_Finished.size();
  const std::wstring R = tFromUTF8(item->m_sResponse);
  std::wstring M;
  if (R.find(L"<error>") != std::wstring::npos) {
    // The pattern needs at least one character and no angle brackets between the tags; an empty or
    // nested error is still reported, with an empty reason.
    const std::vector<tcMatch> m = tRegSearch(R, L"<error>([^<>]+)</error>");
    const std::wstring what = m.empty() ? std::wstring() : m[0].GetSubmatch(1).GetStrW();
    M = tFormatCatalogText(g_LocEngine.FindTranslation("PUBLISH_SQL_SERVER_ERROR"), {what});
  } else if (R.find(L"<result>Fail</result>") != std::wstring::npos) {
    M = g_LocEngine.FindTranslation("PUBLISH_POSSIBLE_AUTHENTICATION_ERROR");
  } else if (!item->m_sError.empty()) {
    M = tFormatCatalogText(g_LocEngine.FindTranslation("PUBLISH_TRANSFER_ERROR"), {item->m_sError});
  }
  const bool ok = Succeeded(*item);
  if (ok) ++m_nSucceeded;
  if (!M.empty()) {
    const std::wstring L = loc::TrFill("PUBLISH_FILE_ERROR", {std::to_wstring(n), std::to_wstring(m_nTotal),
                                                              std::to_wstring(item->m_nElapsed), M, item->m_sFile});
    // Passed as an argument, not as the format, because file names and server texts may contain
    // percent signs.
    kwLogWarning(L"%ls", L.c_str());
    m_Messages.push_back(L);
  } else if (ok && item->m_nRetriesDone > 0) {
    kwLog(L"INFO: File %u/%u [%dms] SUCCEEDED but did require %d retry(/ies) (%ls)", n, m_nTotal, item->m_nElapsed,
          item->m_nRetriesDone, item->m_sFile.c_str());
  } else if (ok) {
    kwLog(L"INFO: File %u/%u [%dms] SUCCEEDED (%ls)", n, m_nTotal, item->m_nElapsed, item->m_sFile.c_str());
  } else {
    // Reached when there is neither a success mark nor any recognised error, for instance an empty
    // answer or an unrelated page.
    const std::wstring L = loc::TrFill("PUBLISH_FILE_NO_ANSWER", {std::to_wstring(n), std::to_wstring(m_nTotal),
                                                                  std::to_wstring(item->m_nElapsed), item->m_sFile});
    kwLogWarning(L"%ls", L.c_str());
    m_Messages.push_back(L);
  }
}

// Empties the queue's results without waiting for more. The cast relies on this queue being given
// nothing but file transfers.
bool tcOnlineUploadMonitor::Poll() {
  bool any = false;
  while (tcWork* w = m_pQueue ? m_pQueue->PopResult() : nullptr) {
    Take(static_cast<tcWorkSendFile*>(w));
    any = true;
  }
  return any;
}

// Results already there are taken first, so they keep their real outcome and their place in the
// numbering. The pending ones then pass through the same path with an error set, which lets the
// finished count still reach the total. A transfer already under way is left to a later poll.
void tcOnlineUploadMonitor::Cancel() {
  if (!m_pQueue) return;
  Poll();
  for (tcWork* w : m_pQueue->TakePending()) {
    tcWorkSendFile* item = static_cast<tcWorkSendFile*>(w);
    item->m_sError = g_LocEngine.FindTranslation("PUBLISH_CANCELLED_BY_USER");
    Take(item);
  }
}

// With 3 of 5 finished and 2 succeeded the counts read "3/5", 2 succeeded and 1 failed; the failed
// part is left out when it would be 0. The message lines are all those gathered so far, whatever n
// is.
std::wstring tcOnlineUploadMonitor::GetStatusText(unsigned n) const {
  std::wstring t;
  if (!m_sHeader.empty()) t += L"[" + m_sHeader + L"]\r\n";
  t += Format(L"%u/%u", n, m_nTotal);
  if (n == 0) return t;
  unsigned s = 0;
  for (unsigned i = 0; i < n && i < m_Finished.size(); ++i) s += Succeeded(*m_Finished[i]) ? 1 : 0;
  t += L" (" + loc::TrFill("PUBLISH_STATUS_SUCCEEDED", {std::to_wstring(s)});
  if (s != n) t += L"; " + loc::TrFill("PUBLISH_STATUS_FAILED", {std::to_wstring(n - s)});
  t += L")";
  for (const std::wstring& line : m_Messages) {
    // Tested before each line is added, so the text may pass the limit by one line before the
    // closing note appears.
    if (t.size() > 1000000) {
      t += L"\r\n" + loc::Tr("PUBLISH_STATUS_MORE_NOT_SHOWN");
      break;
    }
    t += L"\r\n" + line;
  }
  return t;
}

// Compares with the transfers finished so far, not with the total, so it tells the final outcome
// only after the last one was taken.
std::wstring tcOnlineUploadMonitor::GetCompletionTitle() const {
  return m_nSucceeded != m_Finished.size() ? L"PUBLISH COMPLETED WITH ERRORS OR WARNINGS"
                                           : L"PUBLISH COMPLETED SUCCESSFULLY";
}

void tcOnlineUploadMonitor::ReportCompletion(tiReporter& reporter) {
  kwLog(L"%ls", GetCompletionTitle().c_str());
  // Messages are tested too, because a transfer that succeeded can have left one.
  if (m_nSucceeded != m_Finished.size() || !m_Messages.empty()) {
    std::wstring text = tFormatCatalogText(g_LocEngine.FindTranslation("PUBLISH_COMPLETED_WITH_ERRORS"),
                                           {std::to_wstring(m_nSucceeded), std::to_wstring(m_nTotal)});
    // With 25 messages the first 20 are listed as "1/25" to "20/25" and the closing line gives the
    // remaining 5.
    for (size_t i = 0; i < m_Messages.size() && i < kReportedLines; ++i)
      text += Format(L"\n%d/%d: ", (int)i + 1, (int)m_Messages.size()) + m_Messages[i];
    if (m_Messages.size() > kReportedLines)
      text += L"\n" + tFormatCatalogText(g_LocEngine.FindTranslation("PUBLISH_MORE_IN_LOG"), {std::to_wstring(m_Messages.size() - kReportedLines)});
    reporter.Message(teReportSeverity::Warning, text, g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"));
  } else {
    reporter.Message(teReportSeverity::Info, g_LocEngine.FindTranslation("PUBLISH_COMPLETED_SUCCESSFULLY"),
                     g_LocEngine.FindTranslation("MESSAGETITLE_INFO"));
  }
  // Runs last and after either outcome, once the user has been told. Without a preference store or
  // a script text nothing runs, and the script's output is not used.
  const std::wstring script =
      tPreferenceStore() ? tPreferenceStore()->GetString(kOnlineGroupOnExport, L"LuaScript", L"") : std::wstring();
  if (!script.empty()) {
    std::wstring output;
    tLuaExecuteScriptFromString(script, output, "main", 0);
  }
}

// A result of 0 has several causes: no address, a refusal, a failure, or nothing but empty files.
// Only a failure fills the text handed back, so a caller must look there to tell them apart.
unsigned tUploadSQLFiles(const std::vector<std::wstring>& files, const SOnlineExportOptions& o,
                         unsigned connectTimeout, unsigned totalTimeout, tiReporter* to, std::wstring* failure) {
  tiReporter& reporter = to ? *to : tMessagesReporter();
  if (failure) failure->clear();
  if (o.sPublishURL.empty()) return 0;
  if (!MaySend(o, reporter)) return 0;
  // Why the files could not be sent: the caller's to tell when it asked
  // for it, else told here.
  auto fail = [&](const std::wstring& why) {
    if (failure) {
      *failure = why;
      return 0u;
    }
    reporter.Message(teReportSeverity::Error, tFormatCatalogText(g_LocEngine.FindTranslation("PUBLISH_FILES_NOT_SENT"), {why}),
                     g_LocEngine.FindTranslation("MESSAGETITLE_ERROR"));
    return 0u;
  };
  if (!CURLInit()) {
    kwLogError(L"tCURLInit failed");
    return fail(loc::Tr("PUBLISH_TRANSFER_NOT_STARTED"));
  }
  // Every file is packed before any is sent: the files are one run of
  // commands, and a server given some of them without one in between
  // would be left with part of the publication. An empty file has nothing
  // to send.
  std::vector<std::wstring> zips;
  std::wstring linksLeft;  // archives replaced that had other names, told together
  for (const std::wstring& file : files) {
    if (tGetFileSizeW(file) <= 0) continue;
    const std::wstring zip = file + L".zip";
    std::wstring notice;
    if (!tZipOneFile(file, zip, L"commands.sql", &notice)) {
      kwLogError(L"The file %ls could not be packed into %ls", file.c_str(), zip.c_str());
      // Notices gathered from the archives already written are told on this early exit too,
      // otherwise they would be lost.
      tTellHardLinksLeft(reporter, linksLeft);
      return fail(loc::TrFill("PUBLISH_ARCHIVE_NOT_WRITTEN", {zip}));
    }
    if (!notice.empty()) linksLeft += (linksLeft.empty() ? L"" : L"\n") + notice;
    zips.push_back(zip);
  }
  tTellHardLinksLeft(reporter, linksLeft);
  tcWorkQueue* queue = UploadQueue();
  const std::string url = tToUTF8(o.sPublishURL);
  unsigned count = 0;
  for (const std::wstring& zip : zips) {
    std::map<std::string, std::string> fields{{"magic", kOnlinePublishMagic}, {"uploadpass", tToUTF8(o.sPassword)}};
    kwLog(L"QUEUE: %ls", zip.c_str());
    tcWorkSendFile* item = new tcWorkSendFile(zip, url, &fields, 2);
    // The time-outs are set before queueing, since the worker may start on the item at once. From
    // then on the queue holds it, until the monitor takes it back and frees it.
    item->m_nConnectTimeout = connectTimeout;
    item->m_nTotalTimeout = totalTimeout;
    queue->EnqueueWork(item);
    ++count;
  }
  if (count == 0) return 0;
  // Transfers may already have ended by now; their results wait in the queue until the first poll.
  // The header appears in the status text, hence the masked address.
  tCurrentUploadMonitor() = new tcOnlineUploadMonitor(
      queue, count, L"URL=" + tMaskCredentials(o.sPublishURL) + L" TablePrefix=" + o.sTablePrefix);
  if (tWindowRequests().Open(tWindow::OnlineUploadProgress, {})) return count;
  // No window to follow the transfers: wait for them here (each ends by
  // its time-outs at the latest).
  tcOnlineUploadMonitor* m = tCurrentUploadMonitor();
  while (!m->IsDone()) {
    // Sleeps only when nothing was taken, so results that come together are handled without a
    // pause.
    if (!m->Poll()) wxMilliSleep(10);
  }
  // Cleared before reporting, which can show a message and run a script: ending the current upload
  // from there then finds nothing, and the monitor is deleted only once, below.
  tCurrentUploadMonitor() = nullptr;
  m->ReportCompletion(reporter);
  delete m;
  return count;
}
