# Run by cpack after it made the packages (CPACK_POST_BUILD_SCRIPTS): each
# package is unpacked and built again by dpkg-deb, the way Debian's own tools
# build packages, so that nothing in it depends on the packager's umask: the
# archive members cpack writes, and the files and folders it packs, carry
# modes that follow it. Every folder becomes 0755 and every file 0755 when it
# was executable, else 0644; SOURCE_DATE_EPOCH, which cpack_options.cmake set,
# gives every time in the rebuilt package.
#
# The kelmora-dbgsym package CMake 3.25 makes is mended on the way, since
# lintian refuses it: its md5sums name the files by their absolute path in
# cpack's staging folder, its .debug files are executable, and it has no
# documentation folder. Debian's own debug packages name the files relative to
# the root, make them 0644, and point /usr/share/doc/<name>-dbgsym at the main
# package's folder, which they depend on.
find_program(km_dpkg_deb dpkg-deb REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.d?deb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND ${km_dpkg_deb} --raw-extract "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)

  if(package MATCHES "-dbgsym_[^/]*\\.ddeb$")
    file(READ "${tree}/DEBIAN/md5sums" sums)
    string(REGEX REPLACE "  /[^\n]*/usr/lib/debug/" "  usr/lib/debug/" sums "${sums}")
    file(WRITE "${tree}/DEBIAN/md5sums" "${sums}")

    string(REGEX REPLACE "^.*/([^/_]+)-dbgsym_[^/]*$" "\\1" main_package "${package}")
    file(MAKE_DIRECTORY "${tree}/usr/share/doc")
    file(CREATE_LINK ${main_package} "${tree}/usr/share/doc/${main_package}-dbgsym" SYMBOLIC)
  endif()

  execute_process(COMMAND chmod -R u=rwX,go=rX "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE debug_files "${tree}/usr/lib/debug/*.debug")
  if(debug_files)
    file(CHMOD ${debug_files} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()

  execute_process(COMMAND ${km_dpkg_deb} --root-owner-group -Zxz --build "${tree}" "${package}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
