#pragma once
// Bindings of command ids to calls on command interfaces, held by the
// routing event handler of one popup menu, toolbar or dialog. GUI thread
// only.
#include <map>
#include <string>
#include <vector>

#include "common/CommandItem.h"
#include "fendcore/props/Variant.h"

class tcInterface;

// One binding: what choosing the id calls.
struct tcInterfaceCall {
  tcInterface* m_pInterface = nullptr;  // not owned; null = nothing to call
  bool m_bVariantCall = false;          // true: ICallMethodNew with the variants
  std::string m_sMethod;
  std::vector<std::wstring> m_aParameters;
  std::vector<tcVariant> m_aArguments;
};

typedef std::map<int, tcInterfaceCall> tIDTable;

// The two tables of a routing event handler and their dispatch. The
// dispatchers return true when the id was handled, false when the event
// must travel on to the next handler.
class tcCommandTables {
 public:
  // Text-parameter call; the variant-call flag is cleared.
  void SetInterfaceCall(int id, tcInterface* iface, const std::string& method, const std::vector<std::wstring>& params);
  // Variant call; text parameters of an existing entry stay.
  void SetInterfaceCall2(int id, tcInterface* iface, const std::string& method, const std::vector<tcVariant>& args);
  void SetCallback(int id, tPROC_COMMANDCALLBACK fn);
  // The registered command of that name (common/CommandRegistry.h), with
  // the arguments a command that takes them is run with.
  void SetCommand(int id, const std::string& name, const std::vector<std::wstring>& arguments = {});

  bool DispatchInterfaceCall(int id);
  // The check state goes in front of the entry's variant arguments.
  bool DispatchCheckBox(int id, bool checked);
  bool DispatchCallback(int id);
  // Runs the id's registered command as chosen by the user (usage line,
  // needs, handler); an id bound to a name no command has any more is
  // logged and counts as handled.
  bool DispatchCommand(int id);
  // The same for a command's name.
  static void RunChosenCommand(const std::string& name, const std::vector<std::wstring>& arguments = {});
  // The arguments the id's command runs with (empty: none).
  std::vector<std::wstring> GetCommandArguments(int id) const;

  const tIDTable& GetInterfaceCalls() const { return m_calls; }
  const std::map<int, tPROC_COMMANDCALLBACK>& GetCallbacks() const { return m_callbacks; }
  const std::map<int, std::string>& GetCommands() const { return m_commands; }

 private:
  tIDTable m_calls;
  std::map<int, tPROC_COMMANDCALLBACK> m_callbacks;
  std::map<int, std::string> m_commands;
  std::map<int, std::vector<std::wstring>> m_commandArguments;
};
