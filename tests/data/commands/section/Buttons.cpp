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
// A part's command whose handler is one call of the part's operation, and
// its header's button calling the operation itself.
void CTreePart::Declare(tcCommandDeclarations& d) {
  tDeclarePartCommand<CTreePart>(d, "section.tree_menu", false, [](CTreePart& t, const tsCommandContext&, int) { t.ShowTreeMenu(); });
  tDeclarePartCommand<CTreePart>(d, "section.refresh", false, [](CTreePart& t, const tsCommandContext&, int) { t.Refresh(); });
}
void CTreePart::AddButtons() {
  button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowTreeMenu(); });
  other->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Refresh(); });
}
// A one-word operation of the part's own, and its button calling it.
void CListPart::Declare(tcCommandDeclarations& d) {
  tDeclarePartCommand<CListPart>(d, "section.list.sort", false, [](CListPart& l, const tsCommandContext&, int) { l.Sort(); });
}
void CListPart::AddButtons() {
  sort->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Sort(); });
}
