#pragma once
// Loading documents into the multi-document search (tMultiDocuments()):
// the reader of each kind, a list of paths under a progress dialog, and the
// files of a folder tree. The choosers live with the tool window; a
// cancelled chooser hands nothing over. Loaded files are outside input:
// their readers are the importers', with the importers' XML safety rules.
// GUI thread only.
#include <string>
#include <vector>

#include "common/Reporters.h"

class tcDocument;
class tcProgress;

// The kind name a file's extension gives (letter case ignored): "TMX",
// "Terminology" (TBX and the program's termbase files), "XLIFF" or "Plov";
// "" for any other extension, the short XLIFF extension "xlf" included.
std::wstring tMultiDocKindOfPath(const std::wstring& path);

class tcMultiDocumentController {
 public:
  // True when the path is loaded, now or before (same text: not read
  // again). An unknown kind or a reader's failure adds nothing; why goes
  // to why when given. The reader reports to reporter (null: the windows').
  // A file with users of its own is searched as the user logged on to it,
  // whose field rights hold (tLogOnBeside: the user of openDoc, the open
  // document, else the one who answers the log-on question); where nobody
  // may log on it is not loaded.
  static bool LoadDocument(const std::wstring& path, std::wstring* why = nullptr, tiReporter* reporter = nullptr,
                           const tcDocument* openDoc = nullptr);
  // Loads each path in order (empty ones skipped) under a progress of the
  // reporter's; a failing file does not stop the list, a cancel stops
  // before the next path, and the files that did not load are told in one
  // warning at the end. progress: null for one of the reporter's. The
  // reporter is the one of the window that asked (the manager's own);
  // openDoc as LoadDocument's.
  static void LoadDocuments(const std::vector<std::wstring>& paths, tcProgress* progress, tiReporter& reporter,
                            const tcDocument* openDoc = nullptr);
  // The files of the known kinds below a folder: all TMX files first, then
  // TBX, XLIFF, termbase and dictionary files. Nothing for "".
  static std::vector<std::wstring> CollectFolder(const std::wstring& folder);
  // Loads CollectFolder(folder); "" (a cancelled chooser) loads nothing.
  static void AddFolderRecursive(const std::wstring& folder, tiReporter& reporter, tcProgress* progress = nullptr,
                                 const tcDocument* openDoc = nullptr);
  // The file chooser's filter (description|pattern pairs).
  static std::wstring FileFilter();
};
