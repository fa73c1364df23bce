#include "section/ui/LemmaTree.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "app/Controller.h"
#include "app/DocController.h"
#include "app/InterfaceFonts.h"
#include "app/NodeCommandItems.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "app/ui/CommandMenus.h"
#include "app/ui/TextCommandMenus.h"
#include "common/ElementCreation.h"
#include "common/Privileges.h"
#include "common/Services.h"
#include "fendcore/props/Properties.h"
#include "editing/EditingWindows.h"
#include "editing/F1Config.h"
#include "editing/NodeMoves.h"
#include "editing/StructureCommands.h"
#include "common/DocumentHelpers.h"
#include "common/DuplicateIDs.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Query.h"
#include "fendcore/model/References.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/styles/Colours.h"
#include "fendcore/styles/ui/ColourUI.h"
#include "fendcore/unicode/Fonts.h"
#include "section/ui/RefEditDialog.h"
#include "section/ui/Section.h"
#include "terminology/TextCommands.h"
#include "fendcore/app/AppContext.h"

namespace {

using loc::Tr;

std::wstring Handle(const void* obj, int kind) { return std::to_wstring(tcLiveObjects::Register(obj, kind)); }

std::wstring MenuImagePath(const wchar_t* name) {
  return tPathCombine(tPathCombine(g_AppFolders.sDataPath, L"Images/Menu"), name);
}

wxMenuItem* Item(wxMenu* menu, int id, const std::wstring& label, const wchar_t* image = nullptr,
                 bool enabled = true) {
  wxMenuItem* item = AppendMenuItem(menu, id, wxString(label), wxString(), image ? wxString(image) : wxString());
  if (item && !enabled) item->Enable(false);
  return item;
}

tcCommandItem TreeCommandItem(tcInterface* target, const char* method, const std::wstring& label,
                          const std::vector<std::wstring>& params, const wchar_t* icon = nullptr) {
  tcCommandItem item(target, method);
  item.m_sLabel = label;
  item.m_aParameters = params;
  if (icon) item.SetProperty(L"icon", MenuImagePath(icon));
  return item;
}

bool IsTextKind(const tcNode* n) { return n && (n->IsClass(NODE_TEXTNODE) || n->IsClass(NODE_CDATA)); }

}  // namespace

int tMenuItemHeight(wxWindow* window) {
  int h = wxSystemSettings::GetMetric(wxSYS_MENU_Y, window);
  if (h > 0) return h;
  // GTK gives no menu metrics: a line of the menu font with its padding.
  wxClientDC dc(window);
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  return std::max(1, dc.GetCharHeight() + 10);
}

// ---------------------------------------------------------------- node editors

CEdit::CEdit() = default;
CEdit::~CEdit() = default;

CEdit* CEdit::Create(tcDocument* doc, tcNode* node) {
  if (!node || node->IsClass(NODE_ERROR)) return nullptr;
  CEdit* e = nullptr;
  if (node->IsClass(NODE_TEXTNODE)) {
    e = new CEditText(node);
  } else if (node->IsClass(NODE_CDATA)) {
    e = new CEditCDATA(node);
  } else {
    tcLanguage* section = tGetNodeSection(node);
    if (section && node->IsSpecialType(section->m_aTEDesc))
      e = new CEditTE(node);
    else if (node->GetClassType() == NODE_ENTRY)
      e = new CEditEntry(node);
    else if (node->GetClassType() == NODE_REFERENCES) {
      e = new CEditRef(node);
      e->m_nDoubleClickCmd = Ref_Edit;
    } else {
      e = new CEditElement(node);
    }
  }
  e->m_pDoc = doc;
  return e;
}

bool CEdit::MayCut() const {
  tcDebugContext scope("MayCut");
  return tNodeMayCut(m_pDoc, GetNode());
}

bool CEdit::MayCopy() const {
  tcDebugContext scope("MayCopy");
  return tNodeMayCopy(GetNode());
}

bool CEdit::MayPaste() const {
  tcDebugContext scope("MayPaste");
  return tNodeMayPaste(m_pDoc, GetNode());
}

void CEdit::AddLookupText(const std::wstring& text, const std::wstring& language) {
  if (text.empty() || std::find(m_lookupTexts.begin(), m_lookupTexts.end(), text) != m_lookupTexts.end()) return;
  m_lookupTexts.push_back(text);
  m_lookupLanguages.push_back(language);
}

void CEdit::AddElementLookupTexts(tcNode* node, bool isEntry, const std::wstring& lang) {
  const tcElement* element = node->GetElement();
  if (m_pDoc && tIsTermDocument(m_pDoc)) {
    // A term line: its term first.
    tcDebugContext scope("DCSpecialPrepareMenu");
    for (const tcAttributeDesc& d : tFindSpecialAttributes(m_pDoc->GetDTD(), SPECIAL_TERM_TERM)) {
      if (d.element_id != element->GetID()) continue;
      if (const tcAttribute* term = element->FindAttributeByID(d.attr_id))
        AddLookupText(node->GetAttributeDisplayAsString(term, L","), lang);
      break;
    }
    return;
  }
  if (isEntry) AddLookupText(static_cast<tcEntry*>(node)->GetLemmaSignL(), lang);
  // A dictionary's translation equivalent, in the language of the other side.
  const tcNode* up = node;
  while (up && !up->IsClass(NODE_SECTION)) up = up->GetParent();
  const tcLanguage* section = static_cast<const tcLanguage*>(up);
  if (!section || !m_pDoc->DocumentTypeIs(L"Plov")) return;
  for (const tcAttributeDesc& d : section->m_aTEDesc) {
    if (d.element_id != element->GetID()) continue;
    const tcAttribute* te = element->FindAttributeByID(d.attr_id);
    if (!te) return;
    std::wstring other = lang;
    for (int i = 0; i < m_pDoc->GetNumSections(); ++i) {
      const tcLanguage* s = m_pDoc->GetSection(i);
      const std::wstring code = s == section ? std::wstring() : tGetInheritedXMLLang(s);
      if (!code.empty()) {
        other = code;
        break;
      }
    }
    AddLookupText(node->GetAttributeDisplayAsString(te, L","), other);
    return;
  }
}

void CEdit::AddClipboardItems(wxMenu* menu) {
  menu->AppendSeparator();
  Item(menu, Node_Cut, Tr("TREEVIEW_MENU_CUT"), L"Cut.png", MayCut());
  Item(menu, Node_Copy, Tr("TREEVIEW_MENU_COPY"), L"Copy.png", MayCopy());
  Item(menu, Node_Paste, Tr("TREEVIEW_MENU_PASTE"), L"Paste.png", MayPaste());
  Item(menu, Node_PasteAfter, L"Paste [after]", L"Paste.png");
}

void CEdit::AddDeleteItem(wxMenu* menu) {
  const tcNode* n = GetNode();
  Item(menu, Node_Delete, Tr("TREEVIEW_MENU_DELETE"), L"Dustbin.png", tCanEditEntries(m_pDoc) && !tMayNotDelete(n));
}

void CEdit::PCM(wxMenu* menu, tcEvtHandlerTest* handler) {
  tcDebugContext scope("PCM");
  PrepareMenu(menu, true, handler);
  AddClipboardItems(menu);
  if (GetNode() && !GetNode()->IsClass(NODE_ENTRY)) AddDeleteItem(menu);
  if (tApp()->Switches().bAdminFeaturesEnabled) {
    menu->AppendSeparator();
    const bool edit = tCanEditEntries(m_pDoc);
    Item(menu, Node_AssignNewID, Tr("TREEVIEW_MENU_ADMIN_ASSIGN_ID"), nullptr, edit);
    Item(menu, Node_FixDuplicateIDsWithinEntry, L"Fix duplicate IDs within entry if present [beta]", nullptr, edit);
  }
}

