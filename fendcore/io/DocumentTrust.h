#pragma once
// What of a document can run or act, as the user is asked to trust it
// (fendcore/script/Trust.h), and which of its settings are the user's own.
//
// The items of a document, each named as the user reads it and with the
// digest (SHA-256) of its text, are:
//  - every document property edited as a Lua script, every property of the
//    group "Lua", the raw XML export's file-naming script
//    ("/Exporters/RawXML" "OutputFolderStructureLua") and the address each
//    publishing profile sends the document to ("OnlinePublishing/<n>"
//    "PublishURL"), when not empty;
//  - the settings that name files of this computer and what is done with
//    them, of a document the user keeps in a file of their own: the watch
//    folders with the actions that go with them (the group "WatchFolders",
//    when "WatchFolders" names a folder) and the XSLT style sheets the
//    exports and the XML view run ("/Exporters/XSLT" "Transforms");
//  - each section's search and click scripts, each style's Lua modifier
//    (of every style set) and each sort method's script.
//
// A shared document (its IO offers the storage of a shared document,
// tSharedStorage: a database or a served document) never names a place on this computer or a program that
// this program acts on: the watch folders and the XSLT transforms of such
// a document are the user's local settings (tIsLocalDocumentSetting), kept
// in the user's settings for its data source, never stored in or read from
// the database, and no part of what is trusted.
#include <string>
#include <vector>

#include "fendcore/script/Trust.h"

class tcDocument;

class tcIO;

// The items, sorted by name (those of a shared document without its local
// settings).
std::vector<tsTrustItem> tDocumentTrustItems(const tcDocument* doc, bool shared);
// The subject of the document as it is now: the data source of the IO
// that keeps it (tDocumentIO; or of the IO given) and its items with their
// digest.
tsTrustSubject tDocumentTrustSubject(const tcDocument* doc);
tsTrustSubject tDocumentTrustSubject(const tcDocument* doc, const tcIO* io);
// A subject for what runs without a document of its own behind it: the
// source only, no items.
tsTrustSubject tSourceTrustSubject(const std::wstring& source);
// Adds an item a part of the program keeps in the document in a form of
// its own (an importer's rules, say), and takes it into the digest.
void tAddTrustItem(tsTrustSubject& subject, const std::wstring& name, const std::wstring& text);

// Whether the IO's document is shared (the IO offers shared storage,
// fendcore/io/SharedStorage.h), and the document's (the IO that keeps it).
bool tIsSharedIO(const tcIO* io);
bool tIsSharedDocument(const tcDocument* doc);
// Whether the document property names what a shared document never
// decides: the group "WatchFolders" and ("/Exporters/XSLT", "Transforms").
bool tIsLocalDocumentSetting(const std::wstring& group, const std::wstring& key);

// After the user changed the document through the program's own dialogs:
// when the document was trusted as it was before (before), the answer
// stays yes for it as it is now. Nothing otherwise.
void tKeepTrustAfterOwnChange(const tcDocument* doc, const tsTrustSubject& before);
