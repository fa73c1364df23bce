// Once: tcDocument* doc = tApp()->GetCurrentDoc();
/* and here
   tApp()->GetCurrentIO() */
const char* kScript = "local d = tApp():GetCurrentDoc()";
const wchar_t* kFiles = L"/*.*";
const char kQuote = '"';
tcDocument* Work() { return tApp()->GetCurrentDoc(); }
