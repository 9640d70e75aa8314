#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSettings>
#include <QString>

namespace store {

// The settings file in the INI form of QSettings' native format on Linux, read and written by our
// own code so that nothing but text ever comes out of it. QSettings itself decodes a value such as
// "@Variant(...)" into whatever its bytes describe (a crafted one nested deep enough overflows the
// stack), "@ByteArray(...)", "@Rect(...)" and the like into typed values; we never store those.

struct SettingsText {
    // Each value a QString, or a QStringList for an unquoted "a, b" typed by hand.
    QSettings::SettingsMap values;
    // The first thing that could not be read as text, for a report; empty when there was none.
    QString problem;
};

// Reads a settings file as QSettings reads it, but takes text only: a value stored in a typed
// form is left out and named in `problem`, as is a line that is neither a section nor a setting.
SettingsText readSettingsText(QByteArrayView data);

// The file text for `values` (texts and text lists), in the form QSettings writes: QSettings
// reads it back unchanged, and so does readSettingsText.
QByteArray writeSettingsText(const QSettings::SettingsMap& values);

// A QSettings format over the two, for files named *.conf.
QSettings::Format textSettingsFormat();

} // namespace store
