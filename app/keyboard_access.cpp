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
constexpr const char* kTabOrder[] = {
    "ListView1",    "PushButton1",  "PushButton4",  "PushButton8",
    "PushButton18", "PushButton6",  "ListView5",    "PushButton15",
    "PushButton21", "PushButton19", "ListView2",    "PushButton3",
    "PushButton5",  "PushButton10", "PushButton7",  "Text4",
    "Option1",      "cboWeekly",    "Option2",      "dtpWeekly",
    "Option3",      "Text1",        "Text2",        "Text3",
    "CheckCatchUp", "PushButton13", "PushButton12", "CheckOnlyChanged",
    "PushButton2",  "PushButton9",  "PushButton17", "Check2",
    "Check9",       "PushButton14", "PushButton11", "PushButton16",
};

// Captions with their mnemonics. Twins ("Add Folder(s)", "Clear List", "Help", ...) get
// different letters, so that no Alt+letter is shared and each one acts at once. "<-?" and "?"
// have no letter to give.
struct Mnemonic {
    const char* name;
    const char* caption;
};
constexpr Mnemonic kMnemonics[] = {
    {"PushButton1", "Add &File(s)"},
    {"PushButton4", "Add All Files &In Folder"},
    {"PushButton8", "&Load List Of Files"},
    {"PushButton6", "&Clear List"},
    {"PushButton15", "&Add Folder(s)"},
    {"PushButton21", "Add All &Subfolders In Folder"},
    {"PushButton3", "Add Fold&er(s)"},
    {"PushButton5", "Add All S&ubfolders In Folder"},
    {"PushButton10", "Load List &Of Files"},
    {"PushButton7", "Clear Lis&t"},
    {"Option1", " Wee&kly:"},
    {"Option2", "&Daily:"},
    {"Option3", "Cop&y every:"},
    {"PushButton12", "Copy Files &Now (Test)"},
    {"PushButton2", "&View History Log"},
    {"PushButton9", "Copy History To Clip&board"},
    {"PushButton17", "Clear History Lo&g"},
    {"Check2", "Load this soft&ware at login"},
    {"Check9", "Start in syste&m tray"},
    {"PushButton14", "Load Sample/E&xample Files"},
    {"PushButton11", "&Help"},
    {"PushButton16", "Hel&p"},
};

// The auto-copy button's caption tells its state to the code that toggles it, so it carries
// no marker; its Alt+letter is a shortcut of its own, which also outlives every change of the
// caption.
constexpr const char* kAutoCopyButton = "PushButton13";
constexpr auto kAutoCopyKey = Qt::ALT | Qt::Key_R;

struct Description {
    const char* name;
    const char* accessibleName;
    const char* description;
};
constexpr Description kDescriptions[] = {
    {"ListView1", "Source File(s)",
     "Files copied into every destination folder. Drop files here; Delete or a double-click "
     "removes the selected entry."},
    {"ListView5", "Source Folder(s)",
     "Folders whose files, without their sub-folders, are copied into every destination folder. "
     "Delete or a double-click removes the selected entry."},
    {"ListView2", "Destination Folder(s)",
     "Folders the source files and folders are copied into. Delete or a double-click removes "
     "the selected entry."},
    {"Text4", "Summary", "What the next copy does: one line for each source and destination."},
    {"Text1", "Copy every: hours", "The hours of the period between two automatic copies."},
    {"Text2", "Copy every: minutes", "The minutes of the period between two automatic copies."},
    {"Text3", "Copy every: seconds", "The seconds of the period between two automatic copies."},
    {"PushButton11", "Help: online help",
     "Opens the maker's online help page in the web browser. F1 opens the help that comes with "
     "the program."},
    {"PushButton16", "Help: contact", "Shows where to ask Team Quillmere a question."},
};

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
    for (const char* name : kTabOrder) {
        auto* w = window->findChild<QWidget*>(QLatin1String(name));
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

    for (const auto& [name, caption] : kMnemonics) {
        auto* b = window->findChild<QAbstractButton*>(QLatin1String(name));
        const QString marked = QString::fromUtf8(caption);
        // A caption that reads otherwise by now is somebody else's: left as it is.
        if (b && b->text() == withoutMnemonic(marked))
            b->setText(marked);
    }
    if (auto* b = window->findChild<QAbstractButton*>(QLatin1String(kAutoCopyButton))) {
        auto* key = new QShortcut(QKeySequence(kAutoCopyKey), b);
        connect(key, &QShortcut::activated, b, &QAbstractButton::click);
    }

    for (const auto& [name, accessibleName, description] : kDescriptions) {
        if (auto* w = window->findChild<QWidget*>(QLatin1String(name))) {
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
