// Version and build texts of the banner and the protocol's myname feature.
#pragma once

constexpr const char* VELTO_VERSION = "0.4.9 QM";
constexpr const char* VELTO_BUILD = "[15-01-10]";
