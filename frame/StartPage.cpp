/*
 * Builds the start page as one HTML document and answers the links clicked on it. The writing half
 * draws the tab bar and the body of the selected tab from a data record, taking link labels and
 * help from the command registry, so an item whose command is not declared is mostly left out. The
 * answering half tries a link as a shared link, a web address, a command, a stored command number
 * and last as one of the page's own words. Those words stand in one table, which serves both to
 * declare the commands and to look a link up. The link commands must be declared in the registry
 * before the page is written, or its tabs are missing.
 */
#include "frame/StartPage.h"

#include "common/CommandRegistry.h"

#include <cwchar>
#include <cwctype>

#include "common/DataImages.h"
#include "common/HtmlPages.h"
#include "common/PageHeader.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"
#include "frame/BackupsPage.h"

const wchar_t* const kLinkNew = L"plov://NEW/";
const wchar_t* const kLinkCallInterface = L"plov://CALLMETHOD_NAMED_INTERFACE/";
const wchar_t* const kLinkUICommand = L"plov://UI_CMD";
// TasksPage writes this prefix out as a literal and the link table holds its word "OPEN", so the
// three have to change together.
const wchar_t* const kLinkOpenType = L"plov://OPEN/";
const wchar_t* const kLinkOpenRecent = L"plov://OPEN_RECENT/";

