/*
 * Runs Lua scripts and multi-pass conversion scripts over entries, one entry at a time. The Lua
 * actions go through one loop that calls Run for each script; the form variant differs in where
 * its script text comes from. The conversion sorts a folder's scripts into passes when it is
 * configured, then writes an entry as XML text, sends it through a pass's scripts and puts the
 * result back into an entry. m_pResult and m_sResult carry one pass's output to the next, so an
 * entry's passes must run in order after DoStuffPreEntry. An error kept in m_sError makes later
 * calls return at once, and DoStuffPostAll shows it.
 */
#include "section/EntryScriptActions.h"

#include <algorithm>
#include <cwctype>
#include <map>

#include "common/RequestLoad.h"
#include "common/Services.h"
#include "section/EntryCommands.h"
#include "export/XSLTTransforms.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Regex.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/props/Properties.h"
#include "fendcore/script/Lua.h"

namespace {

// Without an application object the answer is false, so callers go on as if a user were there to
// ask.
bool NoUser() { return tApp() && tApp()->GetNoUserInteraction(); }

// The index serves the log line only; an entry whose parent is not a section gets -1.
int EntryIndex(const tcEntry* entry) {
  const tcLanguage* section = tNodeCast<const tcLanguage>(entry->GetParent());
  return section ? section->FindLemmaIndex(entry) : -1;
}

void ShowScriptError(const std::wstring& error) {
  tMessageBox(tFormatCatalogText(g_LocEngine.FindTranslation("SCRIPT_ERROR_STOPPING_ON_ENTRIES"), {error}),
              g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"), tMB_ICON_WARNING);
}

std::wstring LowerScriptText(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

bool IsScript(const std::wstring& path) {
  const std::wstring ext = LowerScriptText(tFilenameGetExt(path));
  return ext == L"xsl" || ext == L"xslt" || ext == L"regex" || ext == L"lua";
}

std::wstring BaseName(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'/');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// "Pass" followed by one or more digits.
bool IsPassFolder(const std::wstring& name) {
  // The minimum of five characters guarantees a digit, since all_of is true for an empty range:
  // "pass2" and "Pass10" fit, "Pass" and "Pass 2" do not.
  if (name.size() < 5 || LowerScriptText(name.substr(0, 4)) != L"pass") return false;
  return std::all_of(name.begin() + 4, name.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// The content of the wrapping element, or false when text is not one
// element of that name (an XML declaration and blanks around it allowed).
bool Unwrap(const std::wstring& text, const std::wstring& name, std::wstring& content) {
  size_t at = 0;
  auto blanks = [&] {
    while (at < text.size() && std::iswspace(text[at])) ++at;
  };
  blanks();
  if (text.compare(at, 5, L"<?xml") == 0) {
    const size_t end = text.find(L"?>", at);
    if (end == std::wstring::npos) return false;
    at = end + 2;
    blanks();
  }
  const std::wstring open = L"<" + name;
  if (text.compare(at, open.size(), open) != 0) return false;
  const size_t after = at + open.size();
  // The character after the name must end it, or "<EntryGroup>" would pass for an element named
  // "Entry".
  if (after >= text.size() || !(text[after] == L'>' || text[after] == L'/' || std::iswspace(text[after]))) return false;
  const size_t close = text.find(L'>', after);
  if (close == std::wstring::npos) return false;
  size_t end = text.size();
  while (end > close && std::iswspace(text[end - 1])) --end;
  // An element closed in its own start tag has empty content, and only blanks may follow it.
  if (text[close - 1] == L'/') {
    content.clear();
    return end == close + 1;
  }
  const std::wstring closing = L"</" + name + L">";
  // The length test comes first so that neither subtraction can go below zero. For "<E>ab</E>"
  // close is 2, end is 9 and the closing tag has 4 characters, so the content starts at 3 and is 9
  // - 4 - 2 - 1 = 2 long: "ab". Attributes in the start tag are not part of it.
  if (end < close + 1 + closing.size() || text.compare(end - closing.size(), closing.size(), closing) != 0)
    return false;
  content = text.substr(close + 1, end - closing.size() - close - 1);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- Lua files

bool tcActionEntriesLua::InitialConfigure(tcDocument*, tcProperties*) {
  // Scripts set beforehand are kept and nothing is asked, which also lets the action run without a
  // user.
  if (!m_aScripts.empty()) return true;
  if (NoUser()) return false;
  const std::wstring path = tFileChoosers().OpenFile(loc::Tr("ENTRY_ACTION_RUN_LUA_TITLE"), std::wstring(),
                                                     std::wstring(), tScriptFileWildcard(false, true), nullptr);
  if (path.empty() || !tFileExists(path)) return false;
  m_aScripts.push_back(path);
  return true;
}

// The entry is not handed to the script as an argument; the caller's context scope supplies the
// entry and node at work. Any return code but 0 is a failure, and its message is kept with the
// script's file name in front.
bool tcActionEntriesLua::Run(tcEntry* entry, int index, const std::wstring& script) {
  kwLog(L"LuaEntryExec[%d]%ls{", index, script.c_str());
  std::wstring result;
  const int rc = tLuaExecuteScriptFromFile(script, result, "main", 0);
  tcLog::LogStr("}");
  (void)entry;
  if (rc == 0) return true;
  m_sError = BaseName(script) + L": " + result;
  return false;
}

void tcActionEntriesLua::DoStuffToEntry(tcDocument*, tcEntry* entry, unsigned) {
  // The first error stops the action for all later entries until someone clears m_sError, as
  // tLuaEntryRun does.
  if (!m_sError.empty()) return;
  const int index = EntryIndex(entry);
  auto runOn = [&](tcNode* node) {
    tcScriptContextScope context(node, entry);
    for (const std::wstring& script : m_aScripts) {
      if (!Run(entry, index, script)) return false;
      // Counts successful script runs, not entries: two scripts on three entries make 6.
      ++m_nRuns;
    }
    return true;
  };
  // An empty map means that scripts run on whole entries. Otherwise they run only on the nodes
  // listed for an entry, and an entry that is not in the map is skipped.
  if (m_EntryNodes.empty()) {
    runOn(entry);
    return;
  }
  auto it = m_EntryNodes.find(entry);
  if (it == m_EntryNodes.end()) return;
  // Each node is looked up again by its ID: a script may remove later ones.
  for (uint32_t id : it->second) {
    // The list may name the entry itself, so its own ID is compared before the descendants are
    // searched. A node that is gone is passed over, while a failing script ends the loop.
    tcNode* node = entry->GetID() == id ? entry : entry->FindDescendantByID(id);
    if (node && !runOn(node)) return;
  }
}

void tcActionEntriesLua::DoStuffPostAll(tcDocument*) {
  if (!m_sError.empty()) ShowScriptError(m_sError);
}

int tLuaEntryRun(tcDocument* doc, const std::wstring& path,
                 const std::function<bool(const tcLanguage* section, const tcEntry* entry)>& shown,
                 std::wstring& error) {
  if (path.empty() || !doc) return 0;
  tcActionEntriesLua action;
  action.m_aScripts = {path};
  for (int i = 0; i < doc->GetNumSections(); ++i) {
    const tcLanguage* section = doc->GetSection(i);
    for (int k = 0; k < section->GetNumEntries(); ++k) {
      tcEntry* entry = section->GetEntry(k);
      // The filter is asked before the load, so entries it turns down are not loaded for nothing.
      if (!shown(section, entry)) continue;
      gCurrentEntry = entry;
      gCurrentNode = entry;
      if (!tRequestLoadSafe(entry)) continue;
      action.DoStuffToEntry(doc, entry, 0);
      if (!action.m_sError.empty()) {
        // One failing entry does not stop the others.
        error = action.m_sError;
        // Without this, DoStuffToEntry would return at once for the remaining entries. After
        // several failures the caller gets the message of the last one.
        action.m_sError.clear();
      }
    }
  }
  gCurrentEntry = nullptr;
  gCurrentNode = nullptr;
  return action.m_nRuns;
}

// ---------------------------------------------------------------- Lua from a form

tcActionEntriesLuaStr::tcActionEntriesLuaStr(std::unique_ptr<tcView> view) : m_pView(std::move(view)) {}

bool tcActionEntriesLuaStr::InitialConfigure(tcDocument*, tcProperties*) {
  std::wstring script;
  if (m_pView) {
    m_pView->m_Values = {std::wstring()};
    m_pView->m_Names = {{L"Script", 0}};
    m_pView->m_Labels = {{0, L"Script"}};
    if (!m_pView->DoGetData() || m_pView->m_Values.empty()) return false;
    script = m_pView->m_Values[0];
  } else if (!NoUser()) {
    if (!tMessages().AskText(g_LocEngine.FindTranslation("SCRIPT_ENTER_LUA_PROMPT"),
                             g_LocEngine.FindTranslation("SCRIPT_ENTER_LUA_TITLE"), script, nullptr)) return false;
  }
  std::wstring trimmed = script;
  // Only a copy is trimmed for the test; the script runs with its blanks as entered. With neither
  // a view nor a user the text is still empty here and the action is refused.
  if (tStrTrim(trimmed).empty()) return false;
  m_sScript = script;
  // Run ignores this path, but the loop over m_aScripts needs one element to call it at all.
  m_aScripts = {std::wstring()};  // one run per entry
  return true;
}

bool tcActionEntriesLuaStr::Run(tcEntry*, int index, const std::wstring&) {
  kwLog(L"LuaEntryExec[%d]{", index);
  std::wstring result;
  const int rc = tLuaExecuteScriptFromString(m_sScript, result, "main", 0);
  tcLog::LogStr("}");
  if (rc == 0) return true;
  m_sError = result;
  return false;
}

// ---------------------------------------------------------------- multi-pass conversion

std::wstring tConversionLabel(const std::wstring& text, const std::wstring& dateTime, size_t entries) {
  return text + L",date=" + dateTime + L",entries=" + std::to_wstring(entries);
}

// Scripts lying directly in the folder form a single pass, and only when no pass folder holds a
// script. "Pass1/a.xsl" counts, while "Pass1/old/a.xsl" and "notes/a.xsl" are ignored. False means
// that no usable script was found.
bool tcActionEntriesXSLTConv::ReadPasses(const std::wstring& folder, std::vector<std::vector<std::wstring>>& passes) {
  passes.clear();
  std::vector<std::wstring> all;
  tFindAllFilesW(all, folder, L"*", true);
  std::vector<std::wstring> top;
  std::map<std::wstring, std::vector<std::wstring>> byPass;
  std::wstring base = folder;
  while (base.size() > 1 && base.back() == L'/') base.pop_back();
  for (const std::wstring& path : all) {
    if (!IsScript(path) || path.compare(0, base.size() + 1, base + L"/") != 0) continue;
    const std::wstring rest = path.substr(base.size() + 1);
    const size_t slash = rest.find(L'/');
    if (slash == std::wstring::npos) {
      top.push_back(path);
    } else if (rest.find(L'/', slash + 1) == std::wstring::npos && IsPassFolder(rest.substr(0, slash))) {
      byPass[rest.substr(0, slash)].push_back(path);
    }
  }
  auto byName = [](std::vector<std::wstring>& v) {
    // Each script of a pass works on the output of the one before, so the file names decide the
    // result: "a.xsl" runs before "b.regex".
    std::sort(v.begin(), v.end(), [](const std::wstring& a, const std::wstring& b) { return BaseName(a) < BaseName(b); });
  };
  if (byPass.empty()) {
    if (top.empty()) return false;
    byName(top);
    passes.push_back(top);
    return true;
  }
  for (auto& [name, scripts] : byPass) {
    byName(scripts);
    passes.push_back(scripts);
  }
  return true;
}

bool tcActionEntriesXSLTConv::ConvertXML(const std::vector<std::wstring>& scripts, tcEntry* entry, std::wstring& xml,
                                         std::wstring& error) {
  // The text is changed in place from script to script. On failure it holds what the scripts
  // before the failing one made of it, so callers must not use it then.
  for (const std::wstring& script : scripts) {
    const std::wstring ext = LowerScriptText(tFilenameGetExt(script));
    if (ext == L"xsl" || ext == L"xslt") {
      std::string out;
      std::wstring why;
      if (!tTransformXMLText(script, tToUTF8(xml), out, why)) {
        error = BaseName(script) + L": " + why;
        return false;
      }
      xml = tFromUTF8(out);
    } else if (ext == L"regex") {
      std::vector<std::wstring> lines;
      if (!tReadTextFileLines(script, lines)) {
        error = BaseName(script) + L": cannot be read";
        return false;
      }
      for (const std::wstring& line : lines) {
        if (line.empty() || line[0] == L'#') continue;
        const size_t tab = line.find(L'\t');
        const std::wstring pattern = line.substr(0, tab);
        if (pattern.empty()) continue;
        // The first tab parts pattern and replacement, and later tabs belong to the replacement. A
        // line without a tab replaces its matches with nothing.
        xml = tRegReplaceW(xml, pattern, tab == std::wstring::npos ? std::wstring() : line.substr(tab + 1));
      }
    } else if (ext == L"lua") {
      tcScriptContextScope context(entry, entry);
      std::wstring result;
      if (tLuaExecuteScriptFromFile(script, result, "main", 1, "string", xml.c_str()) != 0) {
        error = BaseName(script) + L": " + result;
        return false;
      }
      // A script that returns an empty string leaves the text as it was.
      if (!result.empty()) xml = result;
    }
  }
  return true;
}

bool tcActionEntriesXSLTConv::InitialConfigure(tcDocument* doc, tcProperties* prefs) {
  std::wstring folder = prefs ? prefs->GetValue(L"/Custom/XSLT", L"ScriptFolder", L"") : std::wstring();
  if (folder.empty() || !tFolderExists(folder)) {
    // A stored folder that still exists is used without asking; without a user there is no other
    // way to get one.
    if (NoUser()) return false;
    folder = tFileChoosers().Folder(loc::Tr("ENTRY_SCRIPTS_FOLDER_PROMPT"), folder, nullptr);
    if (folder.empty() || !tFolderExists(folder)) return false;
    // The folder chosen is the one offered next time.
    if (prefs) prefs->SetString(L"/Custom/XSLT", L"ScriptFolder", folder);
  }
  if (!ReadPasses(folder, m_aPasses)) {
    tMessageBox(tFormatCatalogText(g_LocEngine.FindTranslation("CONVERSION_SCRIPTS_NONE_IN_FOLDER"), {folder}),
                g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"), tMB_ICON_WARNING);
    return false;
  }
  m_sFolder = folder;
  if (prefs) {
    m_bKeepOriginal = prefs->GetBool(L"/Custom/XSLT", L"KeepOriginal", true);
    m_bKeepAllPasses = prefs->GetBool(L"/Custom/XSLT", L"KeepAllPasses", true);
  }
  return tcActionEntriesReparseXML::InitialConfigure(doc, prefs);
}

void tcActionEntriesXSLTConv::DoStuffPreEntry(tcDocument* doc, tcEntry* entry) {
  tcActionEntriesReparseXML::DoStuffPreEntry(doc, entry);
  // The first pass must read this entry's own content, not the last result of the entry before.
  m_pResult = entry;
}

void tcActionEntriesXSLTConv::DoStuffToEntry(tcDocument* doc, tcEntry* entry, unsigned pass) {
  if (!m_sError.empty() || pass >= m_aPasses.size() || !entry->GetElement()) return;
  const bool last = pass + 1 == m_aPasses.size();
  // Where this pass's result goes: a new entry, the entry itself, or (an
  // earlier pass that is not kept while the entry is) nowhere but the next
  // pass's input.
  const bool intoNew = last ? m_bKeepOriginal : m_bKeepAllPasses;
  // With three passes, keeping the original but not all passes sends passes 1 and 2 to m_sResult
  // and pass 3 to a new entry. Keeping all passes but not the original makes new entries for 1 and
  // 2 and writes 3 into the entry. Keeping neither writes each pass into the entry.
  const bool intoEntry = !intoNew && !m_bKeepOriginal;
  // Asked before any script runs; a refusal skips the pass without setting an error.
  if (intoEntry && !doc->RequestModify3(entry, true)) return;
  const std::wstring name = entry->GetElement()->GetName();
  // The last result taken: the entry itself, a kept result, or the text of
  // one that was not kept.
  // Not indented: the indentation would come back as text in elements
  // that take text.
  const std::wstring before = m_pResult ? m_pResult->GenerateXMLChildren(true, false) : m_sResult;
  // The children alone may have no single root, so they are wrapped in the entry's element. Unwrap
  // expects the same element back from the scripts.
  std::wstring xml = L"<" + name + L">" + before + L"</" + name + L">";
  std::wstring error;
  if (!ConvertXML(m_aPasses[pass], entry, xml, error)) {
    m_sError = error;
    return;
  }
  std::wstring content;
  if (!Unwrap(xml, name, content)) {
    m_sError = tStrFormat(L"pass %d: the result for entry %u is not one <%ls> element", static_cast<int>(pass + 1),
                          entry->GetID(), name.c_str());
    return;
  }
  tcEntry* target = nullptr;
  if (intoEntry) {
    // An unchanged result is not written back, yet the entry still counts as this pass's result
    // and can get the label below.
    if (content != before && !ReplaceContent(doc, entry, content)) return;
    target = entry;
  } else if (intoNew) {
    tcLanguage* section = entry->GetParent() && entry->GetParent()->IsClass(NODE_SECTION)
                              ? static_cast<tcLanguage*>(entry->GetParent())
                              : nullptr;
    tcEntry* made = tDuplicateEntry(doc, section, entry, false);
    if (!made) return;  // the entry is in no section
    if (!ReplaceContent(doc, made, content)) {
      // The copy is already in the section, so it has to be taken out there before its tree is
      // deleted, or the section would keep a pointer to freed memory.
      section->RemoveLemma(made);
      doc->DeleteTreeFromMem(made);
      return;
    }
    m_aMade.push_back(made);
    NoteAdded(made);
    target = made;
  } else {
    // A null m_pResult tells the next pass to read m_sResult instead of an entry.
    m_pResult = nullptr;
    m_sResult = content;
    return;
  }
  m_pResult = target;
  // Only the final result is labelled, and only where its element type has the attribute.
  if (last && !m_sLabel.empty() && target->GetElement()->FindAttributeByName(L"_ConvertedEntryMetadata")) {
    target->SetAttributeSByName(L"_ConvertedEntryMetadata", m_sLabel);
    target->SetChanged(true, false);
    NoteChanged(target);
  }
}

void tcActionEntriesXSLTConv::DoStuffPostAll(tcDocument* doc) {
  // The base class finishes its own work first, even when an error stopped the conversion.
  tcActionEntriesReparseXML::DoStuffPostAll(doc);
  if (!m_sError.empty()) ShowScriptError(m_sError);
}
