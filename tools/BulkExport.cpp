#include "tools/BulkExport.h"
#include "fendcore/base/Crc32.h"

#include <sys/resource.h>
#include <wx/stopwatch.h>

#include <cstdio>
#include <functional>
#include <set>

#include "common/FileTargets.h"
#include "common/PreferenceStore.h"
#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/MemoryInfo.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"
#include "fendcore/render/Render.h"
#include "tools/DevTests.h"
#include "tools/LuaStatsExport.h"
#include "tools/ToolCommon.h"
#include "fendcore/loc/Localisation.h"

namespace {

// Store group from which the bulk run reads its settings.
const wchar_t* const kBulkExportGroup = L"/InternalTests/BulkExport";
// Compared with the working set in bytes. A working set of exactly this size still passes; one
// byte more ends the run.
const uint64_t kMemoryLimit = 2500000000ULL;

// Ties one bit of a flag value to one export option and to the letters shown for on and off. Names
// and options both come from this table, so they cannot disagree about a bit.
struct tsBit {
  int bit;
  bool SExportOptions::*field;
  wchar_t on, off;
};
// In the order of the letters in a name.
const tsBit kBits[] = {{3, &SExportOptions::bUsernames, L'U', L'u'},   {0, &SExportOptions::bExpandTildes, L'~', L'-'},
                       {1, &SExportOptions::bTimestamps, L'D', L'd'},  {2, &SExportOptions::bNotes, L'N', L'n'},
                       {4, &SExportOptions::bEntities, L'E', L'e'},    {5, &SExportOptions::bNoTransforms, L'X', L'x'},
                       {6, &SExportOptions::bShowAll, L'A', L'a'}};

// Lowers the process priority and puts back the no-user-interaction flag and
// the priority however the run ends.
class tcBulkRunScope {
 public:
  // The old flag and priority are read in the initialiser list, before the body changes them. A
  // higher nice value means a lower priority, so 10 makes the process yield to others.
  tcBulkRunScope() : m_bSaved(tApp()->GetNoUserInteraction()), m_nPriority(getpriority(PRIO_PROCESS, 0)) {
    setpriority(PRIO_PROCESS, 0, 10);
    tApp()->SetNoUserInteraction(true);
  }
  ~tcBulkRunScope() {
    tApp()->SetNoUserInteraction(m_bSaved);
    // Raising it back may be refused to an unprivileged process; the run is over either way.
    setpriority(PRIO_PROCESS, 0, m_nPriority);
  }

 private:
  bool m_bSaved;
  int m_nPriority;
};

// Gives a non-empty folder a final slash, since file names are appended to it directly. An empty
// string stays empty and does not turn into the root folder.
std::wstring WithSlash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'/') folder += L'/';
  return folder;
}

// False when the memory limit was passed (logged).
bool MemoryAllows() {
  tsProcessMemory m;
  if (!tcProcessMemoryInfo::GetMemUsageInfo(m)) return true;
  kwLog(L"MEMINFO:WorkingSetSize=%ls (Peak=%ls)", tCommafyIntC(m.workingSet).c_str(),
        tCommafyIntC(m.peakWorkingSet).c_str());
  kwLog(L"MEMINFO:PagefileUsage=%ls (Peak=%ls)", tCommafyIntC(m.pagefileUsage).c_str(),
        tCommafyIntC(m.peakPagefileUsage).c_str());
  if (m.workingSet <= kMemoryLimit) return true;
  kwLogWarning(L"MEMINFO:WorkingSetSize=%llu", static_cast<unsigned long long>(m.workingSet));
  kwLogWarning(L"MEMINFO:PeakWorkingSetSize=%llu", static_cast<unsigned long long>(m.peakWorkingSet));
  kwLogWarning(L"MEMINFO:PagefileUsage=%llu", static_cast<unsigned long long>(m.pagefileUsage));
  kwLogWarning(L"MEMINFO:PeakPagefileUsage=%llu", static_cast<unsigned long long>(m.peakPagefileUsage));
  tToolMessage(teReportSeverity::Warning, loc::Tr("TOOL_BULK_HIGH_MEMORY"), "MESSAGETITLE_WARNING");
  return false;
}

