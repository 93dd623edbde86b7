if(TARGET voxel)
    demolition_bench(destruction_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/destruction_bench.cpp
                     DEPS voxel vox_format engine_physics engine_assets engine_platform)
endif()
