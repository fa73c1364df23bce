/*
 * Declares the online publishing settings with their defaults and help texts, then reads the
 * stored values back into an export options record. InitLocalSettings fills the preference store
 * and InitDocumentProperties fills a document's own property set with numbered profiles; both
 * build their replacement default through DefaultReplacementsString. tReadOnlineSettings later
 * looks the local values up under the same group and key names, so a name changed on one side must
 * change on the other. Multi-line values are stored as one string and cut by tGetLines and
 * tParseReplacementLines on reading. Separately, two functions suggest and record which fields
 * stay out of the export.
 */
#include "export/OnlineSettings.h"

#include <algorithm>

#include "export/OnlineExportOptions.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/props/Properties.h"

// A namespace-scope const has internal linkage by default; the extern declarations in the included
// header are what make these six visible to other files. The event group ends in a slash while the
// others do not, so use the constant for both declaring and reading instead of retyping the path.
const wchar_t* const kOnlineGroup = L"/Exporters/OnlinePublishing";
const wchar_t* const kOnlineGroupSounds = L"/Exporters/OnlinePublishing/Sounds";
const wchar_t* const kOnlineGroupIndexGen = L"/Exporters/OnlinePublishing/IndexGen";
const wchar_t* const kOnlineGroupTables = L"/Exporters/OnlinePublishing/Tables";
const wchar_t* const kOnlineGroupHTMLGen = L"/Exporters/OnlinePublishing/HTMLGen";
const wchar_t* const kOnlineGroupOnExport = L"/Exporters/OnlinePublishing/Events/OnExport/";

namespace {

// Help texts shared by the local settings and the document profiles, so both show the same
// wording. The sound path text and the table text tail serve the local settings alone.
const wchar_t* const kDescEntryIDQuery =
    L"[Optional][Advanced] Use this tQuery expression to determine entry ID instead of automatically generating the "
    L"entry ID";
const wchar_t* const kDescTitleIDQuery = L"[Optional][Advanced] Use this tQuery expression to determine title ID";
const wchar_t* const kDescOverridePathImages =
    L"[Optional] URL or absolute path or relative path for image files on the publish server; specify this if the "
    L"images for this document are stored in a different folder online than the main path specified in the main "
    L"document properties dialog (e.g. if locally you use \"./Images\" but on the server it should be e.g. "
    L"\"/data/images/\" or even an absolute URL, e.g. \"http://www.example.com/data/images/\"). Using a URL has the "
    L"advantage that images would work for e.g. Search API clients.";
const wchar_t* const kDescOverridePathSounds =
    L"[Optional] URL or absolute path or relative path for sound files on the publish server; specify this if the "
    L"sound files for this document are stored in a different folder online than the main path specified in the "
    L"main document properties dialog (e.g. if locally you use \"./Sounds\" but on the server it should be e.g. "
    L"\"/data/sounds/\" or even an absolute URL, e.g. \"https://www.example.com/data/sounds/\"). Using a URL has the "
    L"advantage that it should work better for e.g. Search API clients also, where the entry may be loaded from a "
    L"different client site address.";
const wchar_t* const kDescPrefixes =
    L"[Optional] Common prefixes to strip from front of strings when generating search index (e.g. 'to call' => "
    L"index as 'call' and 'to call', or 'he/she eats' => 'eats' etc.)";
const wchar_t* const kDescSuffixes =
    L"[Optional] Common suffixes to strip from end of strings when generating search index (e.g. 'call someone' => "
    L"index as 'call', etc.)";
const wchar_t* const kDescReplacements =
    L"[Optional] Common string replacements when generating search index. Comma-Separated-Values multi-line "
    L"two-column data, with each line being a pair consisting of StringToReplace,StringToReplaceWith";
const wchar_t* const kDescSplitters =
    L"[Optional][Advanced] If you have headwords/terms such as \"dog/hound\" or \"World Health Organization (WHO)\" - "
    L"this could be used to index these as e.g. \"dog\" and \"hound\" separately, and \"World Health Organization\" "
    L"and \"WHO\" also separately in the index (in addition to the full form in the index). Use the regex syntax for "
    L"bracketed submatches - each bracketed matching substring will be added to the search index. Stored as a "
    L"multi-line, one splitter per line.";
const wchar_t* const kTableDescTail =
    L" [Optional][Advanced] This should usually be ON. By default all tables are generated, but you can use this to "
    L"optionally disable this if not needed for a particular application";
// Two suffixes separated by a carriage return: tGetLines turns this into the entries "!" and "?".
// It is the declared default and also the fallback in tReadOnlineSettings, so both agree when
// nothing is stored.
const wchar_t* const kDefaultSuffixes = L"!\r?";

// Supplies the unspecified metatype so that only the folder, password and Lua script settings have
// to name one. Defaults are passed as text whatever the type, for example "50000" for an integer
// or "ON" for a boolean.
void Add(tcProperties* p, int type, const std::wstring& group, const wchar_t* key, const std::wstring& def,
         const std::wstring& desc, int meta = tMETATYPE_UNSPECIFIED) {
  p->AddProperty(type, group, key, def, desc, meta);
}

}  // namespace

