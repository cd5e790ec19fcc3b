# SPDX-License-Identifier: MIT
# What an operator installs: the program, the member file tool, the nightly job (its command,
# systemd units and examples), the manual pages, the licence and the changelog, for
# `cmake --install`, `make install` and the Debian package that `make package` builds with CPack.
include(GNUInstallDirs)

option(LAPSEKEEPER_MANUAL "Build and install the manual pages (needs scdoc)" ON)
set(LAPSEKEEPER_MAINTAINER "The Lapsekeeper developers <developers@lapsekeeper.org>"
    CACHE STRING "The Maintainer field of the Debian package")

set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/lapsekeeper)
set(examples_dir ${doc_dir}/examples)
set(unit_dir lib/systemd/system)
set(changelog ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)

# The release's date is the top changelog entry's: the manual pages carry it, and the package's
# timestamps when SOURCE_DATE_EPOCH is not given, so that a build says when it was released,
# never when it was made.
file(STRINGS ${changelog} changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^lapsekeeper \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog starts with \"${changelog_head}\": its top "
                      "entry must be the project's version, ${PROJECT_VERSION}")
endif()
file(STRINGS ${changelog} changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT changelog_trailer MATCHES
   "  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) \\+0000$")
  message(FATAL_ERROR "the top entry of packaging/debian/changelog has no date in UTC "
                      "(\"Thu, 24 Dec 2026 12:00:00 +0000\"): ${changelog_trailer}")
endif()
set(day ${CMAKE_MATCH_1})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
if(month EQUAL -1)
  message(FATAL_ERROR "packaging/debian/changelog: no month \"${CMAKE_MATCH_2}\" in ${changelog_trailer}")
