#include "core/schedule_math.h"
#include "tests/schedule/schedule_fixture.h"

#include <QLineEdit>
#include <QLocale>

using testing::Schedule;

namespace {

// Types as a keyboard does: Shift goes down on its own before ":" or a capital and comes up
// after it, and every key comes up again.
void typeWithShiftKeys(QWidget* field, const QString& text) {
    for (const QChar c : text) {
        const bool shifted = c == QLatin1Char(':') || c.isUpper();
        if (shifted)
            QTest::keyPress(field, Qt::Key_Shift, Qt::ShiftModifier);
        QTest::keyClick(field, c.toLatin1(), shifted ? Qt::ShiftModifier : Qt::NoModifier);
        if (shifted)
            QTest::keyRelease(field, Qt::Key_Shift);
    }
}

} // namespace

// The Weekly/Daily time field takes a whole time typed over its text, in the user's locale's
// own form (12 or 24 hours), and stores it in that same form.
class TestTimeField : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void typedTimeIsTaken_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QTime>("expected");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("withShiftKeys");
        QTest::newRow("en_US evening") << "en_US"
                                       << "11:30:00 PM" << QTime(23, 30) << "11:30:00 PM" << false;
        QTest::newRow("en_US morning") << "en_US"
                                       << "7:05:09 AM" << QTime(7, 5, 9) << "7:05:09 AM" << false;
        QTest::newRow("en_US lower case")
            << "en_US"
            << "11:30:00 pm" << QTime(23, 30) << "11:30:00 PM" << false;
        QTest::newRow("de_DE") << "de_DE"
                               << "23:30:00" << QTime(23, 30) << "23:30:00" << false;
        QTest::newRow("de_DE, Shift for the colons")
            << "de_DE"
            << "23:30:00" << QTime(23, 30) << "23:30:00" << true;
        QTest::newRow("en_US, Shift for the colons and PM")
            << "en_US"
            << "11:30:00 PM" << QTime(23, 30) << "11:30:00 PM" << true;
        QTest::newRow("en_GB") << "en_GB"
                               << "08:15:00" << QTime(8, 15) << "08:15:00" << false;
    }
    void typedTimeIsTaken() {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QTime, expected);
        QFETCH(QString, stored);
        QFETCH(bool, withShiftKeys);
        QLocale::setDefault(QLocale(locale));
        Schedule s;
        s.panel.dailyChoice->click(); // Daily: the field is enabled
        s.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        QTimeEdit* field = s.panel.timeEdit;
        field->setFocus();
        field->selectAll();
        if (withShiftKeys)
            typeWithShiftKeys(field, typed);
        else
            QTest::keyClicks(field, typed);
        QCOMPARE(field->time(), expected);
        QCOMPARE(s.settings.ReadSetting("Weekly Time"), stored);
        // Daily mode: the span runs to the typed time's next coming (the clock reads 9:00:00).
        const int span = QTime(9, 0).secsTo(expected);
        QCOMPARE(s.autoCopy.scheduler().span(), double(span < 0 ? span + 86400 : span));
        // The stored text reads back as the same time.
        QCOMPARE(core::parseTimeText(stored), std::optional<QTime>(expected));
    }

    // The field shows the locale's own form: hours of 12 with AM/PM or of 24.
    void showsTheLocalesForm_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("twelveHours");
        QTest::newRow("en_US") << "en_US" << true;
        QTest::newRow("de_DE") << "de_DE" << false;
        QTest::newRow("fr_FR") << "fr_FR" << false;
    }
    void showsTheLocalesForm() {
        QFETCH(QString, locale);
        QFETCH(bool, twelveHours);
        QLocale::setDefault(QLocale(locale));
        Schedule s;
        s.panel.timeEdit->setTime(QTime(23, 30, 0));
        const QString shown = s.panel.timeEdit->findChild<QLineEdit*>()->text();
        QCOMPARE(shown.startsWith("11:30"), twelveHours);
        QCOMPARE(shown.startsWith("23:30"), !twelveHours);
        QCOMPARE(shown, core::timeText(QTime(23, 30, 0)));
    }
};

QTEST_MAIN(TestTimeField)
#include "tst_time_field.moc"
