# The commit the sources are of, and its time, from wherever they can be
# read: git, when the sources are a checkout; else git-archive-commit.txt,
# which `git archive` fills in (export-subst in .gitattributes); else nothing.
#
# Included: vq_source_commit(SOURCE_DIR commit_var time_var) sets commit_var
# to the commit's hash, followed by "-dirty" when tracked files differ from
# it, and time_var to its time in seconds since 1970 (UTC); both empty when
# unknown.
#
# As a script, it prints "<commit> <time>" (or "unknown unknown"), for
# scripts/package.sh and scripts/check-reproducible.sh:
#   cmake -DSOURCE_DIR=dir -P packaging/source-commit.cmake

function(vq_source_commit source_dir commit_var time_var)
  set(commit "")
  set(time "")
  find_program(_vq_git git)
  if(_vq_git AND EXISTS "${source_dir}/.git")
    execute_process(COMMAND ${_vq_git} -C ${source_dir} log -1 --format=%H\ %ct
                    OUTPUT_VARIABLE head RESULT_VARIABLE failed ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT failed AND head MATCHES "^([0-9a-f]+) ([0-9]+)$")
      set(commit ${CMAKE_MATCH_1})
      set(time ${CMAKE_MATCH_2})
      # Ignored files (the build trees) do not count, nor new files that
      # nothing has added to git yet.
      execute_process(COMMAND ${_vq_git} -C ${source_dir} status --porcelain --untracked-files=no
                      OUTPUT_VARIABLE changes ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT changes STREQUAL "")
        string(APPEND commit "-dirty")
      endif()
    endif()
  endif()
  set(archive_file "${source_dir}/packaging/git-archive-commit.txt")
  if(commit STREQUAL "" AND EXISTS "${archive_file}")
    file(STRINGS "${archive_file}" line LIMIT_COUNT 1)
    # Still "$Format:...$" outside an archive.
    if(line MATCHES "^([0-9a-f]+(-dirty)?) ([0-9]+)$")
      set(commit ${CMAKE_MATCH_1})
      set(time ${CMAKE_MATCH_3})
    endif()
  endif()
  set(${commit_var} "${commit}" PARENT_SCOPE)
  set(${time_var} "${time}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DEFINED SOURCE_DIR)
    message(FATAL_ERROR "source-commit.cmake: -DSOURCE_DIR=... is required")
  endif()
  vq_source_commit("${SOURCE_DIR}" commit time)
  if(commit STREQUAL "")
    set(commit unknown)
    set(time unknown)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${commit} ${time}")
endif()
