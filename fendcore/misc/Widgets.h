#pragma once
// Widgets of a page: objects that each redraw one named element. The widget
// manager owns them under a root widget; a redraw pass redraws every widget
// whose redraw flag is set and clears the flag.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class tcWidget {
 public:
  tcWidget() = default;
  virtual ~tcWidget();
  tcWidget(const tcWidget&) = delete;
  tcWidget& operator=(const tcWidget&) = delete;

  // Redraws this widget's element; the base draws nothing.
  virtual void RedrawWidget() {}
  // Called once before the widget is deleted by its owner.
  virtual void DestroyWidget() {}
  virtual std::wstring GetTypeName() const { return L"tcWidget"; }

  // Takes ownership of child.
  void AddChild(tcWidget* child);
  size_t GetNumChildren() const { return m_children.size(); }
  tcWidget* GetChild(size_t i) const { return i < m_children.size() ? m_children[i] : nullptr; }
  // Destroys and deletes every child.
  void DeleteChildren();

  // True when this widget or one below it needs a redraw.
  bool TreeRequiresRedraw() const;
  // Redraws every marked widget of the tree (parents before children) and
  // clears their flags. A widget that marks itself again while it redraws
  // stays marked for the next pass.
  void TreeRedraw();

  bool m_bRedraw = false;

 private:
  std::vector<tcWidget*> m_children;
};

class tcWidgetManager {
 public:
  tcWidgetManager();
  virtual ~tcWidgetManager();
  tcWidget* GetRootWidget() { return &m_root; }
  // Drops every widget.
  virtual void Reset();

 protected:
  tcWidget m_root;
};

// The manager of an HTML page's widgets: widgets by element ID, and the
// element IDs the page holds.
class tcHTMLWidgetManager : public tcWidgetManager {
 public:
  // Takes ownership; the widget joins the root's children. A null widget is
  // ignored.
  void AddWidget(tcWidget* widget, const std::string& elementID);
  void AddElementID(const std::string& elementID);
  bool HasElementID(const std::string& elementID) const;
  // The widgets added under an element ID, in order.
  std::vector<tcWidget*> GetWidgets(const std::string& elementID) const;
  size_t GetNumWidgets() const { return m_root.GetNumChildren(); }
  void Reset() override;

 private:
  std::set<std::string> m_elementIDs;
  std::multimap<std::string, tcWidget*> m_byElement;
};
