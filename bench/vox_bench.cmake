# vox_bench: VOX reader throughput on a large model and on a scene of many models.
demolition_bench(vox_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/vox_bench.cpp DEPS vox_format_reader)
