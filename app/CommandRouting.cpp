#include "app/CommandRouting.h"

#include "fendcore/registry/Interface.h"

tcInterfaceCall& tSetIDHandler(tIDTable& table, tcInterface* iface, int id, const std::string& method,
                               const std::vector<std::wstring>& params) {
  tcInterfaceCall& call = table[id];
  call.m_pInterface = iface;
  call.m_sMethod = method;
  call.m_aParameters = params;
  call.m_bVariantCall = false;
  return call;
}

tIDTable& tGlobalIDTable() {
  static tIDTable table;
  return table;
}

std::vector<tIDTable*>& tIDTableList() {
  static std::vector<tIDTable*> list;
  return list;
}

void tAddHandler3(tcInterface* iface, int id, const std::string& method, const std::vector<std::wstring>& params) {
  tSetIDHandler(tGlobalIDTable(), iface, id, method, params);
}

void tRemoveHandler(int id) { tGlobalIDTable().erase(id); }

bool tGenericCommand1(int id) {
  for (tIDTable* table : tIDTableList()) {
    if (!table) continue;
    auto it = table->find(id);
    if (it == table->end()) continue;
    if (it->second.m_pInterface) it->second.m_pInterface->ICallMethod(it->second.m_sMethod.c_str(), it->second.m_aParameters);
    return true;
  }
  return false;
}

void tcCommandTables::SetInterfaceCall(int id, tcInterface* iface, const std::string& method,
                                       const std::vector<std::wstring>& params) {
  tSetIDHandler(m_calls, iface, id, method, params);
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
