# Runs Ardour's VST2 scanner on the module, as Ardour does when it indexes a
# plug-in folder, and checks what it reports.
#   cmake -DMODULE=<Tyx27.so> -DSCANNER=<ardour-vst-scanner> -DSCANNER_LIBS=<dir>
#         -DWORK_DIR=<scratch folder> -P ardour_vst_scan.cmake

if(NOT EXISTS "${SCANNER}")
  message("SKIPPED: ${SCANNER} is not installed (apt-get install --no-install-recommends ardour)")
  return()
endif()

# The scanner writes its cache under XDG_CACHE_HOME; keep it out of the user's.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${SCANNER_LIBS}" "XDG_CACHE_HOME=${WORK_DIR}"
    "XDG_CONFIG_HOME=${WORK_DIR}/config"
          "${SCANNER}" -f -v "${MODULE}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  TIMEOUT 60)
message("${output}${errors}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the scanner failed (${result})")
endif()

file(GLOB_RECURSE caches "${WORK_DIR}/*.v2i")
list(LENGTH caches cacheCount)
if(NOT cacheCount EQUAL 1)
  message(FATAL_ERROR "expected one cache file from the scanner, found ${cacheCount}")
endif()
file(READ "${caches}" cache)

# 'TX27' packed first character highest: 0x54583237.
set(expected
  "id=\"1415066167\""
  "name=\"Tyx 27\""
  "n_inputs=\"2\""
  "n_outputs=\"2\""
  "can_process_replace=\"1\"")
foreach(text IN LISTS expected)
  foreach(source output cache)
    string(FIND "${${source}}" "${text}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the scanner's ${source} lacks ${text}")
    endif()
  endforeach()
endforeach()
message("the scanner reports TX27 as expected")
