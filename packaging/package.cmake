# `cpack -G DEB` in a build folder makes the Debian package of what `cmake --install` lays out.
set(CPACK_PACKAGE_NAME aurelin)
set(CPACK_PACKAGE_VENDOR "The Aurelin developers")
set(CPACK_PACKAGE_CONTACT "The Aurelin developers <team@aurelin.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player for one artist's online music archive")
set(CPACK_PACKAGE_DESCRIPTION "Aurelin plays the songs of one artist's online archive, with a gapless queue,\ntime-synced lyrics, playlists, downloads and the desktop's media controls.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY aurelin)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://aurelin.org/)
# The shared-library scan finds what the binary links; it cannot see the QML modules the scene
# imports, the platform plugin Qt picks at run time, the audio library opened after the first
# frame or the fonts. Those are named here; tests/desktop/package_check.py walks the
# scene's imports and fails when one of their packages is missing.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, \
qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtqml-workerscript, \
qml6-module-qtqml, qml6-module-qt5compat-graphicaleffects, qt6-qpa-plugins, qt6-image-formats-plugins, libmpv2, \
fonts-material-design-icons-iconfont, fonts-inter, fonts-quicksand")
# Sign-ins are kept in the session's Secret Service; without one they go to a private file.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring")
include(CPack)
