#pragma once
// The Database menu part of the main window: the commands on the open
// document as a whole (properties, structure, structure file, lock, users,
// sorting, statistics, error check) and their events (DatabaseMenuPart.cpp).
// Reached as frame->DatabaseMenu().
#include "frame/ui/FramePart.h"

class tcIORegistry;
struct tsCommandContext;

class CDatabaseMenuPart : public CFramePart {
 public:
  CDatabaseMenuPart(CFrameWindow& host, tcIORegistry& formats) : CFramePart(host), m_Formats(formats) {}

  // Declares the menu's commands.
  void Init();

 private:
  // The formats the main window was handed.
  tcIORegistry& m_Formats;
  // The commands' handlers, on the document and IO of the commands'
  // context.
  void OnProperties(const tsCommandContext& context);
  void OnCustomiseDTD(const tsCommandContext& context);
  void OnSaveDTD(const tsCommandContext& context);
  void OnLock(const tsCommandContext& context);
  void OnUserManagement(const tsCommandContext& context);
  void OnConfigureSorting(const tsCommandContext& context);
  void OnShowFullStatistics(const tsCommandContext& context);
  void OnShowStatistics(const tsCommandContext& context);
  void OnUserStats(const tsCommandContext& context);
  void OnErrorCheck(const tsCommandContext& context);
};
