# The Windows release: beside the executable, what it needs at run time that
# Windows does not have, gathered here (Debian has no windeployqt), the
# licences of all of it, and an NSIS installer and a portable zip of the
# same files.
#
# VORQUAT_WINDOWS_NOTICES names a folder of the third-party licence texts and
# of the note that says where their exact source comes from; script/windows
# makes it from the packages it builds with.
set(VORQUAT_WINDOWS_NOTICES "" CACHE PATH "Third-party licences and source notes for the Windows release")

# Qt's libraries, the windows platform plugin and the native style (Qt 6.7
# renamed its plugin). Debian's Qt loads no plugin packages by itself.
foreach(module Core Gui Widgets)
  install(FILES $<TARGET_FILE:Qt6::${module}> DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()
find_package(Qt6QWindowsIntegrationPlugin CONFIG REQUIRED PATHS ${Qt6Gui_DIR} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION ${CMAKE_INSTALL_BINDIR}/platforms)
foreach(style QModernWindowsStylePlugin QWindowsVistaStylePlugin)
  find_package(Qt6${style} CONFIG QUIET PATHS ${Qt6Widgets_DIR} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(TARGET Qt6::${style})
    install(FILES $<TARGET_FILE:Qt6::${style}> DESTINATION ${CMAKE_INSTALL_BINDIR}/styles)
    break()
  endif()
endforeach()
if(NOT TARGET Qt6::QModernWindowsStylePlugin AND NOT TARGET Qt6::QWindowsVistaStylePlugin)
  message(FATAL_ERROR "This Qt has no Windows style plugin")
endif()

# The compiler's own runtime, which Qt and the program link to.
if(MINGW)
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "The compiler has no ${dll}")
    endif()
    file(REAL_PATH "${path}" path)
    install(FILES ${path} DESTINATION ${CMAKE_INSTALL_BINDIR})
  endforeach()
endif()

# These come with their symbol tables (a third of their size), which only a
# debugger reads; Windows needs no more than what they export and their
# relocations, which --strip-unneeded keeps.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    file(GLOB_RECURSE dlls \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/*.dll\")
    foreach(dll IN LISTS dlls)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${dll}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")

# Our licence, and the others' with where their source comes from.
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
if(VORQUAT_WINDOWS_NOTICES)
  install(DIRECTORY ${VORQUAT_WINDOWS_NOTICES}/ DESTINATION licenses)
else()
  message(WARNING "VORQUAT_WINDOWS_NOTICES is not set: the package carries no third-party licences")
endif()

set(CPACK_GENERATOR NSIS ZIP)
# The package is a folder of its own, not a Unix prefix.
unset(CPACK_PACKAGING_INSTALL_PREFIX)
set(CPACK_PACKAGE_FILE_NAME pk4v_vorquat-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY pk4v_vorquat)

# The installer is our own NSIS script (cmake/windows-installer.nsh); CPack
# finds this template of it first on its module path and fills in what it
# alone knows: the staged files, the list of them to remove, and where the
# installer goes.
# The game's name as a player knows it (its desktop entry's), and the
# copyright as LICENSE.txt writes it.
file(STRINGS ${CMAKE_SOURCE_DIR}/data/io.github.pk4v.vorquat.desktop VORQUAT_DISPLAY_NAME
     REGEX "^Name=" LIMIT_COUNT 1)
string(REPLACE "Name=" "" VORQUAT_DISPLAY_NAME "${VORQUAT_DISPLAY_NAME}")
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE VORQUAT_COPYRIGHT REGEX "^Copyright" LIMIT_COUNT 1)
set(lgpl "")
if(VORQUAT_WINDOWS_NOTICES)
  set(lgpl "!define VORQUAT_LGPL \"${VORQUAT_WINDOWS_NOTICES}/Qt/LGPL-3.0-only.txt\"")
endif()
set(template ${CMAKE_BINARY_DIR}/cpack-nsis/NSIS.template.in)
file(WRITE ${template} "; Made by cmake/windows-release.cmake
!define INST_DIR \"@CPACK_TEMPORARY_DIRECTORY@\"
!define VORQUAT_OUTFILE \"@CPACK_TOPLEVEL_DIRECTORY@/@CPACK_OUTPUT_FILE_NAME@\"
!define VORQUAT_NAME \"${VORQUAT_DISPLAY_NAME}\"
!define VORQUAT_EXE pk4v_vorquat.exe
!define VORQUAT_VERSION ${PROJECT_VERSION}
!define VORQUAT_PUBLISHER \"${CPACK_PACKAGE_VENDOR}\"
!define VORQUAT_COPYRIGHT \"${VORQUAT_COPYRIGHT}\"
!define VORQUAT_UNINSTALL_KEY pk4v_vorquat
!define VORQUAT_INSTALL_DIRECTORY \"@CPACK_PACKAGE_INSTALL_DIRECTORY@\"
!define VORQUAT_ICON \"${CMAKE_BINARY_DIR}/program/pk4v_vorquat.ico\"
!define VORQUAT_LICENSE \"${CMAKE_SOURCE_DIR}/LICENSE\"
${lgpl}
!macro VorquatInstallFiles
@CPACK_NSIS_FULL_INSTALL@
!macroend
!macro VorquatDeleteFiles
@CPACK_NSIS_DELETE_FILES@
!macroend
!macro VorquatDeleteDirectories
@CPACK_NSIS_DELETE_DIRECTORIES@
!macroend
!include \"${CMAKE_SOURCE_DIR}/cmake/windows-installer.nsh\"
")
list(APPEND CMAKE_MODULE_PATH ${CMAKE_BINARY_DIR}/cpack-nsis)
