#pragma once
// Stepping between the open document windows (first, last, next,
// previous), and the named interface "WindowCommands" that offers the four
// steps to menus, command lists and scripts (ICallMethodNew without
// arguments; ICallMethod as well).
#include <string>
#include <vector>

#include "fendcore/registry/Interface.h"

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

class tcInterfaceWindowCommands : public tcInterface {
 public:
  explicit tcInterfaceWindowCommands(CSectionWindowController* controller) : m_pController(controller) {}
  bool ICallMethod(const char* method, const std::vector<std::wstring>& params) override;
  tcVariant ICallMethodNew(const char* method, const std::vector<tcVariant>& args) override;
  bool ICallMethod0(const char* method) override { return ICallMethod(method, {}); }

 private:
  CSectionWindowController* m_pController;
};

// Puts the main window's "WindowCommands" in place of the controller's
// stand-in; the frame's destructor takes it out and puts the stand-in back.
void tRegisterWindowCommands(tcInterface* iface);
void tUnregisterWindowCommands(tcInterface* iface);
