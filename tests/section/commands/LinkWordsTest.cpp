// Internal links without a window: the word a link names and its
// arguments, the media files that links may open, the filters that
// quick-filter links build or pick, next-match and next-tagged navigation
// over a window's rows, and bulk tag changes.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <functional>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include "common/EntryList.h"
#include "common/EntrySets.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/filter/CoreFilters.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/filter/MoreFilters.h"
#include "section/LinkFilters.h"
#include "section/LinkWords.h"
#include "section/SectionDocs.h"
#include "support/TestSupport.h"

namespace {

using sectiontest::Dict;
using sectiontest::Termbase;

TEST(LinkWords, WordAndArgumentsOfEachLink) {
  struct Case {
    const wchar_t* link;
    teLinkWord word;
    const wchar_t* args;
    bool internal;
  } cases[] = {
      {L"plov://FILTERED/", LINK_FILTERED, L"", true},
      {L"FILTERED", LINK_FILTERED, L"", false},
      {L"plov://FILTERED/x", LINK_UNKNOWN, L"", true},  // a whole-text word
      {L"plov://FILTER_UNAPPLY//", LINK_UNKNOWN, L"", true},  // one "/" stays
      {L"plov://FILTER_UNAPPLY/", LINK_FILTER_UNAPPLY, L"", true},
      {L"plov://Lxyz", LINK_ENTRY, L"yz", true},  // from the third character on
      {L"plov://L:1234/", LINK_ENTRY, L"1234", true},
      {L"plov://LUA_CMD:return 1", LINK_LUA_CMD, L"return 1", true},
      {L"plov://A:tree", LINK_SEARCH_STRING, L"tree", true},
      {L"plov://ATTR/12.34,5", LINK_ATTR, L"12.34,5", true},
      {L"plov://DOC_CMD/6,1/", LINK_DOC_CMD, L"6,1", true},
      {L"plov://ELEMENT_COLLAPSED:7", LINK_ELEMENT_COLLAPSED, L"7", true},
      {L"plov://ELEMENT:7", LINK_ELEMENT, L"7", true},
      {L"plov://SEARCH_AS_FILTER_HIDE", LINK_SEARCH_AS_FILTER_HIDE, L"", true},
      {L"plov://SEARCH_AS_FILTER:4,1", LINK_SEARCH_AS_FILTER, L"4,1", true},
      {L"plov://SEARCH_SHOW_UNIT:812/", LINK_SEARCH_SHOW_UNIT, L"812", true},
      {L"plov://SEARCH_SHOW_FIELDS/", LINK_SEARCH_SHOW_FIELDS, L"", true},
      {L"plov://FILTER_CHILD:12,0,13/", LINK_FILTER_CHILD, L"12,0,13", true},
      {L"plov://FILTER_CHILD_NUM:0,0,3,1", LINK_FILTER_CHILD_NUM, L"0,0,3,1", true},
      {L"plov://FILTER_CHILD_PATTERN_SUB:5,6,6", LINK_FILTER_CHILD_PATTERN_SUB, L"5,6,6", true},
      {L"plov://FILTER_CHILD_PATTERN_MULTI:5,6", LINK_FILTER_CHILD_PATTERN_MULTI, L"5,6", true},
      {L"plov://FILTER_LIST_ITEM:1,2,3", LINK_FILTER_LIST_ITEM, L"1,2,3", true},
      {L"plov://FILTER_LIST:9,0", LINK_FILTER_LIST, L"9,0", true},
      {L"plov://FILTER_NUMREFSCOUNT/-2,4", LINK_FILTER_NUMREFSCOUNT, L"-2,4", true},
      {L"plov://FILTER_SIBLING_PATTERN_ADJACENT:1,2,1,3", LINK_FILTER_SIBLING_PATTERN_ADJACENT, L"1,2,1,3", true},
      {L"plov://FILTER_ATTRIBUTE_PATTERN:4,1", LINK_FILTER_ATTRIBUTE_PATTERN, L"4,1", true},
      {L"plov://FILTER/tcFilterRedundantWhitespace", LINK_FILTER_CLASS, L"tcFilterRedundantWhitespace", true},
      {L"plov://FIX_ELEMENTORDERINDTD:4-5,6", LINK_FIX_ELEMENTORDERINDTD, L"4-5,6", true},
      {L"plov://STATS_FILTER_SUBTREE_EXCEPT/3", LINK_STATS_FILTER_SUBTREE_EXCEPT, L"3", true},
      {L"plov://STATS_EXTENDED", LINK_STATS_EXTENDED, L"", true},
      {L"plov://STATS:1/", LINK_STATS, L"1", true},
      {L"plov://STATS_SAVE/", LINK_STATS_SAVE, L"", true},
      // A word matches whole: a link that only begins with one is none of
      // the table's.
      {L"plov://STATSX:1/", LINK_UNKNOWN, L"", true},
      {L"plov://STATS_OTHER", LINK_UNKNOWN, L"", true},
      {L"plov://STATS_SAVEX/", LINK_UNKNOWN, L"", true},
      {L"plov://FILTER_CHILD_NUMX:0,0,3,1", LINK_UNKNOWN, L"", true},
      {L"plov://ELEMENTS:7", LINK_UNKNOWN, L"", true},
      // The statistics view's page words are their commands' own, which
      // the window finds in the registry: the table holds none of them.
      {L"plov://STATS_LUA/", LINK_UNKNOWN, L"", true},
      {L"plov://SHOW_CHILD_VALUES:5/", LINK_UNKNOWN, L"", true},
      {L"plov://FILTERED_SHOW_CHILD_VALUES:5/", LINK_UNKNOWN, L"", true},
      {L"plov://FILTER_CHILD_SECTION:3,4,5", LINK_UNKNOWN, L"", true},
      // A link's closing "/" is no part of its argument (the web view adds
      // one to a link with no path); one of the argument's own before it
      // stays.
      {L"plov://COMMANDS_HEX/2C31", LINK_COMMANDS_HEX, L"2C31", true},
      {L"plov://COMMANDS_HEX/2C31/", LINK_COMMANDS_HEX, L"2C31", true},
      {L"plov://UI_CMD:3/", LINK_UI_CMD, L"3", true},
      {L"plov://COMMAND/layout/ToggleTree/", LINK_COMMAND_LAYOUT, L"ToggleTree", true},
      {L"plov://COMMAND/preview_area/zoom", LINK_COMMAND_PREVIEW_AREA, L"zoom", true},
      {L"plov://FILTER/tcFilterX/", LINK_FILTER_CLASS, L"tcFilterX", true},
      {L"plov://A:and/or/", LINK_SEARCH_STRING, L"and/or", true},
      {L"plov://A:a//", LINK_SEARCH_STRING, L"a/", true},
      {L"plov://FILTER_CHILD_PATTERN:5,1/", LINK_FILTER_CHILD_PATTERN, L"5,1", true},
      {L"plov://COMMAND/layout/ToggleTree", LINK_COMMAND_LAYOUT, L"ToggleTree", true},
      {L"plov://sounds/a.mp3", LINK_MEDIA, L"", true},
      {L"plov://films/b.MPEG/", LINK_MEDIA, L"", true},
      {L"plov://sounds/a.wav.exe", LINK_UNKNOWN, L"", true},  // the extension is the last one
      {L"plov://page#top", LINK_ANCHOR, L"", true},
      {L"file:///tmp/page.html", LINK_FILE, L"", false},
      {L"https://example.org/", LINK_UNKNOWN, L"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(tToUTF8(c.link));
    const tsLink l = tParseLink(c.link);
    EXPECT_EQ(l.word, c.word);
    if (c.word != LINK_UNKNOWN && c.word < LINK_MEDIA) EXPECT_EQ(l.args, c.args);
    EXPECT_EQ(l.internal, c.internal);
  }
  EXPECT_EQ(tParseLink(L"plov://FILTER_UNAPPLY//").text, L"FILTER_UNAPPLY/");
  // The words the table holds, and the statistics pages' it leaves to their
  // commands.
  for (const wchar_t* word : {L"FILTERED", L"STATS", L"STATS_SAVE", L"L", L"COMMAND/layout"})
    EXPECT_TRUE(tIsTableLinkWord(word)) << tToUTF8(word);
  for (const wchar_t* word : {L"STATS_LUA", L"SHOW_DETAILS", L"FILTER_CHILD_SECTION", L"STATSX", L""})
    EXPECT_FALSE(tIsTableLinkWord(word)) << tToUTF8(word);
}

TEST(LinkWords, ArgumentShapes) {
  EXPECT_EQ(tSplitLinkArgs(L"1,,3"), (std::vector<std::wstring>{L"1", L"", L"3"}));
  EXPECT_TRUE(tSplitLinkArgs(L"").empty());
  uint32_t e = 0, n = 0;
  std::wstring rest;
  tParseEntryNodeArg(L"12.34,5", e, n, rest);
  EXPECT_EQ(e, 12);
  EXPECT_EQ(n, 34);
  EXPECT_EQ(rest, L"5");
  tParseEntryNodeArg(L"12", e, n, rest);
  EXPECT_EQ(n, 0);
  int p = 0, a = 0, m = 0;
  ASSERT_TRUE(tParseElementOrderArgs(L"4-5,6", p, a, m));
  EXPECT_EQ(std::vector<int>({p, a, m}), std::vector<int>({4, 5, 6}));
  EXPECT_FALSE(tParseElementOrderArgs(L"4,6", p, a, m));
  EXPECT_FALSE(tParseChildRelationArgs(L"4", p, a));
}

TEST(LinkWords, MediaFilesOnlyInsideTheSoundFolder) {
  testsupport::TempDir dir;
  const std::wstring sounds = dir.wpath() + L"/sounds";
  ASSERT_EQ(0, system(("mkdir -p '" + dir.path() + "/sounds/sub' && touch '" + dir.path() + "/sounds/sub/a.mp3' '" +
                       dir.path() + "/x.mp3'")
                          .c_str()));
  // Only sounds, videos and pictures: a document names its sound folder
  // and its links, and the desktop starts what it binds to a file.
  const struct {
    const wchar_t* file;
    bool opens;
  } kinds[] = {
      {L"b.flac", true}, {L"c.OGG", true}, {L"d.mp4", true}, {L"e.png", true}, {L"f.flv", true}, {L"run.sh", false},
      {L"app.desktop", false}, {L"macro.docm", false}, {L"page.html", false}, {L"noending", false},
      {L"mp3", false}, {L"x.mp3.desktop", false},
  };
  for (const auto& k : kinds) {
    testsupport::WriteFile(dir.path() + "/sounds/" + tToUTF8(k.file), "");
    EXPECT_EQ(tMediaLinkPath(sounds, k.file), k.opens ? sounds + L"/" + k.file : L"") << tToUTF8(k.file);
  }
  // A media ending before "#" or "?" makes a media link; what follows
  // still can't lead to another kind of file.
  EXPECT_EQ(tParseLink(L"x.mp3#/../app.desktop").word, LINK_MEDIA);
  for (const wchar_t* link : {L"sub/a.mp3/..", L"x.mp3#/../app.desktop", L"x.mp3?/../run.sh", L"sub/a.mp3/../../run.sh"})
    EXPECT_EQ(tMediaLinkPath(sounds, link), L"") << tToUTF8(link);
  EXPECT_EQ(tMediaLinkPath(sounds, L"sub/a.mp3"), sounds + L"/sub/a.mp3");
  EXPECT_EQ(tMediaLinkPath(sounds, L"sub/../sub/a.mp3"), sounds + L"/sub/a.mp3");
  EXPECT_EQ(tMediaLinkPath(sounds, L"../x.mp3"), L"") << "outside the folder";
  EXPECT_EQ(tMediaLinkPath(sounds, dir.wpath() + L"/x.mp3"), L"") << "an absolute path";
  EXPECT_EQ(tMediaLinkPath(sounds, L"sub/missing.mp3"), L"");
  EXPECT_EQ(tMediaLinkPath(L"", L"sub/a.mp3"), L"") << "no sound folder";
  // A link in the sound folder is where it leads: out of the folder it is
  // refused, a folder or a file; one that stays inside is opened.
  ASSERT_EQ(::symlink(dir.path().c_str(), (dir.path() + "/sounds/out").c_str()), 0);
  ASSERT_EQ(::symlink((dir.path() + "/x.mp3").c_str(), (dir.path() + "/sounds/led.mp3").c_str()), 0);
  ASSERT_EQ(::symlink((dir.path() + "/sounds/sub").c_str(), (dir.path() + "/sounds/in").c_str()), 0);
  EXPECT_EQ(tMediaLinkPath(sounds, L"out/x.mp3"), L"") << "through a folder linked out";
  EXPECT_EQ(tMediaLinkPath(sounds, L"led.mp3"), L"") << "a file linked out";
  EXPECT_EQ(tMediaLinkPath(sounds, L"in/a.mp3"), sounds + L"/in/a.mp3");
}

// The desktop gets a copy of the media file that was checked, in the
// private temporary folder: a link put at the file's name, or at a folder
// of it, after the check (through the seam the open calls between the
// two) is neither opened nor copied, wherever it leads.
TEST(LinkWords, AMediaFileIsHandedOnAsCheckedNotAsItsNameLeadsLater) {
  testsupport::TempDir dir;
  const std::string sounds = dir.path() + "/sounds";
  ASSERT_EQ(0, ::mkdir(sounds.c_str(), 0700));
  ASSERT_EQ(0, ::mkdir((sounds + "/sub").c_str(), 0700));
  testsupport::WriteFile(sounds + "/sub/a.mp3", "the sound");
  testsupport::WriteFile(dir.path() + "/secret.mp3", "not the sound folder's");
  ASSERT_EQ(0, ::mkdir((dir.path() + "/elsewhere").c_str(), 0700));
  testsupport::WriteFile(dir.path() + "/elsewhere/a.mp3", "not the sound folder's");
  testsupport::AtScopeEnd unhook([] { tSetBeforeMediaOpen(nullptr); });
  const std::wstring folder = tFromUTF8(sounds);

  const std::wstring copy = tMediaLinkFileToOpen(folder, L"sub/a.mp3");
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(copy.rfind(tGetPrivateTempFolder(), 0), 0u) << tToUTF8(copy);
  EXPECT_EQ(tFilenameGetExt(copy), L"mp3");
  EXPECT_EQ(testsupport::ReadFile(tToUTF8(copy)), "the sound");
  EXPECT_EQ(tMediaLinkFileToOpen(folder, L"../secret.mp3"), L"");

  const struct {
    const char* what;
    std::function<void()> meanwhile;
  } cases[] = {
      {"the file made a link out", [&] {
         ::unlink((sounds + "/sub/a.mp3").c_str());
         ASSERT_EQ(0, ::symlink((dir.path() + "/secret.mp3").c_str(), (sounds + "/sub/a.mp3").c_str()));
       }},
      {"its folder made a link out", [&] {
         std::filesystem::rename(sounds + "/sub", dir.path() + "/moved");
         ASSERT_EQ(0, ::symlink((dir.path() + "/elsewhere").c_str(), (sounds + "/sub").c_str()));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(sounds + "/sub");
    std::filesystem::remove_all(dir.path() + "/moved");
    ASSERT_EQ(0, ::mkdir((sounds + "/sub").c_str(), 0700));
    testsupport::WriteFile(sounds + "/sub/a.mp3", "the sound");
    tSetBeforeMediaOpen(c.meanwhile);
    EXPECT_EQ(tMediaLinkFileToOpen(folder, L"sub/a.mp3"), L"") << "opened where the name leads now";
    tSetBeforeMediaOpen(nullptr);
  }
}

// A link at a media file's own name (one recording under two names) opens
// when what it leads to lies inside the sound folder, the copy holding that
// file's bytes; one that leads out of it, directly, through another link or
// through a linked folder, and one that leads to no media file stay refused.
TEST(LinkWords, ALinkAtAMediaFileNameOpensOnlyWhereItLeadsInside) {
  testsupport::TempDir dir;
  const std::string sounds = dir.path() + "/sounds";
  ASSERT_EQ(0, ::mkdir(sounds.c_str(), 0700));
  ASSERT_EQ(0, ::mkdir((sounds + "/sub").c_str(), 0700));
  ASSERT_EQ(0, ::mkdir((dir.path() + "/elsewhere").c_str(), 0700));
  testsupport::WriteFile(sounds + "/sub/a.mp3", "the sound");
  testsupport::WriteFile(sounds + "/notes.txt", "no sound");
  testsupport::WriteFile(dir.path() + "/secret.mp3", "not the sound folder's");
  testsupport::WriteFile(dir.path() + "/elsewhere/a.mp3", "not the sound folder's");
  ASSERT_EQ(0, ::symlink((dir.path() + "/elsewhere").c_str(), (sounds + "/out").c_str()));
  const struct {
    const char* name;
    std::string to;
    const char* expect;  // the copy's bytes, "" for refused
  } cases[] = {
      {"two.mp3", sounds + "/sub/a.mp3", "the sound"},
      {"relative.mp3", "sub/a.mp3", "the sound"},
      {"linktolink.mp3", "two.mp3", "the sound"},
      {"outside.mp3", dir.path() + "/secret.mp3", ""},
      {"viaoutside.mp3", "outside.mp3", ""},
      {"upandout.mp3", "../secret.mp3", ""},
      {"throughlinkedfolder.mp3", "out/a.mp3", ""},
      {"notmedia.mp3", "notes.txt", ""},
  };
  for (const auto& c : cases)
    ASSERT_EQ(0, ::symlink(c.to.c_str(), (sounds + "/" + c.name).c_str())) << c.name;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring copy = tMediaLinkFileToOpen(tFromUTF8(sounds), tFromUTF8(c.name));
    if (*c.expect == 0) {
      EXPECT_EQ(copy, L"");
      continue;
    }
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(copy.rfind(tGetPrivateTempFolder(), 0), 0u) << tToUTF8(copy);
    EXPECT_EQ(testsupport::ReadFile(tToUTF8(copy)), c.expect);
  }
}

// Opening a media file again hands on the same copy while neither the file
// nor the copy has changed; a changed file, or a copy changed meanwhile (by
// the program the desktop gave it to), gets a new copy of what is there.
TEST(LinkWords, AMediaFileOpenedAgainReusesItsCopyWhileUnchanged) {
  testsupport::TempDir dir;
  const std::string sounds = dir.path() + "/sounds";
  ASSERT_EQ(0, ::mkdir(sounds.c_str(), 0700));
  testsupport::WriteFile(sounds + "/a.mp3", "the sound");
  testsupport::WriteFile(sounds + "/b.mp3", "another sound");
  const std::wstring folder = tFromUTF8(sounds);
  const std::wstring first = tMediaLinkFileToOpen(folder, L"a.mp3");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(tMediaLinkFileToOpen(folder, L"a.mp3"), first);
  const std::wstring other = tMediaLinkFileToOpen(folder, L"b.mp3");
  EXPECT_NE(other, first);
  EXPECT_EQ(testsupport::ReadFile(tToUTF8(other)), "another sound");

  testsupport::WriteFile(sounds + "/a.mp3", "the sound, recorded again");
  const std::wstring again = tMediaLinkFileToOpen(folder, L"a.mp3");
  ASSERT_FALSE(again.empty());
  EXPECT_NE(again, first);
  EXPECT_EQ(testsupport::ReadFile(tToUTF8(again)), "the sound, recorded again");

  testsupport::WriteFile(tToUTF8(again), "changed by the player");
  const std::wstring fresh = tMediaLinkFileToOpen(folder, L"a.mp3");
  ASSERT_FALSE(fresh.empty());
  EXPECT_NE(fresh, again);
  EXPECT_EQ(testsupport::ReadFile(tToUTF8(fresh)), "the sound, recorded again");
}

// A document with elements to resolve link arguments against.
struct Structure {
  // Members are initialised in the order they are declared, so this order matters: the DTD comes
  // from the document in d, the elements and the list from the DTD, and the attributes from sense.
  Dict d{{L"a"}};
  tcDTD* dtd = d.doc->GetDTD();
  tcElement* sense = dtd->AddElement(L"sense");
  tcElement* note = dtd->AddElement(L"note");
  tcAttribute* text = sense->AddAttribute(L"text");
  tcAttrList* pos = dtd->AddAttrList(L"pos");
  // The attribute with a list, which the constructor attaches. The attribute "text" has none, so
  // the pair shows which links insist on a list.
  tcAttribute* posAttr = sense->AddAttribute(L"pos", ATTR_LISTN);
  Structure() {
    pos->AddListItem(L"noun");
    posAttr->SetList(pos);
  }
  // Takes the link without its prefix and runs it through tParseLink and tNewLinkFilter. The
  // caller owns the filter; null means that the arguments were refused.
  std::unique_ptr<tcFilter> Build(const std::wstring& link) {
    return std::unique_ptr<tcFilter>(tNewLinkFilter(d.doc.get(), tParseLink(L"plov://" + link)));
  }
  // Links name elements and attributes by ID. Reading the IDs from the DTD keeps the tests
  // independent of how it numbers them.
  std::wstring Id(const tcElement* e) const { return std::to_wstring(e->GetID()); }
  std::wstring Id(const tcAttribute* a) const { return std::to_wstring(a->GetID()); }
};

TEST(LinkFilters, ChildAndCountFilters) {
  Structure s;
  // The 0 in the child's place names no element, so m_pChild stays null and the third item, 13, is
  // used as the node class.
  auto f = s.Build(L"FILTER_CHILD:" + s.Id(s.sense) + L",0,13/");
  auto* child = dynamic_cast<tcFilterElementChild*>(f.get());
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->m_pParent, s.sense);
  EXPECT_EQ(child->m_pChild, nullptr);
  EXPECT_EQ(child->m_nClass, 13);
  // This link carries no count, and -1 is what the filter then holds; FILTER_CHILD_NUM below does
  // set one.
  EXPECT_EQ(child->m_nCount, -1);
  // A known child element: the node class is ignored.
  f = s.Build(L"FILTER_CHILD:" + s.Id(s.sense) + L"," + s.Id(s.note) + L",13");
  // Assigning to f deleted the previous filter, so the old pointer is dangling and must be fetched
  // again after every Build.
  child = dynamic_cast<tcFilterElementChild*>(f.get());
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->m_pChild, s.note);
  EXPECT_EQ(child->m_nClass, 0);
  EXPECT_EQ(s.Build(L"FILTER_CHILD:" + s.Id(s.sense)), nullptr) << "one item";

  // The four items are parent, child, count and comparison. Both zeros resolve to no element, and
  // the filter is still built.
  f = s.Build(L"FILTER_CHILD_NUM:0,0,3,1");
  child = dynamic_cast<tcFilterElementChild*>(f.get());
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->m_pParent, nullptr);
  EXPECT_EQ(child->m_pChild, nullptr);
  EXPECT_EQ(child->m_nCount, 3);
  EXPECT_EQ(child->m_nCompare, 1);
  EXPECT_EQ(s.Build(L"FILTER_CHILD_NUM:0,0,3"), nullptr) << "a short list";

