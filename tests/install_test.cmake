# install_test.cmake: "cmake --install" with --prefix puts the whole
# program under that prefix: the program and its lang/ files in
# lib/tallix, and the bin/tallix link to it, which runs as installed.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DPREFIX=... -P install_test.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
foreach(f lib/tallix/tallix lib/tallix/lang/uk.lng lib/tallix/lang/ukdom.tab
          lib/tallix/lang/ukdesc.txt)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "not installed: ${PREFIX}/${f}")
  endif()
endforeach()
if(NOT IS_SYMLINK ${PREFIX}/bin/tallix)
  message(FATAL_ERROR "no link ${PREFIX}/bin/tallix")
endif()
file(READ_SYMLINK ${PREFIX}/bin/tallix target)
if(NOT target STREQUAL "../lib/tallix/tallix")
  message(FATAL_ERROR "bin/tallix links to ${target}")
endif()
execute_process(COMMAND ${PREFIX}/bin/tallix -G "+COUTPUT NONE" "+CCACHEOUTFILE ${PREFIX}/out.cache"
                        ${SOURCE_DIR}/examples/access.log
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "" OR NOT EXISTS ${PREFIX}/out.cache)
  message(FATAL_ERROR "installed program failed (${rc}): ${err}")
endif()
file(REMOVE_RECURSE ${PREFIX})
