# The fast table build (src/tables/fastbuild.cpp) fills the banks with two
# threads, joined before the build returns.
find_package(Threads REQUIRED)
target_link_libraries(ondavi_core PUBLIC Threads::Threads)
