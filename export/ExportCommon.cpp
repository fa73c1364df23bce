#include "export/ExportCommon.h"
#include "common/Services.h"

#include <wx/filename.h>

#include "common/DocumentHelpers.h"
#include "common/FileTargets.h"
#include "common/RequestLoad.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/filter/Filter.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/props/Properties.h"
#include "fendcore/render/Render.h"
#include "common/Reporters.h"
#include "fendcore/io/CheckoutController.h"

teExportResult tExportChooseSaveFile(const tcDocument* doc, const std::wstring& title, const std::wstring& defaultName,
                                     const std::wstring& wildcard, std::wstring& path, tiReporter* reporter) {
  path = tFileChoosers().SaveFile(title, std::wstring(), defaultName, wildcard, nullptr);
  if (path.empty()) return teExportResult::Cancelled;
  return tExportTargetAllowed(doc, path, reporter) ? teExportResult::Done : teExportResult::Failed;
}

std::wstring tExportDocumentFileName(const tcDocument* doc, const std::wstring& extension) {
  if (!doc) return std::wstring();
  std::wstring name = doc->GetDictionary() ? doc->GetDictionary()->GetName() : std::wstring();
  // A database's connection is no file to name.
  const std::wstring own = tOwnDatasource(doc);
  if (name.empty() && !own.empty() && wxFileExists(own)) name = wxFileName(own).GetName().ToStdWstring();
  if (name.empty()) name = doc->GetName();
  name = tMakeValidFilenameW(name);
  return name.empty() ? std::wstring() : name + L"." + extension;
}

bool tExportTargetAllowed(const tcDocument* doc, std::wstring& path, tiReporter* reporter) {
  tiReporter& to = reporter ? *reporter : tReporterOf(tDocumentIO(doc));
  if (tFileTargetAllowed(teFileTargetUse::Export, tOwnDatasource(doc), path, to)) return true;
  path.clear();
  return false;
}

bool tExportChooseFolder(const std::wstring& title, std::wstring& folder) {
  folder = tFileChoosers().Folder(title, std::wstring(), nullptr);
  return !folder.empty();
}

int tExportSingleChoice(const std::wstring& message, const std::wstring& caption,
                        const std::vector<std::wstring>& choices, tiReporter& to) {
  return to.AskChoice(message, caption, choices);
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

int tExportSection(const tcDocument* doc, const SExportOptions& options) {
  if (!doc) return 0;
  return options.nSection >= 0 && options.nSection < doc->GetNumSections() ? options.nSection : 0;
}

int tExportChooserSection(const tcDocument* doc, int section) {
  if (!doc || section < 0 || section >= doc->GetNumSections()) return 0;
  return section;
}

std::wstring tFilesThereQuestion(const char* oneKey, const char* manyKey, const std::wstring& where,
                                 const std::vector<std::wstring>& there) {
  if (there.empty()) return std::wstring();
  if (there.size() == 1) return loc::TrFill(oneKey, {where, tFewFileNames(there, where)});
  return loc::TrFill(manyKey, {std::to_wstring(there.size()), where, tFewFileNames(there, where)});
}

void tExportMessage(const std::wstring& text, tiReporter* reporter) {
  (reporter ? *reporter : tMessagesReporter())
      .Message(teReportSeverity::Plain, text, g_LocEngine.FindTranslation("MESSAGETITLE_INFO"));
}
