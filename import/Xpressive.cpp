/*
 * Turns plain text files into dictionary entries in steps driven by regular expressions, with the
 * rule texts kept as attributes of the document's root node. Preprocess rewrites the input files
 * into UTF-8 copies in a cache folder, and Segment cuts those copies into entries that hold their
 * raw source text. DoParse then runs a Boost.Xpressive grammar over that source text, whose
 * actions build child nodes, attributes and text under one shared current-node pointer.
 * Postprocess and PostprocessLua work on the resulting entries, so each step relies on what the
 * one before it left behind. The steps return false when they stop early, and nearly all such
 * stops are explained through Message.
 */
#include "import/Xpressive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include <boost/regex.hpp>
#include <boost/xpressive/regex_actions.hpp>
#include <boost/xpressive/xpressive.hpp>
#include <wx/dir.h>
#include <wx/filename.h>

#include "common/Services.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Hex.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/Regex.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Crypto.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Users.h"
#include "fendcore/script/Lua.h"
#include "common/Privileges.h"
#include "common/Reporters.h"

namespace xp = boost::xpressive;

namespace {

// The order is shared with the kMissing and texts arrays in Load and Save, which are indexed in
// step with this one. A new rule text has to go into all of them at the same position.
const wchar_t* const kRuleAttributes[6] = {L"PreProcessRules", L"PostProcessRules", L"PostProcessLua",
                                           L"ParseRules",      L"SegmentRules",     L"InputFiles"};

// Splitting at either line-end character makes a CRLF pair yield an empty piece, which the empty
// test drops, so files from any platform give the same rules. Lines that begin with # are
// comments.
std::vector<std::wstring> RuleLines(const std::wstring& text) {
  std::vector<std::wstring> out;
  for (const std::wstring& l : tSmartSplit(text, {L"\r", L"\n"}, false, true))
    if (!l.empty() && l[0] != L'#') out.push_back(l);
  return out;
}

// The text of an input file or a copy, by its byte-order mark, else as
// UTF-8, else (bytes that are not UTF-8) as Latin-1 with latin1 set: each
// byte stays the character it most likely is, where reading it as UTF-8
// would turn it into another. False, with the reason, for a path that does
// not read as a file (a folder, a pipe, a link to nothing) or a read that
// fails part-way.
bool ReadWholeFile(const std::wstring& path, std::wstring& text, std::wstring& why, bool& latin1) {
  text.clear();
  latin1 = false;
  if (!tFileOpensForReading(path, why)) return false;
  int encoding = 0;
  FILE* f = tOpenTextFile(path, encoding);
  if (!f) {
    why = tFromUTF8(strerror(errno));
    return false;
  }
  // The reading itself is the loop condition: each call appends up to 65536 characters to text
  // until nothing more comes. End of file and a read error both end it, so ferror has to tell them
  // apart afterwards.
  while (tReadChars(f, encoding, text, 1 << 16) > 0) {
  }
  // The error flag belongs to the stream and must be fetched before the stream is closed.
  const bool failed = ferror(f) != 0;
  tCloseTextFile(f);
  if (failed) {
    // ferror says that a read failed but not why, and errno may have changed since, so the general
    // input/output error text is given.
    why = tFromUTF8(strerror(EIO));
    // Half a file must not pass for a whole one, so what was read so far is dropped.
    text.clear();
    return false;
  }
  latin1 = encoding == kwENCODING_LATIN1;
  return true;
}

std::wstring NotReadText(const std::wstring& path, const std::wstring& why) {
  return tFormatCatalogText(loc::Tr("IMPORT_FILE_NOT_READ"), {path, why});
}

// Entries are the element with ID 4. Segment allocates its new nodes with the same number, so the
// two must stay in agreement.
tcElement* EntryElement(tcDocument* doc) { return doc->GetDTD()->GetElementByID(4); }

// The step's section is not in the document (none open, or one taken
// away since it was chosen).
std::wstring NoSectionText(int section) {
  // Sections are counted from 0 in the code and from 1 for the user: section 0 is reported as 1.
  return loc::TrFill("XPR_SECTION_NOT_IN_DOCUMENT", {std::to_wstring(section + 1)});
}

// ---------------------------------------------------------------------------
// Parse actions: they build nodes under the current node.

// The node the running Xpressive parse builds under (one parse at a time, GUI thread).
tcNode* g_pXpressiveNode = nullptr;

// Opens a node: the matched rule's name becomes an element, created if the document lacks it, and
// the new node becomes the current one. Later actions therefore build inside it until PopNode
// steps back out. Xpressive normally queues actions and runs them in order once the whole match
// has succeeded, so alternatives that were tried and given up build nothing.
struct AddNodeImpl {
  typedef void result_type;
  void operator()(const std::string& name) const {
    if (!g_pXpressiveNode || !g_pXpressiveNode->GetDoc()) return;
    tcDocument* doc = g_pXpressiveNode->GetDoc();
    std::wstring wname = tFromUTF8(name);
    tcElement* e = tEnsureElementExists(doc, wname);
    tcElement* parent = g_pXpressiveNode->GetElement();
    if (!e || !parent) return;
    // The structure has to allow the child before the node is placed. It is allowed as zero or
    // more, because the grammar may produce any number of them, including none in other entries.
    if (!parent->HasChild(e)) AddElementChild(doc, parent, e, CHILD_ZEROORMORE, 0);
    tcNode* n = doc->AllocateElementByID(e->GetID(), true, false);
    if (!n) return;
    g_pXpressiveNode->AddChildLast(n);
    g_pXpressiveNode = n;
  }
};
// Closes the node that AddNode opened by moving back to its parent. At a node without a parent the
// pointer stays put, so it never becomes null here. The int argument carries nothing and is there
// only so that the action can be written as a call.
struct PopNodeImpl {
  typedef void result_type;
  void operator()(int) const {
    if (g_pXpressiveNode && g_pXpressiveNode->GetParent()) g_pXpressiveNode = g_pXpressiveNode->GetParent();
  }
};
// Puts the matched text into an attribute of the current node and leaves that node current. The
// attribute is first created on the node's element, so a rule may name one the structure does not
// have yet.
struct AddAttrImpl {
  typedef void result_type;
  void operator()(const std::string& name, const std::string& text) const {
    if (!g_pXpressiveNode || !g_pXpressiveNode->GetElement()) return;
    tcAttribute* a = tCreateAttribute(g_pXpressiveNode->GetDoc(), g_pXpressiveNode->GetElement(), tFromUTF8(name));
    if (a) g_pXpressiveNode->SetAttributeDisplayByString(a, tFromUTF8(text), true, L",");
  }
};
// Appends the matched text as a text node after the children already there, which keeps text and
// nested nodes in the order of the source. The rule's name is not used.
struct AddTextImpl {
  typedef void result_type;
  void operator()(const std::string&, const std::string& text) const {
    if (!g_pXpressiveNode || !g_pXpressiveNode->GetDoc() || !g_pXpressiveNode->GetElement()) return;
    // The element must accept character data before it is given a text child.
    tEnsureElementAllowsPCDATA(g_pXpressiveNode->GetElement());
    tcText* t = g_pXpressiveNode->GetDoc()->AllocateTextNode();
    t->SetText(tFromUTF8(text));
    g_pXpressiveNode->AddChildLast(t);
  }
};
// These are lazy wrappers: writing AddNode(...) inside a rule runs nothing, it only builds an
// action that Xpressive calls later. The double braces initialise the wrapper and the function
// object inside it.
const xp::function<AddNodeImpl>::type AddNode = {{}};
const xp::function<PopNodeImpl>::type PopNode = {{}};
const xp::function<AddAttrImpl>::type AddAttr = {{}};
const xp::function<AddTextImpl>::type AddText = {{}};

}  // namespace

