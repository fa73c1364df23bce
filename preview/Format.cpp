/*
 * Carries a section's format record between the settings store, the export options and the two
 * renderers of a single entry. Loading and saving first resolve a store group from the IO and the
 * section node, then read or write the keys there; loading also fits the label set map to the
 * document's structure and may set a termbase's index-by attribute. Rendering copies the record
 * into export options, points an exporter at a generator and collects the generator's output.
 * State outlives a call in two places: the deletion handler for index-by choices, registered once,
 * and the mutex that admits one Entry2HTML call at a time.
 */
#include "preview/Format.h"

#include <algorithm>

#include "common/DatasourceSettings.h"
#include "common/DocumentHelpers.h"
#include "common/Privileges.h"
#include "common/HtmlPages.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Event.h"
#include "fendcore/events/Events.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/search/Search.h"
#include "fendcore/settings/Config.h"
#include "fendcore/work/Locks.h"
#include "fendcore/app/AppContext.h"

void tInitSectionFormat(SFormat& f) {
  // Resets the whole record first, so the lines below name only the departures from the struct's
  // defaults: usernames and hyperlinks go from false to true, tilde expansion from true to false.
  f = SFormat();
  f.bUsernames = true;
  f.bHyperlink = true;
  f.bExpandTildes = false;
}

// Five members travel: the notes flag, the exclusion list, the two hidden-field lists and the Lua
// switch. The lists are overwritten, so anything a caller adds to them must be added after this
// call.
void FillInSettingsFromFormatSettings(SExportOptions& options, const SFormat& format) {
  options.bNotes = format.ExportOptions.bNotes;
  options.apExclude = format.ExportOptions.apExclude;
  options.apHiddenFromReader = format.ExportOptions.apHiddenFromReader;
  options.apHiddenByRights = format.ExportOptions.apHiddenByRights;
  options.bNoLuaTransforms = format.ExportOptions.bNoLuaTransforms;
}

void tApplyFormatToOptions(SExportOptions& options, const SFormat& format) {
  // Members of options not named here keep what the caller put there. The record's
  // nReferenceLabelSet is not carried over.
  FillInSettingsFromFormatSettings(options, format);
  options.LSMap = format.LabelSetMap;
  options.bExpandTildes = format.bExpandTildes;
  options.bTimestamps = format.bTimestamps;
  options.bUsernames = format.bUsernames;
  options.bEntities = format.bEntities;
  options.bNoTransforms = format.bNoTransforms;
  options.bHyperlink = format.bHyperlink;
  options.bIncompleteMarker = format.bIncompleteMarker;
  options.bFrequency = format.bFrequency;
}

namespace {

// A null node counts as the first section, so loading without a section can still restore a
// termbase's index-by choice.
bool IsFirstSectionOrNone(const tcNode* sectionNode) { return !sectionNode || sectionNode->FindOurIndex() == 0; }

bool ReadBool(tcConfig& cfg, const wchar_t* key, bool def) {
  bool v = def;
  cfg.Read(wxString(key), &v, def);
  return v;
}

}  // namespace

namespace {
std::vector<tcAttribute*> TermAttributes(const tcDocument* doc);
}

bool tLoadSectionSettings(tcConfig* settings, tcDocument* doc, const tcIO* io, const tcNode* sectionNode,
                          tsSectionSettings& s) {
  std::wstring group;
  // Fails before the store is touched, which leaves s as the caller filled it.
  if (!GetPerDatasourceSettingsPath(io, group, sectionNode)) return false;
  return tLoadSectionSettingsFrom(settings, group, doc, sectionNode, s);
}

