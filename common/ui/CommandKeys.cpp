/*
 * Builds lists of the toolkit's accelerator keys from the shortcuts of the registered commands,
 * either for a scope or for given names.
 */
#include "common/ui/CommandKeys.h"

#include "fendcore/log/Log.h"

namespace {

// The command's shortcut as the toolkit's key on its first id; false (logged)
// for one the toolkit cannot read.
bool KeyOf(const tsCommand& c, std::vector<wxAcceleratorEntry>& keys) {
  wxAcceleratorEntry key;
  if (!key.FromString(wxString(c.shortcut))) {
    kwLog(L"Commands: the shortcut %ls of %s is no key", c.shortcut.c_str(), c.name.c_str());
    return false;
  }
  // Flags and key code come from the parsed text, the id from the command.
  keys.emplace_back(key.GetFlags(), key.GetKeyCode(), c.id);
  return true;
}

}  // namespace

std::vector<wxAcceleratorEntry> tCommandKeys(teShortcutScope scope) {
  std::vector<wxAcceleratorEntry> keys;
  for (const tsCommand* c : tCommands().Commands())
    if (!c->shortcut.empty() && c->shortcutScope == scope) KeyOf(*c, keys);
  return keys;
}

std::vector<wxAcceleratorEntry> tCommandKeysOf(const std::vector<std::string>& names) {
  std::vector<wxAcceleratorEntry> keys;
  for (const std::string& name : names) {
    const tsCommand* c = tCommands().Find(name);
    // Unknown names, commands without a shortcut and those of another scope are left out silently;
    // the rest keep the order of names.
    if (c && !c->shortcut.empty() && c->shortcutScope == teShortcutScope::OwnWindow) KeyOf(*c, keys);
  }
  return keys;
}
