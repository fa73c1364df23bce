#pragma once
// The "controller" command interface (the controller owns and registers it): controller-level commands that menus,
// toolbars, command links and scripts reach by method name. Every known
// method answers true (or a true variant) whatever it did; an unknown name
// answers false. A node or document parameter is a live-object handle; a
// parameter that is missing or names nothing live makes the method do
// nothing. GUI thread only.
#include <functional>
#include <string>
#include <vector>

#include "fendcore/registry/Interface.h"

class CController;

// What the interface asks of the HTML views; the section windows are
// reached through tcSectionWindowOps.
struct tsControllerWindowHooks {
  std::function<bool()> UsesWebViewEngine;  // no restart notice when true
  // "ShowTextCommandsMenu": the text-commands popup for a text on the main
  // window.
  std::function<void(const std::wstring& text)> ShowTextCommandsMenu;
  // "termbase:add_languages": asks for languages and adds them to the open
  // termbase.
  std::function<void()> TermbaseAddLanguages;
};
tsControllerWindowHooks& tControllerWindowHooks();

// The preview's rendering flags.
extern bool g_bPreviewShowAllFieldsDuringFind;
extern bool g_bPreviewShowMaskedEntries;

class tcInterfaceController : public tcInterface {
 public:
  explicit tcInterfaceController(CController* controller = nullptr) : m_pController(controller) {}
  bool ICallMethod(const char* method, const std::vector<std::wstring>& params) override;
  tcVariant ICallMethodNew(const char* method, const std::vector<tcVariant>& args) override;

 private:
  void PreviewToggled();
  CController* m_pController;
};
