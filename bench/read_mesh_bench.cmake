# read_mesh_bench: VOX read, model-to-grid and mesh build on the sculpted 128^3 model and ../shared/vox,
# one plain program built natively and for the browser (under node), for side-by-side figures.
if(TARGET voxel)
    add_executable(read_mesh_bench ${CMAKE_CURRENT_LIST_DIR}/read_mesh_bench.cpp)
    target_link_libraries(read_mesh_bench PRIVATE voxel vox_format_reader engine_jobs engine_core)
    demolition_warnings(read_mesh_bench)
    if(EMSCRIPTEN)
        # Built only when asked for (scripts/web-budgets.sh), beside the test programs under node.
        set_target_properties(read_mesh_bench PROPERTIES EXCLUDE_FROM_ALL ON)
        target_link_options(read_mesh_bench PRIVATE ${DEMOLITION_NODE_TEST_OPTIONS} -sINITIAL_MEMORY=268435456)
    endif()
endif()
