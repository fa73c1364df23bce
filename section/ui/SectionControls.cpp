// The controls of a section window, found as the display shows them.
#include "section/ui/SectionControls.h"

#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sashwin.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/window.h>

#include "common/ui/HtmlProvider.h"
#include "corpus/ui/DlgCorpSearch.h"
#include "editing/ui/AttrPanes.h"
#include "editing/ui/XMLEditor.h"
#include "preview/ui/FormatPane.h"
#include "section/ui/FilterPane.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/SearchPane.h"
#include "section/ui/Section.h"
#include "section/ui/ZVListCtrl.h"

namespace {

// The first window below root (depth first) that is a T and passes keep.
template <typename T, typename K>
T* FindShown(wxWindow* root, K keep) {
  // A null root ends the search with null, so the finders below can take a window that is missing,
  // and tShownPreview can pass a side that is null.
  if (!root) return nullptr;
  for (wxWindow* child : root->GetChildren()) {
    // A child is tested before its own children, and its whole subtree before the next sibling. A
    // T that keep turns down does not end the search: its children are still looked through.
    if (T* found = dynamic_cast<T*>(child))
      if (keep(found)) return found;
    if (T* deeper = FindShown<T>(child, keep)) return deeper;
  }
  return nullptr;
}

template <typename T>
T* FindShownById(wxWindow* root, int offset) {
  const int id = SectionId(offset);
  return FindShown<T>(root, [id](T* w) { return w->GetId() == id; });
}

template <typename T>
T* FindShownOfKind(wxWindow* root) {
  return FindShown<T>(root, [](T*) { return true; });
}

// The document windows at or below root make the notebook pages they
// still owe first (the search, format, filter and corpus panes).
void MakeDeferredPagesBelow(wxWindow* root) {
  // FindShown looks only below root, so a root that is itself a section window has to be handled
  // here.
  if (CSection* window = dynamic_cast<CSection*>(root)) {
    window->MakeDeferredPages();
    return;
  }
  // The predicate does its work as a side effect and answers false every time, so the search never
  // stops early and reaches each section window below root.
  FindShown<CSection>(root, [](CSection* window) {
    window->MakeDeferredPages();
    return false;
  });
}

template <typename T>
T* FindPaneOfKind(wxWindow* root) {
  // The pages must be made before the search, as a pane whose page is still owed is not yet among
  // the child windows and would come back as null.
  MakeDeferredPagesBelow(root);
  return FindShownOfKind<T>(root);
}

}  // namespace

CZVListCtrl* tShownEntryList(wxWindow* window) { return FindShownById<CZVListCtrl>(window, ID_ENTRYLIST); }
wxTextCtrl* tShownQuickSearch(wxWindow* window) { return FindShownById<wxTextCtrl>(window, ID_QUICKSEARCH); }
wxListCtrl* tShownRecentList(wxWindow* window) { return FindShownById<wxListCtrl>(window, ID_MRULIST); }
CLemmaTree* tShownEntryTree(wxWindow* window) { return FindShownOfKind<CLemmaTree>(window); }
CAttributes1* tShownAttributePane(wxWindow* window) { return FindShownOfKind<CAttributes1>(window); }
CAttributes2* tShownListPane(wxWindow* window) { return FindShownOfKind<CAttributes2>(window); }
ZVXMLEditor* tShownXMLEditor(wxWindow* window) {
  // The F7 page, not an XML field of the attribute pane.
  return FindShown<ZVXMLEditor>(window, [](ZVXMLEditor* e) { return dynamic_cast<wxNotebook*>(e->GetParent()) != nullptr; });
}
wxListCtrl* tShownReferencesList(wxWindow* window) { return FindShownById<wxListCtrl>(window, ID_BILINGUALREFS); }
CSearch* tShownSearchPane(wxWindow* window) { return FindPaneOfKind<CSearch>(window); }
CFormat* tShownFormatPane(wxWindow* window) { return FindPaneOfKind<CFormat>(window); }
CFilter* tShownFilterPane(wxWindow* window) { return FindPaneOfKind<CFilter>(window); }
CDlgCorpSearch* tShownCorpusPage(wxWindow* window) { return FindPaneOfKind<CDlgCorpSearch>(window); }

const char* const kSectionToolbarName = "sectionToolbar";

wxToolBar* tShownSectionToolbar(wxWindow* window) {
  // The search by kind alone could stop at another toolbar of the window, such as the preview's
  // formatting toolbar, so the name decides.
  return FindShown<wxToolBar>(window, [](wxToolBar* t) { return t->GetName() == kSectionToolbarName; });
}

CHtmlProvider* tShownPreview(CSection* window) {
  wxWindow* side = window ? window->Sashes().PreviewSash() : nullptr;
  CHtmlProvider* found = nullptr;
  // FindShown can only hand back the wxWindow it stopped at, so the predicate keeps the provider
  // in found. When no window has one, found is still null at the end.
  FindShown<wxWindow>(side, [&found](wxWindow* w) {
    found = tHtmlProviderOf(w);
    return found != nullptr;
  });
  return found;
}