// The settings of one bulk run, read once before the first document is opened. The default mask
// has all seven low bits set and so selects 128 combinations.
struct tsBulkSettings {
  bool overwrite = false, html = true, text = true, lua = false;
  int mask = 0x7FFFFFFF;
  std::wstring in, out;
};

// Exports one open document; false when the run must end (memory). A file
// that can't be written goes into the run's warnings, one that was kept
// since a file of its name was there into kept.
bool ExportDocument(tcDocument* doc, const std::wstring& path, const tsBulkSettings& s, tcToolWarnings& warnings,
                    std::vector<std::wstring>& kept) {
  const std::wstring relative = tBulkExportRelativeName(path, s.in);
  // A subfolder of the output folder that is a symbolic link is not gone
  // through, wherever it leads: the document's files are not written, told.
  const std::wstring outFolder = s.out.size() > 1 && s.out.back() == L'/' ? s.out.substr(0, s.out.size() - 1) : s.out;
  const std::wstring link = tLinkedFolderInName(outFolder, relative);
  if (!link.empty()) {
    warnings.Add(loc::TrFill("BULKEXPORT_FILE_NOT_WRITTEN_WHY",
                             {s.out + relative, loc::TrFill("EXPORT_NAME_THROUGH_LINK", {link, outFolder})}));
    return true;
  }
  // The output of a file in a subfolder goes into the same subfolder of the
  // output folder, made by walking from the output folder, none through a
  // link put there since the look above; a folder that can't be made is
  // told by its name, and the document's files are not written.
  const size_t slash = relative.rfind(L'/');
  std::wstring notMade;
  if (slash != std::wstring::npos && !tMakeFoldersInFolder(outFolder, relative.substr(0, slash), notMade)) {
    warnings.Add(loc::TrFill("BULKEXPORT_FILE_NOT_WRITTEN_WHY", {s.out + relative, notMade}));
    return true;
  }
  // Each file is written by walking from the output folder too
  // (tWriteFileInFolder), so a link put at a subfolder after these looks
  // is not gone through either.
  const std::wstring luaName = tBulkExportFileName(relative, L".lua");
  const std::wstring lua = s.out + luaName;
  auto failed = [&warnings](const std::wstring& file, const std::wstring& why) {
    warnings.Add(why.empty() ? loc::TrFill("BULKEXPORT_FILE_NOT_WRITTEN", {file})
                             : loc::TrFill("BULKEXPORT_FILE_NOT_WRITTEN_WHY", {file, why}));
  };
  // Every file of the run that is there is kept unless the settings say to
  // overwrite: a name taken (a link that leads nowhere too, which a write
  // would follow) is left alone, and one found free is written only as a
  // new file (tcNewFileOnly), so a file another program makes there between
  // the look and the write is kept as well. One replaced stays whole when
  // the write fails. write says why it failed, where it can. Each file
  // kept goes into kept, for the run's end to name.
  // A document open in this program or in another is never one of them,
  // overwrite or not.
  auto writeUnlessKept = [&](const std::wstring& file, const std::function<bool(std::wstring& why)>& write) {
    const std::wstring refusal = tChosenFileRefusal(file, teFileTargetUse::RunWrite);
    if (!refusal.empty()) {
      warnings.Add(refusal);
      return;
    }
    if (!s.overwrite && tNameIsTaken(file)) {
      kept.push_back(file);
      return;
    }
    tcNewFileOnly fresh(s.overwrite ? std::wstring() : file);
    std::wstring why;
    const bool written = write(why);
    if (fresh.Refused())
      kept.push_back(file);
    else if (!written)
      failed(file, why);
  };
  if (s.lua) {
    kwLog(L"EXPORT_LUA:%ls", path.c_str());
    writeUnlessKept(lua, [&](std::wstring& why) {
      std::wstring notice;
      std::string bytes;
      const bool ok = tMakeTextInMemory([doc](FILE* f) { tExportLuaStatistics_Text(doc, f); }, bytes, why) &&
                      tWriteFileInFolder(outFolder, luaName, bytes, why, false, nullptr, &notice);
      if (!notice.empty()) warnings.Add(notice);
      return ok;
    });
    kwLog(L"EXPORT_LUA_DONE:%ls", path.c_str());
  }
  const int sets = doc->GetNumStyleSets();
  for (int set = 0; set < sets; ++set) {
    for (int flags : tBulkExportFlagValues(s.mask)) {
      SExportOptions options;
      tBulkExportOptions(flags, options);
      const std::wstring tail = tBulkExportBaseName(L"", set, sets, flags);
      doc->SetCurrentStyleSet(set);
      if (s.text) {
        const std::wstring name = tBulkExportFileName(relative, tail + L".txt");
        const std::wstring file = s.out + name;
        kwLog(L"tExportTextFile:%ls [Flags=%d]", file.c_str(), flags);
        writeUnlessKept(file, [&](std::wstring& why) {
          std::wstring linksLeft;
          const bool ok = Export_TextInFolder(doc, outFolder, name, -1, options, &linksLeft, &why);
          if (!linksLeft.empty()) warnings.Add(linksLeft);
          return ok;
        });
      }
      if (s.html)
        for (int k = 1; k <= doc->GetNumSections(); ++k) {
          const std::wstring name = tBulkExportFileName(relative, tail + L"_" + std::to_wstring(k) + L".html");
          const std::wstring file = s.out + name;
          kwLog(L"tExportHTML:%ls", file.c_str());
          writeUnlessKept(file, [&](std::wstring& why) {
            std::wstring linksLeft;
            const bool ok = Export_HTMLInFolder(doc, outFolder, name, k - 1, options, &linksLeft, &why);
            if (!linksLeft.empty()) warnings.Add(linksLeft);
            return ok;
          });
        }
      tcLog::LogStr("tExportTextFile:Done");
      if (!MemoryAllows()) return false;
    }
  }
  return true;
}

}  // namespace

