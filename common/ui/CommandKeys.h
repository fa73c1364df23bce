#pragma once
// The key tables of the windows, made from the shortcuts the commands
// declare: a key is its command's, and runs it by its id through the
// window's menu binding.
#include <string>
#include <vector>

#include <wx/accel.h>

#include "common/CommandRegistry.h"

// The keys of the registered commands whose default shortcut works in that
// scope (a document window's own key table), each its command's first id;
// a shortcut the toolkit cannot read is logged and left out.
std::vector<wxAcceleratorEntry> tCommandKeys(teShortcutScope scope);

// The keys of the named commands whose shortcut is their own window's
// (teShortcutScope::OwnWindow): the key table of the page or dialog whose
// commands they are, each its command's first id. A name no command has, a
// command without such a shortcut or one the toolkit cannot read gives
// none (the last logged).
std::vector<wxAcceleratorEntry> tCommandKeysOf(const std::vector<std::string>& names);
