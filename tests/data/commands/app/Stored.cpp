// A stored page's command list calls the methods it names: no name in code.
bool Call(tcInterface* i, const std::string& method) { return i->ICallMethod(method.c_str(), {}); }
