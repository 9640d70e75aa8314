/*
 * Windows-style wildcard matching: a case-folded glob match first, and for a pattern ending in
 * ".*" a second try without those two characters.
 */
#include "core/wildcard.h"

namespace core {

namespace {

bool sameLetter(QChar a, QChar b) {
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

// Classic glob matching with one backtracking point: the last star seen.
bool globMatch(QStringView name, QStringView pattern) {
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || sameLetter(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left at the pattern's end match the empty rest, so "ab*" matches "ab".
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool matchesWindowsPattern(QStringView name, QStringView pattern) {
    if (globMatch(name, pattern))
        return true;
    return pattern.endsWith(QLatin1String(".*")) && globMatch(name, pattern.chopped(2));
}

} // namespace core