// ---------------------------------------------------------------------------
// Rules and trees

bool tReadSearchReplaceRules(const std::wstring& text, bool post, tsSearchReplaceRules& out, std::wstring& message) {
  // Each line is split at its first arrow, so a replacement may contain "->" but a search may not.
  // For example "colou?r->color" gives the search "colou?r" and the replacement "color". The two
  // lists grow together and are read by the same index. On a false return, out may already hold
  // the rules that came before the bad line.
  out = tsSearchReplaceRules();
  for (const std::wstring& line : RuleLines(text)) {
    size_t arrow = line.find(L"->");
    if (arrow == std::wstring::npos) {
      message = loc::TrFill(post ? "XPR_INVALID_POST_RULE" : "XPR_INVALID_PRE_RULE", {line});
      return false;
    }
    std::wstring search = line.substr(0, arrow);
    try {
      // Compiled only to see whether it throws. The expression is kept as text, and finding a
      // mistake here means that no file or entry has been touched yet.
      boost::wregex check(search);
    } catch (const std::exception&) {
      message = loc::TrFill("XPR_INVALID_REGEXP", {search});
      return false;
    }
    out.aSearch.push_back(search);
    // The 2 skips the arrow itself. A line that ends with the arrow gives an empty replacement.
    out.asReplacements.push_back(line.substr(arrow + 2));
  }
  return true;
}

// Applies one rule to a whole subtree, children first, then the node's own attribute values and,
// for a text node, its text. Values are written back only if the replacement changed them.
void tRegReplaceInTree(tcNode* node, const std::wstring& search, const std::wstring& replacement) {
  if (!node) return;
  for (int i = 0; i < node->GetNumChildren(); ++i) tRegReplaceInTree(node->GetChild(i), search, replacement);
  for (int i = 0; i < node->GetNumAttributes(); ++i) {
    std::wstring value = node->GetAttributeDisplayAsStringByIndex(i);
    // Without this test a search that can match nothing, such as "^", would put text into
    // attributes that have no value.
    if (value.empty()) continue;
    std::wstring result = tRegReplaceW(value, search, replacement, true);
    if (result != value) node->SetAttributeDisplayByString(node->GetAttributeDescriptor(i), result, true, L",");
  }
  if (node->IsClass(NODE_TEXTNODE)) {
    tcText* t = static_cast<tcText*>(node);
    std::wstring text = t->GetTextW();
    if (text.empty()) return;
    std::wstring result = tRegReplaceW(text, search, replacement, true);
    if (result != text) t->SetText(result);
  }
}

