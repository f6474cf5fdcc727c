# Writes the source tree's revision (its commit's short hash, "-modified"
# after it when the tree has uncommitted changes) to OUT, the file the
# settings screen's build line reads, rewriting it only when it changes so
# that a build with nothing new does not touch the bundle. Without git or a
# repository the file says UNKNOWN, as the game says without the file.
#   cmake -DSOURCE=dir -DOUT=file -P TavRevision.cmake
set(revision UNKNOWN)
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE} rev-parse --short=10 HEAD
                  OUTPUT_VARIABLE head RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed AND head)
    set(revision ${head})
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE} status --porcelain --untracked-files=no
                    OUTPUT_VARIABLE changes RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed AND changes)
      string(APPEND revision "-modified")
    endif()
  endif()
endif()
set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL "${revision}\n")
  file(WRITE ${OUT} "${revision}\n")
endif()
