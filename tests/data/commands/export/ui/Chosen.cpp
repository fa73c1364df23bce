// A dialog's controls and a window's links, each running its command.
CDlgOptions::CDlgOptions() {
  // Bound on the control itself, with no arguments given to the command.
  m_pMasked->Bind(wxEVT_CHECKBOX, [](wxCommandEvent&) { tCommands().Run("preview.masked_entries"); });
  m_pTool->Bind(wxEVT_TOOL, [](wxCommandEvent&) {
    // The second argument of this Post is the flag; Run below takes its flag third, after the
    // arguments.
    tCommands().Post("view.xml", false);
  });
  Bind(wxEVT_BUTTON, &CDlgOptions::OnHelp, this, ID_HELP);
  m_pShown->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { tCommands().Run("preview.masked_entries", tsCommandArguments(), true); });
}
void CDlgOptions::OnHelp(wxCommandEvent&) {
  // The topic goes along as the command's single argument.
  tCommands().Run("help.topic", tsCommandArguments({m_sTopic}), false);
}
void CDlgOptions::TellStatus() {
  tCommands().Run("view.status_text", tsCommandArguments({m_sStatus}), false);
}
void tDeclareLinks(tcCommandDeclarations& d) {
  tDeclareLinkCommand(d, LINK_AREA, [](CSection& w, const tsLink& l, C c) {
    // The name is put together from the link's text: args of L"tree" run "preview_area.tree".
    registry.Run("preview_area." + tToUTF8(l.args));
  });
  tDeclareLinkCommand(d, LINK_LAYOUT, [](CSection& w, const tsLink& l, C c) {
    // The address of the window that was handed to the link's handler goes along as the last
    // argument.
    tCommands().Post(name, tsCommandArguments(arguments), false, &w);
  });
  tDeclareLinkCommand(d, LINK_OTHER, [](CSection& w, const tsLink& l, C c) {
    tCommands().Run("preview_area." + tToUTF8(l.args), tsCommandArguments(), true);
    // A stored command is named by a number, not by a word.
    tCommands().PostStored(number, true, &w);
  });
}
void CFrame::OnDocumentChanged(tcDocument* doc) {
  if (expanded) tCommands().Post("window.expanded", false);
  if (expanded) tCommands().PostAsProgram("window.expanded");
  tCommands().RunAsProgram("view.status_text", tsCommandArguments({m_sStatus}));
  // Zero stands for no stored command, so nothing is posted for it.
  if (number) tCommands().PostStored(number, false);
}
