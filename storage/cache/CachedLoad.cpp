// Opening a database document through its local cache: the state machine
// of LoadDictionaryPartial, which either builds the document from a valid
// cache file and then asks the database for this user's check-outs and what
// changed since, or makes a new file and fills it through the database
// load of tcODBC.
#include <wx/mstream.h>

#include <algorithm>
#include <condition_variable>
#include <set>
#include <deque>
#include <mutex>
#include <thread>

#include "common/PreferenceStore.h"
#include "common/StressTester.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Stream.h"
#include "fendcore/base/Text.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/io/NodeStream.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Language.h"
#include "fendcore/props/Properties.h"
#include "fendcore/docstyles/DTDAndStyles.h"
#include "storage/SchemaVersion.h"
#include "storage/OwnRows.h"
#include "storage/StorageUI.h"
#include "storage/cache/Cached.h"

namespace {

enum {
  CPHASE_NAMES = 0,
  CPHASE_CHECKFILE = 1,
  CPHASE_RECREATE = 2,
  CPHASE_FULLLOAD = 3,
  CPHASE_SORTORDERS = 4,
  CPHASE_DICTIONARY = 5,
  CPHASE_BLOCKS = 6,
  CPHASE_CHECKDATABASE = 7,
  CPHASE_DTD = 8,
  CPHASE_NODES = 9,
  CPHASE_CHECKOUTS = 10,
  CPHASE_SORT = 11,
  CPHASE_UPTODATE = 12,
  CPHASE_UPGRADE = 13,
  CPHASE_FINISH = 14,
};

// Two invalid times count as equal, so a structure without a date in both the file and the
// database still matches; one valid and one invalid time differ.
bool SameTime(const wxDateTime& a, const wxDateTime& b) {
  if (!a.IsValid() || !b.IsValid()) return a.IsValid() == b.IsValid();
  return a.GetValue() == b.GetValue();
}

// A byte dataset as a stream.
struct tsDataset {
  // The stream reads straight from this buffer and keeps no copy, so bytes must outlive in and
  // must not be changed while in is in use. An empty dataset still reads successfully and gives a
  // stream of length 0.
  std::vector<uint8_t> bytes;
  std::unique_ptr<wxMemoryInputStream> in;
  bool Read(tcCacheFile& file, tcCacheFile::teGroup group, const std::string& name) {
    if (!file.Read(group, name, bytes)) return false;
    in = std::make_unique<wxMemoryInputStream>(bytes.empty() ? nullptr : bytes.data(), bytes.size());
    return true;
  }
};

// The closing timing line; with benchmark set also the visible one.
void LogTiming(const wchar_t* tag, const tcStopWatch& watch, bool benchmark) {
  const long ms = watch.Time();
  // The second figure is the first in microseconds, made from whole milliseconds: 42 ms of
  // SortEntries is logged as <~SortEntries:42,42000>.
  kwLog(L"<~%ls:%d,%d>", tag, static_cast<int>(ms), static_cast<int>(ms * 1000));
  if (benchmark && g_DebugSwitches.bShowBenchmarkInfo) kwLog(L"Benchmark:%ls:Took:%d", tag, static_cast<int>(ms));
}

}  // namespace

bool tcCached::IsCacheVersionValid(float cacheVersion, float schemaVersion) {
  // A file written before the error nodes' texts went into it would hand
  // out error nodes without their markup, which the next save of such an
  // entry would then store so: on every schema it is built again.
  if (tVersionLess(cacheVersion, kErrorTextsCacheVersion)) return false;
  // Cache 2.5 serves schema 3.1 through this line and schema 2.0 through the next. With schema 3.0
  // it passes neither, as 3.0 is not below 3.0, and the file is built again. A cache newer than
  // 2.5 is refused on every schema.
  if (tVersionEqual(cacheVersion, kCacheVersion) && tVersionEqual(schemaVersion, 3.1f)) return true;
  return (tVersionEqual(cacheVersion, kCacheVersion) || tVersionLess(cacheVersion, kCacheVersion)) &&
         tVersionLess(schemaVersion, 3.0f);
}

int tcCached::NextCachePhase(int phase, int number, const std::wstring& text, int& step) {
  // Cancelling is tested before the phase moves on, and puts the phase back to the start so that a
  // later load begins afresh. Both ways out end the read transaction, so none stays open between
  // two phases. An empty text leaves the shown progress as it was.
  if (IsCancelledByReporter()) {
    m_nCachePhase = CPHASE_NAMES;
    AddLoadCancelled();
    m_Database.Connection().EndReadTransaction();
    return -1;
  }
  m_nCachePhase = phase;
  step = number;
  if (!text.empty()) ReportProgress(text);
  m_Database.Connection().EndReadTransaction();
  return 2;
}

int tcCached::FailCacheRead(const std::wstring& error) {
  // The file goes when this IO does.
  m_bDiscardCache = true;
  AddLoadProblem(teReportSeverity::Error, error);
  m_Database.Connection().EndReadTransaction();
  // Nothing is presented here either.
  m_Database.EndFailedOpening();
  return -1;
}

int tcCached::FailDatabaseStep(const std::wstring& error) {
  // The file stays as it is.
  if (!error.empty()) AddLoadProblem(teReportSeverity::Error, error);
  m_Database.Connection().EndReadTransaction();
  // Nothing is presented: a lock the upgrade took goes back now, the
  // check-outs taken over stay stored.
  m_Database.EndFailedOpening();
  return -1;
}

