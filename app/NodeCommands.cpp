#include "app/NodeCommands.h"

#include <cctype>
#include "app/SectionWindowOps.h"
#include "common/DocumentHelpers.h"
#include "editing/NodeEdits.h"
#include "editing/StructureCommands.h"
#include "app/Preferences.h"
#include "common/Services.h"

#include <cstring>
#include <map>
#include <memory>

#include "app/ParserSearch.h"
#include "app/Controller.h"
#include "app/ControllerCommands.h"
#include "app/SubtreeStats.h"
#include "app/TagStatistics.h"
#include "common/CommandRegistry.h"
#include "common/Modify.h"
#include "common/Privileges.h"
#include "common/Reporters.h"
#include "common/RequestLoad.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/registry/LiveObjects.h"


namespace {

// Accepts null, so a missing sibling can be passed in directly.
bool IsElement(const tcNode* n) { return n && n->GetElement() && n->IsElementNode(); }

void DeleteFromDoc(tcDocument* doc, tcNode* node) {
  if (doc) {
    doc->DeleteTreeFromDoc(node);
    doc->DeleteTreeFromMem(node);
    doc->SetDirty();
  } else {
    if (node->GetParent()) node->RemoveNode();
    tDeleteNode(node);
  }
}

std::wstring Dec(long v) { return std::to_wstring(v); }

}  // namespace

bool tcNodeActionMergeNext::CanApply(tcDocument*, tcNode* node) {
  return node && node->GetNext() && IsElement(node) && IsElement(node->GetNext());
}

// Moves the next sibling's children to the end of this node, then deletes the emptied sibling.
// Taking index 0 each time keeps their order: [a, b] and [c, d] become [a, b, c, d]. The move has
// to come first, since deleting the sibling frees whatever is still under it.
tcVariant tcNodeActionMergeNext::Apply(tcDocument* doc, tcNode* node) {
  if (node && IsElement(node) && node->GetNext()) {
    tcNode* next = node->GetNext();
    while (next->GetNumChildren() > 0) node->AddChildLast(next->RemoveChildByIndex(0));
    DeleteFromDoc(doc, next);
  }
  return tcVariant(true);
}

bool tcNodeActionMergePrev::CanApply(tcDocument*, tcNode* node) {
  return node && node->GetPrevious() && IsElement(node) && IsElement(node->GetPrevious());
}

// The mirror case: here the node given is the one that disappears and its previous sibling
// survives, so callers must not touch the node afterwards.
tcVariant tcNodeActionMergePrev::Apply(tcDocument* doc, tcNode* node) {
  tcNode* prev = node ? node->GetPrevious() : nullptr;
  if (node && node->GetNumChildren() > 0 && IsElement(prev)) {
    while (node->GetNumChildren() > 0) prev->AddChildLast(node->RemoveChildByIndex(0));
    DeleteFromDoc(doc, node);
  }
  return tcVariant(true);
}

bool tcNodeActionReplaceWith::CanApply(tcDocument*, tcNode*) { return true; }

// The result is a pointer variant holding the new node, or a null pointer when the document, node
// or element is missing. tReplaceNodeWith relies on this to tell whether anything was replaced.
tcVariant tcNodeActionReplaceWith::Apply(tcDocument* doc, tcNode* node) {
  tcNode* n = nullptr;
  if (doc && node && m_pElement) {
    n = tDoReplaceNode(doc, node, m_pElement);
    tNodeReplaced(doc, n);
  }
  return tcVariant(n);
}