// Adds up the lengths of the "unparsed" attribute over the node and all its descendants. DoParse
// uses it when the grammar has no last-resort rule and leftovers are still in that attribute.
int tCountUnparsedAttributeChars(const tcNode* node) {
  if (!node) return 0;
  int n = 0;
  for (const tcNode* c : node->GetChildren()) n += tCountUnparsedAttributeChars(c);
  if (node->GetElement())
    if (tcAttribute* a = node->GetElement()->FindAttributeByName(L"unparsed"))
      n += (int)node->GetAttributeDisplayAsString(a).size();
  return n;
}

// The counterpart for grammars with a last-resort rule, which moves leftovers out of the attribute
// into text. Only text nodes directly under an "Unparsed" element count; text deeper inside, below
// a node the last-resort rule built, counts as parsed.
int tCountUnparsedTextChars(const tcNode* node) {
  if (!node) return 0;
  int n = 0;
  for (const tcNode* c : node->GetChildren()) n += tCountUnparsedTextChars(c);
  if (!node->GetElement() && node->IsClass(NODE_TEXTNODE) && node->GetParent() &&
      node->GetParent()->GetElementName() == L"Unparsed")
    n += static_cast<const tcText*>(node)->GetLength();
  return n;
}

// The texts stand in the order of Xpressive's error codes, which start at 0, so the code is the
// index: 5 gives the text about mismatched parentheses. Inserting or moving a line would shift the
// meaning of those after it.
std::wstring tXpressiveErrorText(int code) {
  static const wchar_t* const kTexts[] = {
      L"The expression contained an invalid collating element name. ",
      L"The expression contained an invalid character class name. ",
      L"The expression contained an invalid escaped character, or a trailing escape. ",
      L"The expression contained an invalid back-reference. ",
      L"The expression contained mismatched [ and ]. ",
      L"The expression contained mismatched ( and ). ",
      L"The expression contained mismatched { and }. ",
      L"The expression contained an invalid range in a {} expression. ",
      L"The expression contained an invalid character range, for example [b-a].",
      L"There was insufficient memory to convert the expression into a finite state machine. ",
      L"One of *?+{ was not preceded by a valid regular expression. ",
      L"The complexity of an attempted match against a regular expression exceeded a pre-set level. ",
      L"There was insufficient memory to determine whether the regular expression could match the specified "
      L"character sequence. ",
      L"An nested regex is uninitialized. ",
      L"An invalid use of a named capture. ",
      L"An attempt to create a variable-width look-behind assertion was detected. ",
      L"An invalid use of a rule was detected. ",
      L"An argument to an action was unbound. ",
      L"Tried to read from an uninitialized attribute. ",
      L"An internal error has occured. ",
  };
  // The 20 texts cover codes 0 to 19; anything outside would read past the table.
  if (code < 0 || code >= (int)(sizeof kTexts / sizeof kTexts[0])) return L"Unknown regex error";
  return kTexts[code];
}

// ---------------------------------------------------------------------------
// Steps

void tcXpressiveSteps::Message(const std::wstring& text) const {
  // With no message callback set, the text goes to the log, so the steps can also run without a
  // window.
  if (m_Message)
    m_Message(text);
  else
    kwLog(L"%ls", tReportLogLine(teReportSeverity::Plain, text).c_str());
}

// Looks up all attributes before copying any text, so a load that fails for a missing attribute
// leaves the members as they were.
bool tcXpressiveSteps::Load(tcDocument* doc) {
  if (!doc || !doc->GetDictionary()) {
    Message(loc::Tr("XPR_NO_ACTIVE_DOCUMENT"));
    return false;
  }
  tcNode* root = doc->GetDictionary();
  tcElement* e = root->GetElement();
  // The null entry makes the post-process script optional: its absence is no error, while any
  // other missing attribute ends the load with its own message.
  static const char* const kMissing[6] = {"XPR_NO_PRE_PROCESS_RULES", "XPR_NO_POST_PROCESS_RULES", nullptr,
                                          "XPR_NO_PARSE_RULES",       "XPR_NO_SEGMENT_RULES",
                                          "XPR_NO_INPUT_FILES"};
  tcAttribute* a[6];
  for (int i = 0; i < 6; ++i) {
    // A root without an element finds no attributes at all, so the load ends at the first required
    // one.
    a[i] = e ? e->FindAttributeByName(kRuleAttributes[i]) : nullptr;
    if (!a[i] && kMissing[i]) {
      Message(loc::Tr(kMissing[i]));
      return false;
    }
  }
  std::wstring* texts[6] = {&m_sPreProcessRules, &m_sPostProcessRules, &m_sPostProcessLua,
                            &m_sParseRules,      &m_sSegmentRules,     &m_sInputFiles};
  for (int i = 0; i < 6; ++i)
    if (a[i]) *texts[i] = root->GetAttributeDisplayAsString(a[i]);
  return true;
}

