// Commands by name and the one helper that chooses a shown menu's item.
void Chosen(wxMenu* menu, wxWindow* w, int id) { tChooseMenuItem(menu, w, id); tCommands().Post("window.next", true); }
