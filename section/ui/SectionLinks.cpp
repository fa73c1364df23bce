// The section window's links: the click script, the dispatcher that runs
// a link word's command on the window, and the words that are the window's
// own routes.
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/utils.h>

#include "app/Controller.h"
#include "app/DocController.h"
#include "app/LinkCommands.h"
#include "app/NodeCommandItems.h"
#include "app/Privileges.h"
#include "app/SubtreeStats.h"
#include "app/ZVWindowList.h"
#include "common/DocumentHelpers.h"
#include "common/HtmlPages.h"
#include "common/PageHeader.h"
#include "common/RequestLoad.h"
#include "common/Services.h"
#include "common/UsageLog.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/misc/Shell.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/filter/Filter.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Users.h"
#include "fendcore/props/Properties.h"
#include "fendcore/props/Variant.h"
#include "fendcore/script/Lua.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/sort/SortedEntry.h"
#include "search/MarkupChecks.h"
#include "section/LinkFilters.h"
#include "common/Modify.h"
#include "fendcore/filter/TreeItem.h"
#include "section/ui/FilterPane.h"
#include "section/ui/SearchPane.h"
#include "common/ui/HtmlProvider.h"
#include "section/SectionModel.h"
#include "section/ui/Section.h"
#include "section/ui/SectionLinks.h"
#include "section/ui/SectionPart.h"
#include "section/ui/ZVListCtrl.h"
#include "statistics/Statistics.h"
#include "statistics/StatsController.h"
#include "common/CommandRegistry.h"

#include <cctype>
#include <functional>

namespace {

// The main window above the section window, or null.
CFrameWindowBase* FrameOf(wxWindow* w) {
  for (; w; w = w->GetParent())
    if (CFrameWindowBase* f = dynamic_cast<CFrameWindowBase*>(w)) return f;
  return nullptr;
}

// A media link opens its file inside the document's sound folder; any
// other is refused, and the user who clicked it hears why.
void OpenMedia(const tcDocument* doc, const std::wstring& text, wxWindow* parent) {
  const tcDictionary* root = doc ? doc->GetDictionary() : nullptr;
  const std::wstring path = root ? tMediaLinkFileToOpen(root->GetDocumentSoundPath(), text) : std::wstring();
  if (path.empty()) {
    tTellWarning(loc::TrFill("MEDIA_LINK_NOT_OPENED", {text, root ? root->GetDocumentSoundPath() : std::wstring()}),
                 parent);
    return;
  }
  tShellExecute(path, std::wstring());
}

void RunLinkScript(CSection& w, const std::wstring& script, bool fromPage) {
  tcDebugContext scope("LUA_CMD");
  tcLog::LogStr("LUA_CMD:");
  std::wstring result;
  const tcSectionScriptScope window(w);
  if (fromPage)
    tLuaExecuteDocumentScript(tDocumentTrustSubject(w.GetDocument()), script, result, "main", 0);
  else
    tLuaExecuteScriptFromString(script, result, "main", 0);
  kwLog(L"RET[%ls]", result.c_str());
}

void LinkDocCommand(CSection&, const std::wstring& args) {
  tcLog::LogStr("DOC_CMD");
  const std::vector<std::wstring> items = tSplitLinkArgs(args);
  if (items.empty()) return;
  const int command = tStringToInt(items[0]);
  kwLog(L"DOC_CMD:%d", command);
  // The one document command a page names: the style set of a place, run
  // as the user's choice of the declared command, under its rule.
  if (command != DOCCMD_SET_STYLESET) return;
  tCommands().Run("format.style_set", tsCommandArguments({items.size() > 1 ? items[1] : L"0"}), true);
}

}  // namespace

// ---------------------------------------------------------------- the click

