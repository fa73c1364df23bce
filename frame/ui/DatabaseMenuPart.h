#pragma once
// The Database menu part of the main window: the commands on the open
// document as a whole (properties, structure, structure file, lock, users,
// sorting, statistics, error check) and their events (DatabaseMenuPart.cpp).
// Reached as frame->DatabaseMenu().
#include "frame/ui/FramePart.h"


class CDatabaseMenuPart : public CFramePart {
 public:
  explicit CDatabaseMenuPart(CFrameWindow& host) : CFramePart(host) {}

  // Declares the menu's commands.
  void Init();

 private:
  void OnProperties();
  void OnCustomiseDTD();
  void OnSaveDTD();
  void OnLock();
  void OnUserManagement();
  void OnConfigureSorting();
  void OnShowFullStatistics();
  void OnShowStatistics();
  void OnUserStats();
  void OnErrorCheck();
};