namespace {


using loc::TrHtml;
// The URL of an image, ready for an attribute value.
// The address of a picture of the data folder (or of the icon theme's
// stand-in for it), "" when there is none to show.
std::string Img(const std::wstring& folder, const wchar_t* file) {
  // An empty path is passed on as an empty string because callers test for it: Img32 leaves a gap,
  // SamplesPage writes a bullet character and AddTabTitle drops the picture.
  const std::wstring path = tDataImageFile(folder, file);
  return path.empty() ? std::string() : tEscapeHTMLUTF8(tMakeHTMLFileURL(path));
}

// A 32-pixel picture, or room of its size when there is none.
std::string Img32(const std::string& src) {
  if (src.empty()) return "<span style=\"display:inline-block;width:32px\"></span>";
  return "<img align=\"center\" src=\"" + src + "\" alt=\"\" width=32 height=32 border=0>";
}

// "<div class="taskitem">" anchor, 32-pixel image, label "</a></div>".
void TaskItem(std::string& out, const std::string& anchor, const std::string& image, const std::string& label) {
  // The anchor must be a complete opening tag, since its closing tag is written here. Anchor,
  // image and label go in as they are, so callers escape them first.
  out += "<div class=\"taskitem\">" + anchor;
  out += Img32(image);
  out += label + "</a></div>";
}
// The text is inserted unescaped; the leading space parts the label from the picture before it.
std::string BlueLabel(const std::string& text) { return " <font color=\"#0000FF\">" + text + "</font>"; }

// A task that runs a command of the main window: the link shows the
// command's label and help as the menus do; none for a command nobody
// declared.
void CommandTask(std::string& out, const tcCommandRegistry& registry, const char* name, const std::string& image,
                 bool blue) {
  // Title() is placed directly after the class attribute, so it has to bring its own leading
  // space, as the hand-written title attribute in TasksPage does.
  const tsCommandLinkTexts t = tCommandLinkTexts(registry, name);
  if (!t.found) return;
  TaskItem(out, "<a href=\"" + tCommandLink(name) + "\" class=\"task\"" + t.Title() + ">", image,
           blue ? BlueLabel(t.label) : " " + t.label);
}

// The selected tab differs only in its class and stays a link. Title, help, link and icon must be
// ready for HTML; an empty help or icon leaves out its attribute or picture.
void AddTabTitle(std::string& out, int selected, int index, const std::string& title, const std::string& help,
                 const char* link, const std::string& icon) {
  out += "<a class=\"tasksectionheader ";
  out += index == selected ? "title_selected" : "title";
  out += "\" href=\"";
  out += link;
  out += "\"";
  if (!help.empty()) out += " title=\"" + help + "\"";
  out += ">";
  if (!icon.empty()) out += "<img border=\"0\" width=\"16\" height=\"16\" alt=\"\" src=\"" + icon + "\"> ";
  out += title + "</a>";
}

// The catalogue keys of the tooltips of three IO types, chosen by display
// name.
const char* OpenTooltip(const std::wstring& name) {
  // The names are compared exactly, so a type whose display name changes falls through to null and
  // TasksPage then gives it the tooltip shared by the other types.
  if (name == L"ODBC database (with local cache)") return "STARTPAGE_OPEN_ODBC_CACHE2";
  if (name == L"TBX (TermBase eXchange)") return "STARTPAGE_OPEN_TBX2";
  if (name == L"TMX (Translation Memory eXchange) in TMX mode [beta]") return "STARTPAGE_OPEN_TMX2";
  return nullptr;
}

void TasksPage(std::string& out, const tsStartPageData& d, const tcCommandRegistry& r) {
  kwLog(L"<StartPage:TASKS>");
  kwLog(L"<StartPage:TASKS:New>");
  CommandTask(out, r, "file.new", Img(d.sDataPath, L"Images/CrystalProject/32x32/actions/new window.png"), true);

  kwLog(L"<StartPage:TASKS:Open>");
  const std::string openImage = Img(d.sDataPath, L"Images/CrystalProject/32x32/actions/project_open.png");
  // One set of texts serves every document type. It is tested in the loop condition, so without a
  // declared OPEN command no type is offered at all.
  const tsCommandLinkTexts open = tPageWordTexts(r, "startpage", L"OPEN");
  for (size_t i = 0; i < d.openTypes.size() && open.found; ++i) {
    kwLog(L"<StartPage:TASKS:Open:%d>", (int)i);
    const tsStartPageOpenType& t = d.openTypes[i];
    // The type travels as hex digits, which the table's OPEN row checks and turns back into a
    // GUID.
    std::string anchor = "<a href=\"plov://OPEN/" + tToUTF8(tGUIDToHex(t.guid)) + "\" class=\"task\"";
    const char* tip = OpenTooltip(t.sName);
    anchor += tip ? " title=\"" + TrHtml(tip) + "\"" : open.Title();
    anchor += ">";
    TaskItem(out, anchor, openImage, BlueLabel(open.label + ": " + tEscapeHTMLUTF8(t.sName)));
  }

  CommandTask(out, r, "file.multi_document", Img(d.sAppDataPath, L"Images/Toolbar/32/MultiDocument.png"), true);

  const tsCommandLinkTexts corpus = tCommandLinkTexts(r, "tools.corpus_tool");
  const tsCommandLinkTexts linked = tCommandLinkTexts(r, "tools.corpus_tool_linked");
  // Written by hand instead of through TaskItem because a second link follows the first inside the
  // same block. The linked variant appears only together with the main command, never by itself.
  if (corpus.found) {
    out += "<div class=\"taskitem\"><a href=\"" + tCommandLink("tools.corpus_tool") + "\" class=\"task\"" +
           corpus.Title() + ">";
    out += Img32(Img(d.sAppDataPath, L"Images/Toolbar/32/Sarvio.png"));
    out += BlueLabel(corpus.label) + "</a>";
    if (linked.found)
      out += " | (<a href=\"" + tCommandLink("tools.corpus_tool_linked") + "\" class=\"task\"" + linked.Title() +
             "><font color=\"#0000FF\">" + linked.label + "</font></a>)";
    out += "</div>";
  }

  kwLog(L"<StartPage:TASKS:Recent(%d)>", (int)d.recent.size());
  out += "<div class=\"taskitem\">" + Img32(openImage);
  out += tPageWordTexts(r, "startpage", L"OPEN_RECENT").label + ":</div>";
  out += "<div>";
  if (d.recent.empty()) {
    out += "<font color=\"#0000FF\">" + TrHtml("STARTPAGE_NO_RECENT") + "</font>";
  } else {
    out += "<table border=0 cellpadding=1 cellspacing=0>";
    const std::string title = tPageWordTexts(r, "startpage", L"OPEN_RECENT").Title();
    // The list is cut at kStartPageRecentRows entries; the rows are numbered from 1 while the
    // index starts at 0.
    for (size_t i = 0; i < d.recent.size() && (int)i < kStartPageRecentRows; ++i) {
      // The link carries the whole entry, tag included, while the visible text is only what
      // follows the first bar: "zvdict|C:\a.zvdict" is shown as "C:\a.zvdict".
      const std::wstring entry = tRecentEntryForLink(d.recent[i]);
      kwLog(L"<StartPage:TASKS:Recent:%d,%ls>", (int)i, entry.c_str());
      out += "<tr><td valign=\"top\">" + std::to_string(i + 1) + ".</td><td><a href=\"plov://OPEN_RECENT/" +
             tEscapeHTMLUTF8(entry) + "\" class=\"mru\"" + title + "><font color=\"#0000FF\">" + tEscapeHTMLUTF8(tStrAfterFirst(entry, L'|')) +
             "</font></a></td></tr>";
    }
    out += "</table>";
  }
  out += "</div>";
}

void SamplesPage(std::string& out, const tsStartPageData& d, const tcCommandRegistry& r) {
  out += "<div>";
  const std::string title = tPageWordTexts(r, "startpage", L"OPEN_RECENT").Title();
  const std::string bullet = Img(d.sDataPath, L"bullet.gif");
  for (const std::wstring& path : d.samples) {
    // Keeps what follows the last slash of either kind, or the whole path when it has none. With
    // the extension removed below, "Samples/Demo.v2.nomyra" is shown as "Demo.v2".
    std::wstring name = path.substr(path.find_last_of(L"/\\") == std::wstring::npos ? 0 : path.find_last_of(L"/\\") + 1);
    const size_t dot = name.rfind(L'.');
    // Only the last dot counts, and a name that begins with its only dot is kept whole, as it
    // would otherwise become empty.
    if (dot != std::wstring::npos && dot > 0) name.erase(dot);
    out += bullet.empty() ? "&bull;" : "<img src=\"" + bullet + "\" alt=\"\" width=\"12\" height=\"9\">";
    // The tag before the bar is required: the OPEN_RECENT row refuses an entry with nothing in
    // front of it.
    out += " <a href=\"plov://OPEN_RECENT/zvdict|" + tEscapeHTMLUTF8(path) + "\" class=\"mru\"" + title + "><font color=\"#0000FF\">" +
           tEscapeHTMLUTF8(name) + "</font></a><br />";
  }
  out += "</div>";
}

void ExtensionsPage(std::string& out, const tsStartPageData& d, const tcCommandRegistry& r) {
  const struct {
    const char* command;
    const wchar_t* icon;
  } items[] = {{"tools.extensions.show", L"Images/Info32.png"},
               {"tools.extensions.get", L"Images/CheckForUpdates.png"},
               {"tools.extensions.install", L"Images/Toolbar/32/NewEntry.png"}};
  // The last argument leaves these labels in the link's own colour, unlike the blue ones of the
  // Tasks tab.
  for (const auto& item : items) CommandTask(out, r, item.command, Img(d.sDataPath, item.icon), false);
}

// The box about memory limits below the Help tab's items: its lines'
// catalogue keys, and whether each is a heading (in bold).
const struct {
  const char* key;
  bool heading;
} kInfoLines[] = {
    {"STARTPAGE_INFO_01", false},
    {"STARTPAGE_INFO_02", false},
    {"STARTPAGE_INFO_03", false},
    {"STARTPAGE_INFO_04", false},
    {"STARTPAGE_INFO_05", true},
    {"STARTPAGE_INFO_06", true},
    {"STARTPAGE_INFO_07", false},
    {"STARTPAGE_INFO_08", true},
    {"STARTPAGE_INFO_09", false},
    {"STARTPAGE_INFO_10", false},
    {"STARTPAGE_INFO_11", false},
    {"STARTPAGE_INFO_12", false},
    {"STARTPAGE_INFO_13", true},
    {"STARTPAGE_INFO_14", false},
    {"STARTPAGE_INFO_15", true},
    {"STARTPAGE_INFO_16", false},
    {"STARTPAGE_INFO_17", true},
    {"STARTPAGE_INFO_18", false},
};

void HelpPage(std::string& out, const tsStartPageData& d, const tcCommandRegistry& r) {
  const std::string help32 = Img(d.sDataPath, L"Images/MustHave/Help_32x32.png");
  CommandTask(out, r, "help.videos", Img(d.sDataPath, L"Images/CrystalProject/32x32/mimetypes/video.png"), false);
  CommandTask(out, r, "help.user_guide", help32, false);
  CommandTask(out, r, "help.faq", help32, false);
  CommandTask(out, r, "help.support", Img(d.sDataPath, L"Images/CrystalProject/32x32/mimetypes/agt_support.png"), false);
  CommandTask(out, r, "help.check_for_updates", Img(d.sDataPath, L"Images/CheckForUpdates.png"), false);
  for (size_t i = 0; i < d.webItems.size(); ++i) {
    const tsStartPageWebItem& item = d.webItems[i];
    if (item.sAddress.empty()) continue;
    // The picture goes by position in webItems, and items skipped for an empty address still
    // count: if the first is skipped, only the second gets the WhatsNew picture.
    const std::string image = i < 2 ? Img(d.sDataPath, L"Images/WhatsNew.png") : help32;
    tsCommandLinkTexts t;
    // A command's texts take precedence over a catalogue key. The key branch sets found by hand
    // because the test below drops items without it.
    if (!item.command.empty()) {
      t = tCommandLinkTexts(r, item.command);
    } else if (!item.labelKey.empty()) {
      t.found = true;
      // Menu codes come off before escaping; the other way round, an ampersand among them would
      // already have become an entity.
      t.label = tEscapeHTMLUTF8(tStripMenuCodes(g_LocEngine.FindTranslation(item.labelKey)));
      t.help = TrHtml((item.labelKey + "2").c_str());
    }
    if (!t.found) continue;
    TaskItem(out, "<a href=\"" + tEscapeHTMLUTF8(item.sAddress) + "\" class=\"task\"" + t.Title() + ">", image, " " + t.label);
  }
  out += "<div style=\"font-size:0.9em;border:1px dotted grey;margin:2em 1em 1em 1em;padding:1em\">";
  for (size_t i = 0; i < sizeof(kInfoLines) / sizeof(kInfoLines[0]); ++i) {
    // Each line ends with a break, and this extra one before it makes a blank line between
    // paragraphs. The line at index 2 gets none and so sits directly under the one at index 1. The
    // rule goes by position, so inserting a line near the top of kInfoLines moves the gap.
    if (i != 0 && i != 2) out += "<br/>";
    const std::string line = TrHtml(kInfoLines[i].key);
    out += (kInfoLines[i].heading ? "<b>" + line + "</b>" : line) + "<br/>";
  }
  out += "</div>";
}

}  // namespace

