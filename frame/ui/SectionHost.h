#pragma once
// How the main window makes and talks to its document windows (one
// CSection per section of the open document, or one for the whole
// document). The main window is the parent of each: the windows reach it
// through their parent.
#include "app/ui/ZVWindow.h"

#include <memory>
#include <vector>

class CZVWindow;
class CZVWindowBase;
class tcDocument;
class tcNode;
class tcSection;
class wxWindow;
class wxKeyEvent;

// A document window of the main window parent, its selection published in
// that main window's section slots.
CZVWindow* tCreateSectionWindow(wxWindow* parent, tcDocument* doc, tcNode* node,
                                std::shared_ptr<std::vector<tcSection>> slots);
// The node a document window shows (null when not a section window).
tcNode* tSectionWindowNode(CZVWindowBase* w);
// The window's selected entry (null when none).
tcNode* tSectionWindowCurrentEntry(CZVWindowBase* w);
// Tells the window that the document was saved.
void tSectionWindowDocumentSaved(CZVWindowBase* w);
// Offers a key to the window's Escape handling; true when it used it.
bool tSectionWindowEscapeKey(CZVWindowBase* w, wxKeyEvent& event);