bool tLoadSectionSettingsFrom(tcConfig* settings, const std::wstring& group, tcDocument* doc,
                              const tcNode* sectionNode, tsSectionSettings& s) {
  tcConfig* cfg = settings;
  if (!cfg || group.empty()) return false;
  // Moves the store's current group and does not restore it; the relative keys below depend on it,
  // and so does whatever the caller reads next from the same store.
  cfg->SetPath(wxString(group));
  s.bSearchCaseSensitive = ReadBool(*cfg, L"SearchCaseSensitive", false);
  s.bSearchWholeWordOnly = ReadBool(*cfg, L"SearchWholeWordOnly", false);
  s.bSearchRegEx = ReadBool(*cfg, L"SearchRegEx", false);
  long ref = 0;
  cfg->Read(wxT("FormatReferenceLabelSet"), &ref, 0L);
  s.format.nReferenceLabelSet = static_cast<int>(ref);
  s.format.bEntities = ReadBool(*cfg, L"FormatEntities", true);
  // Not a stored key: a load sets it to true whatever the record held before.
  s.format.bIncompleteMarker = true;
  s.format.bFrequency = ReadBool(*cfg, L"FormatFrequency", false);
  s.format.bTimestamps = ReadBool(*cfg, L"FormatTimestamps", false);
  s.format.bUsernames = ReadBool(*cfg, L"FormatUsernames", true);
  s.format.ExportOptions.bNotes = ReadBool(*cfg, L"ShowNotes", true);
  // The fallback is the value already in s, so a missing key keeps the caller's setting, while the
  // keys above fall back to constants.
  s.bShowHeadwordPreview = ReadBool(*cfg, L"ShowHeadwordPreview", s.bShowHeadwordPreview);
  long maxEntries = 100;
  cfg->Read(wxT("MaxPreviewEntries"), &maxEntries, 100L);
  s.nMaxPreviewEntries = static_cast<int>(maxEntries);

  // Has to come after the stored key was read, because a termbase overrides even a stored true.
  if (doc && tIsTermDocument(doc)) {
    s.bShowHeadwordPreview = false;
    if (IsFirstSectionOrNone(sectionNode)) {
      wxString stored;
      cfg->Read(wxT("IndexBy"), &stored, wxString());
      tcAttribute* found = nullptr;
      // The loop does not stop at a match: if two term attributes belong to elements of the stored
      // name, the later one is taken. An empty stored name matches nothing.
      for (tcAttribute* a : TermAttributes(doc))
        if (!stored.empty() && a->GetOwnerElement()->GetName() == stored.ToStdWstring()) found = a;
      // An unknown or missing name leaves the document's present index-by choice alone.
      if (found) tSetIndexByOfDocument(doc, found);
    }
  }
  wxString map;
  cfg->Read(wxT("FormatLabelSetMap"), &map, wxString());
  s.format.LabelSetMap.SetFromString(map.ToStdWstring());
  // Runs after the string was read, so lists that the stored map did not mention get a value too.
  // Without a document the map stays as stored.
  if (doc) tCheckSelectedLabelSetValidity(doc->GetDTD(), s.format.LabelSetMap);
  return true;
}

bool tSaveSectionSettings(tcConfig* settings, const tcIO* io, const tcNode* sectionNode, const tsSectionSettings& s) {
  std::wstring group;
  if (!GetPerDatasourceSettingsPath(io, group, sectionNode)) return false;
  return tSaveSectionSettingsTo(settings, group, sectionNode, s);
}

bool tSaveSectionSettingsTo(tcConfig* settings, const std::wstring& group, const tcNode* sectionNode,
                            const tsSectionSettings& s) {
  tcConfig* cfg = settings;
  if (!cfg || group.empty()) return false;
  cfg->SetPath(wxString(group));
  cfg->Write(wxT("SearchCaseSensitive"), s.bSearchCaseSensitive);
  cfg->Write(wxT("SearchWholeWordOnly"), s.bSearchWholeWordOnly);
  cfg->Write(wxT("SearchRegEx"), s.bSearchRegEx);
  cfg->Write(wxT("FormatReferenceLabelSet"), static_cast<long>(s.format.nReferenceLabelSet));
  cfg->Write(wxT("FormatLabelSetMap"), wxString(s.format.LabelSetMap.GetConfigString()));
  cfg->Write(wxT("FormatEntities"), s.format.bEntities);
  cfg->Write(wxT("FormatFrequency"), s.format.bFrequency);
  cfg->Write(wxT("FormatTimestamps"), s.format.bTimestamps);
  cfg->Write(wxT("FormatUsernames"), s.format.bUsernames);
  cfg->Write(wxT("ShowNotes"), s.format.ExportOptions.bNotes);
  // The index-by choice belongs to the document and not to s, so it is fetched through the section
  // node.
  tcAttribute* indexBy = tIndexByOf(sectionNode ? tGetNodeDoc(sectionNode) : nullptr);
  // When the condition fails the key is left alone and not removed, so an earlier stored name
  // survives the save.
  if (IsFirstSectionOrNone(sectionNode) && indexBy && indexBy->GetOwnerElement())
    cfg->Write(wxT("IndexBy"), wxString(indexBy->GetOwnerElement()->GetName()));
  cfg->Flush();
  return true;
}

