# Shared build settings of the project's libraries and programs.

function(velmor_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
endfunction()

# velmor_library(<name> [DIRS dir...] LIBS ...): a static library from every .cpp/.h of the
# given folders (relative to the calling folder). No precompiled headers: with GCC, loading a
# 300 MB header image costs every translation unit more than parsing the headers saves.
function(velmor_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS" ${ARGN})
  if(NOT ARG_DIRS)
    set(ARG_DIRS .)
  endif()
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  velmor_warnings(${name})
endfunction()

# velmor_tests(DIR <folder> LIBS ...): one QtTest program per tst_*.cpp of the folder, registered
# with CTest and run offscreen. Called from tests/ itself.
function(velmor_tests)
  cmake_parse_arguments(ARG "" "DIR" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/tst_*.cpp)
  foreach(src IN LISTS tests)
    get_filename_component(target ${src} NAME_WE)
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE velmor_testkit ${ARG_LIBS})
    target_compile_definitions(${target} PRIVATE VELMOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    velmor_warnings(${target})
    add_dependencies(${target} velmor_assets)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_CONTROLS_STYLE=Material"
      TIMEOUT 120)
  endforeach()
endfunction()
