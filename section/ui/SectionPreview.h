#pragma once
// The preview part of a section window: the HTML view (either engine), the
// smart preview's area controller and widgets, the edit-in-preview bridge's
// notices, the switches the page reads from the window, the view's own
// commands, and the page: its context, building and showing it (SectionPreview.cpp).
#include <string>

#include <wx/string.h>

#include "app/SectionWindowOps.h"
#include "fendcore/misc/Signal.h"
#include "section/ui/SectionPart.h"

class wxPanel;
class wxWindow;
class CHtmlProvider;
class CPreviewAreaController;
class tcEntry;
class tcNode;
class tcStyles;
struct tsPreviewContext;

class CPreviewPart : public CSectionPart {
 public:
  explicit CPreviewPart(CSection& host) : CSectionPart(host) {}

  // Creates the preview's panel (toolbar and view) on parent.
  wxPanel* CreatePanel(wxWindow* parent);
  // Disconnects the bridge and deletes the view (the window goes).
  void Destroy();
  CHtmlProvider* GetHtmlView() const { return m_pHtml; }
  CPreviewAreaController* GetArea() const { return m_pPreviewArea; }
  bool SmartPreviewOn() const { return m_bSmartPreview; }
  bool EditPreviewOn() const { return m_bSmartPreview && m_bEditPreview; }
  // The preferences the bridge's marks follow.
  void ApplyPreviewEditPreferences();
  // The view's part of the page's context.
  void FillPreviewViewContext(tsPreviewContext& c) const;
  // The smart-preview switches may have changed: the area starts again.
  void Reinitialize();
  // Flip the program-wide XML view (XML tree view) below the selected entry
  // and rebuild this window's preview.
  void TogglePreviewXML();
  void TogglePreviewXMLTree();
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

 private:
  void ReadPreviewSwitches();
  // The edit-in-preview bridge's notices and the page's questions.
  void ConnectPreviewEditing();
  CHtmlProvider* m_pHtml = nullptr;
  CPreviewAreaController* m_pPreviewArea = nullptr;
  tSignalHandle m_hPreviewNodeSelected = nullptr, m_hPreviewEntryChanged = nullptr, m_hPreviewEditRefused = nullptr;
  bool m_bSmartPreview = false;
  bool m_bEditPreview = false;
  std::string m_sPreviewPage;
};