void CEdit::PrepareMenu(wxMenu* menu, bool full, tcEvtHandlerTest* handler) {
  tcDebugContext scope("PrepareMenu");
  tcNode* node = GetNode();
  if (!node) return;
  m_lookupTexts.clear();
  m_lookupLanguages.clear();
  const bool canEdit = tCanEditEntries(m_pDoc);
  tcElement* element = node->GetElement();
  const std::wstring nodeHandle = Handle(node, tLiveNode);
  const std::wstring docHandle = Handle(m_pDoc, tLiveDocument);
  auto moveItems = [&] {
    if (node->IsClass(NODE_ENTRY)) return;
    menu->AppendSeparator();
    Item(menu, Node_MoveUp, Tr("TREEVIEW_MENU_MOVE_UP"), L"Up.png", canEdit && tCanMoveNodeUp(node));
    Item(menu, Node_MoveDn, Tr("TREEVIEW_MENU_MOVE_DOWN"), L"Down.png", canEdit && tCanMoveNodeDown(node));
  };
  tcInterface* nodeCommand = tcInterfaceRegistry::FindNamedInterface("NodeCommand");
  if (element) {
    // 1. Text items.
    const bool text = element->AllowsPCDATA();
    if (text) {
      Item(menu, Node_AddText, L"&0. " + Tr("TREEVIEW_MENU_ADD") + L": New [" + tEscapeCharsWith(Tr("TEXTNODE"), L"&") + L"] child",
           L"Add.png");
      Item(menu, Node_AddOrEditTextDlg, L"    Add/Edit 'text' child (using dialog)", L"Add.png");
    }
    // 2. Add-element items.
    kwLog(L"tBuildFieldsList");
    std::vector<tcFieldsList> fields;
    tBuildFieldsList_TempWrapper(m_pDoc, fields, element);
    kwLog(L"EDIT:");
    kwLog(L"DONE (%d)", static_cast<int>(fields.size()));
    kwLog(L"Trim and re-order list");
    tTrimAndReorderFieldsList(fields);
    kwLog(L"EDIT:");
    kwLog(L"DONE (%d)", static_cast<int>(fields.size()));
    if (fields.empty() && !text) {
      Item(menu, Node_AddElement, Tr("TREEVIEW_MENU_ADD"), L"Add.png", false);
    } else {
      std::vector<int> lengths;
      for (const tcFieldsList& f : fields) lengths.push_back(static_cast<int>(f.aFields.size()));
      const bool letters = tOptions()->GetBool(L"/TreeView", L"LetterShortcuts", false);
      const std::vector<tsAddMenuSlot> slots =
          tPlanAddMenu(lengths, wxSystemSettings::GetMetric(wxSYS_SCREEN_Y, m_pTree), tMenuItemHeight(m_pTree),
                       letters);
      const tcDocDTDInfo* info = tService<tiEditingWindows>().FriendlyNames(m_pDoc);
      wxMenu* target = menu;
      for (size_t j = 0; j < slots.size(); ++j) {
        const tsAddMenuSlot& s = slots[j];
        if (s.newSubmenuBefore) {
          wxMenu* more = new wxMenu;
          target->AppendSubMenu(more, wxString(Tr("TREEVIEW_MENU_ADD_MORE")));
          target = more;
        }
        if (s.separatorBefore) target->AppendSeparator();
        std::wstring name = tAddFieldName(fields[j]);
        if (lengths[j] == 2 && info) {
          const std::wstring friendly = info->GetFriendlyName(fields[j].aFields[1].pElement->GetID());
          if (!friendly.empty()) name += L" (" + friendly + L")";
        }
        const std::wstring label = s.prefix + Tr("TREEVIEW_MENU_ADD") + L": " + tEscapeCharsWith(name, L"&");
        Item(target, Node_AddElement + static_cast<int>(j), label, s.multi ? L"AddMulti.png" : L"Add.png",
             MayAddChild(node, fields[j].aFields[1].pElement));
      }
    }
    // 3. Insert text after.
    tcNode* parent = node->GetParent();
    if (parent && parent->GetElement() && parent->GetElement()->AllowsPCDATA()) {
      menu->AppendSeparator();
      Item(menu, Node_InsertTextAfter, L"&T. Insert 'text' node after this node", L"Add.png");
    }
    // 4. Lone text or CDATA child.
    if (node->GetNumChildren() == 1 && node->GetChild(0)->IsClass(NODE_TEXTNODE)) {
      menu->AppendSeparator();
      Item(menu, Node_DeleteTextChild, L"Delete text child", L"Dustbin.png");
    } else if (node->GetNumChildren() == 1 && node->GetChild(0)->IsClass(NODE_CDATA)) {
      menu->AppendSeparator();
      Item(menu, Node_DeleteCDATAChild, L"Delete CDATA child", L"Dustbin.png");
    }
    const bool isEntry = node->IsClass(NODE_ENTRY);
    // 5. Replace with, delete-this-only.
    if (full && !isEntry && parent && parent->GetElement()) {
      menu->AppendSeparator();
      std::vector<tcFieldsList> siblings;
      tBuildFieldsList(siblings, parent->GetElement(), true, false);
      if (tsSuperuserSettings::bAllowAddChildWithNoChildRelation) {
        tcDTD* dtd = m_pDoc ? m_pDoc->GetDTD() : nullptr;
        for (int i = 0; dtd && i < dtd->GetNumElements(); ++i) {
          tcElement* e = dtd->GetElement(i);
          if (!e || tIsSpecialElement(dtd, e, 0) || e->GetID() == 4) continue;
          bool listed = false;
          for (const tcFieldsList& f : siblings) listed = listed || (f.aFields.size() == 2 && f.aFields[1].pElement == e);
          if (!listed) siblings.push_back(tcFieldsList{{tcField{parent->GetElement(), nullptr, 0}, tcField{e, nullptr, 1}}});
        }
      }
      tTrimAndReorderFieldsList(siblings);
      std::vector<tcCommandItem> replace;
      tcInterface* nodeAction = tcInterfaceRegistry::FindNamedInterface("NodeAction");
      bool anyDirect = false;
      for (const tcFieldsList& f : siblings) {
        if (f.aFields.size() != 2) continue;
        anyDirect = true;
        tcElement* e = f.aFields[1].pElement;
        if (e->GetName() == element->GetName() || !MayAddChild(parent, e)) continue;
        tcCommandItem item(nodeAction, "ReplaceWith");
        item.m_sLabel = e->GetName();
        item.m_bVariantCall = true;
        item.m_aArguments = {tcVariant(nodeHandle), tcVariant(std::to_wstring(e->GetID()))};
        replace.push_back(item);
      }
      if (anyDirect) tCreateCommandSubmenu(menu, L"Replace with  [try to keep attributes] [ADVANCED]", replace, handler);
      Item(menu, Node_DeleteThisOnly,
           L"Delete node only ('pull &rug' - keep children) [" + node->GetElementName() + L"]", L"Dustbin.png");
    }
    // 6. Edit actions.
    if (!isEntry) {
      std::vector<tcCommandItem> actions;
      actions.push_back(TreeCommandItem(nodeCommand, "DoNodeAction",
                                    L"[action] Merge with next (move NEXT node's child elements to THIS node, then "
                                    L"DELETE the NEXT node)",
                                    {nodeHandle, L"tcNodeActionMergeNext"}));
      actions.push_back(TreeCommandItem(nodeCommand, "DoNodeAction",
                                    L"[action] Merge with previous (add node's child elements to its PREVIOUS "
                                    L"sibling, then DELETE the node)",
                                    {nodeHandle, L"tcNodeActionMergePrev"}));
      actions.push_back(tcCommandItem());
      actions.push_back(TreeCommandItem(nullptr, "nil", L"Cancel", {}));
      tCreateCommandSubmenu(menu, L"[Edit actions]", actions, handler);
    }
    // 7. Rug-style insert.
    if (element->GetNumChildElements() > 0) {
      std::vector<tcCommandItem> rug;
      for (const tcChildRelation& r : element->GetChildren()) {
        if (!r.pElement) continue;
        tcCommandItem item =
            TreeCommandItem(nodeCommand, "AddChildRugInsert", r.pElement->GetName(), {nodeHandle, r.pElement->GetName()});
        item.SetProperty(L"description", L"[beta] Rug-style insert");
        rug.push_back(item);
      }
      tCreateCommandSubmenu(menu, L"[beta] Add new child (rug-style insert under existing children)", rug, handler);
    }
    // 8. Make sub-element.
    const bool selfChild = element->FindChildByID(element->GetID()) >= 0;
    if (!isEntry && (tsSuperuserSettings::bAllowAddChildWithNoChildRelation || selfChild))
      Item(menu, Node_MakeSubElement,
           Tr("TREEVIEW_MENU_MAKE_SUBELEMENT") + (selfChild ? L"" : L" [superuser override]"), nullptr, canEdit);
    // 9. Moves.
    moveItems();
    // 10. Statistics.
    std::vector<tcCommandItem> stats;
    tGenerateCommandsNodeStats(node, stats);
    menu->AppendSeparator();
    tCreateCommandSubmenu(menu, L"NODE COMMANDS, STATS ETC.", stats, handler);
    // 11. The element submenu and the lookup texts.
    if (full) {
      wxMenu* sub = new wxMenu;
      const bool dtd = tCanEditDTD(m_pDoc);
      Item(sub, Node_Element_Styles_EditStyle, Tr("STYLES_TITLE") + L": " + Tr("TREEVIEW_MENU_EDIT_STYLE"),
           L"Styles.png", dtd);
      Item(sub, Node_Element_Styles_ToggleVisible, Tr("STYLES_TITLE") + L": " + Tr("TREEVIEW_MENU_TOGGLE_VISIBLE"),
           nullptr, dtd);
      sub->AppendSeparator();
      Item(sub, Node_Element_Stats_Details, L"Statistics: Details");
      Item(sub, Node_Element_Stats_Sibling_Patterns, L"Statistics: Sibling Patterns");
      Item(sub, Node_Element_Stats_Child_Values, L"Statistics: Child Values");
      Item(sub, Node_Element_Stats_Child_ValuesL, L"Statistics: Child Values [Left Of]");
      Item(sub, Node_Element_Stats_Child_ValuesR, L"Statistics: Child Values [Right Of]");
      Item(sub, Node_Element_Stats_Child_ValuesBetween, L"Statistics: Child Values [Between Instances of Same]");
      tcInterface* elementCommand = tcInterfaceRegistry::FindNamedInterface("ElementCommand");
      const std::wstring elementID = std::to_wstring(element->GetID());
      std::vector<tcCommandItem> items = {
          TreeCommandItem(elementCommand, "ChildValuesFiltered", L"Statistics: Child values (filtered entries only)",
                      {elementID}, L"Statistics.png"),
          TreeCommandItem(elementCommand, "StatsElemDetailsTagged", L"Statistics: Element details (tagged entries only)",
                      {elementID}, L"Tag.png"),
          tcCommandItem()};
      tGenerateCommandsNode(node, items);
      items.push_back(tcCommandItem());
      tcInterface* controller = tcInterfaceRegistry::FindNamedInterface("controller");
      const struct {
        const char* method;
        const wchar_t* label;
        std::vector<std::wstring> params;
        const wchar_t* icon;
      } rows[] = {
          {"FilterSimilar", L"Find/Filter all same/similar document sub-tree as this", {nodeHandle}, L"Filter.png"},
          {"FilterSimilarChild2", L"Find/Filter all same/similar document sub-tree as this (1st 2 children)",
           {nodeHandle}, L"Filter.png"},
          {"SimilarSubtreeStats", L"[stats/filters] Show similar document sub-tree stats/counts", {nodeHandle},
           L"Statistics.png"},
          {"SimilarSubtreeStatsFiltered",
           L"[stats/filters] Show similar document sub-tree stats/counts (filtered entries only)", {nodeHandle},
           L"Statistics.png"},
          {"FilterParserMatches",
           L"[parser-tools] Find/Filter entries with nodes of ANY type that match parser (possibly slower)",
           {L"FindAllMatching", docHandle, nodeHandle}, L"Filter.png"},
          {"FilterParserMatches",
           L"[parser-tools] Find/Filter entries with all nodes of this type only that DO match parser",
           {L"FindAllMatchingOfType", docHandle, nodeHandle}, L"Filter.png"},
          {"FilterParserMatches",
           L"[parser-tools] Find/Filter entries with all nodes of this type only that do NOT match parser",
           {L"FindAllOfTypeFailingToMatch", docHandle, nodeHandle}, L"Filter.png"},
          {"FilterParserMatches",
           L"[parser-tools] Find/Filter entries with nodes of ANY type that match parser (possibly slower) (using "
           L"dialog box)",
           {L"FindAllMatching", docHandle, L"0", L"UseDialog"}, L"Filter.png"},
          {"FilterParserMatches",
           L"[parser-tools] Find/Filter entries with all nodes of this type matching parser (using dialog box)",
           {L"FindAllMatchingOfType", docHandle, nodeHandle, L"UseDialog"}, L"Filter.png"},
          {"FilterParserMatches", L"[beta] Load real-time parser analyzer for all nodes of this type only",
           {L"FindAllMatchingOfType", docHandle, nodeHandle, L"NoFilterAnalyzerOnly"}, nullptr},
          {"ReloadParserAnalyzerRules", L"[beta] RELOAD Real-time parser analyzer rules", {docHandle}, nullptr},
      };
      for (const auto& r : rows) items.push_back(TreeCommandItem(controller, r.method, r.label, r.params, r.icon));
      tCreateCommandMenuItems2(sub, items, handler);
      Item(sub, Node_tQuery, L"Run tQuery expression (XPath subset)");
      sub->AppendSeparator();
      Item(sub, Node_Element_Filter, Tr("STATISTICS_FILTER") + L" (Find/Filter all instances of this element type)");
      menu->Append(Node_ElementCommandsSubmenu, wxString(Tr("GENERIC_ELEMENT") + L"/Node"), sub);
      // Lookup texts.
      const std::wstring lang = tGetInheritedXMLLang(node);
      AddElementLookupTexts(node, isEntry, lang);
      std::vector<std::wstring> texts, languages;
      tGetTextCommandAttributeValues(node, texts, languages);
      for (size_t i = 0; i < texts.size(); ++i) AddLookupText(texts[i], i < languages.size() ? languages[i] : lang);
      if (text && node->HasDescendantsOfClassKind(NODE_TEXTNODE)) {
        AddLookupText(tQueryS(node, L"/"), lang);
        std::vector<tcNode*> textNodes;
        node->FindDescendantsOfClassType(NODE_TEXTNODE, textNodes);
        std::wstring joined;
        for (tcNode* t : textNodes) joined += static_cast<tcText*>(t)->GetTextW();
        AddLookupText(joined, lang);
      }
    }
  } else {
    // A node without element: its kind, the moves, then for text the
    // combine action, its text and the insert-parent candidates.
    Item(menu, Node_AddElement, node->IsClass(NODE_CDATA) ? L"CDATA" : Tr("TEXTNODE"), nullptr, false);
    moveItems();
    if (node->IsClass(NODE_TEXTNODE)) {
      const tcNode* next = node->GetNext();
      if (next && next->IsClass(NODE_TEXTNODE)) {
        menu->AppendSeparator();
        std::vector<tcCommandItem> combine = {
            TreeCommandItem(nodeCommand, "DoNodeAction", L"[beta] Auto-combine following adjacent text node",
                        {nodeHandle, L"tcNodeActionCombineAdjacentTextNodes"})};
        tCreateCommandMenuItems2(menu, combine, handler);
      }
      AddLookupText(static_cast<tcText*>(node)->GetTextStr(), tGetInheritedXMLLang(node));
      std::vector<tcCommandItem> parents;
      tcNode* parent = node->GetParent();
      tcDTD* dtd = m_pDoc ? m_pDoc->GetDTD() : nullptr;
      if (tsSuperuserSettings::bAllowAddChildWithNoChildRelation) {
        for (int i = 0; dtd && i < dtd->GetNumElements(); ++i)
          if (tcElement* e = dtd->GetElement(i))
            if (!tIsSpecialElement(dtd, e, 0)) parents.push_back(TreeCommandItem(nodeCommand, "DoNodeAction", e->GetName(),
                                                                             {nodeHandle, L"InsertParent", e->GetName()}));
      } else if (parent && parent->GetElement()) {
        for (const tcChildRelation& r : parent->GetElement()->GetChildren())
          if (r.pElement && r.pElement->AllowsPCDATA())
            parents.push_back(TreeCommandItem(nodeCommand, "DoNodeAction", r.pElement->GetName(),
                                          {nodeHandle, L"InsertParent", r.pElement->GetName()}));
      }
      if (!parents.empty()) {
        menu->AppendSeparator();
        tCreateCommandSubmenu(menu, L"[beta][NEW!] Insert parent ...", parents, handler);
      }
    }
  }
  // The end of every menu: text commands, then the tree's own items.
  menu->AppendSeparator();
  for (size_t i = 0; i < m_lookupTexts.size(); ++i) {
    std::vector<tcCommandItem> items;
    tGenerateTextCommands(items, m_lookupTexts[i], m_lookupLanguages[i]);
    tCreateTextCommandSubmenu(menu, m_lookupTexts[i], m_lookupLanguages[i], items, handler);
  }
  if (CLemmaTree* tree = dynamic_cast<CLemmaTree*>(m_pTree)) {
    tree->GenerateTreeMenuItems(menu, handler);
    const struct {
      const char* method;
      const wchar_t* label;
      bool clear;
      const wchar_t* icon;
    } tags[] = {{"TagNode", L"Tag node as entry-subtree-tag [not entry tagging]", false, L"Tag.png"},
                {"UntagNode", L"Untag node", false, nullptr},
                {"TagToEndOfRow", L"Tag nodes from here to end of row (last sibling)", false, nullptr},
                {"TagToHere", L"Tag nodes from first sibling until this node", false, nullptr},
                {"TagAllSiblings", L"Tag node plus all siblings", false, nullptr},
                {"TagAllChildren", L"Tag all child nodes", false, nullptr},
                {"ClearNodeTags", L"Clear tagged nodes", false, nullptr},
                {nullptr, nullptr, false, nullptr},
                {"MoveTaggedAsChildren", L"Paste tagged nodes (as children) and clear tagged", true, nullptr},
                {"MoveTaggedAfter", L"Paste tagged nodes (after) and clear tagged", true, nullptr},
                {"MoveTaggedAsChildren", L"Paste tagged nodes (as children)", false, nullptr},
                {"MoveTaggedAfter", L"Paste tagged nodes (after)", false, nullptr}};
    std::vector<tcCommandItem> items;
    for (const auto& t : tags) {
      if (!t.method) {
        items.push_back(tcCommandItem());
        continue;
      }
      items.push_back(TreeCommandItem(tree, t.method, t.label,
                                  t.clear ? std::vector<std::wstring>{L"true"} : std::vector<std::wstring>{}, t.icon));
    }
    tCreateCommandSubmenu(menu, L"NodeTag Commands", items, handler);
  }
}

