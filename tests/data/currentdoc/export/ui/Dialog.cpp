// The dialog names its format by the registry it is handed, not g_pIORegistry.
bool tRunDialog(const tcIORegistry& formats, const tGUID& type) {
  const std::wstring tag = g_pIORegistry->GetIOTag(type);
  Log("g_pIORegistry");
  return formats.GetIOFlags(type) && m_pIORegistryOwn && !g_pIORegistry2;
}
void Show(const tGUID& type) { Title(g_pIORegistry->GetIOName(type)); }
