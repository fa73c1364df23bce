#pragma once
// The timers part of the main window: its three repeating timers (the main
// tick, user idle, the edit queue) with their periods in the current power
// mode, the power check, and what each tick does (TimersPart.cpp). Reached
// as frame->Timers().
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include "frame/ui/FramePart.h"

class CTimersPart : public CFramePart {
 public:
  explicit CTimersPart(CFrameWindow& host);
  ~CTimersPart() override;

  // Binds the ticks on the main window.
  void Init();
  // Restarts the three timers with the periods of the current power mode.
  void ApplyPowerMode();
  // A running timer's period in ms (kTimerMain, kTimerUserIdle,
  // kTimerEditQueue); 0 for one that is stopped or unknown.
  int GetTimerPeriod(int timerId) const;
  // The main tick's power check (every 20 seconds), run now: reads the
  // power status and enters low-power mode when on battery.
  void PowerCheck();
  // The main tick stops while the window asks whether it may close, and
  // starts again when it stays.
  void StopMainTick();
  void RestartMainTick();
  // Stops all three (the window goes).
  void StopAll();

 private:
  void OnMainTick(wxTimerEvent& e);
  void OnUserIdleTick(wxTimerEvent& e);
  void OnEditQueueTick(wxTimerEvent& e);

  wxTimer m_TimerEditQueue;
  wxTimer m_TimerMain;
  wxTimer m_TimerUserIdle;
  wxStopWatch m_swPowerCheck;
};
