#pragma once
// The actions of parse rules ("action:<rule pattern>=<word>,<params>"),
// applied to an entry: while the entry still matches the rules (at most
// 1000 times), every node the rules matched gets the actions whose pattern
// matches the name of the rule that matched it. Words are case-insensitive:
// setattribute, splittext, cliptext, prependtextchild, appendtextchild,
// inserttextafter, inserttextbefore, insertbefore, insertafter,
// replacewith, replacewithandreorder, addchildtoprev, addchildtonext,
// movetonext, moveaftergrandparent, moveafterparent, mergeprev, lua,
// insertparent, insertchild, moveup, movedown, pullrug, movetograndparent,
// discard (delete). Parse rules are the user's own: their "lua" action runs
// as written. Time stamps are left alone. GUI thread only.
#include <string>
#include <vector>

class tcDocument;
class tcEntry;
class tcFilterParser;
struct tsMatch;

// Returns the number of repetitions run (0 when the entry did not match or
// there is no filter).
int tApplyParserActionsToEntry(tcFilterParser* filter, tcDocument* doc, tcEntry* entry);
// One action on the match's node.
void tApplyParserAction(tcDocument* doc, tcEntry* entry, const tsMatch& match, std::wstring word,
                        const std::vector<std::wstring>& params);
