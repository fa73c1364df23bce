#pragma once
// tcKeptCopies: copies of entries whose changes could not be written (their
// check-out went to another session of the account, an administrator gave
// it back, or someone else deleted the entry). Each is taken as the user
// left the entry, before its stored form is read again or it goes, and put
// into the document as a new entry under the same headword, with the next
// homonym number where others have it, once the outermost call of the IO is
// over (new entries take ids, which cannot be claimed inside a save's
// transaction). The user is told of each through the lost-work warnings,
// and of each of which no copy could be kept.
#include <memory>
#include <string>
#include <vector>
#include "fendcore/model/Node.h"

class tcEntry;
class tcIO;
class tcLanguage;
class tcLostWorkWarnings;
class tcNode;

class tcKeptCopies {
 public:
  tcKeptCopies(tcIO& io, tcLostWorkWarnings& warnings) : m_IO(io), m_Warnings(warnings) {}
  // Puts the copies into the IO's document and warns.
  ~tcKeptCopies();
  tcKeptCopies(const tcKeptCopies&) = delete;
  tcKeptCopies& operator=(const tcKeptCopies&) = delete;
  // A detached copy of the entry as it is now, named so in the warning.
  void Keep(tcEntry* entry, const std::wstring& name);

 private:
  struct tsCopy {
    tcLanguage* section;
    tNodePtr<tcNode> copy;
    std::wstring name;
  };
  // The copy made into a new entry of its section; the text that names it
  // in the warning, empty when it could not be made.
  std::wstring PutIntoDocument(tsCopy& copy, std::vector<tcEntry*>& added);
  // Notes an entry of which no copy could be taken or made, for the warning.
  void NotKept(const std::wstring& name);

  tcIO& m_IO;
  tcLostWorkWarnings& m_Warnings;
  std::vector<tsCopy> m_aCopies;
  std::wstring m_sNotKept;  // the names of those without a copy, for the warning
};
