# The voices' block kernel (src/block), part of the DSP core.
file(GLOB ONDAVI_BLOCK_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/block/*.cpp)
target_sources(ondavi_core PRIVATE ${ONDAVI_BLOCK_SOURCES})