bool tSectionLinkClick(CSection* window, const std::wstring& link) {
  if (!window) return false;
  const tcLanguage* section = window->IsSectionNode() ? static_cast<tcLanguage*>(window->GetSectionNode()) : nullptr;
  std::wstring script = section ? section->GetClickScript() : std::wstring();
  // The click script comes with the document: an untrusted document's
  // links dispatch as if it had none.
  const tsTrustSubject subject = tDocumentTrustSubject(window->GetDocument());
  if (script.empty() || !tcLuaTrust::IsTrusted(subject)) return window->DispatchLink(link, true);
  size_t p = 0;
  while ((p = script.find(L"%n", p)) != std::wstring::npos) script.replace(p, 2, L"\n");
  std::wstring result;
  {
    const tcSectionScriptScope clicked(*window);
    tLuaExecuteDocumentScript(subject, script, result, "main", 2, "CSection", window, "string", link.c_str());
  }
  return result == L"true" && window->DispatchLink(link, true);
}

bool tSectionPreviewLinkCallback(void* owner, const wchar_t* link) {
  return owner && link && tSectionLinkClick(static_cast<CSection*>(owner), link);
}

// ---------------------------------------------------------------- the dispatcher

bool CSection::DispatchLink(const std::wstring& link, bool fromPage) {
  tcDebugContext scope("CSection::OnLinkClicked");
  if (tHandleCommonLink(link)) return true;
  const tsLink l = tParseLink(link);
  // A script a document carries counts as the page it came with.
  fromPage = fromPage || tLuaIsSandboxed();
  if (tIsLinkWord(l.word)) {
    // The link's word is a command of the window, run on it.
    tcCommandRegistry& registry = tCommands();
    tcCommandRegistry::tcTargetScope chosen(registry, this, fromPage);
    registry.RunLink(kSectionLinksPage, tLinkWordName(l.word), l.args);
    return true;
  }
  // A word the table does not hold may be a command's own (the statistics
  // view's pages declare theirs): the registry knows it by the whole word.
  // A link of a table's word the table did not take ("FILTERED/x") is none.
  std::wstring word, argument;
  if (l.word == LINK_UNKNOWN && tSplitPageLink(link, word, argument) && !tIsTableLinkWord(word)) {
    tcCommandRegistry& registry = tCommands();
    if (registry.FindLink(kSectionLinksPage, word)) {
      tcCommandRegistry::tcTargetScope chosen(registry, this, fromPage);
      registry.RunLink(kSectionLinksPage, word, argument);
      return true;
    }
  }
  // The links that are no word of the window's: a media file opens, the
  // view follows an anchor or a file, an internal word nobody knows does
  // nothing, and only web and mail addresses leave the program (a local path
  // or any other scheme would start whatever the desktop binds to it).
  if (l.word == LINK_MEDIA) {
    OpenMedia(GetDocument(), l.text, this);
  } else if (l.word == LINK_ANCHOR || l.word == LINK_FILE) {
    return false;
  } else if (!l.internal) {
    if (tIsWebOrMailAddress(link))
      tShellExecute(link, std::wstring());
    else
      tTellWarning(loc::TrFill("PAGE_LINK_NOT_OPENED", {link}), this);
  }
  return true;
}

// ---------------------------------------------------------------- the words' commands

std::string tLinkCommandName(teLinkWord word) {
  std::string command = "link.";
  for (const wchar_t* ch = tLinkWordName(word); *ch; ++ch)
    command += *ch == L'/' ? '.' : static_cast<char>(std::tolower(static_cast<unsigned char>(*ch)));
  return command;
}

void tDeclareLinkCommand(tcCommandDeclarations& d, teLinkWord word,
                         std::function<void(CSection& window, const tsLink& link, const tsCommandContext& c)> run) {
  const std::wstring name = tLinkWordName(word);
  // Its label and help are the catalogue's of its name ("link.filter_child":
  // COMMAND_LINK_FILTER_CHILD); a declaration may give another after it.
  const std::string command = tLinkCommandName(word);
  std::string key = "COMMAND_";
  for (char ch : command) key += ch == '.' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  d.Add(command).Label(key.c_str()).Link(kSectionLinksPage, name).When([](const tsCommandState& state) { return tSectionCommandTarget(state) != nullptr; });
  d.RunWith(
      [word, run](const tsCommandContext& c, const tsCommandArguments& a) {
        CSection* window = tSectionCommandTarget(c);
        if (!window) return;
        tsLink l;
        l.word = word;
        l.internal = true;
        l.args = a.Text(0);
        run(*window, l, c);
      },
      {teArgumentKind::Text}, 0);
}

