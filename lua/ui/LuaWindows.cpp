#include "lua/ui/LuaWindows.h"

#include <optional>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>

#include "common/CommandRegistry.h"
#include "common/DocumentHelpers.h"
#include "common/Modify.h"
#include "common/Privileges.h"
#include "common/RequestLoad.h"
#include "common/Services.h"
#include "common/TextInput.h"
#include "frame/FrameCommandTable.h"
#include "frame/ui/AppBitmaps.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/RecentDocuments.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Users.h"
#include "lua/LuaRuntime.h"
#include "section/ui/FilterPane.h"
#include "section/ui/Section.h"
#include "section/ui/SectionPart.h"

namespace {

int CollectBitmap(lua_State* L) {
  // Frees the heap bitmap behind a script value when Lua collects that value.
  delete static_cast<wxBitmap*>(tlToUserType(L, 1));
  return 0;
}

}  // namespace

void tlRegisterWindowAPI(lua_State* L) {
  tlSetTypeCollector(L, "wxBitmap", CollectBitmap);
  tlRegisterWindowsDeclared(L);
}

CSection* tlAsSection(CZVWindowBase* window) { return dynamic_cast<CSection*>(window); }
CSection* tlAsSection(CZVWindow* window) { return dynamic_cast<CSection*>(window); }

namespace {
// The messages while a script's window command runs: a warning or an
// error the command's handler tells (a right, a check-out, a field or a
// read-only document refusing what it was to do) is kept, not shown, to
// be the script's error; the rest, and every question, go to the
// messages installed.
class tcRefusalMessages : public tiMessages {
 public:
  explicit tcRefusalMessages(std::shared_ptr<tiMessages> shown) : m_shown(std::move(shown)) {}
  const char* ImplementationName() const override { return m_shown->ImplementationName(); }
  void Message(const std::wstring& text, const std::wstring& caption, int style, wxWindow* parent) override {
    const int icon = tMessageBoxIconValue(style);
    if (icon == tMB_ICON_WARNING || icon == tMB_ICON_ERROR)
      m_kept.push_back({text, caption, style, parent});
    else
      m_shown->Message(text, caption, style, parent);
  }
  int Ask(const std::wstring& text, const std::wstring& caption, long style, wxWindow* parent) override {
    return m_shown->Ask(text, caption, style, parent);
  }
  int AskDontShowAgain(tcProperties* store, const std::wstring& group, const std::wstring& key,
                       const std::wstring& text, const std::wstring& caption, int style, wxWindow* parent,
                       bool noIsCancel) override {
    return m_shown->AskDontShowAgain(store, group, key, text, caption, style, parent, noIsCancel);
  }
  bool AskText(const std::wstring& prompt, const std::wstring& caption, std::wstring& value,
               wxWindow* parent) override {
    return m_shown->AskText(prompt, caption, value, parent);
  }
  bool AskPassword(const std::wstring& prompt, const std::wstring& caption, std::wstring& value,
                   wxWindow* parent) override {
    return m_shown->AskPassword(prompt, caption, value, parent);
  }
  bool AskForm(std::vector<tcTextInputField>& fields, const std::wstring& note, const std::wstring& title,
               const std::wstring& image, wxWindow* parent) override {
    return m_shown->AskForm(fields, note, title, image, parent);
  }
  bool AskLogon(const std::wstring& title, std::wstring& user, std::wstring& password, wxWindow* parent) override {
    return m_shown->AskLogon(title, user, password, parent);
  }
  int AskChoice(const std::wstring& text, const std::wstring& caption, const std::vector<std::wstring>& choices,
                wxWindow* parent) override {
    return m_shown->AskChoice(text, caption, choices, parent);
  }
  int AskLabelled(const std::wstring& text, const std::wstring& caption, long style, const std::wstring& yes,
                  const std::wstring& no, const std::wstring& cancel, wxWindow* parent) override {
    return m_shown->AskLabelled(text, caption, style, yes, no, cancel, parent);
  }
  int AskWithDetails(const std::wstring& text, const std::wstring& details, const std::wstring& caption, long style,
                     wxWindow* parent) override {
    return m_shown->AskWithDetails(text, details, caption, style, parent);
  }

  // The refusals kept, in one text (empty: none).
  std::wstring Refusal() const {
    std::wstring out;
    for (const tsKept& k : m_kept) out += (out.empty() ? L"" : L" ") + k.text;
    return out;
  }
  // Shows what was kept after all (the registry's own telling of a run it
  // refused, which a script's command route tells its user).
  void ShowKept() {
    for (const tsKept& k : m_kept) m_shown->Message(k.text, k.caption, k.style, k.parent);
    m_kept.clear();
  }

 private:
  struct tsKept {
    std::wstring text, caption;
    int style;
    wxWindow* parent;
  };
  std::shared_ptr<tiMessages> m_shown;
  std::vector<tsKept> m_kept;
};
}  // namespace

