// A file dialog at file scope, with no parent window.
wxFileDialog dlg(nullptr, "in a test");
