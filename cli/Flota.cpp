#include "cli/Flota.h"
