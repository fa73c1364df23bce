// A client that sends what the program's own client never would, in raw
// requests as the protocol lets anyone send them, to the server of a
// database document on each product: a save of an entry it does not hold,
// check-outs of IDs that name no entry (one that does not exist, a node
// inside an entry, 0, past the IDs' range, negative, not a number), new
// entries under IDs past those any store hands out or that name a node of
// another entry, records whose nodes take another entry's IDs, records
// that cannot be read. (A new entry under an unused ID within the range is
// his to make: a client keeps the IDs it was handed across logons.) Each is refused, with nothing stored in the database or
// the served document, and another session hears of nothing; the server
// goes on serving both.
#include "network/ui/ServedDatabaseFixture.h"

#include <functional>
#include <string>
#include <vector>

#include "fendcore/io/NodeStream.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
#include "storage/MariaDbSuite.h"
#include "storage/PgServer.h"

namespace hostile_requests {

using namespace dbtest;
using namespace served_db;

class HostileServed : public tcServedDatabaseFixture {
 protected:
  static std::wstring Prefix() { return L"hq_"; }

  // The entry's record as a client writes it: the entry (ID id, headword
  // as stored where it is one) with one sense of ID senseID noted so.
  std::string Record(uint32_t id, uint32_t senseID, const std::string& note) {
    tcDocument client;
    client.GetDTD()->CopyFrom(*m_doc.GetDTD());
    tcNode* e = client.AllocateElementWithID(client.GetDTD()->GetElementByID(4), id);
    const tcEntry* stored = EntryOf(id);
    e->SetAttributeSByID(1, stored ? stored->GetAttributeSByID(1) : L"sent");
    tcNode* sense = client.AllocateElementWithID(client.GetDTD()->GetElementByID(5), senseID);
    sense->SetAttributeSByID(3, tFromUTF8(note));
    e->AddChildLast(sense);
    std::wstring hex;
    EXPECT_TRUE(tWriteNodeToHex(e, true, hex));
    tDeleteNode(e);
    return tToUTF8(hex);
  }
  // The served entries as records: what the served document holds of them.
  std::wstring Served() {
    std::wstring all;
    for (uint32_t id : {100u, 101u, 102u, 200u}) {
      std::wstring hex;
      if (tcEntry* e = EntryOf(id)) tWriteNodeToHex(e, true, hex);
      all += std::to_wstring(id) + L":" + hex + L"\n";
    }
    return all + std::to_wstring(m_doc.GetSection(0)->GetNumEntries());
  }
  void EveryOutOfOrderRequestIsRefused();
};

void HostileServed::EveryOutOfOrderRequestIsRefused() {
  HostileServed& t = *this;
  const std::string bob = t.Logon("bob");
  const std::string watcher = tToUTF8(t.AuthResult("anna", "secret").get<std::wstring>(L"authsessionid", L""));
  ASSERT_FALSE(bob.empty());
  ASSERT_FALSE(watcher.empty());
  bool invalidated = false;
  for (uint32_t id : {100u, 101u, 102u, 200u}) ASSERT_TRUE(t.m_io.LoadEntry(t.EntryOf(id), invalidated));
  const uint32_t sense101 = t.EntryOf(101)->GetChild(0)->GetID();
  const uint32_t sense102 = t.EntryOf(102)->GetChild(0)->GetID();
  // IDs the server hands bob for his new nodes.
  const tcPTree given = t.Result("io.AssignIDs", t.With(bob, "\"Num\":\"2\""));
  std::vector<uint32_t> ids;
  for (const auto& kv : given.get_child(L"IDs", tcPTree())) ids.push_back(tStringToID(kv.second.data()));
  ASSERT_EQ(2u, ids.size());
  auto changed = [](const std::string& id, const std::string& data) {
    return "\"New\":[],\"Changed\":[{\"NodeID\":\"" + id + "\",\"NodeData\":\"" + data + "\"}]";
  };
  auto fresh = [](const std::string& id, const std::string& data) {
    return "\"Changed\":[],\"New\":[{\"NodeID\":\"" + id + "\",\"NodeData\":\"" + data + "\"}]";
  };
  auto checkout = [](const std::string& id) { return "\"ID\":\"" + id + "\""; };
  const std::string good102 = t.Record(102, sense102, "by bob");
  // Refused: a save names the record refused (or stores nothing); a
  // check-out or deletion answers it did not succeed.
  auto saveRefused = [](const tcPTree& r) { return r.get_child_optional(L"Refused").has_value(); };
  auto notSucceeded = [](const tcPTree& r) { return r.get<std::wstring>(L"Succeeded", L"") != L"true"; };
  struct tsProbe {
    const char* what;
    const char* method;
    std::string params;
    std::function<bool(const tcPTree&)> refused;
    bool holds102 = false;  // bob holds 102 when he sends it
  };
  const std::vector<tsProbe> probes = {
      {"a changed entry saved without its check-out", "io.SaveEntries", changed("102", good102), saveRefused},
      {"a check-out of an entry that does not exist", "io.RequestCheckout", checkout("999999"), notSucceeded},
      {"a check-out of a sense inside an entry", "io.RequestCheckout", checkout(std::to_string(sense102)),
       notSucceeded},
      {"a check-out of ID 0", "io.RequestCheckout", checkout("0"), notSucceeded},
      {"a check-out of the largest ID", "io.RequestCheckout", checkout("4294967295"), notSucceeded},
      {"a check-out past the IDs' range", "io.RequestCheckout", checkout("99999999999999999999"), notSucceeded},
      {"a check-out of a negative ID", "io.RequestCheckout", checkout("-102"), notSucceeded},
      {"a check-out of no number", "io.RequestCheckout", checkout("102abc"), notSucceeded},
      {"a deletion of a sense inside an entry", "io.SaveDeleted",
       "\"DeletedNodeID\":\"" + std::to_string(sense101) + "\"", notSucceeded},
      {"a deletion of an entry that does not exist", "io.SaveDeleted", "\"DeletedNodeID\":\"999999\"", notSucceeded},
      {"a new entry under a sense's ID", "io.SaveEntries",
       fresh(std::to_string(sense102), t.Record(sense102, ids[1], "new")), saveRefused},
      {"a new entry under the largest ID", "io.SaveEntries",
       fresh("4294967295", t.Record(4294967295u, ids[1], "new")), saveRefused},
      {"a new entry under a negative ID", "io.SaveEntries", fresh("-5", t.Record(ids[0], ids[1], "new")),
       saveRefused},
      {"a new entry whose sense takes another entry's sense ID", "io.SaveEntries",
       fresh(std::to_string(ids[0]), t.Record(ids[0], sense101, "new")), saveRefused},
      {"a changed entry whose sense takes another entry's sense ID", "io.SaveEntries",
       changed("102", t.Record(102, sense101, "by bob")), saveRefused, true},
      {"a changed entry's record of another entry", "io.SaveEntries",
       changed("102", t.Record(101, sense101, "by bob")), saveRefused, true},
      {"a changed entry's record under a negative ID", "io.SaveEntries", changed("-102", good102), saveRefused,
       true},
      {"a record that is no hex", "io.SaveEntries", changed("102", "zz"), saveRefused, true},
      {"a record of an odd length", "io.SaveEntries", changed("102", good102.substr(0, good102.size() - 1)),
       saveRefused, true},
      {"a record cut short", "io.SaveEntries", changed("102", good102.substr(0, good102.size() / 2)), saveRefused,
       true},
      {"an empty record", "io.SaveEntries", changed("102", ""), saveRefused, true},
  };
  const std::wstring stored = StoredState(t.Source());
  for (const tsProbe& probe : probes) {
    SCOPED_TRACE(probe.what);
    if (probe.holds102)
      ASSERT_EQ(L"true", t.Result("io.RequestCheckout", t.With(bob, checkout("102"))).get<std::wstring>(L"Succeeded", L""));
    const std::wstring served = t.Served();
    t.Result("io.PollForUpdates", t.With(watcher, ""));
    const tcPTree r = t.Result(probe.method, t.With(bob, probe.params));
    std::string all;
    tWriteReplyJSON(r, all);
    EXPECT_TRUE(probe.refused(r)) << all;
    // A refused record of an entry he holds says why.
    if (probe.holds102)
      EXPECT_FALSE(r.get<std::wstring>(L"refused", L"").empty()) << all;
    EXPECT_EQ(stored, StoredState(t.Source())) << "the database changed";
    EXPECT_EQ(served, t.Served()) << "the served document changed";
    const tcPTree heard = t.Result("io.PollForUpdates", t.With(watcher, ""));
    std::string told;
    tWriteReplyJSON(heard, told);
    EXPECT_EQ(0u, heard.get_child(L"Updates", tcPTree()).size()) << told;
    t.Result("io.ReleaseCheckouts", t.With(bob, ""));
    // The server goes on serving: the entry is free to both.
    EXPECT_EQ(L"1", t.Result("io.GetCheckoutStatus", t.With(watcher, checkout("102"))).get<std::wstring>(L"Status", L""));
  }
  // And his proper save of the entry he holds still stores it.
  ASSERT_EQ(L"true", t.Result("io.RequestCheckout", t.With(bob, checkout("102"))).get<std::wstring>(L"Succeeded", L""));
  const tcPTree r = t.Result("io.SaveEntries", t.With(bob, changed("102", good102)));
  std::string all;
  tWriteReplyJSON(r, all);
  EXPECT_FALSE(r.get_child_optional(L"Refused")) << all;
  EXPECT_NE(stored, StoredState(t.Source()));
}

using SQLiteHostile = tcOnSQLite<HostileServed>;
using PostgreSQLHostile = tcOnPostgreSQL<HostileServed>;
using MariaDbHostile = tcOnMariaDb<HostileServed>;
TEST_F(SQLiteHostile, EveryOutOfOrderRequestIsRefused) { EveryOutOfOrderRequestIsRefused(); }
TEST_F(PostgreSQLHostile, EveryOutOfOrderRequestIsRefused) { EveryOutOfOrderRequestIsRefused(); }
TEST_F(MariaDbHostile, EveryOutOfOrderRequestIsRefused) { EveryOutOfOrderRequestIsRefused(); }

}  // namespace hostile_requests
