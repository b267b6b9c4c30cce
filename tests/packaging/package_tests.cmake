# vq_add_package_tests(programs): the tests of what the package and the
# symbols ZIP hold, given the targets of the packaged programs. Called by
# packaging/CMakeLists.txt once every program has joined the package.
function(vq_add_package_tests programs)
  set(here ${PROJECT_SOURCE_DIR}/tests/packaging)
  set(names)
  foreach(program IN LISTS programs)
    list(APPEND names $<TARGET_FILE_NAME:${program}>)
    if(MINGW)
      get_target_property(gui ${program} WIN32_EXECUTABLE)
      set(entry wmain)
      if(gui)
        set(entry wWinMain@16)
      endif()
      get_target_property(image ${program} VQ_SYMBOL_IMAGE)
      get_target_property(debug_file ${program} VQ_DEBUG_FILE)
      add_test(NAME package_symbols_${program}
        COMMAND ${CMAKE_COMMAND} -DOBJCOPY=${VQ_MINGW_OBJCOPY} -DOBJDUMP=${CMAKE_OBJDUMP}
                -DADDR2LINE=${VQ_MINGW_ADDR2LINE} -DPROGRAM=$<TARGET_FILE:${program}>
                -DIMAGE=$<TARGET_FILE:${image}> -DDEBUG_FILE=${debug_file}
                -DMAP=$<TARGET_FILE:${program}>.map -DENTRY=${entry}
                -DWORK=${CMAKE_BINARY_DIR}/symbols/check/${program} -P ${here}/check_symbols.cmake)
    endif()
  endforeach()
  add_test(NAME package_notices
    COMMAND ${CMAKE_COMMAND} -DNOTICES=${PROJECT_SOURCE_DIR}/packaging/THIRD-PARTY-NOTICES.md
            "-DPROGRAMS=${names}" -P ${here}/check_notices.cmake)
  if(CMAKE_HOST_UNIX)
    # The pages as the package holds them, and the checker against pages it must refuse.
    add_test(NAME package_pages
      COMMAND sh ${here}/check-installed-pages.sh ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/package-pages)
    add_test(NAME package_page_checker COMMAND sh ${here}/check-links-test.sh)
  endif()
endfunction()
