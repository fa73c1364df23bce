#pragma once
// What the script that runs now works on. The core sets these around the
// scripts it runs itself (sort methods, style modifiers, shortcut scripts)
// and scripts read them. tcScriptContextScope keeps the values of the outer
// scope and puts them back when it ends, so nested runs don't leak.
#include <cstdint>
#include <functional>

class tcDocument;
class tcNode;
class tcEntry;
class tcLanguage;
class tcStyle;
class tcAttribute;

extern tcNode* gCurrentNode;
extern tcEntry* gCurrentEntry;
extern tcLanguage* gCurrentSortSection;
extern tcEntry* gCurrentSortCmp1;
extern tcEntry* gCurrentSortCmp2;
extern tcStyle* gCurrentStyle;
extern tcAttribute* gCurrentStyleAttribute;  // null while an element's style is evaluated
extern uint32_t gCurrentGroupItemIndex;
extern uint32_t gCurrentGroupItemCount;

class tcScriptContextScope {
 public:
  // Saves every script-context global; changes none.
  tcScriptContextScope();
  // Saves them all, then sets the current node and entry.
  tcScriptContextScope(tcNode* node, tcEntry* entry);
  // Puts every saved value back.
  ~tcScriptContextScope();
  tcScriptContextScope(const tcScriptContextScope&) = delete;
  tcScriptContextScope& operator=(const tcScriptContextScope&) = delete;

 private:
  tcNode* m_pNode;
  tcEntry* m_pEntry;
  tcLanguage* m_pSortSection;
  tcEntry* m_pSortCmp1;
  tcEntry* m_pSortCmp2;
  tcStyle* m_pStyle;
  tcAttribute* m_pStyleAttribute;
  uint32_t m_nGroupItemIndex;
  uint32_t m_nGroupItemCount;
};

// The document the running script works on: scripts see it as g_pDoc (and
// tApp():GetCurrentDoc()), and the binding's functions that act on "the
// document" act on it. It is the one the script's run was handed
// (tcScriptDocumentScope around the run: the renderer's, an importer's or a
// window's document; a command's run hands its scripts the document of the
// main window it runs for), else the one the program hands its scripts
// (tSetScriptsDocument: the main window's document part hands them the
// document it opens and takes it back when it closes it). Null: none. GUI
// thread only.
tcDocument* tScriptDocument();
void tSetScriptsDocument(tcDocument* doc);
// The document is deleted: no script works on it any longer, whether the
// program handed it to its scripts or a run's scope did (an outer one too).
void tForgetScriptDocument(const tcDocument* doc);

// Hands the scripts run inside the scope the document; the outer one comes
// back when it ends. Scopes nest.
class tcScriptDocumentScope {
 public:
  explicit tcScriptDocumentScope(tcDocument* doc);
  // The document the source names as each script asks: a command's run
  // reads its main window's document as it stands (one the command opened,
  // none once it closed it or the window went).
  explicit tcScriptDocumentScope(std::function<tcDocument*()> source);
  ~tcScriptDocumentScope();
  tcScriptDocumentScope(const tcScriptDocumentScope&) = delete;
  tcScriptDocumentScope& operator=(const tcScriptDocumentScope&) = delete;
};
