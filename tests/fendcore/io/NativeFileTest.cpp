#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include <fstream>

#include "IOFixture.h"
#include "support/Sanitizers.h"
#include "support/ScopedTranslation.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"
#include "fendcore/base/AtomicFileWrite.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/DocumentLock.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/render/Render.h"
#include "fendcore/work/Locks.h"

namespace {

std::vector<uint8_t> Bytes(const tcDocument& doc) {
  std::vector<uint8_t> out;
  std::wstring error;
  EXPECT_TRUE(tHalvorFileWrite(doc, out, error)) << tToUTF8(error);
  return out;
}

// Loads through the IO exactly as the main window does.
int LoadThroughIO(const std::wstring& path, tcDocument& doc, tcHalvorFile& io) {
  io.AttachDoc(&doc);
  int r = io.OpenDatasource(path);
  if (r <= 0) return r;
  int percent = 0;
  int guard = 0;
  do {
    r = io.LoadDictionary(percent);
  } while (r > 0 && ++guard < 100);
  return r;
}

void SaveThroughIO(tcDocument& doc, const std::wstring& path) {
  tcHalvorFile out;
  out.AttachDoc(&doc);
  ASSERT_GT(out.OpenDatasource(path), 0);
  std::vector<tcEntry*> saved;
  ASSERT_EQ(out.Save(saved), 0) << (out.GetNumSaveErrors() ? tToUTF8(out.GetSaveError(0)) : "");
}

TEST(NativeFile, EverythingRoundTrips) {
  tsRichDoc src;
  testsupport::TempDir dir;
  const std::wstring path = tFromUTF8(dir.file("rich.nomyra"));
  ASSERT_NO_FATAL_FAILURE(SaveThroughIO(src.doc, path));

  tcDocument doc;
  tcHalvorFile in;
  ASSERT_EQ(LoadThroughIO(path, doc, in), 0) << (in.GetNumLoadErrors() ? tToUTF8(in.GetLoadError(0)) : "");
  EXPECT_EQ(in.GetNumLoadErrors(), 0);

  // The tree, compared through the node XML (IDs included), and a second
  // save that gives the same bytes: nothing was lost or changed.
  EXPECT_EQ(doc.GetDictionary()->GenerateXML(true, true), src.doc.GetDictionary()->GenerateXML(true, true));
  EXPECT_EQ(Bytes(doc), Bytes(src.doc));

  // Spot checks of what the XML does not show.
  const tcDTD* d = doc.GetDTD();
  EXPECT_EQ(d->GetNumElements(), src.doc.GetDTD()->GetNumElements());
  EXPECT_EQ(d->GetNextTypeID(), src.doc.GetDTD()->GetNextTypeID());
  const tcAttrList* doms = d->FindListByName(L"Domain");
  ASSERT_NE(doms, nullptr);
  EXPECT_EQ(doms->GetID(), src.domains->GetList()->GetID());
  ASSERT_EQ(doms->GetNumLabelSets(), 1);
  EXPECT_EQ(doms->GetLabelSet(0)->GetLabel(doms->GetItemID(0)), L"droit");
  EXPECT_EQ(d->FindEntity(L"arrow")->GetValue(), L"\u2192");
  EXPECT_EQ(d->GetCrossRefTypeByID(7)->GetName(), L"see also");
  EXPECT_TRUE(d->FindSpecial(SPECIAL_TE)->IsSelected(8, 1));
  EXPECT_TRUE(d->FindSpecial(SPECIAL_TERM_LANGUAGE)->IsSelected(2, 3));
  const tcAttribute* fixed = d->GetElementByID(4)->FindAttributeByName(L"Source");
  EXPECT_EQ(fixed->GetDefType(), ATTRDEF_FIXED);
  EXPECT_EQ(fixed->GetDefault(), L"corpus");

  const tcBlock* b = doc.GetBlockByID(tGUIDFromString(L"{01234567-89AB-CDEF-0123-456789ABCDEF}"), 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->data, (std::vector<uint8_t>{0, 1, 2, 0xFE, 0xFF}));
  EXPECT_EQ(b->name, L"corpus");
  EXPECT_EQ(doc.GetNumBlocks(), 2);

  ASSERT_EQ(doc.GetNumSortMethods(), 2);
  EXPECT_EQ(doc.GetSortMethod(0)->GetName(), L"Welsh");
  EXPECT_EQ(doc.GetSortMethod(0)->GetCfgSize(), 5u);
  EXPECT_EQ(doc.GetSortMethod(1)->GetCfgSize(), 0u);
  tcLanguage* fr = doc.GetSection(1);
  EXPECT_EQ(fr->GetSectionSortMethod(), doc.GetSortMethod(0));
  EXPECT_EQ(fr->GetClickScript(), L"print('click')");
  EXPECT_EQ(fr->m_FreqDesc, src.fr->m_FreqDesc);
  EXPECT_EQ(fr->m_aRefMarkers, src.fr->m_aRefMarkers);
  EXPECT_EQ(doc.GetDictionary()->GetDocumentSoundPath(), L"/sounds");

  const tcReferences* refs = static_cast<const tcReferences*>(doc.FindNodeByID(src.refs->GetID()));
  ASSERT_NE(refs, nullptr);
  EXPECT_EQ(refs->GetRefEntry(0), doc.FindNodeByID(src.river->GetID()));
  EXPECT_EQ(refs->GetRefSenseID(src.bank2->GetID(), 0), src.sense1->GetID());

  EXPECT_EQ(doc.GetProperties()->GetString(L"Document", L"Type", L""), L"Plov");
  EXPECT_EQ(doc.GetProperties()->GetInt(L"OnlinePublishing", L"NumProfiles", 0), 2u);

  tcUserManager* um = doc.GetUserManager();
  EXPECT_TRUE(um->IsEnabled());
  ASSERT_EQ(um->GetNumUsers(), 2);
  EXPECT_NE(um->Authenticate(L"anna", L"pw1"), nullptr) << "password hash kept";
  EXPECT_EQ(um->GetUser(0)->GetFullName(), L"Anna Ö");
  EXPECT_EQ(um->GetUser(0)->GetPermissionsText(), L"302");
  EXPECT_FALSE(um->GetUser(0)->HasAttrPrivileges(4, 1, ATTRRIGHT_EDIT));
  EXPECT_TRUE(um->GetUser(1)->IsDeleted());

  ASSERT_EQ(doc.GetNumStyleSets(), 2);
  EXPECT_EQ(doc.GetCurrentStyleSet(), 1);
  const tcStyles* s1 = doc.GetStyleSet(0);
  EXPECT_EQ(s1->GetName(), L"Print");
  ASSERT_NE(s1->FindAttributeStyle(5, 1), nullptr);
  EXPECT_EQ(s1->FindAttributeStyle(5, 1)->aAutoNumber.size(), 1u);
  EXPECT_EQ(s1->GetMasks().size(), 1u);

  // New nodes never take an ID the file used.
  tcNode* fresh = doc.AllocateElementByID(5);
  EXPECT_GE(fresh->GetID(), src.doc.GetIDAssigner()->GetNextID());
  doc.DeleteTreeFromMem(fresh);
}

// A reader's copy of a served document holds the text nodes of the
// entries he read under IDs of the local range, and a copy written before
// those were kept out of the counter holds a next ID past them (or 0, the
// counter used up). Each opens with every node under its ID, and its new
// nodes take IDs past the others below the local range, not the few left
// above the local IDs.
TEST(NativeFile, NodesUnderLocalIDsKeepThemAndLeaveTheCounterAlone) {
  tsRichDoc src;
  tcElement* notes = src.doc.GetDTD()->FindElementByName(L"Notes");
  ASSERT_NE(nullptr, notes);
  tcEntry* e = src.NewEntry(src.en, L"read here");
  const uint32_t next = src.doc.GetIDAssigner()->GetNextID();
  const uint32_t local = tcIDAssigner::kLastLocalID - 2;
  src.Add(e, notes)->AddChildLast(
      src.doc.AllocateTextNodeWithID(NODE_TEXTNODE, local, L"a text read from the server"));
  const uint32_t after = src.doc.GetIDAssigner()->GetNextID();
  EXPECT_EQ(next + 1, after) << "a local ID moved the counter (the Notes node takes one)";
  // The counter read from the nodes alone goes on past the highest of them.
  uint32_t highest = 0;
  for (uint32_t id = 1; id < after; ++id)
    if (src.doc.FindNodeInTree(id)) highest = id;
  const struct {
    const char* name;
    uint32_t stored;  // the next ID the file holds
    uint32_t read;    // the next ID it opens with
  } cases[] = {
      {"as written now", after, after},
      {"past every node", after + 50, after + 50},
      {"below a node", 1, highest + 1},
      {"past the local IDs", local + 1, highest + 1},
      {"the counter used up", 0, highest + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    src.doc.GetIDAssigner()->SetNextID(c.stored);
    std::vector<uint8_t> bytes;
    std::wstring error;
    ASSERT_TRUE(tHalvorFileWrite(src.doc, bytes, error)) << tToUTF8(error);
    tcDocument doc;
    ASSERT_TRUE(tHalvorFileRead(bytes, doc, error)) << tToUTF8(error);
    const tcNode* read = doc.FindNodeByID(local);
    ASSERT_NE(nullptr, read) << "the text lost its ID";
    EXPECT_EQ(L"a text read from the server", static_cast<const tcText*>(read)->GetTextW());
    EXPECT_EQ(c.read, doc.GetIDAssigner()->GetNextID());
    const uint32_t fresh = doc.AssignID();
    EXPECT_EQ(c.read, fresh);
    EXPECT_EQ(nullptr, doc.FindNodeByID(fresh));
  }
}

// Entries with a note each, about 180 bytes of file an entry.
void AddManyEntries(tsRichDoc& src, int n) {
  tcElement* notes = src.doc.GetDTD()->FindElementByName(L"Notes");
  for (int i = 0; i < n; ++i) {
    tcEntry* e = src.NewEntry(i % 2 ? src.en : src.fr, L"entry é " + std::to_wstring(i));
    e->SetAttributeI(src.freq, i);
    src.Add(e, notes)->AddChildLast(
        src.doc.AllocateTextNodeWithValue(L"A note of some length → " + std::to_wstring(i * 7)));
  }
}

// Saving and opening go through a window of about a megabyte: a tree of
// several megabytes and a block larger than the window, saved and read
// through the IO as the main window does, come back whole, and the file
// holds the bytes tHalvorFileWrite makes.
// References of cross-reference types the file's structure does not define
// (a file written before types were checked, or whose type went): the file
// opens with every reference as written, each such type defined under its
// number and a name of its own (one taken by another type is not given
// twice), and the user is told; a number no type can have stays on its
// references, told as not placed. Saved again, the types are the file's.
TEST(NativeFile, ReferencesOfUndefinedTypesKeepTheirTypesAndAreTold) {
  tsRichDoc src;
  tcDTD* d = src.doc.GetDTD();
  ASSERT_TRUE(d->AddRefType(12, L"Type 9"));
  tcEntry* third = src.NewEntry(src.en, L"third");
  tcEntry* fourth = src.NewEntry(src.en, L"fourth");
  src.refs->AddRefEntry(third->GetID(), 9);
  src.refs->AddRefEntry(fourth->GetID(), 0x80000005u);
  testsupport::TempDir dir;
  const std::wstring path = tFromUTF8(dir.file("undefined.nomyra"));
  ASSERT_NO_FATAL_FAILURE(SaveThroughIO(src.doc, path));

  tcDocument doc;
  tcHalvorFile in;
  ASSERT_EQ(LoadThroughIO(path, doc, in), 0);
  const std::vector<std::wstring> told = in.GetLoadErrors();
  ASSERT_EQ(2u, told.size());
  EXPECT_NE(std::wstring::npos, told[0].find(L"does not define the cross-reference type 9, which 1 reference is of: "
                                             L"the type was added to the structure as \"Type 9 (2)\""))
      << tToUTF8(told[0]);
  EXPECT_NE(std::wstring::npos, told[1].find(L"type 2147483653, which 1 reference is of: no type can be defined"))
      << tToUTF8(told[1]);
  const tcRefType* added = doc.GetDTD()->GetCrossRefTypeByID(9);
  ASSERT_TRUE(added);
  EXPECT_EQ(L"Type 9 (2)", added->GetName());
  EXPECT_EQ(L"Type 9", doc.GetDTD()->GetCrossRefTypeByID(12)->GetName()) << "the type that had the name keeps it";
  EXPECT_EQ(doc.GetDictionary()->GenerateXML(true, true), src.doc.GetDictionary()->GenerateXML(true, true))
      << "every reference as written";
  const auto* refs = static_cast<const tcReferences*>(doc.FindNodeByID(src.refs->GetID()));
  ASSERT_TRUE(refs);
  const std::vector<tcRef>& kept = refs->GetRefs();
  ASSERT_EQ(src.refs->GetRefs().size(), kept.size());
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(src.refs->GetRefs()[i].idRefType, kept[i].idRefType) << i;

  // Saved again: the added type is the file's, the number past the range
  // is told again.
  ASSERT_NO_FATAL_FAILURE(SaveThroughIO(doc, path));
  tcDocument again;
  tcHalvorFile reread;
  ASSERT_EQ(LoadThroughIO(path, again, reread), 0);
  ASSERT_EQ(1, reread.GetNumLoadErrors());
  EXPECT_NE(std::wstring::npos, reread.GetLoadError(0).find(L"type 2147483653"));
  ASSERT_TRUE(again.GetDTD()->GetCrossRefTypeByID(9));
  EXPECT_EQ(L"Type 9 (2)", again.GetDTD()->GetCrossRefTypeByID(9)->GetName());
}

TEST(NativeFile, ATreeOfManyMegabytesOpensWhole) {
  tsRichDoc src;
  std::vector<uint8_t> block(3u << 20);
  for (size_t i = 0; i < block.size(); ++i) block[i] = (uint8_t)(i * 131 + i / 4099);
  src.doc.SetBlock(tGUIDFromString(L"{0B4A0C8E-6F3B-4E59-9A43-2C1D7E5F9A10}"), 1, L"large", block.data(),
                   block.size());
  AddManyEntries(src, 40000);
  testsupport::TempDir dir;
  const std::wstring path = tFromUTF8(dir.file("big.nomyra"));
  ASSERT_NO_FATAL_FAILURE(SaveThroughIO(src.doc, path));
  const std::string file = testsupport::ReadFile(tToUTF8(path));
  ASSERT_GT(file.size(), 7u << 20);
  const std::vector<uint8_t> bytes = Bytes(src.doc);
  EXPECT_TRUE(file.size() == bytes.size() && std::memcmp(file.data(), bytes.data(), bytes.size()) == 0)
      << "the saved file differs from the bytes in memory";

  tcDocument doc;
  tcHalvorFile in;
  ASSERT_EQ(LoadThroughIO(path, doc, in), 0) << (in.GetNumLoadErrors() ? tToUTF8(in.GetLoadError(0)) : "");
  EXPECT_EQ(Bytes(doc), Bytes(src.doc));
  EXPECT_EQ(doc.GetSection(0)->GetNumEntries() + doc.GetSection(1)->GetNumEntries(),
            src.doc.GetSection(0)->GetNumEntries() + src.doc.GetSection(1)->GetNumEntries());
}

// A copy written with fields left out holds no value of them, every other
// value as it was, whichever way the tree is written (a small one by the
// calling thread alone, a large one shared with the helper); the same
// path as the IO's own (a backup's IO opens its file first) or another
// one. Nor does it hold the markup of an error node under such a field.
// The document's own save writes them all.
TEST(NativeFile, ACopyLeavesOutTheFieldsItIsToldTo) {
  for (const int entries : {3, 40000}) {
    SCOPED_TRACE(entries);
    tsRichDoc src;
    AddManyEntries(src, entries);
    src.sense1->AddChildLast(src.doc.AllocateErrorNode(PARSEERROR_BAD_TAG, L"<Frequency value=\"secret\""));
    const uint32_t lemma = src.freq->GetOwnerElement()->GetID(), freq = src.freq->GetID();
    int total = 0;
    for (int s = 0; s < src.doc.GetNumSections(); ++s) total += src.doc.GetSection(s)->GetNumEntries();
    testsupport::TempDir dir;
    const std::wstring own = tFromUTF8(dir.file("own.nomyra")), copy = tFromUTF8(dir.file("copy.nomyra"));
    tcHalvorFile io;
    io.AttachDoc(&src.doc);
    ASSERT_GT(io.OpenDatasource(own), 0);
    io.LeaveOutFields([&](uint32_t e, uint32_t a) { return e == lemma && a == freq; });
    ASSERT_EQ(io.ExportDictionary(own, SExportOptions()), 0);
    ASSERT_EQ(io.ExportDictionary(copy, SExportOptions()), 0);
    for (const std::wstring& path : {own, copy}) {
      SCOPED_TRACE(tToUTF8(path));
      tcDocument doc;
      tcHalvorFile in;
      ASSERT_EQ(LoadThroughIO(path, doc, in), 0);
      int entriesRead = 0, withFrequency = 0, headwordsKept = 0;
      for (int s = 0; s < doc.GetNumSections(); ++s)
        for (int i = 0; i < doc.GetSection(s)->GetNumEntries(); ++i) {
          const tcEntry* e = doc.GetSection(s)->GetEntry(i);
          const tcEntry* before = static_cast<const tcEntry*>(src.doc.FindNodeByID(e->GetID()));
          ++entriesRead;
          withFrequency += e->HasAttribute(freq);
          headwordsKept += before && before->GetLemmaSignL() == e->GetLemmaSignL() &&
                           before->GetNumChildren() == e->GetNumChildren();
        }
      EXPECT_EQ(entriesRead, total);
      EXPECT_EQ(headwordsKept, total);
      EXPECT_EQ(withFrequency, 0);
      const tcNode* sense = doc.FindNodeByID(src.sense1->GetID());
      ASSERT_NE(nullptr, sense);
      ASSERT_TRUE(sense->GetLastChild() && sense->GetLastChild()->IsClass(NODE_ERROR));
      EXPECT_EQ(L"", static_cast<const tcErrorNode*>(sense->GetLastChild())->GetTextW()) << "the markup went with it";
    }
    std::vector<tcEntry*> saved;
    ASSERT_EQ(io.Save(saved), 0);
    io.DetachDoc();
    EXPECT_EQ(testsupport::ReadFile(tToUTF8(own)).size(), Bytes(src.doc).size()) << "the save wrote every field";
  }
}

// The windows a save writes through are kept for the saves after it: a
// small document saved after a large one (whose windows were full, one of
// them grown for a block larger than a window), and two saves at once, each
// file holds exactly its own document's bytes, nothing of another save's.
TEST(NativeFile, SavesAfterAndBesideOthersHoldOnlyTheirOwnBytes) {
  tsRichDoc large, small, other;
  std::vector<uint8_t> block(3u << 20, 0xA5);
  large.doc.SetBlock(tGUIDFromString(L"{6C0E2B51-3A7D-4F19-8E2C-5B9A1D7F3E40}"), 1, L"large", block.data(),
                     block.size());
  AddManyEntries(large, 20000);
  AddManyEntries(small, 3);
  AddManyEntries(other, 9000);
  testsupport::TempDir dir;
  const auto sameBytes = [&](const std::string& name, const tcDocument& doc) {
    const std::string file = testsupport::ReadFile(dir.file(name));
    const std::vector<uint8_t> bytes = Bytes(doc);
    return file.size() == bytes.size() && std::memcmp(file.data(), bytes.data(), bytes.size()) == 0;
  };
  const auto save = [&](const tcDocument& doc, const std::string& name) {
    std::wstring error;
    return tHalvorFileSave(doc, tFromUTF8(dir.file(name)), error) ? std::string() : tToUTF8(error);
  };
  ASSERT_EQ(save(large.doc, "large.nomyra"), "");
  ASSERT_EQ(save(small.doc, "small.nomyra"), "");
  EXPECT_TRUE(sameBytes("large.nomyra", large.doc));
  EXPECT_TRUE(sameBytes("small.nomyra", small.doc)) << "the save after a larger one";
  for (int round = 0; round < 3; ++round) {
    std::future<std::string> a = std::async(std::launch::async, [&] { return save(large.doc, "a.nomyra"); });
    std::future<std::string> b = std::async(std::launch::async, [&] { return save(other.doc, "b.nomyra"); });
    ASSERT_EQ(a.get(), "");
    ASSERT_EQ(b.get(), "");
    EXPECT_TRUE(sameBytes("a.nomyra", large.doc)) << "round " << round;
    EXPECT_TRUE(sameBytes("b.nomyra", other.doc)) << "round " << round;
  }
}

// The file at path holds exactly bytes (those tHalvorFileWrite made) and
// opens to a document that writes them again.
void ExpectFileHoldsAndOpensAs(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  const std::string file = testsupport::ReadFile(tToUTF8(path));
  EXPECT_TRUE(file.size() == bytes.size() && std::memcmp(file.data(), bytes.data(), bytes.size()) == 0)
      << "the saved file (" << file.size() << " bytes) differs from the bytes in memory (" << bytes.size() << ")";
  tcDocument doc;
  tcHalvorFile in;
  ASSERT_EQ(LoadThroughIO(path, doc, in), 0) << (in.GetNumLoadErrors() ? tToUTF8(in.GetLoadError(0)) : "");
  EXPECT_EQ(Bytes(doc), bytes);
}

// Saves whose helper and writing thread wait for processors other work
// holds (busy threads share the two processors the saves are kept to,
// round after round, so jobs and windows are handed over in every order
// the scheduler makes): each file holds the bytes made in memory and each
// save reports its edited entries in the order of the tree.
TEST(NativeFile, SavesWhoseHelpersAreKeptFromTheirProcessorsWriteTheSameBytes) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int c = 0, n = 0; c < CPU_SETSIZE && n < 2; ++c)
    if (CPU_ISSET(c, &allowed)) CPU_SET(c, &two), ++n;
  if (CPU_COUNT(&two) < 2) GTEST_SKIP() << "one processor: the tree is encoded by the calling thread alone";
  tsRichDoc src;
  AddManyEntries(src, 30000);
  tcDictionary* dict = src.doc.GetDictionary();
  // Marks entries all through edited and gives them as the save reports
  // them: changed first, then new, each in the order of the tree.
  const auto mark = [&] {
    std::vector<tcEntry*> changed, added;
    for (int s = 0, n = 0; s < dict->GetNumChildren(); ++s)
      for (int i = 0; i < dict->GetChild(s)->GetNumChildren(); ++i, ++n) {
        tcEntry* e = static_cast<tcEntry*>(dict->GetChild(s)->GetChild(i));
        e->ClearEditedFlags();
        if (n % 997 == 0) {
          e->SetEditFlags(ENTRYFLAG_CHANGED);
          changed.push_back(e);
        } else if (n % 1499 == 0) {
          e->SetNew(true);
          added.push_back(e);
        }
      }
    changed.insert(changed.end(), added.begin(), added.end());
    return changed;
  };
  const std::vector<uint8_t> bytes = Bytes(src.doc);
  testsupport::TempDir dir;
  const std::wstring path = tFromUTF8(dir.file("busy.nomyra"));
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  std::atomic<bool> stop{false};
  std::vector<std::thread> busy;
  for (int i = 0; i < 4; ++i)
    busy.emplace_back([&] {
      while (!stop.load(std::memory_order_relaxed)) {
      }
    });
  tcHalvorFile io;
  io.AttachDoc(&src.doc);
  const bool opened = io.OpenDatasource(path) > 0;
  std::vector<std::string> faults;
  for (int round = 0; opened && round < 12; ++round) {
    const std::vector<tcEntry*> expected = mark();
    std::vector<tcEntry*> saved;
    if (io.Save(saved) != 0) {
      faults.push_back("round " + std::to_string(round) + ": the save failed");
      break;
    }
    const std::string file = testsupport::ReadFile(tToUTF8(path));
    if (file.size() != bytes.size() || std::memcmp(file.data(), bytes.data(), bytes.size()) != 0)
      faults.push_back("round " + std::to_string(round) + ": the file differs from the bytes in memory");
    if (saved != expected) faults.push_back("round " + std::to_string(round) + ": other edited entries");
  }
  stop = true;
  for (std::thread& t : busy) t.join();
  ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
  io.DetachDoc();
  ASSERT_TRUE(opened);
  EXPECT_EQ(faults, std::vector<std::string>{});
}

