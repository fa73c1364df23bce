/*
 * Prepares export options, resolves online publishing settings and passwords, and merges a data
 * source into an open document. Publishing settings are layered: the preferences come first, then
 * the document's numbered profile, whose values are also written back to the preferences. Profile
 * passwords are looked up in the credential store under a name built from data source and profile
 * number, with the document property as fallback. A merge compares snapshots taken before and
 * after it to decide whether the document needs saving.
 */
#include "frame/ExportImport.h"

#include <wx/stopwatch.h>

#include <algorithm>
#include <cwchar>

#include "app/Privileges.h"
#include "common/Reporters.h"
#include "export/OnlineExportOptions.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/props/Properties.h"
#include "fendcore/render/Render.h"
#include "fendcore/settings/Config.h"
#include "import/InterchangeSave.h"
#include "import/WatchFolders.h"
#include "preview/Format.h"

// ---------------------------------------------------------------- export

std::wstring tExportNote(const std::wstring& tag) {
  // Both arrays need three keys, because the return statement below reads indexes 0 to 2 from
  // whichever one was chosen.
  static const char* const kXML[] = {"EXPORT_NOTE_XML_1", "EXPORT_NOTE_XML_2", "EXPORT_NOTE_XML_3"};
  static const char* const kWeb[] = {"EXPORT_NOTE_WEB_1", "EXPORT_NOTE_WEB_2", "EXPORT_NOTE_WEB_3"};
  const char* const* paragraphs = nullptr;
  if (tag == L"xml" || tag == L"exportxmlf")
    paragraphs = kXML;
  else if (tag == L"html" || tag == L"online")
    paragraphs = kWeb;
  // Tags are matched exactly, case included; a tag outside the two groups has no note and gives an
  // empty string.
  if (!paragraphs) return std::wstring();
  return loc::Tr(paragraphs[0]) + L"\r\n\r\n" + loc::Tr(paragraphs[1]) + L"\r\n\r\n" + loc::Tr(paragraphs[2]);
}

// On a 1920 x 1080 screen the height is 820 (0.76 of 1080) and the width 1175, the smaller of 1824
// and 1.4333333 times the height. The height never goes below 450, even on a screen lower than
// that.
void tExportDialogSize(int screenWidth, int screenHeight, int& width, int& height) {
  height = std::max(450, (int)(0.76 * screenHeight));
  width = (int)std::min(0.95 * screenWidth, 1.4333333 * height);
  // A screen narrower than 1024 pixels gives its width: at the proportions
  // of a larger one (653 of 800) the advanced settings' sentences were cut
  // at the grid's splitter.
  if (screenWidth < 1024) width = (int)(0.95 * screenWidth);
}

void tPrepareExportOptions(SExportOptions& options, const std::vector<const SFormat*>& sectionFormats, bool showAll,
                           int htmlProvider, const tcAttribute* sortBy) {
  // Sections of an earlier export must not linger, since the loop only adds entries for the
  // formats it is given.
  options.mapSections.clear();
  for (size_t i = 0; i < sectionFormats.size(); ++i) {
    const SFormat* format = sectionFormats[i];
    // A section without a format gets no map entry, but the others keep their position as key:
    // formats A, null, C fill keys 0 and 2.
    if (!format) continue;
    FillInSettingsFromFormatSettings(options, *format);
    SExportOptions::tsSectionLabelSets& entry = options.mapSections[(int)i];
    entry.nReferenceLabelSet = format->nReferenceLabelSet;
    entry.LSMap = format->LabelSetMap;
  }
  // These are set after the loop so that they hold whatever the section formats brought into the
  // shared options.
  options.bShowAll = showAll;
  options.bUseFilter = false;
  options.bIncludeIncomplete = false;
  options.bHyperlink = false;
  options.bIncompleteMarker = true;
  options.bFrequency = false;
  options.bEntities = true;
  options.bNoTransforms = false;
  options.nHTMLProvider = htmlProvider;
  options.pAttrSortBy = sortBy;
}

// ---------------------------------------------------------------- online publishing

const wchar_t* const kOnlinePublishingGroup = L"/Exporters/OnlinePublishing";