void CEdit::HandleCmd(wxWindow* window, int id, tcDocument* doc) {
  char name[96];
  snprintf(name, sizeof name, "HandleCmd(%d:%s)", id, tGetEditCommandName(id));
  tcDebugContext scope(name);
  tcNode* node = GetNode();
  tiNodeTreeView* tree = dynamic_cast<CLemmaTree*>(window);
  if (!node) return;
  if (id >= Node_AddElement && id <= Node_AddElementLast) {
    tNodeCmdAddElement(tree, doc, node, id - Node_AddElement);
    return;
  }
  if (id >= Node_Element_Stats_Details && id <= Node_tQuery) {
    // Statistics, filter and query pages of the element: the document
    // controller shows them.
    if (tController()) tController()->DocSignal(doc, id, node);
    return;
  }
  switch (id) {
    case Node_DeleteThisOnly: tNodeCmdDeleteThisOnly(tree, doc, node); return;
    case Node_Delete: tNodeCmdDelete(tree, doc, node); return;
    case Node_DeleteTextChild:
    case Node_DeleteCDATAChild: tNodeCmdDeleteChild(tree, doc, node, id); return;
    case Node_AddText: tNodeCmdAddText(tree, doc, node); return;
    case Node_AddOrEditTextDlg: tNodeCmdAddOrEditText(tree, doc, node); return;
    case Node_InsertTextAfter: tNodeCmdInsertTextAfter(tree, doc, node); return;
    case Node_Cut: tNodeCmdCut(tree, doc, node); return;
    case Node_Copy: tNodeCmdCopy(tree, doc, node); return;
    case Node_Paste:
    case Node_PasteAfter: tNodeCmdPaste(tree, doc, node, id == Node_PasteAfter); return;
    case Node_MoveUp:
    case Node_MoveDn: tNodeCmdMove(tree, doc, node, id == Node_MoveUp); return;
    case Node_MakeSubElement: tNodeCmdMakeSubElement(tree, doc, node); return;
    case Node_AssignNewID: tNodeCmdAssignNewID(tree, doc, node); return;
    case Node_FixDuplicateIDsWithinEntry:
      if (!tCanEditEntries(doc)) return;
      kwLog(L"Node_FixDuplicateIDsWithinEntry");
      tFixDuplicateIDsWithinEntry(tGetNodeEntry(node));
      return;
    case Node_Element_Styles_EditStyle:
      if (tController()) tController()->DocSignal(doc, DOCSIGNAL_FORMAT_STYLES, node);
      return;
    case Node_Element_Styles_ToggleVisible:
      if (tCanEditDTD(doc)) tToggleElementStyleVisibility(node->GetElement(), doc, this);
      return;
    default: kwLogError(L"CEdit: Unhandled command ID %d", id);
  }
}

