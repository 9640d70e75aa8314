#pragma once

#include <QString>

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
// Windows: the Run key, machine-wide where the user may write it, else the user's own.
class RunKeyAutostart final : public Autostart {
public:
    bool enable(const QString& programPath, QString* error) override;
    bool disable(const QString& programPath, QString* error) override;
    bool isEnabled(const QString& programPath) const override;
};
#endif

} // namespace platform
