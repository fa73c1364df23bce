// A window shows its own document.
void CWindow::OnShow() {
  Show(tApp()->GetCurrentDoc());
}
// A window reads the main window's selection it is part of.
int CWindow::Selected() { return tApp()->GetSelectedSectionSlot() ? 1 : 0; }
