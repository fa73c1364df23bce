// Every TBX, TMX and XLIFF file of tests/data/interchange, and those of
// the round trips and the imports (tests/data/interop, tests/data/import;
// listed from the folders, so a file put there joins), opened and edited as a user edits it
// (FixtureEdits.h: a text changed to one holding "<&>\"" and a character
// outside the BMP, a note added, a unit deleted, a unit added) and saved
// back in its own format: read by a DOM reader, every unit the edits did
// not touch is the unit the file had (its attributes, children, inline
// codes, namespaces and prefixes, order), the edited ones hold the edit
// and nothing else, what stands outside the units is as it was, every
// element's attributes stand in an order the file gave them, each unit
// but the edited one comes back as the file wrote it, byte for byte (the
// noted one but for the note's own lines), and translate-toolkit reads the
// same units (ids, sources, targets, notes) as before but for the edits.
// Each file is edited so once more with a text changed and the unit after
// it deleted alone. (A memory of one language has no target to change: it
// takes the other edits alone.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FixtureEdits.h"
#include "common/PreferenceStore.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/model/MarkupBeforeLeaving.h"
#include "fendcore/model/References.h"
#include "common/LanguageSets.h"
#include "fendcore/props/Properties.h"
#include "frame/ExportImport.h"
#include "import/InterchangeReference.h"
#include "import/InterchangeSave.h"
#include "import/StartTags.h"
#include "import/TBXImporter.h"
#include "import/TMXXLIFFImporter.h"
#include "import/XMLImporter.h"
#include "search/FindReplace.h"
#include "fendcore/app/Service.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"
#include "support/TranslateToolkit.h"

namespace everyfixture {

using fixtureedits::tKind;
using fixtureedits::Occurrences;
using fixtureedits::tsEdits;

const std::set<std::string> kUnitNames = {"termEntry", "conceptEntry", "tu", "trans-unit", "unit"};

std::string Folder() { return std::string(NOMYRA_TESTDATA_DIR) + "/interchange"; }

// The files of the kind, by name: the folder's, then those of the round
// trips and the imports (tests/data/interop, tests/data/import), named
// with their folder. But for the imports' termbase.tbx, which holds a
// concept TBX's schemas do not allow (a language set naming no language,
// another tool's element after the language sets) that saving writes in
// the format's form (TBXImportTest, InterchangeFidelityTest), so it does
// not come back byte for byte.
bool LeftOutOfTheSweep(const std::string& name) { return name == "import/termbase.tbx"; }
std::vector<std::string> FilesOf(tKind kind) {
  const std::string ext = kind == tKind::TBX ? ".tbx" : kind == tKind::TMX ? ".tmx" : ".xlf";
  std::vector<std::string> out;
  for (const char* folder : {"", "interop/", "import/"}) {
    std::vector<std::string> names;
    const std::string at = *folder ? std::string(NOMYRA_TESTDATA_DIR) + "/" + folder : Folder();
    for (const auto& f : std::filesystem::directory_iterator(at))
      if (f.is_regular_file() && f.path().extension() == ext && !LeftOutOfTheSweep(folder + f.path().filename().string()))
        names.push_back(folder + f.path().filename().string());
    std::sort(names.begin(), names.end());
    out.insert(out.end(), names.begin(), names.end());
  }
  return out;
}

// Where the file of that name is.
std::string Source(const std::string& name) {
  return name.find('/') == std::string::npos ? Folder() + "/" + name : std::string(NOMYRA_TESTDATA_DIR) + "/" + name;
}

// The name as a file of the test's folder takes it.
std::string Flat(std::string name) {
  std::replace(name.begin(), name.end(), '/', '-');
  return name;
}

// The unit's id as its start tag gives it, for the messages.
std::string IDOf(const std::string& canonical) {
  const std::string tag = canonical.substr(0, canonical.find('>'));
  for (const char* name : {"}id=\"", "}tuid=\""}) {
    const size_t at = tag.find(name);
    if (at != std::string::npos) {
      const size_t from = at + std::string(name).size();
      return tag.substr(from, tag.find('"', from) - from);
    }
  }
  return "(no id)";
}

// Where two canonical texts part: some of each from a little before the
// first character that differs.
std::string Parting(const std::string& a, const std::string& b) {
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const size_t from = at > 120 ? at - 120 : 0;
  return "\n  want: ..." + a.substr(from, 400) + "\n  got:  ..." + b.substr(from, 400);
}

// The units of an XML text as written, from the "<" of each unit's start
// tag to the end of its end tag.
std::vector<std::string> RawUnits(const std::string& xml) {
  static const std::regex start(R"re(<((?:[\w.-]+:)?(?:termEntry|conceptEntry|tu|trans-unit|unit))[\s/>])re");
  std::vector<std::string> out;
  size_t last = 0;
  for (auto m = std::sregex_iterator(xml.begin(), xml.end(), start); m != std::sregex_iterator(); ++m) {
    const size_t from = m->position(0);
    if (from < last) continue;
    const std::string end = "</" + (*m)[1].str() + ">";
    const size_t close = xml.find(end, from);
    const size_t selfClosed = xml.find("/>", from);
    if (close == std::string::npos) continue;
    if (selfClosed != std::string::npos && selfClosed < xml.find('>', from) + 1) continue;
    out.push_back(xml.substr(from, close + end.size() - from));
    last = close + end.size();
  }
  return out;
}

// The canonical text without its start tag.
std::string Content(const std::string& canonical) { return canonical.substr(canonical.find('>') + 1); }

// The file's canonical form outside its units: each root child with its
// units taken out.
std::string OutsideUnits(const tsReferenceFile& f) {
  std::string all;
  for (const std::string& c : f.children) all += c;
  for (const std::string& u : f.units) {
    const size_t at = all.find(u);
    if (at != std::string::npos) all.erase(at, u.size());
  }
  return all;
}

// The canonical unit with the note the edits added taken out (and the
// <notes> made for it).
std::string WithoutTheNote(std::string unit, bool notesMade) {
  const std::string text = ">[" + tToUTF8(fixtureedits::kNote) + "]</>";
  const size_t end = unit.find(text);
  if (end == std::string::npos) return unit + " (holds no note)";
  size_t from = unit.rfind("<{", end);
  unit.erase(from, end + text.size() - from);
  if (notesMade) {
    from = unit.rfind("<{", from - 1);
    const size_t close = unit.find("</>", from);
    if (from != std::string::npos && close != std::string::npos &&
        unit.compare(close - 6, 6, "notes>") == 0)
      unit.erase(from, close + 3 - from);
  }
  return unit;
}

// A text as written with its references read (the predefined entities,
// character references); markup is left as it stands.
std::string Unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t end = text[i] == '&' ? text.find(';', i) : std::string::npos;
    if (end == std::string::npos) {
      out += text[i];
      continue;
    }
    const std::string name = text.substr(i + 1, end - i - 1);
    static const std::map<std::string, std::string> kNamed = {
        {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"quot", "\""}, {"apos", "'"}};
    if (kNamed.count(name)) {
      out += kNamed.at(name);
    } else if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      out += tToUTF8(std::wstring(1, static_cast<wchar_t>(std::stoul(name.substr(hex ? 2 : 1), nullptr, hex ? 16 : 10))));
    } else {
      out += text.substr(i, end - i + 1);
    }
    i = end;
  }
  return out;
}

