if(TARGET game_audio)
    demolition_bench(audio_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_bench.cpp DEPS game_audio engine_audio)
endif()
