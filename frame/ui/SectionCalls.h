#pragma once
// How the main window's commands call the section windows. Private to
// frame/ui/FrameCommands.cpp and frame/ui/ToolWindows.cpp.
#include "app/ZVWindowList.h"
#include "frame/ui/SectionWindowsPart.h"
#include "section/ui/Section.h"

namespace framecalls {

inline CSection* AsSection(CZVWindowBase* w) { return dynamic_cast<CSection*>(w); }

// Every open section window of the program, in list order (the count read again each time).
template <class F>
void ForEachSection(F fn) {
  for (int i = 0; i < tGetNumZVWindows(); ++i)
    if (CSection* s = AsSection(tGetZVWindow(static_cast<uint32_t>(i))))
      if (s->GetWindowType() == 0) fn(s);
}

// Every section window of one main window, in its order.
template <class F>
void ForEachSection(const CSectionWindowsPart& windows, F fn) {
  for (int i = 0; i < windows.NumWindows(); ++i)
    if (CSection* s = AsSection(windows.WindowAt(i)))
      if (s->GetWindowType() == 0) fn(s);
}

}  // namespace framecalls
