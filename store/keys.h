#pragma once

#include <QString>

namespace store {

// The keys of the settings store, each spelled here only: every layer reads and writes through
// these names.
namespace key {
inline const QString kSourceFiles = QStringLiteral("Listview1");
inline const QString kSourceFolders = QStringLiteral("Listview5");
inline const QString kDestinations = QStringLiteral("Listview2");
inline const QString kDestinationsCopy = QStringLiteral("Listview3");
inline const QString kSnapshot = QStringLiteral("Snapshot");
inline const QString kStartStopState = QStringLiteral("StartStopState");
inline const QString kWindowsStartup = QStringLiteral("Windows Startup");
inline const QString kMinimized = QStringLiteral("Minimized");
inline const QString kOption1 = QStringLiteral("Option1");
inline const QString kOption2 = QStringLiteral("Option2");
inline const QString kOption3 = QStringLiteral("Option3");
inline const QString kWeekly = QStringLiteral("Weekly");
inline const QString kWeeklyTime = QStringLiteral("Weekly Time");
inline const QString kText1 = QStringLiteral("Text1");
inline const QString kText2 = QStringLiteral("Text2");
inline const QString kText3 = QStringLiteral("Text3");
inline const QString kExtension = QStringLiteral("Extension");
inline const QString kLastFolder = QStringLiteral("LastFolder");
inline const QString kLastFolderDot = QStringLiteral("LastFolderDot");
inline const QString kOnlyChanged = QStringLiteral("Only Changed");
inline const QString kCatchUp = QStringLiteral("Catch Up");
inline const QString kCopyOnConnect = QStringLiteral("Copy On Connect");
// Where the window was, kept here by older versions: read once and removed (store/window_state.h).
inline const QString kWindowGeometry = QStringLiteral("Window Geometry");
} // namespace key

} // namespace store