int tcCached::LoadDictionary(int& step) { return LoadDictionaryPartial(step); }

// Each call does one phase and returns: 2 means call again, 0 that the document is complete, -1
// that the opening ended. Between calls the state lives in m_nCachePhase, so a phase must set its
// successor before it returns 2, unless it means to be run again, as the full load does.
int tcCached::LoadDictionaryPartial(int& step) {
  // The phase is part of the name: a context, which keeps its own copy (a
  // scope would keep a pointer into this temporary string).
  tcDebugContext scope(("cLPart:" + std::to_string(m_nCachePhase)).c_str());
  kwLog(L"cLoadP:%d", m_nCachePhase);
  if (!m_pDoc || !m_Database.GetMainConnection()) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("LOAD_NO_DATABASE_OPEN"));
    return -1;
  }
  switch (m_nCachePhase) {
    case CPHASE_NAMES: return PhaseNames(step);
    case CPHASE_CHECKFILE: return PhaseCheckFile(step);
    case CPHASE_RECREATE:
      // Success does not prove that a file is open: when another copy holds it, RecreateCacheFile
      // also returns true, and the full load then runs without one.
      if (!RecreateCacheFile()) return FailCacheRead(loc::Tr("CACHE_FILE_NOT_CREATED"));
      return NextCachePhase(CPHASE_FULLLOAD, 2, std::wstring(), step);
    case CPHASE_FULLLOAD: return PhaseFullLoad(step);
    case CPHASE_CHECKDATABASE: return PhaseCheckDatabase(step);
    case CPHASE_DTD:
    case CPHASE_SORTORDERS:
    case CPHASE_DICTIONARY:
    case CPHASE_BLOCKS:
    case CPHASE_NODES:
    case CPHASE_SORT: return PhaseFromFile(step);
    case CPHASE_CHECKOUTS: {
      tcStopWatch watch;
      if (!m_Database.Checkouts().LoadOwn()) return FailDatabaseStep(loc::Tr("LOAD_FAILED_CHECKOUTS"));
      if (!m_Database.Properties().Load()) return FailDatabaseStep(loc::Tr("LOAD_FAILED_PROPERTIES"));
      if (g_DebugSwitches.bShowBenchmarkInfo)
        kwLog(L"Benchmark:%ls:Took:%d", L"LoadCheckouts", static_cast<int>(watch.Time()));
      return NextCachePhase(CPHASE_UPTODATE, 12, loc::Tr("CACHE_STEP_UP_TO_DATE"), step);
    }
    case CPHASE_UPTODATE: {
      bool invalidated = false;
      // Only a false result ends the opening; invalidated is there because the call needs it and
      // is not looked at afterwards.
      if (!m_Database.CheckDocUpToDate(nullptr, invalidated))
        return FailDatabaseStep(loc::Tr("CACHE_FAILED_UP_TO_DATE"));
      if (tVersionEqual(m_Database.Tables().Version(), 2.0f))
        return NextCachePhase(CPHASE_UPGRADE, 12, loc::Tr("CACHE_STEP_UPGRADE"), step);
      return NextCachePhase(CPHASE_FINISH, 12, loc::Tr("CACHE_STEP_FINISHED"), step);
    }
    case CPHASE_UPGRADE: return PhaseUpgrade(step);
    case CPHASE_FINISH:
      tcLog::LogStr("Load Finished");
      // Back to the first phase, so that the next load works out the names and checks the file
      // again.
      m_nCachePhase = CPHASE_NAMES;
      m_pDoc->GetDTD()->CalculateNextListID();
      m_Database.LoadSteps().Finish();
      m_Database.Connection().EndReadTransaction();
      // This undoes the lock PhaseUpgrade takes. It is called on openings without an upgrade too,
      // since FINISH is reached both ways.
      m_Database.GiveBackUpgradesLock();
      return 0;
    default:
      tAssert("Cached", __LINE__, "0");
      return -1;
  }
}

int tcCached::PhaseNames(int& step) {
  std::wstring source = m_Database.Connection().Name();
  if (tIsStressTestRunning()) {
    // The stress tester's user keeps a cache of its own.
    std::wstring user, password;
    tService<tiStressTester>().LogonUser(user, password);
    // Only the user's name is needed; the password that comes with it is overwritten in place
    // before the string is released.
    std::fill(password.begin(), password.end(), L'D');
    // The user goes in front of the source and so into the folder name: user "tester7" and source
    // "Main" give "tester7Main", and an empty user gives "AdminMain".
    source = (user.empty() ? std::wstring(L"Admin") : user) + source;
  }
  m_sCacheFileName = FolderNameFor(source) + L"/" + FileNameFor(m_Database.Connection().Prefix());
  m_sCacheFilePath = m_sCacheFolder + m_sCacheFileName;
  return NextCachePhase(CPHASE_CHECKFILE, 0, loc::Tr("CACHE_STEP_CHECK"), step);
}

int tcCached::PhaseFullLoad(int& step) {
  // The database load has phases of its own. While it answers 2, m_nCachePhase stays at FULLLOAD
  // and the next call comes back here. A failure closes the file at once with the discard flag
  // set, which deletes it, as it holds only part of the document.
  const int result = m_Database.LoadDictionaryPartial(step);
  if (result == 2) return 2;
  if (result < 0) {
    m_bDiscardCache = true;
    CloseCache();
    return -1;
  }
  // No file is open when another copy holds it; the document then comes from the database alone
  // and nothing is written.
  if (m_File.IsOpen()) {
    if (!RewriteBlocks() || !RewriteDTD() || !RewriteDictionary()) return -1;
    // The mark goes last, after the datasets have been written. If the program stops before this
    // point, the mark is still in the file and PhaseCheckFile builds it again instead of opening
    // half a document.
    if (!m_File.Unlink(tcCacheFile::ROOT, "INCOMPLETECACHE") || !m_File.Flush())
      return FailCacheRead(loc::Tr("CACHE_FILE_NOT_COMPLETED"));
  }
  return result;
}

