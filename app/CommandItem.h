#pragma once
// Command items: plain records that say what a menu entry shows and what it
// runs (a named interface method with text parameters or variant arguments,
// or a plain callback). An item with children is a submenu; an item with
// no target, no method, no callback and no children is a separator.
// tPlanCommandMenu turns a list of items into menu entries as data, which
// the menu builder (app/ui/CommandMenus.h) turns into wxWidgets entries.
#include <map>
#include <string>
#include <vector>

#include "app/CommandRouting.h"
#include "fendcore/props/Variant.h"

class tcInterface;

class tcCommandItem {
 public:
  tcCommandItem() = default;
  tcCommandItem(tcInterface* iface, const std::string& method) : m_sMethod(method), m_pInterface(iface) {}

  bool IsSeparator() const {
    return !m_pInterface && m_sMethod.empty() && !m_pCallback && m_aChildren.empty();
  }
  std::wstring GetProperty(const std::wstring& key) const {
    auto it = m_Properties.find(key);
    return it == m_Properties.end() ? std::wstring() : it->second;
  }
  bool HasProperty(const std::wstring& key) const { return m_Properties.count(key) != 0; }
  void SetProperty(const std::wstring& key, const std::wstring& value) { m_Properties[key] = value; }

  std::wstring m_sLabel;
  std::vector<std::wstring> m_aParameters;
  std::vector<tcVariant> m_aArguments;
  bool m_bVariantCall = false;
  tPROC_COMMANDCALLBACK m_pCallback = nullptr;
  // "description" (status-bar help), "icon" (PNG path), "checked" (boolean
  // text; present = check entry).
  std::map<std::wstring, std::wstring> m_Properties;
  std::string m_sMethod;
  tcInterface* m_pInterface = nullptr;  // not owned
  std::vector<tcCommandItem> m_aChildren;
};

// How a planned entry's id is bound.
enum teCommandBinding { tBindNone, tBindCallback, tBindVariantCall, tBindTextCall };

struct tsCommandMenuEntry {
  enum teKind { kSeparator, kSubmenu, kNormal, kCheck };
  teKind m_eKind = kNormal;
  std::wstring m_sText;  // the entry's text (submenus: label + " ...")
  std::wstring m_sTitle; // submenus: the submenu's own title (the label)
  std::wstring m_sHelp;
  std::wstring m_sIcon;  // empty: no bitmap
  bool m_bChecked = false;
  teCommandBinding m_eBinding = tBindNone;
  const tcCommandItem* m_pItem = nullptr;  // the item the entry came from
  std::vector<tsCommandMenuEntry> m_aChildren;
};

// The text of a check entry: "[OFF] label", "[ON] label", or "[✔ ON] label"
// where the system's version code is 16 or more.
std::wstring tCheckEntryText(const std::wstring& label, bool checked, int osVersion);

// The entries the items give, in order, recursively. osVersion as
// tGetOSVersion. The entries point into items: keep items alive while the
// entries are used.
std::vector<tsCommandMenuEntry> tPlanCommandMenu(const std::vector<tcCommandItem>& items, int osVersion);

// Binds one planned leaf entry's id in tables; logs the warning for an
// entry that names nothing to run.
void tBindCommandEntry(tcCommandTables& tables, int id, const tsCommandMenuEntry& entry);
