#include "frame/MultiDocPage.h"
#include "common/Reporters.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/base/UserText.h"

#include "fendcore/log/Debug.h"

#include <cwctype>
#include <set>

#include "common/Services.h"
#include "app/ControllerCommands.h"
#include "app/LinkCommands.h"
#include "app/SectionWindowOps.h"
#include "app/ZVWindowList.h"
#include "common/ElementCreation.h"
#include "common/HtmlPages.h"
#include "common/PageHeader.h"
#include "common/Privileges.h"
#include "common/TextUtils.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Event.h"
#include "fendcore/events/Events.h"
#include "fendcore/filter/CoreFilters.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Users.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/render/Render.h"
#include "fendcore/work/Locks.h"
#include "frame/Termbase.h"
#include "preview/Format.h"
#include "search/MultiDocManager.h"
#include "section/FilterElementActions.h"

// ---------------------------------------------------------------- search interface

namespace {
// The interface is constructed with this name and its commands are declared for the same name, so
// both have to keep using this constant.
const char* const kResultsInterface = "search_results";
}  // namespace

tcSearchInterface::tcSearchInterface() : tcCommandInterface(kResultsInterface, this) {}

namespace {
// The results' commands, the interface methods they call and the catalogue
// keys of their labels (their help: the key's with "2").
const struct tsResultsCommand {
  const char* name;
  const char* method;
  const char* labelKey;
  void (*run)(tcSearchInterface& results);
} kResultsCommands[] = {
    {"multidoc.tag_all_matches", "TagAllMatches", "MULTIDOC_TAG_ALL_MATCHES", [](tcSearchInterface& r) { r.TagAll(true); }},
    {"multidoc.untag_all_matches", "UntagAllMatches", "MULTIDOC_UNTAG_ALL_MATCHES",
     [](tcSearchInterface& r) { r.TagAll(false); }},
    {"multidoc.filter_matches", "QuickFilterMatches", "MULTIDOC_FILTER_MATCHES",
     [](tcSearchInterface& r) { r.QuickFilter(); }}};
}  // namespace

void tDeclareMultiDocResultsCommands(tcCommandRegistry& commands) {
  static const char kOwner = 0;
  if (commands.HasOwner(&kOwner)) return;
  tcCommandDeclarations d(commands, &kOwner);
  for (const tsResultsCommand& row : kResultsCommands) {
    void (*run)(tcSearchInterface&) = row.run;
    // The results page whose interface was called.
    d.Add(row.name).ObjectMethod(kResultsInterface, row.method);
    d.Label(row.labelKey);
    d.When([](const tsCommandState& s) { return dynamic_cast<tcSearchInterface*>(s.target) != nullptr; });
    d.Run([run](const tsCommandContext& c, int) {
      if (tcSearchInterface* results = dynamic_cast<tcSearchInterface*>(c.target)) run(*results);
    });
  }
}

namespace {

// The section node that holds a node (null when none).
const tcNode* SectionOf(const tcNode* node) {
  // The walk begins at the node itself, so a section node gives itself.
  for (const tcNode* n = node; n; n = n->GetParent())
    if (n->IsClass(NODE_SECTION)) return n;
  return nullptr;
}

}  // namespace

void tcSearchInterface::TagAll(bool tag) {
  // Works match by match: finds the entry and section of the matched node, then looks for a window
  // showing that section. Two matches in one entry tag it twice, with the same outcome.
  for (const tsMatchInfo& m : m_Matches) {
    if (!m.pNode) continue;
    tcEntry* entry = tGetNodeEntry(m.pNode);
    const tcNode* section = SectionOf(m.pNode);
    // With no entry or no section the condition fails at once and no window is looked at.
    for (int i = 0; entry && section && i < tGetNumZVWindowsOfType(0); ++i) {
      tcSectionWindowOps* w = tSectionOps(tGetZVWindowOfType(i, 0));
      // Document and section both have to agree, since one document can have several sections,
      // each in a window of its own.
      if (!w || w->GetDocument() != m.pDoc || w->GetSectionNode() != section) continue;
      if (tag)
        w->Tag(entry);
      else
        w->Untag(entry);
      // The list is redrawn so that the changed tag shows, and the search ends at the first window
      // that fits.
      w->RequestListRedraw();
      break;
    }
  }
}

