# The project's own sine (src/numeric/libsine.cpp) is not part of the core
# yet; its unit test in tests/unit needs it.
target_sources(ondavi_unit PRIVATE ${CMAKE_SOURCE_DIR}/src/numeric/libsine.cpp)
