/*
 * Carries out the window-level commands of tcController on the open section windows, reached
 * through their tcSectionWindowOps side. A tag command is split into a choice of windows and one
 * of five section commands, which DoSectionCommand then runs on each chosen window. Deleting
 * tagged entries works in two phases, collecting from the windows first and deleting afterwards,
 * because deletions change the lists being read. The view-settings dialogs share one routine that
 * ends by making the section windows apply the settings. Dialogs and main windows are reached
 * through the tiControllerWindows service, whose default bodies here answer when no windows are
 * installed.
 */
#include "app/ControllerCommands.h"
#include "common/CommandRegistry.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

#include "app/AppStartup.h"
#include "app/Controller.h"
#include "app/DocController.h"
#include "common/Services.h"
#include "app/Preferences.h"
#include "app/SectionWindowOps.h"
#include "app/ZVWindowList.h"
#include "common/DocumentHelpers.h"
#include "app/Privileges.h"
#include "common/UsageLog.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/io/SharedStorage.h"


const wchar_t* const kStatusUpdateFailed = L"Failed to update the document status";

// One skipped entry gets a sentence of its own, any other number the plural text.
// DeleteTaggedEntries calls this only with a number above 0.
std::wstring tTaggedSkippedText(int skipped) {
  if (skipped == 1)
    return L"A tagged entry was skipped: it appears to have been deleted meanwhile (the most likely reason for this "
           L"is if another user deleted the entry).";
  return tStrFormat(L"%d tagged entries were skipped: they appear to have been deleted meanwhile (the most likely "
                    L"reason for this is if another user deleted them).",
                    skipped);
}

const wchar_t* const kRemotelyDeletedWarning =
    L"Skipping entry that appears to have been remotely deleted (the most likely reason for this is if another user "
    L"deleted the entry)";

namespace {

// Indexed by tag command code, so the order is fixed: 0-4 are the all-sections commands and 5-9
// the current-section ones. Both halves follow the order of teSectionCommand, which
// tTagCommandSectionCommand relies on.
const char* const kTagCommandNames[TAGCMD_COUNT] = {
    "TAG_ALLSECTIONS_TAGALL",        "TAG_ALLSECTIONS_TAGRANGE",        "TAG_ALLSECTIONS_CLEARALLTAGS",
    "TAG_ALLSECTIONS_INVERTTAGS",    "TAG_ALLSECTIONS_FILTERTAGGED",    "TAG_CURRENTSECTION_TAGALL",
    "TAG_CURRENTSECTION_TAGRANGE",   "TAG_CURRENTSECTION_CLEARALLTAGS", "TAG_CURRENTSECTION_INVERTTAGS",
    "TAG_CURRENTSECTION_FILTERTAGGED"};

// Without an application object the answer is false, so callers then behave as if a user were
// present.
bool NoUserInteraction() { return tApp() && tApp()->GetNoUserInteraction(); }

using loc::Tr;

// The node of a list row as the tags know it: the row's entry (a row of a
// list indexed by a field holds the field's node); rows of a document
// without sections are other nodes, tagged by the same key.
tcEntry* RowKey(tcNode* node) {
  tcEntry* entry = node ? tGetNodeEntry(node) : nullptr;
  // The cast only gives the node the type the tag calls take. Such a node need not be an entry,
  // which is why DeleteTaggedEntries tests IsKindOfClass before it treats one as an entry.
  return entry ? entry : static_cast<tcEntry*>(node);
}

// The tagged rows of a window's sorted list, in row order, each once.
std::vector<tcNode*> TaggedEntries(tcSectionWindowOps* w) {
  std::vector<tcNode*> out;
  std::unordered_set<const tcNode*> seen;
  const int n = w->GetNumSortedEntries();
  for (int row = 0; row < n; ++row) {
    tcNode* e = RowKey(w->GetSortedEntry(row));
    // Several rows can lead to one entry, for instance in a list indexed by a field. The insert
    // into seen succeeds for the first of them only, so the entry comes out once, at its first
    // row.
    if (e && w->IsTagged(RowKey(e)) && seen.insert(e).second) out.push_back(e);
  }
  return out;
}

// fullName is the usage-log name, spelled as the usage log always has.
void SettingsDialog(const char* fullName, const wchar_t* title, const wchar_t* group, const wchar_t* picture,
                    void (tcSectionWindowOps::*apply)(), const tsCommandContext& asking) {
  // Logged before the check for user interaction, so a request made without a user is still
  // recorded although no dialog opens and no settings are applied.
  kwLog(L"%hs", fullName);
  GetImprovementProgram().LogUsageEvent(std::string("func,") + fullName);
  if (NoUserInteraction()) return;
  std::wstring path;
  // With no picture the path stays empty, which the dialog service takes as none.
  if (picture) path = tPathCombine(tPathCombine(g_AppFolders.sDataPath, L"/Images/"), picture);
  tService<tiControllerWindows>().PropertiesDialog(
      title, group,
      L"These settings are local to the user on this computer (they are not stored in the document). Some "
      L"settings may require re-opening the document.",
      path, asking);
  // Whatever closed the dialog, every window takes the settings again.
  tForEachSectionWindow([apply](tcSectionWindowOps* w) { (w->*apply)(); });
}

}  // namespace

