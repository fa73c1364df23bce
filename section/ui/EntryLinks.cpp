// The entry list's links: a page's link selects an entry, a node of the
// selected entry (shown in the attribute panes) or a row of the list.
#include <wx/string.h>

#include "common/DocumentHelpers.h"
#include "common/HtmlPages.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/props/Properties.h"
#include "section/LinkWords.h"
#include "section/SectionModel.h"
#include "section/ui/EntryListPart.h"
#include "section/ui/SectionAttributes.h"
#include "section/ui/SectionLinks.h"

// Connects the links in the entry list's pages to the window's selection. DeclareLinks ties each
// link word to a small handler, which reads IDs out of the link's argument text and passes them to
// the selection, the list rows or the attribute panes. An ID is mostly looked up near at hand
// first, in the selected entry or this window's section, and for some links in the document's
// other sections after that. IDs that lead nowhere mostly leave the selection alone.
void CEntryListPart::DeclareLinks(tcCommandDeclarations& d) {
  typedef const tsCommandContext& C;
  tDeclarePartLink<CEntryListPart>(d, LINK_ELEMENT_COLLAPSED, [](CEntryListPart& e, const tsLink& l, C) {
    if (tcEntry* selected = e.Model().Selection().SelectedEntry())
      if (tcNode* node = selected->FindDescendantByID(tLinkID(l))) e.Model().Selection().SelectNode(node, true);
  });
  // Four words share one handler, which tells them apart by l.word; a word added here needs its
  // own branch in SelectNodeOfLink, or it is treated as LINK_SELECTTEXT.
  for (teLinkWord word : {LINK_ELEMENT, LINK_ATTR, LINK_SELECTTEXT, LINK_PCATTR})
    tDeclarePartLink<CEntryListPart>(d, word, [](CEntryListPart& e, const tsLink& l, C) { e.SelectNodeOfLink(l); });
  // "<unit ID>", or "<unit ID>,<ID of the node of its first hit>".
  tDeclarePartLink<CEntryListPart>(d, LINK_SEARCH_SHOW_UNIT, [](CEntryListPart& e, const tsLink& l, C) {
    const size_t comma = l.args.find(L',');
    // "120,345" gives unit 120 and hit 345. For "120" there is no comma, so substr takes the whole
    // text and the hit ID is 0, which selects the row without a node.
    const uint32_t unitID = tStringToID(l.args.substr(0, comma));
    const uint32_t hitID = comma == std::wstring::npos ? 0 : tStringToID(l.args.substr(comma + 1));
    const int row = e.Model().List().Rows().FindUnitRow(unitID);
    const tcNode* unit = e.Model().List().Rows().GetRowUnit(row);
    e.SelectRowFromSearch(row, unit && hitID ? unit->FindDescendantByID(hitID) : nullptr);
  });
  tDeclarePartLink<CEntryListPart>(d, LINK_ENTRY, [](CEntryListPart& e, const tsLink& l, C) { e.SelectEntryOfLink(tLinkID(l)); });
  tDeclarePartLink<CEntryListPart>(d, LINK_SEARCH_STRING,
                                   [](CEntryListPart& e, const tsLink& l, C) { e.SelectBySearchString(wxString(l.args)); });
}

tcEntry* CEntryListPart::LinkEntry(uint32_t id) const {
  const tcSectionModel& model = Model();
  // The selected entry is tried first, which saves a search and also works in a window that has no
  // section.
  if (model.Selection().SelectedEntry() && model.Selection().SelectedEntry()->GetID() == id) return model.Selection().SelectedEntry();
  return model.Section() ? model.Section()->FindEntryByID(id) : nullptr;
}

void CEntryListPart::SelectNodeOfLink(const tsLink& l) {
  if (l.word == LINK_ELEMENT) {
    const uint32_t id = static_cast<uint32_t>(tStringToID(l.args));
    tcNode* node = Model().Selection().SelectedEntry() ? Model().Selection().SelectedEntry()->FindDescendantByID(id) : nullptr;
    // The second search covers everything below the window's node, so a link can lead to another
    // entry than the selected one. A node that lies in no entry is ignored.
    if (!node && Model().WindowNode()) node = Model().WindowNode()->FindDescendantByID(id);
    tcEntry* entry = node ? tGetNodeEntry(node) : nullptr;
    if (entry) m_Attributes.ShowNode(entry, node, 0, true, true);
    return;
  }
  uint32_t entryID = 0, nodeID = 0;
  std::wstring rest;
  tParseEntryNodeArg(l.args, entryID, nodeID, rest);
  tcEntry* entry = LinkEntry(static_cast<uint32_t>(entryID));
  if (l.word == LINK_ATTR) {
    // A link of this kind must name a node; a node ID of 0 is reported by the assertion and goes
    // no further.
    if (tSoftAssert(nodeID != 0, __FILE__, __LINE__, "idElem!=0") || !entry) return;
    if (tcNode* node = entry->FindDescendantByID(static_cast<uint32_t>(nodeID)))
      m_Attributes.ShowNode(entry, node, static_cast<uint32_t>(tStringToID(rest)), true, true);
    return;
  }
  if (l.word == LINK_PCATTR) {
    tcNode* node = entry ? entry->FindDescendantByID(static_cast<uint32_t>(nodeID)) : nullptr;
    if (node) m_Attributes.ShowNode(entry, node, 0, true, true);
    return;
  }
  // SELECTTEXT: the k-th text child of the node, else the entry.
  if (entry) {
    tcNode* node = nodeID ? entry->FindDescendantByID(static_cast<uint32_t>(nodeID)) : nullptr;
    // The rest of the argument is the number of the text child. If the node or that child is
    // missing, the entry itself is shown.
    tcNode* text = node ? node->GetNthChildOfClassType(NODE_TEXTNODE, tStringToInt(rest)) : nullptr;
    m_Attributes.ShowNode(entry, text ? text : entry, 0, true, true);
    return;
  }
  // Only a LINK_SELECTTEXT whose entry is not in this window gets this far. The first other
  // section holding the ID is opened in its window; the own section was searched already by
  // LinkEntry.
  if (Model().IsSection() && Model().Document()) {
    for (int i = 0; i < Model().Document()->GetNumSections(); ++i) {
      tcLanguage* section = Model().Document()->GetSection(i);
      if (section == Model().WindowNode() || !section->FindEntryByID(static_cast<uint32_t>(entryID))) continue;
      tSelectEntryInSectionWindow(&Host(), section, static_cast<uint32_t>(entryID));
      return;
    }
  }
  tcLog::LogStr("Failed to find entry");
}

void CEntryListPart::SelectEntryOfLink(uint32_t id) {
  tcProperties* props = Model().Document() ? Model().Document()->GetProperties() : nullptr;
  // With this property on, an entry may be in any section, so all are searched in document order,
  // this window's included. If the section's window cannot select the entry, or no section has it,
  // the link falls back to selecting the ID here.
  if (props && props->GetBool(L"References", L"AllowRefsToAllSections", false)) {
    for (int i = 0; i < Model().Document()->GetNumSections(); ++i) {
      tcLanguage* section = Model().Document()->GetSection(i);
      if (!section->FindEntryByID(id)) continue;
      if (!tSelectEntryInSectionWindow(&Host(), section, id)) break;
      return;
    }
  }
  Model().Selection().SelectEntry(id, true);
}

