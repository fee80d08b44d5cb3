# Headers reachable only through the libraries a target links. Each library
# publishes its own folder, and nothing else, as an include directory of its
# own: build/headers/<folder-tag>/<folder> is a link to the source folder, so
# "store/key_index.h" resolves only for targets that link stock_store,
# directly or through a library that does. A layer that includes one it does
# not link fails to compile. The finer rules (which single headers of
# platform/ a tool may use) are the test `layering`'s.
function(stock_publish_headers target folder)
  string(REPLACE "/" "_" tag "${folder}")
  set(root "${CMAKE_BINARY_DIR}/headers/${tag}")
  set(link "${root}/${folder}")
  get_filename_component(parent "${link}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  if(NOT IS_SYMLINK "${link}")
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${folder}" "${link}" SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC "${root}")
endfunction()
