#pragma once
// The preview part of a section window: the HTML view (either engine), the
// smart preview's area controller and widgets, the edit-in-preview bridge's
// notices, the switches the page reads from the window, the view's own
// commands, and the page: its context, building and showing it, at once or
// at the idle pass, the soft mark and the selected entry's word count
// (SectionPreview.cpp). Its toolbars and configuration menu are the preview
// tools' (PreviewTools.h). The page follows the model: the selection, the
// marks, the filter, the format and the document's changes to what it shows.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "app/SectionWindowOps.h"
#include "fendcore/misc/Signal.h"
#include "section/ui/SectionPart.h"

class wxPanel;
class wxWindow;
class CHtmlProvider;
class tcNodeSet;
class CPreviewAreaController;
class tcEntry;
class tcNode;
class tcStyles;
struct tsPreviewContext;
struct tsCoreSwitches;

class CAttributesPart;
class CFilterPart;
class CPreviewToolsPart;
class CSnapshotPart;
class CStatisticsPart;
class CTreePart;
class tcInterface;

// Whether the preview's page is editable: the smart preview and editing in
// the preview both on (the user's preferences now).
bool tPreviewPageEditable();

class CPreviewPart : public CSectionPart {
 public:
  // The part holds the preview's commands in the registry while it lives.
  // tree: pops up a node's menu from the page; attributes: show the node
  // the page chose; snapshots: whether entries can be restored (the page's
  // header); statistics: the statistics part of the page; filters: the
  // entries' problems the page marks; tools: the section toolbar of the
  // panel and the strip of toolbars of the page; besideTools: the preview
  // stands beside the tools.
  CPreviewPart(CSection& host, CTreePart& tree, CAttributesPart& attributes, CSnapshotPart& snapshots,
               CStatisticsPart& statistics, CFilterPart& filters, CPreviewToolsPart& tools,
               std::function<bool()> besideTools);
  ~CPreviewPart() override;

  // Creates the preview's panel (toolbar and view) on parent.
  void CreatePanel(wxWindow* parent);
  // Disconnects the bridge and deletes the view (the window goes).
  void Destroy();
  bool HasView() const { return m_pHtml != nullptr; }
  // The view can print (a web view).
  bool CanPrint() const;
  // Runs a script in the page the view shows; false without a page that
  // runs scripts.
  bool RunPageScript(const std::wstring& script, std::wstring& result);
  // What the smart preview shows: its widgets, those of an entry; the node
  // it marks softly, and whether its editing bridge has started.
  size_t WidgetCount() const;
  size_t EntryWidgetCount(uint32_t entryID) const;
  std::wstring SoftMarkedNodeID() const;
  bool EditBridgeStarted() const;
  bool SmartPreviewOn() const { return m_bSmartPreview; }
  bool EditPreviewOn() const { return m_bSmartPreview && m_bEditPreview; }
  // The preferences the bridge's marks follow.
  void ApplyPreviewEditPreferences();
  // The view's part of the page's context.
  void FillPreviewViewContext(tsPreviewContext& c) const;
  // The smart-preview switches may have changed: the area starts again.
  void Reinitialize();
  // The page is built again at the idle pass; whether one is due; how many
  // the idle pass built since the window was made.
  void Refresh() { m_bRefreshPreview = true; }
  bool RebuildPending() const { return m_bRefreshPreview; }
  int BuildCount() const { return m_nPreviewBuilds; }
  // Builds and shows the normal page now.
  void ShowDefaultPage();
  // The preview follows a change of the node of the selected entry (its
  // widgets redrawn where the page has them, else the page rebuilt).
  void RefreshEntryTmp(tcNode* node, bool alsoList);
  // Marks a node softly in the preview (null clears the mark); deferred
  // leaves it to the idle pass.
  void SoftHighlightNode(tcNode* node, bool deferred);
  // The entry's part of the page gets html where the page can take it,
  // else the page is built again.
  void ReplaceEntryHTML(const tcEntry* entry, const std::string& html);
  // The view takes the focus; prints (false without a web view).
  void FocusView();
  bool PrintPage();
  // The alphabet quick links of the page's header (its width).
  void AppendQuickLinks(std::string& out, bool sideBySide) const;
  // The selected entry's word count, -1 before the idle pass counted.
  int GetWordCount() const { return m_nWordCount; }
  // Flip the program-wide XML view (XML tree view) below the selected entry
  // and rebuild this window's preview.
  // Flip the preview's XML views in the switches (the command's).
  void TogglePreviewXML(tsCoreSwitches& switches);
  void TogglePreviewXMLTree(tsCoreSwitches& switches);
  // Redraws an entry's widgets (else rebuilds the page).
  void PreviewRefreshEntry(tcEntry* entry);
  void RedrawPreviewWidgets();
  // Smart preview: rewrites one element of the page with the entry's HTML
  // drawn with styles.
  void SmartPreview_DoRefreshEntry(tcEntry* entry, tcStyles* styles, const std::string& elementID);
  void PreviewViewCommand(tePreviewViewCommand command);

