#include "tools/ToolCommon.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <wx/datetime.h>
#include <wx/defs.h>
#include <wx/filename.h>

#include "common/Modify.h"
#include "common/Privileges.h"
#include "common/PropertyDisplay.h"
#include "common/PreferenceStore.h"
#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/misc/Shell.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/events/Events.h"
#include "fendcore/filter/Filter.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/props/Properties.h"
#include "fendcore/work/Locks.h"

std::vector<std::wstring> tReadToolSettings(const std::wstring& group, const std::vector<tsToolSetting>& table) {
  std::vector<std::wstring> values;
  tcProperties* store = tPreferenceStore();
  for (const tsToolSetting& s : table) {
    // Declared before it is read, so the store knows the key's type and default. A missing
    // description becomes an empty string.
    store->AddProperty(s.type, group, s.key, s.def, s.description ? s.description : L"");
    // On/off settings are normalised to "1" or "0", whatever spelling the default uses, so callers
    // can compare the text directly.
    if (s.type == 0)
      values.push_back(store->GetBool(group, s.key, tStrIsTrueHelper(s.def)) ? L"1" : L"0");
    else
      values.push_back(store->GetString(group, s.key, s.def));
  }
  return values;
}

void tWriteToolSettings(const std::wstring& group, const std::vector<tsToolSetting>& table,
                        const std::vector<std::wstring>& values) {
  tcProperties* store = tPreferenceStore();
  // Stops at the shorter list, so settings without a value keep what is stored.
  for (size_t i = 0; i < table.size() && i < values.size(); ++i) {
    if (table[i].type == 0)
      store->SetBool(group, table[i].key, tStrIsTrueHelper(values[i]));
    else
      store->SetString(group, table[i].key, values[i]);
  }
}

std::string tToolSettingLabelKey(const std::wstring& group, const tsToolSetting& setting) {
  return tSettingTextKey("PREFLABEL", group, setting.key);
}

tsToolForm tMakeToolForm(const std::wstring& title, const std::wstring& prompt, const std::wstring& group,
                         const std::vector<tsToolSetting>& table, const std::vector<std::wstring>& values) {
  tsToolForm form;
  form.title = title;
  form.prompt = prompt;
  for (size_t i = 0; i < table.size(); ++i) {
    tsToolFormField f;
    f.label = tToolTr(tToolSettingLabelKey(group, table[i]).c_str());
    f.value = i < values.size() ? values[i] : L"";
    f.checkbox = table[i].field == kToolFieldCheck;
    form.fields.push_back(f);
  }
  return form;
}

// The values are replaced only after confirmation, so a cancelled form leaves the caller's list as
// it was.
bool tAskToolForm(tsToolForm& form, std::vector<std::wstring>& values) {
  if (!tToolHost().AskForm(form)) return false;
  values.clear();
  for (const tsToolFormField& f : form.fields) values.push_back(f.value);
  return true;
}

void tLogToolFields(const tsToolForm& form, const std::vector<std::wstring>& values) {
  for (size_t i = 0; i < form.fields.size() && i < values.size(); ++i)
    kwLog(L"'%ls' (%ls)", values[i].c_str(), form.fields[i].label.c_str());
}

// Without an application object the answer is false, so a user is assumed to be present.
bool tToolNoUserInteraction() { return tApp() && tApp()->GetNoUserInteraction(); }

std::wstring tToolTr(const char* key) { return g_LocEngine.FindTranslation(key); }

tiReporter& tToolReporter() { return tToolHost().Reporter(); }

void tToolMessage(teReportSeverity severity, const std::wstring& text, const char* captionKey) {
  tToolReporter().Message(severity, text, captionKey ? tToolTr(captionKey) : std::wstring());
}

void tToolInfo(const std::wstring& text) { tToolMessage(teReportSeverity::Info, text, "MESSAGETITLE_INFO"); }

bool tToolConfirm(const std::wstring& text, const char* titleKey) {
  // Nobody to ask: the tool goes on, as it always has without a user.
  return tToolReporter().Ask(text, tToolTr(titleKey), true);
}

// The caller has to keep the returned object: a discarded result is destroyed at once and the
// notice ends with it.
std::unique_ptr<tcProgress> tToolBusy(const std::wstring& text) {
  return tToolReporter().StartProgress(std::wstring(), text, 0, kBusyNoticeStyle);
}

void tcToolWarnings::Add(const std::wstring& text) {
  // Logged immediately, because the message shows only the first warnings and points to the log
  // for the rest.
  kwLogWarning(L"%ls", text.c_str());
  m_aTexts.push_back(text);
}