  // One item too many is refused just like one too few.
  EXPECT_EQ(s.Build(L"FILTER_NUMREFSCOUNT/-2,4,9"), nullptr);
  f = s.Build(L"FILTER_NUMREFSCOUNT/-2,4");
  auto* refs = dynamic_cast<tcFilterNumRefsCount*>(f.get());
  ASSERT_NE(refs, nullptr);
  EXPECT_EQ(refs->m_nMode, -2) << "comparison first";
  EXPECT_EQ(refs->m_nCount, 4);

  f = s.Build(L"FILTER_PARSEERRORTYPE:0");
  auto* parse = dynamic_cast<tcFilterDTDValidate*>(f.get());
  ASSERT_NE(parse, nullptr);
  // The link has only the error type, so the mask of 8 is supplied by the builder.
  EXPECT_EQ(parse->m_nMask, 8);
  EXPECT_EQ(parse->m_nErrorType, 0);
}

TEST(LinkFilters, PatternAndListFilters) {
  Structure s;
  auto f = s.Build(L"FILTER_CHILD_PATTERN_SUB:" + s.Id(s.sense) + L"," + s.Id(s.note) + L"," + s.Id(s.note));
  auto* pattern = dynamic_cast<tcFilterChildPattern*>(f.get());
  ASSERT_NE(pattern, nullptr);
  EXPECT_TRUE(pattern->m_bSub);
  // The note was given twice and is held once: this filter keeps its children as a set, without
  // order or repeats.
  EXPECT_EQ(pattern->m_Children, std::set<tcElement*>{s.note});
  f = s.Build(L"FILTER_CHILD_PATTERN:0,999");
  pattern = dynamic_cast<tcFilterChildPattern*>(f.get());
  ASSERT_NE(pattern, nullptr);
  EXPECT_FALSE(pattern->m_bSub);
  EXPECT_EQ(pattern->m_pElement, nullptr);
  EXPECT_EQ(pattern->m_Children, std::set<tcElement*>{nullptr}) << "an unknown ID enters as none";

  auto multi = s.Build(L"FILTER_CHILD_PATTERN_MULTI:" + s.Id(s.sense) + L",0," + s.Id(s.note));
  auto* seq = dynamic_cast<tcFilterChildPatternMulti*>(multi.get());
  ASSERT_NE(seq, nullptr);
  // The sequence filter keeps a vector instead, so the order counts and the 0 holds its position
  // as a null in front of the note.
  EXPECT_EQ(seq->m_Children, (std::vector<tcElement*>{nullptr, s.note}));
  EXPECT_EQ(s.Build(L"FILTER_CHILD_PATTERN_MULTI:999,1"), nullptr) << "the element must exist";

  auto attrs = s.Build(L"FILTER_ATTRIBUTE_PATTERN:" + s.Id(s.sense) + L"," + s.Id(s.text) + L",999");
  auto* ap = dynamic_cast<tcFilterAttrPattern*>(attrs.get());
  ASSERT_NE(ap, nullptr);
  // An unknown attribute ID is dropped, whereas the child pattern above keeps an unknown element
  // ID as a null member.
  EXPECT_EQ(ap->m_Attrs, std::set<tcAttribute*>{s.text});

  EXPECT_EQ(s.Build(L"FILTER_LIST_ITEM:" + s.Id(s.sense) + L"," + s.Id(s.text) + L",1"), nullptr) << "not a list";
  auto item = s.Build(L"FILTER_LIST_ITEM:" + s.Id(s.sense) + L"," + s.Id(s.posAttr) + L",1");
  ASSERT_NE(dynamic_cast<tcFilterAttrListItem*>(item.get()), nullptr);
  auto count = s.Build(L"FILTER_NUM_LIST_ITEMS_COUNT:" + s.Id(s.sense) + L"," + s.Id(s.posAttr) + L",2");
  auto* n = dynamic_cast<tcFilterNItemsCount*>(count.get());
  ASSERT_NE(n, nullptr);
  // The link names the attribute, but the filter holds the list found through it.
  EXPECT_EQ(n->m_pList, s.pos);
  EXPECT_EQ(n->m_nCount, 2);
}

