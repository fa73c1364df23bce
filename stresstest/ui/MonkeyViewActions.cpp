// The monkey's view and navigation actions: links of the preview and of the
// section window's link vocabulary, the index-by choice, the layout
// options, drag and drop in the entry tree and the scripted sequence of
// actions; and the collectors of tree items and menu commands that the
// tick and the quick-settings menu use.
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/treectrl.h>

#include "app/Preferences.h"
#include "common/HtmlParser.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "frame/ui/FrameWindow.h"
#include "stresstest/ui/StressTesterWindows.h"
#include "frame/ui/Toolbar.h"
#include "preview/Format.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/TreePointer.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "stresstest/Monkey.h"
#include "stresstest/StressTests.h"

namespace {

// The remainder gives 0 to n - 1, so n must not be 0: the callers test for an empty list first or
// pass a constant. The cast comes before the remainder, so both sides are unsigned.
int ViewRandomBelow(size_t n) { return static_cast<int>(static_cast<size_t>(std::rand()) % n); }

// A link the section window would hand to the system (a web page, a mail
// program, a file): the monkey clicks only the program's own links.
bool IsExternalLink(const std::wstring& link) {
  // A prefix test: rfind from position 0 can match only at the front. The own scheme must leave
  // here, since the scan below would accept "plov" as a scheme and call the link external.
  if (link.rfind(L"plov://", 0) == 0) return false;
  const size_t colon = link.find(L':');
  if (colon == std::wstring::npos) return false;
  // Only a colon with nothing but scheme characters before it counts. "mailto:x" and "c:x" are
  // external, while "a/b:c" and "a b:c" are not, because the slash and the space stop the scan.
  for (size_t i = 0; i < colon; ++i)
    if (!iswalnum(link[i]) && link[i] != L'+' && link[i] != L'-' && link[i] != L'.') return false;
  return colon > 0;
}

}  // namespace

void tcMonkey::PreviewClick() {
  tcDebugInfo scope("tcMonkey::PreviewClick");
  tcLog::Log(L"tcMonkey::PreviewClick");
  CSection* w = GetSectionWindowForAction();
  if (!w) return;
  const std::wstring page = tFromUTF8(w->Preview().GetPreviewPage());
  tcLinkParser parser;
  parser.Reset();
  parser.Parse(page.c_str(), static_cast<unsigned>(page.size()));
  parser.Flush();
  const std::vector<std::wstring>& links = parser.m_asLinks;
  kwLog(L"LINKS:%d", static_cast<int>(links.size()));
  if (links.empty()) return;
  const std::wstring link = links[ViewRandomBelow(links.size())];
  kwLog(L"CLICK_LINK:%ls", link.c_str());
  if (IsExternalLink(link)) {
    tcLog::LogStr("CLICK_LINK:external link left alone");
    return;
  }
  w->DispatchLink(link, false);
}

void tcMonkey::SectionCmd() {
  tcDebugInfo scope("tcMonkey::SectionCmd");
  CSection* w = GetSectionWindowForAction();
  if (!w || m_aSectionCommands.empty()) return;
  const std::wstring& command = m_aSectionCommands[ViewRandomBelow(m_aSectionCommands.size())];
  kwLog(L"SectionCmd:%ls", command.c_str());
  w->DispatchLink(L"plov://" + command + L"/", false);
}

void tcMonkey::IndexBy(tcDocument* doc) {
  tcDebugInfo scope("tcMonkey::IndexBy");
  CFrameWindow* frame = tStressTestFrame();
  CZVMainToolbar* toolbar = frame ? frame->Toolbar().GetMainToolbar() : nullptr;
  wxChoice* choice = toolbar ? toolbar->GetSortChoice() : nullptr;
  // An empty choice would make the remainder below divide by zero.
  if (!doc || !choice || choice->GetCount() == 0) return;
  const unsigned i = static_cast<unsigned>(std::rand()) % choice->GetCount();
  kwLog(L"Monkey:SetIndexBy %d", static_cast<int>(i));
  choice->SetSelection(static_cast<int>(i));
  // The index-by attribute goes through the document's setter, which also
  // forgets it when the document goes away.
  tSetIndexByOfDocument(doc, nullptr);
  // Stays null for choice 0 and when the lookup finds nothing. The event below is then sent with
  // null, after the document's index-by has already been cleared.
  tcAttribute* attribute = nullptr;
  if (i > 0) {
    if (const tcSpecialType* special = doc->FindSpecial(SPECIAL_TERM_TERM, false)) {
      // Choice 0 stands for no index, so the descriptions are shifted by one: choice 3 takes
      // aDesc[2]. Leaving at the check keeps the index cleared and sends no event.
      const size_t nIndex = i - 1;
      if (tSoftAssert(nIndex < special->aDesc.size(), "StressTests", __LINE__, "nIndex < pSpecial->aDesc.size()"))
        return;
      const tcAttributeDesc& d = special->aDesc[nIndex];
      if (tcElement* e = doc->GetDTD()->GetElementByID(d.element_id)) attribute = e->FindAttributeByID(d.attr_id);
    }
    if (attribute) {
      tSetIndexByOfDocument(doc, attribute);
      kwLog(L"Monkey:IndexBy: %ls::%ls",
            attribute->GetOwnerElement() ? attribute->GetOwnerElement()->GetName().c_str() : L"",
            attribute->GetName().c_str());
    } else {
      kwLog(L"Monkey:IndexBy: NOT FOUND (Index %d)", static_cast<int>(i) - 1);
    }
  }
  Evt_IndexBy.Trigger(this, attribute);
  kwLog(L"Monkey:SetIndexBy %d: Done", static_cast<int>(i) - 1);
}

