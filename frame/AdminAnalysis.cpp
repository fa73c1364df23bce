/*
 * Checks a dictionary document for damaged IDs, homonym numbers and cross-references, and builds
 * the HTML pages that report or repair them. The tFind functions only read the document and fill
 * lists of pointers into it; RunAnalysis gathers those lists, GenerateReport turns them into a
 * page, and Repair works through the problems and writes its own page. The page methods share
 * m_sReport, which Begin empties, and the lists, which Discard empties. The pointers are good only
 * while the document keeps those nodes, so Repair analyses afresh under the storage lock and drops
 * the lists when it is done.
 */
#include "frame/AdminAnalysis.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <set>

#include <wx/datetime.h>

#include "common/CommandRegistry.h"
#include "common/DocumentHelpers.h"
#include "common/HtmlPages.h"
#include "common/Modify.h"
#include "common/PageHeader.h"
#include "common/Reporters.h"
#include "common/RequestLoad.h"
#include "common/Services.h"
#include "fendcore/base/StampTime.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/io/SharedStorage.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Query.h"
#include "fendcore/model/References.h"
#include "fendcore/model/Users.h"
#include "frame/DuplicateIds.h"
#include "storage/ODBC.h"

namespace {

// Escaped UTF-8 of a document or catalog text.
using loc::Tr;
using loc::TrHtml;

// Formats into a fixed buffer, so one call adds at most 1023 characters and cuts off the rest. Use
// it for short pieces with numbers; headwords and other text of unknown length are added with +=
// instead.
void Append(std::string& out, const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  out += buf;
}

// A catalogue text with its markers filled in, escaped for the page.
std::string Filled(const char* key, const std::initializer_list<std::wstring>& args) {
  // The markers are filled first and the whole is escaped last, so arguments are passed as raw
  // text. An argument escaped beforehand would be escaped twice.
  return tEscapeHTMLUTF8(tFormatCatalogText(g_LocEngine.FindTranslation(key), args));
}

std::string Generated() {
  // The clock is read once, so date and time belong to the same instant even around midnight.
  const wxDateTime now = wxDateTime::Now();
  return "<p><hr><i>" + TrHtml("ADMIN_GENERATED") + ": " + now.FormatISODate().ToStdString() + " " +
         now.FormatISOTime().ToStdString() + "</i>";
}

// Callback for ForAllNodes, which passes data through untyped: it must point to a
// std::vector<tcNode*>.
bool CollectNode(tcNode* n, void* data) {
  static_cast<std::vector<tcNode*>*>(data)->push_back(n);
  return true;
}

// Walks the tree depth first, a node before its children. Only element nodes are reported, but the
// children of the other nodes are still visited.
void ZeroIDs(tcNode* n, std::vector<tcNode*>& out) {
  if (!n) return;
  if (n->IsElementNode() && n->GetID() == 0) out.push_back(n);
  for (int i = 0; i < n->GetNumChildren(); ++i) ZeroIDs(n->GetChild(i), out);
}

// Repair calls this after each step that changes IDs or references, so that the next step looks up
// targets by the IDs as they are now.
void RebuildRefCaches(tcDocument* doc) {
  for (int i = 0; i < doc->GetNumSections(); ++i) doc->GetSection(i)->RebuildRefCache(true);
}

}  // namespace

// Adds to the list without emptying it, unlike the other finders; RunAnalysis relies on Discard
// having emptied it.
void tFindZeroIDs(const tcDocument* doc, std::vector<tcNode*>& out) {
  if (doc) ZeroIDs(doc->GetDocumentRoot(), out);
}

