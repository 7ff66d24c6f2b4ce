// The DSP's C entry points: the descriptor an LV2 host finds in the module, over Lv2Plugin.
#include "Lv2Plugin.h"

#include "ProductFacts.h"

#include <cstring>

namespace
{
Lv2Plugin& pluginOf (LV2_Handle handle)
{
    // The handle is the pointer instantiate returned, so the cast back from void* must name that
    // same type.
    return *static_cast<Lv2Plugin*> (handle);
}

LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
    // The host holds the instance until cleanup deletes it. Without a URID map it is still
    // created, but save and restore then return an error.
    return new Lv2Plugin (rate, features);
}

LV2_State_Status saveState (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state,
                            uint32_t, const LV2_Feature* const*)
{
    return pluginOf (handle).save (store, state);
}

LV2_State_Status restoreState (LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                               LV2_State_Handle state, uint32_t, const LV2_Feature* const*)
{
    return pluginOf (handle).restore (retrieve, state);
}

const void* extensionData (const char* uri)
{
    // Static, because the host uses the returned pointer after this call ends.
    static const LV2_State_Interface state{saveState, restoreState};
    return std::strcmp (uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}

// The entries are positional, in LV2_Descriptor's order: the empty one is deactivate, the delete
// after it cleanup.
const LV2_Descriptor descriptor{
    product::lv2Uri,
    instantiate,
    [] (LV2_Handle handle, uint32_t port, void* data) { pluginOf (handle).connectPort (port, data); },
    [] (LV2_Handle handle) { pluginOf (handle).activate(); },
    [] (LV2_Handle handle, uint32_t frames) { pluginOf (handle).run (frames); },
    [] (LV2_Handle) {},
    [] (LV2_Handle handle) { delete &pluginOf (handle); },
    extensionData,
};
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    // Hosts count up from 0 until they get null, so index 1 ends the list.
    return index == 0 ? &descriptor : nullptr;
}
