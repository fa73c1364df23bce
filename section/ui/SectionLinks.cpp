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
#include "fendcore/io/DocumentTrust.h"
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

#include <cctype>
#include <functional>

namespace {

using loc::Tr;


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
  const tsTrustSubject subject = tDocumentTrustSubject(window->GetDocument());
  if (script.empty() || !tcLuaTrust::IsTrusted(subject)) return window->Links().DispatchLink(link, true);
  size_t p = 0;
  while ((p = script.find(L"%n", p)) != std::wstring::npos) script.replace(p, 2, L"\n");
  std::wstring result;
  tLuaExecuteDocumentScript(subject, script, result, "main", 2, "CSection", window, "string", link.c_str());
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
  if (tIsLinkWord(l.word)) {
    // The link's word is a command of the window, run on it.
    tcCommandRegistry& registry = tCommands();
    tcCommandRegistry::tcTargetScope chosen(registry, &Host(), fromPage);
    registry.RunLink(tLinkWordName(l.word), l.args);
    return true;
  }
  // The links that are no word of the window's: a media file opens, the
  // view follows an anchor or a file, an internal word nobody knows does
  // nothing, and only web and mail addresses leave the program (a local path
  // or any other scheme would start whatever the desktop binds to it).
  if (l.word == LINK_MEDIA) {
    LinkOpenMedia(l.text);
  } else if (l.word == LINK_ANCHOR || l.word == LINK_FILE) {
    return false;
  } else if (!l.internal) {
    if (tIsWebOrMailAddress(link))
      tShellExecute(link, std::wstring());
    else
      kwLog(L"Link dropped: %ls", link.c_str());
  }
  return true;
}

CLinksPart::CLinksPart(CSection& host) : CSectionPart(host) { tAddSectionCommands(this, "links", &DeclareCommands); }

CLinksPart::~CLinksPart() { tRemoveSectionCommands(this, "links"); }

namespace {

// A link word's command: it runs on the window whose page the link is on
// (tSectionCommandTarget), with the link's argument text.
void LinkCommand(tcCommandDeclarations& d, teLinkWord word, teArgumentKind kind,
                 std::function<void(CSection& window, const tsLink& link, const tsCommandContext& c)> run) {
  std::wstring name = tLinkWordName(word);
  std::string command = "link.";
  for (wchar_t ch : name) command += ch == L'/' ? '.' : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  d.Add(command).Link(name).When([](const tsCommandState&) { return tSectionCommandTarget() != nullptr; });
  d.RunWith(
      [word, run](const tsCommandContext& c, const tsCommandArguments& a) {
        CSection* window = tSectionCommandTarget();
        if (!window) return;
        tsLink l;
        l.word = word;
        l.internal = true;
        l.args = a.Text(0);
        run(*window, l, c);
      },
      {kind}, 0);
}

uint32_t IdOf(const tsLink& l) { return static_cast<uint32_t>(tStringToID(l.args)); }

}  // namespace

