# Read after CMake's platform rules in a zig-*.cmake build.
if(CMAKE_SYSTEM_NAME STREQUAL "Darwin")
  # The loadable object: a bundle linked by zig-link-macos.sh.
  set(CMAKE_SHARED_MODULE_CREATE_CXX_FLAGS "")
  set(CMAKE_CXX_CREATE_SHARED_MODULE "${ONDAVI_ZIG_TOOLS}/module <TARGET> <OBJECTS> <LINK_LIBRARIES>")
endif()
