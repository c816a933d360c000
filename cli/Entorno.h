#pragma once

#include "recording/core/Enlace.h"

#include <unistd.h>

namespace cli
{

/// What one run of the program writes to and how long its recordings wait. The program runs
/// with its own standard output and error and the recorder's usual durations; a test that
/// runs the commands inside its own process gives files of its own and the short waits of the
/// engine's tests.
struct Entorno {
    int salida = STDOUT_FILENO;       ///< listings, summaries, help, the advice after a recording
    int errores = STDERR_FILENO;      ///< errors, and the log when the output is kept for --json
    recording::Duraciones duraciones; ///< every recorder's waits
};

/// The environment of the run under way (see ejecutar()); the program's own between runs.
const Entorno &entorno();

} // namespace cli