void tcSearchInterface::QuickFilter() {
  for (int i = 0; i < tGetNumZVWindowsOfType(0); ++i) {
    CZVWindowBase* window = tGetZVWindowOfType(i, 0);
    tcSectionWindowOps* w = tSectionOps(window);
    tiFilterWindow* target = dynamic_cast<tiFilterWindow*>(w);
    const tcNode* sectionNode = w ? w->GetSectionNode() : nullptr;
    if (!target || !sectionNode || !sectionNode->IsClass(NODE_SECTION)) continue;
    const tcLanguage* section = static_cast<const tcLanguage*>(sectionNode);
    std::set<uint32_t> ids;
    for (const tsMatchInfo& m : m_Matches)
      if (m.pNode && m.pDoc == w->GetDocument() && section->FindEntryByID(m.pNode->GetID()))
        ids.insert(m.pNode->GetID());
    if (!ids.empty()) target->AddAndApplyUserFilter(new tcFilterEntrySetID(ids));
  }
}

// ---------------------------------------------------------------- results page

namespace {

// Escapes first and converts to UTF-8 afterwards. Text from documents and queries goes through
// here so that characters such as "<" cannot break the markup.
void Append(std::string& page, const std::wstring& text) { page += tToUTF8(tEscapeHTMLChars(text)); }

// Renders an entry with a small text-commands link before each term and
// headword value.
class tcCustomTest : public tcExportFormatted {
 public:
  void BeginAttribute(const tcNode* node, const tcAttribute* a, const tcStyle* style) override {
    tcExportFormatted::BeginAttribute(node, a, style);
    if (!node || !a || !m_pGen || !node->GetElement()) return;
    const tcElement* e = node->GetElement();
    if (e->FindAttributeByID(a->GetID()) != a) return;
    const tcSpecialType* terms = m_pDoc ? m_pDoc->FindSpecial(SPECIAL_TERM_TERM, false) : nullptr;
    const bool worthIt =
        (terms && terms->IsSelected(e->GetID(), a->GetID())) || (node->IsKindOfClass(NODE_ENTRY) && a->GetID() == 1);
    if (!worthIt) return;
    const std::wstring value = node->GetAttributeDisplayAsString(a, L"");
    if (value.empty()) return;
    m_pGen->WriteStr("<a href=\"" + tCommandLink("menu.text_commands", {value}) +
                     "\" title=\"" + loc::TrHtml("MULTIDOC_TEXT_COMMANDS_MENU") + "\" style=\"text-decoration:none\">\xE2\x96\xB6</a> ");
  }
};

}  // namespace

