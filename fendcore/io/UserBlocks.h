#pragma once
// The users block and the masks block of a document, as the document server
// sends them to its clients (built from the Str_ primitives):
//   users: Byte enabled, Int32 state, Byte allow-without-logon, Int32 next
//          user ID, Int32 n, then per user Int32 ID, String name, String
//          password hash (empty when the hashes are left out), String full
//          name, String email, String notes, Byte deleted, String lacking
//          privileges, String field rights
//   masks: Int32 style-set count, then per style set its masks (see
//          tWriteMasks)
// Readers replace what the document holds only when the whole block reads.
class wxInputStream;
class wxOutputStream;
class tcDocument;

// withContact: each user's email and notes, which only a reader who may
// manage the users is handed (empty otherwise, as the block holds them).
bool SaveBlock_Users(const tcDocument* doc, wxOutputStream& out, bool withPasswordHashes, bool withContact = true);
bool ReadBlock_Users(tcDocument* doc, wxInputStream& in);
bool SaveBlock_Masks(const tcDocument* doc, wxOutputStream& out);
// Masks of style sets the document lacks are skipped.
bool ReadBlock_Masks(tcDocument* doc, wxInputStream& in);