// A unit as written with the note the edits added taken out, the white
// space before it too (and the <notes> made for it). The note is known by
// its text with its references read, as the writer may write its ">" as it
// stands or as a reference.
std::string WithoutTheRawNote(const std::string& unit) {
  static const std::regex note(R"re(\s*<(?:[\w.-]+:)?(?:note|descrip)(?: [^>]*)?>([^<]*)</(?:[\w.-]+:)?(?:note|descrip)>)re");
  static const std::regex notes(R"re(\s*<([\w.-]+:)?notes>\s*</([\w.-]+:)?notes>)re");
  std::string out;
  size_t kept = 0;
  for (auto m = std::sregex_iterator(unit.begin(), unit.end(), note); m != std::sregex_iterator(); ++m) {
    if (Unescaped((*m)[1].str()) != tToUTF8(fixtureedits::kNote)) continue;
    out.append(unit, kept, static_cast<size_t>(m->position(0)) - kept);
    kept = static_cast<size_t>(m->position(0) + m->length(0));
  }
  out.append(unit, kept, std::string::npos);
  return std::regex_replace(out, notes, "");
}

// Whether a unit as written (out) is the unit the file wrote (in) with the
// note the edits added: the note's element (with the <notes> made for it,
// where it holds nothing else) on lines of its own, the white space on
// either side of it the writer's. Read past that white space, in and out
// must be alike byte for byte.
bool SameButForTheRawNote(const std::string& in, const std::string& out) {
  static const std::regex note(R"re(<(?:[\w.-]+:)?(?:note|descrip)(?: [^>]*)?>([^<]*)</(?:[\w.-]+:)?(?:note|descrip)>)re");
  static const std::regex notes(R"re(<(?:[\w.-]+:)?notes>\s*$)re");
  static const std::regex notesEnd(R"re(^\s*</(?:[\w.-]+:)?notes>)re");
  for (auto m = std::sregex_iterator(out.begin(), out.end(), note); m != std::sregex_iterator(); ++m) {
    if (Unescaped((*m)[1].str()) != tToUTF8(fixtureedits::kNote)) continue;
    size_t from = m->position(0), to = from + m->length(0);
    std::smatch wrapper;
    const std::string before = out.substr(0, from), after = out.substr(to);
    std::smatch end;
    if (std::regex_search(before, wrapper, notes) && std::regex_search(after, end, notesEnd)) {
      from = wrapper.position(0);
      to += end.length(0);
    }
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (from > 0 && blank(out[from - 1])) --from;
    while (to < out.size() && blank(out[to])) ++to;
    size_t at = from;
    if (in.compare(0, from, out, 0, from) != 0) return false;
    while (at < in.size() && blank(in[at])) ++at;
    return in.compare(at, std::string::npos, out, to, std::string::npos) == 0;
  }
  return false;
}

// The orders of attributes each element (by name and set of attribute
// names) has in the file.
using tOrders = std::map<std::string, std::set<std::vector<std::string>>>;
tOrders AttributeOrders(const std::string& xml) {
  tOrders out;
  for (const starttags::tStartTag& t : starttags::StartTags(xml)) {
    std::vector<std::string> names;
    for (const auto& a : t.second) names.push_back(a.first);
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    std::string key = t.first;
    for (const std::string& n : sorted) key += " " + n;
    out[key].insert(names);
  }
  return out;
}

// The file read into doc by its format's importer, which stays attached
// to it; null (detached) where it could not be read.
std::unique_ptr<tcIO> Loaded(tKind kind, const std::string& path, tcDocument& doc) {
  std::unique_ptr<tcIO> io;
  if (kind == tKind::TBX) io = std::make_unique<tcTBXImporter>();
  else if (kind == tKind::TMX) io = std::make_unique<tcTMXImporter>();
  else io = std::make_unique<tcXLIFFImporter>();
  io->AttachDoc(&doc);
  io->OpenDatasource(tFromUTF8(path));
  int counter = 0;
  if (io->LoadDictionary(counter) == 0) return io;
  io->DetachDoc();
  return nullptr;
}

// A copy of the fixture name at path, read into doc as by Loaded; null,
// the failure added, where it could not be read.
std::unique_ptr<tcIO> LoadedCopy(tKind kind, const std::string& name, const std::string& path, tcDocument& doc) {
  testsupport::WriteFile(path, testsupport::ReadFile(Source(name)));
  std::unique_ptr<tcIO> io = Loaded(kind, path, doc);
  if (!io) ADD_FAILURE() << "not read";
  return io;
}

// The file saved back by its IO; whether the save told, as the only thing
// it told, that the DOCTYPE's entities that are no plain text went as their
// texts (the file is then not what it was byte for byte).
bool SavedWithEntitiesAsTexts(tcIO& io) {
  std::vector<tcEntry*> none;
  EXPECT_GE(io.Save(none), 0);
  bool entitiesAsTexts = false;
  for (const std::wstring& e : io.GetSaveErrors()) {
    if (e.find(L" the DOCTYPE w") == std::wstring::npos) ADD_FAILURE() << "the save told: " << tToUTF8(e);
    else entitiesAsTexts = true;
  }
  return entitiesAsTexts;
}

// The TBX settings in the program's store, and no user to ask, while it
// lives.
struct tsSettingsWithoutUser {
  tsSettingsWithoutUser() {
    SetupSettingsTBX(&options);
    tSetPreferenceStore(&options);
    tApp()->SetNoUserInteraction(true);
  }
  ~tsSettingsWithoutUser() {
    tApp()->SetNoUserInteraction(false);
    tSetPreferenceStore(nullptr);
  }
  tcProperties options;
};

// A termbase's "steam wand" and "milk pump", merged from second.tbx, and
// the references node given the wand (MergedSecond).
struct tsMergedReferences {
  tcEntry *wand = nullptr, *pump = nullptr;
  tcReferences* refs = nullptr;
};

class EveryFixtureEdits : public ::testing::Test {
 protected:
  void EveryFileOf(tKind kind, fixtureedits::tsPlan plan = {});
  void OneFile(tKind kind, const std::string& name, int index, fixtureedits::tsPlan plan);
  void ReplaceAllInEveryFileOf(tKind kind);
  void ExpectTheSecondFilesConceptsBeside(const std::vector<std::string>& paths);
  // Each TBX file read from a copy with second.tbx merged (and, with
  // references, "steam wand" given a references node, the files without a
  // concept of their own left out): check(name, path of the copy, doc, io,
  // the file's concepts, the merged ones), which saves; then the files and
  // their saves read by translate-toolkit, second.tbx's concepts beside
  // the file's.
  using tMergedCheck = std::function<void(const std::string&, const std::string&, tcDocument&, tcIO&,
                                          const std::vector<const tcEntry*>&, const tsMergedReferences&)>;
  void EachTBXFileMerged(const std::string& prefix, bool references, const tMergedCheck& check);

  tsSettingsWithoutUser settings;
  testsupport::TempDir dir;
  tcReferenceReader reader;
  // The files translate-toolkit reads at the end, each with the number of
  // units its reading of the saved file should have more than of the file.
  struct tsRead {
    std::string name, original, saved;
    int delta;
    bool deleted, added;
    bool editedNoted;  // the unit edited took the note too
  };
  std::vector<tsRead> reads;
  // How many files took each edit.
  struct {
    int files = 0, texts = 0, withoutTargets = 0, notes = 0, deletes = 0, adds = 0, read = 0, raw = 0, rawEdited = 0, rawNoted = 0;
    int readEditedNoted = 0;  // units edited and noted that translate-toolkit read with the text typed
  } made;
};