void tGenerateResultsHTMLHelper(std::string& page, const tsResultsTest& results, const std::wstring& query,
                                const tsSearchOptions* options, tcSearchInterface* iface, const tcDocument* open) {
  if (page.size() <= 2048 && page.capacity() - page.size() < 2048) page.reserve(page.size() + 2048);
  page += loc::TrHtml("SEARCH_SEARCHED_FOR") + ": <strong>";
  if (!query.empty()) page += "<a href=\"plov://TEXT_COMMAND_MENU_SEARCHSTRING/\">";
  Append(page, query);
  if (!query.empty()) page += "</a>";
  page += "</strong>";
  const int numDocs = tMultiDocuments().GetNumDocuments() + (open ? 1 : 0);
  page += " " + loc::TrHtml("MULTIDOC_DOCUMENTS") + ": " + std::to_string(numDocs);
  const int numMatches = static_cast<int>(results.aMatches.size());
  page += "<br><b>" + loc::TrHtml("MULTIDOC_RESULTS") + ": ";
  Append(page, tCommafyIntC(static_cast<uint64_t>(numMatches)));
  if (results.nEntries > 0 || results.nFieldMatches > 0) {
    page += " (";
    if (results.nEntries > 0) {
      page += loc::TrHtml("MULTIDOC_ENTRIES") + ": ";
      Append(page, tCommafyIntC(static_cast<uint64_t>(results.nEntries)));
    }
    if (results.nEntries > 0 && results.nFieldMatches > 0) page += " ";
    if (results.nFieldMatches > 0) {
      page += loc::TrHtml("MULTIDOC_FIELD_MATCHES") + ": ";
      Append(page, tCommafyIntC(static_cast<uint64_t>(results.nFieldMatches)));
    }
    page += ")";
  }
  page += "</b>";
  if (iface) {
    // The results' commands, run on the page's results, with their labels
    // and help.
    for (const tsResultsCommand& c : kResultsCommands)
      page += std::string(" <a href=\"") + tCommandLink(c.name) + "\" title=\"" +
              loc::TrHtml((std::string(c.labelKey) + "2").c_str()) + "\">" + loc::TrHtml(c.labelKey) + "</a>";
  }
  for (int i = 0; i < numMatches && i < 200; ++i) {
    const tsMatchInfo& m = results.aMatches[i];
    if (tSOFTASSERT(m.pDoc != nullptr, L"pMatchingDoc!=NULL")) continue;
    const std::wstring path = tMultiDocuments().GetDocumentPath(m.pDoc);
    page +=
        "<div style=\"padding:0.2em; border:1px dotted grey;box-shadow:0.1em 0.1em 0.3em #808080;margin:0.5em 0.3em "
        "0.5em 0.3em;\"><strong>" +
        tEscapeHTMLUTF8(tFormatCatalogText(loc::Tr("MULTIDOC_RESULT"), {std::to_wstring(i + 1), std::to_wstring(numMatches)})) +
        ": ";
    if (!m.sText.empty()) {
      page += "<a href=\"plov://TEXT_COMMAND_MENU/" + std::to_string(i) + "\">";
      // A unit's heading is its first line, read as the line reads.
      if (!m.pNode && !m.aLines.empty() && !m.aLines[0].runs.empty())
        page += tToUTF8(tSegmentRunsHTML(m.aLines[0].runs));
      else
        Append(page, tMarkupToUserText(m.sText, teUserText::Line));
      page += "</a>";
    } else {
      page += "&middot;";
    }
    // A result's file path breaks within its names in a narrow view, and
    // what is shown of the result scrolls sideways in a box of its own.
    page += "</strong><br><span style=\"font-size:0.8em;" + std::string(kHTMLBreakLongWords) + "\">";
    Append(page, path);
    page += "</span><br>";
    page += kHTMLScrollsSideways;
    if (m.pNode && m.pNode->IsKindOfClass(NODE_ENTRY)) {
      tcReadersWriterReadLock lock(m.pDoc->GetLock());
      const SFormat format = tFormatForUser(SFormat(), m.pDoc);
      tcCustomTest exporter;
      Entry2HTML(page, static_cast<const tcEntry*>(m.pNode), &format, nullptr, false, false, false, nullptr,
                 &exporter);
    }
    std::wstring lines;
    tcResultsHTMLGenerator::GenerateLines(lines, i, m.aLines);
    page += tToUTF8(lines);
    page += "</div></div>";
  }
  if (options)
    page += "<div>" + loc::TrHtml("MULTIDOC_PARTIAL_MATCHES") + ": " +
            loc::TrHtml(options->bPartialTermMatches ? "GENERIC_ON" : "GENERIC_OFF") + "</div>";
  // The timings are the developers' business: shown with the benchmark
  // information switched on only.
  if (!g_DebugSwitches.bShowBenchmarkInfo) return;
  page +=
      "<div style=\"font-size:0.9em;border-bottom:1px solid blue;padding-top:6px;padding-bottom:2px;color:#808080\">";
  for (const auto& kv : tMultiDocuments().TimingStats().GetAll()) {
    Append(page, kv.first);
    page += " " + std::to_string(kv.second) + "ms<br>";
  }
  page += "<i>(Timing stats)</i></div>";
}

std::string tMultiDocResultsPage(const tsResultsTest& results, const std::wstring& query,
                                 const tsSearchOptions* options, tcSearchInterface* iface, const tcDocument* open) {
  std::string page;
  // The heading wraps in a narrow view, a searched text without blanks
  // within the word.
  const std::string body =
      "style=\"font-family:Arial;margin:6px;font-size:1em;margin-top:2px;" + std::string(kHTMLBreakLongWords) + "\"";
  tHTMLPageHeader(page, "-", false, body.c_str(), nullptr,
                  nullptr, nullptr, nullptr, open ? open->GetCurrentStyles() : nullptr);
  if (iface) iface->SetMatches(results.aMatches);
  tGenerateResultsHTMLHelper(page, results, query, options, iface, open);
  page += "</body></html>";
  return page;
}

// ---------------------------------------------------------------- links

