#include "export/ExportCommon.h"
#include "common/Services.h"

#include <sys/stat.h>

#include "common/DocumentHelpers.h"
#include "common/RequestLoad.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/filter/Filter.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/DocumentLock.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/props/Properties.h"
#include "fendcore/render/Render.h"
#include "common/Reporters.h"

bool tExportChooseSaveFile(const tcDocument* doc, const std::wstring& title, const std::wstring& defaultName,
                           const std::wstring& wildcard, std::wstring& path) {
  path = tFileChoosers().SaveFile(title, std::wstring(), defaultName, wildcard, nullptr);
  return !path.empty() && tExportTargetAllowed(doc, path);
}

bool tExportTargetAllowed(const tcDocument* doc, std::wstring& path) {
  const std::wstring refusal = tExportTargetRefusal(tExportOwnDatasource(doc), path);
  if (refusal.empty()) return true;
  tMessagesReporter().Message(teReportSeverity::Error, refusal, g_LocEngine.FindTranslation("MESSAGETITLE_ERROR"));
  path.clear();
  return false;
}

namespace {
bool SameFile(const std::wstring& a, const std::wstring& b) {
  struct stat sa, sb;
  return stat(tToUTF8(a).c_str(), &sa) == 0 && stat(tToUTF8(b).c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}
}  // namespace

std::wstring tExportTargetRefusal(const std::wstring& ownDatasource, const std::wstring& path) {
  const std::wstring tail = L" An export can't replace it: choose another name.";
  if (!ownDatasource.empty() && SameFile(ownDatasource, path))
    return L"The file " + path + L" is the exported document's own file." + tail;
  tsDocumentLockOwner owner;
  if (!tcDocumentLock::ReadOwner(tcDocumentLock::LockPathFor(path), owner)) return std::wstring();
  const tsDocumentLockOwner self = tcDocumentLock::Self();
  if (owner.sHost == self.sHost && owner.nPid == self.nPid)
    return L"The file " + path + L" is a document open in this program." + tail;
  // A lock whose program is gone is no reason; taking it shows which it is.
  tcDocumentLock probe;
  tsDocumentLockOwner holder;
  if (probe.Acquire(path, &holder) || holder.sHost.empty()) return std::wstring();
  return L"The file " + path + L" is a document open in another program (" + holder.Describe() + L")." + tail;
}

std::wstring tExportOwnDatasource(const tcDocument* doc) {
  const tcIO* io = doc ? tDocumentIO(doc) : nullptr;
  return io ? io->GetDatasource() : std::wstring();
}

bool tExportChooseFolder(const std::wstring& title, std::wstring& folder) {
  folder = tFileChoosers().Folder(title, std::wstring(), nullptr);
  return !folder.empty();
}

int tExportSingleChoice(const std::wstring& message, const std::wstring& caption,
                        const std::vector<std::wstring>& choices) {
  return tMessagesReporter().AskChoice(message, caption, choices);
}

std::wstring tExportWildcard(const std::vector<std::pair<const char*, const wchar_t*>>& types) {
  std::wstring w;
  for (const auto& t : types) {
    std::wstring ext = t.second;
    w += g_LocEngine.FindTranslation(t.first) + L" (*." + ext + L")|*." + ext + L"|";
  }
  w += g_LocEngine.FindTranslation("FILETYPE_ALL") + L" (*.*)|*.*";
  return w;
}

bool tExportEntryPassesDataOptions(tcDocument* doc, int section, const tcEntry* entry,
                                   const SExportOptions& options) {
  if (!entry) return false;
  if (!options.bIncludeIncomplete && entry->IsIncomplete()) return false;
  if (!options.bUseFilter || !doc) return true;
  tcFilter* filter = doc->GetCurrentFilter(section);
  if (!filter) return true;
  tcEntry* e = const_cast<tcEntry*>(entry);
  if (filter->RequiresLoadedEntries()) tRequestLoadSafe(e);
  return filter->Pass(e, nullptr);
}

int tExportCurrentSection(const tcDocument* doc) {
  if (!doc || doc->GetNumSections() <= 0) return 0;
  if (tcSection* slot = tApp()->GetSelectedSectionSlot()) {
    int i = doc->GetSectionIndex(slot->pLanguage);
    if (i >= 0) return i;
  }
  int i = tApp()->nSelectedSection;
  return i >= 0 && i < doc->GetNumSections() ? i : 0;
}

void tExportMessage(const std::wstring& text, tiReporter* reporter) {
  (reporter ? *reporter : tMessagesReporter())
      .Message(teReportSeverity::Plain, text, g_LocEngine.FindTranslation("MESSAGETITLE_INFO"));
}