// Sorts the nodes by ID and compares neighbours. The result is flat, two elements for each pair,
// so its size is always even. Three nodes a, b, c with ID 5 give a, b, b, c: two pairs, with the
// middle node listed twice.
void tFindDuplicateIDPairs(const tcDocument* doc, std::vector<tcNode*>& out) {
  out.clear();
  tcNode* root = doc ? doc->GetDocumentRoot() : nullptr;
  if (!root) return;
  std::vector<tcNode*> all;
  root->ForAllNodes(CollectNode, &all);
  if (all.size() <= 1) return;
  // The sort is stable so that nodes with one ID stay in the order in which the tree was walked.
  // Repair leaves the ID on the first of them, so this order decides which node keeps it.
  std::stable_sort(all.begin(), all.end(), [](const tcNode* a, const tcNode* b) { return a->GetID() < b->GetID(); });
  uint32_t previous = all[0]->GetID();
  for (size_t i = 1; i < all.size(); ++i) {
    // ID 0 means that no ID was assigned; such nodes are reported by tFindZeroIDs and are not
    // duplicates of each other.
    if (previous != 0 && previous == all[i]->GetID()) {
      out.push_back(all[i - 1]);
      out.push_back(all[i]);
    }
    previous = all[i]->GetID();
  }
}

namespace {

// The runs of entries of one headword in the section's order (a lone entry
// a run of its own) holding an entry whose number is not the one its place
// in the run gives it: 1, 2, ... in a run, none for a lone entry.
std::vector<std::vector<tcEntry*>> MisnumberedRuns(const tcLanguage* section) {
  std::vector<std::vector<tcEntry*>> runs;
  const int n = section->GetNumEntries();
  for (int s = 0; s < n;) {
    tcEntry* first = section->GetEntry(s);
    int k = 1;
    // Only neighbouring entries are joined, each compared with the first of the run, so this
    // relies on the section keeping equal headwords together.
    while (s + k < n && section->CmpLemmaSignsSS(first->GetLemmaSignL(), section->GetEntry(s + k)->GetLemmaSignL()) == 0)
      ++k;
    std::vector<tcEntry*> run;
    bool wrong = false;
    for (int l = 0; l < k; ++l) {
      tcEntry* e = section->GetEntry(s + l);
      run.push_back(e);
      // A run numbered 1, 3, 3 is wrong at its second entry, where 2 is expected. A lone entry
      // must have 0, so a single entry numbered 1 is wrong as well, for instance after its homonym
      // was deleted.
      wrong = wrong || e->GetHomNum() != (k == 1 ? 0 : l + 1);
    }
    if (wrong) runs.push_back(std::move(run));
    s += k;
  }
  return runs;
}

}  // namespace

// Lists only the entries whose own number is wrong, not their whole run: of a run numbered 1, 3, 3
// just the second entry. Term documents are not checked and leave the list empty.
void tFindIncorrectHomonymNumbers(const tcDocument* doc, std::vector<tcEntry*>& out) {
  out.clear();
  if (!doc || tIsTermDocument(doc)) return;
  for (int sec = 0; sec < doc->GetNumSections(); ++sec)
    for (const std::vector<tcEntry*>& run : MisnumberedRuns(doc->GetSection(sec)))
      for (size_t l = 0; l < run.size(); ++l)
        if (run[l]->GetHomNum() != (run.size() == 1 ? 0 : static_cast<int>(l) + 1)) out.push_back(run[l]);
}

// A node is listed once for each broken reference it holds, so one node with two missing targets
// appears twice and the list sizes count references, not nodes.
void tFindInvalidRefs(const tcDocument* doc, std::vector<tcReferences*>& refs,
                      std::vector<tcReferences*>& senseRefs) {
  refs.clear();
  senseRefs.clear();
  tcNode* root = doc ? doc->GetDocumentRoot() : nullptr;
  if (!root) return;
  std::vector<tcNode*> nodes;
  root->FindDescendantsOfClassKind(NODE_REFERENCES, nodes);
  for (tcNode* n : nodes) {
    tcReferences* r = static_cast<tcReferences*>(n);
    for (int j = 0; j < r->GetNumRefEntries(); ++j) {
      // With the target entry missing there are no senses to look up, so the reference is counted
      // once, as an invalid entry reference.
      if (!r->GetRefEntry(j)) {
        refs.push_back(r);
        continue;
      }
      const uint32_t entryID = r->GetRefEntryID(j);
      for (int k = 0; k < r->GetNumRefSenses(entryID); ++k)
        if (!r->GetRefSense(entryID, k)) senseRefs.push_back(r);
    }
  }
  kwLog(L"FindInvalidRefs done");
}

