// The XML editor's text: a node's content with hidden IDs in style runs,
// element colour styles, IDs left out of copies, entity names and UTF-8
// positions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditingDocs.h"
#include "common/Privileges.h"
#include "editing/XMLText.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/UserText.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Users.h"
#include "fendcore/styles/Styles.h"
#include "support/ScopedTranslation.h"

namespace {

using editingtest::Dict;

std::wstring Id(const tcNode* n) { return std::to_wstring(n->GetID()); }

TEST(XMLText, TheLoadedElementShowsItsContentFromTheFirstChild) {
  Dict d;
  std::vector<tsStyleRun> runs;
  const std::wstring all = tGenerateEditorXML(d.entry, 0, nullptr, true, runs);
  EXPECT_EQ(all, d.sense->GenerateXML(true, true, false) + d.notes->GenerateXML(true, true, false))
      << "the entry's own tags are left out";
  EXPECT_EQ(runs.size(), 1u) << "IDs shown, no colours: one run";
  struct Case {
    int firstChild;
    std::wstring expected;
  } cases[] = {{1, L"<Notes id=\"" + Id(d.notes) + L"\">old</Notes>"}, {-3, all}, {99, L""}};
  for (const Case& c : cases)
    EXPECT_EQ(tGenerateEditorXML(d.entry, c.firstChild, nullptr, true, runs), c.expected) << c.firstChild;
  // A text node shows its own text; an element with text its content.
  EXPECT_EQ(tGenerateEditorXML(d.notes->GetChild(0), 0, nullptr, false, runs), L"old");
  EXPECT_EQ(tGenerateEditorXML(d.notes, 0, nullptr, false, runs), L"old");
  EXPECT_EQ(tGenerateEditorXML(nullptr, 0, nullptr, false, runs), L"");
}

TEST(XMLText, HiddenIDsLieInTheirOwnRun) {
  Dict d;
  std::vector<tsStyleRun> runs;
  const std::wstring text = tGenerateEditorXML(d.entry, 1, nullptr, false, runs);
  // "<Notes": the ID run starts after the name and ends name length +
  // digits + 7 after the start of the tag.
  const int idStart = 1 + 5;
  const int idEnd = 5 + static_cast<int>(Id(d.notes).size()) + 7;
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0], (tsStyleRun{0, kXMLStyleDefault}));
  EXPECT_EQ(runs[1], (tsStyleRun{idStart, kXMLStyleID}));
  EXPECT_EQ(runs[2], (tsStyleRun{idEnd, kXMLStyleDefault}));
  EXPECT_EQ(text.substr(idStart, idEnd - idStart), L" id=\"" + Id(d.notes) + L"\"");
}

TEST(XMLText, PositionsCountUTF8Bytes) {
  Dict d;
  d.notes->SetOwnText(L"\u00e9t\u00e9 \u4e2d");
  std::vector<tsStyleRun> runs;
  const std::wstring text = tGenerateEditorXML(d.entry, 0, nullptr, false, runs);
  // The notes' tag comes after the sense, whose text is ASCII.
  const int notesAt = tUTF8Length(d.sense->GenerateXML(true, true, false));
  bool found = false;
  for (const tsStyleRun& r : runs) found |= r.pos == notesAt + 6 && r.style == kXMLStyleID;
  EXPECT_TRUE(found);
  EXPECT_EQ(tUTF8Length(L"\u00e9t\u00e9 \u4e2d"), 2 + 1 + 2 + 1 + 3);
  EXPECT_EQ(tUTF8ByteToIndex(L"\u00e9t", 2), 1);
  EXPECT_EQ(tIndexToUTF8Byte(L"\u00e9t\u4e2d", 3), 6);
  EXPECT_GT(tUTF8Length(text), static_cast<int>(text.size()));
}