namespace tcOnlineExportController {

// Only declares settings; values reach an export later through tReadOnlineSettings. A key added
// here has no effect on the options record until a matching read is added there. A null store is
// ignored.
void InitLocalSettings(tcProperties* s, const std::wstring& documentsFolder) {
  tcLog::Log(L"tcOnlineExportController::InitLocalSettings");
  if (!s) return;
  const std::wstring g = kOnlineGroup;
  std::wstring folder = documentsFolder;
  // With no documents folder the separator is left out, so the default becomes the bare relative
  // name "_zvOnlinePublishExport_" and not a path starting at the root.
  if (!folder.empty()) tStrPathAddBackslash(folder);
  folder += L"_zvOnlinePublishExport_";
  Add(s, tTYPE_STRING, g, L"StyleSet", L"", L"[Optional] Set of styles to use during export");
  Add(s, tTYPE_INTEGER, g, L"TitleID", L"1", L"Title ID");
  Add(s, tTYPE_INTEGER, g, L"EntryIDBase", L"0", L"Minimum entry ID to add to entries for title");
  Add(s, tTYPE_INTEGER, g, L"EntryIDMax", L"9999999", L"Upper value of ID range for title");
  Add(s, tTYPE_INTEGER, g, L"BatchSize", L"50000",
      L"[Advanced] If this batch size is too large, individual queries may take too long .. if too small, we have too "
      L"many thousands of files to send to the server (with a relatively high latency on each one). If you have less "
      L"than 50,000 entries in your dictionary, set this to 10,000,000.");
  Add(s, tTYPE_STRING, g, L"EntryIDQuery", L"", kDescEntryIDQuery);
  Add(s, tTYPE_STRING, g, L"TitleIDQuery", L"", kDescTitleIDQuery);
  Add(s, tTYPE_STRING, g, L"OverridePathImages", L"", kDescOverridePathImages);
  Add(s, tTYPE_STRING, kOnlineGroupSounds, L"OverridePathSounds", L"", kDescOverridePathSounds);
  Add(s, tTYPE_BOOL, g, L"OutputDropTables", L"false",
      L"Export 'drop table' commands at start of output, to totally delete and re-create the tables for the "
      L"database. Normally only 'true' for initial database setup, or major schema change (along with 'create "
      L"tables').");
  Add(s, tTYPE_BOOL, g, L"OutputCreateTables", L"false",
      L"Export 'create table' commands at start of output, to re-create the tables for the database.  Normally only "
      L"'true' for initial database setup, or major schema change (along with 'drop tables').");
  Add(s, tTYPE_BOOL, g, L"OutputDeleteEntries", L"true",
      L"Delete entire title first (export commands at start of output to first delete all entries for this title "
      L"that are currently online). Normally true.");
  Add(s, tTYPE_BOOL, g, L"UpdateIndexes", L"true",
      L"Update database search indexes. Normally 'true', though if you are publishing a lot of titles, you might want "
      L"to do this only for the last export of a set, for speed reasons. Needs to be ON the first time you publish a "
      L"database, or if dropping/recreating the tables.");
  Add(s, tTYPE_STRING, g, L"Charset", L"utf8mb4",
      L"Connection encoding (MySQL 'SET NAMES') - if you have problems with utf8mb4 try utf8 or vice versa");
  Add(s, tTYPE_STRING, g, L"TableCharset", L"utf8mb4",
      L"Table charset specified during table create (in theory utf8mb4 'better' but you may need to use 'utf8' here "
      L"if exporting to older system)");
  Add(s, tTYPE_STRING, g, L"TableCollation", L"utf8mb4_general_ci", L"Table collation specified during table create");
  Add(s, tTYPE_STRING, g, L"PublishURL", L"",
      L"[Optional] Address (URL) to automatically 'publish' to (sends the output as commands - this must be a proper "
      L"Plov/Nomyra/Dorvik online publishing receiving URL)");
  Add(s, tTYPE_BOOL, kOnlineGroupSounds, L"AudioTag", L"true", L"Export sounds using new HTML5 audio tag");
  Add(s, tTYPE_BOOL, kOnlineGroupSounds, L"AudioTagNoDownload", L"true",
      L"If exporting HTML5 audio tag, add 'nodownload' option");
  Add(s, tTYPE_BOOL, kOnlineGroupSounds, L"AudioTagControls", L"true", L"If exporting HTML5 audio tag, add 'controls'");
  Add(s, tTYPE_STRING, g, L"OutputFolder", folder, L"Output folder. SQL files will be generated here.",
      tMETATYPE_FOLDER);
  Add(s, tTYPE_STRING, g, L"TablePrefix", L"t", L"Optional common database table name prefix");
  Add(s, tTYPE_STRING, g, L"StopWords",
      L"a,an,the,to,he,she,it,and,or,with,for,have,by,that,this,which,in,of,is,not,their,his,her,they,has,very,"
      L"usually",
      L"Comma-separated search index 'stop word' list, to prevent large numbers of pointless search results for very "
      L"commonly used words");
  Add(s, tTYPE_STRING, kOnlineGroupIndexGen, L"Prefixes", L"", kDescPrefixes);
  Add(s, tTYPE_STRING, kOnlineGroupIndexGen, L"Suffixes", kDefaultSuffixes, kDescSuffixes);
  // The default is built at run time from the replacement table, so a change in
  // GetDefaultReplacements reaches this setting and the profiles alike.
  Add(s, tTYPE_STRING, kOnlineGroupIndexGen, L"Replacements", DefaultReplacementsString(), kDescReplacements);
  Add(s, tTYPE_STRING, kOnlineGroupIndexGen, L"HeadwordRegexSplitters", L"", kDescSplitters);
  Add(s, tTYPE_INTEGER, kOnlineGroupIndexGen, L"MinScorePercent", L"0",
      L"[Optional][Advanced] Search index keys have a relevance score percentage rating from 0 to 100; use this "
      L"setting to optionally exclude words from the search index keys below the specified score (typically less "
      L"relevant material relating to a search).");
  // Pairs of setting key and table name ending. The ending is used only to compose the
  // description: "ii" gives "tableprefix+ii [Optional]...", the space coming from the start of the
  // shared tail. The keys must match the four flags read in tReadOnlineSettings.
  static const wchar_t* const kTables[][2] = {{L"GenerateTableList", L"l"},
                                              {L"GenerateTableFullText", L"f"},
                                              {L"GenerateTableReverseIndex", L"ii"},
                                              {L"GenerateTableRefs", L"r"}};
  for (const auto& t : kTables)
    Add(s, tTYPE_BOOL, kOnlineGroupTables, t[0], L"ON", std::wstring(L"tableprefix+") + t[1] + kTableDescTail);
  Add(s, tTYPE_BOOL, kOnlineGroupHTMLGen, L"UseCSS", L"false",
      L"[Default: OFF] If true, generates HTML that uses a CSS class for each element and attribute in your DTD, "
      L"allowing you to style your dictionary with CSS. Note a potential disadvantage is that this may make your "
      L"dictionary data a bit easier to reverse engineer, which is why the default is OFF.");
  Add(s, tTYPE_BOOL, kOnlineGroupHTMLGen, L"AlwaysOutputClassNames", L"OFF",
      L"[Default: OFF] If enabled, always output class=\"classname\" in generated span tags even when the UseCSS "
      L"(HTML_CSS) option is off, so you effectively get a classname and the actual styling in a style=\"\" tag (the "
      L"class names can then be used to do things like toggle visibility of e.g. specific elements within a browser "
      L"client by JavaScript, and could also be optionally used for styling). Note that if one has 'complex' styles, "
      L"like smart styles that change contextually, then you may have to still use the style=\"\" span tag output "
      L"for the 'actual' styling even though you're generating a classname (to do things like visibility toggling).");
  // The script is not part of the options record: ReportCompletion fetches it from the preference
  // store when an upload ends.
  Add(s, tTYPE_STRING, kOnlineGroupOnExport, L"LuaScript", L"",
      L"[Optional][Advanced] Run this Lua script when the export (publish) is complete", tMETATYPE_LUASCRIPT);
}

// Works in three steps: declare the profile count, settle how many profiles there are, then
// declare one set of properties for each. A document without profiles gets only the count and
// leaves early, so its property set is not filled with unused entries.
void InitDocumentProperties(tcProperties* p, tcDocument* doc) {
  tcLog::Log(L"tcOnlineExportController::InitDocumentProperties");
  if (!p || !doc) return;
  const std::wstring g = L"OnlinePublishing";
  Add(p, tTYPE_INTEGER, g, L"NumProfiles", L"0",
      L"Number of online publishing export profiles (these could each correspond to e.g. different stylesets if you "
      L"have 'multiple dictionaries in one database'). Default is 0.");
  // The cast makes a stored value with the top bit set negative, which then counts as no profiles.
  // Values below 64 are taken as they are and larger ones are reduced by 64, so 3 gives 3, 64
  // gives 0 and 66 gives 2. The reduced number is used here without being written back.
  const int32_t stored = (int32_t)p->GetInt(g, L"NumProfiles", 0);
  int n = stored < 0 ? 0 : stored < 64 ? stored : stored - 64;
  // A count of zero does not prove that there are no profiles: if the path of profile 1 exists,
  // its data is kept reachable by treating the document as having one profile and storing that
  // count.
  if (n == 0) {
    if (!p->PathExists(L"OnlinePublishing/1")) return;
    p->SetInt(g, L"NumProfiles", 1);
    n = 1;
  }
  // The default depends on the document at the time of the call: two sections give OFF, three give
  // ON.
  Add(p, tTYPE_BOOL, g, L"AutoIncrementTitleIDForEachSection", doc->GetNumSections() > 2 ? L"ON" : L"OFF",
      L"If ON, the online exporter automatically increments the title ID on each next section for multi-section "
      L"documents (the default, OFF, indicates to use the same title ID for all sections). (If you have a "
      L"TitleIDQuery specified then this setting should have no effect.)");
  // Profile groups are numbered from 1, matching the "OnlinePublishing/1" path tested above;
  // starting from 0 would miss existing data.
  for (int k = 1; k <= n; ++k) {
    const std::wstring pg = L"OnlinePublishing/" + std::to_wstring(k);
    Add(p, tTYPE_STRING, pg, L"StyleSet", L"",
        L"[Optional] Set of styles to associate with this profile. This assists in exporting multiple dictionaries "
        L"from one database, as well as helps ensure you export the correct styleset when publishing. If not entered, "
        L"then exports using the currently selected styleset.");
    // Profile defaults differ from the local ones of the same name: the prefix is empty here but
    // "t" there, and the stop word list is empty here but filled there.
    Add(p, tTYPE_STRING, pg, L"TablePrefix", L"", L"Database table name prefix");
    Add(p, tTYPE_STRING, pg, L"StopWords", L"",
        L"Stop-word list, separated by commas (e.g. prevent common words like 'the' from being fully indexed), e.g. "
        L"0,1,2,3,4,5,6,7,8,9,a,the,an,and,is,are,which");
    Add(p, tTYPE_STRING, pg, L"PublishURL", L"",
        L"Address (URL) of script to 'receive', accept and handle instant-publish data");
    Add(p, tTYPE_STRING, pg, L"PublishURLPassword", L"", L"Password for instant-publish access. It is kept in the credential store, never in the document: this entry stays empty once it is set.",
        tMETATYPE_PASSWORD);
    Add(p, tTYPE_INTEGER, pg, L"EntryIDBase", L"0",
        L"First 'base' remapped entry ID to use (original entry IDs are remapped during export)");
    Add(p, tTYPE_INTEGER, pg, L"TitleID", L"1", L"Title ID (or base title ID)");
    Add(p, tTYPE_STRING, pg, L"EntryIDQuery", L"", kDescEntryIDQuery);
    Add(p, tTYPE_STRING, pg, L"TitleIDQuery", L"", kDescTitleIDQuery);
    Add(p, tTYPE_STRING, pg, L"OverridePathImages", L"", kDescOverridePathImages);
    const std::wstring ig = pg + L"/IndexGen";
    Add(p, tTYPE_STRING, ig, L"HeadwordRegexSplitters", L"", kDescSplitters);
    Add(p, tTYPE_STRING, ig, L"Prefixes", L"", kDescPrefixes);
    Add(p, tTYPE_STRING, ig, L"Suffixes", kDefaultSuffixes, kDescSuffixes);
    Add(p, tTYPE_STRING, ig, L"Replacements", DefaultReplacementsString(), kDescReplacements);
  }
}

// Lines come out in key order, because std::map iterates sorted: the apostrophe first, then the
// full stop, then the accented letters. Both fields are escaped so that a comma or quote inside
// one cannot be taken for the separator when the text is parsed back.
std::wstring DefaultReplacementsString() {
  tcLog::Log(L"tcOnlineExportController::DefaultReplacementsString");
  std::map<std::wstring, std::wstring> map;
  GetDefaultReplacements(map);
  std::wstring out;
  for (const auto& kv : map) out += tEscapeCSVString(kv.first) + L"," + tEscapeCSVString(kv.second) + L"\n";
  return out;
}

// Fills the table in overlapping passes. Lower-case acute and grave vowels occur in both the tone
// and the Western lists but map to the same letter, so the order of the passes does not matter.
// Starting from an empty map the result is 55 pairs: 2 for s, 20 tone forms, 40 Western forms less
// 10 repeats, and 3 deletions.
void GetDefaultReplacements(std::map<std::wstring, std::wstring>& map) {
  tcLog::Log(L"tcOnlineExportController::GetDefaultReplacements");
  map[L"\u0161"] = L"s";
  map[L"\u0160"] = L"s";
  // Tone marks: macron, acute, caron, grave of a, e, i, o, u.
  static const wchar_t* const kTones[] = {L"\u0101\u0113\u012B\u014D\u016B", L"\u00E1\u00E9\u00ED\u00F3\u00FA",
                                          L"\u01CE\u011B\u01D0\u01D2\u01D4", L"\u00E0\u00E8\u00EC\u00F2\u00F9"};
  // The position in this string is the link between the lists: index 2 is "i" in each tone string
  // and also selects the third Western row. Reordering one without the others would map letters to
  // the wrong vowel.
  static const wchar_t kVowels[] = L"aeiou";
  for (const wchar_t* forms : kTones)
    for (int v = 0; v < 5; ++v) map[std::wstring(1, forms[v])] = std::wstring(1, kVowels[v]);
  // Western European forms: grave, acute, diaeresis, circumflex, lower and upper case.
  static const wchar_t* const kWestern[] = {L"\u00E0\u00E1\u00E4\u00E2\u00C0\u00C1\u00C4\u00C2",
                                            L"\u00E8\u00E9\u00EB\u00EA\u00C8\u00C9\u00CB\u00CA",
                                            L"\u00EC\u00ED\u00EF\u00EE\u00CC\u00CD\u00CF\u00CE",
                                            L"\u00F2\u00F3\u00F6\u00F4\u00D2\u00D3\u00D6\u00D4",
                                            L"\u00F9\u00FA\u00FC\u00FB\u00D9\u00DA\u00DC\u00DB"};
  // Here each row belongs to one vowel, where the tone lists hold one mark across all five.
  // Upper-case forms also map to the lower-case letter, so U+00C4 becomes "a". The inner loop runs
  // to the terminator, so a row may grow freely.
  for (int v = 0; v < 5; ++v)
    for (const wchar_t* c = kWestern[v]; *c; ++c) map[std::wstring(1, *c)] = std::wstring(1, kVowels[v]);
  // An empty replacement deletes the character: "don't" is turned into "dont" and "e.g." into
  // "eg".
  map[L"'"] = L"";
  map[L"\u2019"] = L"";
  map[L"."] = L"";
}

}  // namespace tcOnlineExportController