void EveryFixtureEdits::OneFile(tKind kind, const std::string& name, int index, fixtureedits::tsPlan plan) {
  SCOPED_TRACE(name);
  const std::string original = Source(name);
  const std::string path = dir.file(std::to_string(index) + "-" + Flat(name));
  testsupport::WriteFile(path, testsupport::ReadFile(original));
  const tsReferenceFile before = reader.Read(original, kUnitNames);
  ASSERT_TRUE(before.ok) << "the file is well formed";
  if (before.units.empty()) return;

  tcDocument doc;
  std::unique_ptr<tcIO> io = Loaded(kind, path, doc);
  if (!io) FAIL() << "not read";
  for (const std::wstring& e : io->GetLoadErrors())
    if (e.compare(0, 8, L"Warning:") != 0 && e.compare(0, 5, L"Note:") != 0) ADD_FAILURE() << tToUTF8(e);

  const tsEdits edits = fixtureedits::MakeEdits(doc, kind, before.units, plan);
  const bool entitiesAsTexts = SavedWithEntitiesAsTexts(*io);
  // Saved as another file of the format then: the two alike, byte for byte.
  const std::string savedAs = dir.file(std::to_string(index) + "-as-" + Flat(name));
  io->ClearSaveErrors();
  EXPECT_GE(io->SaveAs(tFromUTF8(savedAs)), 0);
  for (const std::wstring& e : io->GetSaveErrors())
    if (e.find(L" the DOCTYPE w") == std::wstring::npos) ADD_FAILURE() << "the save as told: " << tToUTF8(e);
  io->DetachDoc();
  EXPECT_TRUE(testsupport::ReadFile(savedAs) == testsupport::ReadFile(path))
      << "saved as another file" << Parting(testsupport::ReadFile(path), testsupport::ReadFile(savedAs));

  const tsReferenceFile after = reader.Read(path, kUnitNames);
  ASSERT_TRUE(after.ok) << testsupport::ReadFile(path);
  EXPECT_EQ(before.prolog, after.prolog);
  EXPECT_EQ(before.root, after.root);
  const std::string outside = OutsideUnits(before), outsideAfter = OutsideUnits(after);
  EXPECT_TRUE(outside == outsideAfter) << "what stands around the units" << Parting(outside, outsideAfter);

  // The units the file had, as the edits left them.
  std::vector<std::string> want;
  std::vector<bool> noted;
  for (size_t u = 0; u < before.units.size(); ++u) {
    if (static_cast<int>(u) == edits.deleted) continue;
    std::string unit = before.units[u];
    if (static_cast<int>(u) == edits.edited) unit.replace(edits.at, edits.before.size(), edits.after);
    want.push_back(unit);
    noted.push_back(static_cast<int>(u) == edits.noted);
  }
  // The unit added: a TMX or XLIFF unit right after the one it copies,
  // with the id it was given; a concept by its term.
  std::vector<std::string> got = after.units;
  const bool added = edits.copied >= 0 || !edits.addedTerm.empty();
  if (edits.copied >= 0) {
    const size_t at = edits.copied - (edits.deleted >= 0 && edits.deleted < edits.copied) + 1;
    ASSERT_LT(at, got.size()) << testsupport::ReadFile(path);
    const std::string copy = Content(noted[at - 1] ? WithoutTheNote(got[at], edits.notesMade) : got[at]);
    // The copy's xml:ids the file had already, and the references to them,
    // as the copy was given them.
    std::string copied = Content(want[at - 1]);
    for (const auto& [from, to] : edits.renamedXMLIDs)
      for (const auto& [a, b] : {std::pair{"id=\"" + tToUTF8(from) + "\"", "id=\"" + tToUTF8(to) + "\""},
                                 std::pair{"\"#" + tToUTF8(from) + "\"", "\"#" + tToUTF8(to) + "\""}})
        for (size_t p = copied.find(a); p != std::string::npos; p = copied.find(a, p + b.size())) copied.replace(p, a.size(), b);
    EXPECT_TRUE(copied == copy) << "the unit added holds the unit copied" << Parting(copied, copy);
    // An id of its own: the file has the copied unit's.
    EXPECT_EQ(tToUTF8(edits.addedID.empty() ? std::wstring(L"(no id)") : edits.addedID), IDOf(got[at]));
    if (!edits.copiedID.empty()) EXPECT_NE(edits.copiedID, edits.addedID);
    got.erase(got.begin() + at);
  } else if (added) {
    const std::string term = ">[" + tToUTF8(edits.addedTerm) + "]</>";
    auto it = std::find_if(got.begin(), got.end(), [&](const std::string& u) { return u.find(term) != std::string::npos; });
    if (it == got.end()) ADD_FAILURE() << "the concept added is not in the file:\n" << testsupport::ReadFile(path);
    else got.erase(it);
  }
  ASSERT_EQ(want.size(), got.size()) << testsupport::ReadFile(path);
  for (size_t u = 0; u < want.size(); ++u) {
    const std::string unit = noted[u] ? WithoutTheNote(got[u], edits.notesMade) : got[u];
    EXPECT_TRUE(want[u] == unit) << "unit " << IDOf(want[u]) << Parting(want[u], unit);
  }

  // Each unit no edit touched comes back as the file wrote it, byte for
  // byte, past the one added.
  const std::string inText = testsupport::ReadFile(original), outText = testsupport::ReadFile(path);
  const std::vector<std::string> rawIn = RawUnits(inText), rawOut = RawUnits(outText);
  const bool utf8 = inText.compare(0, 2, "\xFE\xFF") != 0 && inText.compare(0, 2, "\xFF\xFE") != 0 &&
                    inText.substr(0, inText.find("?>")).find("encoding=\"UTF-8\"") != std::string::npos;
  if (rawIn.size() == before.units.size() && rawOut.size() == after.units.size()) {
    static const std::regex entityReference("&(?!(amp|lt|gt|quot|apos);)[A-Za-z_][\\w.-]*;");
    size_t o = 0;
    for (size_t u = 0; u < rawIn.size(); ++u) {
      if (static_cast<int>(u) == edits.deleted) continue;
      if (edits.copied >= 0 && o == static_cast<size_t>(edits.copied - (edits.deleted >= 0 && edits.deleted < edits.copied) + 1)) ++o;
      while (!edits.addedTerm.empty() && o < rawOut.size() && rawOut[o].find(">new &lt;&amp;&gt;") != std::string::npos) ++o;
      if (o >= rawOut.size()) break;
      if (entitiesAsTexts && std::regex_search(rawIn[u], entityReference)) {
        ++o;  // its references written as their texts (its DOM is checked above)
        continue;
      }
      if (static_cast<int>(u) != edits.edited && static_cast<int>(u) != edits.noted) {
        EXPECT_TRUE(rawIn[u] == rawOut[o]) << "unit " << u << " as written" << Parting(rawIn[u], rawOut[o]);
        ++made.raw;
      } else if (static_cast<int>(u) != edits.edited) {
        // The unit noted: as the file wrote it, but for the note's own lines.
        EXPECT_TRUE(SameButForTheRawNote(rawIn[u], rawOut[o]))
            << "unit " << u << " noted, as written" << Parting(rawIn[u], WithoutTheRawNote(rawOut[o]));
        ++made.rawNoted;
      } else if (static_cast<int>(u) == edits.edited && utf8) {
        // The unit edited: its text as typed, escaped, where the file wrote
        // it without references; the note added taken out.
        const std::string old = edits.textBefore;
        const size_t at = rawIn[u].find(">" + old + "<") != std::string::npos ? rawIn[u].find(">" + old + "<") + 1
                          : rawIn[u].find(old);
        if (!old.empty() && at != std::string::npos && Occurrences(rawIn[u], old) == 1) {
          const std::string unit = static_cast<int>(u) == edits.noted ? WithoutTheRawNote(rawOut[o]) : rawOut[o];
          // A term the file wrote in a CDATA section is written as its
          // text once changed.
          const bool cdata = at >= 9 && rawIn[u].compare(at - 9, 9, "<![CDATA[") == 0 &&
                             rawIn[u].compare(at + old.size(), 3, "]]>") == 0;
          const std::string head = rawIn[u].substr(0, cdata ? at - 9 : at + old.size());
          const std::string tail = rawIn[u].substr(at + old.size() + (cdata ? 3 : 0));
          const std::string typed = (cdata ? old : std::string()) + tToUTF8(fixtureedits::kAppended);
          const bool asEdited = unit.size() >= head.size() + tail.size() && unit.compare(0, head.size(), head) == 0 &&
                                unit.compare(unit.size() - tail.size(), tail.size(), tail) == 0 &&
                                Unescaped(unit.substr(head.size(), unit.size() - head.size() - tail.size())) == typed;
          EXPECT_TRUE(asEdited) << "unit " << u << " as edited" << Parting(head + typed + tail, unit);
          ++made.rawEdited;
          if (static_cast<int>(u) == edits.noted) ++made.rawNoted;
        }
      }
      ++o;
    }
  }

  // Every element's attributes in an order the file gave that element's.
  const tOrders in = AttributeOrders(testsupport::ReadFile(original));
  for (const auto& [key, orders] : AttributeOrders(testsupport::ReadFile(path))) {
    const auto found = in.find(key);
    if (found == in.end() || found->second.size() != 1) continue;
    EXPECT_EQ(found->second, orders) << "the attributes of <" << key << ">";
  }
  // A file of one or two units has none to delete; a termbase whose file
  // holds no note nor description has neither in its add menu (its
  // structure is the file's); a memory of one language, no target.
  for (const std::string& why : edits.notMade) {
    if (why == "no target to change") ++made.withoutTargets;
    else if (why != "no third unit to delete" && why.compare(0, 26, "the add menu offers no not") != 0)
      ADD_FAILURE() << "not edited: " << why;
  }
  reads.push_back({name, original, path, (added ? 1 : 0) - (edits.deleted >= 0 ? 1 : 0), edits.deleted >= 0, added,
                   edits.edited >= 0 && edits.edited == edits.noted});
  ++made.files;
  made.texts += edits.edited >= 0;
  made.notes += edits.noted >= 0;
  made.deletes += edits.deleted >= 0;
  made.adds += added;
}

