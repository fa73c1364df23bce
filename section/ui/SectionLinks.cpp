// The section window's internal links: the click script, the dispatcher
// of the link words, the quick filters that links build and the window's
// user-filter list; tagging and match navigation.
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/utils.h>

#include "app/Controller.h"
#include "app/DocController.h"
#include "app/LinkCommands.h"
#include "app/NodeCommandItems.h"
#include "app/Privileges.h"
#include "app/SubtreeStats.h"
#include "app/ZVWindowList.h"
#include "common/DocumentHelpers.h"
#include "common/HtmlPages.h"
#include "common/PageHeader.h"
#include "common/RequestLoad.h"
#include "common/Services.h"
#include "common/UsageLog.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/misc/Shell.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/filter/Filter.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Users.h"
#include "fendcore/props/Properties.h"
#include "fendcore/props/Variant.h"
#include "fendcore/script/Lua.h"
#include "fendcore/script/Trust.h"
#include "fendcore/sort/SortedEntry.h"
#include "search/MarkupChecks.h"
#include "section/LinkFilters.h"
#include "common/Modify.h"
#include "fendcore/filter/TreeItem.h"
#include "section/ui/FilterPane.h"
#include "section/ui/SearchPane.h"
#include "common/ui/HtmlProvider.h"
#include "section/SectionModel.h"
#include "section/ui/Section.h"
#include "section/ui/SectionLinks.h"
#include "section/ui/ZVListCtrl.h"
#include "statistics/Statistics.h"
#include "statistics/StatsController.h"
#include "common/CommandRegistry.h"

