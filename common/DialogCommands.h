#pragma once
// The commands a kind of dialog declares for the dialogs of its kind to
// target: declared when the first of them is made and removed when the last
// is destroyed (a closed dialog may be destroyed later, when a new one is
// open already).
#include "common/CommandRegistry.h"

class tcDialogCommands {
 public:
  explicit tcDialogCommands(void (*declare)(tcCommandDeclarations&)) : m_declare(declare) {}
  tcDialogCommands(const tcDialogCommands&) = delete;
  tcDialogCommands& operator=(const tcDialogCommands&) = delete;

  // A dialog of the kind made, destroyed.
  void Made() {
    if (m_open++ > 0) return;
    tcCommandDeclarations d(tCommands(), this);
    m_declare(d);
  }
  void Destroyed() {
    if (--m_open == 0) tCommands().RemoveOwner(this);
  }

 private:
  void (*m_declare)(tcCommandDeclarations&);
  int m_open = 0;
};
