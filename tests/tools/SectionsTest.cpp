// The section operations and the section editor's commands.
#include <deque>

#include "ToolsFixture.h"
#include "fendcore/model/Query.h"
#include "tools/Sections.h"

namespace {

// Runs the section operations and the section editor's commands against a document of three
// sections and a host that records what it is told. Each test prepares the form's answer in
// host.answerForm and the replies to questions in services->messages->answers, calls a function,
// then checks the document, the recorded forms and swaps, and the messages. Questions are answered
// only after SetNoUserInteraction(false), so tests that delete switch it first. The base fixture's
// section is row 0, English; French and German follow it.
class SectionsTest : public ToolsFixture {
 protected:
  void SetUp() override {
    ToolsFixture::SetUp();
    second = doc.GetDictionary()->AddLanguage(L"French");
    third = doc.GetDictionary()->AddLanguage(L"German");
    section->SetAttributeSByName(L"xml:lang", L"en");
    // German gets no xml:lang, which gives the row test a section with an empty language.
    second->SetAttributeSByName(L"xml:lang", L"fr");
    Select(section);
    // Cleared last, so that IsDirty() in a test tells of the operation under test and not of this
    // setup.
    doc.ClearDirty();
  }
  // Makes the host report s as the section its selected window shows. The editor tests use it to
  // have that window point at a different section than the list's row.
  void Select(tcLanguage* s) {
    host.window.window = s;
    host.window.doc = &doc;
    host.window.node = s;
    host.window.isSection = true;
  }
  tcLanguage *second = nullptr, *third = nullptr;
};

TEST_F(SectionsTest, RowsNumberNameLanguageAndID) {
  const std::vector<tsSectionRow> rows = tSectionRows(&doc);
  ASSERT_EQ(rows.size(), 3u);
  const wchar_t* names[] = {L"English", L"French", L"German"};
  const wchar_t* langs[] = {L"en", L"fr", L""};
  // The displayed number counts from 1 while GetSection() counts from 0: index 0 shows "1", index
  // 2 shows "3".
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[i].number, std::to_wstring(i + 1));
    EXPECT_EQ(rows[i].name, names[i]);
    EXPECT_EQ(rows[i].lang, langs[i]);
    EXPECT_EQ(rows[i].id, std::to_wstring(doc.GetSection(i)->GetID()));
  }
}

TEST_F(SectionsTest, MoveUpSwapsSectionsAndWindows) {
  // The result is the row the section ends up in, so the caller can keep it selected: row 1 moved
  // up gives 0, row 0 moved down gives 1. A move that cannot be made gives -1.
  EXPECT_EQ(tSectionEditorCommand(&doc, L"MoveUp", 1), 0);
  EXPECT_EQ(doc.GetSection(0), second);
  EXPECT_EQ(doc.GetSection(1), section);
  ASSERT_EQ(host.swaps.size(), 1u);
  // The moved row comes first, the row it goes to second.
  EXPECT_EQ(host.swaps[0], std::make_pair(1, 0));
  EXPECT_EQ(host.tabTitleUpdates, 1);
  EXPECT_TRUE(doc.IsDirty());
  // Down again from the first row; the edges do nothing.
  EXPECT_EQ(tSectionEditorCommand(&doc, L"MoveDown", 0), 1);
  EXPECT_EQ(doc.GetSection(0), section);
  EXPECT_EQ(tSectionEditorCommand(&doc, L"MoveUp", 0), -1);
  EXPECT_EQ(tSectionEditorCommand(&doc, L"MoveDown", 2), -1);
  EXPECT_EQ(tSectionEditorCommand(&doc, L"MoveUp", -1), -1);
  // Five calls, two swaps: the three refused moves, two at the edges and one without a row, told
  // the host nothing.
  EXPECT_EQ(host.swaps.size(), 2u);
}

