# Writes OUTPUT, a C++ file defining the program's version and the commit of the source tree it
# is built from. Run at every build; the file is rewritten only when its text changes, so an
# unchanged commit recompiles nothing.
set(commit "")
set(modified "false")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse HEAD WORKING_DIRECTORY ${SOURCE_DIR}
    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    set(commit "")
  else()
    execute_process(COMMAND ${GIT_EXECUTABLE} status --porcelain --untracked-files=no WORKING_DIRECTORY ${SOURCE_DIR}
      OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT changes STREQUAL "")
      set(modified "true")
    endif()
  endif()
endif()
set(text "// Made by cmake/WriteBuildVersion.cmake at build time.\n#include \"recording/BuildVersion.h\"\n\nnamespace quorvale {\n\nconst BuildVersion kBuildVersion { \"${VERSION}\", \"${commit}\", ${modified} };\n\n} // namespace quorvale\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
