#include "app/keyboard_access.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QRadioButton>
#include <QShortcut>
#include <QWidget>

namespace app {

namespace {

// Reading order of the window: each pane with the buttons under it, left to right and row by
// row; the three panes from left to right; the Summary; then the bottom row, column by column.
QStringList tabOrder() {
    return {
        QStringLiteral("ListView1"),
        QStringLiteral("PushButton1"),
        QStringLiteral("PushButton4"),
        QStringLiteral("PushButton8"),
        QStringLiteral("PushButton18"),
        QStringLiteral("PushButton6"),
        QStringLiteral("ListView5"),
        QStringLiteral("PushButton15"),
        QStringLiteral("PushButton21"),
        QStringLiteral("PushButton19"),
        QStringLiteral("ListView2"),
        QStringLiteral("PushButton3"),
        QStringLiteral("PushButton5"),
        QStringLiteral("PushButton10"),
        QStringLiteral("PushButton7"),
        QStringLiteral("Text4"),
        QStringLiteral("Option1"),
        QStringLiteral("cboWeekly"),
        QStringLiteral("Option2"),
        QStringLiteral("dtpWeekly"),
        QStringLiteral("Option3"),
        QStringLiteral("Text1"),
        QStringLiteral("Text2"),
        QStringLiteral("Text3"),
        QStringLiteral("CheckCatchUp"),
        QStringLiteral("PushButton13"),
        QStringLiteral("PushButton12"),
        QStringLiteral("CheckOnlyChanged"),
        QStringLiteral("CheckCopyOnConnect"),
        QStringLiteral("PushButton2"),
        QStringLiteral("PushButton9"),
        QStringLiteral("PushButton17"),
        QStringLiteral("Check2"),
        QStringLiteral("Check9"),
        QStringLiteral("PushButton14"),
        QStringLiteral("PushButton11"),
        QStringLiteral("PushButton16"),
    };
}

// Captions with their mnemonics. Twins ("Add Folder(s)", "Clear List", "Help", ...) get
// different letters, so that no Alt+letter is shared and each one acts at once. "<-?" and "?"
// have no letter to give.
struct Mnemonic {
    QString name;
    const char* caption;
};
QList<Mnemonic> mnemonics() {
    return {
        {QStringLiteral("PushButton1"), "Add &File(s)"},
        {QStringLiteral("PushButton4"), "Add All Files &In Folder"},
        {QStringLiteral("PushButton8"), "&Load List Of Files"},
        {QStringLiteral("PushButton6"), "&Clear List"},
        {QStringLiteral("PushButton15"), "&Add Folder(s)"},
        {QStringLiteral("PushButton21"), "Add All &Subfolders In Folder"},
        {QStringLiteral("PushButton3"), "Add Fold&er(s)"},
        {QStringLiteral("PushButton5"), "Add All S&ubfolders In Folder"},
        {QStringLiteral("PushButton10"), "Load List &Of Files"},
        {QStringLiteral("PushButton7"), "Clear Lis&t"},
        {QStringLiteral("Option1"), " Wee&kly:"},
        {QStringLiteral("Option2"), "&Daily:"},
        {QStringLiteral("Option3"), "Cop&y every:"},
        {QStringLiteral("PushButton12"), "Copy Files &Now (Test)"},
        {QStringLiteral("PushButton2"), "&View History Log"},
        {QStringLiteral("PushButton9"), "Copy History To Clip&board"},
        {QStringLiteral("PushButton17"), "Clear History Lo&g"},
        {QStringLiteral("Check2"), "Load this soft&ware at login"},
        {QStringLiteral("Check9"), "Start in syste&m tray"},
        {QStringLiteral("PushButton14"), "Load Sample/E&xample Files"},
        {QStringLiteral("PushButton11"), "&Help"},
        {QStringLiteral("PushButton16"), "Hel&p"},
    };
}

// The auto-copy button's caption changes with its state ("Turn On Auto Copy", "Turn Off Auto
// Copy"), both the product's texts exactly, so it carries no marker; its Alt+letter is a
// shortcut of its own, which outlives every change of the caption.
constexpr const char* kAutoCopyButton = "PushButton13";
constexpr auto kAutoCopyKey = Qt::ALT | Qt::Key_R;

struct Description {
    QString name;
    const char* accessibleName;
    const char* description;
};
QList<Description> descriptions() {
    return {
        {QStringLiteral("ListView1"), "Source File(s)",
         "Files copied into every destination folder. Drop files here; Delete or a double-click "
         "removes the selected entry."},
        {QStringLiteral("ListView5"), "Source Folder(s)",
         "Folders whose files, without their sub-folders, are copied into every destination "
         "folder. "
         "Delete or a double-click removes the selected entry."},
        {QStringLiteral("ListView2"), "Destination Folder(s)",
         "Folders the source files and folders are copied into. Delete or a double-click removes "
         "the selected entry."},
        {QStringLiteral("Text4"), "Summary",
         "What the next copy does: one line for each source and destination."},
        {QStringLiteral("Text1"), "Copy every: hours",
         "The hours of the period between two automatic copies."},
        {QStringLiteral("Text2"), "Copy every: minutes",
         "The minutes of the period between two automatic copies."},
        {QStringLiteral("Text3"), "Copy every: seconds",
         "The seconds of the period between two automatic copies."},
        {QStringLiteral("PushButton11"), "Help: online help",
         "Opens the maker's online help page in the web browser. F1 opens the help that comes with "
         "the program."},
        {QStringLiteral("PushButton16"), "Help: contact",
         "Shows where to ask Team Quillmere a question."},
    };
}

// The platform's keys for a standard action, and the one that users of Linux desktops expect
// when the platform names none (Qt gives Windows no Quit key, and some themes fall back on
// Windows' scheme).
QList<QKeySequence> keysFor(QKeySequence::StandardKey action, const QKeySequence& usual) {
    QList<QKeySequence> keys = QKeySequence::keyBindings(action);
    if (!keys.contains(usual))
        keys.append(usual);
    return keys;
}

// Tab stops at the chosen one of a set of choices only, as Qt does once one of them has had the
// focus; arrow keys move between them. Until then Qt would stop at the first of the set, chosen
// or not.
void tabToTheChosenOnly(const QRadioButton* chosen) {
    for (QRadioButton* other :
         chosen->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) {
        if (other->autoExclusive())
            other->setFocusPolicy(other == chosen ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

} // namespace

QString withoutMnemonic(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            ++i; // "&&" stands for one "&"; a single "&" only marks the letter after it
            if (i == caption.size())
                break;
        }
        out += caption[i];
    }
    return out;
}

KeyboardAccess::KeyboardAccess(QWidget* window, std::function<void()> help)
    : QObject(window) {
    QWidget* previous = nullptr;
    for (const QString& name : tabOrder()) {
        auto* w = window->findChild<QWidget*>(name);
        if (!w)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }

    for (QRadioButton* choice : window->findChildren<QRadioButton*>()) {
        if (!choice->autoExclusive() || !choice->parentWidget())
            continue;
        if (choice->isChecked())
            tabToTheChosenOnly(choice);
        connect(choice, &QRadioButton::toggled, this, [choice](bool on) {
            if (on)
                tabToTheChosenOnly(choice);
        });
    }

    for (const auto& [name, caption] : mnemonics()) {
        auto* b = window->findChild<QAbstractButton*>(name);
        const QString marked = QString::fromUtf8(caption);
        // A caption that reads otherwise by now is somebody else's: left as it is.
        if (b && b->text() == withoutMnemonic(marked))
            b->setText(marked);
    }
    if (auto* b = window->findChild<QAbstractButton*>(QLatin1String(kAutoCopyButton))) {
        auto* key = new QShortcut(QKeySequence(kAutoCopyKey), b);
        connect(key, &QShortcut::activated, b, &QAbstractButton::click);
    }

    for (const auto& [name, accessibleName, description] : descriptions()) {
        if (auto* w = window->findChild<QWidget*>(name)) {
            w->setAccessibleName(QString::fromUtf8(accessibleName));
            w->setAccessibleDescription(QString::fromUtf8(description));
        }
    }

    // F1 opens the help that comes with the program; Ctrl+Q closes the window as its close box
    // does, so the lists are saved the same way.
    auto* helpKey = new QShortcut(window);
    helpKey->setKeys(keysFor(QKeySequence::HelpContents, QKeySequence(Qt::Key_F1)));
    connect(helpKey, &QShortcut::activated, window, std::move(help));
    auto* quit = new QShortcut(window);
    quit->setKeys(keysFor(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    connect(quit, &QShortcut::activated, window, &QWidget::close);
}

} // namespace app