namespace {
// The term attributes of a termbase whose element and attribute exist.
std::vector<tcAttribute*> TermAttributes(const tcDocument* doc) {
  std::vector<tcAttribute*> out;
  const tcDTD* dtd = doc ? doc->GetDTD() : nullptr;
  const tcSpecialType* terms = dtd ? dtd->FindSpecial(SPECIAL_TERM_TERM) : nullptr;
  if (!terms) return out;
  // Keeps the order of the special type's list, which tDefaultIndexBy relies on when it takes the
  // first item. Entries whose element or attribute is gone from the structure are skipped.
  for (const tcAttributeDesc& d : terms->aDesc) {
    tcElement* e = dtd->FindElementByID(d.element_id);
    if (tcAttribute* a = e ? e->FindAttributeByID(d.attr_id) : nullptr) out.push_back(a);
  }
  return out;
}

// A deleted document's index choice goes with it. Its structure is already
// gone when its deletion is announced, so only the pointer is used. (The
// handler's owner: the address of this flag.)
bool s_bIndexByFollowsDeletion = false;

void OnDeleteDoc(tcEvent*, void*, void*, void* p2) {
  if (p2) tChangeIndexBy(static_cast<const tcDocument*>(p2), nullptr);
}
}  // namespace

tcAttribute* tDefaultIndexBy(const tcDocument* doc) {
  if (!doc || !tIsTermDocument(doc)) return nullptr;
  std::vector<tcAttribute*> terms = TermAttributes(doc);
  return terms.empty() ? nullptr : terms[0];
}

void tSetIndexByOfDocument(const tcDocument* doc, tcAttribute* attribute) {
  // The flag is set on the first call and not cleared again, so the handler is added once however
  // many documents get an index-by attribute.
  if (!s_bIndexByFollowsDeletion) Evt_DeleteDoc.AddHandler(&s_bIndexByFollowsDeletion, &OnDeleteDoc);
  s_bIndexByFollowsDeletion = true;
  tChangeIndexBy(doc, attribute);
}

void tSearchFlagsToContext(const tsSectionSettings& s, tsSearchContext& ctx) {
  ctx.bCaseSensitive = s.bSearchCaseSensitive;
  ctx.bWholeWordOnly = s.bSearchWholeWordOnly;
  ctx.bRegEx = s.bSearchRegEx;
}

void tSearchFlagsFromContext(const tsSearchContext& ctx, tsSectionSettings& s) {
  s.bSearchCaseSensitive = ctx.bCaseSensitive;
  s.bSearchWholeWordOnly = ctx.bWholeWordOnly;
  s.bSearchRegEx = ctx.bRegEx;
}

void tCheckSelectedLabelSetValidity(const tcDTD* dtd, tcLSMap& map) {
  if (!dtd) return;
  for (int i = 0; i < dtd->GetNumLists(); ++i) {
    const tcAttrList* l = dtd->GetList(i);
    const int32_t id = static_cast<int32_t>(l->GetID());
    const int n = l->GetNumLabelSets();
    const int v = map.Get(id);
    // With three label sets the values -1, 0, 1 and 2 stay, while 3 or -2 becomes 0. With none, a
    // stored 0 is already past the end and becomes -1.
    if (!map.IsSet(id) || v < -1 || v >= n) map.Set(id, n > 0 ? 0 : -1);
  }
}

int tRepairReferenceLabelSet(const tcDTD* dtd, int requested, int current) {
  // With two reference label sets, requested -2 and current 1 give 1, but requested -1 or 5 gives
  // 0. Without a structure the count is 0 and so is the result.
  int v = requested < -1 ? current : requested;
  const int n = dtd ? dtd->GetNumRefLabelSets() : 0;
  if (v < 0 || v >= n) v = 0;
  return v;
}

// Contains no "::", which is how tSortByAttributeFromChoice recognises that no attribute is meant.
const wchar_t* const kClearSortByText = L"- [clear sort-by]";

std::vector<std::wstring> tSortByChoices(const tcDTD* dtd) {
  std::vector<std::wstring> out{kClearSortByText};
  if (!dtd) return out;
  for (int i = 0; i < dtd->GetNumElements(); ++i) {
    const tcElement* e = dtd->GetElement(i);
    if (e->GetID() == 1 || e->GetID() == 2) continue;
    for (int k = 0; k < e->GetNumAttributes(); ++k) out.push_back(e->GetName() + L"::" + e->GetAttribute(k)->GetName());
  }
  return out;
}