int tcCached::PhaseFromFile(int& step) {
  // Each dataset read, what its failure says, the next phase and what the
  // user is shown of it (catalogue keys).
  struct tsPhase {
    int phase;
    bool (tcCached::*read)();
    const char* failure;
    int next, number;
    const char* status;
  };
  // The order of the phases is a dependency. The dictionary takes element types 1 and 2 from the
  // DTD and looks up its sort methods by index, so both must be there first; the entries need the
  // sections, and sorting needs the entries. A new dataset must be placed after whatever it refers
  // to.
  static const tsPhase kPhases[] = {
      {CPHASE_DTD, &tcCached::ReadDTDDataset, "CACHE_FAILED_DTD", CPHASE_SORTORDERS, 6, "CACHE_STEP_SORT_ORDERS"},
      {CPHASE_SORTORDERS, &tcCached::ReadSortOrdersDataset, "CACHE_FAILED_SORT_ORDERS", CPHASE_DICTIONARY, 7,
       "CACHE_STEP_SECTIONS"},
      {CPHASE_DICTIONARY, &tcCached::ReadDictionaryDataset, "CACHE_FAILED_SECTIONS", CPHASE_BLOCKS, 8,
       "CACHE_STEP_BLOCKS"},
      {CPHASE_BLOCKS, &tcCached::ReadBlocksDataset, "CACHE_FAILED_BLOCKS", CPHASE_NODES, 9, "CACHE_STEP_ENTRIES"},
      {CPHASE_NODES, &tcCached::ReadNodesTimed, "CACHE_FAILED_ENTRIES", CPHASE_SORT, 10, "CACHE_STEP_SORT"},
      {CPHASE_SORT, &tcCached::SortEntries, "CACHE_FAILED_SORT", CPHASE_CHECKOUTS, 12, "CACHE_STEP_CHECKOUTS"},
  };
  for (const tsPhase& p : kPhases) {
    if (p.phase != m_nCachePhase) continue;
    if (!(this->*p.read)()) return FailCacheRead(loc::Tr(p.failure));
    return NextCachePhase(p.next, p.number, loc::Tr(p.status), step);
  }
  tAssert("Cached", __LINE__, "a phase read from the file");
  return -1;
}

bool tcCached::ReadNodesTimed() {
  tcStopWatch watch;
  if (!ReadNodesFromFiles()) return false;
  if (g_DebugSwitches.bShowBenchmarkInfo)
    kwLog(L"Benchmark:%ls:Took:%d", L"LoadCachedNodes", static_cast<int>(watch.Time()));
  return true;
}

bool tcCached::SortEntries() {
  tcStopWatch watch;
  kwLog(L"<%ls>", L"SortEntries");
  // Entries arrive in the order of the file's members, so the sections are sorted once here, after
  // the last one is in. Nothing in this step reports a failure; the result is there for the phase
  // table.
  for (int i = 0; i < m_pDoc->GetNumSections(); ++i) m_pDoc->GetSection(i)->ResortEntries(false, false, false);
  LogTiming(L"SortEntries", watch, true);
  return true;
}

int tcCached::PhaseUpgrade(int& step) {
  // The lock comes before the load and the conversion, so that no work is done on a document this
  // user may not change. On success it stays held until CPHASE_FINISH gives it back; on failure
  // FailDatabaseStep does.
  if (!m_Database.TakeDocLockForUpgrade()) return FailDatabaseStep(loc::Tr("LOAD_FAILED_UPGRADE_LOCK"));
  bool flag = false;
  // The conversion works on the document in memory, so the entries are loaded first. One flag
  // serves both outputs because neither is read; the return value alone decides.
  if (!m_Database.LoadAll(nullptr, false, nullptr, flag, flag))
    return FailDatabaseStep(loc::Tr("LOAD_FAILED_UPGRADE_LOAD"));
  if (!tConvertDocumentFromOldAttrPCDATAModel(m_pDoc)) return FailDatabaseStep(loc::Tr("LOAD_FAILED_UPGRADE"));
  return NextCachePhase(CPHASE_FINISH, 12, std::wstring(), step);
}

