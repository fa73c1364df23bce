// The stress tester acts as a user: a run by the name alone, a script's form,
bool tStressRun(const std::string& name) { return tCommands().Run(name) == teCommandRun::Ran; }
// and a post marked not chosen, whose refusal then tells nobody, are faults.
void tStressNextWindow() { tCommands().Post("window.next", false); }
// It runs and posts as a user acting, whose refusal is told.
bool tStressRunAsUser(const std::string& name) { return tCommands().RunAsUser(name) == teCommandRun::Ran; }
void tStressTabbed() { tCommands().PostAsUser("window.tabbed"); }
void tStressPage(const std::string& name) { tCommands().Run(name, {}, true); }
