# The fast table build (src/tables/fastbuild.cpp) fills the banks with up to
# four threads, one per processor the process may use, joined before the
# build returns.
find_package(Threads REQUIRED)
target_link_libraries(ondavi_core PUBLIC Threads::Threads)
