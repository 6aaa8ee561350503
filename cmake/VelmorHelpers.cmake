# Shared build settings of the project's libraries and programs.

function(velmor_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
endfunction()

# A library compiles its sources in unity batches: the Qt and JSON headers are parsed once a batch
# instead of once a file. A source whose file-local names clash with another's is fixed, not left
# out.
function(velmor_unity target)
  if(VELMOR_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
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
  velmor_check_header_names(${sources})
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  velmor_warnings(${name})
  velmor_unity(${name})
endfunction()

# velmor_tests(DIR <folder> LIBS ...): one QtTest program per test folder, tests_<folder>, built
# from every tst_*.cpp of the folder in unity batches of VELMOR_TEST_BATCH files (each file
# registers its test class, support/test_main.h). Each file stays a CTest test of its own name,
# run as "tests_<folder> <name>", offscreen, within velmor_test_limit seconds. Called from tests/
# itself.
set(VELMOR_TEST_BATCH 8 CACHE STRING "Test files compiled together in one unity source")
function(velmor_tests)
  cmake_parse_arguments(ARG "" "DIR" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/tst_*.cpp)
  set(program tests_${ARG_DIR})
  add_executable(${program} ${tests})
  target_link_libraries(${program} PRIVATE velmor_test_runner velmor_testkit ${ARG_LIBS})
  target_compile_definitions(${program} PRIVATE VELMOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  velmor_warnings(${program})
  # GCC takes a class of a file compiled inside a unity source for a header's and warns of its
  # lambdas capturing file-local types; with one file per source it never did.
  target_compile_options(${program} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  # The test code itself is compiled without optimisation (the code under test keeps the build's
  # level): it is a third of the compile of a test file, and no test measures speed.
  target_compile_options(${program} PRIVATE -O0)
  add_dependencies(${program} velmor_assets)
  if(VELMOR_UNITY_BUILD)
    set_target_properties(${program} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VELMOR_TEST_BATCH})
  endif()
  foreach(src IN LISTS tests)
    get_filename_component(name ${src} NAME_WE)
    add_test(NAME ${name} COMMAND ${program} ${name})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_CONTROLS_STYLE=Material"
      TIMEOUT ${velmor_test_limit})
  endforeach()
endfunction()

# velmor_xvfb_test(<test> PROGRAM <program> [NAME <name>] [SCREEN <w>x<h>] [STYLE] [RENDER_LOOP <loop>]
#                  [LIMIT_TIMES <n>]): the test <test> of a folder program run once more under Xvfb
# on the xcb platform (tests that need a real window system skip on the offscreen one). The name
# defaults to <test>_xvfb, the screen to 1400x900; STYLE sets the Material style, RENDER_LOOP Qt
# Quick's render loop, LIMIT_TIMES multiplies the program's limit. Needs VELMOR_XVFB_RUN.
function(velmor_xvfb_test test)
  cmake_parse_arguments(ARG "STYLE" "PROGRAM;NAME;SCREEN;RENDER_LOOP;LIMIT_TIMES" "" ${ARGN})
  if(NOT ARG_NAME)
    set(ARG_NAME ${test}_xvfb)
  endif()
  if(NOT ARG_SCREEN)
    set(ARG_SCREEN 1400x900)
  endif()
  if(NOT ARG_LIMIT_TIMES)
    set(ARG_LIMIT_TIMES 1)
  endif()
  set(env "QT_QPA_PLATFORM=xcb")
  if(ARG_STYLE)
    string(APPEND env ";QT_QUICK_CONTROLS_STYLE=Material")
  endif()
  if(ARG_RENDER_LOOP)
    string(APPEND env ";QSG_RENDER_LOOP=${ARG_RENDER_LOOP}")
  endif()
  math(EXPR limit "${velmor_test_limit} * ${ARG_LIMIT_TIMES}")
  add_test(NAME ${ARG_NAME}
    COMMAND ${VELMOR_XVFB_RUN} -a -s "-screen 0 ${ARG_SCREEN}x24" $<TARGET_FILE:${ARG_PROGRAM}> ${test})
  set_tests_properties(${ARG_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${limit})
endfunction()

# velmor_qmllint_test(<name> <looks>...): qmllint over the given looks, with the modules the build
# wrote to build/qml on its import path. Every category fails the run at Qt's default level, named
# here so that no .qmllint.ini can loosen it: imports, unresolved and mismatched types, unknown
# properties, unqualified access, required properties, signal handlers, aliases, deprecations,
# deferred ids, with statements. Unused imports and multiline strings are shown only; the compiler
# and Qt Quick Controls' own checks stay off (they speak of what qmlsc can compile and of Qt's
# implementation, not of faults).
function(velmor_qmllint_test name)
  add_test(NAME ${name}
    COMMAND Qt6::qmllint -I ${VELMOR_QML_DIR}
      --import warning --type warning --property warning --unqualified warning --required warning
      --signal warning --alias warning --deprecated warning --deferred-property-id warning
      --with warning --inheritance-cycle warning --plugin warning
      --unused-imports info --multiline-strings info
      --compiler disable --controls-sanity disable --multiple-attached-objects disable
      ${ARGN})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${velmor_test_limit})
endfunction()

# The folders of the given files, each once.
function(velmor_source_dirs out)
  set(dirs)
  foreach(f IN LISTS ARGN)
    get_filename_component(d ${f} DIRECTORY)
    list(APPEND dirs ${d})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

# Every header's bare name must be unique across the libraries: the QML type registrations that Qt
# generates include each header by its bare name, so a layer exports its header folders to the
# layers above it, and two "errors.h" would be read as one.
function(velmor_check_header_names)
  get_property(known GLOBAL PROPERTY VELMOR_HEADER_NAMES)
  foreach(f IN LISTS ARGN)
    if(f MATCHES "\\.h$")
      get_filename_component(name ${f} NAME)
      list(FIND known ${name} at)
      if(NOT at EQUAL -1)
        message(FATAL_ERROR "Header name ${name} is used twice (${f}); give it a name of its own")
      endif()
      list(APPEND known ${name})
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY VELMOR_HEADER_NAMES ${known})
endfunction()

# velmor_qml_library(<layer> URI <Uri> [DEPENDS <layer>...] [QT_MODULES <Uri>...] [LIBS ...]): one QML layer of the
# application, from the folder that calls it, as two modules, the way Qt Quick Controls pairs its
# templates with its styles:
#   velmor_<layer>      the C++ types (every .cpp/.h below the folder but qml/), module <Uri>.Impl
#   velmor_<layer>_qml  their looks (every .qml file of qml/), module <Uri>, importing <Uri>.Impl
#                       and the looks of the layers it depends on
#   velmor_<layer>_layer  what an executable links to load the layer: both libraries, both QML
#                       plugins and the layers below it. The executable imports the plugins once,
#                       by including "<layer>_plugins.h" in the file that holds main().
# QT_MODULES names Qt's QML modules whose types the C++ types derive from (beyond QtQuick), so
# that the tools resolve their bases. The header folders are public, for the type registrations of
# the layers above.
function(velmor_qml_library layer)
  cmake_parse_arguments(ARG "" "URI" "DEPENDS;QT_MODULES;LIBS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  list(FILTER sources EXCLUDE REGEX "^${dir}/qml/")
  velmor_check_header_names(${sources})
  velmor_source_dirs(header_dirs ${sources})

  set(impl_deps)
  set(look_deps)
  set(layer_deps)
  foreach(dep IN LISTS ARG_DEPENDS)
    get_target_property(dep_uri velmor_${dep}_layer VELMOR_URI)
    list(APPEND impl_deps ${dep_uri}.Impl)
    list(APPEND look_deps ${dep_uri})
    list(APPEND layer_deps velmor_${dep}_layer)
  endforeach()
  string(REPLACE "." "/" uri_path ${ARG_URI})

  set(cpp velmor_${layer})
  qt_add_library(${cpp} STATIC ${sources})
  qt_add_qml_module(${cpp}
    URI ${ARG_URI}.Impl
    VERSION 1.0
    # QtQuick: the C++ types derive from QQuickItem, which tools such as qmllint must resolve.
    DEPENDENCIES QtQuick ${ARG_QT_MODULES} ${impl_deps}
    OUTPUT_DIRECTORY ${VELMOR_QML_DIR}/${uri_path}/Impl)
  target_include_directories(${cpp} PUBLIC ${CMAKE_SOURCE_DIR}/src ${header_dirs})
  target_link_libraries(${cpp} PUBLIC ${layer_deps} ${ARG_LIBS} Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick)
  velmor_warnings(${cpp})
  velmor_unity(${cpp})

  set(looks ${cpp}_qml)
  # Each look sits at the module's root in the resources (qrc:/Velmor/Uix/NewIconButton.qml).
  file(GLOB qml_files RELATIVE ${dir} CONFIGURE_DEPENDS ${dir}/qml/*.qml)
  foreach(f IN LISTS qml_files)
    get_filename_component(name ${f} NAME)
    set_source_files_properties(${f} PROPERTIES QT_RESOURCE_ALIAS ${name})
  endforeach()
  # Images the looks name by a relative path (loading.gif) sit beside them.
  file(GLOB look_images RELATIVE ${dir} CONFIGURE_DEPENDS ${dir}/qml/*.gif ${dir}/qml/*.png)
  foreach(f IN LISTS look_images)
    get_filename_component(name ${f} NAME)
    set_source_files_properties(${f} PROPERTIES QT_RESOURCE_ALIAS ${name})
  endforeach()
  qt_add_library(${looks} STATIC)
  qt_add_qml_module(${looks}
    URI ${ARG_URI}
    VERSION 1.0
    OUTPUT_DIRECTORY ${VELMOR_QML_DIR}/${uri_path}
    IMPORTS ${ARG_URI}.Impl ${look_deps}
    ${VELMOR_QML_CACHEGEN_OPTION}
    QML_FILES ${qml_files}
    RESOURCES ${look_images})
  target_link_libraries(${looks} PUBLIC ${cpp})

  add_library(${cpp}_layer INTERFACE)
  target_link_libraries(${cpp}_layer INTERFACE ${cpp} ${cpp}plugin ${looks} ${looks}plugin ${layer_deps})
  set_target_properties(${cpp}_layer PROPERTIES VELMOR_URI ${ARG_URI})
endfunction()
