/*
 * Keeps a folder's entry names packed end to end in one byte buffer, each followed by a NUL, with
 * one 64-bit item per entry carrying its offset, length and link mark. add fills both, sortByName
 * reorders only the items, and squeeze frees spare room once listing is done.
 */
#include "core/folder_listing.h"

#include "core/file_system.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cstring>

namespace core {

namespace {

bool isAscii(QByteArrayView name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; });
}

} // namespace

void FolderListing::add(QByteArrayView name, bool link) {
    const auto offset = std::uint64_t(names_.size());
    names_.append(name.data(), name.size());
    // The NUL lets qstricmp and strcmp in sortByName read each name in place, without copying it.
    names_.append('\0');
    items_.push_back(offset | (std::uint64_t(name.size()) << kLengthShift) | (link ? kLinkBit : 0));
    allAscii_ = allAscii_ && isAscii(name);
}

QByteArrayView FolderListing::name(std::size_t i) const {
    return {at(items_[i]), qsizetype(lengthOf(items_[i]))};
}

void FolderListing::sortByName() {
    // All-ASCII names are compared byte by byte without decoding; names equal but for case fall
    // back to exact bytes ("A" before "a"), so no two distinct names tie.
    if (allAscii_) {
        std::sort(items_.begin(), items_.end(), [this](std::uint64_t a, std::uint64_t b) {
            const int c = qstricmp(at(a), at(b));
            return c != 0 ? c < 0 : std::strcmp(at(a), at(b)) < 0;
        });
        return;
    }
    struct Named {
        QString key;
        std::uint64_t item;
    };
    std::vector<Named> found;
    found.reserve(items_.size());
    for (std::uint64_t item : items_)
        found.push_back({QFile::decodeName(at(item)), item});
    std::sort(found.begin(), found.end(), [this](const Named& a, const Named& b) {
        return lessByName(a.key, b.key) ||
               (a.key == b.key && std::strcmp(at(a.item), at(b.item)) < 0);
    });
    for (std::size_t i = 0; i < found.size(); ++i)
        items_[i] = found[i].item;
}

void FolderListing::squeeze() {
    names_.squeeze();
    items_.shrink_to_fit();
}

} // namespace core
