# Run by cpack once its packages are made (CPACK_POST_BUILD_SCRIPTS): CPack declared the
# .deb's Installed-Size from the unstripped program it was given, so the field is written
# again from the package's own tree (scripts/deb-installed-size.sh says how it is counted).
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    execute_process(COMMAND bash "${CPACK_VOCAREL_SOURCE_DIR}/scripts/deb-installed-size.sh" --fix "${package}"
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "could not correct the Installed-Size of ${package}")
    endif()
  endif()
endforeach()
