/*
 * Holds the table of display options that menus flip, and the small decisions behind the zoom,
 * style-set, HTML-engine and file-drop commands. A command looks up its row by menu id and passes
 * it to tFlipFrameOption, which changes the global options. The functions change state or return a
 * decision but trigger no events, so acting on the result is up to the caller.
 */
#include "frame/FrameCommandTable.h"

#include <wx/confbase.h>

#include "app/Options.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/events/Events.h"
#include "fendcore/model/Document.h"
#include "common/CommandIds.h"
#include "common/HtmlPages.h"
#include "fendcore/app/AppContext.h"

using namespace frameid;

const wchar_t* const kCharacterWebPage = L"https://unicode-table.com/en/";
const char* const kCharacterWebPageName = "unicode-table.com";

namespace {
// Each row ties a menu id to a pointer to a bool member, so one flip routine serves them all. A
// new option needs only a row here.
std::vector<tsFrameOption> BuildOptions() {
  tcEvent* fonts = &Evt_OptionsFontsChanged;
  tcEvent* layout = &Evt_OptionsLayoutChanged;
  tcEvent* preview = &Evt_PreviewOptionChanged;
  return {
      {kViewAttributeColours, &tcInterfaceOptions::UseColoursInAttributesWindow, L"UseColoursInAttributesWindow", fonts, true},
      {kViewWideToolsWindow, &tcInterfaceOptions::WideToolsWindow, L"WideToolsWindow", layout, true},
      {kViewTreeDragAndDrop, &tcInterfaceOptions::TreeViewDragAndDrop, L"TreeViewDragAndDrop", nullptr, true},
      {kFormatPreviewSelectedOnly, &tcInterfaceOptions::PreviewSelectedOnly, L"PreviewSelectedOnly", preview, true},
      {kFormatPreviewSelectedSubtree, &tcInterfaceOptions::PreviewSelectedSubtree, L"PreviewSelectedSubtree", preview, true},
      {kFormatUnderlineLinks, &tcInterfaceOptions::UnderlineLinks, L"UnderlineLinks", preview, true},
      {kFormatPreviewAllStyleSets, &tcInterfaceOptions::PreviewAllStyleSets, L"PreviewAllStyleSets", preview, true},
      {kFormatHighlightSelected, &tcInterfaceOptions::HighlightSelected, L"HighlightSelected", preview, true},
      {kFormatClickToSelect, &tcInterfaceOptions::ClickToSelect, L"ClickToSelect", preview, true},
      {kViewFanouts, &tcInterfaceOptions::ViewFanouts, nullptr, preview, true},
      {kFormatShowAll, &tcInterfaceOptions::ShowAll, nullptr, preview, false},
      {kEditShowTagged, &tcInterfaceOptions::ShowTagged, nullptr, preview, true},
      {kFormatHighlightUndefinedTEs, &tcInterfaceOptions::HighlightUndefinedTEs, nullptr, preview, true},
      {kFormatHighlightUndefinedEx, &tcInterfaceOptions::HighlightUndefinedEx, nullptr, preview, true},
      {kFormatHighlightDuplicates, &tcInterfaceOptions::HighlightDuplicates, nullptr, preview, true},
  };
}
}  // namespace

namespace {
// The first record of the list with that id, or null.
template <class T>
const T* FindById(const std::vector<T>& list, int id) {
  // The result points into the list itself, so the list must outlive it and stay unchanged.
  for (const T& item : list)
    if (item.id == id) return &item;
  return nullptr;
}
}  // namespace

const std::vector<tsFrameOption>& tFrameOptions() {
  // Built on the first call and constant from then on, which keeps the row pointers from
  // tFindFrameOption valid until the program ends.
  static const std::vector<tsFrameOption> options = BuildOptions();
  return options;
}

const tsFrameOption* tFindFrameOption(int id) { return FindById(tFrameOptions(), id); }

bool tFlipFrameOption(const tsFrameOption& option) {
  // A reference, so the flip lands in the global options and is already in place when SaveOptions
  // runs.
  bool& flag = tInterfaceOptions().*(option.flag);
  flag = !flag;
  if (option.save) SaveOptions();
  return flag;
}

bool tFrameZoom(int id, tsCoreSwitches& sw) {
  const int before = sw.nZoom;
  if (id == kViewZoomIn && sw.nZoom < sw.nZoomMax) ++sw.nZoom;
  if (id == kViewZoomOut && sw.nZoom > sw.nZoomMin) --sw.nZoom;
  if (id == kViewZoomDefault) sw.nZoom = sw.nZoomDefault;
  // Zooming in at nZoomMax, or choosing the default when it is already set, gives false, as does
  // an unrelated id.
  return sw.nZoom != before;
}

// Level 0 is 100 %, level 3 gives 130 and level -2 gives 80.
int tGetZoomLevelPercentage(const tsCoreSwitches& switches) { return 100 + 10 * switches.nZoom; }

int tGetZoomLevelPercentage() { return tGetZoomLevelPercentage(tApp()->Switches()); }

bool tToggleStyleSet(tcDocument* doc) {
  if (!doc || doc->GetNumStyleSets() <= 1) return false;
  // With three style sets, index 2 wraps round to 0. The check above also keeps the modulo from
  // dividing by zero.
  doc->SetCurrentStyleSet((doc->GetCurrentStyleSet() + 1) % doc->GetNumStyleSets());
  return true;
}

int tHtmlEngineForMenuId(int id) {
  if (id == kViewHtmlWX) return 0;
  if (id == kViewHtmlIE) return 1;
  if (id == kViewHtmlWebView) return 2;
  return -1;
}

bool tStoreHtmlEngineChoice(wxConfigBase* config, int engine) {
  if (!config) return false;
  config->Write("/WebLayoutEngine/SelectedBrowserComponent", static_cast<long>(engine));
  config->Flush();
  return true;
}

int tChosenHtmlEngine(wxConfigBase* config) {
  long stored = 0;
  // A stored number goes through tMapWebLayoutEngine before use, while the running engine is
  // returned as it is. A null store and a missing entry both fall back to the running one.
  if (config && config->Read("/WebLayoutEngine/SelectedBrowserComponent", &stored)) return tMapWebLayoutEngine(stored);
  return tApp()->Switches().nWebLayoutEngine;
}

teDropAction tDroppedFileAction(const std::vector<std::wstring>& files, std::wstring& file) {
  // Cleared first, so that an empty drop can't leave a path from an earlier call in the caller's
  // string.
  file.clear();
  if (files.empty()) return tDropNothing;
  file = files.front();
  // Lower-casing lets "TEST.LUA" count as a script too. Any other extension, or none, is taken for
  // a document, and files after the first are ignored.
  return tStrToLower(tFilenameGetExt(file)) == L"lua" ? tDropRunScript : tDropOpenDocument;
}

std::wstring tDroppedScriptQuestion(const std::wstring& confirmText, const std::wstring& path) {
  return confirmText + L"\n\n" + path;
}
