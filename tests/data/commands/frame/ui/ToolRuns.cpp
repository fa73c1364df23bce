// A tool of the Tools menu invoked around its command, and a dialog over
// whatever window is active, are faults.
void RunTool(const tcPlugin* p) { g_pPluginRegistry->InvokePlugin(p, nullptr); }
void RunToolToo(tcPluginRegistry& r, const tcPlugin* p) { r.InvokePlugin(p); }
void Ask() { CDlgGeneric dialog(wxGetActiveWindow(), "Languages"); }
// The same in a comment is no fault: g_pPluginRegistry->InvokePlugin(p);
void Fine(const tcPlugin& p, wxWindow* parent) {
  tRunToolPluginCommand(p, true);
  CDlgGeneric dialog(parent, "Languages");
}
