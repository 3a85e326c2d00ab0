#pragma once
// Identifiers of the server that the type library does not carry.
#include <windows.h>
#include <guiddef.h>

namespace calvix::server {

// {8A330BA3-A314-4E27-980E-A86AAD891682}
inline constexpr GUID kAppId = {0x8A330BA3, 0xA314, 0x4E27, {0x98, 0x0E, 0xA8, 0x6A, 0xAD, 0x89, 0x16, 0x82}};

// The component category that the eight gated classes implement.
// {D4C1FC8B-F636-43F4-B33C-BC079F37F989}
inline constexpr GUID kCalvixCategory = {0xD4C1FC8B, 0xF636, 0x43F4, {0xB3, 0x3C, 0xBC, 0x07, 0x9F, 0x37, 0xF9, 0x89}};

}  // namespace calvix::server
