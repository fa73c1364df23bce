#include "common/FileTargets.h"

#include <sys/stat.h>

#include <algorithm>

#include "fendcore/base/AtomicFileWrite.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/DocumentLock.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/loc/Localisation.h"

bool tSameFile(const std::wstring& a, const std::wstring& b) {
  struct stat sa, sb;
  return stat(tToUTF8(a).c_str(), &sa) == 0 && stat(tToUTF8(b).c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

std::wstring tFileTargetRefusal(teFileTargetUse use, const std::wstring& ownDatasource, const std::wstring& path) {
  const bool exporting = use == teFileTargetUse::Export;
  const char* key = "FILETARGET_WRITE_CANT_REPLACE";
  switch (use) {
    case teFileTargetUse::Export: key = "FILETARGET_EXPORT_CANT_REPLACE"; break;
    case teFileTargetUse::SaveAs: key = "FILETARGET_SAVEAS_CANT_REPLACE"; break;
    case teFileTargetUse::ScriptWrite: key = "FILETARGET_SCRIPT_CANT_REPLACE"; break;
    case teFileTargetUse::RunWrite: key = "FILETARGET_RUN_CANT_REPLACE"; break;
    case teFileTargetUse::RunSetWrite: key = "FILETARGET_RUN_SET_CANT_REPLACE"; break;
    case teFileTargetUse::Write: break;
  }
  const std::wstring tail = L" " + loc::Tr(key);
  const bool own = !ownDatasource.empty() && tSameFile(ownDatasource, path);
  if (own && exporting) return loc::TrFill("FILETARGET_EXPORTED_DOCUMENTS_OWN", {path}) + tail;
  tsDocumentLockOwner owner;
  if (!tcDocumentLock::ReadOwner(tcDocumentLock::LockPathFor(path), owner)) return std::wstring();
  const tsDocumentLockOwner self = tcDocumentLock::Self();
  if (owner.sHost == self.sHost && owner.nPid == self.nPid) {
    // The document's own lock: a Save under its own name.
    if (own) return std::wstring();
    return loc::TrFill("FILETARGET_OPEN_IN_THIS_PROGRAM", {path}) + tail;
  }
  // A lock whose program is gone is no reason; taking it shows which it is.
  tcDocumentLock probe;
  tsDocumentLockOwner holder;
  if (probe.Acquire(path, &holder) || holder.sHost.empty()) return std::wstring();
  return loc::TrFill("FILETARGET_OPEN_IN_ANOTHER_PROGRAM", {path, holder.Describe()}) + tail;
}

bool tFileTargetAllowed(teFileTargetUse use, const std::wstring& ownDatasource, const std::wstring& path,
                        tiReporter& reporter) {
  const std::wstring refusal = tFileTargetRefusal(use, ownDatasource, path);
  if (refusal.empty()) return true;
  reporter.Message(teReportSeverity::Error, refusal, g_LocEngine.FindTranslation("MESSAGETITLE_ERROR"));
  return false;
}

std::wstring tChosenFileRefusal(const std::wstring& path, teFileTargetUse use) {
  return tFileTargetRefusal(use, std::wstring(), path);
}

bool tWriteChosenFile(const std::wstring& path, const std::string& bytes, std::wstring& error,
                      tiReportMessages& messages) {
  error = tChosenFileRefusal(path);
  return error.empty() && tWriteFileTelling(path, bytes, error, messages);
}

bool tWriteAgreedFile(const std::wstring& path, const std::string& bytes, std::wstring& error,
                      tiReportMessages& messages) {
  error = tChosenFileRefusal(path);
  if (!error.empty()) return false;
  tcAtomicFileSet file;
  std::vector<std::wstring> notices;
  if (!file.Add(path, bytes.data(), bytes.size(), error, tcAtomicFileSet::teLinks::Replace) ||
      !file.Commit(error, &notices))
    return false;
  for (const std::wstring& notice : notices) tTellHardLinksLeft(messages, notice);
  return true;
}

std::wstring tUnaskedReplaceRefusal(const std::wstring& path, bool replace, const std::wstring& ownDatasource) {
  if (replace || path.empty()) return std::wstring();
  if (!tNameIsTaken(path)) return std::wstring();
  if (!ownDatasource.empty() && tSameFile(ownDatasource, path)) return std::wstring();
  return loc::TrFill("FILETARGET_REPLACED_ONLY_WHEN_ASKED", {path});
}

bool tNameIsTaken(const std::wstring& path) {
  struct stat st;
  return !path.empty() && lstat(tToUTF8(path).c_str(), &st) == 0;
}

std::vector<std::wstring> tFilesThere(const std::vector<std::wstring>& paths) {
  std::vector<std::wstring> there;
  for (const std::wstring& path : paths) {
    struct stat st;
    if (path.empty() || lstat(tToUTF8(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    if (std::find(there.begin(), there.end(), path) == there.end()) there.push_back(path);
  }
  return there;
}

std::wstring tFewFileNames(const std::vector<std::wstring>& paths, const std::wstring& folder) {
  std::wstring inside = folder;
  while (inside.size() > 1 && inside.back() == L'/') inside.pop_back();
  inside += L"/";
  const size_t kNamed = 3;
  std::wstring named;
  for (size_t i = 0; i < paths.size() && i < kNamed; ++i) {
    const std::wstring& path = paths[i];
    named += (i ? L", " : L"") + (path.compare(0, inside.size(), inside) == 0 ? path.substr(inside.size()) : path);
  }
  if (paths.size() > kNamed) named += L", ...";
  return named;
}

bool tMayReplaceFiles(const std::vector<std::wstring>& there, const std::wstring& what, const std::wstring& where,
                      bool replace, tiReporter& reporter) {
  if (there.empty() || replace) return true;
  const bool one = there.size() == 1;
  std::wstring folder = where;
  while (folder.size() > 1 && folder.back() == L'/') folder.pop_back();
  const std::wstring named = tFewFileNames(there, folder);
  const std::wstring count = std::to_wstring(there.size());
  const std::wstring question =
      one ? loc::TrFill("FILETARGET_REPLACE_ONE_QUESTION", {what, folder, named})
          : loc::TrFill("FILETARGET_REPLACE_MANY_QUESTION", {what, count, folder, named});
  if (reporter.Ask(question, loc::Tr("MESSAGETITLE_CONFIRM"), false)) return true;
  reporter.Message(teReportSeverity::Warning,
                   one ? loc::TrFill("FILETARGET_REPLACE_ONE_REFUSED", {what, folder, named})
                       : loc::TrFill("FILETARGET_REPLACE_MANY_REFUSED", {what, count, folder, named}),
                   loc::Tr("MESSAGETITLE_WARNING"));
  return false;
}

std::wstring tOwnDatasource(const tcDocument* doc) {
  const tcIO* io = doc ? tDocumentIO(doc) : nullptr;
  return io ? io->GetDatasource() : std::wstring();
}

std::wstring tOwnDatasourceInFormat(const tcDocument* doc, const tGUID* type) {
  const tcIO* io = doc ? tDocumentIO(doc) : nullptr;
  return io && type && io->GetDatasourceType() == *type ? io->GetDatasource() : std::wstring();
}

std::wstring tCouldNotSaveText(const std::wstring& path, const std::wstring& why) {
  std::wstring text = g_LocEngine.FindTranslation("FILE_COULD_NOT_SAVE");
  // A reason that names the file names it once.
  const bool named = path.empty() || why.find(path) != std::wstring::npos;
  if (!named) text += L"\n\n" + path;
  if (!why.empty()) text += (named ? L"\n\n" : L"\n") + why;
  return text;
}
