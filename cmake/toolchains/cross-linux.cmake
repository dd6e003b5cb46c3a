# What the Linux cross toolchains share, given ONDAVI_TARGET_TRIPLE (the
# GNU triple of Debian's cross compiler) and ONDAVI_TARGET_QEMU.
set(CMAKE_C_COMPILER ${ONDAVI_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ONDAVI_TARGET_TRIPLE}-g++)
# Libraries and packages of the target only; headers of the target first,
# then the machine's (m_pd.h and gtest's headers are the same for every
# architecture).  ONDAVI_TARGET_PREFIX may add a folder of target
# libraries built here (GoogleTest, say).
set(CMAKE_FIND_ROOT_PATH /usr/${ONDAVI_TARGET_TRIPLE} ${ONDAVI_TARGET_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ONDAVI_TARGET_QEMU} -L /usr/${ONDAVI_TARGET_TRIPLE})