endif()
math(EXPR month "${month} + 1")
set(year ${CMAKE_MATCH_3})
math(EXPR seconds "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
# Days since 1970-01-01 in the proleptic Gregorian calendar, the year counted from March so that
# the leap day falls at its end.
if(month LESS_EQUAL 2)
  math(EXPR year "${year} - 1")
  math(EXPR month "${month} + 9")
else()
  math(EXPR month "${month} - 3")
endif()
math(EXPR era "${year} / 400")
math(EXPR year_of_era "${year} - ${era} * 400")
math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + (153 * ${month} + 2) / 5 + ${day} - 1")
math(EXPR LAPSEKEEPER_RELEASE_EPOCH "(${era} * 146097 + ${day_of_era} - 719468) * 86400 + ${seconds}")
set(LAPSEKEEPER_RELEASE_EPOCH ${LAPSEKEEPER_RELEASE_EPOCH} CACHE INTERNAL
    "The top changelog entry's time, in seconds since 1970")

# The directories an install makes are noted before anything is put in place, so that
# `make uninstall` removes them again, and only them, once they are empty. An install over an
# earlier one adds to the earlier one's list.
set(install_dirs ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1 ${examples_dir})
if(NOT WIN32)
  list(APPEND install_dirs ${unit_dir})
endif()
install(CODE "
  set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(made)
  foreach(dir ${install_dirs})
    set(path \"\${root}\")
    string(REPLACE / \";\" parts \"\${dir}\")
    foreach(part \"\" \${parts})
      if(part)
        set(path \"\${path}/\${part}\")
      endif()
      if(NOT IS_DIRECTORY \"\${path}\")
        list(APPEND made \"\${path}\")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES made)
  foreach(path \${made})
    file(APPEND \"${PROJECT_BINARY_DIR}/install_dirs.txt\" \"\${path}\\n\")
  endforeach()")

# `shipped` builds everything an install takes and nothing more, so that an install or a package
# does not wait for the tests to compile.
add_custom_target(shipped)
add_dependencies(shipped lapsekeeper lkusers)
install(TARGETS lapsekeeper lkusers RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package's) also drops the compiler's notes, which nothing reads.
if(CMAKE_OBJCOPY AND NOT WIN32)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(program ${CMAKE_INSTALL_BINDIR}/lapsekeeper ${CMAKE_INSTALL_BINDIR}/lkusers)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${program}\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endforeach()
    endif()")
endif()

# The nightly job: its command, the systemd units for a board directory, and the cron and
# logrotate examples. The units and examples name the command where the install puts it, so they
# are made at install time, for the prefix the install is given. Windows has the Task Scheduler
# entry in its zip instead.
if(NOT WIN32)
  set(nightly_dir ${PROJECT_SOURCE_DIR}/examples/nightly)
  add_dependencies(shipped lapsekeeper-nightly)
  install(TARGETS lapsekeeper-nightly RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(CMAKE_OBJCOPY)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/lapsekeeper-nightly\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endif()")
  endif()
  install(CODE "
    set(LAPSEKEEPER_NIGHTLY \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/lapsekeeper-nightly\")
    set(made \"${PROJECT_BINARY_DIR}/nightly\")
    foreach(file lapsekeeper-nightly@.service lapsekeeper-nightly@.timer lapsekeeper-nightly.cron
                 lapsekeeper-nightly.logrotate)
      configure_file(\"${nightly_dir}/\${file}\" \"\${made}/\${file}\" @ONLY)
    endforeach()
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${unit_dir}\" TYPE FILE
         FILES \"\${made}/lapsekeeper-nightly@.service\" \"\${made}/lapsekeeper-nightly@.timer\")
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${examples_dir}\" TYPE FILE
         FILES \"\${made}/lapsekeeper-nightly.cron\" \"\${made}/lapsekeeper-nightly.logrotate\")")
endif()

# The samples a first night starts from: the settings, the members to import, and the README's
# first night as a text of its own, cut from the README whenever the README changes so that the
# two never differ.
set(readme ${PROJECT_SOURCE_DIR}/README.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${readme})
file(READ ${readme} readme_text)
set(first_night_heading "\n## Your first night\n")
string(FIND "${readme_text}" "${first_night_heading}" first_night_start)
if(first_night_start EQUAL -1)
  message(FATAL_ERROR "README.md has no section \"## Your first night\" for first-night.txt")
endif()
string(LENGTH "${first_night_heading}" heading_length)
math(EXPR first_night_start "${first_night_start} + ${heading_length}")
string(SUBSTRING "${readme_text}" ${first_night_start} -1 first_night)
string(FIND "${first_night}" "\n## " first_night_end)
string(SUBSTRING "${first_night}" 0 ${first_night_end} first_night)
# Written through a copy that changes only when the text does, so that a configure alone does
# not make the install's file new.
file(WRITE ${PROJECT_BINARY_DIR}/first-night.txt.new
     "# Lapsekeeper: your first night\n${first_night}\n"
     "man lapsekeeper, man lkusers and man lapsekeeper-nightly hold the rest.\n")
configure_file(${PROJECT_BINARY_DIR}/first-night.txt.new ${PROJECT_BINARY_DIR}/first-night.txt
               COPYONLY)
install(FILES ${PROJECT_SOURCE_DIR}/examples/board/LKEEP.CFG
              ${PROJECT_SOURCE_DIR}/examples/board/members.csv
              ${PROJECT_BINARY_DIR}/first-night.txt
        DESTINATION ${examples_dir})

# The licence in the machine-readable form Debian reads, and the changelog, compressed without a
# name or a time in the gzip header so that two builds give the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(
  OUTPUT changelog.gz
  COMMAND sh -c "\"$0\" -9nc < \"$1\" > \"$2\"" ${GZIP_PROGRAM} ${changelog}
          ${PROJECT_BINARY_DIR}/changelog.gz
  DEPENDS ${changelog}
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(changelog DEPENDS changelog.gz)
add_dependencies(shipped changelog)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION ${doc_dir})

if(LAPSEKEEPER_MANUAL)
  find_program(SCDOC_PROGRAM scdoc)
  if(NOT SCDOC_PROGRAM)
    message(FATAL_ERROR "scdoc, which makes the manual pages, is missing: run "
                        "scripts/setup-deps.sh, or configure with -DLAPSEKEEPER_MANUAL=OFF")
  endif()
  set(manual_pages)
  foreach(page lapsekeeper.1 lkusers.1 lapsekeeper-nightly.1)
    configure_file(doc/${page}.scd man/${page}.scd @ONLY)
    # scdoc dates a page by SOURCE_DATE_EPOCH: the release's date, whenever it is built.
    add_custom_command(
      OUTPUT man/${page} man/${page}.gz
      COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${LAPSEKEEPER_RELEASE_EPOCH}
              sh -c "\"$0\" < \"$1\" > \"$2\" && \"$3\" -9nc \"$2\" > \"$2.gz\""
              ${SCDOC_PROGRAM} ${PROJECT_BINARY_DIR}/man/${page}.scd
              ${PROJECT_BINARY_DIR}/man/${page} ${GZIP_PROGRAM}
      DEPENDS ${PROJECT_BINARY_DIR}/man/${page}.scd
      COMMENT "Making the manual page ${page}"
      VERBATIM)
    list(APPEND manual_pages ${PROJECT_BINARY_DIR}/man/${page})
    install(FILES ${PROJECT_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  add_custom_target(manual ALL DEPENDS ${manual_pages})
  add_dependencies(shipped manual)
endif()

# The Debian package: the same files under /usr, its library dependencies found by
# dpkg-shlibdeps. Description lines stay within 80 columns, as the package tools show them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lapsekeeper)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keeps a bulletin board's member subscriptions in order")
set(CPACK_PACKAGE_DESCRIPTION
    "In one nightly pass over the board's member file, lapsekeeper grants free\n\
subscriptions, lapses and warns members, writes every record back in place, and\n\
writes a run report and member notices in ANSI colour and code page 437.\n\
lkusers lists a member file, changes one member and makes new files from CSV.\n\
lapsekeeper-nightly runs it from a systemd timer or cron, keeping copies from\n\
before and after each run.")
set(CPACK_PACKAGE_CONTACT ${LAPSEKEEPER_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${LAPSEKEEPER_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
# The package alone carries lintian's overrides, each with its reason.
configure_file(packaging/debian/lintian-overrides package-only/share/lintian/overrides/lapsekeeper
               COPYONLY NO_SOURCE_PERMISSIONS)
set(CPACK_INSTALLED_DIRECTORIES ${PROJECT_BINARY_DIR}/package-only /usr)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)

# The operator's side is tested on the machine that builds; a Windows build has its own tests.
if(LAPSEKEEPER_TESTS AND NOT WIN32)
  add_subdirectory(tests/operator)
endif()