// Texts of up to 30 characters stay whole; a longer one becomes its first 28 plus three dots, 31
// in all. It must run before HTML escaping, or the cut could fall inside an entity.
std::wstring tAdminShortText(const std::wstring& text) {
  return text.size() > 30 ? text.substr(0, 28) + L"..." : text;
}

// ---------------------------------------------------------------- pages

int tcAdminPages::TotalErrors() const {
  // m_apDups holds two elements for each pair, hence the halving; the other lists count one error
  // per element.
  return (int)(m_apDups.size() / 2 + m_apHomonymProblems.size() + m_apInvalidRefs.size() +
               m_apInvalidSenseRefs.size() + m_apZeroIDs.size());
}

// Leaves m_sReport alone, so Repair can drop the lists and still show its page.
void tcAdminPages::Discard() {
  m_apZeroIDs.clear();
  m_apDups.clear();
  m_apHomonymProblems.clear();
  m_apInvalidRefs.clear();
  m_apInvalidSenseRefs.clear();
  m_bAnalysed = m_bRepaired = false;
}

// Starts a new page, discarding the text of the last one. The reserve only saves reallocations and
// does not limit the page.
void tcAdminPages::Begin(const char* title, size_t reserve) {
  m_sReport.clear();
  m_sReport.reserve(reserve);
  tHTMLPageHeader(m_sReport, title, false, "style=\"font-family: arial,verdana,tahoma\"", "000000", "FFFFFF", "",
                  nullptr, m_pDoc ? m_pDoc->GetCurrentStyles() : nullptr);
}

// Gives nothing, not even the brackets, when no anchor is available for the command.
std::string tcAdminPages::DupLink() const {
  const std::string link = tPageWordAnchor(m_Commands, "admin", L"ANALYZE_DUP_IDS", "plov://ANALYZE_DUP_IDS/");
  return link.empty() ? std::string() : "<div>[ " + link + " ]</div>";
}

void tcAdminPages::Help() {
  tcDebugInfo scope("CDlgAdmin::Help");
  Discard();
  Begin(tToUTF8(Tr("ADMIN_HELP_TITLE")).c_str(), 131072);
  std::string& p = m_sReport;
  p += DupLink();
  p += "<p><b>" + TrHtml("ADMIN_HELP_HEADING") + "</b>";
  p += "<p><i>" + TrHtml("ADMIN_HELP_NOTICE") + "</i>";
  p += "<hr>";
  p += "<p><b>" + TrHtml("ADMIN_SHOW_NODE_IDS") + ":</b>";
  p += "<p>" + TrHtml("ADMIN_HELP_SHOW_NODE_IDS");
  p += "<p><b>" + TrHtml("ADMIN_ADVANCED") + ":</b>";
  p += "<p>" + TrHtml("ADMIN_HELP_ADVANCED");
  p += "<ul>";
  p += "<li>" + TrHtml("ADMIN_HELP_ASSIGN_NEW_ID");
  p += "</ul>";
  p += "</body></html>\n";
}

