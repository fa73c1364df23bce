#pragma once
// tcLoadedEntries: the entries of a database document whose content is in
// memory (this IO's check-outs are kept apart, by tcCheckoutKeeper), and
// what happens to a node that goes: emptied before it is read again, taken
// out of the document when someone else deleted it, and freed once no
// caller holds it any more (the graveyard: a poll's node is freed at the
// next poll or when the document goes).
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <vector>

class tcCheckoutKeeper;
class tcIO;
class tcNode;
struct tsODBCState;

class tcLoadedEntries {
 public:
  // io: the IO whose document the entries are in; checkouts: the entries
  // this IO holds checked out, which a node deleted elsewhere leaves and
  // which are never marked here; state: the copy beside the database, which
  // follows every mark.
  tcLoadedEntries(const tcIO& io, tcCheckoutKeeper& checkouts, tsODBCState& state)
      : m_IO(io), m_Checkouts(checkouts), m_State(state) {}
  tcLoadedEntries(const tcLoadedEntries&) = delete;
  tcLoadedEntries& operator=(const tcLoadedEntries&) = delete;

  bool Has(uint32_t id) const { return m_Loaded.count(id) != 0; }
  size_t Count() const { return m_Loaded.size(); }
  void Add(uint32_t id, tcNode* node) { m_Loaded[id] = node; }
  // Entries added in the order of their ids, each past the last one (one
  // already there stays).
  void AddInOrder(uint32_t id, tcNode* node) { m_Loaded.emplace_hint(m_Loaded.end(), id, node); }
  void Remove(uint32_t id) { m_Loaded.erase(id); }
  void Forget() {
    m_Loaded.clear();
    const std::lock_guard<std::mutex> guard(m_UnreadMutex);
    m_HeldUnread.clear();
    m_HeadersUnread.clear();
  }
  // An entry whose stored header (headword, number) a read again could not
  // read: the header it shows may be one that was never stored (a client's
  // on the document server). Its next load reads the header too. The
  // marks are set by a save on the window's thread and read by the loads
  // of the server's request threads: they take a lock of their own.
  void MarkHeaderUnread(uint32_t id) {
    const std::lock_guard<std::mutex> guard(m_UnreadMutex);
    m_HeadersUnread.insert(id);
  }
  bool HeaderUnread(uint32_t id) const {
    const std::lock_guard<std::mutex> guard(m_UnreadMutex);
    return m_HeadersUnread.count(id) != 0;
  }
  void HeaderRead(uint32_t id) {
    const std::lock_guard<std::mutex> guard(m_UnreadMutex);
    m_HeadersUnread.erase(id);
  }
  // Whether an entry this IO holds checked out has its content in memory:
  // held, and not emptied by a read again that failed (MarkHeldUnread). A
  // load reads an entry held but not in memory as any other.
  bool HeldInMemory(uint32_t id) const;
  // An entry held here that was emptied and could not be read again (a
  // client's failed save on the document server, the connection lost): its
  // next load reads it, although it is held. Marking it loaded ends that.
  void MarkHeldUnread(uint32_t id) {
    const std::lock_guard<std::mutex> guard(m_UnreadMutex);
    m_HeldUnread.insert(id);
  }
  // Marks an entry's content in memory (one checked out here stays with
  // the check-outs) or no longer in memory; the copy beside the database
  // follows. False when that copy could not follow.
  bool MarkLoaded(tcNode* node);
  bool MarkNotLoaded(tcNode* node);

  // Empties an entry before it is read again: its children go, every
  // attribute value but the headword (1) and the number (6) is reset, and
  // its section's reference cache is rebuilt.
  void Clear(tcNode* node);
  // Takes a node deleted elsewhere out of the document (events fired, no
  // deletion noted for the next save) without freeing it.
  void Detach(tcNode* node);
  // Deletes an entry someone else deleted from memory (no caller holds
  // it): the copy beside the database is told first, then the entry is
  // taken out of the document and freed.
  void Delete(tcNode* node);
  // A node deleted by someone else that a caller still holds: freed by
  // FreeGraveyard.
  void Bury(tcNode* node) { m_aGraveyard.push_back(node); }
  void FreeGraveyard();
  // Logs the graveyard and every node in it that is still attached to a
  // parent.
  void DebugConsistencyCheck() const;

 private:
  // The windows and selections let go of the node and everything below it.
  static void Gone(tcNode* node);

  const tcIO& m_IO;
  tcCheckoutKeeper& m_Checkouts;
  tsODBCState& m_State;
  std::map<uint32_t, tcNode*> m_Loaded;
  // The marks of entries not read again (under m_UnreadMutex).
  mutable std::mutex m_UnreadMutex;
  std::set<uint32_t> m_HeldUnread;
  std::set<uint32_t> m_HeadersUnread;
  std::vector<tcNode*> m_aGraveyard;
};
