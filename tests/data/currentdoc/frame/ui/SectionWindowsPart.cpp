// Adds a window by handing it straight on to tAddZVWindow.
void CSectionWindowsPart::Add(CZVWindowBase* w) {
  tAddZVWindow(w);
}
