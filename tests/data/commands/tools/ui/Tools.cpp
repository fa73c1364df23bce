// A tool given an id of its own, at once or through a variable, is a fault.
void Build(wxToolBar* bar) {
  bar->AddTool(wxWindow::NewControlId(), "Edit", wxNullBitmap);
  const int own = wxWindow::NewControlId();
  bar->AddCheckTool(own, "Move", wxNullBitmap);
  // A tool that is its command takes the command's id.
  const tsCommand* command = tCommands().Find(std::string("section_editor.edit"));
  bar->AddTool(command->id, "Edit", wxNullBitmap);
  const int id = command->id;
  bar->AddTool(id, "Edit", wxNullBitmap);
}
