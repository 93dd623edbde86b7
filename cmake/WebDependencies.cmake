# The browser build's libraries (emscripten). Compiled ones come from the dependency cache that
# scripts/web-deps.sh builds from Debian's source packages; header-only ones from the host's Debian
# -dev packages, seen through a folder of links so that the host's C library headers stay out.
# DEMOLITION_WEB_THREADS picks the cache tree: ON = pthreads + oneTBB (mt), OFF = single-threaded (st).
option(DEMOLITION_WEB_THREADS "Browser build with pthreads and oneTBB" ON)
set(DEMOLITION_WEB_POOL_SIZE 4 CACHE STRING "Workers the threaded browser build starts with the page")

if(NOT DEMOLITION_WEB_DEPS)
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/web-deps.sh --print
                    OUTPUT_VARIABLE web_deps_tree OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE web_deps_status)
    if(NOT web_deps_status EQUAL 0)
        message(FATAL_ERROR "No browser dependency cache: run scripts/web-deps.sh first")
    endif()
    # asked on every configure, so a package update moves the build to its new tree
    set(DEMOLITION_WEB_DEPS ${web_deps_tree})
endif()
if(DEMOLITION_WEB_THREADS)
    set(web_tree ${DEMOLITION_WEB_DEPS}/mt)
else()
    set(web_tree ${DEMOLITION_WEB_DEPS}/st)
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${web_tree})
list(APPEND CMAKE_PREFIX_PATH ${web_tree})
message(STATUS "Browser build: dependencies from ${web_tree}")

# Every object and every library in the tree share one exception model and one threading model.
# Wasm exceptions do not catch in this emscripten's pthreads builds, so the threaded tree uses
# emscripten's JS exceptions.
if(DEMOLITION_WEB_THREADS)
    add_compile_options(-pthread -fexceptions)
    add_link_options(-pthread -fexceptions -sPTHREAD_POOL_SIZE=${DEMOLITION_WEB_POOL_SIZE})
    add_compile_definitions(DEMOLITION_WEB_POOL_SIZE=${DEMOLITION_WEB_POOL_SIZE})
else()
    add_compile_options(-fwasm-exceptions)
    add_link_options(-fwasm-exceptions)
endif()
add_link_options(-sALLOW_MEMORY_GROWTH=1)
# clang 14 warns on every include of <experimental/coroutine>, the only coroutine header of its libc++
add_compile_options(-Wno-deprecated-experimental-coroutine)

# Header-only libraries from the host, one link per library folder.
set(web_host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${web_host_headers})
foreach(dir glm nlohmann spdlog fmt CLI)
    if(NOT EXISTS /usr/include/${dir})
        message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/install-deps.sh --web")
    endif()
    file(CREATE_LINK /usr/include/${dir} ${web_host_headers}/${dir} SYMBOLIC)
endforeach()
function(web_header_library target)
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${web_host_headers})
    if(ARGN)
        set_target_properties(${target} PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${ARGN}")
    endif()
endfunction()
web_header_library(glm::glm)
web_header_library(nlohmann_json::nlohmann_json)
web_header_library(fmt::fmt FMT_HEADER_ONLY)
web_header_library(spdlog::spdlog SPDLOG_HEADER_ONLY SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY)
web_header_library(CLI11::CLI11)

find_package(Threads REQUIRED)
if(DEMOLITION_WEB_THREADS)
    find_package(TBB REQUIRED CONFIG)
endif()

# PhysicsFS installs no CMake package file: an imported target under the native build's name.
find_library(WEB_PHYSFS_LIBRARY NAMES physfs REQUIRED)
find_path(WEB_PHYSFS_INCLUDE NAMES physfs.h REQUIRED)
add_library(PkgConfig::PHYSFS STATIC IMPORTED GLOBAL)
set_target_properties(PkgConfig::PHYSFS PROPERTIES IMPORTED_LOCATION ${WEB_PHYSFS_LIBRARY}
                                                   INTERFACE_INCLUDE_DIRECTORIES ${WEB_PHYSFS_INCLUDE})

if(DEMOLITION_TESTS)
    find_package(GTest REQUIRED CONFIG)
endif()

# Tests run under node, each suite in one process; the pre-js hands the process environment to the
# program and NODERAWFS gives it the real file system (fixtures, assets).
set(DEMOLITION_NODE_TEST_OPTIONS -sNODERAWFS=1 -sENVIRONMENT=node$<$<BOOL:${DEMOLITION_WEB_THREADS}>:,worker>
    --pre-js=${PROJECT_SOURCE_DIR}/cmake/web/node-env.js)
find_program(DEMOLITION_NODE node REQUIRED)
