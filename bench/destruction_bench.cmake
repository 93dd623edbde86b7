if(TARGET voxel AND TARGET game_showcase)
    demolition_bench(destruction_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/destruction_bench.cpp
                     DEPS voxel vox_format game_showcase engine_physics engine_assets)
endif()