// Marks a network path that directly follows the bar, so "zvdict|\\server\a" becomes
// "zvdict|smb:\\server\a". Other entries come back unchanged. tDecodeDocumentLink undoes this when
// the link is clicked.
std::wstring tRecentEntryForLink(const std::wstring& entry) {
  std::wstring out = entry;
  if (out.find(L"|\\\\") != std::wstring::npos) tStrReplace(out, L"|\\\\", L"|smb:\\\\");
  return out;
}

std::wstring tDecodeDocumentLink(const std::wstring& text) {
  std::wstring out = text;
  tStrReplace(out, L"%20", L" ");
  tStrReplace(out, L"%7C", L"|");
  tStrReplace(out, L"smb://", L"\\\\");
  tStrReplace(out, L"smb:\\\\", L"\\\\");
  return out;
}

tGUID tHexToGUID(const std::wstring& text) {
  tGUID g;
  // The branch is taken when the check fails, and the caller gets a default GUID. The OPEN row
  // tests the length beforehand, so a malformed link does not reach this assertion.
  if (tSoftAssert(text.length() == 32, __FILE__, __LINE__, "sGUID.length() == nSize*2"))
    return g;
  // A failed parse may have written part of the value, so a fresh GUID is returned in its place.
  if (!tStringToGUID(text, g)) g = tGUID();
  return g;
}

