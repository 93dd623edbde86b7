if(TARGET voxel)
    demolition_bench(level_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/level_bench.cpp
                     DEPS voxel vox_format engine_physics engine_assets)
    # The shipped level models, as level-gen writes them into the build's assets.
    target_compile_definitions(level_bench PRIVATE
                               DEMOLITION_LEVEL_MODELS="${DEMOLITION_GENERATED_ASSETS}/models/levels")
    if(TARGET assets)
        add_dependencies(level_bench assets)
    endif()
endif()
