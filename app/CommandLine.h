#pragma once
// The command line: parsing records what was asked; start-up acts on it at
// fixed later points (after the main window exists).
#include <map>
#include <string>
#include <vector>

// What the command line asked for.
struct tsCommandLine {
  std::wstring sDocument;                    // the first plain argument
  std::vector<std::wstring> asLuaScripts;    // --runluascript, in order
  std::vector<std::wstring> asTools;         // --tool, in order
  std::vector<std::wstring> asServerSettings;  // --serversetting key=value, in order
  std::wstring sStressTestConfig = L"Monkey.txt";  // --stresstestconfig
  bool bStressTestConfigGiven = false;       // --stresstestconfig was given
  bool bStressTestStart = false;             // --stressteststart <access code>
  bool bStressTestEnable = false;            // --stresstestenable <access code>, or start
  bool bServerStart = false;                 // --serverstart
  bool bAutoExit = false;                    // --autoexit
  bool bNoUserInteraction = false;           // --nouserinteraction
  bool bLowPower = false;                    // options["lowpower"] == "true"
  std::wstring sPasswordFile;                // --password-file: the document user's password
  bool bPasswordDropped = false;             // the document name carried a password, not used
  std::map<std::string, std::string> options;  // --lowpower stores "lowpower"="true"
};

// The access code the stress-test switches must carry by default.
extern const wchar_t* const kDefaultStressTestAccessCode;

// Parses the arguments after the program's name. Switches are compared
// exactly; a value-taking switch takes the next argument whatever it is (a
// trailing one has no effect); a stress-test switch whose value isn't
// accessCode is dropped; any other argument is plain and the first becomes
// the document.
tsCommandLine tParseCommandLine(const std::vector<std::wstring>& args,
                                const std::wstring& accessCode = kDefaultStressTestAccessCode);

// Drops the password of a document name's credentials prefix
// ("user:password?rest" becomes "user?rest", the password overwritten);
// false when there was none. A password on the command line is not used:
// every user of the computer reads it in the process list.
bool tDropDocumentNamePassword(std::wstring& name);
// The same on the program's own arguments (those the parser would take as
// plain ones), in place, before anything copies them: what the process
// list shows of the command line holds no password afterwards. The number
// of passwords dropped.
int tScrubCommandLinePasswords(int argc, char** argv);
// The password of a --password-file: the file's first line (without its
// line end); false when it cannot be read.
bool tReadPasswordFile(const std::wstring& path, std::wstring& password);
// The password of the command line's document from its --password-file,
// into password; false without a file, or when it cannot be read. The user
// is told (tTellWarning) of a password the command line itself gave, which
// is never used (scrubbed: one was taken out of the program's arguments
// before they were parsed), and of a password file that cannot be read:
// the document then opens without it, and its password is asked for. The
// caller wipes the password once used.
bool tCommandLinePassword(const tsCommandLine& cmd, bool scrubbed, std::wstring& password);
// The document name with the password put into its credentials prefix
// ("user?rest" becomes "user:password?rest"); the name unchanged without a
// user.
std::wstring tDocumentNameWithPassword(const std::wstring& name, const std::wstring& password);

// A document name with a credentials prefix ("user?" or "user:password?":
// everything before the first "?" that is not the first character, as the
// document-name parser splits it) shown as "***?" and the rest.
std::wstring tMaskDocumentName(const std::wstring& name);

// A document name or data source as it may be logged, shown or written
// into a file name: the credentials prefix, the user information of an
// address and the password of a connection string masked.
std::wstring tMaskSecrets(const std::wstring& text);

// Logs "argv[%d]=%s" for every argument, the program's name included, with
// credentials masked (tMaskSecrets).
void tLogCommandLine(const std::vector<std::wstring>& argvAll);

// True when the name is a plug-in file to install rather than a document:
// its last 8 characters, lower-cased, are "nmplugin".
bool tIsPluginInstallName(const std::wstring& name);
// The name the plug-in file is installed under: its file name with the
// extension replaced by ".zvplugin" (the plug-in loader looks for those).
std::wstring tPluginInstallFileName(const std::wstring& path);

// The key and value of a "--serversetting" argument; false without "=" or
// with an empty key.
bool tSplitServerSetting(const std::wstring& setting, std::wstring& key, std::wstring& value);
