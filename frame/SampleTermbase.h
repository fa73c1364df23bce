#pragma once
// The small sample termbase shipped under "Projects/Samples" of the data
// folder: a few concepts of computing terminology in English, German and
// French. The shipped file is written from this builder (see the frame
// tests); opening the shipped file gives the same entries.
#include <string>
#include <vector>

class tcDocument;

// Fills an empty document with the sample termbase.
void tBuildSampleTermbase(tcDocument* doc);

// The terms of each concept in document order, "lang=term" joined by "; "
// (what tests compare).
std::vector<std::wstring> tTermbaseConceptTerms(const tcDocument* doc);

// "Projects/Samples/SampleTermbase.nomyra" under a data folder.
std::wstring tSampleTermbasePath(const std::wstring& productDataFolder);