namespace {
const wchar_t* const kDefaultStopWords =
    L"a,an,the,to,he,she,it,and,or,with,for,have,by,that,this,which,in,of,is,not,their,his,her,they,has,very,usually";

std::wstring Trimmed(std::wstring text) { return tStrTrim(text); }

// Profile numbers start at 1, and the same path serves every lookup of a profile's properties.
std::wstring ProfilePath(int n) { return L"OnlinePublishing/" + std::to_wstring(n); }

// A document property as text, without declaring it; def when missing.
std::wstring DocText(tcProperties* props, const std::wstring& path, const std::wstring& key,
                     const std::wstring& def = std::wstring()) {
  return props ? props->GetValue(path, key, def) : def;
}

// The whole trimmed text has to be a decimal number: " 12 " gives 12, while "12a", an empty text
// or a missing property gives def.
int DocInt(tcProperties* props, const std::wstring& path, const std::wstring& key, int def) {
  const std::wstring text = Trimmed(DocText(props, path, key));
  if (text.empty()) return def;
  wchar_t* end = nullptr;
  const long value = std::wcstol(text.c_str(), &end, 10);
  return end && *end == 0 ? (int)value : def;
}
}  // namespace

// Turns the stored NumProfiles value into the number of profiles to go through: 3 gives 3, 67 also
// gives 3, 64 gives 0, and a negative value gives 0. Loops over profiles should take their bound
// from here, not from the raw property.
int tOnlineProfilesToSearch(int stored) { return stored < 64 ? std::max(stored, 0) : stored - 64; }

// The first profile whose style set matches exactly wins. Without a match the answer is still 1,
// even when the document has no profiles, so a caller has to check that the profile's path exists
// before reading settings from it.
int tChooseOnlineProfile(tcProperties* docProps, const std::wstring& styleSet) {
  const int count = tOnlineProfilesToSearch(DocInt(docProps, L"OnlinePublishing", L"NumProfiles", 0));
  for (int n = 1; n <= count; ++n)
    if (DocText(docProps, ProfilePath(n), L"StyleSet") == styleSet) return n;
  return 1;
}

std::vector<tsOnlineProfile> tListOnlineProfiles(tcProperties* docProps) {
  std::vector<tsOnlineProfile> out;
  const int count = tOnlineProfilesToSearch(DocInt(docProps, L"OnlinePublishing", L"NumProfiles", 0));
  // A number within the count is listed even if its properties are missing; its texts are then
  // empty, and the position in the list stays nNumber - 1.
  for (int n = 1; n <= count; ++n) {
    tsOnlineProfile p;
    p.nNumber = n;
    p.sStyleSet = DocText(docProps, ProfilePath(n), L"StyleSet");
    p.sPublishURL = Trimmed(DocText(docProps, ProfilePath(n), L"PublishURL"));
    out.push_back(p);
  }
  return out;
}

// Profile 2 of source S is stored as "OnlinePublishing|S|2". Changing this format, or the data
// source's name, makes passwords stored earlier impossible to find; tCopyOnlineProfilePasswords
// carries them over to a new name.
std::wstring tOnlineProfileCredentialName(const std::wstring& datasource, int profile) {
  return L"OnlinePublishing|" + datasource + L"|" + std::to_wstring(profile);
}

bool tSetOnlineProfilePassword(const std::wstring& datasource, int profile, const std::wstring& password) {
  const std::wstring name = tOnlineProfileCredentialName(datasource, profile);
  // An empty password is never stored: it removes the credential, and the result is then that of
  // the deletion.
  return password.empty() ? tDeleteCredential(name) : tSetCredential(name, password);
}

// The credential store has precedence. The document's property is read only when the store has no
// password or an empty one, which covers a document whose passwords have not been moved yet.
std::wstring tGetOnlineProfilePassword(tcProperties* docProps, const std::wstring& datasource, int profile) {
  std::wstring secret;
  if (tGetCredential(tOnlineProfileCredentialName(datasource, profile), secret) && !secret.empty()) return secret;
  return DocText(docProps, ProfilePath(profile), L"PublishURLPassword");
}

