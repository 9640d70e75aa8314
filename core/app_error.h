#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace core {

// A failure worth showing to the user: what went wrong and where (module, procedure and the
// number of the step that failed).
struct AppError {
    QString description;
    QString module;
    QString procedure;
    int line = 0;
    QString prefix; // the program name and date the report begins with; empty for the usual
};

using ErrorSink = std::function<void(const AppError&)>;

// Carries a real, detected failure up to the nearest Trap.
class AppException : public std::exception {
public:
    explicit AppException(QString description)
        : description_(std::move(description))
        , what_(description_.toLocal8Bit()) {}
    const QString& description() const { return description_; }
    const char* what() const noexcept override { return what_.constData(); }

private:
    QString description_;
    QByteArray what_;
};

// Runs the numbered steps of one procedure: a failing step is reported with its number and the
// procedure goes on with its next step.
class Trap {
public:
    Trap(ErrorSink sink, QString module, QString procedure, QString prefix = {})
        : sink_(std::move(sink))
        , module_(std::move(module))
        , procedure_(std::move(procedure))
        , prefix_(std::move(prefix)) {}

    template <typename Step>
    bool run(int line, Step&& step) {
        try {
            step();
            return true;
        } catch (const AppException& e) {
            report(line, e.description());
        } catch (const std::exception& e) {
            report(line, QString::fromLocal8Bit(e.what()));
        }
        return false;
    }

    void report(int line, const QString& description) const {
        if (sink_)
            sink_(AppError{description, module_, procedure_, line, prefix_});
    }

private:
    ErrorSink sink_;
    QString module_;
    QString procedure_;
    QString prefix_;
};

} // namespace core
