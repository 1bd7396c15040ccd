# The Debian package: `cpack -G DEB` in a build folder (or the target `package`). The libraries we
# link are declared by dpkg-shlibdeps; what is loaded at run time (Qt's SQL drivers and platform
# plugin, the fonts the reports embed) is declared here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nmdulmo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Equipo NmDulmo <nmdulmo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Liquidación final de contratos de la nómina Velnar")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Liquidación final de contratos de la nómina Velnar\n El módulo de liquidación (libCNmDulmo.so), su programa anfitrión (nmhost) y\n la línea de órdenes (nmdulmo): prima, vacaciones, cesantías, conceptos\n devengados y deducidos, neto a pagar; reportes en PDF, XLSX y RTF.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, fonts-liberation2")
# Qt's Spanish translations for its own dialogs; without them those stay in English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql, libqt6sql6-odbc, qt6-translations-l10n")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The settlement module's private folder is no place for ldconfig.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
