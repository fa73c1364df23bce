/*
 * Changes the sections of a document (add, rename, delete, swap) and serves the list from which a
 * user does so. tSectionEditorCommand turns a command name and a row index into a call of
 * tAddSection, tEditSection, tDeleteSection or SwapSections; the first three run CommonChecks
 * themselves, so they can also be called directly. A change follows one path: the tree is edited
 * inside a short tcToolEditLock scope, the document is marked dirty, then tToolHost brings windows
 * and tabs in line. A row index is a zero-based section index, which holds because tSectionRows
 * gives one row per section.
 */
#include "tools/Sections.h"

#include "common/DocumentHelpers.h"
#include "common/Reporters.h"
#include "common/Services.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Query.h"
#include "storage/ODBC.h"
#include "tools/ToolCommon.h"

namespace {

const int kPrivDTDEdit = 100;

using loc::Tr;

// What the section editor's commands tell a user they refuse.
const char* const kEditorPrivilegeRefusal = "TOOL_SECTION_EDITOR_NO_PRIVILEGE";
const char* const kEditorDatabaseRefusal = "TOOL_SECTION_EDITOR_NOT_ON_ODBC";

void SectionsInfo(const std::wstring& text) { tToolMessage(teReportSeverity::Plain, text); }
// The warning before an operation that changes the document's sections.
void AdvancedWarning() { SectionsInfo(Tr("TOOL_SECTION_ADVANCED_WARNING")); }

// Dereferences doc, so callers test it for null first. An ordinary document without sections is
// refused like a generic XML one.
bool HasSectionsOfItsOwn(const tcDocument* doc) { return !tDocIsGenericXML(doc) && doc->GetNumSections() > 0; }

// The checks every section operation on doc makes; the user is told which
// one failed.
bool CommonChecks(tcDocument* doc) {
  // Without a main window the refusal is silent. The order below matters: the null test must come
  // before HasSectionsOfItsOwn, and the privilege is asked last, so a user hears first of what no
  // privilege would change.
  if (!tToolHost().HasMainWindow()) return false;
  if (!doc) {
    SectionsInfo(Tr("TOOL_SECTION_NO_DOCUMENT"));
    return false;
  }
  if (!HasSectionsOfItsOwn(doc)) {
    SectionsInfo(Tr("TOOL_SECTION_NOT_MULTI_SECTION"));
    return false;
  }
  if (tIsODBCDocument(doc)) {
    SectionsInfo(Tr("TOOL_SECTION_NOT_ON_ODBC"));
    return false;
  }
  if (!tToolHost().UserHasPrivilege(kPrivDTDEdit, doc)) {
    SectionsInfo(Tr("TOOL_SECTION_NO_PRIVILEGE"));
    return false;
  }
  return true;
}

// Called once the form is confirmed, so the values logged are the user's answers and not the
// defaults.
void LogFields(const tsToolForm& form) {
  tcLog::LogStr("SETTINGS/FIELDS:");
  for (const tsToolFormField& f : form.fields) kwLog(L"'%ls' (%ls)", f.value.c_str(), f.label.c_str());
}

// Swaps the sections at indices a and b. The privilege, the database and the range of both indices
// are checked by tSectionEditorCommand, not here.
bool SwapSections(tcDocument* doc, int a, int b) {
  tcLanguage* first = doc->GetSection(a);
  tcLanguage* second = doc->GetSection(b);
  tcNode* root = doc->GetDocumentRoot();
  if (!first || !second || !root) return false;
  tcLog::LogStr("SwopSections");
  {
    tcToolEditLock lock(doc);
    // SwopChildren takes positions among the root's children, so each section's position is looked
    // up; a and b count sections.
    root->SwopChildren(root->FindIndex(first), root->FindIndex(second));
  }
  tcLog::LogStr("SwopSections:Done");
  // The windows are swapped by section index, after the tree and outside the lock, so that they
  // follow the new order.
  tToolHost().SwapSectionWindows(doc, a, b);
  doc->SetDirty();
  tcLog::LogStr("SwopSections:OnSectionsChanged");
  tToolHost().UpdateTabTitles(doc);
  tToolHost().RefreshAllPreviews();
  return true;
}

}  // namespace

// Builds the list's rows in section order; a null document gives an empty list.
std::vector<tsSectionRow> tSectionRows(const tcDocument* doc) {
  std::vector<tsSectionRow> rows;
  if (!doc) return rows;
  for (int i = 0; i < doc->GetNumSections(); ++i) {
    tsSectionRow row;
    row.number = std::to_wstring(i + 1);
    const tcLanguage* section = doc->GetSection(i);
    if (section) {
      row.name = section->GetAttributeSByID(1);
      row.lang = tGetXMLLang(section);
      row.id = std::to_wstring(section->GetID());
    } else {
      // An unreadable section still gets a row. Leaving it out would shift the rows after it, and
      // a command would then act on the wrong section.
      row.name = Tr("TOOL_SECTION_ROW_UNREADABLE");
    }
    rows.push_back(row);
  }
  return rows;
}