TEST(XMLText, ElementColoursShareStylesAndRunOutToTheDefault) {
  struct Case {
    int style, next;
  } cases[] = {{0, 2}, {2, 3}, {30, 31}, {31, 40}, {40, 41}, {254, 255}, {255, -1}};
  for (const Case& c : cases) EXPECT_EQ(tNextElementStyle(c.style), c.next) << c.style;

  Dict d;
  tcStyles* set = new tcStyles(L"Colours");
  d.doc->AddStyleSet(set);
  d.doc->SetCurrentStyleSet(d.doc->GetNumStyleSets() - 1);
  auto colour = [&](uint32_t element, const wchar_t* fore) {
    tcStyleElement* s = new tcStyleElement(static_cast<int32_t>(element));
    s->sColourF = fore;
    set->AddStyle(s);
  };
  colour(4, L"000080");
  colour(5, L"FF0000");
  colour(10, L"00FF00");
  colour(14, L"FF0000");
  const tsXMLElementStyles styles = tAllocateXMLElementStyles(d.doc.get());
  EXPECT_EQ(styles.styles.at(4), kXMLStyleDefault);
  EXPECT_EQ(styles.entryFore, L"#000080");
  EXPECT_EQ(styles.styles.at(5), 2);
  EXPECT_EQ(styles.styles.at(10), 3);
  EXPECT_EQ(styles.styles.at(14), 2) << "the same colour shares its style";
  EXPECT_EQ(styles.foregrounds.at(3), L"#00FF00");
  EXPECT_EQ(styles.styles.count(8), 0u) << "an element without colour has no style";

  std::vector<tsStyleRun> runs;
  tGenerateEditorXML(d.sense, 0, &styles, true, runs);
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(runs[0].style, 2) << "the loaded node's own colour starts";
  EXPECT_EQ(runs[1].style, 3) << "then the definition's";
}

TEST(XMLText, CopiedTextLosesItsIDs) {
  struct Case {
    std::wstring in, out;
  } cases[] = {{L"<a id=\"12\">x</a>", L"<a>x</a>"},
               {L"<a id=\"\" b=\"1\">", L"<a b=\"1\">"},
               {L"<a id=\"1x\">", L"<a id=\"1x\">"},
               {L"no ids", L"no ids"}};
  for (const Case& c : cases) EXPECT_EQ(tStripNodeIDs(c.in), c.out) << c.in.size();
}

TEST(XMLText, EntityReferencesUnderTheMouse) {
  struct Case {
    std::wstring text;
    int index;
    std::wstring name;
  } cases[] = {{L"a &amp; b", 4, L"amp"},  {L"&nbsp;", 2, L"nbsp"}, {L"a &amp b", 4, L""},
               {L"plain text", 3, L""},    {L"x&lt;y", 3, L"lt"},   {L"&;", 0, L""}};
  for (const Case& c : cases) EXPECT_EQ(tEntityNameAt(c.text, c.index), c.name) << c.index;
  Dict d;
  d.doc->GetDTD()->AddEntity(L"dash", L"\u2014");
  EXPECT_EQ(tEntityTip(d.doc->GetDTD(), L"dash"), L"\u2014");
  EXPECT_EQ(tEntityTip(d.doc->GetDTD(), L"nothing"), L"Unkown entity type");
}

}  // namespace