TEST(LinkFilters, ReadyFiltersArePickedFromTheList) {
  Structure s;
  // senseFilter and senseAgain are equal in content, so only comparing addresses shows which was
  // picked. The list holds plain pointers to these locals and owns none of them.
  tcFilterElement noteFilter(s.note), senseFilter(s.sense), senseAgain(s.sense);
  tcFilterAttribute empty(s.sense, s.text, true);
  std::vector<tcFilter*> list = {&noteFilter, &empty, &senseFilter, &senseAgain};
  auto find = [&](const std::wstring& link) {
    return tFindReadyFilter(s.d.doc.get(), tParseLink(L"plov://" + link), list);
  };
  EXPECT_EQ(find(L"FILTER_ELEMENT:" + s.Id(s.sense)), &senseFilter) << "the first match";
  EXPECT_EQ(find(L"FILTER_ATTRIBUTE:" + s.Id(s.sense) + L"," + s.Id(s.text)), nullptr)
      << "only the is-empty filter is listed";
  tcFilterAttribute hasValue(s.sense, s.text, false);
  // The lambda captured the list by reference, so the next find sees the added filter.
  list.push_back(&hasValue);
  EXPECT_EQ(find(L"FILTER_ATTRIBUTE:" + s.Id(s.sense) + L"," + s.Id(s.text)), &hasValue);
}

