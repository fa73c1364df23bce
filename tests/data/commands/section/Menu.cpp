// A menu event made in code and sent around the registry.
void TagRange(wxWindow* w) {
  wxCommandEvent e(wxEVT_MENU, 26041);
  w->GetEventHandler()->ProcessEvent(e);
}
// The log's own words are no link.
void Logged(int number) { kwLog(L"UI_CMD:%d", number); }
