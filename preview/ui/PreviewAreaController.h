#pragma once
// The smart preview of a section window: the widget manager that knows the
// page elements which can be redrawn one by one, the widgets of each entry
// shown in the page, and the widgets themselves. The page builder registers
// widgets through the controller (tcPreviewWidgetSink) while it writes a
// page; the window's idle work redraws the marked ones.
// The edit-in-preview bridge is not part of this yet: BlockUpdates is false
// and the focus calls do nothing.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fendcore/misc/Widgets.h"
#include "preview/PreviewWidgets.h"

class CHtmlProvider;
class tcDocument;
class tcEntry;
class tcLanguage;
class tcNode;
class tcStyles;

class CPreviewAreaController : public tcPreviewWidgetSink {
 public:
  CPreviewAreaController();
  ~CPreviewAreaController() override;

  // Keeps the document, the section (null for a window on the document
  // root) and the view, and makes the widget manager.
  virtual void Init(tcDocument* doc, tcLanguage* section, CHtmlProvider* view);
  // Drops everything Init made.
  void Destroy();
  // Drops every widget and element id of the page shown (before a new page).
  void ClearAllObjects() override;
  // True while an edit from the page is written into the document.
  bool BlockUpdates() const { return false; }
  void SetFocusNode1(tcNode*) {}
  void SetSoftFocusNode(tcNode*) {}

  // True when the page gets widgets: a view that can run scripts.
  bool WidgetsPossible() const;
  CHTMLWidgetManager* GetWidgetManager() const { return m_pWidgets; }
  CHtmlProvider* GetView() const { return m_pView; }
  tcLanguage* GetSection() const { return m_pSection; }
  // The widgets made for an entry of the page, in creation order.
  std::vector<tcWidget*> GetEntryWidgets(uint32_t entryID) const;
  // Marks every widget of the entry for redraw; false when it has none.
  bool MarkEntryWidgets(uint32_t entryID);
  // Redraws the marked widgets; true when any was marked.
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
  tcDocument* m_pDoc = nullptr;
  tcLanguage* m_pSection = nullptr;
  CHTMLWidgetManager* m_pWidgets = nullptr;
  CHtmlProvider* m_pView = nullptr;
};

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