tcAttribute* tSortByAttributeFromChoice(const tcDTD* dtd, const std::wstring& text) {
  // Splits at the first separator: "sense::type" looks up the element "sense" and, two characters
  // further on, its attribute "type".
  const size_t sep = text.find(L"::");
  if (!dtd || sep == std::wstring::npos) return nullptr;
  tcElement* e = dtd->FindElementByName(text.substr(0, sep));
  return e ? e->FindAttributeByName(text.substr(sep + 2)) : nullptr;
}

std::wstring tSortByChoiceOf(const tcAttribute* attribute) {
  const tcElement* owner = attribute ? attribute->GetOwnerElement() : nullptr;
  return owner ? owner->GetName() + L"::" + attribute->GetName() : std::wstring();
}

std::wstring tEntryAsText(tcDocument* doc, const tcEntry* entry, const SFormat& format, int sectionIndex) {
  if (!doc || !entry) return std::wstring();
  SExportOptions options;
  FillInSettingsFromFormatSettings(options, format);
  // Must follow the fill above, which replaces the exclusion and hidden-field lists with those of
  // the record.
  tLeaveOutHiddenFields(options, doc);
  options.LSMap = format.LabelSetMap;
  options.nHTMLProvider = tApp()->Switches().nWebLayoutEngine;
  tcTextGenerator gen;
  tcExportFormatted x;
  if (!x.Init(doc, (wxOutputStream*)nullptr, options, &gen)) return std::wstring();
  x.SetLanguage(sectionIndex < 0 ? 0 : sectionIndex);
  x.WriteArticle(entry);
  // The generator's output is UTF-8. Line breaks and spaces at the end are cut below, so an entry
  // that renders to nothing else gives an empty string.
  std::wstring s = tFromUTF8(gen.GetOutput());
  while (!s.empty() && (s.back() == L'\n' || s.back() == L' ')) s.pop_back();
  return s;
}

SFormat tFormatForUser(const SFormat& format, const tcDocument* doc) {
  // Works on a copy, so the section's own record does not pick up one user's hidden fields.
  SFormat shown = format;
  tLeaveOutHiddenFields(shown.ExportOptions, doc);
  return shown;
}

namespace {
tcMutex s_RenderMutex;
}

bool Entry2HTML(std::string& page, const tcEntry* entry, const SFormat* format, std::vector<tsHighlight>* highlights,
                bool clickToSelect, bool showAll, bool markChanged, const tcNodeConditionSet* conditions,
                tcExportFormatted* exporter) {
  tcMutexLocker lock(s_RenderMutex);
  if (!entry) return false;
  if (markChanged && entry->HasChanged()) page += "* ";
  // Measures the page as it stands, so the entry that crosses the limit is still written in full
  // and the next one gets the notice. The result is true, so a caller does not see a failure.
  if (page.size() > kEntry2HTMLPageLimit) {
    // Cut to 200 characters before escaping; cutting afterwards could split an escaped character.
    std::wstring head = tHeadwordLabelForUser(entry).substr(0, 200);
    page += "<b>" + tToUTF8(tEscapeHTMLChars(head)) + "</b> (Memory limit reached)<br>";
    return true;
  }

  SExportOptions options;
  const SFormat defaults;
  // Hidden fields are not worked out here: they reach the options through the lists of the format,
  // as tFormatForUser prepares them.
  tApplyFormatToOptions(options, format ? *format : defaults);
  options.bShowAll = showAll;
  options.bClickToSelect = clickToSelect;
  options.nHTMLProvider = tApp()->Switches().nWebLayoutEngine;
  if (conditions) options.pConditions = conditions;

  tcLanguage* section = entry->GetSection();
  // An entry without a section, or whose section has no parent, is written for language index 0.
  int sectionIndex = (section && section->GetParent()) ? section->FindOurIndex() : 0;

  tcHTMLGenerator gen;
  gen.InitGenerator(tApp()->Switches().nWebLayoutEngine);
  tcExportFormatted* x = exporter ? exporter : tAllocCurrentSelectedExporter();
  if (!x) return false;
  bool ok = x->Init(tGetNodeDoc(entry), (wxOutputStream*)nullptr, options, &gen);
  if (ok) {
    x->SetLanguage(sectionIndex);
    x->SetHighlights(highlights);
    x->WriteArticle(entry);
    // The exporter may be the caller's and be used again, so it must not keep a pointer to this
    // call's highlight list.
    x->SetHighlights(nullptr);
    page += gen.GetOutput();
  }
  // An exporter handed in stays the caller's; the one allocated above is given back here, also
  // after a failed Init.
  if (!exporter) tDelExporter(x);
  return ok;
}
