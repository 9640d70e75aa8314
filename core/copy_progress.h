#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <chrono>
#include <functional>

namespace core {

// Where a copy run stands, for a progress display: the plan entry, within a folder entry the
// file, and within the file the bytes.
struct CopyProgress {
    qint64 entry = 0; // the plan entry being copied, counted from 0
    qint64 entries = 0;
    qint64 file = 0;       // within a folder entry, the file being copied, counted from 0
    qint64 files = 1;      // the files of the entry: 1 for a file entry
    bool inFolder = false; // the entry is a folder
    qint64 bytesDone = 0;
    qint64 bytes = 0; // of the file being copied; 0 while unknown
    QByteArray name;  // the file being copied, as the file system names it

    // How much of the whole run is done, from 0 to 1: entries weigh alike, the files of a
    // folder entry share its weight, and a file's share moves with its bytes.
    double fraction() const;
    // "Copying 12 of 2,000: report.xls": the file within its folder entry, or the entry within
    // the plan for a file entry.
    QString text() const;
};

// Keeps a run's progress and tells it on, at most once per interval (and always when forced), so
// a run of many small files does not spend its time reporting.
class ProgressReport {
public:
    explicit ProgressReport(std::function<void(const CopyProgress&)> report,
                            std::chrono::milliseconds every = std::chrono::milliseconds(250));
    // Tells every change on, and whether it was forced: for a report that passes on to another.
    explicit ProgressReport(std::function<void(const CopyProgress&, bool forced)> relay);

    CopyProgress state;
    void changed(bool force = false);

private:
    std::function<void(const CopyProgress&, bool forced)> report_;
    std::chrono::steady_clock::duration every_;
    std::chrono::steady_clock::time_point last_{};
};

} // namespace core

Q_DECLARE_METATYPE(core::CopyProgress)
