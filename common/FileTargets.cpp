#include "common/FileTargets.h"

#include <sys/stat.h>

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
  const std::wstring tail =
      exporting ? L" An export can't replace it: choose another name." : L" Save As can't replace it: choose another name.";
  const bool own = !ownDatasource.empty() && tSameFile(ownDatasource, path);
  if (own && exporting) return L"The file " + path + L" is the exported document's own file." + tail;
  tsDocumentLockOwner owner;
  if (!tcDocumentLock::ReadOwner(tcDocumentLock::LockPathFor(path), owner)) return std::wstring();
  const tsDocumentLockOwner self = tcDocumentLock::Self();
  if (owner.sHost == self.sHost && owner.nPid == self.nPid) {
    // The document's own lock: a Save under its own name.
    if (own) return std::wstring();
    return L"The file " + path + L" is a document open in this program." + tail;
  }
  // A lock whose program is gone is no reason; taking it shows which it is.
  tcDocumentLock probe;
  tsDocumentLockOwner holder;
  if (probe.Acquire(path, &holder) || holder.sHost.empty()) return std::wstring();
  return L"The file " + path + L" is a document open in another program (" + holder.Describe() + L")." + tail;
}

bool tFileTargetAllowed(teFileTargetUse use, const std::wstring& ownDatasource, const std::wstring& path,
                        tiReporter& reporter) {
  const std::wstring refusal = tFileTargetRefusal(use, ownDatasource, path);
  if (refusal.empty()) return true;
  reporter.Message(teReportSeverity::Error, refusal, g_LocEngine.FindTranslation("MESSAGETITLE_ERROR"));
  return false;
}

std::wstring tUnaskedReplaceRefusal(const std::wstring& path, bool replace, const std::wstring& ownDatasource) {
  if (replace || path.empty()) return std::wstring();
  struct stat st;
  if (lstat(tToUTF8(path).c_str(), &st) != 0) return std::wstring();
  if (!ownDatasource.empty() && tSameFile(ownDatasource, path)) return std::wstring();
  return L"the file " + path + L" exists; it is replaced only when asked for (true as the replace argument)";
}

std::wstring tOwnDatasource(const tcDocument* doc) {
  const tcIO* io = doc ? tDocumentIO(doc) : nullptr;
  return io ? io->GetDatasource() : std::wstring();
}
