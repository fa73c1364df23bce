#include "app/main/EditingServices.h"

#include <wx/app.h>
#include <wx/treectrl.h>
#include <wx/wupdlock.h>

#include <functional>
#include <memory>

#include "app/Controller.h"
#include "app/ControllerCommands.h"
#include "app/DocController.h"
#include "app/ZVWindowList.h"
#include "editing/EditingWindows.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/Section.h"

namespace {

// The open document window that shows the node's section, or null.
CSection* SectionWindowOf(const tcNode* node) {
  const tcLanguage* section = node ? tGetNodeSection(node) : nullptr;
  for (int i = 0; section && i < tGetNumZVWindows(); ++i)
    if (CSection* s = dynamic_cast<CSection*>(tGetZVWindow(static_cast<uint32_t>(i))))
      if (s->GetSectionNode() == section) return s;
  return nullptr;
}

// The window of the node's section when its selected entry holds the node.
CSection* WindowShowing(tcNode* node) {
  CSection* w = SectionWindowOf(node);
  tcEntry* entry = w ? w->Selection().GetSelectedEntry() : nullptr;
  return entry && (entry == node || entry->FindDescendant(node)) ? w : nullptr;
}

class tcEditingWindows : public tiEditingWindows {
 public:
  const char* ImplementationName() const override { return "window"; }
  void* WindowOf(tcNode* node) override { return SectionWindowOf(node); }
  void NodeAdded(tcNode* node) override {
    if (CSection* w = WindowShowing(node)) w->Selection().OnNodeAdded(node);
  }
  void LemmaHasChanged(tcNode* node, bool content, bool rebuildAttributes) override {
    CSection* w = SectionWindowOf(node);
    if (!w) return;
    w->Selection().SelectedEntryHasChanged(content);
    if (rebuildAttributes) w->Attributes().RebuildAttributes(false);
  }
  void SelectedNodeHasBeenDeleted(tcNode* node) override {
    if (CSection* w = WindowShowing(node)) w->Selection().SelectedNodeHasBeenDeleted();
  }
  void UpdateIfEntryChanged(tcNode* node, int reason) override {
    if (CSection* w = SectionWindowOf(node)) w->Refreshes().UpdateSectionUIIfEntryChanged(w->Selection().GetSelectedEntry(), reason);
  }
  void RecreateBilingualRefs(tcNode* node) override {
    if (CSection* w = SectionWindowOf(node)) w->Bilingual().RecreateBilingualRefs();
  }
  void EntriesSwapped(tcEntry* entry, tcEntry* other) override {
    CSection* w = SectionWindowOf(entry);
    if (!w) return;
    w->Entries().EnsureEntryInLemmaList(other);
    w->Entries().SwapLemmasInList(entry, other);
    w->Selection().SetSelectedEntry(entry->GetID(), true);
  }
  bool NodeCommand(tcDocument* doc, tcNode* node, int id) override {
    CSection* w = WindowShowing(node);
    if (!w) return false;
    CLemmaTree* tree = w->Tree().GetTree();
    std::unique_ptr<CEdit> edit(CEdit::Create(doc, node));
    if (!edit) return true;
    edit->m_pTree = tree;
    edit->HandleCmd(tree, id, doc);
    return true;
  }
  void AroundEdit(tcNode* node, const std::function<void()>& step) override {
    std::unique_ptr<wxWindowUpdateLocker> freeze;
    if (wxTheApp && wxTheApp->GetTopWindow()) freeze.reset(new wxWindowUpdateLocker(wxTheApp->GetTopWindow()));
    CSection* window = SectionWindowOf(node);
    wxTreeCtrl* tree = window ? window->Tree().GetTree() : nullptr;
    const int scroll = tree ? tree->GetScrollPos(wxVERTICAL) : 0;
    step();
    // The window may have gone while the edit ran.
    for (int i = 0; tree && i < tGetNumZVWindows(); ++i)
      if (tGetZVWindow(static_cast<uint32_t>(i)) == window && window->Tree().GetTree() == tree) {
        tree->SetScrollPos(wxVERTICAL, scroll, true);
        break;
      }
  }
  void EntryRowChanged(tcEntry* entry) override {
    if (CSection* window = SectionWindowOf(entry)) window->Entries().UpdateLemmaListOnEntryChange(entry);
  }
  void SoftHighlight(tcNode* node, bool deferred) override {
    if (CSection* window = dynamic_cast<CSection*>(tSelectedSectionWindow())) window->Selection().SoftHighlightNode(node, deferred);
  }
  const tcDocDTDInfo* FriendlyNames(const tcDocument* doc) override {
    tcDocController* c = tController() ? tController()->GetDocController(const_cast<tcDocument*>(doc)) : nullptr;
    return c ? c->GetDocInfo().GetDocDTDInfo() : nullptr;
  }
};

}  // namespace

std::shared_ptr<tiEditingWindows> tEditingWindows() { return std::make_shared<tcEditingWindows>(); }

void tSectionWindowNodeReplaced(tcNode* parent, tcNode* fresh) {
  CSection* w = WindowShowing(parent);
  if (!w) return;
  w->Tree().RecreateLemmaTree();
  if (w->Tree().GetTree()) w->Tree().GetTree()->SelectNode(fresh);
  w->Selection().SetSelectedNode(fresh, true);
}