void tiControllerWindows::PropertiesDialog(const std::wstring&, const std::wstring&, const std::wstring&,
                                           const std::wstring&, const tsCommandContext&) {}
bool tiControllerWindows::ServerIsRunning() { return false; }
std::wstring tiControllerWindows::ServerStartRefusal(const tsCommandState&) { return std::wstring(); }
void tiControllerWindows::StartServer(bool, const tsCommandContext&) {}
void tiControllerWindows::StopServer() {}
// Needs the application object, unlike NoUserInteraction, which also copes without one.
void tiControllerWindows::ToggleLowPowerMode() { tApp()->Switches().bLowPowerMode = !tApp()->Switches().bLowPowerMode; }
tcDupFinder* tiControllerWindows::NewDupFinder() { return nullptr; }
CFrameWindowBase* tiControllerWindows::CommandHostWindow() { return nullptr; }
// Doesn't look at which document the frame shows: any document that isn't null gets the
// controller's one frame.
CFrameWindowBase* tiControllerWindows::MainWindowHolding(const tcDocument* doc) {
  return doc && tController() ? tController()->GetFrame() : nullptr;
}
bool tiControllerWindows::ShowHelpTopic(const std::wstring& topic) {
  CFrameWindowBase* frame = tCommandMainWindow();
  if (!frame) return false;
  frame->ShowHelpTopic(topic);
  return true;
}
// The section windows are recreated in either case; mainToolbar only decides whether the frame's
// own toolbar is made again before them.
void tiControllerWindows::RecreateToolbars(bool mainToolbar) {
  CFrameWindowBase* frame = tController() ? tController()->GetFrame() : nullptr;
  if (!frame) return;
  if (mainToolbar) frame->RecreateToolbar();
  frame->RecreateSectionWindows();
}

CFrameWindowBase* tCommandMainWindow() {
  // The default service returns null here, so without an installed service the controller's frame
  // is used.
  if (CFrameWindowBase* host = tService<tiControllerWindows>().CommandHostWindow()) return host;
  return tController() ? tController()->GetFrame() : nullptr;
}

tcSectionWindowOps::~tcSectionWindowOps() = default;

tcSectionWindowOps* tSectionOps(CZVWindowBase* window) { return window ? window->SectionOps() : nullptr; }

void tForEachSectionWindow(const std::function<void(tcSectionWindowOps*)>& fn) {
  for (int i = 0; i < tGetNumZVWindows(); ++i) {
    CZVWindowBase* w = tGetZVWindow((uint32_t)i);
    // Empty slots and windows of other types are passed over, and so are windows without a section
    // side, so fn can use its argument without a null check.
    if (!w || w->GetWindowType() != 0) continue;
    if (tcSectionWindowOps* ops = tSectionOps(w)) fn(ops);
  }
}

