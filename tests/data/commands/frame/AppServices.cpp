// The Tools menu's command invokes a plug-in that is no built-in tool here.
void tInvokeToolPlugin(const tcPlugin& plugin) { g_pPluginRegistry->InvokePlugin(&plugin, nullptr); }