int tcCached::PhaseCheckFile(int& step) {
  // Every doubt about the file ends here. The phase still returns 2, so an unusable cache costs a
  // full load and does not fail the opening. The file is closed now because RecreateCacheFile is
  // about to remove it.
  auto rebuild = [&]() {
    m_File.Close();
    m_nCachePhase = CPHASE_RECREATE;
    ReportProgress(loc::Tr("CACHE_STEP_FULL_LOAD"));
    return 2;
  };
  // A folder standing at this path counts as something found: it goes on to Open, and if it is
  // refused there, RecreateCacheFile removes it as a folder.
  if (!tFileExists(m_sCacheFilePath) && !tFolderExists(m_sCacheFilePath)) {
    tcLog::LogStr("No existing cache found");
    return rebuild();
  }
  kwLog(L"Trying to open cache file [%ls]", m_sCacheFilePath.c_str());
  switch (m_File.Open(m_sCacheFilePath)) {
    case tcCacheFile::OPEN_LOCKED:
      // Another running copy keeps this file: neither used nor touched.
      kwLog(L"The cache file [%ls] is in use by another copy of the program: loading from the database without "
            L"the cache",
            m_sCacheFilePath.c_str());
      m_bWithoutCache = true;
      // This skips CPHASE_RECREATE, which would try to remove the file the other copy is using.
      // With m_File left closed, PhaseFullLoad writes no datasets.
      m_nCachePhase = CPHASE_FULLLOAD;
      return 2;
    case tcCacheFile::OPEN_FAILED:
      kwLog(L"Opening cache file failed [%ls], removing it and generating a new one", m_sCacheFilePath.c_str());
      return rebuild();
    case tcCacheFile::OPEN_OK: break;
  }
  // CloseCache clears this mark, so finding it means that the last program to use the file did not
  // close it in the normal way, and its datasets may not fit together.
  if (m_File.Exists(tcCacheFile::ROOT, "OPENCACHE")) {
    tcLog::LogStr("Potentially corrupted cache found, removing it and generating a new one");
    return rebuild();
  }
  if (m_File.Exists(tcCacheFile::ROOT, "INCOMPLETECACHE")) {
    tcLog::LogStr("Incomplete cache found, removing it and generating a new one");
    return rebuild();
  }
  tsDataset version;
  float stored = 0;
  if (!version.Read(m_File, tcCacheFile::ROOT, "CACHEVERSION") || !Str_ReadFloat(*version.in, stored)) {
    tcLog::LogStr("Cache without a readable version found, removing it and generating a new one");
    return rebuild();
  }
  if (!IsCacheVersionValid(stored, m_Database.Tables().Version())) {
    tcLog::LogStr("Outdated cache version found, removing it and generating a new one");
    return rebuild();
  }
  tsDataset source;
  std::wstring name, prefix;
  // The file stores the source text masked, so it is compared with the masked form of the current
  // name; the plain text would not match where masking changes it. The root ID that follows in the
  // same dataset is left to PhaseCheckDatabase, as it takes a query to compare.
  if (!source.Read(m_File, tcCacheFile::ROOT, "SOURCE") || !Str_ReadString(*source.in, name) ||
      !Str_ReadString(*source.in, prefix) || name != tMaskConnectionString(m_Database.Connection().Name()) || prefix != m_Database.Connection().Prefix()) {
    tcLog::LogStr("The cache file belongs to another data source, removing it and generating a new one");
    return rebuild();
  }
  m_nCachePhase = CPHASE_CHECKDATABASE;
  step = 2;
  ReportProgress(loc::Tr("CACHE_STEP_DATES"));
  return 2;
}

int tcCached::PhaseCheckDatabase(int& step) {
  // The mark is written and flushed before anything else is done with the file. If the program
  // ends abnormally from here on, the next opening finds the mark and rebuilds the file.
  if (!WriteMarker("OPENCACHE") || !m_File.Flush()) {
    m_bDiscardCache = true;
    return FailDatabaseStep(loc::Tr("CACHE_FILE_NOT_WRITTEN"));
  }
  // This puts the file's stamps into the database IO's state, where the structure's time is
  // compared with the info row further down. It must therefore come before that comparison.
  if (!ReadTimestamps()) {
    m_bDiscardCache = true;
    return FailDatabaseStep(loc::Tr("CACHE_FAILED_DATES"));
  }
  tcDbTable* info = m_Database.Tables().Info();
  if (!info || !info->StartRead("", "")) {
    m_Database.Runner().HandleReconnect(__FILE__, __LINE__);
    return FailDatabaseStep(loc::Tr("CACHE_FAILED_DATABASE_INFO"));
  }
  if (!info->GetRow()) {
    info->EndRead(true);
    return FailDatabaseStep(loc::Tr("CACHE_DATABASE_WITHOUT_INFO"));
  }
  // Both values are copied out while the row is current, as the read ends right after. Column 4 is
  // compared with the stored structure time and column 5 goes to CheckLock.
  const wxDateTime dtd = info->GetDateTime(4);
  const int32_t lockUser = info->GetInt(5);
  info->EndRead(true);
  // The database's root node: a cache of another database is not used.
  uint32_t rootID = 0;
  tcDbTable* document = m_Database.Tables().Find(L"document");
  if (document && document->StartRead("", "")) {
    // Without a document table or row the ID stays 0, which matches only a file whose stored root
    // is 0, the value RecreateCacheFile writes at first.
    if (document->GetRow()) rootID = static_cast<uint32_t>(document->GetInt(0));
    document->EndRead(true);
  }
  tsDataset source;
  std::wstring name, prefix;
  int32_t storedRoot = -1;
  // The ID is stored as a signed number and cast back: 4294967295 is stored as -1 and compares
  // correctly again. The starting value -1 of storedRoot is never compared, because a failed read
  // ends the chain before the cast.
  const bool sameRoot = source.Read(m_File, tcCacheFile::ROOT, "SOURCE") && Str_ReadString(*source.in, name) &&
                        Str_ReadString(*source.in, prefix) && Str_ReadInt32(*source.in, storedRoot) &&
                        static_cast<uint32_t>(storedRoot) == rootID;
  // The returns below set the phase themselves and do not go through NextCachePhase, so the read
  // transaction has to be ended here for them.
  m_Database.Connection().EndReadTransaction();
  if (!sameRoot) {
    tcLog::LogStr("The cache file belongs to another database, removing it and generating a new one");
    m_nCachePhase = CPHASE_RECREATE;
    step = 0;
    ReportProgress(loc::Tr("CACHE_STEP_FULL_LOAD"));
    return 2;
  }
  // A changed structure drops the whole file, not just the DTD dataset, since the stored sections
  // and entries were written against the old one. The file may still be open at this point;
  // RecreateCacheFile closes it before removing it.
  if (!SameTime(dtd, m_Database.State().stamps.dtd)) {
    m_nCachePhase = CPHASE_RECREATE;
    step = 0;
    ReportProgress(loc::Tr("CACHE_STEP_STRUCTURE_CHANGED"));
    tcLog::LogStr("DTD has changed, so entire cache is invalidated, doing full load ...");
    return 2;
  }
  // The document lock holds for a cached open as for any other.
  if (!m_Database.LoadSteps().CheckLock(lockUser)) return FailDatabaseStep(loc::Tr("LOAD_FAILED_INFO"));
  m_nCachePhase = CPHASE_DTD;
  step = 4;
  ReportProgress(loc::Tr("CACHE_STEP_DTD"));
  return 2;
}

