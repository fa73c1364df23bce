#pragma once
// The entry-editing part of a section window: new entries (the side
// panel's new-entry button and the new-entry dialog), duplicates and
// deletions (the delete button and the deletions other code asks for),
// moving through the list, web searches, copying the entry as text, the
// incomplete flag, the entry script, and the window's reactions to edited
// values and headwords (EntryEditPart.cpp). It registers the entry
// commands it runs (navigation, the entry script) in the command registry.
// Its buttons follow the selection and the user's rights.
#include <string>
#include <vector>

#include "section/ui/SectionPart.h"

class wxCommandEvent;
class tcAttribute;
class tcEntry;
class tcNode;

class CAttributesPart;
class CEntryListPart;
class CPreviewPart;

class CEntryEditPart : public CSectionPart {
 public:
  // attributes: asked whether the edited node may be left, and set the
  // entry's flags; entries: the list the edits show in (its focus, its
  // first column); preview: the entry as text.
  CEntryEditPart(CSection& host, CAttributesPart& attributes, CEntryListPart& entries, CPreviewPart& preview);
  ~CEntryEditPart() override;

  // Binds the side panel's new and delete buttons (once the window made
  // them): they run Entry > New entry and Entry > Delete on the window.
  void BindEvents();

  // Creates entries from the new-entry dialog; headword fills its first
  // field. One entry per line of the dialog's multi-line field. A user who
  // may not add entries, and a window on the document's root, are told the
  // refusal of Entry > New entry instead.
  void EntryNew(const std::wstring& headword);
  // After an entry went into the section: homonym numbers, list rows,
  // selection.
  void OnInsertNewLemma(tcEntry* entry);
  void EntryDuplicate();

  // Checks the delete privilege and deletes the entry; silent asks nothing.
  bool EntryDelete(tcEntry* entry, bool silent);
  // The selected entry, after the confirmations; false when nothing was
  // deleted.
  bool EntryDeleteSelected();
  // The entry of the window's document with the ID (EntryDelete); false
  // when it has none such or nothing was deleted.
  bool EntryDeleteByID(uint32_t id, bool silent);
  // Deletes without the privilege check (the caller checked it).
  bool EntryDeleteInternal(tcEntry* entry, bool silent);

  // Moving through the list's rows.
  void EntryFirst();
  void EntryPrevious();
  void EntryNext();
  void EntryLast();

  void EntryWebSearch();
  void EntryWebImageSearch();
  void CopySelectedArticleToClipboard();
  // The clipboard gets the selected entry's XML.
  void CopyEntryXML();
  void LemmaToggleIncomplete();
  // Runs "Entry.lua" of the application folder on the selected entry.
  void RunEntryScript();

  // After a value of node (inside entry) was changed through the window.
  void OnAttributeEdited(tcEntry* entry, tcNode* node, tcAttribute* attr);
  // A headword changed: the section re-sorts and renumbers, the list moves
  // the row.
  void LemmaSignHasChanged(tcEntry* entry);
  void OnLemmaSignHasChanged(tcEntry* entry, const std::vector<tcEntry*>& affected, bool resortAll);
  // The part of OnAttributeEdited for a changed headword.
  void CheckIfLemmaSignEdited(tcNode* node, tcAttribute* attr);
  // The new and delete buttons follow their commands' rules on the window
  // (the user's rights, the selection).
  void ApplyPrivileges();

 private:
  CAttributesPart& m_Attributes;
  CEntryListPart& m_Entries;
  CPreviewPart& m_Preview;
  void OnDocumentEvent(tcEvent* evt, void* p1, void* p2) override;
  // Whether the button's command may run on the window; runs it there, as
  // chosen by the user.
  bool ButtonCommandEnabled(const char* name) const;
  void RunButtonCommand(const char* name);
  void SelectListRow(int row);
  void Navigate(int where, const char* scopeName);
  void WebSearchSelected(bool images);
  void RegisterCommands();
};