// A save to a file encodes the tree on two threads, in runs of entries
// handed to the file in their order. Documents of every shape users have,
// each saved through the IO, hold exactly the bytes tHalvorFileWrite makes
// and open to the same document: many entries in two sections; many
// languages of one short term each in every script; many sections, some
// empty and some of one entry, beside large ones; an entry whose text is
// longer than a window between small ones, and a block larger than a window.
TEST(NativeFile, SavesOfEveryShapeHoldTheBytesMadeInMemory) {
  const wchar_t* const scripts[] = {L"terme", L"Begriff ä", L"термин", L"ορος", L"用語", L"용어", L"शब्द",
                                    L"מונח", L"مصطلح", L"🙂 emoji", L"ṫéřḿ", L"ค\u0E33"};
  struct tsShape {
    const char* name;
    std::function<void(tsRichDoc&)> make;
  };
  const tsShape shapes[] = {
      {"many entries in two sections", [](tsRichDoc& d) { AddManyEntries(d, 30000); }},
      {"many languages per concept",
       [&](tsRichDoc& d) {
         tcElement* notes = d.doc.GetDTD()->FindElementByName(L"Notes");
         for (int i = 0; i < 3000; ++i) {
           tcEntry* e = d.NewEntry(d.en, L"concept " + std::to_wstring(i));
           for (int k = 0; k < 40; ++k)
             d.Add(e, notes)->AddChildLast(d.doc.AllocateTextNodeWithValue(
                 std::wstring(scripts[(i + k) % 12]) + L" " + std::to_wstring(k)));
         }
       }},
      {"many sections, empty ones and ones of one entry",
       [](tsRichDoc& d) {
         AddManyEntries(d, 8000);
         tcDictionary* dict = d.doc.GetDictionary();
         for (int i = 0; i < 3000; ++i) {
           tcLanguage* sec = dict->AddLanguage(L"section " + std::to_wstring(i));
           if (i % 3) d.NewEntry(sec, L"only " + std::to_wstring(i));
           if (i % 500 == 0)
             for (int k = 0; k < 2000; ++k) d.NewEntry(sec, L"large " + std::to_wstring(k));
         }
         dict->AddLanguage(L"empty at the end");
       }},
      {"an entry longer than a window",
       [](tsRichDoc& d) {
         AddManyEntries(d, 10000);
         std::wstring text;
         while (text.size() < (3u << 20)) text += L"long text ü 用 🙂 ";
         tcEntry* e = d.NewEntry(d.en, L"entry é 5001 long");
         d.Add(e, d.doc.GetDTD()->FindElementByName(L"Notes"))->AddChildLast(d.doc.AllocateTextNodeWithValue(text));
         AddManyEntries(d, 10000);
         std::vector<uint8_t> block(3u << 20);
         for (size_t i = 0; i < block.size(); ++i) block[i] = (uint8_t)(i * 7 + i / 1021);
         d.doc.SetBlock(tGUIDFromString(L"{5E2C7A14-8B0D-4C3F-9E61-7A2B4D8C1F05}"), 1, L"large", block.data(),
                        block.size());
       }},
  };
  testsupport::TempDir dir;
  for (const tsShape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    tsRichDoc src;
    shape.make(src);
    const std::wstring path = tFromUTF8(dir.file("shape.nomyra"));
    ASSERT_NO_FATAL_FAILURE(SaveThroughIO(src.doc, path));
    const std::vector<uint8_t> bytes = Bytes(src.doc);
    ASSERT_GT(bytes.size(), 1u << 20) << "large enough to be encoded in runs";
    ExpectFileHoldsAndOpensAs(path, bytes);
  }
}