bool tcCached::RecreateCacheFile() {
  m_File.Close();
  // The old file goes, but never from under another running copy, which
  // may have opened it since it was found wanting: that copy keeps it, and
  // this open runs beside it without the cache.
  std::vector<tcCacheFile::tsKept> kept;
  // Only a file in use by another copy stops the work here. If the removal fails for another
  // reason, the code goes on to Create, and from there to the fallback places.
  bool held = false;
  if (!tFolderExists(m_sCacheFilePath))
    held = tcCacheFile::Remove(m_sCacheFilePath) == tcCacheFile::HELD;
  else if (!tcCacheFile::RemoveFolder(m_sCacheFilePath, kept))
    held = std::any_of(kept.begin(), kept.end(),
                       [](const tcCacheFile::tsKept& k) { return k.why == tcCacheFile::tsKept::HELD; });
  if (held) {
    kwLog(L"The cache file [%ls] is in use by another copy of the program: loading from the database without "
          L"the cache",
          m_sCacheFilePath.c_str());
    m_bWithoutCache = true;
    return true;
  }
  const size_t slash = m_sCacheFileName.find(L'/');
  const std::wstring folderName = m_sCacheFileName.substr(0, slash);
  tEnsureFolderTreeExists(m_sCacheFolder + folderName);
  kwLog(L"Trying to create cache file [%ls]", m_sCacheFilePath.c_str());
  // On a network path the test stops the expression before Create, so no file is made there and
  // the fallback places are tried next.
  bool created = !tIsNetworkPath(m_sCacheFilePath, m_pfnFileSystemType) && m_File.Create(m_sCacheFilePath);
  if (!created) {
    kwLog(L"Failed to create cache file [%ls]", m_sCacheFilePath.c_str());
    // Elsewhere on this computer, in this order; the temporary folder last
    // (it goes when the program ends, so it is not remembered).
    const std::wstring bases[] = {tGetUserDocumentsFolder(), tGetUserConfigFolder(),
                                  tPathCombine(tFromUTF8(getenv("HOME") ? getenv("HOME") : ""), L""),
                                  tGetPrivateTempFolder()};
    std::wstring path;
    // The loop ends at the first place that works. An empty base, a network path, a held file and
    // a failed creation each pass on to the next one. On success the path and the folder move
    // together, so later steps use the new place.
    for (size_t i = 0; i < sizeof bases / sizeof bases[0] && !created; ++i) {
      if (bases[i].empty()) continue;
      std::wstring base = bases[i];
      tStrPathAddBackslash(base);
      const std::wstring root = base + L"PlovCache/";
      path = root + m_sCacheFolderName + L"/" + m_sCacheFileName;
      if (tIsNetworkPath(path, m_pfnFileSystemType)) {
        kwLog(L"Failed to create cache file [%ls]", path.c_str());
        continue;
      }
      tEnsureFolderTreeExists(root + m_sCacheFolderName + L"/" + folderName);
      // A file another copy holds stays, and so this place is passed over.
      created = tcCacheFile::Remove(path) != tcCacheFile::HELD && m_File.Create(path);
      if (!created) {
        kwLog(L"Failed to create cache file [%ls]", path.c_str());
        continue;
      }
      m_sCacheFilePath = path;
      m_sCacheFolder = root + m_sCacheFolderName + L"/";
      kwLog(L"Success creating cache file at fallback path [%ls]", path.c_str());
      // With four bases the temporary folder has i = 3, and 3 + 1 < 4 is false, so it is not
      // stored. What is stored is the root, without the cache folder's name, which is added again
      // when a path is built.
      if (i + 1 < sizeof bases / sizeof bases[0]) tPreferenceStore()->SetString(L"/ODBC", L"CachePath", root);
    }
    if (!created) {
      kwLog(L"Failed to create cache file [%ls] - no more fallbacks", path.c_str());
      m_bDiscardCache = true;
      m_sCacheFilePath.clear();
      return false;
    }
  }
  wxMemoryOutputStream version;
  // The two marks are flushed before any content is written, so a file left at any later point of
  // the build is recognised as unusable. The chain stops at the first failed write. Root ID 0 only
  // holds the place: until the real ID replaces it, a database with another root ID refuses this
  // file.
  const bool ok = WriteMarker("INCOMPLETECACHE") && WriteMarker("OPENCACHE") && m_File.Flush() &&
                  Str_WriteFloat(version, kCacheVersion) && WriteStream(tcCacheFile::ROOT, "CACHEVERSION", version) &&
                  m_File.Flush() && RewriteSource(0);
  if (!ok) {
    m_bDiscardCache = true;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Cache readers

bool tcCached::ReadTimestamps() {
  tsDataset d;
  if (!d.Read(m_File, tcCacheFile::ROOT, "Timestamps")) return false;
  wxDateTime t[5];
  for (wxDateTime& x : t)
    if (!Str_ReadDateTime(*d.in, x)) return false;
  // The five times are known only by their position, so writer and reader must keep the same
  // order. The state is replaced only after all five have been read; a short dataset leaves it
  // untouched.
  m_Database.State().stamps = {t[0], t[1], t[2], t[3], t[4]};
  return true;
}

bool tcCached::ReadDTDDataset() {
  tsDataset d;
  // Both loaders read from one stream, the second starting where the header ended, so their order
  // cannot be changed.
  return d.Read(m_File, tcCacheFile::ROOT, "DTD") && Load_DTDAndStylesHeader(m_pDoc, *d.in) &&
         Load_DTDAndStyles(*d.in, m_pDoc);
}

bool tcCached::ReadSortOrdersDataset() {
  tsDataset d;
  return d.Read(m_File, tcCacheFile::ROOT, "SortOrders") && ReadSortOrdersFromStream(m_pDoc, d.in.get());
}

namespace {
bool ReadPairs(wxInputStream& in, std::vector<tcAttributeDesc>& pairs) {
  int32_t n = 0;
  if (!Str_ReadCount(in, n, 8, 1 << 20)) return false;
  pairs.clear();
  for (int32_t i = 0; i < n; ++i) {
    int32_t e, a;
    // A pair is stored as element ID, then attribute ID. When a read fails, the pairs read so far
    // stay in the vector, so the caller must give up on false.
    if (!Str_ReadInt32(in, e) || !Str_ReadInt32(in, a)) return false;
    pairs.emplace_back(static_cast<uint32_t>(e), static_cast<uint32_t>(a));
  }
  return true;
}
}  // namespace

bool tcCached::ReadDictionaryDataset() {
  // This builds the root itself and so works only on a document that has none yet; a second run on
  // the same document fails here before the file is read.
  if (m_pDoc->GetDictionary()) return false;
  tsDataset d;
  if (!d.Read(m_File, tcCacheFile::ROOT, "DICTIONARY")) return false;
  wxInputStream& in = *d.in;
  int32_t rootID = 0;
  std::wstring texts[6];
  if (!Str_ReadInt32(in, rootID)) return false;
  for (std::wstring& t : texts)
    if (!Str_ReadString(in, t)) return false;
  tcDTD* dtd = m_pDoc->GetDTD();
  // Type 1 is the root's element type and type 2, further down, the sections'. Both come from the
  // DTD read in an earlier phase.
  tcDictionary* root = m_pDoc->AllocateOfClassWithID<tcDictionary>(dtd->GetElementByID(1), static_cast<uint32_t>(rootID));
  if (!root) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("CACHE_ROOT_NOT_MADE"));
    return false;
  }
  root->SetDatabaseName(texts[0]);
  root->SetDescription(texts[1]);
  root->SetCreator(texts[2]);
  root->SetCopyright(texts[3]);
  root->SetURL(texts[4]);
  root->SetSoundPath(texts[5]);
  // Until SetDictionary the document does not hold the root, so a failure here has to delete it.
  // After that call the later failures just return and leave the root, with the sections added so
  // far, to the document.
  if (!TestCached_ReadNodeFromStream(m_pDoc, in, root)) {
    m_pDoc->DeleteTreeFromMem(root);
    return false;
  }
  m_pDoc->SetDictionary(root);
  int32_t sections = 0;
  if (!Str_ReadCount(in, sections, 20, 1 << 20)) return false;
  tcElement* sectionElement = dtd->GetElementByID(2);
  std::vector<tcLanguage*> made;
  for (int32_t i = 0; i < sections; ++i) {
    int32_t id = 0, options = 0, sort = 0, freqElement = 0, freqAttr = 0;
    std::wstring name, quick;
    if (!Str_ReadInt32(in, id) || !Str_ReadInt32(in, options) || !Str_ReadString(in, name) ||
        !Str_ReadString(in, quick) || !Str_ReadInt32(in, sort))
      return false;
    // A structure whose section type makes another kind of node (a damaged
    // file) makes none: the cache is not read.
    tcLanguage* section = m_pDoc->AllocateOfClassWithID<tcLanguage>(sectionElement, static_cast<uint32_t>(id));
    if (!section) {
      AddLoadProblem(teReportSeverity::Error, loc::TrFill("CACHE_SECTION_NOT_MADE", {std::to_wstring(static_cast<int>(id))}));
      return false;
    }
    section->SetOptions(options);
    section->SetName(name);
    section->SetAlphabetQuicklinks(quick);
    // The unsigned comparison catches negative and too large indexes in one test: -1 becomes
    // 4294967295, is not below the number of sort methods, and gives the section no method.
    section->SetSortMethod(static_cast<unsigned>(sort) < static_cast<unsigned>(m_pDoc->GetNumSortMethods())
                               ? m_pDoc->GetSortMethod(sort)
                               : nullptr);
    const bool ok = ReadPairs(in, section->m_aTEFields) && ReadPairs(in, section->m_aSenseDesc) &&
                    Str_ReadInt32(in, freqElement) && Str_ReadInt32(in, freqAttr) &&
                    ReadPairs(in, section->m_aDisplayTermDesc) && ReadPairs(in, section->m_aNotesDesc);
    section->m_FreqDesc = tcAttributeDesc(static_cast<uint32_t>(freqElement), static_cast<uint32_t>(freqAttr));
    // The section joins the root before ok is tested, so that even one read only in part has an
    // owner and goes with the tree.
    root->AddChildOrdered(section);
    made.push_back(section);
    if (!ok) return false;
  }
  // Each section's own rows follow, where the file was written with them.
  for (tcLanguage* section : made) {
    // Reaching the end of the bytes here is no failure: the remaining sections simply have no own
    // rows. A stream that ends inside the rows does fail. The rows come after the last section,
    // not between the sections, hence the second loop over made.
    if (d.in->TellI() >= static_cast<wxFileOffset>(d.bytes.size())) break;
    int32_t rows = 0;
    if (!Str_ReadCount(in, rows, 8, 1 << 20)) return false;
    for (int32_t r = 0; r < rows; ++r) {
      int32_t type = 0;
      std::wstring data;
      if (!Str_ReadInt32(in, type) || !Str_ReadString(in, data)) return false;
      tApplyOwnRow(section, type, data);
    }
  }
  return true;
}