std::wstring tNodeInfoText(const tcNode* node) {
  if (!node) return std::wstring();
  std::map<std::wstring, std::wstring> v;
  std::vector<tcNode*> all;
  node->GetAllDescendants(all);
  int text = 0, cdata = 0;
  for (const tcNode* n : all) {
    text += n->GetClassType() == NODE_TEXTNODE;
    cdata += n->GetClassType() == NODE_CDATA;
  }
  v[L"Index (1-based)"] = Dec(node->FindOurIndex() + 1);
  v[L"ID"] = Dec((long)node->GetID());
  v[L"Children"] = Dec(node->GetNumChildren());
  v[L"Descendants (excl. self)"] = Dec((long)all.size());
  v[L"Text nodes"] = Dec(text);
  v[L"CDATA nodes"] = Dec(cdata);
  v[L"Element"] = IsElement(node) ? node->GetElement()->GetName() : std::wstring();
  const tcNode* p = node->GetParent();
  v[L"ParentElement"] = !p ? L"nil" : (p->GetElement() ? p->GetElement()->GetName() : L"?");
  v[L"ParentNumChildren"] = p ? Dec(p->GetNumChildren()) : L"-";
  v[L"ParentID"] = p ? Dec((long)p->GetID()) : L"-";
  v[L"Class"] = node->GetClassName();
  // The headword as the user at work may see it: its id in brackets where
  // he may not.
  if (node->GetClassType() == NODE_ENTRY) v[L"Name"] = tHeadwordLabelForUser(static_cast<const tcEntry*>(node));
  std::wstring out;
  for (const auto& kv : v) out += kv.first + L": " + kv.second + L"\r\n";
  return out;
}