// Results keep the order of the folders given and, within a folder, the order of the extensions
// below.
std::vector<std::wstring> tFindSampleDocuments(const std::vector<std::wstring>& folders) {
  std::vector<std::wstring> out;
  std::vector<std::wstring> seen;
  for (const std::wstring& base : folders) {
    const std::wstring folder = tPathCombine(base, L"Projects/Samples");
    bool again = false;
    // Folders are compared as exact text after joining, so a base folder given twice does not list
    // its samples twice.
    for (const std::wstring& s : seen) again = again || s == folder;
    if (again || base.empty()) continue;
    seen.push_back(folder);
    for (const wchar_t* ext : {L"zvdict", L"nomyra", L"dorvik"})
      tFindAllFilesW(out, folder, std::wstring(L"*.") + ext, false);
  }
  return out;
}

std::string tStartPageHTML(const tsStartPageData& d, const tcCommandRegistry& r) {
  kwLog(L"CStartPage::UpdateHTML");
  std::vector<std::string> head;
  // The file name is appended without a separator, so sDataPath must end with one.
  tHTMLInlineStylesheet(d.sDataPath + L"StartPage.css", head);
  std::string out;
  tHTMLPageHeader(out, nullptr, false, "style=\"font-family:Arial,Verdana;margin:0;padding:0;font-size:1em\"", nullptr,
                  nullptr, nullptr, &head, nullptr);
  out += "<div class=\"main\"><div class=\"navbar\">";
  kwLog(L"<StartPage:TabTitles>");
  const int s = d.nSelected;
  // Each tab's title is its link's command's label; the Extensions tab is
  // shown by the command that shows any tab, under its own title.
  auto tab = [&](int index, const wchar_t* word, const char* link, const std::string& icon, const char* title = nullptr) {
    // A tab whose word has no declared command is left out. A title key passed in replaces only
    // the label; the help still comes from the command.
    const tsCommandLinkTexts t = tPageWordTexts(r, "startpage", word);
    if (t.found) AddTabTitle(out, s, index, title ? TrHtml(title) : t.label, t.help, link, icon);
  };
  tab(START_TASKS, L"SP_TASKS", "plov://SP_TASKS/", Img(d.sDataPath, L"Images/F1.png"));
  tab(START_SAMPLES, L"SP_SAMPLES", "plov://SP_SAMPLES/", Img(d.sDataPath, L"Images/Samples.png"));
  tab(START_BACKUPS, L"SP_BACKUPS", "plov://SP_BACKUPS/", Img(d.sDataPath, L"Images/Menu/OpenDocument.png"));
  // The 3 has to equal START_EXTENSIONS, because the link's argument is handed to Select as a tab
  // number.
  tab(START_EXTENSIONS, L"SP_SELECT_PAGE", "plov://SP_SELECT_PAGE/3", Img(d.sDataPath, L"Images/Info.png"),
      "STARTPAGE_EXTENSIONS");
  tab(START_HELP, L"SP_HELP", "plov://SP_HELP/", Img(d.sDataPath, L"Images/Menu/Help.png"));
  // A second way to the Help tab under another title and without a picture. It shares the index
  // START_HELP, so both titles are marked selected together.
  tab(START_HELP, L"SP_HELP", "plov://SP_HELP/", std::string(), "STARTPAGE_64BIT");
  out += "</div><div class=\"mainpage\">";
  switch (s) {
    case START_BACKUPS:
      kwLog(L"<StartPage:BACKUPS>");
      // Inserted as finished HTML; the caller must have filled it in before this tab is drawn.
      out += d.sBackupsPage;
      break;
    case START_EXTENSIONS:
      kwLog(L"<StartPage:EXTENSIONS>");
      ExtensionsPage(out, d, r);
      break;
    case START_HELP:
      kwLog(L"<StartPage:HELP>");
      HelpPage(out, d, r);
      break;
    case START_SAMPLES:
      kwLog(L"<StartPage:SAMPLES>");
      SamplesPage(out, d, r);
      break;
    // Any number without a case of its own shows the Tasks body, so an unexpected selection still
    // gives a filled page.
    default:
      TasksPage(out, d, r);
  }
  out += "</div></div></body></html>";
  kwLog(L"<StartPage:SetHTML");
  return out;
}