bool tcCached::ReadBlocksDataset() {
  tsDataset d;
  if (!d.Read(m_File, tcCacheFile::ROOT, "BLOCKS")) return false;
  wxInputStream& in = *d.in;
  int32_t count = 0;
  if (!Str_ReadCount(in, count, 28, 1 << 20)) return false;
  for (int32_t i = 0; i < count; ++i) {
    tGUID guid;
    int32_t number = 0, size = 0;
    std::wstring name;
    if (!in.ReadAll(guid.b, sizeof guid.b) || !Str_ReadInt32(in, number) || !Str_ReadString(in, name) ||
        !Str_ReadCount(in, size, 1, 0x7FFFFFFF))
      return false;
    std::vector<uint8_t> data(static_cast<size_t>(size));
    // A block of size 0 is valid: nothing is read for it, and it is still handed to the document
    // with its number and name.
    if (size > 0 && !in.ReadAll(data.data(), data.size())) return false;
    m_pDoc->SetBlockLoad(guid, number, name, data.data(), data.size());
  }
  return true;
}

namespace {

// The members of both groups, read by a second thread while this one
// decodes: the HDF5 library is called from the reader only until it is
// joined, and hands over members in batches through a bounded queue.
class tcMemberPipe {
 public:
  // The group travels with each member, so the decoding thread can tell where "Cached" ends. The
  // bytes are a copy, as the reader moves on while the batch waits.
  struct tsMember {
    tcCacheFile::teGroup group;
    std::string name;
    std::vector<uint8_t> bytes;
  };
  using tsBatch = std::vector<tsMember>;

