#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace core {

// The regular files and symbolic links of one folder, as a folder copy walks them: their raw
// names (bytes as the file system holds them), each marked as a link or not, in name order once
// sorted. The names lie end to end in one block, so an entry costs a few bytes beyond its name:
// a folder of a million files is held in about 25 MB.
class FolderListing {
public:
    void add(QByteArrayView name, bool link);
    // Name order: letter case ignored (as users know it from other systems), then the exact
    // bytes; names of ASCII only are compared as bytes, with no text made of them.
    void sortByName();
    // Gives back what the growing took beyond the entries.
    void squeeze();

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    // Valid while the listing lives and is not changed.
    QByteArrayView name(std::size_t i) const;
    bool isLink(std::size_t i) const { return (items_[i] & kLinkBit) != 0; }

private:
    // An entry: where its name starts in names_ (low bits), its length, and whether it is a link.
    static constexpr int kLengthShift = 40;
    static constexpr std::uint64_t kOffsetMask = (std::uint64_t(1) << kLengthShift) - 1;
    static constexpr std::uint64_t kLinkBit = std::uint64_t(1) << 63;

    const char* at(std::uint64_t item) const { return names_.constData() + (item & kOffsetMask); }
    static std::size_t lengthOf(std::uint64_t item) {
        return std::size_t((item & ~kLinkBit) >> kLengthShift);
    }

    QByteArray names_; // each name followed by a zero byte
    std::vector<std::uint64_t> items_;
    bool allAscii_ = true;
};

} // namespace core
