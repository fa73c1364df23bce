// A command posted by its number.
void SpellCheckTool() { tPostFrameCommand(26197); }
// The same in a comment is no fault: tPostFrameCommand(26197);