namespace {

bool RunWindowCommand(lua_State* L, CSection* window, const char* method, const char* command,
                      const std::vector<std::wstring>& arguments, bool raise) {
  std::wstring refusal;
  bool ran = false;
  teCommandRun run = teCommandRun::Unknown;
  {
    tsServices services = tInstalledServices();
    auto messages = std::make_shared<tcRefusalMessages>(services.messages ? services.messages
                                                                          : tUnattended().messages);
    services.messages = messages;
    {
      const tcScopedServices keeping(services);
      tcCommandRegistry& registry = tCommands();
      tcCommandRegistry::tcDocumentScope document(registry, window->GetDocument());
      tcSectionChoosingScope choosing(window);
      run = tRunScriptCommand(tFromUTF8(command), arguments);
    }
    ran = run == teCommandRun::Ran;
    // A run that did not go was told by the registry, as for any script's
    // command (or, raising, is the script's error); a handler that ran and
    // refused did nothing: its refusal is the script's error, never a
    // success. One that ran and did nothing (a question declined) answers
    // false, and what it told is the error.
    if (ran || run == teCommandRun::NotDone || raise)
      refusal = messages->Refusal();
    else
      messages->ShowKept();
    if (raise && refusal.empty() && !ran && run != teCommandRun::NotDone) {
      // Not run and nothing told (a rule whose no is an answer, arguments
      // the command does not take): the script hears that much.
      const tsCommand* declared = tCommands().Find(command);
      refusal = declared ? tCommands().WhyNotEnabled(*declared, declared->id, arguments) : std::wstring();
    }
  }
  if (!refusal.empty()) tlRefuse(L, method, refusal);
  return ran;
}

}  // namespace

bool tlRunWindowCommand(lua_State* L, CSection* window, const char* method, const char* command) {
  return RunWindowCommand(L, window, method, command, {}, false);
}

bool tlRunWindowCommandOrRaise(lua_State* L, CSection* window, const char* method, const char* command,
                               const std::vector<std::wstring>& arguments) {
  return RunWindowCommand(L, window, method, command, arguments, true);
}

std::vector<std::wstring> tlDeleteArguments(const tcEntry* entry, bool silent) {
  if (!entry) return {};
  return {std::to_wstring(entry->GetID()), silent ? L"1" : L"0"};
}

bool tlRunFrameCommand(CFrameWindow*, const char* command) {
  tcCommandRegistry& registry = tCommands();
  tcDocument* doc = tScriptDocument();
  // It runs for the main window that holds the script's document, whose
  // windows show what it does, whichever main window the script named
  // (tFrameWindow() is the one made last) or chose the script's command.
  CFrameWindow* holding = doc ? tFrameWindowHolding(doc) : nullptr;
  std::optional<tcCommandRegistry::tcHostScope> host;
  if (holding) host.emplace(registry, holding);
  tcCommandRegistry::tcDocumentScope document(registry, doc);
  return tDoCommand(tFromUTF8(command));
}

void tlExportByIOName(CFrameWindow* frame, const std::wstring& name) {
  tcDocument* doc = tScriptDocument();
  CFrameWindow* holding = doc ? tFrameWindowHolding(doc) : nullptr;
  CFrameWindow* host = holding ? holding : frame;
  const int place = host->ExportImport().ExportPlace(name);
  if (place < 0) {
    kwLog(L"DoExportByIOName: no format %ls: nothing exported", name.c_str());
    return;
  }
  tcCommandRegistry& registry = tCommands();
  tcCommandRegistry::tcHostScope hostScope(registry, host);
  tcCommandRegistry::tcDocumentScope document(registry, doc);
  tRunScriptCommandAt(L"file.export", place, {});
}

void tlWindowErrorCheck(lua_State* L, CSection* window) {
  tcDocument* doc = window->GetDocument();
  if (!doc || !window->IsSectionNode()) return;
  if (tRequestLoadAll(doc, nullptr, true) <= 0)
    tlRaiseText(L, loc::Tr("SCRIPT_ERROR_CHECK_NOT_LOADED"));
  window->ErrorCheck().DoErrorCheck();
}

tcNode* tlAddExample(lua_State* L, CSection* window, const std::wstring& example, const std::wstring& source) {
  const tcDocument* doc = window->GetDocument();
  if (doc && !example.empty() && !tlAsStored(doc, [&] { return tCanEditEntries(doc); }))
    tlRefuse(L, "AddExample", tEntryEditsRefusedText(doc));
  // The window's other refusals (a field of the example he may not edit,
  // the entry's check-out) are raised instead of shown in a box.
  std::wstring refusal;
  tcNode* node = window->Corpus().AddExample(example, source, &refusal);
  if (!refusal.empty())
    tlRefuse(L, "AddExample", refusal);
  return node;
}