// Recognises the property that holds a profile's password and returns the profile number, or 0 for
// any other property. "OnlinePublishing/12" gives 12, but "OnlinePublishing/12/IndexGen" gives 0
// because the rest is not all digits.
int tOnlineProfileOfPasswordProperty(const std::wstring& path, const std::wstring& name) {
  const std::wstring group = L"OnlinePublishing/";
  if (name != L"PublishURLPassword" || path.compare(0, group.size(), group) != 0) return 0;
  const std::wstring number = path.substr(group.size());
  // At most four digits are accepted, which keeps std::stoi within range so that it can't throw.
  if (number.empty() || number.size() > 4 || number.find_first_not_of(L"0123456789") != std::wstring::npos) return 0;
  return std::stoi(number);
}

namespace {
// Moves a profile's password from the document property into the credential store. The property
// and its default are emptied even when storing fails, so on false the document no longer holds
// the password and the user has to be told. An empty property deletes the stored credential.
bool StoreProfilePassword(tcProperties* docProps, const std::wstring& datasource, int profile) {
  if (!docProps || profile <= 0) return false;
  const std::wstring path = ProfilePath(profile);
  std::wstring password = DocText(docProps, path, L"PublishURLPassword");
  // Emptied here, nothing stored there counts as kept.
  const bool stored = tSetOnlineProfilePassword(datasource, profile, password) || password.empty();
  std::fill(password.begin(), password.end(), L'D');
  const int index = docProps->FindPropertyIndex(path, L"PublishURLPassword");
  if (index >= 0) {
    docProps->SetPropertyValue(static_cast<uint32_t>(index), std::wstring());
    docProps->ClearPropertyDefault(static_cast<uint32_t>(index));
  }
  if (!stored) kwLog(L"The publishing password of profile %d could not be stored; publishing asks for it", profile);
  return stored;
}
}  // namespace

bool tStoreOnlineProfilePassword(tcProperties* docProps, const std::wstring& datasource, int profile,
                                 tiReporter& reporter) {
  // False also comes back for missing properties or a profile number below 1, and the same warning
  // is then shown.
  if (StoreProfilePassword(docProps, datasource, profile)) return true;
  tTellOnlineProfilePasswordsNotStored({profile}, reporter);
  return false;
}

void tTellOnlineProfilePasswordsNotStored(const std::vector<int>& profiles, tiReporter& reporter) {
  if (profiles.empty()) return;
  std::wstring numbers;
  // Profiles 2 and 5 are named in a single message as "2, 5".
  for (int p : profiles) numbers += (numbers.empty() ? L"" : L", ") + std::to_wstring(p);
  reporter.Message(teReportSeverity::Warning, loc::TrFill("PUBLISH_PASSWORD_NOT_STORED", {numbers}),
                   loc::Tr("MESSAGETITLE_WARNING"));
}

// Empties the password property of every profile searched and returns how many properties were
// changed, not how many passwords were stored. Profiles whose password could not be stored are
// counted too and are appended to notStored, which is not cleared first.
int tMoveOnlineProfilePasswordsToStore(tcDocument* doc, const std::wstring& datasource, std::vector<int>& notStored) {
  tcProperties* props = doc ? doc->GetProperties() : nullptr;
  if (!props) return 0;
  int moved = 0;
  const int count = tOnlineProfilesToSearch(DocInt(props, L"OnlinePublishing", L"NumProfiles", 0));
  for (int n = 1; n <= count; ++n) {
    const int index = props->FindPropertyIndex(ProfilePath(n), L"PublishURLPassword");
    if (index < 0) continue;
    if (!props->GetPropertyValue(static_cast<uint32_t>(index)).empty()) {
      if (!StoreProfilePassword(props, datasource, n)) notStored.push_back(n);
      ++moved;
    } else if (!props->GetPropertyVar(static_cast<uint32_t>(index)).GetDefault().empty()) {
      // A password once set before the property was declared stays as its
      // default, which the document would write.
      props->ClearPropertyDefault(static_cast<uint32_t>(index));
      ++moved;
    }
  }
  // Set directly, because emptying the properties is a change to the document although no setting
  // was edited.
  if (moved) doc->m_bPropertiesChanged = true;
  return moved;
}

