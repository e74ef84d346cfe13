# Which of the system's calls the build can use, each with a POSIX fallback
# where it is missing: the saved ids (getresuid/getresgid, setresuid/setresgid;
# else setreuid/setregid, else setuid/setgid), and the running program's own
# file (/proc/self/exe on Linux, the process sysctl on the BSDs, proc_pidpath on
# macOS; else argv[0], from getprogname or program_invocation_name, and PATH).
# KM_PORTABLE_FALLBACKS=ON answers "missing" for every call beyond POSIX, so one
# build on Linux compiles and runs the fallbacks (scripts/ci-fallbacks.sh).
include(CheckSymbolExists)
include(CheckCXXSourceCompiles)

option(KM_PORTABLE_FALLBACKS "Build the POSIX fallbacks even where the system has better calls (a test of the fallbacks)" OFF)

add_library(km_portability INTERFACE)

set(CMAKE_REQUIRED_DEFINITIONS -D_GNU_SOURCE)
# POSIX, or the only way to argv[0]: checked in every build.
check_symbol_exists(setreuid unistd.h KM_HAVE_SETREUID_)
check_symbol_exists(setregid unistd.h KM_HAVE_SETREGID_)
check_symbol_exists(getprogname stdlib.h KM_HAVE_GETPROGNAME)
check_symbol_exists(program_invocation_name errno.h KM_HAVE_PROGRAM_INVOCATION_NAME)
if(KM_HAVE_SETREUID_ AND KM_HAVE_SETREGID_)
  set(KM_HAVE_SETREGID 1)
endif()
if(NOT KM_PORTABLE_FALLBACKS)
  check_symbol_exists(getresuid unistd.h KM_HAVE_GETRESUID_)
  check_symbol_exists(getresgid unistd.h KM_HAVE_GETRESGID_)
  check_symbol_exists(setresuid unistd.h KM_HAVE_SETRESUID_)
  check_symbol_exists(setresgid unistd.h KM_HAVE_SETRESGID_)
  check_symbol_exists(KERN_PROC_PATHNAME "sys/types.h;sys/sysctl.h" KM_HAVE_KERN_PROC_PATHNAME)
  check_symbol_exists(proc_pidpath libproc.h KM_HAVE_PROC_PIDPATH)
  # Each pair is used together, or not at all.
  if(KM_HAVE_GETRESUID_ AND KM_HAVE_GETRESGID_)
    set(KM_HAVE_GETRESUID 1)
  endif()
  if(KM_HAVE_SETRESUID_ AND KM_HAVE_SETRESGID_)
    set(KM_HAVE_SETRESUID 1)
  endif()
  # /proc/self/exe is no symbol: the kernels that keep it are named.
  if(CMAKE_SYSTEM_NAME MATCHES "^(Linux|Android)$")
    set(KM_HAVE_PROC_SELF_EXE 1)
  endif()
endif()
unset(CMAKE_REQUIRED_DEFINITIONS)

set(km_portability_report "")
foreach(var KM_HAVE_GETRESUID KM_HAVE_SETRESUID KM_HAVE_SETREGID KM_HAVE_GETPROGNAME KM_HAVE_PROGRAM_INVOCATION_NAME
            KM_HAVE_PROC_SELF_EXE KM_HAVE_KERN_PROC_PATHNAME KM_HAVE_PROC_PIDPATH)
  if(${var})
    string(APPEND km_portability_report " ${var}")
    target_compile_definitions(km_portability INTERFACE ${var}=1)
  else()
    target_compile_definitions(km_portability INTERFACE ${var}=0)
  endif()
endforeach()
if(km_portability_report STREQUAL "")
  set(km_portability_report " none")
endif()
message(STATUS "System calls used:${km_portability_report}")