// Checks come first, then the warning, the confirmation and the form; nothing is changed until all
// of them have passed.
bool tAddSection(tcDocument* doc) {
  tcLog::LogStr("tAddSection");
  if (!CommonChecks(doc)) return false;
  AdvancedWarning();
  if (!tToolConfirm(Tr("GENERIC_CONFIRM_DANGEROUS") + L"\r\n\r\n" + Tr("TOOL_SECTION_ADD_CONFIRM"),
                    "MESSAGETITLE_WARNING"))
    return false;
  tsToolForm form;
  form.title = form.prompt = Tr("TOOL_SECTION_ADD_TITLE");
  form.fields.push_back({Tr("TOOL_SECTION_ADD_NAME_LABEL"), L"", false});
  if (!tToolHost().AskForm(form)) return false;
  LogFields(form);
  const std::wstring name = form.fields[0].value;
  const std::unique_ptr<tcProgress> busy = tToolBusy();
  kwLog(L"tAddSection:Adding section(%ls)", name.c_str());
  {
    // The lock's scope ends before SectionsChanged, so the windows are updated with the edit
    // finished and the lock released.
    tcToolEditLock lock(doc);
    doc->GetDictionary()->AddLanguage(name, 0);
  }
  tcLog::LogStr("tAddSection:Adding section:Done");
  doc->SetDirty();
  tcLog::LogStr("tAddSection:OnSectionsChanged");
  tToolHost().SectionsChanged(doc);
  tcLog::LogStr("tAddSection:Done");
  return true;
}

bool tEditSection(tcDocument* doc, tcLanguage* section) {
  tcLog::LogStr("tEditSection");
  if (!CommonChecks(doc)) return false;
  // A negative index means the section does not belong to doc. The test stands before the first
  // use of section, which may be null when the editor has no valid row.
  if (!section || doc->GetSectionIndex(section) < 0) {
    SectionsInfo(Tr("TOOL_SECTION_NONE_SELECTED"));
    return false;
  }
  const std::wstring oldName = section->GetAttributeSByID(1);
  const std::wstring oldLang = tGetXMLLang(section);
  tsToolForm form;
  form.title = form.prompt = Tr("TOOL_SECTION_EDIT_TITLE");
  form.fields.push_back({Tr("TOOL_SECTION_NAME_LABEL"), oldName, false});
  form.fields.push_back({Tr("TOOL_SECTION_LANG_LABEL"), oldLang, false});
  if (!tToolHost().AskForm(form)) return false;
  LogFields(form);
  const std::wstring name = form.fields[0].value;
  const std::wstring lang = form.fields[1].value;
  // Compared with the values read before the form opened: confirming the form untouched takes no
  // lock and does not mark the document dirty.
  const bool changed = name != oldName || lang != oldLang;
  if (changed) {
    const std::unique_ptr<tcProgress> busy = tToolBusy();
    kwLog(L"tAddSection:Edit section(%ls)", name.c_str());
    {
      tcToolEditLock lock(doc);
      section->SetName(name);
      const tcAttribute* langAttr = tGetXMLLangAttr(section->GetElement());
      // The language is written only if the section's element has a language attribute and that
      // attribute is of the free-text type CDATA; otherwise just the name is set.
      if (langAttr && langAttr->GetType() == ATTR_CDATA) section->SetAttributeDisplayByString(langAttr, lang, false, L",");
    }
    tcLog::LogStr("tAddSection:Edit section:Done");
    doc->SetDirty();
    tcLog::LogStr("tAddSection:OnSectionsChanged");
    tToolHost().UpdateTabTitles(doc);
  }
  tcLog::LogStr("tAddSection:Done");
  return changed;
}

// Deletes in two steps around the window update: the section leaves the document, the windows let
// go of it, then its nodes are freed. After a true result the caller's section pointer must not be
// used again.
bool tDeleteSection(tcDocument* doc, tcLanguage* section) {
  tcLog::LogStr("tDeleteSelectedSection");
  // It would delete a whole section without anybody confirming it.
  if (tToolNoUserInteraction()) {
    tToolMessage(teReportSeverity::Warning, Tr("TOOL_SECTION_DELETE_UNATTENDED"),
                 "MESSAGETITLE_WARNING");
    return false;
  }
  if (!CommonChecks(doc)) return false;
  // The last section stays, so a document that had sections keeps at least one.
  if (doc->GetNumSections() <= 1) {
    SectionsInfo(Tr("TOOL_SECTION_ONLY_ONE"));
    return false;
  }
  if (!section || doc->GetSectionIndex(section) < 0) {
    SectionsInfo(Tr("TOOL_SECTION_NONE_SELECTED"));
    return false;
  }
  AdvancedWarning();
  // Two questions must both be agreed to. The second names the section and its number of entries,
  // so the user sees how much would be lost.
  tiReporter& reporter = tReporterOf(tDocumentIO(doc));
  if (!reporter.Ask(Tr("TOOL_SECTION_DELETE_DANGEROUS"), Tr("MESSAGETITLE_CONFIRM"), false)) return false;
  const std::wstring text = loc::TrFill("TOOL_SECTION_DELETE_QUESTION", {section->GetAttributeSByID(1),
                                                                        std::to_wstring(section->GetNumEntries())});
  if (!reporter.Ask(text, Tr("MESSAGETITLE_CONFIRM"), false)) return false;
  tcLog::LogStr("tDeleteSelectedSection:Delete");
  {
    tcToolEditLock lock(doc);
    // This takes the section out of the document but leaves its nodes in memory, as open windows
    // may still point to them until SectionsChanged below.
    doc->DeleteTreeFromDoc(section);
  }
  tcLog::LogStr("tDeleteSelectedSection:DeleteDone");
  doc->SetDirty();
  tcLog::LogStr("tDeleteSelectedSection:OnSectionsChanged");
  tToolHost().SectionsChanged(doc);
  // The windows no longer show it: its nodes can go.
  {
    tcToolEditLock lock(doc);
    doc->DeleteTreeFromMem(section);
  }
  tcLog::LogStr("tDeleteSelectedSection:Done");
  return true;
}

