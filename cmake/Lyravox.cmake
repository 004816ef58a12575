# Helpers shared by the subsystem folders.

# lyravox_library(NAME [DIRS sub ...])
# A static library lyravox_NAME from every .cpp in the calling folder (and the
# sub-folders named), with the repository root on the include path.
function(lyravox_library name)
  cmake_parse_arguments(ARG "" "" "DIRS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(d IN LISTS ARG_DIRS)
    file(GLOB more CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.c)
    list(APPEND sources ${more})
  endforeach()
  add_library(lyravox_${name} STATIC ${sources})
  target_include_directories(lyravox_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(lyravox_${name} PUBLIC Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY LYRAVOX_LIBRARIES lyravox_${name})
endfunction()

# lyravox_add_resource(NAME FILE [DEPENDS target ...])
# Embeds FILE into the executables under NAME (see resources/resource.h).
# FILE may be a generator expression such as $<TARGET_FILE:x>.
function(lyravox_add_resource name file)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY LYRAVOX_RESOURCE_NAMES "${name}")
  set_property(GLOBAL APPEND PROPERTY LYRAVOX_RESOURCE_FILES "${file}")
  set_property(GLOBAL APPEND PROPERTY LYRAVOX_RESOURCE_DEPENDS ${ARG_DEPENDS})
endfunction()

# Called once after every subsystem: builds the resource blob library and the
# umbrella target lyravox_all that executables and tests link.
function(lyravox_finish_libraries)
  get_property(names GLOBAL PROPERTY LYRAVOX_RESOURCE_NAMES)
  get_property(files GLOBAL PROPERTY LYRAVOX_RESOURCE_FILES)
  get_property(deps GLOBAL PROPERTY LYRAVOX_RESOURCE_DEPENDS)
  set(asm ".section .rodata\n")
  set(table "#include \"resources/resource.h\"\nnamespace lyravox::resources_detail {\n")
  set(entries "")
  set(plain_files "")
  list(LENGTH names count)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      list(GET names ${i} n)
      list(GET files ${i} f)
      string(APPEND asm ".balign 16\n.global lv_res_${i}_begin\n.global lv_res_${i}_end\nlv_res_${i}_begin:\n.incbin \"${f}\"\nlv_res_${i}_end:\n.byte 0\n")
      string(APPEND table "extern \"C\" const unsigned char lv_res_${i}_begin[], lv_res_${i}_end[];\n")
      string(APPEND entries "  {\"${n}\", lv_res_${i}_begin, lv_res_${i}_end},\n")
      if(NOT f MATCHES "\\$<")
        list(APPEND plain_files ${f})
      endif()
    endforeach()
  endif()
  string(APPEND asm ".section .note.GNU-stack,\"\",@progbits\n")
  string(APPEND table "const Entry kEntries[] = {\n${entries}  {nullptr, nullptr, nullptr}};\n}\n")
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/generated/resources_blob.S CONTENT "${asm}")
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/generated/resources_table.cpp CONTENT "${table}")
  # Source properties are per directory: set them where the target lives, so the
  # blob is reassembled whenever an embedded file (a built library included) changes.
  set_source_files_properties(${PROJECT_BINARY_DIR}/generated/resources_blob.S
    TARGET_DIRECTORY lyravox_resources PROPERTIES OBJECT_DEPENDS "${plain_files}")
  target_sources(lyravox_resources PRIVATE
    ${PROJECT_BINARY_DIR}/generated/resources_blob.S
    ${PROJECT_BINARY_DIR}/generated/resources_table.cpp)
  if(deps)
    add_dependencies(lyravox_resources ${deps})
  endif()

  get_property(libs GLOBAL PROPERTY LYRAVOX_LIBRARIES)
  add_library(lyravox_all INTERFACE)
  target_link_libraries(lyravox_all INTERFACE ${libs})
  # Whatever links the program's code finds the feature modules built.
  get_property(modules GLOBAL PROPERTY LYRAVOX_MODULES)
  if(modules)
    add_dependencies(lyravox_all ${modules})
  endif()
endfunction()

# lyravox_test(NAME SOURCES...): a GoogleTest executable registered with CTest.
function(lyravox_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE lyravox_testutil lyravox_all GTest::gtest GTest::gmock GTest::gtest_main)
  add_dependencies(${name} lyravox-cli)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES FIXTURES_REQUIRED audio_fixtures TIMEOUT 300)
endfunction()

# lyravox_module(NAME SOURCES... LIBS libs...)
# One of our feature modules (see platform/module_loader.h): liblyravox_NAME.so
# beside the executables, built from the units that use a heavy library and
# linked against it, so the executables need not be. Only its entry is exported.
function(lyravox_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(lyravox_${name} MODULE ${ARG_SOURCES})
  target_include_directories(lyravox_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(lyravox_${name} PRIVATE ${ARG_LIBS})
  # A symbol left unresolved fails the build rather than the first load (the
  # sanitizers' runtime comes from the executable, so not under them).
  if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    target_link_options(lyravox_${name} PRIVATE -Wl,-z,defs)
  endif()
  # Named even by a module that calls no C function itself, as Debian wants of
  # every shared object (lintian: library-not-linked-against-libc).
  target_link_options(lyravox_${name} PRIVATE "LINKER:--push-state,--no-as-needed,-lc,--pop-state")
  set_target_properties(lyravox_${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  set_property(GLOBAL APPEND PROPERTY LYRAVOX_MODULES lyravox_${name})
endfunction()

# lyravox_soname(VAR LIBRARY_FILE): the SONAME of a shared library, for code
# that opens the library itself when first needed (platform/lazy_library.h).
# The library is remembered (LYRAVOX_LAZY_LIBRARIES) for the package's
# dependencies, which no linked file names.
function(lyravox_soname out library)
  get_filename_component(real "${library}" REALPATH)
  set_property(GLOBAL APPEND PROPERTY LYRAVOX_LAZY_LIBRARIES "${real}")
  execute_process(COMMAND objdump -p "${real}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  string(REGEX MATCH "SONAME +([^\n ]+)" match "${dump}")
  if(NOT rc EQUAL 0 OR NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "cannot read the SONAME of ${library}")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
