# Install rules: the five programs, their manual pages, the README and the
# user's guide (with the picture it shows).
# The tools that only the tests use (mkindex, storewalk, floor) stay out.
include(${CMAKE_CURRENT_LIST_DIR}/install_dirs.cmake)

install(TARGETS quendix physical lptview stockdb stockgen
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The pages are kept as hand-written roff and installed compressed, as Debian
# wants them (-n: no name or time stamp inside, so builds are reproducible).
find_program(STOCK_GZIP gzip REQUIRED)
set(STOCK_MANUAL_PAGES quendix physical lptview stockdb stockgen)
set(manual_pages_built)
foreach(page IN LISTS STOCK_MANUAL_PAGES)
  set(source ${PROJECT_SOURCE_DIR}/doc/man/${page}.1)
  set(built ${PROJECT_BINARY_DIR}/man/${page}.1)
  add_custom_command(
    OUTPUT ${built}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${built}
    COMMAND ${STOCK_GZIP} -9nf ${built}
    DEPENDS ${source}
    COMMENT "Compressing the manual page ${page}(1)"
    VERBATIM)
  list(APPEND manual_pages_built ${built}.gz)
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${manual_pages_built})

install(FILES ${manual_pages_built} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The guide sits beside the README, as doc/ keeps it beside its picture, so
# that its link to the picture works in both places.
install(FILES ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR}/doc/user-guide.md
              ${PROJECT_SOURCE_DIR}/doc/physical-page1.png
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
