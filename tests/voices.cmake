# The unit tests play a Pd 0.54 host too: the object finds signal_setmultiout
# in the process, which needs the host double's symbols exported.
set_target_properties(ondavi_unit PROPERTIES ENABLE_EXPORTS ON)
