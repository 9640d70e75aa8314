#include "platform/console.h"

#include <sys/ioctl.h>
#include <unistd.h>
#include <wchar.h>

namespace platform {

bool isTerminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) == 1;
}

int terminalColumns(std::FILE* stream) {
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 0;
}

int columnsOf(char32_t c) {
    // By the locale's own table, as the terminal that shares it draws the character.
    const int w = ::wcwidth(wchar_t(c));
    return w < 0 ? 1 : w;
}

} // namespace platform
