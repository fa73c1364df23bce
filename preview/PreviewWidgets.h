#pragma once
// The pieces of the preview page that page widgets redraw on their own: the
// entry change marker, the coloured XML view of an entry, and the interface
// through which the page builder registers the widgets of what it writes.
#include <cstdint>
#include <string>

class tcEntry;
class tcNode;
class tcStyles;

// The change marker of an entry (UTF-8): the new-entry marker, else the
// unsaved-changes marker, else nothing; nothing for a node that is no entry.
std::string tGetEntryChangeMarkerHTML(const tcNode* entry);

// Appends the entry's XML, escaped, tags green and plain element names blue,
// to out (UTF-8). Longer texts are cut at kEntryXMLViewMaxChars characters.
// For an entry that holds a field the user at work may not see it appends
// only the sentence that says so (PREVIEW_XML_HOLDS_HIDDEN_FIELDS).
void tGenerateEntryXMLView(std::string& out, const tcNode* entry);
constexpr size_t kEntryXMLViewMaxChars = 0x7FC00;

// The smart preview's side of a page. The page builder asks for widgets only
// when the window has one of these (a preview area whose view can run
// scripts); each call registers the element id(s) and the widget(s) that
// redraw them. The builder writes the wrapper elements itself.
class tcPreviewWidgetSink {
 public:
  virtual ~tcPreviewWidgetSink();
  // Drops the widgets and element ids of the previous page.
  virtual void ClearAllObjects() = 0;
  // The three elements of an entry row: the entry's HTML (drawn with
  // styles), its change marker and its status markers.
  virtual void AddEntryWidgets(tcEntry* entry, const std::string& entryID, const std::string& changeID,
                               const std::string& statusID, tcStyles* styles) = 0;
  // The entry's HTML in a further style-set column.
  virtual void AddEntryHTMLWidget(tcEntry* entry, const std::string& elementID, tcStyles* styles) = 0;
  // The element that holds the XML view (or XML tree view) of the entry.
  virtual void AddEntryXMLWidget(tcEntry* entry, const std::string& elementID) = 0;
};

// The wrapper element a widget redraws.
std::string tPreviewWidgetWrapper(const std::string& elementID);
