/*
 * Describes the engine's own components to the scene system, so that files can create them, fill
 * their fields and save them again. RegisterEngineComponents gives the registry each type, and the
 * registry then reaches the matching Reflect overload when it walks a component. One overload
 * serves both directions: the visitor either fills the fields or takes them, and IsReading tells
 * which where the two differ. Fields that hold assets depend on the loaders registered at the end,
 * which turn a path into a shared asset and, for some types, an asset back into its path.
 */
#include "engine/scene/EngineComponents.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFields.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/UnitCube.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture.h"
#include "engine/scene/AssetLoaders.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/EngineEnums.h"
#include "engine/scene/Primitives.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

#include <memory>

// The engine components were written without a Reflect member; these free functions describe them
// (found by the registry through argument-dependent lookup).
namespace engine {

namespace {
/// A value behind a getter and a setter: written from the getter, read back through the setter.
template <class T, class Owner, class Get, class Set>
void Property(FieldVisitor& v, std::string_view name, Owner& owner, Get get, Set set) {
    // T appears in no parameter, so callers must name it, while Get and Set are deduced from the
    // member pointers and therefore cannot be overloaded methods. The value starts from the
    // getter: if the visitor leaves it alone, the setter is given back what was already there.
    T value = (owner.*get)();
    v.Field(name, value);
    // The setter runs only when reading, so saving a component leaves it untouched.
    if (v.IsReading()) (owner.*set)(value);
}
} // namespace

// The quoted names are the keys used in files. Renaming a C++ member is free, but changing its key
// here cuts off the files that already use it.
void Reflect(Camera& c, FieldVisitor& v) {
    v.Field("fieldOfView", c.fieldOfView);
    v.Field("nearClipPlane", c.nearClipPlane);
    v.Field("farClipPlane", c.farClipPlane);
    v.Field("backgroundColor", c.backgroundColor);
}

// An Animator has no fields to read or save. A file can still name one, because creating a
// component does not depend on its fields.
void Reflect(Animator&, FieldVisitor&) {}

void Reflect(Light& l, FieldVisitor& v) {
    v.Field("lightType", l.type); // "type" names the component in files
    v.Field("color", l.color);
    v.Field("intensity", l.intensity);
    v.Field("shadows", l.shadows);
    v.Field("shadowStrength", l.shadowStrength);
}

// Meshes are mostly made in code (voxel meshes); files can name the built-in shapes ("builtin/Cube").
void Reflect(MeshFilter& f, FieldVisitor& v) {
    v.Field("sharedMesh", f.sharedMesh);
}

void Reflect(MeshRenderer& r, FieldVisitor& v) {
    v.Field("material", r.material);
    v.Field("shadowCastingMode", r.shadowCastingMode);
    v.Field("receiveShadows", r.receiveShadows);
}

// The module overloads are reached through the ParticleSystem one below, which passes each module
// as a single field. That keeps the key "shape" inside ShapeModule apart from the "shape" that
// names the module itself.
void Reflect(ParticleSystem::MainModule& m, FieldVisitor& v) {
    v.Field("startColor", m.startColor);
    v.Field("startLifetime", m.startLifetime);
    v.Field("startSpeed", m.startSpeed);
    v.Field("speedSpread", m.speedSpread);
    v.Field("startSize", m.startSize);
    v.Field("endSizeScale", m.endSizeScale);
    v.Field("gravityModifier", m.gravityModifier);
    v.Field("duration", m.duration);
    v.Field("loop", m.loop);
    v.Field("playOnAwake", m.playOnAwake);
    v.Field("maxParticles", m.maxParticles);
    v.Field("worldSpace", m.worldSpace);
    v.Field("scaleWithHierarchy", m.scaleWithHierarchy);
}
void Reflect(ParticleSystem::EmissionModule& e, FieldVisitor& v) {
    v.Field("burstCount", e.burstCount);
    v.Field("rateOverTime", e.rateOverTime);
}
void Reflect(ParticleSystem::ShapeModule& s, FieldVisitor& v) {
    v.Field("shape", s.shape);
    v.Field("radius", s.radius);
    v.Field("angle", s.angle);
}
void Reflect(ParticleSystem& p, FieldVisitor& v) {
    v.Field("main", p.main);
    v.Field("emission", p.emission);
    v.Field("shape", p.shape);
    v.Field("renderMode", p.renderMode);
    v.Field("material", p.material);
}

// The body's values sit behind getters and setters, so each goes through Property, and a read
// calls the setters in the order listed.
void Reflect(Rigidbody& b, FieldVisitor& v) {
    Property<float>(v, "mass", b, &Rigidbody::mass, &Rigidbody::SetMass);
    Property<float>(v, "drag", b, &Rigidbody::drag, &Rigidbody::SetDrag);
    Property<float>(v, "angularDrag", b, &Rigidbody::angularDrag, &Rigidbody::SetAngularDrag);
    Property<bool>(v, "isKinematic", b, &Rigidbody::isKinematic, &Rigidbody::SetIsKinematic);
    Property<bool>(v, "useGravity", b, &Rigidbody::useGravity, &Rigidbody::SetUseGravity);
    Property<CollisionDetectionMode>(v, "collisionDetectionMode", b, &Rigidbody::collisionDetectionMode,
                                     &Rigidbody::SetCollisionDetectionMode);
    // Freeze flags combine, so files give them as the bit mask.
    int constraints = static_cast<int>(b.constraints());
    // The getter and setter deal in the enum but the file holds a number, so an int stands between
    // them and Property is not used. A mask of 10, for example, combines the flags with bits 2 and
    // 8.
    v.Field("constraints", constraints);
    if (v.IsReading()) b.SetConstraints(static_cast<RigidbodyConstraints>(constraints));
}

void Reflect(BoxCollider& c, FieldVisitor& v) {
    // The getter and setter belong to the base class Collider; pointers to its members work on
    // each derived collider too.
    Property<bool>(v, "isTrigger", c, &Collider::isTrigger, &Collider::SetIsTrigger);
    Property<Vector3>(v, "center", c, &BoxCollider::center, &BoxCollider::SetCenter);
    Property<Vector3>(v, "size", c, &BoxCollider::size, &BoxCollider::SetSize);
}

void Reflect(SphereCollider& c, FieldVisitor& v) {
    Property<bool>(v, "isTrigger", c, &Collider::isTrigger, &Collider::SetIsTrigger);
    Property<Vector3>(v, "center", c, &SphereCollider::center, &SphereCollider::SetCenter);
    Property<float>(v, "radius", c, &SphereCollider::radius, &SphereCollider::SetRadius);
}

// The collision mesh is not among the fields, so it has to be set by other means.
void Reflect(MeshCollider& c, FieldVisitor& v) {
    Property<bool>(v, "isTrigger", c, &Collider::isTrigger, &Collider::SetIsTrigger);
    Property<bool>(v, "convex", c, &MeshCollider::convex, &MeshCollider::SetConvex);
}

// Public members are handed over by reference, so a read changes them in place and no setter runs.
void Reflect(AudioSource& s, FieldVisitor& v) {
    v.Field("clip", s.clip);
    v.Field("volume", s.volume);
    v.Field("pitch", s.pitch);
    v.Field("loop", s.loop);
    v.Field("spatialBlend", s.spatialBlend);
    v.Field("rolloffMode", s.rolloffMode);
    v.Field("minDistance", s.minDistance);
    v.Field("maxDistance", s.maxDistance);
    ReflectMixerGroup(v, "outputAudioMixerGroup", s.outputAudioMixerGroup);
    v.Field("playOnAwake", s.playOnAwake);
}

void Reflect(AudioListener&, FieldVisitor&) {}

void Reflect(Canvas& c, FieldVisitor& v) {
    v.Field("referenceResolution", c.referenceResolution);
    v.Field("matchShortSide", c.matchShortSide);
    v.Field("sortingOrder", c.sortingOrder);
    v.Field("renderMode", c.renderMode);
    v.Field("worldUnitsPerCanvasUnit", c.worldUnitsPerCanvasUnit);
}

void Reflect(RectTransform& r, FieldVisitor& v) {
    v.Field("anchorMin", r.anchorMin);
    v.Field("anchorMax", r.anchorMax);
    v.Field("pivot", r.pivot);
    v.Field("anchoredPosition", r.anchoredPosition);
    v.Field("sizeDelta", r.sizeDelta);
}

void Reflect(Image& i, FieldVisitor& v) {
    v.Field("color", i.color);
    v.Field("sprite", i.sprite);
    v.Field("fillAmount", i.fillAmount);
    v.Field("fillMethod", i.fillMethod);
    v.Field("fillOrigin", i.fillOrigin);
    v.Field("fillClockwise", i.fillClockwise);
}

void Reflect(Slider& s, FieldVisitor& v) {
    v.Field("color", s.color);
    v.Field("minValue", s.minValue);
    v.Field("maxValue", s.maxValue);
    v.Field("value", s.value);
    v.Field("backgroundColor", s.backgroundColor);
    v.Field("fillColor", s.fillColor);
}

// A member without a line here is neither read nor saved, so a new one that belongs in files needs
// its own key.
void Reflect(Text& t, FieldVisitor& v) {
    v.Field("color", t.color);
    v.Field("text", t.text);
    v.Field("fontSize", t.fontSize);
    v.Field("bold", t.bold);
    v.Field("alignment", t.alignment);
}

void Reflect(Button& b, FieldVisitor& v) {
    v.Field("interactable", b.interactable);
    // The file's click targets become MethodCalls that the loader checks and resolves once every
    // object of the file exists; the listener owns them and calls them in order.
    auto calls = std::make_shared<std::vector<MethodCall>>();
    // Saving starts from the text in persistentCalls and looks each object up again by its path.
    // The button must therefore sit on an object in a scene when it is written.
    if (!v.IsReading()) {
        for (const ButtonTarget& target : b.onClick.persistentCalls) {
            MethodCall call;
            call.target = b.gameObject().scene().FindByPath(target.objectPath);
            call.component = target.component;
            call.method = target.method;
            calls->push_back(std::move(call));
        }
    }
    // The visitor gets the shared vector itself, because the targets are filled in later in these
    // same elements. Adding or removing calls after this point could move them before they are
    // resolved.
    v.Field("onClick", *calls);
    // Without calls in the file, no listener is added, persistentCalls stays as it was and the
    // vector ends with this function.
    if (v.IsReading() && !calls->empty()) {
        b.onClick.persistentCalls.clear();
        // A listener cannot be turned back into text, so the path, component and method names are
        // also kept here, where a later save finds them.
        for (const MethodCall& call : *calls)
            b.onClick.persistentCalls.push_back({call.targetPath, call.component, call.method});
        // Capturing the shared pointer by value keeps the calls alive after this function returns;
        // a reference would dangle by the first click. The vector is read at click time, so it
        // shows the targets resolved since.
        b.onClick.AddListener([calls] {
            for (const MethodCall& call : *calls) call.Invoke();
        });
    }
}

namespace {
/// "audio/Mixer.json#FX": the group FX of that mixer. Null, after an error naming what is wrong,
/// when the text has no '#', the mixer does not load (it logs why) or has no such group.
std::shared_ptr<AudioMixerGroup> LoadMixerGroup(const std::string& path) {
    // The last separator counts, so a mixer path may contain '#' but a group name may not. In
    // "audio/Mixer.json#FX" it is at index 16: the first 16 characters are the path and the group
    // name starts at 17.
    const auto split = path.rfind(MixerGroupSeparator);
    if (split == std::string::npos) {
        Log::Error("Mixer group \"" + path + "\" must be written as \"mixer path#group name\"");
        return nullptr;
    }
    auto mixer = AudioMixer::Load(std::string_view(path).substr(0, split));
    if (!mixer) return nullptr;
    AudioMixerGroup group = mixer->FindGroup(std::string_view(path).substr(split + 1));
    // FindGroup returns the group by value, and one that was not found tests false. Without this
    // check the caller would get a non-null pointer to an empty group.
    if (!group) {
        Log::Error("Audio mixer " + mixer->name() + " has no group \"" + path.substr(split + 1) + "\"");
        return nullptr;
    }
    return std::make_shared<AudioMixerGroup>(std::move(group));
}
} // namespace

// Must run before a scene file that names these components or assets is loaded. A new engine
// component needs a line here as well as its Reflect overload; with the overload alone, files
// cannot create it.
void RegisterEngineComponents() {
    ComponentRegistry::Register<Camera>("engine::Camera");
    ComponentRegistry::Register<Light>("engine::Light");
    ComponentRegistry::Register<Animator>("engine::Animator");
    ComponentRegistry::Register<MeshFilter>("engine::MeshFilter");
    ComponentRegistry::Register<MeshRenderer>("engine::MeshRenderer");
    ComponentRegistry::Register<ParticleSystem>("engine::ParticleSystem");
    ComponentRegistry::Register<Rigidbody>("engine::Rigidbody");
    ComponentRegistry::Register<BoxCollider>("engine::BoxCollider");
    ComponentRegistry::Register<SphereCollider>("engine::SphereCollider");
    ComponentRegistry::Register<MeshCollider>("engine::MeshCollider");
    ComponentRegistry::Register<AudioSource>("engine::AudioSource");
    ComponentRegistry::Register<AudioListener>("engine::AudioListener");
    ComponentRegistry::Register<Canvas>("engine::Canvas");
    ComponentRegistry::Register<RectTransform>("engine::RectTransform");
    ComponentRegistry::Register<Image>("engine::Image");
    ComponentRegistry::Register<Slider>("engine::Slider");
    ComponentRegistry::Register<Text>("engine::Text");
    ComponentRegistry::Register<Button>("engine::Button");

    AssetLoaders::Register<Material>([](const std::string& path) { return Material::Load(path); },
                                     [](const Material& m) { return m.path; });
    // A mesh is saved by its name only when that starts with "builtin/": "builtin/Cube" comes back
    // as the same path, while a mesh built in code under another name gives an empty one.
    AssetLoaders::Register<Mesh>(
        [](const std::string& path) { return BuiltinMesh(path); },
        [](const Mesh& mesh) { return mesh.GetName().starts_with("builtin/") ? mesh.GetName() : ""; });
    // Textures and clips have no function to name their path, so it is known only for those the
    // registry loaded itself.
    AssetLoaders::Register<Texture>([](const std::string& path) { return Texture::Load(path); });
    AssetLoaders::Register<AudioClip>([](const std::string& path) { return AudioClip::Load(path); });
    // The mixer's name serves as its path when saving, so it has to be something AudioMixer::Load
    // accepts.
    AssetLoaders::Register<AudioMixer>([](const std::string& path) { return AudioMixer::Load(path); },
                                       [](const AudioMixer& m) { return m.name(); });
    // The two functions are a pair: MixerGroupPath has to produce the form that LoadMixerGroup
    // splits, or a saved group will not load again.
    AssetLoaders::Register<AudioMixerGroup>(LoadMixerGroup, MixerGroupPath);
}

} // namespace engine
