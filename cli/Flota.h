#pragma once

/// The box's side of a fleet of shops over MQTT: see cli/Flota.cpp.
namespace cli
{
}
