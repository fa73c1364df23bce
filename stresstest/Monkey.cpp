/*
 * Fills the monkey's list of section commands and runs single section actions by id, bypassing the
 * weighted draw of the inherited tester.
 */
#include "stresstest/Monkey.h"

#include "fendcore/base/StrUtil.h"

void tcMonkey::Init() {
  m_aSectionCommands.clear();
  for (const wchar_t* c :
       {L"STATS_LUA", L"STATS_DOC_MEMORY_USAGE", L"STATS_DOC_FONTS", L"STATS_CHILDPARENT", L"STATS_FIELD_DISTRIBUTION",
        L"STATS_ENTITIES", L"STATS_RULER_TOOL", L"SEARCH_AS_FILTER_HIDE", L"SEARCH_AS_FILTER", L"SEARCH_TAG_ALL",
        L"SEARCH_UNTAG_ALL", L"SEARCH_SHOW_FIELDS", L"COMMAND/layout/toggle_columns_mode",
        L"COMMAND/preview_area/toggle_multiple_style_sets_columns_view", L"COMMAND/preview_area/toggle_spellchecking",
        L"COMMAND/preview_area/ToggleDuplicateFinder", L"COMMAND/preview_area/config_menu",
        L"COMMAND/preview_area/ShowDocumentInfo", L"COMMAND/preview_area/print"})
    m_aSectionCommands.push_back(c);
  // Appends 27 commands, FILTER_PARSEERRORTYPE:0 to FILTER_PARSEERRORTYPE:26, since both ends are
  // included.
  for (int i = 0; i <= 26; ++i) m_aSectionCommands.push_back(L"FILTER_PARSEERRORTYPE:" + std::to_wstring(i));
  m_nMaxAttrLen = 1000000;
}

void tcMonkeySection::DoMonkeySectionAction(int id) {
  // Negative ids must be turned away before the cast, which would make -1 a huge unsigned id. An
  // unregistered id or a null action does nothing.
  if (!m_pSectionWindow || id < 0) return;
  tsActionRecord* r = m_Actions.GetActionByID(static_cast<unsigned>(id));
  if (r && r->action) r->action->DoAction();
}
