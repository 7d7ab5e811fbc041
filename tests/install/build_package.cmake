# Builds the Debian package of a built tree into DIR and unpacks it into
# DIR/root, as the install/ tests expect it:
#   cmake -DCPACK=... -DCONFIG=.../CPackConfig.cmake -DDIR=... -P build_package.cmake
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
execute_process(COMMAND ${CPACK} -G DEB --config ${CONFIG} -B ${DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${status}")
endif()
file(GLOB packages ${DIR}/lumivex_*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one lumivex_*.deb in ${DIR}, found: ${packages}")
endif()
execute_process(COMMAND dpkg-deb -x ${packages} ${DIR}/root RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x failed: ${status}")
endif()
message(STATUS "built and unpacked ${packages}")
