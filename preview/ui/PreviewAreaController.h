#pragma once
// The smart preview of a section window: the widget manager that knows the
// page elements which can be redrawn one by one, the widgets of each entry
// shown in the page, and the widgets themselves. The page builder registers
// widgets through the controller (tcPreviewWidgetSink) while it writes a
// page; the window's idle work redraws the marked ones.
// The controller also owns the edit-in-preview bridge (started with each
// page the program sets), does what the preview's toolbar commands ask and
// writes the section's alphabet quick-link bar.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fendcore/misc/Signal.h"
#include "fendcore/misc/Widgets.h"
#include "preview/PreviewEditController.h"
#include "preview/PreviewWidgets.h"

class CHtmlProvider;
class tcDocument;
class tcEntry;
class tcLanguage;
class tcNode;
class tcStyles;

class CPreviewAreaController;


// The bridge's page: the section window's HTML view, and the user's
// answers through the window's services.
class CPreviewViewPage : public tcPreviewEditPage {
 public:
  explicit CPreviewViewPage(CHtmlProvider* view) : m_pView(view) {}
  int GetEngine() const override;
  void RunScript(const std::wstring& script, const char* name) override;
  std::wstring RunScriptResult(const std::wstring& script, const char* name) override;
  bool RegisterHostFunction(const std::wstring& name,
                            std::function<void(const std::vector<std::wstring>&)> fn) override;
  bool RequestModify(tcEntry* entry) override;
  void Warn(const std::wstring& text) override;
  bool ReadClipboard(std::wstring& html, std::wstring& text) override;
  int PopupList(const std::vector<std::wstring>& items, const std::vector<bool>& checks) override;
  void ElementMenu(tcEntry* entry, tcNode* node) override;
  bool EditReferences(tcEntry* entry, tcNode* node) override;

  // The node menu and the reference editor come from the section window.
  std::function<void(tcEntry*, tcNode*)> elementMenu;
  std::function<bool(tcEntry*, tcNode*)> editReferences;
  std::function<bool(tcEntry*)> requestModify;

 private:
  struct tsHostFunction {
    std::function<void(const std::vector<std::wstring>&)> fn;
  };
  CHtmlProvider* m_pView;
  std::map<std::wstring, std::unique_ptr<tsHostFunction>> m_Host;
};

class CPreviewAreaController : public tcPreviewWidgetSink {
 public:
  CPreviewAreaController();
  ~CPreviewAreaController() override;

  // Keeps the document, the section (null for a window on the document
  // root) and the view, and makes the widget manager.
  virtual void Init(tcDocument* doc, tcLanguage* section, CHtmlProvider* view);
  // Drops everything Init made.
  void Destroy();
  // Drops every widget and element id of the page shown (before a new page)
  // and stops the bridge.
  void ClearAllObjects() override;
  // True while an edit from the page is written into the document.
  bool BlockUpdates() const { return m_pEdit && m_pEdit->EditInProgress(); }
  void SetFocusNode1(tcNode* node);
  void SetSoftFocusNode(tcNode* node);
  tcPreviewEditController* GetEditController() const { return m_pEdit; }
  CPreviewViewPage* GetPage() const { return m_pPage; }

  // The alphabet quick links of the section.
  virtual void ReloadAlphabetQuicklinks() { ParseAlphabetQuicklinks(); }
  void ParseAlphabetQuicklinks();
  void AppendAlphabetQuicklinksHTML(std::string& out, int width, bool sideBySide) const;
  size_t GetNumQuicklinks() const { return m_aQuicklinkLabels.size(); }

  // Whether pages are written for editing (smart preview and
  // edit-in-preview on): only then does a loaded page start the bridge.
  void SetEditing(bool on);
  void DocumentLoaded();
  // What the preview's toolbar commands do: find in the page, style the
  // page's selection (through the bridge, which does nothing while
  // stopped).
  void OnSearch(const std::wstring& text, int forward);
  void OnBold();
  void OnItalic();
  void OnUnderline();
  void OnStrikeThrough();
  void OnSuperscript();
  void OnSubscript();

