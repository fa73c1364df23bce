#pragma once
// Text laid out on lines of a given room.
#include <functional>
#include <string>
#include <vector>

// The lines a text shows in the given room (a note, a prompt): the words
// of each paragraph (a line of text) on lines whose width, as width
// measures it, fits room; a word wider than the room (a long path) alone
// goes on as many lines as it needs, a path broken after a "/" where one
// fits on the line, a part of it longer than the room wherever it must.
std::vector<std::wstring> tWrapToRoom(const std::wstring& text, int room,
                                      const std::function<int(const std::wstring&)>& width);