// Counts the entries passed through it; passes the entries with an ID in
// the set, highlighting each of their term nodes.
class CountingTermFilter : public tcFilter {
 public:
  bool Pass(tcNode* node, std::vector<tsHighlight>* highlights) override {
    // Counted before the test for a match, so refused entries are included; the search without any
    // match relies on that.
    ++passes;
    if (!matching.count(node)) return false;
    // A caller that only wants yes or no may pass null. Otherwise there is one highlight for each
    // direct child, in child order, which is the order the search steps through.
    if (highlights)
      for (int i = 0; i < node->GetNumChildren(); ++i) {
        tsHighlight h;
        h.pNode = node->GetChild(i);
        highlights->push_back(h);
      }
    return true;
  }
  std::set<tcNode*> matching;
  int passes = 0;
};

TEST(MatchNavigation, NextFilterMatch) {
  Termbase t;
  std::vector<tcEntry*> e;
  // Two terms give each entry two children, so a selected node can have a highlight before or
  // after it. With no sort attribute set on the rows, an entry still takes one row, hence five.
  for (int i = 0; i < 5; ++i) e.push_back(t.Add({L"t" + std::to_wstring(i), L"u" + std::to_wstring(i)}, {}));
  tcEntryRows rows;
  rows.Rebuild(t.doc.get(), t.section);
  ASSERT_EQ(rows.GetNum(), 5);
  auto rowOf = [&](tcEntry* x) { return rows.FindFirstRow(x); };
  CountingTermFilter f;
  f.matching = {e[1], e[3]};
  tsFilterMatch m;

  // Highlights before and after the selected node: the first one after it.
  ASSERT_TRUE(tFindNextFilterMatch(&f, rows, rowOf(e[1]), e[1]->GetChild(0), m));
  EXPECT_EQ(m.entry, e[1]);
  EXPECT_EQ(m.node, e[1]->GetChild(1));
  // All highlights before it: the next matching row.
  ASSERT_TRUE(tFindNextFilterMatch(&f, rows, rowOf(e[1]), e[1]->GetChild(1), m));
  EXPECT_EQ(m.entry, e[3]);
  EXPECT_EQ(m.node, e[3]->GetChild(0));
  // From the last match on, wrapping to the first rows.
  ASSERT_TRUE(tFindNextFilterMatch(&f, rows, rowOf(e[3]), e[3]->GetChild(1), m));
  // From the row of e[3] the search passes e[4], wraps to e[0] and stops at e[1], the first match
  // on the way round.
  EXPECT_EQ(m.entry, e[1]);
  // Only the current entry matches: it is tried again from its beginning.
  f.matching = {e[2]};
  ASSERT_TRUE(tFindNextFilterMatch(&f, rows, rowOf(e[2]), e[2]->GetChild(1), m));
  EXPECT_EQ(m.entry, e[2]);
  EXPECT_EQ(m.node, e[2]->GetChild(0));
  // Nothing matches: every row is passed once, and no match.
  f.matching.clear();
  f.passes = 0;
  EXPECT_FALSE(tFindNextFilterMatch(&f, rows, 2, e[2], m));
  // Five rows give five passes: after wrapping, a current entry that was refused is not passed a
  // second time.
  EXPECT_EQ(f.passes, 5);
  EXPECT_FALSE(tFindNextFilterMatch(nullptr, rows, 2, e[2], m));
}