bool CEdit::DoDCCmd() {
  tcDebugContext scope("DoDCCmd");
  if (m_nDoubleClickCmd < 0) return false;
  tcDocController* c = tController() ? tController()->GetDocController(m_pDoc) : nullptr;
  if (!c) return false;
  c->DoNodeCommand(GetNode(), m_nDoubleClickCmd);
  return true;
}

void CEditEntry::PrepareMenu(wxMenu* menu, bool full, tcEvtHandlerTest* handler) {
  CEdit::PrepareMenu(menu, full, handler);
  tcEntry* entry = static_cast<tcEntry*>(m_pNode);
  tcLanguage* section = tGetNodeSection(entry);
  const bool manual = section && !section->GetSectionSortMethod();
  if (manual) {
    menu->AppendSeparator();
    Item(menu, Node_MoveUp, L"Move Entry Up\tCtrl+Up", L"Up.png");
    Item(menu, Node_MoveDn, L"Move Entry Down\tCtrl+Down", L"Down.png");
  } else if (entry->GetHomNum() != 0) {
    const bool edit = tCanEditEntries(m_pDoc);
    const int hom = entry->GetHomNum();
    menu->AppendSeparator();
    Item(menu, Node_MoveUp, Tr("TREEVIEW_MENU_MOVE_HOMONYM_UP"), L"Up.png", edit && hom > 1);
    Item(menu, Node_MoveDn, Tr("TREEVIEW_MENU_MOVE_HOMONYM_DOWN"), L"Down.png",
         edit && hom > 0 && section && hom < section->GetNumExactHomonyms(entry));
  }
}

void CEditEntry::HandleCmd(wxWindow* tree, int id, tcDocument* doc) {
  tcDebugContext scope("HandleCmd_Entry");
  if (id == Node_MoveUp || id == Node_MoveDn)
    tEntryCmdMove(dynamic_cast<CLemmaTree*>(tree), doc, static_cast<tcEntry*>(m_pNode), id == Node_MoveUp);
  else
    CEdit::HandleCmd(tree, id, doc);
}

void CEditRef::PrepareMenu(wxMenu* menu, bool full, tcEvtHandlerTest* handler) {
  CEdit::PrepareMenu(menu, full, handler);
  menu->AppendSeparator();
  Item(menu, Ref_Edit, Tr("TREEVIEW_MENU_REFERENCES_EDIT"));
}

