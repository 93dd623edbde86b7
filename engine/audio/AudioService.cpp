#include "engine/audio/AudioService.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Transform.h"

#include <algorithm>

// What plays the mix (the device, voices and buffers: OpenAL on every target) is in
// detail/OpenAlOutput.cpp; this file holds what does not depend on it.
namespace engine {

AudioSettings AudioSettingsFor(bool mute, const std::string& audioOut) {
    AudioSettings s;
    if (!audioOut.empty()) {
        s.output = AudioOutput::Loopback;
        s.wavPath = audioOut;
    } else if (mute) {
        s.output = AudioOutput::Null;
    }
    return s;
}

AudioService& AudioService::Install(World& world, AudioSettings settings) {
    auto service = std::make_unique<AudioService>(std::move(settings));
    AudioService& ref = *service;
    world.AddService(std::move(service));
    return ref;
}

AudioListener* AudioService::ActiveListener() const {
    return listeners.empty() ? nullptr : listeners.front();
}

Vector3 AudioService::ListenerPosition() const {
    AudioListener* listener = ActiveListener();
    return listener ? listener->transform().position() : Vector3(0.0f);
}

void AudioService::AddSource(AudioSource& source) {
    if (std::find(sources.begin(), sources.end(), &source) == sources.end()) sources.push_back(&source);
}

void AudioService::AddListener(AudioListener& listener) {
    if (std::find(listeners.begin(), listeners.end(), &listener) == listeners.end())
        listeners.push_back(&listener);
}

void AudioService::RemoveListener(AudioListener& listener) {
    std::erase(listeners, &listener);
}

} // namespace engine
