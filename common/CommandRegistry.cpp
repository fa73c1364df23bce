#include "common/CommandRegistry.h"

#include <algorithm>

#include "common/UsageLog.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"

tcCommandRegistry& tCommands() { return tService<tcCommandRegistry>(); }

namespace {
// The command whose handler runs through a registry's Run now (compared,
// never read); GUI thread only, like the registry.
const tsCommand* g_pRunningCommand = nullptr;
}  // namespace

int tcCommandRegistry::Allocate(const std::string& name, int count) {
  const auto kept = m_allocated.find(name + "#" + std::to_string(count));
  if (kept != m_allocated.end()) return kept->second;
  int first = 0;
  if (m_allocate) {
    first = m_allocate(count);
  } else {
    tSOFTASSERT(m_allocate, L"the command registry has no id allocator");
    m_nextFallback -= count;
    first = m_nextFallback + 1;
  }
  m_allocated[name + "#" + std::to_string(count)] = first;
  return first;
}

int tcCommandRegistry::Register(tsCommand command) {
  if (tSOFTASSERT(!command.name.empty(), L"a command without a name")) return 0;
  if (tSOFTASSERT(command.count >= 1, L"a command without ids")) return 0;
  if (Find(command.name)) {
    kwLog(L"Commands: the name %s is taken", command.name.c_str());
    tSOFTASSERT(false, L"two commands of one name");
    return 0;
  }
  if (command.id == 0) command.id = Allocate(command.name, command.count);
  if (tSOFTASSERT(command.id != 0, L"no ids left for a command")) return 0;
  for (int id = command.id; id < command.id + command.count; ++id)
    if (const tsCommand* other = Find(id)) {
      kwLog(L"Commands: id %d of %s is %s's", id, command.name.c_str(), other->name.c_str());
      tSOFTASSERT(false, L"two commands of one id");
      return 0;
    }
  const int id = command.id;
  m_commands.push_back(std::unique_ptr<tsCommand>(new tsCommand(std::move(command))));
  return id;
}

void tcCommandRegistry::RemoveOwner(const void* owner) {
  m_commands.erase(std::remove_if(m_commands.begin(), m_commands.end(),
                                  [owner](const std::unique_ptr<tsCommand>& c) { return c->owner == owner; }),
                   m_commands.end());
  if (m_stateOwner == owner) {
    m_stateOwner = nullptr;
    m_state = nullptr;
  }
}

const tsCommand* tcCommandRegistry::Find(int id) const {
  for (const auto& c : m_commands)
    if (c->Covers(id)) return c.get();
  return nullptr;
}

const tsCommand* tcCommandRegistry::Find(const std::string& name) const {
  for (const auto& c : m_commands)
    if (c->name == name) return c.get();
  return nullptr;
}

std::vector<const tsCommand*> tcCommandRegistry::Commands() const {
  std::vector<const tsCommand*> all;
  all.reserve(m_commands.size());
  for (const auto& c : m_commands) all.push_back(c.get());
  return all;
}

void tcCommandRegistry::SetStateSource(const void* owner, std::function<tsCommandState()> source) {
  m_stateOwner = owner;
  m_state = std::move(source);
}

tsCommandState tcCommandRegistry::State() const { return m_state ? m_state() : tsCommandState(); }

bool tcCommandRegistry::NeedsMet(const tsCommand& command, const tsCommandState& state) {
  switch (command.need) {
    case teCommandNeed::Entry:
      if (!state.entry) return false;
      // fall through
    case teCommandNeed::SectionWindow:
      if (!state.sectionWindow) return false;
      // fall through
    case teCommandNeed::Document:
      if (!state.document) return false;
      break;
    case teCommandNeed::Nothing:
      break;
  }
  if (command.privilege != 0 && !(state.hasPrivilege && state.hasPrivilege(command.privilege))) return false;
  return true;
}

bool tcCommandRegistry::Enabled(const tsCommand& command) const {
  return NeedsMet(command, State()) && (!command.enabled || command.enabled());
}

teCommandRun tcCommandRegistry::RunCommand(const tsCommand& command, int id, bool chosen,
                                            const tsCommandArguments& arguments) {
  if (!command.run && !command.runWith) return teCommandRun::NoHandler;
  if (arguments.size() < command.argumentCount) {
    kwLog(L"Commands: %s needs %d arguments, %d given: not run", command.name.c_str(),
          static_cast<int>(command.argumentCount), static_cast<int>(arguments.size()));
    return teCommandRun::TooFewArguments;
  }
  if (chosen && !command.usage.empty()) GetImprovementProgram().LogUsageEvent(command.usage);
  std::unique_ptr<tcDebugInfo> scope(command.scope ? new tcDebugInfo(command.scope) : nullptr);
  if (!Enabled(command)) return teCommandRun::NotEnabled;
  // The handler may remove its owner's commands (closing the window): it
  // runs from a copy.
  const std::function<void(int)> run = command.run;
  const std::function<void(const tsCommandArguments&)> runWith = command.runWith;
  struct tsRunningMark {
    const tsCommand* outer;
    ~tsRunningMark() { g_pRunningCommand = outer; }
  } mark{g_pRunningCommand};
  g_pRunningCommand = &command;
  if (runWith)
    runWith(arguments);
  else
    run(id);
  return teCommandRun::Ran;
}

void tcCommandRegistry::LogChosen(const tsCommand& command) const {
  if (&command == g_pRunningCommand || command.usage.empty()) return;
  GetImprovementProgram().LogUsageEvent(command.usage);
}

teCommandRun tcCommandRegistry::Run(int id, bool chosen) {
  const tsCommand* command = Find(id);
  return command ? RunCommand(*command, id, chosen, tsCommandArguments()) : teCommandRun::Unknown;
}

teCommandRun tcCommandRegistry::Run(const std::string& name) {
  const tsCommand* command = Find(name);
  return command ? RunCommand(*command, command->id, false, tsCommandArguments()) : teCommandRun::Unknown;
}

teCommandRun tcCommandRegistry::Run(const std::string& name, const tsCommandArguments& arguments, bool chosen) {
  const tsCommand* command = Find(name);
  return command ? RunCommand(*command, command->id, chosen, arguments) : teCommandRun::Unknown;
}

int tRegisterArgumentCommand(tcCommandRegistry& commands, const std::string& name, const void* owner,
                             size_t argumentCount, std::function<void(const tsCommandArguments& arguments)> run) {
  if (commands.Find(name)) return 0;
  tsCommand command;
  command.name = name;
  command.usage = "cmd," + name;
  command.owner = owner;
  command.argumentCount = argumentCount;
  command.runWith = std::move(run);
  return commands.Register(std::move(command));
}
