/*
 * Maps menu ids to command names and runs the chosen one through the command registry. The name is
 * looked up when the entry is chosen, not when it is bound, so a binding may outlive its command.
 */
#include "app/CommandRouting.h"

#include "common/CommandRegistry.h"
#include "fendcore/log/Log.h"

void tcCommandTables::SetCommand(int id, const std::string& name, const std::vector<std::wstring>& arguments) {
  m_commands[id] = name;
  // Without this erase, an id bound again without arguments would pass the earlier binding's
  // arguments to its new command.
  if (arguments.empty())
    m_commandArguments.erase(id);
  else
    m_commandArguments[id] = arguments;
}

std::vector<std::wstring> tcCommandTables::GetCommandArguments(int id) const {
  const auto it = m_commandArguments.find(id);
  return it == m_commandArguments.end() ? std::vector<std::wstring>() : it->second;
}

void tcCommandTables::RunChosenCommand(const std::string& name, const std::vector<std::wstring>& arguments) {
  tcCommandRegistry& registry = tCommands();
  const tsCommand* command = registry.Find(name);
  if (!command)
    kwLog(L"Menu: no command %s", name.c_str());
  else if (command->TakesArguments())
    registry.Run(name, arguments, true);
  else
    registry.Run(command->id, true);
}

bool tcCommandTables::DispatchCommand(int id) {
  auto it = m_commands.find(id);
  if (it == m_commands.end()) return false;
  RunChosenCommand(it->second, GetCommandArguments(id));
  return true;
}
