#pragma once
// Bindings of command ids to calls on named command interfaces, and the
// id tables that hold them. One global table serves the main window's menus
// and the dialogs that bind their own controls; the generic command
// function searches a list of tables front to back. GUI thread only.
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

// Binds id to a call with text parameters (the variant-call flag is cleared,
// the variant arguments stay as they were). Returns the entry.
tcInterfaceCall& tSetIDHandler(tIDTable& table, tcInterface* iface, int id, const std::string& method,
                               const std::vector<std::wstring>& params);

// The global id table and the list of tables the generic commands search.
tIDTable& tGlobalIDTable();
std::vector<tIDTable*>& tIDTableList();

void tAddHandler3(tcInterface* iface, int id, const std::string& method, const std::vector<std::wstring>& params);
void tRemoveHandler(int id);

// Runs the binding of id from the first table in the list that has the id
// (ICallMethod only). A first entry without an interface ends the search.
// True when some table had the id.
bool tGenericCommand1(int id);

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

  bool DispatchInterfaceCall(int id);
  // The check state goes in front of the entry's variant arguments.
  bool DispatchCheckBox(int id, bool checked);
  bool DispatchCallback(int id);

  const tIDTable& GetInterfaceCalls() const { return m_calls; }
  const std::map<int, tPROC_COMMANDCALLBACK>& GetCallbacks() const { return m_callbacks; }

 private:
  tIDTable m_calls;
  std::map<int, tPROC_COMMANDCALLBACK> m_callbacks;
};
