# Windows: one folder holding the programs and every DLL and Qt plugin they load (Qt looks for its plugins
# in the program's own folder), packed by CPack as an NSIS installer and a portable zip:
#   cmake --install <build dir> --prefix <dir>
#   cpack --config <build dir>/CPackConfig.cmake           Kestrova-<version>-win64.exe and .zip

# The program's icon in Explorer, the Start menu and the installer, from the desktop icon's PNGs.
set(kestrova_icon_pngs "")
foreach(size 16 24 32 48 64 256)
    list(APPEND kestrova_icon_pngs ${PROJECT_SOURCE_DIR}/resources/icons/hicolor/${size}x${size}/apps/kestrova.png)
endforeach()
find_program(KESTROVA_PYTHON3 python3 REQUIRED NO_CMAKE_FIND_ROOT_PATH)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/kestrova.ico
                   COMMAND ${KESTROVA_PYTHON3} ${PROJECT_SOURCE_DIR}/tools/windows/png-to-ico
                           ${PROJECT_BINARY_DIR}/kestrova.ico ${kestrova_icon_pngs}
                   DEPENDS ${kestrova_icon_pngs} ${PROJECT_SOURCE_DIR}/tools/windows/png-to-ico)
file(WRITE ${PROJECT_BINARY_DIR}/kestrova.rc "IDI_ICON1 ICON \"${PROJECT_BINARY_DIR}/kestrova.ico\"\n")
set_source_files_properties(${PROJECT_BINARY_DIR}/kestrova.rc PROPERTIES OBJECT_DEPENDS ${PROJECT_BINARY_DIR}/kestrova.ico)
target_sources(kestrova PRIVATE ${PROJECT_BINARY_DIR}/kestrova.rc)

install(TARGETS kestrova kestrova-find RUNTIME DESTINATION .)

# The plugins Qt loads at run time: the window system, the native look, TLS through Schannel.
set(kestrova_qt_plugins Qt6::QWindowsIntegrationPlugin platforms Qt6::QWindowsVistaStylePlugin styles
                        Qt6::QSchannelBackendPlugin tls)
while(kestrova_qt_plugins)
    list(POP_FRONT kestrova_qt_plugins plugin folder)
    if(NOT TARGET ${plugin})
        message(FATAL_ERROR "The Windows SDK's Qt has no ${plugin}: rebuild it with tools/windows/build-sdk.sh.")
    endif()
    install(IMPORTED_RUNTIME_ARTIFACTS ${plugin} LIBRARY DESTINATION ${folder} RUNTIME DESTINATION ${folder})
endwhile()

# Every DLL those need: Qt's, ICU's, myhtml's and the compiler's runtime; Windows' own DLLs stay out.
# Named here rather than read from the import tables: CMake's reader looks the names up in lower case,
# which a Linux file system does not find. tests/install/check_windows_install.sh reads the import tables
# of everything installed and fails on any DLL this list misses.
set(kestrova_qt_modules Core Gui Widgets Network Concurrent)
foreach(module IN LISTS kestrova_qt_modules)
    install(IMPORTED_RUNTIME_ARTIFACTS Qt6::${module} RUNTIME DESTINATION . LIBRARY DESTINATION .)
endforeach()
file(GLOB kestrova_icu_dlls ${kestrova_sdk_bin}/icuuc*.dll ${kestrova_sdk_bin}/icudt*.dll)
find_file(kestrova_modest_dll libmodest.dll PATHS ${kestrova_myhtml_bin} ${kestrova_sdk_bin} NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
install(FILES ${kestrova_icu_dlls} ${kestrova_modest_dll} ${KESTROVA_RUNTIME_DLLS} DESTINATION .)

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_FILE_NAME "Kestrova-${PROJECT_VERSION}-win64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Kestrova)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Kestrova)
set(CPACK_PACKAGE_EXECUTABLES kestrova Kestrova) # the Start-menu entry
set(CPACK_NSIS_PACKAGE_NAME Kestrova)
set(CPACK_NSIS_DISPLAY_NAME Kestrova)
set(CPACK_NSIS_INSTALLED_ICON_NAME kestrova.exe)
set(CPACK_NSIS_MUI_ICON ${PROJECT_BINARY_DIR}/kestrova.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_BINARY_DIR}/kestrova.ico)
set(CPACK_NSIS_URL_INFO_ABOUT ${KESTROVA_HOME_SITE_URL})
set(CPACK_NSIS_CONTACT ${KESTROVA_CONTACT_MAIL})
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_IGNORE_LICENSE_PAGE ON) # the project has no license text of its own yet
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
set(CPACK_NSIS_MUI_FINISHPAGE_RUN kestrova.exe)
# Per user, without administrator rights: into the user's own programs folder, the Start menu and the
# uninstall entry of that user. CMake's template asks for elevation and installs for all users when it
# can, so the build writes a copy of it that does neither.
set(CPACK_NSIS_INSTALL_ROOT "$LOCALAPPDATA\\\\Programs")
set(kestrova_nsis_template ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in)
file(READ ${kestrova_nsis_template} template)
foreach(change IN ITEMS
        "RequestExecutionLevel admin|RequestExecutionLevel user"
        "; You must define these values|; You must define these values"
        "SetShellVarContext all|SetShellVarContext current"
        "$DOCUMENTS\\@CPACK_PACKAGE_INSTALL_DIRECTORY@|@CPACK_NSIS_INSTALL_ROOT@\\@CPACK_PACKAGE_INSTALL_DIRECTORY@"
        "ReadRegStr $0 HKLM \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall|ReadRegStr $0 SHCTX \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall")
    string(REPLACE "|" ";" change "${change}")
    list(GET change 0 from)
    list(GET change 1 to)
    string(FIND "${template}" "${from}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "${kestrova_nsis_template} has no '${from}': the per-user installer needs a look.")
    endif()
    string(REPLACE "${from}" "${to}" template "${template}")
endforeach()
# A 64-bit installer for a 64-bit program (Debian's NSIS has the amd64 stubs); it also runs where Wine has
# no 32-bit half.
string(REPLACE "; You must define these values" "Target amd64-unicode\n; You must define these values" template "${template}")
file(WRITE ${PROJECT_BINARY_DIR}/nsis/NSIS.template.in "${template}")
list(PREPEND CMAKE_MODULE_PATH ${PROJECT_BINARY_DIR}/nsis)
