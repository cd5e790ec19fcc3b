# What an operator installs: the program, the member file tool and their manual pages, for
# `cmake --install`, `make install` and the Debian package that `make package` builds with CPack.
include(GNUInstallDirs)

option(LAPSEKEEPER_MANUAL "Build and install the manual pages (needs scdoc)" ON)

# `shipped` builds everything an install takes and nothing more, so that an install or a package
# does not wait for the tests to compile.
add_custom_target(shipped)
add_dependencies(shipped lapsekeeper)
if(TARGET lkusers)
  install(TARGETS lkusers RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  add_dependencies(shipped lkusers)
endif()

if(LAPSEKEEPER_MANUAL)
  find_program(SCDOC_PROGRAM scdoc)
  if(NOT SCDOC_PROGRAM)
    message(FATAL_ERROR "scdoc, which makes the manual pages, is missing: run "
                        "scripts/setup-deps.sh, or configure with -DLAPSEKEEPER_MANUAL=OFF")
  endif()
  set(manual_pages)
  foreach(page lapsekeeper.1 lkusers.1)
    configure_file(doc/${page}.scd man/${page}.scd @ONLY)
    add_custom_command(
      OUTPUT man/${page}
      COMMAND sh -c "\"$0\" < \"$1\" > \"$2\"" ${SCDOC_PROGRAM}
              ${PROJECT_BINARY_DIR}/man/${page}.scd ${PROJECT_BINARY_DIR}/man/${page}
      DEPENDS ${PROJECT_BINARY_DIR}/man/${page}.scd
      COMMENT "Making the manual page ${page}"
      VERBATIM)
    list(APPEND manual_pages ${PROJECT_BINARY_DIR}/man/${page})
  endforeach()
  add_custom_target(manual ALL DEPENDS ${manual_pages})
  add_dependencies(shipped manual)

  install(FILES ${PROJECT_BINARY_DIR}/man/lapsekeeper.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  if(TARGET lkusers)
    install(FILES ${PROJECT_BINARY_DIR}/man/lkusers.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endif()

# The Debian package: the same files under /usr, its library dependencies found by
# dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lapsekeeper)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keeps a bulletin board's member subscriptions in order")
set(CPACK_PACKAGE_DESCRIPTION
    "In one nightly pass over the board's member file, lapsekeeper grants free subscriptions,\n\
lapses and warns members, writes every record back in place, and writes a run report\n\
and member notices in ANSI colour and code page 437. lkusers lists a member file and\n\
makes new ones.")
set(LAPSEKEEPER_MAINTAINER "Lapsekeeper maintainers <maintainers@lapsekeeper.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${LAPSEKEEPER_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${LAPSEKEEPER_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)

# The operator's side is tested on the machine that builds; a Windows build has its own tests.
if(LAPSEKEEPER_TESTS AND NOT WIN32)
  add_subdirectory(tests/operator)
endif()
