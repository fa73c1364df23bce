// A window shows its own document.
void CWindow::OnShow() {
  Show(tApp()->GetCurrentDoc());
}