  // True when the page gets widgets: a view that can run scripts.
  bool WidgetsPossible() const;
  tcHTMLWidgetManager* GetWidgetManager() const { return m_pWidgets; }
  CHtmlProvider* GetView() const { return m_pView; }
  tcLanguage* GetSection() const { return m_pSection; }
  // The widgets made for an entry of the page, in creation order.
  std::vector<tcWidget*> GetEntryWidgets(uint32_t entryID) const;
  // Marks every widget of the entry for redraw; false when it has none.
  bool MarkEntryWidgets(uint32_t entryID);
  // Redraws the marked widgets (with the bridge stopped, so that the
  // rewritten elements are not taken for edits); true when any was marked.
  bool RedrawMarkedWidgets();
  // Marks every widget of the page whose type name is one of types.
  void MarkWidgetsOfType(const std::vector<std::wstring>& types);

  // What the widgets ask of their window: rewrite an entry's element with
  // the entry's preview HTML drawn with styles, and the entry's status
  // markers.
  std::function<void(tcEntry* entry, tcStyles* styles, const std::string& elementID)> refreshEntry;
  std::function<std::string(tcEntry* entry)> statusMarkers;

  // tcPreviewWidgetSink.
  void AddEntryWidgets(tcEntry* entry, const std::string& entryID, const std::string& changeID,
                       const std::string& statusID, tcStyles* styles) override;
  void AddEntryHTMLWidget(tcEntry* entry, const std::string& elementID, tcStyles* styles) override;
  void AddEntryXMLWidget(tcEntry* entry, const std::string& elementID) override;

 private:
  void Add(uint32_t entryID, tcWidget* widget, const std::string& elementID);

  std::map<uint32_t, std::vector<tcWidget*>> m_EntryWidgets;
  tcPreviewEditController* m_pEdit = nullptr;
  CPreviewViewPage* m_pPage = nullptr;
  tSignalHandle m_hDocumentLoaded = nullptr;
  bool m_bEditing = false;
  std::vector<std::wstring> m_aQuicklinkLabels, m_aQuicklinkTargets;
  tcDocument* m_pDoc = nullptr;
  tcLanguage* m_pSection = nullptr;
  tcHTMLWidgetManager* m_pWidgets = nullptr;
  CHtmlProvider* m_pView = nullptr;
};

// ",hl=" and each id the bridges mark (escaped), for the debug lines.
std::string tPreviewHighlightedIDsDebug();

// A widget that fills one element of the preview page.
class tcWidgetHTML : public tcWidget {
 public:
  tcWidgetHTML(CPreviewAreaController* area, const std::string& elementID, uint32_t entryID);
  ~tcWidgetHTML() override;
  std::wstring GetTypeName() const override { return std::wstring(); }
  const std::string& GetElementID() const { return m_sElementID; }
  uint32_t GetEntryID() const { return m_nEntryID; }

 protected:
  // The widget's entry, looked up again by ID; null when it is gone.
  tcEntry* FindEntry() const;
  // Writes html (UTF-8) into the element.
  void SetContent(const std::string& html) const;

  CPreviewAreaController* m_pArea;
  std::string m_sElementID;
  uint32_t m_nEntryID;
};

// The entry's HTML, drawn with one style set.
class tcWidgetEntryHTML : public tcWidgetHTML {
 public:
  tcWidgetEntryHTML(CPreviewAreaController* area, const std::string& elementID, uint32_t entryID, tcStyles* styles);
  void RedrawWidget() override;
  std::wstring GetTypeName() const override { return L"tcWidgetEntryHTML"; }

 private:
  tcStyles* m_pStyles;
};

// The XML view of the entry.
class tcWidgetEntryXML : public tcWidgetHTML {
 public:
  using tcWidgetHTML::tcWidgetHTML;
  void RedrawWidget() override;
  std::wstring GetTypeName() const override { return L"tcWidgetEntryXML"; }
};

// The entry's status markers.
class tcWidgetEntryStatus : public tcWidgetHTML {
 public:
  using tcWidgetHTML::tcWidgetHTML;
  void RedrawWidget() override;
  std::wstring GetTypeName() const override { return L"tcWidgetEntryStatus"; }
};

// The entry's change marker.
class tcWidgetEntryEditStatus : public tcWidgetHTML {
 public:
  using tcWidgetHTML::tcWidgetHTML;
  void RedrawWidget() override;
  std::wstring GetTypeName() const override { return L"tcWidgetEntryEditStatus"; }
};
