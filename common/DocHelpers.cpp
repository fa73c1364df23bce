/*
 * Free functions over documents, commands and the section windows. Commands run through the
 * registry, whose outcome becomes a bool plus a log line, while one export command and scripts go
 * to the window service instead. Entry text is made by a temporary exporter writing to memory. The
 * one thing kept between calls is the current index attribute.
 */
#include "common/DocHelpers.h"

#include "common/CommandRegistry.h"
#include "common/Services.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Log.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
#include "fendcore/render/Render.h"

// Borrowed: nothing here frees it, and it is compared by address.
static tcAttribute* s_pIndexBy = nullptr;

bool tDocIsTMX(const tcDocument* doc) { return doc && doc->DocumentTypeIs(L"TMX"); }

bool tDocIsXLIFF(const tcDocument* doc) { return doc && doc->DocumentTypeIs(L"XLIFF"); }

bool tDocIsGenericXML(const tcDocument* doc) {
  return doc && (doc->DocumentTypeIs(L"XLIFF") || doc->DocumentTypeIs(L"TMX") || doc->DocumentTypeIs(L"XML"));
}

tcAttribute* tGetIndexBy() { return s_pIndexBy; }

void tChangeIndexBy(tcAttribute* attribute) {
  if (attribute == s_pIndexBy) return;
  // Stored before the trigger, so a handler that asks tGetIndexBy sees the new attribute, and one
  // that sets it again stops at the test above.
  s_pIndexBy = attribute;
  Evt_ChangeIndexBy.Trigger(nullptr, attribute);
}

namespace {
// A script's run of a command: true when its handler ran, else logged.
bool tDocHelpersCommandRan(const std::wstring& command, teCommandRun run) {
  switch (run) {
    case teCommandRun::Ran:
      return true;
    case teCommandRun::Unknown:
      kwLog(L"Unknown command: %ls", command.c_str());
      return false;
    case teCommandRun::NotEnabled:
      kwLog(L"Command not enabled now: %ls", command.c_str());
      return false;
    case teCommandRun::NoHandler:
      kwLog(L"Command without a handler: %ls", command.c_str());
      return false;
    case teCommandRun::TooFewArguments:  // the registry logged the counts
      return false;
  }
  return false;
}
}  // namespace

bool tDoCommand(const std::wstring& command) {
  // Only this overload catches the name; given with arguments, it goes to the registry like the
  // others.
  if (command == L"export_entry.treexml") return tService<tiDocumentWindows>().ExportByIOTag(L"xml_tree_entry");
  return tDocHelpersCommandRan(command, tCommands().Run(tToUTF8(command)));
}

bool tDoCommand(const std::wstring& command, const std::wstring& argument) {
  // The vector type is spelled out because a bare {argument} would pick this same overload again
  // and recurse.
  return tDoCommand(command, std::vector<std::wstring>{argument});
}

bool tDoCommand(const std::wstring& command, const std::vector<std::wstring>& arguments) {
  return tDocHelpersCommandRan(command, tCommands().Run(tToUTF8(command), arguments, false));
}

std::wstring tExecJavascript(const std::wstring& script) {
  std::wstring result;
  // Text written to result by a failed run is dropped.
  if (!tService<tiDocumentWindows>().ExecJavascript(script, result)) return std::wstring();
  return result;
}

// "Save & Close" becomes "Save && Close". Apply it once only: a second pass would give four.
std::wstring EscapeMenuString(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    out += c;
    if (c == L'&') out += L'&';
  }
  return out;
}

std::wstring tEntryToFormattedText(tcLanguage* section, const tcNode* node,
                                   const std::vector<const tcAttribute*>* exclude, bool notes) {
  // A null node leaves doc null, so the test below returns before node is used.
  tcDocument* doc = node ? tGetNodeDoc(node) : nullptr;
  if (!doc || !node->IsKindOfClass(NODE_ENTRY)) return std::wstring();
  SExportOptions options;
  options.bNoIdExport = true;
  options.bUseFilter = false;
  options.bIncludeIncomplete = true;
  options.bIncompleteMarker = false;
  options.bNotes = notes;
  if (exclude)
    for (const tcAttribute* a : *exclude) options.apExclude.push_back(const_cast<tcAttribute*>(a));
  tcTextGenerator gen;
  tcExportFormatted* exporter = tAllocExporter(0);
  if (!exporter) return std::wstring();
  std::wstring text;
  // With no stream, the text gathers in gen, which outlives the exporter. A failed Init leaves
  // text empty but still reaches tDelExporter.
  if (exporter->Init(doc, (wxOutputStream*)nullptr, options, &gen)) {
    if (section) exporter->SetLanguage(doc->GetSectionIndex(section));
    // The cast relies on the NODE_ENTRY check at the top.
    exporter->WriteArticle(static_cast<const tcEntry*>(node));
    text = tFromUTF8(gen.GetOutput());
  }
  tDelExporter(exporter);
  return text;
}

std::wstring tExpandTilde(tcDocument*, const std::wstring& text, const tcNode* node, bool) {
  const tcEntry* entry = node ? tGetNodeEntry(node) : nullptr;
  if (!entry || text.find(L'~') == std::wstring::npos) return text;
  const std::wstring headword = entry->GetLemmaSignL();
  std::wstring out;
  out.reserve(text.size() + headword.size());
  // With the headword "run", "~ up, ~s" becomes "run up, runs". Inserted text is not scanned
  // again, so a tilde inside the headword stays and cannot loop.
  for (wchar_t c : text) {
    if (c == L'~')
      out += headword;
    else
      out += c;
  }
  return out;
}