namespace {

// Gives null for a text that names no live node, so callers test the result before using it.
tcNode* NodeFromText(const std::wstring& text) {
  return static_cast<tcNode*>(tcStringConv::StringDecToPointer(text, tLiveNode));
}

// Permission to change the node's entry; nodes outside entries need none.
bool MayChange(tcNode* node) {
  tcEntry* entry = tGetNodeEntry(node);
  return !entry || tRequestModify(entry, 0, nullptr);
}

bool AskMerge() {
  // Unattended runs count as confirmed, since nobody could answer.
  if (tApp()->GetNoUserInteraction()) return true;
  return tMessages().AskDontShowAgain(tOptions(), L"/UserInterface/TreeView", L"DontShowNodeDeleteWarning",
                                      g_LocEngine.FindTranslation("GENERIC_CONFIRM_DANGEROUS"),
                                      g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"),
                                      wxYES_NO | wxNO_DEFAULT | tMB_ICON_WARNING, nullptr, true) == wxYES;
}

// The node an action removes or changes itself, whose own fields the
// field rights then keep: the merged node deleted (the next one, or the
// node itself merged into its previous sibling), the text node's parent
// that loses it into a new parent; null for another action.
const tcNode* NodeTheActionChanges(const tcNode* node, const std::wstring& name) {
  if (name == L"tcNodeActionMergeNext") return node->GetNext();
  if (name == L"tcNodeActionMergePrev") return node;
  if (name == L"InsertParent") return node->GetParent();
  return nullptr;
}

// What the user is told where a node command would change a node that
// holds a field he may not see or edit (tNodeHoldsLockedField): empty when
// it holds none.
std::wstring LockedFieldRefusal(const tcNode* node, const char* what) {
  std::wstring field;
  if (!node || !tNodeHoldsLockedField(tGetNodeDoc(node), node, false, &field)) return std::wstring();
  return tLockedFieldRefusalText(g_LocEngine.FindTranslation(what), teFieldHolder::TheNode, field);
}

// A command refused for a field the user may not see or edit: he is told
// why (a script's caller too: the method answers false).
void RefuseForField(const tsCommandContext& c, const tsCommandArguments& a, const char* command,
                    const std::wstring& refusal) {
  if (c.reporter)
    c.reporter->Message(teReportSeverity::Warning, refusal, g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"));
  a.Refuse(command, refusal.c_str());
}

// What the user is told where the field rights keep a node from being
// replaced by one of element (tFieldRightsLetReplace): the field the node
// holds, else the one its replacement would take.
std::wstring ReplaceRefusal(const tcNode* node, const tcElement* element) {
  const std::wstring what = g_LocEngine.FindTranslation("REFUSED_NODE_NOT_REPLACED");
  std::wstring field;
  if (tNodeHoldsLockedField(tGetNodeDoc(node), node, false, &field))
    return tLockedFieldRefusalText(what, teFieldHolder::It, field);
  for (const auto& v : tReplacementValues(node, element))
    if (tFieldLockedForUser(tGetNodeDoc(node), element, v.first))
      return tLockedFieldRefusalText(what, teFieldHolder::ItsReplacement,
                                     element->GetName() + L"/" + v.first->GetName());
  return g_LocEngine.FindTranslation("NODE_NOT_REPLACED");
}

// True when the action ran: false for an unknown action (logged), a merge
// the user did not confirm, an action on a node that holds a field the user
// at work may not see or edit (refusal receives what he is told: the node
// it removes or changes itself holds one) and a refused check-out.
bool DoNodeAction(tcNode* node, const std::vector<std::wstring>& params, std::wstring* refusal = nullptr) {
  const std::wstring& name = params[1];
  std::unique_ptr<tcNodeAction> action;
  tcDocument* doc = tGetNodeDoc(node);
  const std::wstring locked = LockedFieldRefusal(NodeTheActionChanges(node, name), "REFUSED_NODE_ACTION_NOT_DONE");
  if (!locked.empty()) {
    kwLog(L"Node action %ls refused: %ls", name.c_str(), locked.c_str());
    if (refusal) *refusal = locked;
    return false;
  }
  if (name == L"tcNodeActionCombineAdjacentTextNodes") {
    action.reset(new tcNodeActionCombineAdjacentTextNodes);
  } else if (name == L"tcNodeActionMergePrev" || name == L"tcNodeActionMergeNext") {
    if (!AskMerge()) return false;
    if (name == L"tcNodeActionMergePrev")
      action.reset(new tcNodeActionMergePrev);
    else
      action.reset(new tcNodeActionMergeNext);
  } else if (name == L"InsertParent" && params.size() >= 3 && doc) {
    tcElement* e = doc->GetDTD()->FindElementByName(params[2]);
    // The new parent takes the text in: one whose type takes none would
    // lose it (a TBX termbase's term line writes no text of its own).
    const std::wstring noText = tInsertParentRefusal(doc, node, e);
    if (!noText.empty()) {
      kwLog(L"Node action %ls refused: %ls", name.c_str(), noText.c_str());
      if (refusal) *refusal = noText;
      return false;
    }
    if (e) action.reset(new tcNodeActionInsertParent(e));
  }
  if (!action) return false;
  tcEntry* entry = tGetNodeEntry(node);
  if (entry && !tRequestModify(entry, 0, nullptr)) return false;
  const tcVariant r = action->Apply(doc, node);
  if (entry && r.GetType() == tVARIANT_BOOL && r.GetBool()) entry->SetChanged(true, true);
  return true;
}

// Whether the XML of the node (children: of its children alone) may go to
// the clipboard: it would show every field's value, so with one the user
// at work may not see he is told and nothing is copied.
bool MayCopyXML(const tcNode* node, bool children) {
  const tcDocument* doc = tGetNodeDoc(node);
  std::wstring refusal;
  bool out = children || tFieldRightsLetXMLOut(doc, node, &refusal);
  for (int i = 0; children && out && i < node->GetNumChildren(); ++i)
    out = tFieldRightsLetXMLOut(doc, node->GetChild(i), &refusal);
  if (!out) tMessageBox(refusal, g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"), wxOK | tMB_ICON_WARNING);
  return out;
}

// What a copy of the node's XML with its children holds is in memory: a
// section (or the root) of a document whose entries are loaded when wanted
// holds only the headwords of those not yet loaded, so they are loaded
// first, through the document's IO, which shows the progress and lets the
// user cancel. Loaded (or nothing to load): Loaded; cancelled: Cancelled,
// and nothing is copied; failed: Failed, the user told through reporter.
enum class teCopyLoad { Loaded, Cancelled, Failed };
teCopyLoad LoadWhatTheCopyHolds(tcNode* node, tiReporter* reporter) {
  tcDocument* doc = tGetNodeDoc(node);
  if (!doc || tGetNodeEntry(node) || !tDocumentIO(doc)) return teCopyLoad::Loaded;
  tcLanguage* section = node->IsClass(NODE_SECTION) ? static_cast<tcLanguage*>(node) : nullptr;
  if (!section && node != doc->GetDocumentRoot()) return teCopyLoad::Loaded;
  const int loaded = tRequestLoadAll(doc, section, false);
  if (loaded == 1) return teCopyLoad::Loaded;
  if (loaded == 0) return teCopyLoad::Cancelled;
  const std::wstring text = tEntriesNotLoadedText(loc::Tr("NOTHING_WAS_COPIED"));
  if (reporter)
    reporter->Message(teReportSeverity::Error, text, loc::Tr("MESSAGETITLE_ERROR"));
  else
    tMessageBox(text, loc::Tr("MESSAGETITLE_ERROR"), wxOK | tMB_ICON_ERROR);
  return teCopyLoad::Failed;
}

// The copy of the node's XML with all below it (children: of its children
// alone) to the clipboard, with node IDs or without, once what it holds is
// loaded and the field rights let it out. False when nothing was copied.
bool CopyXML(tcNode* node, bool children, bool withIDs, tiReporter* reporter, std::wstring& refusal) {
  // A copy of entries on the clipboard leaves the document as an export
  // does: it takes the right to export, told in the export's sentence.
  tiReporter& told = reporter ? *reporter : tMessagesReporter();
  if (!tCheckExportPrivilege(tGetNodeDoc(node), true, told, &refusal)) return false;
  const teCopyLoad load = LoadWhatTheCopyHolds(node, reporter);
  if (load != teCopyLoad::Loaded) {
    refusal = load == teCopyLoad::Cancelled ? L"the load of the entries was cancelled"
                                            : L"the entries could not all be loaded";
    return false;
  }
  if (!MayCopyXML(node, children)) {
    refusal = L"the node holds a field the user may not see";
    return false;
  }
  tClipboard().SetText(children ? node->GenerateXMLChildren(withIDs, true)
                                : node->GenerateXML(withIDs, true, true));
  return true;
}

// The node commands of the registry and the interface methods scripts
// call them by: each acts on the node its one argument names (a live
// handle).
const struct tsNodeCommandRow {
  const char* name;
  const char* method;
  // false: refused (the user was told why; refusal says it for the log)
  bool (*run)(tcNode* node, tiReporter* reporter, std::wstring& refusal);
} kNodeCommandRows[] = {
    {"node.info", "ShowNodeInfo",
     [](tcNode* node, tiReporter*, std::wstring&) {
       tMessageBox(tNodeInfoText(node));
       return true;
     }},
    {"node.copy_xml", "Copy:GenerateXML",
     [](tcNode* node, tiReporter* reporter, std::wstring& refusal) {
       return CopyXML(node, false, false, reporter, refusal);
     }},
    {"node.copy_xml_with_ids", "Copy:GenerateXMLWithIDs",
     [](tcNode* node, tiReporter* reporter, std::wstring& refusal) {
       return CopyXML(node, false, true, reporter, refusal);
     }},
    {"node.copy_xml_children", "Copy:GenerateXMLChildren",
     [](tcNode* node, tiReporter* reporter, std::wstring& refusal) {
       return CopyXML(node, true, false, reporter, refusal);
     }},
    {"node.copy_xml_children_with_ids", "Copy:GenerateXMLChildrenWithIDs",
     [](tcNode* node, tiReporter* reporter, std::wstring& refusal) {
       return CopyXML(node, true, true, reporter, refusal);
     }},
};

// The key is this variable's address, not its value. It stands at file scope because registering
// and unregistering must use the same one.
const char kNodeCommandsOwner = 0;

}  // namespace

const char* const kNodeStatsCommand = "node.stats.parent_child";

std::string tNodeCommandLabelKey(const std::string& command) {
  // "node.copy_xml" labels itself NODECMD_COPY_XML.
  std::string key = "NODECMD_";
  for (char ch : command.substr(command.find('.') + 1)) key += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return key;
}

namespace {
// The element type with that ID in the document; null for none.
tcElement* ElementOf(const tcDocument* doc, const std::wstring& id) {
  const uint32_t n = tStringToID(id);
  return doc && n ? doc->GetDTD()->FindElementByID(n) : nullptr;
}
}  // namespace

void tRegisterNodeCommands(tcCommandRegistry& commands) {
  if (commands.HasOwner(&kNodeCommandsOwner)) return;
  tcCommandDeclarations d(commands, &kNodeCommandsOwner);
  constexpr teArgumentKind T = teArgumentKind::Text, Num = teArgumentKind::Number, N = teArgumentKind::Node,
                           D = teArgumentKind::Document;
  for (const tsNodeCommandRow& r : kNodeCommandRows) {
    bool (*run)(tcNode*, tiReporter*, std::wstring&) = r.run;
    const std::string name = r.name;
    // The node's live handle: one of a node that is gone names nothing, and
    // the registry refuses the run.
    d.Add(r.name).Label(tNodeCommandLabelKey(r.name).c_str()).Usage(std::string("cmd,") + r.name).Method("NodeCommand", r.method);
    // The copies of XML take the right to export in the open document:
    // greyed without it (the handler asks it of the node's document).
    if (std::strncmp(r.name, "node.copy_xml", 13) == 0) {
      d.When([](const tsCommandState& s) { return !s.document || (s.rights & kRightExport); });
    }
    d.RunWith(
        [run, name](const tsCommandContext& c, const tsCommandArguments& arguments) {
          tcNode* node = arguments.Node(0);
          std::wstring refusal;
          if (node && !run(node, c.reporter, refusal)) arguments.Refuse(name, refusal.c_str());
        },
        {teArgumentKind::Node}, 1);
  }
  // The handles of the subtrees counted together (those of nodes gone are
  // left out).
  d.Add(kNodeStatsCommand).Label("COMMAND_NODE_STATS_PARENT_CHILD").Usage(std::string("cmd,") + kNodeStatsCommand).Method("NodeStats", "OccurringParentChild");
  d.RunWith(
      [](const tsCommandContext&, const tsCommandArguments& arguments) {
        std::vector<tcNode*> tops;
        for (const std::wstring& handle : arguments)
          if (tcNode* node = NodeFromText(handle)) tops.push_back(node);
        tShowOccurringParentChild(tops);
      },
      {}, 1);

  // The commands the entry tree's menus name with their arguments (a node's
  // or a document's live handle, an element type's ID or name, an action),
  // which scripts call as the methods of "NodeCommand", "NodeAction",
  // "controller" and "ElementCommand" too. What they act on is in their
  // arguments: they need no open document.
  d.Add("tree.node.replace_with").Label("TREE_MENU_REPLACE_WITH_TRY_TO_KEEP_ATTRIBUTES_ADVANCED").Scope("TreeMenu").Method("NodeAction", "ReplaceWith");
  d.RunWith(
      [](const tsCommandContext& c, const tsCommandArguments& a) {
        const tcNode* node = a.Node(0);
        const tcDocument* doc = node ? tGetNodeDoc(node) : nullptr;
        const uint32_t id = tStringToID(a[1]);
        const tcElement* e = doc && id ? doc->GetDTD()->FindElementByID(id) : nullptr;
        if (node && e && !tFieldRightsLetReplace(node, e))
          return RefuseForField(c, a, "tree.node.replace_with", ReplaceRefusal(node, e));
        // A node that may not be replaced there is told why (a script's
        // ReplaceWith, a stored page's row), not only logged.
        std::wstring refusal;
        if (!tReplaceNodeWith(a[0], a[1], &refusal).IsEmpty()) return;
        if (!refusal.empty()) return RefuseForField(c, a, "tree.node.replace_with", refusal);
        a.Refuse("tree.node.replace_with", L"nothing replaced");
      },
      {N, Num}, 2);
  // The node, then the action's name ("tcNodeActionMergeNext",
  // "InsertParent" and the parent's element name, ...).
  d.Add("tree.node.action").Label("TREE_MENU_EDIT_ACTIONS").Scope("TreeMenu").Method("NodeCommand", "DoNodeAction");
  d.RunWith(
      [](const tsCommandContext& c, const tsCommandArguments& a) {
        std::wstring refusal;
        if (DoNodeAction(a.Node(0), a.Texts(), &refusal)) return;
        if (!refusal.empty()) return RefuseForField(c, a, "tree.node.action", refusal);
        a.Refuse("tree.node.action", L"no such node action");
      },
      {N, T}, 2);
  // The node, then the new child's element name.
  d.Add("tree.node.add_child_rug_insert").Label("TREE_MENU_BETA_ADD_NEW_CHILD_RUG_STYLE_INSERT_UNDER_EXISTI").Scope("TreeMenu");
  d.Method("NodeCommand", "AddChildRugInsert");
  d.RunWith(
      [](const tsCommandContext& c, const tsCommandArguments& a) {
        tcNode* node = a.Node(0);
        tcDocument* doc = tGetNodeDoc(node);
        tcElement* e = doc ? doc->GetDTD()->FindElementByName(a[1]) : nullptr;
        if (!e) return a.Refuse("tree.node.add_child_rug_insert", L"no such element in the node's document");
        // The node keeps its children where a field of its own is locked
        // (as "Insert parent" does).
        const std::wstring locked = LockedFieldRefusal(node, "REFUSED_NO_CHILD_INSERTED");
        if (!locked.empty()) return RefuseForField(c, a, "tree.node.add_child_rug_insert", locked);
        tNodeAddChildRugInsert(node, doc, e);
      },
      {N, T}, 2);
  const struct {
    const char* name;
    const char* method;
    bool firstTwo;
    const char* label;  // the tree menu's row
  } similar[] = {{"tree.node.filter_similar", "FilterSimilar", false,
                  "TREE_MENU_FIND_FILTER_ALL_SAME_SIMILAR_DOCUMENT_SUB_TREE_A_2"},
                 {"tree.node.filter_similar_first_two", "FilterSimilarChild2", true,
                  "TREE_MENU_FIND_FILTER_ALL_SAME_SIMILAR_DOCUMENT_SUB_TREE_A"}};
  for (const auto& f : similar) {
    const bool firstTwo = f.firstTwo;
    d.Add(f.name).Label(f.label).Scope("TreeMenu").Method("controller", f.method);
    d.RunWith([firstTwo](const tsCommandContext& c, const tsCommandArguments& a) { tFilterSimilar(a.Node(0), firstTwo, c); },
              {N}, 1);
  }
  const struct {
    const char* name;
    const char* method;
    bool filtered;
    const char* label;  // the tree menu's row
  } subtrees[] = {{"tree.node.similar_subtree_stats", "SimilarSubtreeStats", false,
                   "TREE_MENU_STATS_FILTERS_SHOW_SIMILAR_DOCUMENT_SUB_TREE_STA_2"},
                  {"tree.node.similar_subtree_stats_filtered", "SimilarSubtreeStatsFiltered", true,
                   "TREE_MENU_STATS_FILTERS_SHOW_SIMILAR_DOCUMENT_SUB_TREE_STA"}};
  for (const auto& st : subtrees) {
    const bool filtered = st.filtered;
    d.Add(st.name).Label(st.label).Scope("TreeMenu").Method("controller", st.method);
    d.RunWith(
        [filtered](const tsCommandContext& context, const tsCommandArguments& a) {
          if (!tController()) return a.Refuse("tree.node.similar_subtree_stats", L"no controller");
          tController()->SubtreeStats().Run(a.Node(0), filtered, tCommands(), context);
        },
        {N}, 1);
  }
  // The mode, the document, the node (none: "0"), then a flag.
  d.Add("tree.parser.filter_matches").Label("PREVIEW_ADVANCED_SEARCH").Scope("TreeMenu");
  d.Method("controller", "FilterParserMatches");
  d.RunWith(
      [](const tsCommandContext& c, const tsCommandArguments& a) {
        if (!tController()) return a.Refuse("tree.parser.filter_matches", L"no controller");
        tFilterParserMatches(tController()->ParserAnalyzer(), a[0], a.Document(1), a.Node(2), a.Text(3), c);
      },
      {T, D, N, T}, 2);
  // The rules again, for the document (none: the program's): while an
  // analyzer of a rules file is loaded, without one there is nothing to
  // load again.
  d.Add("tree.parser.reload_rules").Label("TREE_MENU_BETA_RELOAD_REAL_TIME_PARSER_ANALYZER_RULES").Scope("TreeMenu").Method("controller", "ReloadParserAnalyzerRules");
  d.When([](const tsCommandState&) {
    return tController() && tController()->ParserAnalyzer().Get() && !tController()->ParserAnalyzer().GetRulesFile().empty();
  });
  d.RunWith(
      [](const tsCommandContext&, const tsCommandArguments& a) {
        if (!tController()) return a.Refuse("tree.parser.reload_rules", L"no controller");
        tReloadParserAnalyzerRules(tController()->ParserAnalyzer(), a.Document(0));
      },
      {D}, 0);
  // The element type's ID in the command's document; the section window the
  // command acts on (the tree's that chose it, else the main window's
  // selected one) shows what it finds: without one it is refused.
  d.Add("tree.element.child_values_filtered").Label("TREE_MENU_STATISTICS_CHILD_VALUES_FILTERED_ENTRIES_ONLY").Scope("TreeMenu").Needs(teCommandNeed::SectionWindow);
  d.Method("ElementCommand", "ChildValuesFiltered");
  d.RunWith(
      [](const tsCommandContext& c, const tsCommandArguments& a) {
        tcElement* element = ElementOf(c.document, a[0]);
        if (!element) return a.Refuse("tree.element.child_values_filtered", L"no such element in the document");
        tcSectionWindowOps* w = tSectionOps(tSectionWindowOf(c));
        if (!w) return a.Refuse("tree.element.child_values_filtered", L"no document window to show it in");
        w->ShowChildValuesFiltered(element);
      },
      {T}, 1);
  d.Add("tree.element.details_tagged").Label("TREE_MENU_STATISTICS_ELEMENT_DETAILS_TAGGED_ENTRIES_ONLY").Scope("TreeMenu").Needs(teCommandNeed::SectionWindow);
  d.Method("ElementCommand", "StatsElemDetailsTagged");
  d.RunWith(
      [](const tsCommandContext& c, const tsCommandArguments& a) {
        tcElement* element = ElementOf(c.document, a[0]);
        if (!element) return a.Refuse("tree.element.details_tagged", L"no such element in the document");
        tcSectionWindowOps* w = tSectionOps(tSectionWindowOf(c));
        if (!w) return a.Refuse("tree.element.details_tagged", L"no document window to show it in");
        w->StatsElemDetailsTagged(element);
      },
      {T}, 1);
}


// Removes everything registered under the key at once, so a command added above needs no line
// here.
void tUnregisterNodeCommands(tcCommandRegistry& commands) { commands.RemoveOwner(&kNodeCommandsOwner); }

tcVariant tReplaceNodeWith(tcNode* node, tcElement* element, std::wstring* refusal) {
  if (!node) return tcVariant();
  tcNode* parent = node->GetParent();
  tcNodeActionReplaceWith action(element);
  tcVariant result;
  if (!tReplaceableBy(node, element)) {
    kwLog(L"Replace with refused: only a node inside an entry is replaced, by a type its parent takes and no entry, "
          L"section or root");
    if (refusal) *refusal = g_LocEngine.FindTranslation("NODE_NOT_REPLACED_HERE");
    return result;
  }
  if (!tFieldRightsLetReplace(node, element)) {
    kwLog(L"Replace with refused: a field of the node or its replacement is locked for the user");
    if (refusal) *refusal = ReplaceRefusal(node, element);
    return result;
  }
  if (MayChange(node)) result = action.Apply(tGetNodeDoc(node), node);
  if (result.GetType() == tVARIANT_POINTER && result.GetPointerSafe())
    tService<tiSectionWindows>().NodeReplaced(parent, static_cast<tcNode*>(result.GetPointerSafe()));
  return result;
}

tcVariant tReplaceNodeWith(const std::wstring& nodeHandle, const std::wstring& elementId, std::wstring* refusal) {
  tcNode* node = NodeFromText(nodeHandle);
  tcDocument* doc = node ? tGetNodeDoc(node) : nullptr;
  const uint32_t id = tStringToID(elementId);
  tcElement* e = doc && id ? doc->GetDTD()->FindElementByID(id) : nullptr;
  return tReplaceNodeWith(node, e, refusal);
}

void tDoNodeAction(const std::vector<std::wstring>& params) {
  tcNode* node = params.empty() ? nullptr : NodeFromText(params[0]);
  // DoNodeAction reads the second param unchecked, hence the size test. Its result is dropped, so
  // a caller does not learn whether the action ran.
  if (node && params.size() >= 2) DoNodeAction(node, params);
}

// Does the same as the command tree.node.add_child_rug_insert for callers that hold the texts. A
// node that is gone or an element name that is unknown ends it quietly, where the command refuses
// with a reason.
void tAddChildRugInsert(const std::wstring& nodeHandle, const std::wstring& elementName) {
  tcNode* node = NodeFromText(nodeHandle);
  tcDocument* doc = node ? tGetNodeDoc(node) : nullptr;
  tcElement* e = doc ? doc->GetDTD()->FindElementByName(elementName) : nullptr;
  if (e) tNodeAddChildRugInsert(node, doc, e);
}