// A file is written a window of a megabyte at a time, and a part's length
// is filled in within its window or, for a part that goes on past it,
// written into its place at its end. A block sized so that the next part's
// tag or length would reach past the window's end by every byte about it
// (the tag cut, the length cut, both just fitting), and a block that ends
// its window exactly: each file is the bytes made in memory and opens.
TEST(NativeFile, PartsAtAWindowsEdgeAreWrittenAsInMemory) {
  const tGUID guid = tGUIDFromString(L"{0B4E2D71-3C5A-4F86-A2D9-6E1F7C3B8A40}");
  auto withBlock = [&](tsRichDoc& d, size_t size) {
    std::vector<uint8_t> block(size);
    for (size_t i = 0; i < size; ++i) block[i] = (uint8_t)(0xA5 ^ (i * 13 + i / 251));
    d.doc.SetBlock(guid, 1, L"edge", block.data(), block.size());
  };
  // Where the block's bytes begin: the same for every size.
  size_t at = 0;
  {
    tsRichDoc probe;
    AddManyEntries(probe, 50);
    withBlock(probe, 64);
    const std::vector<uint8_t> bytes = Bytes(probe.doc);
    std::vector<uint8_t> block(64);
    for (size_t i = 0; i < 64; ++i) block[i] = (uint8_t)(0xA5 ^ (i * 13 + i / 251));
    const auto found = std::search(bytes.begin(), bytes.end(), block.begin(), block.end());
    ASSERT_NE(found, bytes.end());
    at = (size_t)(found - bytes.begin());
  }
  const size_t window = 1u << 20;
  ASSERT_LT(at, window / 2);
  testsupport::TempDir dir;
  for (size_t left : {0, 1, 3, 4, 5, 7, 8, 11, 12, 13, 16, 40}) {
    SCOPED_TRACE("bytes left in the window after the block: " + std::to_string(left));
    tsRichDoc src;
    AddManyEntries(src, 50);
    withBlock(src, window - at - left);
    const std::wstring path = tFromUTF8(dir.file("edge.nomyra"));
    ASSERT_NO_FATAL_FAILURE(SaveThroughIO(src.doc, path));
    ExpectFileHoldsAndOpensAs(path, Bytes(src.doc));
  }
}

// A text is its count of characters and each character's code as a
// base-128 varint, however many bytes it takes in memory: characters at
// the edges of every length (up to the 32-bit values list items use, and a
// lone surrogate), after and before runs of ASCII of either side of eight,
// in text nodes and attribute values of the first, a middle and the last
// of many entries, are written as such and read back as they were.
TEST(NativeFile, TextsOfEveryCharacterLengthAreWrittenAsTheirCodes) {
  const std::vector<uint32_t> codes = {0x7F, 0x80, 0xE9, 0x7FF, 0x800, 0xD800, 0xFFFF, 0x10000, 0x1F642,
                                       0x10FFFF, 0x110000, 0x3FFFFFF, 0x4000000, 0x7FFFFFFF, 0xFFFFFFFF};
  std::vector<std::wstring> texts;
  for (uint32_t c : codes)
    for (size_t ascii : {0, 1, 7, 8, 9, 17}) {
      const std::wstring run(ascii, L'a');
      texts.push_back(run + (wchar_t)c + run + (wchar_t)c);
      texts.push_back(std::wstring(1, (wchar_t)c) + run);
    }
  std::wstring all;
  for (uint32_t c : codes) all += (wchar_t)c;
  texts.push_back(all);

  tsRichDoc src;
  tcElement* notes = src.doc.GetDTD()->FindElementByName(L"Notes");
  std::vector<tcEntry*> holders;
  // Sorted into the section's start, middle and end.
  const auto hold = [&](const std::wstring& sign) {
    tcEntry* e = src.NewEntry(src.en, sign);
    for (const std::wstring& t : texts) src.Add(e, notes)->AddChildLast(src.doc.AllocateTextNodeWithValue(t));
    e->SetAttributeS(src.script, all);
    holders.push_back(e);
  };
  AddManyEntries(src, 30000);
  hold(L"a holder");
  hold(L"entry é 15 holder");
  hold(L"zz holder");
  // The same texts as the document's properties (wide texts, not packed
  // ones), each its description and, reversed, its value.
  tcProperties* props = src.doc.GetProperties();
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::wstring name = L"t" + std::to_wstring(i);
    ASSERT_TRUE(props->AddProperty(tTYPE_STRING, L"/Texts", name, L"", texts[i]));
    ASSERT_TRUE(props->SetPropertyValue((uint32_t)props->FindPropertyIndex(L"/Texts", name),
                                        std::wstring(texts[i].rbegin(), texts[i].rend())));
  }

  testsupport::TempDir dir;
  const std::wstring path = tFromUTF8(dir.file("texts.nomyra"));
  ASSERT_NO_FATAL_FAILURE(SaveThroughIO(src.doc, path));
  const std::string file = testsupport::ReadFile(tToUTF8(path));
  for (const std::wstring& t : texts) {
    std::string expected;
    for (int i = 0; i < 4; ++i) expected += (char)(uint8_t)(t.size() >> (8 * i));
    for (wchar_t wc : t) {
      uint32_t c = (uint32_t)wc;
      for (; c >= 0x80; c >>= 7) expected += (char)(uint8_t)(c | 0x80);
      expected += (char)(uint8_t)c;
    }
    size_t found = 0;
    for (size_t at = file.find(expected); at != std::string::npos; at = file.find(expected, at + 1)) ++found;
    EXPECT_GE(found, holders.size() + 1) << "the text of " << t.size() << " characters starting with U+"
                                         << std::hex << (uint32_t)t[0];
  }

  tcDocument doc;
  tcHalvorFile in;
  ASSERT_EQ(LoadThroughIO(path, doc, in), 0) << (in.GetNumLoadErrors() ? tToUTF8(in.GetLoadError(0)) : "");
  for (const tcEntry* held : holders) {
    const tcNode* e = doc.FindNodeByID(held->GetID());
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->GetNumChildren(), (int)texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
      EXPECT_EQ(static_cast<const tcText*>(e->GetChild((int)i)->GetFirstChild())->GetTextW(), texts[i]) << i;
    EXPECT_EQ(e->GetAttributeS(doc.GetDTD()->GetElementByID(4)->FindAttributeByName(L"OnShow")), all);
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    tcVar var;
    const std::wstring name = L"t" + std::to_wstring(i);
    ASSERT_TRUE(doc.GetProperties()->FindPropertyDescriptor(L"/Texts", name, var)) << i;
    EXPECT_EQ(var.GetDescription(), texts[i]) << i;
    EXPECT_EQ(doc.GetProperties()->GetValue(L"/Texts", name, L"-"), std::wstring(texts[i].rbegin(), texts[i].rend()))
        << i;
  }
}