// ---------------------------------------------------------------- links

namespace {

// Only the address is used, as the key under which the registry knows these declarations.
const char kStartPageLinksOwner = 0;

// Null when the target is missing or is some other kind of object; the declared commands rely on
// this to be available on the start page only.
tcStartPageLinks* StartPageOf(tiCommandTarget* target) { return dynamic_cast<tcStartPageLinks*>(target); }

bool IsHexGUID(const std::wstring& text) {
  // A GUID has 16 bytes, hence 32 hex digits, without braces or hyphens.
  if (text.size() != 32) return false;
  for (wchar_t ch : text)
    if (!std::iswxdigit(ch)) return false;
  return true;
}

// A document entry as the page's links name one: "<IO tag>|<data source>".
bool IsDocumentEntry(const std::wstring& entry) {
  const size_t bar = entry.find(L'|');
  // Both sides of the first bar must have text: "zvdict|C:\a" passes, "|C:\a" and "zvdict|" do
  // not.
  return bar != std::wstring::npos && bar > 0 && bar + 1 < entry.size();
}

// A plain function pointer, so the table's lambdas cannot capture anything; whatever a row needs
// has to come through the page, the arguments or the context.
typedef void (*tfStartPageLink)(tcStartPageLinks& page, const tsCommandArguments& a, const tsCommandContext& c);

struct tsStartPageLinkRow {
  const wchar_t* word;
  const char* command;
  // The catalogue key of its label (the help is the key's "2" text).
  const char* label;
  // Also decides whether a link may carry an argument: tStartPageLinkCommand rejects one for a row
  // that has this unset.
  bool argument;  // takes the link's argument text
  tfStartPageLink run;
};

void Call(const std::function<void()>& f) {
  // Calling an empty std::function throws, so an action the host did not supply is passed over.
  if (f) f();
}

// Words must be unique, since the lookup stops at the first match. The labels here are what the
// page's tabs and headings show through tPageWordTexts.
const tsStartPageLinkRow kStartPageLinks[] = {
    {L"NEW", "startpage.new", "STARTPAGE_NEW", false,
     [](tcStartPageLinks& p, const tsCommandArguments&, const tsCommandContext&) {
       if (p.actions.runCommand) p.actions.runCommand("file.new");
     }},
    // An interface's method, as older pages name a command: "<interface>/<method>".
    {L"CALLMETHOD_NAMED_INTERFACE", "startpage.call_interface", "STARTPAGE_CALL_INTERFACE", true,
     [](tcStartPageLinks& p, const tsCommandArguments& a, const tsCommandContext&) {
       // Splits at the first slash, so "Main/Run/2" gives "Main" and "Run/2". The comparison with
       // the whole text below catches an argument that has no slash.
       const std::wstring iface = tStrBeforeFirst(a.Text(0), L'/'), method = tStrAfterFirst(a.Text(0), L'/');
       if (iface.empty() || method.empty() || iface == a.Text(0))
         return a.Refuse("startpage.call_interface", L"no interface and method");
       if (p.actions.callInterface) p.actions.callInterface(tToUTF8(iface), tToUTF8(method));
     }},
    {L"OPEN", "startpage.open_type", "STARTPAGE_OPEN", true,
     [](tcStartPageLinks& p, const tsCommandArguments& a, const tsCommandContext&) {
       if (!IsHexGUID(a.Text(0))) return a.Refuse("startpage.open_type", L"no document type");
       // The digits are checked before converting, so that bad text is refused with a message; a
       // null GUID gets past that check but opens nothing.
       const tGUID type = tHexToGUID(a.Text(0));
       if (p.actions.openType && !type.IsNull()) p.actions.openType(type);
     }},
    {L"OPEN_RECENT", "startpage.open_recent", "STARTPAGE_OPENRECENT", true,
     [](tcStartPageLinks& p, const tsCommandArguments& a, const tsCommandContext&) {
       // Decoding has to come first, because the bar may arrive as "%7C" and the entry test looks
       // for a real one.
       const std::wstring entry = tDecodeDocumentLink(a.Text(0));
       if (!IsDocumentEntry(entry)) return a.Refuse("startpage.open_recent", L"no document");
       if (p.actions.openRecent) p.actions.openRecent(entry);
     }},
    // A backup the Backups tab lists, opened outside the recent documents.
    {L"OPEN_NO_MRU", "startpage.open_backup", "STARTPAGE_OPEN_BACKUP", true,
     [](tcStartPageLinks& p, const tsCommandArguments& a, const tsCommandContext&) {
       // No entry test is made here: the backup manager decides whether it knows the backup, and
       // its false becomes the refusal.
       if (!p.backups.OpenBackup(tDecodeDocumentLink(a.Text(0))))
         a.Refuse("startpage.open_backup", L"no backup the page lists");
     }},
    {L"SP_BACKUPS_FOLDER_OPEN", "startpage.open_backup_folder", "STARTPAGE_BACKUPS_OPEN_FOLDER", false,
     [](tcStartPageLinks& p, const tsCommandArguments&, const tsCommandContext& c) { p.backups.OpenFolder(*c.reporter); }},
    {L"SP_BACKUPS_FOLDER_CONFIGURE", "startpage.configure_backups", "STARTPAGE_BACKUPS_CONFIGURE", false,
     [](tcStartPageLinks& p, const tsCommandArguments&, const tsCommandContext&) { p.backups.Configure(); }},
    {L"SP_BACKUPS", "startpage.tab_backups", "STARTPAGE_BACKUPS", false,
     [](tcStartPageLinks& p, const tsCommandArguments&, const tsCommandContext&) { p.Select(START_BACKUPS); }},
    {L"SP_SELECT_PAGE", "startpage.select_tab", "STARTPAGE_SELECT_TAB", true,
     [](tcStartPageLinks& p, const tsCommandArguments& a, const tsCommandContext&) {
       // The range is tested on the wide number before the cast, so a huge value cannot be
       // narrowed into a valid tab.
       const long long tab = a.Number(0);
       if (tab < START_TASKS || tab > START_HELP) return a.Refuse("startpage.select_tab", L"no tab of the page");
       p.Select(static_cast<int>(tab));
     }},
    {L"SP_TASKS", "startpage.tab_tasks", "STARTPAGE_TASKS", false,
     [](tcStartPageLinks& p, const tsCommandArguments&, const tsCommandContext&) { p.Select(START_TASKS); }},
    {L"SP_SAMPLES", "startpage.tab_samples", "STARTPAGE_SAMPLES", false,
     [](tcStartPageLinks& p, const tsCommandArguments&, const tsCommandContext&) { p.Select(START_SAMPLES); }},
    {L"SP_HELP", "startpage.tab_help", "STARTPAGE_HELP", false,
     [](tcStartPageLinks& p, const tsCommandArguments&, const tsCommandContext&) { p.Select(START_HELP); }},
    {L"SP_HELP_USERGUIDE", "startpage.user_guide", "MENU_HELP_USERGUIDE", false,
     [](tcStartPageLinks& p, const tsCommandArguments&, const tsCommandContext&) { Call(p.actions.userGuide); }},
    {L"SP_HELP_FAQ", "startpage.faq", "MENU_HELP_FAQ", false,
     [](tcStartPageLinks& p, const tsCommandArguments&, const tsCommandContext&) { Call(p.actions.faq); }},
    {L"SP_HELP_VIDEOS", "startpage.videos", "MENU_HELP_VIDEOS", false,
     [](tcStartPageLinks& p, const tsCommandArguments&, const tsCommandContext&) { Call(p.actions.videos); }},
    {L"SP_HELP_SUPPORT", "startpage.support", "MENU_HELP_SUPPORT", false,
     [](tcStartPageLinks& p, const tsCommandArguments&, const tsCommandContext&) { Call(p.actions.support); }},
};

}  // namespace

