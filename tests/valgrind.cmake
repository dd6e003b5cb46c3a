# The patch that the real Pd plays under valgrind, written and run through
# the end-to-end rig (scripts/valgrind.sh runs it; no test of its own: it
# takes minutes under valgrind).
if(ONDAVI_SANITIZE)
  return()
endif()
add_executable(ondavi_churn ${CMAKE_CURRENT_SOURCE_DIR}/valgrind/churn.cpp)
target_link_libraries(ondavi_churn PRIVATE ondavi_pd_rig)
target_compile_options(ondavi_churn PRIVATE ${ONDAVI_WARNINGS})