namespace {

// Typed text is checked without touching the entry: a text that parses is
// fit to apply, one that does not says where and what is wrong, and the
// check neither changes the node nor spends the document's IDs.
TEST(XMLText, TypedTextIsCheckedWithoutChangingTheNode) {
  Dict d;
  std::vector<tsStyleRun> runs;
  const std::wstring shown = tGenerateEditorXML(d.entry, 0, nullptr, false, runs);
  const std::wstring before = d.entry->GenerateXML(true, true, false);
  const uint32_t nextID = d.doc->GetIDAssigner()->GetNextID();
  const size_t close = shown.find(L"\"></");
  const size_t end = shown.find(L"</");
  ASSERT_NE(close, std::wstring::npos);
  struct Case {
    const char* what;
    std::wstring typed;
    bool ok;
    int line;
  } cases[] = {
      {"as shown", shown, true, 0},
      {"a word added", shown.substr(0, shown.find(L"old")) + L"old x" + shown.substr(shown.find(L"old") + 3), true, 0},
      {"a typo over the closing of a tag", shown.substr(0, close) + L"xy" + shown.substr(close + 4), false, 1},
      {"a stray <", shown.substr(0, end) + L"<" + shown.substr(end), false, 1},
      {"a tag begun before the first", L"<bad" + shown, false, 1},
      {"an unknown element", L"<Nonesuch>x</Nonesuch>", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const tsEditorParseCheck check = tCheckEditorXML(d.entry, d.doc.get(), c.typed);
    EXPECT_EQ(check.ok, c.ok) << tToUTF8(check.message);
    if (!c.ok) {
      EXPECT_EQ(check.line, c.line) << tToUTF8(check.message);
      EXPECT_LE(check.at + check.length, c.typed.size());
      EXPECT_NE(check.message.find(L"(line " + std::to_wstring(c.line) + L")"), std::wstring::npos);
      EXPECT_EQ(check.message.find(L" id=\""), std::wstring::npos) << "quotes an ID the page hides: "
                                                                   << tToUTF8(check.message);
      EXPECT_FALSE(check.hint.empty());
    }
    EXPECT_EQ(d.entry->GenerateXML(true, true, false), before);
    EXPECT_EQ(d.doc->GetIDAssigner()->GetNextID(), nextID);
  }
  // A node of a kind the tree has no place for there (an entry's own
  // markup inside the entry) is refused before it is made.
  const tsEditorParseCheck nested = tCheckEditorXML(d.entry, d.doc.get(), shown + L"<" + d.entry->GetElementName() + L"/>");
  EXPECT_FALSE(nested.ok);
  EXPECT_NE(nested.message.find(L"an entry has no place for an entry"), std::wstring::npos) << tToUTF8(nested.message);
  EXPECT_FALSE(nested.hint.empty());
  EXPECT_EQ(d.entry->GenerateXML(true, true, false), before);
  const tsEditorParseCheck stray = tCheckEditorXML(d.entry, d.doc.get(), shown.substr(0, end) + L"<" + shown.substr(end));
  EXPECT_EQ(stray.at, end);
  // In a field of text, the line of the problem after a line break; a
  // "%" typed as such is text.
  const tsEditorParseCheck second = tCheckEditorXML(d.notes, d.doc.get(), L"100% first\nsecond &nosuch; line");
  EXPECT_FALSE(second.ok);
  EXPECT_EQ(second.line, 2) << tToUTF8(second.message);
  EXPECT_EQ(second.at, 18u);
  EXPECT_EQ(second.length, 8u);
  EXPECT_TRUE(tCheckEditorXML(d.notes, d.doc.get(), L"100% first\nsecond line").ok);
}

// The editor's notes on typed text are the interface language's: with a
// catalogue that says them otherwise, the check, the hint, the entity tip
// and the note on hidden fields read as it says, the names and line filled
// in.
TEST(XMLText, TheEditorsNotesComeFromTheCatalogue) {
  Dict d;
  testsupport::tcScopedTranslation localised({{"XML_EDITOR_CHECK_PARSE_QUOTED_LINE", L"[%ls | %ls | Zeile %ls]"},
                                               {"XML_EDITOR_CHECK_NO_PLACE", L"[kein Platz: %ls]"},
                                               {"XML_EDITOR_CHECK_NO_PLACE_HINT", L"[entfernen]"},
                                               {"XML_EDITOR_UNKNOWN_ENTITY", L"[unbekannt]"},
                                               {"XML_EDITOR_HIDDEN_FIELDS", L"[verborgen]"}});
  const tsEditorParseCheck parse = tCheckEditorXML(d.notes, d.doc.get(), L"first\nsecond &nosuch; line");
  std::vector<tsStyleRun> runs;
  const tsEditorParseCheck place = tCheckEditorXML(
      d.entry, d.doc.get(), tGenerateEditorXML(d.entry, 0, nullptr, false, runs) + L"<" + d.entry->GetElementName() + L"/>");
  const std::wstring tip = tEntityTip(d.doc->GetDTD(), L"nothing");
  const std::wstring hidden = tEditorHiddenFieldsText();
  localised.Restore();
  EXPECT_EQ(parse.what.rfind(L"["), 0u) << tToUTF8(parse.what);
  EXPECT_NE(parse.what.find(L"| Zeile 2]"), std::wstring::npos) << tToUTF8(parse.what);
  EXPECT_NE(parse.what.find(L"&nosuch;"), std::wstring::npos) << tToUTF8(parse.what);
  EXPECT_EQ(place.what.rfind(L"[kein Platz: "), 0u) << tToUTF8(place.what);
  EXPECT_EQ(place.hint, L"[entfernen]");
  EXPECT_EQ(place.message, place.what + L" [entfernen]");
  EXPECT_EQ(tip, L"[unbekannt]");
  EXPECT_EQ(hidden, L"[verborgen]");
  EXPECT_EQ(tEntityTip(d.doc->GetDTD(), L"nothing"), L"Unkown entity type") << "the English catalogue again";
}

// The field rights of the user at work over typed text: with a user who may
// edit entries but may only read the definition's field, a text that
// changes, adds or removes a value of it is not applied (the check names
// the field and changes nothing), one that keeps it is; a user who may not
// see the field gets none of the content that holds it; an editor with all
// rights, like a document without users, has every text applied.
TEST(XMLText, TypedTextThatChangesAFieldTheUserMayNotEditIsNotApplied) {
  Dict d;
  tcElement* element = d.Element(10);
  tcAttribute* field = element->FindAttributeByID(1);
  ASSERT_NE(field, nullptr);
  const std::wstring name = element->GetName() + L"/" + field->GetName();
  std::vector<tsStyleRun> runs;
  const std::wstring shown = tGenerateEditorXML(d.entry, 0, nullptr, false, runs);
  const std::wstring value = L"Definition=\"an animal\"";
  const size_t at = shown.find(value);
  ASSERT_NE(at, std::wstring::npos) << tToUTF8(shown);
  const auto replaced = [&](const std::wstring& from, const std::wstring& to) {
    std::wstring t = shown;
    const size_t i = t.find(from);
    return i == std::wstring::npos ? std::wstring() : t.replace(i, from.size(), to);
  };
  const std::wstring senseXML = d.sense->GenerateXML(true, true, false);
  const std::wstring notesXML = d.notes->GenerateXML(true, true, false);
  const std::wstring senseID = L" id=\"" + Id(d.sense) + L"\"", defID = L" id=\"" + Id(d.definition) + L"\"";
  struct Case {
    const char* what;
    std::wstring typed;
    bool keepsField;  // applied for a user who may not edit the field
  } cases[] = {
      {"as shown", shown, true},
      {"the notes' text changed", replaced(L">old<", L">new<"), true},
      {"a second sense without a definition", senseXML + L"<Sense></Sense>" + notesXML, true},
      {"a new definition without a value", replaced(L"</Sense>", L"<Definition></Definition></Sense>"), true},
      {"the definition's value changed", replaced(value, L"Definition=\"a cat\""), false},
      {"the definition's value emptied", replaced(value, L"Definition=\"\""), false},
      {"the definition removed", L"<Sense" + senseID + L"></Sense>" + notesXML, false},
      {"the sense and the definition removed", notesXML, false},
      {"a second definition with a value", replaced(L"</Sense>", L"<Definition Definition=\"more\"></Definition></Sense>"),
       false},
      {"the definition typed again without its ID", replaced(defID, L""), false},
      {"the definition's ID given to a new sense", senseXML.substr(0, senseXML.find(L"<Definition")) + L"<Sense" +
                                                        defID + L"></Sense></Sense>" + notesXML,
       false},
  };
  tcUserManager* users = d.doc->GetUserManager();
  ASSERT_NE(users, nullptr);
  enum { kNoUsers, kAllRights, kReadsTheField, kMayNotSeeIt };
  for (const int setting : {kNoUsers, kAllRights, kReadsTheField, kMayNotSeeIt}) {
    if (setting != kNoUsers) {
      users->Logoff();
      users->SetEnabled(true);
      const std::wstring user = L"user" + std::to_wstring(setting);
      tcUser* u = users->AddUser(user, L"pw");
      ASSERT_NE(u, nullptr);
      u->SetAllPrivileges(true);
      if (setting == kReadsTheField) u->SetAttrPrivileges(element->GetID(), field->GetID(), ATTRRIGHT_SHOW);
      if (setting == kMayNotSeeIt) u->SetAttrPrivileges(element->GetID(), field->GetID(), 0);
      ASSERT_TRUE(users->Logon(user, L"pw"));
    }
    const bool limited = setting == kReadsTheField || setting == kMayNotSeeIt;
    // Content holding a field the user may not see is not shown at all;
    // the notes' text holds none.
    EXPECT_EQ(tEditorHidesContent(d.entry, 0, d.doc.get()), setting == kMayNotSeeIt) << setting;
    EXPECT_EQ(tEditorHidesContent(d.sense, 0, d.doc.get()), setting == kMayNotSeeIt) << setting;
    EXPECT_FALSE(tEditorHidesContent(d.entry, 1, d.doc.get())) << setting;
    EXPECT_FALSE(tEditorHidesContent(d.notes, 0, d.doc.get())) << setting;
    const std::wstring before = d.entry->GenerateXML(true, true, false);
    const uint32_t nextID = d.doc->GetIDAssigner()->GetNextID();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", setting " + std::to_string(setting));
      ASSERT_FALSE(c.typed.empty());
      const tsEditorParseCheck check = tCheckEditorXML(d.entry, d.doc.get(), c.typed, 0);
      const bool applied = !limited || c.keepsField;
      EXPECT_EQ(check.ok, applied) << tToUTF8(check.message);
      EXPECT_EQ(tMarkupChangesLockedField(d.entry, d.doc.get(), 0, c.typed), applied ? L"" : name);
      if (!applied) EXPECT_NE(check.message.find(name), std::wstring::npos) << tToUTF8(check.message);
      EXPECT_EQ(d.entry->GenerateXML(true, true, false), before);
      EXPECT_EQ(d.doc->GetIDAssigner()->GetNextID(), nextID);
    }
    // From the second child on the definition is not in the text: any
    // notes go.
    EXPECT_TRUE(tCheckEditorXML(d.entry, d.doc.get(), L"<Notes>x</Notes>", 1).ok) << setting;
  }
  users->Logoff();
  users->SetEnabled(false);
}