CZVWindowBase* tSectionWindowOf(const tsCommandContext& context) {
  // The cast gives null both for no window and for a window of another class, so the type is read
  // only from a real CZVWindowBase.
  CZVWindowBase* named = dynamic_cast<CZVWindowBase*>(tCommandWindow(context));
  return named && named->GetWindowType() == 0 ? named : nullptr;
}

void tcUserInterfaceController::RefreshAllPreviewWindows() {
  tForEachSectionWindow([](tcSectionWindowOps* w) { w->ApplySettingsChange_Preview(); });
}

const char* tTagCommandName(int code) { return code >= 0 && code < TAGCMD_COUNT ? kTagCommandNames[code] : ""; }

// The remainder folds both halves of the tag codes onto the same five commands: 2 and 7 both give
// 2, SECTIONCMD_CLEAR_TAGS. The code must be 0-9; DoTagCommand ensures this by choosing no window
// for any other.
teSectionCommand tTagCommandSectionCommand(int code) { return static_cast<teSectionCommand>(code % 5); }

// For done 3 and total 12 the text is "[3/12]" and then the blanks.
std::wstring tDeleteTaggedProgressText(int done, int total) {
  return L"[" + std::to_wstring(done) + L"/" + std::to_wstring(total) + L"]" + std::wstring(42, L' ');
}

void tLogCommandUsage(const char* name) { GetImprovementProgram().LogUsageEvent(std::string("cmd,") + name); }

void tcController::DoSectionCommand(CZVWindowBase* window, int code) {
  tcSectionWindowOps* w = tSectionOps(window);
  if (!w) return;
  switch (code) {
    case SECTIONCMD_TAG_ALL: {
      const int n = w->GetNumSortedEntries();
      // Tags go on under the RowKey of each row, the same key TaggedEntries asks for later.
      // Tagging the row's own node instead would leave field-indexed rows unfound when tagged
      // entries are deleted.
      for (int row = 0; row < n; ++row)
        if (tcNode* e = w->GetSortedEntry(row)) w->Tag(RowKey(e));
      w->RefreshPreview();
      w->RequestListRedraw();
      break;
    }
    case SECTIONCMD_TAG_RANGE:
      // The selected entry is the end of the range, so without one nothing is tagged or redrawn.
      if (!w->GetSelectedEntry()) break;
      w->TagRangeToSelectedEntry();
      w->RefreshPreview();
      w->RequestListRedraw();
      break;
    case SECTIONCMD_CLEAR_TAGS:
      w->ClearAllTags();
      w->RefreshPreview();
      w->RequestListRedraw();
      break;
    case SECTIONCMD_INVERT_TAGS:
      w->InvertTagged();
      w->RequestListRedraw();
      break;
    case SECTIONCMD_FILTER_TAGGED:
      w->FilterTagged();
      break;
    default:
      break;
  }
}

void tcController::DoTagCommand(tcDocument* doc, int code, CZVWindowBase* window) {
  tcDebugContext ctx(L"DoTagCommand_" + std::to_wstring(code));
  if (!m_pFrame || !doc) return;
  // The windows are gathered first and the command run on them afterwards. A code outside 0-9
  // leaves the list empty, so it neither logs usage nor changes a window.
  std::vector<CZVWindowBase*> windows;
  if (code >= 0 && code < 5) {
    tLogCommandUsage(tTagCommandName(code));
    // Every section of the document: its windows, not those of another
    // main window's document.
    std::vector<CZVWindowBase*> all;
    GetAllSectionWindows(all);
    for (CZVWindowBase* w : all)
      if (tcSectionWindowOps* ops = tSectionOps(w))
        if (ops->GetDocument() == doc) windows.push_back(w);
  } else if (code >= 5 && code < TAGCMD_COUNT) {
    tLogCommandUsage(tTagCommandName(code));
    if (window) windows.push_back(window);
  }
  for (CZVWindowBase* w : windows) DoSectionCommand(w, tTagCommandSectionCommand(code));
}