  // The page.
  // The context the page builder reads from the window.
  tsPreviewContext MakePreviewContext() const;
  // Builds the page (statistics: the statistics page) into GetPreviewPage().
  bool CreatePreviewHtml(bool statistics, bool extended);
  // Shows a page (UTF-8); a page made elsewhere becomes the page shown.
  void DisplayHTML(const std::string& page);
  const std::string& GetPreviewPage() const { return m_sPreviewPage; }
  // The entry's preview HTML (UTF-8); bare: without the page around it.
  void GetEntryHTML(std::string& out, tcEntry* entry, bool bare);
  // The entry of node as plain text in the window's format.
  wxString GetEntryAsText(tcNode* node) const;

  // The view's commands (PreviewCommands.cpp); the switches of the
  // toolbars and the configuration menu are the preview tools'
  // (PreviewTools.h).
  // The preview's named command interface (tcInterfaceSectionPreview).
  tcInterface* GetPreviewInterface() const { return m_pPreviewInterface.get(); }
  void Print();
  void ShowDocumentInfo();
  // The preview toolbar's commands: find the text in the page, style the
  // editable page's selection, show or hide its element tags.
  enum class teStyle { Bold, Italics, Underline, Strikethrough, Superscript, Subscript };
  void FindInPage(const std::wstring& text, bool forward);
  void StyleSelection(teStyle style);
  void ToggleShowEditTags();

 private:
  static void DeclareCommands(tcCommandDeclarations& d);
  CTreePart& m_Tree;
  CAttributesPart& m_Attributes;
  CSnapshotPart& m_Snapshots;
  CStatisticsPart& m_Statistics;
  CFilterPart& m_Filters;
  CPreviewToolsPart& m_Tools;
  std::function<bool()> m_BesideTools;
  std::unique_ptr<tcInterface> m_pPreviewInterface;
  void OnDocumentEvent(tcEvent* evt, void* p1, void* p2) override;
  void HighlightSelectedNode();
  void MarkWidgetsOrRefresh(const std::vector<std::wstring>& types);
  void DoIdleWork();
  void ReadPreviewSwitches();
  // The edit-in-preview bridge's notices and the page's questions.
  void ConnectPreviewEditing();
  CHtmlProvider* m_pHtml = nullptr;
  CPreviewAreaController* m_pPreviewArea = nullptr;
  tSignalHandle m_hPreviewNodeSelected = nullptr, m_hPreviewEntryChanged = nullptr, m_hPreviewEditRefused = nullptr;
  bool m_bSmartPreview = false;
  bool m_bEditPreview = false;
  std::string m_sPreviewPage;
  bool m_bRefreshPreview = false;
  int m_nPreviewBuilds = 0;
  bool m_bWordCount = false;
  int m_nWordCount = -1;
  std::unique_ptr<tcNodeSet> m_pDeferredSoftHighlight;
};
