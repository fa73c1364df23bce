// The entry list's context menu: tagging and loading, the quick filters,
// the selected entry's node and text commands, the batch actions over the
// selected, tagged, filtered or all entries.
#include "app/CommandItem.h"
#include "app/NodeCommandItems.h"
#include "app/Preferences.h"
#include "common/CommandIds.h"
#include "common/DocumentHelpers.h"
#include "common/UsageLog.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/UserText.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Query.h"
#include "section/EntryActions.h"
#include "section/SectionModel.h"
#include "section/ui/EntryListPart.h"
#include "section/ui/SectionMenus.h"
#include "terminology/TextCommands.h"

using loc::Tr;

std::vector<tsSectionMenuRow> CEntryListPart::EntryListMenuRows() {
  const tcSectionModel& model = Model();
  const bool rowSelected = model.Selection().CurrentRow() >= 0 && model.Selection().CurrentRow() < model.List().NumRows();
  std::vector<tsSectionMenuRow> rows;
  rows.push_back(tSectionMenuItem(frameid::kEditTag, Tr("MENU_EDIT_TAG"), Tr("MENU_EDIT_TAG2"), L"Tag.png", rowSelected));
  rows.push_back(tSectionMenuItem(26041, Tr("MENU_EDIT_TAG_RANGE"), Tr("MENU_EDIT_TAG_RANGE2"), L"", rowSelected));
  rows.push_back(tSectionMenuCommand("section.tag_range_and_filter_tagged",
                         Tr("SECTION_MENU_TAG_RANGE_AND_FILTER")));
  rows.push_back(tSectionMenuCommand("section.load_tagset", Tr("SECTION_MENU_LOAD_TAGSET")));
  rows.push_back(tSectionMenuCommand("section.load_snapshots", Tr("SECTION_MENU_LOAD_SNAPSHOTS"), L"Camera.png"));
  rows.push_back(tSectionMenuSeparator());
  rows.push_back(tSectionMenuCommand("section.quick_filter.checked_out_to_me",
                         Tr("SECTION_MENU_QF_CHECKED_OUT_TO_ME"), L"CheckedOutSelf.png"));
  rows.push_back(tSectionMenuCommand("section.quick_filter.new", Tr("SECTION_MENU_QF_NEW")));
  rows.push_back(tSectionMenuCommand("section.quick_filter.modified", Tr("SECTION_MENU_QF_MODIFIED")));
  rows.push_back(tSectionMenuCommand("section.quick_filter.new_or_modified", Tr("SECTION_MENU_QF_NEW_OR_MODIFIED")));
  rows.push_back(tSectionMenuCommand(
      "section.quick_filter.text_differences",
      Tr("SECTION_MENU_QF_TEXT_DIFFERENCES")));
  rows.push_back(
      tSectionMenuCommand("section.quick_filter.snapshots", Tr("SECTION_MENU_QF_SNAPSHOTS"), L"Camera.png"));
  rows.push_back(tSectionMenuSeparator());
  rows.push_back(tSectionMenuCommand("section.checkout_entry", Tr("SECTION_MENU_CHECKOUT_ENTRY"), L"CheckedIn.png"));
  tsSectionMenuRow snapshot = tSectionMenuCommand("section.create_snapshot", Tr("SECTION_MENU_CREATE_SNAPSHOT"), L"Camera.png");
  snapshot.command.SetProperty(
      L"description", Tr("SECTION_MENU_CREATE_SNAPSHOT2"));
  rows.push_back(snapshot);
  rows.push_back(tSectionMenuSeparator());
  rows.push_back(tSectionMenuItem(tSectionCommandId("section.quick_filter.current_entry"), Tr("SECTION_MENU_QF_CURRENT_ENTRY"),
                      Tr("SECTION_MENU_QF_CURRENT_ENTRY2")));
  rows.push_back(tSectionMenuSeparator());
  if (rowSelected && model.Selection().SelectedEntry()) {
    std::vector<tcCommandItem> node;
    tGenerateCommandsNode(model.Selection().SelectedEntry(), node);
    for (tcCommandItem& c : node) {
      tsSectionMenuRow r;
      r.kind = c.m_aChildren.empty() ? tsSectionMenuRow::kCommand : tsSectionMenuRow::kSubmenu;
      r.label = c.m_sLabel;
      r.command = c;
      rows.push_back(r);
    }
    rows.push_back(tSectionMenuSeparator());
    // One text-commands submenu per text of the entry: its headword, then
    // up to 8 of its field values.
    std::vector<std::wstring> texts, languages;
    EntryTextCommandTexts(texts, languages);
    for (size_t j = 0; j < texts.size(); ++j) {
      const std::wstring language = j < languages.size() ? languages[j] : std::wstring();
      std::vector<tcCommandItem> list;
      tGenerateTextCommands(list, texts[j], language);
      if (list.empty()) continue;
      tsSectionMenuRow sub;
      sub.kind = tsSectionMenuRow::kSubmenu;
      sub.label = tTextCommandsTitle(texts[j], language);
      sub.command.m_aChildren = std::move(list);
      rows.push_back(std::move(sub));
    }
    if (!texts.empty()) rows.push_back(tSectionMenuSeparator());
  }
  // The apply-action submenus: one list of actions, the scope appended.
  // Each scope counts the entries its actions act on, and one of none is
  // greyed with its actions (a TMX, XLIFF or XML document's rows are its
  // units or nodes: no scope holds an entry there).
  struct tsScope {
    std::wstring label;
    const wchar_t* word;
    size_t entries;
  };
  std::vector<tsScope> scopes;
  for (const tsEntryActionScopeRow& c : tEntryActionScopeRows()) {
    const size_t n = tEntryActionScopeEntries(Host(), {c.word});
    scopes.push_back({loc::TrFill(c.labelKey, {std::to_wstring(n)}), c.word, n});
  }
  if (Model().Document() && Model().Document()->GetNumSections() > 1)
    scopes.push_back({Tr("ENTRYLIST_APPLY_TO_ALL_SECTIONS"), L"allsections:all",
                      tEntryActionScopeEntries(Host(), {L"allsections:all"}, true)});
  // A menu too tall for the screen keeps the batch actions and what follows
  // them in sight: the entry's own rows above them (its node commands and
  // text commands, as many as it has texts) go into "More..." first.
  for (const tsScope& scope : scopes) {
    tsSectionMenuRow sub;
    sub.kind = tsSectionMenuRow::kSubmenu;
    sub.label = scope.label;
    sub.enabled = scope.entries > 0;
    sub.keptInSight = &scope == &scopes.front();
    for (const tsEntryActionRow& a : tEntryActionRows()) {
      const std::wstring label = Tr(a.labelKey);
      if (!*a.action) {
        sub.command.m_aChildren.push_back(tSectionMenuCommandItem("section.export_settings", label));
        continue;
      }
      std::vector<std::wstring> params = {a.action};
      if (*a.kinds) params.push_back(a.kinds);
      params.push_back(scope.word);
      // An export of the entries is greyed without the right to export,
      // an action that changes them without the right to edit them.
      const char* command = tActionWritesEntriesOut(a.action) ? "section.export_entries"
                            : tActionChangesEntries(a.action) ? "section.change_entries"
                                                              : "section.apply_action";
      sub.command.m_aChildren.push_back(tSectionMenuCommandItem(command, label, params, a.icon));
    }
    rows.push_back(sub);
  }
  rows.push_back(tSectionMenuSeparator());
  rows.push_back(tSectionMenuCommand("section.load_all", Tr("ENTRYLIST_LOAD_ALL_ENTRIES_ALL_SECTIONS_IN_DOCUMENT")));
  rows.push_back(tSectionMenuCommand("section.load_all_of_section", Tr("ENTRYLIST_LOAD_ALL_ENTRIES_THIS_SECTION_ONLY")));
  tsSectionMenuRow tagged = tSectionMenuCommand("section.load_tagged", Tr("ENTRYLIST_LOAD_TAGGED_ENTRIES_BETA"));
  tagged.command.SetProperty(L"description",
                             Tr("ENTRYLIST_SAFELY_LOAD_TAGGED_ENTRIES_I_E_WITHOUT_BACKGROUN"));
  rows.push_back(tagged);
  rows.push_back(tSectionMenuSeparator());
  rows.push_back(tSectionMenuItem(wxID_CANCEL, Tr("DIALOG_CANCEL"), L""));
  return rows;
}

