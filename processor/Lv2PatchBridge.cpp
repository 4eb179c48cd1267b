#include "processor/Lv2PatchBridge.h"
#include "processor/Lv2AtomBytes.h"

#include <lv2/patch/patch.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace greel
{
namespace
{
// Room for a sequence of a busy block without its patch messages; events beyond it are dropped.
constexpr size_t copyBytes = 1 << 16;

// Calls visit (event, body, offset) for each whole event of a sequence's body of the given size;
// a size that runs past the body ends the walk, and then the sequence is not whole.
template <typename Visit>
bool forEachEvent (const uint8_t* body, uint64_t size, Visit&& visit) noexcept
{
    uint64_t at = sizeof (LV2_Atom_Sequence_Body);
    while (at + sizeof (LV2_Atom_Event) <= size)
    {
        const auto event = loadAtomBytes<LV2_Atom_Event> (body + at);
        if (event.body.size > size - at - sizeof (LV2_Atom_Event))
            return false;
        visit (event, body + at + sizeof (LV2_Atom_Event), at);
        at += sizeof (LV2_Atom_Event) + atomPadded (event.body.size);
    }
    return at >= size;
}

// One patch:Set of a float, laid out as a sequence holds it.
struct SetEvent
{
    LV2_Atom_Event event;
    LV2_Atom_Object_Body object;
    LV2_Atom_Property_Body propertyKey;
    uint32_t property, pad1;
    LV2_Atom_Property_Body valueKey;
    float value;
    uint32_t pad2;
};
static_assert (sizeof (SetEvent) == 72, "a patch:Set event is 72 bytes, as the port's minimum size assumes");
} // namespace

Lv2PatchBridge::Lv2PatchBridge (const LV2_URID_Map& map, juce::AudioProcessorValueTreeState& tree, const juce::String& pluginUri)
    : copy (copyBytes)
{
    auto id = [&] (const char* uri) { return map.map (map.handle, uri); };
    sequenceType = id (LV2_ATOM__Sequence);
    objectType = id (LV2_ATOM__Object);
    blankType = id (LV2_ATOM__Blank);
    uridType = id (LV2_ATOM__URID);
    boolType = id (LV2_ATOM__Bool);
    intType = id (LV2_ATOM__Int);
    longType = id (LV2_ATOM__Long);
    floatType = id (LV2_ATOM__Float);
    doubleType = id (LV2_ATOM__Double);
    setType = id (LV2_PATCH__Set);
    getType = id (LV2_PATCH__Get);
    subjectKey = id (LV2_PATCH__subject);
    propertyKey = id (LV2_PATCH__property);
    valueKey = id (LV2_PATCH__value);
    pluginUrid = id (pluginUri.toRawUTF8());

    // The parameters' URIs are the ones JUCE writes into the bundle: the plug-in's, a colon, the id.
    for (auto* p : tree.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (auto* value = tree.getRawParameterValue (ranged->getParameterID()))
                parameters.push_back ({ id ((pluginUri + ":" + ranged->getParameterID()).toRawUTF8()), ranged, value });
    std::sort (parameters.begin(), parameters.end(), [] (const Parameter& a, const Parameter& b) { return a.urid < b.urid; });
    owed.assign (parameters.size(), 0);
    pending = std::vector<Pending> (parameters.size());
    startTimer (10);
}

Lv2PatchBridge::~Lv2PatchBridge()
{
    // The timer fires on JUCE's message thread, and an LV2 host frees the plug-in from its own:
    // stopping it there makes sure no callback is still running when this goes.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->isThisTheMessageThread())
        stopTimer();
    else
        mm->callFunctionOnMessageThread ([] (void* self) -> void* {
            static_cast<Lv2PatchBridge*> (self)->stopTimer();
            return nullptr;
        }, this);
}

int Lv2PatchBridge::indexOf (LV2_URID urid) const noexcept
{
    const auto at = std::lower_bound (parameters.begin(), parameters.end(), urid,
                                      [] (const Parameter& p, LV2_URID u) { return p.urid < u; });
    return at != parameters.end() && at->urid == urid ? (int) (at - parameters.begin()) : -1;
}

bool Lv2PatchBridge::numeric (const LV2_Atom& atom, const uint8_t* body, double& out) const noexcept
{
    if ((atom.type == intType || atom.type == boolType) && atom.size == sizeof (int32_t))
        out = loadAtomBytes<int32_t> (body);
    else if (atom.type == longType && atom.size == sizeof (int64_t))
        out = (double) loadAtomBytes<int64_t> (body);
    else if (atom.type == floatType && atom.size == sizeof (float))
        out = loadAtomBytes<float> (body);
    else if (atom.type == doubleType && atom.size == sizeof (double))
        out = loadAtomBytes<double> (body);
    else
        return false;
    return std::isfinite (out);
}

// The subject, property and value of a patch message, each an atom and its body; nothing of a
// message whose atoms run past its end.
struct Lv2PatchBridge::Fields
{
    LV2_Atom atoms[3] {};
    const uint8_t* bodies[3] {};
};

bool Lv2PatchBridge::read (const uint8_t* object, uint32_t size, Fields& out) const noexcept
{
    for (uint64_t at = sizeof (LV2_Atom_Object_Body); at + sizeof (LV2_Atom_Property_Body) <= size;)
    {
        const auto property = loadAtomBytes<LV2_Atom_Property_Body> (object + at);
        if (property.value.size > size - at - sizeof (LV2_Atom_Property_Body))
            return false;
        const int slot = property.key == subjectKey ? 0 : property.key == propertyKey ? 1 : property.key == valueKey ? 2 : -1;
        if (slot >= 0)
        {
            out.atoms[slot] = property.value;
            out.bodies[slot] = object + at + sizeof (LV2_Atom_Property_Body);
        }
        at += sizeof (LV2_Atom_Property_Body) + atomPadded (property.value.size);
    }
    return true;
}

int Lv2PatchBridge::propertyIndex (const Fields& f) const noexcept
{
    const auto& atom = f.atoms[1];
    return f.bodies[1] != nullptr && atom.type == uridType && atom.size == sizeof (LV2_URID) ? indexOf (loadAtomBytes<LV2_URID> (f.bodies[1])) : -1;
}

// A patch:Set or patch:Get addressed to the plug-in (no subject, or the plug-in's URI). A set
// needs a known property and a finite number of any numeric type; the parameter's range then
// clamps it. A get names one known property, or none for all of them.
void Lv2PatchBridge::handle (const uint8_t* object, uint32_t size, bool isSet) noexcept
{
    Fields f;
    if (! read (object, size, f))
        return;
    const auto& subject = f.atoms[0];
    if (f.bodies[0] != nullptr
        && (subject.type != uridType || subject.size != sizeof (LV2_URID) || loadAtomBytes<LV2_URID> (f.bodies[0]) != pluginUrid))
        return;
    const int index = propertyIndex (f);

    if (! isSet)
    {
        if (f.bodies[1] == nullptr)
            std::fill (owed.begin(), owed.end(), 1);
        else if (index >= 0)
            owed[(size_t) index] = 1;
        return;
    }
    double value = 0.0;
    if (index < 0 || f.bodies[2] == nullptr || ! numeric (f.atoms[2], f.bodies[2], value))
        return;
    const auto& p = parameters[(size_t) index];
    const auto legal = p.parameter->convertFrom0to1 (p.parameter->convertTo0to1 ((float) std::clamp (value, -1.0e30, 1.0e30)));
    p.value->store (legal);
    pending[(size_t) index].value.store (legal);
    pending[(size_t) index].waiting.store (true);
}

const LV2_Atom_Sequence* Lv2PatchBridge::take (const LV2_Atom_Sequence* input) noexcept
{
    if (announceEverything.exchange (false))
        std::fill (owed.begin(), owed.end(), 1);
    if (input == nullptr || input->atom.type != sequenceType || input->atom.size < sizeof (LV2_Atom_Sequence_Body))
        return input;

    const auto* body = reinterpret_cast<const uint8_t*> (&input->body);
    auto isPatch = [&] (const LV2_Atom_Event& e, const uint8_t* object) {
        if ((e.body.type != objectType && e.body.type != blankType) || e.body.size < sizeof (LV2_Atom_Object_Body))
            return false;
        const auto otype = loadAtomBytes<LV2_Atom_Object_Body> (object).otype;
        return otype == setType || otype == getType;
    };

    bool any = false;
    const bool whole = forEachEvent (body, input->atom.size, [&] (const LV2_Atom_Event& e, const uint8_t* object, uint64_t) {
        if (! isPatch (e, object))
            return;
        any = true;
        handle (object, e.body.size, loadAtomBytes<LV2_Atom_Object_Body> (object).otype == setType);
    });
    if (! any && whole)
        return input;

    // JUCE gets the rest of the block (its own handling of a set would lock on the audio thread),
    // and of a sequence whose sizes lie only the whole events: it would believe the sizes.
    auto* out = copy.data();
    auto header = loadAtomBytes<LV2_Atom_Sequence> (reinterpret_cast<const uint8_t*> (input));
    uint64_t used = sizeof (LV2_Atom_Sequence_Body);
    forEachEvent (body, input->atom.size, [&] (const LV2_Atom_Event& e, const uint8_t* object, uint64_t at) {
        const uint64_t length = sizeof (LV2_Atom_Event) + atomPadded (e.body.size);
        if (isPatch (e, object) || sizeof (LV2_Atom) + used + length > copy.size())
            return;
        std::memcpy (out + sizeof (LV2_Atom) + used, body + at, std::min (length, input->atom.size - at));
        used += length;
    });
    header.atom.size = (uint32_t) used;
    std::memcpy (out, &header, sizeof (header));
    return reinterpret_cast<const LV2_Atom_Sequence*> (out);
}

void Lv2PatchBridge::answer (LV2_Atom_Sequence* output, uint32_t capacity) noexcept
{
    if (output == nullptr || output->atom.type != sequenceType || output->atom.size < sizeof (LV2_Atom_Sequence_Body)
        || output->atom.size > capacity)
        return;
    auto* body = reinterpret_cast<uint8_t*> (&output->body);
    int64_t frame = 0; // after JUCE's events, so that the times never go back
    forEachEvent (body, output->atom.size, [&] (const LV2_Atom_Event& e, const uint8_t* object, uint64_t) {
        frame = std::max (frame, e.time.frames);
        // What JUCE told in this block is told.
        Fields f;
        if (e.body.type == objectType && e.body.size >= sizeof (LV2_Atom_Object_Body)
            && loadAtomBytes<LV2_Atom_Object_Body> (object).otype == setType && read (object, e.body.size, f))
            if (const int index = propertyIndex (f); index >= 0)
                owed[(size_t) index] = 0;
    });

    uint64_t end = atomPadded (output->atom.size);
    for (size_t i = 0; i < owed.size(); ++i)
    {
        if (owed[i] == 0)
            continue;
        if (end + sizeof (SetEvent) > capacity)
            break;
        SetEvent set {};
        set.event.time.frames = frame;
        set.event.body = { (uint32_t) (sizeof (SetEvent) - sizeof (LV2_Atom_Event)), objectType };
        set.object = { 0, setType };
        set.propertyKey = { propertyKey, 0, { sizeof (LV2_URID), uridType } };
        set.property = parameters[i].urid;
        set.valueKey = { valueKey, 0, { sizeof (float), floatType } };
        set.value = parameters[i].value->load();
        std::memcpy (body + end, &set, sizeof (set));
        end += sizeof (set);
        owed[i] = 0;
    }
    output->atom.size = (uint32_t) end;
}

void Lv2PatchBridge::applyPending()
{
    for (size_t i = 0; i < parameters.size(); ++i)
        if (pending[i].waiting.exchange (false))
        {
            auto* p = parameters[i].parameter;
            p->setValueNotifyingHost (p->convertTo0to1 (pending[i].value.load()));
        }
}
} // namespace greel
