// The registry defines the call, and may make it.
bool tcPluginRegistry::InvokePlugin(const tcPlugin* plugin, void* data) { return this->InvokePlugin(plugin, data); }