void CEntryListPart::EntryTextCommandTexts(std::vector<std::wstring>& texts, std::vector<std::wstring>& languages) const {
  tcEntry* selected = Model().Selection().SelectedEntry();
  if (!selected) return;
  // The headword, with the language of the node it comes from (a
  // concept's term: the language of the term copied, which is not the
  // index-by field's where the concept has none of that field).
  const tcNode* from = nullptr;
  const std::wstring headword = Model().Selection().SelectedEntryTerm(&from);
  if (!headword.empty()) {
    texts.push_back(headword);
    languages.push_back(tGetInheritedXMLLang(from ? from : selected));
  }
  tGetTextCommandAttributeValues(selected, texts, languages);
  // The texts as the user reads them: model text holds a "%" as "%%".
  for (std::wstring& t : texts) t = tMarkupToUserText(t, teUserText::Show);
}

void CEntryListPart::OnEntryListRightClick() {
  GetImprovementProgram().LogUsageEvent("func,CSection::OnEntryListRightClick");
  kwLog(L"CSection::OnEntryListRightClick");
  {
    tcDebugContext idle("OnEntryListRightClickOnIdle");
    // Runs before the rows are built, so that the menu reflects whatever this work changes in the
    // model. The inner block ends the debug context before the menu opens.
    m_IdleWork();
  }
  // An unattended run has nobody to close a popup, so it stops here; the logging and the idle work
  // have been done by then.
  if (tAppUnattended()) return;
  tPopupSectionRows(&Host(), *Window(), EntryListMenuRows());
}