// translate-toolkit's readings of the files and of their saves, one
// process for all (its script written into dir): the lines of each.
void TranslateToolkitReadings(const std::string& dir, const std::vector<std::string>& paths, const char* kind,
                                    std::vector<std::vector<std::string>>& out) {
  std::string script =
      "import runpy, sys\n"
      "for p in sys.argv[2:]:\n"
      "    sys.argv = ['ttk', '" + std::string(kind) + "', p]\n"
      "    try:\n"
      "        runpy.run_path('" NOMYRA_TESTDATA_DIR "/interop/ttk_units.py', run_name='__main__')\n"
      "    except Exception as e:\n"
      "        print('error: %r' % e)\n"
      "    print('--end--', flush=True)\n";
  const std::string scriptPath = dir + "/readings.py";
  testsupport::WriteFile(scriptPath, script);
  std::string cmd = "/usr/bin/python3 '" + scriptPath + "' x";
  for (const std::string& p : paths) cmd += " '" + p + "'";
  const std::string all = testsupport::CommandOutput(cmd + " 2>&1");
  out.assign(1, {});
  size_t at = 0;
  while (at < all.size()) {
    const size_t end = all.find('\n', at);
    const std::string line = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line == "--end--") out.emplace_back();
    else out.back().push_back(line);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  out.pop_back();
}

void EveryFixtureEdits::EveryFileOf(tKind kind, fixtureedits::tsPlan plan) {
  tcScopedService<tiMarkupBeforeLeaving> keeper(tInterchangeMarkupKeeper());
  const std::vector<std::string> files = FilesOf(kind);
  ASSERT_GE(files.size(), 20u) << "the folder's files";
  int index = 0;
  for (const std::string& name : files) OneFile(kind, name, index++, plan);
  // Each edit was made to most of the files, and each checked as written.
  EXPECT_EQ(made.files, made.texts + made.withoutTargets);
  if (plan.note) EXPECT_GT(made.notes, made.files * 3 / 4);
  // (A unit both noted and edited is checked with its text as typed, where
  // the file is in UTF-8 and wrote the text edited once, as it stands.)
  if (plan.note) EXPECT_GT(made.rawNoted, made.notes * 2 / 3) << "noted units checked as written";
  EXPECT_GT(made.deletes, made.files / 2);
  if (plan.add) EXPECT_GT(made.adds, made.files * 3 / 4);
  EXPECT_GT(made.raw + made.rawEdited, made.files / 2);
  if (!testsupport::HaveTranslateToolkit()) NOMYRA_SKIP_WITHOUT("translate-toolkit");
  const char* ttk = kind == tKind::TBX ? "tbx" : kind == tKind::TMX ? "tmx" : "xliff";
  std::vector<std::string> paths;
  for (const tsRead& r : reads) {
    paths.push_back(r.original);
    paths.push_back(r.saved);
  }
  std::vector<std::vector<std::string>> readings;
  TranslateToolkitReadings(dir.path(), paths, ttk, readings);
  ASSERT_EQ(paths.size(), readings.size());
  for (size_t i = 0; i < reads.size(); ++i) {
    SCOPED_TRACE(reads[i].name);
    const std::vector<std::string>& in = readings[2 * i];
    const std::vector<std::string>& out = readings[2 * i + 1];
    const auto read = [](const std::vector<std::string>& lines) {
      return std::all_of(lines.begin(), lines.end(), [](const std::string& l) { return !l.empty() && l[0] == '['; });
    };
    if (!read(in)) continue;  // translate-toolkit cannot read the file itself
    ASSERT_TRUE(read(out)) << (out.empty() ? std::string() : out.back());
    // A reader of the older XLIFF alone reads none of a 2.x file's units.
    if (in.empty()) continue;
    EXPECT_EQ(static_cast<int>(in.size()) + reads[i].delta, static_cast<int>(out.size()));
    // Unit by unit (id, source, target, notes): the units read from the
    // save are those read from the file but for the edits: each unit read
    // otherwise or anew holds the text typed or the note, and keeps its id
    // but for the unit added; of the file's units only the deleted one is
    // gone.
    std::multiset<std::string> gone(in.begin(), in.end()), anew;
    for (const std::string& line : out) {
      const auto same = gone.find(line);
      if (same != gone.end()) gone.erase(same);
      else anew.insert(line);
    }
    const auto jsonText = [](const std::wstring& text) {
      std::string out;
      for (char c : tToUTF8(text)) out += c == '"' ? std::string("\\\"") : std::string(1, c);
      return out;
    };
    const auto idOf = [](const std::string& line) {
      size_t end = 2;
      while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
      return line.substr(0, end + 1);
    };
    std::multiset<std::string> goneIDs, anewIDs;
    for (const std::string& line : gone) goneIDs.insert(idOf(line));
    for (const std::string& line : anew) {
      anewIDs.insert(idOf(line));
      EXPECT_TRUE(line.find(jsonText(fixtureedits::kAppended)) != std::string::npos ||
                  line.find(jsonText(fixtureedits::kNote)) != std::string::npos)
          << "translate-toolkit reads a unit the edits did not make so: " << line;
    }
    // The unit both edited and noted reads with the text typed and the note
    // alike (the reader of TBX reads no notes).
    if (reads[i].editedNoted && kind != tKind::TBX)
      for (const std::string& line : anew) {
        if (line.find(jsonText(fixtureedits::kAppended)) == std::string::npos) continue;
        EXPECT_NE(std::string::npos, line.find(jsonText(fixtureedits::kNote)))
            << "translate-toolkit reads the unit edited and noted without its note: " << line;
        ++made.readEditedNoted;
      }
    int goneWhole = 0, newWhole = 0;
    for (const std::string& id : goneIDs) goneWhole += anewIDs.count(id) == 0;
    for (const std::string& id : anewIDs) newWhole += goneIDs.count(id) == 0;
    EXPECT_LE(goneWhole, reads[i].deleted ? 1 : 0) << "units translate-toolkit no longer reads";
    EXPECT_LE(newWhole, reads[i].added ? 1 : 0) << "units translate-toolkit reads anew";
    EXPECT_LE(gone.size(), 3u) << "units read otherwise";
    ++made.read;
  }
  EXPECT_GT(made.read, made.files / 2) << "files translate-toolkit read";
  if (plan.note && kind != tKind::TBX) EXPECT_GT(made.readEditedNoted, 0) << "units edited and noted read";
}