// Stores the six texts on the root node, where Load finds them again. Only texts that differ from
// the stored ones are written, so saving unchanged rules does not mark the document as changed.
bool tcXpressiveSteps::Save(tcDocument* doc) {
  if (!doc || !doc->GetDictionary()) {
    Message(loc::Tr("XPR_NO_ACTIVE_DOCUMENT"));
    return false;
  }
  // The texts are kept beside the structure, and the post-process script
  // runs for whoever opens the document: they are stored with the right to
  // edit the structure.
  if (!tCanEditDTD(doc)) {
    Message(tPrivilegeRefusalText(PRIV_STRUCTURE));
    return false;
  }
  tcNode* root = doc->GetDictionary();
  const std::wstring* texts[6] = {&m_sPreProcessRules, &m_sPostProcessRules, &m_sPostProcessLua,
                                  &m_sParseRules,      &m_sSegmentRules,     &m_sInputFiles};
  tcAttribute* a[6];
  // Asks for all six attributes, the optional script's included, so that a document which never
  // held rules can take them. One that could not be made is null and is passed over below.
  for (int i = 0; i < 6; ++i) a[i] = tCreateAttribute(doc, root->GetElement(), kRuleAttributes[i]);
  bool changed = false;
  for (int i = 0; i < 6; ++i) {
    if (!a[i] || root->GetAttributeDisplayAsString(a[i]) == *texts[i]) continue;
    root->SetAttributeDisplayByString(a[i], *texts[i], true, L",");
    changed = true;
  }
  // A changed text is the document's change: a database document's save
  // stores the root's record only when it changed.
  if (changed) doc->SetDirty(true);
  return true;
}

std::wstring tcXpressiveSteps::CopiesFolder() const {
  const wxString folder = wxFileName(m_sInputFiles).GetPath();
  // An input pattern without a folder has no copies folder either. Callers take the empty result
  // to mean that there is none.
  if (folder.empty()) return std::wstring();
  // One folder per input folder, named by its path: two input folders with
  // files of one name keep apart.
  const std::string key = tToUTF8(folder.ToStdWstring());
  const std::vector<uint8_t> digest = tSHA256(key.data(), key.size());
  const std::wstring base = m_sCopiesRoot.empty() ? tGetUserCacheFolder() + L"Preprocessed" : m_sCopiesRoot;
  // Twelve bytes of the digest keep the folder name short. The closing slash is part of the
  // result: Preprocess appends file names straight to it, and InputFiles cuts off exactly that one
  // character.
  return tPathCombine(base, tBinToHex(digest.data(), 12)) + L"/";
}

std::vector<std::wstring> tcXpressiveSteps::InputFiles(bool preprocessed) const {
  std::vector<std::wstring> files;
  wxFileName pattern(m_sInputFiles + (preprocessed ? L".preprocessed" : L""));
  wxString folder = pattern.GetPath();
  if (preprocessed) {
    const std::wstring copies = CopiesFolder();
    if (copies.empty()) return files;
    folder = copies.substr(0, copies.size() - 1);
  }
  if (folder.empty() || !wxDirExists(folder)) return files;
  wxDir dir(folder);
  wxString name;
  for (bool more = dir.GetFirst(&name, pattern.GetFullName(), wxDIR_FILES); more; more = dir.GetNext(&name)) {
    std::wstring path = (folder + L"/" + name).ToStdWstring();
    // A wide pattern such as "*" also matches files that end in ".preprocessed", so the extension
    // decides which of the two lists a file belongs to.
    bool isCopy = wxFileName(name).GetExt() == L"preprocessed";
    if (isCopy != preprocessed) continue;
    files.push_back(path);
  }
  // A directory listing comes in no promised order. Sorting makes repeated runs create the entries
  // in the same order.
  std::sort(files.begin(), files.end());
  return files;
}

std::wstring tcXpressiveSteps::InputOfCopy(const std::wstring& copy) const {
  static const std::wstring kCopyEnd = L".preprocessed";
  std::wstring name = wxFileName(copy).GetFullName().ToStdWstring();
  // The size must be greater, not equal, so that a file named just ".preprocessed" does not end up
  // with an empty name.
  if (name.size() > kCopyEnd.size() && name.compare(name.size() - kCopyEnd.size(), kCopyEnd.size(), kCopyEnd) == 0)
    name.erase(name.size() - kCopyEnd.size());
  const wxString folder = wxFileName(m_sInputFiles).GetPath();
  return folder.empty() ? name : (folder + L"/" + name).ToStdWstring();
}