// Copies the stored passwords to the credential names of another data source and returns the
// number copied. Profiles without a stored password are skipped, so whatever the target has for
// them stays.
int tCopyOnlineProfilePasswords(tcProperties* docProps, const std::wstring& from, const std::wstring& to) {
  if (!docProps || from == to) return 0;
  int copied = 0;
  const int count = tOnlineProfilesToSearch(DocInt(docProps, L"OnlinePublishing", L"NumProfiles", 0));
  for (int n = 1; n <= count; ++n) {
    std::wstring secret;
    if (!tGetCredential(tOnlineProfileCredentialName(from, n), secret) || secret.empty()) continue;
    if (tSetOnlineProfilePassword(to, n, secret)) {
      ++copied;
      // Documents without a data source share the same credential names, so these passwords are
      // moved rather than copied; otherwise the next such document would pick them up. The old one
      // is removed only after the new one is stored.
      if (from.empty()) tSetOnlineProfilePassword(from, n, std::wstring());
    }
    std::fill(secret.begin(), secret.end(), L'D');
  }
  return copied;
}

// Fills the options from the preferences, then lets the document's profile override them. Either
// property set may be null. The profile's values are also put into the preferences, so they remain
// there for later readers of that group.
void tFillOnlineExportOptions(SOnlineExportOptions& r, tcProperties* prefs, tcProperties* docProps,
                              const std::wstring& styleSet, const std::wstring& datasource,
                              const std::wstring& documentsFolder) {
  const std::wstring g = kOnlinePublishingGroup;
  if (prefs) {
    r.sStyleSet = prefs->GetString(g, L"StyleSet", L"");
    r.nTitleID = (int)prefs->GetInt(g, L"TitleID", 1);
    r.nEntryIDBase = (int)prefs->GetInt(g, L"EntryIDBase", 0);
    r.nEntryIDMax = (int)prefs->GetInt(g, L"EntryIDMax", 9999999);
    r.bDropTables = prefs->GetBool(g, L"OutputDropTables", false);
    r.bCreateTables = prefs->GetBool(g, L"OutputCreateTables", false);
    // The value already in the options serves as the default here, so the caller's initial
    // character sets survive when no preference is set.
    r.sCharset = prefs->GetString(g, L"Charset", r.sCharset);
    r.sTableCharset = prefs->GetString(g, L"TableCharset", r.sTableCharset);
    r.sTableCollation = prefs->GetString(g, L"TableCollation", r.sTableCollation);
    r.bDeleteEntries = prefs->GetBool(g, L"OutputDeleteEntries", true);
    r.bUpdateIndexes = prefs->GetBool(g, L"UpdateIndexes", true);
    r.sPublishURL = prefs->GetString(g, L"PublishURL", L"");
    r.sOutputFolder = prefs->GetString(g, L"OutputFolder", documentsFolder + L"/_zvOnlinePublishExport_");
    r.sTablePrefix = prefs->GetString(g, L"TablePrefix", L"t");
    r.sStopWords = prefs->GetString(g, L"StopWords", kDefaultStopWords);
  }
  // The queries and the image path come only from a profile. They are cleared in both places
  // before the early return below, so that values from a document used earlier don't reach this
  // one.
  r.sEntryIDQuery.clear();
  r.sTitleIDQuery.clear();
  r.sOverridePathImages.clear();
  if (prefs) {
    prefs->SetString(g, L"EntryIDQuery", L"");
    prefs->SetString(g, L"TitleIDQuery", L"");
    prefs->SetString(g, L"OverridePathImages", L"");
  }

  r.bPublishURLFromDocument = false;
  r.nProfile = tChooseOnlineProfile(docProps, styleSet);
  // The password is the chosen profile's own.
  r.sPassword = tGetOnlineProfilePassword(docProps, datasource, r.nProfile);
  const std::wstring path = ProfilePath(r.nProfile);
  // Without a profile group the preferences' values stand, together with the password looked up
  // above.
  if (!docProps || !docProps->PathExists(path)) return;

  auto text = [&](const wchar_t* key) { return Trimmed(DocText(docProps, path, key)); };
  auto put = [&](const wchar_t* key, const std::wstring& value) {
    if (prefs) prefs->SetString(g, key, value);
  };
  const std::wstring url = text(L"PublishURL");
  // Only the URL keeps the preference when the profile leaves it empty. The fields that follow are
  // taken over even when empty, so a profile without stop words replaces the default list with
  // none.
  if (!url.empty()) {
    r.sPublishURL = url;
    r.bPublishURLFromDocument = true;
    put(L"PublishURL", url);
  }
  r.sStyleSet = text(L"StyleSet");
  put(L"StyleSet", r.sStyleSet);
  r.sStopWords = text(L"StopWords");
  put(L"StopWords", r.sStopWords);
  r.sTablePrefix = text(L"TablePrefix");
  put(L"TablePrefix", r.sTablePrefix);
  r.nEntryIDBase = DocInt(docProps, path, L"EntryIDBase", 0);
  // The upper bound follows from the base and is not read from the profile: a base of 10000000
  // gives 19999999.
  r.nEntryIDMax = r.nEntryIDBase + 9999999;
  r.nTitleID = DocInt(docProps, path, L"TitleID", 1);
  if (prefs) {
    prefs->SetInt(g, L"EntryIDBase", (uint32_t)r.nEntryIDBase);
    prefs->SetInt(g, L"EntryIDMax", (uint32_t)r.nEntryIDMax);
    prefs->SetInt(g, L"TitleID", (uint32_t)r.nTitleID);
  }
  r.sEntryIDQuery = text(L"EntryIDQuery");
  put(L"EntryIDQuery", r.sEntryIDQuery);
  r.sTitleIDQuery = text(L"TitleIDQuery");
  put(L"TitleIDQuery", r.sTitleIDQuery);
  // Read with DocText rather than text, so spaces at either end are kept, as they are for the
  // index settings below.
  r.sOverridePathImages = DocText(docProps, path, L"OverridePathImages");
  put(L"OverridePathImages", r.sOverridePathImages);
  if (prefs)
    for (const wchar_t* key : {L"HeadwordRegexSplitters", L"Prefixes", L"Suffixes", L"Replacements"})
      prefs->SetString(g + L"/IndexGen", key, DocText(docProps, path + L"/IndexGen", key));
}

