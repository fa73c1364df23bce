#pragma once
// What the main window's export, import and merge commands decide, apart
// from their windows: the export privilege check and its message, the
// options an export starts from, the note and size of the options dialog,
// the online-publishing profile and its record, which road an import
// takes, the merge of an opened importer into the open document, and the
// main tick's watch-folder step.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/Privileges.h"
#include "common/Reporters.h"
#include "fendcore/base/Guid.h"

class tcAttribute;
class tcDocument;
class tcIO;
class tcProperties;
struct SExportOptions;
struct SFormat;
struct SOnlineExportOptions;

// ---------------------------------------------------------------- export

// The export privilege check and its message (tExportNoPrivilegeMessage,
// tCheckExportPrivilege) are common/Privileges.h's.

// The explanatory note above the options pages: for the two XML exporters
// ("xml", "exportxmlf") and for the web exporters ("html", "online"); empty
// for every other tag. Paragraphs are joined by two CR LF line breaks.
std::wstring tExportNote(const std::wstring& tag);

// Size of the export options dialog on a screen of that size: height the
// larger of 450 and 0.76 of the screen, width the smaller of 0.95 of the
// screen and 1.4333333 times that height.
void tExportDialogSize(int screenWidth, int screenHeight, int& width, int& height);

// The options an export starts from. sectionFormats holds, per section
// number, the format record of the window that shows it (null for a section
// without a window): the last of them gives the notes flag, each gives its
// section's entry in the per-section table.
void tPrepareExportOptions(SExportOptions& options, const std::vector<const SFormat*>& sectionFormats, bool showAll,
                           int htmlProvider, const tcAttribute* sortBy);

// ---------------------------------------------------------------- online publishing

extern const wchar_t* const kOnlinePublishingGroup;  // "/Exporters/OnlinePublishing"

// How many of the stored number of profiles are searched.
int tOnlineProfilesToSearch(int stored);
// The profile (1 and up) whose "StyleSet" equals the style set's name;
// profile 1 when none does. Reads the document properties without
// declaring anything.
int tChooseOnlineProfile(tcProperties* docProps, const std::wstring& styleSet);

struct tsOnlineProfile {
  int nNumber = 0;
  std::wstring sStyleSet;
  std::wstring sPublishURL;
};
// The document's publishing profiles, in order.
std::vector<tsOnlineProfile> tListOnlineProfiles(tcProperties* docProps);

// A profile's publishing password lives in the credential store under a
// name made of the document's data source and the profile number.
std::wstring tOnlineProfileCredentialName(const std::wstring& datasource, int profile);
bool tSetOnlineProfilePassword(const std::wstring& datasource, int profile, const std::wstring& password);
// The stored password; else the one the document carries for that profile
// (older documents); else empty.
std::wstring tGetOnlineProfilePassword(tcProperties* docProps, const std::wstring& datasource, int profile);
// The profile whose publishing password the document property path/name
// is ("OnlinePublishing/<n>", "PublishURLPassword"), else 0.
int tOnlineProfileOfPasswordProperty(const std::wstring& path, const std::wstring& name);
// Takes the publishing password the document's properties carry for a
// profile into the credential store (an empty one removes the stored one)
// and empties it in the document, which must never keep it in the clear.
// False when the store can't keep it: the document's copy is emptied all
// the same, publishing asks for the password, and the reporter tells the
// user so.
bool tStoreOnlineProfilePassword(tcProperties* docProps, const std::wstring& datasource, int profile,
                                 tiReporter& reporter);
// Before a save: every profile's password an older document still carries
// in its properties goes to the credential store under the data source
// saved to, so that the save does not write it again. The number moved
// (the document's properties are then marked changed). The profiles whose
// password the store could not keep are added to notStored, for the caller
// to tell once it holds the document's lock no more
// (tTellOnlineProfilePasswordsNotStored).
int tMoveOnlineProfilePasswordsToStore(tcDocument* doc, const std::wstring& datasource, std::vector<int>& notStored);
// Tells the user that the publishing passwords of these profiles are kept
// neither in the credential store nor in the document (none: nothing).
void tTellOnlineProfilePasswordsNotStored(const std::vector<int>& profiles, tiReporter& reporter);
// After a save under another data source (a new document's first save, a
// Save As): the passwords stored for the old one are stored for the new one
// too, so that publishing the saved document finds them; an untitled
// document's (from is empty) are moved. The number copied.
int tCopyOnlineProfilePasswords(tcProperties* docProps, const std::wstring& from, const std::wstring& to);