// Checks the rules first, then makes the folder, removes stale copies and rewrites the files one
// by one. A run that stops part-way keeps the copies already written, so the copies folder may
// then hold a mixture of new and older ones.
bool tcXpressiveSteps::Preprocess(tcProgress* progress) {
  kwLog(L"Parse preprocessing rules");
  tsSearchReplaceRules rules;
  std::wstring message;
  if (!tReadSearchReplaceRules(m_sPreProcessRules, false, rules, message)) {
    Message(message);
    return false;
  }
  kwLog(L"Alphabetically sort files");
  std::vector<std::wstring> files = InputFiles(false);
  // The copies are the program's own work files, kept in its cache folder:
  // the folder of the input (perhaps another program's, or read-only) gets
  // nothing written into it.
  const std::wstring copies = CopiesFolder();
  // The folder is needed only if there is something to write. With no input files the step goes
  // on, removes old copies and succeeds.
  if (!files.empty() && (copies.empty() || !tEnsureFolderTreeExists(copies))) {
    Message(loc::TrFill("XPR_COPIES_FOLDER_NOT_MADE", {copies}));
    return false;
  }
  kwLog(L"Preprocessed copies go to %ls", copies.c_str());
  // Copies of files that are no longer input are not segmented again.
  std::set<std::wstring> names;
  for (const std::wstring& file : files) names.insert(wxFileName(file).GetFullName().ToStdWstring() + L".preprocessed");
  for (const std::wstring& copy : InputFiles(true))
    if (!names.count(wxFileName(copy).GetFullName().ToStdWstring())) tRmFile(copy);
  kwLog(L"Apply preprocessing to files");
  // Progress counts one unit per rule and file: 3 files and 4 rules make 12. With no files or no
  // rules the range is set to 1 so that it is not empty.
  int total = (int)(files.size() * rules.aSearch.size());
  if (progress) progress->Init(loc::Tr("XPR_PREPROCESSING"), loc::Tr("XPR_PREPROCESSING"), total == 0 ? 1 : total, 239);
  int done = 0;
  std::vector<std::wstring> notUTF8;
  for (const std::wstring& file : files) {
    kwLogN(L"Xpr:");
    kwLog(L"Xpressive preprocess %ls", file.c_str());
    // An input that does not read stops the run: its copy would hold
    // nothing, and segmenting it would drop its entries without a word.
    std::wstring text, why;
    bool latin1 = false;
    if (!ReadWholeFile(file, text, why, latin1)) {
      Message(NotReadText(file, why));
      return false;
    }
    if (latin1) notUTF8.push_back(file);
    bool cancelled = false;
    for (size_t r = 0; r < rules.aSearch.size(); ++r) {
      if (progress && progress->ShouldUpdate() &&
          !progress->Update(done, loc::TrFill("XPR_PREPROCESSING_RULE", {rules.aSearch[r]})))
        cancelled = true;
      kwLogN(L"Xpr:");
      kwLog(L"%ls", rules.aSearch[r].c_str());
      // Each rule works on the result of the one before, so the order of the rule lines matters.
      text = tRegReplaceW(text, rules.aSearch[r], rules.asReplacements[r], false);
      ++done;
      if (cancelled) break;
    }
    // A cancelled run leaves before the file's copy is written, because its text has not been
    // through all the rules. No message is given, as the user asked for the stop.
    if (cancelled) return false;
    // A copy that can't be written stops the run and says so: the steps
    // after it would read an old copy, or none.
    std::wstring error;
    const std::wstring copy = copies + wxFileName(file).GetFullName().ToStdWstring() + L".preprocessed";
    // The mode 0600 lets only the file's owner read and write the copy.
    if (!tWriteFileAtomically(copy, tToUTF8(text), error, 0600)) {
      Message(loc::TrFill("XPR_COPY_NOT_WRITTEN", {copy, file, error}));
      return false;
    }
  }
  // The copies are UTF-8: what was read as Latin-1 is said once, with the
  // files, before the user goes on to segment them.
  if (!notUTF8.empty()) {
    std::wstring names;
    for (const std::wstring& file : notUTF8) names += (names.empty() ? L"" : L", ") + file;
    Message(tFormatCatalogText(loc::Tr("IMPORT_FILES_READ_AS_LATIN1"), {names}));
  }
  return true;
}

