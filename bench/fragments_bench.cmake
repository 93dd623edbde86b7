if(TARGET voxel)
    demolition_bench(fragments_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/fragments_bench.cpp
                     DEPS voxel vox_format engine_physics engine_render engine_assets)
endif()