// An attribute value short enough to be held inside its holder (up to 11
// packed bytes) is written by whole words when its characters are all
// ASCII: values of every length from 1 to 11 and past it, all ASCII or with a
// character of two or three bytes first, in the middle or last, each set
// over a longer value whose bytes stay behind it in the holder, in entries
// of a document large enough to be encoded in runs, are written as their
// count and codes and read back as they were.
TEST(NativeFile, ShortValuesAreWrittenAsTheirCodes) {
  std::vector<std::wstring> values;
  for (size_t n = 1; n <= 13; ++n) {
    values.push_back(std::wstring(n, L'k'));
    for (size_t at : {size_t(0), n / 2, n - 1})
      for (wchar_t other : {L'é', L'用'}) {
        std::wstring v(n, L'm');
        v[at] = other;
        values.push_back(v);
      }
  }
  tsRichDoc src;
  AddManyEntries(src, 30000);
  std::vector<tcEntry*> holders;
  for (size_t i = 0; i < values.size(); ++i) {
    tcEntry* e = src.NewEntry(src.en, L"zz holder " + std::to_wstring(1000 + i));
    e->SetAttributeS(src.script, L"xxxxxxxxxxxxxxxxxxxxxx");  // held in a block first
    e->SetAttributeS(src.script, L"zzzzzzzzzzz");             // inside, every byte written
    e->SetAttributeS(src.script, values[i]);
    holders.push_back(e);
  }

  testsupport::TempDir dir;
  const std::wstring path = tFromUTF8(dir.file("values.nomyra"));
  ASSERT_NO_FATAL_FAILURE(SaveThroughIO(src.doc, path));
  const std::string file = testsupport::ReadFile(tToUTF8(path));
  const uint32_t scriptID = src.script->GetID();
  for (const std::wstring& v : values) {
    // The attribute's ID, the count, each character's varint.
    std::string expected;
    for (int i = 0; i < 4; ++i) expected += (char)(uint8_t)(scriptID >> (8 * i));
    for (int i = 0; i < 4; ++i) expected += (char)(uint8_t)(v.size() >> (8 * i));
    for (wchar_t wc : v)
      for (uint32_t c = (uint32_t)wc;; c >>= 7) {
        expected += (char)(uint8_t)(c >= 0x80 ? (c | 0x80) : c);
        if (c < 0x80) break;
      }
    EXPECT_NE(file.find(expected), std::string::npos) << "the value of " << v.size() << " characters "
                                                      << tToUTF8(v);
  }
  tcDocument doc;
  tcHalvorFile in;
  ASSERT_EQ(LoadThroughIO(path, doc, in), 0) << (in.GetNumLoadErrors() ? tToUTF8(in.GetLoadError(0)) : "");
  const tcAttribute* script = doc.GetDTD()->GetElementByID(4)->FindAttributeByName(L"OnShow");
  for (size_t i = 0; i < holders.size(); ++i) {
    const tcNode* e = doc.FindNodeByID(holders[i]->GetID());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetAttributeS(script), values[i]) << i;
  }
  EXPECT_EQ(Bytes(doc), Bytes(src.doc));
}

// The native files kept beside the import tests were written by the
// program as it was when each was made (the current ones and an older one
// of each, whose layout property kept its default too). Opened through the
// IO as the window opens them, each is written back byte for byte, both
// saved over itself through the IO and made in memory: a faster encoding
// still writes the file as before, and what it writes reads back in the
// program before it.
TEST(NativeFile, TheKeptFilesOpenAndSaveToTheirOwnBytes) {
  testsupport::TempDir dir;
  for (const char* name : {"termbase.tbx.nomyra", "languages.tbx.nomyra", "memory.tmx.nomyra",
                           "older/termbase.tbx.nomyra", "older/languages.tbx.nomyra", "older/memory.tmx.nomyra"}) {
    SCOPED_TRACE(name);
    const std::string kept = testsupport::ReadFile(std::string(NOMYRA_TESTDATA_DIR) + "/import/" + name);
    ASSERT_GT(kept.size(), 10000u);
    const std::string copy = dir.file("kept.nomyra");
    testsupport::WriteFile(copy, kept);
    tcDocument doc;
    tcHalvorFile io;
    ASSERT_EQ(LoadThroughIO(tFromUTF8(copy), doc, io), 0)
        << (io.GetNumLoadErrors() ? tToUTF8(io.GetLoadError(0)) : "");
    const std::vector<uint8_t> made = Bytes(doc);
    EXPECT_TRUE(made.size() == kept.size() && std::memcmp(made.data(), kept.data(), kept.size()) == 0)
        << "made in memory: " << made.size() << " bytes, kept: " << kept.size();
    std::vector<tcEntry*> saved;
    ASSERT_EQ(io.Save(saved), 0) << (io.GetNumSaveErrors() ? tToUTF8(io.GetSaveError(0)) : "");
    EXPECT_EQ(testsupport::ReadFile(copy), kept) << "saved through the IO";
    io.DetachDoc();
  }
}

// The entries a save marks saved are those its walk of the tree met edited,
// the tree encoded in runs on two threads: in a large document of several
// sections, entries changed and new at the sections' edges and all through
// are reported changed first, then new, each in the order of the tree, and
// a second save has none.
TEST(NativeFile, ALargeSaveReportsItsEditedEntriesInTheTreesOrder) {
  tsRichDoc src;
  AddManyEntries(src, 30000);
  tcDictionary* dict = src.doc.GetDictionary();
  for (int i = 0; i < 3; ++i) {
    tcLanguage* sec = dict->AddLanguage(L"more " + std::to_wstring(i));
    for (int k = 0; k < (i == 1 ? 1 : 5000); ++k) src.NewEntry(sec, L"more " + std::to_wstring(k));
  }
  dict->AddLanguage(L"empty");
  std::vector<tcEntry*> changed, added;
  int n = 0;
  for (int s = 0; s < dict->GetNumChildren(); ++s) {
    tcNode* sec = dict->GetChild(s);
    for (int i = 0; i < sec->GetNumChildren(); ++i, ++n) {
      tcEntry* e = static_cast<tcEntry*>(sec->GetChild(i));
      e->ClearEditedFlags();
      const bool edge = i == 0 || i == sec->GetNumChildren() - 1;
      if (n % 997 == 0 || (edge && s % 2 == 0)) {
        e->SetEditFlags(ENTRYFLAG_CHANGED);
        changed.push_back(e);
      } else if (n % 1499 == 0 || edge) {
        e->SetNew(true);
        added.push_back(e);
      }
    }
  }
  std::vector<tcEntry*> expected = changed;
  expected.insert(expected.end(), added.begin(), added.end());
  ASSERT_GT(expected.size(), 50u);

  testsupport::TempDir dir;
  tcHalvorFile io;
  io.AttachDoc(&src.doc);
  ASSERT_GT(io.OpenDatasource(tFromUTF8(dir.file("edited.nomyra"))), 0);
  std::vector<tcEntry*> saved;
  ASSERT_EQ(io.Save(saved), 0);
  EXPECT_EQ(saved, expected) << "changed first, then new, each in the order of the tree";
  for (const tcEntry* e : expected) EXPECT_FALSE(e->HasChanged() || e->IsNew());
  saved.clear();
  ASSERT_EQ(io.Save(saved), 0);
  EXPECT_TRUE(saved.empty());
  io.DetachDoc();
}

TEST(NativeFile, SaveReplacesTheFileAndReportsEditedEntries) {
  tsRichDoc src;
  testsupport::TempDir dir;
  const std::string file = dir.file("doc.zvdict");
  testsupport::WriteFile(file, "old content");
  chmod(file.c_str(), 0600);
  tcHalvorFile io;
  io.AttachDoc(&src.doc);
  io.OpenDatasource(tFromUTF8(file));
  src.bank1->ClearEditedFlags();
  src.bank1->SetChanged(true, false);
  src.bank2->ClearEditedFlags();
  src.river->ClearEditedFlags();
  src.river->SetNew(true);
  std::vector<tcEntry*> saved;
  ASSERT_EQ(io.Save(saved), 0);
  EXPECT_EQ(saved, (std::vector<tcEntry*>{src.bank1, src.river})) << "changed first, then new";
  // Once in the file they are neither changed nor new; a second save has none.
  for (tcEntry* e : saved) EXPECT_FALSE(e->HasChanged() || e->IsNew());
  saved.clear();
  ASSERT_EQ(io.Save(saved), 0);
  EXPECT_TRUE(saved.empty());
  EXPECT_EQ(testsupport::ReadFile(file).substr(0, 7), "ZVDICT2");
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the replaced file keeps its permissions";
  // No temporary file is left behind.
  std::vector<std::string> names;
  if (DIR* dd = opendir(dir.path().c_str())) {
    while (dirent* de = readdir(dd))
      if (de->d_name[0] != '.' || std::strlen(de->d_name) > 2) names.push_back(de->d_name);
    closedir(dd);
  }
  names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return n == "." || n == ".."; }),
              names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"doc.zvdict"}));

  // Save-as switches the data source; export leaves it.
  const std::wstring other = tFromUTF8(dir.file("other.nomyra"));
  EXPECT_EQ(io.ExportDictionary(tFromUTF8(dir.file("copy.nomyra")), SExportOptions()), 0);
  EXPECT_EQ(io.GetDatasource(), tFromUTF8(file));
  src.bank2->SetChanged(true, false);
  EXPECT_EQ(io.SaveAs(other), 0);
  EXPECT_EQ(io.GetDatasource(), other);
  EXPECT_FALSE(src.bank2->HasChanged()) << "written under the new name";
  // A save-as that fails keeps the marks.
  src.bank2->SetChanged(true, false);
  EXPECT_LT(io.SaveAs(tFromUTF8(dir.file("missing/y.nomyra"))), 0);
  EXPECT_TRUE(src.bank2->HasChanged());
  io.ClearSaveErrors();

  // A folder that does not exist: a save error, the old file untouched.
  const std::string before = testsupport::ReadFile(file);
  EXPECT_LT(io.SaveAs(tFromUTF8(dir.file("missing/x.nomyra"))), 0);
  EXPECT_GT(io.GetNumSaveErrors(), 0);
  EXPECT_EQ(testsupport::ReadFile(file), before);
}

// A Save As whose progress is cancelled once the file's bytes are made
// replaces nothing: its own file or another one keeps every byte, a new one
// is not made, no temporary is left, the data source and the entries' marks
// stay, and the one save problem is the cancel, which asks for no other
// name. Not cancelled, the same save goes through.
TEST(NativeFile, ASaveAsCancelledOnceItsBytesAreMadeReplacesNothing) {
  for (const char* target : {"doc.nomyra", "other.nomyra", "new.nomyra"}) {
    SCOPED_TRACE(target);
    tsRichDoc src;
    testsupport::TempDir dir;
    const std::string file = dir.file("doc.nomyra");
    SaveThroughIO(src.doc, tFromUTF8(file));
    if (std::string(target) == "other.nomyra") testsupport::WriteFile(dir.file(target), "the user's own file\n");
    const std::string to = dir.file(target);
    const bool there = std::filesystem::exists(to);
    const std::string before = there ? testsupport::ReadFile(to) : std::string();
    tcHalvorFile io;
    io.AttachDoc(&src.doc);
    ASSERT_GE(io.OpenDatasource(tFromUTF8(file)), 0);
    src.bank1->SetChanged(true, false);
    const std::vector<std::string> names = testsupport::FolderNames(dir.path());
    tcProgress cancelled;
    cancelled.Cancel();
    EXPECT_LT(io.SaveAs(tFromUTF8(to), &cancelled), 0);
    EXPECT_EQ(io.GetSaveErrors(), std::vector<std::wstring>{tSaveCancelledText()});
    EXPECT_FALSE(io.NeedsAnotherName());
    EXPECT_EQ(io.GetDatasource(), tFromUTF8(file));
    EXPECT_TRUE(src.bank1->HasChanged()) << "still to be saved";
    if (there) EXPECT_TRUE(before == testsupport::ReadFile(to)) << "the file keeps its bytes";
    EXPECT_EQ(testsupport::FolderNames(dir.path()), names) << "nothing made or left in the folder";
    io.ClearSaveErrors();
    tcProgress running;
    EXPECT_EQ(io.SaveAs(tFromUTF8(to), &running), 0);
    EXPECT_EQ(io.GetDatasource(), tFromUTF8(to));
    EXPECT_FALSE(src.bank1->HasChanged());
    EXPECT_EQ(testsupport::ReadFile(to).substr(0, 7), "ZVDICT2");
  }
}

