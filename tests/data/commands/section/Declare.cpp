// Commands declared outside the one form.
void Lua() {
  tsCommand lua;
  lua.name = "entry.run_script";
}
void Add(std::vector<tsCommand> commands);
int Site() { return tRegisterArgumentCommand(tCommands(), "text.site", nullptr, 1, Handler); }
int Keep(tsCommand command) { return 0; }
// Reading a declared command and declaring one are the one form.
void Fine(tcCommandDeclarations& d) {
  const tsCommand* found = tCommands().Find(std::string("edit.find"));
  d.Add("entry.run_script").Run([](const tsCommandContext&, int) {});
  const tsCommand& same = *found;
}