uint32_t tLinkID(const tsLink& l) { return static_cast<uint32_t>(tStringToID(l.args)); }

std::vector<CSection*> tTargetSectionWindows(CSection* window) {
  std::vector<CZVWindowBase*> targets;
  tGetTargetSectionWindows(targets, window, FrameOf(window), tApp()->Switches());
  std::vector<CSection*> out;
  for (CZVWindowBase* w : targets)
    if (CSection* s = dynamic_cast<CSection*>(w)) out.push_back(s);
  return out;
}

bool tSelectEntryInSectionWindow(CSection* from, const tcNode* section, uint32_t id) {
  for (CSection* w : tSectionWindows())
    if (w->GetSectionNode() == section) {
      w->Model().Selection().SelectEntry(id, true);
      if (CFrameWindowBase* frame = FrameOf(from)) frame->SetSelectedTabBySectionWindow(w);
      return true;
    }
  return false;
}

void tDeclareWindowLinkCommands(tcCommandDeclarations& d) {
  typedef const tsCommandContext& C;
  // The filter page, the notebook's fifth.
  tDeclareLinkCommand(d, LINK_FILTERED, [](CSection& w, const tsLink&, C) {
    if (w.GetNotebook() && w.GetNotebook()->GetPageCount() > 4) w.GetNotebook()->SetSelection(4);
  });
  tDeclareLinkCommand(d, LINK_LUA_CMD, [](CSection& w, const tsLink& l, C c) { RunLinkScript(w, l.args, c.fromPage); });
  // A stored page's link names a command by the number it is stored as;
  // the page's own links name it (RUN_COMMAND, with its arguments). It
  // runs on the window whose page it is, once the link's callback has
  // returned.
  tDeclareLinkCommand(d, LINK_UI_CMD, [](CSection& w, const tsLink& l, C) {
    const int number = tStringToInt(l.args);
    kwLog(L"UI_CMD:%d", number);
    tCommands().PostStored(number, true, &w);
  });
  // The window's own commands run at once, as its menus run them; any
  // other (the main window's) once the link's callback has returned, as it
  // may close the window whose page this is.
  tDeclareLinkCommand(d, LINK_RUN_COMMAND, [](CSection& w, const tsLink& l, C) {
    std::string name;
    std::vector<std::wstring> arguments;
    if (!tCommandOfLink(l.args, name, arguments)) return;
    tcCommandRegistry& registry = tCommands();
    const tsCommand* command = registry.Find(name);
    if (command && tIsSectionCommand(*command))
      registry.Run(name, tsCommandArguments(arguments), true);
    else
      registry.Post(name, tsCommandArguments(arguments), true, &w);
  });
  tDeclareLinkCommand(d, LINK_DOC_CMD, [](CSection& w, const tsLink& l, C) { LinkDocCommand(w, l.args); });
  // The commands of the next two run as the user's choice on the window
  // whose page it is (and as the page's, where the page chose it): a
  // refusal tells him why, as the menu's item would.
  // "COMMAND/layout/toggle_columns_mode": the preview's columns mode.
  tDeclareLinkCommand(d, LINK_COMMAND_LAYOUT, [](CSection& w, const tsLink& l, C c) {
    if (l.args != L"toggle_columns_mode") return;
    tcCommandRegistry::tcTargetScope chosen(tCommands(), &w, c.fromPage);
    tCommands().Run("preview.columns_mode", tsCommandArguments(), true);
  });
  // The preview-area command of the link's name.
  tDeclareLinkCommand(d, LINK_COMMAND_PREVIEW_AREA, [](CSection& w, const tsLink& l, C c) {
    tcCommandRegistry::tcTargetScope chosen(tCommands(), &w, c.fromPage);
    tCommands().Run("preview_area." + tToUTF8(l.args), tsCommandArguments(), true);
  });
  // A stored page's command list: each item the method of a live interface.
  tDeclareLinkCommand(d, LINK_COMMANDS_HEX, [](CSection&, const tsLink& l, C) { tDoCommandsHex(l.args); });
}