// Replaces all the section's content with entries cut from the copies, taken file by file in
// sorted order. The entries get only their source text and letter here; their structure comes from
// DoParse.
bool tcXpressiveSteps::Segment(tcDocument* doc) {
  if (!doc || !doc->GetDictionary()) {
    Message(loc::Tr("XPR_NO_FILE_OPEN"));
    return false;
  }
  kwLog(L"Do segmentation");
  kwLog(L"Set NextID");
  // Raises the next ID to at least 10000 and never lowers it: 500 becomes 10000, while 12000
  // stays.
  doc->GetIDAssigner()->SetNextID(std::max<uint32_t>(10000, doc->GetIDAssigner()->GetNextID()));
  tcLanguage* section = doc->GetSection(m_nSection);
  if (!section) {
    Message(NoSectionText(m_nSection));
    return false;
  }
  kwLog(L"Parse rules");
  boost::wregex re;
  try {
    re.assign(m_sSegmentRules);
  } catch (const std::exception&) {
    Message(loc::TrFill("XPR_INVALID_REGEXP", {m_sSegmentRules}));
    return false;
  }
  // The rule is read and every copy before the old entries go: a bad rule
  // or a copy that does not read leaves the section as it was.
  const std::vector<std::wstring> files = InputFiles(true);
  std::vector<std::wstring> texts(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    std::wstring why;
    bool latin1 = false;
    if (!ReadWholeFile(files[i], texts[i], why, latin1)) {
      Message(NotReadText(files[i], why));
      return false;
    }
  }
  kwLog(L"Clear old entries");
  // Takes the first child each time, since removing it moves the others up. The tree is taken out
  // of the document before its memory is freed.
  while (section->GetNumChildren() > 0) {
    tcNode* c = section->GetChild(0);
    doc->DeleteTreeFromDoc(c);
    doc->DeleteTreeFromMem(c);
  }
  kwLog(L"Create entry attributes");
  tcElement* entry = EntryElement(doc);
  if (!entry) return false;
  tcAttribute* source = tCreateAttribute(doc, entry, L"SourceInput");
  tcAttribute* letter = tCreateAttribute(doc, entry, L"SourceLetter");
  kwLog(L"Apply segmentation to files");
  // Lives until the function returns, so it spans the insertions of all the files.
  tcSectionBulkInsert bulk(section);
  for (size_t i = 0; i < files.size(); ++i) {
    const std::wstring& file = files[i];
    kwLogN(L"Xpr:");
    kwLog(L"Xpressive segment %ls", file.c_str());
    // For a path without a slash the result is npos, and adding 1 wraps it to 0, so the letter is
    // then taken from the start of the path. For "/x/abc.txt.preprocessed" the letter is "a".
    size_t slash = file.find_last_of(L'/');
    std::wstring sourceLetter = slash + 1 < file.size() ? file.substr(slash + 1, 1) : std::wstring();
    const std::wstring& text = texts[i];
    size_t p = 0;
    while (p < text.size()) {
      boost::wsmatch m;
      bool found = boost::regex_search(text.cbegin() + (std::ptrdiff_t)p, text.cend(), m, re);
      size_t n = found ? (size_t)m.length(0) : 0;
      if (!found || n == 0) {
        // No match, or a match of nothing that would never move on.
        std::wstring rest = text.substr(p);
        tStrTrim(rest);
        // White space left at the end of a file, such as a last line break, is normal and ends the
        // file silently. Anything else is reported under the input's name.
        if (!rest.empty()) {
          kwLogWarning(L"Error (match not found) segmenting file [%ls,%ls]", m_sSegmentRules.c_str(), file.c_str());
          Message(loc::TrFill("XPR_SEGMENTING_FAILED", {InputOfCopy(file)}));
        }
        // Ends this file only; the next files are still segmented, and the step as a whole still
        // returns true.
        break;
      }
      tcNode* node = doc->AllocateElementByID(4, true, false);
      if (!node || !node->IsKindOfClass(NODE_ENTRY)) break;
      node->SetAttributeDisplayByString(source, text.substr(p, n), true, L",");
      node->SetAttributeDisplayByString(letter, sourceLetter, true, L",");
      section->InsertEntry(static_cast<tcEntry*>(node));
      // n is at least 1 here, so the position moves on each time and the loop ends.
      p += n;
    }
  }
  return true;
}

// Applies the post-process rules to the entries' attributes and text in place. All rules run on
// one entry before the next is taken, each seeing what the earlier ones changed, so running the
// step again works on already changed values.
bool tcXpressiveSteps::Postprocess(tcDocument* doc) {
  kwLog(L"Post  preprocessing rules");
  tsSearchReplaceRules rules;
  std::wstring message;
  if (!tReadSearchReplaceRules(m_sPostProcessRules, true, rules, message)) {
    Message(message);
    return false;
  }
  tcLanguage* section = doc ? doc->GetSection(m_nSection) : nullptr;
  if (!section) {
    Message(NoSectionText(m_nSection));
    return false;
  }
  kwLog(L"Apply postprocessing to entries");
  for (int i = 0; i < section->GetNumEntries(); ++i) {
    for (size_t r = 0; r < rules.aSearch.size(); ++r) {
      kwLogN(L"Xpr:");
      kwLog(L"%ls", rules.aSearch[r].c_str());
      tRegReplaceInTree(section->GetEntry(i), rules.aSearch[r], rules.asReplacements[r]);
    }
  }
  return true;
}

bool tcXpressiveSteps::PostprocessLua(tcDocument* doc, const std::wstring& dataSource) {
  kwLog(L"Running post processing lua script");
  if (!doc) return false;
  std::wstring output;
  // The script is the importer's; it runs as the document's would, trusted
  // by the document's data source and what the document holds.
  tsTrustSubject subject = tDocumentTrustSubject(doc);
  subject.source = dataSource;
  // The script text becomes part of what trust is decided on, along with the document's own
  // content.
  tAddTrustItem(subject, L"Regular-expression importer: post-process script", m_sPostProcessLua);
  int r = tLuaExecuteDocumentScript(subject, m_sPostProcessLua, output, "main", 0);
  if (r == 0) return true;
  kwLog(L"Post processing script: %ls", output.c_str());
  // The user who ran it is told why nothing (or not all) was done.
  Message(r == 2 ? loc::Tr("XPR_POST_SCRIPT_NOT_TRUSTED") : loc::TrFill("XPR_POST_SCRIPT_FAILED", {output}));
  return false;
}

