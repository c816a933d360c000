// OrdenFlota

#include "cli/Ordenes.h"