// A cancelled load or save of the native file is the IO's state, which its
// callers ask, whatever the catalogue's words: translated, the cancel is
// still one and its problem is the catalogue's sentence; a failure is none,
// and its state goes with the problems cleared.
TEST(NativeFile, ACancelIsTheIOsStateWhateverTheWords) {
  testsupport::tcScopedTranslation localised({
      {"IO_LOAD_CANCELLED", L"<Laden abgebrochen>"},
      {"IO_SAVE_CANCELLED", L"<Speichern abgebrochen>"},
  });
  tsRichDoc src;
  testsupport::TempDir dir;
  const std::wstring file = tFromUTF8(dir.file("doc.nomyra"));
  ASSERT_NO_FATAL_FAILURE(SaveThroughIO(src.doc, file));
  {
    SCOPED_TRACE("a load its reporter cancels");
    tcDocument doc;
    tcHalvorFile io;
    tcTestReporter reporter;
    reporter.Cancel();
    io.SetReporter(&reporter);
    EXPECT_LT(LoadThroughIO(file, doc, io), 0);
    EXPECT_TRUE(io.IsLoadCancelled());
    EXPECT_EQ(io.GetLoadErrors(), std::vector<std::wstring>{L"<Laden abgebrochen>"});
    io.ClearLoadErrors();
    EXPECT_FALSE(io.IsLoadCancelled());
    io.SetReporter(nullptr);
    io.DetachDoc();
  }
  {
    SCOPED_TRACE("a load that fails");
    tcDocument doc;
    tcHalvorFile io;
    EXPECT_LT(LoadThroughIO(tFromUTF8(dir.file("missing.nomyra")), doc, io), 0);
    EXPECT_GT(io.GetNumLoadErrors(), 0);
    EXPECT_FALSE(io.IsLoadCancelled());
    io.DetachDoc();
  }
  tcHalvorFile io;
  io.AttachDoc(&src.doc);
  ASSERT_GE(io.OpenDatasource(file), 0);
  {
    SCOPED_TRACE("a save the user cancels");
    tcProgress cancelled;
    cancelled.Cancel();
    EXPECT_LT(io.SaveAs(tFromUTF8(dir.file("other.nomyra")), &cancelled), 0);
    EXPECT_TRUE(io.IsSaveCancelled());
    EXPECT_EQ(io.GetSaveErrors(), std::vector<std::wstring>{L"<Speichern abgebrochen>"});
    io.ClearSaveErrors();
    EXPECT_FALSE(io.IsSaveCancelled());
  }
  {
    SCOPED_TRACE("a save that fails, into a folder that is not there");
    tcProgress running;
    EXPECT_LT(io.SaveAs(tFromUTF8(dir.file("no/such/folder/doc.nomyra")), &running), 0);
    EXPECT_GT(io.GetNumSaveErrors(), 0);
    EXPECT_FALSE(io.IsSaveCancelled());
    io.ClearSaveErrors();
  }
  io.DetachDoc();
}

// The window saves an untitled document under the read lock, so that the
// document server's requests go on reading it meanwhile: the save's marks
// on the entries it wrote (neither changed nor new any longer) leave what
// those readers read of the same entries, their class and document, as it
// was (the sanitizer build of threads reports a write of it that is not
// atomic).
TEST(NativeFile, ASaveUnderTheReadLockMarksItsEntriesWhileOthersReadThem) {
  tsRichDoc src;
  testsupport::TempDir dir;
  std::vector<tcEntry*> entries;
  for (tcLanguage* sec : {src.en, src.fr})
    for (int i = 0; i < sec->GetNumEntries(); ++i) entries.push_back(sec->GetEntry(i));
  for (tcEntry* e : entries) e->SetChanged(true, false);
  std::promise<void> reading;
  std::future<void> started = reading.get_future();
  std::atomic<bool> saved{false};
  std::atomic<int> wrong{0};
  std::thread reader([&] {
    tcReadLocker lock(src.doc.GetLock());
    reading.set_value();
    do {
      for (const tcNode* n : entries)
        if (tNodeCast<tcEntry>(n) != n || n->GetDoc() != &src.doc) ++wrong;
    } while (!saved.load());
  });
  const bool readerIn = started.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  if (readerIn) {
    tcReadLocker lock(src.doc.GetLock());
    tcHalvorFile io;
    io.AttachDoc(&src.doc);
    EXPECT_EQ(io.SaveAs(tFromUTF8(dir.file("untitled.nomyra"))), 0);
  }
  saved = true;
  reader.join();
  ASSERT_TRUE(readerIn) << "the reading thread took no read lock within 10 seconds";
  EXPECT_EQ(wrong.load(), 0) << "a reader saw another class or document";
  for (const tcEntry* e : entries) EXPECT_FALSE(e->HasChanged()) << tToUTF8(e->GetLemmaSignL());
}

TEST(NativeFile, TruncatedOrDamagedFilesAreRefusedCleanly) {
  tsRichDoc src;
  const std::vector<uint8_t> good = Bytes(src.doc);
  ASSERT_GT(good.size(), 200u);
  testsupport::TempDir dir;

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  for (size_t cut : {size_t(0), size_t(3), size_t(8), size_t(12), size_t(30), good.size() / 2, good.size() - 17,
                     good.size() - 1})
    cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + (long)cut)});
  for (size_t at : {size_t(20), good.size() / 3, good.size() - 30}) {
    std::vector<uint8_t> b = good;
    b[at] ^= 0x5A;
    cases.push_back({"flipped byte", b});
  }
  std::vector<uint8_t> newer = good;
  newer[8] = 99;
  cases.push_back({"newer version", newer});
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  cases.push_back({"trailing garbage", longer});

  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(std::string(cases[i].name) + " #" + std::to_string(i));
    const std::string file = dir.file("bad" + std::to_string(i) + ".nomyra");
    std::ofstream(file, std::ios::binary).write((const char*)cases[i].bytes.data(), (long)cases[i].bytes.size());
    tcDocument doc;
    tcHalvorFile io;
    EXPECT_LT(LoadThroughIO(tFromUTF8(file), doc, io), 0);
    ASSERT_GE(io.GetNumLoadErrors(), 1);
    EXPECT_NE(io.GetLoadError(0).find(tFromUTF8(file)), std::wstring::npos) << "names the file";
    EXPECT_EQ(doc.GetDictionary(), nullptr) << "nothing half-loaded stays";
    EXPECT_EQ(doc.GetNumSections(), 0);
  }

  tcDocument doc;
  tcHalvorFile io;
  EXPECT_LT(LoadThroughIO(tFromUTF8(dir.file("does-not-exist.nomyra")), doc, io), 0);
  EXPECT_EQ(io.GetNumLoadErrors(), 1);
}

// The checksum before the end is the common CRC-32 of every byte before the
// end mark, so files written by any version keep opening: compared with a
// bit-at-a-time computation (itself checked on the standard test string).
TEST(NativeFile, ChecksumIsTheCommonCrc32) {
  auto crc = [](const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
      c ^= p[i];
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
  };
  ASSERT_EQ(crc(reinterpret_cast<const uint8_t*>("123456789"), 9), 0xCBF43926u);
  tsRichDoc src;
  const std::vector<uint8_t> bytes = Bytes(src.doc);
  ASSERT_GT(bytes.size(), 16u);
  const size_t end = bytes.size() - 16;  // the end mark: tag, length 4, checksum
  const uint8_t* stored = bytes.data() + bytes.size() - 4;
  EXPECT_EQ((uint32_t)stored[0] | (uint32_t)stored[1] << 8 | (uint32_t)stored[2] << 16 | (uint32_t)stored[3] << 24,
            crc(bytes.data(), end));
}

TEST(NativeFile, RegistersWithItsIdentity) {
  tcIORegistry reg;
  reg.RegisterIO(kGuidHalvorFile, kHalvorFileFlags, HALVORFILE_TAG, L"Native", tAllocateHalvorFile);
  tGUID g;
  ASSERT_TRUE(reg.GetIOTypeFromTag(L"zvdict", g));
  EXPECT_EQ(tGUIDToString2(g), L"{3BF80A66-0B16-4A46-863F-57502EFE16F7}");
  EXPECT_EQ(reg.GetIOFlags(g), IOFLAG_SAVE | IOFLAG_SAVEACOPY | IOFLAG_SAVEAS | IOFLAG_OPEN | IOFLAG_FILEBASED);
  tcIO* io = reg.AllocateIO(g);
  ASSERT_NE(dynamic_cast<tcHalvorFile*>(io), nullptr);
  EXPECT_LT(io->OpenDatasource(L""), 0);
  delete io;
}

}  // namespace

namespace {

// A saved rich document at path, loaded through a fresh IO into doc.
struct tsLoaded {
  tcDocument doc;
  tcHalvorFile io;
  int result;
  explicit tsLoaded(const std::string& path) : result(LoadThroughIO(tFromUTF8(path), doc, io)) {}
  ~tsLoaded() { io.DetachDoc(); }
};

void WriteRich(const std::string& path) {
  tsRichDoc src;
  const std::vector<uint8_t> b = Bytes(src.doc);
  testsupport::WriteFile(path, std::string(b.begin(), b.end()));
}

// A process ID that no process has now.
long FreePid() {
  for (long pid = 4000000; pid > 1000; pid -= 7919)
    if (kill((pid_t)pid, 0) != 0 && errno == ESRCH) return pid;
  return 0;
}

std::string LockText(long pid) {
  return tToUTF8(tcDocumentLock::Self().sHost) + "\n" + std::to_string(pid) + "\nsomeone\n";
}

// A new entry of the given headword in the first section, and the saves of
// the IO, the document loaded at l.
void AddEntryAndSave(tsLoaded& l, const std::wstring& lemma) {
  tcEntry* added = static_cast<tcEntry*>(l.doc.AllocateElementByID(4));
  added->SetLemmaSign(lemma);
  l.doc.GetSection(0)->InsertEntry(added);
  std::vector<tcEntry*> saved;
  ASSERT_EQ(l.io.Save(saved), 0) << (l.io.GetNumSaveErrors() ? tToUTF8(l.io.GetSaveError(0)) : "");
}

// The temporary a program killed while it made the lock file left beside
// it goes at the next lock taken there; the lock is taken all the same.
TEST(NativeFileSharing, ALockFilesTemporaryLeftByAKilledProgramGoesAtTheNextLock) {
  testsupport::TempDir dir;
  const std::string file = dir.file("doc.nomyra");
  WriteRich(file);
  const std::wstring lock = tcDocumentLock::LockPathFor(tFromUTF8(file));
  int pipeFds[2];
  ASSERT_EQ(0, pipe(pipeFds));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Killed between making its temporary and taking it away.
    std::string name = tToUTF8(tSavingNameBeside(lock));
    const int fd = mkstemp(name.data());
    const bool ok = fd >= 0 && write(pipeFds[1], name.data(), name.size()) == (ssize_t)name.size();
    _exit(ok ? 0 : 1);
  }
  close(pipeFds[1]);
  std::string left;
  char buf[4096];
  for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) left.append(buf, (size_t)n);
  close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(0u, left.rfind(dir.path() + "/.", 0)) << left;
  ASSERT_TRUE(std::filesystem::exists(left));
  tcDocumentLock held;
  ASSERT_TRUE(held.Acquire(tFromUTF8(file)));
  EXPECT_FALSE(std::filesystem::exists(left)) << "the killed program's temporary stayed";
  held.Release();
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string(), "doc.nomyra") << "left beside the document";
}

