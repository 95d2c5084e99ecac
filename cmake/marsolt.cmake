# marsolt_library(name DIR dir [FILES f ...] [EXCLUDE f ...] DEPS ...): a static library of every .cpp in
# src/<dir> (not its sub-folders) less EXCLUDE, or of the FILES named (relative to src/<dir>).
function(marsolt_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;FILES;EXCLUDE" ${ARGN})
  if(ARG_FILES)
    list(TRANSFORM ARG_FILES PREPEND ${CMAKE_SOURCE_DIR}/src/${ARG_DIR}/ OUTPUT_VARIABLE sources)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${ARG_DIR}/*.cpp)
    foreach(excluded IN LISTS ARG_EXCLUDE)
      list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/src/${ARG_DIR}/${excluded})
    endforeach()
  endif()
  set(existing "")
  foreach(source IN LISTS sources)
    if(EXISTS ${source})
      list(APPEND existing ${source})
    endif()
  endforeach()
  if(existing)
    add_library(${name} STATIC ${existing})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
    add_dependencies(${name} marsolt_uir)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    # A subsystem not written yet still takes its place in the dependency order.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# marsolt_test(name DIR dir DEPS ... [ENV ...]): one test executable of every .cpp in tests/<dir>,
# registered with CTest. Widget tests run on Qt's offscreen platform.
function(marsolt_test name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;ENV" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${ARG_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    MARSOLT_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    MARSOLT_BINARY_DIR="${CMAKE_BINARY_DIR}"
    MARSOLT_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}"
    TIMEOUT 600)
endfunction()
