// A tool window's switches: tick boxes and a menu item.
CDlgTools::CDlgTools() {
  Bind(wxEVT_CHECKBOX, &CDlgTools::OnShowIDs, this, ID_SHOW_IDS);
  // The id after the lambda limits it to one box's events.
  Bind(wxEVT_CHECKBOX, [](wxCommandEvent& e) {
    tSetShowAll(e.IsChecked(), tApp()->Switches());
  }, ID_SHOW_ALL);
  Bind(wxEVT_MENU, [](wxCommandEvent& e) { tApp()->Switches().bFeatures = e.IsChecked(); }, ID_FEATURES);
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    tcDialogCommands::RunOn(this, "tools.show_all");
    // Read after the command has run, so the window shows the state the command left.
    ShowSwitches(tApp()->Switches().bShowAll);
  }, ID_OTHER);
  // No id is given, so a tick of whichever timer reports to this window arrives here.
  Bind(wxEVT_TIMER, &CDlgTools::OnTick, this);
  Bind(wxEVT_CHECKBOX, &CDlgTools::OnKeep, this, ID_KEEP);
}
void CDlgTools::OnShowIDs(wxCommandEvent& e) {
  g_DebugSwitches.bShowIDs = e.IsChecked();
}
void CDlgTools::OnTick(wxTimerEvent&) {
  tApp()->Switches().bLowPower = true;
}
void CDlgTools::OnKeep(wxCommandEvent& e) {
  // Kept in the dialog's own member, apart from the application's switches.
  m_bKeep = e.IsChecked();
}
void CDlgTools::FlipSwitch(tsCoreSwitches& switches) {
  g_DebugSwitches.bShowIDs = !g_DebugSwitches.bShowIDs;
}