TEST(NativeFileSharing, ASecondProgramOpensReadOnlyUntilOpenAnyway) {
  testsupport::TempDir dir;
  const std::string file = dir.file("doc.nomyra");
  WriteRich(file);
  const std::string lock = tToUTF8(tcDocumentLock::LockPathFor(tFromUTF8(file)));
  EXPECT_EQ(lock, dir.file(".doc.nomyra.nomyra-lock"));

  // A live process of this host (process 1 always runs) holds the file.
  testsupport::WriteFile(lock, LockText(1));
  {
    tsLoaded a(file);
    ASSERT_EQ(a.result, 0);
    ASSERT_TRUE(a.io.IsReadOnly());
    ASSERT_NE(a.io.LockedBy(), nullptr);
    EXPECT_EQ(a.io.LockedBy()->nPid, 1);
    EXPECT_EQ(a.io.LockedBy()->sUser, L"someone");
    const std::string before = testsupport::ReadFile(file);
    std::vector<tcEntry*> saved;
    EXPECT_LT(a.io.Save(saved), 0);
    EXPECT_TRUE(a.io.NeedsAnotherName());
    EXPECT_NE(a.io.GetSaveError(0).find(L"read-only"), std::wstring::npos);
    EXPECT_EQ(testsupport::ReadFile(file), before);
    a.io.ClearSaveErrors();
    // Nor under its own name by Save As.
    EXPECT_LT(a.io.SaveAs(tFromUTF8(file)), 0);
    EXPECT_TRUE(a.io.NeedsAnotherName());
    EXPECT_EQ(testsupport::ReadFile(file), before);
    a.io.ClearSaveErrors();
    a.io.OpenAnyway();
    EXPECT_FALSE(a.io.IsReadOnly());
    EXPECT_EQ(a.io.Save(saved), 0);
    tsDocumentLockOwner owner;
    ASSERT_TRUE(tcDocumentLock::ReadOwner(tFromUTF8(lock), owner));
    EXPECT_EQ(owner.nPid, (long)getpid());
  }
  EXPECT_NE(access(lock.c_str(), F_OK), 0) << "the lock goes with the document";

  // A lock whose process is gone is stale: taken over, the file opens for editing.
  const long gone = FreePid();
  ASSERT_NE(gone, 0);
  testsupport::WriteFile(lock, LockText(gone));
  tsLoaded b(file);
  ASSERT_EQ(b.result, 0);
  EXPECT_FALSE(b.io.IsReadOnly());
  EXPECT_EQ(b.io.LockedBy(), nullptr);
  tsDocumentLockOwner owner;
  ASSERT_TRUE(tcDocumentLock::ReadOwner(tFromUTF8(lock), owner));
  EXPECT_EQ(owner.nPid, (long)getpid());
}

// A lock a crashed program left names a process number that, after a
// restart, another process may have: that process started long after the
// lock was written, so the lock is stale and taken over; a lock that
// process wrote (not older than it) is live and the file opens read-only.
TEST(NativeFileSharing, ALockWhoseNumberAYoungerProcessHasIsStale) {
  testsupport::TempDir dir;
  const std::string file = dir.file("doc.nomyra");
  WriteRich(file);
  const std::string lock = tToUTF8(tcDocumentLock::LockPathFor(tFromUTF8(file)));
  const struct {
    const char* what;
    long long writtenSecondsAgo;
    bool readOnly;
  } cases[] = {
      {"written before the process started, by hours", 3 * 3600, false},
      {"written while the process runs", 0, true},
  };
  // A process of this host started now (a copy of this one), which tells
  // its number and runs until the test closes its pipe.
  int ready[2], end[2];
  ASSERT_EQ(0, ::pipe(ready));
  ASSERT_EQ(0, ::pipe(end));
  const bool ended = testsupport::AlongsideAChildProcess(
      [&] {
        ::close(ready[0]);
        ::close(end[1]);
        const pid_t self = ::getpid();
        if (::write(ready[1], &self, sizeof self) != (ssize_t)sizeof self) return false;
        char c;
        return ::read(end[0], &c, 1) == 0;
      },
      [&] {
        ::close(ready[1]);
        ::close(end[0]);
        pid_t child = 0;
        const bool told = ::read(ready[0], &child, sizeof child) == (ssize_t)sizeof child;
        ::close(ready[0]);
        EXPECT_TRUE(told) << "the child process told its number";
        for (const auto& c : cases) {
          if (!told) break;
          SCOPED_TRACE(c.what);
          testsupport::WriteFile(lock, LockText(child));
          const time_t then = ::time(nullptr) - c.writtenSecondsAgo;
          const struct timeval times[2] = {{then, 0}, {then, 0}};
          EXPECT_EQ(0, ::utimes(lock.c_str(), times));
          {
            tsLoaded l(file);
            EXPECT_EQ(l.result, 0);
            EXPECT_EQ(c.readOnly, l.io.IsReadOnly());
            tsDocumentLockOwner owner;
            EXPECT_TRUE(tcDocumentLock::ReadOwner(tFromUTF8(lock), owner));
            EXPECT_EQ(owner.nPid, c.readOnly ? (long)child : (long)getpid());
          }
          // The live lock stays with its program when the read-only copy closes.
          EXPECT_EQ(c.readOnly, access(lock.c_str(), F_OK) == 0);
        }
        ::close(end[1]);
      },
      30);
  EXPECT_TRUE(ended) << "the child process ended within 30 s";
}

