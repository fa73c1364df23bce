#pragma once
// Calls of the generated wrappers of the document-model classes that take a
// step more than one core call: cross-references by position and type,
// structure objects a script made and hands over, lookups of the element
// types and attributes that order items name, events held back by scripts
// and script handlers of events, configuration blocks of sort methods,
// password properties, and fetching an address.
#include <cstdint>
#include <string>

#include "lua/LuaRuntime.h"

class tcReferences;
class tcEntry;
class tcDTD;
class tcElement;
class tcAttribute;
class tcAttrList;
class tcLabelSet;
class tcRefType;
class tcRefLabelSet;
class tcSpecialType;
struct tcChildRelation;
class tcStyles;
class tcStyleAttribute;
class tcOrder;
class tcOrderItem;
class tcElementOrderItems;
class tcEvent;
class tcSort;
class tcSortMethod;
class tcProperties;
class tcProperty;

// Cross-references by position, by type and the n-th of a type.
int tlNumRefEntriesOfType(const tcReferences* refs, uint32_t type);
tcEntry* tlRefEntryOfType(const tcReferences* refs, uint32_t type, int n);
void tlRemoveRefEntryByIndex(tcReferences* refs, uint32_t i);
void tlSetRefSenseID(tcReferences* refs, uint32_t entryID, int j, uint32_t senseID);
void tlSetRefTypeByIndex(tcReferences* refs, int i, uint32_t type);

// Structure definitions.
bool tlRefTypeFits(const tcDTD* dtd, const tcRefType* type);  // ID above 0 and free
uint32_t tlAddNewRefType(tcDTD* dtd, const std::wstring& name);  // its ID, 0 when none
uint32_t tlUnusedRefTypeID(const tcDTD* dtd);
void tlAddRefLabelSetCopy(tcDTD* dtd, const tcRefLabelSet* set);
// An element type or attribute of a document's structure (the script's or
// any other open one's) goes as the structure editor removes it (its nodes
// and styles with it).
void tlDeleteElementType(lua_State* L, tcDTD* dtd, tcElement* e);
// Deletes the cross-reference type of that ID (none: nothing). The type of
// an open document is refused, with an error, while a cross-reference of
// that type remains in any of its entries, those not in memory included
// (the entries holding cross-references are loaded first; where they
// can't all be, the type stays): a deleted type would leave them pointing
// at a type the structure lacks, which the document server refuses to
// store.
void tlDeleteCrossRefType(lua_State* L, tcDTD* dtd, uint32_t id);
// The element type of doc deleted with its nodes and styles, each node's
// deletion judged first (tlRequireDeleteRight: an entry takes the right
// to delete entries and its check-out), raising at the first refused
// before anything changes; false when the type may not be deleted.
bool tlDeleteElementOf(lua_State* L, tcDocument* doc, tcElement* e);
void tlDeleteAttributeDef(lua_State* L, tcElement* e, tcAttribute* a);
// Refuses a document's structure (the script's or any other open one's),
// whose element types its nodes use.
void tlDestroyDTD(lua_State* L, tcDTD* dtd);
void tlAddChildRelationAt(tcElement* e, int index, const tcChildRelation* rel);
int tlChildIndexByName(const tcElement* e, const std::wstring& name);
bool tlMoveChildRelation(tcElement* e, int from, int to);
void tlSetChildFlags(tcElement* e, int i, int flags);
void tlSetAttributeIndex(tcAttribute* a, int index);
void tlDeleteLabelSetAt(tcAttrList* list, int i);
void tlInsertListItem(tcAttrList* list, int pos, uint32_t id, const std::wstring& text);
int tlLabelIndexFromID(const tcLabelSet* set, uint32_t id);
void tlSwopLabels(tcLabelSet* set, int i, int j);
bool tlSpecialIsSelected(const tcSpecialType* s, const tcAttribute* a);
void tlSpecialSelect(tcSpecialType* s, const tcAttribute* a, bool select);

// Styles and output orders.
tcStyleAttribute* tlFindAttributeStyle(const tcStyles* styles, const tcElement* e, const tcAttribute* a);
void tlRemoveAttributeStyles(tcStyles* styles, const tcAttribute* a);
void tlInitOrder(tcOrder* order, const tcDTD* dtd);
void tlRemoveAttributeOrder(tcOrder* order, const tcAttribute* a);
tcElement* tlOrderElementType(int32_t id);
tcAttribute* tlOrderAttribute(int32_t id);
tcOrderItem* tlNthElementItem(const tcElementOrderItems* items, int n);

// Events held back through the methods are given back at the end of the
// script run; Allow and Thaw give back only what the run took.
enum teEventHold { tlEventSuppress, tlEventAllow, tlEventFreeze, tlEventThaw };
void tlHoldEvent(tcEvent* evt, teEventHold what);
// A script's Trigger of the event with the arguments at stack places 2
// and 3: each must be nil or of the type the event's handlers take there
// (tsEventParams), or the script gets an error naming the event, the
// argument and both types, and no handler runs.
// A trigger held back (the event frozen, or a re-emit waiting for its
// pass) keeps the values the script passed alive until it is delivered or
// dropped (tcEventKeepAlive); one delivered or dropped on another thread
// gives them back on the GUI thread (its state's), before the next read or
// keep of them there and from the event loop.
void tlTriggerEvent(lua_State* L, tcEvent* evt);
// Whether a held-back trigger keeps the object that no live handle follows
// (delete refuses it meanwhile).
bool tlKeptByHeldTrigger(const void* p);
// Whether a script may copy from's handlers into to: their handlers take
// the same parameters, or from is a script's own event.
bool tlEventTakesAlike(const tcEvent* to, const tcEvent* from);
void tlReleaseEventHolds();
// Script handlers of events run on the GUI thread: triggers on other
// threads queue the call, delivered by the application's event loop (or by
// this call).
void tlInstallEventHook();
size_t tlDeliverQueuedEventCalls();

// Sorting: configuration blocks are nil or the address GetCfgData gave,
// with at most that block's size; anything else raises.
const void* tlCfgDataOf(const tcSortMethod* m);
int tlInitializeSort(lua_State* L, tcSort* sort, int lo, uint32_t size);
bool tlInitUsingCfgData(lua_State* L, tcSortMethod* m, int lo, uint32_t size);
void tlSetCfgData(lua_State* L, tcSortMethod* m, int lo, uint32_t size);
bool tlConfigureSort(tcSort* sort);  // false without user interaction

// Properties: a password property's value reads as "".
std::wstring tlPropertyText(const tcProperties* props, const std::wstring& path, const std::wstring& name,
                            const std::wstring& value);
std::wstring tlPropertyValue(const tcProperty& p);
std::wstring tlPropertyValueAt(const tcProperties* props, uint32_t index);
tcProperty* tlPropertyCopy(const tcProperties* props, uint32_t index);

// The content an http or https address names ("" and a log line on
// failure; any other scheme is refused, logged and raised as the script's
// error).
std::string tlFetch(lua_State* L, const std::string& url);
