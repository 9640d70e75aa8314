/*
 * Tells whether a C stream is a Windows console, how many columns its window shows, and how many
 * columns a character takes there. Each stream is turned into the system handle behind its C
 * runtime descriptor before the console calls are made. A character's width comes from its Unicode
 * category first, then from a binary search in a sorted table of two-column ranges.
 */
#include "platform/console.h"

#include <QChar>

#include <algorithm>
#include <io.h>
#include <iterator>
#include <windows.h>

namespace platform {

namespace {

// When the stream has no system handle, _get_osfhandle answers -1, and the console calls below get
// INVALID_HANDLE_VALUE, which they refuse.
HANDLE consoleOf(std::FILE* stream) {
    const intptr_t handle = ::_get_osfhandle(::_fileno(stream));
    return handle == -1 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(handle);
}

// An inclusive span of code points, first through last.
struct Range {
    char32_t first;
    char32_t last;
};

// The characters a console draws two columns wide: the wide and full-width blocks of East Asian
// scripts and the emoji, as Unicode's East Asian Width names them (W and F).
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x18AFF},
    {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E},
    {0x1F191, 0x1F19A}, {0x1F200, 0x1F2FF}, {0x1F300, 0x1F320}, {0x1F32D, 0x1F335},
    {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3},
    {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440},
    {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567},
    {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F},
    {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7},
    {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F93A},
    {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
};

// Binary search over kWide, which must stay sorted and without overlaps: lower_bound finds the
// first range whose last is not below c, and c is wide only if that range also starts at or before
// it. For 0x3040, that range is {0x3041, 0x33FF}, whose first is above it, so the character is
// narrow.
bool isWide(char32_t c) {
    const Range* end = std::end(kWide);
    const Range* r =
        std::lower_bound(std::begin(kWide), end, c,
                         [](const Range& range, char32_t value) { return range.last < value; });
    return r != end && r->first <= c;
}

} // namespace

// GetConsoleMode succeeds only on a console handle, so a stream redirected to a file or a pipe
// reads as no terminal.
bool isTerminal(std::FILE* stream) {
    DWORD mode = 0;
    return ::GetConsoleMode(consoleOf(stream), &mode) != 0;
}

// Answers 0 when the stream is not a console or the window reports no width. For example,
// srWindow.Left 0 and Right 119 give 120 columns.
int terminalColumns(std::FILE* stream) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(consoleOf(stream), &info))
        return 0;
    // The window's width, not the buffer's: the buffer may be far wider than what shows.
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    return columns > 0 ? columns : 0;
}

// Nonspacing and enclosing marks, format characters and NUL take no column of their own. Control
// characters count as one. Any other character is two columns if kWide lists it, and one
// otherwise.
int columnsOf(char32_t c) {
    const QChar::Category category = QChar::category(c);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing ||
        category == QChar::Other_Format || c == 0)
        return 0;
    if (category == QChar::Other_Control)
        return 1; // what the console cannot tell still takes its place
    return isWide(c) ? 2 : 1;
}

} // namespace platform
