# The Debian package: `tools/package.sh` builds it (or `cpack` in a build tree configured with
# -DCMAKE_INSTALL_PREFIX=/usr). Its dependencies come from dpkg-shlibdeps, plus the Qt platform
# plugins, without which the window cannot open.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME replicanto)
set(CPACK_PACKAGE_VENDOR Quillmere)
set(CPACK_PACKAGE_CONTACT "Quillmere <support@quillmere.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "copy files and folders into several folders on a schedule")
# Lines of the long description as the package shows them (dpkg wraps nothing).
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Replicanto copies a chosen set of files and folders into several destination"
    "folders at once, on demand or on a schedule (weekly, daily, or every so many"
    "hours, minutes and seconds), and keeps a plain-text history log of every copy."
    "It lives in the notification area, can start with the desktop session, and has"
    "a command line for cron or a systemd timer.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://quillmere.example/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
# Opening the history log, the help page and folders goes through the desktop's default
# programs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-wayland")
include(CPack)
