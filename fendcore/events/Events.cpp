#include "fendcore/events/Events.h"

#include <cstring>

// Each event with what its handlers take for p1 and p2 (tsEventParams):
// the script API's type of the object they read there, "" where a script
// gives nil. An event without the two takes nil for both from a script.
#define NOMYRA_EVENT(type, name, ...) type name(#name, tsEventParams{__VA_ARGS__})

NOMYRA_EVENT(tcEvent, Evt_StylesChanged, "tcDocument", "");
NOMYRA_EVENT(tcEvent, Evt_NodeDeleteFromDoc, "", "tcNode");
NOMYRA_EVENT(tcEvent, Evt_NodeModified, "tcNode", "tcNode");
NOMYRA_EVENT(tcEvent, Evt_NodeInserted, "", "tcNode");
NOMYRA_EVENT(tcEvent, Evt_NodeRemoved, "tcNode", "tcNode");
NOMYRA_EVENT(tcEvent, Evt_AttributeModified, "tcNode", "");
NOMYRA_EVENT(tcEvent, Evt_EntryChanged, "", "tcEntry");
NOMYRA_EVENT(tcEvent, Evt_LemmasInserted, "", "tcLanguage");
NOMYRA_EVENT(tcEvent, Evt_LemmasResorted, "tcLanguage", "");
NOMYRA_EVENT(tcEvent, Evt_EntryPreDelete, "", "tcEntry");
NOMYRA_EVENT(tcEvent, Evt_LemmaInserted, "", "tcEntry");
NOMYRA_EVENT(tcEvent, Evt_LemmaHomNumChanged, "", "tcEntry");
NOMYRA_EVENT(tcEvent, Evt_ElementChildRelationsChanged, "", "tcElement");
NOMYRA_EVENT(tcEvent, Evt_ElementChildOrderChanged, "", "tcElement");
NOMYRA_EVENT(tcEvent, Evt_ElementChildRemoved, "", "");
NOMYRA_EVENT(tcEvent, Evt_ElementAttributesChanged, "", "tcElement");
NOMYRA_EVENT(tcEvent, Evt_ElementAttributeDeleted, "tcElement", "");
NOMYRA_EVENT(tcEvent, Evt_ElementAttributeRenamed, "tcElement", "tcAttribute");
NOMYRA_EVENT(tcEvent, Evt_ElementAttributeIDChanged, "tcAttribute", "");
NOMYRA_EVENT(tcEvent, Evt_ElementRenamed, "", "tcElement");
NOMYRA_EVENT(tcEvent, Evt_ElementAdded, "", "tcElement");
NOMYRA_EVENT(tcEvent, Evt_ElementDeleted, "", "tcElement");
NOMYRA_EVENT(tcEvent, Evt_ElementsReordered, "", "");
NOMYRA_EVENT(tcEvent, Evt_EntityChanged, "", "tcEntity");
NOMYRA_EVENT(tcEvent, Evt_EntityRemoved, "", "tcEntity");
NOMYRA_EVENT(tcEvent, Evt_ListAdded, "", "tcAttrList");
NOMYRA_EVENT(tcEvent, Evt_ListChanged, "tcAttrList", "");
NOMYRA_EVENT(tcEvent, Evt_ListToBeRemoved, "", "tcAttrList");
NOMYRA_EVENT(tcEvent, Evt_ListRemoved, "", "");
NOMYRA_EVENT(tcEvent, Evt_ListItemRemoved, "tcAttrList", "");
NOMYRA_EVENT(tcEvent, Evt_ListItemRenamed, "tcAttrList", "");
NOMYRA_EVENT(tcEvent, Evt_ListOrderChanged, "", "tcDTD");
NOMYRA_EVENT(tcEvent, Evt_LabelSetAdded, "", "tcLabelSet");
NOMYRA_EVENT(tcEvent, Evt_LabelSetChanged, "", "tcLabelSet");
NOMYRA_EVENT(tcEvent, Evt_LabelSetRemoved, "", "tcLabelSet");
NOMYRA_EVENT(tcEvent, Evt_LabelRemoved, "tcLabelSet", "");
NOMYRA_EVENT(tcEvent, Evt_LabelRenamed, "tcLabelSet", "");
NOMYRA_EVENT(tcEvent, Evt_DTDStructureHasChanged, "tcDocument", "tcDTD");
NOMYRA_EVENT(tcEvent, Evt_NodePostRemove);
NOMYRA_EVENT(tcEvent, Evt_StyleSetAdded);
NOMYRA_EVENT(tcEvent, Evt_StyleSetDeleted);
NOMYRA_EVENT(tcEvent, Evt_StyleSetRenamed);
NOMYRA_EVENT(tcEvent, Evt_MasksChanged);
NOMYRA_EVENT(tcEvent, Evt_OutputOrderChanged);
NOMYRA_EVENT(tcEvent, Evt_SelectEntry);
NOMYRA_EVENT(tcEvent, Evt_EntryBatch);
NOMYRA_EVENT(tcEvent, Evt_DocumentLoaded);
NOMYRA_EVENT(tcEvent, Evt_UserAdded);
NOMYRA_EVENT(tcEvent, Evt_UserPurged);
NOMYRA_EVENT(tcEvent, Evt_UserLogon);
NOMYRA_EVENT(tcEvent, Evt_UserLogoff);
NOMYRA_EVENT(tcEvent, Evt_PrivilegesChanged);
NOMYRA_EVENT(tcEvent, Evt_UserManagementStatusChanged);
NOMYRA_EVENT(tcEvent, Evt_RefTypePreDelete);
NOMYRA_EVENT(tcEvent, Evt_RefTypesChanged);
NOMYRA_EVENT(tcEvent, Evt_RefLabelsChanged);
NOMYRA_EVENT(tcEvent, Evt_PluginRegistered);
NOMYRA_EVENT(tcEvent, Evt_PluginUnregistered);
NOMYRA_EVENT(tcEvent, Evt_InterfaceLanguageChanged);
NOMYRA_EVENT(tcEventReemit, Evt_CLang_SelectedNodeChanged);
NOMYRA_EVENT(tcEvent, Evt_DirtyStateChanged);
NOMYRA_EVENT(tcEvent, Evt_CheckoutHeard);
NOMYRA_EVENT(tcEvent, Evt_CreateDoc);
NOMYRA_EVENT(tcEvent, Evt_DeleteDoc);
NOMYRA_EVENT(tcEvent, Evt_DeleteIO);
NOMYRA_EVENT(tcEvent, Evt_OptionsFontsChanged);
NOMYRA_EVENT(tcEvent, Evt_OptionsLayoutChanged);
NOMYRA_EVENT(tcEvent, Evt_PreviewOptionChanged);
NOMYRA_EVENT(tcEvent, Evt_LinkedViewModeChanged);
NOMYRA_EVENT(tcEvent, Evt_IndexBy);
NOMYRA_EVENT(tcEvent, Evt_ChangeIndexBy);
NOMYRA_EVENT(tcEvent, Evt_SpecialTypesChanged);
NOMYRA_EVENT(tcEvent, Evt_LangSelector_Changed);
#undef NOMYRA_EVENT