std::wstring tBulkExportLetters(int flags) {
  std::wstring letters;
  for (const tsBit& b : kBits) letters += (flags & (1 << b.bit)) ? b.on : b.off;
  return letters;
}

// Bits outside the mask are cleared, so many values of i fall together and the set keeps the first
// of each. Mask 65 (bits 0 and 6) gives 0, 1, 64, 65; mask 0 gives the single value 0.
std::vector<int> tBulkExportFlagValues(int mask) {
  std::vector<int> out;
  std::set<int> done;
  for (int i = 0; i < 128; ++i)
    if (done.insert(i & mask).second) out.push_back(i & mask);
  return out;
}

void tBulkExportOptions(int flags, SExportOptions& options) {
  for (const tsBit& b : kBits) options.*b.field = (flags & (1 << b.bit)) != 0;
}

std::wstring tBulkExportRelativeName(const std::wstring& path, const std::wstring& inFolder) {
  if (inFolder.empty() || path.size() <= inFolder.size() ||
      tStrToLower(path.substr(0, inFolder.size())) != tStrToLower(inFolder))
    return tMakeValidFilenameW(path);
  // Each folder below the input folder stays a folder of its own, so that
  // "sub/a.xml" and "sub_a.xml" are not given one name.
  std::wstring r;
  const std::wstring inside = path.substr(inFolder.size());
  for (size_t start = 0; start < inside.size();) {
    size_t end = inside.find(L'/', start);
    if (end == std::wstring::npos) end = inside.size();
    if (end > start) r += (r.empty() ? L"" : L"/") + tMakeValidFilenameW(inside.substr(start, end - start));
    start = end + 1;
  }
  return r;
}

std::wstring tBulkExportKeptText(const std::vector<std::wstring>& kept, const std::wstring& outFolder) {
  if (kept.empty()) return std::wstring();
  const bool one = kept.size() == 1;
  return loc::TrFill(one ? "TOOL_BULK_FILE_KEPT" : "TOOL_BULK_FILES_KEPT",
                     {std::to_wstring(kept.size()), outFolder, tFewFileNames(kept, outFolder)});
}