namespace {

// A whole decimal number of digits only; -1 for anything else.
int Index(const std::wstring& text) {
  // Nine digits at most, because 999999999 fits a 32-bit int and a ten-digit number may not. "7"
  // gives 7; an empty text, "-1" and "7a" give -1.
  if (text.empty() || text.size() > 9) return -1;
  for (wchar_t c : text)
    if (c < L'0' || c > L'9') return -1;
  return tStringToInt(text);
}

}  // namespace

namespace {

const char kMultiDocLinksOwner = 0;

// The results page whose link was followed, as what its links' commands
// act on: its matches, the text-commands menu of the window that shows it,
// and the open document a new entry goes into.
struct tsMultiDocLinks : tiCommandTarget {
  tsMultiDocLinks(const std::vector<tsMatchInfo>& matches, const std::function<void(const std::wstring&)>& show,
                  tcDocument* open, const std::wstring& query)
      : matches(matches), showTextCommands(show), open(open), query(query) {}
  tiCommandTarget* OwningWindow() override { return nullptr; }
  const std::vector<tsMatchInfo>& matches;
  const std::function<void(const std::wstring& text)>& showTextCommands;
  tcDocument* open;
  // The query the page shows in its header (empty: none).
  const std::wstring& query;
};

// The text commands of the page's query.
void ShowQueryTextCommands(tsMultiDocLinks& p, const tsCommandArguments& args, const tsCommandContext&) {
  if (p.query.empty()) return args.Refuse("multidoc.link.query_text_commands", L"no query on the page");
  if (p.showTextCommands) p.showTextCommands(p.query);
}

// "<result>[/<line>]": the text commands of the line's words, else of the
// result's.
void ShowResultTextCommands(tsMultiDocLinks& p, const tsCommandArguments& args, const tsCommandContext&) {
  std::wstring a = args.Text(0);
  int line = -2;
  const size_t slash = a.find(L'/');
  if (slash != std::wstring::npos && slash + 1 < a.size()) {
    line = Index(a.substr(slash + 1));
    if (line < 0) line = -2;
  }
  if (slash != std::wstring::npos) a = a.substr(0, slash);
  const int result = Index(a);
  if (result < 0 || result >= static_cast<int>(p.matches.size()))
    return args.Refuse("multidoc.link.text_commands", L"no result of the page");
  if (!p.showTextCommands) return;
  const tsMatchInfo& m = p.matches[result];
  // A segment's commands take the words its reader reads, not its
  // codes' texts (a new entry of "{\b Save}" would be a corrupted term).
  if (line >= 0 && line < static_cast<int>(m.aLines.size()))
    p.showTextCommands(tLineWords(m.aLines[line]));
  else if (!m.pNode && !m.aLines.empty() && !m.aLines[0].runs.empty())
    p.showTextCommands(tLineWords(m.aLines[0]));
  else if (!m.sText.empty())
    p.showTextCommands(m.sText);
}

// "<result>": a new entry of the open document of the result's lines.
void CreateEntryOfAllLines(tsMultiDocLinks& p, const tsCommandArguments& args, const tsCommandContext& c) {
  const long long result = args.Number(0);
  kwLog(L"MultiDoc:AddAllLines:%lld", result);
  if (result < 0 || result >= static_cast<long long>(p.matches.size()))
    return args.Refuse("multidoc.link.create_entry", L"no result of the page");
  tcDocument* open = p.open;
  // The entry goes into the document and its lines' languages into its
  // structure: a user at work who may not add entries, or may not change
  // the structure, is told so and nothing is made.
  for (const int privilege : {PRIV_ADDENTRIES, PRIV_STRUCTURE})
    if (open && !tUserHasPrivilege(privilege, open)) {
      tReporterOf(tDocumentIO(open)).Message(teReportSeverity::Warning, tPrivilegeRefusalText(privilege));
      return;
    }
  const std::wstring question = loc::Tr("MULTIDOC_ADD_ENTRY_CONFIRM");
  // Nobody to ask: the entry is made, as it always was without a user.
  if (!tReporterOf(tDocumentIO(open)).Ask(question, loc::Tr("MESSAGETITLE_CONFIRM"), true)) return;
  // Into the section of the window the command runs on: the one the
  // context names (the page is part of no window: the host's).
  tcSectionWindowOps* window = tSectionOps(tSectionWindowOf(c));
  tcLanguage* section = window ? tNodeCast<tcLanguage>(window->GetSectionNode()) : nullptr;
  if (tcEntry* entry = open ? tAddAllLines(open, section, p.matches[result]) : nullptr)
    Evt_SelectEntry.Trigger(nullptr, entry);
}

void DeclareMultiDocLinks(tcCommandRegistry& commands) {
  if (commands.HasOwner(&kMultiDocLinksOwner)) return;
  tcCommandDeclarations d(commands, &kMultiDocLinksOwner);
  const struct {
    const char* name;
    const wchar_t* word;
    teArgumentKind kind;
    bool argument;
    const char* label;  // a catalogue key; the help is the key with "2"
    void (*run)(tsMultiDocLinks& page, const tsCommandArguments& arguments, const tsCommandContext& c);
  } rows[] = {{"multidoc.link.text_commands", L"TEXT_COMMAND_MENU", teArgumentKind::Text, true,
               "MULTIDOC_LINK_TEXT_COMMANDS", &ShowResultTextCommands},
              {"multidoc.link.create_entry", L"MULTIDOC_CREATE_ENTRY_ALL_LINES", teArgumentKind::Number, true,
               "MULTIDOC_LINK_CREATE_ENTRY", &CreateEntryOfAllLines},
              {"multidoc.link.query_text_commands", L"TEXT_COMMAND_MENU_SEARCHSTRING", teArgumentKind::Text, false,
               "MULTIDOC_LINK_QUERY_TEXT_COMMANDS", &ShowQueryTextCommands}};
  for (const auto& row : rows) {
    void (*run)(tsMultiDocLinks&, const tsCommandArguments&, const tsCommandContext&) = row.run;
    d.Add(row.name).Link("multidoc", row.word).Label(row.label);
    d.When([](const tsCommandState& s) { return dynamic_cast<tsMultiDocLinks*>(s.target) != nullptr; });
    d.RunWith(
        [run](const tsCommandContext& c, const tsCommandArguments& a) {
          if (tsMultiDocLinks* page = dynamic_cast<tsMultiDocLinks*>(c.target)) run(*page, a, c);
        },
        row.argument ? std::vector<teArgumentKind>{row.kind} : std::vector<teArgumentKind>{}, row.argument ? 1 : 0);
  }
}

}  // namespace

