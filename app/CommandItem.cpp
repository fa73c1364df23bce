/*
 * Turns a tree of command items into plain menu entries, then binds the ids given to those entries
 * to commands. Planning touches no menu or id; the caller assigns ids and passes each leaf entry
 * to tBindCommandEntry, which reads the command through the entry's pointer to its item.
 */
#include "app/CommandItem.h"

#include "fendcore/base/StrUtil.h"
#include "fendcore/log/Log.h"

std::wstring tCheckEntryText(const std::wstring& label, bool checked, int osVersion) {
  const wchar_t* mark = !checked ? L"OFF" : (osVersion >= 16 ? L"\u2714 ON" : L"ON");
  return std::wstring(L"[") + mark + L"] " + label;
}

std::vector<tsCommandMenuEntry> tPlanCommandMenu(const std::vector<tcCommandItem>& items, int osVersion) {
  std::vector<tsCommandMenuEntry> out;
  out.reserve(items.size());
  for (const tcCommandItem& item : items) {
    tsCommandMenuEntry e;
    e.m_pItem = &item;
    if (item.IsSeparator()) {
      e.m_eKind = tsCommandMenuEntry::kSeparator;
      out.push_back(std::move(e));
      continue;
    }
    // Children win over everything else: an item that has them becomes a submenu, and its own
    // command, icon, description and "checked" property are not used.
    if (!item.m_aChildren.empty()) {
      e.m_eKind = tsCommandMenuEntry::kSubmenu;
      e.m_sTitle = item.m_sLabel;
      e.m_sText = item.m_sLabel + L" ...";
      e.m_aChildren = tPlanCommandMenu(item.m_aChildren, osVersion);
      out.push_back(std::move(e));
      continue;
    }
    e.m_sHelp = item.GetProperty(L"description");
    e.m_sText = item.m_sLabel;
    // The mere presence of "checked" makes a check entry; its value only decides between ON and
    // OFF.
    if (item.HasProperty(L"checked")) {
      e.m_eKind = tsCommandMenuEntry::kCheck;
      e.m_bChecked = tStrIsTrueHelper(item.GetProperty(L"checked"));
      e.m_sText = tCheckEntryText(item.m_sLabel, e.m_bChecked, osVersion);
    }
    e.m_sIcon = item.GetProperty(L"icon");
    if (!item.m_sCommand.empty()) e.m_eBinding = tBindCommand;
    out.push_back(std::move(e));
  }
  return out;
}

void tBindCommandEntry(tcCommandTables& tables, int id, const tsCommandMenuEntry& entry) {
  const tcCommandItem* item = entry.m_pItem;
  switch (entry.m_eBinding) {
    case tBindCommand:
      tables.SetCommand(id, item->m_sCommand, item->m_aParameters);
      break;
    case tBindNone:
      kwLogVisibleWarning(L"menu addhandler warning, empty method");
      break;
  }
}
