#pragma once
// Every global event of the program, core and application alike, in one place
// so that names stay unique. Each comment gives the parameters (p1, p2) and,
// for the application's own events, the folder that triggers them.
#include <vector>

#include "fendcore/events/Event.h"

// --- Core events that scripts see as globals --------------------------------
extern tcEvent Evt_StylesChanged;               // style or previewed style set changed
extern tcEvent Evt_NodeDeleteFromDoc;           // p2 the node leaving the document
extern tcEvent Evt_NodeModified;                // p2 the node (preview/ sends (node, node))
extern tcEvent Evt_NodeInserted;                // p2 the inserted node
extern tcEvent Evt_NodeRemoved;                 // p1 the parent, p2 the removed node
extern tcEvent Evt_AttributeModified;           // p1 the node whose attribute changed
extern tcEvent Evt_EntryChanged;                // p1 the sender or null, p2 the entry
extern tcEvent Evt_LemmasInserted;              // p2 the section, or null
extern tcEvent Evt_LemmasResorted;              // p1 the section
extern tcEvent Evt_EntryPreDelete;              // p1 the sender, p2 the entry
extern tcEvent Evt_LemmaInserted;               // p1 the inserter, p2 the entry
extern tcEvent Evt_LemmaHomNumChanged;          // p2 the entry
extern tcEvent Evt_ElementChildRelationsChanged;  // (page, element) or both null
extern tcEvent Evt_ElementChildOrderChanged;    // (page, element)
extern tcEvent Evt_ElementChildRemoved;         // (page, null)
extern tcEvent Evt_ElementAttributesChanged;
extern tcEvent Evt_ElementAttributeDeleted;     // p2 the former index
extern tcEvent Evt_ElementAttributeRenamed;     // p2 the attribute
extern tcEvent Evt_ElementAttributeIDChanged;
extern tcEvent Evt_ElementRenamed;              // (page, type)
extern tcEvent Evt_ElementAdded;
extern tcEvent Evt_ElementDeleted;              // (page, type already out of the DTD)
extern tcEvent Evt_ElementsReordered;           // (page, null)
extern tcEvent Evt_EntityChanged;
extern tcEvent Evt_EntityRemoved;
extern tcEvent Evt_ListAdded;                   // p2 the list
extern tcEvent Evt_ListChanged;
extern tcEvent Evt_ListToBeRemoved;
extern tcEvent Evt_ListRemoved;
extern tcEvent Evt_ListItemRemoved;             // p1 the list, p2 the item ID
extern tcEvent Evt_ListItemRenamed;             // p1 the list, p2 the item ID
extern tcEvent Evt_ListOrderChanged;            // p1 the page, p2 the DTD
extern tcEvent Evt_LabelSetAdded;
extern tcEvent Evt_LabelSetChanged;
extern tcEvent Evt_LabelSetRemoved;
extern tcEvent Evt_LabelRemoved;                // p1 the label set, p2 the label ID
extern tcEvent Evt_LabelRenamed;
extern tcEvent Evt_DTDStructureHasChanged;

// --- Other core events ------------------------------------------------------
extern tcEvent Evt_NodePostRemove;              // after Evt_NodeRemoved, same parameters
extern tcEvent Evt_StyleSetAdded;               // (dialog, set)
extern tcEvent Evt_StyleSetDeleted;
extern tcEvent Evt_StyleSetRenamed;
extern tcEvent Evt_MasksChanged;
extern tcEvent Evt_OutputOrderChanged;
extern tcEvent Evt_SelectEntry;                 // p2 the node
// p1 the document, p2 the entries of a batch edit (const
// std::vector<tcEntry*>*), told before each of them is told one by one
// (tEntriesHaveChanged); p2 lives for the trigger only: never frozen.
extern tcEvent Evt_EntryBatch;
extern tcEvent Evt_DocumentLoaded;
extern tcEvent Evt_UserAdded;
extern tcEvent Evt_UserPurged;
extern tcEvent Evt_UserLogon;
extern tcEvent Evt_UserLogoff;
extern tcEvent Evt_PrivilegesChanged;           // p1 the user whose rights changed, p2 the document
extern tcEvent Evt_UserManagementStatusChanged;
extern tcEvent Evt_RefTypePreDelete;
extern tcEvent Evt_RefTypesChanged;
extern tcEvent Evt_RefLabelsChanged;
extern tcEvent Evt_PluginRegistered;            // suppressible during bulk registration
extern tcEvent Evt_PluginUnregistered;
extern tcEvent Evt_InterfaceLanguageChanged;
extern tcEventReemit Evt_CLang_SelectedNodeChanged;  // (window, node); owner section/
extern tcEvent Evt_DirtyStateChanged;
// p2 the entry whose check-out another session of a shared document took
// or gave back, as the document's IO heard of it (its status shown anew)
extern tcEvent Evt_CheckoutHeard;

// --- The application's own events -------------------------------------------
extern tcEvent Evt_CreateDoc;                   // (document manager, document); owner app/
extern tcEvent Evt_DeleteDoc;                   // (document manager, document); owner app/
extern tcEvent Evt_DeleteIO;                    // (main window, IO); owner frame/
extern tcEvent Evt_OptionsFontsChanged;         // owner app/
extern tcEvent Evt_OptionsLayoutChanged;        // owner frame/
extern tcEvent Evt_PreviewOptionChanged;        // owner frame/
extern tcEvent Evt_LinkedViewModeChanged;       // owner frame/
extern tcEvent Evt_IndexBy;                     // (toolbar, attribute); owner frame/
extern tcEvent Evt_ChangeIndexBy;               // (document, attribute) fired by tChangeIndexBy; owner frame/
extern tcEvent Evt_SpecialTypesChanged;         // (page, null); owner docconfig/
extern tcEvent& Evt_SpecialsChanged;            // the same object as Evt_SpecialTypesChanged
extern tcEvent Evt_LangSelector_Changed;        // owner common/

// --- Groups -----------------------------------------------------------------
// The structure events: element, attribute, child, entity, list and label
// events and Evt_DTDStructureHasChanged.
extern tcEventGroup g_EvtGroupDTD;
// The events a document load would otherwise flood: node inserted, modified,
// deleted from the document, attribute modified, lemma inserted, lemmas
// inserted and homograph number changed.
extern tcEventGroup g_EvtGroupDocLoad;
// The events after which what the user may do can have changed: log-on,
// log-off, changed privileges, user management turned on or off (a window
// that greys what his rights refuse follows them).
extern tcEventGroup g_EvtGroupRights;

void tDTDEventsSuppress();
void tDTDEventsAllow();
void tDocLoadEventsSuppress();
void tDocLoadEventsAllow();

// --- Lookup -----------------------------------------------------------------
struct tsNamedEvent {
  const char* name;
  tcEvent* event;
  bool scriptGlobal;  // one of the core globals that scripts read and assign
};
// Every event above under its variable name (the alias included).
const std::vector<tsNamedEvent>& tGetNamedEvents();
// The event of that variable name, or null.
tcEvent* tFindEvent(const char* name);
