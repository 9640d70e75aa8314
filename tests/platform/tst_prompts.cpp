#include "platform/prompts.h"

#include <QApplication>
#include <QLayout>
#include <QMessageBox>
#include <QTest>

// How the program's boxes are readied before they are shown (none is shown here).
class TestPrompts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // "Done." alone made a box too narrow for its title, which the window manager then cut.
    void aBoxHasRoomForItsTitle() {
        QMessageBox box(QMessageBox::NoIcon, "Replicanto - Copies And Backups Made Easy", "Done.",
                        QMessageBox::Ok);
        const int title = box.fontMetrics().horizontalAdvance(box.windowTitle());
        QVERIFY(box.layout()->totalMinimumSize().width() < title);
        platform::fitToTitle(box);
        QVERIFY(box.layout()->totalMinimumSize().width() > title);
    }

    // A box that waits for a click has the arrow pointer, also while the window is busy; the
    // busy pointer is back once the box has gone.
    void aBoxHasTheArrowOverABusyWindow() {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        {
            const platform::ArrowPointer arrow;
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::ArrowCursor);
        }
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QApplication::restoreOverrideCursor();
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }
};

QTEST_MAIN(TestPrompts)
#include "tst_prompts.moc"
