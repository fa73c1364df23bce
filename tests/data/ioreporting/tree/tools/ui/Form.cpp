// The tools' windows may show windows.
void ShowForm() { tMessageBox(L"a window's own box"); }
