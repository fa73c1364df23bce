#pragma once
// Back-off after failed logons, per key (an address, a user name): the
// first failures are free, then each further failure closes the key for a
// time that doubles with every failure up to a longest time. While a key is
// closed, logons with it are refused without looking at the password. A
// success opens the key again; a key without failures for an hour is
// forgotten. The clock is the caller's. Not thread-safe: the server calls it
// under its own mutex.
#include <chrono>
#include <cstddef>
#include <string>
#include <unordered_map>

// The address a client's failed logons count against: 127.0.0.0/8 and ::1
// (every local client) as one, "loopback"; an IPv6 address by its /64
// network ("2001:db8:1:2::/64": one host is given the whole of it); an
// IPv4 address of a dual-stack socket ("::ffff:10.0.0.1") as itself; any
// other text as it stands.
std::string tBackoffAddress(const std::string& address);

class tcLogonBackoff {
 public:
  typedef std::chrono::steady_clock::time_point tTime;

  tcLogonBackoff(int freeFailures, std::chrono::seconds first, std::chrono::seconds longest);

  // How long the key stays closed (zero when open).
  std::chrono::seconds Wait(const std::wstring& key, tTime now) const;
  void Failed(const std::wstring& key, tTime now);
  void Succeeded(const std::wstring& key);
  size_t Size() const { return m_Keys.size(); }

  // Keys kept at most (the ones idle longest are dropped first).
  static constexpr size_t kMaxKeys = 100000;

 private:
  struct tsKey {
    int failures = 0;
    tTime closedUntil;
    tTime last;
  };
  void Prune(tTime now);

  int m_nFree;
  std::chrono::seconds m_First;
  std::chrono::seconds m_Longest;
  std::unordered_map<std::wstring, tsKey> m_Keys;
};
