#include "app/LaunchInterfaces.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>

#include <wx/filename.h>

#include "app/ControllerCommands.h"
#include "app/SectionWindowOps.h"
#include "office/Office.h"
#include "common/Clipboard.h"
#include "common/CommandRegistry.h"
#include "common/Services.h"
#include "common/WebSearch.h"
#include "terminology/TextCommands.h"
#include "network/LinkedMode.h"
#include "network/LinkedModeQueues.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"

// The extern declaration in the header gives this constant external linkage; without it, a const
// at namespace scope would be local to this source file.
const char* const kCancelMenuCommand = "menu.cancel";

const wchar_t* const kCorpusToolMissingMessage =
    L"Unable to locate Sarvio. This functionality requires Sarvio to be installed. You can download it from "
    L"https://www.quennell.example/sarvio/download";

namespace {

// Looked up on each use rather than kept, so a command reaches the service that is registered when
// it runs.
tiLaunchWindows& Launch() { return tService<tiLaunchWindows>(); }

const char* const kNoDocument = "MULTIDOC_AUTO_ADD_NO_DOCUMENT";


// Without user interaction the answer is yes and no dialog appears, so unattended runs go on.
// Otherwise the dialog has No as its default button, and anything but an explicit Yes counts as
// no.
bool Confirmed(const std::wstring& text) {
  if (tApp() && tApp()->GetNoUserInteraction()) return true;
  return tMessages().Ask(text, g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT,
                         nullptr) == wxYES;
}

// The path reported by the service must also exist on disk. Either failure shows where to get the
// tool and returns false; path may then still hold the stale name, so use it only after true.
bool CorpusToolPath(std::wstring& path) {
  path = Launch().FindCorpusToolPath();
  if (path.empty() || !wxFileName::FileExists(path)) {
    tMessageBox(kCorpusToolMissingMessage);
    return false;
  }
  return true;
}

bool StartCorpusTool(const std::wstring& path, const std::vector<std::wstring>& args) {
  if (Launch().StartProgram(path, args)) return true;
  tTellWarning(
      L"Sorry, was unable to launch Sarvio. Please open Sarvio via the Start Menu shortcut or Dock shortcut "
      L"instead.");
  return false;
}

// The section of the window a command runs on (the one its context names),
// which new entries go into; null for none.
tcLanguage* ContextSection(const tsCommandContext& c) {
  tcSectionWindowOps* window = tSectionOps(tSectionWindowOf(c));
  return window ? tNodeCast<tcLanguage>(window->GetSectionNode()) : nullptr;
}

}  // namespace



// The && keeps the start from being tried without a valid path, so a failure gives one message:
// either the missing tool or the failed launch.
bool tLaunch_Sarvio() {
  tcLog::Log(L"tLaunch_Sarvio");
  std::wstring path;
  return CorpusToolPath(path) && StartCorpusTool(path, {});
}

bool tLaunch_SarvioLinked() {
  tcLog::Log(L"tLaunch_SarvioLinked");
  if (!Launch().StartLinkedServer()) {
    tTellWarning(loc::Tr("LINKED_SERVER_NOT_STARTED"));
    return false;
  }
  std::wstring path;
  // The tool learns where the interface is and where its secret lies.
  return CorpusToolPath(path) && StartCorpusTool(path, tLinkedModeToolArguments());
}

std::wstring tAutoAddSelectedPrompt(const tsParams& paths) {
  std::wstring text = loc::TrFill("MULTIDOC_AUTO_ADD_SELECTED_QUESTION", {std::to_wstring(paths.size())});
  for (size_t i = 0; i < paths.size() && i < 30; ++i) text += L"\r\n" + paths[i];
  if (paths.size() > 30) text += L"\r\n" + loc::Tr("MULTIDOC_AUTO_ADD_MORE_NOT_SHOWN");
  return text;
}

// The multi-document window's additions into the document the command
// works on: every entry of every document it lists, or of those of the
// paths given. Without a document to add to, or not confirmed, nothing is
// added and the command says so.
void tMultiDocAutoAddAll(tcDocument* into, tcLanguage* section, const tsCommandArguments& a) {
  kwLog(L"multidoc:auto_add_all_from_all_documents");
  if (!into) {
    tTellWarning(loc::Tr(kNoDocument));
    return a.Refuse("multidoc.auto_add_all", L"no document to add to");
  }
  tiLaunchWindows& h = Launch();
  const std::vector<std::wstring> docs = h.MultiDocPaths();
  if (!Confirmed(loc::TrFill("MULTIDOC_AUTO_ADD_ALL_QUESTION", {std::to_wstring(docs.size())})))
    return a.Refuse("multidoc.auto_add_all", L"not confirmed");
  for (const std::wstring& d : docs) h.AutoAddFromDocument(into, section, d);
}

