#pragma once
// Online publishing's settings: the local preferences under
// "/Exporters/OnlinePublishing", the document properties "OnlinePublishing"
// with their numbered profiles, the default replacement table of the search
// index, and the reading of the preferences into the settings record.
#include <map>
#include <string>
#include <vector>

struct SOnlineExportOptions;
class tcAttribute;
class tcDocument;
class tcProperties;

namespace tcOnlineExportController {
// Declares the local settings on the preference store, in listing order.
// documentsFolder is the user's documents folder (the output folder's
// default is "_zvOnlinePublishExport_" inside it).
void InitLocalSettings(tcProperties* store, const std::wstring& documentsFolder);
// Declares the document properties on the document's own property set
// (nothing for a null document or property set).
void InitDocumentProperties(tcProperties* props, tcDocument* doc);
// The default of the "Replacements" settings: one CSV line per pair.
std::wstring DefaultReplacementsString();
// Sets the default pairs into map, keeping other keys.
void GetDefaultReplacements(std::map<std::wstring, std::wstring>& map);
}  // namespace tcOnlineExportController

// The settings groups.
extern const wchar_t* const kOnlineGroup;         // "/Exporters/OnlinePublishing"
extern const wchar_t* const kOnlineGroupSounds;   // …/Sounds
extern const wchar_t* const kOnlineGroupIndexGen; // …/IndexGen
extern const wchar_t* const kOnlineGroupTables;   // …/Tables
extern const wchar_t* const kOnlineGroupHTMLGen;  // …/HTMLGen
extern const wchar_t* const kOnlineGroupOnExport; // …/Events/OnExport/

// Splits text into lines (CR LF, LF CR, LF and CR all end a line) and
// appends each non-empty line the list does not hold yet.
void tGetLines(const std::wstring& text, std::vector<std::wstring>& lines);
// Sets map[first] = second for every line of two CSV fields; other lines
// are skipped.
void tParseReplacementLines(const std::wstring& text, std::map<std::wstring, std::wstring>& map);
// Reads every local setting into the record; a missing setting keeps the
// member's value.
void tReadOnlineSettings(SOnlineExportOptions& record, tcProperties* store);
// Whether the field starts out of the search index: NDATA, automatic,
// media and bookkeeping fields, "xml:lang", and notes fields.
bool tIsDefaultOnlineExclusion(const tcDocument* doc, const tcAttribute* a);
// Rebuilds the record's excluded fields from the unchecked ones, logging
// "<element>::<attribute>: EXCLUDE" or "…: INCLUDE" for every field of the
// structure, in structure order.
void tSetOnlineExclusions(SOnlineExportOptions& record, const tcDocument* doc,
                          const std::vector<const tcAttribute*>& unchecked);