// ---------------------------------------------------------------- import and merge

teImportRoad tImportRoad(bool documentOpen, bool mergeOnly) {
  // An open document decides alone; mergeOnly matters only when none is open.
  if (documentOpen) return tIMPORT_ASK_THEN_MERGE;
  return mergeOnly ? tIMPORT_NEW_THEN_MERGE : tIMPORT_OPEN_AS_NEW;
}

// Records cheap counters and flags rather than content. Two snapshots are comparable only when
// taken from the same document, one before and one after the work.
tsMergeSnapshot tTakeMergeSnapshot(const tcDocument* doc) {
  tsMergeSnapshot s;
  if (!doc) return s;
  s.nSections = doc->GetNumSections();
  s.nNodes = doc->GetNumIndexedNodes();
  s.nNextID = doc->GetIDAssigner() ? doc->GetIDAssigner()->GetNextID() : 0;
  s.bDirty = doc->IsDirty();
  s.cStructureChanged = doc->m_cStructureChanged;
  s.cStylesChanged = doc->m_cStylesChanged;
  s.bRootNodeChanged = doc->m_bRootNodeChanged;
  return s;
}

bool tMergeChangedDocument(const tsMergeSnapshot& a, const tsMergeSnapshot& b) {
  // The dirty flag counts only when it went from clean to dirty. In a document that was dirty
  // before, a change has to show in one of the other values.
  return a.nSections != b.nSections || a.nNodes != b.nNodes || a.nNextID != b.nNextID || (!a.bDirty && b.bDirty) ||
         a.cStructureChanged != b.cStructureChanged || a.cStylesChanged != b.cStylesChanged ||
         a.bRootNodeChanged != b.bRootNodeChanged;
}

