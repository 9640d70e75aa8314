#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace app {

// What makes the main window usable without a mouse and with a screen reader: a tab order that
// follows the layout, an Alt+letter for every button whose caption has a letter to spare, names
// and descriptions that tell the look-alike controls apart, F1 for help and Ctrl+Q to quit.
// It finds the controls by their object names once the window has built them; a control that
// is not there is left out, so the window's layout can change without this breaking.
class KeyboardAccess : public QObject {
    Q_OBJECT

public:
    // `help` is what F1 does.
    KeyboardAccess(QWidget* window, std::function<void()> help);
};

// A caption as the user reads it: a single "&" (the mnemonic's marker) dropped, "&&" shown as
// "&".
QString withoutMnemonic(const QString& caption);

} // namespace app
