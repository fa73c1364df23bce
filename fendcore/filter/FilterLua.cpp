/*
 * Runs a script as a filter and reads its result as pass or fail. Both the entry test and the node
 * query end in Run, which sets the script context for the node and picks the runner by where the
 * script came from. Filters made from a label are bound to a document's trust subject before they
 * are returned.
 */
#include "fendcore/filter/FilterLua.h"

#include <wx/ffile.h>

#include <cwchar>

#include "fendcore/app/ScriptContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/filter/FilterExpr.h"
#include "fendcore/model/Node.h"
#include "fendcore/script/Lua.h"

namespace {

// The whole text must be a number: "2" passes, while "0", "yes" and "1x" fail.
bool ResultPasses(const std::wstring& r) {
  if (r == L"true") return true;
  if (r.empty()) return false;
  wchar_t* end = nullptr;
  const double v = std::wcstod(r.c_str(), &end);
  return end && *end == 0 && v != 0.0;
}

}  // namespace

bool tcFilterLua::Run(tcNode* node) {
  std::wstring result;
  int rc = 0;
  tcScriptContextScope scope(node, tGetNodeEntry(node));
  if (m_bFromDocument) {
    if (!m_bLoaded) {
      // Set before reading, so the file is read at most once per filter; if it can't be opened, an
      // empty script is what runs.
      m_bLoaded = true;
      wxFFile f(m_sFile, "rb");
      std::string bytes;
      if (f.IsOpened()) {
        wxFileOffset n = f.Length();
        if (n > 0) {
          bytes.resize(static_cast<size_t>(n));
          bytes.resize(f.Read(&bytes[0], bytes.size()));
        }
      }
      m_sScript = tFromUTF8(bytes);
    }
    rc = tLuaExecuteDocumentScript(m_Subject, m_sScript, result, "main", 0);
  } else {
    rc = tLuaExecuteScriptFromFile(m_sFile, result, "main", 0);
  }
  // A script error counts as not passing, and its message is kept.
  if (rc != 0) {
    m_sError = result;
    return false;
  }
  m_sError.clear();
  return ResultPasses(result);
}

bool tcFilterLua::NodeMatch(tcNode* node) { return node && Run(node); }

bool tcFilterLua::Pass(tcNode* node, std::vector<tsHighlight>* highlights) {
  if (!node) return false;
  if (m_nKind == LUA_ELEMENT_QUERY) return tcFilterNode::Pass(node, highlights);
  return Run(node);
}

std::wstring tcFilterLua::GetFilterString() {
  return (m_nKind == LUA_ELEMENT_QUERY ? L"[Script query:" : L"[Script:") + m_sFile + L"]";
}

tcFilter* tCreateLuaFilterFromLabel(const tsTrustSubject& subject, const std::wstring& label) {
  std::wstring file;
  int kind = tcFilterLua::LUA_FILTER;
  if (tFilterLabelArgument(label, L"Script query:", file))
    kind = tcFilterLua::LUA_ELEMENT_QUERY;
  else if (!tFilterLabelArgument(label, L"Script:", file))
    return nullptr;
  if (file.empty()) return nullptr;
  tcFilterLua* f = new tcFilterLua(file, kind);
  f->SetDocumentSubject(subject);
  return f;
}