// The editor's Rename/Edit and Delete act on the list's row, whatever
// section the selected document window shows.
TEST_F(SectionsTest, EditorEditAndDeleteActOnTheListsRow) {
  Select(section);
  tApp()->SetNoUserInteraction(false);
  host.answerForm = [](tsToolForm& f) {
    f.fields[0].value = L"Deutsch";
    return true;
  };
  tSectionEditorCommand(&doc, L"Edit", 2);
  ASSERT_EQ(host.forms.size(), 1u);
  // The host keeps the form as it was offered, before answerForm wrote "Deutsch" into it, so this
  // checks the prefilled value.
  EXPECT_EQ(host.forms[0].fields[0].value, L"German");
  EXPECT_EQ(third->GetName(), L"Deutsch");
  EXPECT_EQ(section->GetName(), L"English");

  // Deleting asks twice, first a warning and then the delete question; both need a yes.
  services->messages->answers = {wxYES, wxYES};
  tSectionEditorCommand(&doc, L"Delete", 1);
  ASSERT_EQ(doc.GetNumSections(), 2);
  EXPECT_EQ(doc.GetSection(0), section);
  // French is gone and German has moved from index 2 to 1.
  EXPECT_EQ(doc.GetSection(1), third);
  // Without a row nothing is deleted.
  services->messages->answers = {wxYES, wxYES};
  // Two yes answers stand ready, so the unchanged count comes from the missing row and not from a
  // declined question.
  tSectionEditorCommand(&doc, L"Delete", -1);
  EXPECT_EQ(doc.GetNumSections(), 2);
  EXPECT_EQ(services->messages->Texts().back(), L"No selected section");
}

TEST_F(SectionsTest, EditorCommandsNeedTheStructurePrivilegeFirst) {
  host.privileged = false;
  for (const wchar_t* command : {L"Edit", L"MoveUp", L"MoveDown", L"Delete", L"Add"}) {
    // Emptied for each command, so the count of one below belongs to that command alone.
    services->messages->shown.clear();
    // Row 1 has a neighbour on both sides, so neither move could be refused for being at an edge.
    EXPECT_EQ(tSectionEditorCommand(&doc, command, 1), -1);
    // The refusal reaches the user, not the log alone.
    ASSERT_EQ(services->messages->shown.size(), 1u) << command;
    EXPECT_EQ(services->messages->Texts().back(), L"Insufficient privileges, requires DTD edit privileges");
  }
  EXPECT_EQ(doc.GetSection(1), second);
}

TEST_F(SectionsTest, EditWithoutChangeLeavesTheDocumentClean) {
  EXPECT_FALSE(tEditSection(&doc, section)) << "the form confirmed as it stood changed nothing";
  ASSERT_EQ(host.forms.size(), 1u);
  // Field 0 is the name and field 1 the language code; the answers in these tests rely on that
  // order.
  ASSERT_EQ(host.forms[0].fields.size(), 2u);
  EXPECT_EQ(host.forms[0].fields[0].value, L"English");
  EXPECT_EQ(host.forms[0].fields[1].value, L"en");
  EXPECT_FALSE(doc.IsDirty());
  EXPECT_EQ(host.tabTitleUpdates, 0);

  host.answerForm = [](tsToolForm& f) {
    f.fields[0].value = L"British English";
    f.fields[1].value = L"en-GB";
    return true;
  };
  EXPECT_TRUE(tEditSection(&doc, section));
  EXPECT_EQ(section->GetName(), L"British English");
  EXPECT_EQ(tGetXMLLang(section), L"en-GB");
  EXPECT_TRUE(doc.IsDirty());
  // Name and language changed together cause a single title update.
  EXPECT_EQ(host.tabTitleUpdates, 1);
}

