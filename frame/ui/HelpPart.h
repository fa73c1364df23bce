#pragma once
// The help part of the main window: the Help menu's commands (About, the
// user guide, FAQ, videos, website, support, checking for updates), the
// help window and the About box it keeps, and the Tools menu's
// replace-as-you-type switch and its help (HelpPart.cpp). Reached as
// frame->Help().
#include <string>

#include "frame/ui/FramePart.h"

class wxWindow;

class CHelpPart : public CFramePart {
 public:
  explicit CHelpPart(CFrameWindow& host) : CFramePart(host) {}

  // Registers the Help menu's and the replace-as-you-type commands.
  void Init();
  // The help window on a page (an address or a file path), replacing any
  // open one.
  void ShowHelp(const std::wstring& page);
  wxWindow* GetHelpWindow() const { return m_pHelpWindow; }
  wxWindow* GetAboutBox() const { return m_pAboutBox; }
  // Closes the help window and the About box.
  void CloseHelpWindows();

 private:
  void OnHelpAbout();
  void OnHelpUserGuide();
  void OnHelpFAQ();
  void OnHelpVideos();
  void OnHelpWeb();
  void OnHelpSupport();
  void OnHelpCheckForUpdates();
  void OnToolsToggleRAYT();
  void OnToolsShowRAYTHelp();

  wxWindow* m_pHelpWindow = nullptr;
  wxWindow* m_pAboutBox = nullptr;
};
