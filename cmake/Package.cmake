# The Debian package: `cpack -G DEB` in a build folder (or the target `package`). The libraries we
# link are declared by dpkg-shlibdeps; what is loaded at run time (Qt's SQL drivers and platform
# plugin, the fonts the reports embed) is declared here.

# What a Debian package carries besides the programs: the menu's icon, the manual pages (made
# from each program's --help by help2man), the copyright and the changelog.
set(_paquete ${CMAKE_CURRENT_LIST_DIR}/paquete)
set(_doc ${CMAKE_INSTALL_DATADIR}/doc/nmdulmo)
install(FILES ${_paquete}/nmdulmo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${_paquete}/copyright DESTINATION ${_doc})
configure_file(${_paquete}/changelog.in ${CMAKE_BINARY_DIR}/paquete/changelog @ONLY)
find_program(NMDULMO_GZIP gzip)
find_program(NMDULMO_HELP2MAN help2man)
# Compressed without a name or a time inside (gzip -n), so that two builds give the same file.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/paquete/changelog.gz
    COMMAND ${NMDULMO_GZIP} -9nc ${CMAKE_BINARY_DIR}/paquete/changelog > ${CMAKE_BINARY_DIR}/paquete/changelog.gz
    DEPENDS ${CMAKE_BINARY_DIR}/paquete/changelog)
set(_paquete_archivos ${CMAKE_BINARY_DIR}/paquete/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/paquete/changelog.gz DESTINATION ${_doc})

# The sanitizer build is no package anyone installs; its programs are not run for their help.
if(NMDULMO_HELP2MAN AND NOT NMDULMO_SANITIZE AND TARGET nmdulmo AND TARGET nmhost)
    foreach(_programa nmdulmo nmhost)
        if(_programa STREQUAL "nmdulmo")
            set(_nombre "línea de órdenes de la liquidación final de contratos")
        else()
            set(_nombre "programa anfitrión del módulo de liquidación final de contratos")
        endif()
        set(_man ${CMAKE_BINARY_DIR}/paquete/${_programa}.1)
        # The name goes in an include file: help2man reads those in the locale's encoding
        # (-L C.UTF-8), while a --name argument would come out encoded twice.
        file(WRITE ${CMAKE_BINARY_DIR}/paquete/${_programa}-nombre.h2m
             "[NAME]\n${_programa} \\- ${_nombre}\n")
        set(_incluir --include=${CMAKE_BINARY_DIR}/paquete/${_programa}-nombre.h2m)
        set(_pasos)
        if(_programa STREQUAL "nmdulmo")
            # Every command's options as well, not only the list of commands.
            set(_h2m ${CMAKE_BINARY_DIR}/paquete/nmdulmo-comandos.h2m)
            list(APPEND _incluir --include=${_h2m})
            set(_pasos COMMAND ${CMAKE_COMMAND} -DPROGRAMA=$<TARGET_FILE:nmdulmo> -DSALIDA=${_h2m}
                               -P ${_paquete}/ayuda-comandos.cmake)
        endif()
        add_custom_command(OUTPUT ${_man}.gz
            ${_pasos}
            # Run by its name through PATH, so that its usage line says "nmhost", not the
            # build folder's path.
            COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                    "PATH=$<TARGET_FILE_DIR:${_programa}>:$ENV{PATH}"
                    ${NMDULMO_HELP2MAN} --locale=C.UTF-8 --no-info --section=1 ${_incluir}
                    --output=${_man} ${_programa}
            COMMAND ${NMDULMO_GZIP} -9nf ${_man}
            DEPENDS ${_programa} ${_paquete}/ayuda-comandos.cmake
            COMMENT "Página de manual de ${_programa} (help2man)")
        list(APPEND _paquete_archivos ${_man}.gz)
        install(FILES ${_man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endforeach()
elseif(NOT NMDULMO_SANITIZE)
    message(WARNING "help2man no está instalado: el paquete irá sin páginas de manual "
                    "(tools/install-deps.sh lo instala)")
endif()
add_custom_target(paquete_archivos ALL DEPENDS ${_paquete_archivos})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nmdulmo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(NMDULMO_MAINTAINER "Equipo NmDulmo de Velnar <nmdulmo@velnar.com.co>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${NMDULMO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${NMDULMO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "liquidación final de contratos de la nómina Velnar")
# The long description (CPack puts the summary above it and indents its lines as the control
# file wants; an empty line parts two paragraphs).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Calcula y reporta la liquidación final de los contratos de trabajo terminados:
prima de servicios, vacaciones, cesantías y sus intereses, los conceptos
devengados y deducidos del periodo de pago y el neto a pagar, con el reporte
de los contratos cuyos datos están incompletos. Escribe el reporte en PDF,
XLSX y RTF. Solo lee la base de datos de la nómina (SQLite, PostgreSQL u
ODBC); nunca escribe en ella.

Trae el módulo (libCNmDulmo.so), el programa anfitrión nmhost, con su entrada
en el menú del escritorio, y la línea de órdenes nmdulmo para corridas sin
ventana.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, fonts-liberation2")
# Qt's Spanish translations for its own dialogs; without them those stay in English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql, libqt6sql6-odbc, qt6-translations-l10n")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build keeps its debug information; what is installed goes without it.
set(CPACK_STRIP_FILES ON)
# The settlement module's private folder is no place for ldconfig.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
