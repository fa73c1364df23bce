/*
 * Counts failed logons per key and works out how long each key stays closed. Failed does the
 * bookkeeping and sets closedUntil, Wait only reads it, and Succeeded removes the key with its
 * count. Pruning happens only when a new key meets a full table.
 */
#include "network/LogonBackoff.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace {
const std::chrono::hours kForgetAfter(1);
}

std::string tBackoffAddress(const std::string& address) {
  // A zone ("fe80::1%eth0") names the interface, not the host.
  const std::string host = address.substr(0, address.find('%'));
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
    return (ntohl(v4.s_addr) >> 24) == 127 ? std::string("loopback") : host;
  in6_addr v6{};
  // Text that is no IP address comes back whole, with any "%" part.
  if (inet_pton(AF_INET6, host.c_str(), &v6) != 1) return address;
  static const unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (std::memcmp(v6.s6_addr, kMapped, sizeof kMapped) == 0) {
    std::memcpy(&v4.s_addr, v6.s6_addr + 12, 4);
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &v4, text, sizeof text);
    return tBackoffAddress(text);
  }
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return "loopback";
  std::memset(v6.s6_addr + 8, 0, 8);
  char text[INET6_ADDRSTRLEN] = "";
  inet_ntop(AF_INET6, &v6, text, sizeof text);
  return std::string(text) + "/64";
}

tcLogonBackoff::tcLogonBackoff(int freeFailures, std::chrono::seconds first, std::chrono::seconds longest)
    : m_nFree(freeFailures), m_First(first), m_Longest(longest) {}

std::chrono::seconds tcLogonBackoff::Wait(const std::wstring& key, tTime now) const {
  auto it = m_Keys.find(key);
  if (it == m_Keys.end() || it->second.closedUntil <= now) return std::chrono::seconds(0);
  // Rounded up: a caller told to wait that long finds the key open.
  auto left = it->second.closedUntil - now;
  // The cast truncates: 2.3 s left gives 2, then 3 after the correction.
  auto whole = std::chrono::duration_cast<std::chrono::seconds>(left);
  return whole < left ? whole + std::chrono::seconds(1) : whole;
}

void tcLogonBackoff::Failed(const std::wstring& key, tTime now) {
  auto it = m_Keys.find(key);
  if (it == m_Keys.end()) {
    if (m_Keys.size() >= kMaxKeys) Prune(now);
    it = m_Keys.emplace(key, tsKey()).first;
  } else if (now - it->second.last > kForgetAfter && it->second.closedUntil <= now) {
    it->second = tsKey();
  }
  tsKey& k = it->second;
  ++k.failures;
  k.last = now;
  const int over = k.failures - m_nFree;
  if (over <= 0) return;
  std::chrono::seconds wait = m_First;
  // With 3 free failures, first 10 s and longest 60 s, failures 4 to 7 close the key for 10, 20,
  // 40 and 60 s. Doubling stops at the longest time, so a high count cannot overflow the wait.
  for (int i = 1; i < over && wait < m_Longest; ++i) wait *= 2;
  k.closedUntil = now + std::min(wait, m_Longest);
}

void tcLogonBackoff::Succeeded(const std::wstring& key) { m_Keys.erase(key); }

void tcLogonBackoff::Prune(tTime now) {
  for (auto it = m_Keys.begin(); it != m_Keys.end();)
    it = now - it->second.last > kForgetAfter && it->second.closedUntil <= now ? m_Keys.erase(it) : std::next(it);
  // Still full: the key idle longest goes.
  while (m_Keys.size() >= kMaxKeys) {
    auto oldest = std::min_element(m_Keys.begin(), m_Keys.end(),
                                   [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
    m_Keys.erase(oldest);
  }
}