namespace {

// The parse rules compiled: the named rules, the entry rule and whether the
// grammar has one and a last-resort rule.
struct tsXpressiveGrammar {
  xp::sregex_compiler compiler;
  // Matches without consuming any text, which gives the node actions something to hang on before
  // and after a pattern.
  const xp::sregex empty = xp::sregex::compile("");
  xp::sregex entryRule;
  bool haveEntry = false, haveLastResort = false;
};

// One rule line "type:name=pattern" into the grammar; the message that
// says what is wrong with it, "" when it was taken.
std::wstring XpressiveCompileRule(const std::wstring& line, tsXpressiveGrammar& g) {
  // The first equals sign ends the head, so a pattern may contain more of them, and colons too,
  // since the colon is looked for in the head only. "attr:pos=n|v" gives the type "attr", the name
  // "pos" and the pattern "n|v".
  size_t eq = line.find(L'=');
  if (eq == std::wstring::npos)
    return loc::TrFill("XPR_INVALID_PARSER_RULE", {line});
  std::wstring head = line.substr(0, eq);
  size_t colon = head.find(L':');
  if (colon == std::wstring::npos)
    return loc::TrFill("XPR_RULE_WITHOUT_TYPE", {line});
  std::wstring type = head.substr(0, colon);
  std::string name = tToUTF8(head.substr(colon + 1));
  std::wstring wpattern = line.substr(eq + 1);
  std::string pattern = tToUTF8(wpattern);
  if (type != L"attr" && type != L"node" && type != L"text" && type != L"entry" && type != L"regex")
    return loc::TrFill("XPR_INVALID_RULE_TYPE", {type});
  kwLogN(L"Xpr:");
  kwLog(L"Rule: %ls", wpattern.c_str());
  xp::sregex_compiler& compiler = g.compiler;
  try {
    if (type == L"attr") {
      xp::sregex dyn = compiler.compile(pattern, xp::regex_constants::optimize);
      // The pattern is wrapped in a capture so that the action receives exactly the text this rule
      // matched. Storing it under its name lets other patterns refer to it as (?$name).
      compiler[name] = (xp::s1 = dyn)[AddAttr(xp::val(name), xp::as<std::string>(xp::s1))];
    } else if (type == L"node") {
      xp::sregex dyn = compiler.compile(pattern, xp::regex_constants::optimize);
      // AddNode is queued before the pattern's own actions and PopNode after them, so whatever the
      // inner rules build lands inside the new node. Changing this order would place it in the
      // parent.
      compiler[name] = g.empty[AddNode(xp::val(name))] >> (xp::s1 = dyn) >> g.empty[PopNode(xp::val(0))];
    } else if (type == L"text") {
      xp::sregex dyn = compiler.compile(pattern, xp::regex_constants::optimize);
      compiler[name] = (xp::s1 = dyn)[AddText(xp::val(name), xp::as<std::string>(xp::s1))];
    } else if (type == L"entry") {
      // The entry rule is kept outside the named rules, as it is the one matching starts from. If
      // several lines have this type, the last one counts.
      g.entryRule = compiler.compile(pattern);
      g.haveEntry = true;
    } else {
      // Uses Xpressive's own syntax for a named rule: "regex:digit=[0-9]" is compiled as
      // "(?$digit=)[0-9]". Such a rule has no action and builds nothing itself, though the rules
      // it refers to may.
      compiler.compile("(?$" + name + "=)" + pattern);
      if (name == "LastResort") g.haveLastResort = true;
    }
  } catch (...) {
    return loc::TrFill("XPR_INVALID_REGEXP", {wpattern});
  }
  return std::wstring();
}

// The entries to parse lose their nodes and every value but their source
// text and letter.
void XpressiveClearEntries(tcDocument* doc, tcLanguage* section, const tcElement* entryElement,
                           const tcAttribute* source, const tcAttribute* letter, int first, int end) {
  // Since the source text and letter stay, the same entries can be parsed again after the rules
  // are edited, without segmenting anew.
  for (int k = first; k < end; ++k) {
    tcEntry* e = section->GetEntry(k);
    while (e->GetNumChildren() > 0) {
      tcNode* c = e->GetChild(0);
      doc->DeleteTreeFromDoc(c);
      doc->DeleteTreeFromMem(c);
    }
    for (int i = 0; i < entryElement->GetNumAttributes(); ++i) {
      tcAttribute* a = entryElement->GetAttribute(i);
      if (a != source && a != letter) e->ResetAttributeValue(a);
    }
  }
}

// The entry's source text through the entry rule, the rule "FirstLSLETTER"
// being the letter of its file (either case); false when it does not match.
bool XpressiveParseEntry(tsXpressiveGrammar& g, tcEntry* e, const std::wstring& input, const tcAttribute* letter) {
  std::wstring l = e->GetAttributeDisplayAsString(letter);
  if (!l.empty()) {
    try {
      xp::sregex_compiler second;
      // Defined anew for each entry that has a letter, because neighbouring entries may come from
      // different files.
      g.compiler["FirstLSLETTER"] = second.compile(
          "([" + tToUTF8(tMakeLower(l)) + "|" + tToUTF8(tMakeUpper(l)) + "])", xp::regex_constants::optimize);
    } catch (...) {
    }
  }
  std::string text = tToUTF8(input);
  try {
    // regex_match succeeds only if the rule covers the whole text, not just a part of it. Matching
    // runs over UTF-8 bytes, so a dot takes one byte, and a letter such as é counts as two.
    return g.haveEntry && xp::regex_match(text, g.entryRule);
  } catch (const xp::regex_error& err) {
    kwLog(L"Exception");
    kwLogN(L"Xpr:");
    kwLog(L"%ls", tFromUTF8(err.what() ? err.what() : "Unknown exception").c_str());
    kwLog(L"%ls", tXpressiveErrorText((int)err.code()).c_str());
  } catch (...) {
    kwLog(L"Exception");
  }
  return false;
}

// What the grammar left in the entry's "Unparsed" nodes (inner ones first):
// through the last-resort rule, what it does not match becoming the node's
// text; an empty rest's node goes.
void XpressiveParseLastResort(tcDocument* doc, tsXpressiveGrammar& g, tcEntry* e) {
  tcElement* unparsed = doc->GetDTD()->FindElementByName(L"Unparsed");
  if (!unparsed) return;
  tcAttribute* ua = tCreateAttribute(doc, unparsed, L"unparsed");
  if (!e->GetLemmaSignL().empty()) {
    kwLogN(L"Xpr:");
    kwLog(L"Parse last resort [%ls]", e->GetLemmaSignL().c_str());
  }
  std::vector<tcNode*> nodes;
  e->FindDescendantsOfElementType(unparsed->GetID(), nodes);
  xp::sregex& lastResort = g.compiler["LastResort"];
  // Goes through the list backwards so that inner nodes are settled before the ones around them.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    tcNode* n = *it;
    std::wstring value = n->GetAttributeDisplayAsString(ua);
    // A lone space or a lone closing paragraph tag counts as nothing left over, so the node goes
    // instead of being kept as unparsed text.
    if (value.empty() || value == L" " || value == L"</p>") {
      n->RemoveNode();
      doc->DeleteTreeFromMem(n);
      continue;
    }
    // The actions of the last-resort rule must build inside this leftover node, not where the
    // previous parse ended.
    g_pXpressiveNode = n;
    bool matched = false;
    try {
      matched = xp::regex_match(tToUTF8(value), lastResort);
    } catch (const xp::regex_error& err) {
      kwLog(L"Exception during Last Resort parsing");
      kwLog(L"%ls", tXpressiveErrorText((int)err.code()).c_str());
    } catch (...) {
      kwLog(L"Exception during Last Resort parsing");
    }
    // Unmatched leftovers stay visible as text, which is also what tCountUnparsedTextChars counts.
    if (!matched) n->AddChildLast(doc->AllocateTextNodeWithValue(value));
    // The leftover text is now either parsed or held in a text node, so keeping it in the
    // attribute would store it twice.
    n->SetAttributeDisplayByString(ua, L"", true, L",");
  }
}

}  // namespace