// A second name for the same object, not a second event: a handler added through either name is
// called by triggers through both, and GetName returns "Evt_SpecialTypesChanged".
tcEvent& Evt_SpecialsChanged = Evt_SpecialTypesChanged;

// The event groups every listener joins.
tcEventGroup g_EvtGroupDTD{
    &Evt_ElementChildRelationsChanged, &Evt_ElementChildOrderChanged, &Evt_ElementChildRemoved,
    &Evt_ElementAttributesChanged, &Evt_ElementAttributeDeleted, &Evt_ElementAttributeRenamed,
    &Evt_ElementAttributeIDChanged, &Evt_ElementRenamed, &Evt_ElementAdded, &Evt_ElementDeleted,
    &Evt_ElementsReordered, &Evt_EntityChanged, &Evt_EntityRemoved, &Evt_ListAdded,
    &Evt_ListChanged, &Evt_ListToBeRemoved, &Evt_ListRemoved, &Evt_ListItemRemoved,
    &Evt_ListItemRenamed, &Evt_ListOrderChanged, &Evt_LabelSetAdded, &Evt_LabelSetChanged,
    &Evt_LabelSetRemoved, &Evt_LabelRemoved, &Evt_LabelRenamed, &Evt_DTDStructureHasChanged};

// The events a document's load holds back.
tcEventGroup g_EvtGroupDocLoad{&Evt_NodeInserted,     &Evt_NodeModified,     &Evt_NodeDeleteFromDoc,
                               &Evt_AttributeModified, &Evt_LemmaInserted,   &Evt_LemmasInserted,
                               &Evt_LemmaHomNumChanged};

