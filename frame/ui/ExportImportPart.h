#pragma once
// The export and import part of the main window: File > Export, Save a copy
// and Export entry (the export options dialog, the exporters, where the
// files went), File > Import and the merge of a data source into the open
// document, and File > Compare with its dialog (ExportImportPart.cpp).
// Reached as frame->ExportImport().
#include <string>
#include <vector>

#include "fendcore/base/Guid.h"
#include "frame/ui/FramePart.h"

struct tsCommandState;

class wxCommandEvent;
class wxWindow;
class tcIO;
class tcIORegistry;
struct SExportOptions;
struct tsCommandContext;
class tcDocument;
class tiReporter;

// Exports the document attached to io into datasource as the main window's
// Save a copy does: under a progress window whose first message is the
// notice "Exporting..." (the notice in a window of its own where no
// progress window can be shown). The export's result.
int tExportWithProgress(tcIO& io, const std::wstring& datasource, const SExportOptions& options);

class CExportImportPart : public CFramePart {
 public:
  CExportImportPart(CFrameWindow& host, tcIORegistry& formats) : CFramePart(host), m_Formats(formats) {}

  // Declares the File menu's export, import and compare commands.
  void Init();

  // ---- Export
  // Exports the document (the command's, the script's: the open one)
  // through an IO of the type, after its options dialog (the export entry
  // types without one).
  void DoExport(tcDocument* doc, const tGUID& type);
  void DoExportByIOName(tcDocument* doc, const std::wstring& name);
  // The place of the format of that name in the export commands' block
  // ("file.export"), -1 for none.
  int ExportPlace(const std::wstring& name) const;
  void DoExportByIOTag(tcDocument* doc, const std::wstring& tag);
  // Tells where a finished export went (status bar and log).
  void ReportExported(const std::vector<std::wstring>& files);

  // ---- Import and merge
  // 1 merged whole without a load problem, 2 merged whole with problems
  // reported, 0 cancelled or refused, negative: the IO failed or read the
  // source only in part (a failure: what was merged stays and is shown).
  // The file merged is not added to the recent list (it is no document of
  // the user's); one that cannot be read is taken off it unless
  // keepRecentList.
  int MergeDatasource(const std::wstring& datasource, const tGUID& type, bool keepRecentList);
  // The same into doc (null: none, nothing merged), reporting the load's
  // problems to reporter; refused, when given, is set where the document
  // refused the merge before anything was read (the answer is 0).
  int MergeInto(tcDocument* doc, tiReporter& reporter, const std::wstring& datasource, const tGUID& type,
                bool keepRecentList, bool* refused = nullptr);

  // ---- Compare
  // Compares the context's document (all of it loaded) with a file the user
  // picks; a database document must be locked first.
  void DoFileCompare(const tsCommandContext& context, bool textOutput);
  // Why Compare/Merge is not for the open document's user now; empty when
  // it is.
  std::wstring CompareRefusal(const tsCommandState& state);
  wxWindow* GetCompareDialog() const { return m_pCompareDialog; }
  // Destroys the compare dialog when one is open.
  void CloseCompareDialog();

 private:
  // The formats the main window was handed.
  tcIORegistry& m_Formats;
  // The commands: index is the IO type's place in the registry.
  void OnExport(tcDocument* doc, int index);
  void OnExportEntry(tcDocument* doc, int index);
  void OnImport(const tsCommandContext& context, int index);
  void OnCompare(const tsCommandContext& context);
  void OnCompareOutputText(const tsCommandContext& context);

  wxWindow* m_pCompareDialog = nullptr;
};