// Parses the entries from first up to but not including end, and reports how much of their source
// text was understood. An entry that does not match is counted and logged, and the run goes on to
// the next.
bool tcXpressiveSteps::DoParse(tcDocument* doc, int first, int end) {
  kwLog(L"Parse entries [Compiling regex syntax tree]");
  if (!doc || !doc->GetDictionary()) {
    Message(loc::Tr("XPR_NO_FILE_OPEN"));
    return false;
  }
  tcLanguage* section = doc->GetSection(m_nSection);
  tcElement* entryElement = EntryElement(doc);
  if (!section || !entryElement) return false;
  tcAttribute* source = tCreateAttribute(doc, entryElement, L"SourceInput");
  tcAttribute* letter = tCreateAttribute(doc, entryElement, L"SourceLetter");
  // The range is cut to what the section holds: with 120 entries, -3 to 500 becomes 0 to 120. If
  // first is not below end, the loops do nothing.
  first = std::max(0, first);
  end = std::min(end, section->GetNumEntries());
  XpressiveClearEntries(doc, section, entryElement, source, letter, first, end);

  tsXpressiveGrammar grammar;
  for (const std::wstring& line : RuleLines(m_sParseRules)) {
    const std::wstring wrong = XpressiveCompileRule(line, grammar);
    if (wrong.empty()) continue;
    Message(wrong);
    return false;
  }

  kwLog(L"Parse entries [begin parsing entries]");
  int failed = 0;
  long long total = 0;
  for (int k = first; k < end; ++k) {
    tcEntry* e = section->GetEntry(k);
    g_pXpressiveNode = e;
    kwLogN(L"Xpr:");
    kwLog(L"Parse entries [%u] [%d of %d - %d failed]", e->GetID(), k, end - first, failed);
    const std::wstring input = e->GetAttributeDisplayAsString(source);
    total += (long long)input.size();
    if (!XpressiveParseEntry(grammar, e, input, letter)) ++failed;
    if (grammar.haveLastResort) XpressiveParseLastResort(doc, grammar, e);
  }
  // The entry may be deleted later, so the shared pointer must not outlast the run; the actions do
  // nothing while it is null.
  g_pXpressiveNode = nullptr;

  long long unparsedChars = 0;
  // The last-resort step moves leftovers from the attribute into text nodes, so the grammar
  // decides where they have to be counted.
  for (int k = first; k < end; ++k)
    unparsedChars += grammar.haveLastResort ? tCountUnparsedTextChars(section->GetEntry(k))
                                            : tCountUnparsedAttributeChars(section->GetEntry(k));
  // A total of 0 gives 0 and avoids the division. Otherwise the share is cut to a whole number:
  // 200 characters with 50 left over give 75, and with 1 left over 99.
  int percent = total == 0 ? 0 : (int)((float)(total - unparsedChars) / (float)total * 100.0f);
  // More characters can be counted as left over than were read, for instance if nested nodes hold
  // the same text; 100 read and 120 left over would give -20.
  if (percent < 0) percent = 0;
  Message(loc::TrFill("XPR_MATCHED_CHARS", {std::to_wstring(total - unparsedChars), std::to_wstring(total), std::to_wstring(percent)}));
  return true;
}