  explicit tcMemberPipe(tcCacheFile& file) : m_File(file) {
    // The thread starts in the constructor's body and not in the initialiser list: the mutex, the
    // condition, the queue and the flags are declared after m_Thread and would not exist yet when
    // Run first used them.
    m_Thread = std::thread([this] { Run(); });
  }
  // Destroying a std::thread that can still be joined ends the program, so every way out of the
  // owner's scope must pass through Stop.
  ~tcMemberPipe() { Stop(); }

  // The next batch; false at the end.
  bool Next(tsBatch& batch) {
    std::unique_lock<std::mutex> lock(m_Mutex);
    // The queue is looked at before the end is reported: batches pushed before m_bDone was set are
    // still delivered, and false comes only once the queue is empty.
    m_Changed.wait(lock, [this] { return !m_Queue.empty() || m_bDone; });
    if (m_Queue.empty()) return false;
    batch = std::move(m_Queue.front());
    m_Queue.pop_front();
    m_Changed.notify_all();
    return true;
  }
  // Ends the reader early and waits for it.
  void Stop() {
    {
      // The flag is set under the mutex so that a Push about to wait cannot miss it. The lock is
      // released before the join, because Run needs it to set m_bDone and joining with it held
      // would never return. A second call finds nothing to join.
      std::lock_guard<std::mutex> lock(m_Mutex);
      m_bStop = true;
      m_Changed.notify_all();
    }
    if (m_Thread.joinable()) m_Thread.join();
  }
  // After the end: whether each group was read whole, and whether a
  // member could not be read.
  bool CachedRead() const { return m_bCachedRead; }
  bool PartialRead() const { return m_bPartialRead; }
  bool PartialMemberFailed() const { return m_bPartialMemberFailed; }

 private:
  // At most 16 batches of 256, that is 4096 members, wait in the queue, besides the batch being
  // filled and the one being decoded. This limits the memory used when decoding is slower than
  // reading.
  static constexpr size_t kBatch = 256, kBatchesAhead = 16;

  bool Push(tsBatch& batch) {
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait(lock, [this] { return m_Queue.size() < kBatchesAhead || m_bStop; });
    // False means stopped. The callback in ReadGroup passes it on, and the group then counts as
    // not read whole.
    if (m_bStop) return false;
    m_Queue.push_back(std::move(batch));
    batch = tsBatch();
    batch.reserve(kBatch);
    m_Changed.notify_all();
    return true;
  }

