#include "app/main/EditingServices.h"

#include <wx/app.h>
#include <wx/treectrl.h>
#include <wx/wupdlock.h>

#include <functional>
#include <memory>

#include "app/Controller.h"
#include "app/DocController.h"
#include "app/ZVWindowList.h"
#include "editing/EditingWindows.h"
#include "frame/ui/FrameWindow.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/Section.h"

namespace {

// The open document window that shows the node's section, or null.
CSection* SectionWindowOf(const tcNode* node) {
  const tcLanguage* section = node ? tGetNodeSection(node) : nullptr;
  // The first match in list order wins.
  for (int i = 0; section && i < tGetNumZVWindows(); ++i)
    if (CSection* s = dynamic_cast<CSection*>(tGetZVWindow(static_cast<uint32_t>(i))))
      if (s->GetSectionNode() == section) return s;
  return nullptr;
}

// The window of the node's section when its selected entry holds the node.
CSection* WindowShowing(tcNode* node) {
  CSection* w = SectionWindowOf(node);
  tcEntry* entry = w ? w->Model().Selection().SelectedEntry() : nullptr;
  // The entry itself is compared apart from the search among its descendants, so a change to the
  // entry node counts as shown too.
  return entry && (entry == node || entry->FindDescendant(node)) ? w : nullptr;
}

class tcEditingWindows : public tiEditingWindows {
 public:
  const char* ImplementationName() const override { return "window"; }
  void* WindowOf(tcNode* node) override { return SectionWindowOf(node); }
  void NodeAdded(tcNode* node) override {
    if (CSection* w = WindowShowing(node)) w->Tree().ShowAddedNode(node);
  }
  void LemmaHasChanged(tcNode* node, bool content, bool rebuildAttributes) override {
    CSection* w = SectionWindowOf(node);
    if (!w) return;
    w->Model().SelectedEntryHasChanged(content);
    if (rebuildAttributes) w->Attributes().RebuildAttributes(false);
  }
  void SelectedNodeHasBeenDeleted(tcNode* node) override {
    if (CSection* w = WindowShowing(node)) w->Model().SelectedNodeDeleted();
  }
  void UpdateIfEntryChanged(tcNode* node, int reason) override {
    if (CSection* w = SectionWindowOf(node)) w->Model().AfterRefusedEdit(w->Model().Selection().SelectedEntry(), reason);
  }
  void RecreateBilingualRefs(tcNode* node) override {
    if (CSection* w = SectionWindowOf(node)) w->Bilingual().RecreateBilingualRefs();
  }
  void EntriesSwapped(tcEntry* entry, tcEntry* other) override {
    CSection* w = SectionWindowOf(entry);
    if (!w) return;
    w->Model().List().EnsureListed(other);
    w->Model().List().SwapRows(entry, other);
    w->Model().Selection().SelectEntry(entry->GetID(), true);
  }
  bool NodeCommand(tcDocument* doc, tcNode* node, int id) override {
    CSection* w = WindowShowing(node);
    if (!w) return false;
    w->Tree().RunNodeCommand(doc, node, id);
    return true;
  }
  void AroundEdit(tcNode* node, const std::function<void()>& step) override {
    // The main window the edited node's window stands in is frozen while
    // the edit runs; with no window of it, the main window that holds its
    // document (none: nothing is frozen), not another main window.
    CSection* window = SectionWindowOf(node);
    wxWindow* owner = window ? wxGetTopLevelParent(window) : tFrameWindowHolding(tGetNodeDoc(node));
    std::unique_ptr<wxWindowUpdateLocker> freeze;
    if (owner) freeze.reset(new wxWindowUpdateLocker(owner));
    const int scroll = window ? window->Tree().ScrollPosition() : 0;
    step();
    // The window may have gone while the edit ran.
    for (int i = 0; window && i < tGetNumZVWindows(); ++i)
      if (tGetZVWindow(static_cast<uint32_t>(i)) == window) {
        window->Tree().SetScrollPosition(scroll);
        break;
      }
  }
  void EntryRowChanged(tcEntry* entry) override {
    if (CSection* window = SectionWindowOf(entry)) window->Model().List().RelistEntry(entry);
  }
  void SoftHighlight(tcNode* node, bool deferred) override {
    // The node's own window, the one whose entry holds it, whichever window
    // is the selected one.
    CSection* window = WindowShowing(node);
    if (!window) window = SectionWindowOf(node);
    if (window) window->Preview().SoftHighlightNode(node, deferred);
  }
  const tcDocDTDInfo* FriendlyNames(const tcDocument* doc) override {
    tcDocController* c = tController() ? tController()->GetDocController(const_cast<tcDocument*>(doc)) : nullptr;
    return c ? c->GetDocInfo().GetDocDTDInfo() : nullptr;
  }
};

}  // namespace

// Each call makes a new object, which costs nothing in consistency because the class has no state.
std::shared_ptr<tiEditingWindows> tEditingWindows() { return std::make_shared<tcEditingWindows>(); }

void tSectionWindowNodeReplaced(tcNode* parent, tcNode* fresh) {
  // The window is found through the parent, which stays in the entry while its child is exchanged.
  CSection* w = WindowShowing(parent);
  if (!w) return;
  w->Tree().ShowReplacedNode(fresh);
}
