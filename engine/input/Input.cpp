#include "engine/input/Input.h"

#include "engine/render/RenderService.h"

#include <algorithm>
#include <array>
#include <bitset>

namespace engine {

namespace {
struct ButtonState {
    bool held = false, down = false, up = false;
};

struct State {
    std::array<ButtonState, 3> buttons;
    Vector2 position{0.0f};
    Vector2 previous{0.0f};
    std::vector<Touch> touches;
    std::int64_t primaryFinger = -1; // the finger acting as mouse button 0, -1 when none
    std::vector<PlatformEvent> queued;
    std::vector<PlatformEvent> applied; // this frame's events, platform and injected, in order
    std::bitset<128> keysHeld, keysDown;
};

// Built on first use, so it is ready whenever the first call comes. Access takes no lock: callers
// must not use Input from several threads at once.
State& S() {
    static State state;
    return state;
}

/// The key's slot: ASCII, letters folded to lower case; -1 for anything else.
int KeySlot(int key) {
    if (key >= 'A' && key <= 'Z') key += 'a' - 'A';
    // The upper bound matches the 128 bits of keysHeld and keysDown, whose operator[] does no
    // range check, so callers must test for -1 before indexing.
    return key > 0 && key < 128 ? key : -1;
}

bool ValidButton(int b) {
    return b >= 0 && b < 3;
}

// The position moves even when the button is out of range; only the button state is skipped. A
// second press while held does not raise `down` again. Press and release within one frame leave
// `down` and `up` both true with `held` false, so a quick tap is still seen.
void Press(int button, Vector2 p) {
    auto& s = S();
    s.position = p;
    if (!ValidButton(button)) return;
    ButtonState& b = s.buttons[static_cast<std::size_t>(button)];
    if (!b.held) b.down = true;
    b.held = true;
}

void Release(int button, Vector2 p) {
    auto& s = S();
    s.position = p;
    if (!ValidButton(button)) return;
    ButtonState& b = s.buttons[static_cast<std::size_t>(button)];
    // A release without a press before it raises no `up`.
    if (b.held) b.up = true;
    b.held = false;
}

void Apply(const PlatformEvent& e) {
    auto& s = S();
    using K = PlatformEvent::Kind;
    switch (e.kind) {
    case K::PointerDown:
        Press(e.button, e.position);
        break;
    case K::PointerUp:
        Release(e.button, e.position);
        break;
    case K::PointerMove:
        s.position = e.position;
        break;
    case K::KeyDown:
    case K::KeyUp:
        if (int slot = KeySlot(e.button); slot >= 0) {
            // Key repeat sends KeyDown again while the key is held; testing keysHeld before it is
            // updated below keeps GetKeyDown to the first one.
            if (e.kind == K::KeyDown && !s.keysHeld[static_cast<std::size_t>(slot)]) s.keysDown.set(static_cast<std::size_t>(slot));
            s.keysHeld.set(static_cast<std::size_t>(slot), e.kind == K::KeyDown);
        }
        break;
    case K::TouchDown: {
        s.touches.push_back({e.fingerId, e.position, {0, 0}, TouchPhase::Began});
        // Later fingers are tracked as touches but leave the mouse button and pointer position
        // alone.
        if (s.primaryFinger < 0) {
            s.primaryFinger = e.fingerId;
            Press(0, e.position);
        }
        break;
    }
    case K::TouchMove:
    case K::TouchUp: {
        auto it = std::find_if(s.touches.begin(), s.touches.end(),
                               [&](const Touch& t) { return t.fingerId == e.fingerId; });
        if (it != s.touches.end()) {
            // Adds up over the frame: moves from x 10 to 14 to 20 give 4 + 6 = 10. The delta must
            // be taken before the position is overwritten. A finger that lands and moves in the
            // same frame stays Began, so its start is not missed.
            it->deltaPosition += e.position - it->position;
            it->position = e.position;
            if (e.kind == K::TouchUp)
                it->phase = TouchPhase::Ended;
            else if (it->phase != TouchPhase::Began)
                it->phase = TouchPhase::Moved;
        }
        if (e.fingerId == s.primaryFinger) {
            if (e.kind == K::TouchUp) {
                Release(0, e.position);
                // Fingers still down do not take over; the next TouchDown becomes the primary one.
                s.primaryFinger = -1;
            } else {
                s.position = e.position;
            }
        }
        break;
    }
    }
}
} // namespace

bool Input::GetMouseButtonDown(int button) {
    return ValidButton(button) && S().buttons[static_cast<std::size_t>(button)].down;
}
bool Input::GetMouseButton(int button) {
    if (!ValidButton(button)) return false;
    const ButtonState& b = S().buttons[static_cast<std::size_t>(button)];
    return b.held;
}
bool Input::GetMouseButtonUp(int button) {
    return ValidButton(button) && S().buttons[static_cast<std::size_t>(button)].up;
}
Vector3 Input::mousePosition() {
    return {S().position, 0.0f};
}
Vector2 Input::mouseDelta() {
    // Net movement over all events of the frame, since `previous` is set once, before they are
    // applied.
    return S().position - S().previous;
}
int Input::touchCount() {
    return static_cast<int>(S().touches.size());
}
Touch Input::GetTouch(int index) {
    const auto& t = S().touches;
    return index >= 0 && index < static_cast<int>(t.size()) ? t[static_cast<std::size_t>(index)] : Touch{};
}

const std::vector<PlatformEvent>& Input::FrameEvents() {
    return S().applied;
}

void Input::InjectEvent(const PlatformEvent& event) {
    // Held until NewFrame swaps the queue out, so the getters do not change yet.
    S().queued.push_back(event);
}
void Input::InjectPointerDown(Vector2 p, int button) {
    InjectEvent({PlatformEvent::Kind::PointerDown, button, p, 0});
}
void Input::InjectPointerMove(Vector2 p) {
    InjectEvent({PlatformEvent::Kind::PointerMove, 0, p, 0});
}
void Input::InjectPointerUp(Vector2 p, int button) {
    InjectEvent({PlatformEvent::Kind::PointerUp, button, p, 0});
}
void Input::InjectTouchDown(std::int64_t id, Vector2 p) {
    InjectEvent({PlatformEvent::Kind::TouchDown, 0, p, id});
}
void Input::InjectTouchMove(std::int64_t id, Vector2 p) {
    InjectEvent({PlatformEvent::Kind::TouchMove, 0, p, id});
}
bool Input::GetKey(char key) {
    const int slot = KeySlot(key);
    return slot >= 0 && S().keysHeld[static_cast<std::size_t>(slot)];
}
bool Input::GetKeyDown(char key) {
    const int slot = KeySlot(key);
    return slot >= 0 && S().keysDown[static_cast<std::size_t>(slot)];
}
void Input::InjectKeyDown(char key) {
    InjectEvent({PlatformEvent::Kind::KeyDown, key, {0.0f, 0.0f}, 0});
}
void Input::InjectKeyUp(char key) {
    InjectEvent({PlatformEvent::Kind::KeyUp, key, {0.0f, 0.0f}, 0});
}
void Input::InjectTouchUp(std::int64_t id, Vector2 p) {
    InjectEvent({PlatformEvent::Kind::TouchUp, 0, p, id});
}

void Input::Reset() {
    S() = State{};
}

void Input::NewFrame(const std::vector<PlatformEvent>& platformEvents) {
    auto& s = S();
    for (ButtonState& b : s.buttons) b.down = b.up = false;
    s.keysDown.reset();
    // Fingers lifted last frame are gone; the others start this frame without movement.
    std::erase_if(s.touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (Touch& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {0, 0};
    }
    s.previous = s.position;
    s.applied.assign(platformEvents.begin(), platformEvents.end());
    s.applied.insert(s.applied.end(), s.queued.begin(), s.queued.end());
    for (const PlatformEvent& e : platformEvents) Apply(e);
    // Apply may not queue more, but take the list first so that a callback injecting input lands next frame.
    std::vector<PlatformEvent> injected;
    injected.swap(s.queued);
    for (const PlatformEvent& e : injected) Apply(e);
    injected.clear();
    if (s.queued.empty()) s.queued.swap(injected); // keep the capacity
}

} // namespace engine
