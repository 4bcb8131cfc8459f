# Read by cpack once for each generator. The archive has no debug package of its own, so
# its program is stripped on install; the .deb receives it unstripped and moves the debug
# information into vocarel-dbgsym itself.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_STRIP_FILES OFF)
else()
  set(CPACK_STRIP_FILES ON)
endif()