void tcMonkey::ChangeOption() {
  tcDebugInfo scope("tcMonkey::ChangeOption");
  tcLog::Log(L"tcMonkey::ChangeOption");
  tcOptions* options = tOptions();
  const int c = ViewRandomBelow(3);
  if (!options) return;
  const std::wstring group = L"/UserInterface/Section";
  if (c == 0) {
    // A draw of 0 to 499 less 100 gives -100 to 399, so the width is also tried below zero.
    options->SetInt(group, L"SidePanelWidth", static_cast<uint32_t>(ViewRandomBelow(500) - 100));
  } else {
    // Runs from -0.2 (draw 0) to 1.3 (draw 999: 1.0 * 1.5 - 0.2), so values outside 0 to 1 come up
    // too. Dividing by 999.0 keeps this from being an integer division.
    const double v = ViewRandomBelow(1000) / 999.0 * 1.5 - 0.2;
    options->SetDouble(group, c == 1 ? L"PreviewWidth" : L"EditPanelsHeight", v);
  }
}

void tcMonkey::TreeViewDragAndDrop() {
  tcDebugInfo scope("tcMonkey::TreeViewDragAndDrop");
  CSection* w = GetSectionWindowForAction();
  CLemmaTree* tree = tShownEntryTree(w);
  if (!tree) return;
  std::vector<wxTreeItemId> items;
  GetTreeItems(tree, tree->GetRootItem(), items);
  if (items.size() < 2) return;
  const int s = ViewRandomBelow(items.size());
  // Redrawn until it differs from s. The test for two items above makes sure that this loop can
  // end.
  int t = ViewRandomBelow(items.size());
  while (t == s) t = ViewRandomBelow(items.size());
  tcNode* source = tree->NodeOfItem(items[s]);
  tcNode* target = tree->NodeOfItem(items[t]);
  if (!source || !target) return;
  kwLog(L"DoDragDropHelper(%u->%u)", source->GetID(), target->GetID());
  tree->Pointer().DropNode(source, target);
  tcLog::LogStr("DoDragDropHelper:DONE");
}

void tQueueScriptedActions() {
  // Clearing first makes a second call replace the script instead of lengthening it.
  tStressRun().aProgrammedActions.clear();
  for (int id : {11, 13, 11, 13, 11, 13, 13, 11}) {
    SProgrammedAction a;
    a.id = id;
    a.dueMs = 0;
    tStressRun().aProgrammedActions.push_back(a);
  }
}

// ---- collectors ----------------------------------------------------------

void GetAllTreeIDs(wxTreeCtrl* tree, const wxTreeItemId& item, std::vector<wxTreeItemId>& out) {
  // A pre-order walk: an item goes in before its children. The list is only added to, so a caller
  // may gather several branches in one. An item that is not ok adds nothing.
  if (!tree || !item.IsOk()) return;
  out.push_back(item);
  if (tree->GetChildrenCount(item, false) == 0) return;
  // Each level of the recursion has its own cookie, so walking a child's branch does not disturb
  // this level's place among its siblings.
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk(); child = tree->GetNextChild(item, cookie))
    GetAllTreeIDs(tree, child, out);
}

void GetTreeItems(CLemmaTree* tree, const wxTreeItemId& item, std::vector<wxTreeItemId>& out) {
  GetAllTreeIDs(tree, item, out);
}

// Takes greyed items too, and a submenu's own id ahead of its contents, unlike
// GetEnabledCommandsFromMenu. For a menu with one submenu holding Copy and a greyed Paste, this
// gives three ids and the other gives Copy alone.
void GetCommandListFromMenuIDs(wxMenu* menu, std::vector<unsigned>& out) {
  tcDebugInfo scope("GetCommandListFromMenuIDs");
  if (!menu) return;
  const wxMenuItemList items = menu->GetMenuItems();
  for (wxMenuItem* item : items) {
    if (!item || item->IsSeparator()) continue;
    kwLog(L"|||%ls|%d", item->GetItemLabelText().wc_str(), item->GetId());
    out.push_back(static_cast<unsigned>(item->GetId()));
    if (item->GetSubMenu()) GetCommandListFromMenuIDs(item->GetSubMenu(), out);
  }
}

void GetEnabledCommandsFromMenu(wxMenu* menu, std::vector<SMonkeyAction>& out) {
  if (!menu) return;
  for (size_t i = 0; i < menu->GetMenuItemCount(); ++i) {
    wxMenuItem* item = menu->FindItemByPosition(i);
    if (!item) continue;
    // Tested before the enabled check, so the contents of a submenu are judged item by item and
    // its own entry is left out.
    if (item->GetSubMenu()) {
      GetEnabledCommandsFromMenu(item->GetSubMenu(), out);
      continue;
    }
    if (item->IsSeparator() || !item->IsEnabled()) continue;
    SMonkeyAction a;
    a.id = item->GetId();
    a.name = item->GetItemLabelText().ToStdWstring();
    a.weight = 1;
    a.disabled = false;
    out.push_back(a);
  }
}