void tcController::DoCommand(int code, tsCoreSwitches& switches) {
  if (code == tCMD_TOGGLE_LINKED_VIEW_TE) {
    tLogCommandUsage("tCMD_TOGGLE_LINKED_VIEW_TE");
    tcDebugContext ctx("Linked2");
    // Flipped before the event is triggered, so that handlers reading the switch see the new
    // value. The preview toggle below keeps the same order.
    switches.bLinkedViewModeTE = !switches.bLinkedViewModeTE;
    Evt_LinkedViewModeChanged.Trigger(this, nullptr);
  } else if (code == tCMD_TOGGLE_PREVIEW_XML) {
    tLogCommandUsage("tCMD_TOGGLE_PREVIEW_XML");
    tcDebugContext ctx("TogglePreviewXML");
    switches.bPreviewShowXML = !switches.bPreviewShowXML;
    Evt_PreviewOptionChanged.Trigger(this, nullptr);
  }
}

void tSetShowAllFieldsDuringFind(bool on, tsCoreSwitches& switches) {
  // Set before the refresh, since the previews rebuild their settings during that call.
  switches.bPreviewShowAllFieldsDuringFind = on;
  tcUserInterfaceController::RefreshAllPreviewWindows();
}

void tcController::DoUICommand(int id, tcIO* io, tcDocument* doc) {
  if (id != UICMD_IOUPDATE) return;
  tiSharedStorage* shared = tSharedStorage(io);
  // An IO without shared storage has no status to update, so not even the log line is written.
  if (!shared) return;
  tcLog::LogStr("IOUpdate");
  if (!shared->IOUpdate()) tTellWarning(kStatusUpdateFailed);
  // The windows of the document whose status was read: another main
  // window's document keeps its windows as they are.
  tForEachSectionWindow([doc](tcSectionWindowOps* w) {
    if (w->GetDocument() != doc) return;
    // Selecting the entry again by its own ID keeps the user's place; a window with nothing
    // selected is left alone.
    if (tcEntry* e = w->GetSelectedEntry()) w->SetSelectedEntry(e->GetID(), true);
  });
}

