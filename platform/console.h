#pragma once

#include <cstdio>

namespace platform {

// Whether `stream` writes to a terminal (a console window on Windows), where a line can be
// drawn over again.
bool isTerminal(std::FILE* stream);

// How many columns wide the terminal `stream` writes to is; 0 when it is no terminal or will
// not say. Asked anew each time: a terminal can be resized at any moment.
int terminalColumns(std::FILE* stream);

// How many columns a character takes on a terminal: 0 for one that joins the character before
// (a combining accent), 2 for a wide one (most of Chinese, Japanese and Korean, emoji), 1 for
// the rest and for whatever the system cannot tell.
int columnsOf(char32_t c);

} // namespace platform