void CEditRef::HandleCmd(wxWindow* tree, int id, tcDocument* doc) {
  tcDebugContext scope("HandleCmd_Ref");
  if (id != Ref_Edit) return CEdit::HandleCmd(tree, id, doc);
  if (!m_pNode || !m_pNode->IsKindOfClass(NODE_REFERENCES) || !AttemptModifyEntryHelper(m_pNode, 0)) return;
  // The preview's format of the window that shows the node, else a default.
  CLemmaTree* lemmaTree = dynamic_cast<CLemmaTree*>(tree);
  CSection* window = lemmaTree ? lemmaTree->GetSectionWindow() : nullptr;
  SFormat format;
  if (window) format = window->Settings().GetFormat();
  wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  if (!tEditReferences(parent, static_cast<tcReferences*>(m_pNode), format)) return;
  tcLanguage* section = tGetNodeSection(m_pNode);
  if (section) section->RebuildRefCache(false);
  LemmaHasChanged(m_pNode, true);
  if (lemmaTree) lemmaTree->RefreshNodeItem(m_pNode);
  tNodeModified(doc, m_pNode, true, true);
  if (tcEntry* entry = tGetNodeEntry(m_pNode)) Evt_EntryChanged.Trigger(window, entry);
}

void CEditTE::HandleCmd(wxWindow* tree, int id, tcDocument* doc) {
  tcDebugContext scope("HandleCmd_TE");
  if (id == TE_MakeSense)
    tNodeCmdMakeSense(dynamic_cast<CLemmaTree*>(tree), doc, m_pNode);
  else
    CEdit::HandleCmd(tree, id, doc);
}

void CEditText::HandleCmd(wxWindow* tree, int id, tcDocument* doc) {
  tcDebugContext scope("HandleCmd_Text");
  CEdit::HandleCmd(tree, id, doc);
}

void CEditCDATA::HandleCmd(wxWindow* tree, int id, tcDocument* doc) {
  tcDebugContext scope("HandleCmd_CDATA");
  CEdit::HandleCmd(tree, id, doc);
}

// ---------------------------------------------------------------- the tree

wxBEGIN_EVENT_TABLE(CLemmaTree, wxTreeCtrl)
  EVT_CHAR(CLemmaTree::OnChar)
  EVT_TREE_ITEM_MENU(wxID_ANY, CLemmaTree::OnItemMenu)
  EVT_MOTION(CLemmaTree::OnMouseMove)
  EVT_LEAVE_WINDOW(CLemmaTree::OnMouseLeave)
  EVT_LEFT_DOWN(CLemmaTree::OnLeftDown)
  EVT_LEFT_DCLICK(CLemmaTree::OnLeftDClick)
  EVT_TREE_ITEM_ACTIVATED(wxID_ANY, CLemmaTree::OnItemActivated)
  EVT_MENU_RANGE(EditCommandFirst, EditCommandLast, CLemmaTree::OnMenuCommand)
  EVT_TREE_SEL_CHANGED(wxID_ANY, CLemmaTree::OnSelChanged)
  EVT_TREE_DELETE_ITEM(wxID_ANY, CLemmaTree::OnDeleteItem)
  EVT_TREE_BEGIN_DRAG(wxID_ANY, CLemmaTree::OnTreeBeginDrag)
  EVT_TREE_END_DRAG(wxID_ANY, CLemmaTree::OnTreeEndDrag)
wxEND_EVENT_TABLE()

CLemmaTree::CLemmaTree(CSection* window, tcNode* sectionNode) : CLemmaTree(window, window, sectionNode) {}

CLemmaTree::CLemmaTree(wxWindow* parent, CSection* window, tcNode* sectionNode)
    : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT),
      m_pSection(window),
      m_pDoc(tGetNodeDoc(sectionNode)) {
  if (!m_pDoc && window) m_pDoc = window->GetDocument();
  m_thawTimer.SetOwner(this);
  Bind(wxEVT_TIMER, &CLemmaTree::OnThaw, this, m_thawTimer.GetId());
  ApplyFont();
  ReinitTreeView();
}

CLemmaTree::~CLemmaTree() {
  m_thawTimer.Stop();
  m_pEdit = nullptr;
  m_config.ClearConfig();
}

void CLemmaTree::ApplyFont() {
  if (!tInterfaceOptions().m_aUIConfig.empty()) {
    const UIConfigItem item = tInterfaceOptions().GetUIConfig(UI_ID_TREE);
    if (item.fSize >= 1)
      SetFont(wxFont(static_cast<int>(item.fSize), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                     false, wxString(item.sFace), kwGetEncoding(kwDEFAULT_ENCODING)));
  }
  // The scissors and label symbols only where the font draws them.
  tApp()->Switches().bTreeMarkerSymbols = kwFontCoversChars(GetFont().GetFaceName().ToStdWstring(), {0x2702, 0x1F3F7});
}

void CLemmaTree::ReinitTreeView() {
  tcLog::Log(L"CLemmaTree::ReinitTreeView");
  ApplyFont();
  m_config.InitTreeConfig(m_pDoc);
}

wxColour CLemmaTree::GetNodeColour(tcNode* node) { return HexToColour(wxString(tTreeNodeColourHex(node))); }

void CLemmaTree::GenerateLabel(tcNode* node, wxString& out) {
  tsTreeLabelMarks marks = tTreeParseMarks(node);
  marks.tagged = m_tagSet.IsTagged(node);
  out += wxString(tGenerateTreeLabel(m_config, node, marks));
}

void CLemmaTree::FreezeAndStartTimer() {
  Freeze();
  m_thawTimer.StartOnce(30);
}

void CLemmaTree::OnThaw(wxTimerEvent&) {
  tcDebugContext scope("OnThaw");
  ThawNow();
}

void CLemmaTree::ThawNow() {
  m_thawTimer.Stop();
  bool thawed = false;
  while (IsFrozen()) {
    Thaw();
    thawed = true;
  }
  if (thawed) ++m_nThaws;
  const wxTreeItemId root = GetRootItem();
  if (!root.IsOk()) {
    m_pendingSelectItem = m_pendingVisibleItem = wxTreeItemId();
    return;
  }
  if (m_pendingSelectItem.IsOk() && IsItemBelow(m_pendingSelectItem, root)) wxTreeCtrl::SelectItem(m_pendingSelectItem);
  m_pendingSelectItem = wxTreeItemId();
  if (m_pendingVisibleItem.IsOk() && IsItemBelow(m_pendingVisibleItem, root)) EnsureVisible(m_pendingVisibleItem);
  m_pendingVisibleItem = wxTreeItemId();
}

void CLemmaTree::OnDeleteItem(wxTreeEvent& event) {
  const wxTreeItemId item = event.GetItem();
  if (item == m_pendingSelectItem) m_pendingSelectItem = wxTreeItemId();
  if (item == m_pendingVisibleItem) m_pendingVisibleItem = wxTreeItemId();
  if (item == m_menuItem) m_menuItem = wxTreeItemId();
  if (item.IsOk() && GetItemData(item) == m_pEdit) m_pEdit = nullptr;
}

void CLemmaTree::BuildTree(tcNode* node) {
  if (g_DebugSwitches.bShowDebugInfo) kwLogVisibleWarning(L"Tree:BuildTree");
  m_pEdit = nullptr;
  m_menuItem = m_pendingSelectItem = m_pendingVisibleItem = wxTreeItemId();
  DeleteAllItems();
  if (node) InsertNodeItem(-1, node, wxTreeItemId(), true);
}

void CLemmaTree::RebuildTree(tcNode* node) {
  tcDebugContext scope("trRT");
  if (g_DebugSwitches.bShowDebugInfo) kwLogVisibleWarning(L"RebuildTree");
  tcNode* selected = nullptr;
  const wxTreeItemId sel = GetSelection();
  if (sel.IsOk()) selected = NodeOfItem(sel);
  const int scroll = GetScrollPos(wxVERTICAL);
  FreezeAndStartTimer();
  {
    tcDebugContext build("trBT");
    ++m_nSelectionBusy;
    BuildTree(node);
    --m_nSelectionBusy;
  }
  if (selected) {
    const wxTreeItemId item = FindItemForNode(selected);
    if (item.IsOk()) {
      ++m_nSelectionBusy;
      wxTreeCtrl::SelectItem(item);
      --m_nSelectionBusy;
    }
  }
  SetScrollPos(wxVERTICAL, scroll, true);
}