TEST(MatchNavigation, NextTaggedRowDoesNotWrap) {
  Dict d({L"a", L"b", L"c", L"d", L"e", L"f"});
  tcEntryRows rows;
  rows.Rebuild(d.doc.get(), d.section);
  tcTagSet tags;
  tags.Tag(rows.GetLemmaListEntry(2));
  tags.Tag(rows.GetLemmaListEntry(5));
  auto tagged = [&](const tcEntry* e) { return tags.IsTagged(e); };
  // The search starts behind the given row, so -1 includes row 0, and starting from 2 gives 5 and
  // not 2 again. From 5 the answer is -1 although row 2 is tagged.
  EXPECT_EQ(tFindNextTaggedRow(rows, -1, tagged), 2);
  EXPECT_EQ(tFindNextTaggedRow(rows, 2, tagged), 5);
  EXPECT_EQ(tFindNextTaggedRow(rows, 5, tagged), -1);
}

TEST(MatchNavigation, BulkTagChangesKeepOtherIDs) {
  Dict d({L"a", L"b", L"c", L"z"});
  tcEntry* other = d.Find(L"z");  // left out of the entries inverted
  tcTagSet tags;
  tags.Tag(d.Find(L"b"));
  tags.Tag(other);
  std::vector<tcEntry*> all;
  tGetEntriesAll(d.section, all);
  // The entries come in section order, so the last one is "z". Adding a headword that sorts behind
  // it would remove the wrong entry here.
  all.pop_back();
  // Before this b and z are tagged; inverting a, b and c leaves a, c and z.
  tags.Invert(all);
  EXPECT_TRUE(tags.IsTagged(d.Find(L"a")));
  EXPECT_FALSE(tags.IsTagged(d.Find(L"b")));
  EXPECT_TRUE(tags.IsTaggedID(other->GetID())) << "IDs of other entries stay";
  // Puts "a" in the list twice. Tagging a, b, c and a on top of a, c and z must still give four
  // IDs.
  all.push_back(all[0]);
  tags.TagAll(all);
  EXPECT_EQ(tags.GetNumTagged(), 4u) << "each ID once";
}

}  // namespace
