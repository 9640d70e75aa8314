# Precompiled headers: most of a source's compile time here is spent reading Qt's headers again.
# Two sets are compiled once per build tree and shared by every target of their kind: the QtCore
# set by the core libraries, the widgets set by every library and program above them and by the
# tests. They are all built with the same flags; their own definitions name nothing in these
# headers.

option(REPLICANTO_PCH "Precompile the Qt headers" ON)

set(REPLICANTO_PCH_core
    <QByteArray> <QDateTime> <QDir> <QElapsedTimer> <QFile> <QFileInfo> <QHash> <QList>
    <QLocale> <QObject> <QString> <QStringList> <QTimer> <QUrl>
    <algorithm> <atomic> <chrono> <functional> <memory> <mutex> <optional> <string> <thread>
    <vector>)
set(REPLICANTO_PCH_widgets
    ${REPLICANTO_PCH_core}
    <QAbstractButton> <QApplication> <QCheckBox> <QComboBox> <QGridLayout> <QGroupBox>
    <QHBoxLayout> <QLabel> <QLineEdit> <QListView> <QMenu> <QProgressBar> <QPushButton>
    <QRadioButton> <QScreen> <QScrollBar> <QSettings> <QStyle> <QTimeEdit> <QVBoxLayout>
    <QWidget>)

# Each set is compiled by a target of its own that only links Qt: a set may be reused only where
# every definition it was compiled with is there too, so its owner must have the fewest.
if(REPLICANTO_PCH)
    set(pch_source ${CMAKE_CURRENT_BINARY_DIR}/replicanto_pch.cpp)
    file(CONFIGURE OUTPUT ${pch_source} CONTENT "// The owner of the precompiled headers.\n")
    add_library(replicanto_pch_core OBJECT EXCLUDE_FROM_ALL ${pch_source})
    target_link_libraries(replicanto_pch_core PRIVATE Qt6::Core)
    target_precompile_headers(replicanto_pch_core PRIVATE ${REPLICANTO_PCH_core})
    add_library(replicanto_pch_widgets OBJECT EXCLUDE_FROM_ALL ${pch_source})
    # Linked as the widget libraries link Qt: with the bus on Linux, without it on Windows.
    if(WIN32)
        target_link_libraries(replicanto_pch_widgets PRIVATE Qt6::Widgets Qt6::Gui Qt6::Core)
    else()
        target_link_libraries(replicanto_pch_widgets PRIVATE Qt6::Widgets Qt6::Gui Qt6::DBus
                                                             Qt6::Core)
    endif()
    target_precompile_headers(replicanto_pch_widgets PRIVATE ${REPLICANTO_PCH_widgets})
endif()

# replicanto_precompile(TARGET core|widgets)
function(replicanto_precompile target kind)
    if(REPLICANTO_PCH)
        target_precompile_headers(${target} REUSE_FROM replicanto_pch_${kind})
    endif()
endfunction()
