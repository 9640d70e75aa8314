#include "app/lists_saver.h"

#include "app/report_steps.h"
#include "lists/pane_model.h"
#include "store/settings_store.h"

namespace app {

namespace {

// A burst that never pauses is still written this many delays after its first change.
constexpr int kLongestWaitInDelays = 5;

} // namespace

QList<std::pair<QString, QString>> listSettings(const core::Pane& files, const core::Pane& folders,
                                                const core::Pane& destinations) {
    const QString destinationsValue = store::listValue(destinations, false);
    return {{store::key::kSourceFiles, store::listValue(files, true)},
            {store::key::kSourceFolders, store::listValue(folders, true)},
            {store::key::kDestinations, destinationsValue},
            {store::key::kDestinationsCopy, destinationsValue}};
}

ListsSaver::ListsSaver(Wiring wiring, QObject* parent)
    : QObject(parent)
    , w_(std::move(wiring)) {
    delay_.setSingleShot(true);
    connect(&delay_, &QTimer::timeout, this, &ListsSaver::writeSoon);
    for (lists::PaneModel* model : {&w_.files, &w_.folders, &w_.destinations}) {
        connect(model, &QAbstractItemModel::rowsInserted, this, &ListsSaver::changed);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &ListsSaver::changed);
        connect(model, &QAbstractItemModel::rowsMoved, this, &ListsSaver::changed);
        connect(model, &QAbstractItemModel::dataChanged, this, &ListsSaver::changed);
        connect(model, &QAbstractItemModel::modelReset, this, &ListsSaver::changed);
        connect(model, &QAbstractItemModel::layoutChanged, this, &ListsSaver::changed);
    }
}

ListsSaver::~ListsSaver() {
    joinWorker();
}

void ListsSaver::joinWorker() {
    if (worker_.joinable())
        worker_.join();
}

void ListsSaver::follow() {
    following_ = true;
}

void ListsSaver::changed() {
    // A store that cannot be written was reported at start-up; the close tries once more.
    if (!following_ || !w_.store.canWrite())
        return;
    if (!unsaved_.isValid())
        unsaved_.start();
    if (delay_.isActive() && unsaved_.elapsed() >= qint64(kLongestWaitInDelays) * delayMs_)
        return; // let the running delay end
    delay_.start(delayMs_);
}

void ListsSaver::writeSoon() {
    delay_.stop();
    if (!following_)
        return;
    if (writing_) {
        again_ = true;
        return;
    }
    again_ = false;
    unsaved_.invalidate();
    writing_ = true;
    ++writesStarted_;
    joinWorker();
    // The panes share their entries with these copies until the window changes them, so taking
    // them costs nothing here; the text is made on the worker.
    worker_ = std::thread([this, files = w_.files.pane(), folders = w_.folders.pane(),
                           destinations = w_.destinations.pane()] {
        QString problem;
        try {
            w_.store.writeSettingsFromWorker(listSettings(files, folders, destinations));
        } catch (const core::AppException& e) {
            problem = e.description();
        } catch (const std::exception& e) {
            problem = QString::fromLocal8Bit(e.what());
        }
        QMetaObject::invokeMethod(
            this, [this, problem] { writeEnded(problem); }, Qt::QueuedConnection);
    });
}

void ListsSaver::writeEnded(const QString& problem) {
    joinWorker();
    writing_ = false;
    if (!following_)
        return; // the close has written the lists since
    if (problem.isEmpty()) {
        failReported_ = false;
    } else if (!failReported_) {
        // Once: every change of a list would otherwise bring the same box up again.
        failReported_ = true;
        if (w_.reportError)
            w_.reportError({problem,
                            QStringLiteral("Form1"),
                            QStringLiteral("SaveLists"),
                            kSaveListsSteps[SaveListsStep::Write],
                            {}});
    }
    Q_EMIT written(problem.isEmpty());
    if (again_)
        writeSoon();
}

void ListsSaver::saveNow() {
    following_ = false;
    delay_.stop();
    // A write under way goes out first, so that it cannot replace what is written here.
    joinWorker();
    writing_ = false;
    w_.store.writeSettings(
        listSettings(w_.files.pane(), w_.folders.pane(), w_.destinations.pane()));
}

} // namespace app
