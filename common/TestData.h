#pragma once
// Generators of random but plausible text for stress tests and scripts. The
// output depends only on the C library's random generator (one 15-bit value,
// 0..32767, per draw), or on the source the calling thread set; seeding is
// the caller's.
#include <string>

class tcSortMethod;
class tcStrCmp;

// Gives the calling thread's generators a random source of their own (a
// value 0..RAND_MAX per call) instead of the C library's; null restores it.
// A worker thread with its own seeded generator then neither disturbs nor
// depends on the sequence of other threads.
void tSetTestDataRandomSource(int (*source)());

// A pseudo-word in the letter set of "he" (Hebrew), "el" (Greek) or any other
// code (Latin).
std::wstring tGenFakeWord(const std::wstring& language = std::wstring());
// minimum + r % (maximum - minimum + 1) words joined by spaces, no final stop.
// maximum below minimum is taken as minimum.
std::wstring tGenFakeSentence(int minimumWords, int maximumWords, bool capitalise,
                              const std::wstring& language = std::wstring());
// As tGenFakeSentence in a language drawn first (20% Hebrew, 10% Greek).
std::wstring tGenFakeSentenceRandomLanguage(int minimumWords, int maximumWords, bool capitalise);
// Writes a file of pseudo-prose (about one run in fifty an empty file),
// whole through the atomic write: false when it cannot be written.
bool tCreateFakeRandomFile(const std::wstring& path, bool withSurrogates = true, unsigned maximumLines = 1000);
// A fixed text with characters outside the basic plane, sometimes followed by
// a few random ones.
std::wstring tGenSurrogatePairTestString();
// minimum + r % (extra + 1) characters, each r % 65500 + 32.
void tGenRandomUTF16String(int minimumLength, int extraLength, std::wstring& out);
// Compares count pairs of random strings with the method (looking for crashes
// and hangs); with log, writes each result to the log.
void tSortFuzzTest(const tcSortMethod* method, int count, bool log);
// The same with a string comparison (a sort's own compare).
void tSortFuzzTestCmp(tcStrCmp* compare, int count, bool log);
// What one pair costs, about, in steps of a script's instruction count:
// two random strings of up to 20 characters made and compared.
constexpr unsigned kFuzzRoundSteps = 64;
