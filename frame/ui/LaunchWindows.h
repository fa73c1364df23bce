#pragma once
// The main window's and the document windows' implementations of the
// launch and linked-mode services (app/LaunchInterfaces.h,
// network/LinkedMode.h), installed by the composition root.
#include <memory>

class tiLaunchWindows;
class tiLinkedModeWindows;

std::shared_ptr<tiLaunchWindows> tFrameLaunchWindows();
std::shared_ptr<tiLinkedModeWindows> tFrameLinkedModeWindows();
