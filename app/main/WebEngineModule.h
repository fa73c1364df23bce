#pragma once
// The web engine service (common/ui/WebEngine.h) of the program: it loads
// the engine's module, nomyra_webengine, when the first web view is made.
#include <memory>
#include <string>
#include <vector>

#include "common/ui/WebEngine.h"

// The module's file name.
extern const char kWebEngineModuleName[];

// The engine from the first of paths that loads; where none does, every
// Factory call fails with the paths tried and the loader's message.
std::shared_ptr<tiWebEngine> tMakeWebEngine(std::vector<std::wstring> paths);
// Where the program looks for the module: beside its executable, then in
// the build tree it was built in.
std::vector<std::wstring> tWebEngineModulePaths();
