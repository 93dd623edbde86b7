# The browser build's libraries (emscripten). Compiled ones come from the dependency cache that
# scripts/web-deps.sh builds from Debian's source packages; header-only ones from the host's Debian
# -dev packages, seen through a folder of links so that the host's C library headers stay out.
# DEMOLITION_WEB_THREADS picks the cache tree: ON = pthreads + oneTBB (mt), OFF = single-threaded (st).
option(DEMOLITION_WEB_THREADS "Browser build with pthreads and oneTBB" ON)
# The game itself (all libraries and the app) besides the pure libraries; off by default while its
# page does not draw yet, so the default test run builds only what it tests.
option(DEMOLITION_WEB_GAME "Browser build of the whole game (scripts/build-web.sh --game)" OFF)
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

# The game's libraries from the cache, under the native build's target names.
find_library(WEB_SDL2_LIBRARY NAMES SDL2 REQUIRED)
find_path(WEB_SDL2_INCLUDE NAMES SDL2/SDL.h REQUIRED)
add_library(SDL2::SDL2 STATIC IMPORTED GLOBAL)
set_target_properties(SDL2::SDL2 PROPERTIES IMPORTED_LOCATION ${WEB_SDL2_LIBRARY}
                                            INTERFACE_INCLUDE_DIRECTORIES "${WEB_SDL2_INCLUDE};${WEB_SDL2_INCLUDE}/SDL2")
find_path(WEB_BULLET_INCLUDE NAMES btBulletDynamicsCommon.h PATH_SUFFIXES bullet REQUIRED)
add_library(PkgConfig::BULLET INTERFACE IMPORTED GLOBAL)
foreach(part BulletDynamics BulletCollision LinearMath)
    find_library(WEB_BULLET_${part} NAMES ${part} REQUIRED)
    target_link_libraries(PkgConfig::BULLET INTERFACE ${WEB_BULLET_${part}})
endforeach()
set_target_properties(PkgConfig::BULLET PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${WEB_BULLET_INCLUDE})
# stb is header-only: the host's copy, as for the other header-only libraries.
if(NOT EXISTS /usr/include/stb)
    message(FATAL_ERROR "/usr/include/stb is missing: run scripts/install-deps.sh --web")
endif()
file(CREATE_LINK /usr/include/stb ${web_host_headers}/stb SYMBOLIC)
add_library(web_stb STATIC ${CMAKE_CURRENT_LIST_DIR}/web/StbImplementation.c)
target_include_directories(web_stb SYSTEM PUBLIC ${web_host_headers} ${web_host_headers}/stb)
target_compile_options(web_stb PRIVATE -w)
add_library(PkgConfig::STB ALIAS web_stb)
# emscripten's OpenAL (over Web Audio); sound files decode with our own WAV reader.
add_library(PkgConfig::OPENAL INTERFACE IMPORTED GLOBAL)
set_target_properties(PkgConfig::OPENAL PROPERTIES INTERFACE_LINK_LIBRARIES -lopenal)

if(DEMOLITION_TESTS)
    find_package(GTest REQUIRED CONFIG)
endif()

# Tests run under node, each suite in one process; the pre-js hands the process environment to the
# program and NODERAWFS gives it the real file system (fixtures, assets).
set(DEMOLITION_NODE_TEST_OPTIONS -sNODERAWFS=1 -sENVIRONMENT=node$<$<BOOL:${DEMOLITION_WEB_THREADS}>:,worker>
    --pre-js=${PROJECT_SOURCE_DIR}/cmake/web/node-env.js)
find_program(DEMOLITION_NODE node REQUIRED)
