#pragma once
// Stepping between the open document windows (first, last, next,
// previous); the Window menu's commands run them, and scripts call them as
// the methods of "WindowCommands" (SectionWindowsPart.cpp).

class CFrameWindow;

class CSectionWindowController {
 public:
  explicit CSectionWindowController(CFrameWindow* frame) : m_pFrame(frame) {}
  void SectionWindowFirst();
  void SectionWindowLast();
  void SectionWindowNext();
  void SectionWindowPrevious();
  // Makes window c the selected one: raised, shown and focused (the others
  // hidden in tabbed mode), its tab selected without notifying.
  void ShowWindow(int c);

 private:
  void Step(int step);
  CFrameWindow* m_pFrame;
};