// The events after which the user may do more or less.
tcEventGroup g_EvtGroupRights{&Evt_UserLogon, &Evt_UserLogoff, &Evt_PrivilegesChanged,
                              &Evt_UserManagementStatusChanged};

// Raises the suppression count of each event in the group by one, so calls nest: after two calls
// here and one tDTDEventsAllow the count is 1 and triggers are still dropped. An event that was
// also suppressed on its own keeps that extra count.
void tDTDEventsSuppress() { g_EvtGroupDTD.SuppressAll(); }
// Must pair with one tDTDEventsSuppress. Nothing is replayed, because suppressed triggers are
// dropped and not queued, so listeners learn of changes made meanwhile only through a later
// trigger. A surplus call does nothing at count zero, but it would end a suppression that another
// caller still relies on.
void tDTDEventsAllow() { g_EvtGroupDTD.AllowAll(); }
// The two groups share no event, so this leaves the structure events active; a caller that wants
// both silent has to make both calls, and both matching releases.
void tDocLoadEventsSuppress() { g_EvtGroupDocLoad.SuppressAll(); }
// Lowers each count by one. Triggers dropped during the load are not delivered now, so views that
// depend on these events must be refreshed by other means.
void tDocLoadEventsAllow() { g_EvtGroupDocLoad.AllowAll(); }