bool DoMultiDocTextCommandMenuHelper(const std::wstring& link, const std::vector<tsMatchInfo>& matches,
                                     const std::function<void(const std::wstring& text)>& showTextCommands,
                                     tcDocument* open, wxWindow* parent, tiCommandTarget* results,
                                     const std::wstring& query) {
  (void)parent;
  static const std::wstring kHex = L"COMMANDS_HEX/";
  // The page's own words, each its command run on the page.
  if (!tStrStartsWithW(link, L"RUN_COMMAND/") && !tStrStartsWithW(link, kHex)) {
    tcCommandRegistry& registry = tCommands();
    DeclareMultiDocLinks(registry);
    tsMultiDocLinks page(matches, showTextCommands, open, query);
    return tRunPageLink(registry, L"plov://" + link, &page, "multidoc") != teCommandRun::Unknown;
  }
  // A command's link, run on the page's results.
  std::string command;
  std::vector<std::wstring> arguments;
  if (tStrStartsWithW(link, L"RUN_COMMAND/") && tCommandOfLink(link.substr(12), command, arguments)) {
    tcCommandRegistry& registry = tCommands();
    tcCommandRegistry::tcTargetScope chosen(registry, results, true);
    registry.Run(command, tsCommandArguments(arguments), true);
    return true;
  }
  // A stored page's command list.
  if (tStrStartsWithW(link, kHex)) {
    tDoCommandsHex(link.substr(kHex.size()));
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- adding entries

bool tIsWellFormedLanguageCode(const std::wstring& code) {
  // Takes the code apart at each separator. "de-AT" gives "de" and "AT" and passes; "e-AT" fails
  // on its one-letter first part.
  if (code.empty() || code.size() > 35) return false;
  size_t start = 0;
  int part = 0;
  // "<=" lets a trailing separator lead to one more pass: for "de-" the start equals the size, the
  // part is empty and the code is refused. With "<" it would pass.
  while (start <= code.size()) {
    size_t end = code.find_first_of(L"-_", start);
    if (end == std::wstring::npos) end = code.size();
    const std::wstring p = code.substr(start, end - start);
    if (p.empty() || p.size() > 8) return false;
    for (wchar_t c : p) {
      const bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
      const bool digit = c >= L'0' && c <= L'9';
      // The first part takes letters only, later parts digits too, so "es-419" passes and "4s"
      // does not. The ranges are ASCII, so accented letters are refused.
      if (part == 0 ? !letter : !(letter || digit)) return false;
    }
    if (part == 0 && p.size() < 2) return false;
    ++part;
    if (end == code.size()) break;
    start = end + 1;
  }
  return true;
}

namespace {

// The section handed in when it is the document's, else the first.
tcLanguage* TargetSection(tcDocument* doc, tcLanguage* section) {
  if (section && doc->GetSectionIndex(section) >= 0) return section;
  return doc->GetSection(0);
}

// The new entry, not yet inserted; null when it cannot be made.
tcEntry* MakeEntry(tcDocument* doc, const tsMatchInfo& match) {
  if (!doc || !tUserHasPrivilege(300, doc) || doc->GetNumSections() < 1 || match.aLines.empty()) return nullptr;
  tcNode* node = doc->AllocateElementByID(4, true, false);
  if (!node || !node->IsKindOfClass(NODE_ENTRY)) {
    if (node) doc->DeleteTreeFromMem(node);
    return nullptr;
  }
  tcEntry* entry = static_cast<tcEntry*>(node);
  AutoAddRequiredChildren(entry, false);
  // A segment's term holds the words its reader reads, not its codes' texts.
  if (tIsTermDocument(doc)) {
    // Codes from loaded files make termbase languages only when well formed.
    std::vector<tsLineInfo> lines;
    for (const tsLineInfo& l : match.aLines)
      if (tIsWellFormedLanguageCode(l.sLang)) {
        lines.push_back(l);
        lines.back().sText = tLineWords(l);
      }
    tAddAllLines_Nomyra(doc, entry, lines);
  } else {
    tReporterOf(tDocumentIO(doc)).Message(teReportSeverity::Info,
                                loc::Tr("MULTIDOC_ADD_ALL_PARTIAL_SUPPORT"));
    entry->SetLemmaSign(tLineWords(match.aLines[0]));
  }
  entry->SetChanged(true, false);
  entry->SetNew(true);
  return entry;
}

}  // namespace

tcEntry* tAddAllLines(tcDocument* doc, tcLanguage* into, const tsMatchInfo& match) {
  tcEntry* entry = MakeEntry(doc, match);
  if (!entry) return nullptr;
  tcLanguage* section = TargetSection(doc, into);
  if (!section || !section->InsertEntry(entry)) {
    doc->DeleteTreeFromMem(entry);
    return nullptr;
  }
  Evt_LemmaInserted.Trigger(nullptr, entry);
  doc->SetDirty(true);
  return entry;
}

int tAutoAddAllEntriesFromDocument(tcDocument* target, tcLanguage* into, tcDocument* source) {
  if (!target || !source || target == source) return 0;
  std::vector<tsMatchInfo> units;
  tcEntry* last = nullptr;
  tcLanguage* section = nullptr;
  int added = 0;
  {
    tcReadersWriterReadLock readLock(source->GetLock());
    tcReadersWriterWriteLock writeLock(target->GetLock());
    if (target->GetNumSections() < 1 || !tUserHasPrivilege(300, target) || !tUserHasPrivilege(100, target)) return 0;
    if (source->DocumentTypeIs(L"TMX"))
      DoShowAllTMX(source, units);
    else if (source->DocumentTypeIs(L"XLIFF"))
      DoShowAllXLIFF(source, units);
    kwLog(L"tAutoAddAllEntriesFromDocument:%d matches", static_cast<int>(units.size()));
    section = TargetSection(target, into);
    if (section && !units.empty()) {
      // One refresh of the entry lists at the end instead of one per entry.
      tcEventSuppressor held(Evt_LemmaInserted);
      section->BeginBulkInsert();
      for (const tsMatchInfo& unit : units) {
        tcEntry* entry = MakeEntry(target, unit);
        if (!entry) continue;
        if (!section->InsertEntry(entry)) {
          target->DeleteTreeFromMem(entry);
          continue;
        }
        last = entry;
        ++added;
      }
      section->EndBulkInsert();
      if (added) target->SetDirty(true);
    }
  }
  if (added) Evt_LemmasInserted.Trigger(nullptr, section);
  if (last) Evt_SelectEntry.Trigger(nullptr, last);
  tcLog::LogStr("tAutoAddAllEntriesFromDocument:Done");
  return added;
}
