// Tests may send what they like.
void Send(wxWindow* w) { wxCommandEvent e(wxEVT_MENU, 26003); tPostFrameCommand(26003); }
