# The static site: the pages beside the programs' .js and .wasm, in site/ of the build folder.
set(QUIMBARO_SITE ${CMAKE_BINARY_DIR}/site)
file(GLOB QUIMBARO_PAGE_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/web/page/*)
add_custom_target(site ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUIMBARO_SITE}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QUIMBARO_PAGE_FILES}
          $<TARGET_FILE:quimbaro> $<TARGET_FILE_DIR:quimbaro>/quimbaro.wasm
          $<TARGET_FILE:brevanto> $<TARGET_FILE_DIR:brevanto>/brevanto.wasm ${QUIMBARO_SITE}
  DEPENDS quimbaro brevanto ${QUIMBARO_PAGE_FILES}
  VERBATIM)