// The IDs of any editor text lie in the hidden style, as in the text the
// node gives: typed text that is no node's yet keeps them hidden.
TEST(XMLText, IDRunsOfTypedTextMatchTheNodesText) {
  Dict d;
  d.notes->SetOwnText(L"\u00e9t\u00e9 \u4e2d");
  std::vector<tsStyleRun> runs;
  const std::wstring text = tGenerateEditorXML(d.entry, 0, nullptr, false, runs);
  EXPECT_EQ(tEditorIDRuns(text, kXMLStyleDefault), runs);
  // A broken ID, an end tag and text that only looks like one stay as they are.
  const std::wstring typed = L"<a id=\"12x\"> id=\"3\" </b id=\"4\">";
  EXPECT_EQ(tEditorIDRuns(typed, 0), (std::vector<tsStyleRun>{{0, 0}}));
}

}  // namespace

// Text in a script the control's font lacks gets runs of its own, in the
// style of its font beside the run's own; the spaces, digits and
// punctuation around it go with it only where they belong to it.
TEST(XMLText, OtherScriptsLieInRunsOfTheirFonts) {
  // Han drawn in font 0, Arabic in font 1; the style of a run's style in a
  // font is 100 + 2 * style + font, none for style 7.
  auto faceOf = [](uint32_t c) { return c >= 0x4E00 && c <= 0x9FFF ? 0 : c >= 0x0600 && c <= 0x06FF ? 1 : -1; };
  auto styleFor = [](int style, int face) { return style == 7 ? -1 : 100 + 2 * style + face; };
  const struct {
    const char* name;
    std::wstring text;
    std::vector<tsStyleRun> runs, expected;
  } cases[] = {
      {"a term's value: its space and digit go with it, the closing quote stays", L"Term=\"\u5F01 0\"", {{0, 32}},
       {{0, 32}, {6, 164}, {11, 32}}},
      {"a phrase of two words stays one run", L"\"\u0635\u0645\u0627\u0645 \u0627\u0644\u0623\u0645\u0627\u0646\"",
       {{0, 0}}, {{0, 0}, {1, 101}, {22, 0}}},
      {"no run crosses a run given", L"\u5F01\u5F01", {{0, 32}, {3, 2}}, {{0, 164}, {3, 104}}},
      {"punctuation between two fonts is the control's", L"\u5F01,\u0635\u0645", {{0, 32}}, {{0, 164}, {3, 32}, {4, 165}}},
      {"a space before a Latin letter goes with the term", L"\u5F01 a", {{0, 32}}, {{0, 164}, {4, 32}}},
      {"no style free: the run keeps its own", L"\u5F01", {{0, 7}}, {{0, 7}}},
      {"Latin text keeps its runs", L"Ventil 0", {{0, 32}, {3, 2}}, {{0, 32}, {3, 2}}},
      {"without runs the whole text is in the base style", L"\u5F01a", {}, {{0, 100}, {3, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<tsStyleRun> runs = tRunsWithOtherScripts(c.text, c.runs, faceOf, styleFor);
    ASSERT_EQ(runs.size(), c.expected.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].pos, c.expected[i].pos) << "run " << i;
      EXPECT_EQ(runs[i].style, c.expected[i].style) << "run " << i;
    }
  }
}

namespace {

// A text and a value that hold the line mark (U+21B5) or a carriage return
// as a character ("Press \u21B5", as keyboard texts write it; "&#xD;" before
// a segment's line end), edited in the XML editor and in a one-line field:
// the editor shows each as its reference, a line break as before, so that
// the typed text parses back into the same characters; a CDATA section,
// which has no references, and the texts only shown keep them as they are.
TEST(XMLText, ALineMarkOrCarriageReturnATextHoldsComesBackAsThatCharacter) {
  Dict d;
  d.definition->SetAttributeSByName(L"Definition", L"Enter \u21B5");
  d.notes->AddChildLast(d.doc->AllocateCDataNode(L"raw \u21B5"));
  const struct {
    bool oneLine;
    const wchar_t* lineBreak;  // as shown
  } forms[] = {{false, L"\n"}, {true, L"\u21B5"}};
  for (const auto& f : forms) {
    SCOPED_TRACE(f.oneLine ? "one-line field" : "XML editor");
    d.definition->DeleteAllChildren();
    d.definition->AddChildLast(d.doc->AllocateTextNodeWithValue(L"Press \u21B5 now\r%nor later\r"));
    std::vector<tsStyleRun> runs;
    const std::wstring definition = tGenerateEditorXML(d.definition, 0, nullptr, false, runs, f.oneLine);
    EXPECT_EQ(definition, std::wstring(L"Press &#x21B5; now&#xD;") + f.lineBreak + L"or later&#xD;");
    EXPECT_TRUE(tHoldsLineCharacterReference(definition));
    const std::wstring notes = tGenerateEditorXML(d.notes, 0, nullptr, false, runs, f.oneLine);
    EXPECT_NE(std::wstring::npos, notes.find(L"<![CDATA[raw \u21B5]]>")) << tToUTF8(notes);

    // Typed back with a word changed: the marks are characters again, the
    // line break a line break.
    std::wstring typed = definition;
    typed.replace(typed.find(L"now"), 3, L"then");
    ASSERT_TRUE(tCheckEditorXML(d.definition, d.doc.get(), typed).ok);
    d.definition->ParseXML(tUserTextToMarkup(typed), d.doc.get(), 0, nullptr);
    ASSERT_EQ(1, d.definition->GetNumChildren());
    EXPECT_EQ(L"Press \u21B5 then\r%nor later\r", static_cast<tcText*>(d.definition->GetChild(0))->GetTextW());
    const std::wstring sense = tGenerateEditorXML(d.sense, 0, nullptr, false, runs, f.oneLine);
    EXPECT_NE(std::wstring::npos, sense.find(L"\"Enter &#x21B5;\"")) << tToUTF8(sense);
    typed = sense;
    d.sense->ParseXML(tUserTextToMarkup(typed), d.doc.get(), 0, nullptr);
    tcNode* again = d.sense->GetChild(0);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(L"Enter \u21B5", again->GetAttributeSByName(L"Definition"));
    d.definition = again;
  }
  // Shown only, as the user reads it.
  std::vector<tsStyleRun> runs;
  EXPECT_EQ(L"Press \u21B5 then\u21B5or later\u21B5", tGenerateEditorXML(d.definition, 0, nullptr, false, runs, true, true));
  EXPECT_FALSE(tHoldsLineCharacterReference(tGenerateEditorXML(d.entry, 0, nullptr, false, runs, false, true)));
}

}  // namespace
