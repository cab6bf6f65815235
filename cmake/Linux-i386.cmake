# The toolchain of the 32-bit x86 build (libTarvex.so): the machine's own compilers with -m32, and
# the libraries and pkg-config files of Debian's i386 packages (scripts/install-deps installs them).
#
#   cmake -S . -B build/m32 --toolchain cmake/Linux-i386.cmake
#
# Where the kernel runs no 32-bit programs, the tests start the 32-bit programs under qemu-i386.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)

if(NOT DEFINED CACHE{TARVEX_I386_EMULATOR})
  execute_process(COMMAND /lib/ld-linux.so.2 --version RESULT_VARIABLE _runs_i386 OUTPUT_QUIET ERROR_QUIET)
  set(_emulator "")
  if(NOT _runs_i386 EQUAL 0)
    find_program(_qemu_i386 qemu-i386 NO_CACHE)
    if(_qemu_i386)
      set(_emulator ${_qemu_i386})
    endif()
  endif()
  set(TARVEX_I386_EMULATOR "${_emulator}" CACHE FILEPATH
      "What starts a 32-bit program (empty: the kernel runs them)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${TARVEX_I386_EMULATOR})