// For "a.zvdict", style set 0 of 2 and flags 65 the result is "a.zvdict_(1)_#00000041#_u~dnexA".
// Most letters differ only in case between on and off, so the hex number is what keeps names apart
// on a file system that ignores case.
std::wstring tBulkExportBaseName(const std::wstring& relative, int styleSet, int numStyleSets, int flags) {
  wchar_t hex[16];
  // Two characters on each side of eight digits, plus the terminator, take 13 of the 16 places.
  swprintf(hex, 16, L"_#%08x#_", flags);
  return relative + L"_" + (numStyleSets > 1 ? L"(" + std::to_wstring(styleSet + 1) + L")" : std::wstring()) + hex +
         tBulkExportLetters(flags);
}

std::wstring tBulkExportFileName(const std::wstring& relative, const std::wstring& tail) {
  const size_t slash = relative.rfind(L'/');
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : relative.substr(0, slash + 1);
  const std::wstring name = relative.substr(folder.size());
  if (tToUTF8(name + tail).size() <= 255) return relative + tail;
  const std::string whole = tToUTF8(relative);
  wchar_t crc[16];
  swprintf(crc, 16, L"~%08x", static_cast<unsigned>(tCrc32(whole.data(), whole.size())));
  return folder + tFitFileName(name, crc + tail);
}

void tBulkExportTest(tcDocument* open) {
  tcLog::LogStr("tBulkExportTest");
  if (open) {
    tToolInfo(loc::Tr("TOOL_CLOSE_DOCUMENT_FIRST"));
    return;
  }
  tcProperties* store = tPreferenceStore();
  const std::wstring root = tToolTestRoot();
  store->AddProperty(0, kBulkExportGroup, L"OverwriteIfExists", L"false", L"");
  store->AddProperty(0, kBulkExportGroup, L"DoHTML", L"true", L"");
  store->AddProperty(0, kBulkExportGroup, L"DoText", L"true", L"");
  store->AddProperty(0, kBulkExportGroup, L"DoLua", L"false", L"");
  store->AddProperty(1, kBulkExportGroup, L"DoTheseExportOptionFlags", L"2147483647",
                     L"Enable exporting of the respective option given by the bitflag position, with the setting both "
                     L"off and on .. this is a bit confusing, but basically if you e.g. set this to '0100 0001' you "
                     L"should get four output files - with and without 'expand tildes' and 'show all' - and all other "
                     L"settings 'off'.");
  store->AddProperty(2, kBulkExportGroup, L"InFolder", root + L"FILES/",
                     L"We'll look recursively here for zvdict, nomyra, dorvik etc. files. Should have trailing slash!",
                     tMETATYPE_FOLDER);
  store->AddProperty(2, kBulkExportGroup, L"OutFolder", root + L"OUT/",
                     L"Output files will be generated here. Should have trailing slash! Should be different to input "
                     L"folder.",
                     tMETATYPE_FOLDER);
  tsBulkSettings s;
  s.overwrite = store->GetBool(kBulkExportGroup, L"OverwriteIfExists", false);
  s.html = store->GetBool(kBulkExportGroup, L"DoHTML", true);
  s.text = store->GetBool(kBulkExportGroup, L"DoText", true);
  s.lua = store->GetBool(kBulkExportGroup, L"DoLua", false);
  s.mask = store->GetInt(kBulkExportGroup, L"DoTheseExportOptionFlags", 0x7FFFFFFF);
  s.in = WithSlash(store->GetString(kBulkExportGroup, L"InFolder", root + L"FILES/"));
  s.out = WithSlash(store->GetString(kBulkExportGroup, L"OutFolder", root + L"OUT/"));
  tEnsureFolderTreeExists(s.out);
  if (!tFolderExists(s.in)) {
    tToolMessage(teReportSeverity::Warning, loc::TrFill("TOOL_BULK_IN_FOLDER_MISSING", {s.in}), "MESSAGETITLE_WARNING");
    return;
  }
  if (!tFolderExists(s.out)) {
    tToolMessage(teReportSeverity::Warning, loc::TrFill("TOOL_BULK_OUT_FOLDER_MISSING", {s.out}),
                 "MESSAGETITLE_WARNING");
    return;
  }
  std::vector<std::wstring> files;
  for (const wchar_t* pattern : {L"*.zvdict", L"*.nomyra", L"*.dorvik"}) tFindAllFilesW(files, s.in, pattern, true);
  if (files.empty()) {
    tToolInfo(loc::TrFill("TOOL_BULK_NO_INPUT_FILES", {s.in}));
    return;
  }
  // Told when the run is over, with the user's interaction back: first the
  // files kept, then what could not be done.
  tcToolWarnings warnings;
  std::vector<std::wstring> kept;
  bool cancelled = false;
  {
    tcBulkRunScope scope;
    for (const std::wstring& path : files) {
      kwLog(L"DOFILE:%ls", path.c_str());
      if (!tFileExists(path)) continue;
      tcDocument* doc = tToolHost().OpenDocument(path);
      if (doc) {
        const bool goOn = ExportDocument(doc, path, s, warnings, kept);
        doc->ClearDirty();
        tToolHost().CloseCurrentDocument();
        if (!goOn) {
          cancelled = true;
          break;
        }
      }
      kwLog(L"DONE:%ls", path.c_str());
    }
  }
  for (const std::wstring& file : kept) kwLog(L"KEPT:%ls", file.c_str());
  const std::wstring keptText = tBulkExportKeptText(kept, s.out);
  if (!keptText.empty()) warnings.AddFirst(keptText);
  if (!cancelled) tcLog::LogStr("tBulkExportTest:Done");
}

