#pragma once
// How the main window makes and talks to its document windows (one per
// section of the open document, or one for the whole document).
//
// The document-window subsystem installs its window through these hooks;
// until it does, the main window shows a plain stand-in per section that
// lists the section's entries.
#include <functional>

#include "app/ui/ZVWindow.h"

class tcDocument;
class tcNode;

struct tsSectionWindowHooks {
  // A new document window for the section node (or the document root).
  std::function<CZVWindow*(wxWindow* parent, tcDocument* doc, tcNode* node)> create;
  // The node a document window shows (null when not a section window).
  std::function<tcNode*(CZVWindowBase*)> sectionNode;
  // The window's current entry (null when none).
  std::function<tcNode*(CZVWindowBase*)> currentEntry;
  // The document was saved.
  std::function<void(CZVWindowBase*)> onDocumentSaved;
  // Show the default preview page (after an untitled document was saved).
  std::function<void(CZVWindowBase*)> showDefaultPreviewPage;
};
tsSectionWindowHooks& tSectionWindowHooks();

// The stand-in document window: the section's name and its entries.
class CSectionStandIn : public CZVWindow {
 public:
  CSectionStandIn(wxWindow* parent, tcDocument* doc, tcNode* node);
  int GetWindowType() override { return 0; }
  void RefreshControls() override;
  tcNode* GetSectionNode() const { return m_pNode; }
  int GetNumListed() const;

 private:
  tcDocument* m_pDoc;
  tcNode* m_pNode;
  class wxListBox* m_pList;
};

// Through the hooks, or the stand-in's own answers.
CZVWindow* tCreateSectionWindow(wxWindow* parent, tcDocument* doc, tcNode* node);
tcNode* tSectionWindowNode(CZVWindowBase* w);
tcNode* tSectionWindowCurrentEntry(CZVWindowBase* w);
void tSectionWindowDocumentSaved(CZVWindowBase* w);
void tSectionWindowShowDefaultPreviewPage(CZVWindowBase* w);
