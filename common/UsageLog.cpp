#include "common/UsageLog.h"

#include <wx/datetime.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <memory>
#include <mutex>

#include "common/ErrorReport.h"
#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"
#include "fendcore/settings/Config.h"

namespace {

// The folder this run's usage logs go to, read by the log's threads.
std::mutex g_folderMutex;
// Empty means the default folder; otherwise it ends in a slash, so that a subfolder name can be
// appended directly.
std::wstring g_sLogsFolder;

// Goes one level up from the user data folder: ".../Quennell/Nomyra/" loses its final slash, then
// "/Nomyra", and gives ".../Quennell/Logs/".
std::wstring DefaultLogsFolder() {
  std::wstring data = tGetUserDataFolder();  // ".../Quennell/Nomyra/"
  if (!data.empty() && data.back() == L'/') data.pop_back();
  const size_t slash = data.find_last_of(L'/');
  return (slash == std::wstring::npos ? data : data.substr(0, slash)) + L"/Logs/";
}

// The vendor-wide store, or one opened for the application name.
struct tcProgramSettings {
  // Borrows the common store where there is one; otherwise cfg points into own, which lives
  // exactly as long as this object.
  explicit tcProgramSettings(const std::wstring& application) {
    cfg = tApp()->CommonSettings();
    if (!cfg) {
      own = tCreateConfig(application);
      cfg = own.get();
    }
  }
  tcConfig* cfg = nullptr;
  std::unique_ptr<tcConfig> own;
};

}  // namespace

void tSetLogsFolder(const std::wstring& folder) {
  std::lock_guard<std::mutex> lock(g_folderMutex);
  g_sLogsFolder = folder;
  if (!g_sLogsFolder.empty() && g_sLogsFolder.back() != L'/') g_sLogsFolder += L'/';
}

std::wstring tGetLogsSubfolder(const std::wstring& name) {
  std::wstring folder;
  {
    // The lock covers only the choice of folder; the disk work below runs without it.
    std::lock_guard<std::mutex> lock(g_folderMutex);
    folder = g_sLogsFolder.empty() ? DefaultLogsFolder() : g_sLogsFolder;
  }
  folder += name;
  if (!tEnsureFolderTreeExists(folder)) return std::wstring();
  return folder + L"/";
}

std::wstring tUsageLogZipName(const wxDateTime& when, bool devBuild) {
  wchar_t buf[96];
  // wxDateTime counts months from 0, hence the + 1.
  swprintf(buf, 96, L"%ls-%04d-%02d-%02d_%02dh%02d-%02d.txt.zip", devBuild ? L"USAGELOGDEV_LD" : L"USAGELOG_LD",
           when.GetYear(), static_cast<int>(when.GetMonth()) + 1, when.GetDay(), when.GetHour(),
           when.GetMinute(), when.GetSecond());
  return buf;
}

tcImprovementProgram& GetImprovementProgram() {
  static tcImprovementProgram program;
  return program;
}

void tcImprovementProgram::InitImprovementProgram(const std::wstring& vendor, const std::wstring& application,
                                                  const std::wstring& logPath) {
  if (tSoftAssert(m_pLog == nullptr, __FILE__, __LINE__, "m_pLog==NULL")) return;
  if (tSoftAssert(m_sVendor.empty(), __FILE__, __LINE__, "m_sVendor.Len()==0")) return;
  if (tSoftAssert(m_sApplication.empty(), __FILE__, __LINE__, "m_sApplication.Len()==0")) return;
  m_sVendor = vendor;
  m_sApplication = application;
  bool choice = true;
  {
    tcProgramSettings settings(application);
    bool asked = false;
    settings.cfg->Read(L"/ImprovementProgram/AlreadyAsked", &asked, false);
    settings.cfg->Read(L"/ImprovementProgram/Participate", &choice, true);
    if (!asked) {
      choice = false;
      if (!tApp()->GetNoUserInteraction()) {
        choice = tMessages().Ask(loc::Tr("IMPROVEMENT_PROGRAM_QUESTION"),
                                 g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"), wxYES_NO, nullptr) == wxYES;
        settings.cfg->Write(L"/ImprovementProgram/Participate", choice);
        settings.cfg->Write(L"/ImprovementProgram/AlreadyAsked", true);
      }
    }
    settings.cfg->Flush();
  }
  tcMutexLocker lock(m_mutex);
  m_bParticipating = choice;
  m_sLogPath = logPath;
  // Appended to: a log an earlier run left unpacked (it ended before the
  // pack, or the pack failed) goes into this run's archive with it.
  // Never through a link put at its name: nothing is logged then.
  if (m_bParticipating && !logPath.empty()) m_pLog = tCreateUTF8TextFile(logPath, true);
}

void tcImprovementProgram::LogUsageEvent(const char* line) {
  tcMutexLocker lock(m_mutex);
  if (!m_bParticipating || !m_pLog || !line || !*line) return;
  std::fputs(line, m_pLog);
  std::fputc('\n', m_pLog);
  tcLog::LogStr((std::string("UEIP:") + line).c_str());
}

// Changes the flag and the stored choice but neither opens nor closes the file. If the flag is off
// when the log is closed, nothing is packed.
void tcImprovementProgram::SetParticipating(bool on) {
  {
    tcMutexLocker lock(m_mutex);
    m_bParticipating = on;
  }
  tcProgramSettings settings(m_sApplication.empty() ? std::wstring(L"Common") : m_sApplication);
  settings.cfg->Write(L"/ImprovementProgram/Participate", on);
  settings.cfg->Flush();
}

void tcImprovementProgram::CloseUsageLog(bool pack) {
  tcMutexLocker lock(m_mutex);
  m_sLastZip.clear();
  // Only a log this run opened is packed: a name it refused (a link put
  // there, what is no plain file) is not read into an archive to be sent.
  const bool opened = m_pLog != nullptr;
  if (m_pLog) {
    std::fclose(m_pLog);
    m_pLog = nullptr;
  }
  m_sVendor.clear();
  m_sApplication.clear();
  if (!opened || !m_bParticipating || !pack || m_sLogPath.empty() || tGetFileSizeW(m_sLogPath) <= 0) return;
  const std::wstring folder = tGetLogsSubfolder(L"Pending");
  if (folder.empty()) return;
  const std::wstring zipPath = tPackUsageLog(m_sLogPath, folder, wxDateTime::Now(), tIsDevBuild());
  if (zipPath.empty()) {
    kwLog(L"UsageLog: could not pack %ls", m_sLogPath.c_str());
    return;
  }
  m_sLastZip = zipPath;
  // Packed: the next run's log starts empty rather than packing these
  // lines a second time.
  tRmFile(m_sLogPath);
  m_sLogPath.clear();
}

std::wstring tPackUsageLog(const std::wstring& log, const std::wstring& folder, const wxDateTime& when,
                           bool devBuild) {
  const std::wstring zipName = tUsageLogZipName(when, devBuild);
  // The archive appears under its name whole, where no file is (the atomic
  // write, new-file-only): a sender at work in the folder never finds it
  // empty or half written, to send that and delete the archive written
  // after; another instance's of the same name stays.
  const std::wstring entry = zipName.substr(0, zipName.size() - 4);
  return tPlaceUnderFreeName(folder, zipName, [&](const std::wstring& path, bool& taken) {
    tcNewFileOnly fresh(path);
    const bool packed = tZipOneFile(log, path, entry);
    taken = fresh.Refused();
    return packed;
  });
}

void tLogUiUsage(const char* name) { GetImprovementProgram().LogUsageEvent(std::string("ui,") + name); }