// A file's markup as the checks of a Replace all compare it: each CDATA
// section as the escaped text it holds, each reference to an entity of the
// file's internal subset as the entity's text (a text changed is written
// with its characters, not the references that gave them).
std::string AsReplaceComparesIt(std::string xml, const std::map<std::string, std::string>& entities) {
  static const std::regex cdata(R"re(<!\[CDATA\[([\s\S]*?)\]\]>)re");
  std::string out;
  std::sregex_iterator it(xml.begin(), xml.end(), cdata), end;
  size_t at = 0;
  for (; it != end; ++it) {
    out += xml.substr(at, it->position() - at);
    for (char c : (*it)[1].str()) out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    at = it->position() + it->length();
  }
  out += xml.substr(at);
  for (const auto& [name, text] : entities)
    for (size_t p = out.find("&" + name + ";"); p != std::string::npos; p = out.find("&" + name + ";", p + text.size()))
      out.replace(p, name.size() + 2, text);
  return out;
}

// The text as written with each "e" that stands as it is replaced by "E",
// its references as they were.
std::string LetterReplacedAsSpelt(std::string text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      const size_t end = text.find(';', i);
      if (end != std::string::npos) i = end;
    } else if (text[i] == 'e') {
      text[i] = 'E';
    }
  }
  return text;
}

// The general entities of plain text the file's internal subset declares.
std::map<std::string, std::string> EntitiesOf(const std::string& xml) {
  static const std::regex entity(R"re(<!ENTITY\s+([\w.-]+)\s+"([^"<&%]*)"\s*>)re");
  std::map<std::string, std::string> out;
  for (std::sregex_iterator it(xml.begin(), xml.end(), entity), end; it != end; ++it) out[(*it)[1]] = (*it)[2];
  return out;
}

// Replace all of a letter nearly every unit's text holds, over the whole
// document, saved back: each tag of the file (inline codes, their
// attributes, the units' own) is written as it was, each text as it was or
// with the letter replaced, and translate-toolkit reads the same units,
// their texts replaced and nothing else.
void EveryFixtureEdits::ReplaceAllInEveryFileOf(tKind kind) {
  tcServiceDoubles doubles;
  doubles.messages->answer = wxYES;
  tcScopedService<tiMarkupBeforeLeaving> keeper(tInterchangeMarkupKeeper());
  const std::vector<std::string> files = FilesOf(kind);
  std::vector<std::string> paths;
  int index = 0, changed = 0;
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    const std::string original = Source(name);
    const std::string path = dir.file("replaced-" + std::to_string(index++) + "-" + Flat(name));
    tcDocument doc;
    std::unique_ptr<tcIO> io = LoadedCopy(kind, name, path, doc);
    if (!io) continue;
    tcFindReplace f(&doc);
    f.sLiveFind = L"e";
    f.sReplace = L"E";
    const tcFindReplace::tsReplaceAllResult result = f.ReplaceAll(nullptr);
    EXPECT_FALSE(result.bCancelled || result.bDeclined || result.bStoppedBySave);
    if (result.nChanged == 0) {
      io->DetachDoc();
      continue;
    }
    std::vector<tcEntry*> none;
    EXPECT_GE(io->Save(none), 0);
    // A text changed that held comments or processing instructions is
    // written without them, and the save says so.
    bool withoutComments = false;
    for (const std::wstring& e : io->GetSaveErrors()) {
      if (e.find(L" the DOCTYPE w") != std::wstring::npos) continue;  // entities written as texts (compared so)
      if (e.find(L"held comments or processing instructions") != std::wstring::npos) withoutComments = true;
      else ADD_FAILURE() << "the save told: " << tToUTF8(e);
    }
    io->DetachDoc();
    ++changed;
    const std::string written = testsupport::ReadFile(path);
    const std::map<std::string, std::string> entities = EntitiesOf(testsupport::ReadFile(original));
    std::string in = AsReplaceComparesIt(testsupport::ReadFile(original), entities);
    std::string out = AsReplaceComparesIt(written, entities);
    if (withoutComments) {
      static const std::regex comments(R"re(<!--[\s\S]*?-->|<\?(?!xml )[\s\S]*?\?>)re");
      in = std::regex_replace(in, comments, "");
      out = std::regex_replace(out, comments, "");
    }
    std::vector<std::string> tagsIn, textsIn, tagsOut, textsOut;
    fixtureedits::SplitMarkup(in, tagsIn, textsIn);
    fixtureedits::SplitMarkup(out, tagsOut, textsOut);
    if (tagsIn.size() != tagsOut.size() || textsIn.size() != textsOut.size()) {
      ADD_FAILURE() << "the tags written are others:\n" << written;
      continue;
    }
    // Every tag as the file wrote it: another tool's attributes (x:status,
    // <okp:usage status=...>) and the ids of codes two concepts share.
    for (size_t i = 0; i < tagsIn.size(); ++i)
      EXPECT_TRUE(tagsIn[i] == tagsOut[i]) << "tag " << i << Parting(tagsIn[i], tagsOut[i]);
    // Each text as it was, or with the letter replaced and every other
    // character spelt as the file spelt it there (caf&#233; stays so in a
    // file that mostly writes caf&#xE9;, &quot; and &#169; stay
    // references).
    for (size_t i = 0; i < textsIn.size(); ++i) {
      if (textsOut[i] == textsIn[i]) continue;
      // A reference to an entity of markup or references, written as its
      // text (the save asked).
      static const std::regex entityReference("&(?!(amp|lt|gt|quot|apos);)[A-Za-z_][\\w.-]*;");
      if (std::regex_search(textsIn[i], entityReference)) continue;
      std::string replaced = Unescaped(textsIn[i]);
      std::replace(replaced.begin(), replaced.end(), 'e', 'E');
      EXPECT_TRUE(Unescaped(textsOut[i]) == replaced) << "text " << i << ": " << textsIn[i] << " -> " << textsOut[i];
      EXPECT_EQ(LetterReplacedAsSpelt(textsIn[i]), textsOut[i]) << "text " << i << " as the file spelt it";
    }
    paths.push_back(original);
    paths.push_back(path);
  }
  EXPECT_GT(changed, static_cast<int>(files.size()) * 3 / 4) << "files replaced in";
  if (!testsupport::HaveTranslateToolkit()) NOMYRA_SKIP_WITHOUT("translate-toolkit");
  std::vector<std::vector<std::string>> readings;
  TranslateToolkitReadings(dir.path(), paths, kind == tKind::TBX ? "tbx" : kind == tKind::TMX ? "tmx" : "xliff", readings);
  ASSERT_EQ(paths.size(), readings.size());
  const auto upper = [](std::string line) {
    std::replace(line.begin(), line.end(), 'e', 'E');
    return line;
  };
  for (size_t i = 0; i + 1 < readings.size(); i += 2) {
    SCOPED_TRACE(paths[i]);
    const std::vector<std::string>& before = readings[i];
    const std::vector<std::string>& after = readings[i + 1];
    if (before.empty() || before.back().compare(0, 1, "[") != 0) continue;  // translate-toolkit cannot read the file
    ASSERT_EQ(before.size(), after.size());
    for (size_t u = 0; u < before.size(); ++u) EXPECT_EQ(upper(before[u]), upper(after[u]));
  }
}

TEST_F(EveryFixtureEdits, EveryTBXFileTakesTheEditsAndKeepsTheRest) { EveryFileOf(tKind::TBX); }
TEST_F(EveryFixtureEdits, EveryTMXFileTakesTheEditsAndKeepsTheRest) { EveryFileOf(tKind::TMX); }
TEST_F(EveryFixtureEdits, EveryXLIFFFileTakesTheEditsAndKeepsTheRest) { EveryFileOf(tKind::XLIFF); }

// A text changed and the unit after it deleted, nothing else: the unit
// edited and the one after the deleted one stand side by side, and each
// keeps its spelling where the file spells alike texts in two ways.
TEST_F(EveryFixtureEdits, EveryTBXFileTakesATextEditAndTheNextUnitsDeletion) { EveryFileOf(tKind::TBX, {false, false}); }
TEST_F(EveryFixtureEdits, EveryTMXFileTakesATextEditAndTheNextUnitsDeletion) { EveryFileOf(tKind::TMX, {false, false}); }
TEST_F(EveryFixtureEdits, EveryXLIFFFileTakesATextEditAndTheNextUnitsDeletion) {
  EveryFileOf(tKind::XLIFF, {false, false});
}

}  // namespace everyfixture