bool tlSaveByTheCommandsRule(CFrameWindow* frame) { return tlRunOwnFrameCommand(frame, "file.save"); }

bool tlRunOwnFrameCommand(CFrameWindow* frame, const char* command, const std::vector<std::wstring>& arguments,
                          int place) {
  tcCommandRegistry& registry = tCommands();
  tcCommandRegistry::tcHostScope host(registry, frame);
  // (A command that opens or closes documents, an open that replaces the
  // window's, works on whatever the window holds as it goes: the registry
  // reads its host live for it.)
  tcCommandRegistry::tcDocumentScope document(registry, frame->Documents().Document());
  const std::wstring name = tFromUTF8(command);
  const teCommandRun run =
      arguments.empty() && place == 0 ? tRunScriptCommand(name) : tRunScriptCommandAt(name, place, arguments);
  return run == teCommandRun::Ran;
}

void tlOpenDocument(CFrameWindow* frame, const std::wstring& datasource, bool noInteraction, bool addToRecent) {
  tlRunOwnFrameCommand(frame, "file.open", {datasource, noInteraction ? L"1" : L"0", addToRecent ? L"1" : L"0"});
}

void tlLoadRecent(CFrameWindow* frame, const std::wstring& datasource) {
  const CRecentDocuments& recent = frame->Documents().Recent();
  for (int i = 0; i < recent.Count(); ++i)
    if (recent.Entry(i) == datasource) {
      tlRunOwnFrameCommand(frame, "file.recent", {}, i);
      return;
    }
  // Not a recent file (any more): opened by its address, as a recent one
  // is, and added to the recent files.
  tlOpenDocument(frame, datasource, false, true);
}

bool tlSaveAs(CFrameWindow* frame, const tGUID& type, const std::wstring& datasource) {
  const int place = frame->Documents().SaveAsPlace(type);
  if (place < 0) {
    kwLog(L"SaveAs: no such format: nothing saved");
    return false;
  }
  // Its caller's tlWriteAsked has judged a file there already.
  return tlRunOwnFrameCommand(frame, "file.save_as", {datasource, L"1"}, place);
}

tcLanguage* tlSelectedSection(CFrameWindow* frame) {
  // The class is tested before the static_cast, so a selected node that is no section gives null.
  tcNode* node = frame->SectionWindows().GetSelectedSection();
  return node && node->IsKindOfClass(NODE_SECTION) ? static_cast<tcLanguage*>(node) : nullptr;
}

CZVWindow* tlSelectedWindow(CFrameWindow* frame) {
  // Only section windows have a script class: the value is the one a
  // script holds for the window as CSection.
  CSection* section = tlAsSection(frame->SectionWindows().GetSelectedWindow());
  return section;
}

tcLanguage* tlSectionNode(CSection* window) {
  return window->IsSectionNode() ? static_cast<tcLanguage*>(window->GetSectionNode()) : nullptr;
}

std::string tlEntryHTML(CSection* window, tcEntry* entry, bool bare) {
  std::string out;
  if (entry) window->Preview().GetEntryHTML(out, entry, bare);
  return out;
}

void tlRequireWindowEntry(lua_State* L, const char* function, CSection* window, const tcEntry* entry,
                          const tcNode* node) {
  if (!entry) return;
  const tcDocument* doc = window->GetDocument();
  const tcNode* top = entry;
  while (top->GetParent()) top = top->GetParent();
  if (!doc || tGetNodeDoc(entry) != doc || top != doc->GetDocumentRoot() || !tGetNodeSection(entry))
    tlRefuse(L, function, loc::Tr("SCRIPT_REFUSED_ENTRY_NOT_OF_WINDOW"));
  if (node && node != entry && !node->IsDescendantOf(entry))
    tlRefuse(L, function, loc::Tr("SCRIPT_REFUSED_NODE_NOT_IN_ENTRY"));
}

namespace {
// Raises "'<function>' refused: <why the document's entries are read
// only>" (the sentence the window tells of them).
void RequireEntriesNotReadOnly(lua_State* L, const char* function, const tcDocument* doc) {
  tlRefuse(L, function, tEntryEditsRefusedText(doc));
}
}  // namespace

void tlRequireWindowAddRight(lua_State* L, CSection* window) {
  const tcDocument* doc = window->GetDocument();
  if (!doc || !window->IsSectionNode() || tlAsStored(doc, [&] { return tCanAddEntries(doc); })) return;
  if (!tlStoredUserHasPrivilege(PRIV_ADDENTRIES, doc))
    tlRefuse(L, "EntryNew", loc::Tr("SCRIPT_NO_RIGHT_ADD"));
  RequireEntriesNotReadOnly(L, "EntryNew", doc);
}