void tMultiDocAutoAddSelected(tcDocument* into, tcLanguage* section, const tsCommandArguments& a) {
  kwLog(L"multidoc:auto_add_all_from_selected_documents");
  if (!into) {
    tTellWarning(loc::Tr(kNoDocument));
    return a.Refuse("multidoc.auto_add_selected", L"no document to add to");
  }
  if (!Confirmed(tAutoAddSelectedPrompt(a.Texts()))) return a.Refuse("multidoc.auto_add_selected", L"not confirmed");
  tiLaunchWindows& h = Launch();
  const std::vector<std::wstring> docs = h.MultiDocPaths();
  for (const std::wstring& p : a) {
    bool found = false;
    for (const std::wstring& d : docs) found = found || d == p;
    if (!found) {
      tMessageBox(loc::Tr("MULTIDOC_DOCUMENT_NOT_FOUND"));
      break;
    }
    h.AutoAddFromDocument(into, section, p);
  }
}

void tRegisterTextCommands(tcCommandRegistry& commands) {
  static const char kTextCommandsOwner = 0;
  // What a row does with the text, and the document window the command's
  // context names (the one whose menu chose it; null: none named).
  typedef void (*tTextHandler)(tiLaunchWindows&, CZVWindowBase* window, const std::wstring&);
  constexpr teCommandNeed kAny = teCommandNeed::Nothing, kWindow = teCommandNeed::SectionWindow;
  // Each row: the command, its label and help (the popup row's catalogue
  // texts; a label with a name filled in, the search engine's or the
  // program's, is made with it, and so is its help), the method of
  // "TmpWasFrm" that runs it too ("" none), what it needs, the rights it
  // needs, what it does with the text. The searches search in the window
  // and a new entry goes into it (as Entry > New entry, with the right to
  // add entries).
  const struct {
    const char* name;
    const char* label;
    const wchar_t* help;  // a catalogue key ("" none)
    const wchar_t* fill;  // the name the label holds (null: none)
    const char* method;
    teCommandNeed need;
    unsigned rights;
    tTextHandler handler;
  } rows[] = {
      {"text.multi_document_search", "TEXTCMD_MULTI_DOCUMENT_SEARCH", L"TEXTCMD_MULTI_DOCUMENT_SEARCH_DESCRIPTION", nullptr, "", kAny, 0,
       [](tiLaunchWindows& h, CZVWindowBase*, const std::wstring& text) {
         h.OpenMultiDocumentManager();
         h.MultiDocSearch({text});
       }},
      {"text.search_f6", "TEXTCMD_CORPUS_SEARCH", L"TEXTCMD_CORPUS_SEARCH_DESCRIPTION", nullptr, "search_f6", kWindow, 0,
       [](tiLaunchWindows& h, CZVWindowBase* w, const std::wstring& text) { h.SearchF6(w, text); }},
      {"text.search_f3", "TEXTCMD_SEARCH", L"TEXTCMD_SEARCH_DESCRIPTION", nullptr, "search_f3", kWindow, 0,
       [](tiLaunchWindows& h, CZVWindowBase* w, const std::wstring& text) { h.SearchF3(w, text); }},
      {"text.linked_corpus_search", "TEXTCMD_LINKED_CORPUS_SEARCH", L"TEXTCMD_LINKED_CORPUS_SEARCH_DESCRIPTION", nullptr, "", kAny, 0,
       [](tiLaunchWindows&, CZVWindowBase*, const std::wstring& text) {
         tCorpusCommandQueue().Push(L"search", text);
         // Sarvio takes the search when it connects in linked mode.
         if (!tSarvioInterfaceServerRunning())
           tMessageBox(loc::Tr("LINKED_SEARCH_WAITS"),
                       g_LocEngine.FindTranslation("MESSAGETITLE_INFO"), tMB_ICON_INFORMATION);
       }},
      {"text.character_info", "MENU_TOOLS_CHARACTER", L"TEXTCMD_CHARACTER_INFO_DESCRIPTION", nullptr, "character_info", kAny, 0,
       [](tiLaunchWindows& h, CZVWindowBase*, const std::wstring& text) { h.CharacterInfo(text); }},
      {"text.web_search.duckduckgo", "TEXTCMD_WEB_SEARCH", L"", L"DuckDuckGo", "", kAny, 0,
       [](tiLaunchWindows& h, CZVWindowBase*, const std::wstring& text) { h.WebSearch(text, L"duckduckgo"); }},
      {"text.web_search.bing", "TEXTCMD_WEB_SEARCH", L"", L"Bing", "", kAny, 0,
       [](tiLaunchWindows& h, CZVWindowBase*, const std::wstring& text) { h.WebSearch(text, L"bing"); }},
      {"text.web_search.google", "TEXTCMD_WEB_SEARCH", L"", L"Google", "", kAny, 0,
       [](tiLaunchWindows& h, CZVWindowBase*, const std::wstring& text) { h.WebSearch(text, L"google"); }},
      {"text.web_search.bing_images", "TEXTCMD_WEB_IMAGE_SEARCH", L"", L"Bing", "", kAny, 0,
       [](tiLaunchWindows& h, CZVWindowBase*, const std::wstring& text) { h.WebSearch(text, L"bing_images"); }},
      {"text.web_search.google_images", "TEXTCMD_WEB_IMAGE_SEARCH", L"", L"Google", "", kAny, 0,
       [](tiLaunchWindows& h, CZVWindowBase*, const std::wstring& text) { h.WebSearch(text, L"google_images"); }},
      {"text.word_insert", "TEXTCMD_INSERT_INTO", L"TEXTCMD_WORD_INSERT_DESCRIPTION", kWordProcessorName, "", kAny, 0,
       [](tiLaunchWindows& h, CZVWindowBase*, const std::wstring& text) { h.WordCommand(L"inserttext", {text}); }},
      {"text.excel_insert", "TEXTCMD_INSERT_INTO", L"TEXTCMD_SPREADSHEET_INSERT_DESCRIPTION", kSpreadsheetName, "excel/inserttext", kAny, 0,
       [](tiLaunchWindows& h, CZVWindowBase*, const std::wstring& text) { h.ExcelInsertText(text); }},
      {"text.new_entry", "TEXTCMD_NEW_ENTRY", L"TEXTCMD_NEW_ENTRY_DESCRIPTION", nullptr, "section/new_entry", kWindow, kRightAddEntries,
       [](tiLaunchWindows& h, CZVWindowBase* w, const std::wstring& text) { h.SectionNewEntry(w, text); }},
      {"text.copy", "TEXTCMD_COPY", L"TEXTCMD_COPY_DESCRIPTION", nullptr, "", kAny, 0, [](tiLaunchWindows&, CZVWindowBase*, const std::wstring& text) { tCopyTextToClipboard(text); }},
  };
  if (commands.HasOwner(&kTextCommandsOwner)) return;
  tcCommandDeclarations d(commands, &kTextCommandsOwner);
  for (const auto& r : rows) {
    const tTextHandler handler = r.handler;
    // An empty text leaves nothing to act on.
    d.Add(r.name).Usage(std::string("cmd,") + r.name).Needs(r.need).Rights(r.rights);
    if (r.fill) {
      const std::string key = r.label;
      const std::wstring fill = r.fill;
      d.MakeLabel([key, fill] { return loc::TrFill(key.c_str(), {fill}); });
      // The help names the program twice ("... current %ls document, if you
      // have a %ls document open").
      if (*r.help) {
        const std::string help = tToUTF8(r.help);
        d.MakeHelp([help, fill] { return loc::TrFill(help.c_str(), {fill, fill}); });
      }
    } else {
      d.LookedUp(tFromUTF8(r.label), r.help);
    }
    if (*r.method) d.Method("TmpWasFrm", r.method);
    // Scripts copy a text as the variant call "Copy" of "Clipboard".
    if (std::string(r.name) == "text.copy") d.Method("Clipboard", "Copy");
    d.RunWith(
        [handler](const tsCommandContext& c, const tsCommandArguments& texts) {
          if (!texts[0].empty()) handler(Launch(), tSectionWindowOf(c), texts[0]);
        },
        {teArgumentKind::Text}, 1);
  }
  // The site's page for the text: opened as it stands.
  d.Add(kWebsiteTextCommand).Label("COMMAND_TEXT_WEBSITE").Usage(std::string("cmd,") + kWebsiteTextCommand);
  d.RunWith(
      [](const tsCommandContext&, const tsCommandArguments& texts) {
        if (!texts[0].empty()) Launch().WebSearch(texts[0], kWebSearchWebsite);
      },
      {teArgumentKind::Text}, 1);
  // A web search on the site the method names ("websearch", "google") for
  // the text; "generic_website" opens the text as an address.
  d.Add("web_search.site").Label("COMMAND_WEB_SEARCH_SITE").MethodsStartingWith("websearch", "");
  d.RunWith(
      [](const tsCommandContext&, const tsCommandArguments& a) {
        if (!a.Text(1).empty()) Launch().WebSearch(a.Text(1), a.Text(0));
      },
      {teArgumentKind::Text, teArgumentKind::Text}, 2);
  // The text-command popup's last row: it closes the popup, nothing else.
  d.Add(kCancelMenuCommand).LookedUp(L"DIALOG_CANCEL").Run([](const tsCommandContext&, int) {});

  // What scripts and pages ask of the windows as "TmpWasFrm", "Launch" and
  // "multidoc": the multi-document window and its search, the sections'
  // editor, the word processor's commands, the linked corpus tool's, the
  // tagged entries loaded and the corpus tool started.
  d.Add("multidoc.open").Label("COMMAND_MULTIDOC_OPEN").Method("TmpWasFrm", "mdm/open").Run([](const tsCommandContext&, int) { Launch().OpenMultiDocumentManager(); });
  d.Add("multidoc.search").Label("COMMAND_MULTIDOC_SEARCH").Method("TmpWasFrm", "mdm/search");
  d.RunWith(
      [](const tsCommandContext&, const tsCommandArguments& a) {
        Launch().OpenMultiDocumentManager();
        Launch().MultiDocSearch(a.Texts());
      },
      {}, 0);
  d.Add("multidoc.show_all").Label("COMMAND_MULTIDOC_SHOW_ALL").Method("multidoc", "show_all").Run([](const tsCommandContext&, int) {
    kwLog(L"multidoc:show_all");
    Launch().MultiDocShowAll();
  });
  // The multi-document window's list menu shows them; the additions from
  // the selected documents need one path at least.
  d.Add("multidoc.auto_add_all").Method("multidoc", "auto_add_all_from_all_documents");
  d.Label("MULTIDOC_AUTO_ADD_ALL");
  d.RunWith([](const tsCommandContext& c, const tsCommandArguments& a) { tMultiDocAutoAddAll(c.document, ContextSection(c), a); },
            {}, 0);
  d.Add("multidoc.auto_add_selected").Method("multidoc", "auto_add_all_from_selected_documents");
  d.Label("MULTIDOC_AUTO_ADD_SELECTED");
  d.RunWith([](const tsCommandContext& c, const tsCommandArguments& a) { tMultiDocAutoAddSelected(c.document, ContextSection(c), a); },
            {teArgumentKind::Text}, 1);
  d.Add("documenttools.edit_sections").Label("COMMAND_DOCUMENTTOOLS_EDIT_SECTIONS").Method("TmpWasFrm", "documenttools.edit_sections").Run([](const tsCommandContext& c, int) {
    Launch().EditSections(c.document);
  });
  d.Add("word.command").Label("COMMAND_WORD_COMMAND").MethodsStartingWith("TmpWasFrm", "word/");
  d.RunWith(
      [](const tsCommandContext&, const tsCommandArguments& a) {
        std::vector<std::wstring> params(a.begin() + 1, a.end());
        Launch().WordCommand(a.Text(0), params);
      },
      {teArgumentKind::Text}, 1);
  d.Add("corpus.linked_command").Label("COMMAND_CORPUS_LINKED_COMMAND").MethodsStartingWith("TmpWasFrm", "linkedmode_corpus/");
  d.RunWith([](const tsCommandContext&, const tsCommandArguments& a) { tCorpusCommandQueue().Push(a.Text(0), a.Text(1)); },
            {teArgumentKind::Text, teArgumentKind::Text}, 2);
  d.Add("section.load_tagged").LookedUp(L"ENTRYLIST_LOAD_TAGGED_ENTRIES_BETA", L"ENTRYLIST_SAFELY_LOAD_TAGGED_ENTRIES_I_E_WITHOUT_BACKGROUN").Method("TmpWasFrm", "section/LoadTagged").Run([](const tsCommandContext& c, int) {
    Launch().SectionLoadTagged(tSectionWindowOf(c));
  });
  // Greyed with no entry of the window tagged (a TMX, XLIFF or XML window
  // holds none to tag); run anyway, it says so.
  d.When([](const tsCommandState& s) { return s.entryRows && s.tagged > 0; })
      .RefusedWith([](const tsCommandState&, int) { return loc::Tr("LAUNCH_NO_TAGGED_ENTRY"); });
  d.Add("tools.corpus_tool").Label("MENU_TOOLS_CORPUS_TOOL").Method("Launch", "Sarvio").Run([](const tsCommandContext&, int) { tLaunch_Sarvio(); });
  d.Add("tools.corpus_tool_linked").Label("MENU_TOOLS_CORPUS_TOOL_LINKED").Method("Launch", "SarvioLinked").Run([](const tsCommandContext&, int) { tLaunch_SarvioLinked(); });
}

