/*
 * Fills the function slots through which the frame's timers, the edit queue and the friendly-name
 * lookup reach the document windows and controllers. Installing only assigns the slots; the work
 * happens when they are called. The functions capture nothing and look up the window or controller
 * anew each time, so windows may come and go after the installation.
 */
#include "app/main/EditingHooks.h"

#include <wx/app.h>
#include <wx/treectrl.h>
#include <wx/wupdlock.h>

#include <memory>

#include "app/Controller.h"
#include "app/DocController.h"
#include "app/ZVWindowList.h"
#include "editing/EditQueue.h"
#include "editing/F1Config.h"
#include "editing/ui/XMLEditor.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "frame/DocumentHooks.h"
#include "frame/FrameTimers.h"
#include "section/ui/Section.h"

namespace {

// The open document window that shows the node's section, or null.
CSection* SectionWindowOf(const tcNode* node) {
  const tcLanguage* section = node ? tGetNodeSection(node) : nullptr;
  // A null section ends the loop at once, and the cast passes over windows that are not a
  // CSection.
  for (int i = 0; section && i < tGetNumZVWindows(); ++i)
    if (CSection* s = dynamic_cast<CSection*>(tGetZVWindow(static_cast<uint32_t>(i))))
      if (s->GetSectionNode() == section) return s;
  return nullptr;
}

}  // namespace

void tInstallEditingHooks() {
  tEditQueueHook() = [](int elapsedMs) { tProcessEditEvents(elapsedMs); };
  tFlushEditQueueHook() = [] {
    // The editor's timers go first, so that edits they still hold back can reach the queue before
    // it is flushed.
    ZVXMLEditor::FlushPendingTimers();
    tFlushEditEvents();
  };
  tsEditHost& host = tEditHost();
  host.around = [](tcNode* node, const std::function<void()>& step) {
    // The lock lasts until the function returns, so the scroll position is put back before the
    // window repaints.
    std::unique_ptr<wxWindowUpdateLocker> freeze;
    if (wxTheApp && wxTheApp->GetTopWindow()) freeze.reset(new wxWindowUpdateLocker(wxTheApp->GetTopWindow()));
    CSection* window = SectionWindowOf(node);
    wxTreeCtrl* tree = window ? window->GetTree() : nullptr;
    const int scroll = tree ? tree->GetScrollPos(wxVERTICAL) : 0;
    step();
    // The window may have gone while the edit ran.
    for (int i = 0; tree && i < tGetNumZVWindows(); ++i)
      if (tGetZVWindow(static_cast<uint32_t>(i)) == window && window->GetTree() == tree) {
        // Reached only for a window still in the list that has the same tree: the addresses are
        // compared before the old pointer is used. A tree rebuilt by the edit is left alone.
        tree->SetScrollPos(wxVERTICAL, scroll, true);
        break;
      }
  };
  host.entryRowChanged = [](tcEntry* entry) {
    if (CSection* window = SectionWindowOf(entry)) window->UpdateLemmaListOnEntryChange(entry);
  };
  tF1FriendlyNamesHook() = [](const tcDocument* doc) -> const tcDocDTDInfo* {
    // The lookup takes a non-const document, hence the cast.
    CDocController* c = tController() ? tController()->GetDocController(const_cast<tcDocument*>(doc)) : nullptr;
    return c ? c->GetDocInfo().GetDocDTDInfo() : nullptr;
  };
}