void tcAdminPages::Info() {
  tcDebugInfo scope("CDlgAdmin::Info");
  Discard();
  Begin(tToUTF8(Tr("ADMIN_INFO_TITLE")).c_str(), 131072);
  const std::string title = TrHtml("ADMIN_INFO_TITLE");
  std::string& p = m_sReport;
  p += DupLink();
  p += "<p><b>" + title + "</b>";
  // Without a document or an ID assigner next stays 0, which the page shows as unknown.
  tcIDAssigner* ids = m_pDoc ? m_pDoc->GetIDAssigner() : nullptr;
  // The ID the document's store hands out next, only looked at: a
  // database's counter (the session's claimed range stays its own), a
  // served document's server. Showing the page takes none.
  const uint32_t next = ids ? ids->LookUpNextID() : 0u;
  if (next)
    p += "<p>" + Filled("ADMIN_INFO_NEXT_ID", {std::to_wstring(next)}) + "</p>";
  else
    p += "<p>" + TrHtml("ADMIN_INFO_NEXT_ID_UNKNOWN") + "</p>";
  p += "<p>";
  const tcDTD* dtd = m_pDoc ? m_pDoc->GetDTD() : nullptr;
  p += Filled("ADMIN_INFO_DTD_NEXT_TYPE_ID", {std::to_wstring(dtd ? dtd->GetNextTypeID() : 0u)});
  p += "<br>" + Filled("ADMIN_INFO_DTD_NEXT_LIST_ID", {std::to_wstring(dtd ? dtd->GetNextListID() : 0u)});
  p += "</p>";
  p += Generated();
  p += "</body></html>\n";
}

// Discard comes first because tFindZeroIDs appends. With dupIDsOnly the zero IDs are still looked
// for; only the homonym and reference checks are left out, and their lists stay empty.
void tcAdminPages::RunAnalysis(bool dupIDsOnly) {
  Discard();
  tFindZeroIDs(m_pDoc, m_apZeroIDs);
  tFindDuplicateIDPairs(m_pDoc, m_apDups);
  if (!dupIDsOnly) {
    tFindIncorrectHomonymNumbers(m_pDoc, m_apHomonymProblems);
    tFindInvalidRefs(m_pDoc, m_apInvalidRefs, m_apInvalidSenseRefs);
  }
  m_bAnalysed = true;
}

void tcAdminPages::Analyze(bool dupIDsOnly) {
  tcDebugInfo scope(dupIDsOnly ? "CDlgAdmin::AnalyzeDupIDsOnly" : "CDlgAdmin::Analyze");
  kwLog(dupIDsOnly ? L"CDlgAdmin::AnalyzeDupIDsOnly" : L"CDlgAdmin::Analyze");
  // An incomplete load is reported to the user but does not stop the analysis, so the results may
  // then cover only part of the document.
  if (tRequestLoadAll(m_pDoc, nullptr, false) <= 0)
    tReporterOf(tDocumentIO(m_pDoc)).Message(
        teReportSeverity::Error,
        g_LocEngine.FindTranslation("ADMIN_LOAD_ALL_INCOMPLETE"),
        g_LocEngine.FindTranslation("MESSAGETITLE_ERROR"));
  RunAnalysis(dupIDsOnly);
  GenerateReport();
}

