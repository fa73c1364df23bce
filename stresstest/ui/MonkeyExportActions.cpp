// The monkey's text exports: the whole document as formatted text, and the
// headword list of the action window's section twice (as the headword list
// and as the index file), each with export options drawn at random, into
// fixed file names of the stress-test export folder.
#include <cstdlib>

#include "common/Privileges.h"
#include "common/RequestLoad.h"
#include "fendcore/base/Files.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/render/Render.h"
#include "fendcore/render/TextExports.h"
#include "section/ui/Section.h"
#include "stresstest/Monkey.h"
#include "stresstest/StressTests.h"

namespace {

// The file of the export folder, or "" when there is no folder: the exports
// then write nothing rather than into the working directory.
std::wstring ExportPath(const wchar_t* name) {
  if (tStressRun().sStressTestExportFolder.empty()) {
    tcLog::LogStr("DoExport: no export folder, nothing written");
    return std::wstring();
  }
  return tPathCombineW(tStressRun().sStressTestExportFolder, name);
}

// The window whose section the headword exports write, or null (also
// without a document shown).
CSection* ExportWindow(const tcDocument* doc) {
  CSection* w = doc ? GetSectionWindowForAction() : nullptr;
  return w && w->IsSectionNode() ? w : nullptr;
}

// Whether the user at work may export doc as File > Export judges it:
// with the right to export (tExportRefusal), the fields he may not see
// left out of a formatted export's options; an export that writes the
// headwords as they are only where he may not see no field
// (tWholeCopyRefusal), as File > Export's headword lists. The refusal is
// logged.
bool MayExport(const tcDocument* doc, SExportOptions& options, bool formatted) {
  const std::wstring why = formatted ? tExportRefusal(doc) : tWholeCopyRefusal(doc, tExportNoPrivilegeMessage());
  if (!why.empty()) {
    kwLog(L"%ls", why.c_str());
    return false;
  }
  tLeaveOutHiddenFields(options, doc);
  return true;
}

void ExportSectionHeadwords(CSection* window, const wchar_t* name, SExportOptions options) {
  if (!MayExport(window->Model().Document(), options, false)) return;
  const std::wstring path = ExportPath(name);
  if (path.empty()) return;
  tcLog::LogStr("DoExport");
  kwExportLemmaSigns(static_cast<tcLanguage*>(window->GetSectionNode()), path, options);
  tcLog::LogStr("DoExportDone");
}

}  // namespace

void tcMonkey::RandomizeExportOptions(SExportOptions& o) {
  tcDebugInfo scope("tcMonkey::RandomizeExportOptions");
  struct {
    const wchar_t* name;
    bool SExportOptions::*flag;
  } const flags[] = {
      {L"bNoIdExport", &SExportOptions::bNoIdExport},
      {L"bUseFilter", &SExportOptions::bUseFilter},
      {L"bIncludeIncomplete", &SExportOptions::bIncludeIncomplete},
      {L"bNotes", &SExportOptions::bNotes},
      {L"bTimestamps", &SExportOptions::bTimestamps},
      {L"bUsernames", &SExportOptions::bUsernames},
      {L"bHyperlink", &SExportOptions::bHyperlink},
      {L"bIncompleteMarker", &SExportOptions::bIncompleteMarker},
      {L"bFrequency", &SExportOptions::bFrequency},
      {L"bExpandTildes", &SExportOptions::bExpandTildes},
      {L"bEntities", &SExportOptions::bEntities},
      {L"bNoTransforms", &SExportOptions::bNoTransforms},
      {L"bShowAll", &SExportOptions::bShowAll},
      {L"bUnderlineLinks", &SExportOptions::bUnderlineLinks},
      {L"bClickToSelect", &SExportOptions::bClickToSelect},
      {L"bPerAttributeClickToSelect", &SExportOptions::bPerAttributeClickToSelect},
      {L"bShowFileNameForSounds", &SExportOptions::bShowFileNameForSounds},
      {L"bIncludeTextNodes", &SExportOptions::bIncludeTextNodes},
  };
  for (const auto& f : flags) {
    o.*(f.flag) = std::rand() % 100 < 50;
    kwLog(L"%ls:%ls", f.name, o.*(f.flag) ? L"Y" : L"N");
  }
}

void tcMonkey::ExportText(tcDocument* doc) {
  tcDebugInfo scope("tcMonkey::ExportText");
  tcLog::Log(L"tcMonkey::ExportText");
  if (!doc) return;
  SExportOptions options;
  if (!MayExport(doc, options, true)) return;
  tRequestLoadAll(doc, nullptr, false);
  RandomizeExportOptions(options);
  const std::wstring path = ExportPath(L"MonkeyDelmeTestExport.txt");
  if (path.empty()) return;
  tcLog::LogStr("DoExport");
  tExportTextFile(doc, path, doc->GetCurrentStyles(), options);
  tcLog::LogStr("DoExportDone");
}

void tcMonkey::ExportLemmaSigns(tcDocument* doc) {
  tcDebugInfo scope("tcMonkey::ExportLemmaSigns");
  tcLog::Log(L"tcMonkey::ExportLemmaSigns");
  CSection* window = ExportWindow(doc);
  if (!window) return;
  tRequestLoadAll(window->Model().Document(), nullptr, false);
  SExportOptions options;
  RandomizeExportOptions(options);
  ExportSectionHeadwords(window, L"MonkeyDelmeTestExportLemmaSigns.txt", options);
}

void tcMonkey::ExportIndex(tcDocument* doc) {
  tcDebugInfo scope("tcMonkey::ExportIndex");
  tcLog::Log(L"tcMonkey::ExportIndex");
  CSection* window = ExportWindow(doc);
  if (!window) return;
  tRequestLoadAll(doc, nullptr, false);
  SExportOptions options;
  RandomizeExportOptions(options);
  // A sort-by attribute is drawn and logged: it only marks the step in the
  // log, the export takes no sort order.
  std::vector<const tcAttribute*> attributes;
  const tcDTD* dtd = doc->GetDTD();
  for (int i = 0; dtd && i < dtd->GetNumElements(); ++i) {
    const tcElement* e = dtd->GetElement(i);
    if (!e || tIsSpecialElementID(e->GetID())) continue;
    for (int a = 0; a < e->GetNumAttributes(); ++a)
      if (const tcAttribute* attr = e->GetAttribute(a)) attributes.push_back(attr);
  }
  if (!attributes.empty()) {
    const tcAttribute* a = attributes[std::rand() % attributes.size()];
    kwLog(L"RANDOM SORTBY ATTRIBUTE = %ls:%ls", a->GetOwnerElement() ? a->GetOwnerElement()->GetName().c_str() : L"",
          a->GetName().c_str());
  }
  ExportSectionHeadwords(window, L"MonkeyDelmeTestExportIndex.txt", options);
}
