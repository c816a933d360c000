// OrdenPublicar

#include "cli/Ordenes.h"
