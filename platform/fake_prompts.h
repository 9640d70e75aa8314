/*
 * Plays the prompts seam for tests: each question is appended to asked and onAsk runs for it. The
 * answer is then taken from the front of the matching list, or is "no" or cancel when that list is
 * empty.
 */
#pragma once

#include "platform/prompts.h"

#include <QList>

#include <functional>

namespace platform {

// Answers from a script and remembers every question, for tests.
class FakePrompts final : public Prompts {
public:
    struct Asked {
        QString kind; // "message", "yesno", "input", "files", "folder"
        // For input and files, two values joined by '|': input("Name?", title, "x") records
        // "Name?|x".
        QString text;
        QString title;
        MessageIcon icon = MessageIcon::None;
    };

    QList<Asked> asked;
    QList<bool> yesNoAnswers;                   // taken from the front; No when empty
    QList<std::optional<QString>> inputAnswers; // nullopt = cancelled
    QList<QStringList> fileAnswers;             // empty = cancelled
    QStringList folderAnswers;                  // empty = cancelled
    std::function<void(const Asked&)> onAsk;    // runs while the "dialog" is open

    QStringList messages() const {
        QStringList out;
        for (const Asked& a : asked)
            if (a.kind == QLatin1String("message"))
                out << a.text;
        return out;
    }

    void message(const QString& text, const QString& title, MessageIcon icon) override {
        record({QStringLiteral("message"), text, title, icon});
    }
    bool askYesNo(const QString& text, const QString& title) override {
        record({QStringLiteral("yesno"), text, title});
        // Each scripted answer is used once; the next question of that kind takes the next one.
        return yesNoAnswers.isEmpty() ? false : yesNoAnswers.takeFirst();
    }
    std::optional<QString> input(const QString& prompt, const QString& title,
                                 const QString& initial) override {
        record({QStringLiteral("input"), prompt + QLatin1Char('|') + initial, title});
        return inputAnswers.isEmpty() ? std::nullopt : inputAnswers.takeFirst();
    }
    QStringList openFiles(const QString& title, const QString& folder,
                          const QString& filter) override {
        record({QStringLiteral("files"), folder + QLatin1Char('|') + filter, title});
        return fileAnswers.isEmpty() ? QStringList() : fileAnswers.takeFirst();
    }
    QString browseFolder(const QString& title, const QString& start) override {
        record({QStringLiteral("folder"), start, title});
        return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
    }

private:
    // The question is recorded before onAsk runs and its answer is taken only after, so onAsk sees
    // it in asked and may still queue the answer to this very question.
    void record(const Asked& a) {
        asked.append(a);
        if (onAsk)
            onAsk(a);
    }
};

} // namespace platform