wxTreeItemId CLemmaTree::InsertNodeItem(int index, tcNode* node, const wxTreeItemId& parent, bool expandParent) {
  FreezeAndStartTimer();
  wxString label;
  GenerateLabel(node, label);
  CEdit* data = CEdit::Create(m_pDoc, node);
  wxTreeItemId item;
  if (!parent.IsOk())
    item = AddRoot(label, -1, -1, data);
  else if (index < 0)
    item = AppendItem(parent, label, -1, -1, data);
  else
    item = InsertItem(parent, static_cast<size_t>(index), label, -1, -1, data);
  SetItemTextColour(item, GetNodeColour(node));
  if (m_config.m_bShowMaskedItemsBold) SetItemBold(item, tTreeNodeBold(m_config, node));
  if (tTreeShowsChildren(m_config, node)) InsertChildItems(node, item, expandParent);
  if (expandParent && parent.IsOk() && tTreeExpandsParent(m_config, node)) Expand(parent);
  return item;
}

void CLemmaTree::InsertChildItems(tcNode* node, const wxTreeItemId& item, bool expandParent) {
  int position = 0;
  for (tcNode* child : node->GetChildren()) {
    if (!tTreeChildGetsRow(child)) continue;
    InsertNodeItem(position++, child, item, expandParent);
  }
}

void CLemmaTree::RebuildChildren(tcNode* node, const wxTreeItemId& item) {
  if (!node || !item.IsOk()) return;
  FreezeAndStartTimer();
  RefreshItemLabel(node, item);
  DeleteChildren(item);
  if (node->GetNumChildren() == 1 && IsTextKind(node->GetChild(0))) return;
  InsertChildItems(node, item, true);
}

void CLemmaTree::RebuildRows() {
  tcNode* root = NodeOfItem(GetRootItem());
  if (root) RebuildTree(root);
}

void CLemmaTree::RebuildChildrenOf(tcNode* node) { RebuildChildren(node, FindItemForNode(node)); }

void CLemmaTree::RefreshNodeItem(tcNode* node) {
  if (!node) return;
  if (IsTextKind(node)) {
    tcNode* parent = node->GetParent();
    if (tSoftAssert(parent != nullptr, __FILE__, __LINE__, "pNode->GetParent()!=NULL")) return;
    if (parent->GetNumChildren() == 1) node = parent;
  }
  const wxTreeItemId item = FindItemForNode(node);
  if (item.IsOk()) RefreshItemLabel(node, item);
}

void CLemmaTree::RefreshItemLabel(tcNode* node, const wxTreeItemId& item) {
  if (!item.IsOk()) return;
  FreezeAndStartTimer();
  wxString label;
  GenerateLabel(node, label);
  SetItemText(item, label);
  if (m_config.m_bShowMaskedItemsBold) SetItemBold(item, tTreeNodeBold(m_config, node));
}

void CLemmaTree::RefreshAutoNumberedItems(tcNode* node) {
  const wxTreeItemId root = GetRootItem();
  if (!node || !root.IsOk()) return;
  // One walk over the rows: each row whose node lies in the subtree and has
  // an automatically numbered attribute gets its label again.
  std::vector<wxTreeItemId> todo{root};
  while (!todo.empty()) {
    const wxTreeItemId item = todo.back();
    todo.pop_back();
    tcNode* n = NodeOfItem(item);
    if (n) {
      tcNode* shown = n;
      // A row of an element with a lone text child shows that child too.
      if ((shown == node || shown->IsDescendantOf(node)) && tElementIsAutoNumbered(shown->GetElement()))
        RefreshItemLabel(shown, item);
    }
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = GetFirstChild(item, cookie); c.IsOk(); c = GetNextChild(item, cookie)) todo.push_back(c);
  }
}

void CLemmaTree::DeleteNodeItem(tcNode* node) {
  tcDebugContext scope("trDN");
  if (!node || !GetRootItem().IsOk()) return;
  const wxTreeItemId item = FindItemForNode(node);
  if (!item.IsOk()) return;
  FreezeAndStartTimer();
  Delete(item);
}

tcNode* CLemmaTree::NodeOfItem(const wxTreeItemId& item) const {
  CEdit* e = EditOfItem(item);
  return e ? e->GetNode() : nullptr;
}

CEdit* CLemmaTree::EditOfItem(const wxTreeItemId& item) const {
  return item.IsOk() ? dynamic_cast<CEdit*>(GetItemData(item)) : nullptr;
}

wxTreeItemId CLemmaTree::FindItemForNodeFrom(const wxTreeItemId& start, tcNode* node) const {
  if (!start.IsOk()) return wxTreeItemId();
  if (NodeOfItem(start) == node) return start;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = GetFirstChild(start, cookie); c.IsOk(); c = GetNextChild(start, cookie)) {
    const wxTreeItemId hit = FindItemForNodeFrom(c, node);
    if (hit.IsOk()) return hit;
  }
  return wxTreeItemId();
}

wxTreeItemId CLemmaTree::FindItemForNode(tcNode* node) const {
  if (!node || !GetRootItem().IsOk()) return wxTreeItemId();
  return FindItemForNodeFrom(GetRootItem(), node);
}

bool CLemmaTree::IsItemBelow(const wxTreeItemId& item, const wxTreeItemId& ancestor) const {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = GetFirstChild(ancestor, cookie); c.IsOk(); c = GetNextChild(ancestor, cookie))
    if (c == item || (ItemHasChildren(c) && IsItemBelow(item, c))) return true;
  return false;
}

bool CLemmaTree::SelectItem(const wxTreeItemId& item) {
  if (!item.IsOk()) return false;
  if (IsFrozen()) {
    m_pendingSelectItem = m_pendingVisibleItem = item;
  } else {
    wxTreeCtrl::SelectItem(item);
    EnsureVisible(item);
  }
  return true;
}

bool CLemmaTree::SelectNode(tcNode* node) {
  const wxTreeItemId item = FindItemForNode(node);
  return item.IsOk() && SelectItem(item);
}

bool CLemmaTree::EnsureItemVisible(const wxTreeItemId& item) {
  if (!item.IsOk()) return false;
  if (IsFrozen())
    m_pendingVisibleItem = item;
  else
    EnsureVisible(item);
  return true;
}

bool CLemmaTree::EnsureNodeVisible(tcNode* node) {
  const wxTreeItemId item = FindItemForNode(node);
  return item.IsOk() && EnsureItemVisible(item);
}

// ---------------------------------------------------------------- commands and events

void CLemmaTree::GenerateTreeMenuItems(wxMenu* menu, tcEvtHandlerTest* handler) {
  tcDebugContext scope("CLemmaTree::GenerateTreeMenuItems");
  std::vector<tcCommandItem> items = {TreeCommandItem(this, "CollapseAllChildren", L"C&ollapse all children", {}),
                                      TreeCommandItem(this, "ExpandAllChildren", L"&Expand all children", {})};
  tCreateCommandMenuItems2(menu, items, handler);
}

void CLemmaTree::RunTreeCommand(CEdit* edit, int id) {
  char name[96];
  snprintf(name, sizeof name, "TreeCmd(%d_%s)", id, tGetEditCommandName(id));
  tcDebugContext scope(name);
  kwLog(L"TreeCmd:%d_%hs)", id, tGetEditCommandName(id));
  if (!edit) return;
  // The command may rebuild the rows and with them the row's editor: it
  // runs on an editor of its own.
  std::unique_ptr<CEdit> own(CEdit::Create(m_pDoc, edit->GetNode()));
  if (!own) return;
  own->m_pTree = this;
  own->HandleCmd(this, id, m_pDoc);
}

