# The Windows build (cross-built with mingw-w64 against the SDK of tools/windows/build-sdk.sh): where the
# DLLs the programs need are found, and how the tests run under Wine on the build machine.
if(NOT WIN32)
    return()
endif()

# The DLLs beside the programs: Qt's, ICU's and myhtml's from the SDK, and the compiler's own runtime.
get_target_property(kestrova_qtcore_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(kestrova_sdk_bin "${kestrova_qtcore_dll}" DIRECTORY)
get_filename_component(kestrova_myhtml_bin "${MYHTML_INCLUDE_DIR}/../bin" ABSOLUTE)
set(KESTROVA_DLL_DIRS ${kestrova_sdk_bin} ${kestrova_myhtml_bin})
set(KESTROVA_RUNTIME_DLLS "")
foreach(runtime_dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime_dll}
                    OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${runtime_path}")
        # Debian keeps winpthread with the mingw libraries rather than with gcc's.
        find_file(runtime_path_found ${runtime_dll} PATHS /usr/${KESTROVA_MINGW_TRIPLE}/lib NO_DEFAULT_PATH
                  NO_CMAKE_FIND_ROOT_PATH)
        set(runtime_path ${runtime_path_found})
        unset(runtime_path_found CACHE)
    endif()
    if(NOT EXISTS "${runtime_path}")
        message(FATAL_ERROR "The compiler's runtime ${runtime_dll} was not found (is g++-mingw-w64-x86-64-posix installed?)")
    endif()
    get_filename_component(runtime_dir "${runtime_path}" DIRECTORY)
    list(APPEND KESTROVA_DLL_DIRS ${runtime_dir})
    list(APPEND KESTROVA_RUNTIME_DLLS ${runtime_path})
endforeach()
list(REMOVE_DUPLICATES KESTROVA_DLL_DIRS)

# Programs built here run under Wine (tests, and kestrova-find from the tests) through a wrapper that puts
# those folders on the Windows search path. Set before the targets, which take it when they are made.
if(CMAKE_CROSSCOMPILING)
    set(KESTROVA_WINE_PATH "")
    foreach(dir IN LISTS KESTROVA_DLL_DIRS)
        string(REPLACE "/" "\\" windows_dir "Z:${dir}")
        list(APPEND KESTROVA_WINE_PATH "${windows_dir}")
    endforeach()
    list(JOIN KESTROVA_WINE_PATH ";" KESTROVA_WINE_PATH)
    configure_file(${PROJECT_SOURCE_DIR}/tools/windows/wine-run.in ${PROJECT_BINARY_DIR}/wine-run @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                    WORLD_EXECUTE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run)
endif()
