#pragma once
// The Database menu part of the main window: the commands on the open
// document as a whole (properties, structure, structure file, lock, users,
// sorting, statistics, error check) and their events (DatabaseMenuPart.cpp).
// Reached as frame->DatabaseMenu().
#include "frame/ui/FramePart.h"

class wxCommandEvent;

class CDatabaseMenuPart : public CFramePart {
 public:
  explicit CDatabaseMenuPart(CFrameWindow& host) : CFramePart(host) {}

  // Binds the menu's commands on the main window.
  void Init();

 private:
  void OnProperties(wxCommandEvent& e);
  void OnCustomiseDTD(wxCommandEvent& e);
  void OnSaveDTD(wxCommandEvent& e);
  void OnLock(wxCommandEvent& e);
  void OnUserManagement(wxCommandEvent& e);
  void OnConfigureSorting(wxCommandEvent& e);
  void OnShowFullStatistics(wxCommandEvent& e);
  void OnShowStatistics(wxCommandEvent& e);
  void OnUserStats(wxCommandEvent& e);
  void OnErrorCheck(wxCommandEvent& e);
};