namespace {
int CountEntries(const tcDocument& doc) {
  int n = 0;
  for (int i = 0; i < doc.GetNumSections(); ++i)
    if (const tcLanguage* s = doc.GetSection(i)) n += s->GetNumEntries();
  return n;
}
}  // namespace

std::wstring tMergeLeftText(const tsMergeOutcome& out) {
  // Going from 120 to 121 entries takes the singular text and from 120 to 135 reports 15. With no
  // gain in entries, bChanged decides between the structure text and the one for nothing added.
  const int added = out.nEntriesAfter - out.nEntriesBefore;
  if (added == 1) return loc::Tr("DOC_MERGE_ADDED_ENTRIES_ONE");
  if (added > 0) return tFormatCatalogText(loc::Tr("DOC_MERGE_ADDED_ENTRIES"), {std::to_wstring(added)});
  return loc::Tr(out.bChanged ? "DOC_MERGE_ADDED_STRUCTURE" : "DOC_MERGE_ADDED_NOTHING");
}

bool tMergeMergedSomething(const tsMergeOutcome& out) { return out.nResult > 0 && out.bChanged; }

tsMergeOutcome tMergeIntoDocument(tcDocument* doc, tcIO* io, const std::wstring& datasource) {
  tsMergeOutcome out;
  if (!doc || !io) return out;
  out.nSectionsBefore = out.nSectionsAfter = doc->GetNumSections();
  out.nEntriesBefore = out.nEntriesAfter = CountEntries(*doc);
  // The refusal is checked before the source is opened, so a refused merge leaves the document
  // untouched and its before and after counts equal.
  out.sRefusal = tInterchangeMergeRefusal(*doc);
  if (!out.sRefusal.empty()) return out;
  // Has to be taken before the IO gets the document, or changes made by the merge would already be
  // part of the starting state.
  const tsMergeSnapshot before = tTakeMergeSnapshot(doc);
  int result = io->OpenDatasource(datasource);
  // Zero ends the call with nResult as it was initialised. A negative result goes on, skips the
  // loop and is returned as the failure below.
  if (result == 0) return out;
  io->AttachDoc(doc);
  io->SetDictionary(doc->GetDictionary());
  if (result > 0) {
    wxStopWatch watch;
    int counter = 0;
    do {
      // Each positive answer asks for another step; zero means the merge is finished and a
      // negative number that it failed.
      result = io->LoadMerge(counter);
    } while (result > 0);
    out.nMilliseconds = watch.Time();
  }
  out.nSectionsAfter = doc->GetNumSections();
  out.nEntriesAfter = CountEntries(*doc);
  out.bChanged = tMergeChangedDocument(before, tTakeMergeSnapshot(doc));
  if (result < 0) {
    out.nResult = result;
    // What was merged before the failure stays, so it must reach the next save.
    if (out.bChanged) doc->SetDirty(true);
    return out;
  }
  // The loop ends on 0 when all went well, so success is reported as 1, which
  // tMergeMergedSomething tests for together with bChanged.
  out.nResult = 1;
  // A merge that changed nothing (a CSV run whose confirmation the user
  // declined, a file with nothing in it to add) leaves the document as
  // clean as it was: there is nothing to save.
  if (out.bChanged) doc->SetDirty(true);
  return out;
}

// ---------------------------------------------------------------- watch folders

void tWatchFolderStep(tcDocument* doc, uint32_t elapsedMs) {
  WatchFolderManager_Update(tGetWatchFolderManagerClock(), doc, elapsedMs);
}

// ---------------------------------------------------------------- Database menu

void tFiveSixthsSize(int width, int height, int& outWidth, int& outHeight) {
  // Multiplying before dividing keeps the precision: a width of 1000 gives 833, where dividing
  // first would give 830. The minimum can exceed the given size: 600 x 400 gives 620 x 440.
  outWidth = std::max(620, 5 * width / 6);
  outHeight = std::max(440, 5 * height / 6);
}

// Same minimums as tFiveSixthsSize with a larger share: 1920 x 1080 gives 1706 x 960.
void tEightNinthsSize(int width, int height, int& outWidth, int& outHeight) {
  outWidth = std::max(620, 8 * width / 9);
  outHeight = std::max(440, 8 * height / 9);
}
