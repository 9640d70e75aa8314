#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QMessageBox;
class QWidget;

namespace platform {

enum class MessageIcon { None, Exclamation };

// Every question and message the program puts to the user.
class Prompts {
public:
    virtual ~Prompts() = default;
    // A modal message with an OK button.
    virtual void message(const QString& text, const QString& title,
                         MessageIcon icon = MessageIcon::None) = 0;
    // A modal question with Yes and No; true for Yes.
    virtual bool askYesNo(const QString& text, const QString& title) = 0;
    // A line of text; nullopt when cancelled.
    virtual std::optional<QString> input(const QString& prompt, const QString& title,
                                         const QString& initial) = 0;
    // Files picked in an open-files dialog; empty when cancelled.
    virtual QStringList openFiles(const QString& title, const QString& folder,
                                  const QString& filter) = 0;
    // A folder picked in a folder browser starting at `start`; empty when cancelled.
    virtual QString browseFolder(const QString& title, const QString& start) = 0;
};

// Readies a box before it is shown: wide enough that the window manager can show its whole
// title beside its buttons (a short text such as "Done." alone makes a box narrower than
// the title).
void fitToTitle(QMessageBox& box);

// While it lives, the pointer is the arrow, even over a window that shows the busy pointer: a
// box that waits for a click must not look busy.
class ArrowPointer {
public:
    ArrowPointer();
    ~ArrowPointer();
    ArrowPointer(const ArrowPointer&) = delete;
    ArrowPointer& operator=(const ArrowPointer&) = delete;
};

// The real dialogs, parented to the main window once it exists. Each box has the arrow pointer
// and room for its title.
class DialogPrompts final : public Prompts {
public:
    void setParent(QWidget* parent) { parent_ = parent; }

    void message(const QString& text, const QString& title, MessageIcon icon) override;
    bool askYesNo(const QString& text, const QString& title) override;
    std::optional<QString> input(const QString& prompt, const QString& title,
                                 const QString& initial) override;
    QStringList openFiles(const QString& title, const QString& folder,
                          const QString& filter) override;
    QString browseFolder(const QString& title, const QString& start) override;

private:
    QWidget* parent_ = nullptr;
};

} // namespace platform
