if(TARGET voxel)
    demolition_bench(mesher_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/mesher_bench.cpp DEPS voxel)
endif()
