#pragma once
// A command interface as scripts and pages call it: a named interface
// ("controller", "TmpWasFrm", ...) or a live one that a page's command list
// names by its handle (a section window's, an entry tree's). Its methods
// are declared commands (tcCommandDeclarations::Method): a call finds the
// command of the method, reads the parameters once as the command's
// arguments (for a method declared as a prefix, the rest of its name comes
// first) and runs it through the registry, on the interface's target when
// it has one. A call answers true when the command ran, false for a method
// no command has and for a run the registry or the handler refused (too
// few or ill-formed arguments, unmet needs, nothing to act on); the variant
// call answers what the handler answered, else that truth value, and an
// empty variant for an unknown method. GUI thread only.
#include <string>
#include <vector>

#include "fendcore/registry/Interface.h"

class tiCommandTarget;

class tcCommandInterface : public tcInterface {
 public:
  // The interface's name in the declarations; target: what its commands
  // act on (null: the host's selected one).
  explicit tcCommandInterface(std::string name, tiCommandTarget* target = nullptr);
  const std::string& Name() const { return m_name; }

  bool ICallMethod(const char* method, const std::vector<std::wstring>& params) final;
  tcVariant ICallMethodNew(const char* method, const std::vector<tcVariant>& args) final;
  bool ICallMethod0(const char* method) final { return ICallMethod(method, {}); }

 private:
  // Runs the method's command; false for none. ran: whether it ran and was
  // not refused; answer: its handler's answer.
  bool Call(const char* method, const std::vector<std::wstring>& params, bool& ran, tcVariant& answer);

  std::string m_name;
  tiCommandTarget* m_pTarget;
};

// The text an interface's variant argument stands for as a command's
// argument: a text as it is, a truth value "1" or "0", a number in
// decimals; a pointer has no text ("").
std::wstring tCommandArgumentText(const tcVariant& value);