void CLemmaTree::SetMenuItem(const wxTreeItemId& item) {
  m_menuItem = item;
  m_pEdit = EditOfItem(item);
}

tcNode* CLemmaTree::MenuNode() const { return m_menuItem.IsOk() ? NodeOfItem(m_menuItem) : nullptr; }

void CLemmaTree::TagNode(tcNode* node) {
  if (!node) return;
  m_tagSet.Tag(node);
  RefreshNodeItem(node);
}

void CLemmaTree::SetExpandedBelow(const wxTreeItemId& item, bool expand) {
  if (expand)
    ExpandAllChildren(item);
  else
    CollapseAllChildren(item);
}

bool CLemmaTree::ICallMethod(const char* method, const std::vector<std::wstring>& params) {
  tcDebugContext scope("CLemmaTree::ICallMethod");
  const std::string m = method ? method : "";
  if (m == "ExpandAll") {
    ExpandAll();
    return true;
  }
  if (m == "CollapseAll") {
    CollapseAll();
    return true;
  }
  if (m == "ClearNodeTags") {
    for (tcNode* n : m_tagSet.Clear()) RefreshNodeItem(n);
    return true;
  }
  tcNode* node = MenuNode();
  if (!node) return true;
  auto refresh = [this](const std::vector<tcNode*>& nodes) {
    for (tcNode* n : nodes) RefreshNodeItem(n);
  };
  if (m == "ExpandAllChildren") {
    SetExpandedBelow(m_menuItem, true);
    EnsureItemVisible(m_menuItem);
  } else if (m == "CollapseAllChildren") {
    SetExpandedBelow(m_menuItem, false);
  } else if (m == "TagNode") {
    TagNode(node);
  } else if (m == "UntagNode") {
    if (m_tagSet.Untag(node)) RefreshNodeItem(node);
  } else if (m == "TagToEndOfRow") {
    refresh(m_tagSet.TagToEndOfRow(node));
  } else if (m == "TagToHere") {
    refresh(m_tagSet.TagToHere(node));
  } else if (m == "TagAllSiblings") {
    refresh(m_tagSet.TagAllSiblings(node));
  } else if (m == "TagAllChildren") {
    refresh(m_tagSet.TagAllChildren(node));
  } else if (m == "MoveTaggedAsChildren" || m == "MoveTaggedAfter") {
    tcDebugContext move(m.c_str());
    const bool clear = !params.empty() && tStrIsTrueHelper(params[0]);
    std::vector<tcNode*> moved = m_tagSet.Nodes();
    if (m_tagSet.MoveTagged(m_pDoc, node, m == "MoveTaggedAsChildren") > 0) {
      tcEntry* entry = tGetNodeEntry(node);
      if (m_pSection) m_pSection->Refreshes().RefreshAfterEntryChanged(entry);
      for (tcNode* n : moved)
        if (tcEntry* from = tGetNodeEntry(n))
          if (from != entry) Evt_EntryChanged.Trigger(nullptr, from);
      if (entry) Evt_EntryChanged.Trigger(m_pSection, entry);
    }
    SelectNode(node);
    if (clear) ICallMethod0("ClearNodeTags");
    m_tagSet.Prune();
  }
  return true;
}

bool CLemmaTree::StaleSelectionCheck(tcNode* node, const char* assertion) {
  tcEntry* entry = m_pSection ? m_pSection->Selection().GetSelectedEntry() : nullptr;
  if (!node || !entry || node == entry || entry->FindDescendantByMemoryAddress(node)) return false;
  tSoftAssert(false, __FILE__, __LINE__, assertion);
  const wxTreeItemId sel = GetSelection();
  if (sel.IsOk() && sel != GetRootItem()) Delete(sel);
  ++m_nSelectionBusy;
  if (GetRootItem().IsOk()) wxTreeCtrl::SelectItem(GetRootItem());
  --m_nSelectionBusy;
  m_pSection->Selection().SetSelectedNode(entry, true);
  m_pSection->Refreshes().RefreshControls(true, true, true, true);
  return true;
}

bool CLemmaTree::BuildItemMenu(const wxTreeItemId& item, wxMenu* menu, tcEvtHandlerTest* handler) {
  SetMenuItem(item);
  if (!m_pEdit) return false;
  tcNode* node = m_pEdit->GetNode();
  if (!node || node->IsClass(NODE_ERROR)) return false;
  m_pEdit->m_pTree = this;
  m_pEdit->PCM(menu, handler);
  return true;
}

void CLemmaTree::OnItemMenu(wxTreeEvent& event) {
  tcDebugContext scope("TreeCMenu");
  const wxTreeItemId item = event.GetItem();
  if (!item.IsOk()) {
    tcLog::LogStr("OnContextMenu: Not OK");
    m_menuItem = wxTreeItemId();
    m_pEdit = nullptr;
    event.Skip();
    return;
  }
  SetMenuItem(item);
  if (!m_pEdit) {
    event.Skip();
    return;
  }
  tcNode* node = m_pEdit->GetNode();
  {
    tcDebugContext check("trFailInvalidSelectedNodeCheckMenu");
    if (StaleSelectionCheck(node, "lFailInvalidSelectedNodeCheckMenu!=0")) return;
  }
  kwLog(L"OnContextMenu:OnRC:%d", node ? static_cast<int>(node->GetID()) : 0);
  if (node && !node->IsClass(NODE_ERROR)) {
    wxRect rect;
    ShowItemMenu(item, GetBoundingRect(item, rect) ? wxPoint(rect.x, rect.y + rect.height) : wxPoint(10, 10));
  }
  kwLog(L"OnContextMenu:OnRC:done");
  event.Skip();
}

void CLemmaTree::ShowItemMenu(const wxTreeItemId& item, const wxPoint& at) {
  wxMenu menu;
  tcEvtHandlerTest* handler = new tcEvtHandlerTest;
  PushEventHandler(handler);
  BuildItemMenu(item, &menu, handler);
  if (m_menuChooser) {
    const int id = m_menuChooser(&menu);
    if (id != 0) {
      wxCommandEvent pick(wxEVT_MENU, id);
      pick.SetEventObject(&menu);
      GetEventHandler()->ProcessEvent(pick);
    }
  } else {
    PopupMenu(&menu, at);
  }
  PopEventHandler(true);
}

bool CLemmaTree::PopupNodeMenuAt(tcNode* node, const wxPoint& screen) {
  tcDebugContext scope("CLemmaTree::PopupNodeMenuAt");
  if (!node || node->IsClass(NODE_ERROR)) return false;
  const wxTreeItemId item = FindItemForNode(node);
  if (!item.IsOk()) return false;
  SetMenuItem(item);
  if (!m_pEdit) return false;
  ShowItemMenu(item, ScreenToClient(screen));
  return true;
}

void CLemmaTree::OnMenuCommand(wxCommandEvent& event) {
  const int id = event.GetId();
  char name[96];
  snprintf(name, sizeof name, "TreeMenu(%d_%s)", id, tGetEditCommandName(id));
  tcDebugContext scope(name);
  if (tSoftAssert(m_pEdit != nullptr, __FILE__, __LINE__, "m_pEdit")) return;
  RunTreeCommand(m_pEdit, id);
}

void CLemmaTree::RunOnSelected(int id) {
  CEdit* e = EditOfItem(GetSelection());
  if (!e) return;
  if (id == Node_Cut && !e->MayCut()) return;
  if (id == Node_Copy && !e->MayCopy()) return;
  if (id == Node_Paste && !e->MayPaste()) return;
  RunTreeCommand(e, id);
}

