# Helpers every module, test, fuzz target and benchmark uses, so each folder's
# CMakeLists.txt stays a few lines long.
#
# Folders under tests/, fuzz/ and bench/ are picked up when they hold a CMakeLists.txt;
# put one in each leaf folder only (a parent list must not add its children again).

# wb_module(name SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library; includes are rooted at the top of the tree ("platform/text/cp949.h").
function(wb_module name)
  cmake_parse_arguments(M "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${M_PUBLIC_LIBS} PRIVATE ${M_PRIVATE_LIBS})
endfunction()

# wb_version_resource(target): gives a program or shared library its version resource, the
# section ".wbversion" that platform/process/file_version.h reads: "FileVersion", a zero
# byte, the project version and zero padding to 64 bytes.
function(wb_version_resource target)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_resource.c)
  file(CONFIGURE OUTPUT ${source} CONTENT
"/* The version resource of this file (generated). */
__attribute__((used, section(\".wbversion\"), aligned(1)))
static const char wb_version_resource[64] = \"FileVersion\\0\" \"@PROJECT_VERSION@\";
" @ONLY)
  target_sources(${target} PRIVATE ${source})
endfunction()

# wb_stage(target): puts a deliverable (program or shared library) into the staged
# program folder, finding its companion libraries beside itself, with its version resource.
function(wb_stage target)
  wb_version_resource(${target})
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${WB_PROGRAM_DIR}
    LIBRARY_OUTPUT_DIRECTORY ${WB_PROGRAM_DIR}
    BUILD_RPATH "$ORIGIN"
    INSTALL_RPATH "$ORIGIN"
    BUILD_WITH_INSTALL_RPATH ON)
endfunction()

# wb_test(name LABEL unit|ui|e2e SOURCES ... [LIBS ...] [ENV ...] [NETNS | SMALL_DISK])
# One GoogleTest (or Qt Test, with NO_GTEST) executable registered with CTest. Every test
# gets a registry file and a scratch folder of its own. NETNS runs it in a network namespace
# of its own with only a loopback interface, for tests that need fixed ports: tests running
# side by side never meet on them. SMALL_DISK gives it a small file system of its own to fill
# (WB_SMALL_DISK; see tests/support/small_disk.sh).
function(wb_test name)
  cmake_parse_arguments(T "NO_GTEST;NETNS;SMALL_DISK" "LABEL" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  if(NOT T_NO_GTEST)
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  target_compile_definitions(${name} PRIVATE
    WB_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    WB_BINARY_DIR="${CMAKE_BINARY_DIR}"
    WB_PROGRAM_DIR="${WB_PROGRAM_DIR}"
    WB_VECTORS_DIR="${PROJECT_SOURCE_DIR}/../shared/vectors")
  set(scratch ${CMAKE_BINARY_DIR}/test-scratch/${name})
  if(T_NETNS)
    add_test(NAME ${name} COMMAND unshare --map-root-user --net
      sh -c "ip link set lo up && exec \"$0\"" $<TARGET_FILE:${name}>)
  elseif(T_SMALL_DISK)
    add_test(NAME ${name} COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/small_disk.sh
      $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS ${T_LABEL}
    TIMEOUT 600
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;WARDBANK_REGISTRY=${scratch}/registry.db;WB_TEST_SCRATCH=${scratch};LANG=C.UTF-8;${T_ENV}")
endfunction()

# wb_test_on_server(name): runs a test program of this folder once more as ${name}_pg, with
# WB_TEST_ENGINE=postgres, so that its tables live on a throwaway PostgreSQL server
# (tests/support/test_store); it gets a scratch folder and a registry of its own.
function(wb_test_on_server name)
  get_test_property(${name} LABELS labels)
  get_test_property(${name} ENVIRONMENT environment)
  string(REPLACE "test-scratch/${name}" "test-scratch/${name}_pg" environment "${environment}")
  add_test(NAME ${name}_pg COMMAND ${name})
  set_tests_properties(${name}_pg PROPERTIES
    LABELS "${labels}"
    TIMEOUT 600
    ENVIRONMENT "${environment};WB_TEST_ENGINE=postgres")
endfunction()

# wb_fuzz(name SOURCES ... [LIBS ...] [CORPUS dir])
# A libFuzzer target (LLVMFuzzerTestOneInput). With WB_FUZZ it links libFuzzer; otherwise it
# links a small replay driver and CTest runs it over its seed corpus, so every target keeps
# compiling and its seeds keep passing.
function(wb_fuzz name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  if(WB_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    if(F_CORPUS)
      add_test(NAME ${name} COMMAND ${name} ${F_CORPUS})
    else()
      add_test(NAME ${name} COMMAND ${name})
    endif()
    set_tests_properties(${name} PROPERTIES LABELS unit TIMEOUT 300)
  endif()
endfunction()

# wb_bench(name SOURCES ... [LIBS ...]): a Google Benchmark program, run by scripts/bench.sh.
function(wb_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench-bin)
endfunction()
