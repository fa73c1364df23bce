#include "app/CommandRouting.h"

#include "common/CommandRegistry.h"
#include "fendcore/log/Log.h"
#include "fendcore/registry/Interface.h"

void tcCommandTables::SetInterfaceCall(int id, tcInterface* iface, const std::string& method,
                                       const std::vector<std::wstring>& params) {
  tcInterfaceCall& call = m_calls[id];
  call.m_pInterface = iface;
  call.m_sMethod = method;
  call.m_aParameters = params;
  call.m_bVariantCall = false;
}

void tcCommandTables::SetInterfaceCall2(int id, tcInterface* iface, const std::string& method,
                                        const std::vector<tcVariant>& args) {
  tcInterfaceCall& call = m_calls[id];
  call.m_pInterface = iface;
  call.m_sMethod = method;
  call.m_aArguments = args;
  call.m_bVariantCall = true;
}

void tcCommandTables::SetCallback(int id, tPROC_COMMANDCALLBACK fn) { m_callbacks[id] = fn; }

void tcCommandTables::SetCommand(int id, const std::string& name, const std::vector<std::wstring>& arguments) {
  m_commands[id] = name;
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
  else if (command->runWith)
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

bool tcCommandTables::DispatchInterfaceCall(int id) {
  auto it = m_calls.find(id);
  if (it == m_calls.end() || !it->second.m_pInterface) return false;
  // Copy: the call may rebind or clear this table.
  const tcInterfaceCall call = it->second;
  if (call.m_bVariantCall)
    call.m_pInterface->ICallMethodNew(call.m_sMethod.c_str(), call.m_aArguments);
  else
    call.m_pInterface->ICallMethod(call.m_sMethod.c_str(), call.m_aParameters);
  return true;
}

bool tcCommandTables::DispatchCheckBox(int id, bool checked) {
  auto it = m_calls.find(id);
  if (it == m_calls.end() || !it->second.m_pInterface) return false;
  const tcInterfaceCall call = it->second;
  std::vector<tcVariant> args;
  args.reserve(call.m_aArguments.size() + 1);
  args.emplace_back(checked);
  args.insert(args.end(), call.m_aArguments.begin(), call.m_aArguments.end());
  call.m_pInterface->ICallMethodNew(call.m_sMethod.c_str(), args);
  return true;
}

bool tcCommandTables::DispatchCallback(int id) {
  auto it = m_callbacks.find(id);
  if (it == m_callbacks.end()) return false;
  if (it->second) it->second();
  return true;
}
