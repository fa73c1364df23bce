// A side panel's buttons and timer.
void CPanel::BindControls() {
  Bind(wxEVT_BUTTON, &CPanel::OnDelete, this, ID_DELETE);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EntryDuplicate(); }, ID_DUPLICATE);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RunButtonCommand("entry.delete"); }, ID_OTHER);
  Bind(wxEVT_TIMER, &CPanel::OnTick, this);
}
void CPanel::OnDelete(wxCommandEvent&) {
  EntryDeleteSelected();
}
void CPanel::OnTick(wxTimerEvent&) {
  Refresh();
}
