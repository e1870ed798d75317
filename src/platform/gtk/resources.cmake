# Writes the GResource manifest listing every file under FRONTEND_DIR (as
# /app/talvio/frontend/<path>, compressed) and the icon, to OUTPUT, touching
# it only when the list changed. Run with cmake -P at build time.
file(GLOB_RECURSE files RELATIVE "${FRONTEND_DIR}" "${FRONTEND_DIR}/*")
# frontend/package.json only tells Node how to load the page modules in tests.
list(REMOVE_ITEM files package.json)
list(SORT files)
set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n")
string(APPEND xml "  <gresource prefix=\"/app/talvio/frontend\">\n")
foreach(file IN LISTS files)
  string(REPLACE "&" "&amp;" escaped "${file}")
  string(REPLACE "<" "&lt;" escaped "${escaped}")
  string(APPEND xml "    <file compressed=\"true\" alias=\"${escaped}\">${FRONTEND_DIR}/${escaped}</file>\n")
endforeach()
string(APPEND xml "  </gresource>\n  <gresource prefix=\"/app/talvio/icon\">\n")
string(APPEND xml "    <file alias=\"talvio.png\">${ICON_FILE}</file>\n  </gresource>\n</gresources>\n")
file(WRITE "${OUTPUT}.new" "${xml}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