// Fills the record from the preferences of the online-publishing group and
// then from the chosen profile of the document (the preferences are written
// back as an online export does). docProps may be null.
void tFillOnlineExportOptions(SOnlineExportOptions& record, tcProperties* prefs, tcProperties* docProps,
                              const std::wstring& styleSet, const std::wstring& datasource,
                              const std::wstring& documentsFolder);

// ---------------------------------------------------------------- import and merge

enum teImportRoad {
  // A merge-only IO type without an open document: a new document first,
  // then the merge into it without the import question.
  tIMPORT_NEW_THEN_MERGE,
  // An open document: the import question, then the merge.
  tIMPORT_ASK_THEN_MERGE,
  // No document and a type that can open: the import is a new document.
  tIMPORT_OPEN_AS_NEW,
};
teImportRoad tImportRoad(bool documentOpen, bool mergeOnly);

// What tells whether a merge changed the document.
struct tsMergeSnapshot {
  int nSections = 0;
  size_t nNodes = 0;
  uint32_t nNextID = 0;
  bool bDirty = false;
  uint8_t cStructureChanged = 0;
  uint8_t cStylesChanged = 0;
  bool bRootNodeChanged = false;
};
tsMergeSnapshot tTakeMergeSnapshot(const tcDocument* doc);
bool tMergeChangedDocument(const tsMergeSnapshot& before, const tsMergeSnapshot& after);

struct tsMergeOutcome {
  // 1 merged; 0 cancelled at the IO's open step; negative: the IO failed.
  int nResult = 0;
  int nSectionsBefore = 0;
  int nSectionsAfter = 0;
  // The document differs from before the merge.
  bool bChanged = false;
  // The entries of all sections before and after the merge.
  int nEntriesBefore = 0;
  int nEntriesAfter = 0;
  long nMilliseconds = 0;
  // Why nothing was merged where the document takes no merge (nResult 0).
  std::wstring sRefusal;
};
// Opens the data source with io and merges it into doc, calling LoadMerge
// while it returns a positive value. The document is marked dirty after a
// merge or a failed one that changed it (what was merged before a failure
// stays), and only then: a merge the user declined part-way (the CSV run's
// confirmation) or one that added nothing leaves it as it was. A document
// that takes no merge (tInterchangeMergeRefusal) is left untouched, the
// source unread, and the outcome says why. The io stays attached; the
// caller deletes it.
tsMergeOutcome tMergeIntoDocument(tcDocument* doc, tcIO* io, const std::wstring& datasource);
// What a merge that failed or stopped part-way left in the open document,
// for the end of its message: nothing ("DOC_MERGE_ADDED_NOTHING"), the
// file's element types only ("DOC_MERGE_ADDED_STRUCTURE") or the number of
// entries added before the error ("DOC_MERGE_ADDED_ENTRIES"; one entry:
// "DOC_MERGE_ADDED_ENTRIES_ONE").
std::wstring tMergeLeftText(const tsMergeOutcome& outcome);
// Whether what follows a merge (the entry lists told of new entries, the
// document's "OnMergeImport" script) is due: only for a merge that ended
// without failing and brought something into the document. A run the user
// declined part-way (the CSV run's confirmation), one that found nothing
// to add, one cancelled or failed has merged nothing to act on.
bool tMergeMergedSomething(const tsMergeOutcome& outcome);

// ---------------------------------------------------------------- watch folders

// The main tick's watch-folder step with the open document (or null) and
// the tick's interval in milliseconds; it reaches the main window through
// the watch-folder service (import/WatchFolders.h).
void tWatchFolderStep(tcDocument* doc, uint32_t elapsedMs);

// ---------------------------------------------------------------- Database menu

// Sizes of the Database menu's dialogs from the main window's size: five
// sixths and eight ninths of it, at least 620 by 440.
void tFiveSixthsSize(int width, int height, int& outWidth, int& outHeight);
void tEightNinthsSize(int width, int height, int& outWidth, int& outHeight);
