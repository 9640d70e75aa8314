#pragma once

#include <QString>

namespace testing {

// A file system that never answers: mounted at `point` and served by nobody, so that every call
// that reaches it (a stat, an open, a write) waits until the mount is let go, as on a share whose
// server went away or a FUSE disk whose daemon hangs. The check itself must not touch it. Let go
// (every waiting call then fails with "Transport endpoint is not connected") and unmounted when
// released or destroyed. Needs root, in a mount namespace of the check's own (privateMounts).
class HungMount {
public:
    explicit HungMount(const QString& point);
    ~HungMount() { release(); }
    HungMount(const HungMount&) = delete;
    HungMount& operator=(const HungMount&) = delete;

    // Why it could not be mounted here; empty when it is.
    QString problem() const { return problem_; }
    void release();

private:
    QString point_;
    QString problem_;
    int fuse_ = -1;
};

} // namespace testing