void tBeforeAfterTests(tcDocument* open) {
  tcLog::LogStr("tBeforeAfterTests");
  if (!tToolConfirm(tToolTr("GENERIC_CONFIRM_DANGEROUS"), "MESSAGETITLE_WARNING")) return;
  if (open) {
    tToolInfo(loc::Tr("TOOL_CLOSE_CURRENT_DOCUMENT_FIRST"));
    return;
  }
  const std::wstring prefix = tToolTestRoot() + L"testNEW/";
  const std::wstring after = prefix + L"after/", before = prefix + L"before/";
  tEnsureFolderTreeExists(after);
  tEnsureFolderTreeExists(before);
  if (!tFolderExists(after)) {
    tToolMessage(teReportSeverity::Warning, loc::Tr("TOOL_BULK_AFTER_FOLDER_MISSING"), "MESSAGETITLE_WARNING");
    return;
  }
  if (!tFolderExists(before)) {
    tToolMessage(teReportSeverity::Warning, loc::Tr("TOOL_BULK_BEFORE_FOLDER_MISSING"), "MESSAGETITLE_WARNING");
    return;
  }
  std::vector<std::wstring> files;
  for (const wchar_t* pattern : {L"*.zvdict", L"*.nomyra", L"*.dorvik"}) tFindAllFilesW(files, prefix, pattern, true);
  if (files.empty()) return;
  tcBulkRunScope scope;
  for (const std::wstring& path : files) {
    if (tcDocument* doc = tToolHost().OpenDocument(path)) {
      const SExportOptions options;
      const std::wstring relative =
          tMakeValidFilenameW(path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path);
      const int sets = doc->GetNumStyleSets();
      for (int j = 0; j < sets; ++j) {
        const std::wstring file =
            after + relative + (sets > 1 ? L"(" + std::to_wstring(j + 1) + L")" : std::wstring()) + L".txt";
        doc->SetCurrentStyleSet(j);
        wxStopWatch watch;
        tcLog::LogStr("(Aft)DoExport");
        Export_Text(doc, file, -1, options);
        kwLog(L"(Aft)DoExportDone:TIME=%d", static_cast<int>(watch.Time()));
      }
      doc->ClearDirty();
      tToolHost().CloseCurrentDocument();
    }
    kwLog(L"%ls", path.c_str());
    tToolHost().ProcessPendingEvents(50);
  }
}
