#pragma once
// The idle pass of a section window: the model's deferred reselections,
// the work a save leaves (it may be told from another thread), then the
// parts' own steps in the order they were made (SectionRefresh.cpp).
#include "fendcore/work/Locks.h"
#include "section/ui/SectionPart.h"

class wxIdleEvent;

class CRefreshPart : public CSectionPart {
 public:
  // idlePass: the window's signal of the parts' idle steps, emitted last.
  CRefreshPart(CSection& host, tcSignal<>& idlePass) : CSectionPart(host), m_IdlePass(idlePass) {}
  ~CRefreshPart() override;

  // After a save (any thread): the idle pass refreshes texts and marks.
  void OnDocumentSaved();

  void OnIdle(wxIdleEvent& event);
  // Does the deferred work now (the idle handler calls it).
  void DoIdleWork();
  // Whether the idle handler is running (the window must not go meanwhile).
  bool InIdle() const { return m_nInIdle != 0; }

 private:
  tcSignal<>& m_IdlePass;
  int m_nInIdle = 0;
  tcMutex m_Mutex;
  bool m_bDocumentSaved = false;  // under m_Mutex
};
