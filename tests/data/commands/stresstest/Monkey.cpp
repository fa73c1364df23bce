// A registry call given a number written out.
void NextWindow() { tCommands().Run(26203, true); }
// By name, or by an id read from the registry, is fine.
void Previous() { tCommands().Run("window.previous"); tCommands().Post(command->id, false); }
