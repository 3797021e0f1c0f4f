// Messages for the player from the shell itself, where the page cannot show them.
#pragma once

namespace launcher::shell::win32 {

// On standard error when the program has one, and in a message box, since a GUI program's standard
// error is seen by no player. Returns once the player has closed the box; the thread's windows go
// on getting their messages meanwhile.
void tellPlayer(const char* text);

} // namespace launcher::shell::win32
