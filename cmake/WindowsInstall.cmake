# Installation layout (Windows): one folder that runs as it is, which the portable .zip holds
# and the installer copies to %LOCALAPPDATA%\Programs\Vocarel (or Program Files):
#   vocarel.exe, the DLLs it loads (beside it, where Windows looks first)
#   platforms\qwindows.dll, imageformats\qico.dll   the Qt plugins the window needs
#   resources\assets\...                             icon.ico, red_theme.json
#   LICENSE.txt, THIRD-PARTY.txt                     the licence and the third-party notices
#   licenses\<library>.txt                           the shipped libraries' own terms (cross build)
# The program finds resources\assets beside itself (main.cpp), as the Linux package does.
#
# The DLLs are the program's import closure, resolved in the libraries' folder (the cross
# build's VOCAREL_WINDOWS_DEPS, or vcpkg's installed tree) and the MinGW runtime, plus those
# it opens while it runs (SDL2, SDL2_mixer, libcurl), which no import table names.

install(TARGETS vocarel RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/assets/icon.ico ${PROJECT_SOURCE_DIR}/assets/red_theme.json
        DESTINATION resources/assets)
foreach(notice LICENSE THIRD-PARTY.md)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${notice})
    get_filename_component(stem ${notice} NAME_WE)
    install(FILES ${PROJECT_SOURCE_DIR}/${notice} DESTINATION . RENAME ${stem}.txt)
  endif()
endforeach()

if(VOCAREL_WINDOWS_DEPS)
  set(library_dir ${VOCAREL_WINDOWS_DEPS}/bin)
  # The licence terms of the libraries shipped beside the program (THIRD-PARTY.txt names them).
  install(DIRECTORY ${VOCAREL_WINDOWS_DEPS}/share/licenses/ DESTINATION licenses)
  # The licence texts those copyright files refer to by their Debian paths.
  foreach(text GPL-2 GPL-3 LGPL-2.1 LGPL-3 Apache-2.0)
    install(FILES /usr/share/common-licenses/${text} DESTINATION licenses RENAME ${text}.txt)
  endforeach()
elseif(DEFINED VCPKG_INSTALLED_DIR AND DEFINED VCPKG_TARGET_TRIPLET)
  set(library_dir ${VCPKG_INSTALLED_DIR}/${VCPKG_TARGET_TRIPLET}/bin)
else()
  message(STATUS "Neither VOCAREL_WINDOWS_DEPS nor vcpkg: the install holds the program without its DLLs")
  return()
endif()

set(search_dirs ${library_dir})
set(dependency_tool "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # libstdc++, libgcc and winpthreads come with the compiler.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                  OUTPUT_VARIABLE mingw_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(mingw_runtime_dir ${mingw_libstdcxx} DIRECTORY)
  list(APPEND search_dirs ${mingw_runtime_dir})
  if(CMAKE_CROSSCOMPILING)
    list(APPEND search_dirs /usr/${MINGW_TRIPLET}/lib)
    find_program(VOCAREL_MINGW_OBJDUMP NAMES ${MINGW_TRIPLET}-objdump REQUIRED)
    set(dependency_tool ${VOCAREL_MINGW_OBJDUMP})
  endif()
endif()

set(qt_plugins ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS})
install(FILES ${qt_plugins}/platforms/qwindows.dll DESTINATION platforms)
install(FILES ${qt_plugins}/imageformats/qico.dll DESTINATION imageformats)

set(opened_at_run_time ${library_dir}/SDL2.dll ${library_dir}/SDL2_mixer.dll ${library_dir}/libcurl.dll)
install(CODE "
  set(VOCAREL_EXE \"$<TARGET_FILE:vocarel>\")
  set(VOCAREL_OBJDUMP \"${dependency_tool}\")
  set(VOCAREL_DLL_ROOTS \"${qt_plugins}/platforms/qwindows.dll;${qt_plugins}/imageformats/qico.dll\")
  set(VOCAREL_OPENED_AT_RUN_TIME \"${opened_at_run_time}\")
  set(VOCAREL_DLL_DIRS \"${search_dirs}\")
  set(VOCAREL_FOLD_DIR \"${CMAKE_BINARY_DIR}/dlls-by-folded-name\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/WindowsRuntimeDlls.cmake)
