/*
 * Builds a small three-language termbase in memory from a fixed table and turns a termbase's terms
 * into plain lines for comparison. The builder first sets up the languages and fields, which
 * creates the structure, and then adds one entry per table row with a child node for each
 * language. Language nodes are found by element name, so the names in the properties and in the
 * loop have to agree.
 */
#include "frame/SampleTermbase.h"

#include "fendcore/base/Files.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "frame/Termbase.h"

namespace {
// The rows below fill these fields by position. A concept without a note has an empty string, not
// null, because the builder reads the note's first character.
struct tsConcept {
  const wchar_t* en;
  const wchar_t* de;
  const wchar_t* fr;
  const wchar_t* note;
};
const tsConcept kConcepts[] = {
    {L"termbase", L"Terminologiedatenbank", L"base terminologique", L"A database of concepts and their terms"},
    {L"term", L"Benennung", L"terme", L"The designation of a concept in one language"},
    {L"concept", L"Begriff", L"notion", L""},
    {L"definition", L"Definition", L"d\u00e9finition", L""},
    {L"source language", L"Ausgangssprache", L"langue source", L""},
    {L"target language", L"Zielsprache", L"langue cible", L""},
    {L"translation memory", L"\u00dcbersetzungsspeicher", L"m\u00e9moire de traduction", L""},
    {L"file", L"Datei", L"fichier", L""},
    {L"folder", L"Ordner", L"dossier", L""},
    {L"keyboard shortcut", L"Tastenkombination", L"raccourci clavier", L""},
    {L"backup", L"Sicherungskopie", L"copie de sauvegarde", L"A copy kept in case the original is lost"},
    {L"spell checker", L"Rechtschreibpr\u00fcfung", L"correcteur orthographique", L""},
};
}  // namespace

void tBuildSampleTermbase(tcDocument* doc) {
  if (!doc) return;
  tsTermbaseProperties props;
  props.m_sName = L"Sample termbase";
  props.m_sDescription = L"A small termbase to try the program with";
  props.m_aLanguages = {{L"English", L"en"}, {L"German", L"de"}, {L"French", L"fr"}};
  // The term and one note.
  for (tsTermbaseField& f : props.m_aFields) f.m_bSelected = f.m_bIsTerm;
  // Added after the loop above, which sets each existing field's selection and would overwrite
  // this one.
  tsTermbaseField note;
  note.m_sName = L"Note";
  note.m_bSelected = true;
  note.m_Style.sBeforeO = L" \u2013 ";
  note.m_Style.fSize = 10;
  props.m_aFields.push_back(note);
  // Has to come before the lookups below, which use the elements and the section of the new
  // structure.
  tBuildNewTermbase(doc, props, L"Nomyra sample");
  tcDTD* dtd = doc->GetDTD();
  tcElement* concept = dtd->GetElementByID(4);
  tcLanguage* section = doc->GetSection(0);
  if (!concept || !section) return;
  const wchar_t* names[] = {L"English", L"German", L"French"};
  for (const tsConcept& c : kConcepts) {
    tcEntry* entry = static_cast<tcEntry*>(doc->AllocateElement(concept));
    const wchar_t* terms[] = {c.en, c.de, c.fr};
    for (int i = 0; i < 3; ++i) {
      // A language whose element is not found is left out, and the concept keeps its other terms.
      tcElement* lang = dtd->FindElementByName(names[i]);
      if (!lang) continue;
      tcNode* node = doc->AllocateElement(lang);
      node->SetAttributeSByName(L"Term", terms[i]);
      // The note goes on the English node, the first of the three, and only when there is one.
      if (i == 0 && c.note[0]) node->SetAttributeSByName(L"Note", c.note);
      entry->AddChildLast(node);
    }
    // Inserted after its children are attached, so the section receives a complete entry.
    section->InsertEntry(entry);
  }
  // Comes last, so that the finished sample counts as unchanged.
  doc->ClearDirty();
}

// One line per entry, such as "English=term; German=Benennung; French=terme". The part before "="
// is the element's name, not the language code.
std::vector<std::wstring> tTermbaseConceptTerms(const tcDocument* doc) {
  std::vector<std::wstring> out;
  if (!doc) return out;
  for (int s = 0; s < doc->GetNumSections(); ++s) {
    const tcLanguage* section = doc->GetSection(s);
    for (int e = 0; e < section->GetNumEntries(); ++e) {
      const tcEntry* entry = section->GetEntry(e);
      std::wstring line;
      for (int c = 0; c < entry->GetNumChildren(); ++c) {
        const tcNode* node = entry->GetChild(c);
        if (!line.empty()) line += L"; ";
        // A node without an element keeps its place with an empty name before the "=".
        line += (node->GetElement() ? node->GetElement()->GetName() : std::wstring()) + L"=" + node->GetAttributeSByName(L"Term");
      }
      out.push_back(line);
    }
  }
  return out;
}

std::wstring tSampleTermbasePath(const std::wstring& productDataFolder) {
  return tPathCombine(productDataFolder, L"Projects/Samples/SampleTermbase.nomyra");
}
