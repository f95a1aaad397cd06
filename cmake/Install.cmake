# Installs the program the way a desktop expects it, and packages it for Debian with CPack:
#   cmake --install <build dir> [--prefix <dir>]
#   cpack --config <build dir>/CPackConfig.cmake -G DEB
# On Windows, cmake/WindowsInstall.cmake lays out the folder and makes the installer and the zip instead.
include(GNUInstallDirs)

if(NOT WIN32)
    install(TARGETS kestrova kestrova-find
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        BUNDLE DESTINATION .
    )
endif()

if(UNIX AND NOT APPLE)
    install(FILES ${PROJECT_SOURCE_DIR}/docs/kestrova-find.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/kestrova.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

    # The home page is a value of the build, so the metainfo is configured rather than copied.
    configure_file(${PROJECT_SOURCE_DIR}/resources/example.pellinor.Kestrova.metainfo.xml.in
                   ${PROJECT_BINARY_DIR}/example.pellinor.Kestrova.metainfo.xml @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/example.pellinor.Kestrova.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

    # Every icon of the theme tree, whatever sizes it holds: <size>/apps/kestrova.<png|svg>.
    set(icon_root ${PROJECT_SOURCE_DIR}/resources/icons/hicolor)
    file(GLOB icon_files RELATIVE ${icon_root} CONFIGURE_DEPENDS ${icon_root}/*/apps/kestrova.png
                                                                 ${icon_root}/*/apps/kestrova.svg)
    if(NOT icon_files)
        message(WARNING "No application icons in ${icon_root}: the desktop entry will have no icon.")
    endif()
    foreach(icon IN LISTS icon_files)
        get_filename_component(icon_dir ${icon} DIRECTORY)
        install(FILES ${icon_root}/${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${icon_dir})
    endforeach()
endif()

set(CPACK_PACKAGE_NAME kestrova)
set(CPACK_PACKAGE_VENDOR Pellinor)
set(CPACK_PACKAGE_CONTACT "Pellinor <${KESTROVA_CONTACT_MAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "finder for software download pages")
set(CPACK_PACKAGE_DESCRIPTION "Kestrova looks up download pages for PC software: it asks the Bing search\n\
engine's China site for a keyword, walks the result pages and lists every link\n\
that leads to a software download article, with its link text. kestrova-find\n\
runs the same search from a terminal and prints the pages it finds.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${KESTROVA_HOME_SITE_URL})
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/" "/\\\\.cache/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# The linked libraries are found by dpkg-shlibdeps; what Qt only loads at run time is named here: the
# platform plugins that show the window, xdg-open that opens results in the default browser, a serif and a
# sans Chinese face for the window's two stored faces, and Qt's own Chinese texts (dialogs, buttons, menus).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, xdg-utils, fonts-noto-cjk | fonts-arphic-uming, fonts-noto-cjk | fonts-wqy-microhei, qt6-translations-l10n")

if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/WindowsInstall.cmake)
endif()

include(CPack)
