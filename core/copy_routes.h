#pragma once

namespace core {

// The ways a copy may take. Everything is allowed by default and the copy picks the fastest way
// the file systems accept, falling back step by step. Turning a way off (CopyControl::routes)
// makes a copy take the next one, as it would on a file system without it: checks use this to
// walk every path, and a benchmark to compare them.
struct CopyRoutes {
    bool reflink = true;       // share the blocks (FICLONE)
    bool copyFileRange = true; // copy_file_range
    bool sendfile = true;      // sendfile
    bool unnamedTemp = true;   // O_TMPFILE: the new data has no name until it is complete
    bool locks = true;         // flock on temporary names (false: as if the file system had none)
};

// The way a copy's data went: the last of them where a copy fell back from one to the next.
enum class CopyRoute { None, Reflink, CopyFileRange, Sendfile, ReadWrite };

} // namespace core
