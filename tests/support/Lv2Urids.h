#pragma once

// The URID map and unmap of an LV2 host, for tests and benchmarks that host the plug-in.
#include <lv2/urid/urid.h>

#include <map>
#include <string>
#include <vector>

namespace lv2test
{
// One URID table, as a host and its plug-ins share it.
struct Urids
{
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
    LV2_URID_Map map { this, &Urids::mapUri };
    LV2_URID_Unmap unmap { this, &Urids::unmapUri };

    LV2_URID operator() (const char* uri) { return mapUri (this, uri); }

    static LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& self = *static_cast<Urids*> (handle);
        const auto found = self.ids.find (uri);
        if (found != self.ids.end())
            return found->second;
        self.uris.emplace_back (uri);
        return self.ids[uri] = (LV2_URID) self.uris.size();
    }

    static const char* unmapUri (LV2_URID_Unmap_Handle handle, LV2_URID id)
    {
        auto& self = *static_cast<Urids*> (handle);
        return id >= 1 && id <= self.uris.size() ? self.uris[id - 1].c_str() : nullptr;
    }
};
} // namespace lv2test
