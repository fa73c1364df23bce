// The stress tester runs a command as a script does, and tells a refusal.
bool tStressRun(const std::string& name) {
  const teCommandRun run = tCommands().Run(name);
  return run == teCommandRun::Ran;
}
// It posts a step of its own as a script does, and its tick tells the refusal.
void tStressNextWindow() { tCommands().Post("window.next", false); }