void tcAdminPages::GenerateReport() {
  tcDebugInfo scope("CDlgAdmin::GenerateReport");
  kwLog(L"CDlgAdmin::GenerateReport");
  // The switch is forced on while the page is built and put back at the end. An early return added
  // in between has to restore it too.
  const bool showIDs = g_DebugSwitches.bShowIDs;
  g_DebugSwitches.bShowIDs = true;
  const int pairs = (int)m_apDups.size() / 2;
  const tsCommandLinkTexts filterID = tPageWordTexts(m_Commands, "admin", L"FILTER_NODE_ID");
  // Allows 512 bytes per error, which exceeds the minimum from 257 errors on.
  Begin("Database analyze results", std::max<size_t>(131072, (size_t)TotalErrors() * 512));
  std::string& p = m_sReport;
  p += DupLink();
  Append(p, "<p>Total number of errors found: %d\n", TotalErrors());
  Append(p, "<p>Duplicate ID pairs found: %d\n", pairs);
  Append(p, "<br>Zero-value IDs found: %d\n", (int)m_apZeroIDs.size());
  Append(p, "<br>Problems with homonym numbers: %d\n", (int)m_apHomonymProblems.size());
  Append(p, "<br>Invalid cross-references: %d\n", (int)m_apInvalidRefs.size());
  Append(p, "<br>Invalid cross-references to senses: %d\n", (int)m_apInvalidSenseRefs.size());
  p += "<hr>";
  if (!m_apDups.empty()) {
    // A set, so that an entry with several duplicated nodes counts once. Nodes outside an entry
    // are not counted.
    std::set<tcEntry*> entries;
    for (tcNode* n : m_apDups)
      if (tcEntry* e = tGetNodeEntry(n)) entries.insert(e);
    Append(p, "<p>Duplicate ID pairs [duplicate pairs: %d, entries: %d]:", pairs, (int)entries.size());
    p += "<p>";
    if (tSOFTASSERT((m_apDups.size() % 2) == 0, L"DlgAdmin")) {
      p += "<b>Error: Something went wrong, dupcheck array size is not an even number! Contact your administrator "
           "for assistance";
    } else {
      p += "<table border=1 cellpadding=1 cellspacing=0 style=\"font-size:0.9em;font-family:Arial\">";
      uint32_t previousA = 0;
      tcUserManager* users = m_pDoc ? m_pDoc->GetUserManager() : nullptr;
      for (size_t k = 0; k + 1 < m_apDups.size(); k += 2) {
        tcNode* a = m_apDups[k];
        tcNode* b = m_apDups[k + 1];
        tcEntry* ea = tGetNodeEntry(a);
        tcEntry* eb = tGetNodeEntry(b);
        p += "<tr>";
        Append(p, "<td>%d</td>", (int)(k / 2 + 1));
        p += "<td>";
        if (filterID.found)
          p += "<a href=\"plov://FILTER_NODE_ID/" + std::to_string(a->GetID()) + "\"" + filterID.Title() + ">" +
               filterID.label + "</a>";
        p += "</td>";
        // A row with the same ID as the row above is set in bold, which shows a group of three or
        // more: three nodes with ID 5 give two rows, the second bold. Starting from 0 is fine
        // because no pair has ID 0.
        const char* cell = a->GetID() == previousA ? "<td><b>%u</b></td>" : "<td>%u</td>";
        Append(p, cell, a->GetID());
        Append(p, cell, b->GetID());
        previousA = a->GetID();
        p += "<td>" + tEscapeHTMLUTF8(ea ? ea->GetLemmaSignL() : L"") + "</td>";
        Append(p, "<td>%d</td>", ea ? ea->GetHomNum() : 0);
        p += "<td>" + tEscapeHTMLUTF8(eb ? eb->GetLemmaSignL() : L"") + "</td>";
        Append(p, "<td>%d</td>", eb ? eb->GetHomNum() : 0);
        p += "<td>";
        if (a->GetElement()) p += "Node1=" + tEscapeHTMLUTF8(a->GetElementName());
        p += "</td><td>";
        if (b->GetElement()) p += "Node2=" + tEscapeHTMLUTF8(b->GetElementName());
        p += "</td>";
        p += "<td>" + tEscapeHTMLUTF8(tAdminShortText(tQueryS(a, L"/"))) + "</td>";
        p += "<td>" + tEscapeHTMLUTF8(tAdminShortText(tQueryS(b, L"/"))) + "</td>";
        // The stamp columns come from the entry of the first node only.
        const tcElement* element = ea ? ea->GetElement() : nullptr;
        for (int i = 0; element && i < element->GetNumAttributes(); ++i) {
          const tcAttribute* attr = element->GetAttribute(i);
          const int def = attr->GetDefaultType();
          const std::optional<std::wstring> value = ea->GetStoredValue(attr->GetID());
          if (def == 8 || def == 9) {
            // The user as an ID (a user the document does not know shows
            // nothing) or by name, as the core stamps an edit; either in
            // an integer or a text attribute.
            std::wstring name;
            if (value && !value->empty()) {
              const uint32_t id = tStringToID(*value);
              // The value is an ID only if it reads back exactly as written: 17 is looked up as a
              // user, while 017 or 17a is shown as a name.
              if (id != 0 && std::to_wstring(id) == *value) {
                if (tcUser* u = users ? users->FindUserByID(id) : nullptr) name = u->GetName();
              } else {
                name = *value;
              }
            }
            p += name.empty() ? std::string("<td>&nbsp;</td>")
                              : (def == 8 ? "<td>+" : "<td>Edited:") + tEscapeHTMLUTF8(name) + "</td>";
          } else if (def == 10 || def == 11) {
            p += value && !value->empty()
                     ? (def == 10 ? "<td>+" : "<td>Edited:") + tEscapeHTMLUTF8(tFormatStampTime(*value)) + "</td>"
                     : std::string("<td>&nbsp;</td>");
          }
        }
        p += "</tr>";
      }
      p += "</table>";
    }
  }
  p += "</body></html>";
  g_DebugSwitches.bShowIDs = showIDs;
}

