#pragma once
// Work other subsystems hand to the main window's document life cycle.
#include <functional>

class tcDocument;

// Carries out the edits still waiting in the entry editor's edit queue; the
// main window runs it before every save and close. Set by the entry editor.
std::function<void()>& tFlushEditQueueHook();
void tFlushEditQueue();

// Online publishing's document properties, declared during the set-up
// after loading. Set by the exporters.
std::function<void(tcDocument*)>& tOnlineExportPropertiesHook();