void tcToolWarnings::AddFirst(const std::wstring& text) {
  kwLogWarning(L"%ls", text.c_str());
  m_aTexts.insert(m_aTexts.begin(), text);
}

std::wstring tcToolWarnings::Message() const {
  std::wstring text;
  for (size_t i = 0; i < m_aTexts.size() && i < kToolWarningsShown; ++i) text += (i ? L"\n" : L"") + m_aTexts[i];
  if (m_aTexts.size() > kToolWarningsShown)
    text += L"\n" + loc::TrFill("TOOL_WARNINGS_MORE", {std::to_wstring(m_aTexts.size() - kToolWarningsShown)});
  return text;
}

// The message appears when the collector goes out of scope, so it should be declared outside any
// block that holds a tcToolEditLock; otherwise the document would stay locked while the user
// reads.
tcToolWarnings::~tcToolWarnings() {
  if (!m_aTexts.empty()) tToolMessage(teReportSeverity::Warning, Message(), "MESSAGETITLE_WARNING");
}

// Looks only at direct children of a section. The result holds pointers to the document's own
// nodes, so they are good only as long as those entries exist. A section without a current filter
// contributes all its entries even with useFilters.
std::vector<tcEntry*> tCollectToolEntries(tcDocument* doc, const std::vector<tcLanguage*>& sections, bool useFilters) {
  std::vector<tcEntry*> entries;
  if (!doc) return entries;
  for (tcLanguage* section : sections) {
    if (!section) continue;
    tcFilter* filter = useFilters ? doc->GetCurrentFilter(doc->GetSectionIndex(section)) : nullptr;
    if (filter) tcLog::LogStr("Using filter.");
    for (int i = 0; i < section->GetNumChildren(); ++i) {
      tcNode* child = section->GetChild(i);
      if (!child || !child->IsKindOfClass(NODE_ENTRY)) continue;
      if (filter && !filter->Pass(child, nullptr)) continue;
      entries.push_back(static_cast<tcEntry*>(child));
    }
  }
  return entries;
}

std::vector<tcLanguage*> tToolSections(tcDocument* doc, bool currentOnly) {
  std::vector<tcLanguage*> sections;
  if (!doc) return sections;
  if (currentOnly && tToolHost().HasMainWindow()) {
    tcNode* selected = tToolHost().SelectedSection(doc);
    if (selected && selected->IsClass(NODE_SECTION)) {
      sections.push_back(static_cast<tcLanguage*>(selected));
      return sections;
    }
  }
  for (int i = 0; i < doc->GetNumSections(); ++i) sections.push_back(doc->GetSection(i));
  return sections;
}

// Members are built in order and destroyed in reverse: background processing is held off before
// the write lock is taken and let go only after that lock is released. The document must not be
// null, as its lock is fetched here.
struct tcToolEditLock::tsImpl {
  explicit tsImpl(tcDocument* doc) : write(doc->GetLock()) {}
  tcBackgroundProcessingLocker background;
  tcWriteLocker write;
};

tcToolEditLock::tcToolEditLock(tcDocument* doc) : m(new tsImpl(doc)) {}
// Defined here and not in the header because unique_ptr needs the complete tsImpl to delete it.
tcToolEditLock::~tcToolEditLock() = default;

bool tToolRequestModify(tcNode* node, tcToolWarnings* left, int* changedStatus) {
  teChangedStatus changed = CHANGED_NONE;
  tcDocument* doc = node ? node->GetDoc() : nullptr;
  // Named before the request: an entry changed or deleted elsewhere is read
  // again by it, and its nodes go. A document no IO keeps refuses nothing.
  tcEntry* entry = node ? tGetNodeEntry(node) : nullptr;
  const tcCheckoutController* controller = tFindCheckoutController(doc);
  const bool mayRefuse = left && entry && controller && controller->GetIO();
  const std::wstring name = mayRefuse ? tEntryNameForUser(entry) : std::wstring();
  const bool granted = tRequestModify(node, changed, 1, nullptr);
  if (changedStatus) *changedStatus = changed;
  if (granted && changed == CHANGED_NONE) return true;
  if (!mayRefuse) return false;
  std::wstring why;
  if (changed != CHANGED_NONE) {
    why = loc::Tr("TOOL_ENTRY_CHANGED_ELSEWHERE");
  } else if (!tMayEditEntries(doc)) {
    why = loc::Tr("TOOL_ENTRY_EDITS_NOT_ALLOWED");
  } else {
    const std::wstring holder = tEntryHeldBy(doc, tDocumentIO(doc), entry);
    why = holder.empty() ? loc::Tr("TOOL_ENTRY_NOT_CHECKED_OUT") : loc::TrFill("TOOL_ENTRY_CHECKED_OUT_BY", {holder});
  }
  left->Add(loc::TrFill("TOOL_ENTRY_LEFT_UNCHANGED", {name, why}));
  return false;
}