const std::vector<tsNamedEvent>& tGetNamedEvents() {
  static const std::vector<tsNamedEvent> s_events = {
      {"Evt_StylesChanged", &Evt_StylesChanged, true},
      {"Evt_NodeDeleteFromDoc", &Evt_NodeDeleteFromDoc, true},
      {"Evt_NodeModified", &Evt_NodeModified, true},
      {"Evt_NodeInserted", &Evt_NodeInserted, true},
      {"Evt_NodeRemoved", &Evt_NodeRemoved, true},
      {"Evt_AttributeModified", &Evt_AttributeModified, true},
      {"Evt_EntryChanged", &Evt_EntryChanged, true},
      {"Evt_LemmasInserted", &Evt_LemmasInserted, true},
      {"Evt_LemmasResorted", &Evt_LemmasResorted, true},
      {"Evt_EntryPreDelete", &Evt_EntryPreDelete, true},
      {"Evt_LemmaInserted", &Evt_LemmaInserted, true},
      {"Evt_LemmaHomNumChanged", &Evt_LemmaHomNumChanged, true},
      {"Evt_ElementChildRelationsChanged", &Evt_ElementChildRelationsChanged, true},
      {"Evt_ElementChildOrderChanged", &Evt_ElementChildOrderChanged, true},
      {"Evt_ElementChildRemoved", &Evt_ElementChildRemoved, true},
      {"Evt_ElementAttributesChanged", &Evt_ElementAttributesChanged, true},
      {"Evt_ElementAttributeDeleted", &Evt_ElementAttributeDeleted, true},
      {"Evt_ElementAttributeRenamed", &Evt_ElementAttributeRenamed, true},
      {"Evt_ElementAttributeIDChanged", &Evt_ElementAttributeIDChanged, true},
      {"Evt_ElementRenamed", &Evt_ElementRenamed, true},
      {"Evt_ElementAdded", &Evt_ElementAdded, true},
      {"Evt_ElementDeleted", &Evt_ElementDeleted, true},
      {"Evt_ElementsReordered", &Evt_ElementsReordered, true},
      {"Evt_EntityChanged", &Evt_EntityChanged, true},
      {"Evt_EntityRemoved", &Evt_EntityRemoved, true},
      {"Evt_ListAdded", &Evt_ListAdded, true},
      {"Evt_ListChanged", &Evt_ListChanged, true},
      {"Evt_ListToBeRemoved", &Evt_ListToBeRemoved, true},
      {"Evt_ListRemoved", &Evt_ListRemoved, true},
      {"Evt_ListItemRemoved", &Evt_ListItemRemoved, true},
      {"Evt_ListItemRenamed", &Evt_ListItemRenamed, true},
      {"Evt_ListOrderChanged", &Evt_ListOrderChanged, true},
      {"Evt_LabelSetAdded", &Evt_LabelSetAdded, true},
      {"Evt_LabelSetChanged", &Evt_LabelSetChanged, true},
      {"Evt_LabelSetRemoved", &Evt_LabelSetRemoved, true},
      {"Evt_LabelRemoved", &Evt_LabelRemoved, true},
      {"Evt_LabelRenamed", &Evt_LabelRenamed, true},
      {"Evt_DTDStructureHasChanged", &Evt_DTDStructureHasChanged, true},
      {"Evt_NodePostRemove", &Evt_NodePostRemove, false},
      {"Evt_StyleSetAdded", &Evt_StyleSetAdded, false},
      {"Evt_StyleSetDeleted", &Evt_StyleSetDeleted, false},
      {"Evt_StyleSetRenamed", &Evt_StyleSetRenamed, false},
      {"Evt_MasksChanged", &Evt_MasksChanged, false},
      {"Evt_OutputOrderChanged", &Evt_OutputOrderChanged, false},
      {"Evt_SelectEntry", &Evt_SelectEntry, false},
      {"Evt_EntryBatch", &Evt_EntryBatch, false},
      {"Evt_DocumentLoaded", &Evt_DocumentLoaded, false},
      {"Evt_UserAdded", &Evt_UserAdded, false},
      {"Evt_UserPurged", &Evt_UserPurged, false},
      {"Evt_UserLogon", &Evt_UserLogon, false},
      {"Evt_UserLogoff", &Evt_UserLogoff, false},
      {"Evt_PrivilegesChanged", &Evt_PrivilegesChanged, false},
      {"Evt_UserManagementStatusChanged", &Evt_UserManagementStatusChanged, false},
      {"Evt_RefTypePreDelete", &Evt_RefTypePreDelete, false},
      {"Evt_RefTypesChanged", &Evt_RefTypesChanged, false},
      {"Evt_RefLabelsChanged", &Evt_RefLabelsChanged, false},
      {"Evt_PluginRegistered", &Evt_PluginRegistered, false},
      {"Evt_PluginUnregistered", &Evt_PluginUnregistered, false},
      {"Evt_InterfaceLanguageChanged", &Evt_InterfaceLanguageChanged, false},
      {"Evt_CLang_SelectedNodeChanged", &Evt_CLang_SelectedNodeChanged, false},
      {"Evt_DirtyStateChanged", &Evt_DirtyStateChanged, false},
      {"Evt_CheckoutHeard", &Evt_CheckoutHeard, false},
      {"Evt_CreateDoc", &Evt_CreateDoc, false},
      {"Evt_DeleteDoc", &Evt_DeleteDoc, false},
      {"Evt_DeleteIO", &Evt_DeleteIO, false},
      {"Evt_OptionsFontsChanged", &Evt_OptionsFontsChanged, false},
      {"Evt_OptionsLayoutChanged", &Evt_OptionsLayoutChanged, false},
      {"Evt_PreviewOptionChanged", &Evt_PreviewOptionChanged, false},
      {"Evt_LinkedViewModeChanged", &Evt_LinkedViewModeChanged, false},
      {"Evt_IndexBy", &Evt_IndexBy, false},
      {"Evt_ChangeIndexBy", &Evt_ChangeIndexBy, false},
      {"Evt_SpecialTypesChanged", &Evt_SpecialTypesChanged, false},
      {"Evt_SpecialsChanged", &Evt_SpecialTypesChanged, false},
      {"Evt_LangSelector_Changed", &Evt_LangSelector_Changed, false},
  };
  return s_events;
}

// Looks up the exact, case-sensitive name including its prefix: "Evt_NodeModified" is found,
// "NodeModified" is not. A null or unknown name gives null, so the caller must test the result
// before using it. Both names of the shared specials event return the same pointer.
tcEvent* tFindEvent(const char* name) {
  if (!name) return nullptr;
  // A linear search over the rows, comparing text at each step, so code that triggers often should
  // keep the returned pointer; the event is a global and its address does not change.
  for (const auto& e : tGetNamedEvents())
    if (std::strcmp(e.name, name) == 0) return e.event;
  return nullptr;
}
