#pragma once
// The entities of a document's structure as the Entities page edits them:
// new names, the entities file ("Entities.ent") written and read.
//
// Logic only (wxBase); the page is docconfig/ui/Entities.h.
#include <string>

class tcDocument;
class tcDTD;
class tcEntity;
class tiReportMessages;

// "-" when no entity has that name, else the first of "-2", "-3", ... that
// none has.
std::wstring tNewEntityName(const tcDTD* dtd);

// The Entities page's changes of the structure's entities, and the load
// below: each takes the user's right to change the structure (tCanEditDTD);
// without it he is told why and nothing changes.
//
// A new entity named tNewEntityName, its value empty; null when refused.
tcEntity* tAddNewEntity(tcDocument* doc);
// The entity told gone (Evt_EntityRemoved, from sender), then deleted; the
// document marked dirty.
bool tRemoveEntity(tcDocument* doc, tcEntity* entity, void* sender);
// The entity's name or value as typed (the caller sends the notices).
bool tSetEntityName(tcDocument* doc, tcEntity* entity, const std::wstring& name);
bool tSetEntityValue(tcDocument* doc, tcEntity* entity, const std::wstring& value);

// The entities file: an XML declaration, then one "<!ENTITY name "value">"
// line per entity in structure order, UTF-8. Names and values are escaped
// for XML and every "%" of a value is written "&#x25;" (a "%" would start a
// parameter entity). An entity named "-" (a new one not yet named) and the
// five predefined XML entities are left out.
std::string tEntitiesFileText(const tcDTD* dtd);
// Written whole through the atomic write; a file replaced that had other
// names (hard links) is told of through messages. error, when given, gets
// why the file could not be written.
bool tSaveEntitiesFile(const tcDTD* dtd, const std::wstring& path, tiReportMessages& messages,
                       std::wstring* error = nullptr);

// The longest entity value a load takes, in characters once expanded.
constexpr size_t kwMAX_LOADED_ENTITY_VALUE = 64 * 1024;

// Reads the "<!ENTITY name "value">" lines of a file (one a line; other
// lines are passed over) and adds each entity, its value expanded against
// the structure's entities, the predefined ones and character references.
// A value that expands past kwMAX_LOADED_ENTITY_VALUE is skipped with a
// warning. With at least one entity loaded: the structure notice and the
// document marked dirty. The number loaded, -1 when the file can't be read
// or the load is refused.
int tLoadEntitiesFile(tcDocument* doc, const std::wstring& path);