namespace everyfixture {

// A second termbase merged into every TBX file, as File > Import / merge
// does, saved back: each concept the file had comes back byte for byte,
// the merged concepts follow them, and translate-toolkit reads the file's
// concepts and the second file's, unit by unit.
// translate-toolkit's readings of paths: the second file (first), then
// each file and the file saved with the second merged, two by two. Each
// saved file reads as the file's concepts and the second file's.
void EveryFixtureEdits::ExpectTheSecondFilesConceptsBeside(const std::vector<std::string>& paths) {
  if (!testsupport::HaveTranslateToolkit()) NOMYRA_SKIP_WITHOUT("translate-toolkit");
  std::vector<std::vector<std::string>> readings;
  TranslateToolkitReadings(dir.path(), paths, "tbx", readings);
  ASSERT_EQ(paths.size(), readings.size());
  const std::vector<std::string>& merged = readings[0];
  ASSERT_EQ(2u, merged.size());
  for (size_t i = 1; i + 1 < readings.size(); i += 2) {
    SCOPED_TRACE(paths[i]);
    const std::vector<std::string>& before = readings[i];
    if (!before.empty() && before.back().compare(0, 1, "[") != 0) continue;  // translate-toolkit cannot read the file
    std::vector<std::string> want = before;
    want.insert(want.end(), merged.begin(), merged.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(want, readings[i + 1]);
  }
}

TEST_F(EveryFixtureEdits, EveryTBXFileTakesAMergeOfASecondFile) {
  EachTBXFileMerged("merged-", false, [&](const std::string& name, const std::string& path, tcDocument&, tcIO& io,
                                          const std::vector<const tcEntry*>&, const tsMergedReferences&) {
    const std::string original = Source(name);
    SavedWithEntitiesAsTexts(io);
    io.DetachDoc();
    // The units as written, where the file is UTF-8 (the others by
    // translate-toolkit alone).
    const std::string in = testsupport::ReadFile(original), out = testsupport::ReadFile(path);
    if (in.compare(0, 2, "\xFE\xFF") != 0 && in.compare(0, 2, "\xFF\xFE") != 0) {
      const std::vector<std::string> rawIn = RawUnits(in), rawOut = RawUnits(out);
      if (rawIn.size() + 2 != rawOut.size()) {
        ADD_FAILURE() << rawIn.size() << " units and the 2 merged, written " << rawOut.size() << ":\n" << out;
      } else {
        for (size_t u = 0; u < rawIn.size(); ++u)
          EXPECT_TRUE(rawIn[u] == rawOut[u]) << "unit " << u << Parting(rawIn[u], rawOut[u]);
        const std::string added = rawOut[rawOut.size() - 2] + rawOut.back();
        for (const char* term : {">milk pump<", ">Milchpumpe<", ">steam wand<"})
          EXPECT_NE(std::string::npos, added.find(term)) << term;
      }
    }
  });
}

// A glossary of the program's own XML merged into every TBX file, as File >
// Import and a watch folder bring it: concepts whose terms come with
// fields of the glossary's own vocabulary (senses, definitions, examples,
// notes, under the concept or a term) would be written as elements no TBX
// reader takes for fields, and attributes of its own (a category of its
// entry, a gender of its term) as attributes TBX has not, and a headword
// that is not the first term would come back as that term: the save is
// refused with the entries and those elements and attributes named, and
// the file stays byte for byte as it was. A
// concept whose fields are TBX's own (a descrip, a note) is written after
// the file's concepts, each of which comes back byte for byte (the
// termbase's elements keep their names, whatever the glossary calls its
// own), and translate-toolkit reads it beside them.
TEST_F(EveryFixtureEdits, EveryTBXFileRefusesToWriteMergedFieldsOfAnotherVocabulary) {
  tcScopedService<tiMarkupBeforeLeaving> keeper(tInterchangeMarkupKeeper());
  const struct {
    const char* glossary;
    std::vector<std::wstring> named;  // in the refusal; none: written
  } cases[] = {
      {"glossary-senses.xml",
       {L"2 of this termbase's entries", L"\u201Carrival\u201D, \u201Cdeparture\u201D",
        L"with Sense, Definition, Example, Note."}},
      {"glossary-examples.xml", {L"1 of this termbase's entries", L"\u201Cgate\u201D, with Example."}},
      // Attributes TBX has not: on the concept's start tag, on its term.
      {"glossary-attributes.xml", {L"1 of this termbase's entries", L"\u201Carrival\u201D, with Category, Gender."}},
      // A headword the concept would not come back with.
      {"glossary-headword.xml",
       {L"1 of this termbase's entries", L"\u201Carrive (to)\u201D, with a headword that is not the first term."}},
      {"glossary-tbx-fields.xml", {}},
  };
  std::vector<std::string> paths;
  int index = 0, refused = 0, written = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.glossary);
    const std::string glossary = Folder() + "/merge/" + c.glossary;
    for (const std::string& name : FilesOf(tKind::TBX)) {
      SCOPED_TRACE(name);
      const std::string original = Source(name);
      const std::string path = dir.file("glossary-" + std::to_string(index++) + "-" + Flat(name));
      tcDocument doc;
      std::unique_ptr<tcIO> io = LoadedCopy(tKind::TBX, name, path, doc);
      if (!io) continue;
      EXPECT_EQ(L"", tInterchangeSaveRefusal(doc, teInterchange::TBX)) << "the file as read";
      // The termbase's, its sections' and its concepts' element names.
      const auto structure = [&doc] {
        std::vector<std::wstring> names;
        for (const uint32_t id : {1u, 2u, 4u}) names.push_back(doc.GetDTD()->GetElementByID(id)->GetName());
        return names;
      };
      const std::vector<std::wstring> named = structure();
      {
        tcXMLImporter merge;
        const tsMergeOutcome out = tMergeIntoDocument(&doc, &merge, tFromUTF8(glossary));
        EXPECT_EQ(1, out.nResult);
        for (const std::wstring& e : merge.GetLoadErrors()) ADD_FAILURE() << tToUTF8(e);
        merge.DetachDoc();
      }
      EXPECT_TRUE(named == structure()) << "renamed to " << tToUTF8(structure()[2]);
      const std::string before = testsupport::ReadFile(path);
      const std::wstring refusal = tInterchangeSaveRefusal(doc, teInterchange::TBX);
      std::vector<tcEntry*> none;
      const int saved = io->Save(none);
      io->DetachDoc();
      if (!c.named.empty()) {
        ++refused;
        for (const std::wstring& n : c.named)
          EXPECT_NE(std::wstring::npos, refusal.find(n)) << tToUTF8(n) << " not in: " << tToUTF8(refusal);
        EXPECT_LT(saved, 0) << "written";
        EXPECT_TRUE(before == testsupport::ReadFile(path)) << "the file was changed";
        continue;
      }
      ++written;
      EXPECT_EQ(L"", refusal);
      EXPECT_GE(saved, 0);
      const std::string out = testsupport::ReadFile(path);
      if (out.compare(0, 2, "\xFE\xFF") == 0 || out.compare(0, 2, "\xFF\xFE") == 0) continue;  // UTF-16
      const std::vector<std::string> rawIn = RawUnits(testsupport::ReadFile(original)), rawOut = RawUnits(out);
      ASSERT_EQ(rawIn.size() + 1, rawOut.size()) << out;
      for (size_t u = 0; u < rawIn.size(); ++u)
        EXPECT_TRUE(rawIn[u] == rawOut[u]) << "unit " << u << Parting(rawIn[u], rawOut[u]);
      const std::string& added = rawOut.back();
      for (const char* field : {">arrival</", ">The act of coming to a place at the end of a journey</",
                                ">From the timetable &amp; the boards</"})
        EXPECT_NE(std::string::npos, added.find(field)) << field << " not in: " << added;
      paths.push_back(original);
      paths.push_back(path);
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(written, 0);
  if (!testsupport::HaveTranslateToolkit()) NOMYRA_SKIP_WITHOUT("translate-toolkit");
  std::vector<std::vector<std::string>> readings;
  TranslateToolkitReadings(dir.path(), paths, "tbx", readings);
  ASSERT_EQ(paths.size(), readings.size());
  for (size_t i = 0; i + 1 < readings.size(); i += 2) {
    SCOPED_TRACE(paths[i]);
    const std::vector<std::string>& before = readings[i];
    if (!before.empty() && before.back().compare(0, 1, "[") != 0) continue;  // translate-toolkit cannot read the file
    const std::vector<std::string>& after = readings[i + 1];
    ASSERT_EQ(before.size() + 1, after.size());
    std::vector<std::string> file = after;
    const auto arrival = std::find_if(file.begin(), file.end(), [](const std::string& u) {
      return u.find("\"arrival\"") != std::string::npos;
    });
    ASSERT_NE(file.end(), arrival) << "the merged concept was not read";
    file.erase(arrival);
    EXPECT_EQ(before, file);
  }
}

// The id a unit's start tag as written gives ("" for none).
std::string RawID(const std::string& unit) {
  static const std::regex id(R"re(^<[^>]*?\sid=["']([^"']*)["'])re");
  std::smatch m;
  return std::regex_search(unit, m, id) ? m[1].str() : std::string();
}

// The first term of an entry as the termbase holds it.
std::wstring FirstTermOfEntry(const tcEntry& e) {
  for (const tcNode* c : e.GetChildren())
    if (tIsTermLine(c) && !c->GetAttributeSByName(L"Term").empty()) return c->GetAttributeSByName(L"Term");
  return std::wstring();
}

// Whether an entry holds the term.
bool HasTerm(const tcEntry& e, const std::wstring& term) {
  for (const tcNode* c : e.GetChildren())
    if (tIsTermLine(c) && c->GetAttributeSByName(L"Term") == term) return true;
  return false;
}

// second.tbx merged into doc, as File > Import merges it, its "steam
// wand" given a references node where asked (an element of the references
// kind added to the structure, as the structure dialog adds one), with its
// "milk pump"; the node null where not asked or the merge did not bring
// them.
tsMergedReferences MergedSecond(tcDocument& doc, const std::string& second, bool references) {
  tsMergedReferences out;
  {
    tcTBXImporter merge;
    merge.AttachDoc(&doc);
    merge.OpenDatasource(tFromUTF8(second));
    int counter = 0;
    EXPECT_EQ(0, merge.LoadMerge(counter));
    for (const std::wstring& e : merge.GetLoadErrors())
      if (e.compare(0, 8, L"Warning:") != 0 && e.compare(0, 5, L"Note:") != 0) ADD_FAILURE() << tToUTF8(e);
    merge.DetachDoc();
  }
  if (!references) return out;
  for (const tcEntry* e : tEntriesInTheOrderMade(doc)) {
    if (HasTerm(*e, L"steam wand")) out.wand = const_cast<tcEntry*>(e);
    if (HasTerm(*e, L"milk pump")) out.pump = const_cast<tcEntry*>(e);
  }
  tcElement* kind = doc.GetDTD()->AddElement(L"References", NODE_REFERENCES);
  if (!out.wand || !out.pump || !kind) return out;
  out.wand->GetElement()->AddChildElement(kind);
  tcNode* refs = doc.AllocateElement(kind);
  if (!refs || !refs->IsClass(NODE_REFERENCES)) return out;
  out.wand->AddChildLast(refs);
  out.refs = static_cast<tcReferences*>(refs);
  return out;
}

void EveryFixtureEdits::EachTBXFileMerged(const std::string& prefix, bool references, const tMergedCheck& check) {
  tcScopedService<tiMarkupBeforeLeaving> keeper(tInterchangeMarkupKeeper());
  const std::string second = Folder() + "/merge/second.tbx";
  std::vector<std::string> paths{second};
  int index = 0;
  for (const std::string& name : FilesOf(tKind::TBX)) {
    SCOPED_TRACE(name);
    const std::string path = dir.file(prefix + std::to_string(index++) + "-" + Flat(name));
    tcDocument doc;
    std::unique_ptr<tcIO> io = LoadedCopy(tKind::TBX, name, path, doc);
    if (!io) continue;
    const std::vector<const tcEntry*> own = tEntriesInTheOrderMade(doc);
    if (references && own.empty()) continue;
    const tsMergedReferences merged = MergedSecond(doc, second, references);
    if (references) ASSERT_TRUE(merged.refs) << "not merged";
    check(name, path, doc, *io, own, merged);
    paths.push_back(Source(name));
    paths.push_back(path);
  }
  EXPECT_GT(paths.size(), 1u);
  ExpectTheSecondFilesConceptsBeside(paths);
}

// A second termbase merged into every TBX file, its "steam wand" given
// cross-references (an element of the references kind added to the
// structure, as the structure dialog adds one) to its "milk pump" and to
// the file's first concept, and saved back: each reference is written as
// TBX writes a cross-reference, a ref of the type crossReference whose
// target is the id of the concept referred to and whose text is its first
// term.
// The file's concepts come back byte for byte, the first but for the id it
// is given where the file gave it none. Opened again, "steam wand" holds
// both refs, each pointing at the concept of its term, and
// translate-toolkit reads the two merged concepts beside the file's.
TEST_F(EveryFixtureEdits, EveryTBXFileWritesACrossReferenceAsTBXWritesOne) {
  EachTBXFileMerged("references-", true, [&](const std::string& name, const std::string& path, tcDocument& doc,
                                               tcIO& io, const std::vector<const tcEntry*>& own,
                                               const tsMergedReferences& merged) {
    const std::string original = Source(name);
    const std::wstring firstTerm = FirstTermOfEntry(*own.front());
    const std::wstring pumpTerm = FirstTermOfEntry(*merged.pump);  // as the termbase orders its languages
    ASSERT_TRUE(merged.refs->AddRefEntry(merged.pump, 1));
    ASSERT_TRUE(merged.refs->AddRefEntry(own.front(), 1));
    EXPECT_EQ(L"", tInterchangeSaveRefusal(doc, teInterchange::TBX));
    SavedWithEntitiesAsTexts(io);
    io.DetachDoc();
    const std::string in = testsupport::ReadFile(original), out = testsupport::ReadFile(path);
    if (in.compare(0, 2, "\xFE\xFF") != 0 && in.compare(0, 2, "\xFF\xFE") != 0) {
      const std::vector<std::string> rawIn = RawUnits(in), rawOut = RawUnits(out);
      ASSERT_EQ(rawIn.size() + 2, rawOut.size()) << out;
      for (size_t u = 0; u < rawIn.size(); ++u) {
        std::string want = rawIn[u];
        // The first concept, referred to, has an id now.
        if (u == 0 && RawID(want).empty()) {
          const size_t end = want.find_first_of(" \t\r\n/>", 1);
          want.insert(end, " id=\"" + RawID(rawOut[0]) + "\"");
          EXPECT_NE("", RawID(rawOut[0])) << "the concept referred to has no id";
        }
        EXPECT_TRUE(want == rawOut[u]) << "unit " << u << Parting(want, rawOut[u]);
      }
      const std::string& pumpUnit = rawOut[rawOut.size() - 2];
      const std::string& wandUnit = rawOut.back();
      // Each ref's target is the id of its concept as written.
      for (const std::string& id : {RawID(pumpUnit), RawID(rawOut[0])}) {
        static const std::regex ref(R"re(<((?:[\w.-]+:)?)ref type=(["'])crossReference\2 target=\2([^"']*)\2>[^<]*</\1ref>)re");
        bool found = false;
        for (auto m = std::sregex_iterator(wandUnit.begin(), wandUnit.end(), ref); m != std::sregex_iterator(); ++m)
          found = found || (*m)[3].str() == id;
        EXPECT_TRUE(found) << "no ref to " << id << " in: " << wandUnit;
      }
    }
    // Opened again: the refs of "steam wand" point at the concepts of
    // their terms.
    tcDocument again;
    std::unique_ptr<tcIO> reread = Loaded(tKind::TBX, path, again);
    ASSERT_TRUE(reread) << out;
    reread->DetachDoc();
    std::map<std::wstring, std::wstring> termOfID;
    const tcEntry* readWand = nullptr;
    for (const tcEntry* e : tEntriesInTheOrderMade(again)) {
      termOfID[e->GetAttributeSByName(L"id")] = FirstTermOfEntry(*e);
      if (HasTerm(*e, L"steam wand")) readWand = e;
    }
    ASSERT_NE(nullptr, readWand);
    std::vector<std::wstring> pointedAt;
    for (const tcNode* c : readWand->GetChildren()) {
      std::wstring element = c->GetElement() ? c->GetElementName() : std::wstring();
      if (const size_t colon = element.find(L':'); colon != std::wstring::npos) element.erase(0, colon + 1);
      if (element == L"ref" && c->GetAttributeSByName(L"type") == L"crossReference") {
        pointedAt.push_back(termOfID[c->GetAttributeSByName(L"target")]);
        EXPECT_EQ(tToUTF8(pointedAt.back()), tToUTF8(c->GetText())) << "the ref's text is the term";
      }
    }
    EXPECT_EQ((std::vector<std::wstring>{pumpTerm, firstTerm}), pointedAt);
  });
}