bool tSectionsEditableIn(const tcDocument* doc) { return doc && HasSectionsOfItsOwn(doc) && !tIsODBCDocument(doc); }

bool tSectionDeletableIn(const tcDocument* doc) { return tSectionsEditableIn(doc) && doc->GetNumSections() > 1; }

// Refusals are tested in the same order as in tSectionEditorRefusal, so both give the same reason
// when two apply.
int tSectionEditorCommand(tcDocument* doc, const std::wstring& command, int selectedRow) {
  tcLog::LogStr("CEditSections::OnCommandGeneric");
  kwLog(L"Command:%ls", command.c_str());
  if (!doc) return -1;
  if (!tToolHost().UserHasPrivilege(kPrivDTDEdit, doc)) {
    tToolMessage(teReportSeverity::Warning, Tr(kEditorPrivilegeRefusal), "MESSAGETITLE_WARNING");
    return -1;
  }
  if (tIsODBCDocument(doc)) {
    SectionsInfo(Tr(kEditorDatabaseRefusal));
    return -1;
  }
  const int n = doc->GetNumSections();
  // The row's section, not the one a document window shows.
  tcLanguage* selected = selectedRow >= 0 && selectedRow < n ? doc->GetSection(selectedRow) : nullptr;
  // A row out of range arrives as a null section, and tEditSection tells the user that none is
  // selected. The previews are refreshed whether or not the edit changed something.
  if (command == L"Edit") {
    tEditSection(doc, selected);
    tToolHost().RefreshAllPreviews();
  } else if (command == L"MoveUp") {
    // The selection follows the moved section: with row 2 selected, sections 2 and 1 are swapped
    // and 1 is returned. Row 0 has nothing above it and falls through to -1.
    if (selectedRow >= 1 && selectedRow < n && SwapSections(doc, selectedRow, selectedRow - 1)) {
      tcLog::LogStr("SwopSections:Done");
      return selectedRow - 1;
    }
  } else if (command == L"MoveDown") {
    if (selectedRow >= 0 && selectedRow + 1 < n && SwapSections(doc, selectedRow, selectedRow + 1)) {
      tcLog::LogStr("SwopSections:Done");
      return selectedRow + 1;
    }
  } else if (command == L"Delete") {
    tDeleteSection(doc, selected);
  } else if (command == L"Add") {
    tAddSection(doc);
  }
  // Edit, Delete, Add, an unknown command and a move that was not made all keep the selection.
  return -1;
}

std::wstring tSectionEditorRefusal(const tcDocument* doc) {
  if (!doc) return std::wstring();
  if (!tToolHost().UserHasPrivilege(kPrivDTDEdit, doc)) return Tr(kEditorPrivilegeRefusal);
  if (tIsODBCDocument(doc)) return Tr(kEditorDatabaseRefusal);
  return std::wstring();
}

bool tSectionEditorCommandApplies(const tcDocument* doc, const std::wstring& command, int selectedRow) {
  if (!doc) return false;
  // A TMX's sections are its languages, as its units hold them, an XLIFF
  // file's its files: none of a memory, an XLIFF or another XML document is
  // renamed, added, moved or deleted here (the operations refuse them).
  if (tDocIsGenericXML(doc)) return false;
  const int n = doc->GetNumSections();
  if (command == L"MoveUp") return selectedRow >= 1 && selectedRow < n;
  // With three sections, rows 0 and 1 can move down. The lower bound is needed because -1 (no row)
  // would pass the second test: -1 + 1 is 0.
  if (command == L"MoveDown") return selectedRow >= 0 && selectedRow + 1 < n;
  // The row is not looked at: with none selected Delete still applies, and tDeleteSection reports
  // the missing selection.
  if (command == L"Delete") return n > 1;
  return command == L"Edit" || command == L"Add";
}
