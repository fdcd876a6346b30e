# Installs a file compressed with `gzip -9n`, as Debian ships manual pages and longer
# documents (no name or time stamp in the header, so the same input gives the same bytes).
# With MAN_PAGE, the file is a roff page whose @VERSION@ becomes the project's version and
# which goes into the manual section its name ends in (mimedump.1: man1).
function(mimeview_install_gzipped source)
  cmake_parse_arguments(PARSE_ARGV 1 arg "MAN_PAGE" "DESTINATION" "")
  get_filename_component(name "${source}" NAME)
  set(copy "${CMAKE_CURRENT_BINARY_DIR}/${name}")
  if(arg_MAN_PAGE)
    set(VERSION "${PROJECT_VERSION}")
    configure_file("${source}" "${copy}" @ONLY)
    string(REGEX MATCH "[1-9]$" section "${name}")
    set(arg_DESTINATION "${CMAKE_INSTALL_MANDIR}/man${section}")
  else()
    configure_file("${source}" "${copy}" COPYONLY)
  endif()
  add_custom_command(OUTPUT "${copy}.gz"
    COMMAND gzip -9n -k -f "${copy}"
    DEPENDS "${copy}"
    VERBATIM)
  add_custom_target("gzip_${name}" ALL DEPENDS "${copy}.gz")
  install(FILES "${copy}.gz" DESTINATION "${arg_DESTINATION}")
endfunction()