TEST_F(SectionsTest, AddAndDelete) {
  host.answerForm = [](tsToolForm&) { return false; };  // the form cancelled
  EXPECT_FALSE(tAddSection(&doc));
  EXPECT_EQ(doc.GetNumSections(), 3);
  // The form is confirmed untouched. An empty name is accepted, and the new section goes to the
  // end, index 3.
  host.answerForm = [](tsToolForm& f) { return true; };  // an empty name
  EXPECT_TRUE(tAddSection(&doc));
  ASSERT_EQ(doc.GetNumSections(), 4);
  EXPECT_EQ(doc.GetSection(3)->GetName(), L"");
  // Counts the one section really added; the cancelled form did not notify the host.
  EXPECT_EQ(host.sectionsChanged, 1);

  // Never without somebody to confirm it.
  EXPECT_FALSE(tDeleteSection(&doc, section));
  EXPECT_EQ(doc.GetNumSections(), 4);
  EXPECT_TRUE(WarnedAbout(L"not done unattended"));

  tApp()->SetNoUserInteraction(false);
  // Either question declined: nothing deleted, and it says so.
  for (const std::deque<int>& answers : {std::deque<int>{wxNO}, std::deque<int>{wxYES, wxNO}}) {
    services->messages->answers = answers;
    EXPECT_FALSE(tDeleteSection(&doc, section));
    EXPECT_EQ(doc.GetNumSections(), 4);
  }
  services->messages->answers = {wxYES, wxYES};
  EXPECT_TRUE(tDeleteSection(&doc, section));
  ASSERT_EQ(doc.GetNumSections(), 3);
  EXPECT_EQ(doc.GetSection(0), second);
}

TEST_F(SectionsTest, RefusalsOfTheOperations) {
  tApp()->SetNoUserInteraction(false);
  EXPECT_TRUE(tSectionsEditableIn(&doc));
  EXPECT_TRUE(tSectionDeletableIn(&doc));
  // Counts down so that a removal does not shift the indexes still to be visited; index 0 is kept.
  for (int i = doc.GetNumSections() - 1; i > 0; --i) {
    tcLanguage* gone = doc.GetSection(i);
    // The section is taken out of the document before its memory is released, so the document
    // never holds a freed section.
    doc.DeleteTreeFromDoc(gone);
    doc.DeleteTreeFromMem(gone);
  }
  EXPECT_TRUE(tSectionsEditableIn(&doc));
  EXPECT_FALSE(tSectionDeletableIn(&doc)) << "its last section";
  // A refused operation tells its refusal alone: no warning of what it
  // would have done comes before it.
  services->messages->shown.clear();
  EXPECT_FALSE(tDeleteSection(&doc, section));
  EXPECT_TRUE(WarnedAbout(L"Already only one section"));
  EXPECT_EQ(services->messages->shown.size(), 1u);

  tcDocument xml;
  EXPECT_FALSE(tSectionsEditableIn(&xml));
  EXPECT_FALSE(tSectionsEditableIn(nullptr));
  // The section is null too, yet the message is about the document: its kind is checked before the
  // section.
  tEditSection(&xml, nullptr);
  // A find() result of 0 means the message begins with these words; what follows them is left
  // open.
  EXPECT_EQ(services->messages->Texts().back().find(L"This is not yet supported for generic XML documents"), 0u);
  services->messages->shown.clear();
  EXPECT_FALSE(tAddSection(&xml));
  ASSERT_EQ(services->messages->shown.size(), 1u);
  EXPECT_EQ(services->messages->Texts().back().find(L"This is not yet supported for generic XML documents"), 0u);

  tEditSection(nullptr, section);
  EXPECT_EQ(services->messages->Texts().back(), L"Please first open or select the desired document");

  // No section handed in: none is edited.
  EXPECT_FALSE(tEditSection(&doc, nullptr));
  EXPECT_EQ(services->messages->Texts().back(), L"No selected section");
  EXPECT_TRUE(host.forms.empty());

  host.privileged = false;
  tEditSection(&doc, section);
  // The operation called directly words this refusal differently from tSectionEditorCommand().
  EXPECT_EQ(services->messages->Texts().back(),
            L"Sorry, you currently need DTD edit privileges in order to carry out this action");
  EXPECT_TRUE(host.forms.empty());
}

