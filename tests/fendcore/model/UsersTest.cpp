#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "fendcore/model/Crypto.h"
#include "fendcore/model/Users.h"

namespace {
std::string Hex(const std::vector<uint8_t>& v) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (uint8_t b : v) s += std::string{d[b >> 4], d[b & 15]};
  return s;
}
}  // namespace

TEST(Users, HashPrimitivesMatchPublishedVectors) {
  struct {
    std::string message, digest;
  } digests[] = {
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      // Two blocks: the padding does not fit after the message.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : digests)
    EXPECT_EQ(Hex(tSHA256(c.message.data(), c.message.size())), c.digest) << c.message.substr(0, 60);
  struct {
    std::string key, message, mac;
  } macs[] = {
      {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      // A key longer than a block is hashed first.
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const auto& c : macs)
    EXPECT_EQ(Hex(tHMACSHA256(std::vector<uint8_t>(c.key.begin(), c.key.end()), c.message.data(), c.message.size())),
              c.mac)
        << c.message;
  struct {
    std::string password, salt;
    uint32_t iterations;
    size_t length;
    std::string key;
  } keys[] = {
      {"password", "salt", 1, 32, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
      {"password", "salt", 2, 32, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
      {"password", "salt", 4096, 32, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
      // Two blocks of output, the second cut short.
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
       "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
      // Two whole blocks of output.
      {"passwd", "salt", 1, 64,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
       "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
      {"Password", "NaCl", 80000, 64,
       "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
       "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
      // The HMAC key at its edges: empty, exactly one block, one byte more
      // (hashed first).
      {"", "salt", 2, 32, "62384466264daadc4144018c6bd864648272b34da8980d31521ffcce92ae003b"},
      {std::string(64, 'p'), "salt", 3, 32, "a7eb20b4477a4cc9647a8343af3aa4465322d894a481e92a16da5e0ae37ad3d3"},
      {std::string(65, 'q'), "salt", 3, 32, "cf3ff2594387e2ca716768cb5817ba2686efa534d380395a205b8704629b779b"},
      // No salt; a salt whose first round spills into a second block with
      // one byte of a second output block; one byte of output.
      {"password", "", 3, 32, "02048ce01cff51053aa4002a47f6ce3d1e123a76a6b178a8790d8b7c09063606"},
      {"password", std::string(60, 's'), 5, 33,
       "a35fa12064718f13d00b5d2dc564bd849d6f34ec4e46d4c40e32fdca3a84ff19ec"},
      {"password", "salt", 7, 1, "9b"},
      // NUL bytes inside the password and the salt; three output blocks.
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 96,
       "89b69d0516f829893c696226650a86878c029ac13ee276509d5ae58b6466a72422433a5c04e21eb0279e22f185520546"
       "d5e4cf9de5dd0bdb6de357648085700f953baabc31d5297fd9f68df7c1ff8698c7f151c167eecf56ef132ed4b2f44788"},
  };
  // Both ways of running the rounds: the processor's SHA instructions (where
  // it has them, else the fastest is the portable one) and libcrypto's
  // compression for each round.
  const std::string fastest = tHaveSHAInstructions() ? "SHA instructions" : "fastest, without SHA instructions";
  for (const tePBKDF2Rounds rounds : {tePBKDF2Rounds::Fastest, tePBKDF2Rounds::Portable})
    for (const auto& c : keys)
      EXPECT_EQ(Hex(tPBKDF2SHA256(c.password, std::vector<uint8_t>(c.salt.begin(), c.salt.end()), c.iterations,
                                  c.length, rounds)),
                c.key)
          << c.password << " " << c.iterations << " " << (rounds == tePBKDF2Rounds::Fastest ? fastest : "portable");
}

// Hashes stored by earlier builds (their own SHA-256) verify unchanged: an
// empty password, characters beyond ASCII (hashed as UTF-8) and a password
// longer than a SHA-256 block (hashed first as the HMAC key).
TEST(Users, StoredHashesStillVerify) {
  const std::string salt = "pbkdf2-sha256$1000$5a11c3007f80ff010203040506070809$";
  struct {
    std::wstring password;
    std::string hash;
  } stored[] = {
      {L"", "9977fbbf76247e6fdcc6eca57f867157faf54bc811442e73cbc9db84d379cae1"},
      {L"\u00e9t\u00e9 \u20ac \U0001F511", "4ef8e0729e93354a3e0b4120ee79116599245dac4389f631f70c74580795dee0"},
      {L"0123456789012345678901234567890123456789012345678901234567890123456789-longer-than-a-block",
       "8de467875447f2ccef2592b5a31aed83d7d8e76e60954a6ec87d7d5c8a80f393"},
  };
  for (const auto& c : stored) {
    EXPECT_TRUE(tCheckPasswordHash(c.password, salt + c.hash)) << c.hash;
    EXPECT_FALSE(tCheckPasswordHash(c.password + L"x", salt + c.hash)) << c.hash;
  }
}

TEST(Users, LogonChecksHashedPasswords) {
  tcUserManager m;
  tcUser* admin = m.AddUser(L"admin", L"s3cret");
  tcUser* clerk = m.AddUser(L"clerk", L"");
  ASSERT_TRUE(admin && clerk);
  EXPECT_EQ(m.AddUser(L"admin", L"x"), nullptr);
  EXPECT_EQ(m.AddUser(L"", L"x"), nullptr);
  // Never stored in clear.
  EXPECT_EQ(admin->GetPasswordHashed().find("s3cret"), std::string::npos);
  EXPECT_EQ(admin->GetPasswordHashed().rfind("pbkdf2-sha256$", 0), 0u);
  struct {
    const wchar_t *name, *pw;
    bool ok;
  } cases[] = {{L"admin", L"s3cret", true}, {L"admin", L"S3cret", false}, {L"admin", L"", false},
               {L"clerk", L"", true},       {L"clerk", L"x", false},      {L"nobody", L"", false}};
  for (auto& c : cases) {
    EXPECT_EQ(m.Logon(c.name, c.pw), c.ok) << c.name << "/" << c.pw;
    if (c.ok) EXPECT_EQ(m.GetCurrentUser()->GetName(), c.name);
  }
  // Salted: the same password hashes differently each time.
  EXPECT_NE(tHashPassword(L"same", 10), tHashPassword(L"same", 10));
  EXPECT_TRUE(tCheckPasswordHash(L"same", tHashPassword(L"same", 10)));
  for (const char* bad : {"", "plain", "pbkdf2-sha256$0$00$00", "pbkdf2-sha256$10$zz$00", "md5$1$ab$cd",
                          "pbkdf2-sha256$10$abcd$abcd"})
    EXPECT_FALSE(admin->SetPasswordHashed(bad)) << bad;
  EXPECT_TRUE(m.LogonHashed(L"admin", admin->GetPasswordHashed()));
  EXPECT_FALSE(m.LogonHashed(L"admin", clerk->GetPasswordHashed()));
  // Purged users can no longer log on; force logon by ID.
  m.ForceLogon(clerk->GetID());
  EXPECT_TRUE(m.PurgeUser(clerk->GetID()));
  EXPECT_EQ(m.GetCurrentUser(), nullptr);
  EXPECT_FALSE(m.Logon(L"clerk", L""));
  EXPECT_FALSE(m.ForceLogon(clerk->GetID()));
  EXPECT_EQ(m.GetActiveUserCount(), 1);
  // Loaded users keep their IDs; the next ID moves past them.
  EXPECT_NE(m.AddUserLoad(40, L"loaded", tHashPassword(L"pw", 10)), nullptr);
  EXPECT_EQ(m.AddUserLoad(40, L"again", ""), nullptr);
  EXPECT_EQ(m.AddUser(L"next", L"p")->GetID(), 41u);
  EXPECT_TRUE(m.Logon(L"loaded", L"pw"));
}

// A store that holds the management on (its users judged by their stored
// rows) grants nothing the user at work lacks, whatever this copy says of
// the management: switched off, or no user left active.
TEST(Users, ManagementHeldOnGrantsOnlyTheUsersRights) {
  struct {
    const char* name;
    bool enabled, deleteOthers, hasRight, held, may;
  } const cases[] = {
      {"off, not held", false, false, false, false, true},
      {"off, held, without the right", false, false, false, true, false},
      {"off, held, with the right", false, false, true, true, true},
      {"on, every user deleted, held", true, true, false, true, false},
      {"on, every user deleted, not held", true, true, false, false, true},
      {"on, without the right", true, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tcUserManager m;
    tcUser* u = m.AddUser(L"u", L"p");
    ASSERT_TRUE(m.Logon(L"u", L"p"));
    if (!c.hasRight) u->RemovePrivilege(PRIV_USERMANAGEMENT);
    m.SetEnabled(c.enabled);
    if (c.deleteOthers) u->SetDeleted(true);
    m.HoldManagementOn(c.held);
    EXPECT_EQ(c.may, m.UserAtWorkMay(PRIV_USERMANAGEMENT));
    EXPECT_EQ(m.ManagementApplies(), c.held || (c.enabled && !c.deleteOthers));
  }
}

TEST(Users, PrivilegesAndFieldRights) {
  tcUserManager m;
  tcUser* u = m.AddUser(L"u", L"p");
  EXPECT_TRUE(m.UserAtWorkMay(PRIV_DELETEENTRIES));  // management off
  m.SetEnabled(true);
  EXPECT_FALSE(m.UserAtWorkMay(PRIV_DELETEENTRIES));  // nobody logged on
  m.Logon(L"u", L"p");
  u->RemovePrivilege(PRIV_DELETEENTRIES);
  u->RemovePrivilege(PRIV_ADDENTRIES);
  EXPECT_EQ(u->GetPermissionsText(), L"300,302");
  EXPECT_FALSE(m.UserAtWorkMay(PRIV_DELETEENTRIES));
  EXPECT_TRUE(m.UserAtWorkMay(PRIV_EDITENTRIES));
  tcUser copy;
  EXPECT_TRUE(copy.SetPermissionsText(L"300,302"));
  EXPECT_FALSE(copy.HasPrivilege(300));
  EXPECT_FALSE(copy.SetPermissionsText(L"300,x"));
  u->SetAttrPrivileges(4, 1, ATTRRIGHT_SHOW);
  u->SetAttrPrivileges(5, 0, 0);
  EXPECT_TRUE(u->HasAttrPrivileges(4, 1, ATTRRIGHT_SHOW));
  EXPECT_FALSE(u->HasAttrPrivileges(4, 1, ATTRRIGHT_EDIT));
  EXPECT_FALSE(u->HasAttrPrivileges(5, 0, ATTRRIGHT_SHOW));
  EXPECT_TRUE(u->HasAttrPrivileges(9, 9, ATTRRIGHT_EDIT));
  EXPECT_EQ(u->GetFieldRightsText(), L"4:1:2;5:0:0");
  EXPECT_TRUE(copy.SetFieldRightsText(u->GetFieldRightsText()));
  EXPECT_EQ(copy.GetFieldRightsText(), u->GetFieldRightsText());
  for (const wchar_t* bad : {L"4:1", L"a:b:c", L"4:1:9", L"4:1:2;5"}) EXPECT_FALSE(copy.SetFieldRightsText(bad)) << bad;
}

// A store sets a user's stored rights and password again (a save of the
// users, a read of them) on the window's thread while the document
// server's request threads ask them and copy the user: every answer is of
// the rights set before or after, whole, never of rights let go meanwhile.
// A copy holds one set of them: its privilege, field right and password
// agree.
TEST(Users, StoredRightsSetAgainWhileOtherThreadsAskThem) {
  tcUser first, second;
  first.RemovePrivilege(PRIV_EXPORT);
  first.SetAttrPrivileges(5, 3, 0);
  ASSERT_TRUE(first.SetPasswordHashed(tHashPassword(L"first", 1)));
  second.RemovePrivilege(PRIV_STRUCTURE);
  ASSERT_TRUE(second.SetPasswordHashed(tHashPassword(L"second", 1)));
  // Many rights, so that a set let go while it is read is many blocks.
  for (int p = 1000; p < 1064; ++p) first.RemovePrivilege(p), second.RemovePrivilege(p + 64);
  tcUser user;
  user.SetStoredRights(first);
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::atomic<long> asked{0};
  auto ask = [&] {
    while (!stop.load()) {
      const std::string hash = user.GetStoredPasswordHashed();
      if (hash != first.GetPasswordHashed() && hash != second.GetPasswordHashed()) ++wrong;
      if (!user.HasStoredRights()) ++wrong;
      const tcUser copy = user;
      const bool isFirst = !copy.HasPrivilege(PRIV_EXPORT);
      if (isFirst == !copy.HasPrivilege(PRIV_STRUCTURE) || isFirst == copy.HasAttrPrivileges(5, 3, ATTRRIGHT_SHOW) ||
          copy.GetStoredPasswordHashed() != (isFirst ? first : second).GetPasswordHashed())
        ++wrong;
      ++asked;
    }
  };
  std::vector<std::thread> askers;
  for (int i = 0; i < 3; ++i) askers.emplace_back(ask);
  // Set again a fixed number of times, then until each asker has asked a
  // while (bounded: the askers run freely).
  for (int i = 0; i < 20000 || (asked.load() < 3000 && i < 500000); ++i)
    user.SetStoredRights(i % 2 ? first : second);
  stop = true;
  for (std::thread& t : askers) t.join();
  EXPECT_EQ(0, wrong.load()) << "of " << asked.load() << " asks";
  EXPECT_GE(asked.load(), 3000) << "the askers hardly ran beside the sets";
}