void tlRequireWindowDeleteRight(lua_State* L, CSection* window, const tcEntry* entry) {
  const tcDocument* doc = window->GetDocument();
  if (!entry || !doc || tlAsStored(doc, [&] { return tCanDeleteEntries(doc); })) return;
  if (!tlStoredUserHasPrivilege(PRIV_DELETEENTRIES, doc))
    tlRefuse(L, "EntryDelete", loc::Tr("SCRIPT_NO_RIGHT_DELETE"));
  RequireEntriesNotReadOnly(L, "EntryDelete", doc);
}

void tlRequireWindowEntryEdited(lua_State* L, const char* function, CSection* window, tcEntry* entry,
                                const tcNode* node, const tcAttribute* attribute) {
  if (!entry || !node) return;
  tlRequireWindowEntry(L, function, window, entry, node);
  if (attribute)
    tlRequireWindowFieldEdit(L, function, window, entry, node, attribute);
  else
    tlRequestModifyOf(L, entry);
}

void tlRequireWindowEntryFree(lua_State* L, const char* function, CSection* window, const tcEntry* entry) {
  const std::wstring held = entry ? tEntryHeldByText(window->GetDocument(), entry) : std::wstring();
  if (!held.empty()) tlRefuse(L, function, held);
}

void tlRequireWindowFieldEdit(lua_State* L, const char* function, CSection* window, const tcEntry* entry,
                              const tcNode* node, const tcAttribute* attribute) {
  if (!entry || !node || !attribute) return;
  tlRequireWindowEntry(L, function, window, entry, node);
  const tcElement* element = node->GetElement();
  if (!element || element->FindAttributeByID(attribute->GetID()) != attribute)
    tlRefuse(L, function, loc::Tr("SCRIPT_REFUSED_FIELD_NOT_OF_NODE"));
  tlRequireFieldRight(L, node, attribute);
  // The pane's edit is a change of the entry: the right to edit entries,
  // and its check-out, asked before the pane asks (and tells in a box).
  tlRequestModifyOf(L, entry);
}

bool tlIsTagged(CSection* window, tcNode* node) {
  tcEntry* entry = tNodeCast<tcEntry>(node);
  return entry && window->Tags().IsTagged(entry);
}

void tlTag(CSection* window, tcNode* node, bool tag) {
  tcEntry* entry = tNodeCast<tcEntry>(node);
  if (!entry) return;
  if (tag)
    window->Tags().Tag(entry);
  else
    window->Tags().Untag(entry);
}

void tlFakeIdleProcessMessageLoop(uint32_t milliseconds) {
  // A script's -1 arrives here as 4294967295, which is above INT_MAX (2147483647); the cast below
  // would hand on a negative count.
  if (milliseconds > static_cast<uint32_t>(INT_MAX)) {
    kwLog(L"tFakeIdleProcessMessageLoop: %u ms is no count of milliseconds, no rounds run", milliseconds);
    return;
  }
  tFakeIdleProcessMessageLoop(static_cast<int>(milliseconds));
}

float tlGetZoomFactor() { return static_cast<float>(tGetZoomLevelPercentage()) / 100.0f; }

wxBitmap tlGetBitmap(int number) {
  if (number < 0 || number > tGetNumBitmaps()) {
    kwLog(L"tGetBitmap: no bitmap %d (%d loaded)", number, tGetNumBitmaps());
    return wxNullBitmap;
  }
  return tGetBitmap(number);
}

namespace {
bool IsCondition(CSection* window, const tcFilter* filter) {
  return filter && window->Filters().HasCondition(filter);
}
}  // namespace

void tlAddAndApplyUserFilter(lua_State* L, CSection* window, tcFilter* filter, int lo) {
  // Whether the script may give the filter away is asked before the window gets it, and the change
  // of owner is recorded after. In the other order a refused filter would end up with two owners.
  if (!filter || !tlMayAdopt(L, lo)) return;
  window->Filters().ApplyNewUserFilter(filter);
  tlAdopted(L, lo);
}

void tlApplyWindowFilter(lua_State* L, CSection* window, tcFilter* filter) {
  if (!IsCondition(window, filter)) {
    tlRaiseText(L, loc::Tr("SCRIPT_FILTER_NOT_OF_WINDOW"));
    return;
  }
  window->Filters().ApplySpecialFilter(filter);
}

void tlSelectFilterCondition(lua_State* L, CSection* window, tcFilter* filter, bool include, bool select) {
  if (!IsCondition(window, filter)) {
    tlRaiseText(L, loc::Tr("SCRIPT_FILTER_NOT_OF_WINDOW"));
    return;
  }
  window->Filters().TickCondition(filter, include, select);
}

void tlSetFilterModes(CSection* window, int include, int exclude) {
  window->Filters().SetModes(include, exclude);
}
