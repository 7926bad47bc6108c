#pragma once

// Host of the maker's app catalogue: the home tile, the update check and the texts that name
// the server all use this one value.
inline constexpr const char* CATALOGUE_HOST = "apps.velmora.vn";