void CLinksPart::DeclareCommands(tcCommandDeclarations& d) {
  using K = teArgumentKind;
  typedef const tsCommandContext& C;
  LinkCommand(d, LINK_FILTERED, K::Text, [](CSection& w, const tsLink&, C) {
    if (w.GetNotebook() && w.GetNotebook()->GetPageCount() > 4) w.GetNotebook()->SetSelection(4);
  });
  LinkCommand(d, LINK_FILTER_UNAPPLY, K::Text, [](CSection& w, const tsLink&, C) {
    for (CSection* t : TargetWindows(&w)) t->Filters().UnapplyFilterIfAny();
  });
  LinkCommand(d, LINK_LUA_CMD, K::Text,
              [](CSection& w, const tsLink& l, C c) { w.Links().RunLinkScript(l.args, c.fromPage); });
  // A stored page's link names a command by the number it is stored as;
  // the page's own links name it (RUN_COMMAND, with its arguments).
  LinkCommand(d, LINK_UI_CMD, K::Text, [](CSection&, const tsLink& l, C) {
    const int number = tStringToInt(l.args);
    kwLog(L"UI_CMD:%d", number);
    tCommands().PostStored(number, true);
  });
  // The window's own commands run at once, as its menus run them; any
  // other (the main window's) once the link's callback has returned, as it
  // may close the window whose page this is.
  LinkCommand(d, LINK_RUN_COMMAND, K::Text, [](CSection& w, const tsLink& l, C) {
    std::string name;
    std::vector<std::wstring> arguments;
    if (!tCommandOfLink(l.args, name, arguments)) return;
    tcCommandRegistry& registry = tCommands();
    const tsCommand* command = registry.Find(name);
    if (command && tIsSectionCommand(*command))
      registry.Run(name, tsCommandArguments(arguments), true);
    else
      registry.Post(name, tsCommandArguments(arguments), true, &w);
  });
  LinkCommand(d, LINK_DOC_CMD, K::Text, [](CSection& w, const tsLink& l, C) { w.Links().LinkDocCommand(l.args); });
  LinkCommand(d, LINK_ELEMENT_COLLAPSED, K::Text, [](CSection& w, const tsLink& l, C) {
    if (tcEntry* selected = w.Model().SelectedEntry())
      if (tcNode* node = selected->FindDescendantByID(IdOf(l))) w.Model().SelectNode(node, true);
  });
  for (teLinkWord word : {LINK_ELEMENT, LINK_ATTR, LINK_SELECTTEXT, LINK_PCATTR})
    LinkCommand(d, word, K::Text, [](CSection& w, const tsLink& l, C) { w.Links().LinkSelectNode(l); });
  LinkCommand(d, LINK_SEARCH_TAG_ENTRY, K::Text, [](CSection& w, const tsLink& l, C) { w.Links().LinkToggleTag(IdOf(l)); });
  LinkCommand(d, LINK_SEARCH_SHOW_UNIT, K::Text, [](CSection& w, const tsLink& l, C) {
    w.Entries().SelectRowFromSearch(w.Model().Rows().FindUnitRow(IdOf(l)));
  });
  LinkCommand(d, LINK_SEARCH_SHOW_FIELDS, K::Text,
              [](CSection& w, const tsLink&, C) { w.Search().SearchWithFieldBreakdown(); });
  for (teLinkWord word : {LINK_SEARCH_AS_FILTER_HIDE, LINK_SEARCH_AS_FILTER})
    LinkCommand(d, word, K::Text, [](CSection& w, const tsLink& l, C) { w.Search().LinkSearchAsFilter(l); });
  LinkCommand(d, LINK_SEARCH_RESULTS_PAGE, K::Text,
              [](CSection& w, const tsLink& l, C) { w.Search().LinkSearchResultsPage(l.args); });
  // The page's own text, which later typing in the box does not change.
  for (teLinkWord word : {LINK_SEARCH_TAG_ALL, LINK_SEARCH_UNTAG_ALL})
    LinkCommand(d, word, K::Text, [](CSection& w, const tsLink& l, C) {
      w.Search().SearchTag(l.word == LINK_SEARCH_TAG_ALL, w.Search().LastSearchText());
    });
  LinkCommand(d, LINK_FIX_REDUNDANTWHITESPACE, K::Text,
              [](CSection& w, const tsLink& l, C) { w.Links().LinkFixRedundantWhitespace(l.args); });
  LinkCommand(d, LINK_COMMAND_LAYOUT, K::Text,
              [](CSection& w, const tsLink& l, C) { w.Commands().GenericCommandExperimentDo_Layout(l.args); });
  // The preview-area command of the link's name.
  LinkCommand(d, LINK_COMMAND_PREVIEW_AREA, K::Text, [](CSection& w, const tsLink& l, C) {
    tcCommandRegistry::tcTargetScope chosen(tCommands(), &w);
    tCommands().Run("preview_area." + tToUTF8(l.args));
  });
  for (teLinkWord word :
       {LINK_FILTER_CHILD, LINK_FILTER_PARSEERRORTYPE, LINK_FILTER_CHILD_NUM, LINK_FILTER_ELEMENT,
        LINK_FILTER_NUM_LIST_ITEMS_COUNT, LINK_FILTER_LIST_ITEM, LINK_FILTER_NUMREFSCOUNT, LINK_FILTER_REFTYPE,
        LINK_FILTER_LIST, LINK_FILTER_SIBLING_PATTERN_ADJACENT, LINK_FILTER_SIBLING_PATTERN,
        LINK_FILTER_CHILD_PATTERN_MULTI, LINK_FILTER_CHILD_PATTERN, LINK_FILTER_ATTRIBUTE_PATTERN,
        LINK_FILTER_ATTRIBUTE, LINK_FILTER_CLASS})
    LinkCommand(d, word, K::Text, [](CSection& w, const tsLink& l, C) { w.Links().LinkQuickFilter(l); });
  LinkCommand(d, LINK_FIX_MISSINGCHILDRELATIONINDTD, K::Text,
              [](CSection& w, const tsLink& l, C) { w.Links().LinkFixChildRelation(l.args); });
  LinkCommand(d, LINK_FIX_ELEMENTORDERINDTD, K::Text,
              [](CSection& w, const tsLink& l, C) { w.Links().LinkFixElementOrder(l.args); });
  LinkCommand(d, LINK_ENTRY, K::Text, [](CSection& w, const tsLink& l, C) { w.Links().LinkSelectEntry(IdOf(l)); });
  LinkCommand(d, LINK_SEARCH_STRING, K::Text,
              [](CSection& w, const tsLink& l, C) { w.Entries().SelectBySearchString(wxString(l.args)); });
  for (teLinkWord word : {LINK_STATS_FILTER_SUBTREE_EXCEPT, LINK_STATS_FILTER_SUBTREE})
    LinkCommand(d, word, K::Text, [](CSection&, const tsLink& l, C) {
      if (tcController* controller = tController())
        controller->SubtreeStats().FilterTest(static_cast<unsigned>(tStringToInt(l.args)),
                                              l.word == LINK_STATS_FILTER_SUBTREE_EXCEPT);
    });
  LinkCommand(d, LINK_STATS_SAVE, K::Text, [](CSection& w, const tsLink&, C) { w.Links().SaveStatistics(); });
  for (teLinkWord word : {LINK_STATS_EXTENDED, LINK_STATS})
    LinkCommand(d, word, K::Text, [](CSection& w, const tsLink& l, C) {
      w.Statistics().SetStatsFlag(tStringToInt(l.args) == 1 ? 1 : 0);
      w.Statistics().ShowStatistics(l.word == LINK_STATS_EXTENDED);
    });
  // A stored page's command list: each item the method of a live interface.
  LinkCommand(d, LINK_COMMANDS_HEX, K::Text, [](CSection&, const tsLink& l, C) { tDoCommandsHex(l.args); });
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
    tLuaExecuteDocumentScript(tDocumentTrustSubject(Host().GetDocument()), script, result, "main", 0);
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
  const bool tagged = !model.Marks().IsTagged(entry);
  if (tagged)
    model.Marks().Tag(entry);
  else
    model.Marks().Untag(entry);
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




