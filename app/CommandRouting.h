#pragma once
// Bindings of menu ids to the registered commands they run, held by the
// routing event handler of one popup menu. GUI thread only.
#include <map>
#include <string>
#include <vector>

// The ids of a routing event handler and the commands they run.
class tcCommandTables {
 public:
  // The registered command of that name (common/CommandRegistry.h), with
  // the arguments a command that takes them is run with.
  void SetCommand(int id, const std::string& name, const std::vector<std::wstring>& arguments = {});

  // Runs the id's registered command as chosen by the user (usage line,
  // needs, handler); an id bound to a name no command has any more is
  // logged and counts as handled; false for an id bound to no command (the
  // event travels on to the next handler).
  bool DispatchCommand(int id);
  // The same for a command's name.
  static void RunChosenCommand(const std::string& name, const std::vector<std::wstring>& arguments = {});
  // The arguments the id's command runs with (empty: none).
  std::vector<std::wstring> GetCommandArguments(int id) const;

  const std::map<int, std::string>& GetCommands() const { return m_commands; }

 private:
  std::map<int, std::string> m_commands;
  std::map<int, std::vector<std::wstring>> m_commandArguments;
};
