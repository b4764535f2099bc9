#pragma once
// The names the product and its maker go by, each written here once. They
// name folders the user already has and rows of the settings database that
// other programs of the maker share, so their spelling never changes.
//
// Here, in the lowest library, because the settings library already needs
// the maker's folder and every library above may need one of the others.

#include <wx/translation.h>

namespace QVProduct {

// The product's name: window titles, the user and cache folders, the
// program name in the shared settings, the trace log, the server
// configuration's version text. Shown through wxGetTranslation; marked here
// for the catalog, since the callers pass it on by name.
inline constexpr char Name[] = wxTRANSLATE("Quorvel Skiv");

// The short name: the configuration folder of the language check and the
// tag on the names of the servers this product stores.
inline constexpr char ShortName[] = "Quorvel";

// The program's name: the executable, the prefix of its lines on the
// terminal, and the working folder inside the per-process cache folder.
inline constexpr char ProgramName[] = "quorvel";

// The maker's folder above the product's (data, cache) and the home of the
// key file the maker's programs share. Never translated.
inline constexpr char MakerName[] = "Tarnwick Software";

} // namespace QVProduct
