# Run by `cmake --install` of the Windows program (WindowsInstall.cmake sets the VOCAREL_*
# variables): copies every DLL the program and its plugins load, found by reading their
# import tables (with MinGW's objdump when cross-built), next to the program.
if(VOCAREL_OBJDUMP)
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${VOCAREL_OBJDUMP}")
endif()

# Windows' own DLLs are there on every system and are never shipped.
set(windows_dlls
  advapi32 authz bcrypt cfgmgr32 comctl32 comdlg32 crypt32 d3d11 d3d12 d3d9 dbghelp dnsapi dwmapi dwrite
  dxgi gdi32 hid imagehlp imm32 iphlpapi kernel32 mpr msimg32 msvcrt mswsock netapi32 normaliz ntdll ole32
  oleacc oleaut32 rpcrt4 sapi secur32 setupapi shcore shell32 shlwapi user32 userenv uxtheme version
  winmm winspool.drv wldap32 ws2_32 wtsapi32)
list(JOIN windows_dlls "|" windows_dll_names)

# CMake folds the DLL names of import tables to lower case, as Windows compares them; on a
# cross build's case-sensitive disk they are then found through links named in lower case.
set(dll_dirs ${VOCAREL_DLL_DIRS})
if(VOCAREL_OBJDUMP)
  set(folded "${VOCAREL_FOLD_DIR}")
  file(REMOVE_RECURSE "${folded}")
  file(MAKE_DIRECTORY "${folded}")
  foreach(dir ${VOCAREL_DLL_DIRS})
    file(GLOB dlls "${dir}/*.dll" "${dir}/*.DLL")
    foreach(dll ${dlls})
      get_filename_component(name "${dll}" NAME)
      string(TOLOWER "${name}" name)
      if(NOT EXISTS "${folded}/${name}")
        file(CREATE_LINK "${dll}" "${folded}/${name}" SYMBOLIC)
      endif()
    endforeach()
  endforeach()
  set(dll_dirs "${folded}")
endif()

file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES "${VOCAREL_EXE}"
  LIBRARIES ${VOCAREL_DLL_ROOTS} ${VOCAREL_OPENED_AT_RUN_TIME}
  DIRECTORIES ${dll_dirs}
  RESOLVED_DEPENDENCIES_VAR resolved
  UNRESOLVED_DEPENDENCIES_VAR unresolved
  PRE_EXCLUDE_REGEXES "^(api|ext)-ms-" "^(${windows_dll_names})(\\.dll)?$")
if(unresolved)
  message(FATAL_ERROR "DLLs the Windows program needs that the build does not have: ${unresolved}")
endif()
list(APPEND resolved ${VOCAREL_OPENED_AT_RUN_TIME})
# Each DLL under its own name, not the folded one.
set(files)
foreach(dll ${resolved})
  file(REAL_PATH "${dll}" real)
  list(APPEND files "${real}")
endforeach()
list(REMOVE_DUPLICATES files)
file(INSTALL ${files} DESTINATION "${CMAKE_INSTALL_PREFIX}")
