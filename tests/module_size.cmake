# Fails when the plug-in module, without its debugging data, weighs more than
# a limit: what a Release build ships. The debugging data is dropped from a
# copy, so every build type checks the same thing.
#   cmake -DMODULE=Tyx27.so -DOBJCOPY=objcopy -DLIMIT=bytes -DSCRATCH=dir -P module_size.cmake

cmake_minimum_required(VERSION 3.20)

get_filename_component(name ${MODULE} NAME)
set(copy ${SCRATCH}/${name})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(COMMAND ${OBJCOPY} --strip-debug ${MODULE} ${copy} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJCOPY} --strip-debug ${MODULE} failed")
endif()
file(SIZE ${MODULE} built)
file(SIZE ${copy} shipped)
file(REMOVE ${copy})
message(STATUS "${name}: ${built} bytes as built, ${shipped} without debugging data")
if(shipped GREATER LIMIT)
  message(FATAL_ERROR "${name} weighs ${shipped} bytes without debugging data, more than ${LIMIT}")
endif()
