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

class tcController;

// The section windows are reached through tcSectionWindowOps; the
// text-commands menu and the termbase's languages chooser are window
// requests (common/Services.h).


class tcInterfaceController : public tcInterface {
 public:
  explicit tcInterfaceController(tcController* controller = nullptr) : m_pController(controller) {}
  bool ICallMethod(const char* method, const std::vector<std::wstring>& params) override;
  tcVariant ICallMethodNew(const char* method, const std::vector<tcVariant>& args) override;

 private:
  void PreviewToggled();
  tcController* m_pController;
};
