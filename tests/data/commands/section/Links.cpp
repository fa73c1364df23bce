// Link words and link texts beside the registry.
bool Dispatch(const tsLink& l) {
  switch (l.word) {
    case LINK_ENTRY: return true;
    default: return false;
  }
}
void Self(CSection* s, int id) { s->Links().DispatchLink(L"plov://L:" + std::to_wstring(id), false); }
const wchar_t* const kFormat = L"plov://FILTER_CHILD:%d,%d/";
std::string Page(const std::wstring& handle) { return tPlovCommandsHexLink(L"Call," + handle + L",TagAllMatches"); }
// A page that links to a command, and a link a user clicked, are no fault.
std::string Fine() { return "<a href=\"" + tCommandLink("edit.restore", {L"1"}) + "\">plov://FILTER_CHILD:%d</a>"; }
bool Clicked(CSection* s, const std::wstring& link) { return s->Links().DispatchLink(link, true); }
