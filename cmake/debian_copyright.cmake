# Writes the Debian copyright file (machine-readable format 1.0) from what the
# tree itself says: the program's license from packaging.cmake, the fonts'
# license files, and the built-in icons' sources and licenses.

# TEXT as the body of a copyright field: each line indented, empty lines " .".
function(talvio_copyright_body text out)
  string(REGEX REPLACE "\r" "" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE "\n" "\n " text " ${text}")
  string(REGEX REPLACE "\n +\n" "\n .\n" text "${text}")
  string(REGEX REPLACE "\n +\n" "\n .\n" text "${text}")  # runs of empty lines overlap
  string(REGEX REPLACE "\n +$" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The icon files of one license, from the table in frontend/favicons/SOURCES.md
# (| Host | File | Kind | Source | License |), as a Files: field value.
function(talvio_icons_under license out)
  file(STRINGS ${PROJECT_SOURCE_DIR}/frontend/favicons/SOURCES.md rows REGEX "^\\| [^|]+ \\| [^|]+\\.png \\|")
  set(files "")
  foreach(row IN LISTS rows)
    if(row MATCHES "^\\| [^|]+ \\| ([^|]+\\.png) \\|.*\\| ${license} \\|$")
      string(APPEND files "\n frontend/favicons/${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(files STREQUAL "")
    message(FATAL_ERROR "no built-in icon under ${license} in frontend/favicons/SOURCES.md")
  endif()
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

function(talvio_write_copyright out)
  set(fonts ${PROJECT_SOURCE_DIR}/frontend/fonts)
  set(licenses ${PROJECT_SOURCE_DIR}/frontend/favicons/LICENSES)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${fonts}/OFL-Figtree.txt ${fonts}/OFL-BricolageGrotesque.txt
    ${licenses}/MIT-lobe-icons.txt ${PROJECT_SOURCE_DIR}/frontend/favicons/SOURCES.md)

  # Each font's license file starts with its copyright line, then the OFL.
  foreach(font Figtree BricolageGrotesque)
    file(STRINGS ${fonts}/OFL-${font}.txt first LIMIT_COUNT 1)
    string(REGEX MATCH "^Copyright [^(]*\\([^)]*\\)" notice_${font} "${first}")
    string(REGEX REPLACE "^Copyright " "" notice_${font} "${notice_${font}}")
  endforeach()
  file(READ ${fonts}/OFL-Figtree.txt ofl)
  string(REGEX REPLACE "^.*(SIL OPEN FONT LICENSE Version 1.1)" "\\1" ofl "${ofl}")
  talvio_copyright_body("${ofl}" ofl)
  file(READ ${licenses}/MIT-lobe-icons.txt mit)
  string(REGEX MATCH "Copyright \\(c\\) [^\n]*" mit_notice "${mit}")
  string(REGEX REPLACE "^Copyright \\(c\\) " "" mit_notice "${mit_notice}")
  string(REGEX REPLACE "^.*(Permission is hereby granted)" "\\1" mit "${mit}")
  talvio_copyright_body("${mit}" mit)
  string(JOIN "\n" own ${TALVIO_LICENSE_TEXT})
  talvio_copyright_body("${own}" own)
  talvio_icons_under(CC0-1.0 cc0_icons)
  talvio_icons_under(MIT mit_icons)

  file(WRITE ${out} "\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Talvio
Upstream-Contact: ${TALVIO_MAINTAINER}
Source: ${TALVIO_HOMEPAGE}

Files: *
Copyright: ${TALVIO_DEVELOPER}
License: ${TALVIO_LICENSE}
${own}

Files: frontend/fonts/figtree-*
Copyright: ${notice_Figtree}
License: OFL-1.1

Files: frontend/fonts/bricolage-grotesque-*
Copyright: ${notice_BricolageGrotesque}
License: OFL-1.1

Files:${cc0_icons}
Copyright: Gil Barbara and the SVG Logos contributors (@iconify-json/logos);
 Simple Icons contributors (simple-icons)
Comment: The logos are trademarks of their owners and identify their products only.
License: CC0-1.0

Files:${mit_icons}
Copyright: ${mit_notice}
Comment: The logos are trademarks of their owners and identify their products only.
License: MIT

License: OFL-1.1
${ofl}

License: MIT
${mit}

License: CC0-1.0
 On Debian systems, the full text of the CC0 1.0 Universal license can be
 found in /usr/share/common-licenses/CC0-1.0.
")
endfunction()