// Appends to the caller's list without clearing it, so entries already there stay and also count
// as duplicates. For example "a\r\nb\n\na" becomes "a\rb\r\ra" and adds "a" and "b"; the blank
// line and the second "a" are dropped. Comparison is exact, including case and spaces.
void tGetLines(const std::wstring& text, std::vector<std::wstring>& lines) {
  std::wstring t = text;
  // The two-character line ends are collapsed before the lone LF, so that each pair counts as one
  // line end and a single separator remains to search for.
  tStrReplace(t, L"\n\r", L"\r");
  tStrReplace(t, L"\r\n", L"\r");
  tStrReplace(t, L"\n", L"\r");
  size_t start = 0;
  // The last line needs no line end: when no separator is left, end becomes the text size and
  // start then moves one past it, which stops the loop. Empty text makes one pass and adds
  // nothing.
  while (start <= t.size()) {
    size_t end = t.find(L'\r', start);
    if (end == std::wstring::npos) end = t.size();
    std::wstring line = t.substr(start, end - start);
    if (!line.empty() && std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
    start = end + 1;
  }
}

// Lines are cut before quotes are considered, so a quoted field can hold a comma but not a line
// break. If two lines share the first field, the later one wins, and it also overwrites a pair
// already in the map.
void tParseReplacementLines(const std::wstring& text, std::map<std::wstring, std::wstring>& map) {
  std::vector<std::wstring> lines;
  tGetLines(text, lines);
  for (const std::wstring& line : lines) {
    std::vector<std::wstring> tokens;
    if (tStrTok(line, tokens, L",", L'"') == 2) map[tokens[0]] = tokens[1];
  }
}

// Expects a record already holding its defaults, since these are what missing settings fall back
// to. A null store leaves the record untouched.
void tReadOnlineSettings(SOnlineExportOptions& r, tcProperties* s) {
  tcLog::Log(L"COnlineExportOptions::OnOK");
  if (!s) return;
  const std::wstring g = kOnlineGroup;
  // The three helpers pass the member's current value as the fallback and store the result in the
  // same member, which is how a missing setting leaves it unchanged.
  auto text = [&](const std::wstring& group, const wchar_t* key, std::wstring& v) { v = s->GetString(group, key, v); };
  // The fallback travels as unsigned and is cast back, so a member holding -1 is passed as
  // 4294967295 and returns as -1.
  auto num = [&](const std::wstring& group, const wchar_t* key, int& v) { v = (int)s->GetInt(group, key, (uint32_t)v); };
  auto flag = [&](const std::wstring& group, const wchar_t* key, bool& v) { v = s->GetBool(group, key, v); };
  text(g, L"OutputFolder", r.sOutputFolder);
  text(g, L"TablePrefix", r.sTablePrefix);
  text(g, L"StopWords", r.sStopWords);
  text(g, L"StyleSet", r.sStyleSet);
  num(g, L"TitleID", r.nTitleID);
  num(g, L"EntryIDBase", r.nEntryIDBase);
  num(g, L"EntryIDMax", r.nEntryIDMax);
  flag(g, L"OutputDropTables", r.bDropTables);
  flag(g, L"OutputCreateTables", r.bCreateTables);
  text(g, L"Charset", r.sCharset);
  text(g, L"TableCharset", r.sTableCharset);
  text(g, L"TableCollation", r.sTableCollation);
  flag(g, L"OutputDeleteEntries", r.bDeleteEntries);
  flag(g, L"UpdateIndexes", r.bUpdateIndexes);
  text(g, L"PublishURL", r.sPublishURL);
  num(g, L"BatchSize", r.nBatchSize);
  text(g, L"EntryIDQuery", r.sEntryIDQuery);
  text(g, L"TitleIDQuery", r.sTitleIDQuery);
  text(g, L"OverridePathImages", r.sOverridePathImages);
  text(kOnlineGroupSounds, L"OverridePathSounds", r.sOverridePathSounds);
  const std::wstring ig = kOnlineGroupIndexGen;
  // Unlike the single values, the lists and the replacement map are added to, not replaced: what
  // the record held before the call remains. Start from a fresh record when only the stored
  // entries are wanted.
  tGetLines(s->GetString(ig, L"Prefixes", L""), r.Prefixes);
  tGetLines(s->GetString(ig, L"Suffixes", kDefaultSuffixes), r.Suffixes);
  // The fallback here is empty text, so a missing setting adds no pairs; the default table arrives
  // only through the declared default of the property.
  tParseReplacementLines(s->GetString(ig, L"Replacements", L""), r.Replacements);
  tGetLines(s->GetString(ig, L"HeadwordRegexSplitters", L""), r.HeadwordRegexSplitters);
  num(ig, L"MinScorePercent", r.nMinScorePercent);
  flag(kOnlineGroupTables, L"GenerateTableList", r.bGenerateTableList);
  flag(kOnlineGroupTables, L"GenerateTableFullText", r.bGenerateTableFullText);
  flag(kOnlineGroupTables, L"GenerateTableReverseIndex", r.bGenerateTableReverseIndex);
  flag(kOnlineGroupTables, L"GenerateTableRefs", r.bGenerateTableRefs);
  flag(kOnlineGroupSounds, L"AudioTag", r.bAudioTag);
  flag(kOnlineGroupSounds, L"AudioTagNoDownload", r.bAudioTagNoDownload);
  flag(kOnlineGroupSounds, L"AudioTagControls", r.bAudioTagControls);
  flag(kOnlineGroupHTMLGen, L"UseCSS", r.bUseCSS);
  flag(kOnlineGroupHTMLGen, L"AlwaysOutputClassNames", r.bAlwaysOutputClassNames);
}

// Gives only the starting choice; tSetOnlineExclusions records what was finally unchecked. The
// cheap tests on the field itself come first, and the one that needs the document comes last. A
// null field is not excluded, and a null document merely skips the notes test.
bool tIsDefaultOnlineExclusion(const tcDocument* doc, const tcAttribute* a) {
  if (!a) return false;
  if (a->GetType() == ATTR_NDATA) return true;
  const int d = a->GetDefType();
  // A range test on the enumeration: it relies on the order of its values, so a kind inserted
  // between these two bounds becomes excluded by default as well.
  if (d >= ATTRDEF_AUTONUMBER && d <= ATTRDEF_DATECHANGED) return true;
  if (a->GetName() == L"xml:lang") return true;
  // Notes fields are identified by the pair of element and attribute ID, so the owner element must
  // be known before the lookup.
  if (doc && doc->GetNumSections() > 0 && a->GetOwnerElement()) {
    const tcSpecialType* notes = doc->GetDTD()->FindSpecial(SPECIAL_NOTES);
    if (notes && notes->IsSelected(a->GetOwnerElement()->GetID(), a->GetID())) return true;
  }
  return false;
}

void tSetOnlineExclusions(SOnlineExportOptions& r, const tcDocument* doc,
                          const std::vector<const tcAttribute*>& unchecked) {
  // Cleared before the null check, so a call without a document leaves no exclusions from an
  // earlier structure behind.
  r.ExcludedAttributes.clear();
  if (!doc) return;
  const tcDTD* dtd = doc->GetDTD();
  for (int i = 0; i < dtd->GetNumElements(); ++i) {
    const tcElement* e = dtd->GetElement(i);
    for (int k = 0; k < e->GetNumAttributes(); ++k) {
      const tcAttribute* a = e->GetAttribute(k);
      // Fields are matched by address, not by name, so the unchecked list must hold pointers from
      // this same document's structure. Others are silently left out, because only fields met in
      // this walk are inserted.
      const bool out = std::find(unchecked.begin(), unchecked.end(), a) != unchecked.end();
      kwLog(L"%ls::%ls: %ls", e->GetName().c_str(), a->GetName().c_str(), out ? L"EXCLUDE" : L"INCLUDE");
      if (out) r.ExcludedAttributes.insert(a);
    }
  }
}