void CLemmaTree::OnChar(wxKeyEvent& event) {
  tcDebugContext scope("TreeCh");
  const int key = event.GetKeyCode();
  const bool ctrl = event.ControlDown(), shift = event.ShiftDown(), alt = event.AltDown();
  if (key == WXK_DELETE && !ctrl && !shift) {
    RunOnSelected(Node_Delete);
  } else if (key == WXK_UP && ctrl && !shift) {
    RunOnSelected(Node_MoveUp);
  } else if (key == WXK_DOWN && ctrl && !shift) {
    RunOnSelected(Node_MoveDn);
  } else if ((key == WXK_LEFT || key == WXK_RIGHT) && ctrl && shift && !alt) {
    const wxTreeItemId sel = GetSelection();
    if (sel.IsOk()) {
      if (key == WXK_RIGHT) Expand(sel);
      wxTreeItemIdValue cookie;
      for (wxTreeItemId c = GetFirstChild(sel, cookie); c.IsOk(); c = GetNextChild(sel, cookie)) {
        if (!ItemHasChildren(c)) continue;
        if (key == WXK_RIGHT)
          Expand(c);
        else
          Collapse(c);
      }
    }
  } else if (ctrl && !shift && (key == 24 || key == 3 || key == 22)) {
    RunOnSelected(key == 24 ? Node_Cut : key == 3 ? Node_Copy : Node_Paste);
  } else {
    event.Skip();
  }
}

void CLemmaTree::OnSelChanged(wxTreeEvent&) {
  tcDebugContext scope("trOnSel");
  if (m_nSelectionBusy > 0 || !m_pSection) return;
  tcNode* node = NodeOfItem(GetSelection());
  {
    tcDebugContext check("trFailInvalidSelectedNodeCheck");
    if (StaleSelectionCheck(node, "lFailInvalidSelectedNodeCheck!=0")) return;
  }
  m_pSection->Selection().SetSelectedNode(node, true);
}

void CLemmaTree::OnLeftDown(wxMouseEvent& event) {
  tcDebugContext scope("TreeLC");
  int flags = 0;
  const wxTreeItemId hit = HitTest(event.GetPosition(), flags);
  if (hit.IsOk() && hit != GetSelection() && (flags & wxTREE_HITTEST_ONITEM)) {
    wxTreeCtrl::SelectItem(hit);
    tcNode* node = NodeOfItem(hit);
    if (node && m_pSection) {
      if (g_DebugSwitches.bShowDebugInfo)
        kwLogVisibleWarning(L"TreeView:Click:SetFocusToAttributesWindow:EnsureVisibleOnly(%ls)",
                            tPointerToStringHex(node).c_str());
      m_pSection->Attributes().SetFocusToAttributesWindow(node, true);
    }
  }
  event.Skip();
}

// Activation and double-click: the row's command, else the focus goes to
// the attribute pane.
void CLemmaTree::Activate(const wchar_t* done, const wchar_t* focus) {
  CEdit* e = EditOfItem(GetSelection());
  if (!e) return;
  if (g_DebugSwitches.bShowDebugInfo) kwLogVisibleWarning(L"%ls", done);
  if (!e->DoDCCmd() && e->GetNode() && m_pSection) {
    if (g_DebugSwitches.bShowDebugInfo) kwLogVisibleWarning(L"%ls", focus);
    m_pSection->Attributes().SetFocusToAttributesWindow(e->GetNode(), false);
  }
}

void CLemmaTree::OnItemActivated(wxTreeEvent&) {
  tcDebugContext scope("trAct");
  Activate(L"activated!", L"setfocustoattributeswindow");
}

void CLemmaTree::OnLeftDClick(wxMouseEvent&) {
  tcDebugContext scope("trDC");
  Activate(L"doubleclicked", L"doubleclick:setfocustoattributeswindow");
}

void CLemmaTree::OnMouseMove(wxMouseEvent& event) {
  OnDragMotion(event);
  // The node under the mouse is marked softly in the preview.
  if (m_pSection && !event.Dragging()) {
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    tcNode* node = item.IsOk() && (flags & wxTREE_HITTEST_ONITEMLABEL) ? NodeOfItem(item) : nullptr;
    if (node != m_pHoverNode) {
      m_pHoverNode = node;
      m_pSection->Selection().SoftHighlightNode(node, true);
    }
  }
  event.Skip();
}

void CLemmaTree::OnMouseLeave(wxMouseEvent& event) {
  if (m_pSection && m_pHoverNode) {
    m_pHoverNode = nullptr;
    m_pSection->Selection().SoftHighlightNode(nullptr, true);
  }
  event.Skip();
}

// ---------------------------------------------------------------- drag and drop

void CLemmaTree::CancelDrag() { m_pDragNodes.reset(); }

void CLemmaTree::OnTreeBeginDrag(wxTreeEvent& event) {
  tcDebugContext scope("TreeBeginDrag");
  const wxTreeItemId item = event.GetItem();
  if (!item.IsOk() || item == GetRootItem() || !tInterfaceOptions().TreeViewDragAndDrop) return;
  event.Allow();
  m_pDragNodes.reset();
  tcNode* node = NodeOfItem(item);
  if (node) {
    m_pDragNodes.reset(new tcNodeSet);
    m_pDragNodes->AddNode(node);
  }
  m_dragScrollWatch.Start();
  kwLog(L"Tree::BeginDrag (%d)", node ? static_cast<int>(node->GetID()) : 0);
}

void CLemmaTree::OnTreeEndDrag(wxTreeEvent& event) {
  tcDebugContext scope("TreeEndDrag");
  if (!m_pDragNodes) return;
  std::unique_ptr<tcNodeSet> drag = std::move(m_pDragNodes);
  tcNode* source = drag->GetNumNodes() > 0 ? drag->GetNode(0) : nullptr;
  if (!source || !drag->NodeInSet(source)) {
    kwLogVisibleWarning(L"EndDrag: Drag source node may have possibly been deleted (e.g. remotely by another user); "
                        L"please re-select the entry and try again");
    return;
  }
  tcNode* target = NodeOfItem(event.GetItem());
  if (!target) {
    kwLog(L"Tree:EndDrag:DragTarget(SourceID=%d->NULL)", static_cast<int>(source->GetID()));
  } else if (target != source && !target->IsDescendantOf(source)) {
    if (tInterfaceOptions().TreeViewDragAndDrop) {
      kwLog(L"Tree::OnTreeEndDrag: DragTarget (%d -> %d)", static_cast<int>(source->GetID()),
            static_cast<int>(target->GetID()));
      DoDragDropHelper(source, target);
    } else {
      tcProperties* prefs = tOptions();
      prefs->AddProperty(0, L"/Warnings/TreeView", L"DontShowDragDropDisabledMessage", L"OFF",
                         L"Don't show message every time");
      tMessages().AskDontShowAgain(
          prefs, L"/Warnings/TreeView", L"DontShowDragDropDisabledMessage",
          L"You dragged a node onto another node in the Tree View, but the drag-and-drop edit action was not "
          L"performed as Tree View drag-and-drop is currently turned off. If you want to be able to move nodes in "
          L"the Tree View by dragging them with the mouse, please turn this option on via the menu option "
          L"'View/Enable Tree View drag-and-drop'. It is off by default to prevent accidental drag movements.",
          Tr("MESSAGETITLE_INFO"), wxOK | tMB_ICON_INFORMATION, this, false);
    }
  }
  event.Skip();
}

void CLemmaTree::OnDragMotion(wxMouseEvent& event) {
  if (!m_pDragNodes || !event.Dragging()) return;
  int w = 0, h = 0;
  GetClientSize(&w, &h);
  m_dragScrollWatch.Pause();
  const wxPoint at = event.GetPosition();
  const int d = at.x < 0 || at.x > w ? 0 : tDragScrollDistance(at.y, h);
  if (d == 0) {
    m_dragScrollWatch.Resume();
    return;
  }
  if (tDragScrollDue(d, m_dragScrollWatch.Time())) {
    const int before = GetScrollPos(wxVERTICAL);
    ScrollLines(at.y < 0 ? -1 : 1);
    if (GetScrollPos(wxVERTICAL) != before) Refresh();
    m_dragScrollWatch.Start(0);
  } else {
    m_dragScrollWatch.Resume();
  }
}

bool CLemmaTree::DoDragDropHelper(tcNode* source, tcNode* target) {
  if (!tNodeDragDrop(this, m_pDoc, source, target)) return false;
  if (m_pSection) m_pSection->Selection().SelectedEntryHasChanged(true);
  return true;
}
