// What the tools tell and ask comes in the interface's language: a
// message, question, form title or reason of each tool, in a translation,
// through the tool's own route to the user (its messages, its form, its
// warnings).
#include <functional>
#include <set>

#include "ToolsFixture.h"
#include "tools/BulkExport.h"
#include "tools/CacheReset.h"
#include "tools/ConvertAttribute.h"
#include "tools/CopyField.h"
#include "tools/CrossRefResolver.h"
#include "tools/DevTests.h"
#include "tools/JSONTools.h"
#include "tools/MediaLinking.h"
#include "tools/NodeSort.h"
#include "tools/SmartRefElements.h"
#include "tools/SplitFieldTool.h"
#include "tools/TextNodeTools.h"
#include "tools/ToolCommon.h"

namespace {

class ToolTextsTest : public ToolsFixture {
 protected:
  // What the run shows: the title of the form it asks, the message it tells.
  std::function<std::wstring()> FormOf(std::function<void()> run) {
    return [this, run] {
      run();
      return LastFormTitle();
    };
  }
  std::function<std::wstring()> ShownBy(std::function<void()> run) {
    return [this, run] {
      run();
      return LastShown();
    };
  }
};

TEST_F(ToolTextsTest, ToldAndAskedInTheTranslationsWords) {
  host.answerForm = [](tsToolForm&) { return false; };
  tsResolverCounts counts;
  counts.added = 1, counts.unmatched = 2, counts.empty = 3, counts.skipped = 4, counts.refSenses = 5;
  ExpectTranslatedTexts({
      {"TOOL_SPLIT_FIELD_TITLE", L"<Feld teilen>", FormOf([&] { SplitField(&doc); }), L"<Feld teilen>"},
      {"TOOL_COPY_FIELD_TITLE", L"<Feld kopieren>", FormOf([&] { Tools_CopyField(&doc); }), L"<Feld kopieren>"},
      {"TOOL_CONVERT_ATTRIBUTE_TITLE", L"<Attribut in Text>", FormOf([&] { tConvertAttributeToPCDATA(&doc); }),
       L"<Attribut in Text>"},
      {"TOOL_RENAME_TITLE", L"<Umbenennen>", FormOf([&] { tToolBulkElemAndAttrRename(&doc); }), L"<Umbenennen>"},
      {"TOOL_JSON_NO_DOCUMENT", L"<Erst ein Dokument \u00F6ffnen>", ShownBy([] { tImportJSON(nullptr); }),
       L"<Erst ein Dokument \u00F6ffnen>"},
      {"TOOL_MEDIA_NO_SECTION", L"<Kein Abschnitt gew\u00E4hlt>",
       ShownBy([&] {
         host.selectedSection = nullptr;
         MapMediaFiles(&doc);
         host.selectedSection = section;
       }),
       L"<Kein Abschnitt gew\u00E4hlt>"},
      {"TOOL_CACHE_CLOSE_DOCUMENT_FIRST", L"<Erst schlie\u00DFen>", ShownBy([&] { Tools_ResetCaches(&doc); }),
       L"<Erst schlie\u00DFen>"},
      {"TOOL_DEV_EXPERIMENTAL_XREFS", L"<Verweise an>",
       ShownBy([] {
         Tool_EnableExperimentalXRefs();
         tApp()->Switches().bEnableExperimentalXRefs = false;
       }),
       L"<Verweise an>"},
      {"TOOL_SMARTREF_CONFIRM", L"<Verweiselemente anlegen?>",
       [&] {
         tApp()->SetNoUserInteraction(false);
         services->messages->answers = {wxNO};
         tCreateSmartRefElements(&doc);
         tApp()->SetNoUserInteraction(true);
         const std::wstring asked = services->messages->asked.empty() ? L"" : services->messages->asked.back().text;
         return asked.substr(asked.rfind(L"\r\n\r\n") + 4);
       },
       L"<Verweiselemente anlegen?>"},
      {"TOOL_CROSSREF_SUMMARY", L"<neu %d, offen %d, leer %d, \u00FCbersprungen %d, Lesarten %d>",
       [&] { return tResolverSummary(counts); }, L"<neu 1, offen 2, leer 3, \u00FCbersprungen 4, Lesarten 5>"},
      {"TOOL_WARNINGS_MORE", L"<und %d weitere>",
       [] {
         tcToolWarnings warnings;
         for (size_t i = 0; i <= tcToolWarnings::kToolWarningsShown + 1; ++i) warnings.Add(L"w");
         const std::wstring text = warnings.Message();
         return text.substr(text.rfind(L'\n') + 1);
       },
       L"<und 2 weitere>"},
      {"FILETYPE_JSON", L"<JSON-Dateien>",
       [&] {
         tImportJSON(&doc);  // the chooser cancelled
         return services->files->wildcards.empty() ? std::wstring() : services->files->wildcards.back();
       },
       L"<JSON-Dateien> (*.json)|*.json|Text files (*.txt)|*.txt|All files (*.*)|*.*"},
      {"TOOL_BULK_FILE_KEPT", L"<%ls Datei in %ls behalten: %ls>",
       [] { return tBulkExportKeptText({L"/out/a.html"}, L"/out/"); }, L"<1 Datei in /out/ behalten: a.html>"},
  });
  EXPECT_FALSE(doc.IsDirty()) << "every form was cancelled and every question declined";
}

// Each label beside a setting in the forms of the tools that keep their
// settings is the catalogue's text of its own key: the English catalogue
// has one for every setting, and in a translation the form shows the
// translated label beside each field, in the table's order.
TEST_F(ToolTextsTest, EveryFormLabelComesInTheTranslationsWords) {
  host.answerForm = [](tsToolForm&) { return false; };
  const struct {
    const char* tool;
    const wchar_t* group;  // where the tool keeps its settings
    const std::vector<tsToolSetting>& table;
    std::function<void()> ask;
  } forms[] = {
      {"split field", L"/SplitField", tSplitFieldSettings(), [&] { SplitField(&doc); }},
      {"copy field", L"/CopyField", tCopyFieldSettings(), [&] { Tools_CopyField(&doc); }},
      {"convert attribute", L"/ConvertAttributeToPCData", tConvertAttributeSettings(),
       [&] { tConvertAttributeToPCDATA(&doc); }},
      {"resolve references", L"/ReferenceResolver", tResolverSettings(), [&] { Tools_CrossReferenceResolver(&doc); }},
      {"sort nodes", L"/Tool/NodeSort", tNodeSortSettings(), [&] { Tools_NodeSort(&doc); }},
  };
  std::set<std::string> keys;
  for (const auto& form : forms) {
    SCOPED_TRACE(form.tool);
    testsupport::tcScopedTranslation localised;
    std::vector<std::wstring> expected;
    for (const tsToolSetting& setting : form.table) {
      const std::string key = tToolSettingLabelKey(form.group, setting);
      EXPECT_TRUE(keys.insert(key).second) << key << " labels two settings";
      const std::wstring english = g_LocEngine.FindEnglish(key.c_str());
      EXPECT_FALSE(english.empty()) << key << " has no English text";
      expected.push_back(L"<" + english + L">");
      localised.Set(key, expected.back());
    }
    const size_t asked = host.forms.size();
    form.ask();
    ASSERT_EQ(host.forms.size(), asked + 1) << "the tool asked no form";
    std::vector<std::wstring> shown;
    for (const tsToolFormField& field : host.forms.back().fields) shown.push_back(field.label);
    EXPECT_EQ(shown, expected);
  }
  EXPECT_FALSE(doc.IsDirty()) << "every form was cancelled";
}

}  // namespace
