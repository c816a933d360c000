// OrdenProgramacion

#include "cli/Ordenes.h"
