// The stress tester clicks a link as a user does.
void Click(CSection* w, const std::wstring& word) { w->Links().DispatchLink(L"plov://" + word + L"/", false); }