namespace {

// The run's warnings get text (the log, without them).
void AddToolWarning(const std::wstring& text, tcToolWarnings* left) {
  if (left)
    left->Add(text);
  else
    kwLogWarning(L"%ls", text.c_str());
}

std::wstring FieldName(const tcElement* element, const tcAttribute* attr) {
  return element->GetName() + L"/" + attr->GetName();
}

}  // namespace

bool tToolMayChangeField(const tcNode* node, const tcAttribute* attr, tcToolWarnings* left) {
  const tcElement* element = node ? node->GetElement() : nullptr;
  if (!element || !attr || !tFieldLockedForUser(node->GetDoc(), element, attr)) return true;
  const tcEntry* entry = tGetNodeEntry(node);
  AddToolWarning(loc::TrFill("TOOL_FIELD_LEFT_UNCHANGED",
                             {entry ? tEntryNameForUser(entry) : std::wstring(), FieldName(element, attr)}),
                 left);
  return false;
}

std::wstring tToolFieldRunRefusal(const tcDocument* doc, const tcElement* element, const tcAttribute* attr) {
  if (!element || !attr || !tFieldLockedForUser(doc, element, attr)) return std::wstring();
  return loc::TrFill("TOOL_FIELD_RUN_REFUSED", {FieldName(element, attr)});
}

bool tToolMarkupKeepsLockedFields(tcDocument* doc, const tcNode* node, int firstChild, const std::wstring& markup,
                                  tcToolWarnings* left) {
  const std::wstring field = tMarkupChangesLockedField(node, doc, firstChild, markup);
  if (field.empty()) return true;
  const tcEntry* entry = tGetNodeEntry(node);
  const std::wstring why = loc::TrFill("TOOL_MARKUP_CHANGES_LOCKED_FIELD", {field});
  AddToolWarning(entry ? loc::TrFill("TOOL_ENTRY_LEFT_UNCHANGED", {tEntryNameForUser(entry), why}) : why, left);
  return false;
}

void tToolEntryChanged(tcDocument* doc, tcNode* node, const tsConceptHeadword& before) {
  tcEntry* entry = tGetNodeEntry(node);
  {
    tcToolEditLock lock(doc);
    tNodeModified(doc, node, false, false);
    if (entry) entry->SetChanged(true, false);
    doc->SetDirty();
  }
  if (entry) tConceptHeadwordFollows(doc, entry, before);
  if (entry) Evt_EntryChanged.Trigger(nullptr, entry);
}

namespace {
// Shared by all reports in the process; whoever sets it for a test should set it back to null.
wxDateTime (*g_ToolClock)() = nullptr;
}  // namespace

void tSetToolClock(wxDateTime (*clock)()) { g_ToolClock = clock; }

std::wstring tToolReportStamp() {
  const wxDateTime now = g_ToolClock ? g_ToolClock() : wxDateTime::Now();
  std::wstring stamp = (now.FormatISODate() + L" " + now.FormatISOTime()).ToStdWstring();
  // Windows doesn't allow colons in file names, and the stamp is meant for report names.
  std::replace(stamp.begin(), stamp.end(), L':', L'-');
  return stamp;
}

void tcToolReport::Write(const std::wstring& text) { m_sText += tToUTF8(text); }

bool tcToolReport::Close() {
  if (m_bClosed) return !m_sPath.empty();
  m_bClosed = true;
  std::vector<std::wstring> folders;
  const std::wstring docs = tToolHost().DocumentsFolder();
  if (!docs.empty() && tEnsureFolderTreeExists(docs)) folders.push_back(docs);
  folders.push_back(wxFileName::GetTempDir().ToStdWstring());
  std::wstring why;
  for (const std::wstring& folder : folders) {
    m_sPath = tPlaceUnderFreeName(folder, m_sName, [&](const std::wstring& path, bool& taken) {
      std::wstring error;
      if (tWriteNewFileAtomically(path, m_sText, error, &taken)) return true;
      if (!taken && why.empty()) why = error;
      return false;
    });
    if (!m_sPath.empty()) break;
  }
  if (m_sPath.empty()) {
    std::wstring text = loc::TrFill("TOOL_REPORT_NOT_MADE", {m_sName, docs.empty() ? folders[0] : docs});
    if (!why.empty()) text += L"\n\n" + why;
    tToolMessage(teReportSeverity::Warning, text, "MESSAGETITLE_WARNING");
    return false;
  }
  if (!tToolNoUserInteraction()) tShellExecute(m_sPath);
  return true;
}
