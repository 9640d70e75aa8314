/*
 * Holds the real dialog boxes behind Prompts, each parented to parent_, which is null until
 * setParent. Message boxes first get a spacer wide enough for their title, then an ArrowPointer
 * for the length of exec(). The file and folder pickers hand back paths in native notation.
 */
#include "platform/prompts.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QSpacerItem>

namespace platform {

void fitToTitle(QMessageBox& box) {
    // The title bar's own buttons and margins: room for three buttons and a little more.
    constexpr int kTitleBarExtra = 160;
    // A title 200 pixels wide asks for a box at least 360 wide.
    const int wanted = box.fontMetrics().horizontalAdvance(box.windowTitle()) + kTitleBarExtra;
    // The spacer sits in a new row spanning every column, so it widens the box without moving any
    // content. A layout other than a grid is left as it is.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

ArrowPointer::ArrowPointer() {
    // Override cursors stack, so each constructor pushes one arrow and each destructor pops
    // exactly that one.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
}

ArrowPointer::~ArrowPointer() {
    QApplication::restoreOverrideCursor();
}

void DialogPrompts::message(const QString& text, const QString& title, MessageIcon icon) {
    QMessageBox box(icon == MessageIcon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon,
                    title, text, QMessageBox::Ok, parent_);
    fitToTitle(box);
    // Declared after fitToTitle so the arrow lasts exactly as long as exec() waits.
    const ArrowPointer arrow;
    box.exec();
}

bool DialogPrompts::askYesNo(const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Yes | QMessageBox::No, parent_);
    fitToTitle(box);
    const ArrowPointer arrow;
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> DialogPrompts::input(const QString& prompt, const QString& title,
                                            const QString& initial) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent_, title, prompt, QLineEdit::Normal, initial, &ok);
    // OK on an empty line gives an empty string, not nullopt; only cancel gives nullopt.
    return ok ? std::optional<QString>(text) : std::nullopt;
}

QStringList DialogPrompts::openFiles(const QString& title, const QString& folder,
                                     const QString& filter) {
    // Paths in the system's own notation (backslashes on Windows), as every list keeps them.
    QStringList files = QFileDialog::getOpenFileNames(parent_, title, folder, filter);
    for (QString& file : files)
        file = QDir::toNativeSeparators(file);
    return files;
}

QString DialogPrompts::browseFolder(const QString& title, const QString& start) {
    // A cancelled browse returns empty, which stays empty after conversion.
    return QDir::toNativeSeparators(QFileDialog::getExistingDirectory(parent_, title, start));
}

} // namespace platform
