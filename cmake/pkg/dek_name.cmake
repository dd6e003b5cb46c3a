# The package manager (deken) names an archive after the library, its
# version and the platforms its binaries run on, one parenthesised tag each
# (OS-CPU-FLOATSIZE: Linux-amd64-32, Linux-amd64-64 for Pd64, Darwin-fat-32):
#   ondavi~[v0.1.0](Linux-amd64-32)(Linux-arm64-32).dek
# ondavi_dek_name(VAR CLASS VERSION PLATFORMS...) sets VAR to that file name.
function(ondavi_dek_name var class version)
  set(name "${class}[v${version}]")
  foreach(platform IN LISTS ARGN)
    string(APPEND name "(${platform})")
  endforeach()
  set(${var} "${name}.dek" PARENT_SCOPE)
endfunction()