TEST(NativeFileSharing, AFileChangedOnDiskIsNotOverwrittenUnasked) {
  testsupport::TempDir dir;
  const std::string file = dir.file("doc.nomyra");
  WriteRich(file);
  tsLoaded first(file), second(file);
  ASSERT_EQ(first.result, 0);
  ASSERT_EQ(second.result, 0);
  // The second copy adds an entry and saves; the first must not overwrite it.
  ASSERT_NO_FATAL_FAILURE(AddEntryAndSave(second, L"added elsewhere"));
  std::vector<tcEntry*> saved;
  const std::string theirs = testsupport::ReadFile(file);
  EXPECT_LT(first.io.Save(saved), 0);
  EXPECT_TRUE(first.io.ChangedOnDisk());
  EXPECT_FALSE(first.io.NeedsAnotherName());
  EXPECT_EQ(testsupport::ReadFile(file), theirs);
  // Asked and confirmed: overwritten once, then saved as usual.
  first.io.AllowOverwriteOnce();
  EXPECT_EQ(first.io.Save(saved), 0);
  EXPECT_FALSE(first.io.ChangedOnDisk());
  EXPECT_EQ(first.io.Save(saved), 0);
  // A file only touched (same bytes, a new time) is no change.
  struct timespec times[2] = {{0, UTIME_NOW}, {12345, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_EQ(first.io.Save(saved), 0);
}

// What a second program sees of the lock of the document at path: a forked
// process takes the lock as the program's IO does at load. 0: it got it (the
// file was free), 1: this process holds it, 2: someone else, -1: no answer
// within 10 s.
int SecondProgramSees(const std::string& path) {
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    tsDocumentLockOwner holder;
    int code;
    {
      tcDocumentLock lock;
      code = lock.Acquire(tFromUTF8(path), &holder) ? 0 : holder.nPid == (long)parent ? 1 : 2;
    }
    _exit(code);
  }
  for (int i = 0; i < 1000; ++i) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(10000);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return -1;
}

// However this program came to hold a document (another window on the same
// file, a Save As, a path through a symbolic link or spelled otherwise), a
// second program is told the file is open here, and the lock file goes only
// with the last of this program's holders.
TEST(NativeFileSharing, TheLockHoldsWhileAnyWindowHasTheFile) {
  struct Case {
    const char* name;
    // Opens and saves as the case says; holders keep the copies open; the
    // path the second program opens is returned.
    std::function<std::string(testsupport::TempDir&, const std::string& file,
                              std::vector<std::unique_ptr<tsLoaded>>& holders)>
        hold;
  };
  auto open = [](std::vector<std::unique_ptr<tsLoaded>>& holders, const std::string& path) {
    holders.push_back(std::make_unique<tsLoaded>(path));
    EXPECT_EQ(holders.back()->result, 0);
    return holders.back().get();
  };
  const std::vector<Case> cases = {
      {"opened here",
       [&](testsupport::TempDir&, const std::string& file, std::vector<std::unique_ptr<tsLoaded>>& h) {
         open(h, file);
         return file;
       }},
      {"saved under a new name",
       [&](testsupport::TempDir& dir, const std::string& file, std::vector<std::unique_ptr<tsLoaded>>& h) {
         EXPECT_EQ(open(h, file)->io.SaveAs(tFromUTF8(dir.file("new.nomyra"))), 0);
         return dir.file("new.nomyra");
       }},
      {"saved under its own name spelled otherwise",
       [&](testsupport::TempDir& dir, const std::string& file, std::vector<std::unique_ptr<tsLoaded>>& h) {
         EXPECT_EQ(open(h, file)->io.SaveAs(tFromUTF8(dir.path() + "/./doc.nomyra")), 0);
         return file;
       }},
      {"opened twice, one copy closed",
       [&](testsupport::TempDir&, const std::string& file, std::vector<std::unique_ptr<tsLoaded>>& h) {
         open(h, file);
         open(h, file);
         h.erase(h.begin());
         return file;
       }},
      {"opened through a link, asked by name",
       [&](testsupport::TempDir& dir, const std::string& file, std::vector<std::unique_ptr<tsLoaded>>& h) {
         EXPECT_EQ(symlink("doc.nomyra", dir.file("link.nomyra").c_str()), 0);
         open(h, dir.file("link.nomyra"));
         return file;
       }},
      {"opened by name, asked through a link",
       [&](testsupport::TempDir& dir, const std::string& file, std::vector<std::unique_ptr<tsLoaded>>& h) {
         EXPECT_EQ(symlink(file.c_str(), dir.file("link.nomyra").c_str()), 0);
         open(h, file);
         return dir.file("link.nomyra");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const std::string file = dir.file("doc.nomyra");
    WriteRich(file);
    std::string asked;
    {
      std::vector<std::unique_ptr<tsLoaded>> holders;
      asked = c.hold(dir, file, holders);
      for (const auto& h : holders) EXPECT_FALSE(h->io.IsReadOnly());
      EXPECT_EQ(SecondProgramSees(asked), 1) << "the second program is not told the file is open here";
    }
    EXPECT_EQ(SecondProgramSees(asked), 0) << "the lock outlived the last window on the file";
    EXPECT_NE(access(tToUTF8(tcDocumentLock::LockPathFor(tFromUTF8(asked))).c_str(), F_OK), 0);
  }
}

// A file another program has open is written over neither by Save As nor by
// a copy (the export command's fresh IO), under any name that reaches it.
TEST(NativeFileSharing, AFileOpenInAnotherProgramIsNotWrittenOver) {
  testsupport::TempDir dir;
  const std::string file = dir.file("theirs.nomyra");
  WriteRich(file);
  ASSERT_EQ(symlink("theirs.nomyra", dir.file("link.nomyra").c_str()), 0);
  const std::string theirs = testsupport::ReadFile(file);
  // A live process of this host (process 1 always runs) holds the file.
  testsupport::WriteFile(tToUTF8(tcDocumentLock::LockPathFor(tFromUTF8(file))), LockText(1));
  WriteRich(dir.file("mine.nomyra"));
  tsLoaded mine(dir.file("mine.nomyra"));
  ASSERT_EQ(mine.result, 0);
  struct Way {
    const char* name;
    std::function<int(const std::wstring&)> write;
  };
  const std::vector<Way> ways = {
      {"Save As", [&](const std::wstring& to) { return mine.io.SaveAs(to); }},
      {"a copy", [&](const std::wstring& to) {
         tcHalvorFile copy;
         copy.AttachDoc(&mine.doc);
         const int r = copy.ExportDictionary(to, SExportOptions());
         const std::wstring error = copy.GetNumSaveErrors() ? copy.GetSaveError(0) : std::wstring();
         copy.DetachDoc();
         EXPECT_NE(error.find(L"open in another program"), std::wstring::npos) << tToUTF8(error);
         return r;
       }},
  };
  for (const Way& way : ways)
    for (const char* name : {"theirs.nomyra", "link.nomyra"}) {
      SCOPED_TRACE(std::string(way.name) + " onto " + name);
      EXPECT_LT(way.write(tFromUTF8(dir.file(name))), 0);
      EXPECT_EQ(testsupport::ReadFile(file), theirs);
      EXPECT_EQ(mine.io.GetDatasource(), tFromUTF8(dir.file("mine.nomyra")));
    }
}

// Programs that take one lock at the same moment: exactly one of them gets
// it, whether the lock file is missing, left by a process that is gone, or
// empty (cut short). Eight processes race per round, started together.
TEST(NativeFileSharing, ProgramsRacingForALockNeverBothGetIt) {
  const long gone = FreePid();
  ASSERT_NE(gone, 0);
  struct Start {
    const char* name;
    std::string lockText;  // "-": no lock file
  };
  const std::vector<Start> starts = {{"no lock file", "-"}, {"a stale lock", LockText(gone)}, {"an empty lock", ""}};
  constexpr int kPrograms = 8, kRounds = 25;
  for (const Start& start : starts) {
    SCOPED_TRACE(start.name);
    testsupport::TempDir dir;
    const std::string file = dir.file("doc.nomyra");
    WriteRich(file);
    const std::string lock = tToUTF8(tcDocumentLock::LockPathFor(tFromUTF8(file)));
    int doubled = 0;
    for (int round = 0; round < kRounds; ++round) {
      unlink(lock.c_str());
      if (start.lockText != "-") testsupport::WriteFile(lock, start.lockText);
      // go: closed to start the programs; answers: one byte each; done: closed to let them end.
      int go[2], answers[2], done[2];
      ASSERT_EQ(pipe(go), 0);
      ASSERT_EQ(pipe(answers), 0);
      ASSERT_EQ(pipe(done), 0);
      std::vector<pid_t> children;
      for (int i = 0; i < kPrograms; ++i) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          close(go[1]);
          close(answers[0]);
          close(done[1]);
          char c;
          (void)!read(go[0], &c, 1);
          tcDocumentLock l;
          const char got = l.Acquire(tFromUTF8(file)) ? 'y' : 'n';
          (void)!write(answers[1], &got, 1);
          (void)!read(done[0], &c, 1);
          _exit(0);
        }
        children.push_back(child);
      }
      close(go[0]);
      close(answers[1]);
      close(done[0]);
      close(go[1]);
      int winners = 0, heard = 0;
      while (heard < kPrograms) {
        pollfd p{answers[0], POLLIN, 0};
        if (poll(&p, 1, 10000) != 1) break;
        char c;
        if (read(answers[0], &c, 1) != 1) break;
        ++heard;
        winners += c == 'y';
      }
      close(done[1]);
      close(answers[0]);
      for (pid_t child : children) {
        bool reaped = false;
        for (int i = 0; i < 1000 && !reaped; ++i) {
          reaped = waitpid(child, nullptr, WNOHANG) == child;
          if (!reaped) usleep(10000);
        }
        if (!reaped) {
          kill(child, SIGKILL);
          waitpid(child, nullptr, 0);
        }
      }
      ASSERT_EQ(heard, kPrograms) << "not every program answered within 10 s";
      EXPECT_GE(winners, 1) << "round " << round << ": nobody got the lock";
      doubled += winners > 1;
    }
    EXPECT_EQ(doubled, 0) << "rounds in which two programs both got the lock, of " << kRounds;
  }
}

// Another program saves over the file while this one is opening it (between
// the open's two steps): the copy opened is the one from before, so saving it
// must not overwrite the other program's file unasked.
TEST(NativeFileSharing, AFileSavedOverWhileOpeningIsNotOverwrittenUnasked) {
  testsupport::TempDir dir;
  const std::string file = dir.file("doc.nomyra");
  WriteRich(file);
  tcDocument doc;
  tcHalvorFile io;
  io.AttachDoc(&doc);
  ASSERT_GT(io.OpenDatasource(tFromUTF8(file)), 0);
  int percent = 0;
  ASSERT_EQ(io.LoadDictionary(percent), 1) << "the first step opens the file";
  {
    tsLoaded other(file);
    ASSERT_EQ(other.result, 0);
    ASSERT_NO_FATAL_FAILURE(AddEntryAndSave(other, L"saved meanwhile"));
  }
  const std::string theirs = testsupport::ReadFile(file);
  ASSERT_EQ(io.LoadDictionary(percent), 0);
  std::vector<tcEntry*> saved;
  EXPECT_LT(io.Save(saved), 0);
  EXPECT_TRUE(io.ChangedOnDisk());
  EXPECT_EQ(testsupport::ReadFile(file), theirs);
  io.DetachDoc();
}

// A lock file that is no ordinary file (a pipe, a link to a file elsewhere)
// is neither waited on nor written through: the lock is taken at once, the
// link's target stays as it was, and the lock file is an ordinary one.
TEST(NativeFileSharing, ALockFileThatIsNoFileIsReplaced) {
  struct Case {
    const char* name;
    std::function<void(const std::string& lock, const std::string& elsewhere)> make;
  };
  const std::vector<Case> cases = {
      {"a pipe", [](const std::string& lock, const std::string&) { ASSERT_EQ(mkfifo(lock.c_str(), 0644), 0); }},
      {"a link", [](const std::string& lock, const std::string& elsewhere) {
         ASSERT_EQ(symlink(elsewhere.c_str(), lock.c_str()), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const std::string file = dir.file("doc.nomyra"), elsewhere = dir.file("notes.txt");
    WriteRich(file);
    testsupport::WriteFile(elsewhere, "keep me\n");
    const std::string lock = tToUTF8(tcDocumentLock::LockPathFor(tFromUTF8(file)));
    ASSERT_NO_FATAL_FAILURE(c.make(lock, elsewhere));
    tcDocumentLock l;
    auto taken = std::async(std::launch::async, [&] { return l.Acquire(tFromUTF8(file)); });
    if (taken.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      const int fd = open(lock.c_str(), O_WRONLY | O_NONBLOCK);  // lets a wait on the pipe end
      if (fd >= 0) close(fd);
      taken.wait();
      FAIL() << "taking the lock still waited after 10 s";
    }
    EXPECT_TRUE(taken.get());
    EXPECT_EQ(testsupport::ReadFile(elsewhere), "keep me\n");
    struct stat st;
    ASSERT_EQ(lstat(lock.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    tsDocumentLockOwner owner;
    ASSERT_TRUE(tcDocumentLock::ReadOwner(tFromUTF8(lock), owner));
    EXPECT_EQ(owner.nPid, (long)getpid());
  }
}

// A program that ended in the middle of saving the file (as one killed
// does: no clean-up) left its temporary beside it; opening the file clears
// it, and the file opens as it was before that save.
TEST(NativeFileSaving, OpeningAFileClearsWhatAKilledSaveOfItLeft) {
  testsupport::TempDir dir;
  const std::string file = dir.file("doc.nomyra");
  WriteRich(file);
  const std::string before = testsupport::ReadFile(file);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::wstring error;
    tWriteFileAtomicallyWith(
        tFromUTF8(file),
        [](int fd) {
          (void)!write(fd, "half", 4);
          _exit(0);  // gone in the middle, as if killed
          return true;
        },
        error);
    _exit(1);
  }
  int status = -1;
  for (int i = 0; i < 1000 && waitpid(child, &status, WNOHANG) != child; ++i) usleep(10000);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the saving program did not end within 10 s";
  const auto hidden = [&] {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      n += e.path().filename().string().rfind(".doc.nomyra.saving-", 0) == 0;
    return n;
  };
  ASSERT_EQ(hidden(), 1u);
  EXPECT_EQ(testsupport::ReadFile(file), before);
  tsLoaded a(file);
  EXPECT_EQ(a.result, 0);
  EXPECT_EQ(hidden(), 0u);
}

TEST(NativeFileSaving, ReadOnlyFilesAreRefusedAndStaleTemporariesRemoved) {
  testsupport::TempDir dir;
  const std::string file = dir.file("doc.nomyra");
  WriteRich(file);
  const std::string stale = dir.file(".doc.nomyra.saving-Ab12Cd"), fresh = dir.file(".doc.nomyra.saving-Xy34Zw"),
                    other = dir.file(".notes.saving.txt");
  for (const std::string& f : {stale, fresh, other}) testsupport::WriteFile(f, "partial");
  struct timespec old[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, stale.c_str(), old, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), old, 0), 0);

  tsLoaded a(file);
  ASSERT_EQ(a.result, 0);
  std::vector<tcEntry*> saved;
  ASSERT_EQ(a.io.Save(saved), 0);
  EXPECT_NE(access(stale.c_str(), F_OK), 0) << "left by a save killed before this process started";
  EXPECT_EQ(access(fresh.c_str(), F_OK), 0) << "newer than this process: perhaps a save under way";
  EXPECT_EQ(access(other.c_str(), F_OK), 0) << "not a temporary of ours";

  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  const std::string before = testsupport::ReadFile(file);
  EXPECT_LT(a.io.Save(saved), 0);
  EXPECT_TRUE(a.io.NeedsAnotherName());
  EXPECT_NE(a.io.GetSaveError(0).find(L"read-only"), std::wstring::npos);
  EXPECT_EQ(testsupport::ReadFile(file), before);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  // Save As elsewhere still works.
  EXPECT_EQ(a.io.SaveAs(tFromUTF8(dir.file("copy.nomyra"))), 0);
}

// The names in a folder but "." and "..".
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A save through symbolic links writes the file they lead to and keeps the
// links; the file keeps its owner and group. A name that is a folder or a
// pipe is no file to replace: the save is refused and the name left as it is.
TEST(NativeFileSaving, LinksOwnersAndOtherKindsOfNameAreKept) {
  testsupport::TempDir dir;
  ASSERT_EQ(mkdir(dir.file("real").c_str(), 0755), 0);
  const std::string file = dir.file("real/doc.nomyra");
  WriteRich(file);
  // A relative link, and a link to that link.
  ASSERT_EQ(symlink("real/doc.nomyra", dir.file("link.nomyra").c_str()), 0);
  ASSERT_EQ(symlink(dir.file("link.nomyra").c_str(), dir.file("link2.nomyra").c_str()), 0);
  const bool root = geteuid() == 0;
  if (root) ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
  struct stat before;
  ASSERT_EQ(stat(file.c_str(), &before), 0);

  for (const char* through : {"real/doc.nomyra", "link.nomyra", "link2.nomyra"}) {
    SCOPED_TRACE(through);
    const std::string lemma = std::string("saved through ") + through;
    {
      tsLoaded a(dir.file(through));
      ASSERT_EQ(a.result, 0);
      ASSERT_NO_FATAL_FAILURE(AddEntryAndSave(a, tFromUTF8(lemma)));
    }
    struct stat st;
    ASSERT_EQ(lstat(dir.file("link.nomyra").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link became a file";
    ASSERT_EQ(lstat(dir.file("link2.nomyra").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link became a file";
    tsLoaded b(file);
    ASSERT_EQ(b.result, 0);
    bool found = false;
    for (int i = 0; i < b.doc.GetSection(0)->GetNumEntries(); ++i)
      found = found || b.doc.GetSection(0)->GetEntry(i)->GetLemmaSign() == lemma;
    EXPECT_TRUE(found) << "the file the link leads to was not written";
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(st.st_uid, before.st_uid) << "the file changed its owner";
    EXPECT_EQ(st.st_gid, before.st_gid) << "the file changed its group";
  }
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"link.nomyra", "link2.nomyra", "real"}));
  EXPECT_EQ(Names(dir.file("real")), (std::vector<std::string>{"doc.nomyra"})) << "temporaries or locks left";

  // Names that are no file.
  ASSERT_EQ(mkdir(dir.file("folder.nomyra").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(dir.file("pipe.nomyra").c_str(), 0644), 0);
  struct Target {
    const char* name;
    mode_t type;
  };
  for (const Target& t : {Target{"folder.nomyra", S_IFDIR}, Target{"pipe.nomyra", S_IFIFO}}) {
    SCOPED_TRACE(t.name);
    tsLoaded a(file);
    ASSERT_EQ(a.result, 0);
    EXPECT_LT(a.io.SaveAs(tFromUTF8(dir.file(t.name))), 0);
    ASSERT_GE(a.io.GetNumSaveErrors(), 1);
    EXPECT_NE(a.io.GetSaveError(0).find(tFromUTF8(dir.file(t.name))), std::wstring::npos) << "names it";
    EXPECT_TRUE(a.io.NeedsAnotherName());
    EXPECT_EQ(a.io.GetDatasource(), tFromUTF8(file));
    struct stat st;
    ASSERT_EQ(lstat(dir.file(t.name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, t.type) << "the name was replaced";
  }
}

// A file with other names (hard links) is saved at the name written to:
// the document's own save and a copy alike replace that name's file, the
// other names keep the file as it was, and the save's warning says so.
TEST(NativeFileSaving, AFileWithAnotherNameIsSavedAtItsNameAndTheUserIsTold) {
  struct Case {
    const char* what;
    bool copy;  // a copy written over the linked file; else the document's save
  };
  for (const Case& c : {Case{"the document's save", false}, Case{"a copy", true}}) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const std::string file = dir.file("doc.nomyra"), target = c.copy ? dir.file("copy.nomyra") : file,
                      other = dir.file("other.nomyra");
    WriteRich(file);
    if (c.copy) WriteRich(target);
    ASSERT_EQ(link(target.c_str(), other.c_str()), 0);
    const std::string before = testsupport::ReadFile(other);
    tsLoaded a(file);
    ASSERT_EQ(a.result, 0);
    tcEntry* added = static_cast<tcEntry*>(a.doc.AllocateElementByID(4));
    added->SetLemmaSign(L"saved at one name");
    a.doc.GetSection(0)->InsertEntry(added);
    std::vector<tcEntry*> saved;
    const int r = c.copy ? a.io.ExportDictionary(tFromUTF8(target), SExportOptions(), nullptr) : a.io.Save(saved);
    ASSERT_EQ(r, 0) << (a.io.GetNumSaveErrors() ? tToUTF8(a.io.GetSaveError(0)) : "");
    ASSERT_EQ(a.io.GetNumSaveErrors(), 1);
    EXPECT_EQ(a.io.GetSaveError(0), tHardLinksLeftNotice(tFromUTF8(target), 1));
    EXPECT_EQ(testsupport::ReadFile(other), before) << "the other name lost its file";
    tsLoaded b(target);
    ASSERT_EQ(b.result, 0);
    EXPECT_EQ(b.doc.GetSection(0)->GetNumEntries(), a.doc.GetSection(0)->GetNumEntries()) << "not saved";
  }
}

// Opening a name that is no document file fails with a load error naming
// it, at once: a pipe without a writer is not waited on.
TEST(NativeFile, NamesThatAreNoFileAreRefused) {
  testsupport::TempDir dir;
  ASSERT_EQ(mkdir(dir.file("folder.nomyra").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(dir.file("pipe.nomyra").c_str(), 0644), 0);
  for (const char* name : {"folder.nomyra", "pipe.nomyra"}) {
    SCOPED_TRACE(name);
    const std::string path = dir.file(name);
    tcDocument doc;
    tcHalvorFile io;
    auto load = std::async(std::launch::async, [&] { return LoadThroughIO(tFromUTF8(path), doc, io); });
    if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Let a load waiting on the pipe go before failing.
      const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
      load.wait();
      FAIL() << "the load still waited after 10 s";
    }
    EXPECT_LT(load.get(), 0);
    ASSERT_EQ(io.GetNumLoadErrors(), 1);
    EXPECT_NE(io.GetLoadError(0).find(tFromUTF8(path)), std::wstring::npos) << "names it";
    EXPECT_NE(io.GetLoadError(0).find(L"not a Nomyra document file"), std::wstring::npos)
        << tToUTF8(io.GetLoadError(0));
    EXPECT_EQ(doc.GetDictionary(), nullptr);
  }
}

// The file is written on a thread of its own while the document is encoded:
// a write that fails part way through a large save (here at the file size
// limit, megabytes in) fails the save with the system's reason; the file
// saved over and the entries' marks stay as they were, nothing is left
// beside it, and the next save writes the whole file.
TEST(NativeFileSaving, AWriteFailingPartWayFailsTheSaveAndKeepsTheOldFile) {
  tsRichDoc src;
  AddManyEntries(src, 40000);
  testsupport::TempDir dir;
  const std::string file = dir.file("doc.nomyra");
  testsupport::WriteFile(file, "old content");
  tcHalvorFile io;
  io.AttachDoc(&src.doc);
  ASSERT_GT(io.OpenDatasource(tFromUTF8(file)), 0);
  src.bank1->ClearEditedFlags();
  src.bank1->SetChanged(true, false);

  struct rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  struct rlimit small = before;
  small.rlim_cur = 3u << 20;
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::vector<tcEntry*> saved;
  const int r = io.Save(saved);
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, oldHandler);

  EXPECT_LT(r, 0);
  ASSERT_GT(io.GetNumSaveErrors(), 0);
  EXPECT_NE(io.GetSaveError(0).find(tFromUTF8(strerror(EFBIG))), std::wstring::npos) << tToUTF8(io.GetSaveError(0));
  EXPECT_EQ(testsupport::ReadFile(file), "old content");
  EXPECT_TRUE(saved.empty());
  EXPECT_TRUE(src.bank1->HasChanged());
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".saving-"), std::string::npos) << "left behind: " << e.path();

  io.ClearSaveErrors();
  ASSERT_EQ(io.Save(saved), 0) << (io.GetNumSaveErrors() ? tToUTF8(io.GetSaveError(0)) : "");
  const std::string written = testsupport::ReadFile(file);
  const std::vector<uint8_t> bytes = Bytes(src.doc);
  EXPECT_TRUE(written.size() == bytes.size() && std::memcmp(written.data(), bytes.data(), bytes.size()) == 0);
}

// A save whose program dies part way (a process killed by the file size
// limit at a given byte of the new file, as by a crash: no error path runs)
// leaves the whole old file under the name, and one that gets past its last
// byte the whole new file: never a mix nor a file cut short, whichever of the
// file's windows, syncs behind or its end the program died in.
TEST(NativeFileSaving, ASaveKilledPartWayLeavesTheOldFileOrTheNew) {
  // The saving child is forked from a program with threads and starts
  // threads of its own, which ThreadSanitizer's runtime does not support:
  // it ends such a child itself.
  if (testsupport::kThreadSanitizer) GTEST_SKIP() << "ThreadSanitizer ends a forked child that starts threads";
  tsRichDoc src;
  AddManyEntries(src, 40000);
  testsupport::TempDir dir;
  const std::string file = dir.file("doc.nomyra");
  ASSERT_NO_FATAL_FAILURE(SaveThroughIO(src.doc, tFromUTF8(file)));
  const std::string old = testsupport::ReadFile(file);
  AddManyEntries(src, 2000);
  const std::vector<uint8_t> bytes = Bytes(src.doc);
  const std::string made(bytes.begin(), bytes.end());
  ASSERT_GT(made.size(), 3u << 20) << "the file spans several windows and syncs behind";
  ASSERT_NE(made, old);
  // Where the new file's writing dies: its first byte, inside the first
  // window, at the second window's first byte, in the middle, at its last
  // byte; and past the end, where the save completes.
  const std::vector<rlim_t> limits = {0, 100000, 1u << 20, (rlim_t)made.size() / 2, (rlim_t)made.size() - 1,
                                      (rlim_t)made.size() + 1};
  for (rlim_t limit : limits) {
    SCOPED_TRACE("the file size limit " + std::to_string(limit) + " of " + std::to_string(made.size()));
    testsupport::WriteFile(file, old);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      struct rlimit small;
      getrlimit(RLIMIT_FSIZE, &small);
      small.rlim_cur = limit;
      signal(SIGXFSZ, SIG_DFL);
      if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(3);
      std::wstring error;
      _exit(tHalvorFileSave(src.doc, tFromUTF8(file), error) ? 0 : 1);
    }
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 3000 && !ended; ++i) {
      ended = waitpid(child, &status, WNOHANG) == child;
      if (!ended) usleep(10000);
    }
    if (!ended) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    ASSERT_TRUE(ended) << "the saving program did not end within 30 s";
    const std::string now = testsupport::ReadFile(file);
    if (limit > made.size()) {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
      EXPECT_TRUE(now == made) << "the new file, whole: " << now.size() << " bytes";
    } else {
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "killed while writing; status " << status;
      EXPECT_TRUE(now == old) << "the old file, whole: " << now.size() << " bytes of " << old.size();
    }
    tcDocument doc;
    tcHalvorFile in;
    EXPECT_EQ(LoadThroughIO(tFromUTF8(file), doc, in), 0);
  }
}

TEST(NativeFileSaving, AnUnwritableFolderSaysSo) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  testsupport::TempDir dir;
  const std::string sub = dir.file("ro");
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  const std::string file = sub + "/doc.nomyra";
  WriteRich(file);
  tsLoaded a(file);
  ASSERT_EQ(a.result, 0);
  ASSERT_EQ(chmod(sub.c_str(), 0555), 0);
  std::vector<tcEntry*> saved;
  EXPECT_LT(a.io.Save(saved), 0);
  EXPECT_TRUE(a.io.NeedsAnotherName());
  EXPECT_NE(a.io.GetSaveError(0).find(L"cannot be written"), std::wstring::npos);
  chmod(sub.c_str(), 0755);
}

}  // namespace
