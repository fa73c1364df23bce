#include "frame/FrameCommandTable.h"

#include <wx/confbase.h>

#include "app/Options.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/events/Events.h"
#include "fendcore/model/Document.h"
#include "common/CommandIds.h"
#include "fendcore/app/AppContext.h"

using namespace frameid;

const wchar_t* const kCharacterWebPage = L"https://unicode-table.com/en/";
const char* const kCharacterWebPageName = "unicode-table.com";

namespace {
constexpr teFrameUsage N = tFrameUsageNone, U = tFrameUsageUi, C = tFrameUsageCmd;
constexpr teFrameNeed Any = tFrameNeedNothing, Doc = tFrameNeedDocument, Win = tFrameNeedSectionWindow,
                      Ent = tFrameNeedEntry;

std::vector<tsFrameCommandRow> BuildRows() {
  std::vector<tsFrameCommandRow> rows = {
      // Edit and Entry.
      {kEditFind, "OnEditFind", U, nullptr, "Find", Any},
      {kEditRestore, "OnEditRestore", U, nullptr, "Restore", Ent},
      {kEditReplace, "OnEditReplace", U, nullptr, "Replace", Any},
      {kEditNextFilterMatch, "OnCommand", N, nullptr, nullptr, Win},
      {kEditTag, "OnTagEntry", U, nullptr, "Tag", Win},
  };
  for (int id = kEditTagAllSections; id <= kEditTagCommandLast; ++id)
    rows.push_back({id, "OnCommand", N, nullptr, nullptr, Any});
  const std::vector<tsFrameCommandRow> more = {
      {kEditShowTagged, "OnShowTagged", U, nullptr, nullptr, Any},
      {kEditNextTagged, "OnNextTagged", U, nullptr, nullptr, Win},
      {kEditViewTagged, "OnCommand", N, nullptr, nullptr, Win},
      {kEditBold, "OnBold", U, nullptr, nullptr, Win},
      {kEditItalics, "OnItalics", U, nullptr, nullptr, Win},
      {kEditUnderline, "OnUnderline", U, nullptr, nullptr, Win},
      {kEditPasteExamples, "OnCommand", N, nullptr, nullptr, Win},
      {kEditCopyEntryList, "OnCommand", N, nullptr, nullptr, Win},
      {kEditCopyLemmaSign, "OnEditCopyLemmaSign", U, nullptr, "CopyLS", Ent},
      {kEditCopyArticle, "OnEditCopyArticle", U, nullptr, "CopyEntry", Ent},
      {kEditCopyArticleHTML, "OnEditCopyArticleHTML", U, nullptr, "CopyHTML", Ent},
      {kEditCopyEntryXML, "OnCommand", N, nullptr, nullptr, Win},
      {kEntryNew, "OnEntryNew", U, nullptr, "ENew", Win},
      {kEntryDuplicate, "OnEntryDuplicate", U, nullptr, "EDup", Win},
      {kEntryDelete, "OnEntryDelete", U, nullptr, "EDel", Win},
      {kEntryDeleteTagged, "OnCmdDeleteTagged", U, nullptr, "DelT", Doc},
      {kEntryToggleIncomplete, "OnEntryToggleIncomplete", U, nullptr, nullptr, Win},
      {kEntryFirst, "OnEntryFirst", U, nullptr, "EFir", Win},
      {kEntryPrevious, "OnEntryPrevious", N, nullptr, "EPre", Win},
      {kEntryNext, "OnEntryNext", N, nullptr, "ENex", Win},
      {kEntryLast, "OnEntryLast", U, nullptr, "ELas", Win},
      {kEntryWebSearch, "OnEntryWebSearch", U, nullptr, nullptr, Win},
      {kEntryImageSearch, "OnEntryImageSearch", U, nullptr, nullptr, Win},
      // Format.
      {kFormatStyles, "OnFormatStyles", U, nullptr, nullptr, Doc},
      {kFormatShowWhitespace, "OnFormatShowWhitespace", U, nullptr, nullptr, Any},
      {kFormatLoadColourScheme, "OnFormatLoadColourScheme", U, nullptr, nullptr, Doc},
      {kFormatSaveColourScheme, "OnFormatSaveColourScheme", U, nullptr, nullptr, Doc},
      {kFormatHighlightUndefinedTEs, "OnFormatHighlightUndefinedTEs", U, nullptr, nullptr, Any},
      {kFormatHighlightUndefinedEx, "OnFormatHighlightUndefinedEx", U, nullptr, nullptr, Any},
      {kFormatHighlightDuplicates, "OnFormatHighlightDuplicates", U, nullptr, nullptr, Any},
      {kFormatHighlightSelected, "OnFormatHighlightSelected", U, nullptr, nullptr, Any},
      {kFormatClickToSelect, "OnFormatClickToSelect", U, nullptr, nullptr, Any},
      {kFormatPreviewSelectedOnly, "OnFormatPreviewSelectedOnly", U, nullptr, nullptr, Any},
      {kFormatPreviewSelectedSubtree, "OnFormatPreviewSelectedSubtree", U, nullptr, nullptr, Any},
      {kFormatUnderlineLinks, "OnFormatUnderlineHyperlinks", U, nullptr, nullptr, Any},
      {kFormatShowAll, "OnFormatShowAll", U, nullptr, nullptr, Any},
      {kFormatPreviewAllStyleSets, "OnFormatPreviewAllStyleSets", U, nullptr, nullptr, Any},
      {kFormatToggleStyleSet, "OnFormatToggleStyleSet", U, nullptr, nullptr, Doc},
      // View (the status bar has its own handler).
      {kViewToggleLinkedView, "OnViewToggleLinkedView", U, nullptr, "Linked", Any},
      {kViewLinkedViewTE, "OnCommand", N, nullptr, nullptr, Any},
      {kViewToggleXML, "OnCommand", N, nullptr, nullptr, Any},
      {kViewFanouts, "OnViewFanouts", U, nullptr, "Fanouts", Any},
      {kViewFullscreen, "OnViewToggleFullscreen", U, nullptr, nullptr, Any},
      {kViewHtmlWX, "OnViewHtmlWX", U, nullptr, nullptr, Any},
      {kViewHtmlWebView, "OnViewHtmlWXWebkit", U, nullptr, nullptr, Any},
      {kViewHtmlIE, "OnViewHtmlIE", U, nullptr, nullptr, Any},
      {kViewAttributeColours, "OnViewUseColoursInAttributesWindow", U, nullptr, nullptr, Any},
      {kViewWideToolsWindow, "OnViewWideToolsWindow", U, nullptr, nullptr, Any},
      {kViewTreeDragAndDrop, "OnViewTreeViewDragAndDrop", U, nullptr, nullptr, Any},
      {kViewToggleTree, "OnViewToggleTree", U, nullptr, nullptr, Any},
      {kViewTreeView, "OnViewTreeView", U, nullptr, nullptr, Win},
      {kViewFocusPreview, "OnCommand", N, nullptr, nullptr, Win},
      {kViewZoomDefault, "OnViewZoomDefault", U, nullptr, nullptr, Any},
      {kViewZoomIn, "OnViewZoomIn", U, nullptr, nullptr, Any},
      {kViewZoomOut, "OnViewZoomOut", U, nullptr, nullptr, Any},
      // Tools (word counts and the replace-as-you-type items have their own
      // handlers).
      {kPreferences, "OnToolsOptions", U, nullptr, nullptr, Any},
      {kToolsCharacter, "OnToolsCharacterInformation", U, nullptr, nullptr, Any},
      {kToolsCharacterWebsite, "OnCommand", C, kCharacterWebPageName, nullptr, Any},
      {kToolsAdministration, "OnToolsAdministration", U, nullptr, nullptr, Doc},
      {kToolsSpellCheck, "OnCommand", N, nullptr, nullptr, Any},
      {kToolsInstallExtensions, "OnCommand", N, nullptr, nullptr, Any},
      {kToolsGetExtensions, "OnCommand", N, nullptr, nullptr, Any},
      {kToolsShowExtensions, "OnCommand", N, nullptr, nullptr, Any},
      {kToolsWordIntegration, "OnToolsMSWordIntegration", U, nullptr, nullptr, Any},
      // Window (the other Window items are handled with the arrangement).
      {kSectionsChanged, "OnCommand", N, nullptr, nullptr, Any},
      // Others of the generic handler.
      {kFileMultiDocument, "OnCommand", N, nullptr, nullptr, Any},
      {kHamburgerMenu, "OnCommand", N, nullptr, nullptr, Any},
  };
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

std::vector<tsFrameOption> BuildOptions() {
  tcEvent* fonts = &Evt_OptionsFontsChanged;
  tcEvent* layout = &Evt_OptionsLayoutChanged;
  tcEvent* preview = &Evt_PreviewOptionChanged;
  return {
      {kViewAttributeColours, &COptions::UseColoursInAttributesWindow, L"UseColoursInAttributesWindow", fonts, true},
      {kViewWideToolsWindow, &COptions::WideToolsWindow, L"WideToolsWindow", layout, true},
      {kViewTreeDragAndDrop, &COptions::TreeViewDragAndDrop, L"TreeViewDragAndDrop", nullptr, true},
      {kFormatPreviewSelectedOnly, &COptions::PreviewSelectedOnly, L"PreviewSelectedOnly", preview, true},
      {kFormatPreviewSelectedSubtree, &COptions::PreviewSelectedSubtree, L"PreviewSelectedSubtree", preview, true},
      {kFormatUnderlineLinks, &COptions::UnderlineLinks, L"UnderlineLinks", preview, true},
      {kFormatPreviewAllStyleSets, &COptions::PreviewAllStyleSets, L"PreviewAllStyleSets", preview, true},
      {kFormatHighlightSelected, &COptions::HighlightSelected, L"HighlightSelected", preview, true},
      {kFormatClickToSelect, &COptions::ClickToSelect, L"ClickToSelect", preview, true},
      {kViewFanouts, &COptions::ViewFanouts, nullptr, preview, true},
      {kFormatShowAll, &COptions::ShowAll, nullptr, preview, false},
      {kEditShowTagged, &COptions::ShowTagged, nullptr, preview, true},
      {kFormatHighlightUndefinedTEs, &COptions::HighlightUndefinedTEs, nullptr, preview, true},
      {kFormatHighlightUndefinedEx, &COptions::HighlightUndefinedEx, nullptr, preview, true},
      {kFormatHighlightDuplicates, &COptions::HighlightDuplicates, nullptr, preview, true},
  };
}
}  // namespace

const std::vector<tsFrameCommandRow>& tFrameCommandRows() {
  static const std::vector<tsFrameCommandRow> rows = BuildRows();
  return rows;
}

namespace {
// The first record of the list with that id, or null.
template <class T>
const T* FindById(const std::vector<T>& list, int id) {
  for (const T& item : list)
    if (item.id == id) return &item;
  return nullptr;
}
}  // namespace

const tsFrameCommandRow* tFindFrameCommand(int id) { return FindById(tFrameCommandRows(), id); }

std::string tFrameCommandUsageLine(const tsFrameCommandRow& row) {
  if (row.usage == tFrameUsageUi) return std::string("ui,CFrameWindow::") + row.handler;
  if (row.usage == tFrameUsageCmd && row.usageName) return std::string("cmd,") + row.usageName;
  return std::string();
}

const std::vector<tsFrameOption>& tFrameOptions() {
  static const std::vector<tsFrameOption> options = BuildOptions();
  return options;
}

const tsFrameOption* tFindFrameOption(int id) { return FindById(tFrameOptions(), id); }

bool tFlipFrameOption(const tsFrameOption& option) {
  bool& flag = g_Options.*(option.flag);
  flag = !flag;
  if (option.save) SaveOptions();
  return flag;
}

bool tFrameZoom(int id) {
  tsCoreSwitches& sw = tApp()->Switches();
  const int before = sw.nZoom;
  if (id == kViewZoomIn && sw.nZoom < sw.nZoomMax) ++sw.nZoom;
  if (id == kViewZoomOut && sw.nZoom > sw.nZoomMin) --sw.nZoom;
  if (id == kViewZoomDefault) sw.nZoom = sw.nZoomDefault;
  return sw.nZoom != before;
}

int tGetZoomLevelPercentage() { return 100 + 10 * tApp()->Switches().nZoom; }

bool tToggleStyleSet(tcDocument* doc) {
  if (!doc || doc->GetNumStyleSets() <= 1) return false;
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

teDropAction tDroppedFileAction(const std::vector<std::wstring>& files, std::wstring& file) {
  file.clear();
  if (files.empty()) return tDropNothing;
  file = files.front();
  return tStrToLower(tFilenameGetExt(file)) == L"lua" ? tDropRunScript : tDropOpenDocument;
}

std::wstring tDroppedScriptQuestion(const std::wstring& confirmText, const std::wstring& path) {
  return confirmText + L"\n\n" + path;
}