// What the section tools tell and ask comes in the interface's language:
// the form's title and labels, the delete question with the section's name
// and number of entries filled in, the refusals and the warnings.
TEST_F(SectionsTest, ToldAndAskedInTheTranslationsWords) {
  // Two entries give the delete question its number, the 2 in the expected text.
  AddEntry(L"eins");
  AddEntry(L"zwei");
  doc.ClearDirty();
  tApp()->SetNoUserInteraction(false);
  host.answerForm = [](tsToolForm&) { return false; };
  // Falls back to an empty form when none was shown, so a missing form fails the comparison
  // instead of calling back() on an empty list.
  const auto lastForm = [&] { return host.forms.empty() ? tsToolForm() : host.forms.back(); };
  ExpectTranslatedTexts({
      {"TOOL_SECTION_EDIT_TITLE", L"<Abschnitt bearbeiten>",
       [&] {
         tEditSection(&doc, section);
         return lastForm().title;
       },
       L"<Abschnitt bearbeiten>"},
      {"TOOL_SECTION_LANG_LABEL", L"<Sprachkennung>",
       [&] {
         tEditSection(&doc, section);
         return lastForm().fields.size() == 2 ? lastForm().fields[1].label : std::wstring();
       },
       L"<Sprachkennung>"},
      {"TOOL_SECTION_ADD_NAME_LABEL", L"<[Wahlweise] Name>",
       [&] {
         // Adding asks a question before the form appears; without this yes there would be no form
         // to read the label from.
         services->messages->answers = {wxYES};
         tAddSection(&doc);
         return lastForm().fields.size() == 1 ? lastForm().fields[0].label : std::wstring();
       },
       L"<[Wahlweise] Name>"},
      {"TOOL_SECTION_DELETE_QUESTION", L"<%ls mit %d Eintr\u00E4gen l\u00F6schen?>",
       [&] {
         services->messages->asked.clear();
         // Yes passes the warning and no declines the deletion, so asked[1] is the delete question
         // and the section stays for the later cases.
         services->messages->answers = {wxYES, wxNO};
         tDeleteSection(&doc, section);
         return services->messages->asked.size() == 2 ? services->messages->asked[1].text : std::wstring();
       },
       L"<English mit 2 Eintr\u00E4gen l\u00F6schen?>"},
      {"TOOL_SECTION_ADVANCED_WARNING", L"<Nur f\u00FCr Fortgeschrittene>",
       [&] {
         services->messages->shown.clear();
         services->messages->answers = {wxNO};
         // Declined at the warning, so the first text shown is the warning itself.
         tDeleteSection(&doc, section);
         return services->messages->shown.empty() ? std::wstring() : services->messages->shown.front().text;
       },
       L"<Nur f\u00FCr Fortgeschrittene>"},
      {"TOOL_SECTION_NONE_SELECTED", L"<Kein Abschnitt gew\u00E4hlt>",
       [&] {
         tEditSection(&doc, nullptr);
         return LastShown();
       },
       L"<Kein Abschnitt gew\u00E4hlt>"},
      {"TOOL_SECTION_EDITOR_NO_PRIVILEGE", L"<Keine Rechte an der Struktur>",
       [&] {
         host.privileged = false;
         tSectionEditorCommand(&doc, L"Edit", 1);
         const std::wstring refusal = tSectionEditorRefusal(&doc);
         host.privileged = true;
         // The message shown and the text from tSectionEditorRefusal() must agree; if they differ,
         // both are returned joined, so the failure shows each of them.
         return LastShown() == refusal ? refusal : LastShown() + L" | " + refusal;
       },
       L"<Keine Rechte an der Struktur>"},
  });
  EXPECT_EQ(doc.GetNumSections(), 3) << "every question was declined";
  EXPECT_FALSE(doc.IsDirty());
}

}  // namespace