namespace {

using loc::Tr;

// The data source whose trust decides over the document's scripts.
std::wstring DocumentSource(const tcDocument* doc) { return tDocumentScriptSource(doc); }

void NotAvailable(const tsLink& link) {
  kwLog(L"Link %ls: not a filter link", tLinkWordName(link.word));
}

// The main window above the section window, or null.
CFrameWindowBase* FrameOf(wxWindow* w) {
  for (; w; w = w->GetParent())
    if (CFrameWindowBase* f = dynamic_cast<CFrameWindowBase*>(w)) return f;
  return nullptr;
}

// The open section window that shows the section node, or null.
CSection* WindowOfSection(const tcNode* section) {
  for (int i = 0; i < tGetNumZVWindowsOfType(0); ++i)
    if (CSection* s = dynamic_cast<CSection*>(tGetZVWindowOfType(i, 0)))
      if (s->GetSectionNode() == section) return s;
  return nullptr;
}

std::vector<CSection*> TargetWindows(CSection* window) {
  std::vector<CZVWindowBase*> targets;
  tGetTargetSectionWindows(targets, window);
  std::vector<CSection*> out;
  for (CZVWindowBase* w : targets)
    if (CSection* s = dynamic_cast<CSection*>(w)) out.push_back(s);
  return out;
}

bool Confirm(const wchar_t* question, wxWindow* parent) {
  return tMessages().Ask(question, Tr("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, parent) ==
         wxYES;
}

}  // namespace

// ---------------------------------------------------------------- the click

bool CLinksPart::SectionLinkClick(CSection* window, const std::wstring& link) {
  if (!window) return false;
  const tcLanguage* section = window->IsSectionNode() ? static_cast<tcLanguage*>(window->GetSectionNode()) : nullptr;
  std::wstring script = section ? section->GetClickScript() : std::wstring();
  // The click script comes with the document: an untrusted document's
  // links dispatch as if it had none.
  const std::wstring source = DocumentSource(window->GetDocument());
  if (script.empty() || !tcLuaTrust::IsTrusted(source)) return window->Links().DispatchLink(link, true);
  size_t p = 0;
  while ((p = script.find(L"%n", p)) != std::wstring::npos) script.replace(p, 2, L"\n");
  std::wstring result;
  tLuaExecuteDocumentScript(source, script, result, "main", 2, "CSection", window, "string", link.c_str());
  return result == L"true" && window->Links().DispatchLink(link, true);
}

bool CLinksPart::PreviewLinkCallback(void* owner, const wchar_t* link) {
  return owner && link && SectionLinkClick(static_cast<CSection*>(owner), link);
}

// ---------------------------------------------------------------- the dispatcher

bool CLinksPart::DispatchLink(const std::wstring& link, bool fromPage) {
  tcDebugContext scope("CSection::OnLinkClicked");
  if (Host().Statistics().HandleLink(link)) return true;
  if (tHandleCommonLink(link)) return true;
  const tsLink l = tParseLink(link);
  // A script a document carries counts as the page it came with.
  fromPage = fromPage || tLuaIsSandboxed();
  switch (l.word) {
    case LINK_FILTERED:
      if (Host().GetNotebook() && Host().GetNotebook()->GetPageCount() > 4) Host().GetNotebook()->SetSelection(4);
      break;
    case LINK_FILTER_UNAPPLY:
      for (CSection* w : TargetWindows(&Host())) w->Filters().UnapplyFilterIfAny();
      break;
    case LINK_LUA_CMD: RunLinkScript(l.args, fromPage); break;
    case LINK_UI_CMD: {
      // A stored page's link names a command by the number it is stored
      // as; the page's own links name it (LINK_RUN_COMMAND).
      const int number = tStringToInt(l.args);
      kwLog(L"UI_CMD:%d", number);
      tCommands().PostStored(number, true);
      break;
    }
    case LINK_RUN_COMMAND: tCommands().Post(tToUTF8(l.args), true); break;
    case LINK_DOC_CMD: LinkDocCommand(l.args); break;
    case LINK_ELEMENT_COLLAPSED:
      if (tcEntry* selected = Model().SelectedEntry())
        if (tcNode* node = selected->FindDescendantByID(static_cast<uint32_t>(tStringToID(l.args))))
          Model().SelectNode(node, true);
      break;
    case LINK_ELEMENT:
    case LINK_ATTR:
    case LINK_SELECTTEXT:
    case LINK_PCATTR: LinkSelectNode(l); break;
    case LINK_SEARCH_TAG_ENTRY: LinkToggleTag(static_cast<uint32_t>(tStringToID(l.args))); break;
    case LINK_SEARCH_SHOW_UNIT:
      Host().Entries().SelectRowFromSearch(Model().Rows().FindUnitRow(static_cast<uint32_t>(tStringToID(l.args))));
      break;
    case LINK_SEARCH_SHOW_FIELDS:
      Host().Search().SearchWithFieldBreakdown();
      break;
    case LINK_SEARCH_AS_FILTER_HIDE:
    case LINK_SEARCH_AS_FILTER: Host().Search().LinkSearchAsFilter(l); break;
    case LINK_SEARCH_RESULTS_PAGE: Host().Search().LinkSearchResultsPage(l.args); break;
    case LINK_SEARCH_TAG_ALL:
    case LINK_SEARCH_UNTAG_ALL:
      // The page's own text, which later typing in the box does not change.
      Host().Search().SearchTag(l.word == LINK_SEARCH_TAG_ALL, Host().Search().LastSearchText());
      break;
    case LINK_FIX_REDUNDANTWHITESPACE: LinkFixRedundantWhitespace(l.args); break;
    case LINK_COMMAND_LAYOUT: Host().Commands().GenericCommandExperimentDo_Layout(l.args); break;
    case LINK_COMMAND_PREVIEW_AREA: Host().Commands().ICallMethod_Preview(tToUTF8(l.args).c_str(), {}); break;
    case LINK_FILTER_CHILD:
    case LINK_FILTER_PARSEERRORTYPE:
    case LINK_FILTER_CHILD_NUM:
    case LINK_FILTER_ELEMENT:
    case LINK_FILTER_NUM_LIST_ITEMS_COUNT:
    case LINK_FILTER_LIST_ITEM:
    case LINK_FILTER_NUMREFSCOUNT:
    case LINK_FILTER_REFTYPE:
    case LINK_FILTER_LIST:
    case LINK_FILTER_SIBLING_PATTERN_ADJACENT:
    case LINK_FILTER_SIBLING_PATTERN:
    case LINK_FILTER_CHILD_PATTERN_MULTI:
    case LINK_FILTER_CHILD_PATTERN:
    case LINK_FILTER_ATTRIBUTE_PATTERN:
    case LINK_FILTER_ATTRIBUTE:
    case LINK_FILTER_CLASS: LinkQuickFilter(l); break;
    case LINK_FIX_MISSINGCHILDRELATIONINDTD: LinkFixChildRelation(l.args); break;
    case LINK_FIX_ELEMENTORDERINDTD: LinkFixElementOrder(l.args); break;
    case LINK_ENTRY: LinkSelectEntry(static_cast<uint32_t>(tStringToID(l.args))); break;
    case LINK_SEARCH_STRING: Host().Entries().SelectBySearchString(wxString(l.args)); break;
    case LINK_STATS_FILTER_SUBTREE_EXCEPT:
    case LINK_STATS_FILTER_SUBTREE:
      if (tcController* controller = tController())
        controller->SubtreeStats().FilterTest(static_cast<unsigned>(tStringToInt(l.args)),
                                              l.word == LINK_STATS_FILTER_SUBTREE_EXCEPT);
      break;
    case LINK_STATS_SAVE: SaveStatistics(); break;
    case LINK_STATS_EXTENDED:
    case LINK_STATS:
      Host().Statistics().SetStatsFlag(tStringToInt(l.args) == 1 ? 1 : 0);
      Host().Statistics().ShowStatistics(l.word == LINK_STATS_EXTENDED);
      break;
    case LINK_COMMANDS_HEX: tDoCommandsHex(l.args); break;
    case LINK_MEDIA: LinkOpenMedia(l.text); break;
    case LINK_ANCHOR:
    case LINK_FILE: return false;
    case LINK_UNKNOWN:
      if (l.internal) break;
      // Only web and mail addresses leave the program; a local path or any
      // other scheme would start whatever the desktop binds to it.
      if (tIsWebOrMailAddress(link))
        tShellExecute(link, std::wstring());
      else
        kwLog(L"Link dropped: %ls", link.c_str());
      break;
  }
  return true;
}

void CLinksPart::SaveStatistics() {
  tcLog::LogStr("STATS_SAVE");
  if (!Host().GetDocument() || !Host().GetDocument()->GetDictionary()) return;
  const std::wstring path =
      tFileChoosers().SaveFile(std::wstring(), std::wstring(), L"Statistics.txt", L"*.txt|*.txt", &Host());
  if (path.empty()) return;
  tcBusyNoticeScope busy(Tr("GENERIC_PLEASEWAIT"));
  if (!tStatsSaveText(Host().GetDocument()->GetDictionary(), Host().GetSectionNode(), Host().IsSectionNode(), path))
    tMessageBox(tStrFormat(L"%ls: %ls", Tr("FILE_COULD_NOT_SAVE").c_str(), path.c_str()), Tr("MESSAGETITLE_ERROR"),
                wxOK | wxICON_ERROR);
}

void CLinksPart::RunLinkScript(const std::wstring& script, bool fromPage) {
  tcDebugContext scope("LUA_CMD");
  tcLog::LogStr("LUA_CMD:");
  std::wstring result;
  if (fromPage)
    tLuaExecuteDocumentScript(DocumentSource(Host().GetDocument()), script, result, "main", 0);
  else
    tLuaExecuteScriptFromString(script, result, "main", 0);
  kwLog(L"RET[%ls]", result.c_str());
}

void CLinksPart::LinkDocCommand(const std::wstring& args) {
  tcLog::LogStr("DOC_CMD");
  const std::vector<std::wstring> items = tSplitLinkArgs(args);
  if (items.empty()) return;
  const int command = tStringToInt(items[0]);
  std::vector<tcVariant> values;
  for (size_t i = 1; i < items.size(); ++i) values.emplace_back(tStringToInt(items[i]));
  kwLog(L"DOC_CMD:%d", command);
  tcDocController* dc = tController() ? tController()->GetDocController(Host().GetDocument()) : nullptr;
  if (dc) dc->DoDocCommand(command, values);
}

tcEntry* CLinksPart::LinkEntry(uint32_t id) const {
  const tcSectionModel& model = Model();
  if (model.SelectedEntry() && model.SelectedEntry()->GetID() == id) return model.SelectedEntry();
  return model.Section() ? model.Section()->FindEntryByID(id) : nullptr;
}

void CLinksPart::LinkSelectNode(const tsLink& l) {
  if (l.word == LINK_ELEMENT) {
    const uint32_t id = static_cast<uint32_t>(tStringToID(l.args));
    tcNode* node = Model().SelectedEntry() ? Model().SelectedEntry()->FindDescendantByID(id) : nullptr;
    if (!node && Model().WindowNode()) node = Model().WindowNode()->FindDescendantByID(id);
    tcEntry* entry = node ? tGetNodeEntry(node) : nullptr;
    if (entry) Host().Attributes().ShowNode(entry, node, 0, true, true);
    return;
  }
  int entryID = 0, nodeID = 0;
  std::wstring rest;
  tParseEntryNodeArg(l.args, entryID, nodeID, rest);
  tcEntry* entry = LinkEntry(static_cast<uint32_t>(entryID));
  if (l.word == LINK_ATTR) {
    if (tSoftAssert(nodeID != 0, __FILE__, __LINE__, "idElem!=0") || !entry) return;
    if (tcNode* node = entry->FindDescendantByID(static_cast<uint32_t>(nodeID)))
      Host().Attributes().ShowNode(entry, node, static_cast<uint32_t>(tStringToID(rest)), true, true);
    return;
  }
  if (l.word == LINK_PCATTR) {
    tcNode* node = entry ? entry->FindDescendantByID(static_cast<uint32_t>(nodeID)) : nullptr;
    if (node) Host().Attributes().ShowNode(entry, node, 0, true, true);
    return;
  }
  // SELECTTEXT: the k-th text child of the node, else the entry.
  if (entry) {
    tcNode* node = nodeID ? entry->FindDescendantByID(static_cast<uint32_t>(nodeID)) : nullptr;
    tcNode* text = node ? node->GetNthChildOfClassType(NODE_TEXTNODE, tStringToInt(rest)) : nullptr;
    Host().Attributes().ShowNode(entry, text ? text : entry, 0, true, true);
    return;
  }
  if (Host().IsSectionNode() && Host().GetDocument()) {
    for (int i = 0; i < Host().GetDocument()->GetNumSections(); ++i) {
      tcLanguage* section = Host().GetDocument()->GetSection(i);
      if (section == Host().GetSectionNode() || !section->FindEntryByID(static_cast<uint32_t>(entryID))) continue;
      if (CSection* w = WindowOfSection(section)) {
        w->Model().SelectEntry(static_cast<uint32_t>(entryID), true);
        if (CFrameWindowBase* frame = FrameOf(&Host())) frame->SetSelectedTabBySectionWindow(w);
      }
      return;
    }
  }
  tcLog::LogStr("Failed to find entry");
}

void CLinksPart::LinkSelectEntry(uint32_t id) {
  tcProperties* props = Host().GetDocument() ? Host().GetDocument()->GetProperties() : nullptr;
  if (props && props->GetBool(L"References", L"AllowRefsToAllSections", false)) {
    for (int i = 0; i < Host().GetDocument()->GetNumSections(); ++i) {
      tcLanguage* section = Host().GetDocument()->GetSection(i);
      if (!section->FindEntryByID(id)) continue;
      CSection* w = WindowOfSection(section);
      if (!w) break;
      w->Model().SelectEntry(id, true);
      if (CFrameWindowBase* frame = FrameOf(&Host())) frame->SetSelectedTabBySectionWindow(w);
      return;
    }
  }
  Model().SelectEntry(id, true);
}

void CLinksPart::LinkToggleTag(uint32_t id) {
  tcSectionModel& model = Model();
  tcEntry* entry = model.Section() ? model.Section()->FindEntryByID(id) : nullptr;
  if (!entry) return;
  const bool tagged = !model.IsTagged(entry);
  if (tagged)
    model.Tag(entry);
  else
    model.Untag(entry);
  // The results page shows the tag as its cell's border.
  Host().Search().MarkResultTagged(id, tagged);
}

void CLinksPart::LinkOpenMedia(const std::wstring& text) {
  const tcDictionary* root = Host().GetDocument() ? Host().GetDocument()->GetDictionary() : nullptr;
  const std::wstring path = root ? tMediaLinkPath(root->GetDocumentSoundPath(), text) : std::wstring();
  if (path.empty()) {
    kwLog(L"Media link refused: %ls", text.c_str());
    return;
  }
  tShellExecute(path, std::wstring());
}

// ---------------------------------------------------------------- structure fixes

void CLinksPart::LinkFixChildRelation(const std::wstring& args) {
  if (!Host().GetDocument() || !tUserHasPrivilege(PRIV_STRUCTURE, Host().GetDocument())) return;
  int parentID = 0, childID = 0;
  tParseChildRelationArgs(args, parentID, childID);
  tcDTD* dtd = Host().GetDocument()->GetDTD();
  tcElement* pParent = dtd->GetElementByID(static_cast<uint32_t>(parentID));
  tcElement* pChild = dtd->GetElementByID(static_cast<uint32_t>(childID));
  if (tSoftAssert(pParent != nullptr, __FILE__, __LINE__, "pParent!=NULL")) return;
  if (tSoftAssert(pChild != nullptr, __FILE__, __LINE__, "pChild!=NULL")) return;
  if (!Confirm(L"Are you sure you want to change this child relation in the DTD?", &Host())) return;
  kwLog(L"FixMissingChildRelation: %d %d", parentID, childID);
  if (pParent->FindChildByID(pChild->GetID()) >= 0) return;
  pParent->AddChildElement(pChild, CHILD_ZEROORMORE, 0);
  Evt_ElementChildRelationsChanged.Trigger(nullptr, pParent);
  tDTDStructureHasChanged(Host().GetDocument(), true, dtd);
}

void CLinksPart::LinkFixElementOrder(const std::wstring& args) {
  if (!Host().GetDocument() || !tUserHasPrivilege(PRIV_STRUCTURE, Host().GetDocument())) return;
  int parentID = 0, afterID = 0, moveID = 0;
  tParseElementOrderArgs(args, parentID, afterID, moveID);
  tcDTD* dtd = Host().GetDocument()->GetDTD();
  tcElement* pParent = dtd->GetElementByID(static_cast<uint32_t>(parentID));
  tcElement* pMoveThis = dtd->GetElementByID(static_cast<uint32_t>(moveID));
  tcElement* pAfterThis = dtd->GetElementByID(static_cast<uint32_t>(afterID));
  if (tSoftAssert(pParent != nullptr, __FILE__, __LINE__, "pParent!=NULL")) return;
  if (tSoftAssert(pMoveThis != nullptr, __FILE__, __LINE__, "pMoveThis!=NULL")) return;
  if (tSoftAssert(pAfterThis != nullptr, __FILE__, __LINE__, "pAfterThis!=NULL")) return;
  int nCurIndex = pParent->FindChildByID(pMoveThis->GetID());
  const int nOtherIndex = pParent->FindChildByID(pAfterThis->GetID());
  if (tSoftAssert(nCurIndex != -1, __FILE__, __LINE__, "nCurIndex!=-1")) return;
  if (tSoftAssert(nOtherIndex != -1, __FILE__, __LINE__, "nOtherIndex!=-1")) return;
  if (!Confirm(L"Are you sure you want to change child element ordering in the DTD?", &Host())) return;
  kwLog(L"%d %d (%d)", nCurIndex, nOtherIndex, pParent->GetNumChildElements());
  if (nCurIndex > nOtherIndex) return;
  for (; nCurIndex < nOtherIndex; ++nCurIndex) pParent->SwopChildElements(nCurIndex, nCurIndex + 1);
  // The new order must reach the next save.
  tDTDStructureHasChanged(Host().GetDocument(), true, dtd);
}

// ---------------------------------------------------------------- quick filters






void CLinksPart::LinkQuickFilter(const tsLink& l) {
  const std::vector<CSection*> targets = TargetWindows(&Host());
  if (tIsBuildingFilterWord(l.word)) {
    for (CSection* w : targets) {
      tcFilter* f = tNewLinkFilter(Host().GetDocument(), l);
      if (!f) return;  // the arguments do not resolve: no window gets one
      w->Filters().ApplyNewUserFilter(f);
    }
    return;
  }
  if (tIsReadyFilterWord(l.word)) {
    for (CSection* w : targets) w->Filters().ApplyReadyFilter(l);
    return;
  }
  const std::vector<std::wstring> items = tSplitLinkArgs(l.args);
  if (l.word == LINK_FILTER_SIBLING_PATTERN_ADJACENT) {
    if (items.size() != 4) return;
    for (CSection* w : targets)
      tStatsFilterSiblingPatternAdjacent(Host().GetDocument(), &w->Statistics(), tStringToInt(items[0]),
                                         tStringToID(items[1]), tStringToInt(items[2]), tStringToID(items[3]));
    return;
  }
  if (l.word == LINK_FILTER_SIBLING_PATTERN) {
    if (items.empty()) return;
    std::vector<int> ids;
    for (const std::wstring& id : items) ids.push_back(tStringToID(id));
    for (CSection* w : targets) tStatsFilterSiblingPattern(Host().GetDocument(), &w->Statistics(), ids);
    return;
  }
  if (l.word == LINK_FILTER_CLASS) {
    // The error check's two filters, by class name; any other name builds none.
    for (CSection* w : targets) {
      tcFilter* f = nullptr;
      if (l.args == L"tcFilterMarkupOrBracketError")
        f = new tcFilterMarkupOrBracketError();
      else if (l.args == L"tcFilterRedundantWhitespace")
        f = new tcFilterRedundantWhitespace();
      if (!f) return;
      w->Filters().ApplyNewUserFilter(f);
    }
    return;
  }
  NotAvailable(l);
}

void CLinksPart::LinkFixRedundantWhitespace(const std::wstring& args) {
  tcDebugContext scope("FixRedundantWhitespace");
  if (!Host().IsSectionNode()) return;
  tcLanguage* section = static_cast<tcLanguage*>(Host().GetSectionNode());
  const bool all = args == L"ALL";
  auto fix = [&](tcEntry* entry) {
    if (!entry || !tCheckRedundantWhitespace(Host().GetDocument(), entry, false)) return;
    teChangedStatus status = CHANGED_NONE;
    if (!tRequestModify(entry, status, all ? 1 : 0, &Host())) {
      Model().AfterRefusedEdit(entry, status);
      return;
    }
    if (tCheckRedundantWhitespace(Host().GetDocument(), entry, true)) Model().EntryChangedHere(entry, true);
  };
  if (!all) {
    fix(LinkEntry(static_cast<uint32_t>(tStringToID(args))));
    return;
  }
  wxBusyCursor busy;
  tcDebugContext allScope("All");
  for (int i = 0; i < section->GetNumEntries(); ++i) fix(section->GetEntry(i));
}

// ---------------------------------------------------------------- tags and matches