void tcAdminPages::OptimiseIndexes(tcIO* io) {
  tcDebugInfo scope("CDlgAdmin::OptimiseIndexes");
  Discard();
  Begin("Optimising indexes", 131072);
  m_sReport += "<p><b>Optimising indexes...</b></p>";
  tcODBC* database = tDatabaseIO(io);
  // An IO for which tDatabaseIO finds no database counts as a failure, just as a failed run does.
  const bool failed = io && !(database && database->OptimiseIndexes());
  m_sReport += failed ? "<p>Failed." : "<p>Success.";
  m_sReport += "</p>" + Generated() + "</p></body></html>\n";
}

// Asks before each change whether the entry may be edited. Without shared storage, or for a node
// outside any entry, there is nothing to check out. Otherwise the check-out must succeed and leave
// the status at CHANGED_NONE: an entry that changed meanwhile may no longer have the problem that
// was found.
bool tcAdminPages::MayChange(tcEntry* entry) {
  if (!m_bMultiUser || !entry) return true;
  teChangedStatus changed = CHANGED_NONE;
  return tRequestModify(entry, changed, 1, nullptr) && changed == CHANGED_NONE;
}

// Returns false only when there is no document or the document lock is refused, in both cases
// before anything is changed. True means that the repair ran to its end; entries that could not be
// checked out may still have their problems.
bool tcAdminPages::Repair() {
  tcDebugInfo scope("Repair");
  if (!m_pDoc) return false;
  tcIO* io = tDocumentIO(m_pDoc);
  tiSharedStorage* shared = tSharedStorage(io);
  m_bMultiUser = shared != nullptr;
  if (shared && !shared->RequestDocLock()) return false;
  // Releases the document lock on every way out. It is created after the lock was granted, so a
  // refused request is not followed by an unlock.
  struct tsUnlock {
    tiSharedStorage* shared;
    ~tsUnlock() {
      if (shared) shared->RequestDocUnlock();
    }
  } unlock{shared};
  // The state under the lock, never lists from before a change.
  if (tRequestLoadAll(m_pDoc, nullptr, false) <= 0) kwLog(L"Repair: not every entry could be loaded");
  RunAnalysis(false);

  Begin("Database repair results", 131072);
  std::string& p = m_sReport;
  // Each group of nodes sharing an ID keeps it on its first node.
  std::vector<tsRenumbered> renumbered;
  tRepairDuplicateIDs(m_pDoc, m_apDups, [this](tcEntry* e) { return MayChange(e); }, &renumbered);
  for (const tsRenumbered& r : renumbered) {
    p += "<br>" + tEscapeHTMLUTF8(r.node->GetElementName());
    Append(p, ": Re-assigning ID for %u: new ID %u", r.oldID, r.newID);
  }
  RebuildRefCaches(m_pDoc);

  for (tcNode* n : m_apZeroIDs) {
    tcDebugInfo zero("RepairZeroID");
    tcEntry* entry = tGetNodeEntry(n);
    // Permission is settled before AssignID, so a refused node does not use up an ID.
    if (!MayChange(entry)) {
      p += "Entry changed while trying to check it out, not re-assigning ID";
      continue;
    }
    const uint32_t id = m_pDoc->AssignID();
    if (!id || !n->SetID(id)) continue;
    p += "<br>" + tEscapeHTMLUTF8(n->GetElementName());
    Append(p, ": Assigning ID: %u", id);
    if (entry) entry->SetChanged(true, false);
  }
  RebuildRefCaches(m_pDoc);

  // The reference nodes are gathered anew instead of taken from m_apInvalidRefs, because the steps
  // above changed IDs and each reference has to be judged by the current ones.
  std::vector<tcNode*> refNodes;
  if (m_pDoc->GetDocumentRoot()) m_pDoc->GetDocumentRoot()->FindDescendantsOfClassKind(NODE_REFERENCES, refNodes);
  for (tcNode* n : refNodes) {
    tcReferences* r = static_cast<tcReferences*>(n);
    tcEntry* entry = tGetNodeEntry(r);
    const std::string headword = tEscapeHTMLUTF8(entry ? entry->GetLemmaSignL() : L"");
    // The index advances only past references that stay. After a removal the same index holds the
    // next one; after a refusal it must move on, or the loop would never end.
    for (int j = 0; j < r->GetNumRefEntries();) {
      const uint32_t target = r->GetRefEntryID(j);
      if (!r->GetRefEntry(j)) {
        p += "<br>Removing invalid reference on entry: " + headword;
        if (!MayChange(entry)) {
          p += "<br>Entry changed while attempting to check it out, not removing invalid reference";
          ++j;
          continue;
        }
        r->RemoveRefEntry(target);
        if (entry) entry->SetChanged(true, false);
        continue;  // the next reference moved down to j
      }
      // Senses follow the same rule: of two broken senses, removing index 0 moves the second down
      // to 0, where the next pass finds it.
      for (int k = 0; k < r->GetNumRefSenses(target);) {
        if (r->GetRefSense(target, k)) {
          ++k;
          continue;
        }
        p += "<br>Removing invalid sense reference on entry: " + headword;
        if (!MayChange(entry)) {
          p += "<br>Entry changed while attempting to check it out, not removing invalid reference";
          ++k;
          continue;
        }
        r->RemoveRefSenseByIndex(target, k);
        if (entry) entry->SetChanged(true, false);
      }
      ++j;
    }
  }
  m_pDoc->ReferencesChanged();
  RebuildRefCaches(m_pDoc);

  // For a term document the list is empty, which keeps renumbering away from it; MisnumberedRuns
  // itself does not make that distinction.
  if (!m_apHomonymProblems.empty()) {
    p += "<p>Fixing homonym numbers.";
    // Each headword's homonyms as an edit numbers them: checked out, marked
    // changed for the save, and only with the right on the number's field;
    // the user is told of those that keep their numbers.
    for (int i = 0; i < m_pDoc->GetNumSections(); ++i) {
      tcLanguage* section = m_pDoc->GetSection(i);
      // Works on whole runs found afresh, since m_apHomonymProblems holds only the wrong entries
      // and a headword has to be numbered as a whole.
      for (const std::vector<tcEntry*>& run : MisnumberedRuns(section))
        if (tRenumberHomonyms(run, tReporterOf(io)) > 0)
          p += "<br>Homonym numbers kept: " + tEscapeHTMLUTF8(tEntryNameForUser(run.front()));
      Evt_LemmasResorted.Trigger(section);
    }
  }
  p += "<p>Done.</body></html>\n";
  m_pDoc->SetDirty(true);
  // The lists point at what the repair changed: none is used again.
  Discard();
  // Discard cleared both flags, so they are set after it. The lists are empty now, and a report
  // made from them would show no errors until the next analysis.
  m_bAnalysed = m_bRepaired = true;
  return true;
}
