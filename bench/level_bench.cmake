if(TARGET voxel)
    demolition_bench(level_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/level_bench.cpp
                     DEPS voxel vox_format engine_physics engine_assets)
endif()