void tcController::DeleteTaggedEntries(tcDocument* doc, bool confirmed) {
  tcDebugInfo scope("tcController::DeleteTaggedEntries");
  if (!doc || !tCanDeleteEntries(doc)) return;
  // Each window's tagged entries, with a node set that drops every entry
  // that leaves the document meanwhile: deleted through an earlier window
  // or by another user. All are taken before anything is deleted, so no
  // window's list is read after an entry of it may have gone.
  struct tsBatch {
    CZVWindowBase* window;
    std::vector<tcNode*> entries;
    // Held by pointer so that the set stays at one address while batches are moved into and within
    // the vector.
    std::unique_ptr<tcNodeSet> alive;
  };
  std::vector<tsBatch> batches;
  int count = 0;
  for (int i = 0; i < tGetNumZVWindows(); ++i) {
    CZVWindowBase* base = tGetZVWindow((uint32_t)i);
    tcSectionWindowOps* w = base && base->GetWindowType() == 0 ? tSectionOps(base) : nullptr;
    if (!w || w->GetDocument() != doc) continue;
    tsBatch b{base, TaggedEntries(w), std::unique_ptr<tcNodeSet>(new tcNodeSet)};
    for (tcNode* e : b.entries) b.alive->AddNode(e);
    // An entry tagged in two windows counts twice here. The sum only tells whether there is
    // anything to delete.
    count += (int)b.entries.size();
    batches.push_back(std::move(b));
  }
  if (count == 0) {
    if (!NoUserInteraction()) tMessageBox(Tr("MESSAGE_NOTHING_TO_DO"), Tr("MESSAGE_NOTHING_TO_DO"), tMB_ICON_INFORMATION);
    return;
  }
  if (!confirmed) {
    // Never deleted unasked: without a user to ask, the caller must have
    // confirmed.
    if (NoUserInteraction()) {
      kwLog(L"DeleteTaggedEntries: not confirmed, nothing deleted");
      return;
    }
    if (!tAskYesNo(Tr("GENERIC_CONFIRM_DANGEROUS"), Tr("MESSAGETITLE_WARNING"))) return;
  }
  // Entries gone meanwhile: a log line each; those another user deleted
  // (not this run, through a window that listed them too) are told in one
  // message once the lists are whole again.
  std::unordered_set<const tcNode*> deletedHere;
  int skipped = 0;
  {
    // Every window's list drops the deleted entries' rows in one pass at the
    // end, not a pass per entry (a window may show rows of another's entries).
    struct tsBulkRemoval {
      // Begin and end are tied to the enclosing block, so the lists are completed on every way out
      // of it, and before the skipped entries are reported below.
      tsBulkRemoval() { tForEachSectionWindow([](tcSectionWindowOps* w) { w->BeginEntryListBulkRemoval(); }); }
      ~tsBulkRemoval() { tForEachSectionWindow([](tcSectionWindowOps* w) { w->EndEntryListBulkRemoval(); }); }
    } bulkRemoval;
    // Windows in list order; a window closed meanwhile is left out.
    for (int i = 0; i < tGetNumZVWindows(); ++i) {
      CZVWindowBase* base = tGetZVWindow((uint32_t)i);
      // Matches by address against the windows open now. A batch whose window has closed is never
      // matched, so its window pointer isn't used again and its entries aren't deleted through it.
      auto b = std::find_if(batches.begin(), batches.end(), [base](const tsBatch& x) { return x.window == base; });
      if (b == batches.end() || b->entries.empty()) continue;
      tcSectionWindowOps* w = tSectionOps(base);
      const std::vector<tcNode*> entries = std::move(b->entries);
      b->entries.clear();  // each window once, even when listed twice
      const int total = (int)entries.size();
      {
        // The inner block ends the progress dialog before the window's preview is refreshed.
        tcProgressDialog progress;
        progress.Init(Tr("GENERIC_PLEASEWAIT"), tDeleteTaggedProgressText(0, total), total, 237);
        for (int k = 0; k < total; ++k) {
          if (progress.ShouldUpdate() && !progress.Update(k, tDeleteTaggedProgressText(k, total))) break;
          tcNode* node = entries[k];
          // Must come before any other use of node: once the entry has left the set, the pointer
          // may refer to freed memory, and IsKindOfClass below would read it.
          if (b->alive->NodeNotInSet(node)) {
            kwLogVisibleWarning(L"%ls", kRemotelyDeletedWarning);
            if (!deletedHere.count(node)) ++skipped;
            continue;
          }
          deletedHere.insert(node);
          // Entries are deleted through the window that listed them. Other nodes go straight to
          // the document, taken out of it first and then released from memory.
          if (node->IsKindOfClass(NODE_ENTRY)) {
            w->EntryDelete(static_cast<tcEntry*>(node), true);
          } else {
            doc->DeleteTreeFromDoc(node);
            doc->DeleteTreeFromMem(node);
          }
        }
      }
      w->RefreshPreview();
    }
  }
  if (skipped > 0) tTellWarning(tTaggedSkippedText(skipped));
}

void tcController::AttributesWindowSettingsDialog(const tsCommandContext& asking) {
  SettingsDialog("CController::AttributesWindowSettingsDialog", L"Attribute Editing Window (F1/F2) settings",
                 L"/AttrWindow", L"F1Config.png", &tcSectionWindowOps::ApplySettingsChange_AttributesWindow, asking);
}

void tcController::Preview_SettingsDialog(const tsCommandContext& asking) {
  SettingsDialog("CController::Preview_SettingsDialog", L"Preview Area settings", L"/Preview", nullptr,
                 &tcSectionWindowOps::ApplySettingsChange_Preview, asking);
}

void tcController::TreeViewSettingsDialog(const tsCommandContext& asking) {
  SettingsDialog("CController::TreeViewSettingsDialog", L"Tree View settings", L"/TreeView", L"TreeConfig.png",
                 &tcSectionWindowOps::ApplySettingsChange_TreeView, asking);
}
