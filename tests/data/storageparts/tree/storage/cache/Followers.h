#pragma once
// Owns the database IO and follows it: no fault; nor a comment that says
// class tcSaid : public tcODBC {
class tcOwning : public tcIO, private tiODBCFollower {
  tcODBC m_Database;
};
class tcAssigning final : public tcODBCwassigner {};
class tcInheriting : public tcODBC {};
struct tsBehind final : private tiODBCFollower,
                        protected tcODBC {
};
