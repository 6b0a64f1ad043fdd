# Run by CPack on the staged files before they are packed: strips the executables and the program's
# modules as Debian's dh_strip does, which also drops the compiler's .comment section that a plain strip
# keeps.
file(GLOB executables ${CPACK_TEMPORARY_DIRECTORY}/usr/bin/* ${CPACK_TEMPORARY_DIRECTORY}/usr/libexec/survey-form/*.so)
if(NOT executables)
  message(FATAL_ERROR "no executable staged in ${CPACK_TEMPORARY_DIRECTORY}/usr/bin")
endif()
foreach(executable IN LISTS executables)
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note --strip-unneeded ${executable}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot strip ${executable}: ${result}")
  endif()
endforeach()
