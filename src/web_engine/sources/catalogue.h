#pragma once

// Host of the maker's app catalogue: the home tile, the update check and the texts that name
// the server all use this one value.
inline constexpr const char* CATALOGUE_HOST = "apps.velmora.vn";

// The catalogue of the maker's apps, and this program's package when its entry names none.
inline constexpr const char* CATALOGUE_URL = "https://apps.velmora.vn/api/v1/apps";
inline constexpr const char* DEFAULT_DOWNLOAD_URL = "https://apps.velmora.vn/api/v1/apps/nimbra/download";
