void Swap(CZVWindowBase* a, CZVWindowBase* b) {
  tRemoveZVWindow(b);
  tInsertZVWindow(0, b);
  // tAddZVWindow(a) in a comment is no fault.
  CZVWindowBase* first = tGetZVWindow(0);
}
