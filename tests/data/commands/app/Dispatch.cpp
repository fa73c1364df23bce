// String dispatchers beside the registry.
class tcInterfaceOwn : public tcInterface {
 public:
  bool ICallMethod(const char* method, const std::vector<std::wstring>& params) override;
  tcVariant ICallMethodNew(const char* method, const std::vector<tcVariant>& args) override { return tcVariant(); }
};
bool tcInterfaceOwn::ICallMethod(const char* method, const std::vector<std::wstring>& params) { return false; }
// Calling an interface and adapting one are no dispatchers of their own,
// but the program's code calls no method by its name.
bool Call(tcInterface* i) { return i->ICallMethod("ShowHelp", {L"topic"}) && ICallMethodInNamedInterface("frame", "X", {}); }
class tcInterfaceTree : public tcCommandInterface {};