void tDeclareStartPageLinks(tcCommandRegistry& commands) {
  // tStartPageLink calls this for each link that reaches the page's own words, so a registry that
  // already has the declarations is left alone.
  if (commands.HasOwner(&kStartPageLinksOwner)) return;
  tcCommandDeclarations d(commands, &kStartPageLinksOwner);
  for (const tsStartPageLinkRow& row : kStartPageLinks) {
    const tfStartPageLink run = row.run;
    d.Add(row.command).Label(row.label).Link("startpage", row.word);
    // The commands are enabled only while their target is a start page; the run function casts
    // again because it needs the page itself.
    d.When([](const tsCommandState& s) { return StartPageOf(s.target) != nullptr; });
    // Rows without an argument declare an empty list. The others take one text, except
    // SP_SELECT_PAGE, which takes a number because its row reads the argument with Number(0).
    d.RunWith(
        [run](const tsCommandContext& c, const tsCommandArguments& a) {
          if (tcStartPageLinks* page = StartPageOf(c.target)) run(*page, a, c);
        },
        row.argument ? std::vector<teArgumentKind>{std::wstring(row.word) == L"SP_SELECT_PAGE" ? teArgumentKind::Number
                                                                                              : teArgumentKind::Text}
                     : std::vector<teArgumentKind>{},
        row.argument ? 1 : 0);
  }
}

