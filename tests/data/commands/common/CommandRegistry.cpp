// The registry itself makes the events of its commands.
void Later(int id) { wxCommandEvent* e = new wxCommandEvent(wxEVT_MENU, id); }
