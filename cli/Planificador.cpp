#include "cli/Planificador.h"

namespace cli
{
Planificador::~Planificador() = default;
} // namespace cli
