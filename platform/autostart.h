#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {

// The one application id of launcher, icon, metainfo and autostart entry.
QString applicationId();

// Starting a program with the desktop session.
class Autostart {
public:
    virtual ~Autostart() = default;
    // Registers the program; false with a reason when that fails.
    virtual bool enable(const QString& programPath, QString* error) = 0;
    virtual bool disable(const QString& programPath, QString* error) = 0;
    virtual bool isEnabled(const QString& programPath) const = 0;
};

// Linux: an XDG autostart entry, $XDG_CONFIG_HOME/autostart/<program file name>.desktop
// (~/.config when XDG_CONFIG_HOME is not set), that starts the program by its path and shows
// the application's icon.
class XdgAutostart final : public Autostart {
public:
    bool enable(const QString& programPath, QString* error) override;
    bool disable(const QString& programPath, QString* error) override;
    bool isEnabled(const QString& programPath) const override;

    static QString entryPath(const QString& programPath);
    // Why the path cannot be written into an entry as it is; empty when it can.
    static QString unwritablePath(const QString& programPath);
    // The Exec= value for a program path, quoted by the desktop-entry rules.
    static QString execValue(const QString& programPath);
};

#ifdef Q_OS_WIN
// Windows: a value in the user's Run key (Software\Microsoft\Windows\CurrentVersion\Run
// under HKEY_CURRENT_USER), named after the program's file and holding its full path in quotes.
// `key` names another key for checks.
class RunKeyAutostart final : public Autostart {
public:
    static const QString kUserRunKey;

    explicit RunKeyAutostart(QString key = kUserRunKey);
    bool enable(const QString& programPath, QString* error) override;
    bool disable(const QString& programPath, QString* error) override;
    bool isEnabled(const QString& programPath) const override;

    // The value's name and data for a program path.
    static QString valueName(const QString& programPath);
    static QString valueData(const QString& programPath);

private:
    QString key_;
};
#endif

// The desktop session's own way: the XDG entry on Linux, the Run key on Windows.
#ifdef Q_OS_WIN
using SessionAutostart = RunKeyAutostart;
#else
using SessionAutostart = XdgAutostart;
#endif

} // namespace platform
