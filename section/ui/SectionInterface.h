#pragma once
// The named command interface of one section window: menus, toolbars and
// page links name the window's commands by these method names. Known
// methods answer true (also when their preconditions were not met and they
// did nothing); any other name answers false and does nothing. Parameters
// are read only when present. GUI thread only.
#include <string>
#include <vector>

#include "fendcore/registry/Interface.h"

class CSection;

class tcInterfaceSection : public tcInterface {
 public:
  explicit tcInterfaceSection(CSection* window) : m_pWindow(window) {}
  bool ICallMethod(const char* method, const std::vector<std::wstring>& params) override;
  // The method names this interface answers, in the order they are tested.
  static const std::vector<std::string>& GetMethodNames();

 private:
  CSection* m_pWindow;
};

// The preview's command interface of one section window: passes every call
// to the window commands part's ICallMethod_Preview.
class tcInterfaceSectionPreview : public tcInterface {
 public:
  explicit tcInterfaceSectionPreview(CSection* window) : m_pWindow(window) {}
  bool ICallMethod(const char* method, const std::vector<std::wstring>& params) override;
  static const std::vector<std::string>& GetMethodNames();

 private:
  CSection* m_pWindow;
};

// What the interface's methods of more than one step do; the window's
// registry commands (SectionMenus.cpp) run the same calls.
// Tags the range to the selected entry, then quick-filters the tagged ones.
void tSectionTagRangeAndFilterTagged(CSection& window);
// Loads every entry of the window's section (nothing for a window of no
// section).
void tSectionLoadAllOfSection(CSection& window);
// Flips the preview's node highlights off or on in every section window.
void tToggleNoPreviewHighlights();
// Checks out the selected entry, if any.
void tSectionCheckoutSelectedEntry(CSection& window);
// A local snapshot of the selected entry, if any.
void tSectionCreateSnapshotNow(CSection& window);
// The settings page of group as a modal dialog; nothing without a user to
// answer it.
void tSectionShowSettings(CSection& window, const wchar_t* group);