  bool ReadGroup(tcCacheFile::teGroup group, bool* memberFailed) {
    tsBatch batch;
    batch.reserve(kBatch);
    bool pushed = true;
    const bool read = m_File.ReadEach(
        group,
        [&](const std::string& name, const std::vector<uint8_t>& bytes) {
          batch.push_back({group, name, bytes});
          // 600 members of one group go out as 256, 256 and, after the loop, 88. The batch is
          // local to the group, so no batch mixes "Cached" and "Partial" members.
          if (batch.size() >= kBatch) pushed = Push(batch);
          return pushed;
        },
        memberFailed);
    if (read && !batch.empty()) pushed = Push(batch);
    return read && pushed;
  }

  void Run() {
    m_bCachedRead = ReadGroup(tcCacheFile::CACHED, nullptr);
    // "Partial" is read only after "Cached" came through whole, so m_bPartialRead also stays false
    // when the first group failed or was stopped. The flags are written before m_bDone is set
    // under the mutex, which makes them visible to the other thread.
    if (m_bCachedRead) m_bPartialRead = ReadGroup(tcCacheFile::PARTIAL, &m_bPartialMemberFailed);
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bDone = true;
    m_Changed.notify_all();
  }

  tcCacheFile& m_File;
  std::thread m_Thread;
  std::mutex m_Mutex;
  std::condition_variable m_Changed;
  std::deque<tsBatch> m_Queue;
  bool m_bStop = false, m_bDone = false;
  // Written by the reader before m_bDone, read after the join or after
  // m_bDone was seen under the mutex.
  bool m_bCachedRead = false, m_bPartialRead = false, m_bPartialMemberFailed = false;
};

}  // namespace

bool tcCached::IsLoadedMember(const std::string& name) const {
  // Members are named by the entry's node ID in decimal.
  if (name.empty() || name.size() > 10 || name[0] == '0') return false;
  uint64_t id = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return false;
    id = id * 10 + static_cast<uint64_t>(c - '0');
  }
  return id <= 0xFFFFFFFFu && m_Database.IsInLoadedSet(static_cast<uint32_t>(id));
}

bool tcCached::ReadNodesFromFiles() {
  tcStopWatch watch;
  kwLog(L"<%ls>", L"ReadNodesFromFiles");
  // "Cached" first, then "Partial": a member of both is taken in its
  // loaded form. The file is read on a second thread while this one
  // decodes the entries.
  size_t read = 0;
  {
    // One object per section is held until the inner block ends, on the early returns as well, so
    // the batch insertion is over before the closing log lines. The sections must already exist,
    // which is why the dictionary phase runs first.
    std::vector<std::unique_ptr<tcSectionBulkInsert>> bulk;
    for (int i = 0; i < m_pDoc->GetNumSections(); ++i)
      bulk.push_back(std::make_unique<tcSectionBulkInsert>(m_pDoc->GetSection(i)));
    bool cachedDecoded = true, partialDecoded = true;
    // The loaded entries come in the group's order, not by ID: they join
    // the loaded set sorted, each at its end, once "Cached" is through.
    std::vector<std::pair<uint32_t, tcNode*>> loaded;
    auto recordLoaded = [&] {
      std::sort(loaded.begin(), loaded.end());
      for (const auto& l : loaded) m_Database.Loaded().AddInOrder(l.first, l.second);
      loaded.clear();
    };
    tcMemberPipe pipe(m_File);
    tcMemberPipe::tsBatch batch;
    // The inner break leaves only the batch; the flags, tested before Next, then end the outer
    // loop without waiting for another batch.
    while (cachedDecoded && partialDecoded && pipe.Next(batch)) {
      for (tcMemberPipe::tsMember& m : batch) {
        wxMemoryInputStream in(m.bytes.empty() ? nullptr : m.bytes.data(), m.bytes.size());
        if (m.group == tcCacheFile::CACHED) {
          tcNode* node = tReadNodeWithOrders(in, m_pDoc, nullptr);
          if (!node) {
            kwLog(L"The cached entry [%hs] could not be read", m.name.c_str());
            cachedDecoded = false;
            break;
          }
          loaded.emplace_back(node->GetID(), node);
          ++read;
          continue;
        }
        // The first "Partial" member shows that "Cached" is through. The loaded entries must be
        // recorded before the test below, which looks them up: with 30 and 7 in "Cached", a
        // "Partial" member 7 is skipped and 12 is decoded.
        if (!loaded.empty()) recordLoaded();
        if (IsLoadedMember(m.name)) continue;
        tcNode* node = tReadNodeWithOrders(in, m_pDoc, nullptr);
        if (!node) {
          kwLog(L"The partial entry [%hs] could not be read", m.name.c_str());
          partialDecoded = false;
          break;
        }
      }
    }
    // The reader is joined before its results are read and before this thread uses the file again.
    // Recording once more covers a file without "Partial" members; if it was done already, the
    // list is empty and nothing happens.
    pipe.Stop();
    recordLoaded();
    if (!cachedDecoded || !pipe.CachedRead()) {
      m_bDiscardCache = true;
      return false;
    }
    // This must be tested before PartialRead: a failed decode stops the reader early, which can
    // leave PartialRead false too, and the case would be taken for a group that could not be read.
    // An unreadable partial entry ends the program, while a group not read whole only discards the
    // file and fails the opening.
    if (!partialDecoded || pipe.PartialMemberFailed()) {
      ReadFailureEnding(__LINE__);
      return false;
    }
    if (!pipe.PartialRead()) {
      m_bDiscardCache = true;
      return false;
    }
  }
  kwLog(L"Entries read from the cache: %d loaded, %d in all", static_cast<int>(m_Database.Loaded().Count()), static_cast<int>(read));
  LogTiming(L"ReadNodesFromFiles", watch, false);
  return true;
}
