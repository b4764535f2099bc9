#pragma once
// The version of the server scripts the hosting service keeps for the forms
// it hosts. A hosted form's configuration names it, and the application
// never asks the service for an older set; the settings may hold a newer
// one. Written here once.

#include <cstdint>

namespace QVZentra {

inline constexpr std::int32_t ResourcesVersion = 5447;

} // namespace QVZentra
