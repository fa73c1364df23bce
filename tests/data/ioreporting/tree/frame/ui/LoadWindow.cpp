// The main window shows what the reporter was told.
void ShowLoad() { tMessageBox(L"the window's box"); }
