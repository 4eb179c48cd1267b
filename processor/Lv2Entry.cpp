// The LV2 plug-in's entry points: JUCE's own wrapper, with the host's transport read at the edge.
// JUCE 7.0.5's LV2 wrapper keeps only part of a time:Position (not the beat in the bar) and forgets
// it after its block, so each block's atom input is read here first and handed to the machine; the
// rest is JUCE's. JUCE's entry points are compiled under other names (processor/CMakeLists.txt), and
// these wrap them: the host holds an Instance, and JUCE gets its own handle back everywhere.
#include "processor/Lv2PatchBridge.h"
#include "processor/Lv2TimeReader.h"
#include "processor/PluginProcessor.h"

#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <memory>
#include <vector>

extern "C" const LV2_Descriptor* juceLv2Descriptor (uint32_t index);
extern "C" const LV2UI_Descriptor* juceLv2UiDescriptor (uint32_t index);

namespace
{
struct Instance
{
    LV2_Handle juce;
    GreelAudioProcessor& machine;
    greel::Lv2TimeReader reader;
    uint32_t atomPort; // JUCE numbers the atom input after the audio ports, the notify port next
    std::unique_ptr<greel::Lv2PatchBridge> patches;
    const LV2_Atom_Sequence* atoms = nullptr;
    LV2_Atom_Sequence* notify = nullptr;
};

const LV2_Descriptor& juceDescriptor()
{
    static const LV2_Descriptor& descriptor = *juceLv2Descriptor (0);
    return descriptor;
}

LV2_Handle juceHandle (LV2_Handle instance) { return static_cast<Instance*> (instance)->juce; }

template <typename T>
const T* featureData (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, uri) == 0)
            return static_cast<const T*> ((*f)->data);
    return nullptr;
}

LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char* bundle, const LV2_Feature* const* features)
{
    const auto* map = featureData<LV2_URID_Map> (features, LV2_URID__map);
    if (map == nullptr)
        return nullptr;
    GreelAudioProcessor::takeMadeByFactory();
    const auto handle = juceDescriptor().instantiate (&juceDescriptor(), rate, bundle, features);
    auto* machine = GreelAudioProcessor::takeMadeByFactory();
    if (handle == nullptr || machine == nullptr)
    {
        if (handle != nullptr)
            juceDescriptor().cleanup (handle);
        return nullptr;
    }
    const auto audioPorts = (uint32_t) (machine->getTotalNumInputChannels() + machine->getTotalNumOutputChannels());
    return new Instance { handle, *machine, greel::Lv2TimeReader (*map), audioPorts,
                          std::make_unique<greel::Lv2PatchBridge> (*map, machine->apvts, juceDescriptor().URI) };
}

void connectPort (LV2_Handle instance, uint32_t port, void* data)
{
    auto& self = *static_cast<Instance*> (instance);
    if (port == self.atomPort)
        self.atoms = static_cast<const LV2_Atom_Sequence*> (data);
    if (port == self.atomPort + 1)
        self.notify = static_cast<LV2_Atom_Sequence*> (data);
    juceDescriptor().connect_port (self.juce, port, data);
}

void activate (LV2_Handle instance)
{
    if (juceDescriptor().activate != nullptr)
        juceDescriptor().activate (juceHandle (instance));
}

// JUCE runs the block without its patch messages, and the values owed to the host follow its own.
void runJuce (Instance& self, uint32_t samples)
{
    const auto* forJuce = self.patches->take (self.atoms);
    if (forJuce != self.atoms)
        juceDescriptor().connect_port (self.juce, self.atomPort, const_cast<LV2_Atom_Sequence*> (forJuce));
    const auto room = self.notify != nullptr ? self.notify->atom.size : 0u;
    juceDescriptor().run (self.juce, samples);
    if (forJuce != self.atoms)
        juceDescriptor().connect_port (self.juce, self.atomPort, const_cast<LV2_Atom_Sequence*> (self.atoms));
    self.patches->answer (self.notify, room);
}

// The machine takes the block's transport message before JUCE runs it. A later change may run
// the machine here directly, past JUCE's per-block work: everything it needs is in Instance.
void run (LV2_Handle instance, uint32_t samples)
{
    auto& self = *static_cast<Instance*> (instance);
    self.machine.hostPosition.receive (self.reader.read (self.atoms), (int) samples);
    runJuce (self, samples);
}

void deactivate (LV2_Handle instance)
{
    if (juceDescriptor().deactivate != nullptr)
        juceDescriptor().deactivate (juceHandle (instance));
}

void cleanup (LV2_Handle instance)
{
    std::unique_ptr<Instance> self (static_cast<Instance*> (instance));
    self->patches.reset(); // it reaches the parameters until it stops
    juceDescriptor().cleanup (self->juce);
}

const LV2_State_Interface* juceState()
{
    static const auto* state = static_cast<const LV2_State_Interface*> (juceDescriptor().extension_data (LV2_STATE__interface));
    return state;
}

const LV2_State_Interface stateInterface {
    [] (LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t flags, const LV2_Feature* const* features) {
        return juceState()->save (juceHandle (instance), store, handle, flags, features);
    },
    [] (LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t flags, const LV2_Feature* const* features) {
        const auto status = juceState()->restore (juceHandle (instance), retrieve, handle, flags, features);
        // A preset or project changed the values the host shows.
        static_cast<Instance*> (instance)->patches->announceAll();
        return status;
    }
};

const void* extensionData (const char* uri)
{
    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return juceState() != nullptr ? &stateInterface : nullptr;
    return juceDescriptor().extension_data (uri);
}

// JUCE's editor reaches the plug-in through instance-access, which must carry JUCE's own handle.
LV2UI_Handle instantiateUi (const LV2UI_Descriptor* descriptor, const char* pluginUri, const char* bundle,
                            LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                            const LV2_Feature* const* features)
{
    std::vector<LV2_Feature> copies;
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        copies.push_back (**f);
    for (auto& f : copies)
        if (std::strcmp (f.URI, LV2_INSTANCE_ACCESS_URI) == 0 && f.data != nullptr)
            f.data = juceHandle (f.data);
    std::vector<const LV2_Feature*> list;
    for (auto& f : copies)
        list.push_back (&f);
    list.push_back (nullptr);
    const auto* juce = juceLv2UiDescriptor (0);
    return juce->instantiate (descriptor, pluginUri, bundle, write, controller, widget, list.data());
}
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    static const LV2_Descriptor descriptor { juceDescriptor().URI, instantiate, connectPort, activate, run,
                                             deactivate, cleanup, extensionData };
    return index == 0 ? &descriptor : nullptr;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    static const LV2UI_Descriptor descriptor = [] {
        auto d = *juceLv2UiDescriptor (0);
        d.instantiate = instantiateUi;
        return d;
    }();
    return index == 0 ? &descriptor : nullptr;
}