// Finds the command for a link without running it. On false, command is unchanged, but argument
// may already have been overwritten by the split.
bool tStartPageLinkCommand(const std::wstring& link, std::string& command, std::wstring& argument) {
  std::wstring word;
  if (!tSplitPageLink(link, word, argument)) return false;
  for (const tsStartPageLinkRow& row : kStartPageLinks)
    if (word == row.word) {
      // A word that takes no argument does not match with one, so "SP_TASKS/x" is not answered as
      // "SP_TASKS".
      if (!row.argument && !argument.empty()) return false;
      command = row.command;
      return true;
    }
  return false;
}

// Returns true when the link was answered, even if the action it needs was not supplied. The order
// of the tests matters: the first that recognises the link ends the search.
bool tStartPageLink(const std::wstring& link, int& selected, bool& rebuild, const tsStartPageActions& a,
                    tcBackupManager& backups) {
  // Cleared first, so a true value left from an earlier link cannot cause a redraw.
  rebuild = false;
  if (a.commonLink && a.commonLink(link)) {
    rebuild = true;
    return true;
  }
  kwLog(L"%ls", link.c_str());
  if (tStrStartsWithW(link, L"http://") || tStrStartsWithW(link, L"https://")) {
    if (a.openBrowser) a.openBrowser(link);
    return true;
  }
  // A command by its name, or by the number a stored page names it by.
  std::string command;
  if (tCommandOfLink(link, command)) {
    if (a.runCommand) a.runCommand(command);
    return true;
  }
  if (tStrStartsWithW(link, kLinkUICommand)) {
    const size_t colon = link.rfind(L':');
    const int number = tStringToInt(colon == std::wstring::npos ? std::wstring() : link.substr(colon + 1));
    kwLog(L"UI_CMD:%d", number);
    if (a.runStored) a.runStored(number);
    return true;
  }
  tcCommandRegistry& registry = tCommands();
  tDeclareStartPageLinks(registry);
  // The target lives only for this call, so no command may keep a pointer to it after returning.
  tcStartPageLinks page(selected, rebuild, a, backups);
  // Only Unknown gives false and lets the caller treat the link as foreign; every other outcome
  // counts as answered.
  return tRunPageLink(registry, link, &page, "startpage") != teCommandRun::Unknown;
}
