#pragma once
// How the main window's commands call the section windows. Private to
// frame/ui/FrameCommands.cpp and frame/ui/ToolWindows.cpp.
#include <utility>

#include "app/ZVWindowList.h"
#include "fendcore/log/Log.h"
#include "section/ui/Section.h"

namespace framecalls {

// The section window grows its commands over time: each operation below is
// called when CSection has it, and otherwise logged as not available.
#define SECTION_OPERATION(name)                                                          \
  template <class W, class... A>                                                         \
  auto Call_##name(W* w, int, A&&... a) -> decltype(w->name(std::forward<A>(a)...), bool()) { \
    w->name(std::forward<A>(a)...);                                                      \
    return true;                                                                         \
  }                                                                                      \
  template <class W, class... A>                                                         \
  bool Call_##name(W*, long, A&&...) {                                                   \
    return false;                                                                        \
  }
SECTION_OPERATION(LemmaRestore)
SECTION_OPERATION(DoCommand1)
SECTION_OPERATION(DoCommand2)
SECTION_OPERATION(SelectNextTagged)
SECTION_OPERATION(ViewTagged)
SECTION_OPERATION(DoBold)
SECTION_OPERATION(DoItalics)
SECTION_OPERATION(DoUnderline)
SECTION_OPERATION(CopySelectedArticleToClipboard)
SECTION_OPERATION(EntryNew)
SECTION_OPERATION(EntryDuplicate)
SECTION_OPERATION(EntryDeleteSelected)
SECTION_OPERATION(LemmaToggleIncomplete)
SECTION_OPERATION(EntryFirst)
SECTION_OPERATION(EntryPrevious)
SECTION_OPERATION(EntryNext)
SECTION_OPERATION(EntryLast)
SECTION_OPERATION(EntryWebSearch)
SECTION_OPERATION(EntryWebImageSearch)
SECTION_OPERATION(UpdateToolbar2Status)
SECTION_OPERATION(DoErrorCheck)
#undef SECTION_OPERATION

#define SECTION_CALL(window, name, ...) \
  (Call_##name(window, 0, ##__VA_ARGS__) || NotAvailable(#name))

inline bool NotAvailable(const char* operation) {
  kwLog(L"CSection::%hs is not available", operation);
  return false;
}

inline CSection* AsSection(CZVWindowBase* w) { return dynamic_cast<CSection*>(w); }

// Every open section window, in list order (the count read again each time).
template <class F>
void ForEachSection(F fn) {
  for (int i = 0; i < tGetNumZVWindows(); ++i)
    if (CSection* s = AsSection(tGetZVWindow(static_cast<uint32_t>(i))))
      if (s->GetWindowType() == 0) fn(s);
}

}  // namespace framecalls
