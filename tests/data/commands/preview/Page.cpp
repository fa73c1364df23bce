// Page links and command lists that name a command by its number.
std::string WordCountLink() { return "<a href=\"plov://UI_CMD:26112/\">Word count</a>"; }
std::string RestoreLink(const std::wstring& c) { return Link(L"," + c + L",PostUICommand,26031"); }
std::string FormattedLink() { return tStrFormat8("<a href=\"plov://UI_CMD:%d/\">x</a>", 26063); }
// A page that names the command is fine.
std::string NamedLink() { return "<a href=\"" + tCommandLink("edit.restore") + "\">Restore</a>"; }
