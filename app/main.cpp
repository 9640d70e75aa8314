#include "core/atomic_copy.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

const char* const kUsage = "Usage: replicanto [--help | --version]\n"
                           "Copies chosen files and folders into several destination folders,\n"
                           "on demand or on a schedule.\n";

} // namespace

int main(int argc, char* argv[]) {
    core::prepareProcessForCopying();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Replicanto"));
    QCoreApplication::setApplicationVersion(QStringLiteral(REPLICANTO_VERSION));

    QTextStream out(stdout);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args == QStringList{QStringLiteral("--version")}) {
        out << "Replicanto " << REPLICANTO_VERSION << '\n';
        return 0;
    }
    out << "Replicanto " << REPLICANTO_VERSION << '\n' << kUsage;
    const bool asked = args.isEmpty() || args == QStringList{QStringLiteral("--help")};
    return asked ? 0 : 2;
}