// The same with the cross-references typed as the structure's types: a
// ref of TBX is a crossReference, which says what "see" says; "steam
// wand"'s cross-reference of the type "compare" has no ref of TBX that
// says it, and would come back a plain one: the save is refused with the
// entry and the type named, and the file stays byte for byte as it was.
// Typed "see" again, the same is written, a crossReference to each of
// the two, and translate-toolkit reads the file.
TEST_F(EveryFixtureEdits, EveryTBXFileRefusesACrossReferenceOfATypeTBXHasNot) {
  EachTBXFileMerged("typed-", true, [&](const std::string&, const std::string& path, tcDocument& doc, tcIO& io,
                                          const std::vector<const tcEntry*>& own, const tsMergedReferences& merged) {
    doc.CreateDefaultRefLabels();
    const tcRefType* see = doc.GetDTD()->FindCrossRefTypeByName(L"see");
    const tcRefType* compare = doc.GetDTD()->FindCrossRefTypeByName(L"compare");
    ASSERT_TRUE(see && compare);
    ASSERT_TRUE(merged.refs->AddRefEntry(merged.pump, compare->GetID()));
    ASSERT_TRUE(merged.refs->AddRefEntry(own.front(), see->GetID()));
    const std::string before = testsupport::ReadFile(path);
    const std::wstring refusal = tInterchangeSaveRefusal(doc, teInterchange::TBX);
    for (const std::wstring& n : {std::wstring(L"1 of this termbase's entries hold cross-references of another type"),
                                  std::wstring(L"\u201Csteam wand\u201D, of the type \u201Ccompare\u201D.")})
      EXPECT_NE(std::wstring::npos, refusal.find(n)) << tToUTF8(n) << " not in: " << tToUTF8(refusal);
    std::vector<tcEntry*> none;
    EXPECT_LT(io.Save(none), 0) << "written";
    EXPECT_TRUE(before == testsupport::ReadFile(path)) << "the file was changed";
    io.ClearSaveErrors();
    ASSERT_TRUE(merged.refs->SetRefType(merged.pump->GetID(), see->GetID()));
    EXPECT_EQ(L"", tInterchangeSaveRefusal(doc, teInterchange::TBX));
    SavedWithEntitiesAsTexts(io);
    io.DetachDoc();
    const std::string out = testsupport::ReadFile(path);
    if (out.compare(0, 2, "\xFE\xFF") != 0 && out.compare(0, 2, "\xFF\xFE") != 0) {
      static const std::regex ref(R"re(<((?:[\w.-]+:)?)ref type=(["'])crossReference\2 target=)re");
      const std::string wand = RawUnits(out).back();
      EXPECT_EQ(2, std::distance(std::sregex_iterator(wand.begin(), wand.end(), ref), std::sregex_iterator())) << wand;
    }
  });
}

// A second memory merged into every TMX file, a second XLIFF file into
// every XLIFF file, as File > Import and a watch folder offer it: the
// document is the file's tree, written back as it was read, which has no
// place for another file's units. The merge is refused with the reason
// before the second file is read, and the save writes the file back byte
// for byte.
TEST_F(EveryFixtureEdits, EveryTMXAndXLIFFFileRefusesAMergeOfASecondFileAndStaysAsItWas) {
  int index = 0;
  for (const tKind kind : {tKind::TMX, tKind::XLIFF}) {
    const std::string second = Folder() + (kind == tKind::TMX ? "/merge/second.tmx" : "/merge/second.xlf");
    for (const std::string& name : FilesOf(kind)) {
      SCOPED_TRACE(name);
      const std::string original = Source(name);
      const std::string path = dir.file("refused-" + std::to_string(index++) + "-" + Flat(name));
      tcDocument doc;
      std::unique_ptr<tcIO> io = LoadedCopy(kind, name, path, doc);
      if (!io) continue;
      doc.ClearDirty();
      {
        std::unique_ptr<tcIO> merge;
        if (kind == tKind::TMX) merge = std::make_unique<tcTMXImporter>();
        else merge = std::make_unique<tcXLIFFImporter>();
        const tsMergeOutcome out = tMergeIntoDocument(&doc, merge.get(), tFromUTF8(second));
        EXPECT_EQ(0, out.nResult);
        EXPECT_FALSE(out.bChanged);
        EXPECT_EQ(out.nEntriesBefore, out.nEntriesAfter);
        EXPECT_EQ(0u, out.sRefusal.find(L"Nothing was merged: this document is ")) << tToUTF8(out.sRefusal);
        EXPECT_FALSE(doc.IsDirty());
        merge->DetachDoc();
      }
      const bool entitiesAsTexts = SavedWithEntitiesAsTexts(*io);
      io->DetachDoc();
      const std::string in = testsupport::ReadFile(original), out = testsupport::ReadFile(path);
      if (!entitiesAsTexts) EXPECT_TRUE(in == out) << Parting(in, out);
    }
  }
}

TEST_F(EveryFixtureEdits, EveryTBXFileTakesAReplaceAll) { ReplaceAllInEveryFileOf(tKind::TBX); }
TEST_F(EveryFixtureEdits, EveryTMXFileTakesAReplaceAll) { ReplaceAllInEveryFileOf(tKind::TMX); }
TEST_F(EveryFixtureEdits, EveryXLIFFFileTakesAReplaceAll) { ReplaceAllInEveryFileOf(tKind::XLIFF); }

}  // namespace everyfixture

