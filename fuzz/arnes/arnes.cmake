# The harness library, shared by the fuzz targets and the corpus replay; defined once by
# whichever of the two is configured first.
if(NOT TARGET arnes)
  file(GLOB ARNES_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/arnes/*.cpp)
  add_library(arnes STATIC ${ARNES_SOURCES})
  target_include_directories(arnes PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(arnes PUBLIC shell editor frontends)
  if(QUIMBARO_FUZZ)
    # The checks are not what is being explored: no coverage feedback from them.
    target_compile_options(arnes PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
endif()
