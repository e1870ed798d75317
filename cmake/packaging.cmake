# How Talvio is installed and packed as a Debian package. What the package
# says about itself lives in the first block, in one place: the .deb's control
# fields, the AppStream metainfo, the man page and the copyright file take it
# from here. Included from the top-level CMakeLists.txt after the `talvio` target.

set(TALVIO_ID app.talvio.Talvio)
set(TALVIO_HOMEPAGE "https://talvio.app/")
set(TALVIO_MAINTAINER "The Talvio developers <maintainers@talvio.app>")
set(TALVIO_DEVELOPER "The Talvio developers")
set(TALVIO_SECTION web)
set(TALVIO_SUMMARY "AI-workspace browser that keeps each AI tool logged in")
# One paragraph per list item; the .deb, the metainfo and the man page each
# format them their own way.
set(TALVIO_DESCRIPTION
  "Talvio is the free AI-workspace browser: it gathers your AI tools and websites in one place. Its dashboard shows your own rows of tool tiles, filled from a built-in catalog of AI tools, a directory of AI agents and addresses you paste."
  "Every tool opens in a window of its own whose web profile (cookies, storage, cache) belongs to that tool alone and persists, so you stay logged in to each tool separately. Every other address opens as a tab of one shared browser window. A small always-on-top panel holds notes, a currency converter and the list of open windows.")
# The program's own license (SPDX, or LicenseRef- when it has none) and the
# text the copyright file gives for it.
set(TALVIO_LICENSE LicenseRef-proprietary)
set(TALVIO_LICENSE_TEXT
  "The Talvio developers have not published the program under a license:"
  "all rights are reserved. Third-party parts built into the program are"
  "listed below with their own licenses.")
# The release this tree builds: the changelog's newest entry and the metainfo's
# release carry this date and the project version.
set(TALVIO_RELEASE_DATE 2026-12-14)
set(TALVIO_RELEASE_NOTE "First release for Debian and its derivatives.")

include(GNUInstallDirs)
find_program(GZIP gzip REQUIRED)
set(generated ${PROJECT_BINARY_DIR}/data)

# Word-wraps TEXT to lines of at most WIDTH characters, joined by newlines, into OUT.
function(talvio_wrap text width out)
  string(REGEX REPLACE " +" ";" words "${text}")
  set(lines "")
  set(line "")
  foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" length)
    if(line STREQUAL "")
      set(line "${word}")
    elseif(length GREATER width)
      string(APPEND lines "${line}\n")
      set(line "${word}")
    else()
      string(APPEND line " ${word}")
    endif()
  endforeach()
  set(${out} "${lines}${line}" PARENT_SCOPE)
endfunction()

# The description in the forms its readers want: wrapped paragraphs with an
# empty line between them (the .deb), <p> elements (metainfo), .PP (man page).
set(TALVIO_DEB_DESCRIPTION "")
set(TALVIO_METAINFO_DESCRIPTION "")
set(TALVIO_MAN_DESCRIPTION "")
foreach(paragraph IN LISTS TALVIO_DESCRIPTION)
  talvio_wrap("${paragraph}" 78 wrapped)
  if(NOT TALVIO_DEB_DESCRIPTION STREQUAL "")
    string(APPEND TALVIO_DEB_DESCRIPTION "\n\n")
    string(APPEND TALVIO_MAN_DESCRIPTION "\n.PP\n")
  endif()
  string(APPEND TALVIO_DEB_DESCRIPTION "${wrapped}")
  # A line of text must not start with a request character.
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" man_text "${wrapped}")
  string(APPEND TALVIO_MAN_DESCRIPTION "${man_text}")
  string(APPEND TALVIO_METAINFO_DESCRIPTION "      <p>${paragraph}</p>\n")
endforeach()
string(STRIP "${TALVIO_METAINFO_DESCRIPTION}" TALVIO_METAINFO_DESCRIPTION)

# The changelog's date line (RFC 5322), weekday by Zeller's congruence.
if(NOT TALVIO_RELEASE_DATE MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
  message(FATAL_ERROR "TALVIO_RELEASE_DATE must be YYYY-MM-DD, not '${TALVIO_RELEASE_DATE}'")
endif()
set(year ${CMAKE_MATCH_1})
math(EXPR month "${CMAKE_MATCH_2}")
math(EXPR day "${CMAKE_MATCH_3}")
math(EXPR month_index "${month} - 1")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET months ${month_index} month_name)
set(m ${month})
set(y ${year})
if(m LESS 3)
  math(EXPR m "${m} + 12")
  math(EXPR y "${y} - 1")
endif()
math(EXPR weekday "(${day} + (13 * (${m} + 1)) / 5 + ${y} + ${y} / 4 - ${y} / 100 + ${y} / 400) % 7")
set(weekdays Sat Sun Mon Tue Wed Thu Fri)
list(GET weekdays ${weekday} weekday_name)
set(TALVIO_CHANGELOG_DATE "${weekday_name}, ${CMAKE_MATCH_3} ${month_name} ${year} 12:00:00 +0000")

# Desktop entry, icons, AppStream metainfo, man page and the package's docs.
install(FILES data/${TALVIO_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY data/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
configure_file(data/${TALVIO_ID}.metainfo.xml.in ${generated}/${TALVIO_ID}.metainfo.xml @ONLY)
install(FILES ${generated}/${TALVIO_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

configure_file(data/talvio.1.in ${generated}/talvio.1 @ONLY)
configure_file(data/debian/changelog.in ${generated}/changelog @ONLY)
include(${CMAKE_CURRENT_LIST_DIR}/debian_copyright.cmake)
talvio_write_copyright(${generated}/copyright)

# Compressed as Debian wants them: gzip -9, no name or time stamp inside.
set(compressed "")
foreach(name talvio.1 changelog)
  add_custom_command(OUTPUT ${generated}/${name}.gz
    COMMAND ${GZIP} -9nc ${generated}/${name} > ${generated}/${name}.gz
    DEPENDS ${generated}/${name}
    COMMENT "Compressing ${name}")
  list(APPEND compressed ${generated}/${name}.gz)
endforeach()
add_custom_target(talvio_docs ALL DEPENDS ${compressed})
install(FILES ${generated}/talvio.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${generated}/changelog.gz ${generated}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: `cpack --config CPackConfig.cmake` in the build folder
# (scripts/package does that and checks the result).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME talvio)
set(CPACK_PACKAGE_VENDOR "${TALVIO_DEVELOPER}")
set(CPACK_PACKAGE_CONTACT "${TALVIO_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${TALVIO_SUMMARY}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${TALVIO_DEB_DESCRIPTION}")  # CPack puts the summary first
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TALVIO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "${TALVIO_SECTION}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TALVIO_HOMEPAGE}")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The libraries the binary links (dpkg-shlibdeps), plus what the pages need at
# run time: the one list in scripts/deps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
execute_process(
  COMMAND bash -c "source \"$0\" && IFS=, && printf '%s' \"\${TALVIO_RUNTIME_PACKAGES[*]}\""
          ${PROJECT_SOURCE_DIR}/scripts/deps
  OUTPUT_VARIABLE runtime_packages RESULT_VARIABLE runtime_status)
if(NOT runtime_status EQUAL 0 OR runtime_packages STREQUAL "")
  message(FATAL_ERROR "could not read TALVIO_RUNTIME_PACKAGES from scripts/deps")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/scripts/deps)
string(REPLACE "," ", " runtime_packages "${runtime_packages}")
string(REPLACE "|" " | " runtime_packages "${runtime_packages}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${runtime_packages}")
include(CPack)
