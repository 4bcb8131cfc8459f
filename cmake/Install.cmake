# Installation layout (Linux):
#   <prefix>/lib/vocarel/vocarel                      the program
#   <prefix>/lib/vocarel/resources/assets/...         icon.ico, red_theme.json
#   <prefix>/bin/vocarel -> ../lib/vocarel/vocarel    what the desktop entry runs
#   <prefix>/share/applications/vocarel.desktop
#   <prefix>/share/icons/hicolor/<n>x<n>/apps/vocarel.png
#   <prefix>/share/metainfo/dev.zephra42.Vocarel.metainfo.xml   what software centres read
#   <prefix>/share/man/man1/vocarel.1.gz
#   <prefix>/share/doc/vocarel/{copyright,THIRD-PARTY.md,changelog.gz}
# The program finds resources/assets beside its resolved executable and then takes its own
# folder as base folder, so the same binary runs from the build tree and when installed.
include(GNUInstallDirs)

if(NOT VOCAREL_BUILD_UI)
  return()
endif()
if(WIN32)
  include(WindowsInstall)
  return()
endif()

set(VOCAREL_INSTALL_LIBDIR "${CMAKE_INSTALL_LIBDIR}/vocarel")
install(TARGETS vocarel RUNTIME DESTINATION ${VOCAREL_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/assets/icon.ico ${PROJECT_SOURCE_DIR}/assets/red_theme.json
        DESTINATION ${VOCAREL_INSTALL_LIBDIR}/resources/assets)

if(NOT WIN32)
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    execute_process(COMMAND \${CMAKE_COMMAND} -E create_symlink
      ../${CMAKE_INSTALL_LIBDIR}/vocarel/vocarel
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vocarel\")")
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/vocarel.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/dev.zephra42.Vocarel.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/copyright ${PROJECT_SOURCE_DIR}/THIRD-PARTY.md
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vocarel)

  # Debian wants the manual page and the changelog compressed to the full, with no time stamp
  # in the gzip header, so that two builds of one version give the same package.
  set(vocarel_gzipped)
  foreach(pair "vocarel.1|${CMAKE_INSTALL_MANDIR}/man1" "changelog|${CMAKE_INSTALL_DATADIR}/doc/vocarel")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 name)
    list(GET pair 1 destination)
    set(gz ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
    add_custom_command(OUTPUT ${gz}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
      COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/linux/${name} > ${gz}
      DEPENDS ${PROJECT_SOURCE_DIR}/packaging/linux/${name})
    list(APPEND vocarel_gzipped ${gz})
    install(FILES ${gz} DESTINATION ${destination})
  endforeach()
  add_custom_target(vocarel_packaging_docs ALL DEPENDS ${vocarel_gzipped})

  # Desktop icons as PNG, cut from the shipped .ico at build time.
  find_program(IMAGEMAGICK_CONVERT convert)
  if(IMAGEMAGICK_CONVERT)
    set(icon_pngs)
    foreach(size 16 32 48 256)
      set(png ${CMAKE_BINARY_DIR}/icons/${size}/vocarel.png)
      add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}
        COMMAND ${IMAGEMAGICK_CONVERT} ${PROJECT_SOURCE_DIR}/assets/icon.ico -thumbnail ${size}x${size}
                -flatten -background none ${png}
        DEPENDS ${PROJECT_SOURCE_DIR}/assets/icon.ico VERBATIM)
      list(APPEND icon_pngs ${png})
      install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_target(vocarel_icons ALL DEPENDS ${icon_pngs})
  endif()
endif()

set(CPACK_PACKAGE_NAME vocarel)
set(CPACK_PACKAGE_VENDOR "Zephra42")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Reads TikTok LIVE and YouTube live chat aloud for streamers")
set(CPACK_PACKAGE_DESCRIPTION
    "Vocarel watches the public chat of up to two TikTok LIVE accounts and
one YouTube channel, writes every comment, gift, follow and share into
an activity log, mirrors chat into a floating always-on-top overlay,
and reads events aloud through one speech queue, with local voices or
online neural voices.")
set(CPACK_PACKAGE_CONTACT "Zephra42 <contato@zephra42.dev>")
set(CPACK_GENERATOR "TGZ")
find_program(DPKG_DEB dpkg-deb)
if(DPKG_DEB)
  list(APPEND CPACK_GENERATOR "DEB")
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
  # Opened while the program runs, so dpkg-shlibdeps cannot see them.
  # espeak-ng among them: it reads what viewers write, so it is the system's library, which
  # Debian's security updates reach (libespeak-ng1 brings its voice data along). libmpg123
  # decodes the online voices as they arrive.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0, libsdl2-mixer-2.0-0, libcurl4, libssl3, libespeak-ng1, libmpg123-0")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
  # The program's debug information goes to vocarel-dbgsym (a .ddeb beside the .deb), and the
  # .deb gets the stripped program. CPack can only split files it receives unstripped, so
  # stripping is switched on per generator, in the file below.
  set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
  set(CPACK_VOCAREL_SOURCE_DIR ${PROJECT_SOURCE_DIR})
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/CPackFixInstalledSize.cmake)
endif()
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackPerGenerator.cmake)
include(CPack)
