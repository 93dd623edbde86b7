demolition_bench(physics_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/physics_bench.cpp
    DEPS engine_physics voxel)
