#pragma once
// What the script that runs now works on. The core sets these around the
// scripts it runs itself (sort methods, style modifiers, shortcut scripts)
// and scripts read them. tcScriptContextScope keeps the values of the outer
// scope and puts them back when it ends, so nested runs don't leak.
#include <cstdint>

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
